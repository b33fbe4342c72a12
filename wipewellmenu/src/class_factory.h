// The class object of the handler's class: it makes CShredContextMenu objects.
#pragma once

#include <atomic>
#include <cstdint>

#include "live_objects.h"
#include "platform/com_server.h"

namespace wipewellmenu {

namespace com = platform::com;

class CShredMenuClassFactory final : public com::ClassFactory {
  public:
    CShredMenuClassFactory() = default;

    com::HResult queryInterface(const com::Guid& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    // Refuses aggregation; E_OUTOFMEMORY when no object can be made.
    com::HResult createInstance(com::Unknown* outer, const com::Guid& iid, void** object) override;
    // Does nothing: the live objects alone keep the library loaded.
    com::HResult lockServer(bool lock) override;

  private:
    ~CShredMenuClassFactory() = default;

    LiveObject m_Live;
    std::atomic<std::uint32_t> m_nRefs{1};
};

// What DllGetClassObject answers for `clsid`.
com::HResult GetClassObject(const com::Guid& clsid, const com::Guid& iid, void** object);

}  // namespace wipewellmenu
