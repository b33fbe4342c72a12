// Property sheets and wizards, with pages created when first shown.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

class ResourceModule;
class TabControl;

class PropertySheet;

// Notifications a sheet sends to its pages (msg::Notify codes).
namespace psn {
constexpr int kSetActive = -200;
constexpr int kKillActive = -201;
constexpr int kApply = -202;
constexpr int kReset = -203;
constexpr int kHelp = -205;
constexpr int kWizardBack = -206;
constexpr int kWizardNext = -207;
constexpr int kWizardFinish = -208;
constexpr int kQueryCancel = -209;
}  // namespace psn

// Wizard button flags.
namespace wizard {
constexpr unsigned kBack = 0x1;
constexpr unsigned kNext = 0x2;
constexpr unsigned kFinish = 0x4;
constexpr unsigned kDisabledFinish = 0x8;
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
    unsigned wizardFlags_ = wizard::kBack | wizard::kNext;
    int active_ = -1;
    bool modal_ = false;
    bool running_ = false;
    LResult result_ = 0;
    Size pageSize_{};
};

}  // namespace platform::ui
