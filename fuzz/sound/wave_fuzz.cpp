// Feeds arbitrary bytes to the wave reader. A wave that reads holds whole frames of a format
// the player accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sound.h"

namespace sound = platform::sound;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto wave = sound::readWave(bytes);
    if (!wave) {
        return 0;
    }
    if (wave->frameBytes() == 0 || wave->samples.size() % wave->frameBytes() != 0 ||
        wave->samples.size() > size || wave->sampleRate == 0) {
        __builtin_trap();
    }
    return 0;
}
