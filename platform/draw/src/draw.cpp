#include "platform/draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace platform::draw {

Bitmap::Bitmap(int width, int height, Color fill, std::string name)
    : width_(std::max(0, width)), height_(std::max(0, height)), name_(std::move(name)) {
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

Size textExtent(const Font& font, std::string_view text) {
    int lines = 1;
    int longest = 0;
    int current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else if (c != '\r') {
            ++current;
        }
    }
    longest = std::max(longest, current);
    return {longest * font.charWidth(), lines * font.height};
}

DeviceContext::DeviceContext(Bitmap& target) : target_(&target) {}

Color DeviceContext::setTextColor(Color c) {
    return std::exchange(textColor_, c);
}
Color DeviceContext::setBackgroundColor(Color c) {
    return std::exchange(backgroundColor_, c);
}
BackgroundMode DeviceContext::setBackgroundMode(BackgroundMode m) {
    return std::exchange(backgroundMode_, m);
}
Font DeviceContext::selectFont(const Font& f) {
    return std::exchange(font_, f);
}

void DeviceContext::setClip(const Rect& r) {
    clip_ = shifted(r);
}
void DeviceContext::excludeClip(const Rect& r) {
    excluded_.push_back(shifted(r));
}
void DeviceContext::resetClip() {
    clip_.reset();
    excluded_.clear();
}
void DeviceContext::setOrigin(int dx, int dy) {
    origin_ = {dx, dy};
}

bool DeviceContext::visible(int x, int y) const {
    if (!target_->inside(x, y)) {
        return false;
    }
    if (clip_ && !clip_->contains({x, y})) {
        return false;
    }
    for (const Rect& r : excluded_) {
        if (r.contains({x, y})) {
            return false;
        }
    }
    return true;
}

void DeviceContext::put(int x, int y, Color c, RasterOp op) {
    if (!visible(x, y)) {
        return;
    }
    Color d = target_->pixel(x, y) & 0x00FFFFFFu;
    c &= 0x00FFFFFFu;
    switch (op) {
        case RasterOp::Copy:
            d = c;
            break;
        case RasterOp::And:
            d &= c;
            break;
        case RasterOp::Or:
            d |= c;
            break;
        case RasterOp::Xor:
            d ^= c;
            break;
        case RasterOp::AndNotSource:
            d &= ~c & 0x00FFFFFFu;
            break;
    }
    target_->setPixel(x, y, d);
}

namespace {
DrawRecord makeRecord(DrawRecord::Op op, const Rect& dest) {
    DrawRecord r;
    r.op = op;
    r.dest = dest;
    return r;
}
}  // namespace

void DeviceContext::record(DrawRecord r) {
    r.font = font_;
    records_.push_back(std::move(r));
}

void DeviceContext::fill(const Rect& r, Color c) {
    DrawRecord rec = makeRecord(DrawRecord::Op::Fill, r);
    rec.color = c;
    record(rec);
    Rect s = shifted(r);
    for (int y = s.top; y < s.bottom; ++y) {
        for (int x = s.left; x < s.right; ++x) {
            put(x, y, c);
        }
    }
}

void DeviceContext::clear(const Rect& r) {
    const Rect s = shifted(r);
    for (int y = s.top; y < s.bottom; ++y) {
        for (int x = s.left; x < s.right; ++x) {
            if (visible(x, y)) {
                target_->setPixel(x, y, kTransparentPixel);
            }
        }
    }
}

void DeviceContext::frame(const Rect& r, Color c) {
    DrawRecord rec = makeRecord(DrawRecord::Op::Frame, r);
    rec.color = c;
    record(rec);
    if (r.empty()) {
        return;
    }
    Rect s = shifted(r);
    for (int x = s.left; x < s.right; ++x) {
        put(x, s.top, c);
        put(x, s.bottom - 1, c);
    }
    for (int y = s.top; y < s.bottom; ++y) {
        put(s.left, y, c);
        put(s.right - 1, y, c);
    }
}

void DeviceContext::line(Point from, Point to, Color c) {
    DrawRecord rec = makeRecord(DrawRecord::Op::Line, {from.x, from.y, to.x, to.y});
    rec.color = c;
    record(rec);
    int x0 = from.x + origin_.x;
    int y0 = from.y + origin_.y;
    int x1 = to.x + origin_.x;
    int y1 = to.y + origin_.y;
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1;
    int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == x1 && y0 == y1)) {
        put(x0, y0, c);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DeviceContext::roundRect(const Rect& r, Size corner, Color c) {
    DrawRecord rec = makeRecord(DrawRecord::Op::RoundRect, r);
    rec.color = c;
    record(rec);
    if (r.empty()) {
        return;
    }
    Rect s = shifted(r);
    int rx = std::min(corner.width / 2, s.width() / 2);
    int ry = std::min(corner.height / 2, s.height() / 2);
    // Straight edges between the corners.
    for (int x = s.left + rx; x < s.right - rx; ++x) {
        put(x, s.top, c);
        put(x, s.bottom - 1, c);
    }
    for (int y = s.top + ry; y < s.bottom - ry; ++y) {
        put(s.left, y, c);
        put(s.right - 1, y, c);
    }
    // Quarter ellipses in the corners.
    if (rx > 0 && ry > 0) {
        for (int i = 0; i <= rx; ++i) {
            double t = static_cast<double>(rx - i) / rx;
            int j = static_cast<int>(ry - ry * std::sqrt(std::max(0.0, 1.0 - t * t)) + 0.5);
            put(s.left + i, s.top + j, c);
            put(s.right - 1 - i, s.top + j, c);
            put(s.left + i, s.bottom - 1 - j, c);
            put(s.right - 1 - i, s.bottom - 1 - j, c);
        }
        for (int j = 0; j <= ry; ++j) {
            double t = static_cast<double>(ry - j) / ry;
            int i = static_cast<int>(rx - rx * std::sqrt(std::max(0.0, 1.0 - t * t)) + 0.5);
            put(s.left + i, s.top + j, c);
            put(s.right - 1 - i, s.top + j, c);
            put(s.left + i, s.bottom - 1 - j, c);
            put(s.right - 1 - i, s.bottom - 1 - j, c);
        }
    }
}

void DeviceContext::ellipse(const Rect& r, Color c) {
    DrawRecord rec = makeRecord(DrawRecord::Op::Ellipse, r);
    rec.color = c;
    record(rec);
    if (r.empty()) {
        return;
    }
    const Rect s = shifted(r);
    // A pixel is inside when its centre is: (x - cx)^2 / a^2 + (y - cy)^2 / b^2 <= 1.
    const double a = s.width() / 2.0;
    const double b = s.height() / 2.0;
    const double cx = s.left + a;
    const double cy = s.top + b;
    for (int y = s.top; y < s.bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        for (int x = s.left; x < s.right; ++x) {
            const double dx = (x + 0.5 - cx) / a;
            if (dx * dx + dy * dy <= 1.0) {
                put(x, y, c);
            }
        }
    }
}

void DeviceContext::focusRect(const Rect& r, std::string_view aroundText, unsigned textFlags) {
    DrawRecord rec = makeRecord(DrawRecord::Op::FocusRect, r);
    rec.text = std::string(aroundText);
    rec.flags = textFlags;
    record(rec);
}

namespace {

// Nearest-neighbour sampling of `srcRect` for the destination pixel (dx, dy) of a
// destination `w` x `h`. Returns false outside the source raster.
bool sample(const Bitmap& src, const Rect& srcRect, int w, int h, int dx, int dy, Color& out) {
    long long sx = srcRect.left + static_cast<long long>(dx) * srcRect.width() / w;
    long long sy = srcRect.top + static_cast<long long>(dy) * srcRect.height() / h;
    if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) {
        return false;
    }
    out = src.pixel(static_cast<int>(sx), static_cast<int>(sy));
    return true;
}

}  // namespace

void DeviceContext::copyScaled(const Rect& dest, const Bitmap& src, const Rect& srcRect,
                               RasterOp op, bool skipTransparent, std::optional<Color> key) {
    if (dest.empty() || srcRect.empty() || src.empty()) {
        return;
    }
    Rect s = shifted(dest);
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            Color c;
            if (!sample(src, srcRect, s.width(), s.height(), x, y, c)) {
                continue;
            }
            if ((skipTransparent && (c & kTransparentPixel) != 0) ||
                (key && (c & 0x00FFFFFFu) == (*key & 0x00FFFFFFu))) {
                continue;
            }
            put(s.left + x, s.top + y, c, op);
        }
    }
}

void DeviceContext::blit(const Rect& dest, const Bitmap& src, const Rect& srcRect, RasterOp op) {
    DrawRecord rec = makeRecord(DrawRecord::Op::Blit, dest);
    rec.source = srcRect;
    rec.image = src.name();
    rec.rop = op;
    record(rec);
    copyScaled(dest, src, srcRect, op, false, std::nullopt);
}

void DeviceContext::transparentBlit(const Rect& dest, const Bitmap& src, const Rect& srcRect,
                                    Color key) {
    DrawRecord rec = makeRecord(DrawRecord::Op::TransparentBlit, dest);
    rec.source = srcRect;
    rec.image = src.name();
    rec.key = key;
    record(rec);
    copyScaled(dest, src, srcRect, RasterOp::Copy, true, key);
}

void DeviceContext::drawIcon(const Rect& dest, const Bitmap& icon) {
    Rect whole = Rect::fromSize(0, 0, icon.width(), icon.height());
    DrawRecord rec = makeRecord(DrawRecord::Op::Icon, dest);
    rec.source = whole;
    rec.image = icon.name();
    record(rec);
    copyScaled(dest, icon, whole, RasterOp::Copy, true, std::nullopt);
}

int DeviceContext::drawText(std::string_view text, Rect& rect, unsigned flags) {
    Size extent = textExtent(text);
    if (flags & text::kCalculateRect) {
        rect.right = rect.left + extent.width;
        rect.bottom = rect.top + extent.height;
        return extent.height;
    }
    DrawRecord rec = makeRecord(DrawRecord::Op::Text, rect);
    rec.color = textColor_;
    rec.text = std::string(text);
    rec.flags = flags;
    rec.background = backgroundMode_;
    rec.backgroundColor = backgroundColor_;
    record(rec);
    return extent.height;
}

// ---- BMP ----

namespace {

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

bool fail(std::string* error, const char* message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// Scales a masked channel value to 0..255.
int channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    std::uint32_t m = mask >> shift;
    std::uint32_t v = (value & mask) >> shift;
    return static_cast<int>((v * 255u + m / 2) / m);
}

constexpr int kMaxDimension = 16384;
constexpr long long kMaxPixels = 1LL << 26;

}  // namespace

std::optional<Bitmap> readBmp(std::string_view b, std::string* error) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
        fail(error, "not a BMP file");
        return std::nullopt;
    }
    std::uint32_t dataOffset = le32(b, 10);
    std::uint32_t headerSize = le32(b, 14);
    if (headerSize != 12 && headerSize < 40) {
        fail(error, "unsupported BMP header");
        return std::nullopt;
    }
    if (14ull + headerSize > b.size()) {
        fail(error, "truncated BMP header");
        return std::nullopt;
    }
    long long width = 0;
    long long height = 0;
    int bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t paletteAt = 14 + headerSize;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = le16(b, 18);
        height = static_cast<std::int16_t>(le16(b, 20));
        bits = le16(b, 24);
        paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(le32(b, 18));
        height = static_cast<std::int32_t>(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
        colorsUsed = le32(b, 46);
    }
    bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        width * height > kMaxPixels) {
        fail(error, "BMP size out of range");
        return std::nullopt;
    }
    std::uint32_t masks[4] = {0, 0, 0, 0};
    // Whether the header declares an alpha channel. A declared one holds even when every
    // pixel is transparent; the spare byte of a plain 32-bit file counts only when some pixel
    // uses it, as many writers leave it zero.
    bool declaredAlpha = false;
    if (compression == 3 || compression == 6) {  // bit fields (with alpha)
        std::size_t at = headerSize >= 52 ? 54 : 14 + headerSize;
        int count = compression == 6 || headerSize >= 56 ? 4 : 3;
        if (at + 4ull * count > b.size()) {
            fail(error, "truncated BMP masks");
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            masks[i] = le32(b, at + 4 * i);
        }
        declaredAlpha = masks[3] != 0;
        if (headerSize == 40) {
            paletteAt += 12;
        }
    } else if (compression != 0) {
        fail(error, "compressed BMP files are not supported");
        return std::nullopt;
    } else if (bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
        masks[3] = 0xFF000000;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        fail(error, "unsupported BMP bit depth");
        return std::nullopt;
    }
    std::vector<Color> palette;
    if (bits <= 8) {
        std::uint32_t count = colorsUsed != 0 ? colorsUsed : (1u << bits);
        if (count > (1u << bits)) {
            fail(error, "BMP palette too large");
            return std::nullopt;
        }
        if (paletteAt + static_cast<std::size_t>(count) * paletteEntrySize > b.size()) {
            fail(error, "truncated BMP palette");
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::size_t at = paletteAt + i * paletteEntrySize;
            palette.push_back(rgb(static_cast<unsigned char>(b[at + 2]),
                                  static_cast<unsigned char>(b[at + 1]),
                                  static_cast<unsigned char>(b[at])));
        }
    }
    std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (dataOffset > b.size() ||
        rowBytes * static_cast<std::size_t>(height) > b.size() - dataOffset) {
        fail(error, "truncated BMP pixel data");
        return std::nullopt;
    }
    Bitmap out(static_cast<int>(width), static_cast<int>(height));
    bool anyAlpha = false;
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(width * height));
    for (long long row = 0; row < height; ++row) {
        std::size_t at = dataOffset + static_cast<std::size_t>(row) * rowBytes;
        int y = static_cast<int>(topDown ? row : height - 1 - row);
        for (long long col = 0; col < width; ++col) {
            int x = static_cast<int>(col);
            Color c = 0;
            if (bits <= 8) {
                std::size_t bitPos = static_cast<std::size_t>(col) * bits;
                unsigned byte = static_cast<unsigned char>(b[at + bitPos / 8]);
                unsigned shift = 8 - bits - (bitPos % 8);
                unsigned index = (byte >> shift) & ((1u << bits) - 1);
                if (index >= palette.size()) {
                    fail(error, "BMP palette index out of range");
                    return std::nullopt;
                }
                c = palette[index];
            } else if (bits == 24) {
                std::size_t p = at + col * 3;
                c = rgb(static_cast<unsigned char>(b[p + 2]), static_cast<unsigned char>(b[p + 1]),
                        static_cast<unsigned char>(b[p]));
            } else {
                std::uint32_t v = bits == 16 ? le16(b, at + col * 2) : le32(b, at + col * 4);
                c = rgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
                if (masks[3] != 0) {
                    int alpha = channel(v, masks[3]);
                    anyAlpha = anyAlpha || alpha != 0;
                    raw[static_cast<std::size_t>(y) * width + x] =
                        static_cast<std::uint32_t>(alpha);
                }
            }
            out.setPixel(x, y, c);
        }
    }
    if (anyAlpha || declaredAlpha) {
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                if (raw[static_cast<std::size_t>(y) * width + x] < 128) {
                    out.setPixel(x, y, out.pixel(x, y) | kTransparentPixel);
                }
            }
        }
    }
    return out;
}

std::optional<Bitmap> loadBmpFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot open the BMP file");
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    auto bitmap = readBmp(buffer.str(), error);
    if (bitmap) {
        bitmap->setName(path.filename().string());
    }
    return bitmap;
}

namespace {
void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
}  // namespace

std::string writeBmp(const Bitmap& bitmap) {
    bool alpha = false;
    for (Color c : bitmap.pixels()) {
        alpha = alpha || (c & kTransparentPixel) != 0;
    }
    int bits = alpha ? 32 : 24;
    std::size_t rowBytes = ((static_cast<std::size_t>(bitmap.width()) * bits + 31) / 32) * 4;
    std::size_t headerSize = alpha ? 108 : 40;
    std::size_t dataOffset = 14 + headerSize;
    std::string s;
    s += "BM";
    put32(s, static_cast<std::uint32_t>(dataOffset + rowBytes * bitmap.height()));
    put32(s, 0);
    put32(s, static_cast<std::uint32_t>(dataOffset));
    put32(s, static_cast<std::uint32_t>(headerSize));
    put32(s, static_cast<std::uint32_t>(bitmap.width()));
    put32(s, static_cast<std::uint32_t>(bitmap.height()));
    put16(s, 1);
    put16(s, static_cast<unsigned>(bits));
    put32(s, alpha ? 3 : 0);
    put32(s, static_cast<std::uint32_t>(rowBytes * bitmap.height()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    if (alpha) {
        put32(s, 0x00FF0000);
        put32(s, 0x0000FF00);
        put32(s, 0x000000FF);
        put32(s, 0xFF000000);
        put32(s, 0x73524742);  // sRGB
        s.append(48, '\0');
    }
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        std::size_t start = s.size();
        for (int x = 0; x < bitmap.width(); ++x) {
            Color c = bitmap.pixel(x, y);
            s.push_back(static_cast<char>(blueOf(c)));
            s.push_back(static_cast<char>(greenOf(c)));
            s.push_back(static_cast<char>(redOf(c)));
            if (alpha) {
                s.push_back(static_cast<char>((c & kTransparentPixel) ? 0 : 0xFF));
            }
        }
        s.append(rowBytes - (s.size() - start), '\0');
    }
    return s;
}

}  // namespace platform::draw
