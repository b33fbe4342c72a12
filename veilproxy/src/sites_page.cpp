/*
 * Shows the site records in a sortable list and lets the user edit, hide or delete them. The
 * records live in the shared state and are read and changed under listLock; each edit ends in
 * Changed, which rebuilds the rows through Refresh and Sort. Rows hold the index of their record,
 * and that index leads back from a selection to the data. The options dialog works on copies of a
 * record's flags, which go back only after OK.
 */
#include "veilproxy/sites_page.h"

#include "veilproxy/resources.h"
#include "veilproxy/text_table.h"
#include "veilproxy/url_cache.h"

namespace veilproxy {

bool CSitesPage::sAscending_ = true;

namespace {

constexpr unsigned IDC_SITE_LIST = 1002;
// The two arrays run in parallel: button 1011 takes text slot 8, and 1007 takes slot 12. The
// options dialog uses 1007 to 1010 for its own check boxes, so an id has meaning only within its
// window.
constexpr unsigned kButtonIds[5] = {1011, 1010, 1009, 1008, 1007};
constexpr int kButtonSlots[5] = {8, 9, 10, 11, 12};

int OptionCount(const SiteRecord& s) {
    return (s.BlockWholeSite != 0) + (s.BlockImages != 0) + (s.BlockPopups != 0) +
           (s.BlockUserInfo != 0) + (s.RouteViaHub != 0);
}

}  // namespace

// Builds the text of column 3. The first two cases outrank the rest: following the defaults hides
// the record's own flags, and a whole-site block hides the single options. With images and user
// info on, the result is slot 19, a dash, slot 21 and a full stop.
std::string SiteSummary(const SiteRecord& site) {
    if (site.followsDefaults) {
        return Texts().Text(17) + ".";
    }
    if (site.BlockWholeSite) {
        return Texts().Text(18) + ".";
    }
    std::string text;
    const std::pair<int, int> options[] = {{site.BlockImages, 19},
                                           {site.BlockPopups, 20},
                                           {site.BlockUserInfo, 21},
                                           {site.RouteViaHub, 22}};
    for (const auto& [on, slot] : options) {
        if (on) {
            text += (text.empty() ? "" : "-") + Texts().Text(slot);
        }
    }
    return (text.empty() ? "Nothing" : text) + ".";
}

// ---- the blocking-options dialog ----

CBlockingOptionsDlg::CBlockingOptionsDlg(ui::Window* parent)
    : CDialogSkin1(IDD_BLOCKING_OPTIONS, parent) {
    bindControl(ui::id::kOk, buttons_[0]);
    bindControl(ui::id::kCancel, buttons_[1]);
    const std::pair<unsigned, int CBlockingOptionsDlg::*> boxes[] = {
        {1005, &CBlockingOptionsDlg::m_followsDefaults}, {1006, &CBlockingOptionsDlg::m_wholeSite},
        {1007, &CBlockingOptionsDlg::m_images},          {1008, &CBlockingOptionsDlg::m_popups},
        {1009, &CBlockingOptionsDlg::m_userInfo},        {1010, &CBlockingOptionsDlg::m_hub}};
    for (const auto& box : boxes) {
        const unsigned id = box.first;
        int CBlockingOptionsDlg::*member = box.second;
        // The handler outlives the loop, so it copies the id and the member pointer.
        onCommand(id, [this, id, member] {
            this->*member = isButtonChecked(id);
            if (id == 1005 || id == 1006) {
                ApplyEnablingRule();
            }
        });
    }
}

bool CBlockingOptionsDlg::onInitDialog() {
    CDialogSkin1::onInitDialog();
    setText(Texts().Text(60));
    const std::pair<unsigned, int> texts[] = {{1005, 64}, {1012, 65}, {1006, 66},
                                              {1007, 46}, {1008, 47}, {1009, 48},
                                              {1010, 49}, {ui::id::kOk, 67}, {ui::id::kCancel, 68}};
    for (const auto& [id, slot] : texts) {
        setItemText(id, Texts().Text(slot));
    }
    checkButton(1005, m_followsDefaults);
    checkButton(1006, m_wholeSite);
    checkButton(1007, m_images);
    checkButton(1008, m_popups);
    checkButton(1009, m_userInfo);
    checkButton(1010, m_hub);
    // The rule reads the check boxes, not the members, so it must come after they are set.
    ApplyEnablingRule();
    return true;
}

// Greys out the boxes that have no effect. Box 1005 disables all the others; box 1006 disables
// only 1007 to 1010. Disabled boxes keep their marks, so unticking 1005 brings the earlier choice
// back, and OK stores them too.
void CBlockingOptionsDlg::ApplyEnablingRule() {
    const bool defaults = isButtonChecked(1005) != 0;
    const bool whole = isButtonChecked(1006) != 0;
    enableItem(1006, !defaults);
    enableItem(1012, !defaults);
    for (unsigned id : {1007u, 1008u, 1009u, 1010u}) {
        enableItem(id, !defaults && !whole);
    }
}

// ---- the page ----

CSitesPage::CSitesPage(CSurferContext& context)
    : CSurferListPage(IDD_SITES, context,
                      {IDC_SITE_LIST,
                       IDR_SITE_MENU,
                       ID_SITE_BLOCKING_OPTIONS,
                       ID_SITE_DELETE,
                       {{13, 115}, {14, 40}, {15, 75}, {16, 120}},
                       kRefreshTimer},
                      sAscending_, &CSurferState::sitesChanged) {
    for (int i = 0; i < 5; ++i) {
        bindControl(kButtonIds[i], buttons_[static_cast<std::size_t>(i)]);
    }
    onCommand(ID_SITE_BLOCKING_OPTIONS, [this] { BlockingOptions(); });
    onCommand(ID_SITE_HIDE, [this] { Hide(); });
    onCommand(ID_SITE_DELETE, [this] { Delete(); });
    // Wraps a bulk change as a button handler. The change runs under the lock, and the inner block
    // ends before Changed, which takes the same lock itself. The handler holds its own copy of the
    // change, as it runs after the constructor has returned.
    auto all = [this](auto change) {
        return [this, change] {
            {
                std::lock_guard lock(context_.state->listLock);
                change(context_.state->sites);
            }
            Changed();
        };
    };
    onCommand(1011, all([](CSiteList& sites) {
                  for (const auto& r : sites.Records()) r->hidden = 0;
              }));
    // Hiding affects only the view: PolicyFor does not look at this flag, so hidden sites keep
    // their rules.
    onCommand(1010, all([](CSiteList& sites) {
                  for (const auto& r : sites.Records()) r->hidden = 1;
              }));
    onCommand(1009, all([](CSiteList& sites) {
                  for (const auto& r : sites.Records()) {
                      if (r->followsDefaults) r->hidden = 1;
                  }
              }));
    onCommand(1008, all([](CSiteList& sites) { sites.Clear(); }));
    onCommand(1007, all([](CSiteList& sites) {
                  sites.RemoveIf([](const SiteRecord& r) { return r.followsDefaults != 0; });
              }));
}

void CSitesPage::Relocalise() {
    for (int i = 0; i < 5; ++i) {
        setItemText(kButtonIds[i], Texts().Text(kButtonSlots[i]));
    }
    RelocaliseColumns();
    Changed();
}

void CSitesPage::Changed() {
    {
        std::lock_guard lock(context_.state->listLock);
        context_.state->sitesChanged = true;
    }
    Refresh();
}

void CSitesPage::Refresh() {
    std::lock_guard lock(context_.state->listLock);
    // Cleared under the same lock as the read below, so a change flagged later is not lost.
    context_.state->sitesChanged = false;
    list_.deleteAllItems();
    const auto& records = context_.state->sites.Records();
    const std::uint32_t now = context_.Now();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SiteRecord& site = *records[i];
        if (site.hidden) {
            continue;
        }
        // The item data is the record index, because row and record numbers drift apart. With
        // records A, B and C and B hidden, rows 0 and 1 hold 0 and 2, and sorting moves them
        // further.
        const int row = list_.insertItem(list_.itemCount(), site.site, static_cast<std::intptr_t>(i));
        list_.setItemText(row, 1, std::to_string(site.hits));
        list_.setItemText(row, 2, FormatListTime(site.lastAccess, now));
        list_.setItemText(row, 3, SiteSummary(site));
    }
    Sort();
}

// Holds the list lock.
void CSitesPage::Sort() {
    const auto& records = context_.state->sites.Records();
    // Here a and b are record indexes, not row numbers. Column 3 sorts by how many options are
    // set, not by its text: images and popups together count 2.
    SortRows(
        records.size(),
        [&records](std::size_t a, std::size_t b, int column) {
            const SiteRecord& x = *records[a];
            const SiteRecord& y = *records[b];
            switch (column) {
                case 0:
                    return CompareListTexts(x.site, y.site);
                case 1:
                    return Order(x.hits, y.hits);
                case 2:
                    return Order(x.lastAccess, y.lastAccess);
                case 3:
                    return Order(OptionCount(x), OptionCount(y));
            }
            return 0;
        },
        [&records](std::size_t a, std::size_t b) {
            return Order(records[a]->lastAccess, records[b]->lastAccess);
        });
}

// Call with listLock held. The index is set only if a row is selected, and the bounds check turns
// item data past the end of the list into null.
SiteRecord* CSitesPage::Selected(std::size_t& index) {
    const int row = list_.selectedItem();
    if (row < 0) {
        return nullptr;
    }
    index = static_cast<std::size_t>(list_.itemData(row));
    const auto& records = context_.state->sites.Records();
    return index < records.size() ? records[index].get() : nullptr;
}

void CSitesPage::BlockingOptions() {
    CBlockingOptionsDlg dlg(topLevel());
    SiteRecord* site = nullptr;
    std::string name;
    {
        std::lock_guard lock(context_.state->listLock);
        std::size_t index = 0;
        site = Selected(index);
        if (site == nullptr) {
            return;
        }
        dlg.m_followsDefaults = site->followsDefaults;
        dlg.m_wholeSite = site->BlockWholeSite;
        dlg.m_hub = site->RouteViaHub;
        dlg.m_popups = site->BlockPopups;
        dlg.m_images = site->BlockImages;
        dlg.m_userInfo = site->BlockUserInfo;
        // The name is copied under the lock, as the cache is cleared later without it.
        name = site->site;
    }
    // The connection threads go on while the dialog shows; only this page removes records,
    // so the record is still there afterwards.
    if (dlg.runModal() != ui::id::kOk) {
        // The title bar's close button also ends the dialog with kCancel, so the edits are
        // dropped.
        return;
    }
    bool refetch = false;
    {
        std::lock_guard lock(context_.state->listLock);
        site->followsDefaults = dlg.m_followsDefaults;
        site->BlockWholeSite = dlg.m_wholeSite;
        site->RouteViaHub = dlg.m_hub;
        site->BlockPopups = dlg.m_popups;
        site->BlockImages = dlg.m_images;
        site->BlockUserInfo = dlg.m_userInfo;
        // User info and hub routing alone clear no cached files.
        refetch = site->BlockWholeSite || site->BlockPopups || site->BlockImages;
    }
    if (refetch) {
        // The site's pages and images come through the proxy again.
        DeleteAllTemporaryFiles(name);
    }
    Changed();
}

void CSitesPage::Hide() {
    {
        std::lock_guard lock(context_.state->listLock);
        std::size_t index = 0;
        SiteRecord* site = Selected(index);
        if (site == nullptr) {
            return;
        }
        site->hidden = 1;
    }
    Changed();
}

void CSitesPage::Delete() {
    {
        std::lock_guard lock(context_.state->listLock);
        std::size_t index = 0;
        if (Selected(index) == nullptr) {
            return;
        }
        // Removal shifts the later indexes down by one, so the rows are out of step until Changed
        // rebuilds them.
        context_.state->sites.RemoveAt(index);
    }
    Changed();
}

}  // namespace veilproxy
