// The proxy settings wizard: four pages through which the user points the chosen browsers
// and connections at the blocker (set mode) or back to a direct connection (reset mode).
// Nothing is applied before Finish on the last page.
#pragma once

#include <string>
#include <vector>

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_ie.h"
#include "adsentry/browser_netscape.h"
#include "adsentry/check_list_ctrl.h"
#include "platform/skin.h"
#include "platform/ui/sheet.h"

namespace adsentry {

// What the wizard needs of the popup blocker's application object beyond the browser proxy
// configuration.
class CProxyWizardApp : public CProxyConfigApp {
  public:
    // The program folder (`Path`), which holds Title.skn and Help\QVHelp.chm.
    virtual std::string ProgramFolder() const = 0;
    // The program's name, the title of the help file's failure box.
    virtual std::string ProgramName() const = 0;
    // `Wizard Message` in memory ("A": ask about unconfigured browsers at the next start).
    virtual void SetWizardMessage(const std::string& value) = 0;
    // The program's dialog skin: the skin control of a dialog, taken in place of the one held
    // before; null when there is none.
    virtual void SetDialogSkin(platform::skin::SkinControl* control) = 0;
    virtual platform::skin::SkinControl* DialogSkin() const = 0;
};

class CProxySettingSheet;

// Page 1: the browsers.
class CMyPropertyPage1 : public platform::ui::PropertyPage {
  public:
    explicit CMyPropertyPage1(CProxySettingSheet& sheet);

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
    platform::ui::LResult onWizardNext() override;
    bool onWizardFinish() override { return true; }

  private:
    void OnChoice(unsigned box, int& choice);
    void RecomputeNext();

    CProxySettingSheet& m_sheet;
    platform::skin::SkinControl m_skin;
    // Reset mode with nothing configured: the wizard offers Finish alone.
    bool m_finishOnly = false;
};

// A page with a check list of connections or profiles, its Check All and Uncheck All buttons
// and the count of rows the user ticked.
class CCheckListPage : public platform::ui::PropertyPage, public CCheckListOwner {
  public:
    CCheckListPage(platform::ui::DialogTemplate dialog, CProxySettingSheet& sheet,
                   unsigned listId);

    bool IsRowLocked(int row) const override;
    void CountTick(int change) override { m_ticked += change; }

  protected:
    // The locked flags of the list's rows, from the sheet's list of connections or profiles.
    virtual const std::vector<int>& LockedTable() const = 0;
    // Check All and Uncheck All.
    void OnCheckAll(bool tick);
    // Copies each row's tick into the checked flag of its record.
    template <class Record>
    void CopyTicks(std::vector<Record>& records) const {
        for (int row = 0; row < m_list.itemCount() && static_cast<std::size_t>(row) < records.size();
             ++row) {
            records[static_cast<std::size_t>(row)].checked = m_list.isChecked(row) ? 1 : 0;
        }
    }

    CProxySettingSheet& m_sheet;
    CCheckListCtrl m_list;
    platform::skin::SkinControl m_skin;
    int m_ticked = 0;
};

// Page 2: Internet Explorer's connection types and dial-up connections, and the Opera
// version.
class CMyPropertyPage2 : public CCheckListPage {
  public:
    explicit CMyPropertyPage2(CProxySettingSheet& sheet);

    void RecomputeNext() override;

  protected:
    const std::vector<int>& LockedTable() const override;
    bool onInitDialog() override;
    bool onSetActive() override;
    platform::ui::LResult onWizardNext() override;
    platform::ui::LResult onWizardBack() override;

  private:
    void OnDialUp();
};

// Page 3: the Netscape/Mozilla profiles.
class CMyPropertyPage3 : public CCheckListPage {
  public:
    explicit CMyPropertyPage3(CProxySettingSheet& sheet);

    void RecomputeNext() override;

  protected:
    const std::vector<int>& LockedTable() const override;
    bool onInitDialog() override;
    bool onSetActive() override;
    platform::ui::LResult onWizardNext() override;
    platform::ui::LResult onWizardBack() override;
    // Reached with no profile to choose, Finish closes the wizard from here.
    bool onWizardFinish() override { return true; }
};

// Page 4: Finish applies every choice.
class CMyPropertyPage4 : public platform::ui::PropertyPage {
  public:
    explicit CMyPropertyPage4(CProxySettingSheet& sheet);

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
    platform::ui::LResult onWizardBack() override;
    bool onWizardFinish() override;

  private:
    CProxySettingSheet& m_sheet;
    platform::skin::SkinControl m_skin;
};

// The wizard's pages and lists: made before the sheet's window object and gone after it, as
// the sheet refers to its pages until its end.
struct CProxySettingSheetParts {
    CProxySettingSheetParts(CProxySettingSheet& sheet, CProxyWizardApp& app);

    CMyPropertyPage1 m_page1;
    CMyPropertyPage2 m_page2;
    CMyPropertyPage3 m_page3;
    CMyPropertyPage4 m_page4;
    CIEConnectionList m_connections;
    CNetscapeProfileList m_profiles;
};

class CProxySettingSheet : public CProxySettingSheetParts, public platform::ui::PropertySheet {
  public:
    explicit CProxySettingSheet(CProxyWizardApp& app, platform::ui::Window* parent = nullptr);
    ~CProxySettingSheet() override;

    CProxyWizardApp& App() const { return m_app; }
    // The mode the lists are made for.
    ProxyListMode ListMode() const { return SetMode ? ProxyListMode::Set : ProxyListMode::Reset; }
    // Redraws the wizard in the program's dialog skin (a page became active).
    void RefreshSkin();
    // A language text.
    std::string Text(const LangText& text) const;

    // 1 set, 0 reset; the creator sets it before running the wizard.
    int SetMode = 0;
    int ChooseIE = 0;
    int ChooseOpera = 0;
    int ChooseNetscape = 0;
    int ChooseLan = 0;
    int ChooseDialUp = 0;
    int ChooseOpera6 = 0;
    int ChooseOpera7 = 0;

  protected:
    bool onInitDialog() override;
    bool onCommandMessage(platform::ui::WParam w, platform::ui::LParam l) override;

  private:
    void OnHelp();
    void OnCancel();

    CProxyWizardApp& m_app;
};

}  // namespace adsentry
