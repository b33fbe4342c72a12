/*
 * Builds the proxy wizard: a sheet with four pages, the two lists those pages fill, and the
 * choices they share. The pages keep the choices on the sheet, take their texts through it and
 * name the next page themselves; the sheet supplies titles, button captions, help and cancelling.
 * Cancelling by button or close box records the wizard message before the normal handling goes on.
 */
#include "adsentry/proxy_setting_sheet.h"

#include "adsentry/proxy_wizard_resource.h"
#include "adsentry/proxy_wizard_texts.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"

namespace adsentry {

namespace ui = platform::ui;

// The sheet is still under construction when the pages receive it, so they may keep the reference
// but must not use its members in their constructors.
CProxySettingSheetParts::CProxySettingSheetParts(CProxySettingSheet& sheet, CProxyWizardApp& app)
    : m_page1(sheet),
      m_page2(sheet),
      m_page3(sheet),
      m_page4(sheet),
      m_connections(app),
      m_profiles(app) {}

CProxySettingSheet::CProxySettingSheet(CProxyWizardApp& app, ui::Window* parent)
    : CProxySettingSheetParts(*this, app),
      ui::PropertySheet(wizard::kSheetCaption, parent, 0),
      m_app(app) {
    addPage(m_page1);
    addPage(m_page2);
    addPage(m_page3);
    addPage(m_page4);
    setWizardMode(true);
    setHelpButton(true);
    // The help key asks for help from any page; the system's own handling follows.
    on(ui::msg::kHelp, [this](ui::WParam, ui::LParam) -> ui::LResult {
        OnHelp();
        return callDefault();
    });
    // The close box cancels as the Cancel button does.
    on(ui::msg::kClose, [this](ui::WParam, ui::LParam) -> ui::LResult {
        OnCancel();
        return callDefault();
    });
}

CProxySettingSheet::~CProxySettingSheet() = default;

std::string CProxySettingSheet::Text(const LangText& text) const {
    return m_app.GetLangString(text.key, text.text);
}

bool CProxySettingSheet::onInitDialog() {
    for (int i = 0; i < pageCount(); ++i) {
        // Page 0 looks up key 2900, page 1 key 3000 and page 3 key 3200, so the order of the
        // addPage calls decides which title a page gets.
        const std::string title =
            m_app.GetLangString(std::to_string(2900 + 100 * i), wizard::lang::kNoTitle);
        // The wizard shows the page's own title unless the language names another.
        page(i)->setTitle(title != wizard::lang::kNoTitle ? title
                                                          : page(i)->dialogTemplate().caption);
    }
    const bool created = ui::PropertySheet::onInitDialog();
    const std::pair<unsigned, LangText> buttons[] = {{ui::id::kBack, wizard::lang::kBack},
                                                     {ui::id::kNext, wizard::lang::kNext},
                                                     {ui::id::kCancel, wizard::lang::kCancel},
                                                     {ui::id::kHelp, wizard::lang::kHelp}};
    for (const auto& [id, text] : buttons) {
        // A button the sheet does not have is skipped.
        if (ui::Window* b = button(id)) {
            b->setText(Text(text));
        }
    }
    return created;
}

// Help is finished here, while Cancel is recorded and then still passed to the base class, which
// must see it for the sheet's own cancel handling.
bool CProxySettingSheet::onCommandMessage(ui::WParam w, ui::LParam l) {
    if (ui::highWord(w) == ui::bn::kClicked) {
        switch (ui::lowWord(w)) {
            case ui::id::kHelp:
                OnHelp();
                return true;
            case ui::id::kCancel:
                OnCancel();
                break;
            default:
                break;
        }
    }
    return ui::PropertySheet::onCommandMessage(w, l);
}

void CProxySettingSheet::OnHelp() {
    ui::HelpRequest request;
    request.owner = handle();
    request.file = m_app.ProgramFolder() + "\\Help\\QVHelp.chm";
    request.command = ui::helpcmd::kDisplayTableOfContents;
    if (!ui::host().htmlHelp(request)) {
        m_app.ShowMessage(std::string(wizard::lang::kHelpMissing), m_app.ProgramName(),
                          ui::mb::kOk, this);
    }
}

void CProxySettingSheet::OnCancel() {
    // The start-up question about unconfigured browsers is asked again.
    m_app.SetWizardMessage("A");
}

// Called by the pages when they become active, after they changed captions or buttons. Without a
// dialog skin it does nothing.
void CProxySettingSheet::RefreshSkin() {
    if (platform::skin::SkinControl* skin = m_app.DialogSkin()) {
        skin->GetSkinWindow(handle())->RefreshSkin();
    }
}

}  // namespace adsentry
