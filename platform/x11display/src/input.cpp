// The user's mouse and keys on a mirror, turned into the model's input on the window's thread.
#include "display_impl.h"
#include "menu_bar.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_table.h"
#include "tab_strip.h"

namespace platform::x11display {

ui::Window* windowAt(ui::Window& w, draw::Point& p) {
    const auto& children = w.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        ui::Window* child = *it;
        if (!child->exists() || !child->isShown() || !child->isEnabled() ||
            !child->rect().contains(p)) {
            continue;
        }
        const draw::Rect insets = child->nonClientInsets();
        draw::Point inner{p.x - child->rect().left - insets.left,
                          p.y - child->rect().top - insets.top};
        if (child->send(ui::msg::kHitTest, 0, ui::pointParam(child->clientToScreen(inner))) ==
            ui::hit::kTransparent) {
            continue;
        }
        p = inner;
        return windowAt(*child, p);
    }
    return &w;
}

void X11Display::Impl::pointerEvent(xcb_window_t xid, ui::InputEvent::Kind kind, int x, int y,
                                    ui::MouseButton button) {
    const auto handle = mirrorAt(xid);
    ui::Window* top = handle ? ui::fromHandle(*handle) : nullptr;
    if (top == nullptr) {
        return;
    }
    // The menu bar: a press on a popup's title opens it; a command picked there is the
    // model's menu command.
    if (const int bar = menuBarHeight(*top); bar > 0 && y < bar) {
        if (kind != ui::InputEvent::Kind::ButtonDown || button != ui::MouseButton::Left) {
            return;
        }
        const std::vector<draw::Rect> items = menuBarItems(*top);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ui::MenuItem* popup = top->menuBar()->itemAt(static_cast<int>(i));
            if (!items[i].contains({x, y}) || !popup->submenu || popup->grayed) {
                continue;
            }
            const draw::Point corner = top->clientToScreen({items[i].left, 0});
            ui::MenuRequest request;
            request.owner = top->handle();
            request.menu = popup->submenu.get();
            request.at = {std::max(1, corner.x), std::max(1, corner.y)};
            const ui::WindowHandle h = top->handle();
            if (const unsigned chosen = chooseMenuItem(request)) {
                ui::InputEvent pick;
                pick.kind = ui::InputEvent::Kind::MenuCommand;
                pick.window = h;
                pick.key = chosen;
                ui::inject(pick);
            }
            return;
        }
        return;
    }
    draw::Point p{x, y - menuBarHeight(*top)};
    ui::Window* target = windowAt(*top, p);
    ui::InputEvent e;
    // A press on a combo box drops its list under the field; the item picked there is chosen
    // as the model's combo boxes take a choice.
    if (auto* combo = dynamic_cast<ui::ComboBox*>(target);
        combo != nullptr && combo->count() > 0 && kind == ui::InputEvent::Kind::ButtonDown &&
        button == ui::MouseButton::Left) {
        ui::Menu items;
        for (int i = 0; i < combo->count(); ++i) {
            std::string text;
            for (char c : combo->itemText(i)) {
                text += c == '&' ? "&&" : std::string(1, c);
            }
            items.append(static_cast<unsigned>(i + 1), text);
        }
        ui::MenuRequest request;
        request.owner = top->handle();
        request.menu = &items;
        request.at = combo->clientToScreen({0, combo->clientRect().height()});
        const ui::WindowHandle h = combo->handle();
        if (const unsigned chosen = chooseMenuItem(request)) {
            e.kind = ui::InputEvent::Kind::ChooseItem;
            e.window = h;
            e.key = chosen - 1;
            ui::inject(e);
        }
        return;
    }
    // A press on a tab picks it, as the model's tab controls take it.
    if (const auto* tabs = dynamic_cast<const ui::TabControl*>(target);
        tabs != nullptr && kind == ui::InputEvent::Kind::ButtonDown &&
        button == ui::MouseButton::Left) {
        if (const auto tab = tabAt(*tabs, p)) {
            e.kind = ui::InputEvent::Kind::ChooseItem;
            e.window = target->handle();
            e.key = static_cast<unsigned>(*tab);
            ui::inject(e);
            return;
        }
    }
    e.kind = kind;
    e.window = target->handle();
    e.point = p;
    e.button = button;
    ui::inject(e);
    if (kind == ui::InputEvent::Kind::MouseMove) {
        showCursor(xid, ui::currentCursor());  // the one the window set for this move
    }
}

void X11Display::Impl::keyEvent(xcb_window_t xid, bool down, std::uint32_t symbol,
                                std::uint16_t state) {
    const auto handle = mirrorAt(xid);
    if (!handle || ui::fromHandle(*handle) == nullptr) {
        return;
    }
    const ModelKey k = modelKey(symbol);
    const bool alt = (state & XCB_MOD_MASK_1) != 0;
    const bool ctrl = (state & XCB_MOD_MASK_CONTROL) != 0;
    ui::InputEvent e;
    e.alt = alt;
    if (k.key) {
        e.kind = down ? ui::InputEvent::Kind::KeyDown : ui::InputEvent::Kind::KeyUp;
        e.key = *k.key;
        ui::inject(e);
    }
    if (down && k.character != 0 && !alt && !ctrl) {
        e.kind = ui::InputEvent::Kind::Character;
        e.key = 0;
        e.character = k.character;
        ui::inject(e);
    }
}

}  // namespace platform::x11display
