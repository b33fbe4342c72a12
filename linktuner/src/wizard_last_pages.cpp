// The last pages of the tuning wizard: keep-alive, SYN flood protection and ICMP redirects
// (the last two on Windows NT 4/2000/XP only), and the modem boost. Finish is offered on the
// family's last numbered step, or on the modem page when a modem is to be boosted.
#include "linktuner/resource.h"
#include "linktuner/text_forms.h"
#include "linktuner/tuning_wizard.h"
#include "linktuner/wizard_texts.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"

namespace linktuner {

namespace ui = platform::ui;

namespace {

bool Is9x(const CTunerApp& app) {
    return app.OsFamily == WindowsFamily::Windows9x;
}

}  // namespace

// ---- page 6: keep-alive ----

CKeepAliveSettings::CKeepAliveSettings(CMyPropertySheet& sheet)
    : CTunerPage(IDD_KEEP_ALIVE, sheet) {
    RuleOnFocusLoss(IDC_KEEP_ALIVE_TIME, Field::KeepAliveTime);
    RuleOnFocusLoss(IDC_KEEP_ALIVE_INTERVAL, Field::KeepAliveInterval);
}

bool CKeepAliveSettings::onSetActive() {
    const SettingsModel& model = Model();
    SetStepTitle(5);
    if (Is9x(App()) && App().ModemBoost == 0) {
        Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    }
    const std::string unit = App().GetLangText(texts::kMilliseconds);
    setItemText(IDC_step7_KeepAliveTimeExplain,
                NumberForm(App(), App().GetLangText(texts::kKeepAliveTimeExplain),
                           model.present[Field::KeepAliveTime], model.current[Field::KeepAliveTime],
                           unit));
    setItemText(IDC_step7_KeepAliveIntervalExplain,
                NumberForm(App(), App().GetLangText(texts::kKeepAliveIntervalExplain),
                           model.present[Field::KeepAliveInterval],
                           model.current[Field::KeepAliveInterval], unit));
    setItemText(IDC_RecommendedKeepAliveTime,
                ReplaceNumber(App().GetLangText(texts::kRecommendedKeepAliveTime),
                              model.recommended[Field::KeepAliveTime]));
    setItemText(IDC_RecommendedKeepAliveInterval,
                ReplaceNumber(App().GetLangText(texts::kRecommendedKeepAliveInterval),
                              model.recommended[Field::KeepAliveInterval]));
    SetNumber(IDC_KEEP_ALIVE_TIME, model.chosen[Field::KeepAliveTime]);
    SetNumber(IDC_KEEP_ALIVE_INTERVAL, model.chosen[Field::KeepAliveInterval]);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

bool CKeepAliveSettings::onKillActive() {
    Model().chosen[Field::KeepAliveTime] = TakeRuleValue(IDC_KEEP_ALIVE_TIME, Field::KeepAliveTime);
    Model().chosen[Field::KeepAliveInterval] =
        TakeRuleValue(IDC_KEEP_ALIVE_INTERVAL, Field::KeepAliveInterval);
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kNext);
    return true;
}

ui::LResult CKeepAliveSettings::onWizardNext() {
    // Windows 95/98/Me have no SYN and ICMP pages: the modem page follows.
    return Is9x(App()) ? IDD_MODEM_BOOST : 0;
}

bool CKeepAliveSettings::onWizardFinish() {
    if (onKillActive() && Wizard().ApplyTuning()) {
        return true;
    }
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    return false;
}

// ---- page 7: SYN flood protection ----

CSYNFloodAttackSetting::CSYNFloodAttackSetting(CMyPropertySheet& sheet)
    : CTunerPage(IDD_SYN_FLOOD, sheet) {}

bool CSYNFloodAttackSetting::onInitDialog() {
    CTunerPage::onInitDialog();
    // The box gets the recommendation once, when the page is made.
    SetNumber(IDC_SYN, Model().chosen[Field::SynProtection]);
    return true;
}

bool CSYNFloodAttackSetting::onSetActive() {
    const SettingsModel& model = Model();
    SetStepTitle(6);
    SetLangText(texts::kSynExplain, IDC_step8_SYNExplain);
    setItemText(IDC_RecommendedSYN,
                OptionForm(App(), App().GetLangText(texts::kSynOptions),
                           model.present[Field::SynProtection],
                           model.current[Field::SynProtection]));
    SetLangText(texts::kSynQuestion, IDC_STATIC_SYN);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

void CSYNFloodAttackSetting::exchangeData(ui::DataExchange& dx) {
    if (!dx.saving()) {
        return;
    }
    dx.text(IDC_SYN, syn_);
    const ValueRange range = *SettingsModel::LeavingRange(Field::SynProtection);
    dx.range(IDC_SYN, syn_, range.low, range.high);
}

bool CSYNFloodAttackSetting::onKillActive() {
    if (!updateData(true)) {
        return false;  // not a number from 0 to 2: the page stays
    }
    Model().chosen[Field::SynProtection] = syn_;
    return true;
}

// ---- page 8: ICMP redirects ----

CICMPRedirectAttackSetting::CICMPRedirectAttackSetting(CMyPropertySheet& sheet)
    : CTunerPage(IDD_ICMP_REDIRECT, sheet) {}

bool CICMPRedirectAttackSetting::onSetActive() {
    const SettingsModel& model = Model();
    SetStepTitle(7);
    if (App().ModemBoost == 0) {
        Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    }
    SetLangText(texts::kEnableIcmp, IDC_chk_ICMP);
    SetLangText(texts::kIcmpSymptom1, IDC_step9_ICMPExplain);
    SetLangText(texts::kIcmpSymptom2, IDC_step9_ICMPExplain2);
    SetLangText(texts::kIcmpSymptom3, IDC_step9_ICMPExplain3);
    setItemText(IDC_step9_ICMPExplain4,
                OnOffForm(App(), App().GetLangText(texts::kIcmpCause),
                          model.present[Field::IcmpRedirects], model.current[Field::IcmpRedirects]));
    SetLangText(texts::kRecommendedIcmp, IDC_RecommendedICMP);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

bool CICMPRedirectAttackSetting::onKillActive() {
    Model().ChooseIcmpRedirects(isButtonChecked(IDC_chk_ICMP) == 1);
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kNext);
    return true;
}

bool CICMPRedirectAttackSetting::onWizardFinish() {
    if (onKillActive() && Wizard().ApplyTuning()) {
        return true;
    }
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    return false;
}

// ---- page 9: the modem boost ----

CModemBoost::CModemBoost(CMyPropertySheet& sheet) : CTunerPage(IDD_MODEM_BOOST, sheet) {}

bool CModemBoost::onSetActive() {
    SetTitleText(texts::kModemBoostTitle);
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    SetLangText(texts::kModemBoostDescription, IDC_DESCRIBTION);
    if (picture_.empty()) {
        picture_ = ui::resources().loadBitmap(IDB_MODEM).value_or(ui::Bitmap{});
    }
    if (auto* picture = control<ui::Static>(IDC_MODEM_PICTURE); picture && !picture_.empty()) {
        picture->setImage(&picture_);
    }
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

bool CModemBoost::onKillActive() {
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kNext);
    return true;
}

ui::LResult CModemBoost::onWizardBack() {
    return Is9x(App()) ? IDD_KEEP_ALIVE : 0;
}

bool CModemBoost::onWizardFinish() {
    return Wizard().ApplyTuning();
}

}  // namespace linktuner
