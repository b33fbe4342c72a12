// What the three forms share: their skin, their layout direction and the outside programs
// their menus and buttons start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/skin_automation.h"
#include "platform/ui/window.h"

namespace bootlister {

// Attaches to the form's skin control, loads "Title.skn" of the program folder and skins the
// form with it.
void SkinForm(platform::skin::SkinAutomation& skin, platform::ui::Window& form,
              std::string_view programFolder);

// Lays a form out right to left for the Arabic language pack, left to right otherwise.
void SetLayoutFor(platform::ui::Window& form, std::string_view language);

// Starts a program given by its path in the system's syntax, with its arguments, in a normal
// window; false when it cannot be started.
bool RunProgram(std::string_view program, const std::vector<std::string>& args = {});

}  // namespace bootlister
