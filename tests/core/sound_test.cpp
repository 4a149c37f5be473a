#include <gtest/gtest.h>

#include <cstdint>

#include "support/temp_dir.h"
#include "wav_player.h"

using halvex::playWavFile;
using halvex::test::TempDir;

namespace {

// A short, valid PCM WAV file: 8 kHz, mono, 16 bit, 0.05 s of silence.
std::string tinyWav() {
    const std::uint32_t samples = 400, rate = 8000, dataBytes = samples * 2;
    std::string w;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
        w += static_cast<char>(v & 0xff);
        w += static_cast<char>(v >> 8);
    };
    w += "RIFF";
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(dataBytes);
    w += std::string(dataBytes, '\0');
    return w;
}

}  // namespace

TEST(Sound, FilesThatAreNoSoundAreSkippedAndARealOneReturns) {
    TempDir dir;
    dir.write("text.wav", "this is not a sound at all");
    dir.write("empty.wav", "");
    dir.write("tiny.wav", tinyWav());
    EXPECT_FALSE(playWavFile(dir.file("missing.wav")));
    EXPECT_FALSE(playWavFile(dir.file("text.wav")));
    EXPECT_FALSE(playWavFile(dir.file("empty.wav")));
    // Played where a sound device exists, skipped where none does; it returns either way.
    playWavFile(dir.file("tiny.wav"));
}
