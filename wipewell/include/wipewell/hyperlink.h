// A static text of the About box turned into a web link.
#pragma once

#include <string>

#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tool_tip.h"

namespace wipewell {

// Message sent to the parent instead of opening the address when the notify-parent flag is
// set: wParam the control's id, lParam 0.
constexpr platform::ui::MessageId WM_LINK_CLICKED = 1125;

class CHyperlinkStatic : public platform::ui::Static {
  public:
    static constexpr unsigned kToolId = 1001;
    static constexpr platform::ui::Color kHoverColour = platform::ui::rgb(255, 0, 0);
    static constexpr platform::ui::Color kNormalColour = platform::ui::rgb(0, 0, 255);
    static constexpr platform::ui::Color kVisitedColour = platform::ui::rgb(5, 34, 143);

    CHyperlinkStatic();

    void SetAddress(std::string address) { address_ = std::move(address); }
    const std::string& Address() const { return address_; }
    void EnableToolTip(bool on) { toolTipEnabled_ = on; }
    void SetToolTipText(const std::string& text);
    void SetTipBkColour(platform::ui::Color c) { toolTip_.setTipBackground(c); }
    void SetTipTextColour(platform::ui::Color c) { toolTip_.setTipTextColor(c); }
    void SetVisitedColour(platform::ui::Color c) { visitedColour_ = c; }
    void SetNotifyParent(bool on) { notifyParent_ = on; }
    // Opens the address with the shell's open verb, minimised; true when the shell succeeded.
    bool OpenLink(const std::string& address);

    bool IsHovering() const { return hover_; }
    bool IsVisited() const { return visited_; }
    platform::ui::Color TextColour() const;
    const platform::ui::ToolTip& ToolTip() const { return toolTip_; }
    // Cursor 106 of Winhlp32.exe in the Windows folder, loaded when the control is attached.
    const platform::ui::Cursor& HandCursor() const { return handCursor_; }

  protected:
    void onAttach() override;
    platform::ui::LResult defaultProc(platform::ui::Message& m) override;
    bool preTranslateMessage(platform::ui::Message& m) override;

  private:
    platform::ui::Cursor handCursor_;
    bool notifyParent_ = false;
    bool hover_ = false;
    bool visited_ = false;
    bool toolTipEnabled_ = false;
    platform::ui::Font underlined_;
    platform::ui::ToolTip toolTip_;
    std::string address_;
    platform::ui::Color hoverColour_ = kHoverColour;
    platform::ui::Color normalColour_ = kNormalColour;
    platform::ui::Color visitedColour_ = kVisitedColour;
};

}  // namespace wipewell
