// The controls the pages of a work item's property sheet are made of, as templates: each a
// tab stop, the labels without one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

namespace platform::sched::detail {

// A page of the sheet, all of the same size.
inline ui::DialogTemplate pageTemplate(std::string caption,
                                       std::vector<ui::ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.caption = std::move(caption);
    t.size = {360, 310};
    t.controls = std::move(controls);
    return t;
}

inline ui::ControlTemplate label(std::string text, ui::Rect r) {
    return ui::ControlTemplate(ui::ControlKind::Static, 0xFFFF, std::move(text), r);
}

inline ui::ControlTemplate edit(unsigned id, ui::Rect r,
                                std::uint32_t style = ui::es::kAutoHScroll) {
    return ui::ControlTemplate(ui::ControlKind::Edit, id, "", r)
        .withStyle(style | ui::style::kTabStop);
}

inline ui::ControlTemplate checkBox(unsigned id, std::string text, ui::Rect r) {
    return ui::ControlTemplate(ui::ControlKind::CheckBox, id, std::move(text), r)
        .withStyle(ui::style::kTabStop);
}

inline ui::ControlTemplate button(unsigned id, std::string text, ui::Rect r) {
    return ui::ControlTemplate(ui::ControlKind::Button, id, std::move(text), r)
        .withStyle(ui::style::kTabStop);
}

inline ui::ControlTemplate dropDownList(unsigned id, ui::Rect r) {
    return ui::ControlTemplate(ui::ControlKind::ComboBox, id, "", r)
        .withStyle(ui::cbs::kDropDownList | ui::style::kTabStop);
}

}  // namespace platform::sched::detail
