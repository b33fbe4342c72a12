#include "shell_browser_helpers.h"

namespace tools::hosts {

namespace webhost = platform::webhost;

void ShellBrowserHelpers::Load() {
    window_ = platform::com::make<webhost::Browser>("file:///C:/");
    helpers_ = webhost::loadHelperObjects(static_cast<webhost::WebBrowser*>(window_.get()));
}

void ShellBrowserHelpers::Close() {
    if (window_) {
        window_->fireQuit();
    }
    webhost::releaseHelperObjects(helpers_);
    window_.reset();
}

}  // namespace tools::hosts
