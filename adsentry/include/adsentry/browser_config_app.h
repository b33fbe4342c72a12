// What the browser proxy configuration needs of the application object it is built into:
// the popup blocker's, or its uninstall helper's.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "adsentry/browser_state.h"

namespace platform::ui {
class Window;
}

namespace adsentry {

class CProxyConfigApp {
  public:
    virtual ~CProxyConfigApp() = default;

    // The nine flags the configuration keeps up to date.
    virtual BrowserProxyState& ProxyState() = 0;
    // A language text by key, "#" turned into a line break.
    virtual std::string GetLangString(std::string_view key, std::string_view defaultText) const = 0;
    // The title of the error boxes of set and reset.
    virtual std::string ProxyErrorTitle() const = 0;
    // A message box owned by `owner` (none: no owner); returns the button chosen.
    virtual int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                            platform::ui::Window* owner = nullptr) = 0;
    // The uninstall helper's build: no wizard, and the resets leave some flags as they are.
    virtual bool IsUninstallHelper() const { return false; }

    // Shows a failure of set or reset: the language text of `key` (English `defaultText`)
    // with the error icon, titled with ProxyErrorTitle(), without an owner.
    void ShowProxyError(std::string_view key, std::string_view defaultText);
    void ShowProxyError(const std::string& text);
};

// Writes one configured flag's registry copy under kProxySettingKey (creating the key); the
// flag in memory follows only when the copy was written. False when it could not be.
bool WriteConfiguredFlag(std::string_view valueName, int value, int& flag);

// A message text with the first occurrence of each placeholder ("%s", or "%s1" and "%s2")
// replaced by its value; the values are not searched again, and every other character stays
// as it stands.
struct Placeholder {
    std::string_view name;
    std::string_view value;
};
std::string FillMessage(std::string_view text, std::initializer_list<Placeholder> values);

}  // namespace adsentry
