// The messages the blocker's helper programs post to its hidden window.
#pragma once

#include <cstdint>

namespace adsentry {

// The last browser process ended (the browser helper object): the blocker ends.
inline constexpr std::uint32_t WM_BROWSERS_CLOSED = 0x8016;
// The uninstall helper starts its run; the blocker takes no action.
inline constexpr std::uint32_t WM_UNINSTALL_NOTIFY = 9000;

}  // namespace adsentry
