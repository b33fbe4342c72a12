// The shredder's About box: title, version and copyright of the running program, its icon
// and a link to the maker's web site.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui_dialog.h"
#include "wipewell/hyperlink.h"

namespace wipewell {

class CShredderApp;

// The maker's web address the box shows and opens (a setting of the build).
inline constexpr std::string_view kMakerWebAddress = "http://www.quorvane.example";

// Dialog 130 as the program declares it.
platform::ui::DialogTemplate AboutBoxTemplate();

// A string of the program's version information (block 040904b0); empty when it has none.
std::string ProgramVersionString(std::string_view name);

class CAboutBox : public platform::ui::Dialog {
  public:
    explicit CAboutBox(CShredderApp& app, platform::ui::Window* parent = nullptr);

    CHyperlinkStatic m_Link;

  protected:
    bool onInitDialog() override;

  private:
    void FillVersionFields();
    platform::ui::Icon m_hIcon;  // shown by control 1057
    CShredderApp& app_;
};

}  // namespace wipewell
