#include "wipewell/progress_dlg.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "platform/skin.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_colors.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

int ToBarValue(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

// The filled part of a bar.
constexpr ui::Color kBarColor = ui::rgb(0, 0, 128);

}  // namespace

void CShredProgressBar::eraseBackground(ui::DeviceContext&) {
    // paint() covers the whole bar itself.
}

void CShredProgressBar::paint(ui::DeviceContext& dc) {
    const ui::Rect r = clientRect();
    const auto [low, high] = range();
    const long long span = std::max(1, high - low);
    const int filled =
        static_cast<int>(static_cast<long long>(r.width()) * (position() - low) / span);
    const bool sameSurface = paintedWidth_ >= 0 && r.width() == paintedRect_.width() &&
                             r.height() == paintedRect_.height() &&
                             surface().width() == r.width() && surface().height() == r.height();
    if (!sameSurface) {
        dc.fill(r, ui::dialogBackground());
        dc.fill({r.left, r.top, r.left + filled, r.bottom}, kBarColor);
    } else if (filled > paintedWidth_) {
        dc.fill({r.left + paintedWidth_, r.top, r.left + filled, r.bottom}, kBarColor);
    } else if (filled < paintedWidth_) {
        dc.fill({r.left + filled, r.top, r.left + paintedWidth_, r.bottom}, ui::dialogBackground());
    }
    paintedRect_ = r;
    paintedWidth_ = filled;
}

ui::DialogTemplate ProgressDialogTemplate() {
    ui::DialogTemplate t;
    t.id = progress::kDialogId;
    t.caption = "Shredding.....";
    t.size = {320, 120};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    t.controls = {
        {ui::ControlKind::Static, progress::kItemLine, "", {10, 10, 310, 26}},
        {ui::ControlKind::Static, progress::kPassLine, "", {10, 30, 310, 46}},
        {ui::ControlKind::ProgressBar, progress::kPassBar, "", {10, 50, 310, 62}},
        {ui::ControlKind::ProgressBar, progress::kTotalBar, "", {10, 68, 310, 80}},
        {ui::ControlKind::Button, ui::id::kCancel, "Cancel", {125, 90, 195, 112}},
    };
    return t;
}

CShredProgressDlg::CShredProgressDlg(CShredderApp& app)
    : ui::Dialog(ProgressDialogTemplate()), app_(app) {
    bindControl(progress::kTotalBar, m_TotalBar);
    bindControl(progress::kPassBar, m_PassBar);
    bindControl(progress::kItemLine, m_ItemLine);
    bindControl(progress::kPassLine, m_PassLine);
    bindControl(ui::id::kCancel, m_CancelButton);
}

CShredProgressDlg::~CShredProgressDlg() {
    destroy();
}

bool CShredProgressDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    const CShredderApp& app = app_;
    if (app.m_pSkin != nullptr) {
        app.m_pSkin->ApplySkin(handle());
    }
    setText(
        ReadLanguageText(LanguageFilePath(app.GetProfileString("AppPath", ""), app.m_strLanguage),
                         "9900", "Shredding.....", 100));
    app.SetLangControlText("9901", ui::id::kCancel, "Cancel", this);
    return true;
}

void CShredProgressDlg::onCancel() {
    app_.m_bCancel = true;
    m_CancelButton.enable(false);
    if (app_.m_pMainSheet != nullptr) {
        app_.m_pMainSheet->enable(true);
    }
}

void CShredProgressDlg::ShowAndEnable() {
    show(ui::Show::Normal);
    enable(true);
}

void CShredProgressDlg::SetItemLine(std::string_view text) {
    m_ItemLine.setText(text);
}

void CShredProgressDlg::SetPassLine(std::string_view text) {
    m_PassLine.setText(text);
}

void CShredProgressDlg::SetPassRange(std::int64_t steps) {
    m_PassBar.setRange(0, ToBarValue(steps));
}

void CShredProgressDlg::SetPassPosition(std::int64_t position) {
    m_PassBar.setPosition(ToBarValue(position));
}

void CShredProgressDlg::SetTotalRange(std::int64_t range) {
    m_TotalBar.setRange(0, ToBarValue(range));
    m_TotalBar.setPosition(0);
}

void CShredProgressDlg::StepTotal() {
    m_TotalBar.setPosition(m_TotalBar.position() + 1);
}

void CShredProgressDlg::RepaintNow() {
    // Paints at once whatever the last step changed: the bars, a line whose text changed.
    for (ui::Window* control :
         std::initializer_list<ui::Window*>{&m_PassBar, &m_TotalBar, &m_ItemLine, &m_PassLine}) {
        control->update();
    }
    update();
}

}  // namespace wipewell
