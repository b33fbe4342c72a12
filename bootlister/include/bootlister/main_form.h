// The main form: the startup list with its row buttons, the language choice, the note that
// blinks, and the Edit, Profile, Apply and Help menus. The program lives from the form's load
// to its unload.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "bootlister/language.h"
#include "bootlister/startup_list.h"
#include "platform/skin_automation.h"
#include "platform/sync.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/form.h"

namespace bootlister {

class frmAbout;

// The program's title, also the title of every message box that names none.
inline constexpr std::string_view kAppTitle = "Quorvane DidadIr Edozido";

class frmMain : public platform::ui::Form {
  public:
    // `programFolder`: where the program, its skin, its Lang folder and its help lie.
    explicit frmMain(std::string programFolder);
    ~frmMain() override;

    LanguagePack& Language() { return language_; }
    StartupList& List() { return list_; }
    platform::ui::ListView& ListView() const;
    // Whether the form ended because another instance of the program runs.
    bool EndedAsSecondInstance() const { return secondInstance_; }
    // Whether the session was ended (log off or restart) after an Apply.
    bool EndedSession() const { return sessionEnded_; }

    // Fills the language combo from the Lang folder, selecting the current language; true
    // when at least one language file exists.
    bool FillLanguageCombo();
    // Sets every caption from the language file (empty where a key is missing) and keeps the
    // message texts.
    void ApplyCaptions();
    // Shows the list's rows again after they changed.
    void RefreshList();
    // Whether the Lang folder held a language file at start; the forms then take their
    // captions from the language pack.
    bool HasLanguageFiles() const { return languageFiles_; }
    // The message texts the captions kept: 410, 411 and 412.
    const std::string& MessageText(int key) const;

  protected:
    void onLoad() override;
    void onUnload() override;

  private:
    // Shows the rows again with the first one selected and the buttons set from it.
    void ShowListFromTop();
    void SetButtonsFromRow(int row);
    int SelectedRow() const;
    void SelectRow(int row);
    void OnDisable();
    void OnRemove();
    void OnReset();
    void OnAddTask();
    void OnBlink();
    void OnLanguageChosen();
    void Relist();

    // Menus.
    void BuildMenuBar();
    void OnEditFile(std::string_view fileName);
    void OnRegistry();
    void OnSaveProfile();
    void OnLoadProfile();
    void OnApply(int item);
    void OnHelpIndex();
    void OnUpdate();
    void OnAbout();
    void ShowProblem(const std::string& text);

    LanguagePack language_;
    StartupList list_;
    platform::skin::SkinAutomation skin_;
    platform::sync::NamedMutex instance_;
    platform::ui::ImageList flags_{16, 16};
    std::unique_ptr<frmAbout> about_;
    std::string disableText_;
    std::string enableText_;
    std::array<std::string, 3> messages_;  // 410, 411, 412
    bool languageFiles_ = false;
    bool noteShown_ = true;
    bool secondInstance_ = false;
    bool sessionEnded_ = false;
};

}  // namespace bootlister
