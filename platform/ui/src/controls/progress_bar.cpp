// Progress bars.
#include <algorithm>

#include "control_colors.h"
#include "internal.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog_colors.h"

namespace platform::ui {

ProgressBar::ProgressBar() = default;

int ProgressBar::clamp(int pos) const {
    return std::clamp(pos, low_, std::max(low_, high_));
}

void ProgressBar::setRange(int low, int high) {
    low_ = low;
    high_ = high;
    pos_ = clamp(pos_);
    invalidate();
}

int ProgressBar::setPosition(int pos) {
    int old = pos_;
    pos_ = clamp(pos);
    invalidate();
    return old;
}

int ProgressBar::setStep(int step) {
    return std::exchange(step_, step);
}

int ProgressBar::stepIt() {
    int old = pos_;
    pos_ += step_;
    if (pos_ > high_) {
        pos_ = low_ + (pos_ - high_);
    }
    pos_ = clamp(pos_);
    invalidate();
    return old;
}

int ProgressBar::offsetPosition(int delta) {
    int old = pos_;
    pos_ = clamp(pos_ + delta);
    invalidate();
    return old;
}

void ProgressBar::paint(DeviceContext& dc) {
    Rect r = clientRect();
    dc.fill(r, dialogBackground());
    long long span = std::max(1, high_ - low_);
    int filled = static_cast<int>(static_cast<long long>(r.width()) * (pos_ - low_) / span);
    dc.fill(Rect{r.left, r.top, r.left + filled, r.bottom}, kHighlight);
}

}  // namespace platform::ui
