// Messages of the window model: window handles, the desktop system's message numbers and how
// their parameters are packed, the standard command ids, and the message a window receives.
//
// Messages carry the desktop system's numbers, so posted messages between processes and the
// numbers programs define keep their meaning.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/draw.h"

namespace platform::ui {

using draw::Bitmap;
using draw::Color;
using draw::DeviceContext;
using draw::Font;
using draw::Point;
using draw::Rect;
using draw::rgb;
using draw::Size;

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using Duration = std::chrono::milliseconds;

// A window's address: the process id in the high half, a serial number in the low half.
struct WindowHandle {
    std::uint64_t value = 0;

    static WindowHandle make(std::uint32_t process, std::uint32_t serial) {
        return {static_cast<std::uint64_t>(process) << 32 | serial};
    }
    std::uint32_t process() const { return static_cast<std::uint32_t>(value >> 32); }
    std::uint32_t serial() const { return static_cast<std::uint32_t>(value); }
    bool isLocal() const;
    explicit operator bool() const { return value != 0; }
    LParam asParam() const { return static_cast<LParam>(value); }
    static WindowHandle fromParam(LParam p) { return {static_cast<std::uint64_t>(p)}; }
    friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

// Message numbers.
namespace msg {
constexpr MessageId kNull = 0x0000;
constexpr MessageId kCreate = 0x0001;
constexpr MessageId kDestroy = 0x0002;
constexpr MessageId kMove = 0x0003;
constexpr MessageId kResize = 0x0005;
constexpr MessageId kActivate = 0x0006;  // wParam: 0 inactive, 1 active
constexpr MessageId kSetFocus = 0x0007;
constexpr MessageId kKillFocus = 0x0008;
constexpr MessageId kEnable = 0x000A;
constexpr MessageId kSetText = 0x000C;  // lParam: const std::string*
constexpr MessageId kPaint = 0x000F;    // wParam: DeviceContext*
constexpr MessageId kClose = 0x0010;
constexpr MessageId kQuit = 0x0012;
constexpr MessageId kEraseBackground = 0x0014;  // wParam: DeviceContext*; non-zero: erased
constexpr MessageId kShowWindow = 0x0018;       // wParam: shown
constexpr MessageId kSetCursor = 0x0020;        // lParam low word: hit-test code
constexpr MessageId kDrawItem = 0x002B;         // lParam: DrawItemInfo*
constexpr MessageId kSetFont = 0x0030;
constexpr MessageId kQueryDragIcon = 0x0037;
constexpr MessageId kNotify = 0x004E;  // lParam: NotifyHeader*
constexpr MessageId kHelp = 0x0053;
constexpr MessageId kContextMenu = 0x007B;  // wParam: window handle, lParam: screen point
constexpr MessageId kSetIcon = 0x0080;
constexpr MessageId kHitTest = 0x0084;  // lParam: screen point; returns a hit:: code
constexpr MessageId kGetDialogCode = 0x0087;
constexpr MessageId kKeyDown = 0x0100;
constexpr MessageId kKeyUp = 0x0101;
constexpr MessageId kChar = 0x0102;
constexpr MessageId kSysKeyDown = 0x0104;
constexpr MessageId kSysKeyUp = 0x0105;
constexpr MessageId kInitDialog = 0x0110;
constexpr MessageId kCommand = 0x0111;  // wParam: id | code << 16, lParam: control handle
constexpr MessageId kSysCommand = 0x0112;
constexpr MessageId kTimer = 0x0113;         // wParam: timer id
constexpr MessageId kControlColor = 0x0138;  // lParam: ControlColorRequest*
constexpr MessageId kMouseMove = 0x0200;     // lParam: client point
constexpr MessageId kLeftButtonDown = 0x0201;
constexpr MessageId kLeftButtonUp = 0x0202;
constexpr MessageId kLeftButtonDoubleClick = 0x0203;
constexpr MessageId kRightButtonDown = 0x0204;
constexpr MessageId kRightButtonUp = 0x0205;
constexpr MessageId kRightButtonDoubleClick = 0x0206;
constexpr MessageId kCaptureChanged = 0x0215;
constexpr MessageId kDropFiles = 0x0233;  // lParam: const std::vector<std::string>*
constexpr MessageId kMouseHover = 0x02A1;
constexpr MessageId kMouseLeave = 0x02A3;
constexpr MessageId kUser = 0x0400;
constexpr MessageId kApp = 0x8000;
constexpr MessageId kFirstRegistered = 0xC000;
}  // namespace msg

// Results of msg::HitTest.
namespace hit {
constexpr LResult kTransparent = -1;
constexpr LResult kNowhere = 0;
constexpr LResult kClient = 1;
constexpr LResult kCaption = 2;
}  // namespace hit

// Answers of msg::GetDialogCode: which keys a control keeps from the dialog's navigation.
namespace dlgcode {
constexpr LResult kWantArrows = 0x1;
constexpr LResult kWantTab = 0x2;
constexpr LResult kWantAllKeys = 0x4;
constexpr LResult kWantChars = 0x80;
constexpr LResult kButton = 0x2000;
}  // namespace dlgcode

// Standard command ids (buttons of dialogs, message boxes and property sheets).
namespace id {
constexpr unsigned kOk = 1;
constexpr unsigned kCancel = 2;
constexpr unsigned kAbort = 3;
constexpr unsigned kRetry = 4;
constexpr unsigned kIgnore = 5;
constexpr unsigned kYes = 6;
constexpr unsigned kNo = 7;
constexpr unsigned kHelp = 9;
constexpr unsigned kApply = 12321;
constexpr unsigned kBack = 12323;
constexpr unsigned kNext = 12324;
constexpr unsigned kFinish = 12325;
}  // namespace id

// Window-menu commands (msg::SysCommand wParam; the low four bits are free).
namespace syscmd {
constexpr unsigned kSize = 0xF000;
constexpr unsigned kMove = 0xF010;
constexpr unsigned kMinimize = 0xF020;
constexpr unsigned kMaximize = 0xF030;
constexpr unsigned kClose = 0xF060;
// The keyboard opens a menu; lParam ' ' (Alt+Space) opens the window menu.
constexpr unsigned kKeyMenu = 0xF100;
constexpr unsigned kRestore = 0xF120;
}  // namespace syscmd

constexpr unsigned lowWord(std::uintmax_t v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
constexpr unsigned highWord(std::uintmax_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
constexpr WParam commandParam(unsigned id, unsigned code) {
    return static_cast<WParam>((id & 0xFFFF) | ((code & 0xFFFF) << 16));
}
// Points travel in lParam as two signed 16-bit halves.
constexpr LParam pointParam(Point p) {
    return static_cast<LParam>((static_cast<std::uint32_t>(p.x) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(p.y) & 0xFFFF) << 16));
}
constexpr Point pointFromParam(LParam p) {
    return {static_cast<std::int16_t>(p & 0xFFFF), static_cast<std::int16_t>((p >> 16) & 0xFFFF)};
}

// First part of every msg::Notify payload.
struct NotifyHeader {
    WindowHandle from{};
    unsigned id = 0;
    int code = 0;
};

struct Message {
    WindowHandle window{};
    MessageId id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    LResult result = 0;
};

// A message number for a name, the same in every process and every run (0xC000-0xFFFF).
MessageId registerMessage(std::string_view name);

}  // namespace platform::ui
