// The notification area: icons that windows add, change and remove, with tips and balloons,
// and the mouse messages the user's clicks on them send back to their windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/message.h"

namespace platform::ui {

// Which fields of a record count.
namespace trayflag {
constexpr unsigned kMessage = 0x1;
constexpr unsigned kIcon = 0x2;
constexpr unsigned kTip = 0x4;
constexpr unsigned kState = 0x8;
constexpr unsigned kBalloon = 0x10;
}  // namespace trayflag

// The record of one icon. Texts longer than the record holds are cut (tip 127 characters,
// balloon text 255, balloon title 63).
struct TrayIconRecord {
    std::uint32_t size = 488;
    WindowHandle window{};
    unsigned id = 0;
    unsigned flags = 0;
    MessageId callbackMessage = 0;
    Icon icon{};
    std::string tip{};
    std::string balloonText{};
    std::string balloonTitle{};
    unsigned balloonTimeout = 0;
    unsigned balloonFlags = 0;
};

enum class TrayAction { Add, Modify, Delete };

// Adds, changes or removes an icon; false when the notification area refuses (an icon that
// exists already, a missing one, a window that is gone, or an injected failure).
bool notifyTray(TrayAction action, const TrayIconRecord& record);

// The notification area of this process's desktop, for tests and display backends.
namespace tray {
struct Entry {
    TrayIconRecord record;
    bool balloonShown = false;
};
// Icons in the order they were added.
std::vector<Entry> icons();
std::optional<Entry> find(WindowHandle window, unsigned id);
// Every request as made, with its result.
struct Request {
    TrayAction action;
    TrayIconRecord record;
    bool result;
};
std::vector<Request> history();
void clearHistory();
// The next `count` requests fail.
void failNext(int count);
// The user clicks an icon: its window receives the callback message with the icon id and
// the mouse message (msg::LeftButtonDown, msg::LeftButtonDoubleClick, ...), posted.
bool click(WindowHandle window, unsigned id, MessageId mouseMessage);
// The taskbar is created anew: every icon is gone and every top-level window receives the
// registered message "TaskbarCreated".
void restartShell();
// Removes every icon (between tests).
void reset();
}  // namespace tray

}  // namespace platform::ui
