#include "adsentry/hidden_window.h"

#include "adsentry/app.h"
#include "adsentry/resource.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"

namespace adsentry {

namespace ui = platform::ui;

CHiddenWindow::CHiddenWindow(CAdsentryApp& app) : m_app(app) {
    // The last Internet Explorer process ended: the program ends without asking.
    on(WM_BROWSERS_CLOSED, [this](ui::WParam, ui::LParam) -> ui::LResult {
        m_app.OnBrowsersClosed();
        return 0;
    });
    on(kExitRequestMessage, [this](ui::WParam, ui::LParam) -> ui::LResult {
        m_app.OnBrowsersClosed();
        return 0;
    });
    // The uninstall helper announces itself; nothing to do.
    on(WM_UNINSTALL_NOTIFY, [](ui::WParam, ui::LParam) -> ui::LResult { return 0; });
}

bool CHiddenWindow::Create(const std::string& title) {
    ui::registerWindowClass({kHiddenWindowClass, {}, {}, {}, {}, false});
    ui::CreateParams params;
    params.className = kHiddenWindowClass;
    params.text = title;
    params.exStyle = ui::exstyle::kToolWindow;
    return create(params);
}

}  // namespace adsentry
