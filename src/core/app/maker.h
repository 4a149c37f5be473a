// Who makes Halvex, and the program's fixed identity.
#pragma once

namespace halvex {

// The version comes from the build (the project's version in CMake).
#ifndef HALVEX_VERSION_TEXT
#error "HALVEX_VERSION_TEXT is set by the build (src/core/CMakeLists.txt)"
#endif
inline constexpr const char* kProgramVersion = HALVEX_VERSION_TEXT;
inline constexpr const char* kMainCaption = "Halvex(tm) " HALVEX_VERSION_TEXT;
inline constexpr const char* kAppTitle = "Halvex";
// The maker's home page: the default of "URL on Reports:", the address in the
// version notice and the Help menu's home-page items.
inline constexpr const char* kMakerUrl = "http://www.tolvane.example/";
inline constexpr const char* kMakerSupportUrl = "http://www.tolvane.example/support/";
// Where the first-use window sends a sign-up, and only when asked to.
inline constexpr const char* kSignUpUrl = "http://www.tolvane.example/signup";
// The e-mail address a profile load gives when none is stored.
inline constexpr const char* kPlaceholderEmail = "none@none.example";

}  // namespace halvex
