// The Sites page: every site the proxy has seen, with its hits, last access and a summary of
// its blocking options; the blocking-options dialog of one site; hiding, showing and
// removing sites.
#pragma once

#include <array>
#include <string>

#include "veilproxy/shadedlist.h"
#include "veilproxy/site_list.h"
#include "veilproxy/skin.h"
#include "veilproxy/surfer_context.h"
#include "veilproxy/surfer_list_page.h"

namespace veilproxy {

// The summary of a site's options: "Default.", "The whole site.", "Images-IP.", "Nothing.".
std::string SiteSummary(const SiteRecord& site);

class CBlockingOptionsDlg : public CDialogSkin1 {
  public:
    explicit CBlockingOptionsDlg(ui::Window* parent = nullptr);

    int m_followsDefaults = 1;
    int m_wholeSite = 0;
    int m_hub = 0;
    int m_popups = 0;
    int m_images = 0;
    int m_userInfo = 0;

  protected:
    bool onInitDialog() override;

  private:
    void ApplyEnablingRule();
    std::array<CSkinButton, 2> buttons_;
};

class CSitesPage : public CSurferListPage {
  public:
    static constexpr unsigned kRefreshTimer = 9500;

    explicit CSitesPage(CSurferContext& context);
    void Refresh() override;

  private:
    void Relocalise() override;
    void Sort() override;
    // The selected row's record and its index; null without a selection.
    SiteRecord* Selected(std::size_t& index);
    void BlockingOptions();
    void Hide();
    void Delete();
    // Changes made: the list redraws at once.
    void Changed();

    std::array<CSkinButton, 5> buttons_;
    static bool sAscending_;
};

}  // namespace veilproxy
