#include "adsentry/tray_notice_dlg.h"

#include "adsentry/app.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "platform/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace adsentry {

namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {
constexpr unsigned kCaptionControls[] = {IDC_NOTICE_TEXT, IDC_DONT_SHOW_AGAIN, ui::id::kOk};
}

CTrayNoticeDlg::CTrayNoticeDlg(CAdsentryApp& app)
    : ui::Dialog((RegisterAdsentryResources(), IDD_TRAY_NOTICE)), m_app(app) {
    bindControl(IDC_DONT_SHOW_AGAIN, m_dontShowAgain);
    bindControl(IDC_SKIN, m_skin);
}

bool CTrayNoticeDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    m_app.LocalizeControls(*this, 18001, kCaptionControls);
    m_icon = ui::resources().loadIcon(IDR_MAINFRAME);
    setIcon(m_icon, true);
    m_app.SetDialogSkin(&m_skin);
    m_skin.LoadSkin(m_app.m_path + "\\Title.skn");
    m_skin.ApplySkin(handle());
    return true;
}

void CTrayNoticeDlg::onOK() {
    m_app.m_showAtStart = !m_dontShowAgain.isChecked();
    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kProductKey);
    if (!key || key.setDword("ShowAtStart", m_app.m_showAtStart ? 1 : 0) != reg::Status::Success) {
        m_app.Trace("Error writing to the registry: ShowAtStart");
    }
    endDialog(ui::id::kOk);
}

}  // namespace adsentry
