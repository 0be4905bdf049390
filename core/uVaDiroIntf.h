// The vocabulary every skinned component shares: the image type, the enumerations and records
// of published properties, and the small persistent objects components embed.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/PngImage.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/Types.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Messages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vadiro {

using gfx::TBitmap32;
using gfx::TPoint;
using gfx::TRect;
using vcl::TObject;

// The library's 32-bit image: straight-alpha ARGB with the platform's draw settings, and a Tag
// for its owner's bookkeeping. The Tag is not a draw setting, so copying settings leaves it.
class TVaDiroImage : public TBitmap32 {
public:
    TVaDiroImage() = default;
    TVaDiroImage(int width, int height) : TBitmap32(width, height) {}
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

private:
    int FTag = 0;
};

// The text of every property that names a skin image: a resource identifier (compared trimmed
// and case-insensitively, optionally with a scale suffix such as "@DPI150") or an image file.
using TKvResID = std::string;

// --- Enumerations; the member names are stored in form files ---

enum class TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum class TGradientDirection { gdHorizontal, gdVertical };
enum class TGradientAlign { gaCenter, gaLeft, gaRight };
// The input filter of the skinned edit.
enum class TKvTextKind { tkAll, tkEN, tkNumInt, tkNumReal, tkENandNum };
enum class TKvSwitchButtonCaptionAlign { sbcaLeft, sbcaRigth };
enum class TKvAboutInfo { aiVaDiroComponent };
enum class TKvCorner { TopLeft, TopRight, BottomLeft, BottomRight };
using TKvCorners = vcl::TSet<TKvCorner>;
// The four frame sides of a skinned form.
enum class TNCBoderSideKind { skTitle, skLeft, skRight, skBottom };
// A form background from a colour or from a picture.
enum class TVaDiroStyle { ssColor, ssPicture };
// How a picture fills an area.
enum class TKvFillStyle { mfsBlur, mfsTile, mfsStretch, mfs9Block };
// How a panel's background picture fills it.
enum class TKvPngFillType { ftNormal, ftTile, ftAutoStretch, ftCenter, ftStretch, ftGradient };
enum class TVaDiroCustomComboBoxStyle { csDropDown, csDropDownList };
enum class TSide { sdLeft, sdTop, sdRight, sdBottom };
using TSides = vcl::TSet<TSide>;
enum class TKvColorBoxStylesRec {
    kvcbStandardColors,
    kvcbExtendedColors,
    kvcbSystemColors,
    kvcbIncludeNone,
    kvcbIncludeDefault,
    kvcbCustomColor,
    kvcbPrettyNames
};
using TKvColorBoxStyles = vcl::TSet<TKvColorBoxStylesRec>;

// The stored spellings of the enumerations above, in member order.
extern const std::vector<std::string> kEllipsisPositionNames;
extern const std::vector<std::string> kGradientDirectionNames;
extern const std::vector<std::string> kGradientAlignNames;
extern const std::vector<std::string> kKvTextKindNames;
extern const std::vector<std::string> kKvSwitchButtonCaptionAlignNames;
extern const std::vector<std::string> kKvCornerNames;
extern const std::vector<std::string> kNCBoderSideKindNames;
extern const std::vector<std::string> kVaDiroStyleNames;
extern const std::vector<std::string> kKvFillStyleNames;
extern const std::vector<std::string> kKvPngFillTypeNames;
extern const std::vector<std::string> kVaDiroCustomComboBoxStyleNames;
extern const std::vector<std::string> kSideNames;
extern const std::vector<std::string> kKvColorBoxStylesNames;

// --- Events ---

using TKvDPIChangedEvent = std::function<void(TObject* Sender, int NewPPI)>;
using TCustomPaintEvent = std::function<void(TObject* Sender, TBitmap32& Bitmap32)>;
using TKvDrawSkinItemEvent =
    std::function<void(TObject* Sender, vcl::TCanvas& Cnvs, int Index, int ItemWidth,
                       int ItemHeight, TRect TxtRect, vcl::TOwnerDrawState State)>;

// --- Records ---

using TkvColor = uint32_t;
using PkvColor = TkvColor*;

// One 32-bit pixel seen as a whole, as two 16-bit words or as its bytes B, G, R, A from the
// lowest address (the layout of an ARGB pixel). The word at the lower address is named HiWord.
struct TkvColorRec {
    uint32_t Color = 0;
    uint8_t B() const { return uint8_t(Color); }
    uint8_t G() const { return uint8_t(Color >> 8); }
    uint8_t R() const { return uint8_t(Color >> 16); }
    uint8_t A() const { return uint8_t(Color >> 24); }
    uint16_t HiWord() const { return uint16_t(Color); }
    uint16_t LoWord() const { return uint16_t(Color >> 16); }
};

// The same overlay with the bytes R, G, B, A from the lowest address (a platform colour).
struct TkvColorRecBor {
    uint32_t Color = 0;
    uint8_t R() const { return uint8_t(Color); }
    uint8_t G() const { return uint8_t(Color >> 8); }
    uint8_t B() const { return uint8_t(Color >> 16); }
    uint8_t A() const { return uint8_t(Color >> 24); }
};

using PkvColorArray = TkvColor*;
using PIntArray = int*;

// A drop button's rectangle and mouse state.
struct TKvCBButtonX {
    TRect R;
    bool MouseIn = false;
    bool Down = false;
};

// One list item's rectangle and state.
struct TKvCBItem {
    TRect R;
    vcl::TOwnerDrawState State;
};

// A monitor's bounds and work area.
struct TMonitorInfo {
    uint32_t cbSize = sizeof(TMonitorInfo);
    TRect rcMonitor;
    TRect rcWork;
    uint32_t dwFlags = 0;
};
using PMonitorInfo = TMonitorInfo*;

// Arrays of images and their pieces. They own what they hold; the Free... functions empty them.
using TDynVaDiroImage = std::vector<std::unique_ptr<TVaDiroImage>>;
using TImgArray9Block = std::array<std::array<std::unique_ptr<TVaDiroImage>, 3>, 3>;
using TPngArray = std::vector<std::unique_ptr<gfx::TPngImage>>;
using TPngArray9Block = std::array<std::array<std::unique_ptr<gfx::TPngImage>, 3>, 3>;
using TPngArray3Block = std::array<std::unique_ptr<gfx::TPngImage>, 3>;

void FreeDynImg(TDynVaDiroImage& Imgs);
void FreeDynPng(TPngArray& Pngs);
void FreeArray9BlockImg(TImgArray9Block& Imgs);
void FreeArray9BlockPng(TPngArray9Block& Pngs);
void FreeArray3BlockPng(TPngArray3Block& Pngs);

// --- Messages of skinned controls ---

// Reserved for a control that takes the focus when captured; nothing sends or handles it yet.
inline constexpr win::UINT CWM_CaptureFocus = 0x0BD0;
// The parent's background changed: repaint body and frame against it (WParam 0).
inline constexpr win::UINT CWM_CheckParentBg = 0x0BD1;

// --- Shared constants of skinned forms ---

// The WM_SYSCOMMAND code that starts dragging a form: SC_MOVE with HTCAPTION in its low bits.
inline constexpr win::WPARAM WM_F012 = 0xF012;
static_assert(WM_F012 == (win::SC_MOVE | win::WPARAM(win::HTCAPTION)));
// Bits of a skinned form's FormState. FS_SIZING is never set by the library.
inline constexpr unsigned FS_SIZING = 0x0001;
// A minimize has begun.
inline constexpr unsigned FS_ANIMMINIMIZING = 0x0100;
// A restore has begun.
inline constexpr unsigned FS_ANIMRESTORING = 0x0200;

// --- Globals ---

// The application's switch for high-DPI mode; the library only reads it.
extern bool gActiveHighDPI;
// While true, toolbars re-cut their cached button images on every paint.
extern bool gResImageChanged;

// The text-drawing flag of each ellipsis position.
inline constexpr std::array<unsigned, 4> KvEllipsis = {0, 0x4000, 0x8000, 0x40000};
inline unsigned KvEllipsisFlag(TEllipsisPosition P) {
    return KvEllipsis[size_t(P)];
}

// --- Persistent sub-objects of components ---

// Registers the stored properties of the classes below (done by their constructors).
void RegisterVaDiroIntfClasses();

// The glow settings of a text. Setters report a change only when the value differs.
class TKvLightClass : public vcl::TPersistent {
public:
    TKvLightClass();
    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    int BlurRadius() const { return FBlurRadius; }
    void SetBlurRadius(int Value);
    // From another light: Active, then Color; the blur radius stays.
    void Assign(const vcl::TPersistent* Source) override;

    vcl::TNotifyEvent OnChanged;

protected:
    virtual void DoChanged();

private:
    gfx::TColor FColor = 0x00FFFFFE;
    bool FActive = false;
    int FBlurRadius = 1;
};

// A text with its visibility and glow. A change of the glow is a change of the text object.
class TKvTextObj : public vcl::TPersistent {
public:
    TKvTextObj();
    ~TKvTextObj() override;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TKvLightClass* Light() const { return FLight.get(); }
    // Copies the given settings into the owned light.
    void SetLight(const TKvLightClass* Value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    // From another text object: the light, then Text, then Visible.
    void Assign(const vcl::TPersistent* Source) override;

    vcl::TNotifyEvent OnChanged;

protected:
    virtual void DoChanged();

private:
    bool FVisible = true;
    std::unique_ptr<TKvLightClass> FLight;
    std::string FText;
};

// A text object with its own font and a shift from the place its owner computes.
class TKvCaption : public TKvTextObj {
public:
    TKvCaption();
    ~TKvCaption() override;
    vcl::TFont* Font() const { return FFont.get(); }
    // Copies the font; always reports a change (and the font reports its own as well).
    void SetFont(const vcl::TFont* Value);
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    // From another caption: the text object's copy, then the font; the offsets stay.
    void Assign(const vcl::TPersistent* Source) override;

private:
    std::unique_ptr<vcl::TFont> FFont;
    int FOffsetX = 0;
    int FOffsetY = 0;
};

// A pair of integers that reports its changes.
class TKvOffset : public vcl::TPersistent {
public:
    TKvOffset();
    ~TKvOffset() override;
    int X() const { return FX; }
    void SetX(int Value);
    int Y() const { return FY; }
    void SetY(int Value);

    vcl::TNotifyEvent OnChanged;

protected:
    virtual void DoChanged();

private:
    int FX = 0;
    int FY = 0;
};

// A state strip: one skin image holding Count equal frames side by side (or stacked, in
// MultiLineMode), and the frames to draw for the normal, hot, pressed and disabled states.
// The strip comes from the image store by its identifier and follows the screen scale in
// high-DPI mode. It keeps a reference of its own to the image it fetched, and fetches again
// when the store has changed since, so it never draws an image the store has let go.
class TPngPictures : public vcl::TPersistent {
public:
    TPngPictures();
    ~TPngPictures() override;

    int Hot() const { return FHot; }
    void SetHot(int Value);
    // Only stored: no change is reported.
    int Pressed() const { return FPressed; }
    void SetPressed(int Value) { FPressed = Value; }
    int Normal() const { return FNormal; }
    void SetNormal(int Value);
    int Disable() const { return FDisable; }
    void SetDisable(int Value);
    // Whether the owner draws from the strip at all.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // The number of frames in the strip.
    int Count() const { return FCount; }
    void SetCount(int Value);
    // Frames stacked vertically instead of side by side. Only stored.
    bool MultiLineMode() const { return FMultiLineMode; }
    void SetMultiLineMode(bool Value) { FMultiLineMode = Value; }
    // The resource identifier (or image file) of the strip. Setting another text fetches it.
    const TKvResID& Image() const { return FImage; }
    void SetImage(const TKvResID& Value);
    // The strip as the store handed it out, or null. Owned by the store.
    TVaDiroImage* SourceImage() const { return FSourceImage.get(); }
    // The strip's full size after following the screen scale; (0, 0) without one.
    gfx::TSize SourceSize();

    // Reported (unless locked) by the setters that say so; setting it calls it at once.
    const vcl::TNotifyEvent& PicturesChanged() const { return FPicturesChanged; }
    void SetPicturesChanged(vcl::TNotifyEvent Value);

    // Cut the frame of a state into AImage (sized to the frame, with the strip's draw
    // settings). False, with AImage untouched, when there is no such frame.
    bool GetNormalImage(TBitmap32* AImage) { return GetImageByIndex(FNormal, AImage); }
    bool GetHotImage(TBitmap32* AImage) { return GetImageByIndex(FHot, AImage); }
    bool GetPressedImage(TBitmap32* AImage) { return GetImageByIndex(FPressed, AImage); }
    bool GetDisableImage(TBitmap32* AImage) { return GetImageByIndex(FDisable, AImage); }
    // Frame AIndex of the strip, cut by the eight-pass transfer.
    bool GetImageByIndex(int AIndex, TBitmap32* AImage);
    // The frame's width and height; 0 without a strip or with a Count of 0 or less.
    int GetSingleWidth();
    int GetSingleHeight();

    // No change is reported while locked; one UnLock ends any number of Locks, and what
    // changed meanwhile is not reported afterwards.
    void Lock() { FLocked = true; }
    void UnLock() { FLocked = false; }

    // From another strip: Active, Image, Count, Normal, Hot, Pressed, Disable, MultiLineMode.
    void Assign(const vcl::TPersistent* Source) override;

    // In high-DPI mode, fetches the strip again when the screen scale changed since it was
    // fetched (reporting the change); runs before every cut and measure.
    virtual void AutoSetImageForDPI();

    // Strips larger than this either way are taken as corrupt and never cut.
    static constexpr int kMaxStripSide = 10000;

private:
    void DoPicturesChanged();
    void FetchSourceImage();
    // The strip after following the scale and the store; null when none.
    TVaDiroImage* CurrentStrip();

    int FHot = 1;
    std::shared_ptr<TVaDiroImage> FSourceImage;
    int FPressed = 2;
    int FNormal = 0;
    bool FActive = false;
    int FCount = 3;
    vcl::TNotifyEvent FPicturesChanged;
    int FDisable = 0;
    bool FMultiLineMode = false;
    TKvResID FImage;
    double FDPIScale = 1.0;
    bool FLocked = false;
    // The store's change count when the strip was fetched.
    uint64_t FStoreChange = 0;
};

// A state strip under another class name; it adds nothing.
class TPngPicturesEx : public TPngPictures {};

} // namespace vadiro
