/*
 * Turns a static control into a link that opens its URL through the shell and, when the shell
 * refuses, through the command registered for .htm files. Mouse, focus and key messages set the
 * hover and active flags, a successful opening sets the visited flag, and the parent's colour
 * request is answered from these flags at each repaint. Changes of text size go through resize,
 * which also keeps the tool tip's rectangle in step. The source of the .htm command is shared by
 * all links.
 */
#include "linktuner/hyperlink.h"

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/desktop.h"
#include "platform/ui/help_cursor.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"

namespace linktuner {

namespace ui = platform::ui;

namespace {

// The command of the .htm file type: HKEY_CLASSES_ROOT\.htm names the type, whose
// shell\open\command holds the command.
std::optional<std::string> HtmlCommandFromRegistry() {
    namespace reg = platform::registry;
    // A missing key or refused access arrives as an exception and becomes "no command", so a click
    // on the link ends in a beep instead of an error leaving the message handler.
    try {
        reg::Key classes = reg::root(reg::Root::ClassesRoot);
        auto type = classes.open(".htm").readString("");
        if (!type || type->empty()) {
            return std::nullopt;
        }
        return classes.open(*type + "\\shell\\open\\command").readString("");
    } catch (const platform::machine::MachineError&) {
        return std::nullopt;
    }
}

// An empty function here switches the fallback off, since Open tests it before the call.
std::function<std::optional<std::string>()> g_htmlCommand = HtmlCommandFromRegistry;

}  // namespace

void CHyperLink::SetHtmlCommandSource(std::function<std::optional<std::string>()> source) {
    g_htmlCommand = std::move(source);
}

// Everything from the placeholder to the end is dropped, later arguments included: b.exe "%1" -x
// becomes b.exe followed by the URL. The quoted form is looked for first, because cutting at the
// bare %1 would leave its opening quote behind. Without a placeholder the URL is simply appended.
std::string CHyperLink::BuildHtmlCommand(const std::string& typeCommand, const std::string& url) {
    std::string command = typeCommand;
    if (auto at = command.find("\"%1\""); at != std::string::npos) {
        command.erase(at);
    } else if (auto bare = command.find("%1"); bare != std::string::npos) {
        command.erase(bare);
    }
    return command + " " + url;
}

CHyperLink::CHyperLink() {
    on(ui::msg::kSetCursor, [this](ui::WParam, ui::LParam) -> ui::LResult {
        ui::setCursor(handCursor_ ? handCursor_ : ui::standardCursor(ui::StandardCursor::Arrow));
        // A nonzero result ends the cursor handling, so default processing does not put another
        // cursor back.
        return 1;
    });
    // Windows asks the parent for a control's colours; the request is reflected back here so that
    // the link can answer for itself. The hollow brush and transparent mode let the skinned
    // background show through.
    onReflected(ui::msg::kControlColor, [this](ui::WParam, ui::LParam l, ui::LResult& r) {
        auto* request = reinterpret_cast<ui::ControlColorRequest*>(l);
        request->dc->setTextColor(TextColour());
        request->dc->setBackgroundColor(kBackgroundColour);
        request->dc->setBackgroundMode(platform::draw::BackgroundMode::Transparent);
        request->hollow = true;
        request->handled = true;
        r = 1;
        return true;
    });
}

CHyperLink::~CHyperLink() = default;

// Hover wins over active, and active over visited, each only if the style allows it.
ui::Color CHyperLink::TextColour() const {
    if (over_ && (style_ & kRedOnHover)) {
        return kHoverColour;
    }
    if (active_ && !(style_ & kNoActiveColour)) {
        return kActiveColour;
    }
    return visited_ ? kVisitedColour : kLinkColour;
}

ui::Font CHyperLink::LinkFontFrom(const ui::Font& base) const {
    ui::Font f = base;
    f.underline = (style_ & kUnderline) != 0;
    return f;
}

void CHyperLink::UseLinkFont() {
    Static::setFont(linkFont_, true);
}

void CHyperLink::onAttach() {
    // Address and caption stand in for each other: a control with only a caption uses it as its
    // URL, one with only a URL shows that.
    if (url_.empty()) {
        url_ = text();
    }
    if (text().empty()) {
        setText(url_);
    }
    // A control without a font of its own (no face) has nothing to measure its text with:
    // it keeps its size.
    if (font().face.empty()) {
        style_ &= ~kSizeToText;
    }
    linkFont_ = LinkFontFrom(font());
    UseLinkFont();
    resize();
    if (!(style_ & kNoHandCursor)) {
        // One hand cursor for all links: each holds a reference, the cursor goes with the
        // last link that holds it, and the next link that needs it loads it again.
        handCursor_ = ui::loadHelpHandCursor();
    }
    toolTip_.createFor(topLevel());
    ui::ToolTip::Tool tool;
    tool.window = handle();
    // The window handle and id 1 together identify the tool; SetURL and resize find it again by
    // the same pair.
    tool.id = 1;
    tool.rect = clientRect();
    tool.text = url_;
    toolTip_.addTool(tool);
}

void CHyperLink::SetURL(std::string url) {
    url_ = std::move(url);
    // Before the window exists only the address is stored, and onAttach picks it up. The caption
    // is not changed in either case.
    if (!exists()) {
        return;
    }
    show(ui::Show::Hide);
    resize();
    toolTip_.updateTipText(handle(), 1, url_);
    show(ui::Show::NoActivate);
}

bool CHyperLink::ModifyLinkStyle(unsigned remove, unsigned add, bool repaint) {
    // A bit that is both removed and added is contradictory, so nothing changes.
    if (remove & add) {
        return false;
    }
    style_ = (style_ & ~remove) | add;
    if (repaint && exists()) {
        if ((remove | add) & kUnderline) {
            linkFont_ = LinkFontFrom(font());
            SetFont(linkFont_);
        }
        if (add & kSizeToText) {
            resize();
        }
        if (remove & kRedOnHover) {
            redraw();
        }
    }
    return true;
}

void CHyperLink::SetFont(const ui::Font& font) {
    show(ui::Show::Hide);
    // The font is taken as given, without applying the underline style; callers that want it pass
    // a font from LinkFontFrom.
    linkFont_ = font;
    UseLinkFont();
    resize();
    show(ui::Show::NoActivate);
}

void CHyperLink::resize() {
    if (!(style_ & kSizeToText) || !exists()) {
        return;
    }
    ui::Size extent = platform::draw::textExtent(linkFont_, text());
    ui::Rect in = nonClientInsets();
    ui::Rect r = rect();
    int width = extent.width + in.left + in.right;
    int height = extent.height + in.top + in.bottom;
    std::uint32_t type = style() & ui::ss::kTypeMask;
    int top = r.top;
    if (style() & ui::ss::kCenterImage) {
        // Keeps its height; the text is centred in it.
        height = r.height();
    }
    // The edge named by the alignment stays put. For a control from 10 to 110 and a text 60 wide,
    // the left edge becomes 30 when centred and 50 when right-aligned.
    int left = r.left;
    if (type == ui::ss::kCenter) {
        left = r.left + (r.width() - width) / 2;
    } else if (type == ui::ss::kRight) {
        left = r.right - width;
    }
    setRect(ui::Rect::fromSize(left, top, width, height));
    toolTip_.setToolRect(handle(), 1, clientRect());
}

void CHyperLink::Open() {
    ui::ShellRequest request;
    request.owner = handle();
    request.verb = "open";
    request.file = url_;
    request.show = ui::showmode::kNormal;
    std::intptr_t result = ui::host().shellExecute(request);
    // The shell reports success with a value above 32. The fallback's result replaces the first
    // one, so either success marks the link visited.
    if (result <= 32 && g_htmlCommand) {
        if (auto typeCommand = g_htmlCommand(); typeCommand && !typeCommand->empty()) {
            ui::ShellRequest run;
            run.owner = handle();
            run.file = BuildHtmlCommand(*typeCommand, url_);
            run.show = ui::showmode::kNormal;
            result = ui::host().shellExecute(run);
        }
    }
    if (result > 32) {
        visited_ = 1;
        redraw();
    } else {
        ui::host().beep(ui::beepkind::kExclamation);
    }
}

bool CHyperLink::preTranslateMessage(ui::Message& m) {
    if (m.window == handle()) {
        toolTip_.relayEvent(m);
    }
    return Static::preTranslateMessage(m);
}

ui::LResult CHyperLink::defaultProc(ui::Message& m) {
    switch (m.id) {
        case ui::msg::kHitTest:
            // A plain static control reports itself transparent to the mouse; claiming the client
            // area is what makes mouse messages arrive.
            return ui::hit::kClient;
        case ui::msg::kMouseMove:
            if (!over_) {
                over_ = 1;
                redraw();
                // Capture keeps the moves coming after the pointer has left the control, which is
                // how the other branch notices the leaving.
                setCapture();
            } else if (!clientRect().contains(ui::pointFromParam(m.lParam))) {
                over_ = 0;
                releaseCapture();
                redraw();
            }
            return 0;
        case ui::msg::kLeftButtonDown:
            if (style_ & kFocusOnClick) {
                setFocus();
            }
            if (style_ & kOpenOnPress) {
                Open();
            }
            active_ = 1;
            return 0;
        case ui::msg::kLeftButtonUp:
            // With kOpenOnPress the press has already opened the link, so the release must not
            // open it again.
            if (active_ && !(style_ & kOpenOnPress)) {
                Open();
            }
            return 0;
        case ui::msg::kSetFocus:
            active_ = 1;
            redraw();
            return 0;
        case ui::msg::kKillFocus:
            over_ = 0;
            active_ = 0;
            redraw();
            return 0;
        case ui::msg::kKeyDown:
            if (m.wParam == ui::key::kSpace) {
                Open();
                return 0;
            }
            return Static::defaultProc(m);
        default:
            return Static::defaultProc(m);
    }
}

}  // namespace linktuner
