// The Shred Options page: the overwrite algorithm for interactive shredding and new tasks,
// the user's own algorithms (new, edit, delete), the program's language and the outside
// updater. The page hosts the skin control that every other window of the program wears.
#pragma once

#include <string>

#include "platform/ui_controls.h"
#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

// Dialog 104 as the program declares it.
platform::ui::DialogTemplate OptionsPageTemplate();

class CMyPropertyPage1 : public platform::ui::PropertyPage {
  public:
    explicit CMyPropertyPage1(CShredderApp& app);
    ~CMyPropertyPage1() override;

    // Captions of the page's controls in the current language.
    void ApplyCaptions();

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    void onDetach() override;

  private:
    void OnAlgorithmSelected();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnLanguageSelected();
    void OnLiveUpdate();
    void FillLanguageList();
    void ShowDescription(int index);

    platform::ui::ImageList m_Flags{16, 16};
    CShredderApp& app_;
};

}  // namespace wipewell
