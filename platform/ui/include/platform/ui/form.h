// Forms: dialogs whose controls are addressed by name and whose events bind to names.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

namespace platform::ui {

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
