// The JPEG codec and the JPEG helpers of skin pictures: round trips, and bad input refused with
// a clear error.
#include "core/uKvGr32Lib.h"
#include "platform/gfx/CodecIO.h"
#include "platform/gfx/JpegImage.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <jpeglib.h>
#include <sys/stat.h>

using namespace gfx;
using namespace vadiro;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Smooth colours: what JPEG keeps well, so a round trip stays close.
void MakeSmooth(TBitmap32& bmp, int w, int h) {
    // The channels stay in a middle range: the first runs 40 to 199 across and the second 60 to
    // 179 down, since x * 160 / w stays below 160.
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y,
                         Color32(uint8_t(40 + x * 160 / w), uint8_t(60 + y * 120 / h), 128, 100));
}

// The quality is set on the image before SaveToMemory encodes it.
std::vector<uint8_t> EncodeSmooth(int w, int h, int quality = 95) {
    TBitmap32 bmp;
    MakeSmooth(bmp, w, h);
    TJpegImage jpg;
    Bmp32ToJpg(bmp, jpg);
    jpg.CompressionQuality = quality;
    return jpg.SaveToMemory();
}

// Looks at the three low bytes only, so alpha is ignored: decoded pixels come back opaque whatever
// the source alpha.
int MaxChannelDistance(TColor32 a, TColor32 b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

// The offset of the first start-of-frame segment's height field.
size_t FrameSizeOffset(const std::vector<uint8_t>& data) {
    // Stopping at i + 9 keeps the size bytes at i + 5 to i + 8 inside the data; FF C0 and FF C2
    // mark baseline and progressive frames, followed by a two-byte length and a precision byte
    // before the height.
    for (size_t i = 0; i + 9 < data.size(); ++i)
        if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC2)) return i + 5;
    ADD_FAILURE() << "no frame header";
    // Zero is returned only after recording a failure, so callers can still index the data but the
    // test is already marked failed.
    return 0;
}

// A gray 16 x 16 JPEG written by libjpeg itself: baseline, or progressive in the given scans.
std::vector<uint8_t> EncodeGray(const std::vector<jpeg_scan_info>& scans) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer with malloc, hence the std::free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = cinfo.image_height = 16;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // jpeg_set_defaults resets the scan script, so the progressive script has to be set after it,
    // never before.
    jpeg_set_defaults(&cinfo);
    if (!scans.empty()) {
        // libjpeg keeps this pointer, so the scans vector must outlive the compression.
        cinfo.scan_info = scans.data();
        cinfo.num_scans = int(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPLE row[16];
    while (cinfo.next_scanline < 16) {
        for (int x = 0; x < 16; ++x)
            row[x] = JSAMPLE(x * 8 + cinfo.next_scanline * 4);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> data(buffer, buffer + size);
    std::free(buffer);
    return data;
}

// A progressive script of 1 + 63 * (1 + refinements) scans: the DC, then every AC coefficient
// alone, first at a reduced precision and then refined bit by bit.
std::vector<jpeg_scan_info> ManyScans(int refinements) {
    std::vector<jpeg_scan_info> scans;
    // A DC-only scan of the one component at full precision: spectral range 0 to 0, with no
    // successive approximation.
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        // The first pass over coefficient k drops its low refinements bits; each refinement scan
        // below restores one bit, from a - 1.
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, refinements});
        for (int a = refinements; a > 0; --a)
            scans.push_back({1, {0, 0, 0, 0}, k, k, a, a - 1});
    }
    return scans;
}

} // namespace

TEST(JpegImage, GrayAndProgressiveFilesDecodeAndTooManyScansAreRefused) {
    // -1 writes a baseline file, 0 a script of 64 scans, and 6 a script of 1 + 63 * 7 = 442 scans,
    // all of which must still load.
    for (int refinements : {-1, 0, 6}) {
        SCOPED_TRACE(refinements);
        const auto data =
            EncodeGray(refinements < 0 ? std::vector<jpeg_scan_info>{} : ManyScans(refinements));
        TJpegImage jpg;
        jpg.LoadFromMemory(data);
        ASSERT_EQ(jpg.Width(), 16u);
        const TColor32 p = jpg.Pixels()[5 * 16 + 3]; // gray 3 * 8 + 5 * 4 = 44
        EXPECT_EQ(AlphaComponent(p), 255);
        // Equal red and blue show the single gray channel spread to all three colours.
        EXPECT_EQ(RedComponent(p), BlueComponent(p));
        EXPECT_NEAR(RedComponent(p), 44, 4);
    }
    // 1 + 63 * 8 = 505 scans: each one revisits the whole picture, so the count is bounded.
    TJpegImage jpg;
    try {
        // Seven refinements give 505 scans, one step past the 442 accepted above.
        jpg.LoadFromMemory(EncodeGray(ManyScans(7)));
        ADD_FAILURE() << "no error";
    } catch (const EJpegError& e) {
        EXPECT_NE(std::string(e.what()).find("too many scans"), std::string::npos) << e.what();
    }
}

TEST(JpegImage, RoundTripKeepsColoursCloseAndMakesThemOpaque) {
    TBitmap32 bmp;
    MakeSmooth(bmp, 37, 21); // not a multiple of the 8 x 8 blocks
    TJpegImage out;
    Bmp32ToJpg(bmp, out);
    out.CompressionQuality = 95;
    std::stringstream stream;
    // Writing leaves the read position at the start, so the same stream can be loaded back.
    out.SaveToStream(stream);
    TJpegImage in;
    in.LoadFromStream(stream);
    ASSERT_EQ(in.Width(), 37u);
    ASSERT_EQ(in.Height(), 21u);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            const TColor32 got = in.Pixels()[size_t(y) * 37 + size_t(x)];
            ASSERT_EQ(AlphaComponent(got), 255);
            // Six steps per channel is the tolerance at quality 95 for this smooth gradient.
            ASSERT_LE(MaxChannelDistance(got, bmp.Pixel(x, y)), 6) << x << "," << y;
        }
}

TEST(JpegImage, BadInputIsRefusedWithAClearErrorAndLeavesTheImage) {
    // A valid 24 x 16 file from which every broken case is cut or patched.
    const std::vector<uint8_t> good = EncodeSmooth(24, 16);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
    };
    std::vector<TCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not a JPEG", {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3, 4, 5}});
    cases.push_back({"signature only", {0xFF, 0xD8, 0xFF}});
    cases.push_back({"cut in the header", {good.begin(), good.begin() + 40}});
    cases.push_back({"cut in the picture data", {good.begin(), good.end() - good.size() / 3}});
    // Everything but the two-byte end marker FF D9.
    cases.push_back({"cut before the end marker", {good.begin(), good.end() - 2}});
    {
        // 65535 x 65535 claimed by a small file: refused before anything that size is made.
        std::vector<uint8_t> huge = good;
        const size_t at = FrameSizeOffset(huge);
        for (size_t i = 0; i < 4; ++i)
            huge[at + i] = 0xFF;
        cases.push_back({"oversized", huge});
    }
    {
        // Within the side limit, beyond the pixel limit.
        std::vector<uint8_t> many = good;
        const size_t at = FrameSizeOffset(many);
        // The height and the width both become 0x3000 = 12288, so 12288 x 12288 is about 151
        // million pixels.
        many[at] = 0x30, many[at + 1] = 0x00, many[at + 2] = 0x30, many[at + 3] = 0x00;
        cases.push_back({"too many pixels", many});
    }
    {
        std::vector<uint8_t> zero = good;
        const size_t at = FrameSizeOffset(zero);
        // Only the width bytes are zeroed; the height stays 16.
        zero[at + 2] = 0, zero[at + 3] = 0;
        cases.push_back({"zero width", zero});
    }
    {
        // The Huffman-coded data overwritten: corrupt, not merely short.
        std::vector<uint8_t> garbled = good;
        // Stops two bytes short of the end so the end marker survives and the error has to come
        // from the data itself.
        for (size_t i = garbled.size() / 2; i < garbled.size() - 2; ++i)
            garbled[i] = uint8_t(i * 37);
        cases.push_back({"corrupt data", garbled});
    }
    for (const TCase& c : cases) {
        TJpegImage jpg;
        // Loading the good file first lets the checks below see that a failed load keeps the
        // previous picture.
        jpg.LoadFromMemory(good);
        try {
            jpg.LoadFromMemory(c.Data);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EJpegError& e) {
            EXPECT_NE(std::string(e.what()), "") << c.Name;
        }
        EXPECT_EQ(jpg.Width(), 24u) << c.Name << ": the image is kept";
        EXPECT_EQ(jpg.Pixels().size(), 24u * 16u) << c.Name;
    }
}

namespace {

// Restores the process-wide image size limit after a test that lowers it.
struct MaxPixelsGuard {
    // Running in a destructor restores the default even when a failed assertion leaves the test
    // early.
    ~MaxPixelsGuard() { SetMaxImagePixels(kDefaultMaxImagePixels); }
};

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> data, uint16_t width, uint16_t height) {
    const size_t at = FrameSizeOffset(data);
    // The frame header stores the height before the width, each big-endian.
    data[at] = uint8_t(height >> 8), data[at + 1] = uint8_t(height);
    data[at + 2] = uint8_t(width >> 8), data[at + 3] = uint8_t(width);
    return data;
}

} // namespace

TEST(JpegImage, ASmallFileClaimingAHugePictureFailsBeforeItIsAllocated) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
    } cases[] = {
        {"baseline colour", WithFrameSize(EncodeSmooth(24, 16), 8192, 8192)},
        // libjpeg keeps all coefficients of a progressive file from the start.
        {"progressive gray", WithFrameSize(EncodeGray(ManyScans(0)), 8192, 8192)},
        {"baseline, 65500 x 1024", WithFrameSize(EncodeSmooth(24, 16), 65500, 1024)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The claims must come from small files for the test to mean anything.
        EXPECT_LT(c.Data.size(), 4000u);
        detail::ResetLargestPixelAllocation();
        TJpegImage jpg;
        try {
            jpg.LoadFromMemory(c.Data);
            ADD_FAILURE() << "no error";
        } catch (const EJpegError& e) {
            EXPECT_NE(std::string(e.what()).find("too short for its size"), std::string::npos)
                << e.what();
        }
        // Zero means the refusal came before any pixel buffer was requested.
        EXPECT_EQ(detail::LargestPixelAllocation(), 0u);
    }
}

TEST(JpegImage, DataCutShortGetsMemoryOnlyForTheRowsDecoded) {
    // 256 x 256 of noise, which JPEG cannot squeeze, cut after a tenth of its data.
    TBitmap32 bmp;
    bmp.SetSize(256, 256);
    uint32_t x = 12345;
    for (int i = 0; i < 256 * 256; ++i) {
        // A linear congruential generator with a fixed seed gives the same noise on every run;
        // alpha is forced opaque.
        x = x * 1664525u + 1013904223u;
        bmp.Bits()[i] = x | 0xFF000000u;
    }
    TJpegImage out;
    Bmp32ToJpg(bmp, out);
    const std::vector<uint8_t> whole = out.SaveToMemory();
    TJpegImage jpg;
    detail::ResetLargestPixelAllocation();
    jpg.LoadFromMemory(whole);
    // 256 * 256 * 4 = 262,144 bytes: a single full-size buffer and nothing larger.
    EXPECT_EQ(detail::LargestPixelAllocation(), 256u * 256u * 4u) << "the whole picture, once";

    detail::ResetLargestPixelAllocation();
    // With only a tenth of the bytes the load must fail.
    EXPECT_THROW(jpg.LoadFromMemory(std::span(whole.data(), whole.size() / 10)), EJpegError);
    EXPECT_GT(detail::LargestPixelAllocation(), 0u);
    // Below 65,536 bytes, so memory grows with the rows actually decoded instead of being taken
    // for the whole picture up front.
    EXPECT_LT(detail::LargestPixelAllocation(), 256u * 256u * 4u / 4);
}

TEST(JpegImage, ALoweredSizeLimitRefusesWhatTheDefaultReads) {
    MaxPixelsGuard restore;
    const std::vector<uint8_t> data = EncodeSmooth(24, 16);
    TJpegImage jpg;
    ASSERT_NO_THROW(jpg.LoadFromMemory(data));
    // One pixel below 24 * 16 = 384 refuses the file, before any pixel buffer is made.
    SetMaxImagePixels(24 * 16 - 1);
    detail::ResetLargestPixelAllocation();
    EXPECT_THROW(jpg.LoadFromMemory(data), EJpegError);
    EXPECT_EQ(detail::LargestPixelAllocation(), 0u);
    // A limit of exactly 384 reads the file again, so a picture at the limit passes.
    SetMaxImagePixels(24 * 16);
    EXPECT_NO_THROW(jpg.LoadFromMemory(data));
}

TEST(JpegImage, OnlyRegularFilesAreReadAndAFifoDoesNotBlock) {
    TempDir dir;
    const auto fifo = dir / "pipe.jpg";
    // Opening a FIFO for reading blocks until a writer appears, so a loader that opened it before
    // checking the file type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {fifo, dir.Path(), std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        TJpegImage jpg;
        try {
            jpg.LoadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EJpegError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
        }
    }
}

TEST(JpegImage, FilesThatCannotBeReadOrWrittenThrow) {
    TempDir dir;
    TJpegImage jpg;
    EXPECT_THROW(jpg.LoadFromFile(dir / "missing.jpg"), EJpegError);
    // An image with no pixels cannot be encoded.
    EXPECT_THROW(jpg.SaveToMemory(), EJpegError) << "an empty image";
    jpg.SetSize(4, 4);
    // The parent folder does not exist.
    EXPECT_THROW(jpg.SaveToFile(dir / "no-such-folder" / "x.jpg"), EJpegError);
    // 70000 is above 65535, the largest side a JPEG frame header can hold.
    EXPECT_THROW(jpg.SetSize(70000, 1), EJpegError);
    // An empty bitmap cannot be written to a file either.
    EXPECT_THROW(Bmp32ToJpg(TBitmap32(), dir / "empty.jpg"), EJpegError);
}

TEST(ResizeJpgImage, CoverStretchesIntoANewFileNamedAfterTheSize) {
    TempDir dir;
    TBitmap32 bmp;
    MakeSmooth(bmp, 60, 20);
    const std::string name = (dir / "photo.jpg").string();
    Bmp32ToJpg(bmp, name);
    const std::string resized = ResizeJpgImage(name, 40, 30);
    // The size is appended after the whole name, extension included, as in photo.jpg40x30.jpg.
    EXPECT_EQ(resized, name + "40x30.jpg");
    TJpegImage jpg;
    jpg.LoadFromFile(resized);
    EXPECT_EQ(jpg.Width(), 40u);
    EXPECT_EQ(jpg.Height(), 30u);
    // Scaled by 1.5 to 90 x 30 and centred: the middle column shows the picture's middle.
    const TColor32 mid = jpg.Pixels()[15 * 40 + 20];
    // The cover scale is max(40 / 60, 30 / 20) = 1.5; cropping 90 columns to 40 starts at column
    // 25, so destination (20, 15) comes from 45 / 1.5 = 30 and 15 / 1.5 = 10.
    EXPECT_LE(MaxChannelDistance(mid, bmp.Pixel(30, 10)), 8);
}

TEST(ResizeJpgImage, NothingForAMissingFileOrNoSizeAndAnErrorForABrokenOne) {
    TempDir dir;
    // A missing file and an empty name both give an empty string rather than an exception.
    EXPECT_EQ(ResizeJpgImage((dir / "missing.jpg").string(), 10, 10), "");
    EXPECT_EQ(ResizeJpgImage("", 10, 10), "");
    TBitmap32 bmp;
    MakeSmooth(bmp, 8, 8);
    const std::string name = (dir / "a.jpg").string();
    Bmp32ToJpg(bmp, name);
    // A zero or negative side gives an empty string, and no resized file is written.
    EXPECT_EQ(ResizeJpgImage(name, 0, 10), "");
    EXPECT_EQ(ResizeJpgImage(name, 10, -1), "");
    EXPECT_FALSE(std::filesystem::exists(name + "0x10.jpg"));
    // A target size past the side limit throws instead.
    EXPECT_THROW(ResizeJpgImage(name, 70000, 70000), EJpegError);
    const std::string broken = (dir / "broken.jpg").string();
    // Five bytes: the start marker and the start of an APP0 segment whose length is cut off.
    WriteFile(broken, {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    // An existing but broken file throws, unlike a missing one.
    EXPECT_THROW(ResizeJpgImage(broken, 10, 10), EJpegError);
}
