// Drawing model: geometry, 32-bit rasters, fonts with fixed metrics, a device context that
// records every drawing operation and rasterises it, and a reader for BMP files.
//
// Colours are 0x00BBGGRR values, as the desktop system passes them. A raster pixel whose top
// byte is set is transparent (used by icons and cursors); every other pixel is opaque.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::draw {

using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Color c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Top byte of a raster pixel that is not drawn (icons, cursors).
constexpr Color kTransparentPixel = 0xFF000000u;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect fromSize(int x, int y, int width, int height) {
        return {x, y, x + width, y + height};
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    Size size() const { return {width(), height()}; }
    Point topLeft() const { return {left, top}; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.empty() ? Rect{} : r;
    }
    Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A 32-bit raster. `name` tells where it came from (a resource number or a file name), so the
// records of a device context say which picture was drawn.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    Color pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, Color c) { pixels_[index(x, y)] = c; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    const std::vector<Color>& pixels() const { return pixels_; }
    void fill(Color c) { std::fill(pixels_.begin(), pixels_.end(), c); }

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<Color> pixels_{};
    std::string name_{};
};

// A font with fixed metrics: every character is charWidth() pixels wide and the line is
// `height` pixels high, so text extents are exact in tests.
struct Font {
    std::string face = "MS Sans Serif";
    int height = 13;
    int weight = 400;
    bool italic = false;
    bool underline = false;

    int charWidth() const { return std::max(1, (height + 1) / 2); }
    friend bool operator==(const Font&, const Font&) = default;
};

// Width and height of `text` in `font`; "\n" starts a new line ("\r" is ignored).
Size textExtent(const Font& font, std::string_view text);

// Text layout flags.
namespace text {
constexpr unsigned kLeft = 0x0;
constexpr unsigned kCenter = 0x1;
constexpr unsigned kRight = 0x2;
constexpr unsigned kVerticalCenter = 0x4;
constexpr unsigned kBottom = 0x8;
constexpr unsigned kWordBreak = 0x10;
constexpr unsigned kSingleLine = 0x20;
constexpr unsigned kNoClip = 0x100;
constexpr unsigned kCalculateRect = 0x400;
// A single line that does not fit ends in "..." where it is cut.
constexpr unsigned kEndEllipsis = 0x8000;
}  // namespace text

// How a blit combines source and destination pixels.
enum class RasterOp { Copy, And, Or, Xor, AndNotSource };

enum class BackgroundMode { Opaque, Transparent };

// One drawing operation as recorded by a device context.
struct DrawRecord {
    enum class Op { Fill, Frame, Line, RoundRect, Ellipse, Blit, TransparentBlit, Text, Icon, FocusRect };
    Op op = Op::Fill;
    Rect dest{};
    Rect source{};
    std::string image;  // name of the bitmap or icon drawn
    Color color = 0;    // fill, frame, line or text colour
    Color key = 0;      // transparent key colour
    RasterOp rop = RasterOp::Copy;
    std::string text{};
    unsigned flags = 0;
    BackgroundMode background = BackgroundMode::Opaque;
    Color backgroundColor = 0;
    Font font{};
};

// A device context over a raster. Every operation is both recorded and drawn into the raster,
// clipped to the raster, to the clip rectangle and outside every excluded rectangle. Text is
// recorded only (the raster has no glyphs), and so is a focus rectangle, which a display draws
// with the text it may go round.
class DeviceContext {
  public:
    explicit DeviceContext(Bitmap& target);

    Bitmap& target() { return *target_; }
    Size size() const { return target_->size(); }

    Color setTextColor(Color c);
    Color textColor() const { return textColor_; }
    Color setBackgroundColor(Color c);
    Color backgroundColor() const { return backgroundColor_; }
    BackgroundMode setBackgroundMode(BackgroundMode m);
    BackgroundMode backgroundMode() const { return backgroundMode_; }
    Font selectFont(const Font& f);
    const Font& font() const { return font_; }

    void setClip(const Rect& r);
    void excludeClip(const Rect& r);
    void resetClip();
    // Moves the origin: every coordinate given afterwards is shifted by (dx, dy).
    void setOrigin(int dx, int dy);
    Point origin() const { return origin_; }

    void fill(const Rect& r, Color c);
    // Makes the pixels of `r` transparent (not drawn), so what lies behind the raster shows
    // there. Not a drawing operation: nothing is recorded.
    void clear(const Rect& r);
    void frame(const Rect& r, Color c);
    // A line from `from` up to, not including, `to` (horizontal, vertical or diagonal).
    void line(Point from, Point to, Color c);
    // The outline of a rectangle with rounded corners of the given ellipse size.
    void roundRect(const Rect& r, Size corner, Color c);
    // The ellipse inside `r`, filled.
    void ellipse(const Rect& r, Color c);
    // The dotted rectangle that marks the keyboard focus: `r` itself, or with `aroundText` the
    // rectangle round that text as drawText(aroundText, r, textFlags) lays it out, a pixel
    // away from it. Recorded only.
    void focusRect(const Rect& r, std::string_view aroundText = {}, unsigned textFlags = 0);
    // Copies `src` (the part `srcRect`) into `dest`, scaled when the sizes differ.
    void blit(const Rect& dest, const Bitmap& src, const Rect& srcRect,
              RasterOp op = RasterOp::Copy);
    // As blit, but source pixels of colour `key` leave the destination unchanged.
    void transparentBlit(const Rect& dest, const Bitmap& src, const Rect& srcRect, Color key);
    // Draws an icon scaled into `dest`; its transparent pixels are not drawn.
    void drawIcon(const Rect& dest, const Bitmap& icon);
    // Records the text; returns the text height. With text::CalculateRect it only measures,
    // widening or heightening `rect` to the text.
    int drawText(std::string_view text, Rect& rect, unsigned flags);
    int drawText(std::string_view text, const Rect& rect, unsigned flags) {
        Rect r = rect;
        return drawText(text, r, flags);
    }
    Size textExtent(std::string_view text) const { return draw::textExtent(font_, text); }

    const std::vector<DrawRecord>& records() const { return records_; }
    void clearRecords() { records_.clear(); }

  private:
    bool visible(int x, int y) const;
    void put(int x, int y, Color c, RasterOp op = RasterOp::Copy);
    Rect shifted(const Rect& r) const { return r.offset(origin_.x, origin_.y); }
    void record(DrawRecord r);
    void copyScaled(const Rect& dest, const Bitmap& src, const Rect& srcRect, RasterOp op,
                    bool skipTransparent, std::optional<Color> key);

    Bitmap* target_;
    Color textColor_ = 0;
    Color backgroundColor_ = rgb(255, 255, 255);
    BackgroundMode backgroundMode_ = BackgroundMode::Opaque;
    Font font_{};
    std::optional<Rect> clip_{};
    std::vector<Rect> excluded_{};
    Point origin_{};
    std::vector<DrawRecord> records_{};
};

// BMP files: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel (bit-field masks allowed),
// bottom-up or top-down. A 32-bit file with alpha marks pixels of alpha below 128 transparent:
// a file whose header declares an alpha mask always, a plain 32-bit file only when some pixel
// has a non-zero alpha byte (otherwise that byte is unused and the bitmap opaque).
std::optional<Bitmap> readBmp(std::string_view bytes, std::string* error = nullptr);
std::optional<Bitmap> loadBmpFile(const std::filesystem::path& path, std::string* error = nullptr);
// A 24-bit bottom-up file (32-bit with alpha when the bitmap has transparent pixels).
std::string writeBmp(const Bitmap& bitmap);

}  // namespace platform::draw
