// Language keys and built-in English texts of the proxy settings wizard.
#pragma once

#include "adsentry/browser_texts.h"

namespace adsentry::wizard::lang {

// Sheet buttons.
inline constexpr LangText kBack{"2603", "< Back"};
inline constexpr LangText kNext{"2604", "Next >"};
inline constexpr LangText kCancel{"2103", "Cancel"};
inline constexpr LangText kHelp{"2602", "Help"};
// The titles of pages 1 to 4 are keys 2900, 3000, 3100 and 3200; a title key whose text is
// this one leaves the page's own title.
inline constexpr std::string_view kNoTitle = "Error";

// Page 1.
inline constexpr LangText kChooseToSet{"2901",
                                       "Choose the browsers you want to set their proxy server."};
inline constexpr LangText kChooseToReset{
    "2906", "Choose the browsers you want to reset their proxy server."};
inline constexpr LangText kNothingToReset{"2907",
                                          "You haven't any configured browser to reset it."};
inline constexpr LangText kDisabledSet{"2905",
                                       "The disabled browsers are either not installed in your "
                                       "system or their proxy settings were set before."};
inline constexpr LangText kDisabledReset{"2908",
                                         "The disabled browsers are either not installed in your "
                                         "system or their proxy settings aren't set."};
inline constexpr LangText kIEBox{"2904", "&Internet Explorer or AOL or Both."};
inline constexpr LangText kNetscapeBox{"2902", "&Netscape 7.0 or higher."};
inline constexpr LangText kOperaBox{"2903", "&Opera."};

// Page 2.
inline constexpr LangText kOperaGroup{"3001", "Choose your Opera version"};
inline constexpr LangText kOpera6Box{"3002", "Opera 6.05"};
inline constexpr LangText kOpera7Box{"3003", "Opera 7.11"};
inline constexpr LangText kConnectionGroup{"3004", "Choose your connection type"};
inline constexpr LangText kLanBox{"3005", "LAN"};
inline constexpr LangText kDialUpBox{"3006", "Dial-up Connection"};
inline constexpr LangText kCheckAll{"3008", "&Check All"};
inline constexpr LangText kUncheckAll{"3009", "&Uncheck All"};
inline constexpr LangText kGrayConnectionsSet{
    "3007", "The gray dial up connections were set before, so you can't select them."};
inline constexpr LangText kGrayConnectionsReset{
    "3011", "The gray dial up connections aren't set, so you can't select them."};
inline constexpr LangText kDisabledItemsSet{
    "3010", "The disabled items are either not installed in your system or were configured before."};
inline constexpr LangText kDisabledItemsReset{
    "3012",
    "The disabled browsers are either not installed in your system or their proxy settings "
    "aren't set."};
inline constexpr LangText kConnectionColumn{"3013", "Connection Name"};

// Page 3.
inline constexpr LangText kProfileGroup{"3101", "Choose your profile(s)"};
inline constexpr LangText kProfileCheckAll{"3105", "&Check All"};
inline constexpr LangText kProfileUncheckAll{"3106", "&Uncheck All"};
inline constexpr LangText kGrayProfilesSet{"3102",
                                           "The gray Profiles were set before, so you can't "
                                           "select them."};
inline constexpr LangText kGrayProfilesReset{"3103",
                                             "The gray Profiles aren't set, so you can't select "
                                             "them."};
inline constexpr LangText kProfileColumn{"3104", "Profile Name"};

// Page 4.
inline constexpr LangText kPressFinish{"3201",
                                       "Press Finish to complete your browser(s) configuration."};

// The help file that cannot be opened.
inline constexpr std::string_view kHelpMissing = "Cannot locate HTML Help file QVHelp.chm";

}  // namespace adsentry::wizard::lang
