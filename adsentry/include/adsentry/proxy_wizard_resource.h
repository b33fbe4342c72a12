// Dialog and control identifiers of the proxy settings wizard.
#pragma once

namespace adsentry::wizard {

// The four pages.
inline constexpr unsigned kBrowsersPage = 113;
inline constexpr unsigned kConnectionsPage = 114;
inline constexpr unsigned kProfilesPage = 115;
inline constexpr unsigned kFinishPage = 116;

// Page 1: the browsers.
inline constexpr unsigned kChooseIE = 1064;
inline constexpr unsigned kChooseNetscape = 1065;
inline constexpr unsigned kChooseOpera = 1066;
inline constexpr unsigned kInstruction = 1027;
inline constexpr unsigned kDisabledNote = 1028;

// Page 2: Internet Explorer's connections and the Opera version.
inline constexpr unsigned kOperaGroup = 1015;
inline constexpr unsigned kChooseOpera6 = 1121;
inline constexpr unsigned kChooseOpera7 = 1122;
inline constexpr unsigned kConnectionGroup = 1009;
inline constexpr unsigned kChooseLan = 1064;
inline constexpr unsigned kChooseDialUp = 1120;
inline constexpr unsigned kConnectionList = 1119;
inline constexpr unsigned kCheckAll = 1074;
inline constexpr unsigned kUncheckAll = 1075;
inline constexpr unsigned kGrayNote = 1027;
// kDisabledNote (1028) as on page 1.

// Page 3: the profiles.
inline constexpr unsigned kProfileNote = 1009;
inline constexpr unsigned kProfileList = 1125;
inline constexpr unsigned kProfileGroup = 1015;
// kCheckAll and kUncheckAll as on page 2.

// Page 4.
inline constexpr unsigned kFinishText = 1009;

// The skin control of pages 1 to 3, and of page 4.
inline constexpr unsigned kSkin = 1034;
inline constexpr unsigned kFinishSkin = 1068;

// The sheet's caption (string 104).
inline constexpr const char* kSheetCaption = "Property Sheet";

}  // namespace adsentry::wizard
