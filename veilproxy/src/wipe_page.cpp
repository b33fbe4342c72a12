#include "veilproxy/wipe_page.h"

#include "platform/shell_recycle.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/registry_key.h"
#include "veilproxy/resources.h"
#include "veilproxy/text_table.h"
#include "veilproxy/url_cache.h"

namespace veilproxy {
namespace {


constexpr unsigned IDC_CLEAR_SELECTED = 1020;

struct Box {
    unsigned id;
    int COptions::*flag;
    int slot;
};
constexpr Box kBoxes[] = {
    {1019, &COptions::History, 39},    {1013, &COptions::Cookies, 40},
    {1014, &COptions::TempInternetFiles, 41}, {1015, &COptions::RecentDocs, 42},
    {1016, &COptions::OfficeRecent, 43}, {1018, &COptions::RecycleBin, 44},
};

}  // namespace

void EmptyRecycleBins() {
    // Every fixed drive's bin, for good, without asking, progress or sound; a failure is not
    // reported, like every other step of the wipe.
    platform::shell::emptyRecycleBin(nullptr, "",
                                     platform::shell::emptyflags::kNoConfirmation |
                                         platform::shell::emptyflags::kNoProgressUi |
                                         platform::shell::emptyflags::kNoSound);
}

void ClearSelectedItems(const COptions& options) {
    const std::string profile = GetUserProfileFolder();
    if (options.Cookies) {
        EmptyFolder(profile + "\\Cookies", "*.*");
        DeleteAllCookies();
    }
    if (options.RecentDocs) {
        EmptyFolder(profile + "\\Recent", "*.*");
        CRegistryKey(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs")
            .DeleteKey();
    }
    if (options.TempInternetFiles) {
        DeleteAllTemporaryFiles();
    }
    if (options.History) {
        EmptyFolder(profile + "\\Local Settings\\History", "*.*");
        DeleteAllHistory();
        CRegistryKey("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs")
            .DeleteKey();
    }
    if (options.OfficeRecent) {
        EmptyFolder(profile + "\\Application Data\\Microsoft\\Office\\Recent", "*.*");
    }
    if (options.RecycleBin) {
        EmptyRecycleBins();
    }
}

CWipePage::CWipePage(COptions& options) : CSurferPage(IDD_WIPE), options_(options) {
    bindControl(IDC_CLEAR_SELECTED, clear_);
    for (const Box& box : kBoxes) {
        onCommand(box.id, [this, box] { options_.*box.flag = isButtonChecked(box.id); });
    }
    onCommand(IDC_CLEAR_SELECTED, [this] { ClearSelectedItems(options_); });
}

bool CWipePage::onInitDialog() {
    ui::Dialog::onInitDialog();
    setUserData(kLocalisedWindowMarker);
    for (const Box& box : kBoxes) {
        checkButton(box.id, options_.*box.flag != 0 ? 1 : 0);
    }
    return true;
}

void CWipePage::Relocalise() {
    for (const Box& box : kBoxes) {
        setItemText(box.id, Texts().Text(box.slot));
    }
    setItemText(1017, Texts().Text(38));
    setItemText(IDC_CLEAR_SELECTED, Texts().Text(37));
}

}  // namespace veilproxy
