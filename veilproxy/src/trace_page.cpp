#include "veilproxy/trace_page.h"

#include "platform/machine.h"
#include "platform/text.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/resources.h"
#include "veilproxy/text_table.h"

namespace veilproxy {
namespace {

constexpr unsigned IDC_TRACE_SITES = 1002;
constexpr unsigned IDC_TRACE_ENTRIES = 1003;
constexpr unsigned IDC_TRACE_REFRESH = 1022;

// The browser, by its full path.
std::string CacheViewer() {
    return platform::machine::current().knownFolder(platform::machine::KnownFolder::ProgramFiles) +
           "\\Internet Explorer\\iexplore.exe";
}

std::string KindText(CacheKind kind) {
    return Texts().Text(31 + static_cast<int>(kind));
}

}  // namespace

std::optional<TraceEntry> TraceEntryOf(const UrlCacheEntry& entry) {
    TraceEntry out;
    out.item.kind = KindOf(entry);
    out.item.url = entry.url;
    const std::string& url = entry.url;
    std::size_t at = std::string::npos;
    switch (out.item.kind) {
        case CacheKind::Cookie:
            at = url.find('@');
            if (at == std::string::npos) {
                return std::nullopt;
            }
            out.site = url.substr(at + 1);
            out.item.localFile = entry.localFile;
            break;
        case CacheKind::History:
            at = url.find("@http://");
            if (at == std::string::npos) {
                return std::nullopt;
            }
            out.site = url.substr(at + 8);
            break;
        case CacheKind::File:
            at = url.find("http://");
            if (at == std::string::npos) {
                return std::nullopt;
            }
            out.site = url.substr(at + 7);
            out.item.localFile = entry.localFile;
            break;
    }
    out.site = out.site.substr(0, out.site.find('/'));
    return out;
}

CTracePage::CTracePage() : CSurferPage(IDD_TRACE) {
    bindControl(IDC_TRACE_SITES, sites_);
    bindControl(IDC_TRACE_ENTRIES, entries_);
    bindControl(IDC_TRACE_REFRESH, refresh_);
    onCommand(IDC_TRACE_REFRESH, [this] { Refresh(); });
    onNotify(ui::lvn::kItemChanged, IDC_TRACE_SITES, [this](ui::NotifyHeader&, ui::LResult&) {
        SiteSelected();
    });
    on(WM_LIST_COLUMN_CLICK, [this](ui::WParam column, ui::LParam) {
        SortEntries(static_cast<int>(column));
        return 0;
    });
    onCommand(ID_TRACE_OPEN, [this] { Open(); });
    onCommand(ID_TRACE_DELETE, [this] { Delete(); });
    onCommand(ID_TRACE_DELETE_ALL, [this] { DeleteAll(); });
}

bool CTracePage::onInitDialog() {
    ui::Dialog::onInitDialog();
    setUserData(kLocalisedWindowMarker);
    SetUpReport(sites_, false);
    sites_.Configure(0, 0, 0);
    sites_.insertColumn(0, {Texts().Text(36), 80});
    SetUpReport(entries_, true);
    entries_.Configure(IDR_TRACE_MENU, ID_TRACE_OPEN, ID_TRACE_DELETE);
    entries_.insertColumn(0, {Texts().Text(24), 50});
    entries_.insertColumn(1, {Texts().Text(35), 300});
    Refresh();
    return true;
}

void CTracePage::Relocalise() {
    setItemText(IDC_TRACE_REFRESH, Texts().Text(34));
    sites_.setColumnText(0, Texts().Text(36));
    entries_.setColumnText(0, Texts().Text(24));
    entries_.setColumnText(1, Texts().Text(35));
    Refresh();
}

void CTracePage::Refresh() {
    items_.clear();
    siteArray_.clear();
    entries_.deleteAllItems();
    sites_.deleteAllItems();
    CUrlCacheEnumerator cache;
    for (const UrlCacheEntry* entry = cache.FindFirst(); entry != nullptr;
         entry = cache.FindNext()) {
        std::optional<TraceEntry> trace = TraceEntryOf(*entry);
        if (!trace) {
            continue;
        }
        items_.push_back(std::make_unique<TraceItem>(std::move(trace->item)));
        const auto index = static_cast<std::uint32_t>(items_.size() - 1);
        bool matched = false;
        for (auto& site : siteArray_) {
            if (platform::text::equalNoCase(site->name, trace->site)) {
                site->items.push_back(index);
                matched = true;
            }
        }
        if (!matched) {
            siteArray_.push_back(std::make_unique<TraceSite>(TraceSite{trace->site, {index}}));
            sites_.insertItem(sites_.itemCount(), trace->site,
                              static_cast<std::intptr_t>(siteArray_.size() - 1));
        }
    }
    sites_.sortItems([this](std::intptr_t a, std::intptr_t b) {
        return CompareListTexts(siteArray_[static_cast<std::size_t>(a)]->name,
                                siteArray_[static_cast<std::size_t>(b)]->name);
    });
}

void CTracePage::SiteSelected() {
    const int row = sites_.selectedItem();
    if (row < 0) {
        return;
    }
    entries_.deleteAllItems();
    const std::size_t site = static_cast<std::size_t>(sites_.itemData(row));
    if (site >= siteArray_.size()) {
        return;
    }
    for (std::uint32_t index : siteArray_[site]->items) {
        const TraceItem& item = *items_[index];
        const int r = entries_.insertItem(entries_.itemCount(), KindText(item.kind), index);
        entries_.setItemText(r, 1, item.url);
    }
    SortEntries(0);
}

void CTracePage::SortEntries(int column) {
    if (column != 0 && column != 1) {
        return;
    }
    entries_.sortItems([this, column](std::intptr_t a, std::intptr_t b) {
        const TraceItem& x = *items_[static_cast<std::size_t>(a)];
        const TraceItem& y = *items_[static_cast<std::size_t>(b)];
        if (column == 0 && x.kind != y.kind) {
            return static_cast<int>(x.kind) < static_cast<int>(y.kind) ? -1 : 1;
        }
        return CompareListTexts(x.url, y.url);
    });
}

const TraceItem* CTracePage::SelectedItem() const {
    const int row = entries_.selectedItem();
    if (row < 0) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(entries_.itemData(row));
    return index < items_.size() ? items_[index].get() : nullptr;
}

void CTracePage::Open() {
    const TraceItem* item = SelectedItem();
    if (item == nullptr || item->localFile.empty()) {
        return;
    }
    // A cached file is a document to view, whatever its extension: it goes to the browser,
    // which shows pages and pictures and never starts a program, rather than to the shell's
    // verb for the file itself, which would run a cached ".exe".
    ui::ShellRequest request;
    request.owner = topLevel()->handle();
    request.verb = "open";
    request.file = CacheViewer();
    request.parameters = "\"" + item->localFile + "\"";
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

void CTracePage::Delete() {
    const TraceItem* item = SelectedItem();
    if (item == nullptr) {
        return;
    }
    UrlCacheEntry entry;
    entry.url = item->url;
    DeleteUrlEntry(entry);
    entries_.deleteItem(entries_.selectedItem());
}

void CTracePage::DeleteAll() {
    const int row = sites_.selectedItem();
    if (row < 0) {
        return;
    }
    const std::size_t site = static_cast<std::size_t>(sites_.itemData(row));
    if (site >= siteArray_.size()) {
        return;
    }
    for (std::uint32_t index : siteArray_[site]->items) {
        UrlCacheEntry entry;
        entry.url = items_[index]->url;
        DeleteUrlEntry(entry);
    }
    Refresh();
}

}  // namespace veilproxy
