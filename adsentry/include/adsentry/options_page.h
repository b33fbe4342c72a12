// The Options page: start-up mode, language, alert sound, always on top, and what Cancel does.
// Every change goes into the in-memory settings at once; Apply persists them.
#pragma once

#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/sheet.h"

namespace adsentry {

class CAdsentryApp;

class COptionsPage : public platform::ui::PropertyPage {
  public:
    explicit COptionsPage(CAdsentryApp& app);

    void SetSheetWindow(platform::ui::WindowHandle sheet) { m_sheetWindow = sheet; }
    bool IsCreated() const { return m_created; }
    // The controls as the stored settings say (initialisation and the main window's Cancel).
    void ShowStoredState();
    void SetCaptions();

  protected:
    bool onInitDialog() override;

  private:
    void FillLanguageList();
    void FillSoundList();
    void EnableSoundControls();
    void OnStartupClicked();
    void OnTopMostClicked();
    void OnCloseToTrayClicked();
    void OnTestSound();
    void OnSoundChosen();
    void OnCustomSound();
    void OnLanguageChosen();

    CAdsentryApp& m_app;
    platform::ui::ImageCombo m_languages;
    platform::ui::ImageList m_flags{16, 16};
    platform::ui::ComboBox m_sounds;
    bool m_created = false;
    // The sound list holds an entry for a sound file outside the Sounds folder.
    bool m_customEntry = false;
    // The entry of the sound in use.
    int m_currentSound = -1;
    platform::ui::WindowHandle m_sheetWindow{};
};

}  // namespace adsentry
