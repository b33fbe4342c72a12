// Dialogs from templates declared as data, modal and modeless; data exchange between members
// and controls; property sheets and wizards with pages created when first shown; forms whose
// controls are addressed by name; and the resources a program declares (dialog templates,
// menus, strings, accelerators, and pictures read from BMP files).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_controls.h"
#include "platform/ui_menu.h"

namespace platform::ui {

// ---- templates ----

enum class ControlKind {
    Static,
    Picture,  // a static showing a bitmap or icon
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    ComboBox,
    ImageCombo,
    ListBox,
    ListView,
    ProgressBar,
    Custom,  // a window of the registered class `className`
    Timer,   // forms: a timer firing every `interval` ms while enabled
};

// One control of a template: kind, id, default text and rectangle (in the dialog's client
// coordinates), with the rest set by the chained setters:
//     ControlTemplate(ControlKind::CheckBox, 1002, "&Loud", {160, 10, 230, 30}).disable()
struct ControlTemplate {
    ControlTemplate() = default;
    ControlTemplate(ControlKind k, unsigned controlId, std::string caption = {}, Rect r = {})
        : kind(k), id(controlId), text(std::move(caption)), rect(r) {}

    ControlTemplate& withStyle(std::uint32_t bits) {
        style |= bits;
        return *this;
    }
    ControlTemplate& withExStyle(std::uint32_t bits) {
        exStyle |= bits;
        return *this;
    }
    ControlTemplate& hide() {
        hidden = true;
        return *this;
    }
    ControlTemplate& disable() {
        disabled = true;
        return *this;
    }
    ControlTemplate& named(std::string controlName) {
        name = std::move(controlName);
        return *this;
    }
    ControlTemplate& ofClass(std::string windowClass) {
        className = std::move(windowClass);
        return *this;
    }
    ControlTemplate& every(int milliseconds) {
        interval = milliseconds;
        return *this;
    }

    ControlKind kind = ControlKind::Static;
    unsigned id = 0;
    std::string text;
    Rect rect;
    std::uint32_t style = 0;  // class style bits added to the kind's own
    std::uint32_t exStyle = 0;
    bool hidden = false;
    bool disabled = false;
    std::string name;       // forms address controls by name
    std::string className;  // Custom
    int interval = 0;       // Timer
};

struct DialogTemplate {
    unsigned id = 0;
    std::string caption{};
    Size size;  // client size
    std::uint32_t style = style::Popup | style::Caption | style::SysMenu;
    std::uint32_t exStyle = 0;
    Font font{};
    std::vector<ControlTemplate> controls{};
};

// ---- resources ----

// What a program (or a library) declares: dialog templates, menus, strings, accelerators;
// bitmaps, icons and cursors are BMP files of a folder, named <id>.bmp, icon<id>.bmp and
// cursor<id>.bmp, or pictures added directly.
class ResourceModule {
  public:
    void addDialog(DialogTemplate dialog);
    const DialogTemplate* dialog(unsigned id) const;
    void addMenu(unsigned id, Menu menu);
    std::optional<Menu> loadMenu(unsigned id) const;
    void addString(unsigned id, std::string text);
    std::string loadString(unsigned id) const;  // "" when missing
    void addAccelerators(unsigned id, AcceleratorTable table);
    const AcceleratorTable* accelerators(unsigned id) const;

    void setImageFolder(std::filesystem::path folder) { imageFolder_ = std::move(folder); }
    const std::filesystem::path& imageFolder() const { return imageFolder_; }
    void addBitmap(unsigned id, Bitmap bitmap);
    // The bitmap named after its number; empty when missing or unreadable.
    std::optional<Bitmap> loadBitmap(unsigned id) const;
    Icon loadIcon(unsigned id) const;  // null when missing
    Cursor loadCursor(unsigned id) const;

  private:
    std::map<unsigned, DialogTemplate> dialogs_;
    std::map<unsigned, Menu> menus_;
    std::map<unsigned, std::string> strings_;
    std::map<unsigned, AcceleratorTable> accelerators_;
    std::map<unsigned, Bitmap> bitmaps_;
    std::filesystem::path imageFolder_;
};

// The program's resources.
ResourceModule& resources();

// Colours of every dialog's background and text (the desktop's button face and black by
// default).
void setDialogColors(Color background, Color text);
Color dialogBackground();
Color dialogTextColor();

// The program's title: the caption of message boxes that name none.
void setApplicationTitle(std::string title);
const std::string& applicationTitle();

// ---- data exchange ----

// Moves values between members and controls. Saving converts and checks the texts; a failure
// shows the standard message in a message box, puts the focus on the control and stops the
// exchange.
class DataExchange {
  public:
    DataExchange(class Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    void text(unsigned controlId, std::string& value);
    // "Please enter an integer." when the text is not a whole number.
    void text(unsigned controlId, int& value);
    // "Please enter an integer between %1 and %2." when out of range (saving only).
    void range(unsigned controlId, int value, int low, int high);
    void check(unsigned controlId, int& value);
    // The index of the checked button in the radio group that starts with controlId.
    void radio(unsigned controlId, int& value);
    void comboIndex(unsigned controlId, int& value);

  private:
    Window* control(unsigned controlId);
    void fail(unsigned controlId, const std::string& message);
    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

// ---- dialogs ----

class Dialog : public Window {
  public:
    // A dialog of a template of the program's resources (or of `module`).
    explicit Dialog(unsigned templateId, Window* parent = nullptr,
                    const ResourceModule* module = nullptr);
    explicit Dialog(DialogTemplate dialogTemplate, Window* parent = nullptr);
    ~Dialog() override;

    // Creates the window, runs it modally (the owner is disabled meanwhile) and returns the
    // value given to endDialog; -1 when it could not be created.
    LResult runModal();
    // Creates the window without a loop; shown when the template has style::Visible.
    bool createModeless(Window* parent = nullptr);
    // Creates the window as a child of `parent` (a page in a container), hidden.
    bool createChild(Window* parent);
    // The same from the template `templateId` of the program's resources (or of `module`),
    // which replaces the template the dialog was made with; false when there is no such
    // template or the window exists already.
    bool createChild(Window* parent, unsigned templateId, const ResourceModule* module = nullptr);
    // Ends a modal dialog with `result`; a modeless one is hidden.
    void endDialog(LResult result);
    bool isModal() const { return modal_; }
    LResult result() const { return result_; }

    // Binds a control object of the program to a control of the template: it is created as
    // that object instead of a built-in one (before the window exists).
    void bindControl(unsigned controlId, Window& control);

    // Convenience access to child controls.
    void setItemText(unsigned controlId, std::string_view text);
    std::string itemText(unsigned controlId) const;
    void checkButton(unsigned controlId, int state);
    int isButtonChecked(unsigned controlId) const;
    void enableItem(unsigned controlId, bool on);
    void showItem(unsigned controlId, bool on);
    template <class T>
    T* control(unsigned controlId) const {
        return dynamic_cast<T*>(item(controlId));
    }
    // The next control in tab order after `from` (wrapping), or the first.
    Window* nextTabStop(Window* from, bool backwards = false) const;
    unsigned defaultButtonId() const { return defaultId_; }
    void setDefaultButtonId(unsigned id) { defaultId_ = id; }

    // Runs exchangeData: saving (true) reads the controls into members.
    bool updateData(bool saving = true);

    const DialogTemplate& dialogTemplate() const { return template_; }

  protected:
    virtual bool onInitDialog();  // default: updateData(false); true sets the first focus
    virtual void onOK();          // default: updateData(true), then endDialog(id::Ok)
    virtual void onCancel();      // default: endDialog(id::Cancel)
    virtual void exchangeData(DataExchange&) {}

    LResult defaultProc(Message& m) override;
    bool preTranslateMessage(Message& m) override;
    void eraseBackground(DeviceContext& dc) override;
    // Creates the window and its controls and sends msg::InitDialog.
    bool createFromTemplate(Window* parent, bool child);
    // The dialog's own keyboard handling: Tab, Enter, Esc, Space on buttons.
    bool handleDialogKey(Message& m);

  private:
    friend class DataExchange;
    friend class PropertySheet;
    DialogTemplate template_;
    Window* parentForCreate_ = nullptr;
    std::map<unsigned, Window*> bound_;
    bool modal_ = false;
    bool running_ = false;
    LResult result_ = 0;
    unsigned defaultId_ = id::Ok;
};

// Flags of message boxes (also used by DataExchange).
namespace mb {
constexpr unsigned Ok = 0x0;
constexpr unsigned OkCancel = 0x1;
constexpr unsigned AbortRetryIgnore = 0x2;
constexpr unsigned YesNoCancel = 0x3;
constexpr unsigned YesNo = 0x4;
constexpr unsigned RetryCancel = 0x5;
constexpr unsigned ButtonMask = 0xF;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned IconMask = 0xF0;
constexpr unsigned DefaultButton2 = 0x100;
constexpr unsigned DefaultButton3 = 0x200;
}  // namespace mb

// ---- property sheets and wizards ----

class PropertySheet;

// Notifications a sheet sends to its pages (msg::Notify codes).
namespace psn {
constexpr int SetActive = -200;
constexpr int KillActive = -201;
constexpr int Apply = -202;
constexpr int Reset = -203;
constexpr int Help = -205;
constexpr int WizardBack = -206;
constexpr int WizardNext = -207;
constexpr int WizardFinish = -208;
constexpr int QueryCancel = -209;
}  // namespace psn

// Wizard button flags.
namespace wizard {
constexpr unsigned Back = 0x1;
constexpr unsigned Next = 0x2;
constexpr unsigned Finish = 0x4;
constexpr unsigned DisabledFinish = 0x8;
}  // namespace wizard

class PropertyPage : public Dialog {
  public:
    explicit PropertyPage(unsigned templateId, const ResourceModule* module = nullptr);
    explicit PropertyPage(DialogTemplate dialogTemplate);

    PropertySheet* sheet() const { return sheet_; }
    // The page's title: its tab text, and the wizard's window title while it is active. An
    // empty title leaves the template caption.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // Marks the page changed (enables Apply) or unchanged.
    void setModified(bool changed = true);
    bool isModified() const { return modified_; }

    // The sheet's calls. Activation may refuse (false: the sheet goes on to the next page in
    // the same direction); leaving may refuse (false: the page stays).
    virtual bool onSetActive();
    virtual bool onKillActive();  // default: updateData(true)
    // 0 goes on to the next (previous) page, -1 stays, another value is the template id of
    // the page to go to.
    virtual LResult onWizardNext() { return 0; }
    virtual LResult onWizardBack() { return 0; }
    virtual bool onWizardFinish() { return true; }
    virtual bool onApply();  // default: onOK(), true
    virtual void onReset();  // default: onCancel()
    virtual bool onQueryCancel() { return true; }

  protected:
    void onOK() override {}
    void onCancel() override {}
    LResult defaultProc(Message& m) override;

  private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
    std::string title_{};
    bool modified_ = false;
    bool firstActivation_ = true;
};

class PropertySheet : public Window {
  public:
    explicit PropertySheet(std::string caption, Window* parent = nullptr, int startPage = 0);
    ~PropertySheet() override;

    // Pages in order (not owned).
    void addPage(PropertyPage& page);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* page(int index) const;
    int pageIndex(const PropertyPage* page) const;

    // Mode and buttons, before the sheet is created.
    void setWizardMode(bool on = true) { wizard_ = on; }
    bool isWizard() const { return wizard_; }
    void removeApplyButton() { hasApply_ = false; }
    void setHelpButton(bool on) { hasHelp_ = on; }

    // Modal (returns id::Ok, id::Cancel or id::Finish) or modeless.
    LResult runModal();
    bool createModeless(Window* parent = nullptr, bool visible = true);
    void endSheet(LResult result);

    // Activation: leaves the active page (which may refuse), creates the new page on first
    // use and activates it (which may refuse, moving on in `direction`). Null or
    // out-of-range indices are ignored (false).
    bool setActivePage(int index);
    bool setActivePage(PropertyPage& page) { return setActivePage(pageIndex(&page)); }
    int activeIndex() const { return active_; }
    PropertyPage* activePage() const { return page(active_); }

    // Wizard buttons.
    void setWizardButtons(unsigned flags);
    unsigned wizardButtons() const { return wizardFlags_; }
    void setFinishText(std::string text);
    // Presses a sheet button as the user would (Back, Next, Finish, OK, Cancel, Apply, Help).
    void pressButton(unsigned buttonId);
    Window* button(unsigned buttonId) const { return item(buttonId); }
    TabControl* tabs() const;
    void setTabText(int index, std::string text);
    std::string tabText(int index) const;
    void setTitle(std::string title) { setText(title); }

    // A page marked changed enables Apply.
    void pageChanged(PropertyPage& page, bool changed);

  protected:
    virtual bool onInitDialog();  // creates and activates the start page
    LResult defaultProc(Message& m) override;
    bool onCommandMessage(WParam w, LParam l) override;
    bool onNotifyMessage(WParam w, LParam l, LResult& result) override;
    bool preTranslateMessage(Message& m) override;
    void eraseBackground(DeviceContext& dc) override;

  private:
    bool createSheet(Window* parent, bool visible);
    bool activate(int index, int direction);
    bool leaveActive();
    LResult notifyPage(PropertyPage& page, int code);
    bool createPage(PropertyPage& page);
    void goNext();
    void goBack();
    void step(int code, int direction);
    int indexOfTemplate(unsigned templateId) const;
    void finish();
    void cancel();
    bool apply(bool close);
    void layoutButtons();
    // Makes the tab control as high as its rows of tabs and the sheet as much higher or lower,
    // with the pages below the tabs; `centre` keeps the sheet centred where it was.
    void fitTabRows(bool centre);

    std::string caption_{};
    Window* sheetParent_ = nullptr;
    int startPage_ = 0;
    std::vector<PropertyPage*> pages_{};
    bool wizard_ = false;
    bool hasApply_ = true;
    bool hasHelp_ = false;
    unsigned wizardFlags_ = wizard::Back | wizard::Next;
    int active_ = -1;
    bool modal_ = false;
    bool running_ = false;
    LResult result_ = 0;
    Size pageSize_{};
};

// ---- forms ----

// A form: a dialog whose controls are addressed by name and whose events bind to names.
class Form : public Dialog {
  public:
    explicit Form(DialogTemplate dialogTemplate, Window* parent = nullptr);

    Window* control(std::string_view name) const;
    template <class T>
    T* control(std::string_view name) const {
        return dynamic_cast<T*>(control(name));
    }
    // Events: clicks of buttons and labels, list selection changes, timers.
    void onClick(std::string name, std::function<void()> handler);
    void onChange(std::string name, std::function<void()> handler);
    void onTimer(std::string name, std::function<void()> handler);
    void setTimerEnabled(std::string_view name, bool on);
    void setTimerInterval(std::string_view name, int milliseconds);

    // Loads the form (modeless, shown) or shows it modally; unload destroys it.
    bool load(Window* parent = nullptr);
    LResult showModal();
    void unload();
    bool isLoaded() const { return exists(); }

  protected:
    virtual void onLoad() {}
    virtual void onUnload() {}
    bool onInitDialog() override;
    LResult defaultProc(Message& m) override;

  private:
    struct TimerInfo {
        unsigned id = 0;
        int interval = 0;
        bool enabled = true;
    };
    const ControlTemplate* find(std::string_view name) const;
    void startTimer(TimerInfo& t);
    std::map<std::string, TimerInfo, std::less<>> timers_;
    std::map<std::string, std::function<void()>, std::less<>> timerHandlers_;
};

}  // namespace platform::ui
