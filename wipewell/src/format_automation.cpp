// Format automation: after a whole NTFS drive was shredded, timers 10 and 11 of the main
// window press the Start button of the shell's Format window (with its quick-format box set)
// and then the OK button of its completion message, polling every 200 ms until the window
// and the button are there.
#include "desktop/os_version.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/window_table.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kQuickFormatBox = 28674;
constexpr auto kPollPeriod = std::chrono::milliseconds(200);

// The top-level window with exactly that title that lies on top (the last one created).
ui::Window* TopWindowTitled(const std::string& title) {
    const std::vector<ui::Window*> windows = ui::topLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->text() == title) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace

std::string CShredderApp::FormatWindowTitle() const {
    desktop::COSVersionInfo os;
    if (os.IsWindowsXP()) {
        return "Format " + m_strDriveDisplayName;
    }
    if (os.IsWindows2000() || os.IsNT4()) {
        std::string drive = m_strDriveDisplayName;
        if (const std::size_t open = drive.find('('); open != std::string::npos) {
            drive = drive.substr(open + 1);
        }
        std::erase(drive, ')');
        return "Format " + drive + "\\";
    }
    return {};
}

void CShredderApp::StartFormatAutomation() {
    if (m_pMainSheet == nullptr) {
        return;
    }
    // The main sheet's timer handler hands both timers to OnFormatTimer.
    m_pMainSheet->setTimer(kFormatStartTimer, kPollPeriod);
}

void CShredderApp::OnFormatTimer(unsigned timerId) {
    const std::string title = FormatWindowTitle();
    ui::Window* window = title.empty() ? nullptr : TopWindowTitled(title);
    ui::Window* button = window != nullptr ? window->item(1) : nullptr;
    if (button == nullptr) {
        return;
    }
    const std::string text = button->text().substr(0, 260);
    if (text != (timerId == kFormatStartTimer ? "&Start" : "OK")) {
        return;
    }
    window->activate();
    button->post(ui::msg::kLeftButtonDown, 1, ui::pointParam({1, 0}));
    button->post(ui::msg::kLeftButtonUp, 0, ui::pointParam({1, 0}));
    if (m_pMainSheet == nullptr) {
        return;
    }
    if (timerId == kFormatStartTimer) {
        if (auto* quick = dynamic_cast<ui::Button*>(window->item(kQuickFormatBox))) {
            quick->setCheck(1);
        }
        m_pMainSheet->killTimer(kFormatStartTimer);
        m_pMainSheet->setTimer(kFormatDoneTimer, kPollPeriod);
    } else {
        m_pMainSheet->killTimer(kFormatDoneTimer);
    }
}

}  // namespace wipewell
