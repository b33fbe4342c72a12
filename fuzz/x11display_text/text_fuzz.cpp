// Text the X11 display lays out that comes from outside: other programs' window titles and the
// captions of language files, any bytes (UTF-8 or not), under every layout flag.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/display.h"
#include "text_layout.h"

// Fontconfig keeps the fonts it reads partly as offsets the leak checker cannot follow, and
// Pango matches fonts on threads of its own; that bookkeeping lives as long as the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    namespace draw = platform::draw;
    draw::DrawRecord record;
    record.op = draw::DrawRecord::Op::Text;
    record.flags = data[0] | (data[1] & 0x7) << 8;
    record.font.height = 1 + data[1] % 40;
    record.font.weight = (data[1] & 0x40) ? 700 : 400;
    record.background = (data[1] & 0x80) ? draw::BackgroundMode::Opaque
                                         : draw::BackgroundMode::Transparent;
    record.dest = draw::Rect::fromSize(2, 2, 60, 30);
    record.text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 34);
    cairo_t* cr = cairo_create(surface);
    platform::x11display::drawTextRecord(cr, record, (data[0] & 1) != 0);
    platform::x11display::measureLine(platform::ui::plainCaption(record.text), record.font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
