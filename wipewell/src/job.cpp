// The command-line job: confirm (unless scheduled), size the job for the progress dialog and
// shred every item in command-line order.
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "platform/fs.h"
#include "platform/machine.h"
#include "wipewell/path_checks.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;

void CShredderApp::SetTotalRange(const Shredder& job, std::uint64_t total) {
    const ShredAlgorithm* algorithm = job.Settings().Algorithm;
    const auto passes =
        static_cast<std::uint64_t>(algorithm != nullptr ? std::max(algorithm->PassesCount, 0) : 0);
    m_nTotalRange = TotalRangeFor(passes, total);
}

std::uint64_t CShredderApp::FileSize(const std::string& path) {
    fs::File file;
    fs::OpenOptions options;
    options.access = 0;
    options.share = fs::share::kRead | fs::share::kWrite | fs::share::kRemove;
    std::uint64_t size = 0;
    if (file.open(path, options) != fs::Error::None || file.size(size) != fs::Error::None) {
        return 0;
    }
    return size;
}

int CShredderApp::RunCommandLineJob() {
    JobScope job(*this);
    if (!job) {
        return 0;
    }
    m_bCancel = false;
    // One job of the engine for all items: its settings are read once, now.
    Shredder engine = StartJob();
    if (engine.Settings().Algorithm == nullptr) {
        // Nothing can be shredded with an algorithm that does not exist; say so before the
        // user is asked to confirm anything.
        ReportMissingAlgorithm(engine.Settings().AlgorithmNumber);
        return 0;
    }

    std::string question;
    if (m_Items.size() == 1) {
        std::string name;
        if (!GetCanonicalPath(m_Items[0], name)) {
            name = m_Items[0];
        }
        if (name == "recycle") {
            name = "the Recycle Bin";
        }
        question = FillPlaceholders(LangString("9052",
                                               "WARNING: Shredded files and folders cannot be "
                                               "recovered.\nAre you sure you want to shred\n%s?"),
                                    {{"%s", name}});
    } else {
        question = FillPlaceholders(LangString("9051",
                                               "WARNING: Shredded files and folders cannot be "
                                               "recovered.\nAre you sure you want to shred these "
                                               "%u items?"),
                                    {{"%u", std::to_string(m_Items.size())}});
    }
    if (!m_bScheduled && ShowMessageBox(question, box::kIconError | box::kYesNo | box::kDefaultButton2,
                                        m_pMainSheet) != answer::kYes) {
        return 0;
    }

    const std::uint64_t total = GetItemsTotalSize();
    if (total > 0) {
        SetTotalRange(engine, total);
    }

    for (const std::string& item : m_Items) {
        if (item == "recycle") {
            // The Recycle Bin as its page's Shred Now shreds it.
            OnShredRecycleBinNow();
        } else {
            const ItemResult r = engine.ShredItem(item);
            if (r == ItemResult::NotAnItem) {
                m_bJobIncomplete = true;
                ReportMessage(FillPlaceholders(LangString("9053",
                                                          "Error:\n\"%s\"\nIs not a valid file "
                                                          "system object"),
                                               {{"%s", item}}),
                              box::kOk);
            } else if (r == ItemResult::Stop) {
                m_bJobIncomplete = true;
                break;
            }
        }
        if (m_bCancel) {
            m_bJobIncomplete = true;
            break;
        }
    }
    CloseProgressDialog();
    return 0;
}

std::uint64_t CShredderApp::GetItemsTotalSize() {
    std::uint64_t total = 0;
    for (const std::string& item : m_Items) {
        if (item == "recycle" || !IsAbsoluteItem(item) || IsLink(item)) {
            continue;
        }
        std::optional<machine::WindowsPath> parsed = machine::parsePath(item);
        if (!parsed || parsed->isDevice() || parsed->isRoot()) {
            continue;
        }
        const std::string path = parsed->text();
        std::uint32_t attributes = 0;
        if (fs::attributes(path, attributes) != fs::Error::None) {
            continue;
        }
        if ((attributes & machine::attributes::kDirectory) != 0) {
            total += GetFolderSize(path);
            continue;
        }
        total += FileSize(path);
    }
    return total;
}

bool CShredderApp::GetCanonicalPath(const std::string& item, std::string& canonical) {
    if (!IsAbsoluteItem(item)) {
        return false;
    }
    std::optional<machine::WindowsPath> parsed = machine::parsePath(item);
    if (!parsed || parsed->isDevice()) {
        return false;
    }
    const machine::Machine& m = machine::current();
    std::optional<std::filesystem::path> host = m.toHost(*parsed);
    std::optional<std::string> windows = host ? m.toWindows(*host) : std::nullopt;
    canonical = windows ? *windows : parsed->text();
    return true;
}

}  // namespace wipewell
