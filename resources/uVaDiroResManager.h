// The process-wide store of skin images: every painter asks it for an image by resource
// identifier. It resolves identifiers to image files, screen-scale variants, items of the main
// image list, files beside the executable and an application hook, in that order.
//
// Keeping an image. GetImageByName returns a raw pointer that is valid until the store next
// changes (an item deleted, the main list refreshed or reloaded, the run-time cache emptied):
// enough to draw it at once. A holder that keeps an image across paints (a state strip) takes
// GetImageRefByName instead: the shared reference keeps the pixels alive however the store
// changes, and ChangeCount() tells the holder when to fetch again, since after a Delete,
// Refresh or Reload its identifier may name another image. Changes made in place (ReplaceRes,
// grayscale, restore) keep the same image object, so a holder sees them at once.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/gfx/Types.h"
#include "platform/vcl/Classes.h"
#include "resources/uVaDiroEmbeddedRes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vadiro {

class TVaDiroImageList;
class TVaDiroResDM;

// The screen-scale level of an image variant.
enum class TKvResDPIScale { ds100, ds150, ds200, ds300 };

// --- Scale suffixes ("@DPI150", "@DPI200", "@DPI300"); the marker "@DPI" is case-sensitive ---

// The 7 characters from the first "@DPI" ("@DPI150"); empty when there is none.
std::string GetDPIScaleTextFromResID(const std::string& ResID);
// "@DPI150" gives ds150, "@DPI200" ds200, "@DPI300" ds300; anything else ds100.
TKvResDPIScale TextToKvResDPIScale(const std::string& ADPIScaleText);
TKvResDPIScale GetDPIScaleFromResID(const std::string& ResID);
// The text before the first "@DPI"; all of it when there is none.
std::string TrimDPIScaleText(const std::string& ResID);
// The suffix of a level; empty for ds100.
std::string KvResDPIScaleToText(TKvResDPIScale ADPIScale);
// TrimDPIScaleText(ResID) followed by the suffix of ADPIScale.
std::string IncludeDPIScaleText(const std::string& ResID, TKvResDPIScale ADPIScale);
// The scale a level stands for: 1.0, 1.5, 2.0 or 3.0.
double KvResDPIScaleFactor(TKvResDPIScale ADPIScale);
// The level used at a screen scale: ds100 up to 1.0, then ds150, from 200 % ds200, from 300 %
// ds300 (the scale rounded to whole percent, halves to even).
TKvResDPIScale KvResDPIScaleForScale(double Scale);

// The size of the image written as a 32-bit bitmap file (headers and pixels); 0 for none.
int64_t GetVaDiroImageBytes(const TBitmap32* Image);
// Each coordinate truncated toward zero; values beyond the range of int give its nearest end,
// and NaN gives 0.
gfx::TRect FloatRectToRect(const gfx::TFloatRect& FloatRect);

// The hook that may supply or replace an image: it gets the identifier asked for and the
// image found so far (null when none) and may set another. The store keeps an image of the
// hook's own alive until the hook, next asked about the same identifier, hands back another
// (handing back the same image again keeps it).
using TOnGetImageEvent = std::function<void(vcl::TObject* Sender, const std::string& ResID,
                                            std::shared_ptr<TVaDiroImage>& Image)>;

// One row of the design-time resource window's list of the main list.
struct TVaDiroImageNodeRec {
    std::string ID;
    TKvResDPIScale DPIScale = TKvResDPIScale::ds100;
    TVaDiroImage* Image = nullptr;
    std::string Description;
};
using PVaDiroImageNode = TVaDiroImageNodeRec*;

// The suffix of a backup item's identifier.
inline constexpr const char* kBackupSuffix = "_$Bak$";
// The description of variants the store generated for a screen scale.
inline constexpr const char* kAutoAddDescription = "AutoAdd";
// The design-time resource file.
inline constexpr const char* kDesignTimeResFileName = "VaDiroDesignTimeRes.tmp";

// The store of skin images. GUI thread only.
class TVaDiroResManager : public vcl::TPersistent {
public:
    // Takes the default data module's image list (creating the module when needed) as its
    // main list, and makes its own run-time list.
    TVaDiroResManager();
    ~TVaDiroResManager() override;
    TVaDiroResManager(const TVaDiroResManager&) = delete;
    TVaDiroResManager& operator=(const TVaDiroResManager&) = delete;

    // The main list; null once the list it named is destroyed. Not owned.
    TVaDiroImageList* ImageList() const;
    void SetImageList(TVaDiroImageList* Value);
    // The cache of images loaded from files, keyed by path (with a scale suffix in high-DPI
    // mode). Owned.
    TVaDiroImageList* RunTimeImageList() const { return FRunTimeImageList.get(); }
    // Set by the design-time resource picker while it is open; nothing else uses it.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool Value) { FDesigning = Value; }
    TOnGetImageEvent OnGetImage;

    // Grows with every change of the store: images added, replaced, deleted, grayed, restored
    // or generated, the main list refreshed, reloaded or swapped, files cached. A holder that
    // keeps an image fetches it again when this differs from the value it saw then.
    uint64_t ChangeCount() const { return FChangeCount; }

    // The image an identifier names, or null (throws nothing but what OnGetImage throws): an
    // image file of that path, the variant for the screen scale (when UseDPIImage), the
    // main-list item, a file beside the executable, then OnGetImage. See the top of this
    // header for how long it stays valid.
    TVaDiroImage* GetImageByName(const std::string& ResID, bool UseDPIImage);
    // The same image as a shared reference that keeps it alive.
    std::shared_ptr<TVaDiroImage> GetImageRefByName(const std::string& ResID, bool UseDPIImage);
    // Loads an image file once into the run-time list (scaled in high-DPI mode) and returns
    // it, after OnGetImage; null when the file cannot be read or decoded. A file that failed
    // is not read again until it changes on disk.
    TVaDiroImage* GetImageByFileName(const std::string& FileName);
    std::shared_ptr<TVaDiroImage> GetImageRefByFileName(const std::string& FileName);

    // The main-list index of the variant of SourceResID for the current screen scale, made
    // from the best smaller variant when missing (for a built-in image at 150, 200 or 300 %,
    // its shipped render); -1 at 100 % or when there is no source.
    virtual int GetResIDByDPIScale(const std::string& SourceResID);
    // The first main-list item of that identifier (trimmed, ASCII case ignored); -1 when none.
    int IndexOfRes(const std::string& ResID) const;
    // The same over the run-time list.
    int IndexOfFileName_RunTime(const std::string& FileName) const;

    // Appends a copy of AImage (pixels and draw settings); returns its index.
    int AddRes(const TBitmap32& AImage, const std::string& ResID, const std::string& Description);
    // Loads a PNG or JPEG file and appends it; an empty ResID becomes the file name without folder
    // and extension. Throws when the file cannot be read or decoded.
    int AddRes(const std::string& AImageFileName, std::string ResID,
               const std::string& Description);
    // Appends an image embedded in the program (vadiro_embed_images): the image named
    // ResourceName (compared as identifiers are) of the block Instance, decoded as a file of
    // its kind is (PNG with the alpha rule, JPEG opaque). An empty ResID becomes the image's
    // name. Throws EResNotFound when Instance is null or holds no such image, and the
    // decoder's error for data it cannot read; nothing is added then.
    int AddRes(const TKvEmbeddedImages* Instance, const std::string& ResourceName,
               std::string ResID, const std::string& Description);
    // Copies AImage into the first item of DestResID (same image object); its index or -1.
    int ReplaceRes(const std::string& DestResID, const TBitmap32& AImage);
    // Loads a PNG or JPEG file into the first item of DestResID, which keeps its identifier and
    // description (NewResID and NewDescription are not used); its index or -1. Throws when the
    // file cannot be read or decoded (the item unchanged).
    int ReplaceRes(const std::string& DestResID, const std::string& AImageFileName,
                   const std::string& NewResID, const std::string& NewDescription);
    // Removes the first item of ResID from the main list, else from the run-time list.
    void Delete(const std::string& ResID);

    // Keeps a copy of ResID's image under ResID + "_$Bak$".
    void BackupImageByID(const std::string& ResID);
    // Puts the backed-up colours back into ResID's image (and into the scale variant that
    // UseDPIImage fetches).
    void RestoreImageByID(const std::string& ResID, bool UseDPIImage);
    // Turns the image of ResID gray in place (alpha kept), keeping the colours in a backup;
    // calling it again grays the colours from before the first call. The image, or null.
    TVaDiroImage* MakeGrayscaleImageByID(const std::string& ResID, bool UseDPIImage);

    // Raise and lower the update count of the main list's collection.
    void BeginUpdate();
    void EndUpdate();

    // Reloads the main list from a text-form image list file (RunTimeResFileName, else the
    // design-time resource file in the installation folder, which is written from the default
    // list first when missing). Throws std::runtime_error "Not found VaDiroDesignTimeRes.tmp
    // file!" when there is no such file, and the streaming's error for a bad one.
    void Refresh(const std::string& RunTimeResFileName = "");
    // Writes the default data module's image list into the design-time resource file of the
    // installation folder. Throws std::runtime_error "VaDiroResDM is not assigned" without
    // a default data module.
    void ResetDefaultData();
    // Recreates the default data module from its stored form and takes its list.
    void Reload();

protected:
    // Called after every change of the main list (add, replace, delete). Does nothing here.
    virtual void DoImageChanged() {}

private:
    // Whether paths name regular files, each answer kept until its folder changes (watched
    // through the system's change notification where there is one) or Forget is called, so
    // that a painter asking for the same file on every paint does not stat it every time.
    // Relative paths, and paths whose folder nothing can watch, are asked about every time.
    class TFileAnswers {
    public:
        TFileAnswers() = default;
        ~TFileAnswers();
        TFileAnswers(const TFileAnswers&) = delete;
        TFileAnswers& operator=(const TFileAnswers&) = delete;
        bool Exists(const std::string& Path);
        void Forget();

    private:
        bool Watch(const std::string& Folder);
        void DropIfChanged();
        int FNotify = -1;
        std::unordered_map<std::string, bool> FAnswers;
        std::unordered_set<std::string> FWatched;
    };

    std::shared_ptr<TVaDiroImage> Lookup(const std::string& ResID, bool UseDPIImage);
    std::shared_ptr<TVaDiroImage> LookupFile(const std::string& FileName);
    std::shared_ptr<TVaDiroImage> CallHook(const std::string& ResID,
                                           std::shared_ptr<TVaDiroImage> Image);
    // Whether Image belongs to an item of the main or the run-time list.
    bool InLists(const TVaDiroImage* Image) const;
    // The first item of ResID that the store did not generate; -1 when none.
    int MainIndexOfNonGenerated(const std::string& ResID) const;
    // Resizes the best drawn variant of SourceResID at or below the level of Scale into Dest,
    // by what lies between the source's scale and Scale; false when there is none. Item Skip
    // is not taken. When that is the 100 % image and it is a built-in one with a render for
    // Scale (150, 200 or 300 %, see uVaDiroResDM.h), the render is taken instead.
    bool MakeVariant(const std::string& SourceResID, double Scale, TVaDiroImage& Dest, int Skip);
    // The main-list index of Image when it is another item than ResID's (a scale variant of
    // it); -1 otherwise.
    int VariantIndex(const std::string& ResID, const TVaDiroImage* Image) const;
    // Gives the variant at Index its colours from before any graying: made again when the
    // store generated it, else copied from its own backup, which MakeBackup makes when missing.
    void RecolourVariant(int Index, bool MakeBackup);
    void Changed() { ++FChangeCount; }

    vcl::TComponentRef<TVaDiroImageList> FImageList;
    std::unique_ptr<TVaDiroImageList> FRunTimeImageList;
    bool FDesigning = false;
    uint64_t FChangeCount = 0;
    // What the hook last handed back for each identifier, kept alive for raw-pointer callers.
    std::map<std::string, std::shared_ptr<TVaDiroImage>> FHookImages;
    // Files that could not be decoded, with the size and time they had then.
    std::map<std::string, std::pair<uintmax_t, int64_t>> FFailedFiles;
    TFileAnswers FFileAnswers;
};

// The process-wide store: made by the first call, freed when the program ends.
TVaDiroResManager* TVaDiroResManagerObj();

} // namespace vadiro
