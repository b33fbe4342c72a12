// Notifications every common control may send its parent: clicks, focus and custom drawing.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"

namespace platform::ui {

// Common notification codes of controls.
namespace nm {
constexpr int kClick = -2;
constexpr int kDoubleClick = -3;
constexpr int kReturn = -4;
constexpr int kRightClick = -5;
constexpr int kSetFocus = -7;
constexpr int kKillFocus = -8;
constexpr int kCustomDraw = -12;
}  // namespace nm
// Custom-draw stages and answers.
namespace cdds {
constexpr unsigned kPrePaint = 0x1;
constexpr unsigned kPostPaint = 0x2;
constexpr unsigned kItem = 0x10000;
constexpr unsigned kItemPrePaint = kItem | kPrePaint;
constexpr unsigned kItemPostPaint = kItem | kPostPaint;
}  // namespace cdds
namespace cdrf {
constexpr LResult kDoDefault = 0x0;
constexpr LResult kNewFont = 0x2;
constexpr LResult kSkipDefault = 0x4;
constexpr LResult kNotifyPostPaint = 0x10;
constexpr LResult kNotifyItemDraw = 0x20;
}  // namespace cdrf

struct CustomDrawNotify : NotifyHeader {
    unsigned stage = 0;
    DeviceContext* dc = nullptr;
    Rect rect{};
    int item = -1;
    unsigned itemState = 0;  // itemstate:: bits
    std::intptr_t data = 0;
    Color textColor = 0;
    Color textBackground = 0;
};

}  // namespace platform::ui
