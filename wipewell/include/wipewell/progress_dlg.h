// The progress dialog of a shred job: an item line, a pass line, the pass bar, the Total bar
// and Cancel. The engine writes everything it shows; the dialog only captions itself and
// turns Cancel into a cancel request.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui_controls.h"
#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

// A progress bar that draws only what a new position changes: a job moves its bars once
// every 64 KiB written, thousands of times, and a bar's look changes only now and then.
class CShredProgressBar : public platform::ui::ProgressBar {
  protected:
    void eraseBackground(platform::ui::DeviceContext& dc) override;
    void paint(platform::ui::DeviceContext& dc) override;

  private:
    platform::ui::Rect paintedRect_;
    int paintedWidth_ = -1;  // the filled width on the surface; -1: nothing painted yet
};

// Dialog 137 as the program declares it.
platform::ui::DialogTemplate ProgressDialogTemplate();

class CShredProgressDlg : public platform::ui::Dialog {
  public:
    explicit CShredProgressDlg(CShredderApp& app);
    ~CShredProgressDlg() override;

    // The engine's side.
    void ShowAndEnable();
    void SetItemLine(std::string_view text);
    void SetPassLine(std::string_view text);
    void SetPassRange(std::int64_t steps);
    void SetPassPosition(std::int64_t position);
    void SetTotalRange(std::int64_t range);
    // The Total bar one step on (it stops at the end of its range).
    void StepTotal();
    void RepaintNow();

    CShredProgressBar m_TotalBar;
    CShredProgressBar m_PassBar;
    platform::ui::Static m_ItemLine;
    platform::ui::Static m_PassLine;
    platform::ui::Button m_CancelButton;

  protected:
    bool onInitDialog() override;
    void onCancel() override;

  private:
    CShredderApp& app_;
};

}  // namespace wipewell
