// Dialogs from templates, modal and modeless.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kDialog = "#32770";
}  // namespace classname

class ResourceModule;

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
    // The next control after `from` in its group (wrapping) that can take the focus, as the
    // arrow keys move through a group; `from` itself when it is alone; null when it is no
    // control of this dialog.
    Window* nextGroupItem(Window* from, bool backwards = false) const;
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
    unsigned defaultId_ = id::kOk;
};

}  // namespace platform::ui
