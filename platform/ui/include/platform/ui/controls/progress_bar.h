// Progress bars.
#pragma once

#include <utility>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kProgressBar = "msctls_progress32";
}  // namespace classname

class ProgressBar : public Window {
  public:
    ProgressBar();
    void setRange(int low, int high);
    std::pair<int, int> range() const { return {low_, high_}; }
    int setPosition(int pos);  // returns the old position
    int position() const { return pos_; }
    int setStep(int step);
    int stepIt();  // advances by the step, wrapping to the low end past the high end
    int offsetPosition(int delta);

  protected:
    void paint(DeviceContext& dc) override;

  private:
    int clamp(int pos) const;
    int low_ = 0;
    int high_ = 100;
    int pos_ = 0;
    int step_ = 10;
};

}  // namespace platform::ui
