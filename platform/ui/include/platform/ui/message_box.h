// Message boxes: their flags and buttons, the box shown through the host, and the program's
// title that captions boxes which name none.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class Window;

// Flags of message boxes (also used by DataExchange).
namespace mb {
constexpr unsigned kOk = 0x0;
constexpr unsigned kOkCancel = 0x1;
constexpr unsigned kAbortRetryIgnore = 0x2;
constexpr unsigned kYesNoCancel = 0x3;
constexpr unsigned kYesNo = 0x4;
constexpr unsigned kRetryCancel = 0x5;
constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconError = 0x10;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconWarning = 0x30;
constexpr unsigned kIconInformation = 0x40;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultButton2 = 0x100;
constexpr unsigned kDefaultButton3 = 0x200;
}  // namespace mb

// The buttons of a message box of that style (mb:: flags), in order: id and caption.
std::vector<std::pair<int, const char*>> messageBoxButtons(unsigned style);
// The button a box of that style answers with when its user just confirms it: the first, or
// the one mb::DefaultButton2 or mb::DefaultButton3 names.
int messageBoxDefaultButton(unsigned style);

// A message box through the host; the owner stays disabled while it shows.
int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned style);

// The program's title: the caption of message boxes that name none.
void setApplicationTitle(std::string title);
const std::string& applicationTitle();

}  // namespace platform::ui
