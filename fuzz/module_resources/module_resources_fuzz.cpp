// Feeds arbitrary bytes to the reader of resource-only module files. A cursor that reads has
// its hot spot inside its picture.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/module_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (unsigned id : {106u, 1u}) {
        auto cursor = platform::ui::readModuleCursor(bytes, id);
        if (cursor && (cursor->hotSpot.x >= cursor->image.width() ||
                       cursor->hotSpot.y >= cursor->image.height())) {
            __builtin_trap();
        }
    }
    return 0;
}
