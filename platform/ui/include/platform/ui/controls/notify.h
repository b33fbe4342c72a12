// Notifications every common control may send its parent: clicks, focus and custom drawing.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"

namespace platform::ui {

// Common notification codes of controls.
namespace nm {
constexpr int Click = -2;
constexpr int DoubleClick = -3;
constexpr int Return = -4;
constexpr int RightClick = -5;
constexpr int SetFocus = -7;
constexpr int KillFocus = -8;
constexpr int CustomDraw = -12;
}  // namespace nm
// Custom-draw stages and answers.
namespace cdds {
constexpr unsigned PrePaint = 0x1;
constexpr unsigned PostPaint = 0x2;
constexpr unsigned Item = 0x10000;
constexpr unsigned ItemPrePaint = Item | PrePaint;
constexpr unsigned ItemPostPaint = Item | PostPaint;
}  // namespace cdds
namespace cdrf {
constexpr LResult DoDefault = 0x0;
constexpr LResult NewFont = 0x2;
constexpr LResult SkipDefault = 0x4;
constexpr LResult NotifyPostPaint = 0x10;
constexpr LResult NotifyItemDraw = 0x20;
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
