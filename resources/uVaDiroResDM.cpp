/*
 * Keeps the default data module, its stored form and the pack of pre-drawn scaled renders, each in
 * a function-local static made on first use. CreateVaDiroResDM reads the stored form into a fresh
 * module and makes sure the main image list exists; VaDiroResDM, RecreateVaDiroResDM and
 * FreeVaDiroResDM manage the one process-wide module. A pack is parsed by a range-checked
 * little-endian reader into entries that view its bytes, then indexed by identifier key and
 * percent for FindScaledImage. WriteScaledImagePack writes the same layout, applying the reader's
 * entry checks first.
 */
#include "resources/uVaDiroResDM.h"

#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace vadiro {

namespace {

constexpr const char* kModuleName = "VaDiroResDM";
constexpr const char* kListName = "VaDiroImageListMain";

// The stored form of the default module: the built-in bytes, used where they lie, until an
// application sets its own.
struct TStoredForm {
    // Filled only by SetDefaultResDMStream; Bytes then views this buffer, so the two always change
    // together.
    std::vector<uint8_t> Owned;
    std::span<const uint8_t> Bytes = BuiltInResDMStream();
};

TStoredForm& Form() {
    static TStoredForm form;
    return form;
}

std::span<const uint8_t> StoredForm() {
    return Form().Bytes;
}

std::unique_ptr<TVaDiroResDM>& DefaultModule() {
    // The class registry is made first, so that it outlives the module freed at exit.
    RegisterVaDiroResDMClasses();
    static std::unique_ptr<TVaDiroResDM> module;
    return module;
}

constexpr char kPackMagic[4] = {'V', 'D', 'S', 'P'};
constexpr uint32_t kPackVersion = 1;
// The smallest entry: a one-letter identifier and an empty PNG.
constexpr size_t kMinEntryBytes = 1 + 1 + 2 + 4 + 4 + 8 + 4;

bool IsScalePercent(int Percent) {
    return Percent == 150 || Percent == 200 || Percent == 300;
}

bool IsPlainIdentifier(std::string_view ID) {
    if (ID.empty() || ID.size() > 255) return false;
    for (char c : ID)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

// A 100 % image the renders could be drawn for: the store's images never pass this.
bool IsSourceSize(int64_t Width, int64_t Height) {
    return Width >= 1 && Height >= 1 && Width * Height <= gfx::TBitmap32::kMaxPixels;
}

// Reads little-endian integers off the front of a pack, failing at its end.
class TPackReader {
public:
    explicit TPackReader(std::span<const uint8_t> Data) : FData(Data) {}
    // FAt never passes FData.size(), since Bytes advances only after its range check, so this
    // subtraction cannot wrap.
    size_t Left() const { return FData.size() - FAt; }
    std::span<const uint8_t> Bytes(size_t Count, const std::string& What) {
        // Comparing Count with Left() instead of adding FAt + Count keeps a huge Count from
        // overflowing the sum.
        if (Count > Left()) Fail(What + " runs past the end of the pack");
        std::span<const uint8_t> bytes = FData.subspan(FAt, Count);
        FAt += Count;
        return bytes;
    }
    uint64_t Number(size_t Size, const std::string& What) {
        std::span<const uint8_t> bytes = Bytes(Size, What);
        uint64_t value = 0;
        // Builds the value from the last byte down, so the bytes 01 02 read with Size 2 give
        // 0x0201, which is 513.
        for (size_t i = Size; i-- > 0;)
            value = value << 8 | bytes[i];
        return value;
    }
    [[noreturn]] static void Fail(const std::string& What) {
        throw vcl::EReadError("Scaled image pack: " + What, "");
    }

private:
    std::span<const uint8_t> FData;
    size_t FAt = 0;
};

// Writes the low Size bytes of Value, least significant first, mirroring Number; any higher bytes
// are dropped, so callers keep Value within Size bytes.
void PutNumber(std::vector<uint8_t>& Out, uint64_t Value, size_t Size) {
    for (size_t i = 0; i < Size; ++i)
        Out.push_back(uint8_t(Value >> (8 * i)));
}

// The pack the store takes renders from, read once for each pack set.
struct TScaledPack {
    // Empty while Bytes views the built-in pack; once a pack is set, Bytes and every Png span in
    // Images view this buffer.
    std::vector<uint8_t> Owned;
    std::span<const uint8_t> Bytes = BuiltInScaledImagesStream();
    bool Read = false;
    std::vector<TKvScaledImage> Images;
    std::map<std::pair<std::string, int>, size_t> Index;
};

TScaledPack& ScaledPack() {
    static TScaledPack pack;
    return pack;
}

void IndexScaledPack(TScaledPack& Pack) {
    Pack.Index.clear();
    // emplace leaves an existing key alone, so among duplicate entries the first in pack order is
    // the one found.
    for (size_t i = 0; i < Pack.Images.size(); ++i)
        Pack.Index.emplace(std::make_pair(KvResIDKey(Pack.Images[i].ResID), Pack.Images[i].Percent),
                           i);
    Pack.Read = true;
}

} // namespace

uint64_t ScaledImageSourceHash(const gfx::TBitmap32& Image) {
    uint64_t hash = 14695981039346656037ull;
    // Treats Bits as Width times Height consecutive pixels; the size_t product keeps a large image
    // from overflowing int.
    const size_t n = size_t(Image.Width()) * size_t(Image.Height());
    const gfx::TColor32* p = Image.Bits();
    for (size_t i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b) {
            hash ^= (p[i] >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    return hash;
}

std::vector<TKvScaledImage> ReadScaledImagePack(std::span<const uint8_t> Data) {
    TPackReader in(Data);
    std::span<const uint8_t> magic = in.Bytes(4, "the header");
    if (!std::equal(magic.begin(), magic.end(), kPackMagic))
        TPackReader::Fail("not a scaled image pack");
    const uint64_t version = in.Number(4, "the header");
    if (version != kPackVersion)
        TPackReader::Fail("version " + std::to_string(version) + " is not known");
    // The count is weighed against the bytes left: with 47 bytes left at most one 24-byte entry
    // fits, so a count of 2 is refused.
    const uint64_t count = in.Number(4, "the header");
    // Checked before anything is reserved: a count the bytes cannot hold is a lie.
    if (count > in.Left() / kMinEntryBytes)
        TPackReader::Fail(std::to_string(count) + " entries cannot fit in " +
                          std::to_string(in.Left()) + " bytes");
    std::vector<TKvScaledImage> images;
    images.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const std::string where = "entry " + std::to_string(i);
        TKvScaledImage image;
        // A zero length reads no bytes and leaves an empty identifier, which IsPlainIdentifier
        // refuses.
        const size_t length = size_t(in.Number(1, where));
        std::span<const uint8_t> name = in.Bytes(length, where);
        image.ResID.assign(name.begin(), name.end());
        if (!IsPlainIdentifier(image.ResID)) TPackReader::Fail(where + ": bad identifier");
        const std::string what = where + " (" + image.ResID + ")";
        image.Percent = int(in.Number(2, what));
        if (!IsScalePercent(image.Percent))
            TPackReader::Fail(what + ": scale " + std::to_string(image.Percent) + " %");
        const uint64_t w = in.Number(4, what), h = in.Number(4, what);
        // Each side is clamped to INT32_MAX first, so the int64 product inside IsSourceSize stays
        // positive and cannot overflow.
        if (!IsSourceSize(int64_t(std::min<uint64_t>(w, INT32_MAX)),
                          int64_t(std::min<uint64_t>(h, INT32_MAX))))
            TPackReader::Fail(what + ": size " + std::to_string(w) + " x " + std::to_string(h));
        image.SourceWidth = int(w);
        image.SourceHeight = int(h);
        image.SourceHash = in.Number(8, what);
        const uint64_t png = in.Number(4, what);
        // The PNG stays a view into Data; Bytes refuses a length that runs past the end.
        image.Png = in.Bytes(size_t(std::min<uint64_t>(png, SIZE_MAX)), what + ": the PNG");
        images.push_back(std::move(image));
    }
    // Leftover bytes are refused, so the count has to account for the whole pack.
    if (in.Left() != 0)
        TPackReader::Fail(std::to_string(in.Left()) + " bytes after the last entry");
    return images;
}

std::vector<uint8_t> WriteScaledImagePack(std::span<const TKvScaledImage> Images) {
    if (Images.size() > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("Scaled image pack: too many entries");
    std::vector<uint8_t> out(kPackMagic, kPackMagic + 4);
    PutNumber(out, kPackVersion, 4);
    PutNumber(out, Images.size(), 4);
    for (const TKvScaledImage& image : Images) {
        // A throw discards out, so an entry the reader would refuse leaves no partial pack behind.
        if (!IsPlainIdentifier(image.ResID) || !IsScalePercent(image.Percent) ||
            !IsSourceSize(image.SourceWidth, image.SourceHeight) ||
            image.Png.size() > std::numeric_limits<uint32_t>::max())
            throw std::invalid_argument("Scaled image pack: cannot hold the entry \"" +
                                        image.ResID + "\"");
        // One length byte is enough, because IsPlainIdentifier caps identifiers at 255 characters.
        out.push_back(uint8_t(image.ResID.size()));
        out.insert(out.end(), image.ResID.begin(), image.ResID.end());
        PutNumber(out, uint64_t(image.Percent), 2);
        PutNumber(out, uint64_t(image.SourceWidth), 4);
        PutNumber(out, uint64_t(image.SourceHeight), 4);
        PutNumber(out, image.SourceHash, 8);
        PutNumber(out, image.Png.size(), 4);
        out.insert(out.end(), image.Png.begin(), image.Png.end());
    }
    return out;
}

void SetScaledImagesStream(std::span<const uint8_t> Data) {
    // Read before anything changes: a pack that cannot be read is refused, and the store keeps
    // the renders it had.
    std::vector<uint8_t> owned(Data.begin(), Data.end());
    std::vector<TKvScaledImage> images;
    // The Png spans view owned's heap buffer, and moving the vector into pack.Owned keeps that
    // buffer in place, so they stay valid.
    if (!owned.empty()) images = ReadScaledImagePack(owned);
    TScaledPack& pack = ScaledPack();
    pack.Owned = std::move(owned);
    // IndexScaledPack also marks the pack read, so FindScaledImage never parses a pack that was
    // set.
    pack.Bytes = pack.Owned;
    pack.Images = std::move(images);
    IndexScaledPack(pack);
}

std::span<const uint8_t> ScaledImagesStream() {
    return ScaledPack().Bytes;
}

const TKvScaledImage* FindScaledImage(std::string_view ResID, int Percent) {
    TScaledPack& pack = ScaledPack();
    if (!pack.Read) {
        // Only the built-in pack is read here (a pack set is read as it is set); the packer
        // makes it, so it can only be damaged by a broken build. No renders then: every variant
        // is resized, as without a pack.
        try {
            // Empty bytes leave Images empty, so the index is empty and every lookup returns null.
            if (!pack.Bytes.empty()) pack.Images = ReadScaledImagePack(pack.Bytes);
        } catch (const vcl::EReadError&) {
            pack.Images.clear();
        }
        // Marking the pack read even after a failure keeps a damaged built-in pack from being
        // parsed again on every lookup.
        IndexScaledPack(pack);
    }
    // The identifier goes through KvResIDKey as the index keys did, so both sides are compared in
    // the same form.
    auto it = pack.Index.find({KvResIDKey(ResID), Percent});
    return it == pack.Index.end() ? nullptr : &pack.Images[it->second];
}

TVaDiroResDM::TVaDiroResDM(vcl::TComponent* AOwner) : TComponent(AOwner) {
    // Registering here lets a module made directly, not through CreateVaDiroResDM, still be read
    // from a stored form.
    RegisterVaDiroResDMClasses();
}

TVaDiroResDM::~TVaDiroResDM() = default;

TVaDiroImageList* TVaDiroResDM::VaDiroImageListMain() const {
    // dynamic_cast gives null when a component of that name exists but is not an image list.
    return dynamic_cast<TVaDiroImageList*>(FindComponent(kListName));
}

void RegisterVaDiroResDMClasses() {
    // The lambda runs only on the first call; the image list classes are registered before the
    // module class.
    static const bool done = [] {
        RegisterVaDiroImageListClasses();
        vcl::RegisterClass<TVaDiroResDM, vcl::TComponent>("TVaDiroResDM");
        return true;
    }();
    (void)done;
}

void SetDefaultResDMStream(std::span<const uint8_t> Data) {
    TStoredForm& form = Form();
    // The bytes are copied, so the caller's buffer may go away afterwards.
    form.Owned.assign(Data.begin(), Data.end());
    form.Bytes = form.Owned;
}

std::span<const uint8_t> DefaultResDMStream() {
    return StoredForm();
}

TVaDiroResDM* CreateVaDiroResDM() {
    auto module = std::make_unique<TVaDiroResDM>(nullptr);
    // An empty stored form skips reading, leaving an empty module that only gets the list made
    // below.
    if (!StoredForm().empty())
        vcl::ReadComponentFromBinary(StoredForm(), module.get(), nullptr,
                                     {"TVaDiroResDM", "TVaDiroImageList"});
    module->SetName(kModuleName);
    // Every user of the module reaches its list by this name.
    if (!module->VaDiroImageListMain()) {
        // A component with the list's name that is not a list is refused; the throw frees the
        // half-made module through its unique_ptr.
        if (module->FindComponent(kListName))
            throw vcl::EReadError(std::string(kListName) + " is not an image list", "");
        auto* list = new TVaDiroImageList(module.get());
        list->SetName(kListName);
    }
    // The caller takes ownership of the returned module.
    return module.release();
}

TVaDiroResDM* VaDiroResDM() {
    auto& module = DefaultModule();
    // If creation throws, module stays null and the next call tries again.
    if (!module) module.reset(CreateVaDiroResDM());
    return module.get();
}

TVaDiroResDM* VaDiroResDMIfAssigned() {
    return DefaultModule().get();
}

void FreeVaDiroResDM() {
    DefaultModule().reset();
}

TVaDiroResDM* RecreateVaDiroResDM() {
    // Made before the old one goes, so that a bad stored form leaves the old module in place.
    std::unique_ptr<TVaDiroResDM> fresh(CreateVaDiroResDM());
    // The old module is freed only by this assignment, after the new one has been made.
    DefaultModule() = std::move(fresh);
    return DefaultModule().get();
}

} // namespace vadiro
