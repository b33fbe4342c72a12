#include "linktuner/tuning_wizard.h"

#include "linktuner/resource.h"
#include "linktuner/text_forms.h"
#include "linktuner/tuner_dlg.h"
#include "linktuner/tuning_registry.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"

namespace linktuner {

namespace ui = platform::ui;

// ---- what every page shares ----

CTunerPage::CTunerPage(unsigned templateId, CMyPropertySheet& sheet)
    : ui::PropertyPage((RegisterWizardResources(), templateId)), wizard_(sheet) {}

CTunerApp& CTunerPage::App() const {
    return wizard_.App();
}

SettingsModel& CTunerPage::Model() const {
    return wizard_.Model();
}

void CTunerPage::SetTitleText(const LangText& text) {
    setTitle(App().GetLangText(text));
    wizard_.setTitle(title());
}

void CTunerPage::SetStepTitle(int step) {
    if (App().OsFamily == WindowsFamily::Windows9x) {
        SetTitleText(texts::kSteps9x[step]);
    } else {
        SetTitleText(texts::kStepsNt[step]);
    }
}

void CTunerPage::SetLangText(const LangText& text, unsigned controlId) {
    App().SetControlLangText(text, controlId, *this);
}

void CTunerPage::SetNumber(unsigned controlId, std::int64_t value) {
    setItemText(controlId, std::to_string(value));
}

void CTunerPage::RefreshSheetSkin() {
    if (CTunerDlg* main = App().m_pMainWnd) {
        main->Skin().refreshSkinOf(wizard_.handle(), true);
    }
}

std::int32_t CTunerPage::TakeRuleValue(unsigned controlId, Field field) {
    // Only SYN protection, which is never replaced, can lack a value; its page checks it
    // itself.
    const std::int32_t value =
        Model().ApplyValueRule(field, itemText(controlId)).value_or(Model().recommended[field]);
    SetNumber(controlId, value);
    return value;
}

void CTunerPage::RuleOnFocusLoss(unsigned controlId, Field field) {
    onControl(ui::en::kKillFocus, controlId, [this, controlId, field] {
        if (!exists()) {
            return;
        }
        const std::string entry = itemText(controlId);
        const std::int32_t value = Model().ApplyValueRule(field, entry).value_or(0);
        if (entry != std::to_string(value)) {
            SetNumber(controlId, value);
        }
    });
}

// ---- the sheet ----

CMyPropertySheet::CMyPropertySheet(CTunerApp& app, ui::Window* owner)
    : CWizardPages(*this),
      ui::PropertySheet((RegisterWizardResources(), ui::resources().loadString(IDS_WIZARD)),
                        owner),
      app_(app),
      model_(app.OsFamily) {
    for (ui::PropertyPage* page : std::initializer_list<ui::PropertyPage*>{
             &m_connectionType, &m_mtu, &m_otherMtu, &m_rwin, &m_ttl, &m_keepAlive, &m_syn,
             &m_icmp, &m_modem}) {
        addPage(*page);
    }
    setWizardMode();
    setHelpButton(false);
    removeApplyButton();
    // F1 asks for help, which the wizard does not offer.
    on(ui::msg::kHelp, [](ui::WParam, ui::LParam) -> ui::LResult { return 1; });
}

bool CMyPropertySheet::onInitDialog() {
    const bool result = ui::PropertySheet::onInitDialog();
    app_.SetControlLangText(texts::kWizardBack, ui::id::kBack, *this);
    app_.SetControlLangText(texts::kWizardNext, ui::id::kNext, *this);
    app_.SetControlLangText(texts::kWizardCancel, ui::id::kCancel, *this);
    BackupOriginalSettings();
    model_.SetOpeningRecommendations();
    return result;
}

void CMyPropertySheet::BackupOriginalSettings() {
    backup_ = linktuner::BackupOriginalSettings(model_);
}

bool CMyPropertySheet::ApplyTuning() {
    const std::string title = app_.GetLangText(texts::kTitle);
    if (const std::optional<Field> bad = model_.FirstOutOfRange()) {
        ui::messageBox(this,
                       "The value of " + std::string(FieldName(*bad)) +
                           " is outside its valid range, so nothing was changed.",
                       title, ui::mb::kOk | ui::mb::kIconError);
        return false;
    }
    const TunerMessage message =
        ApplyMessage(app_, linktuner::ApplyTuning(model_, app_.ModemBoost != 0));
    ui::messageBox(this, message.text, title, ui::mb::kOk | (message.failed ? ui::mb::kIconError : 0u));
    return true;
}

}  // namespace linktuner
