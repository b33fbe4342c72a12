// Sounds through the desktop's sound system: wave files played on ALSA's default device
// (which on a desktop reaches PulseAudio or PipeWire through ALSA's own plug-ins, and which
// ALSA's configuration, ALSA_CONFIG_PATH among it, may point anywhere). A machine without a
// sound device plays nothing and says nothing, as the desktop system does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sound {

// The PCM samples of a wave file: interleaved frames of `channels` samples of
// `bitsPerSample` bits (8 unsigned; 16, 24 and 32 signed little-endian).
struct Wave {
    unsigned channels = 0;
    unsigned sampleRate = 0;
    unsigned bitsPerSample = 0;
    std::vector<std::uint8_t> samples;

    unsigned frameBytes() const { return channels * (bitsPerSample / 8); }
};

// Reads a RIFF WAVE file of PCM samples ("fmt " with format 1, or the extensible format of a
// PCM sub-format, then "data"; other chunks are passed over). Empty, with the reason in
// `error`, for anything else; a data chunk cut short keeps its whole frames.
std::optional<Wave> readWave(std::string_view bytes, std::string* error = nullptr);

// Plays the wave file at `path` (the system's syntax). A sound already playing is cut off.
// `async`: returns once the file is read and the sound started; otherwise when it ended. False
// when the file cannot be read or played (no sound device among the reasons).
bool play(std::string_view path, bool async);

// Cuts off the sound playing, if any.
void stop();

}  // namespace platform::sound
