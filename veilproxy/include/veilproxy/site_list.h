// The anonymous surfer's per-site options and counters, the defaults for sites that follow
// them, and the options of one request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veilproxy {

// One site, by the host name it was first requested with.
struct SiteRecord {
    // 1: not shown on the Sites page.
    int hidden = 0;
    std::string site;
    // Seconds since 1970 of the last request.
    std::uint32_t lastAccess = 0;
    int hits = 0;
    // 1: the DefaultSitePolicy applies instead of the five options below.
    int followsDefaults = 1;
    int RouteViaHub = 0;
    int BlockWholeSite = 0;
    int BlockImages = 0;
    int BlockPopups = 0;
    // Remove cookies, cross-site referrers and the user agent.
    int BlockUserInfo = 0;

    bool operator==(const SiteRecord&) const = default;
};

// The options of sites that follow the defaults; a whole site is never blocked by default.
struct DefaultSitePolicy {
    int RouteViaHub = 0;
    int BlockImages = 0;
    int BlockPopups = 0;
    int DropCookies = 0;
    int DropCrossSiteReferer = 0;
    int DropUserAgent = 0;

    bool operator==(const DefaultSitePolicy&) const = default;
};

// The options of one request.
struct SitePolicy {
    int RouteViaHub = 0;
    int BlockWholeSite = 0;
    int BlockImages = 0;
    int BlockPopups = 0;
    int DropCookies = 0;
    int DropCrossSiteReferer = 0;
    int DropUserAgent = 0;

    bool operator==(const SitePolicy&) const = default;
};

SitePolicy PolicyFromDefaults(const DefaultSitePolicy& defaults);
// The site's own options, or the defaults when it follows them.
SitePolicy PolicyFor(const SiteRecord& site, const DefaultSitePolicy& defaults);

// The sites in order of creation; grows by one record for each new host name.
class CSiteList {
  public:
    // The first site whose name begins with `host`, compared without case over the host's
    // length; null when none does.
    SiteRecord* FindByHost(std::string_view host);
    SiteRecord& Append(SiteRecord record);
    void Clear() { records_.clear(); }
    // Removes and destroys the record at `index` (nothing outside the list).
    void RemoveAt(std::size_t index);
    // Removes and destroys every record that `remove` picks.
    template <class Pred>
    void RemoveIf(Pred remove) {
        std::erase_if(records_, [&remove](const std::unique_ptr<SiteRecord>& r) {
            return remove(*r);
        });
    }
    std::size_t Size() const { return records_.size(); }
    const std::vector<std::unique_ptr<SiteRecord>>& Records() const { return records_; }

  private:
    std::vector<std::unique_ptr<SiteRecord>> records_;
};

}  // namespace veilproxy
