// The image list: a component holding images of one size (32-bit with straight alpha), drawn
// enabled or grayed onto canvases and images, with change links that tell the controls using it
// of every change, and a stored form in form files.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Color32.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vcl {

class TCustomImageList;

// How Draw treats an image: dsNormal fills the cell with BkColor first (unless BkColor is
// clNone), dsTransparent never does; dsFocus and dsSelected move the colours by 64/255 and
// 128/255 toward BlendColor (the system highlight colour when BlendColor is clNone), alpha
// kept.
enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
// itImage draws the image; itMask draws its mask: opaque black where the image has any alpha,
// opaque white where it is fully transparent.
enum class TImageType { itImage, itMask };
// The colour depth a list declares. Images are held with 32 bits and alpha whatever it says;
// it tells converters (GetPngFromImageList) whether the images carry alpha (cd32Bit) or are
// keyed by a transparent colour (anything else).
enum class TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

// A link through which an image list tells one client of its changes. The list and the link
// may be destroyed in either order: the list clears the Sender of its links as it goes, and a
// link unregisters itself when it goes first.
class TChangeLink : public TObject {
public:
    TChangeLink() = default;
    ~TChangeLink() override;
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    // The list the link is registered with, or none.
    TCustomImageList* Sender() const { return FSender; }
    // Registers with Value (unregistering from the list before); none unregisters.
    void SetSender(TCustomImageList* Value);
    // Fires OnChange with the list as Sender; the list calls it on every change.
    virtual void Change();

    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* FSender = nullptr;
};

// The image list. Images are Width x Height, $AARRGGBB with straight alpha; indices run from 0
// to Count - 1. Every change is announced to the registered change links and OnChange, once per
// outermost BeginUpdate/EndUpdate pair.
class TCustomImageList : public TComponent {
public:
    // The largest width or height of the images.
    static constexpr int kMaxImageSide = 32767;

    explicit TCustomImageList(TComponent* AOwner);
    // A list of images of AWidth x AHeight (CreateSize).
    TCustomImageList(int AWidth, int AHeight, TComponent* AOwner = nullptr);
    ~TCustomImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size deletes every image. A size below 1 or above kMaxImageSide, or one of
    // more than TBitmap32::kMaxPixels pixels, throws EInvalidOperation "Invalid image size".
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    void SetSize(int AWidth, int AHeight);
    int Count() const { return int(FImages.size()); }

    // Adding. A picture as wide as the list or wider is a strip: each whole Width-wide column
    // band becomes one image (columns past the last whole band are left out); a narrower
    // picture gives one image placed at the top-left. Rows past Height are cut; missing ones
    // and columns stay transparent. The index of the first image added is returned.
    //
    // A 32-bit image keeps its alpha; a 24-bit platform bitmap is opaque. With a Mask (a
    // platform bitmap of the picture's size, white where transparent) the pixels whose mask
    // is not black become fully transparent.
    int Add(const gfx::TBitmap32& Image);
    int Add(const TBitmap* Image, const TBitmap* Mask = nullptr);
    // As Add, with every pixel of MaskColor's colour (alpha not compared) fully transparent;
    // clDefault takes the colour of the picture's bottom-left pixel, clNone keys nothing.
    int AddMasked(const gfx::TBitmap32& Image, TColor MaskColor);
    int AddMasked(const TBitmap* Image, TColor MaskColor);
    // Inserts the images of Image before Index (0 .. Count).
    void Insert(int Index, const gfx::TBitmap32& Image);
    void InsertMasked(int Index, const gfx::TBitmap32& Image, TColor MaskColor);
    // Replaces image Index by the first image Image gives; an empty picture leaves it
    // transparent.
    void Replace(int Index, const gfx::TBitmap32& Image);
    void Replace(int Index, const TBitmap* Image, const TBitmap* Mask = nullptr);
    void ReplaceMasked(int Index, const gfx::TBitmap32& NewImage, TColor MaskColor);
    // Deletes image Index; -1 deletes all of them.
    void Delete(int Index);
    // Moves image CurIndex to NewIndex, the images between shifting by one.
    void Move(int CurIndex, int NewIndex);
    void Clear();
    // Indices outside the list raise EListError in Insert, Replace, Delete and Move; nothing
    // changes then. Adding to a list that would pass kMaxImages images raises EListError too.
    static constexpr int kMaxImages = 1 << 20;

    // A copy of image Index into Image (32-bit platform bitmap, or 32-bit image in blend draw
    // mode); false and Image untouched for an index outside the list.
    bool GetBitmap(int Index, TBitmap* Image) const;
    bool GetBitmap(int Index, gfx::TBitmap32& Image) const;
    // The stored image Index (Width x Height), or none.
    const gfx::TBitmap32* Images(int Index) const;

    // Draws image Index with its top-left at (X, Y), composited over what is there by the
    // straight-alpha "over" rule (gfx::MergeColor32), in the list's DrawingStyle and
    // ImageType. A disabled image is gray: every pixel becomes the gray
    // (77 R + 150 G + 29 B + 128) div 256 with alpha (A + 1) div 2, so it reads lighter and
    // half transparent over any background. An index outside the list draws nothing.
    void Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled = true) const;
    void Draw(TCanvas& Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
              TImageType AImageType, bool Enabled = true) const;
    // The same straight onto a 32-bit image.
    void Draw(gfx::TBitmap32& Dest, int X, int Y, int Index, bool Enabled = true) const;
    void Draw(gfx::TBitmap32& Dest, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
              TImageType AImageType, bool Enabled = true) const;
    // Image Index as Draw would put it onto a transparent image: Width x Height, blend draw
    // mode, merge combine. Empty for an index outside the list.
    void RenderImage(int Index, TDrawingStyle ADrawingStyle, TImageType AImageType, bool Enabled,
                     gfx::TBitmap32& Result) const;

    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value);
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType ImageType() const { return FImageType; }
    void SetImageType(TImageType Value);
    TColorDepth ColorDepth() const { return FColorDepth; }
    void SetColorDepth(TColorDepth Value);

    // Change links: each registered link hears of every change. A link is registered once.
    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);
    int ChangeLinkCount() const { return int(FClients.size()); }

    // Changes between them are announced once, by the outermost EndUpdate, when any was made.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Copies size, settings and images of another image list; one change.
    void Assign(const TPersistent* Source) override;

    // The stored form of the images (the binary property "Bitmap"): the signature "VIL1",
    // then Width, Height and Count as signed 32-bit little-endian numbers, then Count images of
    // Width x Height pixels $AARRGGBB, each little-endian, rows top first, image after image.
    std::vector<uint8_t> WriteData() const;
    // Reads that form into the list (size and images); EReadError, the list unchanged, for a
    // block shorter than its header, another signature, a size outside 1 .. kMaxImageSide, a
    // negative count, more than TBitmap32::kMaxPixels pixels in all, or a length that is not
    // exactly what the header says. Nothing is allocated before the length is checked.
    void ReadData(std::span<const uint8_t> Data);
    void DefineProperties(TFiler* Filer) override;

    // Fired after the change links, on every announced change.
    TNotifyEvent OnChange;

protected:
    // Announces a change (or remembers it inside an update).
    virtual void Change();

private:
    using TImage = std::unique_ptr<gfx::TBitmap32>;
    // The cells Image gives, each Width x Height.
    std::vector<TImage> Cut(const gfx::TBitmap32& Image, bool All) const;
    static void KeyOut(gfx::TBitmap32& Image, TColor MaskColor);
    static void ApplyMask(gfx::TBitmap32& Image, const TBitmap* Mask);
    static void FromBitmap(const TBitmap* Image, const TBitmap* Mask, gfx::TBitmap32& Result);
    int InsertImages(int Index, std::vector<TImage> Images);
    void CheckIndex(int Index, int Limit) const;

    int FWidth = 16;
    int FHeight = 16;
    std::vector<TImage> FImages;
    TColor FBkColor = gfx::clNone;
    TColor FBlendColor = gfx::clNone;
    TDrawingStyle FDrawingStyle = TDrawingStyle::dsNormal;
    TImageType FImageType = TImageType::itImage;
    TColorDepth FColorDepth = TColorDepth::cd32Bit;
    std::vector<TChangeLink*> FClients;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// The image list component of forms.
class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};

// Registers the image list classes with their published properties for component streaming.
// Runs once; constructing an image list runs it.
void RegisterImageListClasses();

} // namespace vcl
