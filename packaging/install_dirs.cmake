# Where an install puts Halvex's files, relative to the prefix (/usr for the
# package). The programs find the shipped data and their private libraries
# from the folder of their own binary (src/core/install/program_paths.h), so
# these folders are handed to the core as well as to the install rules.
include(GNUInstallDirs)
set(HALVEX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(HALVEX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/halvex)
# Private libraries go under the multiarch folder whatever the prefix of this
# build tree is, so that the package (prefix /usr) gets it right.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(HALVEX_INSTALL_PKGLIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/halvex)
else()
  set(HALVEX_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/halvex)
endif()
# Programs that only other programs run (the chart renderer halvex-cli starts).
set(HALVEX_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/halvex)
# Folders an install creates get the usual mode, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
