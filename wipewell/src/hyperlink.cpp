#include "wipewell/hyperlink.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/machine.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

std::optional<std::filesystem::path> g_windowsFolder;

// The Windows folder of the machine, unless one was set.
std::filesystem::path windowsFolder() {
    if (g_windowsFolder) {
        return *g_windowsFolder;
    }
    try {
        const auto& m = platform::machine::current();
        return m.toHost(m.knownFolder(platform::machine::KnownFolder::Windows))
            .value_or(std::filesystem::path());
    } catch (const platform::machine::MachineError&) {
        return {};
    }
}

// Cursor 106 of Winhlp32.exe; null when the file is not there.
ui::Cursor loadHandCursor() {
    std::error_code ec;
    std::filesystem::path module = windowsFolder() / "Winhlp32.exe";
    if (windowsFolder().empty() || !std::filesystem::is_regular_file(module, ec)) {
        std::filesystem::path lower = windowsFolder() / "winhlp32.exe";
        if (windowsFolder().empty() || !std::filesystem::is_regular_file(lower, ec)) {
            return nullptr;
        }
    }
    return std::make_shared<const ui::CursorShape>(ui::CursorShape{
        "Winhlp32.exe#106", ui::standardCursor(ui::StandardCursor::Hand)->image, {5, 0}});
}

}  // namespace

void CHyperlinkStatic::SetWindowsFolder(std::filesystem::path folder) {
    g_windowsFolder = std::move(folder);
}

CHyperlinkStatic::CHyperlinkStatic() {
    on(ui::msg::SetCursor, [this](ui::WParam, ui::LParam) -> ui::LResult {
        ui::setCursor(handCursor_ ? handCursor_ : ui::standardCursor(ui::StandardCursor::Arrow));
        return 1;
    });
    onReflectedCommand(ui::stn::Clicked, [this] {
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
    onReflected(ui::msg::ControlColor, [this](ui::WParam, ui::LParam l, ui::LResult& r) {
        auto* request = reinterpret_cast<ui::ControlColorRequest*>(l);
        request->dc->setTextColor(textColour());
        request->dc->setBackgroundMode(platform::draw::BackgroundMode::Transparent);
        request->hollow = true;
        request->handled = true;
        r = 1;
        return true;
    });
}

ui::Color CHyperlinkStatic::textColour() const {
    if (visited_) {
        return visitedColour_;
    }
    return hover_ ? hoverColour_ : normalColour_;
}

void CHyperlinkStatic::onAttach() {
    modifyStyle(0, ui::ss::Notify);
    underlined_ = font();
    underlined_.underline = true;
    setFont(underlined_);
    handCursor_ = loadHandCursor();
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
    request.show = ui::showmode::Minimized;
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
    if (m.id == ui::msg::MouseMove) {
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
