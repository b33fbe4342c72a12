// The host of a program on the X11 display, and the display's offer to the window model.
#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>

#include "file_dialog.h"
#include "message_icons.h"
#include "platform/shell_open.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_table.h"
#include "platform/x11display.h"
#include "text_layout.h"

namespace platform::x11display {

X11Host::X11Host(X11Display& display) : HeadlessHost(std::cout), display_(display) {}

namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr unsigned kTextId = 0xFFFF;
constexpr unsigned kIconId = 0xFFFE;

}  // namespace

int X11Host::messageBox(const ui::MessageBoxRequest& request) {
    const auto buttons = ui::messageBoxButtons(request.style);
    const int defaultButton = ui::messageBoxDefaultButton(request.style);
    const std::optional<draw::Bitmap> icon = messageIcon(request.style, ui::dialogBackground());
    // The text sets the box's size: its widest line, at most half the screen wide, beside the
    // icon when the box has one.
    const draw::Font font;
    int textWidth = 0;
    int lines = 0;
    std::istringstream text(request.text);
    for (std::string line; std::getline(text, line);) {
        textWidth = std::max(textWidth, measureLine(line, font).width);
        ++lines;
    }
    const int textLeft = icon ? kMargin + kMessageIconSize + kMargin : kMargin;
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::clamp(std::max(textLeft + textWidth, buttonsWidth + kMargin) + kMargin,
                                 200, std::max(200, ui::screenSize().width / 2));
    const int lineHeight = measureLine("Ag", font).height;
    // Lines wider than the box wrap: room for each to take two.
    const int textHeight =
        lineHeight * std::max(1, lines) * (textLeft + textWidth + kMargin > width ? 2 : 1);
    const int bodyHeight = icon ? std::max(textHeight, kMessageIconSize) : textHeight;
    ui::DialogTemplate box;
    box.caption = request.caption;
    box.size = {width, kMargin + bodyHeight + kMargin + kButtonHeight + kMargin};
    if (icon) {
        box.controls.push_back(
            ui::ControlTemplate(ui::ControlKind::Static, kIconId, "",
                                draw::Rect::fromSize(kMargin, kMargin, kMessageIconSize,
                                                     kMessageIconSize))
                .withStyle(ui::ss::kIcon));
    }
    // A text shorter than the icon is centred beside it.
    const int textTop = kMargin + (bodyHeight - textHeight) / 2;
    box.controls.push_back(ui::ControlTemplate(ui::ControlKind::Static, kTextId, request.text,
                                               {textLeft, textTop, width - kMargin, textTop + textHeight}));
    int left = (width - buttonsWidth) / 2;
    const int top = box.size.height - kMargin - kButtonHeight;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The buttons make one group, through which the arrow keys move.
        box.controls.push_back(
            ui::ControlTemplate(buttons[i].first == defaultButton ? ui::ControlKind::DefaultButton
                                                                  : ui::ControlKind::Button,
                                static_cast<unsigned>(buttons[i].first), buttons[i].second,
                                {left, top, left + kButtonWidth, top + kButtonHeight})
                .withStyle(i == 0 ? ui::style::kGroup : 0u));
        left += kButtonWidth + kButtonGap;
    }
    ui::Dialog dialog(box, ui::fromHandle(request.owner));
    for (const auto& [id, caption] : buttons) {
        const int answer = id;
        dialog.onCommand(static_cast<unsigned>(id), [&dialog, answer] { dialog.endDialog(answer); });
    }
    // The close box and Esc answer Cancel where the box has it, else its default button.
    const bool hasCancel = std::any_of(buttons.begin(), buttons.end(),
                                       [](const auto& b) { return b.first == ui::id::kCancel; });
    const int dismissed = hasCancel ? ui::id::kCancel : defaultButton;
    dialog.onCommand(ui::id::kCancel, [&dialog, dismissed] { dialog.endDialog(dismissed); });
    // The box opens with the keyboard on its default button, which Return and Space answer
    // until the focus moves.
    dialog.on(ui::msg::kInitDialog, [&dialog, &icon, defaultButton](ui::WParam, ui::LParam) {
        dialog.setDefaultButtonId(static_cast<unsigned>(defaultButton));
        if (auto* picture = dialog.control<ui::Static>(kIconId); picture != nullptr && icon) {
            picture->setImage(&*icon);
        }
        if (ui::Window* button = dialog.item(static_cast<unsigned>(defaultButton))) {
            button->setFocus();
        }
        return ui::LResult{0};
    });
    const ui::LResult answer = dialog.runModal();
    return answer < 0 ? dismissed : static_cast<int>(answer);
}

std::optional<std::vector<std::string>> X11Host::fileDialog(const ui::FileDialogRequest& request) {
    return chooseFiles(request);
}

std::optional<std::string> X11Host::browseFolder(const ui::FolderRequest& request) {
    return chooseFolder(request);
}

unsigned X11Host::chooseMenuItem(const ui::MenuRequest& request) {
    return display_.chooseMenuItem(request);
}

bool X11Host::displayModal(ui::Window&) {
    // The window shows on the display; its user's input wakes the loop.
    return false;
}

bool X11Host::htmlHelp(const ui::HelpRequest& request) {
    return shell::openHelp(request);
}

std::intptr_t X11Host::shellExecute(const ui::ShellRequest& request) {
    return shell::open(request);
}

bool X11Host::playSound(const ui::SoundRequest& request) {
    return ui::playOnDevice(request);
}

void offer() {
    static std::once_flag offered;
    std::call_once(offered, [] {
        // The model makes the display when it first needs one; its host then serves the program
        // (and the libraries it loads) for the rest of the process.
        ui::setDisplayFactory([]() -> std::unique_ptr<ui::Display> {
            std::unique_ptr<X11Display> display = X11Display::open();
            if (!display) {
                std::cerr << "The X display could not be opened; the console serves instead."
                          << std::endl;
                return nullptr;
            }
            static X11Host* host = new X11Host(*display);
            ui::installHost(*host);
            return display;
        });
    });
}

}  // namespace platform::x11display
