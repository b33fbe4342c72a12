// Options.opt: the anonymous surfer's persistent state in one file of fixed binary layout,
// in the program folder: the browsers it configures, the Wipe page's choices, the language,
// the default blocking options and the whole site list. All numbers are little endian; a
// text is a length prefix (one byte below 255; else 0xFF and 16 bits below 0xFFFE; else
// 0xFF, 0xFFFF and 32 bits) and its bytes:
//
//   int  Internet Explorer, Netscape, Opera flags
//   int  TempInternetFiles, History, RecentDocs, OfficeRecent, RecycleBin, Cookies
//   text language name
//   int  default BlockPopups, RouteViaHub, BlockImages, user-info choice
//   int  number of sites N, then N sites:
//        int hidden, text site, uint32 last access, int hits, int follows defaults,
//        int RouteViaHub, BlockWholeSite, BlockImages, BlockPopups, BlockUserInfo
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "veilproxy/site_list.h"

namespace veilproxy {

// What the file holds besides the sites; the start values are those of a missing file.
struct COptions {
    // 1: the program sets and resets that browser's proxy.
    int InternetExplorer = 1;
    int Netscape = 1;
    int Opera = 1;
    // The Wipe page's choices.
    int TempInternetFiles = 0;
    int History = 0;
    int RecentDocs = 0;
    int OfficeRecent = 0;
    int RecycleBin = 0;
    int Cookies = 0;
    std::string language = "English";
    // The user-info choice is stored once and held in all three of its copies.
    DefaultSitePolicy defaults;

    bool operator==(const COptions&) const = default;
};

// The file's bytes.
std::string EncodeOptions(const COptions& options, const std::vector<SiteRecord>& sites);
// Reads the file's bytes; false (with the reason in `error`) for bytes that are not a whole
// options file (cut short, a count or length beyond the bytes there are, bytes left over),
// and then `options` and `sites` are left as they were.
bool DecodeOptions(std::string_view bytes, COptions& options, std::vector<SiteRecord>& sites,
                   std::string& error);

enum class LoadStatus { Loaded, Missing, Damaged };
struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    // For a damaged file: what is wrong with it, naming the file.
    std::string error;
};

// Reads the file (system syntax) into `options` and appends its sites to `sites`. A missing
// file, or a damaged one, changes nothing.
LoadResult LoadOptions(const std::string& file, COptions& options, CSiteList& sites);
// Writes the file anew and replaces the old one at once, so a failure or a crash part-way
// leaves the old file whole. The error says why it could not be saved, naming the file.
std::string SaveOptions(const std::string& file, const COptions& options, const CSiteList& sites);

}  // namespace veilproxy
