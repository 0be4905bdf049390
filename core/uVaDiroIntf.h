// The vocabulary every skinned component shares: the image type, the enumerations and records
// of published properties, and the small persistent objects components embed.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/PngImage.h"
#include "platform/gfx/Types.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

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

} // namespace vadiro
