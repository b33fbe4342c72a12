#include "menu_bar.h"

#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {
constexpr int kBarHeight = 20;
constexpr int kPadding = 8;
}  // namespace

int menuBarHeight(const ui::Window& window) {
    return window.menuBar() != nullptr ? kBarHeight : 0;
}

std::vector<draw::Rect> menuBarItems(const ui::Window& window) {
    std::vector<draw::Rect> items;
    const ui::Menu* bar = window.menuBar();
    if (bar == nullptr) {
        return items;
    }
    int left = 0;
    for (int i = 0; i < bar->count(); ++i) {
        const int width =
            measureLine(ui::plainCaption(bar->itemAt(i)->text), window.font()).width + 2 * kPadding;
        items.push_back(draw::Rect::fromSize(left, 0, width, kBarHeight));
        left += width;
    }
    return items;
}

void drawMenuBar(cairo_t* cr, const ui::Window& window, int width) {
    const ui::Menu* bar = window.menuBar();
    if (bar == nullptr) {
        return;
    }
    cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
    cairo_rectangle(cr, 0, 0, width, kBarHeight);
    cairo_fill(cr);
    const std::vector<draw::Rect> items = menuBarItems(window);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ui::MenuItem* item = bar->itemAt(static_cast<int>(i));
        const std::string text = ui::plainCaption(item->text);
        const draw::Size size = measureLine(text, window.font());
        drawLine(cr, text, window.font(),
                 item->grayed ? draw::rgb(128, 128, 128) : draw::rgb(0, 0, 0),
                 items[i].left + kPadding, (kBarHeight - size.height) / 2);
    }
}

}  // namespace platform::x11display
