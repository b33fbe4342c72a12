// The RIFF WAVE reader.
#include <cstddef>

#include "platform/sound.h"

namespace platform::sound {

namespace {

constexpr unsigned kFormatPcm = 1;
constexpr unsigned kFormatExtensible = 0xFFFE;
constexpr unsigned kMaxChannels = 32;

std::uint32_t le(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::optional<Wave> fail(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Wave> readWave(std::string_view bytes, std::string* error) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return fail(error, "not a RIFF WAVE file");
    }
    Wave wave;
    bool haveFormat = false;
    std::size_t at = 12;
    // Chunks: a four-letter id, a 32-bit size, the contents padded to an even length. The
    // RIFF header's own size is not relied on.
    while (bytes.size() - at >= 8) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t declared = le(bytes, at + 4, 4);
        at += 8;
        const std::size_t available = bytes.size() - at;
        if (id == "fmt ") {
            if (declared < 16 || available < 16) {
                return fail(error, "format chunk too short");
            }
            unsigned tag = le(bytes, at, 2);
            if (tag == kFormatExtensible) {
                if (declared < 40 || available < 40) {
                    return fail(error, "extensible format chunk too short");
                }
                tag = le(bytes, at + 24, 2);  // the sub-format GUID starts with the format code
            }
            if (tag != kFormatPcm) {
                return fail(error, "not PCM samples");
            }
            wave.channels = le(bytes, at + 2, 2);
            wave.sampleRate = le(bytes, at + 4, 4);
            const unsigned blockAlign = le(bytes, at + 12, 2);
            wave.bitsPerSample = le(bytes, at + 14, 2);
            if (wave.channels == 0 || wave.channels > kMaxChannels) {
                return fail(error, "unsupported number of channels");
            }
            if (wave.bitsPerSample != 8 && wave.bitsPerSample != 16 && wave.bitsPerSample != 24 &&
                wave.bitsPerSample != 32) {
                return fail(error, "unsupported sample size");
            }
            if (wave.sampleRate == 0 || wave.sampleRate > 768000) {
                return fail(error, "unsupported sample rate");
            }
            if (blockAlign != wave.frameBytes()) {
                return fail(error, "block size does not match the samples");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                return fail(error, "samples before their format");
            }
            // A file cut short keeps the whole frames it has.
            std::size_t size = std::min<std::size_t>(declared, available);
            size -= size % wave.frameBytes();
            wave.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
            return wave;
        }
        if (declared > available) {
            break;
        }
        at += declared + (declared % 2);
        if (at > bytes.size()) {
            break;
        }
    }
    return fail(error, haveFormat ? "no samples" : "no format chunk");
}

}  // namespace platform::sound
