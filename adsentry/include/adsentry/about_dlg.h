// The About box: the program's version and copyright from its version information, and a
// button that opens the maker's web site in Internet Explorer.
#pragma once

#include "platform/ui/dialog.h"

namespace adsentry {

class CAdsentryApp;

class CAboutDlg : public platform::ui::Dialog {
  public:
    explicit CAboutDlg(CAdsentryApp& app, platform::ui::Window* parent = nullptr);

    // Controls 1047 and 1046 name a value of the version information by their text; a value
    // found and not empty replaces that text.
    void FillVersionFields();

  protected:
    bool onInitDialog() override;

  private:
    void SetCaptions();
    void OnWebSite();

    CAdsentryApp& m_app;
    platform::ui::Icon m_icon;
};

}  // namespace adsentry
