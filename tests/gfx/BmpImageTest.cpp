// The Windows bitmap reader: every layout it reads, on small files written here byte by byte,
// and bad input refused with a clear error before anything large is allocated.
#include "platform/gfx/BmpImage.h"
#include "platform/gfx/CodecIO.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include <sys/stat.h>

using namespace gfx;
using testing_support::Hex;
using testing_support::TempDir;

namespace {

// A bitmap file as the test wants it: rows given top first as their bytes without padding.
struct BmpSpec {
    // Bytes in the info header: 12 selects the core layout with 16-bit sides, 40 puts masks after
    // the header, and any other size keeps them inside it from file offset 54.
    uint32_t HeaderSize = 40;
    int32_t Width = 0;
    int32_t Height = 0; // negative: rows stored from the top
    // Written as given, so cases can also carry bit counts the reader refuses.
    uint16_t BitCount = 24;
    // 0 is uncompressed, 3 bit fields and 6 bit fields with an alpha mask; the bad-input cases
    // patch in other values.
    uint32_t Compression = 0;
    std::vector<uint32_t> Masks = {};   // in the header (52 bytes and more) or after a 40-byte one
    std::vector<TColor32> Palette = {}; // written as B, G, R (and a zero byte past a core header)
    // 0 leaves the palette size to the bit count, which is why the format test pads such palettes
    // to 2^BitCount entries.
    uint32_t ColorsUsed = 0;
    // Build pads each row to a multiple of 4 bytes; an empty list writes no pixel data.
    std::vector<std::vector<uint8_t>> Rows = {};
};

// Little-endian store of the low 16 bits; the vector must already reach at + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8);
}

// Little-endian 32-bit store into bytes already allocated.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// Lays out the 14-byte file header, the info header, the palette and the rows, filling in the
// pixel offset at byte 10 once the palette is placed and the file size at byte 2 last. A 3-pixel
// 24-bit row of 9 bytes gets 3 zero bytes to make 12.
std::vector<uint8_t> Build(const BmpSpec& s) {
    std::vector<uint8_t> f(14 + s.HeaderSize, 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 14, s.HeaderSize);
    // The core header holds 16-bit width and height, so only their low 16 bits are written.
    if (s.HeaderSize == 12) {
        Put16(f, 18, uint32_t(s.Width));
        Put16(f, 20, uint32_t(s.Height));
        Put16(f, 22, 1);
        Put16(f, 24, s.BitCount);
    } else {
        Put32(f, 18, uint32_t(s.Width));
        Put32(f, 22, uint32_t(s.Height));
        Put16(f, 26, 1);
        Put16(f, 28, s.BitCount);
        Put32(f, 30, s.Compression);
        Put32(f, 46, s.ColorsUsed);
        // After a 40-byte header each mask needs new room behind it; larger headers already hold
        // the mask fields at offset 54, the byte after a 40-byte header.
        for (size_t i = 0; i < s.Masks.size(); ++i) {
            if (s.HeaderSize == 40) f.resize(f.size() + 4);
            Put32(f, 54 + 4 * i, s.Masks[i]);
        }
    }
    for (TColor32 c : s.Palette) {
        f.push_back(BlueComponent(c));
        f.push_back(GreenComponent(c));
        f.push_back(RedComponent(c));
        // Core-header palettes use 3-byte entries, all others 4 with a zero fourth byte.
        if (s.HeaderSize != 12) f.push_back(0);
    }
    Put32(f, 10, uint32_t(f.size()));
    const size_t n = s.Rows.size();
    for (size_t i = 0; i < n; ++i) {
        // With a positive height the bottom row is stored first, so rows given top first are
        // written in reverse.
        std::vector<uint8_t> row = s.Rows[s.Height < 0 ? i : n - 1 - i];
        row.resize((row.size() + 3) / 4 * 4, 0);
        f.insert(f.end(), row.begin(), row.end());
    }
    Put32(f, 2, uint32_t(f.size()));
    return f;
}

// Pixels of 16 or 32 bits, little-endian.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> values, int bytes) {
    // Words({0x7C00}, 2) gives the bytes 0x00, 0x7C.
    std::vector<uint8_t> v;
    for (uint32_t x : values)
        for (int i = 0; i < bytes; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    return v;
}

constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kGray = 0xFF808080;

// One readable layout: the file to build, the expected pixels top row first, and whether the
// reader should report alpha.
struct FormatCase {
    const char* Name;
    BmpSpec Spec;
    std::vector<TColor32> Pixels; // top row first
    bool AlphaUsed = false;
};

std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases;
    // 10 pixels: the row crosses a byte and is padded to 4 bytes.
    cases.push_back({"1 bit, bottom-up",
                     {.Width = 10,
                      .Height = 2,
                      .BitCount = 1,
                      .Palette = {kRed, kBlue},
                      .Rows = {{0b10110000, 0b01000000}, {0b01001111, 0b11000000}}},
                     {kBlue, kRed,  kBlue, kBlue, kRed,  kRed,  kRed,  kRed,  kRed,  kBlue, //
                      kRed,  kBlue, kRed,  kRed,  kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}});
    // A negative height keeps the rows in the given order; a set bit picks the second palette
    // entry, blue.
    cases.push_back({"1 bit, top-down",
                     {.Width = 3,
                      .Height = -2,
                      .BitCount = 1,
                      .Palette = {kRed, kBlue},
                      .Rows = {{0b10100000}, {0b01000000}}},
                     {kBlue, kRed, kBlue, kRed, kBlue, kRed}});
    // The high nibble is the left pixel, so 0x12 gives red then green; ColorsUsed = 4 declares the
    // short palette so the test does not pad it.
    cases.push_back({"4 bits",
                     {.Width = 3,
                      .Height = 2,
                      .BitCount = 4,
                      .Palette = {kBlack, kRed, kGreen, kBlue},
                      .ColorsUsed = 4,
                      .Rows = {{0x12, 0x30}, {0x03, 0x20}}},
                     {kRed, kGreen, kBlue, kBlack, kBlue, kGreen}});
    // Index 200 points past the three declared colours and reads as opaque black rather than
    // failing.
    cases.push_back({"8 bits, an index past the palette is black",
                     {.Width = 3,
                      .Height = 1,
                      .BitCount = 8,
                      .Palette = {kRed, kGreen, kGray},
                      .ColorsUsed = 3,
                      .Rows = {{2, 200, 0}}},
                     {kGray, kBlack, kRed}});
    // Each pixel is stored blue, green, red, so bytes 1, 2, 3 give 0xFF030201; the 9-byte rows are
    // padded to 12.
    cases.push_back({"24 bits, bottom-up, padded rows",
                     {.Width = 3,
                      .Height = 2,
                      .Rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}}},
                     {0xFF030201, 0xFF060504, 0xFF090807, kBlue, kGreen, kRed}});
    cases.push_back({"24 bits, top-down",
                     {.Width = 1, .Height = -2, .Rows = {{0, 0, 0xFF}, {0xFF, 0, 0}}},
                     {kRed, kBlue}});
    // Uncompressed 16-bit pixels are 5-5-5: 0x7C00 is full red and 0x03FF full green and blue.
    cases.push_back(
        {"16 bits, 5-5-5",
         {.Width = 2, .Height = 1, .BitCount = 16, .Rows = {Words({0x7C00, 0x03FF}, 2)}},
         {kRed, 0xFF00FFFF}});
    // 0x0400 is the top one of the six green bits, 32 of 63, which scales to 0x82.
    cases.push_back({"16 bits, 5-6-5 bit fields",
                     {.Width = 3,
                      .Height = 1,
                      .BitCount = 16,
                      .Compression = 3,
                      .Masks = {0xF800, 0x07E0, 0x001F},
                      .Rows = {Words({0xF800, 0x07E0, 0x0400}, 2)}},
                     {kRed, kGreen, 0xFF008200}});
    // 0x8F00 has alpha 8 of 15 and full red, giving 0x88FF0000; 0x000F is fully transparent blue.
    cases.push_back({"16 bits, 4-4-4-4 alpha bit fields",
                     {.Width = 2,
                      .Height = 1,
                      .BitCount = 16,
                      .Compression = 6,
                      .Masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                      .Rows = {Words({0x8F00, 0x000F}, 2)}},
                     {0x88FF0000, 0x000000FF},
                     true});
    // With no pixel using the fourth byte the image reads as opaque, while in the next case one
    // nonzero fourth byte keeps the zero alpha of the first pixel too.
    cases.push_back({"32 bits, fourth bytes all zero: opaque",
                     {.Width = 2, .Height = 1, .BitCount = 32, .Rows = {Words({0x00102030, 0}, 4)}},
                     {0xFF102030, kBlack}});
    cases.push_back({"32 bits, some fourth byte set: alpha kept",
                     {.Width = 3,
                      .Height = 1,
                      .BitCount = 32,
                      .Rows = {Words({0x00102030, 0x80FF0000, 0xFF0000FF}, 4)}},
                     {0x00102030, 0x80FF0000, kBlue},
                     true});
    // The masks put red in the low byte; the 0x77 top byte lies outside all three masks and is
    // ignored.
    cases.push_back({"32 bits, bit fields in another order, no alpha mask: opaque",
                     {.Width = 2,
                      .Height = 1,
                      .BitCount = 32,
                      .Compression = 3,
                      .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
                      .Rows = {Words({0x770000FF, 0x00FF0000}, 4)}},
                     {kRed, kBlue}});
    // Ten-bit channels scale to eight: red 0x3FF becomes 0xFF, and blue 0x200, 512 of 1023,
    // becomes 0x80.
    cases.push_back({"32 bits, 10-bit channels",
                     {.Width = 2,
                      .Height = 1,
                      .BitCount = 32,
                      .Compression = 3,
                      .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
                      .Rows = {Words({0x3FF00200, 0x000FFFFF}, 4)}},
                     {0xFFFF0080, 0xFF00FFFF}});
    // An alpha mask in the header makes alpha count even though both pixels carry zero alpha.
    cases.push_back({"32 bits, V5 header with an alpha mask: alpha kept even when zero",
                     {.HeaderSize = 124,
                      .Width = 2,
                      .Height = -1,
                      .BitCount = 32,
                      .Compression = 3,
                      .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                      .Rows = {Words({0x00FF0000, 0x000000FF}, 4)}},
                     {0x00FF0000, 0x000000FF},
                     true});
    // A 56-byte header's alpha mask applies to uncompressed pixels too, so the pixel keeps its
    // zero alpha.
    cases.push_back({"32 bits, V3 header declaring alpha of uncompressed pixels",
                     {.HeaderSize = 56,
                      .Width = 1,
                      .Height = 1,
                      .BitCount = 32,
                      .Masks = {0, 0, 0, 0xFF000000},
                      .Rows = {Words({0x00123456}, 4)}},
                     {0x00123456},
                     true});
    cases.push_back(
        {"24 bits, V4 header",
         {.HeaderSize = 108, .Width = 2, .Height = 1, .Rows = {{0, 0, 0xFF, 0, 0xFF, 0}}},
         {kRed, kGreen}});
    cases.push_back({"16 bits, V2 header with bit fields",
                     {.HeaderSize = 52,
                      .Width = 1,
                      .Height = 1,
                      .BitCount = 16,
                      .Compression = 3,
                      .Masks = {0xF800, 0x07E0, 0x001F},
                      .Rows = {Words({0x001F}, 2)}},
                     {kBlue}});
    // With ColorsUsed 0 the test pads the two 3-byte colours to 256 entries.
    cases.push_back({"8 bits, core header with 3-byte palette entries",
                     {.HeaderSize = 12,
                      .Width = 2,
                      .Height = 2,
                      .BitCount = 8,
                      .Palette = {kRed, kGreen},
                      .Rows = {{1, 0}, {0, 0}}},
                     {kGreen, kRed, kRed, kRed}});
    cases.push_back({"24 bits, core header",
                     {.HeaderSize = 12, .Width = 1, .Height = 1, .Rows = {{0xFF, 0xFF, 0xFF}}},
                     {kWhite}});
    return cases;
}

// Restores the process-wide image size limit after a test that lowers it.
struct MaxPixelsGuard {
    // Runs even when an ASSERT ends a test early, so a lowered limit never carries into later
    // tests.
    ~MaxPixelsGuard() { SetMaxImagePixels(kDefaultMaxImagePixels); }
};

} // namespace

TEST(BmpImage, ReadsEveryBitCountHeaderAndRowOrder) {
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.Name);
        // 1-bit palettes need two entries, 4-bit ones at most 16: fill what the case leaves.
        BmpSpec spec = c.Spec;
        if (spec.BitCount <= 8 && spec.ColorsUsed == 0)
            spec.Palette.resize(size_t(1) << spec.BitCount, kBlack);
        TBmpImage bmp;
        // An ASSERT here ends the whole test at the first case that fails to load, so no later
        // case reads pixels from an image that was not loaded.
        ASSERT_NO_THROW(bmp.LoadFromMemory(Build(spec)));
        EXPECT_EQ(bmp.BitCount(), spec.BitCount);
        EXPECT_EQ(bmp.AlphaUsed(), c.AlphaUsed);
        ASSERT_EQ(bmp.Width(), uint32_t(spec.Width));
        // Height reports the row count, whichever order the file stores the rows in.
        ASSERT_EQ(bmp.Height(), uint32_t(std::abs(spec.Height)));
        ASSERT_EQ(bmp.Pixels().size(), c.Pixels.size());
        for (size_t i = 0; i < c.Pixels.size(); ++i)
            EXPECT_EQ(Hex(bmp.Pixels()[i]), Hex(c.Pixels[i])) << "pixel " << i;
    }
}

TEST(BmpImage, ReadsFilesAndStreams) {
    const auto data = Build({.Width = 1, .Height = 1, .Rows = {{0, 0xFF, 0}}});
    TempDir dir;
    testing_support::WriteFile(dir / "a.bmp", data);
    TBmpImage bmp;
    bmp.LoadFromFile(dir / "a.bmp");
    EXPECT_EQ(Hex(bmp.Pixels().at(0)), Hex(kGreen));
    // The stream gets the same bytes as the file, so both paths must give identical pixels.
    std::stringstream stream(std::string(data.begin(), data.end()));
    TBmpImage fromStream;
    fromStream.LoadFromStream(stream);
    EXPECT_EQ(fromStream.Pixels(), bmp.Pixels());
    // A missing file throws EBmpError like bad content does.
    EXPECT_THROW(bmp.LoadFromFile(dir / "missing.bmp"), EBmpError);
}

TEST(BmpImage, BadInputIsRefusedWithAClearErrorAndLeavesTheImage) {
    // Four 24-bit pixels are 12 bytes, a multiple of 4, so the good file has no row padding and
    // any cut removes pixel bytes; its top row is all 7s and the bottom one all 9s.
    const BmpSpec base{.Width = 4, .Height = 2, .Rows = {std::vector<uint8_t>(12, 7), {}}};
    BmpSpec goodSpec = base;
    goodSpec.Rows[1] = std::vector<uint8_t>(12, 9);
    const std::vector<uint8_t> good = Build(goodSpec);

    // Copies the good file with one 32-bit field replaced: offset 14 is the header size, 30 the
    // compression and 10 the pixel offset.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> v = good;
        Put32(v, at, value);
        return v;
    };
    // A 1 x 1 paletted file whose declared colour count and written entries can disagree.
    auto paletted = [](uint16_t bits, uint32_t used, size_t entries) {
        BmpSpec s{.Width = 1, .Height = 1, .BitCount = bits, .ColorsUsed = used, .Rows = {{0}}};
        s.Palette.assign(entries, kRed);
        return Build(s);
    };
    // A header claiming any size over a single 4-byte row, so size checks must come before any
    // allocation for the claim.
    auto claim = [](int32_t w, int32_t h, uint16_t bits) {
        return Build({.Width = w, .Height = h, .BitCount = bits, .Rows = {{1, 2, 3, 4}}});
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;
        const char* Says;
    } cases[] = {
        {"empty", {}, "not a BMP"},
        {"not a bitmap",
         {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a BMP"},
        {"signature only", {'B', 'M'}, "cut short"},
        {"cut inside the info header", {good.begin(), good.begin() + 30}, "cut short"},
        {"V5 header size in a file of a 40-byte header", patched(14, 124), "cut short"},
        {"header size of 4000", patched(14, 4000), "unsupported header size"},
        {"header size of 2^32 - 1", patched(14, 0xFFFFFFFF), "unsupported header size"},
        {"header size between the known ones", patched(14, 41), "unsupported header size"},
        {"RLE8", patched(30, 1), "run-length"},
        {"RLE4", patched(30, 2), "run-length"},
        {"embedded JPEG", patched(30, 4), "JPEG or PNG"},
        {"unknown compression", patched(30, 99), "compression"},
        {"bit fields with 24 bits", patched(30, 3), "bit count 24"},
        {"bit count 0", Build({.Width = 1, .Height = 1, .BitCount = 0, .Rows = {{0}}}),
         "bit count"},
        {"bit count 2", Build({.Width = 1, .Height = 1, .BitCount = 2, .Rows = {{0}}}),
         "bit count"},
        {"zero width", claim(0, 1, 24), "no pixels"},
        {"negative width", claim(-4, 1, 24), "no pixels"},
        {"zero height", claim(1, 0, 24), "no pixels"},
        {"INT_MIN height", claim(1, INT_MIN, 24), "too large"},
        {"INT_MAX width (width x bits overflows 32 bits)", claim(INT_MAX, 1, 32), "too large"},
        {"width 2^27 at 32 bits (row bytes overflow 32 bits)", claim(1 << 27, 1, 32), "too large"},
        {"40000 wide", claim(40000, 1, 1), "too large"},
        {"8192 x 8192 claimed by a small file", claim(8192, 8192, 32), "cut short"},
        {"8192 x -8192 claimed by a small file", claim(8192, -8192, 24), "cut short"},
        {"palette past the end", paletted(8, 0, 3), "palette runs past the end"},
        {"palette count beyond the file", paletted(8, 200, 2), "palette runs past the end"},
        {"palette count beyond the bit count", paletted(4, 17, 17), "palette of 17 colours"},
        {"palette count of 2^32 - 1", paletted(8, 0xFFFFFFFF, 1), "palette of"},
        {"bit-field masks cut short",
         [] {
             auto v = Build({.Width = 1,
                             .Height = 1,
                             .BitCount = 32,
                             .Compression = 3,
                             .Masks = {0xFF0000, 0xFF00, 0xFF},
                             .Rows = {}});
             // Keeps the 40-byte header and only 6 of the 12 mask bytes that follow it.
             v.resize(14 + 40 + 6);
             return v;
         }(),
         "masks cut short"},
        {"alpha bit fields with a 52-byte header and nothing after it",
         Build({.HeaderSize = 52,
                .Width = 1,
                .Height = 1,
                .BitCount = 32,
                .Compression = 6,
                .Masks = {0xFF0000, 0xFF00, 0xFF}}),
         "past the end"},
        {"pixel offset past the end", patched(10, uint32_t(good.size())), "past the end"},
        {"pixel offset of 2^32 - 1", patched(10, 0xFFFFFFFF), "past the end"},
        {"pixel offset inside the header", patched(10, 20), "inside the header"},
        {"pixels cut short", {good.begin(), good.end() - 13}, "pixel data cut short"},
    };
    // Each case first loads the good file, then clears the allocation record, so a throw must
    // leave width 4 and the top-left 0xFF070707, and no pixel buffer may have been claimed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBmpImage bmp;
        bmp.LoadFromMemory(good);
        detail::ResetLargestPixelAllocation();
        try {
            bmp.LoadFromMemory(c.Data);
            ADD_FAILURE() << "no error";
        } catch (const EBmpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
        EXPECT_EQ(detail::LargestPixelAllocation(), 0u) << "nothing allocated for bad input";
        EXPECT_EQ(bmp.Width(), 4u) << "a failed load leaves the image as it was";
        EXPECT_EQ(Hex(bmp.Pixels().at(0)), Hex(0xFF070707));
    }

    // Every cut of a valid file fails cleanly (this one has no row padding to spare).
    for (size_t n = 0; n < good.size(); ++n) {
        TBmpImage bmp;
        // std::span passes the first n bytes without copying; every prefix, from zero bytes to one
        // short of the whole, must throw.
        EXPECT_THROW(bmp.LoadFromMemory(std::span(good.data(), n)), EBmpError) << n;
    }
}

TEST(BmpImage, TheLastRowMayLackItsPadding) {
    // Some writers stop after the last pixel; what the picture needs is all there.
    std::vector<uint8_t> data = Build({.Width = 1, .Height = 2, .Rows = {{1, 2, 3}, {4, 5, 6}}});
    // Dropping the last byte removes only the padding of the top row, stored last since the height
    // is positive; its pixel 1, 2, 3 still reads as 0xFF030201.
    data.pop_back();
    TBmpImage bmp;
    bmp.LoadFromMemory(data);
    EXPECT_EQ(Hex(bmp.Pixels().at(0)), Hex(0xFF030201));
}

TEST(BmpImage, ALoweredSizeLimitRefusesWhatTheDefaultReads) {
    MaxPixelsGuard restore;
    const auto data = Build({.Width = 4,
                             .Height = 2,
                             .Rows = {std::vector<uint8_t>(12, 1), std::vector<uint8_t>(12, 2)}});
    TBmpImage bmp;
    ASSERT_NO_THROW(bmp.LoadFromMemory(data));
    // 4 x 2 is 8 pixels: a limit of 7 refuses the file before allocating, and 8 reads it.
    SetMaxImagePixels(7);
    EXPECT_EQ(MaxImagePixels(), 7u);
    detail::ResetLargestPixelAllocation();
    EXPECT_THROW(bmp.LoadFromMemory(data), EBmpError);
    EXPECT_EQ(detail::LargestPixelAllocation(), 0u);
    SetMaxImagePixels(8);
    EXPECT_NO_THROW(bmp.LoadFromMemory(data));
    // A limit above the default is clamped down to it.
    SetMaxImagePixels(uint64_t(1) << 40);
    EXPECT_EQ(MaxImagePixels(), kDefaultMaxImagePixels) << "the default is also the ceiling";
}

TEST(BmpImage, OnlyRegularFilesAreReadAndAFifoDoesNotBlock) {
    TempDir dir;
    const auto fifo = dir / "pipe.bmp";
    // The FIFO, a directory and /dev/null all exist but none is a regular file; opening the FIFO
    // for reading with no writer would wait, which the test must not do.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {fifo, dir.Path(), std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        TBmpImage bmp;
        try {
            bmp.LoadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EBmpError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
        }
    }
}
