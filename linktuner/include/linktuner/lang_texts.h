// The tuner's user texts: the key each one has in the language files (section
// "Connection Accelerator") and the English text built in as its default. In the language
// files a "*" stands for a line break; the built-in texts hold the line breaks themselves.
#pragma once

#include <string_view>

namespace linktuner {

struct LangText {
    std::string_view key;
    std::string_view english;
};

namespace texts {

// Main window and the tuner's own message boxes.
inline constexpr LangText kTitle{"18", "Quorvane Connection Accelerator"};
inline constexpr LangText kOverwriteBackup{
    "43",
    "Now, your old connection settings saved as backup will be overwritten with the current "
    "settings as they will be the new backup.\nDo you want to proceed?"};
inline constexpr LangText kUnknownWindows{
    "79", "Failed to detect your Windows version so we can't boost your connection."};
inline constexpr LangText kIntroduction{
    "IDC_static_Introduction",
    "Are you tired of your slow internet connection?\n"
    "Do you want to surf the web faster?\n"
    "Do you want a more secure connection?\n"
    "Do you want faster modem, DSL and LAN connections?\n"
    "Do you want your modem to run at speeds above 115200 bps?\n"
    "Are you tired of trying connection settings by hand?\n"
    "Do you want all this without any networking knowledge?\n"
    "And all this in a couple of mouse clicks?\n"
    "\n"
    "Quorvane Connection Accelerator offers you all this.\n"
    "\n"
    "Quorvane Connection Accelerator tries the settings for you, so that you find the most "
    "appropriate ones for your connection."};
inline constexpr LangText kHint{
    "IDC_HINT",
    "Quorvane Connection Accelerator will save your original settings, so if you feel that "
    "Quorvane Connection Accelerator doesn't speed up your conection, you can reset your "
    "connection settings by simply click the 'Reset Connection Settings' Button.**So Good Luck "
    "..."};
inline constexpr LangText kSetSettings{"IDC_SET_SETTINGS", "&Set Connection Settings"};
inline constexpr LangText kResetSettings{"IDC_RESET_SETTINGS", "&Reset Connection Settings"};
inline constexpr LangText kLanguage{"IDC_Language", "Language"};
inline constexpr LangText kAboutOk{"IDOK", "OK"};
inline constexpr LangText kAboutVersion{"IDC_STATIC2", "Version"};

// Apply and Reset.
inline constexpr LangText kApplied{
    "41",
    "Congratulation, Quorvane Connection Accelerator has boosted your internet connections.\n"
    "Please, restart your computer in order to feel the change."};
inline constexpr LangText kResetDone{
    "42",
    "Quorvane Connection Accelerator has reset your system to the backup settings.\nPlease, "
    "restart your computer in order to feel the change."};

// Units and the forms of the current values on the wizard pages.
inline constexpr LangText kMilliseconds{"1", "milliseconds"};
inline constexpr LangText kWasSetTo{"2", "was set to"};
inline constexpr LangText kIsNotSet{"3", "isn't set."};
inline constexpr LangText kBytes{"4", "bytes"};
inline constexpr LangText kIsDisabled{"5", "is currently disabled."};
inline constexpr LangText kIsEnabled{"6", "is currently enabled."};
inline constexpr LangText kSeconds{"7", "seconds"};
inline constexpr LangText kWasSetToOption{"8", "was set to option"};
inline constexpr LangText kRwinRange{"9", "Valid range of RWIN is from MSS to 1073741823."};

// Wizard buttons.
inline constexpr LangText kWizardBack{"ID_WIZBACK", "< &Back"};
inline constexpr LangText kWizardNext{"ID_WIZNEXT", "&Next >"};
inline constexpr LangText kWizardCancel{"IDCANCEL", "Cancel"};

// Step titles: Windows NT 4, 2000 and XP, then Windows 95, 98 and Me, then the modem page.
inline constexpr LangText kStepsNt[8] = {
    {"21", "Step 1 of 8 : Choose Connection Type"},
    {"22", "Step 2 of 8 : Specify MTU Settings"},
    {"23", "Step 3 of 8 : Other MTU Settings"},
    {"24", "Step 4 of 8 : RWIN Setting"},
    {"25", "Step 5 of 8 : TTL && Internet Explorer Optimization"},
    {"26", "Step 6 of 8 : Keep Alive Settings"},
    {"27", "Step 7 of 8 : SYN Flood Attack Setting"},
    {"28", "Step 8 of 8 : ICMP Redirect Attack Setting"},
};
inline constexpr LangText kSteps9x[6] = {
    {"30", "Step 1 of 6 : Choose Connection Type"},
    {"31", "Step 2 of 6 : Specify MTU Settings"},
    {"32", "Step 3 of 6 : Other MTU Settings"},
    {"33", "Step 4 of 6 : RWIN Setting"},
    {"34", "Step 5 of 6 : TTL && Internet Explorer Optimization"},
    {"35", "Step 6 of 6 : Keep Alive Settings"},
};
inline constexpr LangText kModemBoostTitle{"29", "Boost the Modem"};
inline constexpr LangText kModemBoostDescription{
    "IDC_DESCRIBTION",
    "You are equipped with an internal or external analog 56K modem?\n"
    "It is possible for you to boost the speed of the port on which it is connected.\n"
    "Originally, when you click on Control panel then Modem\\Properties, you see that the "
    "maximum speed of the COM port is limited to 115200 bps.\n"
    "\n"
    "Here we will add 3 additional port speeds (230400, 460800, 921600 bps).\n"
    "\n"
    "You need to test each speed manually to find the suitable speed based on your modem "
    "model."};

}  // namespace texts

// Every text above, so the shipped language file can be checked against the built-in texts.
inline constexpr LangText kAllTexts[] = {
    texts::kTitle,
    texts::kOverwriteBackup,
    texts::kUnknownWindows,
    texts::kIntroduction,
    texts::kHint,
    texts::kSetSettings,
    texts::kResetSettings,
    texts::kLanguage,
    texts::kAboutOk,
    texts::kAboutVersion,
    texts::kApplied,
    texts::kResetDone,
    texts::kMilliseconds,
    texts::kWasSetTo,
    texts::kIsNotSet,
    texts::kBytes,
    texts::kIsDisabled,
    texts::kIsEnabled,
    texts::kSeconds,
    texts::kWasSetToOption,
    texts::kRwinRange,
    texts::kWizardBack,
    texts::kWizardNext,
    texts::kWizardCancel,
    texts::kStepsNt[0],
    texts::kStepsNt[1],
    texts::kStepsNt[2],
    texts::kStepsNt[3],
    texts::kStepsNt[4],
    texts::kStepsNt[5],
    texts::kStepsNt[6],
    texts::kStepsNt[7],
    texts::kSteps9x[0],
    texts::kSteps9x[1],
    texts::kSteps9x[2],
    texts::kSteps9x[3],
    texts::kSteps9x[4],
    texts::kSteps9x[5],
    texts::kModemBoostTitle,
    texts::kModemBoostDescription,
};

}  // namespace linktuner
