// The web browser as a host of helper objects.
//
// A browser creates every class registered under its helper-objects key (HKEY_LOCAL_MACHINE
// kHelperObjectsKey, one subkey named after each class identifier), gives each object a site
// through ObjectWithSite::setSite (the browser object itself, which answers WebBrowser and
// ConnectionPointContainer), and takes the site back before it releases them. A helper object
// that wants the browser's events connects a sink (a com::Dispatch) to the connection point of
// kBrowserEvents; the browser calls it by dispatch identifier, without arguments for the quit
// events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/com_dispatch.h"

namespace platform::webhost {

namespace com = platform::com;

// An object that a host gives a site.
struct ObjectWithSite : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
    using Base = com::Unknown;

    // Gives the object its site; null takes it back.
    virtual com::HResult setSite(com::Unknown* site) = 0;
    // The site's interface `iid`; fails when the object has no site.
    virtual com::HResult getSite(const com::Guid& iid, void** site) = 0;
};

// The browser, as its helper objects see it.
struct WebBrowser : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
    using Base = com::Unknown;

    // The address of the page shown.
    virtual com::HResult locationUrl(com::AutoString* url) = 0;
    // Asks the browser to close.
    virtual com::HResult quit() = 0;
};

// Where an event sink is connected to an event source.
struct ConnectionPoint : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    using Base = com::Unknown;

    // The event interface of the connection point.
    virtual com::HResult connectionInterface(com::Guid* iid) = 0;
    // Connects `sink` (it must answer com::Dispatch); the cookie names the connection.
    virtual com::HResult advise(com::Unknown* sink, std::uint32_t* cookie) = 0;
    virtual com::HResult unadvise(std::uint32_t cookie) = 0;
};

struct ConnectionPointContainer : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    using Base = com::Unknown;

    virtual com::HResult findConnectionPoint(const com::Guid& iid, ConnectionPoint** point) = 0;
};

// The browser's event interface and the dispatch identifiers of its quit events.
inline constexpr com::Guid kBrowserEvents = com::makeGuid("{34A715A0-6587-11D0-924A-0020AFC7AC4D}");
namespace event {
inline constexpr com::DispId kQuit = 103;
inline constexpr com::DispId kOnQuit = 253;
}  // namespace event

// Results of connection points.
namespace hr {
inline constexpr com::HResult kNoConnection = com::makeResult(0x80040200u);
inline constexpr com::HResult kCannotConnect = com::makeResult(0x80040202u);
}  // namespace hr

// A browser object for hosts: the site of its helper objects, and the source of its events.
class Browser : public com::Implements<WebBrowser, ConnectionPointContainer> {
  public:
    explicit Browser(std::string url = "about:blank");
    ~Browser() override;

    com::HResult locationUrl(com::AutoString* url) override;
    com::HResult quit() override;
    com::HResult findConnectionPoint(const com::Guid& iid, ConnectionPoint** point) override;

    // Calls every connected sink with event::onQuit, as a closing browser does.
    void fireQuit();
    // The sinks connected now.
    std::size_t connectionCount() const;
    // quit() was asked for.
    bool quitRequested() const { return quitRequested_; }

  private:
    class Events;
    std::string url_;
    com::Ptr<Events> events_;
    bool quitRequested_ = false;
};

// HKEY_LOCAL_MACHINE's key of the browser's helper objects.
inline constexpr std::string_view kHelperObjectsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

// One registered helper object and what became of it: the object with its site given, or the
// reason it could not be made (a library that refused the process gives
// com::hr::dllInitFailed).
struct HelperObject {
    std::string classId;
    com::HResult result = com::hr::kOk;
    com::Ptr<ObjectWithSite> object;
};

// Creates every registered helper object and gives each `site`.
std::vector<HelperObject> loadHelperObjects(com::Unknown* site);
// Takes the site back from each object and releases it.
void releaseHelperObjects(std::vector<HelperObject>& helpers);

}  // namespace platform::webhost
