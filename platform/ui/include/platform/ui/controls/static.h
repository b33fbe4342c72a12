// Static controls: texts, pictures, frames and separator lines.
#pragma once

#include <cstdint>

#include "platform/ui/cursor.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kStatic = "Static";
}  // namespace classname

// Static styles and notifications.
namespace ss {
constexpr std::uint32_t kLeft = 0x0;
constexpr std::uint32_t kCenter = 0x1;
constexpr std::uint32_t kRight = 0x2;
constexpr std::uint32_t kIcon = 0x3;
// Rectangles filled with the desktop's shadow grey and highlight white: a one-pixel grey one
// with a white one below makes a separator line.
constexpr std::uint32_t kGrayRect = 0x5;
constexpr std::uint32_t kWhiteRect = 0x6;
constexpr std::uint32_t kBitmap = 0xE;
constexpr std::uint32_t kTypeMask = 0x1F;
constexpr std::uint32_t kNotify = 0x100;
constexpr std::uint32_t kCenterImage = 0x200;
}  // namespace ss
namespace stn {
constexpr unsigned kClicked = 0;
constexpr unsigned kDoubleClicked = 1;
}  // namespace stn

class Static : public Window {
  public:
    Static();
    // The picture of a bitmap or icon static (not owned). A picture static created with a
    // resource number as its text shows that picture of the program's resources until then.
    void setImage(const Bitmap* image);
    const Bitmap* image() const { return image_; }

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    void eraseBackground(DeviceContext&) override {}

  private:
    const Bitmap* image_ = nullptr;
    Icon loaded_{};  // the picture its text named
};

}  // namespace platform::ui
