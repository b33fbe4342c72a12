// The Options page: the default blocking options of sites that follow the defaults, the
// browsers pointed at the proxy, the hub reselection and the outside updater.
#pragma once

#include <array>

#include "veilproxy/skin.h"
#include "veilproxy/surfer_page.h"
#include "veilproxy/surfer_context.h"

namespace veilproxy {

class CSettingsPage : public CSurferPage {
  public:
    explicit CSettingsPage(CSurferContext& context);
    // "<folder of the program>\Update\Update.exe".
    std::string UpdaterPath() const;

  protected:
    bool onInitDialog() override;

  private:
    void Relocalise() override;
    void DefaultChanged(unsigned id);
    void BrowserChanged(unsigned id);
    void Reselect();
    void LiveUpdate();

    CSurferContext& context_;
    std::array<CSkinButton, 2> buttons_;
};

}  // namespace veilproxy
