// The picture of a top-level window's client area, put together from the model: each visible
// window's painted raster, the edges of its non-client area and the text it drew.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/ui.h"

namespace platform::x11display {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A raster of the model (0x00BBGGRR pixels) as an ARGB32 image; its transparent pixels are clear.
Surface imageOf(const draw::Bitmap& raster);

// An RGB24 image of the client area of `window`, below its menu bar when it has one (on the
// window's thread).
Surface composeWindow(ui::Window& window);

}  // namespace platform::x11display
