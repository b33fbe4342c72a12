#include "veilproxy/options_file.h"

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "veilproxy/archive.h"

namespace veilproxy {

namespace {

// No real options file comes near this; a larger one is refused rather than read.
constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;
// The fewest bytes a site record takes: nine 32-bit fields and an empty name's prefix.
constexpr std::size_t kMinSiteBytes = 9 * 4 + 1;

}  // namespace

std::string EncodeOptions(const COptions& options, const std::vector<SiteRecord>& sites) {
    Archive archive;
    for (int value : {options.InternetExplorer, options.Netscape, options.Opera,
                      options.TempInternetFiles, options.History, options.RecentDocs,
                      options.OfficeRecent, options.RecycleBin, options.Cookies}) {
        archive.WriteInt(value);
    }
    archive.WriteString(options.language);
    archive.WriteInt(options.defaults.BlockPopups);
    archive.WriteInt(options.defaults.RouteViaHub);
    archive.WriteInt(options.defaults.BlockImages);
    archive.WriteInt(options.defaults.DropCookies);
    archive.WriteInt(static_cast<std::int32_t>(sites.size()));
    for (const SiteRecord& site : sites) {
        archive.WriteInt(site.hidden);
        archive.WriteString(site.site);
        archive.WriteDword(site.lastAccess);
        for (int value : {site.hits, site.followsDefaults, site.RouteViaHub, site.BlockWholeSite,
                          site.BlockImages, site.BlockPopups, site.BlockUserInfo}) {
            archive.WriteInt(value);
        }
    }
    return archive.Bytes();
}

bool DecodeOptions(std::string_view bytes, COptions& options, std::vector<SiteRecord>& sites,
                   std::string& error) {
    try {
        Archive archive(std::string(bytes), {});
        COptions read;
        for (int* value : {&read.InternetExplorer, &read.Netscape, &read.Opera,
                           &read.TempInternetFiles, &read.History, &read.RecentDocs,
                           &read.OfficeRecent, &read.RecycleBin, &read.Cookies}) {
            *value = archive.ReadInt();
        }
        read.language = archive.ReadString();
        read.defaults.BlockPopups = archive.ReadInt();
        read.defaults.RouteViaHub = archive.ReadInt();
        read.defaults.BlockImages = archive.ReadInt();
        const int userInfo = archive.ReadInt();
        read.defaults.DropCookies = read.defaults.DropCrossSiteReferer =
            read.defaults.DropUserAgent = userInfo;
        const std::int32_t count = archive.ReadInt();
        if (count < 0 || static_cast<std::size_t>(count) > bytes.size() / kMinSiteBytes) {
            error = "the number of sites (" + std::to_string(count) +
                    ") does not fit the size of the file";
            return false;
        }
        std::vector<SiteRecord> records;
        records.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            SiteRecord site;
            site.hidden = archive.ReadInt();
            site.site = archive.ReadString();
            site.lastAccess = archive.ReadDword();
            for (int* value : {&site.hits, &site.followsDefaults, &site.RouteViaHub,
                               &site.BlockWholeSite, &site.BlockImages, &site.BlockPopups,
                               &site.BlockUserInfo}) {
                *value = archive.ReadInt();
            }
            records.push_back(std::move(site));
        }
        if (!archive.AtEnd()) {
            error = "bytes follow the last site";
            return false;
        }
        options = std::move(read);
        sites = std::move(records);
        return true;
    } catch (const ArchiveError& e) {
        error = e.what();
        return false;
    }
}

LoadResult LoadOptions(const std::string& file, COptions& options, CSiteList& sites) {
    LoadResult result;
    auto host = platform::machine::current().toHost(file);
    std::string bytes;
    std::error_code ioError;
    if (!host || !platform::readFile(*host, bytes, ioError)) {
        return result;
    }
    std::string reason;
    std::vector<SiteRecord> records;
    if (bytes.size() > kMaxFileBytes) {
        reason = "the file is larger than any options file";
    } else if (DecodeOptions(bytes, options, records, reason)) {
        for (SiteRecord& record : records) {
            sites.Append(std::move(record));
        }
        result.status = LoadStatus::Loaded;
        return result;
    }
    result.status = LoadStatus::Damaged;
    result.error = "The options file " + file + " is damaged (" + reason +
                   "); the default options are used.";
    return result;
}

std::string SaveOptions(const std::string& file, const COptions& options, const CSiteList& sites) {
    std::vector<SiteRecord> records;
    records.reserve(sites.Size());
    for (const auto& record : sites.Records()) {
        records.push_back(*record);
    }
    auto host = platform::machine::current().toHost(file);
    if (!host) {
        return "The options could not be saved to " + file + ": the path is not usable.";
    }
    if (std::error_code error = platform::replaceFile(*host, EncodeOptions(options, records))) {
        return "The options could not be saved to " + file + ": " + error.message() + ".";
    }
    return {};
}

}  // namespace veilproxy
