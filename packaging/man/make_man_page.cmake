# Writes a man page from hand-written parts and a program's own help texts,
# so the page lists what the program does without anyone copying it over.
#
#   cmake -DPROGRAM=... -DHEAD=... -DTAIL=... -DOUTPUT=... -DMODE=... -P make_man_page.cmake
#
# MODE=commands: a COMMANDS section with one subsection per command of
#   "PROGRAM --commands", holding "PROGRAM COMMAND --help".
# MODE=options: an OPTIONS section holding "PROGRAM --help".
# HEAD goes before the generated section, TAIL after it.

foreach(v PROGRAM HEAD TAIL OUTPUT MODE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "make_man_page.cmake: ${v} is not set")
  endif()
endforeach()

function(run_program out)
  execute_process(COMMAND ${PROGRAM} ${ARGN}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it is: backslashes and minus signs escaped, a line that
# starts with a dot or an apostrophe kept from being read as a request.
function(literal_block out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

file(READ ${HEAD} page)
if(MODE STREQUAL "commands")
  run_program(names --commands)
  string(REGEX REPLACE "\n+$" "" names "${names}")
  string(REPLACE "\n" ";" names "${names}")
  string(APPEND page ".SH COMMANDS\n")
  foreach(name ${names})
    run_program(help ${name} --help)
    literal_block(block "${help}")
    string(APPEND page ".SS ${name}\n${block}")
  endforeach()
elseif(MODE STREQUAL "options")
  run_program(help --help)
  literal_block(block "${help}")
  string(APPEND page ".SH OPTIONS\n${block}")
else()
  message(FATAL_ERROR "make_man_page.cmake: unknown MODE ${MODE}")
endif()
file(READ ${TAIL} tail)
string(APPEND page "${tail}")
file(WRITE ${OUTPUT} "${page}")
