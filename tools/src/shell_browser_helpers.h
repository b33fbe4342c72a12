// The desktop shell's browser windows load the browser helper objects as the browser does.
#pragma once

#include <vector>

#include "platform/webhost.h"

namespace tools::hosts {

class ShellBrowserHelpers {
  public:
    // Loads the registered helper objects into the shell, its browser window their site.
    void Load();
    // Closes the browser window: its quit event, then the sites taken back.
    void Close();
    const std::vector<platform::webhost::HelperObject>& Helpers() const { return helpers_; }

  private:
    platform::com::Ptr<platform::webhost::Browser> window_;
    std::vector<platform::webhost::HelperObject> helpers_;
};

}  // namespace tools::hosts
