// Resource and control identifiers of the tuner's windows.
#pragma once

namespace linktuner {

// Dialogs, strings, icons and window-menu commands.
inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDD_LINKTUNER_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Main window.
inline constexpr unsigned IDC_SET_SETTINGS = 1005;
inline constexpr unsigned IDC_static_Introduction = 1007;
inline constexpr unsigned IDC_HYPERLINK = 1027;
inline constexpr unsigned IDC_SKIN = 1028;
inline constexpr unsigned IDC_BUTTONS_FRAME = 1029;
inline constexpr unsigned IDC_Language = 1039;
inline constexpr unsigned IDC_LANGUAGE_LIST = 1044;
inline constexpr unsigned IDC_RESET_SETTINGS = 1058;
inline constexpr unsigned IDC_HINT = 1060;

// About box.
inline constexpr unsigned IDC_LEGAL_COPYRIGHT = 1000;
inline constexpr unsigned IDC_FILE_VERSION = 1001;
inline constexpr unsigned IDC_STATIC2 = 1090;

}  // namespace linktuner
