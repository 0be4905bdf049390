/*
 * Tests component streaming end to end: writing a tree of components to the binary and text forms,
 * reading it back, converting between the two forms, and refusing malformed input with an error
 * that names the property and the byte offset or text line. SetUp registers the classes of
 * StreamTestClasses.h before each test. Tests build their input either from components or as raw
 * bytes with the Bin helper. They compare bytes, text or error messages exactly. MakeTree supplies
 * the shared sample: a root owning two widgets that refer to each other and to the root. Later
 * tests bound the nesting depth, the text size and the cost of releasing collection items.
 */
#include "platform/vcl/Streaming.h"
#include "platform/vcl/ClassesTesting.h"
#include "support/TestUtil.h"
#include "vcl/StreamTestClasses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace streamtest;

namespace {

using Bytes = std::vector<uint8_t>;

// Registration of the shared classes happens on the first test only; later calls return at once.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterStreamTestClasses(); }
};

// Hand-built binary streams.
struct Bin {
    Bytes b;
    // Each int is cut to its low byte, so raw({0xF1}) and raw({2, 5}) append exactly those bytes.
    Bin& raw(std::initializer_list<int> bytes) {
        for (int x : bytes)
            b.push_back(uint8_t(x));
        return *this;
    }
    Bin& sig() {
        b.insert(b.end(), {'T', 'P', 'F', '0'});
        return *this;
    }
    // Appends a one-byte length followed by the characters, so it suits only strings of up to 255
    // bytes. The tests use it for class, object and property names.
    Bin& ss(const std::string& s) {
        b.push_back(uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Writes low byte first: i32(-1) appends FF FF FF FF, and i32(12) appends 0C 00 00 00.
    Bin& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    size_t size() const { return b.size(); }
};

// Formats the offset suffix that ends every binary read error.
std::string At(size_t offset) {
    return " (offset " + std::to_string(offset) + ")";
}

// Everything a widget has, set away from its defaults.
void FillWidget(TWidget& w) {
    w.SetWidth(120);
    w.SetCount(0);
    w.SetVisible(false);
    w.SetAlign(TAlign::alClient);
    w.SetSides({TSide::sdRight, TSide::sdBottom});
    // A quote, a tab, non-ASCII characters and a length over 64 test escaping, wide characters and
    // the splitting of long strings in the text form.
    w.SetCaption("It's a \"long\" caption\twith control characters, é, 漢字 and 😀, longer than "
                 "sixty-four characters so that it wraps");
    w.SetRatio(0.1);
    w.SetColor(gfx::clRed);
    w.SetPressedColor(1710749); // the declared default, which the constructor does not set
    w.Light()->SetColor(0x123456);
    w.Light()->SetActive(true);
    // The quoted entries keep their content, and the final "" is an empty fourth string. The list
    // reads back as "one\nit's\nümlaut\n\n".
    w.Items()->SetCommaText("one,\"it's\",ümlaut,\"\"");
    auto* s0 = static_cast<TSampleItem*>(w.Samples()->Add());
    s0->SetCaption("first");
    s0->SetRatio(-2.5);
    s0->Light()->SetBlurRadius(4);
    s0->Bitmap()->SetSize(2, 1);
    // A pixel with 0x80 in its top byte checks that all four bytes of a pixel survive streaming.
    s0->Bitmap()->SetPixel(0, 0, 0x80FF0000);
    s0->Bitmap()->SetPixel(1, 0, 0xFF00FF00);
    s0->Bitmap()->SetDrawMode(gfx::TDrawMode::dmBlend);
    // The second item keeps all its defaults.
    w.Samples()->Add();
    w.Glyph()->SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            w.Glyph()->SetPixel(x, y, gfx::TColor32(0x01020304u * uint32_t(1 + x + 3 * y)));
    w.Glyph()->SetResamplerClassName("TLinearResampler");
}

// Builds a root owning two widgets. Button1 has every property changed, Button2 only its colour,
// and references run both ways between them and from Button1 to the root.
std::unique_ptr<THost> MakeTree() {
    auto host = std::make_unique<THost>(nullptr);
    host->SetName("Form1");
    host->SetTag(-70000);
    auto* a = new TWidget(host.get());
    a->SetName("Button1");
    FillWidget(*a);
    auto* b = new TWidget(host.get());
    b->SetName("Button2");
    b->SetColor(0x00F2ECE1); // no colour name: written as a number
    a->SetPartner(host.get());
    a->SetBuddy(b); // a reference to a component later in the stream
    b->SetBuddy(a);
    return host;
}

// Runs f and returns the message of any EFilerError it throws, or "no error" if nothing is thrown.
// Other exceptions pass through.
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EFilerError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST_F(StreamingTest, BinaryLayoutOfASmallComponent) {
    THost host(nullptr);
    host.SetName("Host");
    host.SetTag(5);
    // Signature, class and name come first. Tag holds 5 as one byte after the tag byte 2, then one
    // zero ends the properties and another ends the children.
    Bytes expected = Bin().sig().ss("THost").ss("Host").ss("Tag").raw({2, 5, 0, 0}).b;
    EXPECT_EQ(WriteComponentToBinary(&host), expected);
}

// Integers take the narrowest form that holds them, each behind its own tag: -128 fits one byte,
// 128 needs two, -32769 four and 2^40 eight. A string of 256 bytes gets a four-byte length, and é
// is written as one UTF-16 code unit.
TEST_F(StreamingTest, ValueEncodings) {
    struct Case {
        std::function<void(TWriter&)> write;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {[](TWriter& w) { w.WriteInteger(-128); }, {0x02, 0x80}},
        {[](TWriter& w) { w.WriteInteger(128); }, {0x03, 0x80, 0x00}},
        {[](TWriter& w) { w.WriteInteger(-32769); }, {0x04, 0xFF, 0x7F, 0xFF, 0xFF}},
        {[](TWriter& w) { w.WriteInteger(int64_t(1) << 40); }, {0x13, 0, 0, 0, 0, 0, 1, 0, 0}},
        {[](TWriter& w) { w.WriteFloat(1.5); }, {0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}},
        {[](TWriter& w) { w.WriteFloat(-2.0); }, {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {[](TWriter& w) { w.WriteString("abc"); }, {0x06, 3, 'a', 'b', 'c'}},
        {[](TWriter& w) { w.WriteString("é"); }, {0x12, 1, 0, 0, 0, 0xE9, 0x00}},
        {[](TWriter& w) { w.WriteString(std::string(256, 'x')); },
         [] {
             Bytes b{0x0C, 0x00, 0x01, 0x00, 0x00};
             b.insert(b.end(), 256, 'x');
             return b;
         }()},
        {[](TWriter& w) { w.WriteBoolean(true); }, {0x09}},
        {[](TWriter& w) { w.WriteBoolean(false); }, {0x08}},
        {[](TWriter& w) { w.WriteIdent("alTop"); }, {0x07, 5, 'a', 'l', 'T', 'o', 'p'}},
        {[](TWriter& w) { w.WriteIdent("nil"); }, {0x0D}},
        {[](TWriter& w) {
             w.WriteBinary(Bytes{1, 2});
         },
         {0x0A, 2, 0, 0, 0, 1, 2}},
        {[](TWriter& w) {
             w.WriteListBegin();
             w.WriteListEnd();
         },
         {0x01, 0x00}},
    };
    // Each case gets a new writer, so Data holds only that case's bytes.
    for (size_t i = 0; i < cases.size(); ++i) {
        TWriter w;
        cases[i].write(w);
        EXPECT_EQ(w.Data(), cases[i].bytes) << "case " << i;
    }
    // And back.
    Bytes values = {0x05, 0,    0,    0,    0,    0,    0,    0,    0xC0, 0xFF, 0x3F, 0x12, 2,
                    0,    0,    0,    0x3D, 0xD8, 0x00, 0xDE, 0x03, 0x80, 0x00, 0x0F, 0,    0,
                    0x20, 0x40, 0x10, 0x10, 0x27, 0,    0,    0,    0,    0,    0};
    // The reader takes back, in order: 1.5, two UTF-16 code units, 128, a four-byte single and an
    // eight-byte currency. Together they use all 37 bytes.
    TReader r(values);
    EXPECT_EQ(r.ReadFloat(), 1.5);
    EXPECT_EQ(r.ReadString(), "😀");
    EXPECT_EQ(r.ReadInteger(), 128);
    EXPECT_EQ(r.ReadFloat(), 2.5); // vaSingle
    EXPECT_EQ(r.ReadFloat(), 1.0); // vaCurrency, 10000 / 10000
    EXPECT_EQ(r.Position(), values.size());
}

TEST_F(StreamingTest, BinaryRoundTripIsByteIdentical) {
    auto tree = MakeTree();
    Bytes first = WriteComponentToBinary(tree.get());
    std::unique_ptr<TComponent> copy(ReadComponentFromBinary(first, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassName(), "THost");
    EXPECT_EQ(copy->Name(), "Form1");
    // Writing the copy gives the same bytes, so every value, every default decision and every
    // reference survived the read. The checks below pin some of them down.
    EXPECT_EQ(WriteComponentToBinary(copy.get()), first);

    auto* b1 = dynamic_cast<TWidget*>(copy->FindComponent("Button1"));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->Owner(), copy.get());
    // This value is read back even though it equals the declared default. The constructed value
    // differs, so the writer stored it.
    EXPECT_EQ(b1->PressedColor(), 1710749);
    EXPECT_EQ(b1->Caption(), static_cast<TWidget*>(tree->FindComponent("Button1"))->Caption());
    EXPECT_EQ(b1->Sides(), (TSides{TSide::sdRight, TSide::sdBottom}));
    EXPECT_EQ(b1->Ratio(), 0.1);
    EXPECT_EQ(b1->Items()->Text(), "one\nit's\nümlaut\n\n");
    EXPECT_EQ(b1->About(), "about"); // never stored
    ASSERT_EQ(b1->Samples()->Count(), 2);
    auto* s0 = static_cast<TSampleItem*>(b1->Samples()->Items(0));
    EXPECT_EQ(s0->Bitmap()->Pixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(s0->Bitmap()->DrawMode(), gfx::TDrawMode::dmBlend);
    EXPECT_EQ(s0->Light()->BlurRadius(), 4);
    EXPECT_EQ(b1->Glyph()->Pixel(2, 1), 0x01020304u * 6);
    EXPECT_EQ(b1->Glyph()->ResamplerClassName(), "TLinearResampler");
    auto* b2 = static_cast<TWidget*>(copy->FindComponent("Button2"));
    EXPECT_EQ(b2->Color(), 0x00F2ECE1);
    EXPECT_EQ(b1->Partner(), copy.get());
    // Button1's Buddy refers forward to Button2, which comes later in the stream; the reference is
    // still resolved by the end of the read.
    EXPECT_EQ(b1->Buddy(), b2);
    EXPECT_EQ(b2->Buddy(), b1);
}

// A reference to a component outside the root being written is written with that component's root
// name, Form1.Target. Reading with app as the third argument finds it again. A reference to an
// unnamed component cannot be written at all.
TEST_F(StreamingTest, ReferencesToComponentsOfAnotherRoot) {
    THost app(nullptr);
    auto* form1 = new THost(&app);
    form1->SetName("Form1");
    auto* target = new TWidget(form1);
    target->SetName("Target");
    auto* form2 = new THost(&app);
    form2->SetName("Form2");
    auto* w = new TWidget(form2);
    w->SetName("W");
    w->SetBuddy(target);
    std::string text = WriteComponentToText(form2);
    EXPECT_NE(text.find("    Buddy = Form1.Target\r\n"), std::string::npos) << text;
    delete form2;
    auto* again = ReadComponentFromText(text, nullptr, &app);
    EXPECT_EQ(static_cast<TWidget*>(again->FindComponent("W"))->Buddy(), target);
    delete target; // the reference is told and cleared
    EXPECT_EQ(static_cast<TWidget*>(again->FindComponent("W"))->Buddy(), nullptr);

    TWidget lone(nullptr);
    TWidget unnamed(nullptr);
    lone.SetBuddy(&unnamed);
    EXPECT_EQ(ErrorOf([&] { WriteComponentToBinary(&lone); }),
              "Property Buddy refers to a component without a name");
}

// The text written directly, the text of a read-back copy, and the text converted from the binary
// form are all the same. Converting that text gives the binary bytes back.
TEST_F(StreamingTest, TextRoundTripIsByteIdenticalAndMatchesTheBinaryForm) {
    auto tree = MakeTree();
    std::string first = WriteComponentToText(tree.get());
    std::unique_ptr<TComponent> copy(ReadComponentFromText(first, nullptr));
    EXPECT_EQ(WriteComponentToText(copy.get()), first);
    Bytes binary = WriteComponentToBinary(tree.get());
    EXPECT_EQ(ObjectBinaryToText(binary), first);
    EXPECT_EQ(ObjectTextToBinary(first), binary);
}

// An untouched widget writes only what it must: Count, which has no default; PressedColor, whose
// constructed value is not its default; the empty collection as <>; and the glyph's resampler name
// with an empty Data block of eight zero bytes.
TEST_F(StreamingTest, TextFormLayout) {
    TWidget w(nullptr);
    w.SetName("W");
    std::string plain = "object W: TWidget\r\n"
                        "  Count = 3\r\n"
                        "  PressedColor = 14326102\r\n"
                        "  Samples = <>\r\n"
                        "  Glyph.ResamplerClassName = 'TNearestResampler'\r\n"
                        "  Glyph.Data = {\r\n"
                        "    0000000000000000}\r\n"
                        "end\r\n";
    EXPECT_EQ(WriteComponentToText(&w), plain);

    w.SetWidth(10);
    w.SetVisible(false);
    w.SetAlign(TAlign::alTop);
    w.SetSides({TSide::sdLeft, TSide::sdBottom});
    // The caption is 66 characters long. In the text form the quote is doubled, the tab and é
    // become #9 and #233, and the string is split with + into two quoted pieces: 58 x's, then the
    // last 2.
    w.SetCaption("It's\té" + std::string(60, 'x'));
    w.SetRatio(1.5);
    w.SetColor(gfx::clRed);
    // 0x123456 has no colour name, so it is written in decimal as 1193046.
    w.Light()->SetColor(0x123456);
    w.Items()->SetCommaText("a,\"b c\"");
    auto* item = static_cast<TSampleItem*>(w.Samples()->Add());
    item->SetCaption("x");
    item->SetValue(2);
    w.Glyph()->SetSize(1, 1);
    // Data holds width 1 and height 1 as little-endian 32-bit numbers, then the pixel's bytes low
    // byte first: 0xFF102030 gives 302010FF.
    w.Glyph()->SetPixel(0, 0, 0xFF102030);
    w.Glyph()->SetDrawMode(gfx::TDrawMode::dmBlend);
    std::string full = "object W: TWidget\r\n"
                       "  Width = 10\r\n"
                       "  Count = 3\r\n"
                       "  Visible = False\r\n"
                       "  Align = alTop\r\n"
                       "  Sides = [sdLeft, sdBottom]\r\n"
                       "  Caption = 'It''s'#9#233'" +
                       std::string(58, 'x') +
                       "' +\r\n"
                       "    'xx'\r\n"
                       "  Ratio = 1.5\r\n"
                       "  Color = clRed\r\n"
                       "  PressedColor = 14326102\r\n"
                       "  Light.Color = 1193046\r\n"
                       "  Items.Strings = (\r\n"
                       "    'a'\r\n"
                       "    'b c')\r\n"
                       "  Samples = <\r\n"
                       "    item\r\n"
                       "      Caption = 'x'\r\n"
                       "      Value = 2\r\n"
                       "      Bitmap.ResamplerClassName = 'TNearestResampler'\r\n"
                       "      Bitmap.Data = {\r\n"
                       "        0000000000000000}\r\n"
                       "    end>\r\n"
                       "  Glyph.DrawMode = dmBlend\r\n"
                       "  Glyph.ResamplerClassName = 'TNearestResampler'\r\n"
                       "  Glyph.Data = {\r\n"
                       "    0100000001000000302010FF}\r\n"
                       "end\r\n";
    EXPECT_EQ(WriteComponentToText(&w), full);
}

TEST_F(StreamingTest, WhichPropertiesAreWritten) {
    // A property is left out only when it equals its declared default and so does a newly
    // constructed object's value; "stored false" is never written; no default means always.
    struct Case {
        std::function<void(TWidget&)> set;
        std::string line; // expected in the text, or with a leading '!' expected absent
    };
    const std::vector<Case> cases = {
        {[](TWidget&) {}, "!  Width ="},
        {[](TWidget& w) { w.SetWidth(81); }, "  Width = 81\r\n"},
        {[](TWidget&) {}, "  Count = 3\r\n"},
        {[](TWidget&) {}, "  PressedColor = 14326102\r\n"},
        {[](TWidget& w) { w.SetPressedColor(1710749); }, "  PressedColor = 1710749\r\n"},
        {[](TWidget& w) { w.SetAbout("changed"); }, "!About"},
        {[](TWidget&) {}, "!  Color ="},
        {[](TWidget& w) { w.SetColor(gfx::clWindow); }, "  Color = clWindow\r\n"},
        {[](TWidget& w) { w.SetSides({}); }, "  Sides = []\r\n"},
        {[](TWidget& w) { w.SetCaption(""); }, "!Caption"},
        {[](TWidget&) {}, "!Items.Strings"},
        {[](TWidget& w) { w.Light()->SetActive(true); }, "  Light.Active = True\r\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TWidget w(nullptr);
        cases[i].set(w);
        std::string text = WriteComponentToText(&w);
        const std::string& line = cases[i].line;
        if (line[0] == '!')
            EXPECT_EQ(text.find(line.substr(1)), std::string::npos) << i << "\n" << text;
        else
            EXPECT_NE(text.find(line), std::string::npos) << i << "\n" << text;
    }
}

namespace {
// A subclass of a registered class that is never registered itself.
class TUnregistered : public TWidget {
public:
    using TWidget::TWidget;
};
// An item subclass that is never registered, so it streams with TSampleItem's properties.
class TSpecialItem : public TSampleItem {
public:
    using TSampleItem::TSampleItem;
};
// Registered only inside RegistryRules, together with a stored rule of its own.
class TProbe : public TComponent {
public:
    using TComponent::TComponent;
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }

private:
    int FValue = 0;
};
// Never registered, so no class derived from it can be registered.
class TNeverRegisteredBase : public TComponent {
public:
    using TComponent::TComponent;
};
class TOrphan : public TNeverRegisteredBase {
public:
    using TNeverRegisteredBase::TNeverRegisteredBase;
};
} // namespace

TEST_F(StreamingTest, RegistryRules) {
    // Registering again adds nothing twice.
    size_t before = TClassRegistry::Instance().FindClass("TWidget")->Properties().size();
    RegisterClass<TWidget, TComponent>("TWidget")
        .Integer("Width", &TWidget::Width, &TWidget::SetWidth)
        .Default(80);
    // The lookup ignores case, and the list of properties has the same length as before.
    EXPECT_EQ(TClassRegistry::Instance().FindClass("twidget")->Properties().size(), before);
    // A name already held by another class is refused, and so is a class whose base is not
    // registered.
    EXPECT_THROW((RegisterClass<TUnregistered, TWidget>("THost")), std::logic_error);
    EXPECT_THROW((RegisterClass<TOrphan, TNeverRegisteredBase>("TOrphan")), std::logic_error);

    // A stored rule decides per object.
    RegisterClass<TProbe, TComponent>("TProbe")
        .Integer("Value", &TProbe::Value, &TProbe::SetValue)
        .Stored([](const TProbe& p) { return p.Value() != 7; });
    TProbe probe(nullptr);
    probe.SetValue(7);
    // Value 7 fails the stored rule and is left out; value 8 is written.
    EXPECT_EQ(WriteComponentToText(&probe).find("Value"), std::string::npos);
    probe.SetValue(8);
    EXPECT_NE(WriteComponentToText(&probe).find("Value = 8"), std::string::npos);

    // A component must be registered as itself to be written: it could not be read back.
    TUnregistered u(nullptr);
    // A component streams only when its own class is registered, because the reader must create it
    // from the written class name.
    EXPECT_EQ(ErrorOf([&] { WriteComponentToBinary(&u); }),
              "Class TUnregistered is not registered");
    // Items and sub-objects stream with the properties of their nearest registered class.
    TWidget w(nullptr);
    auto* item = new TSpecialItem(w.Samples());
    item->SetCaption("special");
    TWidget copy(nullptr);
    ReadComponentFromBinary(WriteComponentToBinary(&w), &copy);
    // The item is written as a TSampleItem, and its caption comes back in the copy's first item.
    EXPECT_EQ(static_cast<TSampleItem*>(copy.Samples()->Items(0))->Caption(), "special");
}

namespace {
// An image type that is both the bitmap and a persistent object, as the image store's is.
class TTaggedBitmap : public gfx::TBitmap32, public TPersistent {
public:
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }

private:
    int FTag = 0;
};
class TImageHolder : public TComponent {
public:
    using TComponent::TComponent;
    TTaggedBitmap* Image() { return &FImage; }

private:
    TTaggedBitmap FImage;
};
} // namespace

// A persistent subclass registered with the bitmap as its base writes the bitmap's properties,
// then its own, then the Data block: DrawMode, ResamplerClassName, Tag, Data. The pixel 0x11223344
// appears low byte first as 44332211.
TEST_F(StreamingTest, APersistentSubclassOfTheBitmapKeepsTheBitmapsProperties) {
    RegisterClass<TTaggedBitmap, gfx::TBitmap32>("TTaggedBitmap")
        .Integer("Tag", &TTaggedBitmap::Tag, &TTaggedBitmap::SetTag)
        .Default(0);
    RegisterClass<TImageHolder, TComponent>("TImageHolder")
        .Object<TTaggedBitmap>("Image", &TImageHolder::Image);
    TImageHolder holder(nullptr);
    holder.Image()->SetSize(1, 1);
    holder.Image()->SetPixel(0, 0, 0x11223344);
    holder.Image()->SetDrawMode(gfx::TDrawMode::dmBlend);
    holder.Image()->SetTag(9);
    std::string text = WriteComponentToText(&holder);
    EXPECT_EQ(text, "object TImageHolder\r\n"
                    "  Image.DrawMode = dmBlend\r\n"
                    "  Image.ResamplerClassName = 'TNearestResampler'\r\n"
                    "  Image.Tag = 9\r\n"
                    "  Image.Data = {\r\n"
                    "    010000000100000044332211}\r\n"
                    "end\r\n");
    TImageHolder copy(nullptr);
    ReadComponentFromText(text, &copy);
    EXPECT_EQ(copy.Image()->Pixel(0, 0), 0x11223344u);
    EXPECT_EQ(copy.Image()->Tag(), 9);
    EXPECT_EQ(copy.Image()->DrawMode(), gfx::TDrawMode::dmBlend);
}

// Loaded runs once per widget, after the whole tree exists, so both widgets are already owned. At
// that point csLoading is still set and csReading is cleared, and afterwards neither flag remains.
TEST_F(StreamingTest, LoadedRunsOnceTheWholeTreeIsRead) {
    Bytes data = WriteComponentToBinary(MakeTree().get());
    std::unique_ptr<TComponent> copy(ReadComponentFromBinary(data, nullptr));
    for (const char* name : {"Button1", "Button2"}) {
        auto* w = static_cast<TWidget*>(copy->FindComponent(name));
        EXPECT_EQ(w->LoadedCalls, 1) << name;
        EXPECT_EQ(w->OwnerCountAtLoaded, 2) << name;
        EXPECT_TRUE(w->LoadingAtLoaded) << name;
        EXPECT_FALSE(w->ReadingAtLoaded) << name;
        EXPECT_FALSE(w->ComponentState().Contains(TComponentStateFlag::csLoading));
    }
    EXPECT_FALSE(copy->ComponentState().Contains(TComponentStateFlag::csLoading));
}

// Reading into w replaces its three items with the stream's single item, and w takes the name
// written in the stream.
TEST_F(StreamingTest, ReadingIntoAnExistingRootReplacesCollections) {
    TWidget w(nullptr);
    for (int i = 0; i < 3; ++i)
        w.Samples()->Add();
    TWidget source(nullptr);
    source.SetName("Other");
    static_cast<TSampleItem*>(source.Samples()->Add())->SetCaption("only");
    EXPECT_EQ(ReadComponentFromText(WriteComponentToText(&source), &w), &w);
    EXPECT_EQ(w.Name(), "Other");
    ASSERT_EQ(w.Samples()->Count(), 1);
    EXPECT_EQ(static_cast<TSampleItem*>(w.Samples()->Items(0))->Caption(), "only");
}

TEST_F(StreamingTest, AFailedReadDeletesWhatItCreated) {
    THost host(nullptr);
    // A single zero after Form1 ends the root's properties. Good's two zeros end its properties
    // and its children. Bad then fails on the property Bogus.
    Bytes data = Bin()
                     .sig()
                     .ss("THost")
                     .ss("Form1")
                     .raw({0})
                     .ss("TWidget")
                     .ss("Good")
                     .raw({0, 0})
                     .ss("TWidget")
                     .ss("Bad")
                     .ss("Bogus")
                     .raw({2, 1, 0, 0, 0, 0})
                     .b;
    EXPECT_THROW(ReadComponentFromBinary(data, &host), EReadError);
    // Every component the failed read created is deleted, including the complete Good, and the
    // root's state flags are cleared.
    EXPECT_EQ(host.ComponentCount(), 0);
    EXPECT_FALSE(host.ComponentState().Contains(TComponentStateFlag::csLoading));
    EXPECT_FALSE(host.ComponentState().Contains(TComponentStateFlag::csReading));
}

TEST_F(StreamingTest, AllowListLimitsWhatMayBeCreated) {
    Bytes data = WriteComponentToBinary(MakeTree().get());
    std::unique_ptr<TComponent> ok(
        ReadComponentFromBinary(data, nullptr, nullptr, {"THost", "TWidget"}));
    EXPECT_EQ(ok->ComponentCount(), 2);
    try {
        ReadComponentFromBinary(data, nullptr, nullptr, {"THost"});
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        // Offset 26 is where the first widget's class name begins. It is the sum of the signature
        // (4), "THost" (6), "Form1" (6), "Tag" (4), the value -70000 (5: a tag and four bytes,
        // since it does not fit two) and the root's closing zero (1).
        EXPECT_EQ(std::string(e.what()), "Class TWidget is not allowed here" + At(26));
    }
}

// Each malformed stream must fail with this exact message, ending with the offset where the bad
// data starts.
TEST_F(StreamingTest, BadBinaryInputGivesAClearError) {
    struct Case {
        const char* what;
        Bytes data;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "Stream truncated: the signature needs 4 bytes, 0 left" + At(0)});
    cases.push_back({"wrong signature", Bin().raw({'T', 'P', 'F', '1', 0}).b,
                     "Invalid stream format: the signature is not TPF0" + At(0)});
    // Offset 4 is just past the signature, where the class name begins.
    cases.push_back({"unknown class", Bin().sig().ss("TNope").ss("X").raw({0, 0}).b,
                     "Class TNope not found" + At(4)});
    cases.push_back({"not a component", Bin().sig().ss("TStringList").ss("").raw({0, 0}).b,
                     "Class TStringList cannot be created" + At(4)});
    {
        Bin b;
        b.sig().ss("THost").ss("Form1");
        size_t at = b.size();
        // The error's offset is that of the property's name.
        b.ss("Bogus").raw({2, 1, 0, 0});
        cases.push_back({"unknown property", b.b,
                         "Error reading Form1.Bogus: Property Bogus does not exist" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Caption").raw({0x0C});
        size_t at = b.size();
        // The offset points at the length field after the string's tag.
        b.i32(-1).raw({0, 0});
        cases.push_back({"negative length", b.b,
                         "Error reading W.Caption: Negative length -1 of a string" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Glyph.Data").raw({0x0A});
        size_t at = b.size();
        // The length is checked against the 2 bytes actually left.
        b.i32(0x7FFFFFFF).raw({0, 0});
        cases.push_back({"huge length", b.b,
                         "Error reading W.Glyph.Data: Length 2147483647 of binary data exceeds the "
                         "2 bytes left" +
                             At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Items.Strings").raw({0x01, 0x12});
        size_t at = b.size();
        // A count of 0x40000000 UTF-16 units is checked against the 3 bytes left.
        b.i32(0x40000000).raw({0, 0, 0});
        cases.push_back({"huge wide string", b.b,
                         "Error reading W.Items.Strings: Length 1073741824 of a string exceeds the "
                         "3 bytes left" +
                             At(at)});
    }
    {
        Bin b;
        b.sig().ss("THost").ss("").raw({0});
        size_t at = 0;
        // A root is followed by 70 empty children, each nested in the one before. The root is
        // level 1, so child i = 63 is level 65, the first one too deep.
        for (int i = 0; i < 70; ++i) {
            if (i == 63) at = b.size();
            b.ss("THost").ss("").raw({0});
        }
        cases.push_back({"nesting too deep", b.b, "Objects nested deeper than 64 levels" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Width");
        size_t at = b.size();
        b.raw({0x06, 1, 'a', 0, 0});
        cases.push_back({"wrong type", b.b,
                         "Error reading W.Width: Integer expected, found vaString" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Width");
        size_t at = b.size();
        // 0x63 is 99, which is not a known value tag.
        b.raw({0x63, 0, 0});
        cases.push_back(
            {"unknown tag", b.b, "Error reading W.Width: Unknown value type 99" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W").ss("Align");
        size_t at = b.size();
        b.raw({0x07}).ss("alMiddle").raw({0, 0});
        cases.push_back({"bad enumeration", b.b,
                         "Error reading W.Align: Invalid property value alMiddle" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W");
        size_t at = b.size();
        // A setter's refusal is reported at the offset of the property name, not of the value.
        b.ss("Glyph.ResamplerClassName").raw({0x06}).ss("TNoSuch").raw({0, 0});
        cases.push_back(
            {"setter refuses", b.b,
             "Error reading W.Glyph.ResamplerClassName: TBitmap32: unknown resampler class" +
                 At(at)});
    }
    {
        Bin b;
        b.sig().ss("TWidget").ss("W");
        size_t at = b.size();
        // The binary block holds 12 bytes: width 2, height 1 and 4 pixel bytes where 8 are needed.
        b.ss("Glyph.Data").raw({0x0A}).i32(12).i32(2).i32(1).i32(0).raw({0, 0});
        cases.push_back(
            {"bad bitmap block", b.b,
             "Error reading W.Glyph.Data: Bitmap data length 12 does not match 2 x 1" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("THost").ss("F").raw({0}).ss("THost").ss("A").raw({0, 0});
        size_t at = b.size();
        // Names are compared without regard to case, so "a" clashes with "A".
        b.ss("THost").ss("a").raw({0, 0, 0});
        cases.push_back({"duplicate name", b.b,
                         "Error reading a: A component named a already exists" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("THost").ss("F").raw({0});
        size_t at = b.size();
        // The flag byte makes Missing an inherited child, which the root F, having no children,
        // cannot supply.
        b.raw({0xF1}).ss("THost").ss("Missing").raw({0, 0, 0});
        cases.push_back({"missing ancestor", b.b, "Ancestor for 'Missing' not found" + At(at)});
    }
    {
        Bin b;
        b.sig().ss("THost").ss("1st");
        // Offset 10 is 4 for the signature plus 6 for "THost", which is where the name begins.
        cases.push_back({"bad name", b.b, "Invalid object name '1st'" + At(10)});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { delete ReadComponentFromBinary(c.data, nullptr); }), c.message)
            << c.what;
        // The converter meets the same input without crashing.
        EXPECT_NE(ErrorOf([&] { ObjectBinaryToText(c.data); }), "") << c.what;
    }
}

// Every proper prefix of a valid stream must fail with EReadError, in both the reader and the
// converter. Flipping any single byte may give a valid stream or an EFilerError, and any other
// exception fails the test.
TEST_F(StreamingTest, EveryTruncationAndEveryCorruptedByteIsRefusedCleanly) {
    Bytes data = WriteComponentToBinary(MakeTree().get());
    for (size_t n = 0; n < data.size(); ++n) {
        Bytes prefix(data.begin(), data.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(delete ReadComponentFromBinary(prefix, nullptr), EReadError) << n;
        EXPECT_THROW(ObjectBinaryToText(prefix), EReadError) << n;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        Bytes bad = data;
        bad[i] ^= 0xFF;
        try {
            delete ReadComponentFromBinary(bad, nullptr);
        } catch (const EFilerError&) {
        }
        try {
            ObjectBinaryToText(bad);
        } catch (const EFilerError&) {
        }
    }
}

TEST_F(StreamingTest, BadTextInputNamesTheLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Text errors end with the line where they were found; at the end of the text that is the line
    // after the last newline. 9999999999 is a valid number that the integer property refuses,
    // while twenty nines are refused by the number parser itself.
    const std::vector<Case> cases = {
        {"empty", "", "'object' expected (line 1)"},
        {"unterminated string", "object W: TWidget\r\n  Caption = 'abc\r\nend\r\n",
         "Unterminated string (line 2)"},
        {"unknown property", "object W: TWidget\n  Width = 5\n  Bogus = 1\nend\n",
         "Error reading W.Bogus: Property Bogus does not exist (line 3)"},
        {"unknown class", "object W: TNope\nend\n", "Class TNope not found (line 1)"},
        {"odd hex digits", "object W: TWidget\n  Glyph.Data = {ABC}\nend\n",
         "Binary data with an odd number of hex digits (line 2)"},
        {"deep lists", "object W: TWidget\n  Items.Strings = " + std::string(100, '(') + "\nend\n",
         "Values nested deeper than 64 levels (line 2)"},
        {"missing value", "object W: TWidget\n  Width = \n",
         "Value expected at the end of the text (line 3)"},
        {"huge number", "object W: TWidget\n  Width = 99999999999999999999\nend\n",
         "Number too large (line 2)"},
        {"out of range", "object W: TWidget\n  Width = 9999999999\nend\n",
         "Error reading W.Width: Integer 9999999999 out of range (line 2)"},
        {"missing end", "object W: TWidget\n  Width = 5\n", "'end' expected (line 3)"},
        {"bad character", "object W: TWidget\n  Width = %\nend\n",
         "Invalid character '%' (line 2)"},
        {"bad set", "object W: TWidget\n  Sides = [sdLeft,]\nend\n",
         "Set member expected (line 2)"},
        {"unknown reference",
         "object F: THost\n  object W: TWidget\n    Width = 1\n    Buddy = Nobody\n  end\nend\n",
         "Error reading W.Buddy: Component Nobody not found (line 4)"},
        {"reference of the wrong class",
         "object F: THost\n  object W: TWidget\n    Buddy = F\n  end\nend\n",
         "Error reading W.Buddy: Component F (THost) does not suit the property (line 3)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { delete ReadComponentFromText(c.text, nullptr); }), c.message)
            << c.what;
}

TEST_F(StreamingTest, EveryTruncatedTextIsRefusedCleanly) {
    std::string text = WriteComponentToText(MakeTree().get());
    // The loop stops three short of the full length. Without its final line break the text still
    // ends in a complete "end", and every shorter prefix must fail.
    for (size_t n = 0; n + 2 < text.size(); ++n)
        EXPECT_THROW(delete ReadComponentFromText(text.substr(0, n), nullptr), EReadError) << n;
}

TEST_F(StreamingTest, ConversionKeepsEveryValueType) {
    // Values the writer of components does not produce, as other writers may.
    Bin b;
    b.sig().ss("TThing").ss("");
    // With the high half at 0x40000000 the eight-byte value is 2^62 = 4611686018427387904.
    b.ss("Big").raw({0x13}).i32(0).i32(0x40000000);
    b.ss("Single").raw({0x0F, 0x00, 0x00, 0x20, 0x40});
    // The largest and smallest 64-bit values scaled by 10000, which the converter must print with
    // all four decimals.
    b.ss("MaxCurrency").raw({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    b.ss("MinCurrency").raw({0x10, 0, 0, 0, 0, 0, 0, 0, 0x80});
    // 0x3039 is 12345, and scaled by 10000 it gives 1.2345c.
    b.ss("Currency").raw({0x10, 0x39, 0x30, 0, 0, 0, 0, 0, 0});
    b.ss("Date").raw({0x11, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
    b.ss("Nothing").raw({0x0D});
    b.ss("Empty").raw({0x00});
    // A list holding a list of 7 followed by False; each list is closed by a zero.
    b.ss("Lists").raw({0x01, 0x01, 0x02, 0x07, 0x00, 0x08, 0x00});
    // The code units 0xD83D and 0xDE00 are written in the text as #55357#56832.
    b.ss("Wide").raw({0x12}).i32(2).raw({0x3D, 0xD8, 0x00, 0xDE});
    b.raw({0, 0});
    std::string text = ObjectBinaryToText(b.b);
    EXPECT_EQ(text, "object TThing\r\n"
                    "  Big = 4611686018427387904\r\n"
                    "  Single = 2.5s\r\n"
                    "  MaxCurrency = 922337203685477.5807c\r\n"
                    "  MinCurrency = -922337203685477.5808c\r\n"
                    "  Currency = 1.2345c\r\n"
                    "  Date = 1.5d\r\n"
                    "  Nothing = nil\r\n"
                    "  Empty = Null\r\n"
                    "  Lists = (\r\n"
                    "    (\r\n"
                    "      7)\r\n"
                    "    False)\r\n"
                    "  Wide = #55357#56832\r\n"
                    "end\r\n");
    // The text converts back to identical bytes, with every suffix keeping its value type.
    EXPECT_EQ(ObjectTextToBinary(text), b.b);
}

TEST_F(StreamingTest, TextHeadersAndItemOrderAreRecognised) {
    std::string text = "inherited Form1: THost [2]\r\n"
                       "  inherited A: TWidget\r\n"
                       "    Samples = <\r\n"
                       "      item [0]\r\n"
                       "        Value = 1\r\n"
                       "      end>\r\n"
                       "  end\r\n"
                       "  inline B: TWidget\r\n"
                       "    Ratio = 2.5s\r\n"
                       "    Width = $10\r\n"
                       "  end\r\n"
                       "end\r\n";
    Bytes binary = ObjectTextToBinary(text);
    ASSERT_GE(binary.size(), 7u);
    // The flag byte follows the signature, and then comes the position 2 as a one-byte integer:
    // tag 2, value 2.
    EXPECT_EQ(binary[4], 0xF3); // inherited + child position
    EXPECT_EQ(binary[5], 0x02);
    EXPECT_EQ(binary[6], 0x02);
    std::string back = ObjectBinaryToText(binary);
    std::string expected = text;
    // $10 is read as hex 16 and written back in decimal, which is the only difference.
    expected.replace(expected.find("$10"), 3, "16");
    EXPECT_EQ(back, expected);

    // Inherited children are read into the components the root already has.
    THost host(nullptr);
    auto* a = new TWidget(&host);
    a->SetName("A");
    ReadComponentFromText(text, &host);
    // The inherited A reuses the widget already there and the inline B is created, making two
    // components.
    EXPECT_EQ(host.ComponentCount(), 2);
    EXPECT_EQ(static_cast<TSampleItem*>(a->Samples()->Items(0))->Value(), 1);
    auto* b = static_cast<TWidget*>(host.FindComponent("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Ratio(), 2.5);
    EXPECT_EQ(b->Width(), 16);
}

TEST_F(StreamingTest, FilesInBothForms) {
    testing_support::TempDir dir;
    auto tree = MakeTree();
    for (TStreamFormat format : {TStreamFormat::sfBinary, TStreamFormat::sfText}) {
        auto path = dir / (format == TStreamFormat::sfText ? "form.txt" : "form.bin");
        WriteComponentFile(path, tree.get(), format);
        std::ifstream f(path, std::ios::binary);
        std::string head(4, '\0');
        f.read(head.data(), 4);
        // Each form is recognised by its first four bytes: text starts with "obje", binary with
        // the signature.
        EXPECT_EQ(head, format == TStreamFormat::sfText ? "obje" : "TPF0");
        std::unique_ptr<TComponent> copy(ReadComponentFile(path, nullptr));
        EXPECT_EQ(WriteComponentToBinary(copy.get()), WriteComponentToBinary(tree.get()));
    }
    EXPECT_THROW(ReadComponentFile(dir / "missing.txt", nullptr), EReadError);
    // A file larger than any stream is refused before anything is read or allocated.
    auto huge = dir / "huge.bin";
    std::ofstream(huge).put('T');
    // resize_file grows the one-byte file to one byte past the limit without writing data. The
    // message gives that size.
    std::filesystem::resize_file(huge, kMaxStreamFileSize + 1);
    EXPECT_EQ(ErrorOf([&] { ReadComponentFile(huge, nullptr); }),
              "File " + huge.string() + " is too large (" + std::to_string(kMaxStreamFileSize + 1) +
                  " bytes)");
}

// Skipping keeps the list depth exact: a skipped collection gives back the one level it took,
// so empty collections between lists cannot reset the count and let deep input through to
// the recursion (a long enough chain overflowed the stack).
TEST_F(StreamingTest, SkippingKeepsTheNestingDepthExact) {
    // Builds levels list tags, each optionally followed by an empty collection, then one zero per
    // list to close them.
    auto lists = [](int levels, bool emptyCollectionInEach) {
        Bytes b;
        for (int i = 0; i < levels; ++i) {
            b.push_back(0x01); // vaList
            if (emptyCollectionInEach) b.insert(b.end(), {0x0E, 0x00});
        }
        b.insert(b.end(), size_t(levels), 0x00);
        return b;
    };
    auto emptyCollections = [](int count) {
        Bytes b;
        for (int i = 0; i < count; ++i)
            b.insert(b.end(), {0x0E, 0x00});
        return b;
    };
    auto concat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A collection of one item holding a collection of one item ..., Levels deep.
    auto collections = [](int levels) {
        Bytes b;
        for (int i = 0; i < levels; ++i)
            b.insert(b.end(), {0x0E, 0x01, 0x01, 'C'}); // <item C = <...
        b.push_back(0x0D);                              // nil
        for (int i = 0; i < levels; ++i)
            b.insert(b.end(), {0x00, 0x00}); // end of the item, of the collection
        return b;
    };
    struct Case {
        const char* what;
        Bytes data;
        int values; // how many SkipValue calls take it all
        bool refused;
    };
    // While skipped, an empty collection takes one level and gives it back. Ten of them before 65
    // lists still leave 65 levels, which is refused. Two runs of 63 lists with collections pass,
    // because the first run returns to depth zero.
    const Case cases[] = {
        {"64 lists", lists(64, false), 1, false},
        {"65 lists", lists(65, false), 1, true},
        // The innermost collection is one level deeper than its list.
        {"63 lists with an empty collection in each", lists(63, true), 1, false},
        {"64 lists with an empty collection in each", lists(64, true), 1, true},
        {"a thousand lists with an empty collection in each", lists(1000, true), 1, true},
        {"empty collections, then 65 lists", concat(emptyCollections(10), lists(65, false)), 11,
         true},
        {"63 lists with collections, twice", concat(lists(63, true), lists(63, true)), 2, false},
        {"collections 32 deep (64 levels)", collections(32), 1, false},
        {"collections 33 deep", collections(33), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TReader r(c.data);
        std::string error;
        try {
            for (int i = 0; i < c.values; ++i)
                r.SkipValue();
        } catch (const EReadError& e) {
            error = e.Reason();
        }
        if (c.refused) {
            EXPECT_TRUE(error.find("nested") != std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            // An accepted stream is skipped exactly to its last byte.
            EXPECT_EQ(r.Position(), c.data.size());
        }
    }
}

// The text form indents nested values, but never so far that the text outgrows the binary
// form by more than a small factor: a deep list of one-byte values made each byte a line of
// 130 blanks.
TEST_F(StreamingTest, TextStaysProportionalToTheBinaryFormAtAnyDepth) {
    // Property P holds levels nested lists around values one-byte False values.
    auto deep = [](int levels, int values) {
        Bin b;
        b.sig().ss("TThing").ss("").ss("P");
        for (int i = 0; i < levels; ++i)
            b.raw({0x01});
        for (int i = 0; i < values; ++i)
            b.raw({0x08}); // False
        for (int i = 0; i < levels; ++i)
            b.raw({0x00});
        b.raw({0, 0});
        return b.b;
    };
    // Empty items (two bytes each) in a collection inside items of collections.
    auto items = [](int levels, int count) {
        Bin b;
        b.sig().ss("TThing").ss("");
        for (int i = 0; i + 1 < levels; ++i)
            b.ss("C").raw({0x0E, 0x01});
        b.ss("C").raw({0x0E});
        for (int i = 0; i < count; ++i)
            b.raw({0x01, 0x00});
        b.raw({0x00});
        for (int i = 0; i + 1 < levels; ++i)
            b.raw({0x00, 0x00});
        b.raw({0, 0});
        return b.b;
    };
    struct Case {
        const char* what;
        Bytes data;
        const char* deepest;
    };
    const Case cases[] = {
        {"values in 63 lists", deep(63, 20000), "False"},
        {"items in 31 collections", items(31, 10000), "item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = ObjectBinaryToText(c.data);
        // The text must stay under 48 characters for each byte of binary input.
        EXPECT_LT(text.size(), 48 * c.data.size());
        // The deepest lines are still indented, and the text reads back to the same bytes.
        EXPECT_NE(text.find("\r\n" + std::string(32, ' ') + c.deepest), std::string::npos);
        EXPECT_EQ(ObjectTextToBinary(text), c.data);
    }
}

// Reading a collection replaces its items, and a failed read deletes what it made: both
// release every item, one lookup each (a stream that set a large collection twice, or broke
// off after it, took seconds to read).
TEST_F(StreamingTest, ReplacingAndReleasingReadItemsIsLinear) {
    constexpr int n = 20000;
    Bin b;
    b.sig().ss("TWidget").ss("W");
    for (int pass = 0; pass < 2; ++pass) {
        b.ss("Samples").raw({0x0E});
        for (int i = 0; i < n; ++i)
            b.raw({0x01, 0x00});
        b.raw({0x00});
    }
    Bytes whole = b.b;
    whole.insert(whole.end(), {0x00, 0x00});
    Bytes broken = b.b; // the end of the widget is missing
    // Counts the steps spent removing collection items. Each read releases 2n items, so 2n steps
    // means one step per item.
    uint64_t before = vcl::testing::CollectionRemoveSteps();
    {
        TWidget w(nullptr);
        ReadComponentFromBinary(whole, &w);
        EXPECT_EQ(w.Samples()->Count(), n);
    }
    // The second Samples replaces the first n items, and destroying w at the end of the block
    // releases the other n.
    EXPECT_EQ(vcl::testing::CollectionRemoveSteps() - before, uint64_t(2 * n));
    before = vcl::testing::CollectionRemoveSteps();
    EXPECT_THROW(ReadComponentFromBinary(broken, nullptr), EReadError);
    // The replacement releases n items, and the failed read deletes the widget it made together
    // with its n items.
    EXPECT_EQ(vcl::testing::CollectionRemoveSteps() - before, uint64_t(2 * n));
}
