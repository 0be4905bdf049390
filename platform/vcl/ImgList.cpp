/*
 * Keeps a list of equal-sized 32-bit images, builds them by cutting strips, keying out a colour or
 * applying a mask, renders them in a drawing style, and reads and writes them as one binary block.
 * Every change that alters the list ends in Change(), which fires each registered TChangeLink and
 * then OnChange, or, between BeginUpdate and EndUpdate, only records that a change happened. Links
 * and list point at each other (FClients and FSender), and each side clears the other's pointer
 * when it goes. Every stored image is Width x Height: Cut and ReadData make cells that size, and
 * SetSize drops all images.
 */
#include "platform/vcl/ImgList.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace vcl {

using gfx::TBitmap32;
using gfx::TColor32;

// --- TChangeLink -----------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
    // Unregistering also clears FSender; a list that died first has already set it to null, so
    // nothing is called on it.
    if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::SetSender(TCustomImageList* Value) {
    // Setting the same list again does nothing; a null Value only unregisters, which leaves
    // FSender null.
    if (Value == FSender) return;
    if (FSender) FSender->UnRegisterChanges(this);
    if (Value) Value->RegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) {
        // The handler may unregister or delete this link; it runs from a copy.
        TNotifyEvent handler = OnChange;
        handler(FSender);
    }
}

// --- Helpers ---------------------------------------------------------------------------------

namespace {

constexpr char kSignature[4] = {'V', 'I', 'L', '1'};
constexpr size_t kHeaderSize = 16;

[[noreturn]] void DataError(const std::string& Reason) {
    throw EReadError("Image list data: " + Reason, "");
}

bool ValidSize(int64_t W, int64_t H) {
    return W >= 1 && H >= 1 && W <= TCustomImageList::kMaxImageSide &&
           H <= TCustomImageList::kMaxImageSide && W * H <= TBitmap32::kMaxPixels;
}

// The grayed look of a disabled image: luminance gray (Rec. 601 weights in 1/256 steps, which
// add up to 256 so white stays white) at half the alpha.
TColor32 Grayed(TColor32 C) {
    // The weights add up to 256, so white gives (256 * 255 + 128) >> 8 = 255 and black gives 0;
    // the + 128 rounds to nearest.
    const unsigned g = (77u * gfx::RedComponent(C) + 150u * gfx::GreenComponent(C) +
                        29u * gfx::BlueComponent(C) + 128u) >>
                       8;
    // Alpha is halved rounding up: 255 becomes 128, 1 becomes 1, and 0 stays 0, so transparent
    // pixels stay transparent.
    return gfx::Gray32(uint8_t(g), uint8_t((gfx::AlphaComponent(C) + 1u) >> 1));
}

// The colour channels moved toward Tint by Weight / 255; alpha kept.
TColor32 Tinted(TColor32 C, TColor32 Tint, unsigned Weight) {
    // Giving the tint C's own alpha is what keeps alpha unchanged while the colour channels move.
    return gfx::LerpColor32(gfx::SetAlpha(Tint, gfx::AlphaComponent(C)), C, Weight);
}

} // namespace

// --- TCustomImageList ------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {
    // The streaming classes are registered on the first construction of any image list.
    RegisterImageListClasses();
}

TCustomImageList::TCustomImageList(int AWidth, int AHeight, TComponent* AOwner)
    : TCustomImageList(AOwner) {
    // The delegating constructor has already finished, so the object is fully built when this
    // throws.
    if (!ValidSize(AWidth, AHeight)) throw EInvalidOperation("Invalid image size");
    FWidth = AWidth;
    FHeight = AHeight;
}

TCustomImageList::~TCustomImageList() {
    // The links outlive the list in their owners: they must not call back into it.
    for (TChangeLink* link : FClients)
        link->FSender = nullptr;
    FClients.clear();
}

// The size is checked before it is compared, so an invalid size throws even when it equals the
// current one.
void TCustomImageList::SetSize(int AWidth, int AHeight) {
    if (!ValidSize(AWidth, AHeight)) throw EInvalidOperation("Invalid image size");
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    // Images of the old size cannot stay, because rendering and storing take every image to be
    // Width x Height.
    FImages.clear();
    Change();
}

// Limit is inclusive: Insert passes Count so that appending is allowed, the others pass Count - 1,
// which rejects every index on an empty list.
void TCustomImageList::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index > Limit)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::vector<TCustomImageList::TImage> TCustomImageList::Cut(const TBitmap32& Image,
                                                            bool All) const {
    std::vector<TImage> out;
    if (Image.Empty()) return out;
    // A picture narrower than Width still gives one cell; for example, 40 pixels wide with Width
    // 16 gives n = 2, and columns 32 to 39 are dropped.
    int n = std::max(1, Image.Width() / FWidth);
    if (!All) n = 1;
    // Written as kMaxImages - Count() so the sum cannot overflow; only full strips are counted,
    // since Replace takes one cell.
    if (All && n > kMaxImages - Count()) throw EListError("Too many images");
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // New cells are transparent; only what lies on the picture is copied.
        auto cell = std::make_unique<TBitmap32>(FWidth, FHeight);
        const int left = i * FWidth;
        // Limits the copy to the picture: with a 10-wide picture and Width 16, w is 10 and the
        // last 6 columns stay transparent.
        const int w = std::min(FWidth, Image.Width() - left);
        const int h = std::min(FHeight, Image.Height());
        for (int y = 0; y < h; ++y)
            std::memcpy(cell->ScanLine(y), Image.ScanLine(y) + left, size_t(w) * sizeof(TColor32));
        cell->SetDrawMode(gfx::TDrawMode::dmBlend);
        cell->SetCombineMode(gfx::TCombineMode::cmMerge);
        out.push_back(std::move(cell));
    }
    return out;
}

void TCustomImageList::KeyOut(TBitmap32& Image, TColor MaskColor) {
    // clNone keys nothing and an empty picture has no pixel to take a default key from.
    if (MaskColor == gfx::clNone || Image.Empty()) return;
    TColor32 key =
        MaskColor == gfx::clDefault ? Image.Pixel(0, Image.Height() - 1) : gfx::Color32(MaskColor);
    // Alpha is masked off both key and pixels, so a colour matches whatever its alpha; a match
    // becomes 0, fully transparent.
    key &= 0x00FFFFFFu;
    TColor32* p = Image.Bits();
    for (size_t i = 0, n = size_t(Image.Width()) * size_t(Image.Height()); i < n; ++i)
        if ((p[i] & 0x00FFFFFFu) == key) p[i] = 0;
}

void TCustomImageList::ApplyMask(TBitmap32& Image, const TBitmap* Mask) {
    if (!Mask) return;
    // Only the overlap of picture and mask is tested; pixels outside the mask stay as they are.
    const int w = std::min(Image.Width(), Mask->Width());
    const int h = std::min(Image.Height(), Mask->Height());
    for (int y = 0; y < h; ++y) {
        const TColor32* m = Mask->ScanLine(y);
        TColor32* p = Image.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if ((m[x] & 0x00FFFFFFu) != 0) p[x] = 0;
    }
}

// A null Image gives an empty Result, which Cut turns into no cells: Add then returns -1 and
// Replace leaves the image transparent.
void TCustomImageList::FromBitmap(const TBitmap* Image, const TBitmap* Mask, TBitmap32& Result) {
    if (!Image) {
        Result.SetSize(0, 0);
        return;
    }
    Image->AssignTo(Result);
    ApplyMask(Result, Mask);
}

int TCustomImageList::InsertImages(int Index, std::vector<TImage> Images) {
    // Nothing to insert means no change is announced and -1 is returned; Index is not checked
    // here, so callers must check it.
    if (Images.empty()) return -1;
    FImages.insert(FImages.begin() + Index, std::make_move_iterator(Images.begin()),
                   std::make_move_iterator(Images.end()));
    Change();
    return Index;
}

int TCustomImageList::Add(const TBitmap32& Image) {
    // The first new image lands at the old Count, which is the index returned.
    return InsertImages(Count(), Cut(Image, true));
}

int TCustomImageList::Add(const TBitmap* Image, const TBitmap* Mask) {
    TBitmap32 b;
    FromBitmap(Image, Mask, b);
    return Add(b);
}

int TCustomImageList::AddMasked(const TBitmap32& Image, TColor MaskColor) {
    TBitmap32 b;
    b.Assign(Image);
    KeyOut(b, MaskColor);
    return Add(b);
}

int TCustomImageList::AddMasked(const TBitmap* Image, TColor MaskColor) {
    TBitmap32 b;
    FromBitmap(Image, nullptr, b);
    KeyOut(b, MaskColor);
    return Add(b);
}

void TCustomImageList::Insert(int Index, const TBitmap32& Image) {
    // The index is checked before anything is cut, so a bad index leaves the list unchanged.
    CheckIndex(Index, Count());
    InsertImages(Index, Cut(Image, true));
}

void TCustomImageList::InsertMasked(int Index, const TBitmap32& Image, TColor MaskColor) {
    CheckIndex(Index, Count());
    TBitmap32 b;
    b.Assign(Image);
    KeyOut(b, MaskColor);
    InsertImages(Index, Cut(b, true));
}

void TCustomImageList::Replace(int Index, const TBitmap32& Image) {
    CheckIndex(Index, Count() - 1);
    // Only the first cell is wanted, so Cut does not apply the image-count limit here.
    std::vector<TImage> cells = Cut(Image, false);
    if (cells.empty()) {
        // An empty picture leaves a transparent image.
        FImages[size_t(Index)]->Clear(0);
    } else {
        FImages[size_t(Index)] = std::move(cells.front());
    }
    Change();
}

void TCustomImageList::Replace(int Index, const TBitmap* Image, const TBitmap* Mask) {
    TBitmap32 b;
    FromBitmap(Image, Mask, b);
    Replace(Index, b);
}

void TCustomImageList::ReplaceMasked(int Index, const TBitmap32& NewImage, TColor MaskColor) {
    TBitmap32 b;
    b.Assign(NewImage);
    KeyOut(b, MaskColor);
    Replace(Index, b);
}

void TCustomImageList::Delete(int Index) {
    // -1 goes to Clear, which announces nothing when the list is already empty.
    if (Index == -1) {
        Clear();
        return;
    }
    CheckIndex(Index, Count() - 1);
    FImages.erase(FImages.begin() + Index);
    Change();
}

void TCustomImageList::Move(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex, Count() - 1);
    CheckIndex(NewIndex, Count() - 1);
    if (CurIndex == NewIndex) return;
    auto first = FImages.begin();
    // Rotating shifts the images between by one: on [a, b, c, d], moving 1 to 3 gives [a, c, d,
    // b], and moving 3 to 1 gives [a, d, b, c].
    if (CurIndex < NewIndex)
        std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
    else
        std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
    Change();
}

void TCustomImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Change();
}

const TBitmap32* TCustomImageList::Images(int Index) const {
    // Out-of-range indices give null rather than throwing; GetBitmap, RenderImage and Draw rely on
    // this to do nothing.
    if (Index < 0 || Index >= Count()) return nullptr;
    return FImages[size_t(Index)].get();
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) const {
    const TBitmap32* src = Images(Index);
    if (!src || !Image) return false;
    // The pixel format is set before Assign so the platform bitmap receives the alpha channel.
    Image->SetPixelFormat(TPixelFormat::pf32bit);
    Image->Assign(*src);
    return true;
}

bool TCustomImageList::GetBitmap(int Index, TBitmap32& Image) const {
    const TBitmap32* src = Images(Index);
    if (!src) return false;
    Image.Assign(*src);
    return true;
}

void TCustomImageList::RenderImage(int Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
                                   bool Enabled, TBitmap32& Result) const {
    const TBitmap32* src = Images(Index);
    if (!src) {
        Result.SetSize(0, 0);
        return;
    }
    Result.Assign(*src);
    Result.SetDrawMode(gfx::TDrawMode::dmBlend);
    Result.SetCombineMode(gfx::TCombineMode::cmMerge);
    Result.SetMasterAlpha(255);
    TColor32* p = Result.Bits();
    // Uses the list's size for the pixel count, which holds because every stored image is Width x
    // Height.
    const size_t n = size_t(FWidth) * size_t(FHeight);
    // The mask returns early, so drawing style, BkColor and Enabled do not affect it.
    if (AImageType == TImageType::itMask) {
        for (size_t i = 0; i < n; ++i)
            p[i] = gfx::AlphaComponent(p[i]) ? gfx::clBlack32 : gfx::clWhite32;
        return;
    }
    // The order of steps is tint, then gray, then background, so a disabled selected image is
    // grayed after tinting and the background is never grayed.
    if (ADrawingStyle == TDrawingStyle::dsFocus || ADrawingStyle == TDrawingStyle::dsSelected) {
        const TColor32 tint =
            gfx::Color32(FBlendColor == gfx::clNone ? gfx::clHighlight : FBlendColor);
        // dsFocus moves 64/255 of the way toward the tint and dsSelected 128/255.
        const unsigned weight = ADrawingStyle == TDrawingStyle::dsFocus ? 64 : 128;
        for (size_t i = 0; i < n; ++i)
            p[i] = Tinted(p[i], tint, weight);
    }
    if (!Enabled)
        for (size_t i = 0; i < n; ++i)
            p[i] = Grayed(p[i]);
    // Only dsNormal fills the background; dsTransparent, dsFocus and dsSelected leave transparent
    // pixels transparent.
    if (ADrawingStyle == TDrawingStyle::dsNormal && FBkColor != gfx::clNone) {
        // The cell's background first, the image over it.
        TBitmap32 cell(FWidth, FHeight);
        cell.Clear(gfx::Color32(FBkColor));
        // Composites the rendered image over the background colour, and the result is copied back
        // into Result, which has the same size.
        cell.Draw(0, 0, Result);
        std::memcpy(p, cell.Bits(), n * sizeof(TColor32));
    }
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled) const {
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) const {
    // Returns early so that an empty rendering is never handed to the canvas.
    if (!Images(Index)) return;
    TBitmap32 img;
    RenderImage(Index, ADrawingStyle, AImageType, Enabled, img);
    Canvas.Draw(X, Y, img);
}

void TCustomImageList::Draw(TBitmap32& Dest, int X, int Y, int Index, bool Enabled) const {
    Draw(Dest, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TBitmap32& Dest, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) const {
    // Positions wholly off the image are left out here: the image's own drawing adds the size
    // to the position in int.
    if (!Images(Index) || X >= Dest.Width() || Y >= Dest.Height() || int64_t(X) + FWidth <= 0 ||
        int64_t(Y) + FHeight <= 0)
        return;
    TBitmap32 img;
    RenderImage(Index, ADrawingStyle, AImageType, Enabled, img);
    Dest.Draw(X, Y, img);
    // Tells Dest that its pixels changed after the direct draw.
    Dest.Changed();
}

void TCustomImageList::SetBkColor(TColor Value) {
    // Each setter announces a change only when the value really differs.
    if (Value == FBkColor) return;
    FBkColor = Value;
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == FBlendColor) return;
    FBlendColor = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == FDrawingStyle) return;
    FDrawingStyle = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == FImageType) return;
    FImageType = Value;
    Change();
}

void TCustomImageList::SetColorDepth(TColorDepth Value) {
    if (Value == FColorDepth) return;
    FColorDepth = Value;
    Change();
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    // Registering a link that belongs to another list moves it here; the find below keeps a link
    // from being listed twice.
    if (Value->FSender && Value->FSender != this) Value->FSender->UnRegisterChanges(Value);
    Value->FSender = this;
    if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end())
        FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    auto it = std::find(FClients.begin(), FClients.end(), Value);
    if (it == FClients.end()) return;
    FClients.erase(it);
    // FSender is cleared only for a link found here, so unregistering a link from the wrong list
    // leaves its real registration alone.
    Value->FSender = nullptr;
}

void TCustomImageList::BeginUpdate() {
    ++FUpdateCount;
}

void TCustomImageList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Change() {
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    // The flag is cleared before the handlers run, so a change made inside a handler is announced
    // again rather than lost.
    FChanged = false;
    // While the component is being destroyed, clients are no longer notified.
    if (ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
    // A handler may unregister or delete any link, or delete the list itself: each link is
    // called only while it is still registered, and nothing is touched once the list is gone.
    TComponentRef<TCustomImageList> self(this);
    // Iterates over a snapshot, because a handler may add or remove links while the loop runs.
    const std::vector<TChangeLink*> links = FClients;
    for (TChangeLink* link : links) {
        if (!self) return;
        // A link removed by an earlier handler is skipped instead of being called through a stale
        // pointer.
        if (std::find(FClients.begin(), FClients.end(), link) == FClients.end()) continue;
        link->Change();
    }
    if (self && OnChange) {
        TNotifyEvent handler = OnChange;
        handler(this);
    }
}

void TCustomImageList::Assign(const TPersistent* Source) {
    auto* src = dynamic_cast<const TCustomImageList*>(Source);
    if (!src) {
        TComponent::Assign(Source);
        return;
    }
    if (src == this) return;
    // All copies are made before any member is touched, so a failing copy leaves this list as it
    // was.
    std::vector<TImage> images;
    images.reserve(src->FImages.size());
    for (const TImage& i : src->FImages) {
        auto copy = std::make_unique<TBitmap32>();
        copy->Assign(*i);
        images.push_back(std::move(copy));
    }
    BeginUpdate();
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FImages = std::move(images);
    FBkColor = src->FBkColor;
    FBlendColor = src->FBlendColor;
    FDrawingStyle = src->FDrawingStyle;
    FImageType = src->FImageType;
    FColorDepth = src->FColorDepth;
    // Forces EndUpdate to announce exactly one change, even when nothing differed; inside an outer
    // update that announcement is left to the outer EndUpdate.
    FChanged = true;
    EndUpdate();
}

// --- Stored form -----------------------------------------------------------------------------

std::vector<uint8_t> TCustomImageList::WriteData() const {
    const size_t cell = size_t(FWidth) * size_t(FHeight);
    // For example, three 16 x 16 images give 16 + 3 * 256 * 4 = 3088 bytes.
    std::vector<uint8_t> out(kHeaderSize + cell * FImages.size() * 4);
    std::memcpy(out.data(), kSignature, 4);
    WriteLE32(out.data() + 4, uint32_t(FWidth));
    WriteLE32(out.data() + 8, uint32_t(FHeight));
    WriteLE32(out.data() + 12, uint32_t(FImages.size()));
    uint8_t* d = out.data() + kHeaderSize;
    for (const TImage& img : FImages) {
        // On a little-endian host the in-memory $AARRGGBB words already match the stored byte
        // order, so whole cells are copied at once.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(d, img->Bits(), cell * 4);
        } else {
            for (size_t i = 0; i < cell; ++i)
                WriteLE32(d + i * 4, img->Bits()[i]);
        }
        d += cell * 4;
    }
    return out;
}

void TCustomImageList::ReadData(std::span<const uint8_t> Data) {
    if (Data.size() < kHeaderSize)
        DataError("the block has " + std::to_string(Data.size()) + " bytes, fewer than its " +
                  std::to_string(kHeaderSize) + "-byte header");
    if (std::memcmp(Data.data(), kSignature, 4) != 0) DataError("unknown signature");
    // Header words of 2^31 or above become negative here and then fail the size and count checks.
    const int32_t w = int32_t(ReadLE32(Data.data() + 4));
    const int32_t h = int32_t(ReadLE32(Data.data() + 8));
    const int32_t n = int32_t(ReadLE32(Data.data() + 12));
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide)
        DataError("invalid image size " + std::to_string(w) + " x " + std::to_string(h));
    if (n < 0) DataError("negative image count " + std::to_string(n));
    if (n > kMaxImages) DataError(std::to_string(n) + " images are too many");
    // Below 2^15 * 2^15 * 2^20 = 2^50: no overflow.
    const uint64_t pixels = uint64_t(w) * uint64_t(h) * uint64_t(n);
    // Checking the size of one image on its own also rejects a size that is too large when the
    // count is 0.
    if (uint64_t(w) * uint64_t(h) > uint64_t(TBitmap32::kMaxPixels) ||
        pixels > uint64_t(TBitmap32::kMaxPixels))
        DataError(std::to_string(n) + " images of " + std::to_string(w) + " x " +
                  std::to_string(h) + " are too large");
    // The length must match exactly; pixels is at most kMaxPixels, so pixels * 4 cannot overflow.
    if (Data.size() - kHeaderSize != pixels * 4)
        DataError("the block has " + std::to_string(Data.size()) + " bytes where " +
                  std::to_string(n) + " images of " + std::to_string(w) + " x " +
                  std::to_string(h) + " need " + std::to_string(kHeaderSize + pixels * 4));
    // Everything is checked, and the pixels are there, before anything is allocated.
    const size_t cell = size_t(w) * size_t(h);
    std::vector<TImage> images;
    images.reserve(size_t(n));
    const uint8_t* src = Data.data() + kHeaderSize;
    for (int32_t i = 0; i < n; ++i) {
        auto img = std::make_unique<TBitmap32>(w, h);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(img->Bits(), src, cell * 4);
        } else {
            for (size_t k = 0; k < cell; ++k)
                img->Bits()[k] = ReadLE32(src + k * 4);
        }
        img->SetDrawMode(gfx::TDrawMode::dmBlend);
        img->SetCombineMode(gfx::TCombineMode::cmMerge);
        src += cell * 4;
        images.push_back(std::move(img));
    }
    // Members change only after every image is built, so an exception during the loop leaves the
    // list as it was.
    FWidth = w;
    FHeight = h;
    FImages = std::move(images);
    Change();
}

void TCustomImageList::DefineProperties(TFiler* Filer) {
    TComponent::DefineProperties(Filer);
    // The lambdas capture this, so the filer may call them only while the list lives; an empty
    // list passes false as the last argument.
    Filer->DefineBinaryProperty(
        "Bitmap", [this](std::span<const uint8_t> d) { ReadData(d); },
        [this](std::vector<uint8_t>& out) { out = WriteData(); }, Count() > 0);
}

void RegisterImageListClasses() {
    // A function-local static runs its initialiser once, even when several threads construct lists
    // at the same time.
    static const bool done = [] {
        // The Default values must match the member initialisers, and each name list must follow
        // its enum's declaration order.
        RegisterClass<TCustomImageList, TComponent>("TCustomImageList")
            .Color("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor)
            .Default(gfx::clNone)
            .Color("BlendColor", &TCustomImageList::BlendColor, &TCustomImageList::SetBlendColor)
            .Default(gfx::clNone)
            .Enumeration<TColorDepth>(
                "ColorDepth", &TCustomImageList::ColorDepth, &TCustomImageList::SetColorDepth,
                {"cdDeviceDependent", "cd4Bit", "cd8Bit", "cd16Bit", "cd24Bit", "cd32Bit"})
            .Default(TColorDepth::cd32Bit)
            .Enumeration<TDrawingStyle>("DrawingStyle", &TCustomImageList::DrawingStyle,
                                        &TCustomImageList::SetDrawingStyle,
                                        {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"})
            .Default(TDrawingStyle::dsNormal)
            .Enumeration<TImageType>("ImageType", &TCustomImageList::ImageType,
                                     &TCustomImageList::SetImageType, {"itImage", "itMask"})
            .Default(TImageType::itImage)
            .Integer("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight)
            .Default(16)
            .Integer("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth)
            .Default(16);
        // TImageList is registered after its base, TCustomImageList.
        RegisterClass<TImageList, TCustomImageList>("TImageList");
        return true;
    }();
    (void)done;
}

} // namespace vcl
