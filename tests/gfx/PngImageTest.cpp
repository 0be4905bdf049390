/*
 * Tests that TPngImage decodes files built in memory by PngBuilder into straight RGBA with the
 * right transparency mode. PngBuilder takes width, height, bit depth, PNG colour type and
 * optionally an interlace flag. The tests also check round trips through memory, streams and
 * files, and that every bad input raises EPngError and leaves an earlier image untouched. Memory
 * use is checked through the detail allocation counter: a file claiming more pixels than its data
 * can fill must fail before any pixel buffer exists. SetMaxImagePixels lowers a process-wide
 * limit, which MaxPixelsGuard restores.
 */
#include "platform/gfx/PngImage.h"
#include "platform/gfx/CodecIO.h"
#include "support/PngBuilder.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

using namespace gfx;
using testing_support::EncodeChunk;
using testing_support::Hex;
using testing_support::PngBuilder;

namespace {

// One decoding case: a complete file, the transparency mode it must report and its expected first
// row, whose length is also the expected width.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> file;
    TPngTransparencyMode mode;
    std::vector<TColor32> pixels; // first row
};

// Some traced cases: 16-bit samples keep their high byte, so 0x1234 becomes 0x12. The 1-bit gray
// byte 0b101 gives white, black, white. The 2-bit palette byte 0x40 gives indices 1 and 0, and
// entry 1's tRNS alpha of 100 (0x64) yields 0x640000FF. Zero-alpha pixels keep their colour, as in
// 0x000A0A0A.
std::vector<DecodeCase> DecodeCases() {
    return {
        {"RGB 8",
         PngBuilder(2, 1, 8, 2).Rows({{255, 0, 0, 1, 2, 3}}).Build(),
         TPngTransparencyMode::ptmNone,
         {0xFFFF0000, 0xFF010203}},
        {"RGB 16",
         PngBuilder(1, 1, 16, 2).Rows({{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}}).Build(),
         TPngTransparencyMode::ptmNone,
         {0xFF12ABFF}},
        {"RGB with tRNS colour",
         PngBuilder(2, 1, 8, 2).Trns({0, 1, 0, 2, 0, 3}).Rows({{255, 0, 0, 1, 2, 3}}).Build(),
         TPngTransparencyMode::ptmBit,
         {0xFFFF0000, 0xFF010203}},
        {"gray 1 bit",
         PngBuilder(3, 1, 1, 0).Rows({{0b10100000}}).Build(),
         TPngTransparencyMode::ptmNone,
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"gray 4 bit with tRNS",
         PngBuilder(2, 1, 4, 0).Trns({0, 5}).Rows({{0x5F}}).Build(),
         TPngTransparencyMode::ptmBit,
         {0xFF555555, 0xFFFFFFFF}},
        {"gray alpha",
         PngBuilder(2, 1, 8, 4).Rows({{10, 0, 20, 128}}).Build(),
         TPngTransparencyMode::ptmPartial,
         {0x000A0A0A, 0x80141414}},
        {"RGBA keeps straight colours",
         PngBuilder(2, 1, 8, 6).Rows({{255, 0, 0, 64, 0, 0, 255, 0}}).Build(),
         TPngTransparencyMode::ptmPartial,
         {0x40FF0000, 0x000000FF}},
        {"palette",
         PngBuilder(2, 1, 8, 3).Palette({255, 0, 0, 0, 0, 255}).Rows({{1, 0}}).Build(),
         TPngTransparencyMode::ptmNone,
         {0xFF0000FF, 0xFFFF0000}},
        {"palette with a transparent entry",
         PngBuilder(2, 1, 8, 3).Palette({255, 0, 0, 0, 0, 255}).Trns({0}).Rows({{1, 0}}).Build(),
         TPngTransparencyMode::ptmBit,
         {0xFF0000FF, 0x00FF0000}},
        {"palette with a translucent entry",
         PngBuilder(2, 1, 2, 3)
             .Palette({255, 0, 0, 0, 0, 255})
             .Trns({255, 100})
             .Rows({{0x40}})
             .Build(),
         TPngTransparencyMode::ptmPartial,
         {0x640000FF, 0xFFFF0000}},
    };
}

} // namespace

TEST(PngImage, DecodesEveryColourTypeToStraightRGBA) {
    for (const auto& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        TPngImage png;
        png.LoadFromMemory(c.file);
        EXPECT_EQ(png.TransparencyMode(), c.mode);
        // A failing ASSERT_EQ ends the whole test, not only this case, so the loop below never
        // reads past a row shorter than expected.
        ASSERT_EQ(png.Width(), c.pixels.size());
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(Hex(png.Pixels()[i]), Hex(c.pixels[i])) << i;
    }
}

// The 16-bit tRNS colour is reported from the high byte of each sample. The same object then loads
// a palette file whose transparency is per-entry alpha: HasTransparentColor turns false, while
// TransparentColor still gives entry 1, the one with alpha 0, as opaque 0xFF040506.
TEST(PngImage, ReportsTheTransparentColourAt8Bits) {
    TPngImage png;
    png.LoadFromMemory(PngBuilder(1, 1, 16, 2)
                           .Trns({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF})
                           .Rows({{0, 0, 0, 0, 0, 0}})
                           .Build());
    EXPECT_TRUE(png.HasTransparentColor());
    EXPECT_EQ(Hex(png.TransparentColor()), Hex(0xFF12ABFF));
    png.LoadFromMemory(
        PngBuilder(2, 1, 8, 3).Palette({1, 2, 3, 4, 5, 6}).Trns({255, 0}).Rows({{0, 1}}).Build());
    EXPECT_FALSE(png.HasTransparentColor());
    EXPECT_EQ(Hex(png.TransparentColor()), Hex(0xFF040506));
}

TEST(PngImage, InterlacedImagesDecodeLikePlainOnes) {
    TPngImage src;
    src.ColorType = TPngColorType::RGBAlpha;
    // 9 x 7 is not a multiple of the 8 x 8 Adam7 tile, so some passes get partial rows and
    // columns.
    src.SetSize(9, 7);
    // ORing in 0x01000000 sets the lowest alpha bit, so no pixel is fully transparent.
    for (size_t i = 0; i < src.Pixels().size(); ++i)
        src.Pixels()[i] = TColor32(i * 0x01030507u) | 0x01000000u;
    src.InterlaceMethod = TPngInterlace::imAdam7;
    TPngImage back;
    back.LoadFromMemory(src.SaveToMemory());
    EXPECT_EQ(back.InterlaceMethod, TPngInterlace::imAdam7);
    EXPECT_EQ(back.Pixels(), src.Pixels());
}

TEST(PngImage, RoundTripsThroughStreamsAndFiles) {
    TPngImage src;
    src.ColorType = TPngColorType::RGB;
    src.SetSize(3, 2);
    // Index 4 in a 3-wide image is pixel (1, 1).
    src.Pixels()[4] = 0xFF102030;
    std::stringstream ss;
    src.SaveToStream(ss);
    TPngImage back;
    back.LoadFromStream(ss);
    EXPECT_EQ(back.ColorType, TPngColorType::RGB);
    EXPECT_EQ(back.Pixels(), src.Pixels());

    testing_support::TempDir dir;
    src.SaveToFile(dir / "a.png");
    back.LoadFromFile(dir / "a.png");
    EXPECT_EQ(back.Pixels(), src.Pixels());
    // A missing file, a folder that does not exist and an image never given a size must each raise
    // EPngError.
    EXPECT_THROW(back.LoadFromFile(dir / "missing.png"), EPngError);
    EXPECT_THROW(src.SaveToFile(dir / "no-such-folder" / "a.png"), EPngError);
    TPngImage empty;
    EXPECT_THROW(empty.SaveToMemory(), EPngError);
}

TEST(PngImage, RejectsBadInputWithAClearError) {
    // The rows are empty vectors, so the image data holds far less than four rows of 16 bytes.
    const std::vector<uint8_t> shortRows = PngBuilder(4, 4, 8, 6).Rows({{}, {}, {}, {}}).Build();
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(16, 0x7F));
    const std::vector<uint8_t> valid = PngBuilder(4, 4, 8, 6).Rows(rows).Build();
    TPngImage probe;
    // The reference file must load, or the failures below would prove nothing.
    ASSERT_NO_THROW(probe.LoadFromMemory(valid));

    // A header claiming w x h, followed by a single four-byte row of data.
    auto huge = [](uint32_t w, uint32_t h) {
        return PngBuilder(w, h, 8, 6).Rows({{0, 0, 0, 0}}).Build();
    };
    std::vector<uint8_t> badCrc = valid;
    // The 8-byte signature, the IHDR length and type (8 bytes) and its 13 data bytes put byte 29
    // at the first byte of the IHDR CRC.
    badCrc[29] ^= 0xFF; // inside the IHDR CRC
    std::vector<uint8_t> badData = valid;
    badData[badData.size() - 20] ^= 0x55; // inside the compressed image data

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"rows too short", shortRows},
        {"IHDR CRC broken", badCrc},
        {"image data corrupted", badData},
        {"100000 x 100000", huge(100000, 100000)},
        {"40000 x 1", huge(40000, 1)},
        {"10000 x 10000 (over the pixel limit)", huge(10000, 10000)},
        {"zero width", huge(0, 4)},
        {"zero height", huge(4, 0)},
        {"bad bit depth", PngBuilder(1, 1, 7, 2).Rows({{0, 0, 0}}).Build()},
        {"palette without PLTE", PngBuilder(1, 1, 8, 3).Rows({{0}}).Build()},
        {"no IDAT",
         [] {
             // A hand-built 1 x 1 8-bit RGB file that holds only the IHDR and IEND chunks.
             std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             auto ihdr = EncodeChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
             auto iend = EncodeChunk("IEND", {});
             v.insert(v.end(), ihdr.begin(), ihdr.end());
             v.insert(v.end(), iend.begin(), iend.end());
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPngImage png;
        // Loading the valid 4 x 4 file first lets the width check show that the failed load kept
        // the earlier image.
        png.LoadFromMemory(valid);
        EXPECT_THROW(png.LoadFromMemory(c.data), EPngError);
        EXPECT_EQ(png.Width(), 4u) << "a failed load leaves the image as it was";
    }
    // An index past the palette's end reads no memory beyond it: libpng keeps a full-size
    // palette and the pixel comes out black.
    TPngImage png;
    // A one-entry palette with pixel index 200.
    png.LoadFromMemory(PngBuilder(1, 1, 8, 3).Palette({9, 9, 9}).Rows({{200}}).Build());
    EXPECT_EQ(Hex(png.Pixels()[0]), Hex(0xFF000000));

    // Every truncation of a valid file fails cleanly.
    for (size_t n = 0; n < valid.size() - 12; ++n) {
        // n runs up to size - 13, so every cut drops the 12-byte IEND chunk and at least one more
        // byte.
        TPngImage png;
        EXPECT_THROW(png.LoadFromMemory(std::span(valid.data(), n)), EPngError) << n;
    }
}

namespace {

// Restores the process-wide image size limit after a test that lowers it.
struct MaxPixelsGuard {
    // Runs in the destructor, so the default limit comes back even when an assertion ends the test
    // early.
    ~MaxPixelsGuard() { SetMaxImagePixels(kDefaultMaxImagePixels); }
};

// Incompressible RGBA rows: the file is about as large as the picture.
std::vector<std::vector<uint8_t>> NoiseRows(uint32_t width, uint32_t height) {
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * 4));
    uint32_t x = 12345;
    for (auto& row : rows)
        for (uint8_t& b : row) {
            // A linear congruential step with a fixed seed, so the bytes are the same each run.
            // Only the top byte is kept because the low bits of such a generator repeat with short
            // periods.
            x = x * 1664525u + 1013904223u;
            b = uint8_t(x >> 24);
        }
    return rows;
}

} // namespace

// Each file stays under 100 bytes while its header claims tens of millions of pixels, for example
// 8192 x 8192 RGBA, which is 256 MiB of pixels. The load must fail with "too short for its size"
// while the allocation counter stays at zero, for the interlaced and 1-bit forms too.
TEST(PngImage, ASmallFileClaimingAHugePictureFailsBeforeItIsAllocated) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"8192 x 8192 RGBA", PngBuilder(8192, 8192, 8, 6).Rows({{0, 0, 0, 0}}).Build()},
        {"8192 x 8192 RGBA, interlaced",
         PngBuilder(8192, 8192, 8, 6, 1).Rows({{0, 0, 0, 0}}).Build()},
        {"32767 x 2048 gray, 1 bit", PngBuilder(32767, 2048, 1, 0).Rows({{0}}).Build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.data.size(), 100u);
        // The counter is process-wide, so it is cleared before each load.
        detail::ResetLargestPixelAllocation();
        TPngImage png;
        try {
            png.LoadFromMemory(c.data);
            ADD_FAILURE() << "no error";
        } catch (const EPngError& e) {
            EXPECT_NE(std::string(e.what()).find("too short for its size"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(detail::LargestPixelAllocation(), 0u);
    }
}

TEST(PngImage, DataCutShortGetsMemoryOnlyForTheRowsDecoded) {
    // 512 x 512 RGBA (1 MiB of pixels) of noise, cut after a tenth of its data: long enough to
    // pass for its size, so the rows decoded before the cut are all it may cost.
    const std::vector<uint8_t> whole = PngBuilder(512, 512, 8, 6).Rows(NoiseRows(512, 512)).Build();
    TPngImage png;
    detail::ResetLargestPixelAllocation();
    png.LoadFromMemory(whole);
    // 512 * 512 * 4 is 1,048,576 bytes, taken in a single allocation.
    EXPECT_EQ(detail::LargestPixelAllocation(), 512u * 512u * 4u) << "the whole picture, once";

    detail::ResetLargestPixelAllocation();
    EXPECT_THROW(png.LoadFromMemory(std::span(whole.data(), whole.size() / 10)), EPngError);
    EXPECT_GT(detail::LargestPixelAllocation(), 0u);
    // Staying under a quarter of the full buffer shows that memory grows with the rows actually
    // decoded, not with the claimed size.
    EXPECT_LT(detail::LargestPixelAllocation(), 512u * 512u * 4u / 4);
}

TEST(PngImage, ALoweredSizeLimitRefusesWhatTheDefaultReads) {
    MaxPixelsGuard restore;
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(16, 0x7F));
    const std::vector<uint8_t> file = PngBuilder(4, 4, 8, 6).Rows(rows).Build();
    TPngImage png;
    ASSERT_NO_THROW(png.LoadFromMemory(file));
    // The limit counts pixels. A 4 x 4 file has 16, so a limit of 15 refuses it before allocating
    // and 16 accepts it: the limit itself is allowed.
    SetMaxImagePixels(15);
    detail::ResetLargestPixelAllocation();
    EXPECT_THROW(png.LoadFromMemory(file), EPngError);
    EXPECT_EQ(detail::LargestPixelAllocation(), 0u);
    SetMaxImagePixels(16);
    EXPECT_NO_THROW(png.LoadFromMemory(file));
}

// Opening a FIFO for reading with no writer blocks on POSIX, so this test returns only if the
// loader turns the FIFO away without waiting. The FIFO, a directory and /dev/null must each fail
// with "not a regular file".
TEST(PngImage, OnlyRegularFilesAreReadAndAFifoDoesNotBlock) {
    testing_support::TempDir dir;
    const auto fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {fifo, dir.Path(), std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        TPngImage png;
        try {
            png.LoadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EPngError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
        }
    }
}
