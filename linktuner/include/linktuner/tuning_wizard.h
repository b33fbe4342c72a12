// The tuning wizard: a property sheet in wizard mode that backs up the current values when
// it opens, walks the user through one page per group of settings and writes the chosen
// values on Finish. Windows 95/98/Me see six numbered steps, Windows NT 4/2000/XP eight; the
// unnumbered modem page follows when a modem at 115200 bit/s was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "linktuner/lang_texts.h"
#include "linktuner/registry_outcome.h"
#include "linktuner/settings_model.h"
#include "linktuner/tuner_app.h"
#include "platform/ui/sheet.h"

namespace linktuner {

class CMyPropertySheet;

// What every page shares: the sheet's model and texts, the step title, the value rules of
// its edit boxes and the skin refresh of the sheet.
class CTunerPage : public platform::ui::PropertyPage {
  public:
    CTunerPage(unsigned templateId, CMyPropertySheet& sheet);

  protected:
    CMyPropertySheet& Wizard() const { return wizard_; }
    CTunerApp& App() const;
    SettingsModel& Model() const;

    // The page's title, set as the sheet's title: step `step` (from 0) of the running
    // Windows family.
    void SetStepTitle(int step);
    void SetTitleText(const LangText& text);
    void SetLangText(const LangText& text, unsigned controlId);
    void SetNumber(unsigned controlId, std::int64_t value);
    // Asks the skin control to bring the sheet's skin up to date.
    void RefreshSheetSkin();

    // The value an edit box gives its setting under the value rules; the box then shows it.
    std::int32_t TakeRuleValue(unsigned controlId, Field field);
    // The value rule runs when the box loses the focus.
    void RuleOnFocusLoss(unsigned controlId, Field field);

  private:
    CMyPropertySheet& wizard_;
};

// Page 1: how the user connects. Dial-up looks for a modem to boost.
class CChooseConnectionType : public CTunerPage {
  public:
    explicit CChooseConnectionType(CMyPropertySheet& sheet);
    std::int32_t ConnectionType = 0;

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
};

// Page 2: MTU and MSS, recommended afresh from the connection type at each visit.
class CMTUSettings : public CTunerPage {
  public:
    explicit CMTUSettings(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
};

// Page 3: path-MTU discovery and black-hole router detection.
class COtherMTUSettings : public CTunerPage {
  public:
    explicit COtherMTUSettings(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
};

// Page 4: the receive window, MSS x multiplier x 4.
class CRWINSetting : public CTunerPage {
  public:
    explicit CRWINSetting(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;

  private:
    void OnMultiplierChange();
    void OnMultiplierFocusLoss();
    void Show(const SettingsModel::RwinCheck& check);
};

// Page 5: time to live and Internet Explorer's connections per server.
class CTTLSetting : public CTunerPage {
  public:
    explicit CTTLSetting(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
    void exchangeData(platform::ui::DataExchange& dx) override;

  private:
    int ttl_ = 0;
};

// Page 6: keep-alive time and interval; the last numbered step on Windows 95/98/Me.
class CKeepAliveSettings : public CTunerPage {
  public:
    explicit CKeepAliveSettings(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
    platform::ui::LResult onWizardNext() override;
    bool onWizardFinish() override;
};

// Page 7 (Windows NT 4/2000/XP): SYN flood protection.
class CSYNFloodAttackSetting : public CTunerPage {
  public:
    explicit CSYNFloodAttackSetting(CMyPropertySheet& sheet);

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
    void exchangeData(platform::ui::DataExchange& dx) override;

  private:
    int syn_ = 0;
};

// Page 8 (Windows NT 4/2000/XP): ICMP redirects.
class CICMPRedirectAttackSetting : public CTunerPage {
  public:
    explicit CICMPRedirectAttackSetting(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
    bool onWizardFinish() override;
};

// Page 9: the modem boost, shown when detection found a modem to boost.
class CModemBoost : public CTunerPage {
  public:
    explicit CModemBoost(CMyPropertySheet& sheet);

  protected:
    bool onSetActive() override;
    bool onKillActive() override;
    platform::ui::LResult onWizardBack() override;
    bool onWizardFinish() override;

  private:
    platform::ui::Bitmap picture_;
};

// The nine pages, in the order the sheet holds them. They are a base of the sheet so that they
// outlive it: the sheet lets go of its pages when it is destroyed.
struct CWizardPages {
    explicit CWizardPages(CMyPropertySheet& sheet)
        : m_connectionType(sheet),
          m_icmp(sheet),
          m_syn(sheet),
          m_keepAlive(sheet),
          m_ttl(sheet),
          m_rwin(sheet),
          m_otherMtu(sheet),
          m_mtu(sheet),
          m_modem(sheet) {}

    CChooseConnectionType m_connectionType;
    CICMPRedirectAttackSetting m_icmp;
    CSYNFloodAttackSetting m_syn;
    CKeepAliveSettings m_keepAlive;
    CTTLSetting m_ttl;
    CRWINSetting m_rwin;
    COtherMTUSettings m_otherMtu;
    CMTUSettings m_mtu;
    CModemBoost m_modem;
};

class CMyPropertySheet : private CWizardPages, public platform::ui::PropertySheet {
  public:
    CMyPropertySheet(CTunerApp& app, platform::ui::Window* owner);

    CTunerApp& App() const { return app_; }
    SettingsModel& Model() { return model_; }
    // What the backup made when the wizard opened could not save.
    const RegistryOutcome& BackupOutcome() const { return backup_; }

    // Copies the current values into the backup key and fills the model's current values.
    void BackupOriginalSettings();
    // Finish: checks every chosen value against its range, writes them and tells the user how
    // that went. False, with nothing written, when a value is out of range.
    bool ApplyTuning();

  protected:
    bool onInitDialog() override;

  private:
    CTunerApp& app_;
    SettingsModel model_;
    RegistryOutcome backup_;
};

// Declares the wizard's caption and page templates in the program's resources (idempotent).
void RegisterWizardResources();

}  // namespace linktuner
