// The zone page: five ActiveX policies of Internet Explorer for the security zone chosen in
// its list, read from the registry when the zone is shown and written by Apply.
#pragma once

#include <array>

#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/sheet.h"

namespace adsentry {

class CAdsentryApp;

// The radio buttons of one policy: Enable, Disable, Prompt, and Administrator Approved (0
// for the policies without it).
struct PolicyRadios {
    unsigned enable;
    unsigned disable;
    unsigned prompt;
    unsigned approved;
};

// The groups in the order of kZonePolicies: 1001, 1004, 1201, 1405, 1200.
inline constexpr std::array<PolicyRadios, 5> kPolicyRadios = {{
    {1024, 1025, 1026, 0},
    {1030, 1031, 1032, 0},
    {1033, 1034, 1035, 0},
    {1036, 1037, 1038, 0},
    {1043, 1044, 1045, 1046},
}};

class CActiveXPage : public platform::ui::PropertyPage {
  public:
    explicit CActiveXPage(CAdsentryApp& app);

    bool IsCreated() const { return m_created; }
    // The zone shown, 1 to 4.
    int SelectedZone() const;
    // Shows the policies of the selected zone as the registry holds them.
    void ShowZoneValues();
    // Writes the checked policies to the selected zone's key.
    void ApplyZoneValues();
    // Selects the first zone and shows it again (the main window's Cancel).
    void ShowFirstZone();
    bool IsNoteShown() const;

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;

  private:
    void SetCaptions();

    CAdsentryApp& m_app;
    platform::ui::ImageCombo m_zoneList;
    platform::ui::ImageList m_zoneIcons{16, 16};
    bool m_created = false;
    bool m_noteShown = true;
};

}  // namespace adsentry
