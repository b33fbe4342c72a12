// The dialog templates of the proxy settings wizard's pages.
#pragma once

#include "platform/ui/dialog_template.h"

namespace adsentry::wizard {

platform::ui::DialogTemplate BrowsersPageTemplate();
platform::ui::DialogTemplate ConnectionsPageTemplate();
platform::ui::DialogTemplate ProfilesPageTemplate();
platform::ui::DialogTemplate FinishPageTemplate();

}  // namespace adsentry::wizard
