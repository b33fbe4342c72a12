#include "doredo_rivi_obj.h"

#include "library.h"

namespace adsentrybho {

CDoredoRiviObj::CDoredoRiviObj() {
    g_lockCount.fetch_add(1);
}

CDoredoRiviObj::~CDoredoRiviObj() {
    g_lockCount.fetch_sub(1);
}

com::Ptr<webhost::ConnectionPoint> CDoredoRiviObj::EventPoint() const {
    com::Ptr<webhost::ConnectionPointContainer> container;
    com::Ptr<webhost::ConnectionPoint> point;
    if (com::succeeded(m_spWebBrowser2.query(container))) {
        container->findConnectionPoint(webhost::kBrowserEvents, point.put());
    }
    return point;
}

com::HResult CDoredoRiviObj::setSite(com::Unknown* site) {
    if (site == nullptr) {
        return com::hr::kOk;
    }
    m_spUnkSite = com::Ptr<com::Unknown>(site);
    if (com::failed(m_spUnkSite.query(m_spWebBrowser2))) {
        return com::hr::kOk;
    }
    if (com::Ptr<webhost::ConnectionPoint> point = EventPoint()) {
        point->advise(static_cast<IDoredoRivi*>(this), &m_dwCookie);
    }
    return com::hr::kOk;
}

com::HResult CDoredoRiviObj::getSite(const com::Guid& iid, void** site) {
    if (site == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *site = nullptr;
    if (!m_spUnkSite) {
        return com::hr::kFail;
    }
    return m_spUnkSite->queryInterface(iid, site);
}

com::HResult CDoredoRiviObj::typeInfoCount(std::uint32_t* count) {
    if (count == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *count = 0;
    return com::hr::kOk;
}

com::HResult CDoredoRiviObj::typeInfo(std::uint32_t, com::Unknown** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return com::hr::kNotImplemented;
}

com::HResult CDoredoRiviObj::idsOfNames(const char16_t* const*, std::uint32_t count,
                                        com::DispId* ids) {
    for (std::uint32_t i = 0; ids != nullptr && i < count; ++i) {
        ids[i] = com::dispid::kUnknown;
    }
    return com::hr::kUnknownName;
}

com::HResult CDoredoRiviObj::invoke(com::DispId id, std::uint16_t, com::DispParams* params,
                                    com::Variant*, com::ExceptionInfo*, std::uint32_t*) {
    if (params == nullptr) {
        return com::hr::kInvalidArgument;
    }
    if (id == webhost::event::kQuit || id == webhost::event::kOnQuit) {
        if (com::Ptr<webhost::ConnectionPoint> point = EventPoint()) {
            point->unadvise(m_dwCookie);
        }
    }
    return com::hr::kOk;
}

}  // namespace adsentrybho
