// The application's work on the hosts file: the first-run backup mHosts, the alias line at
// start-up, and the prepared copies of banner blocking.
#include "adsentry/app.h"
#include "adsentry/hosts_file.h"
#include "adsentry/texts.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace adsentry {

namespace fs = platform::fs;
namespace ui = platform::ui;

namespace {

// Message 19017, titled with key 99990 as it reads now.
void TellHostsFileMissing(CAdsentryApp& app) {
    app.ShowMessage(app.GetLangString(texts::kHostsNotFound.key, texts::kHostsNotFound.text),
                    app.GetLangString(texts::kProductTitle.key, texts::kProductTitle.text),
                    ui::mb::kOk);
}

}  // namespace

bool CAdsentryApp::BackupHostsFile(std::string& problem) {
    const std::string hosts = LocateHostsFile();
    if (hosts.empty()) {
        TellHostsFileMissing(*this);
        return false;
    }
    // The copy replaces an earlier backup only once it is complete; the backup is a plain file
    // whatever the hosts file's attributes are.
    const std::string backup = m_path + "\\mHosts";
    fs::setAttributes(backup, platform::machine::attributes::kArchive);
    const fs::Error copied = fs::copyFile(hosts, backup, false);
    fs::setAttributes(backup, platform::machine::attributes::kArchive);
    if (copied != fs::Error::None) {
        problem = backup + ": " + fs::errorText(copied);
    }
    return true;
}

CAdsentryApp::HostsSwap CAdsentryApp::SwapHostsForBannerBlocking(bool blockingOn,
                                                                  ui::Window* owner) {
    const std::string hosts = LocateHostsFile();
    if (hosts.empty()) {
        TellHostsFileMissing(*this);
        return HostsSwap::NoHostsFile;
    }
    const std::string source = m_path + (blockingOn ? "\\hostse" : "\\hostsd");
    SetHostsFileAttributes(hosts, false);
    const fs::Error copied = fs::copyFile(source, hosts, false);
    SetHostsFileAttributes(hosts, true);
    if (copied != fs::Error::None) {
        ShowMessage(GetLangString(texts::kBannerSwapFailed.key, texts::kBannerSwapFailed.text) +
                        "\n" + hosts + ": " + fs::errorText(copied),
                    GetLangString(texts::kProductTitle.key, texts::kProductTitle.text),
                    ui::mb::kOk | ui::mb::kIconError, owner);
        return HostsSwap::Failed;
    }
    return HostsSwap::Done;
}

void CAdsentryApp::AddHostsAliasOrTellHow() {
    std::string text;
    for (const LangText& part : texts::kHostsFailure) {
        text += GetLangString(part.key, part.text);
    }
    if (!AddHostsAlias("127.0.0.1", m_settings.PopupIP)) {
        ShowMessage(text, ProgramFileName(), ui::mb::kOk | ui::mb::kIconInformation);
    }
}

}  // namespace adsentry
