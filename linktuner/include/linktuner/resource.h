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
inline constexpr unsigned IDC_ABOUT_SKIN = 1091;

// The tuning wizard: its caption, its pages (in wizard order) and the modem picture.
inline constexpr unsigned IDS_WIZARD = 103;
inline constexpr unsigned IDD_CONNECTION_TYPE = 104;
inline constexpr unsigned IDD_MTU = 131;
inline constexpr unsigned IDD_OTHER_MTU = 132;
inline constexpr unsigned IDD_RWIN = 133;
inline constexpr unsigned IDD_TTL = 135;
inline constexpr unsigned IDD_KEEP_ALIVE = 130;
inline constexpr unsigned IDD_SYN_FLOOD = 134;
inline constexpr unsigned IDD_ICMP_REDIRECT = 129;
inline constexpr unsigned IDD_MODEM_BOOST = 139;
inline constexpr unsigned IDB_MODEM = 142;

// Page 1: connection type.
inline constexpr unsigned IDC_step2_Explain = 1011;
inline constexpr unsigned IDC_RADIO_DialUp = 1012;
inline constexpr unsigned IDC_RADIO_CableModem = 1013;
inline constexpr unsigned IDC_RADIO_DSL = 1014;
inline constexpr unsigned IDC_RADIO_LAN = 1015;
// Page 2: MTU and MSS.
inline constexpr unsigned IDC_step3_MTUExplain = 1013;
inline constexpr unsigned IDC_step3_MSSExplain = 1014;
inline constexpr unsigned IDC_RecommendedMTU = 1015;
inline constexpr unsigned IDC_RecommendedMSS = 1016;
inline constexpr unsigned IDC_MTU = 1017;
inline constexpr unsigned IDC_MSS = 1018;
// Page 3: other MTU settings.
inline constexpr unsigned IDC_step4_MTUDiscoveryExplain = 1014;
inline constexpr unsigned IDC_step4_BlackHoleExplain = 1016;
inline constexpr unsigned IDC_RecommendedDiscovery = 1018;
inline constexpr unsigned IDC_RecommendedBlackHole = 1019;
inline constexpr unsigned IDC_chk_MTUDiscovery = 1020;
inline constexpr unsigned IDC_chk_BlackHoleDetection = 1021;
// Page 4: RWIN.
inline constexpr unsigned IDC_RWIN_MSS = 1016;
inline constexpr unsigned IDC_RWIN_MULTIPLIER = 1017;
inline constexpr unsigned IDC_STATIC_MULTIPLIER = 1019;
inline constexpr unsigned IDC_step5_Explain = 1021;
inline constexpr unsigned IDC_RecommendedRWIN = 1022;
inline constexpr unsigned IDC_RWIN = 1023;
inline constexpr unsigned IDC_RWIN_SCALING = 1024;
inline constexpr unsigned IDC_STATIC_SCALING_FACTOR = 1025;
// Page 5: TTL and Internet Explorer.
inline constexpr unsigned IDC_RECOMMENDED_HTTP_1_0 = 1004;
inline constexpr unsigned IDC_RECOMMENDED_HTTP_1_1 = 1005;
inline constexpr unsigned IDC_HTTP_1_0 = 1007;
inline constexpr unsigned IDC_HTTP_1_1 = 1008;
inline constexpr unsigned IDC_IE_GROUP_BOX = 1010;
inline constexpr unsigned IDC_IE_OPTIMIZATION = 1011;
inline constexpr unsigned IDC_CURRENT_HTTP_1_0 = 1012;
inline constexpr unsigned IDC_CURRENT_HTTP_1_1 = 1013;
inline constexpr unsigned IDC_TTL = 1024;
inline constexpr unsigned IDC_step6_Explain = 1025;
inline constexpr unsigned IDC_RecommendedTTL = 1026;
// Page 6: keep-alive.
inline constexpr unsigned IDC_step7_KeepAliveTimeExplain = 1033;
inline constexpr unsigned IDC_step7_KeepAliveIntervalExplain = 1034;
inline constexpr unsigned IDC_RecommendedKeepAliveTime = 1035;
inline constexpr unsigned IDC_RecommendedKeepAliveInterval = 1036;
inline constexpr unsigned IDC_KEEP_ALIVE_TIME = 1037;
inline constexpr unsigned IDC_KEEP_ALIVE_INTERVAL = 1038;
// Page 7: SYN flood protection.
inline constexpr unsigned IDC_step8_SYNExplain = 1045;
inline constexpr unsigned IDC_RecommendedSYN = 1046;
inline constexpr unsigned IDC_STATIC_SYN = 1047;
inline constexpr unsigned IDC_SYN = 1048;
// Page 8: ICMP redirects.
inline constexpr unsigned IDC_step9_ICMPExplain = 1049;
inline constexpr unsigned IDC_step9_ICMPExplain2 = 1050;
inline constexpr unsigned IDC_step9_ICMPExplain3 = 1051;
inline constexpr unsigned IDC_step9_ICMPExplain4 = 1052;
inline constexpr unsigned IDC_chk_ICMP = 1053;
inline constexpr unsigned IDC_RecommendedICMP = 1057;
// Page 9: modem boost.
inline constexpr unsigned IDC_MODEM_PICTURE = 1000;
inline constexpr unsigned IDC_DESCRIBTION = 1003;

}  // namespace linktuner
