// Cursors and icons: pictures windows share.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/message.h"

namespace platform::ui {

struct CursorShape {
    std::string name{};
    Bitmap image{};
    Point hotSpot{};
};
using Cursor = std::shared_ptr<const CursorShape>;
using Icon = std::shared_ptr<const Bitmap>;

enum class StandardCursor { Arrow, Hand, Wait, IBeam };
Cursor standardCursor(StandardCursor which);

}  // namespace platform::ui
