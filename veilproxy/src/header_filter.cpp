#include "veilproxy/header_filter.h"

#include <algorithm>

#include "veilproxy/file_utils.h"

namespace veilproxy {

std::string RefererDomain(std::string_view host) {
    if (std::count(host.begin(), host.end(), '.') >= 2) {
        return std::string(host.substr(host.find('.')));
    }
    return std::string(host);
}

std::vector<std::string> RemoveCrossSiteReferer(std::vector<std::string>& lines,
                                                std::string_view host) {
    const std::string domain = RefererDomain(host);
    std::vector<std::string> removed;
    std::vector<std::string> kept;
    for (auto& line : lines) {
        const bool referer =
            StartsWithNoCase("Referer:", line) || StartsWithNoCase("Referrer:", line);
        if (referer && line.find(domain) == std::string::npos) {
            removed.push_back(std::move(line));
        } else {
            kept.push_back(std::move(line));
        }
    }
    lines = std::move(kept);
    return removed;
}

bool RemoveUserInfoLines(std::vector<std::string>& lines, const SitePolicy& policy) {
    const auto before = lines.size();
    std::erase_if(lines, [&policy](const std::string& line) {
        return (policy.DropCookies != 0 && StartsWithNoCase("cookie:", line)) ||
               (policy.DropUserAgent != 0 && StartsWithNoCase("User-Agent:", line));
    });
    return lines.size() != before;
}

void RenameDocumentReferrer(std::string& body, const proxyengine::TagScan& tags,
                            proxyengine::ContentClass contentClass) {
    static constexpr std::string_view kName = "document.referrer";
    if (body.size() < 2) {
        return;
    }
    const std::string_view searched(body.data(), body.size() - 1);
    for (std::size_t at = searched.find(kName); at != std::string_view::npos;
         at = searched.find(kName, at + 1)) {
        if (tags.IsInsideScript(at, contentClass)) {
            body[at + 9] = 'R';
        }
    }
}

}  // namespace veilproxy
