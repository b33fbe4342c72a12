// Property sheets, wizards and their pages.
#include <algorithm>

#include "internal.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {
constexpr unsigned kTabControlId = 12320;
constexpr int kTabHeight = 24;  // one row of tabs and the body's edge below it
constexpr int kBelowTabs = 4;
constexpr int kButtonRow = 36;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMargin = 7;
}  // namespace

// ---- pages ----

PropertyPage::PropertyPage(unsigned templateId, const ResourceModule* module)
    : Dialog(templateId, nullptr, module) {}

PropertyPage::PropertyPage(DialogTemplate dialogTemplate) : Dialog(std::move(dialogTemplate)) {}

void PropertyPage::setTitle(std::string title) {
    title_ = std::move(title);
    if (sheet_ != nullptr) {
        int index = sheet_->pageIndex(this);
        if (!sheet_->isWizard()) {
            sheet_->setTabText(index, title_);
        } else if (sheet_->activeIndex() == index) {
            sheet_->setText(title_);
        }
    }
}

void PropertyPage::setModified(bool changed) {
    modified_ = changed;
    if (sheet_ != nullptr) {
        sheet_->pageChanged(*this, changed);
    }
}

bool PropertyPage::onSetActive() {
    if (firstActivation_) {
        firstActivation_ = false;
    } else {
        updateData(false);
    }
    return true;
}

bool PropertyPage::onKillActive() {
    return updateData(true);
}

bool PropertyPage::onApply() {
    onOK();
    return true;
}

void PropertyPage::onReset() {
    onCancel();
}

LResult PropertyPage::defaultProc(Message& m) {
    if (m.id == msg::kNotify) {
        auto* header = reinterpret_cast<NotifyHeader*>(m.lParam);
        if (sheet_ != nullptr && header != nullptr && header->from == sheet_->handle()) {
            switch (header->code) {
                case psn::kSetActive:
                    return onSetActive() ? 0 : -1;
                case psn::kKillActive:
                    return onKillActive() ? 0 : 1;
                case psn::kWizardNext:
                    return onWizardNext();
                case psn::kWizardBack:
                    return onWizardBack();
                case psn::kWizardFinish:
                    return onWizardFinish() ? 0 : 1;
                case psn::kApply:
                    return onApply() ? 0 : 2;
                case psn::kReset:
                    onReset();
                    return 0;
                case psn::kQueryCancel:
                    return onQueryCancel() ? 0 : 1;
                default:
                    return 0;
            }
        }
    }
    return Dialog::defaultProc(m);
}

// ---- sheets ----

PropertySheet::PropertySheet(std::string caption, Window* parent, int startPage)
    : caption_(std::move(caption)), sheetParent_(parent), startPage_(startPage) {}

PropertySheet::~PropertySheet() {
    for (PropertyPage* p : pages_) {
        p->sheet_ = nullptr;
    }
}

void PropertySheet::addPage(PropertyPage& page) {
    page.sheet_ = this;
    pages_.push_back(&page);
    if (exists() && !wizard_) {
        if (TabControl* t = tabs()) {
            t->insertItem(-1, page.title().empty() ? page.dialogTemplate().caption : page.title());
            fitTabRows(false);
        }
    }
}

PropertyPage* PropertySheet::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int PropertySheet::pageIndex(const PropertyPage* p) const {
    auto it = std::find(pages_.begin(), pages_.end(), p);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

TabControl* PropertySheet::tabs() const {
    return dynamic_cast<TabControl*>(item(kTabControlId));
}

void PropertySheet::setTabText(int index, std::string text) {
    if (TabControl* t = tabs()) {
        t->setItemText(index, std::move(text));
        fitTabRows(false);
    }
}

void PropertySheet::fitTabRows(bool centre) {
    TabControl* t = tabs();
    if (t == nullptr) {
        return;
    }
    const Rect strip = t->rect();
    const int grow = t->rowCount() * t->rowHeight() + kBelowTabs - strip.height();
    if (grow == 0) {
        return;
    }
    t->setRect(Rect::fromSize(strip.left, strip.top, strip.width(), strip.height() + grow));
    for (PropertyPage* p : pages_) {
        if (p->exists()) {
            p->setRect(p->rect().offset(0, grow));
        }
    }
    const Rect r = rect();
    setRect(Rect::fromSize(r.left, r.top - (centre ? grow / 2 : 0), r.width(), r.height() + grow));
    layoutButtons();
}

std::string PropertySheet::tabText(int index) const {
    TabControl* t = tabs();
    return t != nullptr ? t->itemText(index) : std::string();
}

void PropertySheet::layoutButtons() {
    Rect client = clientRect();
    int y = client.bottom - kButtonRow + (kButtonRow - kButtonHeight) / 2;
    int x = client.right - kMargin;
    // Right to left, in the order the desktop shows them.
    std::vector<unsigned> order =
        wizard_ ? std::vector<unsigned>{id::kHelp, id::kCancel, id::kFinish, id::kNext, id::kBack}
                : std::vector<unsigned>{id::kHelp, id::kApply, id::kCancel, id::kOk};
    for (unsigned b : order) {
        Window* w = item(b);
        if (w == nullptr) {
            continue;
        }
        if (b == id::kFinish) {
            continue;  // shares the place of Next
        }
        x -= kButtonWidth;
        w->setRect(Rect::fromSize(x, y, kButtonWidth, kButtonHeight));
        x -= kMargin;
    }
    if (Window* fin = item(id::kFinish); fin != nullptr && item(id::kNext) != nullptr) {
        fin->setRect(item(id::kNext)->rect());
    }
}

bool PropertySheet::createSheet(Window* parent, bool visible) {
    registerBuiltInControls();
    if (pages_.empty()) {
        return false;
    }
    pageSize_ = {};
    for (PropertyPage* p : pages_) {
        const DialogTemplate& t = p->dialogTemplate();
        const Size size = dialogUnits(t.font).toPixels(t.size);
        pageSize_.width = std::max(pageSize_.width, size.width);
        pageSize_.height = std::max(pageSize_.height, size.height);
    }
    int top = wizard_ ? 0 : kTabHeight;
    Size client{pageSize_.width + 2 * kMargin, top + pageSize_.height + kMargin + kButtonRow};
    CreateParams params;
    params.className = classname::kDialog;
    params.text = caption_;
    params.style = style::kPopup | style::kCaption | style::kSysMenu | (visible ? style::kVisible : 0u);
    params.owner = parent != nullptr ? parent->topLevel() : nullptr;
    Window probe;
    probe.modifyStyle(~0u, params.style);
    Rect in = probe.nonClientInsets();
    int w = client.width + in.left + in.right;
    int h = client.height + in.top + in.bottom;
    // The sheet may be the first window the program shows: its display is chosen first, so it
    // is centred on that display's screen.
    display();
    Size screen = screenSize();
    params.rect = Rect::fromSize((screen.width - w) / 2, (screen.height - h) / 2, w, h);
    if (!create(params)) {
        return false;
    }
    WindowHandle self = handle();
    auto button = [&](unsigned id, const char* text, bool isDefault, bool shown, bool enabled) {
        CreateParams b;
        b.className = classname::kButton;
        b.text = text;
        b.style = style::kChild | style::kTabStop | (isDefault ? bs::kDefPushButton : bs::kPushButton) |
                  (shown ? style::kVisible : 0u) | (enabled ? 0u : style::kDisabled);
        b.parent = this;
        b.id = id;
        createWindow(b);
    };
    if (wizard_) {
        button(id::kBack, "< &Back", false, true, true);
        button(id::kNext, "&Next >", true, true, true);
        button(id::kFinish, "Finish", false, false, true);
        button(id::kCancel, "Cancel", false, true, true);
    } else {
        // The desktop's sheets take as many rows of tabs as their captions need.
        CreateParams t;
        t.className = classname::kTabControl;
        t.style = style::kChild | style::kVisible | style::kTabStop | tcs::kMultiLine;
        t.rect = Rect::fromSize(kMargin, kMargin, pageSize_.width, kTabHeight);
        t.parent = this;
        t.id = kTabControlId;
        createWindow(t);
        for (PropertyPage* p : pages_) {
            tabs()->insertItem(-1, p->title().empty() ? p->dialogTemplate().caption : p->title());
        }
        fitTabRows(true);
        button(id::kOk, "OK", true, true, true);
        button(id::kCancel, "Cancel", false, true, true);
        if (hasApply_) {
            button(id::kApply, "&Apply", false, true, false);
        }
    }
    if (hasHelp_) {
        button(id::kHelp, "Help", false, true, true);
    }
    if (!isWindow(self)) {
        return false;
    }
    layoutButtons();
    active_ = -1;
    send(msg::kInitDialog);
    return isWindow(self);
}

bool PropertySheet::onInitDialog() {
    if (wizard_) {
        setWizardButtons(wizard::kBack | wizard::kNext);
    }
    int start = std::clamp(startPage_, 0, pageCount() - 1);
    return activate(start, 1);
}

bool PropertySheet::createPage(PropertyPage& p) {
    p.sheet_ = this;
    p.firstActivation_ = true;
    p.modified_ = false;
    p.parentForCreate_ = this;
    if (!p.createFromTemplate(this, true)) {
        return false;
    }
    const TabControl* t = tabs();
    const int top = wizard_ || t == nullptr ? kMargin : t->rect().bottom;
    p.setRect(Rect::fromSize(kMargin, top, p.rect().width(), p.rect().height()));
    return true;
}

LResult PropertySheet::notifyPage(PropertyPage& p, int code) {
    NotifyHeader header;
    header.from = handle();
    header.id = 0;
    header.code = code;
    return p.send(msg::kNotify, 0, reinterpret_cast<LParam>(&header));
}

bool PropertySheet::activate(int index, int direction) {
    if (direction == 0) {
        direction = 1;
    }
    WindowHandle self = handle();
    for (int guard = 0; guard <= pageCount(); ++guard) {
        PropertyPage* p = page(index);
        if (p == nullptr) {
            return false;
        }
        if (!p->exists() && !createPage(*p)) {
            return false;
        }
        LResult r = notifyPage(*p, psn::kSetActive);
        if (!isWindow(self)) {
            return false;
        }
        if (r == 0) {
            PropertyPage* old = page(active_);
            if (old != nullptr && old != p && old->exists()) {
                old->show(Show::Hide);
            }
            active_ = index;
            p->show(Show::NoActivate);
            if (TabControl* t = tabs()) {
                t->setCurrentSelection(index);
            }
            if (wizard_ && !p->title().empty()) {
                setText(p->title());
            }
            return true;
        }
        if (r == -1) {
            index += direction;
        } else {
            index = indexOfTemplate(static_cast<unsigned>(r));
        }
    }
    return false;
}

bool PropertySheet::leaveActive() {
    PropertyPage* p = activePage();
    if (p == nullptr || !p->exists()) {
        return true;
    }
    return notifyPage(*p, psn::kKillActive) == 0;
}

bool PropertySheet::setActivePage(int index) {
    if (index < 0 || index >= pageCount()) {
        return false;
    }
    if (!exists()) {
        startPage_ = index;
        return true;
    }
    if (!leaveActive()) {
        return false;
    }
    return activate(index, index >= active_ ? 1 : -1);
}

void PropertySheet::setWizardButtons(unsigned flags) {
    wizardFlags_ = flags;
    if (!exists() || !wizard_) {
        return;
    }
    if (Window* back = item(id::kBack)) {
        back->enable((flags & wizard::kBack) != 0);
    }
    Window* next = item(id::kNext);
    Window* fin = item(id::kFinish);
    if (next == nullptr || fin == nullptr) {
        return;
    }
    if (flags & (wizard::kFinish | wizard::kDisabledFinish)) {
        next->show(Show::Hide);
        fin->show(Show::NoActivate);
        fin->enable((flags & wizard::kFinish) != 0);
    } else {
        fin->show(Show::Hide);
        next->show(Show::NoActivate);
        next->enable((flags & wizard::kNext) != 0);
    }
}

void PropertySheet::setFinishText(std::string text) {
    if (Window* fin = item(id::kFinish)) {
        fin->setText(text);
        fin->show(Show::NoActivate);
        fin->enable(true);
        if (Window* next = item(id::kNext)) {
            next->show(Show::Hide);
        }
        if (Window* back = item(id::kBack)) {
            back->show(Show::Hide);
        }
    }
}

void PropertySheet::pageChanged(PropertyPage&, bool) {
    bool any = std::any_of(pages_.begin(), pages_.end(),
                           [](PropertyPage* p) { return p->exists() && p->isModified(); });
    if (Window* apply = item(id::kApply)) {
        apply->enable(any);
    }
}

void PropertySheet::goNext() {
    step(psn::kWizardNext, 1);
}

void PropertySheet::goBack() {
    step(psn::kWizardBack, -1);
}

// Next or Back: the page answers 0 (the neighbour in `direction`), -1 (stay) or the template
// id of the page to go to; then the page is left and the target activated.
void PropertySheet::step(int code, int direction) {
    PropertyPage* p = activePage();
    if (p == nullptr) {
        return;
    }
    LResult r = notifyPage(*p, code);
    if (r == -1 || !exists()) {
        return;
    }
    int target = active_ + direction;
    if (r != 0) {
        target = indexOfTemplate(static_cast<unsigned>(r));
    }
    if (target < 0 || target >= pageCount() || !leaveActive()) {
        return;
    }
    activate(target, direction);
}

int PropertySheet::indexOfTemplate(unsigned templateId) const {
    for (int i = 0; i < pageCount(); ++i) {
        if (page(i)->dialogTemplate().id == templateId) {
            return i;
        }
    }
    return -1;
}

void PropertySheet::finish() {
    PropertyPage* p = activePage();
    if (p == nullptr) {
        return;
    }
    if (notifyPage(*p, psn::kWizardFinish) != 0) {
        return;
    }
    endSheet(id::kFinish);
}

void PropertySheet::cancel() {
    PropertyPage* p = activePage();
    if (p != nullptr && notifyPage(*p, psn::kQueryCancel) != 0) {
        return;
    }
    for (PropertyPage* each : pages_) {
        if (each->exists()) {
            notifyPage(*each, psn::kReset);
        }
    }
    endSheet(id::kCancel);
}

bool PropertySheet::apply(bool close) {
    if (!leaveActive()) {
        return false;
    }
    for (int i = 0; i < pageCount(); ++i) {
        PropertyPage* p = page(i);
        if (!p->exists()) {
            continue;
        }
        if (notifyPage(*p, psn::kApply) != 0) {
            setActivePage(i);
            return false;
        }
    }
    for (PropertyPage* p : pages_) {
        p->modified_ = false;
    }
    if (Window* applyButton = item(id::kApply)) {
        applyButton->enable(false);
    }
    if (close) {
        endSheet(id::kOk);
    }
    return true;
}

void PropertySheet::pressButton(unsigned buttonId) {
    Window* b = item(buttonId);
    if (b != nullptr && (!b->isEnabled() || !b->isShown())) {
        return;
    }
    send(msg::kCommand, commandParam(buttonId, bn::kClicked),
         b != nullptr ? b->handle().asParam() : 0);
}

bool PropertySheet::onCommandMessage(WParam w, LParam l) {
    if (Window::onCommandMessage(w, l)) {
        return true;
    }
    if (highWord(w) != bn::kClicked) {
        return false;
    }
    switch (lowWord(w)) {
        case id::kOk:
            if (!wizard_) {
                apply(true);
            }
            return true;
        case id::kCancel:
            cancel();
            return true;
        case id::kApply:
            apply(false);
            return true;
        case id::kHelp:
            if (PropertyPage* p = activePage()) {
                notifyPage(*p, psn::kHelp);
            }
            return true;
        case id::kBack:
            goBack();
            return true;
        case id::kNext:
            goNext();
            return true;
        case id::kFinish:
            finish();
            return true;
        default:
            return false;
    }
}

bool PropertySheet::onNotifyMessage(WParam w, LParam l, LResult& result) {
    if (Window::onNotifyMessage(w, l, result)) {
        return true;
    }
    auto* header = reinterpret_cast<NotifyHeader*>(l);
    if (header->id != kTabControlId) {
        return false;
    }
    if (header->code == tcn::kSelChanging) {
        result = leaveActive() ? 0 : 1;
        return true;
    }
    if (header->code == tcn::kSelChange) {
        int index = tabs()->currentSelection();
        if (!activate(index, index >= active_ ? 1 : -1)) {
            tabs()->setCurrentSelection(active_);
        }
        return true;
    }
    return false;
}

LResult PropertySheet::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kInitDialog:
            return onInitDialog() ? 1 : 0;
        case msg::kClose:
            cancel();
            return 0;
        case msg::kControlColor:
            return answerWithDialogColors(*reinterpret_cast<ControlColorRequest*>(m.lParam),
                                          FieldBrush::Dialog);
        default:
            return Window::defaultProc(m);
    }
}

void PropertySheet::eraseBackground(DeviceContext& dc) {
    dc.fill(clientRect(), dialogBackground());
}

bool PropertySheet::preTranslateMessage(Message& m) {
    if (m.id != msg::kKeyDown || m.wParam == key::kTab) {
        return false;
    }
    Window* target = fromHandle(m.window);
    if (target == nullptr) {
        return false;
    }
    LResult code = target == this ? 0 : target->send(msg::kGetDialogCode, m.wParam, 0);
    if (code & dlgcode::kWantAllKeys) {
        return false;
    }
    if (m.wParam == key::kEscape) {
        pressButton(id::kCancel);
        return true;
    }
    if (m.wParam == key::kReturn) {
        if (auto* b = dynamic_cast<Button*>(target)) {
            b->click();
        } else if (wizard_) {
            Window* fin = item(id::kFinish);
            pressButton(fin != nullptr && fin->isShown() ? id::kFinish : id::kNext);
        } else {
            pressButton(id::kOk);
        }
        return true;
    }
    return false;
}

LResult PropertySheet::runModal() {
    ModalOwner owner(sheetParent_);
    modal_ = true;
    running_ = true;
    result_ = id::kCancel;
    if (createSheet(sheetParent_, false) && running_) {
        runModalLoop(*this, running_);
    }
    running_ = false;
    modal_ = false;
    destroy();
    active_ = -1;
    return result_;
}

bool PropertySheet::createModeless(Window* parent, bool visible) {
    if (parent != nullptr) {
        sheetParent_ = parent;
    }
    modal_ = false;
    return createSheet(sheetParent_, visible);
}

void PropertySheet::endSheet(LResult result) {
    result_ = result;
    running_ = false;
    if (exists()) {
        show(Show::Hide);
    }
}

}  // namespace platform::ui
