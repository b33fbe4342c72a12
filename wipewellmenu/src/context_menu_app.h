// The library's application object: the shredder's program folder and language, read once
// when the library is loaded.
#pragma once

#include <string>

namespace wipewellmenu {

class CContextMenuApp {
  public:
    // Reads AppPath and Language from the shredder's settings; a Language that cannot be
    // read or is empty is "English". Without the settings key both stay empty.
    void InitInstance();

    std::string AppPath;
    std::string Language;
};

// The application object of this load of the library, initialised on first use.
CContextMenuApp& TheApp();

}  // namespace wipewellmenu
