// Streamable classes with a property of every kind, shared by the streaming tests and the
// stream fuzz targets.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Streaming.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace streamtest {

// The enumerator names are repeated as strings in RegisterStreamTestClasses, in the same order. A
// new enumerator needs its name added there too.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// Members of the TSides set. As with TAlign, the registration lists their names in declaration
// order.
enum class TSide { sdLeft, sdTop, sdRight, sdBottom };
using TSides = vcl::TSet<TSide>;

// A nested persistent object.
class TLight : public vcl::TPersistent {
public:
    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor v) { FColor = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    int BlurRadius() const { return FBlurRadius; }
    void SetBlurRadius(int v) { FBlurRadius = v; }

private:
    // These starting values equal the defaults registered for TLight, so a light left untouched
    // writes none of its properties.
    gfx::TColor FColor = 16777214;
    bool FActive = false;
    int FBlurRadius = 1;
};

// A collection item registered without defaults. Its light and bitmap are members reached only
// through getters with no setters, so reading can only fill them in place.
class TSampleItem : public vcl::TCollectionItem {
public:
    explicit TSampleItem(vcl::TCollection* c) : TCollectionItem(c) {}
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    TLight* Light() { return &FLight; }
    gfx::TBitmap32* Bitmap() { return &FBitmap; }

private:
    std::string FCaption;
    int FValue = 0;
    double FRatio = 0;
    TLight FLight;
    gfx::TBitmap32 FBitmap;
};

class TWidget : public vcl::TComponent {
public:
    // The samples collection belongs to the widget and creates its items as TSampleItem.
    explicit TWidget(vcl::TComponent* owner)
        : TComponent(owner), FSamples(this, vcl::TCollectionItemClass::Of<TSampleItem>()) {}

    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v) { FAlign = v; }
    TSides Sides() const { return FSides; }
    void SetSides(TSides v) { FSides = v; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor v) { FColor = v; }
    // Declared default 1710749, constructed 14326102.
    gfx::TColor PressedColor() const { return FPressedColor; }
    void SetPressedColor(gfx::TColor v) { FPressedColor = v; }
    std::string About() const { return FAbout; }
    void SetAbout(const std::string& v) { FAbout = v; }
    TLight* Light() { return &FLight; }
    vcl::TStringList* Items() { return &FItems; }
    vcl::TCollection* Samples() { return &FSamples; }
    gfx::TBitmap32* Glyph() { return &FGlyph; }
    // References, cleared when their target goes.
    vcl::TComponent* Partner() const { return FPartner; }
    // FreeNotification asks for a notice when v is freed; Notification then clears the reference.
    // A null value needs no notice.
    void SetPartner(vcl::TComponent* v) {
        FPartner = v;
        if (v) FreeNotification(v);
    }
    TWidget* Buddy() const { return FBuddy; }
    void SetBuddy(TWidget* v) {
        FBuddy = v;
        if (v) FreeNotification(v);
    }

    // What Loaded saw.
    int LoadedCalls = 0;
    // Stays -1 until Loaded runs, and also when Loaded runs on a widget without an owner.
    int OwnerCountAtLoaded = -1;
    bool LoadingAtLoaded = false;
    bool ReadingAtLoaded = false;

protected:
    // On removal, each reference that points at the departing component is cleared before the base
    // class handles the notice. After their target is freed, Partner and Buddy therefore read
    // null, as the streaming tests check.
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        if (op == vcl::TOperation::opRemove) {
            if (c == FPartner) FPartner = nullptr;
            if (c == FBuddy) FBuddy = nullptr;
        }
        TComponent::Notification(c, op);
    }
    // Records the component state at the moment of the call. The tests expect csLoading still set,
    // csReading already cleared, and both sibling widgets already owned by the root.
    void Loaded() override {
        ++LoadedCalls;
        OwnerCountAtLoaded = Owner() ? Owner()->ComponentCount() : -1;
        LoadingAtLoaded = ComponentState().Contains(vcl::TComponentStateFlag::csLoading);
        ReadingAtLoaded = ComponentState().Contains(vcl::TComponentStateFlag::csReading);
        TComponent::Loaded();
    }

private:
    int FWidth = 80;
    int FCount = 3;
    bool FVisible = true;
    TAlign FAlign = TAlign::alNone;
    TSides FSides{TSide::sdLeft, TSide::sdTop};
    std::string FCaption;
    double FRatio = 0;
    gfx::TColor FColor = gfx::clBtnFace;
    // This differs from the registered default of 1710749, so an untouched widget still writes
    // PressedColor. A widget set to 1710749 writes it too, because the constructed value is not
    // the default.
    gfx::TColor FPressedColor = 14326102;
    // About is registered as not stored, so every widget that is read back keeps this text.
    std::string FAbout = "about";
    TLight FLight;
    vcl::TStringList FItems;
    vcl::TCollection FSamples;
    gfx::TBitmap32 FGlyph;
    vcl::TComponent* FPartner = nullptr;
    TWidget* FBuddy = nullptr;
};

// A plain root.
class THost : public vcl::TComponent {
public:
    using TComponent::TComponent;
};

// The Data block of a bitmap: width and height (32-bit little-endian), then the pixels.
inline void DefineBitmapData(gfx::TBitmap32& b, vcl::TFiler& f) {
    // One call declares both directions of the Data block: the first lambda reads a block, the
    // second writes one.
    f.DefineBinaryProperty(
        "Data",
        [&b](std::span<const uint8_t> d) {
            // The 8-byte header must be present before width and height are copied out of it.
            if (d.size() < 8) throw std::runtime_error("Bitmap data shorter than its header");
            int32_t w = 0, h = 0;
            std::memcpy(&w, d.data(), 4);
            std::memcpy(&h, d.data() + 4, 4);
            // The product is computed in 64 bits, so large dimensions cannot overflow, and the
            // pixel bytes must be exactly w * h * 4. For example, a 12-byte block that claims 2 x
            // 1 holds 4 pixel bytes where 8 are needed, and is refused.
            if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) * 4 != d.size() - 8)
                throw std::runtime_error("Bitmap data length " + std::to_string(d.size()) +
                                         " does not match " + std::to_string(w) + " x " +
                                         std::to_string(h));
            b.SetSize(w, h);
            // A zero width or height is accepted; the copy is then skipped because there are no
            // pixels.
            if (w > 0 && h > 0) std::memcpy(b.Bits(), d.data() + 8, d.size() - 8);
        },
        [&b](std::vector<uint8_t>& out) {
            // An empty bitmap writes only the header, eight zero bytes. A 1x1 bitmap holding
            // 0xFF102030 writes 01000000, 01000000, then 302010FF.
            int32_t w = b.Width(), h = b.Height();
            out.resize(8 + size_t(w) * size_t(h) * 4);
            std::memcpy(out.data(), &w, 4);
            std::memcpy(out.data() + 4, &h, 4);
            if (w > 0 && h > 0) std::memcpy(out.data() + 8, b.Bits(), out.size() - 8);
        },
        true);
}

// The static flag makes every call after the first return at once, so each test's SetUp can call
// this.
inline void RegisterStreamTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace vcl;
    using gfx::TBitmap32;
    // The bitmap is not a TPersistent: registered as a class of its own with an adapter hook.
    RegisterClass<TBitmap32>("TBitmap32")
        .Enumeration<gfx::TDrawMode>("DrawMode", &TBitmap32::DrawMode, &TBitmap32::SetDrawMode,
                                     {"dmOpaque", "dmBlend"})
        .Default(gfx::TDrawMode::dmOpaque)
        .String(
            "ResamplerClassName",
            [](const TBitmap32& b) { return std::string(b.ResamplerClassName()); },
            [](TBitmap32& b, const std::string& s) { b.SetResamplerClassName(s); })
        .DefineProperties(
            [](TBitmap32& b, const TBitmap32*, TFiler& f) { DefineBitmapData(b, f); });
    // Each .Default applies to the property declared just before it. Each one equals the matching
    // field's starting value, so an untouched light writes nothing.
    RegisterClass<TLight, TPersistent>("TLight")
        .Color("Color", &TLight::Color, &TLight::SetColor)
        .Default(16777214)
        .Boolean("Active", &TLight::Active, &TLight::SetActive)
        .Default(false)
        .Integer("BlurRadius", &TLight::BlurRadius, &TLight::SetBlurRadius)
        .Default(1);
    // Light and Bitmap are nested objects. The text form writes their properties under dotted
    // names such as Bitmap.Data.
    RegisterClass<TSampleItem, TCollectionItem>("TSampleItem")
        .String("Caption", &TSampleItem::Caption, &TSampleItem::SetCaption)
        .Integer("Value", &TSampleItem::Value, &TSampleItem::SetValue)
        .Float("Ratio", &TSampleItem::Ratio, &TSampleItem::SetRatio)
        .Object<TLight>("Light", &TSampleItem::Light)
        .Object<TBitmap32>("Bitmap", &TSampleItem::Bitmap);
    // Count has no default, so it is always written. PressedColor's default differs from its
    // constructed value. About is marked not stored. Items is exposed as its TStrings base through
    // a lambda. Buddy accepts only widgets, while Partner takes any component.
    RegisterClass<TWidget, TComponent>("TWidget")
        .Integer("Width", &TWidget::Width, &TWidget::SetWidth)
        .Default(80)
        .Integer("Count", &TWidget::Count, &TWidget::SetCount)
        .Boolean("Visible", &TWidget::Visible, &TWidget::SetVisible)
        .Default(true)
        .Enumeration<TAlign>("Align", &TWidget::Align, &TWidget::SetAlign,
                             {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .Default(TAlign::alNone)
        .Set<TSide>("Sides", &TWidget::Sides, &TWidget::SetSides,
                    {"sdLeft", "sdTop", "sdRight", "sdBottom"})
        .Default(TSides{TSide::sdLeft, TSide::sdTop})
        .String("Caption", &TWidget::Caption, &TWidget::SetCaption)
        .Float("Ratio", &TWidget::Ratio, &TWidget::SetRatio)
        .Color("Color", &TWidget::Color, &TWidget::SetColor)
        .Default(gfx::clBtnFace)
        .Color("PressedColor", &TWidget::PressedColor, &TWidget::SetPressedColor)
        .Default(1710749)
        .Object<TLight>("Light", &TWidget::Light)
        .Object<TStrings>("Items", [](TWidget& w) -> TStrings* { return w.Items(); })
        .Collection("Samples", &TWidget::Samples)
        .Object<TBitmap32>("Glyph", &TWidget::Glyph)
        .String("About", &TWidget::About, &TWidget::SetAbout)
        .Stored(false)
        .Component<TComponent>("Partner", &TWidget::Partner, &TWidget::SetPartner)
        .Component<TWidget>("Buddy", &TWidget::Buddy, &TWidget::SetBuddy);
    RegisterClass<THost, TComponent>("THost");
}

} // namespace streamtest
