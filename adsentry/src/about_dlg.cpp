#include "adsentry/about_dlg.h"

#include <cstdint>

#include "adsentry/app.h"
#include "adsentry/product.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "platform/registry.h"
#include "platform/skin.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/resources.h"

namespace adsentry {

namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {

constexpr std::string_view kIExploreKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
constexpr unsigned kCaptionControls[] = {kDialogTitleId, IDC_VERSION_LABEL, ui::id::kOk};

}  // namespace

CAboutDlg::CAboutDlg(CAdsentryApp& app, ui::Window* parent)
    : ui::Dialog((RegisterAdsentryResources(), IDD_ABOUTBOX), parent), m_app(app) {
    onCommand(IDC_WEB_SITE, &CAboutDlg::OnWebSite);
    on(ui::msg::kShowWindow, [this](ui::WParam shown, ui::LParam) -> ui::LResult {
        if (shown != 0 && m_app.m_languageChanged) {
            SetCaptions();
        }
        return callDefault();
    });
}

bool CAboutDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    m_icon = ui::resources().loadIcon(IDR_MAINFRAME);
    setIcon(m_icon, true);
    setIcon(m_icon, false);
    // The title's default is empty: a language file without key 12000 leaves no title.
    const std::string defaults[] = {"", itemText(IDC_VERSION_LABEL), itemText(ui::id::kOk)};
    m_app.LocalizeControls(*this, defaults, 12000, kCaptionControls);
    FillVersionFields();
    if (platform::skin::SkinControl* skin = m_app.DialogSkin()) {
        skin->ApplySkin(handle());
    }
    return true;
}

void CAboutDlg::SetCaptions() {
    const std::string defaults[] = {"", itemText(IDC_VERSION_LABEL), itemText(ui::id::kOk)};
    m_app.LocalizeControls(*this, defaults, 12000, kCaptionControls);
}

void CAboutDlg::FillVersionFields() {
    for (unsigned id : {IDC_LEGAL_COPYRIGHT, IDC_FILE_VERSION}) {
        const std::string value = VersionValue(itemText(id));
        if (!value.empty()) {
            setItemText(id, value);
        }
    }
}

// Opens the maker's web site with Internet Explorer as the App Paths key names it.
void CAboutDlg::OnWebSite() {
    const reg::Key key = reg::root(reg::Root::LocalMachine).open(kIExploreKey, reg::Access::All);
    if (!key) {
        return;
    }
    char buffer[260] = {};
    std::uint32_t size = sizeof buffer;
    if (key.queryValue("", nullptr, buffer, &size) != reg::Status::Success) {
        return;
    }
    const std::string_view raw(buffer, size);
    const std::string program(raw.substr(0, raw.find('\0')));
    const std::size_t slash = program.rfind('\\');
    ui::ShellRequest request;
    request.owner = handle();
    request.verb = "Open";
    request.file = slash == std::string::npos ? program : program.substr(slash + 1);
    request.folder = slash == std::string::npos ? std::string() : program.substr(0, slash);
    request.parameters = std::string(kMakerWebSite);
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

}  // namespace adsentry
