// The Events page: the requests the proxy forwarded, blocked or stripped, with their site
// and time; the event dialogs that show one event, with the request header before and after
// for removed header lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "veilproxy/event_list.h"
#include "veilproxy/shadedlist.h"
#include "veilproxy/skin.h"
#include "veilproxy/surfer_context.h"
#include "veilproxy/surfer_list_page.h"

namespace veilproxy {

// Site and request line of an event.
class CEventInfoDlg : public CDialogSkin1 {
  public:
    explicit CEventInfoDlg(const EventRecord& event, ui::Window* parent = nullptr,
                           unsigned templateId = 139);

  protected:
    bool onInitDialog() override;
    const EventRecord& event_;

  private:
    std::array<CSkinButton, 2> buttons_;
};

// Also the request header before and after its identifying lines were removed.
class CEventDetailsDlg : public CEventInfoDlg {
  public:
    explicit CEventDetailsDlg(const EventRecord& event, ui::Window* parent = nullptr);

  protected:
    bool onInitDialog() override;
};

class CEventsPage : public CSurferListPage {
  public:
    static constexpr unsigned kRefreshTimer = 9501;

    explicit CEventsPage(CSurferContext& context);
    void Refresh() override;

  protected:
    bool onInitDialog() override;

  private:
    void Relocalise() override;
    void Sort() override;
    void ClearAll();
    void Delete();
    void Information();
    void Rebuild();

    CSkinButton clear_;
    std::size_t shown_ = 0;
    std::uint64_t dropped_ = 0;
    static bool sAscending_;
};

}  // namespace veilproxy
