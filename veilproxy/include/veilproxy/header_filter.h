// The removal of identifying request header lines, and the matching change in pages whose
// referrer was removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/body_filter.h"
#include "veilproxy/site_list.h"

namespace veilproxy {

// The part of a host that a same-site referrer must contain: from its first "." (included)
// when the host has at least two dots, else the whole host.
std::string RefererDomain(std::string_view host);

// Removes every "Referer:" or "Referrer:" line (any case) that does not contain the host's
// domain (exact case); the removed lines are returned in their order.
std::vector<std::string> RemoveCrossSiteReferer(std::vector<std::string>& lines,
                                                std::string_view host);

// Removes "cookie:" lines when the policy drops cookies and "User-Agent:" lines when it
// drops the user agent (any case); whether a line was removed.
bool RemoveUserInfoLines(std::vector<std::string>& lines, const SitePolicy& policy);

// In the body, excluding its last byte, every "document.referrer" inside a script becomes
// "document.Referrer", so the page's script reads nothing where the referrer was removed.
void RenameDocumentReferrer(std::string& body, const proxyengine::TagScan& tags,
                            proxyengine::ContentClass contentClass);

}  // namespace veilproxy
