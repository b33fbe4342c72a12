// The standard cursors.
#include "platform/ui/cursor.h"

namespace platform::ui {

Cursor standardCursor(StandardCursor which) {
    static const Cursor arrow = std::make_shared<CursorShape>(
        CursorShape{"arrow", Bitmap(32, 32, draw::kTransparentPixel), {0, 0}});
    static const Cursor hand = std::make_shared<CursorShape>(
        CursorShape{"hand", Bitmap(32, 32, draw::kTransparentPixel), {5, 0}});
    static const Cursor wait = std::make_shared<CursorShape>(
        CursorShape{"wait", Bitmap(32, 32, draw::kTransparentPixel), {16, 16}});
    static const Cursor ibeam = std::make_shared<CursorShape>(
        CursorShape{"ibeam", Bitmap(32, 32, draw::kTransparentPixel), {16, 16}});
    switch (which) {
        case StandardCursor::Hand:
            return hand;
        case StandardCursor::Wait:
            return wait;
        case StandardCursor::IBeam:
            return ibeam;
        default:
            return arrow;
    }
}

}  // namespace platform::ui
