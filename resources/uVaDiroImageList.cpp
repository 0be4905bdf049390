/*
 * Keeps named 32-bit images and their stored form. KvResIDKey turns identifiers into lookup keys,
 * and EncodeBitmapData and DecodeBitmapData convert an image to and from the "Data" block: two
 * little-endian 32-bit sizes followed by one little-endian 32-bit word per pixel. The collection
 * keeps a lazily built map from each key to its first item. Appends and renames patch that map in
 * place, while other changes mark it invalid so the next lookup rebuilds it. Items report renames,
 * moves and destruction to their collection, and RegisterVaDiroImageListClasses registers the
 * streamed properties once per process.
 */
#include "resources/uVaDiroImageList.h"

#include "platform/gfx/ImageLimits.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace vadiro {

// Trims bytes up to and including the space at both ends, then upper-cases ASCII letters only;
// bytes of 128 and above stay unchanged. " ok\t" gives "OK", and an all-blank identifier gives an
// empty key.
std::string KvResIDKey(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
        --e;
    std::string key(S.substr(b, e - b));
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

namespace {

using vcl::ReadLE32;
using vcl::WriteLE32;

// Every decoding failure is reported as the stream reader's error, with the reason in its message.
[[noreturn]] void DataError(const std::string& Reason) {
    throw vcl::EReadError("Bitmap data: " + Reason, "");
}

} // namespace

// --- The Data block --------------------------------------------------------------------------

std::vector<uint8_t> EncodeBitmapData(const TBitmap32& Bitmap) {
    // The size is multiplied in size_t so that large sizes cannot overflow int.
    const size_t pixels = size_t(Bitmap.Width()) * size_t(Bitmap.Height());
    // 8 header bytes plus 4 per pixel: a 2×3 image gives 32 bytes.
    std::vector<uint8_t> out(8 + pixels * 4);
    WriteLE32(out.data(), uint32_t(Bitmap.Width()));
    WriteLE32(out.data() + 4, uint32_t(Bitmap.Height()));
    // On a little-endian host the pixel words already have the stored byte order and are copied in
    // one go; otherwise each one is written byte by byte.
    if constexpr (std::endian::native == std::endian::little) {
        if (pixels) std::memcpy(out.data() + 8, Bitmap.Bits(), pixels * 4);
    } else {
        for (size_t i = 0; i < pixels; ++i)
            WriteLE32(out.data() + 8 + i * 4, Bitmap.Bits()[i]);
    }
    return out;
}

void DecodeBitmapData(std::span<const uint8_t> Data, TBitmap32& Bitmap) {
    if (Data.size() < 8)
        DataError("the block has " + std::to_string(Data.size()) +
                  " bytes, fewer than its 8-byte header");
    // The sizes are read as signed, so a value with its top bit set is rejected as negative
    // instead of being taken as huge.
    const int32_t w = int32_t(ReadLE32(Data.data()));
    const int32_t h = int32_t(ReadLE32(Data.data() + 4));
    if (w < 0 || h < 0) DataError("negative size " + std::to_string(w) + " x " + std::to_string(h));
    // Both factors are below 2^31, so the 64-bit product cannot overflow.
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    // The process-wide limit of the picture readers holds for stored blocks as well.
    if (pixels > std::min(uint64_t(TBitmap32::kMaxPixels), gfx::MaxImagePixels()))
        DataError("size " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
    // The length must match exactly, so surplus and missing bytes are both rejected. The earlier
    // check guarantees at least 8 bytes, so the subtraction cannot wrap.
    if (Data.size() - 8 != pixels * 4)
        DataError("the block has " + std::to_string(Data.size()) + " bytes where " +
                  std::to_string(w) + " x " + std::to_string(h) + " needs " +
                  std::to_string(8 + pixels * 4));
    // Everything is checked before Bitmap changes.
    Bitmap.SetSize(w, h);
    const uint8_t* src = Data.data() + 8;
    // A 0×0 image needs no copying, and it returns without Changed.
    if (Bitmap.Empty()) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Bitmap.Bits(), src, size_t(pixels) * 4);
    } else {
        for (size_t i = 0; i < size_t(pixels); ++i)
            Bitmap.Bits()[i] = ReadLE32(src + i * 4);
    }
    Bitmap.Changed();
}

// --- TVaDiroBitmapItem -----------------------------------------------------------------------

TVaDiroBitmapItem::TVaDiroBitmapItem(vcl::TCollection* Collection)
    : TCollectionItem(Collection), FBitmap(std::make_shared<TVaDiroImage>()) {}

TVaDiroBitmapItem::~TVaDiroBitmapItem() {
    // Indices behind this item shift; items can go by a plain delete inside an update, when the
    // collection hears of it only later.
    if (auto* c = dynamic_cast<TVaDiroBitmapCollection*>(Collection())) c->IdentifierChanged();
}

void TVaDiroBitmapItem::SetBitmap(const TBitmap32& Value) {
    // Assigning an image to itself would copy it onto itself, so it is skipped.
    if (&Value != FBitmap.get()) FBitmap->Assign(Value);
}

void TVaDiroBitmapItem::SetResID(const std::string& Value) {
    if (Value == FResID) return;
    auto* c = dynamic_cast<TVaDiroBitmapCollection*>(Collection());
    // The old identifier is reported before it is replaced, so Renamed can find its entry. An
    // invalid index is rebuilt anyway and needs no patch.
    if (c && c->FIndexValid) c->Renamed(Index(), FResID, Value);
    FResID = Value;
}

void TVaDiroBitmapItem::SetIndex(int Value) {
    // The index is invalidated before the move, because indices between the old and new places
    // shift.
    if (auto* c = dynamic_cast<TVaDiroBitmapCollection*>(Collection())) c->IdentifierChanged();
    TCollectionItem::SetIndex(Value);
}

std::string TVaDiroBitmapItem::DisplayName() const {
    // Items without an identifier show the base class's default name.
    return FResID.empty() ? TCollectionItem::DisplayName() : FResID;
}

void TVaDiroBitmapItem::AssignTo(vcl::TPersistent* Dest) const {
    // Every value goes through the destination's setters, so its collection hears of the rename.
    if (auto* item = dynamic_cast<TVaDiroBitmapItem*>(Dest)) {
        item->SetResID(FResID);
        item->SetDescription(FDescription);
        item->SetBitmap(*FBitmap);
        item->SetMadeForScale(FMadeForScale);
        return;
    }
    TCollectionItem::AssignTo(Dest);
}

// --- TVaDiroBitmapCollection -----------------------------------------------------------------

struct TVaDiroBitmapCollection::TIndex {
    // Each identifier's key and the first item that carries it.
    std::unordered_map<std::string, int> First;
    // The item count when the map was built; a different count at lookup forces a rebuild.
    int Count = 0;
};

TVaDiroBitmapCollection::TVaDiroBitmapCollection(vcl::TPersistent* AOwner,
                                                 TVaDiroBitmapItemClass ItemClass)
    : TCollection(AOwner, ItemClass), FIndex(std::make_unique<TIndex>()) {}

TVaDiroBitmapCollection::~TVaDiroBitmapCollection() = default;

TVaDiroBitmapItem* TVaDiroBitmapCollection::Add() {
    return static_cast<TVaDiroBitmapItem*>(TCollection::Add());
}

TVaDiroBitmapItem* TVaDiroBitmapCollection::Items(int Index) const {
    return static_cast<TVaDiroBitmapItem*>(TCollection::Items(Index));
}

void TVaDiroBitmapCollection::SetItems(int Index, const TVaDiroBitmapItem* Value) {
    TCollection::SetItems(Index, Value);
}

void TVaDiroBitmapCollection::RebuildIndex() const {
    // try_emplace keeps the first index for each key. Items "a", "A", "b" give A → 0 and B → 2,
    // and all items without an identifier share the empty key.
    FIndex->First.clear();
    FIndex->First.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        FIndex->First.try_emplace(KvResIDKey(Items(i)->ResID()), i);
    FIndex->Count = Count();
    FIndexValid = true;
}

int TVaDiroBitmapCollection::IndexOfResID(const std::string& ResID) const {
    // Returns -1 when no item has the identifier; the comparison uses keys, so case and
    // surrounding blanks are ignored.
    if (!FIndexValid || FIndex->Count != Count()) RebuildIndex();
    auto it = FIndex->First.find(KvResIDKey(ResID));
    return it == FIndex->First.end() ? -1 : it->second;
}

void TVaDiroBitmapCollection::Renamed(int Index, const std::string& OldResID,
                                      const std::string& NewResID) {
    // Renaming within the same key changes nothing. If the old key points at another, earlier
    // item, that entry stays.
    std::string oldKey = KvResIDKey(OldResID), newKey = KvResIDKey(NewResID);
    if (oldKey == newKey) return;
    auto& first = FIndex->First;
    auto it = first.find(oldKey);
    if (it != first.end() && it->second == Index) {
        // Only the last item is sure to have no later one of the same identifier to take its
        // place; otherwise the index is made again when next asked.
        if (Index != Count() - 1) {
            FIndexValid = false;
            return;
        }
        first.erase(it);
    }
    auto [jt, inserted] = first.try_emplace(std::move(newKey), Index);
    // The smallest index wins. With items 0 "X" and 1 "Y", renaming item 1 to "X" erases Y and
    // leaves X → 0.
    if (!inserted && jt->second > Index) jt->second = Index;
}

int TVaDiroBitmapCollection::IndexOfImage(const TBitmap32* Image) const {
    // Matches by pointer identity, not by content, scanning every item; null gives -1.
    if (!Image) return -1;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Bitmap() == Image) return i;
    return -1;
}

void TVaDiroBitmapCollection::Added(vcl::TCollectionItem* Item) {
    // Appending keeps the earlier items' indices. A new item has no identifier yet; one moved
    // in from another collection brings its own. An item announced from its base constructor
    // is not a TVaDiroBitmapItem yet (the cast gives null), and its fields must not be read.
    if (FIndexValid && Count() > 0 && TCollection::Items(Count() - 1) == Item) {
        const auto* item = dynamic_cast<const TVaDiroBitmapItem*>(Item);
        // An item that is not a TVaDiroBitmapItem yet is filed under the empty key.
        FIndex->First.try_emplace(item ? KvResIDKey(item->ResID()) : std::string(), Count() - 1);
        FIndex->Count = Count();
    } else {
        FIndexValid = false;
    }
}

void TVaDiroBitmapCollection::Deleting(vcl::TCollectionItem*) {
    // Removing an item shifts every later index, so the map is rebuilt on the next lookup.
    FIndexValid = false;
}

void TVaDiroBitmapCollection::Removed(vcl::TCollectionItem*) {
    // Heard inside updates too: an item moved out and another added leave the count as it was.
    FIndexValid = false;
}

void TVaDiroBitmapCollection::Update(vcl::TCollectionItem* Item) {
    // A null item means the whole collection changed. Single-item updates need nothing, because
    // SetResID reports renames itself.
    if (!Item) FIndexValid = false;
}

// --- TVaDiroImageList ------------------------------------------------------------------------

TVaDiroImageList::TVaDiroImageList(vcl::TComponent* AOwner)
    : TComponent(AOwner), FBitmap32Collection(std::make_unique<TVaDiroBitmapCollection>(this)) {
    // Called from every constructor, but the registration itself runs only once.
    RegisterVaDiroImageListClasses();
}

TVaDiroImageList::~TVaDiroImageList() = default;

void TVaDiroImageList::SetBitmaps(const TVaDiroBitmapCollection* Value) {
    // Copies the items into this list's own collection.
    FBitmap32Collection->Assign(Value);
}

TVaDiroImage* TVaDiroImageList::Bitmap(int Index) const {
    return FBitmap32Collection->Items(Index)->Bitmap();
}

void TVaDiroImageList::SetBitmap(int Index, const TBitmap32& Value) {
    FBitmap32Collection->Items(Index)->SetBitmap(Value);
}

// --- Streaming -------------------------------------------------------------------------------

void RegisterVaDiroImageListClasses() {
    // A static local is initialised once, even with concurrent callers, so the registration runs a
    // single time.
    static const bool done = [] {
        using vcl::RegisterClass;
        // The image is not a persistent object: its settings are registered on it directly,
        // and its pixels go in the binary "Data" block.
        RegisterClass<TVaDiroImage>("TVaDiroImage")
            .Enumeration<gfx::TDrawMode>("DrawMode", &TVaDiroImage::DrawMode,
                                         &TVaDiroImage::SetDrawMode, {"dmOpaque", "dmBlend"})
            .Default(gfx::TDrawMode::dmOpaque)
            .String(
                "ResamplerClassName",
                [](const TVaDiroImage& b) { return std::string(b.ResamplerClassName()); },
                [](TVaDiroImage& b, const std::string& s) { b.SetResamplerClassName(s); })
            .DefineProperties([](TVaDiroImage& b, const TVaDiroImage*, vcl::TFiler& f) {
                // Reading decodes the block into the image, and writing encodes it.
                f.DefineBinaryProperty(
                    "Data", [&b](std::span<const uint8_t> d) { DecodeBitmapData(d, b); },
                    [&b](std::vector<uint8_t>& out) { out = EncodeBitmapData(b); }, true);
            });
        // Items stream their identifier, their description and their image as a nested object.
        RegisterClass<TVaDiroBitmapItem, vcl::TCollectionItem>("TVaDiroBitmapItem")
            .String("ResID", &TVaDiroBitmapItem::ResID, &TVaDiroBitmapItem::SetResID)
            .String("Description", &TVaDiroBitmapItem::Description,
                    &TVaDiroBitmapItem::SetDescription)
            .Object<TVaDiroImage>("Bitmap", &TVaDiroBitmapItem::Bitmap);
        // The list streams its items as the "Bitmaps" collection.
        RegisterClass<TVaDiroImageList, vcl::TComponent>("TVaDiroImageList")
            .Collection("Bitmaps",
                        [](TVaDiroImageList& l) -> vcl::TCollection* { return l.Bitmaps(); });
        return true;
    }();
    (void)done;
}

} // namespace vadiro
