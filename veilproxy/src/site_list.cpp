/*
 * Works out the blocking rules for a site and keeps the site records. Nothing here locks, so
 * callers that share the list between threads must do so.
 */
#include "veilproxy/site_list.h"

#include "veilproxy/file_utils.h"

namespace veilproxy {

SitePolicy PolicyFromDefaults(const DefaultSitePolicy& defaults) {
    SitePolicy policy;
    policy.RouteViaHub = defaults.RouteViaHub;
    // The defaults cannot block a whole site; only a record of its own can.
    policy.BlockWholeSite = 0;
    policy.BlockImages = defaults.BlockImages;
    policy.BlockPopups = defaults.BlockPopups;
    policy.DropCookies = defaults.DropCookies;
    policy.DropCrossSiteReferer = defaults.DropCrossSiteReferer;
    policy.DropUserAgent = defaults.DropUserAgent;
    return policy;
}

SitePolicy PolicyFor(const SiteRecord& site, const DefaultSitePolicy& defaults) {
    if (site.followsDefaults != 0) {
        return PolicyFromDefaults(defaults);
    }
    SitePolicy policy;
    policy.RouteViaHub = site.RouteViaHub;
    policy.BlockWholeSite = site.BlockWholeSite;
    policy.BlockImages = site.BlockImages;
    policy.BlockPopups = site.BlockPopups;
    // One record flag drives three policy flags, which the defaults set separately.
    policy.DropCookies = policy.DropCrossSiteReferer = policy.DropUserAgent = site.BlockUserInfo;
    return policy;
}

SiteRecord* CSiteList::FindByHost(std::string_view host) {
    // The first match in list order wins, and the result is null when none matches.
    for (auto& record : records_) {
        if (StartsWithNoCase(host, record->site)) {
            return record.get();
        }
    }
    return nullptr;
}

SiteRecord& CSiteList::Append(SiteRecord record) {
    // Each record has its own allocation, so references to it survive growth of the vector until
    // it is removed.
    records_.push_back(std::make_unique<SiteRecord>(std::move(record)));
    return *records_.back();
}

void CSiteList::RemoveAt(std::size_t index) {
    if (index < records_.size()) {
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

}  // namespace veilproxy
