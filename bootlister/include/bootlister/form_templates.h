// The three forms as their designer lays them out: control names, kinds, built-in captions,
// and the command ids of the main form's menus (the language keys of their captions).
#pragma once

#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace bootlister {

// Control ids of the main form.
namespace main_ids {
inline constexpr unsigned Label1 = 101;
inline constexpr unsigned ListView1 = 102;
inline constexpr unsigned cmdDisable = 103;
inline constexpr unsigned cmdRemove = 104;
inline constexpr unsigned cmdReset = 105;
inline constexpr unsigned cmdAddTask = 106;
inline constexpr unsigned Label3 = 107;
inline constexpr unsigned ComboLang = 108;
inline constexpr unsigned lblNote = 109;
inline constexpr unsigned Timer1 = 110;
inline constexpr unsigned Skin1 = 111;
}  // namespace main_ids

// Menu commands of the main form: each the key of its caption.
namespace menu_ids {
inline constexpr unsigned Autoexec = 111;
inline constexpr unsigned ConfigSys = 112;
inline constexpr unsigned Registry = 113;
inline constexpr unsigned SaveProfile = 121;
inline constexpr unsigned LoadProfile = 122;
inline constexpr unsigned ApplyRestart = 131;
inline constexpr unsigned ApplyLogOff = 132;
inline constexpr unsigned ApplyExit = 133;
inline constexpr unsigned JustApply = 134;
inline constexpr unsigned HelpIndex = 141;
inline constexpr unsigned About = 142;
inline constexpr unsigned Update = 143;
inline constexpr unsigned Visit = 144;
}  // namespace menu_ids

// Control ids of the Add Task form.
namespace add_ids {
inline constexpr unsigned Label1 = 201;
inline constexpr unsigned txtName = 202;
inline constexpr unsigned Label3 = 203;
inline constexpr unsigned Combo1 = 204;
inline constexpr unsigned Label5 = 205;
inline constexpr unsigned txtLocation = 206;
inline constexpr unsigned Command1 = 207;
inline constexpr unsigned cmdAdd = 208;
inline constexpr unsigned cmdCancel = 209;
inline constexpr unsigned Skin1 = 210;
}  // namespace add_ids

// Control ids of the About form.
namespace about_ids {
inline constexpr unsigned Picture = 301;
inline constexpr unsigned lblTitle = 302;
inline constexpr unsigned lblVersion = 303;
inline constexpr unsigned lblDescription = 304;
inline constexpr unsigned lblDisclaimer = 305;
inline constexpr unsigned cmdOk = 306;
inline constexpr unsigned cmdSysInfo = 307;
inline constexpr unsigned Skin1 = 308;
inline constexpr unsigned Line1 = 309;  // the separator: a grey line
inline constexpr unsigned Line2 = 310;  // and a white one below it
}  // namespace about_ids

// The program icon (icon 1 of its pictures): the main form's, and the About form's picture.
inline constexpr unsigned kProgramIcon = 1;

platform::ui::DialogTemplate MainFormTemplate();
platform::ui::DialogTemplate AddTaskFormTemplate();
platform::ui::DialogTemplate AboutFormTemplate();

// The main form's menu bar with its built-in captions.
platform::ui::Menu MainMenuBar();

}  // namespace bootlister
