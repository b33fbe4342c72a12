// The drawing model: BMP files, blits, keys, clipping and the records of a device context.
#include <gtest/gtest.h>

#include <string>

#include "platform/draw.h"

namespace draw = platform::draw;
using draw::rgb;

namespace {

// A palette BMP written by hand: 2 x 2 pixels, 8 bits, bottom-up.
std::string paletteBmp() {
    std::string b = "BM";
    // Lowest byte first, whatever the byte order of the host: 70 becomes 46 00 00 00 in
    // hexadecimal.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    // 14 bytes of file header, 40 of info header, 8 of palette and 8 of pixels make 70.
    // RefusesDamagedFiles patches fixed offsets in this layout, so a field added or resized here
    // moves them.
    u32(14 + 40 + 8 + 8);
    u32(0);
    u32(14 + 40 + 8);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(8);
    u32(0);
    u32(8);
    u32(0);
    u32(0);
    u32(2);
    u32(0);
    // Palette entries are stored blue, green, red, spare. The explicit length keeps the zero
    // bytes, at which a plain C string would end.
    b += std::string("\x00\x00\xFF\x00", 4);  // red
    b += std::string("\xFF\x00\x00\x00", 4);  // blue
    // Rows are padded to a multiple of four bytes, so two index bytes are followed by two of
    // padding.
    b += std::string("\x00\x01\x00\x00", 4);  // bottom row: red, blue
    b += std::string("\x01\x00\x00\x00", 4);  // top row: blue, red
    return b;
}

TEST(Bmp, ReadsPaletteFilesBottomUp) {
    std::string error;
    auto bmp = draw::readBmp(paletteBmp(), &error);
    ASSERT_TRUE(bmp) << error;
    EXPECT_EQ(bmp->pixel(0, 0), rgb(0, 0, 255));
    EXPECT_EQ(bmp->pixel(1, 0), rgb(255, 0, 0));
    EXPECT_EQ(bmp->pixel(0, 1), rgb(255, 0, 0));
}

TEST(Bmp, WritesAndReadsBackWithTransparency) {
    draw::Bitmap b(3, 2, rgb(1, 2, 3));
    b.setPixel(2, 1, rgb(200, 100, 50));
    auto opaque = draw::readBmp(draw::writeBmp(b));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->pixels(), b.pixels());
    b.setPixel(0, 0, draw::kTransparentPixel);
    auto withAlpha = draw::readBmp(draw::writeBmp(b));
    ASSERT_TRUE(withAlpha);
    EXPECT_NE(withAlpha->pixel(0, 0) & draw::kTransparentPixel, 0u);
    EXPECT_EQ(withAlpha->pixel(2, 1), rgb(200, 100, 50));
    // Every pixel transparent: the declared alpha channel holds though no pixel uses it.
    draw::Bitmap clear(2, 2, rgb(9, 8, 7) | draw::kTransparentPixel);
    auto clearBack = draw::readBmp(draw::writeBmp(clear));
    ASSERT_TRUE(clearBack);
    // Comparing whole pixels also requires the colour under the flag (9, 8, 7) to survive the
    // round trip.
    EXPECT_EQ(clearBack->pixels(), clear.pixels());
}

TEST(Bmp, APlain32BitFileWithAnUnusedAlphaByteIsOpaque) {
    // 1x1, 32 bits, no bit fields: blue 3, green 2, red 1 and a zero spare byte.
    std::string file = "BM";
    auto put = [&file](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    put(58, 4), put(0, 4), put(54, 4), put(40, 4), put(1, 4), put(1, 4), put(1, 2), put(32, 2);
    put(0, 4), put(4, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    // The bytes go out as 03 02 01 00. Were the last one taken as alpha, the pixel would come back
    // transparent and differ from rgb(1, 2, 3).
    put(0x00010203, 4);
    auto bmp = draw::readBmp(file);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixel(0, 0), rgb(1, 2, 3));
}

TEST(Bmp, RefusesDamagedFiles) {
    std::string good = paletteBmp();
    // Overwrites bytes in a fresh copy without changing its length, so each patched case has one
    // damaged field and the other offsets still hold.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        std::string bytes;
        const char* error;
    };
    // The cut file keeps 67 of 70 bytes. The patch at 18 makes the width 65536, at 30 the
    // compression 1 and at 28 the depth 7. Size minus 4 is byte 66, the first index of the top
    // row: 5 in a palette of two.
    for (const Case& c :
         {Case{"", "not a BMP file"}, Case{"BMxx", "not a BMP file"},
          Case{good.substr(0, good.size() - 3), "truncated BMP pixel data"},
          Case{with(18, std::string("\x00\x00\x01\x00", 4)), "BMP size out of range"},
          Case{with(30, std::string("\x01\x00\x00\x00", 4)),
               "compressed BMP files are not supported"},
          Case{with(28, std::string("\x07\x00", 2)), "unsupported BMP bit depth"},
          Case{with(good.size() - 4, std::string("\x05", 1)), "BMP palette index out of range"}}) {
        std::string error;
        EXPECT_FALSE(draw::readBmp(c.bytes, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(DeviceContext, StretchesKeysColoursAndHonoursClipping) {
    draw::Bitmap src(2, 1);
    src.setPixel(0, 0, rgb(255, 0, 0));
    src.setPixel(1, 0, rgb(0, 255, 0));
    src.setName("src");
    draw::Bitmap target(4, 2, rgb(9, 9, 9));
    draw::DeviceContext dc(target);
    // Rectangles are left, top, right, bottom, the last two exclusive. Two source columns stretch
    // over four, so columns 0 and 1 turn red, 2 and 3 green.
    dc.blit({0, 0, 4, 1}, src, {0, 0, 2, 1});
    EXPECT_EQ(target.pixel(1, 0), rgb(255, 0, 0));
    EXPECT_EQ(target.pixel(2, 0), rgb(0, 255, 0));
    dc.transparentBlit({0, 1, 4, 2}, src, {0, 0, 2, 1}, rgb(0, 255, 0));
    EXPECT_EQ(target.pixel(0, 1), rgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 1), rgb(9, 9, 9));  // key colour: left as it was
    // Columns 0 and 1 leave the clip in both rows, so the fill below reaches only columns 2 and 3.
    dc.excludeClip({0, 0, 2, 2});
    dc.fill({0, 0, 4, 2}, rgb(1, 1, 1));
    EXPECT_EQ(target.pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 0), rgb(1, 1, 1));
    dc.blit({0, 0, 0, 5}, src, {0, 0, 2, 1});  // empty rectangles draw nothing
    ASSERT_EQ(dc.records().size(), 4u);
    EXPECT_EQ(dc.records()[1].op, draw::DrawRecord::Op::TransparentBlit);
    EXPECT_EQ(dc.records()[1].image, "src");
}

TEST(DeviceContext, RecordsTextWithItsRectangleFlagsAndColour) {
    draw::Bitmap target(100, 40);
    draw::DeviceContext dc(target);
    dc.setTextColor(rgb(0, 0, 255));
    dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    draw::Rect r{0, 0, 10, 10};
    // Two lines give 26, so 13 a line; the two characters of a line give the width 14. The
    // rectangle is resized in place.
    EXPECT_EQ(dc.drawText("ab\ncd", r, draw::text::kCalculateRect), 26);
    EXPECT_EQ(r, (draw::Rect{0, 0, 14, 26}));
    dc.drawText("link", draw::Rect{1, 2, 50, 20}, draw::text::kCenter);
    // One record after two drawText calls: the measuring call leaves none.
    ASSERT_EQ(dc.records().size(), 1u);
    const auto& t = dc.records()[0];
    EXPECT_EQ(t.text, "link");
    EXPECT_EQ(t.color, rgb(0, 0, 255));
    EXPECT_EQ(t.background, draw::BackgroundMode::Transparent);
    EXPECT_EQ(t.flags, draw::text::kCenter);
}

}  // namespace
