// Tooltips: tools of other windows and the tip shown for the one under the pointer.
#include <utility>

#include "internal.h"
#include "platform/ui/controls/tool_tip.h"

namespace platform::ui {

ToolTip::ToolTip() = default;

bool ToolTip::createFor(Window* owner, std::uint32_t styleBits) {
    CreateParams params;
    params.className = classname::kToolTip;
    params.style = style::kPopup | styleBits;
    params.owner = owner;
    return create(params);
}

bool ToolTip::addTool(Tool t) {
    if (tool(t.window, t.id) != nullptr) {
        return false;
    }
    tools_.push_back(std::move(t));
    return true;
}

bool ToolTip::updateTipText(WindowHandle window, unsigned toolId, std::string text) {
    for (Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            t.text = std::move(text);
            return true;
        }
    }
    return false;
}

bool ToolTip::setToolRect(WindowHandle window, unsigned toolId, const Rect& rect) {
    for (Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            t.rect = rect;
            return true;
        }
    }
    return false;
}

const ToolTip::Tool* ToolTip::tool(WindowHandle window, unsigned toolId) const {
    for (const Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            return &t;
        }
    }
    return nullptr;
}

void ToolTip::activate(bool on) {
    active_ = on;
    if (!on) {
        shown_ = -1;
    }
}

void ToolTip::relayEvent(const Message& m) {
    ++relayed_;
    if (m.id == msg::kMouseLeave) {
        shown_ = -1;
        return;
    }
    if (m.id != msg::kMouseMove) {
        if (m.id == msg::kLeftButtonDown || m.id == msg::kRightButtonDown) {
            shown_ = -1;
        }
        return;
    }
    shown_ = -1;
    Point p = pointFromParam(m.lParam);
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].window == m.window && tools_[i].rect.contains(p)) {
            shown_ = static_cast<int>(i);
            break;
        }
    }
}

const ToolTip::Tool* ToolTip::shownTool() const {
    if (!active_ || shown_ < 0 || shown_ >= static_cast<int>(tools_.size()) ||
        tools_[static_cast<std::size_t>(shown_)].text.empty()) {
        return nullptr;
    }
    return &tools_[static_cast<std::size_t>(shown_)];
}

}  // namespace platform::ui
