/*
 * Tests the light, text, caption and offset objects of the interface unit: which setters report a
 * change, what Assign copies, and how they stream as text. It also tests the colour overlays and
 * TPngPictures, which cuts state frames out of images held in the process-wide resource store.
 * Notification tables build a fresh object per row, hook its handler, apply one action and count
 * the reports. Strip tests put coordinate-coded images into the store through the StateStrip
 * fixture, whose TearDown removes them and resets the global high-DPI flag and screen scale.
 * Frames are checked by decoding their corner pixels back to source coordinates.
 */
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace gfx;
using namespace vadiro;

namespace {

// One row of a notification table: what is done to a fresh object, and how many change
// reports it causes.
template <class T> struct NotifyCase {
    const char* what;
    std::function<void(T&)> act;
    int reports;
};

// Each row gets its own freshly built T, so reports from one row never count toward the next, and
// the handler is attached only after construction.
template <class T> void RunNotifyTable(std::initializer_list<NotifyCase<T>> cases) {
    for (const auto& c : cases) {
        T obj;
        int reports = 0;
        // The sender check means a change inside an owned part, such as the light or font, must be
        // reported with the owning object as sender.
        obj.OnChanged = [&](vcl::TObject* sender) {
            EXPECT_EQ(sender, &obj);
            ++reports;
        };
        c.act(obj);
        EXPECT_EQ(reports, c.reports) << c.what;
    }
}

TEST(TextObjects, SettersReportOnlyRealChanges) {
    // The unchanged rows show the defaults: colour 0x00FFFFFE, inactive, and blur radius 1.
    // Setting radius 3 twice reports once, because the second call changes nothing.
    RunNotifyTable<TKvLightClass>({
        {"same colour", [](auto& l) { l.SetColor(0x00FFFFFE); }, 0},
        {"new colour", [](auto& l) { l.SetColor(clRed); }, 1},
        {"same active", [](auto& l) { l.SetActive(false); }, 0},
        {"new active", [](auto& l) { l.SetActive(true); }, 1},
        {"same radius", [](auto& l) { l.SetBlurRadius(1); }, 0},
        {"new radius twice", [](auto& l) { l.SetBlurRadius(3), l.SetBlurRadius(3); }, 1},
    });
    // Text comparison is case-sensitive: "a" then "A" gives two reports. SetLight given the
    // object's own light finds equal settings and stays silent.
    RunNotifyTable<TKvTextObj>({
        {"same text", [](auto& t) { t.SetText(""); }, 0},
        {"new text", [](auto& t) { t.SetText("OK"); }, 1},
        {"text differing in case", [](auto& t) { t.SetText("a"), t.SetText("A"); }, 2},
        {"same visible", [](auto& t) { t.SetVisible(true); }, 0},
        {"hide", [](auto& t) { t.SetVisible(false); }, 1},
        {"light changed in place", [](auto& t) { t.Light()->SetActive(true); }, 1},
        {"light set to equal settings", [](auto& t) { t.SetLight(t.Light()); }, 0},
    });
    // Unlike SetLight, SetFont reports even for an equal font. A different font adds a second
    // report, raised by the font itself as its settings change.
    RunNotifyTable<TKvCaption>({
        {"same offset", [](auto& c) { c.SetOffsetX(0), c.SetOffsetY(0); }, 0},
        {"new offsets", [](auto& c) { c.SetOffsetX(2), c.SetOffsetY(-1); }, 2},
        {"font changed in place", [](auto& c) { c.Font()->SetSize(20); }, 1},
        {"equal font assigned", [](auto& c) { c.SetFont(c.Font()); }, 1},
        {"other font assigned (font's own report and the caption's)",
         [](auto& c) {
             vcl::TFont f;
             f.SetSize(30);
             c.SetFont(&f);
         },
         2},
    });
    // Each coordinate reports separately, so changing both X and Y gives two reports.
    RunNotifyTable<TKvOffset>({
        {"same", [](auto& o) { o.SetX(0), o.SetY(0); }, 0},
        {"new", [](auto& o) { o.SetX(5), o.SetY(5); }, 2},
    });
}

TEST(TextObjects, AssignCopiesWhatItShouldAndKeepsTheRest) {
    TKvLightClass a, b;
    a.SetActive(true);
    a.SetColor(clBlue);
    a.SetBlurRadius(7);
    b.Assign(&a);
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(b.Color(), clBlue);
    // Active and colour are copied, while the radius keeps its default of 1 instead of the
    // source's 7.
    EXPECT_EQ(b.BlurRadius(), 1) << "the blur radius is not copied";

    TKvCaption src, dst;
    src.SetText("Title");
    src.SetVisible(false);
    src.Light()->SetActive(true);
    src.Font()->SetName("Tahoma");
    src.SetOffsetX(4);
    dst.Assign(&src);
    EXPECT_EQ(dst.Text(), "Title");
    EXPECT_FALSE(dst.Visible());
    EXPECT_TRUE(dst.Light()->Active());
    EXPECT_EQ(dst.Font()->Name(), "Tahoma");
    // Text, visibility, light settings and font name are copied; OffsetX stays 0 although the
    // source had 4.
    EXPECT_EQ(dst.OffsetX(), 0) << "offsets are not copied";

    // From a plain text object a caption takes only the text part.
    TKvTextObj plain;
    plain.SetText("Plain");
    TKvCaption cap;
    cap.Font()->SetName("Tahoma");
    // Given a plain text object, the caption copies only the text, so its own font name "Tahoma"
    // survives.
    cap.Assign(&plain);
    EXPECT_EQ(cap.Text(), "Plain");
    EXPECT_EQ(cap.Font()->Name(), "Tahoma");

    // An offset has no copy of its own.
    TKvOffset o1, o2;
    // Assign on an offset throws, even when the source is another offset.
    EXPECT_THROW(o1.Assign(&o2), vcl::EConvertError);
}

// A component that carries a caption and an offset, as skinned controls do.
class TCaptionHolder : public vcl::TComponent {
public:
    explicit TCaptionHolder(vcl::TComponent* AOwner) : TComponent(AOwner) {
        // The function-local static runs the registration once per process, however many holders
        // are built. The interface classes are registered first, then the holder's three object
        // properties, which streaming reaches by name through the getters.
        static const bool registered = [] {
            RegisterVaDiroIntfClasses();
            vcl::RegisterClass<TCaptionHolder, vcl::TComponent>("TCaptionHolder")
                .Object<TKvCaption>("Caption", &TCaptionHolder::Caption)
                .Object<TKvOffset>("Offset", &TCaptionHolder::Offset)
                .Object<TPngPictures>("Pictures", &TCaptionHolder::Pictures);
            return true;
        }();
        (void)registered;
    }
    TKvCaption* Caption() const { return FCaption.get(); }
    TKvOffset* Offset() const { return FOffset.get(); }
    TPngPictures* Pictures() const { return FPictures.get(); }

private:
    // The holder creates and owns all three parts, so the getters never return null during its
    // lifetime.
    std::unique_ptr<TKvCaption> FCaption = std::make_unique<TKvCaption>();
    std::unique_ptr<TKvOffset> FOffset = std::make_unique<TKvOffset>();
    std::unique_ptr<TPngPictures> FPictures = std::make_unique<TPngPictures>();
};

TEST(TextObjects, StreamWithTheirStoredNamesAndDefaults) {
    TCaptionHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Caption()->SetText("Hello");
    holder.Caption()->Light()->SetActive(true);
    holder.Caption()->SetOffsetY(3);
    // Nested objects are written as dotted paths under the holder's property names, e.g.
    // "Caption.Light.Active".
    std::string text = vcl::WriteComponentToText(&holder);
    EXPECT_NE(text.find("Caption.Text = 'Hello'"), std::string::npos) << text;
    EXPECT_NE(text.find("Caption.Light.Active = True"), std::string::npos) << text;
    EXPECT_NE(text.find("Caption.OffsetY = 3"), std::string::npos) << text;
    // Visible at its default of true is omitted, and OffsetX at its default of 0 is omitted as
    // well.
    EXPECT_EQ(text.find("Visible"), std::string::npos) << "defaults are not written";
    EXPECT_EQ(text.find("OffsetX"), std::string::npos) << text;
    // Offset's X and Y are written even at 0, unlike the caption's own offsets.
    EXPECT_NE(text.find("Offset.X = 0"), std::string::npos) << "X and Y are always written";
    // These are the default strip settings and are written regardless of value, while
    // MultiLineMode and an empty Image are left out.
    for (const char* always :
         {"Pictures.Hot = 1", "Pictures.Pressed = 2", "Pictures.Normal = 0", "Pictures.Count = 3",
          "Pictures.Disable = 0", "Pictures.Active = False"})
        EXPECT_NE(text.find(always), std::string::npos) << always << " is always written";
    EXPECT_EQ(text.find("MultiLineMode"), std::string::npos);
    EXPECT_EQ(text.find("Pictures.Image"), std::string::npos);

    TCaptionHolder back(nullptr);
    // Reading into a fresh holder restores the three non-default values, so the text form
    // round-trips.
    vcl::ReadComponentFromText(text, &back);
    EXPECT_EQ(back.Caption()->Text(), "Hello");
    EXPECT_TRUE(back.Caption()->Light()->Active());
    EXPECT_EQ(back.Caption()->OffsetY(), 3);
}

TEST(Vocabulary, ColourOverlaysAndEllipsisFlags) {
    // The overlay reads the value's bytes from the lowest address up: 0x80402010 gives B 0x10, G
    // 0x20, R 0x40, A 0x80.
    TkvColorRec c{0x80402010};
    EXPECT_EQ(c.B(), 0x10);
    EXPECT_EQ(c.G(), 0x20);
    EXPECT_EQ(c.R(), 0x40);
    EXPECT_EQ(c.A(), 0x80);
    // HiWord is the lower-address half (0x2010) and LoWord the upper one (0x8040).
    EXPECT_EQ(c.HiWord(), 0x2010) << "the word at the lower address";
    EXPECT_EQ(c.LoWord(), 0x8040);
    // The second overlay reverses the byte order: the lowest byte is R (0x12) and the third is B
    // (0x56).
    TkvColorRecBor p{0x00563412};
    EXPECT_EQ(p.R(), 0x12);
    EXPECT_EQ(p.B(), 0x56);
    EXPECT_EQ(KvEllipsisFlag(TEllipsisPosition::epEndEllipsis), 0x8000u);
    EXPECT_EQ(KvEllipsisFlag(TEllipsisPosition::epWordEllipsis), 0x40000u);
}

// --- State strips ---

// A strip whose opaque pixels tell where they come from: red is the column, green the row
// (both modulo 256), blue marks pixels beyond 255 columns.
std::unique_ptr<TVaDiroImage> CoordinateStrip(int w, int h) {
    // Pixel (300, 5), for example, encodes as 0xFF2C0501: red 300 % 256 = 0x2C, green 5, and blue
    // 1 because the column is past 255.
    auto img = std::make_unique<TVaDiroImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->SetPixel(x, y,
                          0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 |
                              (x >= 256 ? 1u : 0u));
    // Nearest resampling and blend mode are set on the strip so that frames can be checked for
    // inheriting the strip's draw settings.
    img->SetDrawMode(gfx::TDrawMode::dmBlend);
    img->SetResamplerClassName("TNearestResampler");
    return img;
}

// Strips put into the process-wide store under names of this test, removed afterwards.
class StateStrip : public ::testing::Test {
protected:
    // Both the plain id and its "@DPI150" variant are deleted, since the DPI test makes the store
    // produce that variant. The global flag and screen scale are reset so later tests start at 96
    // ppi.
    void TearDown() override {
        for (const auto& id : FAdded) {
            TVaDiroResManagerObj()->Delete(id + "@DPI150");
            TVaDiroResManagerObj()->Delete(id);
        }
        gActiveHighDPI = false;
        vcl::Screen->SetPixelsPerInch(96);
    }
    std::string Add(const std::string& id, int w, int h) {
        TVaDiroResManagerObj()->AddRes(*CoordinateStrip(w, h), id, "");
        FAdded.push_back(id);
        return id;
    }
    std::vector<std::string> FAdded;
};

// Frame size is the source size divided by Count, truncated. For "100 wide in 3": 100 / 3 = 33,
// and frame 2 starts at 2 × 33 = 66, so column 99 falls in no frame.
TEST_F(StateStrip, CutsFramesOfTheCatalogueLayouts) {
    struct Case {
        const char* what;
        int w, h, count;
        bool vertical;
        int index;
        int frameW, frameH;
        // For the button strip, frame 4 starts at 4 × 68 = 272, past column 255, so its first
        // pixel carries red 16 with the blue marker set.
        int fromX, fromY; // where the frame's top-left pixel comes from
    } cases[] = {
        {"button strip, frame 4", 340, 27, 5, false, 4, 68, 27, 272, 0},
        {"100 wide in 3", 100, 6, 3, false, 2, 33, 6, 66, 0},
        {"vertical 20 x 60 in 3, frame 1", 20, 60, 3, true, 1, 20, 20, 0, 20},
        {"vertical, frame 2", 20, 60, 3, true, 2, 20, 20, 0, 40},
    };
    for (const auto& c : cases) {
        // The strip id is built from the case label, so each row adds a distinct store entry.
        SCOPED_TRACE(c.what);
        TPngPictures strip;
        strip.SetCount(c.count);
        strip.SetMultiLineMode(c.vertical);
        strip.SetImage(Add(std::string("StripTest_") + c.what, c.w, c.h));
        EXPECT_EQ(strip.GetSingleWidth(), c.frameW);
        EXPECT_EQ(strip.GetSingleHeight(), c.frameH);
        EXPECT_EQ(strip.SourceSize(), (gfx::TSize{c.w, c.h}));
        TVaDiroImage frame;
        frame.SetTag(7);
        ASSERT_TRUE(strip.GetImageByIndex(c.index, &frame));
        ASSERT_EQ(frame.Width(), c.frameW);
        ASSERT_EQ(frame.Height(), c.frameH);
        EXPECT_EQ(frame.DrawMode(), gfx::TDrawMode::dmBlend) << "the strip's draw settings";
        // Cutting a frame copies the draw mode from the strip but keeps the target's own tag of 7.
        EXPECT_EQ(frame.Tag(), 7) << "the tag is not a draw setting";
        auto expect = [&](int fx, int fy) {
            int x = c.fromX + fx, y = c.fromY + fy;
            return 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 |
                   (x >= 256 ? 1u : 0u);
        };
        EXPECT_EQ(frame.Pixel(0, 0), expect(0, 0));
        // The bottom-right pixel pins both the frame's extent and its origin. For vertical frame
        // 2, pixel (19, 19) comes from source (19, 59).
        EXPECT_EQ(frame.Pixel(c.frameW - 1, c.frameH - 1), expect(c.frameW - 1, c.frameH - 1));
    }
}

// The target starts as a 3 × 3 fill, and every failing call below must leave its size and pixels
// untouched.
TEST_F(StateStrip, FailsWithoutAFrameAndLeavesTheImageAlone) {
    TPngPictures strip;
    TVaDiroImage frame(3, 3);
    frame.Clear(0xFF123456);
    EXPECT_FALSE(strip.GetNormalImage(&frame)) << "no strip";
    strip.SetImage(Add("StripTest_fail", 30, 10));
    // The index is valid only in 0 .. Count - 1; here Count is the default 3.
    EXPECT_FALSE(strip.GetImageByIndex(3, &frame)) << "index = Count";
    EXPECT_FALSE(strip.GetImageByIndex(-1, &frame));
    EXPECT_FALSE(strip.GetNormalImage(nullptr));
    strip.SetCount(0);
    EXPECT_FALSE(strip.GetNormalImage(&frame));
    EXPECT_EQ(strip.GetSingleWidth(), 0);
    EXPECT_EQ(strip.GetSingleHeight(), 0);
    // 30 columns / 40 frames = 0 pixels per frame, which counts as no frame.
    strip.SetCount(40); // more frames than columns: each would be 0 wide
    EXPECT_FALSE(strip.GetNormalImage(&frame));
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.Pixel(1, 1), 0xFF123456u);

    TPngPictures huge;
    huge.SetCount(1);
    huge.SetImage(Add("StripTest_huge", 10001, 1));
    // A source wider than 10000 pixels is refused even with one frame.
    EXPECT_FALSE(huge.GetNormalImage(&frame)) << "a strip over 10000 pixels is not cut";
}

TEST_F(StateStrip, ReportsChangesByTheRulesOfEachSetter) {
    // The rows show differing rules. Re-setting an equal image name is silent, but a name
    // differing only in case reports. SetNormal reports even when unchanged, as do hot, disable,
    // count and active, even at their defaults 1, 0, 3 and false. Pressed and multi-line mode
    // never report.
    const std::string a = Add("StripTest_a", 9, 3), b = Add("StripTest_b", 9, 3);
    struct Case {
        const char* what;
        std::function<void(TPngPictures&)> act;
        int reports;
    } cases[] = {
        {"same image twice", [&](auto& p) { p.SetImage(a), p.SetImage(a); }, 1},
        {"image differing in case only", [&](auto& p) { p.SetImage(a), p.SetImage("stripTest_a"); },
         2},
        {"normal to its own value", [](auto& p) { p.SetNormal(0); }, 1},
        {"hot, disable, count, active",
         [](auto& p) { p.SetHot(1), p.SetDisable(0), p.SetCount(3), p.SetActive(false); }, 4},
        {"pressed and multi-line mode", [](auto& p) { p.SetPressed(1), p.SetMultiLineMode(true); },
         0},
        {"locked image change, then unlock", [&](auto& p) { p.Lock(), p.SetImage(b), p.UnLock(); },
         0},
        {"locks are not counted", [](auto& p) { p.Lock(), p.Lock(), p.UnLock(), p.SetHot(2); }, 1},
    };
    // Each row gets a fresh strip, and reports is reset after attaching, because attaching the
    // handler fires it once.
    for (const auto& c : cases) {
        TPngPictures p;
        int reports = 0;
        p.SetPicturesChanged([&](vcl::TObject*) { ++reports; });
        EXPECT_EQ(reports, 1) << "setting the handler calls it";
        reports = 0;
        c.act(p);
        EXPECT_EQ(reports, c.reports) << c.what;
    }
    // A change made while locked is not reported at UnLock. Locks are not nested: one UnLock after
    // two Locks lets the next SetHot report.
    TPngPictures locked;
    locked.Lock();
    locked.SetImage(b);
    // Locking suppresses reports only; SetImage still fetches the strip from the store.
    EXPECT_NE(locked.SourceImage(), nullptr) << "the strip is fetched even while locked";
}

TEST_F(StateStrip, AssignCopiesEveryStoredSetting) {
    TPngPictures a, b;
    a.SetActive(true);
    a.SetImage(Add("StripTest_assign", 20, 60));
    a.SetCount(3);
    a.SetNormal(2);
    a.SetHot(0);
    a.SetPressed(1);
    a.SetDisable(2);
    a.SetMultiLineMode(true);
    // Assign copies every stored setting, and the copy resolves to the same store image as the
    // source.
    b.Assign(&a);
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(b.Image(), a.Image());
    EXPECT_EQ(b.SourceImage(), a.SourceImage());
    EXPECT_EQ(std::tuple(b.Count(), b.Normal(), b.Hot(), b.Pressed(), b.Disable()),
              std::tuple(3, 2, 0, 1, 2));
    EXPECT_TRUE(b.MultiLineMode());
}

TEST_F(StateStrip, FollowsTheScreenScaleInHighDpiMode) {
    // With the global flag on, the strip follows the screen scale. At 144 ppi (150 % of 96) it
    // uses the store's "@DPI150" variant, 60 × 15 for this 40 × 10 source, giving two 30-pixel
    // frames.
    gActiveHighDPI = true;
    TPngPictures strip;
    strip.SetCount(2);
    strip.SetImage(Add("StripTest_dpi", 40, 10));
    int reports = 0;
    strip.SetPicturesChanged([&](vcl::TObject*) { ++reports; });
    reports = 0;
    TVaDiroImage frame;
    ASSERT_TRUE(strip.GetNormalImage(&frame));
    EXPECT_EQ(frame.Width(), 20);
    EXPECT_EQ(reports, 0) << "the scale has not changed";

    vcl::Screen->SetPixelsPerInch(144);
    ASSERT_TRUE(strip.GetNormalImage(&frame));
    EXPECT_EQ(frame.Width(), 30) << "the 150 % variant, 60 x 15, in two frames";
    EXPECT_EQ(frame.Height(), 15);
    // The scale change is noticed at the next cut and reported once, and later cuts at the same
    // scale stay silent.
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(strip.GetHotImage(&frame));
    EXPECT_EQ(reports, 1) << "reported once";
}

TEST_F(StateStrip, NeverDrawsAnImageTheStoreLetGo) {
    TPngPictures strip;
    strip.SetCount(1);
    strip.SetImage(Add("StripTest_gone", 4, 4));
    ASSERT_NE(strip.SourceImage(), nullptr);
    TVaDiroResManagerObj()->Delete("StripTest_gone");
    TVaDiroImage frame;
    // The strip holds no image of its own that outlives the store entry: after Delete, cutting
    // fails and the single width is 0.
    EXPECT_FALSE(strip.GetNormalImage(&frame)) << "the deleted strip is not drawn";
    EXPECT_EQ(strip.GetSingleWidth(), 0);

    // Added again under the same identifier: the strip finds the new image.
    Add("StripTest_gone", 6, 2);
    // Re-adding under the same id is found at the next cut, without calling SetImage again.
    ASSERT_TRUE(strip.GetNormalImage(&frame));
    EXPECT_EQ(frame.Width(), 6);

    // Replaced in place: the same image object with new pixels, seen at once.
    auto red = std::make_unique<TVaDiroImage>(6, 2);
    red->Clear(0xFFFF0000);
    // ReplaceRes changes the stored image in place, so the next cut already shows the new red
    // pixels.
    TVaDiroResManagerObj()->ReplaceRes("StripTest_gone", *red);
    ASSERT_TRUE(strip.GetNormalImage(&frame));
    EXPECT_EQ(frame.Pixel(0, 0), 0xFFFF0000u);
}

// An owner sizes itself from its strip before it first paints: measuring fetches the strip as
// cutting a frame does, also when the strip reached the store after Image was set.
TEST_F(StateStrip, MeasuresAStripThatArrivedAfterItsImageWasSet) {
    struct Measure {
        const char* what;
        std::function<int(TPngPictures&)> get;
        int expected; // for a 60 x 8 strip in 3 side by side
    } measures[] = {
        {"single width", [](auto& p) { return p.GetSingleWidth(); }, 20},
        {"single height", [](auto& p) { return p.GetSingleHeight(); }, 8},
        {"source width", [](auto& p) { return p.SourceSize().cx; }, 60},
        {"source height", [](auto& p) { return p.SourceSize().cy; }, 8},
    };
    // Each measure uses its own id through n, so rows do not share store entries. Count keeps its
    // default of 3, giving 60 / 3 = 20 per frame.
    int n = 0;
    for (const auto& m : measures) {
        SCOPED_TRACE(m.what);
        const std::string late = "StripTest_late" + std::to_string(n++);
        TPngPictures strip;
        strip.SetImage(late);
        ASSERT_EQ(strip.SourceImage(), nullptr) << "not in the store yet";
        EXPECT_EQ(m.get(strip), 0);
        Add(late, 60, 8);
        // A strip whose entry arrived after SetImage is fetched by measuring alone, with no frame
        // cut first.
        EXPECT_EQ(m.get(strip), m.expected) << "measured before any frame is cut";

        // Gone from the store and back again: measured anew, again before any cut.
        TVaDiroResManagerObj()->Delete(late);
        // After Delete, every measure falls back to 0 until the entry is added again.
        EXPECT_EQ(m.get(strip), 0);
        Add(late, 60, 8);
        EXPECT_EQ(m.get(strip), m.expected);
    }
}

} // namespace
