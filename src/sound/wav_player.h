// Plays a sound file to its end before returning.
#pragma once

#include <string>

namespace halvex {

// Plays the file on the default sound device and returns when it has been
// played. A file that is not a sound, a missing file or a machine without a
// sound device: nothing is played and nothing is said. Returns whether the
// sound was played.
bool playWavFile(const std::string& path);

}  // namespace halvex
