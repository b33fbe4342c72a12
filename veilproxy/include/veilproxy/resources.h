// The anonymous surfer's resources: dialog templates, menus, the accelerator table and the
// strings, with the numbers its windows use.
#pragma once

#include "platform/ui/resources.h"

namespace veilproxy {

// Dialogs.
inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDD_SITES = 129;
inline constexpr unsigned IDD_BLOCKING_OPTIONS = 133;
inline constexpr unsigned IDD_EVENTS = 136;
inline constexpr unsigned IDD_EVENT_INFO = 139;
inline constexpr unsigned IDD_EVENT_DETAILS = 140;
inline constexpr unsigned IDD_WIPE = 141;
inline constexpr unsigned IDD_TRACE = 143;
inline constexpr unsigned IDD_OPTIONS = 144;

// Menus, accelerators, strings.
inline constexpr unsigned IDR_SITE_MENU = 135;
inline constexpr unsigned IDR_EVENT_MENU = 137;
inline constexpr unsigned IDR_TRACE_MENU = 145;
inline constexpr unsigned IDR_ACCELERATORS = 131;
inline constexpr unsigned IDS_PREVIOUS_INSTANCE = 104;

// Commands.
inline constexpr unsigned ID_HIDE_WINDOW = 32771;
inline constexpr unsigned ID_SITE_BLOCKING_OPTIONS = 32772;
inline constexpr unsigned ID_SITE_HIDE = 32773;
inline constexpr unsigned ID_SITE_DELETE = 32774;
inline constexpr unsigned ID_EVENT_INFORMATION = 32775;
inline constexpr unsigned ID_EVENT_DELETE = 32776;
inline constexpr unsigned ID_TRACE_OPEN = 32777;
inline constexpr unsigned ID_TRACE_DELETE = 32778;
inline constexpr unsigned ID_TRACE_DELETE_ALL = 32779;
inline constexpr unsigned ID_SHOW_WINDOW = 9001;
inline constexpr unsigned ID_EXIT = 9002;

// Adds the dialogs, menus, accelerators and strings to the program's resources.
void RegisterSurferResources(platform::ui::ResourceModule& module = platform::ui::resources());

}  // namespace veilproxy
