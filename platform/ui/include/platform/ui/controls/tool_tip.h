// Tool tips: tools over rectangles of windows, with the tip that shows over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kToolTip = "tooltips_class32";
}  // namespace classname

// Relayed mouse messages decide which tip shows.
class ToolTip : public Window {
  public:
    struct Tool {
        WindowHandle window;
        unsigned id = 0;
        Rect rect;
        std::string text;
    };
    ToolTip();
    // Creates the tip window for an owner (a top-level window of its own).
    bool createFor(Window* owner, std::uint32_t styleBits = 0);
    bool addTool(Tool tool);
    bool updateTipText(WindowHandle window, unsigned toolId, std::string text);
    bool setToolRect(WindowHandle window, unsigned toolId, const Rect& rect);
    const Tool* tool(WindowHandle window, unsigned toolId) const;
    void activate(bool on);
    bool isActive() const { return active_; }
    void setMaxTipWidth(int width) { maxWidth_ = width; }
    int maxTipWidth() const { return maxWidth_; }
    void setTipBackground(Color c) { background_ = c; }
    void setTipTextColor(Color c) { textColor_ = c; }
    Color tipBackground() const { return background_; }
    Color tipTextColor() const { return textColor_; }
    // Mouse messages of tool windows pass through here.
    void relayEvent(const Message& m);
    int relayedCount() const { return relayed_; }
    // The tool whose tip shows, or null.
    const Tool* shownTool() const;

  private:
    std::vector<Tool> tools_{};
    bool active_ = true;
    int maxWidth_ = -1;
    Color background_ = rgb(255, 255, 225);
    Color textColor_ = rgb(0, 0, 0);
    int relayed_ = 0;
    int shown_ = -1;
};

}  // namespace platform::ui
