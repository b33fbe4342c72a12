// Dialog templates declared as data: the dialog's caption, size, style and font, and its
// controls with their kinds, ids, texts and rectangles, measured in dialog units.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

enum class ControlKind {
    Static,
    Picture,  // a static showing a bitmap or icon
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    ComboBox,
    ImageCombo,
    ListBox,
    ListView,
    ProgressBar,
    Custom,  // a window of the registered class `className`
    Timer,   // forms: a timer firing every `interval` ms while enabled
};

// One control of a template: kind, id, default text and rectangle (in the dialog's client
// coordinates, in dialog units: platform/ui/dialog_units.h), with the rest set by the chained
// setters:
//     ControlTemplate(ControlKind::CheckBox, 1002, "&Loud", {160, 10, 230, 30}).disable()
struct ControlTemplate {
    ControlTemplate() = default;
    ControlTemplate(ControlKind k, unsigned controlId, std::string caption = {}, Rect r = {})
        : kind(k), id(controlId), text(std::move(caption)), rect(r) {}

    ControlTemplate& withStyle(std::uint32_t bits) {
        style |= bits;
        return *this;
    }
    ControlTemplate& withExStyle(std::uint32_t bits) {
        exStyle |= bits;
        return *this;
    }
    ControlTemplate& hide() {
        hidden = true;
        return *this;
    }
    ControlTemplate& disable() {
        disabled = true;
        return *this;
    }
    ControlTemplate& named(std::string controlName) {
        name = std::move(controlName);
        return *this;
    }
    ControlTemplate& ofClass(std::string windowClass) {
        className = std::move(windowClass);
        return *this;
    }
    ControlTemplate& every(int milliseconds) {
        interval = milliseconds;
        return *this;
    }

    ControlKind kind = ControlKind::Static;
    unsigned id = 0;
    std::string text;
    Rect rect;
    std::uint32_t style = 0;  // class style bits added to the kind's own
    std::uint32_t exStyle = 0;
    bool hidden = false;
    bool disabled = false;
    std::string name;       // forms address controls by name
    std::string className;  // Custom
    int interval = 0;       // Timer
};

struct DialogTemplate {
    unsigned id = 0;
    std::string caption{};
    Size size;  // client size, in dialog units
    std::uint32_t style = style::kPopup | style::kCaption | style::kSysMenu;
    std::uint32_t exStyle = 0;
    Font font{};
    std::vector<ControlTemplate> controls{};
};

}  // namespace platform::ui
