// Pango over a font map of its own: only the fonts of the DejaVu package, without hinting, so
// the same text gives the same pixels on every machine.
#include "text_layout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/text.h"
#include "platform/ui/display.h"

namespace platform::x11display {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                                      "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                      "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};

// One Pango context for the process; Pango's objects are not shared between threads, so every
// use holds the lock.
struct Fonts {
    std::mutex mutex;
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
};

Fonts& fonts() {
    static Fonts* f = [] {
        auto* made = new Fonts();
        made->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (made->map != nullptr && PANGO_IS_FC_FONT_MAP(made->map)) {
            FcConfig* config = FcConfigCreate();
            for (const char* file : kFontFiles) {
                const std::string path = std::string(kFontFolder) + file;
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
            }
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made->map), config);
            FcConfigDestroy(config);
        }
        if (made->map == nullptr) {
            made->map = pango_cairo_font_map_get_default();
        }
        made->context = pango_font_map_create_context(made->map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made->context, options);
        cairo_font_options_destroy(options);
        return made;
    }();
    return *f;
}

// The DejaVu family that stands for a face of the desktop system.
const char* familyFor(std::string_view face) {
    const std::string lower = text::toLower(face);
    for (const char* mono : {"courier", "fixedsys", "terminal", "console", "mono"}) {
        if (lower.find(mono) != std::string::npos) {
            return "DejaVu Sans Mono";
        }
    }
    for (const char* serif : {"times", "serif", "roman", "georgia"}) {
        if (lower.find(serif) != std::string::npos && lower.find("sans") == std::string::npos) {
            return "DejaVu Serif";
        }
    }
    return "DejaVu Sans";
}

// A layout of `text` in `font`; the caller holds the lock and unrefs it.
PangoLayout* makeLayout(std::string_view text, const draw::Font& font) {
    PangoLayout* layout = pango_layout_new(fonts().context);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, familyFor(font.face));
    // The model's height is the line height; the glyphs take about four fifths of it.
    const int pixels = std::max(1, font.height) * 4;
    pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE / 5.0);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.weight >= 600 ? 700 : 400));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (font.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // Text that is not valid UTF-8 (a code-page string) is shown byte by byte as Latin-1.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    } else {
        gchar* utf8 = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8",
                                "ISO-8859-1", nullptr, nullptr, nullptr);
        pango_layout_set_text(layout, utf8 != nullptr ? utf8 : "", -1);
        g_free(utf8);
    }
    return layout;
}

void setColor(cairo_t* cr, draw::Color c) {
    cairo_set_source_rgb(cr, draw::redOf(c) / 255.0, draw::greenOf(c) / 255.0,
                         draw::blueOf(c) / 255.0);
}

}  // namespace

namespace {

// The text of a record as it shows: without the access-key marks where the control shows them,
// and with "\r\n" as one break, as the desktop system writes line ends.
std::string shownText(const draw::DrawRecord& r, bool prefixes) {
    std::string shown = prefixes ? ui::plainCaption(r.text) : r.text;
    std::erase(shown, '\r');
    return shown;
}

// A record's text laid out as drawText lays it out in its rectangle; `at` is where the layout's
// origin goes and `logical` its logical extents there. The caller holds the lock and unrefs it.
PangoLayout* layOut(const draw::DrawRecord& r, const std::string& shown, double& x, double& y,
                    PangoRectangle& logical) {
    PangoLayout* layout = makeLayout(shown, r.font);
    const bool wrap = (r.flags & draw::text::kWordBreak) != 0 &&
                      (r.flags & draw::text::kSingleLine) == 0;
    if (wrap) {
        pango_layout_set_width(layout, std::max(1, r.dest.width()) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, (r.flags & draw::text::kCenter)  ? PANGO_ALIGN_CENTER
                                           : (r.flags & draw::text::kRight) ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    } else if ((r.flags & draw::text::kEndEllipsis) != 0) {
        // Cut to the rectangle's width, ending in "..." where it is cut.
        pango_layout_set_width(layout, std::max(1, r.dest.width()) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    x = r.dest.left;
    y = r.dest.top;
    if (!wrap) {
        if (r.flags & draw::text::kCenter) {
            x += (r.dest.width() - logical.width) / 2.0;
        } else if (r.flags & draw::text::kRight) {
            x = r.dest.right - logical.width;
        }
    }
    if (r.flags & draw::text::kSingleLine) {
        if (r.flags & draw::text::kVerticalCenter) {
            y += (r.dest.height() - logical.height) / 2.0;
        } else if (r.flags & draw::text::kBottom) {
            y = r.dest.bottom - logical.height;
        }
    }
    x = std::floor(x);
    y = std::floor(y);
    return layout;
}

}  // namespace

void drawTextRecord(cairo_t* cr, const draw::DrawRecord& r, bool prefixes) {
    const std::string shown = shownText(r, prefixes);
    if (shown.empty()) {
        return;
    }
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    double x = 0;
    double y = 0;
    PangoRectangle logical;
    PangoLayout* layout = layOut(r, shown, x, y, logical);
    cairo_save(cr);
    if ((r.flags & draw::text::kNoClip) == 0) {
        cairo_rectangle(cr, r.dest.left, r.dest.top, r.dest.width(), r.dest.height());
        cairo_clip(cr);
    }
    if (r.background == draw::BackgroundMode::Opaque) {
        setColor(cr, r.backgroundColor);
        cairo_rectangle(cr, x + logical.x, y + logical.y, logical.width, logical.height);
        cairo_fill(cr);
    }
    setColor(cr, r.color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

void drawFocusRecord(cairo_t* cr, const draw::DrawRecord& r, bool prefixes) {
    draw::Rect box = r.dest;
    if (!r.text.empty()) {
        const std::string shown = shownText(r, prefixes);
        Fonts& f = fonts();
        std::lock_guard lock(f.mutex);
        double x = 0;
        double y = 0;
        PangoRectangle logical;
        g_object_unref(layOut(r, shown, x, y, logical));
        box = draw::Rect::fromSize(static_cast<int>(x) + logical.x, static_cast<int>(y) + logical.y,
                                   logical.width, logical.height)
                  .inflate(1, 1)
                  .intersect(r.dest);
    }
    if (box.empty()) {
        return;
    }
    // Every other pixel round the edges, as the desktop system draws the focus.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int step = 0;
    const auto dot = [&](int x, int y) {
        if (step++ % 2 == 0) {
            cairo_rectangle(cr, x, y, 1, 1);
        }
    };
    for (int x = box.left; x < box.right; ++x) {
        dot(x, box.top);
    }
    for (int y = box.top + 1; y < box.bottom; ++y) {
        dot(box.right - 1, y);
    }
    for (int x = box.right - 2; x >= box.left && box.bottom - 1 > box.top; --x) {
        dot(x, box.bottom - 1);
    }
    for (int y = box.bottom - 2; y > box.top && box.right - 1 > box.left; --y) {
        dot(box.left, y);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

draw::Size measureLine(std::string_view text, const draw::Font& font) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    PangoLayout* layout = makeLayout(text, font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {logical.width, logical.height};
}

draw::Size measureWrapped(std::string_view text, const draw::Font& font, int width) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    PangoLayout* layout = makeLayout(text, font);
    pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {logical.width, logical.height};
}

ui::BaseUnits baseUnits(const draw::Font& font) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    PangoLayout* layout = makeLayout(kLetters, font);
    // In Pango's units: the width of the letters keeps its fractions.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    PangoRectangle pixels;
    pango_layout_get_pixel_extents(layout, nullptr, &pixels);
    g_object_unref(layout);
    return {static_cast<double>(logical.width) / PANGO_SCALE / static_cast<double>(kLetters.size()),
            static_cast<double>(pixels.height)};
}

draw::Size drawLine(cairo_t* cr, std::string_view text, const draw::Font& font, draw::Color color,
                    double x, double y) {
    Fonts& f = fonts();
    std::lock_guard lock(f.mutex);
    PangoLayout* layout = makeLayout(text, font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    setColor(cr, color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return {logical.width, logical.height};
}

}  // namespace platform::x11display
