/*
 * Defines the stored spellings of the enumerations, empties the image arrays, registers the stored
 * properties of the persistent sub-objects once, and implements those sub-objects. A glow change
 * goes to its text object's OnChanged, and a caption's font change does too. TPngPictures fetches
 * its strip from the resource store by identifier and records the screen scale and the store's
 * change count. Before each measure or cut, CurrentStrip compares both and fetches again if either
 * moved. It then cuts one frame out with a translating transfer.
 */
#include "core/uVaDiroIntf.h"

#include "core/uGR32_Png.h"
#include "core/uKvComm.h"
#include "platform/gfx/Transform.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

namespace vadiro {

bool gActiveHighDPI = false;
bool gResImageChanged = false;

// Each list keeps the count and order of its enumeration, so size_t(value) indexes the member's
// name.
const std::vector<std::string> kEllipsisPositionNames = {"epNone", "epPathEllipsis",
                                                         "epEndEllipsis", "epWordEllipsis"};
const std::vector<std::string> kGradientDirectionNames = {"gdHorizontal", "gdVertical"};
const std::vector<std::string> kGradientAlignNames = {"gaCenter", "gaLeft", "gaRight"};
const std::vector<std::string> kKvTextKindNames = {"tkAll", "tkEN", "tkNumInt", "tkNumReal",
                                                   "tkENandNum"};
const std::vector<std::string> kKvSwitchButtonCaptionAlignNames = {"sbcaLeft", "sbcaRigth"};
const std::vector<std::string> kKvCornerNames = {"TopLeft", "TopRight", "BottomLeft",
                                                 "BottomRight"};
const std::vector<std::string> kNCBoderSideKindNames = {"skTitle", "skLeft", "skRight", "skBottom"};
const std::vector<std::string> kVaDiroStyleNames = {"ssColor", "ssPicture"};
const std::vector<std::string> kKvFillStyleNames = {"mfsBlur", "mfsTile", "mfsStretch",
                                                    "mfs9Block"};
const std::vector<std::string> kKvPngFillTypeNames = {"ftNormal", "ftTile",    "ftAutoStretch",
                                                      "ftCenter", "ftStretch", "ftGradient"};
const std::vector<std::string> kVaDiroCustomComboBoxStyleNames = {"csDropDown", "csDropDownList"};
const std::vector<std::string> kSideNames = {"sdLeft", "sdTop", "sdRight", "sdBottom"};
const std::vector<std::string> kKvColorBoxStylesNames = {
    "kvcbStandardColors", "kvcbExtendedColors", "kvcbSystemColors", "kvcbIncludeNone",
    "kvcbIncludeDefault", "kvcbCustomColor",    "kvcbPrettyNames"};

// Clearing the vector destroys every image it owns and leaves it empty.
void FreeDynImg(TDynVaDiroImage& Imgs) {
    Imgs.clear();
}
void FreeDynPng(TPngArray& Pngs) {
    Pngs.clear();
}

// The 3x3 shape is fixed, so the pieces are reset to null rather than removed.
void FreeArray9BlockImg(TImgArray9Block& Imgs) {
    for (auto& row : Imgs)
        for (auto& img : row)
            img.reset();
}

void FreeArray9BlockPng(TPngArray9Block& Pngs) {
    for (auto& row : Pngs)
        for (auto& png : row)
            png.reset();
}

void FreeArray3BlockPng(TPngArray3Block& Pngs) {
    for (auto& png : Pngs)
        png.reset();
}

namespace {

// Stores Value in Field; true when it differed (the setters that report real changes only).
template <class T> bool Store(T& Field, const T& Value) {
    if (Field == Value) return false;
    Field = Value;
    return true;
}

} // namespace

// --- Stored properties ---

void RegisterVaDiroIntfClasses() {
    // A function-local static runs its initializer once, even under concurrent first calls. Each
    // constructor below can therefore call this without registering twice.
    static const bool done = [] {
        vcl::RegisterGraphicsClasses();
        // The declared defaults equal the field initializers in the header, so an object left as
        // constructed writes none of these properties.
        vcl::RegisterClass<TKvLightClass, vcl::TPersistent>("TKvLightClass")
            .Color("Color", &TKvLightClass::Color, &TKvLightClass::SetColor)
            .Default(gfx::TColor(0x00FFFFFE))
            .Boolean("Active", &TKvLightClass::Active, &TKvLightClass::SetActive)
            .Default(false)
            .Integer("BlurRadius", &TKvLightClass::BlurRadius, &TKvLightClass::SetBlurRadius)
            .Default(1);
        vcl::RegisterClass<TKvTextObj, vcl::TPersistent>("TKvTextObj")
            .Boolean("Visible", &TKvTextObj::Visible, &TKvTextObj::SetVisible)
            .Default(true)
            .Object<TKvLightClass>("Light", &TKvTextObj::Light)
            .String("Text", &TKvTextObj::Text, &TKvTextObj::SetText)
            .Default("");
        vcl::RegisterClass<TKvCaption, TKvTextObj>("TKvCaption")
            .Object<vcl::TFont>("Font", &TKvCaption::Font)
            .Integer("OffsetX", &TKvCaption::OffsetX, &TKvCaption::SetOffsetX)
            .Default(0)
            .Integer("OffsetY", &TKvCaption::OffsetY, &TKvCaption::SetOffsetY)
            .Default(0);
        // X and Y declare no default: they are always written.
        vcl::RegisterClass<TKvOffset, vcl::TPersistent>("TKvOffset")
            .Integer("X", &TKvOffset::X, &TKvOffset::SetX)
            .Integer("Y", &TKvOffset::Y, &TKvOffset::SetY);
        // The frame indices, Count and Active declare no default: they are always written.
        vcl::RegisterClass<TPngPictures, vcl::TPersistent>("TPngPictures")
            .Integer("Hot", &TPngPictures::Hot, &TPngPictures::SetHot)
            .Integer("Pressed", &TPngPictures::Pressed, &TPngPictures::SetPressed)
            .Integer("Normal", &TPngPictures::Normal, &TPngPictures::SetNormal)
            .Boolean("Active", &TPngPictures::Active, &TPngPictures::SetActive)
            .Integer("Count", &TPngPictures::Count, &TPngPictures::SetCount)
            .Integer("Disable", &TPngPictures::Disable, &TPngPictures::SetDisable)
            .Boolean("MultiLineMode", &TPngPictures::MultiLineMode, &TPngPictures::SetMultiLineMode)
            .Default(false)
            .String("Image", &TPngPictures::Image, &TPngPictures::SetImage)
            .Default("");
        // Registered with TPngPictures as parent and no properties of its own, so it streams
        // exactly the inherited ones.
        vcl::RegisterClass<TPngPicturesEx, TPngPictures>("TPngPicturesEx");
        return true;
    }();
    (void)done;
}

// --- TPngPictures ---

TPngPictures::TPngPictures() {
    RegisterVaDiroIntfClasses();
}

// The strip belongs to the store; only this reference to it goes.
TPngPictures::~TPngPictures() = default;

// Nothing is queued while FLocked is set, so suppressed changes are lost rather than deferred.
void TPngPictures::DoPicturesChanged() {
    if (!FLocked && FPicturesChanged) FPicturesChanged(this);
}

// Unlike the Store-based setters below, these report even when the value is unchanged.
void TPngPictures::SetHot(int Value) {
    FHot = Value;
    DoPicturesChanged();
}

void TPngPictures::SetNormal(int Value) {
    FNormal = Value;
    DoPicturesChanged();
}

void TPngPictures::SetDisable(int Value) {
    FDisable = Value;
    DoPicturesChanged();
}

void TPngPictures::SetActive(bool Value) {
    FActive = Value;
    DoPicturesChanged();
}

void TPngPictures::SetCount(int Value) {
    FCount = Value;
    DoPicturesChanged();
}

void TPngPictures::SetPicturesChanged(vcl::TNotifyEvent Value) {
    FPicturesChanged = std::move(Value);
    DoPicturesChanged();
}

// Assigning the shared_ptr drops this object's hold on the previously fetched strip.
void TPngPictures::FetchSourceImage() {
    TVaDiroResManager* store = TVaDiroResManagerObj();
    FSourceImage = store->GetImageRefByName(FImage, true);
    // Read after the lookup: generating a scale variant is itself a change of the store.
    FStoreChange = store->ChangeCount();
}

// An identical identifier returns before any fetch or report. The scale is recorded first so the
// next AutoSetImageForDPI does not fetch again at the same scale.
void TPngPictures::SetImage(const TKvResID& Value) {
    if (Value == FImage) return;
    FImage = Value;
    FDPIScale = GetDPIScaleValue(nullptr);
    FetchSourceImage();
    DoPicturesChanged();
}

void TPngPictures::AutoSetImageForDPI() {
    // Outside high-DPI mode the strip fetched by SetImage is kept whatever the screen scale.
    if (!AppIsHighDPIMode()) return;
    double scale = GetDPIScaleValue(nullptr);
    // Exact comparison: any difference in the returned scale triggers a new fetch and a report.
    if (scale == FDPIScale) return;
    FDPIScale = scale;
    FetchSourceImage();
    DoPicturesChanged();
}

TVaDiroImage* TPngPictures::CurrentStrip() {
    // The DPI check runs first. If it fetches, FStoreChange is already current and the store check
    // below is skipped.
    AutoSetImageForDPI();
    // A store that changed since the fetch may have let the strip go, or may now give another
    // image for the identifier (a deleted item, a reloaded list): ask again, quietly, as the
    // owner is painting already.
    if (!FImage.empty() && TVaDiroResManagerObj()->ChangeCount() != FStoreChange)
        FetchSourceImage();
    return FSourceImage.get();
}

// Measuring fetches the strip as cutting does, so that an owner can size itself from a strip
// that reached the store after its Image was set, before it first paints.
gfx::TSize TPngPictures::SourceSize() {
    TVaDiroImage* strip = CurrentStrip();
    if (!strip || strip->Empty()) return {};
    return {strip->Width(), strip->Height()};
}

int TPngPictures::GetSingleWidth() {
    TVaDiroImage* strip = CurrentStrip();
    if (!strip || strip->Empty() || FCount <= 0) return 0;
    // Integer division. For a 100-pixel-wide strip with Count 3, each frame is 33 wide and the
    // last column is never cut. In MultiLineMode the whole width is one frame.
    return FMultiLineMode ? strip->Width() : strip->Width() / FCount;
}

int TPngPictures::GetSingleHeight() {
    TVaDiroImage* strip = CurrentStrip();
    if (!strip || strip->Empty() || FCount <= 0) return 0;
    return FMultiLineMode ? strip->Height() / FCount : strip->Height();
}

bool TPngPictures::GetImageByIndex(int AIndex, TBitmap32* AImage) {
    TVaDiroImage* strip = CurrentStrip();
    // An index must lie in [0, Count). A null strip or null target fails before AImage is touched.
    if (!strip || !AImage || AIndex < 0 || AIndex >= FCount) return false;
    const int w = strip->Width(), h = strip->Height();
    // Rejecting empty or oversized strips here also keeps AIndex * frame side within a small
    // range.
    if (w <= 0 || h <= 0 || w > kMaxStripSide || h > kMaxStripSide) return false;
    gfx::TRect band;
    gfx::TAffineTransformation t;
    // For a 90x30 strip with Count 3 and AIndex 2, the frame width is 30 and band is {60,0,90,30}.
    // The translation by -60 moves that band to the target's origin. Stacked frames work the same
    // way along y.
    if (FMultiLineMode) {
        const int fh = h / FCount;
        // With more frames than pixels along the cut axis a frame would be zero wide, so the cut
        // fails instead.
        if (fh == 0) return false;
        band = {0, AIndex * fh, w, AIndex * fh + fh};
        t.Translate(0, -AIndex * fh);
    } else {
        const int fw = w / FCount;
        if (fw == 0) return false;
        band = {AIndex * fw, 0, AIndex * fw + fw, h};
        t.Translate(-AIndex * fw, 0);
    }
    t.SrcRect = band;
    // Size, clear and transfer sit inside one update bracket, so AImage's change handling sees
    // them as one update.
    AImage->BeginUpdate();
    AImage->CopyDrawSettings(*strip);
    AImage->SetSize(band.Width(), band.Height());
    // Fully transparent either way; the colour of a vertical strip's empty pixels differs.
    AImage->Clear(FMultiLineMode ? 0x00F4FFFF : 0x00000000);
    EightPassTransfer(*AImage, *strip, t);
    AImage->EndUpdate();
    return true;
}

void TPngPictures::Assign(const vcl::TPersistent* Source) {
    // Image is set before Count and the indices. Each notifying setter may fire PicturesChanged on
    // its own, so one Assign can report several times; Pressed and MultiLineMode report nothing.
    if (auto* p = dynamic_cast<const TPngPictures*>(Source)) {
        SetActive(p->Active());
        SetImage(p->Image());
        SetCount(p->Count());
        SetNormal(p->Normal());
        SetHot(p->Hot());
        SetPressed(p->Pressed());
        SetDisable(p->Disable());
        SetMultiLineMode(p->MultiLineMode());
        return;
    }
    TPersistent::Assign(Source);
}

// --- TKvLightClass ---

TKvLightClass::TKvLightClass() {
    RegisterVaDiroIntfClasses();
}

void TKvLightClass::SetColor(gfx::TColor Value) {
    // Store returns false for an equal value, so OnChanged fires only on a real change.
    if (Store(FColor, Value)) DoChanged();
}

void TKvLightClass::SetActive(bool Value) {
    if (Store(FActive, Value)) DoChanged();
}

void TKvLightClass::SetBlurRadius(int Value) {
    if (Store(FBlurRadius, Value)) DoChanged();
}

void TKvLightClass::Assign(const vcl::TPersistent* Source) {
    if (auto* light = dynamic_cast<const TKvLightClass*>(Source)) {
        SetActive(light->Active());
        SetColor(light->Color());
        return;
    }
    TPersistent::Assign(Source);
}

void TKvLightClass::DoChanged() {
    if (OnChanged) OnChanged(this);
}

// --- TKvTextObj ---

TKvTextObj::TKvTextObj() : FLight(std::make_unique<TKvLightClass>()) {
    RegisterVaDiroIntfClasses();
    FLight->OnChanged = [this](vcl::TObject*) { DoChanged(); };
}

TKvTextObj::~TKvTextObj() = default;

void TKvTextObj::SetVisible(bool Value) {
    if (Store(FVisible, Value)) DoChanged();
}

void TKvTextObj::SetLight(const TKvLightClass* Value) {
    // Copies into the existing light rather than replacing it, so the forwarding hook stays. A
    // change is reported only if Active or Color differ.
    FLight->Assign(Value);
}

void TKvTextObj::SetText(const std::string& Value) {
    if (Store(FText, Value)) DoChanged();
}

void TKvTextObj::Assign(const vcl::TPersistent* Source) {
    if (auto* text = dynamic_cast<const TKvTextObj*>(Source)) {
        SetLight(text->Light());
        SetText(text->Text());
        SetVisible(text->Visible());
        return;
    }
    TPersistent::Assign(Source);
}

void TKvTextObj::DoChanged() {
    if (OnChanged) OnChanged(this);
}

// --- TKvCaption ---

TKvCaption::TKvCaption() : FFont(std::make_unique<vcl::TFont>()) {
    // Font changes are forwarded like glow changes, with this caption as Sender.
    FFont->OnChange = [this](vcl::TObject*) { DoChanged(); };
}

TKvCaption::~TKvCaption() = default;

void TKvCaption::SetFont(const vcl::TFont* Value) {
    FFont->Assign(Value);
    DoChanged();
}

void TKvCaption::SetOffsetX(int Value) {
    if (Store(FOffsetX, Value)) DoChanged();
}

void TKvCaption::SetOffsetY(int Value) {
    if (Store(FOffsetY, Value)) DoChanged();
}

void TKvCaption::Assign(const vcl::TPersistent* Source) {
    // A plain TKvTextObj source copies only the text parts. Any other source goes to
    // TPersistent::Assign in the base, and the cast below then fails.
    TKvTextObj::Assign(Source);
    if (auto* caption = dynamic_cast<const TKvCaption*>(Source)) SetFont(caption->Font());
}

// --- TKvOffset ---

TKvOffset::TKvOffset() {
    RegisterVaDiroIntfClasses();
}

TKvOffset::~TKvOffset() = default;

void TKvOffset::SetX(int Value) {
    if (Store(FX, Value)) DoChanged();
}

void TKvOffset::SetY(int Value) {
    if (Store(FY, Value)) DoChanged();
}

void TKvOffset::DoChanged() {
    if (OnChanged) OnChanged(this);
}

} // namespace vadiro
