#include "wipewell/hyperlink.h"

#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/desktop.h"
#include "platform/ui/help_cursor.h"
#include "platform/ui/host.h"

namespace wipewell {

namespace ui = platform::ui;

CHyperlinkStatic::CHyperlinkStatic() {
    on(ui::msg::kSetCursor, [this](ui::WParam, ui::LParam) -> ui::LResult {
        ui::setCursor(handCursor_ ? handCursor_ : ui::standardCursor(ui::StandardCursor::Arrow));
        return 1;
    });
    onReflectedCommand(ui::stn::kClicked, [this] {
        if (notifyParent_) {
            if (ui::Window* p = parent()) {
                p->send(WM_LINK_CLICKED, id(), 0);
            }
        } else {
            OpenLink(address_);
        }
        visited_ = true;
        redraw();
        return true;
    });
    onReflected(ui::msg::kControlColor, [this](ui::WParam, ui::LParam l, ui::LResult& r) {
        auto* request = reinterpret_cast<ui::ControlColorRequest*>(l);
        request->dc->setTextColor(TextColour());
        request->dc->setBackgroundMode(platform::draw::BackgroundMode::Transparent);
        request->hollow = true;
        request->handled = true;
        r = 1;
        return true;
    });
}

ui::Color CHyperlinkStatic::TextColour() const {
    if (visited_) {
        return visitedColour_;
    }
    return hover_ ? hoverColour_ : normalColour_;
}

void CHyperlinkStatic::onAttach() {
    modifyStyle(0, ui::ss::kNotify);
    underlined_ = font();
    underlined_.underline = true;
    setFont(underlined_);
    handCursor_ = ui::loadHelpHandCursor();
    toolTip_.createFor(topLevel());
    ui::ToolTip::Tool tool;
    tool.window = handle();
    tool.id = kToolId;
    tool.rect = clientRect();
    toolTip_.addTool(tool);
}

void CHyperlinkStatic::SetToolTipText(const std::string& text) {
    if (toolTipEnabled_) {
        toolTip_.updateTipText(handle(), kToolId, text);
    }
}

bool CHyperlinkStatic::OpenLink(const std::string& address) {
    ui::ShellRequest request;
    request.owner = handle();
    request.verb = "open";
    request.file = address;
    request.show = ui::showmode::kMinimized;
    // Results up to 32 are the shell's error codes.
    return ui::host().shellExecute(request) > 32;
}

bool CHyperlinkStatic::preTranslateMessage(ui::Message& m) {
    if (m.window == handle()) {
        toolTip_.relayEvent(m);
    }
    return Static::preTranslateMessage(m);
}

ui::LResult CHyperlinkStatic::defaultProc(ui::Message& m) {
    if (m.id == ui::msg::kMouseMove) {
        ui::LResult r = Static::defaultProc(m);
        if (!hover_) {
            hover_ = true;
            setCapture();
            redraw();
        } else if (!clientRect().contains(ui::pointFromParam(m.lParam))) {
            hover_ = false;
            releaseCapture();
            redraw();
        }
        return r;
    }
    return Static::defaultProc(m);
}

}  // namespace wipewell
