// The picture of a top-level window's client area, put together from the model: each visible
// window's painted raster, the edges of its non-client area and the text it drew.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/window.h"

namespace platform::x11display {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A raster of the model (0x00BBGGRR pixels) as an ARGB32 image; its transparent pixels are clear.
Surface imageOf(const draw::Bitmap& raster);

// Icons as the window manager takes them (_NET_WM_ICON): for each, its width, its height and
// its pixels as ARGB, row by row. Empty when there is none.
std::vector<std::uint32_t> iconProperty(const ui::Icon& big, const ui::Icon& small);

// An RGB24 image of the client area of `window`, below its menu bar when it has one (on the
// window's thread).
Surface composeWindow(ui::Window& window);

}  // namespace platform::x11display
