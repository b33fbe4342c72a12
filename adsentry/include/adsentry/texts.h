// Built-in English texts of the popup blocker, by language key. The shipped English language
// file carries the same texts ("#" for a line break).
#pragma once

#include <string_view>

#include "adsentry/lang_text.h"
#include "adsentry/product.h"

namespace adsentry {

namespace texts {

// Catching switched without a configured browser.
inline constexpr LangText kCannotEnableCatching = {
    "2252",
    "You can't enable Catching Pop-Ups as you didn't configure your browser(s).\nPlease go to "
    "Popups page to configure your browser(s)."};
inline constexpr LangText kCatchingDisabledNoBrowser = {
    "2253", "Catching Pop-Ups is disabled as there's not any configured browser."};
inline constexpr LangText kEnableCatchingQuestion = {
    "2254", "Catching Pop-Ups is currently disabled, Do you want to enable it?"};

// Tray icon tips.
inline constexpr LangText kTipEnabled = {"5001", "Quorvane Popup Killer Enabled"};
inline constexpr LangText kTipDisabled = {"5002", "Quorvane Popup Killer Disabled"};

inline constexpr LangText kSettingsMissing = {
    "6001", "Sorry, but some files have been corrupted, you have to re-install the program"};
inline constexpr LangText kExitQuestion = {
    "6003",
    "You will not be able to browse the internet unless you change the proxy settings or "
    "starting the program again, click Yes to exit"};
inline constexpr LangText kExitQuestionCaption = {"6004", "Quorvane Popup Killer"};

// The hosts failure text, joined in this order.
inline constexpr LangText kHostsFailure[] = {
    {"6005", "Error, Can't write to the hosts file, the program may not run correctly"},
    {"6006",
     "To perform it manually, go to your windows directory open the ..\\[system "
     "folder]\\drivers\\etc\\"},
    {"6007", "open the file with name HOSTS in any text editor"},
    {"6008", "finally add the following line at the end of the file"},
    {"6009", "127.0.0.1\tQuorvaneRevarIzivar"},
};

// Tray menu items.
inline constexpr LangText kMenuShow = {"7001", "Show Quorvane Popup Killer"};
inline constexpr LangText kMenuHide = {"7002", "Hide Quorvane Popup Killer"};
inline constexpr LangText kMenuEnable = {"7003", "Enable Quorvane Popup Killer"};
inline constexpr LangText kMenuDisable = {"7004", "Disable Quorvane Popup Killer"};
inline constexpr LangText kMenuShowCounter = {"7007", "Show Popup Count Window"};
inline constexpr LangText kMenuExit = {"7008", "Exit"};
inline constexpr LangText kMenuClearCounter = {"7009", "Clear Popup Counter"};
inline constexpr LangText kMenuBlockAds = {"7010", "Block Ads"};

// Main window buttons (10004 is also the tray's Help item).
inline constexpr LangText kButtonOk = {"10001", "OK"};
inline constexpr LangText kButtonCancel = {"10002", "Cancel"};
inline constexpr LangText kButtonApply = {"10003", "Apply"};
inline constexpr LangText kButtonHelp = {"10004", "Help"};
// Tab titles are keys 11000 + the tab index, each with this default.
inline constexpr int kFirstTabKey = 11000;
inline constexpr std::string_view kTabDefault = "Error";

// The start-up question about unconfigured browsers.
inline constexpr LangText kQuestionNote = {
    "19012", "\r\nNOTE: The program will not work properly unless you configure the proxy settings"};
inline constexpr LangText kQuestionChoice = {
    "19013", "\r\nClick Yes to start the wizard\r\nNo to hide this message box forever."};
inline constexpr LangText kQuestionWarning = {
    "19014",
    "WARNING\r\nProxy is not configured for some or all of your installed browsers and the "
    "program will not work properly with unconfigured browsers"};
inline constexpr LangText kHostsNotFound = {
    "19017",
    "HOSTS file not found in your operating system, please contact our customr support "
    "telling us your operating system version"};

// Block Ads, or the Popups page's banner box, could not replace the hosts file (the reason
// follows on a line of its own).
inline constexpr LangText kBannerSwapFailed = {
    "19019",
    "Banner blocking could not be switched: the hosts file could not be replaced."};

// Message-box and main window title.
inline constexpr LangText kProductTitle = {"99990", "Quorvane Popup Killer"};
inline constexpr LangText kInstanceName = {"9999", kInstanceNameDefault};

// Texts without a language key.
inline constexpr std::string_view kSocketsInitFailed = "Windows sockets initialization failed.";
inline constexpr std::string_view kHelpFileMissing = "Cannot locate HTML Help file QVHelp.chm";
inline constexpr std::string_view kCustomSoundEntry = "*** Custom Sound ***";
inline constexpr std::string_view kWavFilter = "Wav Files (*.wav)|*.wav||";

// Every text above with a key, for the check that the shipped English file agrees.
inline constexpr LangText kAllTexts[] = {
    kCannotEnableCatching, kCatchingDisabledNoBrowser, kEnableCatchingQuestion, kTipEnabled,
    kTipDisabled, kSettingsMissing, kExitQuestion, kExitQuestionCaption, kHostsFailure[0],
    kHostsFailure[1], kHostsFailure[2], kHostsFailure[3], kHostsFailure[4], kMenuShow, kMenuHide,
    kMenuEnable, kMenuDisable, kMenuShowCounter, kMenuExit, kMenuClearCounter, kMenuBlockAds,
    kButtonOk, kButtonCancel, kButtonApply, kButtonHelp, kQuestionNote, kQuestionChoice,
    kQuestionWarning, kHostsNotFound, kBannerSwapFailed, kProductTitle, kInstanceName,
};

}  // namespace texts

// The question's text for a mask of unconfigured browsers (bit 1 Internet Explorer, 2 Opera 6,
// 4 Opera 7, 8 Netscape/Mozilla); mask 0 has none.
LangText StartupQuestionText(unsigned mask);

}  // namespace adsentry
