// Edit boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kEdit = "Edit";
}  // namespace classname

// Edit styles and notifications.
namespace es {
constexpr std::uint32_t kMultiLine = 0x4;
constexpr std::uint32_t kPassword = 0x20;
constexpr std::uint32_t kAutoHScroll = 0x80;
constexpr std::uint32_t kReadOnly = 0x800;
constexpr std::uint32_t kNumber = 0x2000;
}  // namespace es
namespace en {
constexpr unsigned kSetFocus = 0x100;
constexpr unsigned kKillFocus = 0x200;
constexpr unsigned kChange = 0x300;
constexpr unsigned kMaxText = 0x501;
}  // namespace en

class Edit : public Window {
  public:
    Edit();
    bool isReadOnly() const { return (style() & es::kReadOnly) != 0; }
    void setReadOnly(bool on);
    void setLimit(std::size_t chars) { limit_ = chars; }
    std::size_t limit() const { return limit_; }
    // Selection as character positions; end -1 means the end of the text.
    void setSelection(int start, int end);
    std::pair<int, int> selection() const { return {selStart_, selEnd_}; }
    void replaceSelection(std::string_view text);

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;

  private:
    void clampSelection();
    std::size_t limit_ = 30000;
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace platform::ui
