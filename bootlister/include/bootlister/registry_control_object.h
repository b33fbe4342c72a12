// The registry control as an automation object, called by the dispatch identifiers of the
// control the main form hosts: the root key, key path, value name and value data
// properties, and the read, delete and write methods on the named value.
#pragma once

#include <span>
#include <string_view>

#include "bootlister/registry_control.h"
#include "platform/com.h"
#include "platform/com_dispatch.h"

namespace bootlister {

namespace registry_dispid {
inline constexpr platform::com::DispId kRootKey = 0x68030005;    // predefined key value
inline constexpr platform::com::DispId kKeyPath = 0x68030004;    // text
inline constexpr platform::com::DispId kValueName = 0x68030003;  // text
inline constexpr platform::com::DispId kValueData = 0x68030001;  // text
inline constexpr platform::com::DispId kRead = 0x60030009;       // returns the data as text
inline constexpr platform::com::DispId kRemove = 0x60030007;     // deletes the named value
inline constexpr platform::com::DispId kWrite = 0x6003000C;      // writes the value data
}  // namespace registry_dispid

class RegistryControlObject
    : public platform::com::AutomationObject<RegistryControlObject, platform::com::Dispatch> {
  public:
    // The source named in the errors the object raises.
    static constexpr std::u16string_view errorSource = u"Registry.Reg";
    static std::span<const platform::com::Member<RegistryControlObject>> members();

    // The control the object drives.
    RegistryControl& Control() { return control_; }

  private:
    RegistryControl control_;
};

}  // namespace bootlister
