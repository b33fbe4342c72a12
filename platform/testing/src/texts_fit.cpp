#include "platform/testing/texts_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/display.h"
#include "platform/ui/message_queue.h"
#include "text_layout.h"

namespace platform::testing {

namespace {

namespace x11 = platform::x11display;

// What a push button keeps free at each side of its text: its edge and focus rectangle.
constexpr int kButtonEdge = 3;

bool isPushButton(const ui::Button& button) {
    return button.kind() == ui::bs::kPushButton || button.kind() == ui::bs::kDefPushButton;
}

void checkRecord(const ui::Window& control, const draw::DrawRecord& record,
                 std::vector<std::string>& cut) {
    if (record.op != draw::DrawRecord::Op::Text || (record.flags & draw::text::kNoClip) != 0) {
        return;
    }
    // As the display shows it: without access-key marks, "\r\n" one line end.
    std::string shown = ui::plainCaption(record.text);
    std::erase(shown, '\r');
    if (shown.find_first_not_of(" \n") == std::string::npos) {
        return;
    }
    const draw::Rect client = control.clientRect();
    draw::Rect room{std::max(record.dest.left, client.left), std::max(record.dest.top, client.top),
                    std::min(record.dest.right, client.right),
                    std::min(record.dest.bottom, client.bottom)};
    const auto* button = dynamic_cast<const ui::Button*>(&control);
    if (button != nullptr && isPushButton(*button)) {
        room = room.inflate(-kButtonEdge, 0);
    }
    const bool wraps = (record.flags & draw::text::kWordBreak) != 0 &&
                       (record.flags & draw::text::kSingleLine) == 0;
    draw::Size needed = wraps ? x11::measureWrapped(shown, record.font, std::max(1, room.width()))
                              : x11::measureLine(shown, record.font);
    if (wraps) {
        // A word wider than the room would be broken inside.
        std::istringstream words(shown);
        for (std::string word; words >> word;) {
            needed.width = std::max(needed.width, x11::measureLine(word, record.font).width);
        }
    }
    if (needed.width <= room.width() && needed.height <= room.height()) {
        return;
    }
    const ui::Window* top = &control;
    while (top->parent() != nullptr) {
        top = top->parent();
    }
    std::ostringstream line;
    line << top->text() << ": control " << control.id() << " \"" << shown
         << "\" needs " << needed.width << "x" << needed.height << ", has " << room.width()
         << "x" << room.height();
    cut.push_back(line.str());
}

// Whether a control shows a caption: a button, or a static of a text type, with a text.
bool showsCaption(const ui::Window& w) {
    if (const auto* label = dynamic_cast<const ui::Static*>(&w)) {
        const std::uint32_t type = label->style() & ui::ss::kTypeMask;
        if (type != ui::ss::kLeft && type != ui::ss::kCenter && type != ui::ss::kRight) {
            return false;
        }
    } else if (dynamic_cast<const ui::Button*>(&w) == nullptr) {
        return false;
    }
    return ui::plainCaption(w.text()).find_first_not_of(" \r\n") != std::string::npos;
}

void check(const ui::Window& w, std::vector<std::string>& cut) {
    if (showsCaption(w)) {
        const std::size_t before = cut.size();
        bool drawn = false;
        for (const draw::DrawRecord& record : w.lastPaint()) {
            drawn = drawn || record.op == draw::DrawRecord::Op::Text;
            checkRecord(w, record, cut);
        }
        // A caption not drawn at all could not be measured: the window was not painted.
        if (!drawn && cut.size() == before) {
            cut.push_back("control " + std::to_string(w.id()) + " \"" + ui::plainCaption(w.text()) +
                          "\" was not drawn");
        }
    }
    for (const ui::Window* child : w.children()) {
        if (child->exists() && child->isShown()) {
            check(*child, cut);
        }
    }
}

}  // namespace

std::vector<std::string> cutTexts(const ui::Window& window) {
    std::vector<std::string> cut;
    check(window, cut);
    return cut;
}

void expectTextsFit(ui::Window& window) {
    window.show(ui::Show::Normal);
    ui::pumpMessages();
    for (const std::string& cut : cutTexts(window)) {
        ADD_FAILURE() << cut;
    }
}

OnX11Display::OnX11Display() {
    if (!server_.available()) {
        return;
    }
    display_ = x11display::X11Display::open(server_.name());
    if (display_) {
        scoped_ = std::make_unique<ui::ScopedDisplay>(display_.get());
    }
}

OnX11Display::~OnX11Display() {
    ui::destroyAllWindows();
    scoped_.reset();
    display_.reset();
}

}  // namespace platform::testing
