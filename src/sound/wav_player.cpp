/*
 * Plays a sound file through ALSA, reading it with libsndfile. The file is opened and checked
 * first, then the default playback device is opened and set to the file's channel count and rate.
 * Frames are copied across in blocks of 4096 until the file ends, and the device is then drained
 * so the call returns only after the sound has finished. The two small holders close the file and
 * the device on every return path.
 */
#include "wav_player.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <vector>

namespace halvex {

namespace {

// Installed as ALSA's error handler so its library messages are dropped; it ignores every
// argument.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct SoundFile {
    SNDFILE* f = nullptr;
    ~SoundFile() {
        if (f) sf_close(f);
    }
};

struct Pcm {
    snd_pcm_t* p = nullptr;
    ~Pcm() {
        if (p) snd_pcm_close(p);
    }
};

}  // namespace

bool playWavFile(const std::string& path) {
    SF_INFO info{};
    SoundFile file;
    file.f = sf_open(path.c_str(), SFM_READ, &info);
    // More than 8 channels is refused; the buffer below is sized from this count.
    if (!file.f || info.channels <= 0 || info.channels > 8 || info.samplerate <= 0) return false;

    // ALSA reports a missing card on standard error by itself; the program
    // skips the sound silently instead.
    snd_lib_error_set_handler(quietAlsa);
    Pcm pcm;
    if (snd_pcm_open(&pcm.p, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    // Samples are asked for as signed 16-bit interleaved, the form sf_readf_short delivers; ALSA
    // may resample, and the latency is 500000 microseconds.
    if (snd_pcm_set_params(pcm.p, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(info.channels), static_cast<unsigned>(info.samplerate), 1,
                           500000) < 0)
        return false;
    // One block holds 4096 frames of interleaved samples, so a stereo file needs 8192 shorts.
    std::vector<short> buf(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        sf_count_t frames = sf_readf_short(file.f, buf.data(), 4096);
        if (frames <= 0) break;
        const short* p = buf.data();
        while (frames > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm.p, p, static_cast<snd_pcm_uframes_t>(frames));
            // An underrun, a suspend or an interrupted call is recovered and the same frames are
            // written again; any other error ends playback with false.
            if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
                if (snd_pcm_recover(pcm.p, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            if (n < 0) return false;
            frames -= n;
            // The pointer moves in samples, not frames: 100 frames written from a stereo file
            // advance it by 200 shorts.
            p += n * info.channels;
        }
    }
    snd_pcm_drain(pcm.p);
    return true;
}

}  // namespace halvex
