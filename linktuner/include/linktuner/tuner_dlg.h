// The tuner's main window: the introduction, the language list, Set Connection Settings
// (the tuning wizard) and Reset Connection Settings; and the About box.
#pragma once

#include "linktuner/hyperlink.h"
#include "linktuner/skin.h"
#include "linktuner/tuner_app.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/dialog.h"

namespace linktuner {

// The maker's web site, named by the link of the main window.
inline constexpr const char* kMakerSite = "http://www.quorvane.example/";

class CTunerDlg : public platform::ui::Dialog {
  public:
    explicit CTunerDlg(CTunerApp& app, platform::ui::Window* parent = nullptr);
    ~CTunerDlg() override;

    // The skin control (1028), through which the tuner's other windows are skinned.
    CSkin& Skin() { return m_skin; }
    // Puts the registry back to the backup and tells the user how that went.
    void ResetToOriginalSettings();
    // Enables Reset Connection Settings exactly while a backup exists.
    void UpdateResetButton();

  protected:
    bool onInitDialog() override;
    // Runs the tuning wizard modally. The wizard makes a new backup when it opens.
    virtual void RunTuningWizard();

  private:
    void FillLanguageList();
    void SetTexts();
    void SkinWindow();
    void OnSetSettings();
    void OnResetSettings();
    void OnLanguageChange();
    void OnAbout();

    CTunerApp& m_app;
    CSkin m_skin;
    CHyperLink m_link;
    platform::ui::ImageCombo m_languages;
    platform::ui::ImageList m_flags{16, 16};
    platform::ui::Icon m_icon;
};

class CTunerAboutDlg : public platform::ui::Dialog {
  public:
    explicit CTunerAboutDlg(CTunerApp& app, platform::ui::Window* parent = nullptr);

    // Static controls 1000 and 1001 name a value of the program's version information by
    // their template text; a value found and not empty replaces that text.
    void FillVersionFields();

  protected:
    bool onInitDialog() override;

  private:
    CTunerApp& m_app;
    CSkin m_skin;
    platform::ui::Icon m_icon;
};

// Declares the dialogs, strings and icon of the tuner in the program's resources
// (idempotent). The icon is read from the resources' image folder.
void RegisterTunerResources();

// A value of the program's version information ("FileVersion", "LegalCopyright", ...);
// empty when there is none.
std::string VersionValue(std::string_view name);

}  // namespace linktuner
