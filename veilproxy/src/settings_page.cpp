#include "veilproxy/settings_page.h"

#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "veilproxy/browser_proxy.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/resources.h"
#include "veilproxy/text_table.h"
#include "veilproxy/url_cache.h"

namespace veilproxy {
namespace {

constexpr unsigned IDC_RESELECT_HUB = 1025;
constexpr unsigned IDC_LIVE_UPDATE = 1033;
constexpr std::pair<unsigned, int> kTexts[] = {
    {1024, 45}, {1007, 46}, {1008, 47}, {1009, 48}, {1010, 49}, {1019, 50},
    {1015, 51}, {1016, 52}, {1017, 53}, {1025, 54}, {1029, 55}, {1030, 56}};

}  // namespace

CSettingsPage::CSettingsPage(CSurferContext& context)
    : CSurferPage(IDD_OPTIONS), context_(context) {
    bindControl(IDC_RESELECT_HUB, buttons_[0]);
    bindControl(IDC_LIVE_UPDATE, buttons_[1]);
    for (unsigned id : {1007u, 1008u, 1009u, 1010u}) {
        onCommand(id, [this, id] { DefaultChanged(id); });
    }
    for (unsigned id : {1015u, 1016u, 1017u}) {
        onCommand(id, [this, id] { BrowserChanged(id); });
    }
    onCommand(IDC_RESELECT_HUB, [this] { Reselect(); });
    onCommand(IDC_LIVE_UPDATE, [this] { LiveUpdate(); });
}

bool CSettingsPage::onInitDialog() {
    ui::Dialog::onInitDialog();
    setUserData(kLocalisedWindowMarker);
    DefaultSitePolicy defaults;
    {
        std::lock_guard lock(context_.state->listLock);
        defaults = context_.state->defaults;
    }
    checkButton(1007, defaults.BlockImages != 0);
    checkButton(1008, defaults.BlockPopups != 0);
    checkButton(1009, defaults.DropCookies != 0);
    checkButton(1010, defaults.RouteViaHub != 0);
    checkButton(1015, context_.options.InternetExplorer != 0);
    checkButton(1016, context_.options.Netscape != 0);
    checkButton(1017, context_.options.Opera != 0);
    return true;
}

void CSettingsPage::Relocalise() {
    for (const auto& [id, slot] : kTexts) {
        setItemText(id, Texts().Text(slot));
    }
}

void CSettingsPage::DefaultChanged(unsigned id) {
    const int on = isButtonChecked(id);
    {
        std::lock_guard lock(context_.state->listLock);
        DefaultSitePolicy& d = context_.state->defaults;
        switch (id) {
            case 1007:
                d.BlockImages = on;
                break;
            case 1008:
                d.BlockPopups = on;
                break;
            case 1009:
                d.DropCookies = d.DropCrossSiteReferer = d.DropUserAgent = on;
                break;
            case 1010:
                d.RouteViaHub = on;
                break;
        }
    }
    if ((id == 1007 || id == 1008) && on) {
        // Cached pages and pictures are fetched again, through the proxy.
        DeleteAllTemporaryFiles();
    }
}

void CSettingsPage::BrowserChanged(unsigned id) {
    const int on = isButtonChecked(id);
    COptions& o = context_.options;
    bool written = true;
    switch (id) {
        case 1015:
            o.InternetExplorer = on;
            written = on ? SetIEProxy(kLocalProxyHost, kLocalProxyPort) : ResetIEProxy();
            break;
        case 1016:
            o.Netscape = on;
            written = on ? SetMozillaProxy(kLocalProxyHost, kLocalProxyPort) : ResetMozillaProxy();
            break;
        case 1017:
            o.Opera = on;
            written = on ? SetOperaProxy(kLocalProxyHost, kLocalProxyPort) : ResetOperaProxy();
            break;
    }
    context_.ReportBrowserSettings(written, topLevel());
}

void CSettingsPage::Reselect() {
    ui::Cursor previous = ui::currentCursor();
    ui::setCursor(ui::standardCursor(ui::StandardCursor::Wait));
    enableItem(IDC_RESELECT_HUB, false);
    context_.SelectAnonymousHub();
    enableItem(IDC_RESELECT_HUB, true);
    ui::setCursor(previous);
}

std::string CSettingsPage::UpdaterPath() const {
    return context_.programFolder + "\\Update\\Update.exe";
}

void CSettingsPage::LiveUpdate() {
    const std::string updater = UpdaterPath();
    if (!FileExists(updater)) {
        ui::messageBox(topLevel(), "The updater " + updater + " is not installed.",
                       Texts().Text(1), ui::mb::kOk | ui::mb::kIconInformation);
        return;
    }
    ui::ShellRequest request;
    request.owner = topLevel()->handle();
    request.verb = "open";
    request.file = updater;
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

}  // namespace veilproxy
