#include "veilproxy/events_page.h"

#include <memory>

#include "veilproxy/resources.h"
#include "veilproxy/text_table.h"

namespace veilproxy {

bool CEventsPage::sAscending_ = true;

namespace {

constexpr unsigned IDC_EVENT_LIST = 1013;
constexpr unsigned IDC_CLEAR_EVENTS = 1014;

std::string TypeText(proxyengine::ProxyEventType type) {
    const int value = static_cast<int>(type);
    return value >= 0 && value <= 4 ? Texts().Text(26 + value) : std::string();
}

// The edits show the texts with the system's line ends.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// ---- the event dialogs ----

CEventInfoDlg::CEventInfoDlg(const EventRecord& event, ui::Window* parent, unsigned templateId)
    : CDialogSkin1(templateId, parent), event_(event) {
    bindControl(ui::id::kOk, buttons_[0]);
    bindControl(ui::id::kCancel, buttons_[1]);
}

bool CEventInfoDlg::onInitDialog() {
    CDialogSkin1::onInitDialog();
    setText(Texts().Text(59));
    const std::pair<unsigned, int> texts[] = {
        {1015, 13}, {1017, 61}, {ui::id::kOk, 67}, {ui::id::kCancel, 68}};
    for (const auto& [id, slot] : texts) {
        setItemText(id, Texts().Text(slot));
    }
    setItemText(1016, event_.site);
    setItemText(1018, event_.requestLine);
    return true;
}

CEventDetailsDlg::CEventDetailsDlg(const EventRecord& event, ui::Window* parent)
    : CEventInfoDlg(event, parent, IDD_EVENT_DETAILS) {
    // The two header edits keep the system's own colours.
    on(ui::msg::kControlColor, [this](ui::WParam, ui::LParam l) {
        auto* request = reinterpret_cast<ui::ControlColorRequest*>(l);
        if (request->control != nullptr &&
            (request->control->id() == 1020 || request->control->id() == 1022)) {
            return callDefault();
        }
        ui::LResult r = callDefault();
        ColourStaticTransparent(*request);
        return r;
    });
}

bool CEventDetailsDlg::onInitDialog() {
    CEventInfoDlg::onInitDialog();
    setItemText(1019, Texts().Text(63));
    setItemText(1021, Texts().Text(62));
    setItemText(1020, WithCrLf(event_.before));
    setItemText(1022, WithCrLf(event_.after));
    return true;
}

// ---- the page ----

CEventsPage::CEventsPage(CSurferContext& context)
    : CSurferListPage(IDD_EVENTS, context,
                      {IDC_EVENT_LIST,
                       IDR_EVENT_MENU,
                       ID_EVENT_INFORMATION,
                       ID_EVENT_DELETE,
                       {{13, 130}, {24, 130}, {25, 75}},
                       kRefreshTimer},
                      sAscending_, &CSurferState::eventsChanged) {
    bindControl(IDC_CLEAR_EVENTS, clear_);
    onCommand(IDC_CLEAR_EVENTS, [this] { ClearAll(); });
    onCommand(ID_EVENT_DELETE, [this] { Delete(); });
    onCommand(ID_EVENT_INFORMATION, [this] { Information(); });
}

bool CEventsPage::onInitDialog() {
    CSurferListPage::onInitDialog();
    shown_ = 0;
    return true;
}

void CEventsPage::Relocalise() {
    setItemText(IDC_CLEAR_EVENTS, Texts().Text(23));
    RelocaliseColumns();
    Rebuild();
}

void CEventsPage::Rebuild() {
    {
        std::lock_guard lock(context_.state->listLock);
        shown_ = 0;
        context_.state->eventsChanged = true;
    }
    Refresh();
}

void CEventsPage::Refresh() {
    std::lock_guard lock(context_.state->listLock);
    CEventList& events = context_.state->events;
    context_.state->eventsChanged = false;
    // Rows hold indices: once the bound dropped old events they all moved.
    if (events.Dropped() != dropped_ || shown_ > events.Size()) {
        dropped_ = events.Dropped();
        shown_ = 0;
    }
    if (shown_ == 0) {
        list_.deleteAllItems();
    }
    const std::uint32_t now = context_.Now();
    for (std::size_t i = shown_; i < events.Size(); ++i) {
        const EventRecord& e = *events.Records()[i];
        const int row = list_.insertItem(list_.itemCount(), e.site, static_cast<std::intptr_t>(i));
        list_.setItemText(row, 1, TypeText(e.type));
        list_.setItemText(row, 2, FormatListTime(e.time, now));
    }
    shown_ = events.Size();
    Sort();
}

// Holds the list lock.
void CEventsPage::Sort() {
    const auto& records = context_.state->events.Records();
    SortRows(
        records.size(),
        [&records](std::size_t a, std::size_t b, int column) {
            const EventRecord& x = *records[a];
            const EventRecord& y = *records[b];
            switch (column) {
                case 0:
                    return CompareListTexts(x.site, y.site);
                case 1:
                    return Order(x.type, y.type);
                case 2:
                    // The order of recording.
                    return Order(a, b);
            }
            return 0;
        },
        [](std::size_t a, std::size_t b) { return Order(a, b); });
}

void CEventsPage::ClearAll() {
    {
        std::lock_guard lock(context_.state->listLock);
        context_.state->events.Clear();
    }
    Rebuild();
}

void CEventsPage::Delete() {
    const int row = list_.selectedItem();
    if (row < 0) {
        return;
    }
    {
        std::lock_guard lock(context_.state->listLock);
        context_.state->events.RemoveAt(static_cast<std::size_t>(list_.itemData(row)));
    }
    Rebuild();
}

void CEventsPage::Information() {
    const int row = list_.selectedItem();
    if (row < 0) {
        return;
    }
    // A copy: the list may drop the event while the dialog shows.
    EventRecord event;
    {
        std::lock_guard lock(context_.state->listLock);
        const std::size_t index = static_cast<std::size_t>(list_.itemData(row));
        if (index >= context_.state->events.Size()) {
            return;
        }
        event = *context_.state->events.Records()[index];
    }
    std::unique_ptr<CEventInfoDlg> dlg;
    if (event.type == proxyengine::ProxyEventType::EVENT_USER_INFO_BLOCKED) {
        dlg = std::make_unique<CEventDetailsDlg>(event, topLevel());
    } else {
        dlg = std::make_unique<CEventInfoDlg>(event, topLevel());
    }
    dlg->runModal();
}

}  // namespace veilproxy
