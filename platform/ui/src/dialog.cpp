// Dialogs from templates: creation, the modal loop's owner, control access and keyboard
// navigation.
#include "platform/ui/dialog.h"

#include <algorithm>

#include "internal.h"
#include "keyboard_state.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

DialogTemplate templateOf(unsigned id, const ResourceModule* module) {
    const ResourceModule& m = module != nullptr ? *module : resources();
    if (const DialogTemplate* t = m.dialog(id)) {
        return *t;
    }
    DialogTemplate missing;
    missing.id = id;
    return missing;
}

struct ControlClass {
    const char* className;
    std::uint32_t style;
};

ControlClass controlClassOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static:
            return {classname::kStatic, ss::kLeft};
        case ControlKind::Picture:
            return {classname::kStatic, ss::kBitmap};
        case ControlKind::Button:
            return {classname::kButton, bs::kPushButton | style::kTabStop};
        case ControlKind::DefaultButton:
            return {classname::kButton, bs::kDefPushButton | style::kTabStop};
        case ControlKind::CheckBox:
            return {classname::kButton, bs::kAutoCheckBox | style::kTabStop};
        case ControlKind::RadioButton:
            return {classname::kButton, bs::kAutoRadioButton};
        case ControlKind::GroupBox:
            return {classname::kButton, bs::kGroupBox};
        case ControlKind::Edit:
            return {classname::kEdit, style::kTabStop};
        case ControlKind::ComboBox:
            return {classname::kComboBox, style::kTabStop};
        case ControlKind::ImageCombo:
            return {classname::kImageCombo, style::kTabStop};
        case ControlKind::ListBox:
            return {classname::kListBox, lbs::kNotify | style::kTabStop};
        case ControlKind::ListView:
            return {classname::kListView, lvs::kReport | style::kTabStop};
        case ControlKind::ProgressBar:
            return {classname::kProgressBar, 0};
        default:
            return {"", 0};
    }
}

}  // namespace

Dialog::Dialog(unsigned templateId, Window* parent, const ResourceModule* module)
    : template_(templateOf(templateId, module)), parentForCreate_(parent) {}

Dialog::Dialog(DialogTemplate dialogTemplate, Window* parent)
    : template_(std::move(dialogTemplate)), parentForCreate_(parent) {}

Dialog::~Dialog() = default;

void Dialog::bindControl(unsigned controlId, Window& control) {
    bound_[controlId] = &control;
}

bool Dialog::createFromTemplate(Window* parent, bool child) {
    registerBuiltInControls();
    CreateParams params;
    params.className = classname::kDialog;
    params.text = template_.caption;
    params.exStyle = template_.exStyle;
    Rect insets;
    if (child) {
        params.style =
            (template_.style & ~(style::kPopup | style::kVisible | style::kCaption)) | style::kChild;
        params.parent = parent;
        params.id = template_.id;
    } else {
        params.style = template_.style & ~(style::kChild | style::kVisible);
        params.owner = parent != nullptr ? parent->topLevel() : nullptr;
    }
    {
        // Work out the frame from the style before the window exists.
        Window probe;
        probe.modifyStyle(~0u, params.style);
        probe.modifyExStyle(~0u, params.exStyle);
        insets = probe.nonClientInsets();
    }
    const DialogUnits units = dialogUnits(template_.font);
    const Size client = units.toPixels(template_.size);
    int w = client.width + insets.left + insets.right;
    int h = client.height + insets.top + insets.bottom;
    if (child) {
        params.rect = Rect::fromSize(0, 0, w, h);
    } else {
        // The dialog may be the first window the program shows: its display is chosen first,
        // so it is centred on that display's screen.
        display();
        Size screen = screenSize();
        params.rect = Rect::fromSize((screen.width - w) / 2, (screen.height - h) / 2, w, h);
    }
    if (!create(params)) {
        return false;
    }
    setFont(template_.font, false);
    WindowHandle self = handle();
    for (const ControlTemplate& c : template_.controls) {
        if (c.kind == ControlKind::Timer) {
            continue;
        }
        ControlClass cls = controlClassOf(c.kind);
        CreateParams cs;
        cs.className = c.kind == ControlKind::Custom ? c.className : cls.className;
        cs.text = c.text;
        cs.style = cls.style | c.style | style::kChild | (c.hidden ? 0u : style::kVisible) |
                   (c.disabled ? style::kDisabled : 0u);
        cs.exStyle = c.exStyle;
        cs.rect = units.toPixels(c.rect);
        cs.parent = this;
        cs.id = c.id;
        auto bound = bound_.find(c.id);
        if (bound != bound_.end()) {
            bound->second->create(cs);
        } else {
            createWindow(cs);
        }
        if (!isWindow(self)) {
            return false;
        }
    }
    LResult focusFirst = send(msg::kInitDialog);
    if (!isWindow(self)) {
        return false;
    }
    if (focusFirst != 0 && !child) {
        if (Window* first = nextTabStop(nullptr)) {
            first->setFocus();
        }
    }
    return true;
}

ModalOwner::ModalOwner(Window* parent) {
    Window* owner = parent != nullptr && parent->exists() ? parent->topLevel() : nullptr;
    if (owner != nullptr && owner->enable(false)) {
        owner_ = owner->handle();
    }
}

ModalOwner::~ModalOwner() {
    if (Window* o = fromHandle(owner_)) {
        o->enable(true);
    }
}

LResult Dialog::runModal() {
    ModalOwner owner(parentForCreate_);
    modal_ = true;
    running_ = true;
    result_ = -1;
    if (createFromTemplate(parentForCreate_, false) && running_) {
        runModalLoop(*this, running_);
    }
    running_ = false;
    modal_ = false;
    destroy();
    return result_;
}

bool Dialog::createModeless(Window* parent) {
    if (parent != nullptr) {
        parentForCreate_ = parent;
    }
    modal_ = false;
    if (!createFromTemplate(parentForCreate_, false)) {
        return false;
    }
    if (template_.style & style::kVisible) {
        show(Show::Normal);
    }
    return true;
}

bool Dialog::createChild(Window* parent) {
    parentForCreate_ = parent;
    modal_ = false;
    return createFromTemplate(parent, true);
}

bool Dialog::createChild(Window* parent, unsigned templateId, const ResourceModule* module) {
    const DialogTemplate* given = (module != nullptr ? *module : resources()).dialog(templateId);
    if (given == nullptr || exists()) {
        return false;
    }
    template_ = *given;
    return createChild(parent);
}

void Dialog::endDialog(LResult result) {
    result_ = result;
    running_ = false;
    if (exists()) {
        show(Show::Hide);
    }
}

void Dialog::setItemText(unsigned controlId, std::string_view text) {
    if (Window* c = item(controlId)) {
        c->setText(text);
    }
}

std::string Dialog::itemText(unsigned controlId) const {
    Window* c = item(controlId);
    return c != nullptr ? c->text() : std::string();
}

void Dialog::checkButton(unsigned controlId, int state) {
    if (auto* b = dynamic_cast<Button*>(item(controlId))) {
        b->setCheck(state);
    }
}

int Dialog::isButtonChecked(unsigned controlId) const {
    auto* b = dynamic_cast<Button*>(item(controlId));
    return b != nullptr ? b->checkState() : 0;
}

void Dialog::enableItem(unsigned controlId, bool on) {
    if (Window* c = item(controlId)) {
        c->enable(on);
    }
}

void Dialog::showItem(unsigned controlId, bool on) {
    if (Window* c = item(controlId)) {
        c->show(on ? Show::NoActivate : Show::Hide);
    }
}

Window* Dialog::nextTabStop(Window* from, bool backwards) const {
    std::vector<Window*> stops;
    for (Window* c : children()) {
        if ((c->style() & style::kTabStop) && c->isShown() && c->isEnabled()) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) {
        return nullptr;
    }
    auto it = std::find(stops.begin(), stops.end(), from);
    if (it == stops.end()) {
        return backwards ? stops.back() : stops.front();
    }
    std::size_t i = static_cast<std::size_t>(it - stops.begin());
    std::size_t n = stops.size();
    return stops[backwards ? (i + n - 1) % n : (i + 1) % n];
}

Window* Dialog::nextGroupItem(Window* from, bool backwards) const {
    const std::vector<Window*>& kids = children();
    const auto self = std::find(kids.begin(), kids.end(), from);
    if (self == kids.end()) {
        return nullptr;
    }
    // The group: from the control that starts it (style::Group) up to the next that does.
    auto first = self;
    while (first != kids.begin() && ((*first)->style() & style::kGroup) == 0) {
        --first;
    }
    auto last = self + 1;
    while (last != kids.end() && ((*last)->style() & style::kGroup) == 0) {
        ++last;
    }
    const auto takesFocus = [](Window* w) {
        if (!w->isShown() || !w->isEnabled()) {
            return false;
        }
        auto* b = dynamic_cast<Button*>(w);
        if (b != nullptr) {
            return b->kind() != bs::kGroupBox;
        }
        return dynamic_cast<Static*>(w) == nullptr;
    };
    const auto count = last - first;
    const auto at = self - first;
    for (std::ptrdiff_t i = 1; i < count; ++i) {
        const std::ptrdiff_t step = backwards ? count - i : i;
        Window* w = *(first + (at + step) % count);
        if (takesFocus(w)) {
            return w;
        }
    }
    return from;
}

bool Dialog::updateData(bool saving) {
    DataExchange dx(*this, saving);
    exchangeData(dx);
    return !dx.failed();
}

bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

void Dialog::onOK() {
    if (updateData(true)) {
        endDialog(id::kOk);
    }
}

void Dialog::onCancel() {
    endDialog(id::kCancel);
}

LResult Dialog::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kInitDialog:
            return onInitDialog() ? 1 : 0;
        case msg::kCommand:
            if (highWord(m.wParam) == 0 || highWord(m.wParam) == 1) {
                if (lowWord(m.wParam) == id::kOk) {
                    onOK();
                    return 0;
                }
                if (lowWord(m.wParam) == id::kCancel) {
                    onCancel();
                    return 0;
                }
            }
            return 0;
        case msg::kClose:
            send(msg::kCommand, commandParam(id::kCancel, 0), 0);
            return 0;
        case msg::kControlColor: {
            auto* request = reinterpret_cast<ControlColorRequest*>(m.lParam);
            request->dc->setBackgroundColor(dialogBackground());
            return answerWithDialogColors(*request, FieldBrush::Own);
        }
        default:
            return Window::defaultProc(m);
    }
}

void Dialog::eraseBackground(DeviceContext& dc) {
    dc.fill(clientRect(), dialogBackground());
}

bool Dialog::handleDialogKey(Message& m) {
    if (m.id != msg::kKeyDown) {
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
    switch (m.wParam) {
        case key::kTab:
            if (code & dlgcode::kWantTab) {
                return false;
            }
            if (Window* next = nextTabStop(target == this ? nullptr : target,
                                                isKeyDownAsInjected(key::kShift))) {
                next->setFocus();
            }
            return true;
        case key::kLeft:
        case key::kUp:
        case key::kRight:
        case key::kDown: {
            if ((code & dlgcode::kWantArrows) != 0 || target == this) {
                return false;
            }
            // The arrows move the focus through the controls of the focused one's group; an
            // automatic radio button they reach is chosen as well.
            const bool backwards = m.wParam == key::kLeft || m.wParam == key::kUp;
            const auto* holder = dynamic_cast<const Dialog*>(target->parent());
            Window* next = holder != nullptr ? holder->nextGroupItem(target, backwards) : nullptr;
            if (next == nullptr) {
                return false;
            }
            if (next != target) {
                next->setFocus();
                if (auto* radio = dynamic_cast<Button*>(next);
                    radio != nullptr && radio->kind() == bs::kAutoRadioButton) {
                    radio->click();
                }
            }
            return true;
        }
        case key::kReturn: {
            auto* button = dynamic_cast<Button*>(target);
            if (button != nullptr &&
                (button->kind() == bs::kPushButton || button->kind() == bs::kDefPushButton ||
                 button->kind() == bs::kOwnerDraw)) {
                button->click();
                return true;
            }
            Window* def = item(defaultId_);
            if (def != nullptr && !def->isEnabled()) {
                return true;
            }
            send(msg::kCommand, commandParam(defaultId_, bn::kClicked),
                 def != nullptr ? def->handle().asParam() : 0);
            return true;
        }
        case key::kEscape: {
            Window* cancel = item(id::kCancel);
            send(msg::kCommand, commandParam(id::kCancel, bn::kClicked),
                 cancel != nullptr ? cancel->handle().asParam() : 0);
            return true;
        }
        default:
            return false;
    }
}

bool Dialog::preTranslateMessage(Message& m) {
    // Child dialogs (pages) leave the keyboard to the dialog that holds them.
    if (style() & style::kChild) {
        return false;
    }
    return handleDialogKey(m);
}

}  // namespace platform::ui
