// A static text turned into a web link: coloured, underlined, with a hand cursor and a tool
// tip showing the address; a click or the space key opens the address in the browser.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tool_tip.h"

namespace linktuner {

class CHyperLink : public platform::ui::Static {
  public:
    // Style bits.
    static constexpr unsigned kUnderline = 0x01;
    static constexpr unsigned kRedOnHover = 0x02;
    static constexpr unsigned kSizeToText = 0x04;
    static constexpr unsigned kOpenOnPress = 0x08;
    static constexpr unsigned kFocusOnClick = 0x10;
    static constexpr unsigned kNoHandCursor = 0x20;
    static constexpr unsigned kNoActiveColour = 0x40;

    static constexpr platform::ui::Color kLinkColour = platform::ui::rgb(0, 0, 255);
    static constexpr platform::ui::Color kVisitedColour = platform::ui::rgb(128, 0, 128);
    static constexpr platform::ui::Color kActiveColour = platform::ui::rgb(0, 128, 128);
    static constexpr platform::ui::Color kHoverColour = platform::ui::rgb(255, 0, 0);
    static constexpr platform::ui::Color kBackgroundColour = platform::ui::rgb(148, 148, 148);

    CHyperLink();
    ~CHyperLink() override;

    void SetURL(std::string url);
    const std::string& GetURL() const { return url_; }
    bool ModifyLinkStyle(unsigned remove, unsigned add, bool redraw = true);
    unsigned GetLinkStyle() const { return style_; }
    void SetFont(const platform::ui::Font& font);

    bool isActive() const { return active_ != 0; }
    bool IsOver() const { return over_ != 0; }
    bool IsVisited() const { return visited_ != 0; }
    // The colour the next paint uses.
    platform::ui::Color TextColour() const;
    const platform::ui::ToolTip& ToolTip() const { return toolTip_; }
    // Cursor 106 of winhlp32.exe in the Windows folder, shared by all links.
    const platform::ui::Cursor& HandCursor() const { return handCursor_; }

    // Looks up the command of the .htm file type (the registry's answer), for the fallback
    // when the shell cannot open the address; empty when the type is not registered.
    static void SetHtmlCommandSource(std::function<std::optional<std::string>()> source);
    // The command the fallback runs: the type's command cut at "%1" (quoted or not), a blank
    // and the address.
    static std::string BuildHtmlCommand(const std::string& typeCommand, const std::string& url);

  protected:
    void onAttach() override;
    platform::ui::LResult defaultProc(platform::ui::Message& m) override;
    bool preTranslateMessage(platform::ui::Message& m) override;

  private:
    void Open();
    void resize();
    void UseLinkFont();
    platform::ui::Font LinkFontFrom(const platform::ui::Font& base) const;

    int active_ = 0;
    int over_ = 0;
    int visited_ = 0;
    unsigned style_ = kUnderline | kSizeToText | kFocusOnClick;
    std::string url_;
    platform::ui::Font linkFont_;
    platform::ui::ToolTip toolTip_;
    platform::ui::Cursor handCursor_;
};

}  // namespace linktuner
