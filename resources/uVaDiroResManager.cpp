#include "resources/uVaDiroResManager.h"

#include "core/uGR32_Png.h"
#include "core/uKvComm.h"
#include "platform/gfx/BmpImage.h"
#include "platform/gfx/CodecIO.h"
#include "platform/gfx/JpegImage.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#if defined(__linux__)
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vadiro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScaleMarker = "@DPI";

bool FileExists(const std::string& Path) {
    std::error_code ec;
    return !Path.empty() && fs::is_regular_file(Path, ec);
}

// The folder of the running program, for identifiers that name a file beside it.
const std::string& ExecutableFolder() {
    static const std::string folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec && vcl::Application && !vcl::Application->ExeName().empty())
            exe = fs::absolute(vcl::Application->ExeName(), ec);
        return ec ? std::string() : exe.parent_path().string();
    }();
    return folder;
}

// A screen scale in whole percent, halves to even.
int ScalePercent(double Scale) {
    return int(std::nearbyint(Scale * 100));
}

std::string UpperAscii(std::string S) {
    for (char& c : S)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return S;
}

// The pixels of a decoded JPEG or BMP picture.
template <class TDecoded> void TakePixels(const TDecoded& Picture, TVaDiroImage& Image) {
    Image.SetSize(int(Picture.Width()), int(Picture.Height()));
    std::copy(Picture.Pixels().begin(), Picture.Pixels().end(), Image.Bits());
}

// Reads a picture file into Image by its extension: a PNG with its alpha deciding the draw
// mode, or a JPEG or Windows bitmap (the draw mode stays; a bitmap keeps the alpha it
// carries). The other draw settings of Image stay. Throws for anything it cannot read.
void LoadPictureFile(const std::string& FileName, TVaDiroImage& Image) {
    const std::string ext = UpperAscii(fs::path(FileName).extension().string());
    TVaDiroImage loaded;
    loaded.CopyDrawSettings(Image);
    if (ext == ".PNG") {
        bool alpha = false;
        LoadPNGintoBitmap32(loaded, fs::path(FileName), alpha);
        loaded.SetDrawMode(alpha ? gfx::TDrawMode::dmBlend : gfx::TDrawMode::dmOpaque);
    } else if (ext == ".JPG" || ext == ".JPEG") {
        gfx::TJpegImage jpeg;
        jpeg.LoadFromFile(fs::path(FileName));
        TakePixels(jpeg, loaded);
    } else if (ext == ".BMP") {
        gfx::TBmpImage bmp;
        bmp.LoadFromFile(fs::path(FileName));
        TakePixels(bmp, loaded);
    } else {
        throw std::runtime_error("Cannot load " + FileName +
                                 ": only PNG, JPEG and BMP pictures are supported");
    }
    Image.Assign(loaded);
}

// What identifies one version of a file on disk.
std::pair<uintmax_t, int64_t> FileStamp(const std::string& Path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(Path, ec);
    if (ec) size = 0;
    auto time = fs::last_write_time(Path, ec);
    return {size, ec ? 0 : int64_t(time.time_since_epoch().count())};
}

void Grayscale(TBitmap32& Image) {
    const size_t n = size_t(Image.Width()) * size_t(Image.Height());
    gfx::TColor32* p = Image.Bits();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = p[i];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        const uint32_t gray = (r * 61 + g * 174 + b * 21) >> 8;
        p[i] = (c & 0xFF000000u) | gray << 16 | gray << 8 | gray;
    }
    Image.Changed();
}

// Whether an identifier is empty once the blanks around it go (it names nothing then).
bool IsBlankResID(const std::string& ResID) {
    for (char c : ResID)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

// Whether a file of this name could be read as a picture: only PNG, JPEG and BMP files are
// (by their extension, ASCII case ignored), so no other identifier needs the disk asked.
bool CanNamePictureFile(std::string_view Name) {
    const size_t dot = Name.rfind('.');
    if (dot == std::string_view::npos || dot + 5 < Name.size()) return false;
    const std::string ext = UpperAscii(std::string(Name.substr(dot)));
    return ext == ".PNG" || ext == ".JPG" || ext == ".JPEG" || ext == ".BMP";
}

bool IsGenerated(const TVaDiroBitmapItem* Item) {
    return Item->Description() == kAutoAddDescription;
}

// Puts the shipped render of a built-in image for Scale into Dest, as the resize would put its
// variant there (blend draw mode, the resize's size); false when there is none: Scale is not
// one the renders were drawn for, Source is not the image they were drawn from (replaced by
// the application, or another skin's), or the render cannot be read.
bool TakeScaledRender(const std::string& ResID, double Scale, const TBitmap32& Source,
                      TVaDiroImage& Dest) {
    // Only the scales themselves (144, 192 and 288 pixels per inch): any other is resized.
    const int percent = ScalePercent(Scale);
    if (Scale != percent / 100.0) return false;
    // Renders are named by plain identifiers: "Mark@DPI300", drawn at 300 %, has none.
    const TKvScaledImage* render = FindScaledImage(ResID, percent);
    if (!render || render->SourceWidth != Source.Width() ||
        render->SourceHeight != Source.Height() ||
        render->SourceHash != ScaledImageSourceHash(Source))
        return false;
    TVaDiroImage image;
    try {
        bool alpha = false;
        LoadPNGintoBitmap32(image, render->Png, alpha);
    } catch (const std::exception&) {
        return false;
    }
    // The size the resize gives: each side scaled and rounded to the nearest pixel, halves to
    // even (exact products at these scales).
    if (image.Width() != int(std::nearbyint(Source.Width() * (percent / 100.0))) ||
        image.Height() != int(std::nearbyint(Source.Height() * (percent / 100.0))))
        return false;
    image.SetDrawMode(gfx::TDrawMode::dmBlend);
    Dest.Assign(image);
    return true;
}

} // namespace

// --- Scale suffixes --------------------------------------------------------------------------

std::string GetDPIScaleTextFromResID(const std::string& ResID) {
    size_t at = ResID.find(kScaleMarker);
    return at == std::string::npos ? std::string() : ResID.substr(at, 7);
}

TKvResDPIScale TextToKvResDPIScale(const std::string& ADPIScaleText) {
    if (ADPIScaleText == "@DPI150") return TKvResDPIScale::ds150;
    if (ADPIScaleText == "@DPI200") return TKvResDPIScale::ds200;
    if (ADPIScaleText == "@DPI300") return TKvResDPIScale::ds300;
    return TKvResDPIScale::ds100;
}

TKvResDPIScale GetDPIScaleFromResID(const std::string& ResID) {
    return TextToKvResDPIScale(GetDPIScaleTextFromResID(ResID));
}

std::string TrimDPIScaleText(const std::string& ResID) {
    return ResID.substr(0, ResID.find(kScaleMarker));
}

std::string KvResDPIScaleToText(TKvResDPIScale ADPIScale) {
    switch (ADPIScale) {
    case TKvResDPIScale::ds150:
        return "@DPI150";
    case TKvResDPIScale::ds200:
        return "@DPI200";
    case TKvResDPIScale::ds300:
        return "@DPI300";
    case TKvResDPIScale::ds100:
        break;
    }
    return {};
}

std::string IncludeDPIScaleText(const std::string& ResID, TKvResDPIScale ADPIScale) {
    return TrimDPIScaleText(ResID) + KvResDPIScaleToText(ADPIScale);
}

double KvResDPIScaleFactor(TKvResDPIScale ADPIScale) {
    switch (ADPIScale) {
    case TKvResDPIScale::ds150:
        return 1.5;
    case TKvResDPIScale::ds200:
        return 2.0;
    case TKvResDPIScale::ds300:
        return 3.0;
    case TKvResDPIScale::ds100:
        break;
    }
    return 1.0;
}

TKvResDPIScale KvResDPIScaleForScale(double Scale) {
    if (!(Scale > 1.0)) return TKvResDPIScale::ds100;
    const int p = ScalePercent(Scale);
    if (p >= 300) return TKvResDPIScale::ds300;
    if (p >= 200) return TKvResDPIScale::ds200;
    return TKvResDPIScale::ds150;
}

int64_t GetVaDiroImageBytes(const TBitmap32* Image) {
    if (!Image) return 0;
    // File header (14 bytes), information header (40), then 32-bit rows, which need no padding.
    return 14 + 40 + int64_t(Image->Width()) * int64_t(Image->Height()) * 4;
}

namespace {

// Truncation toward zero that stays defined for every double: converting a value outside the
// range of int (or NaN) is undefined, and rectangles may come from a form file.
int TruncToInt(double V) {
    if (std::isnan(V)) return 0;
    if (V >= 2147483648.0) return std::numeric_limits<int>::max();
    if (V <= -2147483649.0) return std::numeric_limits<int>::min();
    return int(std::trunc(V));
}

} // namespace

gfx::TRect FloatRectToRect(const gfx::TFloatRect& FloatRect) {
    return {TruncToInt(FloatRect.Left), TruncToInt(FloatRect.Top), TruncToInt(FloatRect.Right),
            TruncToInt(FloatRect.Bottom)};
}

// --- Remembered file answers ----------------------------------------------------------------

TVaDiroResManager::TFileAnswers::~TFileAnswers() {
    Forget();
}

void TVaDiroResManager::TFileAnswers::Forget() {
    FAnswers.clear();
    FWatched.clear();
#if defined(__linux__)
    if (FNotify >= 0) ::close(FNotify);
#endif
    FNotify = -1;
}

void TVaDiroResManager::TFileAnswers::DropIfChanged() {
#if defined(__linux__)
    if (FNotify < 0) return;
    // Any event in a watched folder (a file made, removed or renamed, the folder itself
    // removed or moved, the queue overflowing) forgets every answer: such changes are rare,
    // and telling which answers one touches is not worth the risk of keeping a wrong one.
    alignas(inotify_event) char buffer[4096];
    ssize_t n = ::read(FNotify, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) Forget();
#endif
}

bool TVaDiroResManager::TFileAnswers::Watch(const std::string& Folder) {
#if defined(__linux__)
    if (FWatched.count(Folder)) return true;
    if (FNotify < 0) FNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FNotify < 0) return false;
    constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
    if (::inotify_add_watch(FNotify, Folder.c_str(), kEvents) < 0) return false;
    FWatched.insert(Folder);
    return true;
#else
    (void)Folder;
    return false;
#endif
}

bool TVaDiroResManager::TFileAnswers::Exists(const std::string& Path) {
    DropIfChanged();
    if (auto it = FAnswers.find(Path); it != FAnswers.end()) return it->second;
    // A relative path means another file once the working folder changes, which nothing
    // reports: its answer is not kept.
    const fs::path path(Path);
    // Watched before asking, so that a file made in between is not missed.
    const bool watched = path.is_absolute() && Watch(path.parent_path().string());
    const bool exists = FileExists(Path);
    if (watched) FAnswers.emplace(Path, exists);
    return exists;
}

// --- TVaDiroResManager -----------------------------------------------------------------------

TVaDiroResManager::TVaDiroResManager()
    : FRunTimeImageList(std::make_unique<TVaDiroImageList>(nullptr)) {
    FImageList = VaDiroResDM()->VaDiroImageListMain();
}

TVaDiroResManager::~TVaDiroResManager() = default;

TVaDiroImageList* TVaDiroResManager::ImageList() const {
    return FImageList.Get();
}

void TVaDiroResManager::SetImageList(TVaDiroImageList* Value) {
    FImageList = Value;
    FFileAnswers.Forget();
    Changed();
}

TVaDiroImage* TVaDiroResManager::GetImageByName(const std::string& ResID, bool UseDPIImage) {
    return Lookup(ResID, UseDPIImage).get();
}

std::shared_ptr<TVaDiroImage> TVaDiroResManager::GetImageRefByName(const std::string& ResID,
                                                                   bool UseDPIImage) {
    return Lookup(ResID, UseDPIImage);
}

TVaDiroImage* TVaDiroResManager::GetImageByFileName(const std::string& FileName) {
    return LookupFile(FileName).get();
}

std::shared_ptr<TVaDiroImage>
TVaDiroResManager::GetImageRefByFileName(const std::string& FileName) {
    return LookupFile(FileName);
}

std::shared_ptr<TVaDiroImage> TVaDiroResManager::Lookup(const std::string& ResID,
                                                        bool UseDPIImage) {
    if (IsBlankResID(ResID)) return nullptr;
    std::shared_ptr<TVaDiroImage> result;
    // Painters look images up on every paint, nearly always by a list identifier: only an
    // identifier that a picture file could have as its name costs a look at the disk.
    const bool fileName = CanNamePictureFile(ResID);
    if (fileName && FFileAnswers.Exists(ResID)) result = LookupFile(ResID);
    if (!result) {
        int index = -1;
        if (AppIsHighDPIMode() && UseDPIImage) index = GetResIDByDPIScale(ResID);
        if (index < 0) index = IndexOfRes(ResID);
        TVaDiroImageList* list = ImageList();
        if (index >= 0 && list && index < list->Count())
            result = list->Bitmaps()->Items(index)->BitmapRef();
    }
    if (!result && fileName) {
        const std::string beside = GetAbsolutePathEx(ExecutableFolder(), ResID);
        if (FFileAnswers.Exists(beside)) result = LookupFile(beside);
    }
    if (OnGetImage) result = CallHook(ResID, std::move(result));
    return result;
}

std::shared_ptr<TVaDiroImage> TVaDiroResManager::CallHook(const std::string& ResID,
                                                          std::shared_ptr<TVaDiroImage> Image) {
    // A copy: the handler may replace itself.
    TOnGetImageEvent hook = OnGetImage;
    hook(this, ResID, Image);
    // An image that no list of the store holds lives at least until the hook is next asked for
    // ResID, as callers of GetImageByName keep only its address. Whether the hook changed the
    // image says nothing: a file looked up by name passes the hook twice, often under the same
    // identifier, and the second time sees (and may keep) the hook's own image of the first.
    if (Image && !InLists(Image.get()))
        FHookImages[ResID] = Image;
    else if (!FHookImages.empty())
        FHookImages.erase(ResID);
    return Image;
}

bool TVaDiroResManager::InLists(const TVaDiroImage* Image) const {
    TVaDiroImageList* list = ImageList();
    return (list && list->Bitmaps()->IndexOfImage(Image) >= 0) ||
           FRunTimeImageList->Bitmaps()->IndexOfImage(Image) >= 0;
}

std::shared_ptr<TVaDiroImage> TVaDiroResManager::LookupFile(const std::string& FileName) {
    const bool highDPI = AppIsHighDPIMode();
    const double scale = highDPI ? GetDPIScaleValue(nullptr) : 1.0;
    const bool scaled = scale > 1.0;
    const int percent = scaled ? ScalePercent(scale) : 0;
    // The cache key; the image is also stored under it, so that the next lookup finds it.
    std::string key = FileName;
    if (highDPI) {
        key = TrimDPIScaleText(FileName);
        if (scaled) key += KvResDPIScaleToText(KvResDPIScaleForScale(scale));
    }
    TVaDiroBitmapCollection* cache = FRunTimeImageList->Bitmaps();
    TVaDiroBitmapItem* item = nullptr;
    int index = cache->IndexOfResID(key);
    if (index >= 0) item = cache->Items(index);
    // A copy scaled for another screen scale is not reused: it is made again below, in place.
    if (!item || item->MadeForScale() != percent) {
        auto failed = FFailedFiles.find(FileName);
        if (failed != FFailedFiles.end()) {
            if (failed->second == FileStamp(FileName)) return nullptr;
            FFailedFiles.erase(failed);
        }
        TVaDiroImage loaded;
        try {
            LoadPictureFile(FileName, loaded);
            if (scaled) {
                TVaDiroImage resized;
                resized.SetDrawMode(gfx::TDrawMode::dmBlend);
                ResizeBitmap32(loaded, resized, float(scale));
                loaded.Assign(resized);
            }
        } catch (const std::exception&) {
            // Painters look images up on every paint: a broken file (or one too large to
            // scale) is read again only once it changes.
            FFailedFiles[FileName] = FileStamp(FileName);
            return nullptr;
        }
        if (!item) {
            item = cache->Add();
            item->SetResID(key);
        }
        item->SetBitmap(loaded);
        item->SetMadeForScale(percent);
        Changed();
    }
    std::shared_ptr<TVaDiroImage> result = item->BitmapRef();
    if (OnGetImage) result = CallHook(item->ResID(), std::move(result));
    return result;
}

int TVaDiroResManager::MainIndexOfNonGenerated(const std::string& ResID) const {
    TVaDiroImageList* list = ImageList();
    if (!list) return -1;
    TVaDiroBitmapCollection* items = list->Bitmaps();
    int index = items->IndexOfResID(ResID);
    if (index < 0 || !IsGenerated(items->Items(index))) return index;
    const std::string key = KvResIDKey(ResID);
    for (int i = index + 1; i < items->Count(); ++i)
        if (!IsGenerated(items->Items(i)) && KvResIDKey(items->Items(i)->ResID()) == key) return i;
    return -1;
}

bool TVaDiroResManager::MakeVariant(const std::string& SourceResID, double Scale,
                                    TVaDiroImage& Dest, int Skip) {
    // The best drawn image below the wanted level: generated variants are never a source, as
    // they were made for one scale only.
    const TKvResDPIScale level = KvResDPIScaleForScale(Scale);
    for (int l = int(level); l >= int(TKvResDPIScale::ds100); --l) {
        const std::string candidate = SourceResID + KvResDPIScaleToText(TKvResDPIScale(l));
        const int index = MainIndexOfNonGenerated(candidate);
        if (index < 0 || index == Skip) continue;
        // A built-in image has renders drawn for the common scales, sharper than any resize.
        if (l == int(TKvResDPIScale::ds100) &&
            TakeScaledRender(candidate, Scale, *ImageList()->Bitmaps()->Items(index)->Bitmap(),
                             Dest))
            return true;
        // The source is drawn for the scale its own suffix names, so the resize covers only
        // what lies between that scale and the screen's.
        const double sourceScale = KvResDPIScaleFactor(GetDPIScaleFromResID(candidate));
        TVaDiroImage resized;
        resized.SetDrawMode(gfx::TDrawMode::dmBlend);
        try {
            ResizeBitmap32(*ImageList()->Bitmaps()->Items(index)->Bitmap(), resized,
                           float(Scale / sourceScale));
        } catch (const std::exception&) {
            // Too large once scaled: no variant, and the lookup falls back to the image itself.
            return false;
        }
        Dest.Assign(resized);
        return true;
    }
    return false;
}

int TVaDiroResManager::GetResIDByDPIScale(const std::string& SourceResID) {
    TVaDiroImageList* list = ImageList();
    const double scale = GetDPIScaleValue(nullptr);
    if (!list || !(scale > 1.0)) return -1;
    const int percent = ScalePercent(scale);
    const std::string wanted =
        TrimDPIScaleText(SourceResID) + KvResDPIScaleToText(KvResDPIScaleForScale(scale));
    TVaDiroBitmapCollection* items = list->Bitmaps();
    int index = IndexOfRes(wanted);
    if (index >= 0) {
        TVaDiroBitmapItem* item = items->Items(index);
        if (!IsGenerated(item) || item->MadeForScale() == percent) return index;
        // Generated for another scale (or read from a file, its scale unknown): made again for
        // this one in the same image object, which its holders keep.
        if (MakeVariant(SourceResID, scale, *item->Bitmap(), index)) {
            item->SetMadeForScale(percent);
            Changed();
            DoImageChanged();
        }
        return index;
    }
    TVaDiroImage variant;
    if (!MakeVariant(SourceResID, scale, variant, -1)) return -1;
    index = AddRes(variant, wanted, kAutoAddDescription);
    if (index >= 0) items->Items(index)->SetMadeForScale(percent);
    return index;
}

int TVaDiroResManager::IndexOfRes(const std::string& ResID) const {
    TVaDiroImageList* list = ImageList();
    return list ? list->Bitmaps()->IndexOfResID(ResID) : -1;
}

int TVaDiroResManager::IndexOfFileName_RunTime(const std::string& FileName) const {
    return FRunTimeImageList->Bitmaps()->IndexOfResID(FileName);
}

int TVaDiroResManager::AddRes(const TBitmap32& AImage, const std::string& ResID,
                              const std::string& Description) {
    TVaDiroImageList* list = ImageList();
    if (!list) return -1;
    TVaDiroBitmapItem* item = list->Bitmaps()->Add();
    item->SetBitmap(AImage);
    item->SetResID(ResID);
    item->SetDescription(Description);
    Changed();
    DoImageChanged();
    return list->Count() - 1;
}

int TVaDiroResManager::AddRes(const std::string& AImageFileName, std::string ResID,
                              const std::string& Description) {
    TVaDiroImage loaded;
    LoadPictureFile(AImageFileName, loaded);
    if (ResID.empty()) {
        const fs::path path(AImageFileName);
        ResID = path.filename().string();
        const std::string ext = path.extension().string();
        if (size_t at = ResID.find(ext); !ext.empty() && at != std::string::npos)
            ResID.erase(at, ext.size());
    }
    return AddRes(loaded, ResID, Description);
}

namespace {

// Reads the bytes of a picture file held in memory into Image, by what the data begins with:
// a PNG with its alpha deciding the draw mode, or a JPEG (opaque; the draw mode stays). The
// other draw settings of Image stay. Throws for anything it cannot read; What names the data
// in the message.
void LoadPictureData(std::span<const uint8_t> Data, const std::string& What, TVaDiroImage& Image) {
    static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};
    static constexpr uint8_t kBmpStart[] = {'B', 'M'};
    auto startsWith = [&](std::span<const uint8_t> Prefix) {
        return Data.size() >= Prefix.size() &&
               std::equal(Prefix.begin(), Prefix.end(), Data.begin());
    };
    TVaDiroImage loaded;
    loaded.CopyDrawSettings(Image);
    if (startsWith(kPngSignature)) {
        bool alpha = false;
        LoadPNGintoBitmap32(loaded, Data, alpha);
        loaded.SetDrawMode(alpha ? gfx::TDrawMode::dmBlend : gfx::TDrawMode::dmOpaque);
    } else if (startsWith(kJpegStart)) {
        gfx::TJpegImage jpeg;
        jpeg.LoadFromMemory(Data);
        TakePixels(jpeg, loaded);
    } else if (startsWith(kBmpStart)) {
        gfx::TBmpImage bmp;
        bmp.LoadFromMemory(Data);
        TakePixels(bmp, loaded);
    } else {
        throw std::runtime_error("Cannot load " + What +
                                 ": only PNG, JPEG and BMP pictures are supported");
    }
    Image.Assign(loaded);
}

} // namespace

int TVaDiroResManager::AddRes(const TKvEmbeddedImages* Instance, const std::string& ResourceName,
                              std::string ResID, const std::string& Description) {
    const TKvEmbeddedImage* resource = Instance ? Instance->Find(ResourceName) : nullptr;
    if (!resource) throw EResNotFound("Resource " + ResourceName + " not found");
    TVaDiroImage loaded;
    LoadPictureData({resource->Data, resource->Size}, resource->Name, loaded);
    if (ResID.empty()) ResID = resource->Name;
    return AddRes(loaded, ResID, Description);
}

int TVaDiroResManager::ReplaceRes(const std::string& DestResID, const TBitmap32& AImage) {
    const int index = IndexOfRes(DestResID);
    if (index < 0) return -1;
    ImageList()->Bitmaps()->Items(index)->SetBitmap(AImage);
    Changed();
    DoImageChanged();
    return index;
}

int TVaDiroResManager::ReplaceRes(const std::string& DestResID, const std::string& AImageFileName,
                                  const std::string& /*NewResID*/,
                                  const std::string& /*NewDescription*/) {
    const int index = IndexOfRes(DestResID);
    if (index < 0) return -1;
    TVaDiroBitmapItem* item = ImageList()->Bitmaps()->Items(index);
    TVaDiroImage loaded;
    loaded.CopyDrawSettings(*item->Bitmap());
    LoadPictureFile(AImageFileName, loaded);
    item->SetBitmap(loaded);
    Changed();
    DoImageChanged();
    return index;
}

void TVaDiroResManager::Delete(const std::string& ResID) {
    if (const int index = IndexOfRes(ResID); index >= 0) {
        ImageList()->Bitmaps()->Delete(index);
        Changed();
        DoImageChanged();
        return;
    }
    FFailedFiles.erase(ResID);
    if (const int index = IndexOfFileName_RunTime(ResID); index >= 0) {
        FRunTimeImageList->Bitmaps()->Delete(index);
        Changed();
    }
}

// --- Backups and grayscale -------------------------------------------------------------------

void TVaDiroResManager::BackupImageByID(const std::string& ResID) {
    std::shared_ptr<TVaDiroImage> image = Lookup(ResID, false);
    if (!image) return;
    const std::string backup = ResID + kBackupSuffix;
    if (IndexOfRes(backup) < 0)
        AddRes(*image, backup, "");
    else
        ReplaceRes(backup, *image);
}

int TVaDiroResManager::VariantIndex(const std::string& ResID, const TVaDiroImage* Image) const {
    TVaDiroImageList* list = ImageList();
    if (!list) return -1;
    const int index = list->Bitmaps()->IndexOfImage(Image);
    return index == IndexOfRes(ResID) ? -1 : index;
}

void TVaDiroResManager::RecolourVariant(int Index, bool MakeBackup) {
    TVaDiroBitmapCollection* items = ImageList()->Bitmaps();
    TVaDiroBitmapItem* item = items->Items(Index);
    const std::string id = item->ResID();
    if (IsGenerated(item)) {
        // Made again from the drawn images, whose colours are back by now; it may have been
        // made from a gray one.
        if (MakeVariant(TrimDPIScaleText(id), GetDPIScaleValue(nullptr), *item->Bitmap(), Index))
            DoImageChanged();
        return;
    }
    // A drawn variant keeps its colours in a backup of its own, named as a scaled lookup of the
    // backup would ask for it ("VaDiroButton_$Bak$@DPI150").
    const std::string backup = TrimDPIScaleText(id) + kBackupSuffix + GetDPIScaleTextFromResID(id);
    if (const int b = IndexOfRes(backup); b >= 0)
        item->Bitmap()->Assign(*items->Items(b)->Bitmap());
    else if (MakeBackup)
        AddRes(*item->Bitmap(), backup, "");
}

TVaDiroImage* TVaDiroResManager::MakeGrayscaleImageByID(const std::string& ResID,
                                                        bool UseDPIImage) {
    std::shared_ptr<TVaDiroImage> image = Lookup(ResID, UseDPIImage);
    if (!image) return nullptr;
    if (const int b = IndexOfRes(ResID + kBackupSuffix); b < 0) {
        BackupImageByID(ResID);
    } else {
        // The backup itself, never a scaled copy of it: the item ResID keeps its own size.
        std::shared_ptr<TVaDiroImage> colours = ImageList()->Bitmaps()->Items(b)->BitmapRef();
        ReplaceRes(ResID, *colours);
    }
    // A scale variant is grayed rather than the item ResID: its colours come back first too.
    if (const int v = VariantIndex(ResID, image.get()); v >= 0) RecolourVariant(v, true);
    Grayscale(*image);
    Changed();
    return image.get();
}

void TVaDiroResManager::RestoreImageByID(const std::string& ResID, bool UseDPIImage) {
    std::shared_ptr<TVaDiroImage> image = Lookup(ResID, UseDPIImage);
    if (!image) return;
    const int b = IndexOfRes(ResID + kBackupSuffix);
    if (b < 0) return;
    std::shared_ptr<TVaDiroImage> colours = ImageList()->Bitmaps()->Items(b)->BitmapRef();
    ReplaceRes(ResID, *colours);
    if (const int v = VariantIndex(ResID, image.get()); v >= 0)
        RecolourVariant(v, false);
    else if (image != colours)
        // The item ResID (done above) or an image of another list, such as a cached file.
        image->Assign(*colours);
    Changed();
}

// --- Updates and the design-time file --------------------------------------------------------

void TVaDiroResManager::BeginUpdate() {
    if (TVaDiroImageList* list = ImageList()) list->Bitmaps()->BeginUpdate();
}

void TVaDiroResManager::EndUpdate() {
    if (TVaDiroImageList* list = ImageList()) list->Bitmaps()->EndUpdate();
}

namespace {

void WriteListText(const std::string& FileName, TVaDiroImageList& List) {
    const std::string text = vcl::WriteComponentToText(&List);
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write " + FileName);
}

} // namespace

void TVaDiroResManager::ResetDefaultData() {
    TVaDiroResDM* module = VaDiroResDMIfAssigned();
    TVaDiroImageList* list = module ? module->VaDiroImageListMain() : nullptr;
    if (!list) throw std::runtime_error("VaDiroResDM is not assigned");
    WriteListText(GetVaDiroInstallPath() + kDesignTimeResFileName, *list);
}

void TVaDiroResManager::Refresh(const std::string& RunTimeResFileName) {
    const std::string name = RunTimeResFileName.empty()
                                 ? GetVaDiroInstallPath() + kDesignTimeResFileName
                                 : RunTimeResFileName;
    // The default list is written only where nothing is: writing to a FIFO or a device in
    // its place would wait for a reader forever, or write where no file was meant.
    std::error_code ec;
    if (!name.empty() && !fs::exists(fs::symlink_status(name, ec))) {
        try {
            TVaDiroResDM* module = VaDiroResDMIfAssigned();
            if (TVaDiroImageList* list = module ? module->VaDiroImageListMain() : nullptr)
                WriteListText(name, *list);
        } catch (const std::exception&) {
            // Reported below as the missing file.
        }
    }
    FFileAnswers.Forget();
    if (!FileExists(name)) throw std::runtime_error("Not found VaDiroDesignTimeRes.tmp file!");
    TVaDiroImageList* list = ImageList();
    if (!list) throw std::runtime_error("VaDiroResDM is not assigned");
    std::vector<uint8_t> data;
    try {
        // Opened without blocking and read only when it is still a regular file.
        data = gfx::detail::ReadFile<std::runtime_error>(fs::path(name), vcl::kMaxStreamFileSize,
                                                         "Skin resource");
    } catch (const std::runtime_error& e) {
        throw vcl::EReadError("Cannot read " + name + ": " + e.what(), "");
    }
    const std::vector<uint8_t> binary = vcl::ObjectTextToBinary(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    Changed();
    // The file's object name is not taken over: the data module finds its list by name.
    const std::string listName = list->Name();
    auto keepName = [&] {
        if (list->Name() != listName) list->SetName(listName);
    };
    try {
        vcl::ReadComponentFromBinary(binary, list, nullptr, {"TVaDiroImageList"});
    } catch (...) {
        keepName();
        Changed();
        throw;
    }
    keepName();
    Changed();
}

void TVaDiroResManager::Reload() {
    FFileAnswers.Forget();
    TVaDiroResDM* module = RecreateVaDiroResDM();
    SetImageList(module->VaDiroImageListMain());
}

TVaDiroResManager* TVaDiroResManagerObj() {
    static const std::unique_ptr<TVaDiroResManager> store(new TVaDiroResManager());
    return store.get();
}

} // namespace vadiro
