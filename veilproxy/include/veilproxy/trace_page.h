// The Trace page: what the browser's URL cache holds about the sites visited (history,
// cookies, cached files), grouped by site; opening a cached file, deleting one entry or every
// entry of a site.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "veilproxy/shadedlist.h"
#include "veilproxy/skin.h"
#include "veilproxy/surfer_page.h"
#include "veilproxy/url_cache.h"

namespace veilproxy {

struct TraceItem {
    CacheKind kind = CacheKind::File;
    std::string url;
    // Empty for history entries.
    std::string localFile;
};

struct TraceSite {
    // A host, possibly with a colon and a port.
    std::string name;
    std::vector<std::uint32_t> items;
};

// The site an entry belongs to and its trace item; nothing for entries the page does not
// list (a cookie without "@", history without "@http://", a file that is not "http://").
struct TraceEntry {
    std::string site;
    TraceItem item;
};
std::optional<TraceEntry> TraceEntryOf(const UrlCacheEntry& entry);

class CTracePage : public CSurferPage {
  public:
    CTracePage();
    void Refresh();
    CShadedListCtrl& Sites() { return sites_; }
    CShadedListCtrl& Entries() { return entries_; }
    const std::vector<std::unique_ptr<TraceItem>>& Items() const { return items_; }
    const std::vector<std::unique_ptr<TraceSite>>& SiteArray() const { return siteArray_; }

  protected:
    bool onInitDialog() override;

  private:
    void Relocalise() override;
    void SiteSelected();
    void SortEntries(int column);
    const TraceItem* SelectedItem() const;
    void Open();
    void Delete();
    void DeleteAll();

    CShadedListCtrl sites_;
    CShadedListCtrl entries_;
    CSkinButton refresh_;
    std::vector<std::unique_ptr<TraceItem>> items_;
    std::vector<std::unique_ptr<TraceSite>> siteArray_;
};

}  // namespace veilproxy
