// The library's one class: connects to the browser's events when it gets its site and
// disconnects when the browser quits.
#pragma once

#include <cstdint>

#include "adsentrybho/adsentrybho.h"
#include "platform/com_dispatch.h"
#include "platform/webhost.h"

namespace adsentrybho {

namespace webhost = platform::webhost;

// The class's dual interface: automation without members of its own; it also receives the
// browser's events.
struct IDoredoRivi : com::Dispatch {
    static constexpr com::Guid iid = kInterfaceId;
    using Base = com::Dispatch;
};

class CDoredoRiviObj : public com::Implements<webhost::ObjectWithSite, IDoredoRivi> {
  public:
    CDoredoRiviObj();
    ~CDoredoRiviObj() override;

    com::HResult setSite(com::Unknown* site) override;
    com::HResult getSite(const com::Guid& iid, void** site) override;

    com::HResult typeInfoCount(std::uint32_t* count) override;
    com::HResult typeInfo(std::uint32_t index, com::Unknown** info) override;
    com::HResult idsOfNames(const char16_t* const* names, std::uint32_t count,
                            com::DispId* ids) override;
    // The browser's events: the quit events disconnect the object; others are ignored.
    com::HResult invoke(com::DispId id, std::uint16_t kind, com::DispParams* params,
                        com::Variant* result, com::ExceptionInfo* exception,
                        std::uint32_t* argError) override;

  private:
    com::Ptr<webhost::ConnectionPoint> EventPoint() const;

    com::Ptr<com::Unknown> m_spUnkSite;
    com::Ptr<webhost::WebBrowser> m_spWebBrowser2;
    std::uint32_t m_dwCookie = 0;
};

}  // namespace adsentrybho
