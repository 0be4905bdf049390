// The skin image list: a component holding a collection of named 32-bit images, streamed with
// the forms and data modules it lies on.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vadiro {

// The form resource identifiers are compared in: blanks and control characters (every byte up
// to the space) cut from both ends, ASCII letters upper-cased; other bytes, UTF-8 included, stay.
std::string KvResIDKey(std::string_view ResID);

// One named image of an image list. Its image is created with the item and shared, so that a
// holder that took a std::shared_ptr of it keeps valid pixels after the item is gone.
class TVaDiroBitmapItem : public vcl::TCollectionItem {
public:
    explicit TVaDiroBitmapItem(vcl::TCollection* Collection);
    ~TVaDiroBitmapItem() override;

    // The item's own image (never null while the item exists).
    TVaDiroImage* Bitmap() const { return FBitmap.get(); }
    // The same image as a shared reference, for holders that keep it beyond the next change of
    // the list.
    const std::shared_ptr<TVaDiroImage>& BitmapRef() const { return FBitmap; }
    // Copies Value's size, pixels and draw settings into the item's own image.
    void SetBitmap(const TBitmap32& Value);
    const std::string& ResID() const { return FResID; }
    void SetResID(const std::string& Value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { FDescription = Value; }

    // The screen scale in percent a generated variant was made for; 0 for images that were
    // not generated here (drawn ones, and those read from a stream). Not stored.
    int MadeForScale() const { return FMadeForScale; }
    void SetMadeForScale(int Percent) { FMadeForScale = Percent; }

    std::string DisplayName() const override;
    void SetIndex(int Value) override;

protected:
    // To another item: ResID, Description and the image (pixels and draw settings).
    void AssignTo(vcl::TPersistent* Dest) const override;

private:
    std::shared_ptr<TVaDiroImage> FBitmap;
    std::string FResID;
    std::string FDescription;
    int FMadeForScale = 0;
};

using TVaDiroBitmapItemClass = vcl::TCollectionItemClass;

// The owned collection of an image list's items. It keeps an index of the items' identifiers
// so that lookups do not walk the whole list; the index always answers the first item of an
// identifier, as a walk from the start would.
class TVaDiroBitmapCollection : public vcl::TCollection {
public:
    TVaDiroBitmapCollection(
        vcl::TPersistent* AOwner,
        TVaDiroBitmapItemClass ItemClass = vcl::TCollectionItemClass::Of<TVaDiroBitmapItem>());
    ~TVaDiroBitmapCollection() override;

    // Appends an empty item.
    TVaDiroBitmapItem* Add();
    TVaDiroBitmapItem* Items(int Index) const;
    void SetItems(int Index, const TVaDiroBitmapItem* Value);

    // The first item whose identifier equals ResID once both are trimmed of blanks and control
    // characters and folded to upper case (ASCII letters only); -1 when none.
    int IndexOfResID(const std::string& ResID) const;
    // The item whose image is Image; -1 when none.
    int IndexOfImage(const TBitmap32* Image) const;

protected:
    void Added(vcl::TCollectionItem* Item) override;
    void Deleting(vcl::TCollectionItem* Item) override;
    void Removed(vcl::TCollectionItem* Item) override;
    void Update(vcl::TCollectionItem* Item) override;

private:
    friend class TVaDiroBitmapItem;
    void IdentifierChanged() { FIndexValid = false; }
    // Keeps the index right when item Index changes its identifier.
    void Renamed(int Index, const std::string& OldResID, const std::string& NewResID);
    void RebuildIndex() const;
    struct TIndex;
    std::unique_ptr<TIndex> FIndex;
    mutable bool FIndexValid = false;
};

// A component that holds a list of named images (`Bitmaps`).
class TVaDiroImageList : public vcl::TComponent {
public:
    explicit TVaDiroImageList(vcl::TComponent* AOwner);
    ~TVaDiroImageList() override;

    TVaDiroBitmapCollection* Bitmaps() const { return FBitmap32Collection.get(); }
    // Replaces the items by copies of Value's.
    void SetBitmaps(const TVaDiroBitmapCollection* Value);
    int Count() const { return FBitmap32Collection->Count(); }
    // The image of item Index; vcl::EListError outside the list.
    TVaDiroImage* Bitmap(int Index) const;
    // Copies Value into item Index's image.
    void SetBitmap(int Index, const TBitmap32& Value);

private:
    std::unique_ptr<TVaDiroBitmapCollection> FBitmap32Collection;
};

// The "Data" block of a stored image: width and height (signed 32-bit, little-endian), then
// Width x Height pixels $AARRGGBB, top row first, each little-endian.
std::vector<uint8_t> EncodeBitmapData(const TBitmap32& Bitmap);
// Reads a "Data" block into Bitmap. Throws vcl::EReadError (Bitmap unchanged) when the block is
// shorter than its header, a size is negative, the image would exceed TBitmap32::kMaxPixels, or
// the length is not exactly 8 + Width x Height x 4.
void DecodeBitmapData(std::span<const uint8_t> Data, TBitmap32& Bitmap);

// Registers the image list classes with the component streaming; safe to call repeatedly.
// Constructing an image list registers them too.
void RegisterVaDiroImageListClasses();

} // namespace vadiro
