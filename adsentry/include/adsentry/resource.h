// Identifiers of the popup blocker's resources: dialogs, controls, menus, icons, strings,
// commands, timers and window messages.
#pragma once

#include "adsentry/helper_messages.h"
#include "platform/ui/message.h"

namespace adsentry {

// Dialogs.
inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDD_POPUP_COUNTER = 101;
inline constexpr unsigned IDD_POPUPS_PAGE = 106;
inline constexpr unsigned IDD_OPTIONS_PAGE = 107;
inline constexpr unsigned IDD_ACTIVEX_PAGE = 108;
inline constexpr unsigned IDD_TRAY_NOTICE = 156;

// Strings.
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDS_SOCKETS_INIT_FAILED = 103;
inline constexpr unsigned IDS_PROPSHT_CAPTION = 104;

// Icons (icon<id>.bmp in the resources' image folder).
inline constexpr unsigned IDR_MAINFRAME = 143;
inline constexpr unsigned IDI_CATCHING_ON = 133;
inline constexpr unsigned IDI_CATCHING_OFF = 136;
inline constexpr unsigned IDI_ZONE_TRUSTED = 139;
inline constexpr unsigned IDI_ZONE_INTERNET = 140;
inline constexpr unsigned IDI_ZONE_INTRANET = 141;
inline constexpr unsigned IDI_ZONE_RESTRICTED = 142;

// The tray menu and its commands.
inline constexpr unsigned IDR_TRAY_MENU = 130;
inline constexpr unsigned ID_TRAY_SHOW = 32771;
inline constexpr unsigned ID_TRAY_ENABLE = 32772;
inline constexpr unsigned ID_TRAY_EXIT = 32775;
inline constexpr unsigned ID_TRAY_SHOW_COUNTER = 32777;
inline constexpr unsigned ID_TRAY_CLEAR_COUNTER = 32778;
inline constexpr unsigned ID_TRAY_BLOCK_ADS = 32779;
inline constexpr unsigned ID_TRAY_ABOUT = 32780;
inline constexpr unsigned ID_HELP = 9;
// The About item of the window menu.
inline constexpr unsigned IDM_ABOUTBOX = 16;

// Controls shared by several dialogs.
inline constexpr unsigned IDC_SKIN = 1034;

// Popups page (dialog 106).
inline constexpr unsigned IDC_CATCH_POPUPS = 1000;
inline constexpr unsigned IDC_SOUND_ALERT = 1001;
inline constexpr unsigned IDC_BROWSER_GROUP = 1015;
inline constexpr unsigned IDC_SET_PROXY = 1019;
inline constexpr unsigned IDC_RESET_PROXY = 1020;
inline constexpr unsigned IDC_BANNER_BLOCK = 1030;
inline constexpr unsigned IDC_NOT_CONFIGURED_NOTE = 1033;

// Counter window (dialog 101).
inline constexpr unsigned IDC_COUNTER_CAPTION = 1005;
inline constexpr unsigned IDC_COUNTER_COUNT = 1013;

// Zone page (dialog 108).
inline constexpr unsigned IDC_ZONE_GROUP = 1022;
inline constexpr unsigned IDC_ZONE_LIST = 1023;
inline constexpr unsigned IDC_ZONE_NOTE = 1074;

// Options page (dialog 107).
inline constexpr unsigned IDC_STARTUP_GROUP = 1005;
inline constexpr unsigned IDC_WINDOWS_STARTUP = 1006;
inline constexpr unsigned IDC_MANUAL_START = 1007;
inline constexpr unsigned IDC_IE_STARTUP = 1008;
inline constexpr unsigned IDC_GENERAL_GROUP = 1009;
inline constexpr unsigned IDC_LANGUAGE_LIST = 1010;
inline constexpr unsigned IDC_LANGUAGE_GROUP = 1015;
inline constexpr unsigned IDC_TEST_SOUND = 1019;
inline constexpr unsigned IDC_ALWAYS_ON_TOP = 1020;
inline constexpr unsigned IDC_CLOSE_TO_TRAY = 1021;
inline constexpr unsigned IDC_SOUND_GROUP = 1027;
inline constexpr unsigned IDC_SOUND_FILE = 1028;
inline constexpr unsigned IDC_CURRENT_SOUND = 1029;
inline constexpr unsigned IDC_CHANGE_SOUND = 1030;
inline constexpr unsigned IDC_SOUND_LIST = 1032;

// About box (dialog 100) and tray notice (dialog 156).
inline constexpr unsigned IDC_VERSION_LABEL = 1005;
inline constexpr unsigned IDC_WEB_SITE = 1019;
inline constexpr unsigned IDC_DONT_SHOW_AGAIN = 1044;
inline constexpr unsigned IDC_NOTICE_TEXT = 1045;
inline constexpr unsigned IDC_FILE_VERSION = 1046;
inline constexpr unsigned IDC_LEGAL_COPYRIGHT = 1047;
inline constexpr unsigned IDC_NOTICE_BUTTON = 1055;

// Timers.
inline constexpr unsigned kBlinkTimer = 0;
inline constexpr unsigned kZoneNoteTimer = 1034;
inline constexpr unsigned kCounterHideTimer = 8005;
inline constexpr unsigned kMarkerScanTimer = 8013;

// Window messages posted to the main sheet by its pages (the helper programs' messages to
// the hidden window are in adsentry/helper_messages.h).
inline constexpr platform::ui::MessageId MSG_CATCHING_CHANGED = 8008;
inline constexpr platform::ui::MessageId MSG_LANGUAGE_CHANGED = 8009;
inline constexpr platform::ui::MessageId MSG_TOPMOST_CHANGED = 8010;
inline constexpr platform::ui::MessageId MSG_BANNER_BLOCK_CHANGED = 8011;

}  // namespace adsentry
