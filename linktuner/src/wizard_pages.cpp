// The first five pages of the tuning wizard: connection type, MTU and MSS, the other MTU
// settings, the receive window, and TTL with Internet Explorer's connection counts.
#include "linktuner/modem_boost.h"
#include "linktuner/resource.h"
#include "linktuner/text_forms.h"
#include "linktuner/tuner_dlg.h"
#include "linktuner/tuning_wizard.h"
#include "linktuner/wizard_texts.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"

namespace linktuner {

namespace ui = platform::ui;

// ---- page 1: connection type ----

CChooseConnectionType::CChooseConnectionType(CMyPropertySheet& sheet)
    : CTunerPage(IDD_CONNECTION_TYPE, sheet) {}

bool CChooseConnectionType::onInitDialog() {
    CTunerPage::onInitDialog();
    checkButton(IDC_RADIO_DialUp, 1);
    if (CTunerDlg* main = App().m_pMainWnd) {
        main->Skin().ApplySkin(Wizard().handle());
        main->Skin().ApplySkin(handle());
    }
    return true;
}

bool CChooseConnectionType::onSetActive() {
    SetStepTitle(0);
    SetLangText(texts::kDialUp, IDC_RADIO_DialUp);
    SetLangText(texts::kCableModem, IDC_RADIO_CableModem);
    SetLangText(texts::kDsl, IDC_RADIO_DSL);
    SetLangText(texts::kLan, IDC_RADIO_LAN);
    SetLangText(texts::kConnectionQuestion, IDC_step2_Explain);
    Wizard().setWizardButtons(ui::wizard::kNext);
    return CTunerPage::onSetActive();
}

bool CChooseConnectionType::onKillActive() {
    Wizard().setWizardButtons(ui::wizard::kBack | ui::wizard::kNext);
    using T = linktuner::ConnectionType;
    T type = T::Lan;
    if (isButtonChecked(IDC_RADIO_CableModem)) {
        type = T::CableModem;
    } else if (isButtonChecked(IDC_RADIO_DialUp)) {
        type = T::DialUp;
    } else if (isButtonChecked(IDC_RADIO_DSL)) {
        type = T::Dsl;
    }
    ConnectionType = static_cast<std::int32_t>(type);
    Model().connectionType = type;
    if (type == T::DialUp) {
        DetectBoostableModem(App());
    }
    return true;
}

// ---- page 2: MTU and MSS ----

CMTUSettings::CMTUSettings(CMyPropertySheet& sheet) : CTunerPage(IDD_MTU, sheet) {
    RuleOnFocusLoss(IDC_MTU, Field::Mtu);
    RuleOnFocusLoss(IDC_MSS, Field::Mss);
}

bool CMTUSettings::onSetActive() {
    SettingsModel& model = Model();
    model.ComputeRecommendedMtu();
    SetStepTitle(1);
    const std::string bytes = App().GetLangText(texts::kBytes);
    setItemText(IDC_step3_MTUExplain,
                NumberForm(App(), App().GetLangText(texts::kMtuExplain),
                           model.present[Field::Mtu], model.current[Field::Mtu], bytes));
    setItemText(IDC_step3_MSSExplain,
                NumberForm(App(), App().GetLangText(texts::kMssExplain),
                           model.present[Field::Mss], model.current[Field::Mss], bytes));
    setItemText(IDC_RecommendedMTU, ReplaceNumber(App().GetLangText(texts::kRecommendedMtu),
                                                  model.recommended[Field::Mtu]));
    setItemText(IDC_RecommendedMSS, ReplaceNumber(App().GetLangText(texts::kRecommendedMss),
                                                  model.recommended[Field::Mss]));
    SetNumber(IDC_MTU, model.chosen[Field::Mtu]);
    SetNumber(IDC_MSS, model.chosen[Field::Mss]);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

bool CMTUSettings::onKillActive() {
    Model().chosen[Field::Mtu] = TakeRuleValue(IDC_MTU, Field::Mtu);
    Model().chosen[Field::Mss] = TakeRuleValue(IDC_MSS, Field::Mss);
    return true;
}

// ---- page 3: path-MTU discovery and black-hole detection ----

COtherMTUSettings::COtherMTUSettings(CMyPropertySheet& sheet) : CTunerPage(IDD_OTHER_MTU, sheet) {}

bool COtherMTUSettings::onSetActive() {
    const SettingsModel& model = Model();
    SetStepTitle(2);
    SetLangText(texts::kDisableDiscovery, IDC_chk_MTUDiscovery);
    SetLangText(texts::kEnableBlackHoleDetection, IDC_chk_BlackHoleDetection);
    setItemText(IDC_step4_MTUDiscoveryExplain,
                OnOffForm(App(), App().GetLangText(texts::kMtuDiscoveryExplain),
                          model.present[Field::PathMtuDiscovery],
                          model.current[Field::PathMtuDiscovery]));
    setItemText(IDC_step4_BlackHoleExplain,
                OnOffForm(App(), App().GetLangText(texts::kBlackHoleExplain),
                          model.present[Field::BlackHoleDetection],
                          model.current[Field::BlackHoleDetection]));
    SetLangText(texts::kRecommendedDiscovery, IDC_RecommendedDiscovery);
    SetLangText(texts::kRecommendedBlackHole, IDC_RecommendedBlackHole);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

bool COtherMTUSettings::onKillActive() {
    Model().ChooseMtuOptions(isButtonChecked(IDC_chk_MTUDiscovery) == 1,
                             isButtonChecked(IDC_chk_BlackHoleDetection) == 1);
    return true;
}

// ---- page 4: the receive window ----

CRWINSetting::CRWINSetting(CMyPropertySheet& sheet) : CTunerPage(IDD_RWIN, sheet) {
    onControl(ui::en::kChange, IDC_RWIN_MULTIPLIER, [this] { OnMultiplierChange(); });
    onControl(ui::en::kKillFocus, IDC_RWIN_MULTIPLIER, [this] { OnMultiplierFocusLoss(); });
}

bool CRWINSetting::onSetActive() {
    SettingsModel& model = Model();
    model.ComputeRecommendedRwin();
    SetStepTitle(3);
    setItemText(IDC_step5_Explain,
                NumberForm(App(), App().GetLangText(texts::kRwinExplain),
                           model.present[Field::Rwin], model.current[Field::Rwin],
                           App().GetLangText(texts::kBytes)));
    setItemText(IDC_RecommendedRWIN, ReplaceNumber(App().GetLangText(texts::kRecommendedRwin),
                                                   model.recommended[Field::Rwin]));
    SetLangText(texts::kScalingFactor, IDC_STATIC_SCALING_FACTOR);
    SetLangText(texts::kMultiplier, IDC_STATIC_MULTIPLIER);
    SetNumber(IDC_RWIN_MSS, model.chosen[Field::Mss]);
    SetNumber(IDC_RWIN_SCALING, kRwinScalingFactor);
    Show({true, model.multiplier, model.chosen[Field::Rwin]});
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

void CRWINSetting::Show(const SettingsModel::RwinCheck& check) {
    SetNumber(IDC_RWIN_MULTIPLIER, check.multiplier);
    SetNumber(IDC_RWIN, check.rwin);
}

void CRWINSetting::OnMultiplierChange() {
    if (const std::optional<std::int64_t> rwin =
            Model().RwinWhileTyping(itemText(IDC_RWIN_MULTIPLIER))) {
        SetNumber(IDC_RWIN, *rwin);
    }
}

void CRWINSetting::OnMultiplierFocusLoss() {
    if (!exists()) {
        return;
    }
    const SettingsModel::RwinCheck check = Model().CheckMultiplier(itemText(IDC_RWIN_MULTIPLIER));
    if (!check.valid) {
        Show(check);
        ui::messageBox(this, App().GetLangText(texts::kRwinRange), App().GetLangText(texts::kTitle),
                       ui::mb::kOk | ui::mb::kIconInformation);
    }
}

bool CRWINSetting::onKillActive() {
    SettingsModel& model = Model();
    const SettingsModel::RwinCheck check = model.CheckMultiplier(itemText(IDC_RWIN_MULTIPLIER));
    Show(check);
    model.multiplier = check.multiplier;
    model.chosen[Field::Rwin] = check.rwin;
    return true;
}

// ---- page 5: TTL and Internet Explorer ----

CTTLSetting::CTTLSetting(CMyPropertySheet& sheet) : CTunerPage(IDD_TTL, sheet) {
    RuleOnFocusLoss(IDC_TTL, Field::Ttl);
    RuleOnFocusLoss(IDC_HTTP_1_0, Field::Http10Connections);
    RuleOnFocusLoss(IDC_HTTP_1_1, Field::Http11Connections);
}

bool CTTLSetting::onSetActive() {
    const SettingsModel& model = Model();
    SetStepTitle(4);
    setItemText(IDC_step6_Explain,
                NumberForm(App(), App().GetLangText(texts::kTtlExplain), model.present[Field::Ttl],
                           model.current[Field::Ttl], App().GetLangText(texts::kSeconds)));
    setItemText(IDC_RecommendedTTL, ReplaceNumber(App().GetLangText(texts::kRecommendedTtl),
                                                  model.recommended[Field::Ttl]));
    SetLangText(texts::kIeGroup, IDC_IE_GROUP_BOX);
    SetLangText(texts::kIeOptimization, IDC_IE_OPTIMIZATION);
    struct Count {
        const LangText& current;
        const LangText& recommended;
        Field field;
        unsigned currentId;
        unsigned recommendedId;
    };
    for (const Count& c :
         {Count{texts::kCurrentHttp10, texts::kRecommendedHttp10, Field::Http10Connections,
                IDC_CURRENT_HTTP_1_0, IDC_RECOMMENDED_HTTP_1_0},
          Count{texts::kCurrentHttp11, texts::kRecommendedHttp11, Field::Http11Connections,
                IDC_CURRENT_HTTP_1_1, IDC_RECOMMENDED_HTTP_1_1}}) {
        setItemText(c.currentId, NumberForm(App(), App().GetLangText(c.current),
                                            model.present[c.field], model.current[c.field], {}));
        setItemText(c.recommendedId, ReplaceNumber(App().GetLangText(c.recommended),
                                                   model.recommended[c.field]));
    }
    SetNumber(IDC_TTL, model.chosen[Field::Ttl]);
    SetNumber(IDC_HTTP_1_0, model.chosen[Field::Http10Connections]);
    SetNumber(IDC_HTTP_1_1, model.chosen[Field::Http11Connections]);
    RefreshSheetSkin();
    return CTunerPage::onSetActive();
}

void CTTLSetting::exchangeData(ui::DataExchange& dx) {
    if (!dx.saving()) {
        return;
    }
    dx.text(IDC_TTL, ttl_);
    const ValueRange range = *SettingsModel::LeavingRange(Field::Ttl);
    dx.range(IDC_TTL, ttl_, range.low, range.high);
}

bool CTTLSetting::onKillActive() {
    SettingsModel& model = Model();
    model.chosen[Field::Http10Connections] =
        TakeRuleValue(IDC_HTTP_1_0, Field::Http10Connections);
    model.chosen[Field::Http11Connections] =
        TakeRuleValue(IDC_HTTP_1_1, Field::Http11Connections);
    TakeRuleValue(IDC_TTL, Field::Ttl);
    if (!updateData(true)) {
        return false;  // the TTL lies outside 0 to 255: the page stays
    }
    model.chosen[Field::Ttl] = ttl_;
    return true;
}

}  // namespace linktuner
