// Static controls: texts, pictures, frames and separator lines.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* Static = "Static";
}  // namespace classname

// Static styles and notifications.
namespace ss {
constexpr std::uint32_t Left = 0x0;
constexpr std::uint32_t Center = 0x1;
constexpr std::uint32_t Right = 0x2;
constexpr std::uint32_t Icon = 0x3;
// Rectangles filled with the desktop's shadow grey and highlight white: a one-pixel grey one
// with a white one below makes a separator line.
constexpr std::uint32_t GrayRect = 0x5;
constexpr std::uint32_t WhiteRect = 0x6;
constexpr std::uint32_t Bitmap = 0xE;
constexpr std::uint32_t TypeMask = 0x1F;
constexpr std::uint32_t Notify = 0x100;
constexpr std::uint32_t CenterImage = 0x200;
}  // namespace ss
namespace stn {
constexpr unsigned Clicked = 0;
constexpr unsigned DoubleClicked = 1;
}  // namespace stn

class Static : public Window {
  public:
    Static();
    // The picture of a bitmap or icon static (not owned).
    void setImage(const Bitmap* image);
    const Bitmap* image() const { return image_; }

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    void eraseBackground(DeviceContext&) override {}

  private:
    const Bitmap* image_ = nullptr;
};

}  // namespace platform::ui
