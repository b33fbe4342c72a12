// Language keys and built-in English texts of the browser proxy set and reset.
#pragma once

#include <string_view>

#include "adsentry/lang_text.h"

namespace adsentry {

namespace text {
// A caption and its message are separate entries with separate keys, so a language file can
// translate one and leave the other to the English text here.
inline constexpr LangText kNetscapeSetCaption{"2239", "Netscape Proxy Setting"};
inline constexpr LangText kNetscapeSetDone{
    "2240",
    "Netscape proxy has been set successfully. Settings Will take effect from the second "
    "launch for Netscape."};
inline constexpr LangText kIESetFailed{"2241",
                                       "Error, Failed to set Internet Explorer proxy setting."};
// %s1 stands for the profile and %s2 for what is missing. "%s" is also the start of "%s1", so
// filling this text as if it held a plain %s would leave the digits behind: "Work" would come out
// as "Work1".
inline constexpr LangText kNetscapeSetMissing{
    "2242",
    "Error, Failed to set Netscape's profile %s1 proxy setting because %s2 doesn't exist."};
inline constexpr LangText kNetscapeResetMissing{
    "2243",
    "Error, Failed to reset Netscape's profile %s1 proxy setting because %s2 doesn't exist."};
inline constexpr LangText kIEResetFailed{
    "2244", "Error, Failed to reset Internet Explorer proxy setting."};
inline constexpr LangText kOpera6SetMissing{
    "2245", "Error, Failed to set Opera 6 proxy setting because %s doesn't exist."};
inline constexpr LangText kOpera7SetMissing{
    "2246", "Error, Failed to set Opera 7 proxy setting because %s doesn't exist."};
// One message covers both versions when both fail, with %s1 belonging to Opera 6 and %s2 to Opera
// 7; the single-version texts carry an unnumbered %s instead.
inline constexpr LangText kOperaBothSetMissing{
    "2247",
    "Error, Failed to set Opera 6 and Opera 7 proxy setting because %s1 and %s2 don't exist."};
inline constexpr LangText kOpera6ResetMissing{
    "2248", "Error, Failed to reset Opera 6 proxy setting because %s doesn't exist."};
inline constexpr LangText kOpera7ResetMissing{
    "2249", "Error, Failed to reset Opera 7 proxy setting because %s doesn't exist."};
inline constexpr LangText kOperaBothResetMissing{
    "2250",
    "Error, Failed to reset Opera 6 and Opera 7 proxy setting because %s1 and %s2 don't "
    "exist."};
// It has no marker to fill, since the obstacle is the registry key itself and not a file.
inline constexpr LangText kOperaKeyMissing{
    "2251",
    "Error, Failed to set Opera proxy setting because Opera key doesn't exist in the Registry."};
// Here the message has the lower key and its caption the next one, the reverse of 2239 and 2240,
// so a caption's key can't be worked out from its message's.
inline constexpr LangText kNetscapeResetDone{
    "2257", "Netscape settings will take effect from the second launch"};
inline constexpr LangText kNetscapeResetCaption{"2258", "Reset Netscape Proxy Settings"};
// A settings file (or the blocker's record of what it set) that cannot be written.
inline constexpr LangText kNetscapeSetUnwritable{
    "2259",
    "Error, Failed to set Netscape's profile %s1 proxy setting because %s2 can't be written."};
inline constexpr LangText kNetscapeResetUnwritable{
    "2260",
    "Error, Failed to reset Netscape's profile %s1 proxy setting because %s2 can't be "
    "written."};
// The text doesn't say which Opera version failed; only the name put in for %s can tell.
inline constexpr LangText kOperaSetUnwritable{
    "2261", "Error, Failed to set Opera proxy setting because %s can't be written."};
inline constexpr LangText kOperaResetUnwritable{
    "2262", "Error, Failed to reset Opera proxy setting because %s can't be written."};
}  // namespace text

// The record of what the blocker set, as failure messages name it.
inline constexpr std::string_view kProxySettingRecordName =
    "HKEY_CURRENT_USER\\Software\\Quorvane Popup Killer\\Proxy Setting";

}  // namespace adsentry
