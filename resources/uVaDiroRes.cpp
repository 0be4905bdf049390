/*
 * Keeps the form skin settings and stores them in an XML file. TKvFormSkinRes holds the values
 * and, on each change, makes its owning TVaDiroRes apply them and then calls OnChanged. TVaDiroRes
 * reads the file when it is constructed. It chooses between the installation's Skin/Config.xml and
 * the user's copy, checks every value and range, and passes problems to OnLoadError. Saving builds
 * the XML in memory and replaces the file in one rename. Applying sends MM_SKINRESCHANGED to each
 * registered skinned form.
 */
#include "resources/uVaDiroRes.h"

#include "core/uKvFormSkinVar.h"
#include "forms/uKvFormBorder.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Windows.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vadiro {

namespace fs = std::filesystem;

// It has no owner, so its Changed calls only OnChanged; the finalizer below deletes it when the
// program ends.
TKvFormSkinRes* gKvFormStyle = new TKvFormSkinRes(nullptr);

namespace {

// Frees the process-wide style when the program ends.
struct TFormStyleFinalizer {
    ~TFormStyleFinalizer() {
        delete gKvFormStyle;
        // Cleared so that a later use finds null rather than freed memory.
        gKvFormStyle = nullptr;
    }
} lFormStyleFinalizer;

// The installation's settings live in Skin/Config.xml, custom pictures in Skin/Custom and the
// default picture in Skin/Default.
constexpr std::string_view kSkinFolder = "Skin";
constexpr std::string_view kConfigName = "Config.xml";
constexpr std::string_view kCustomFolder = "Custom";
constexpr std::string_view kDefaultFolder = "Default";
constexpr std::string_view kDefaultPicture = "skin_bk_leaf.jpg";
// The folder under the user's configuration folder.
constexpr std::string_view kUserFolder = "VaDiro";
// Sizes read from the file are bounded, so that a bad file cannot make a form allocate a
// title bar or gradient of millions of pixels.
constexpr int kMaxPixels = 4096;

// A function-local static exists from first use, whatever the order of static initialization; it
// stays empty until SetKvConfigBeforeRenameHook sets it.
std::function<void(const std::string&)>& BeforeRenameHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// --- Paths ---

// The folder of the running program.
std::string ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the application's own path is used, made absolute.
    if (ec && vcl::Application && !vcl::Application->ExeName().empty())
        exe = fs::absolute(vcl::Application->ExeName(), ec);
    // Empty when both ways fail; an empty installation folder disables the installation's file and
    // its pictures.
    return ec ? std::string() : exe.parent_path().string();
}

std::string EnvOrEmpty(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? std::string(v) : std::string();
}

// The user's configuration folder; empty when the environment names none. A relative
// XDG_CONFIG_HOME is to be ignored.
std::string UserConfigFolder() {
    std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is taken. For example, "cfg" is ignored, and HOME=/home/u
    // then gives /home/u/.config.
    if (!config.empty() && config.front() == '/') return config;
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) return {};
    return (fs::path(home) / ".config").string();
}

// Whether files can be made in Folder: the folder, or the nearest of its parents that
// exists, is a folder this process may write to.
bool CanWriteFolder(const fs::path& Folder) {
    if (Folder.empty()) return false;
    fs::path p = Folder;
    for (;;) {
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        // The first existing ancestor decides, since create_directories would make the missing
        // folders below it. For example, for a missing /opt/app/Skin, /opt/app needs write and
        // search permission.
        if (fs::exists(st)) return fs::is_directory(st) && access(p.c_str(), W_OK | X_OK) == 0;
        // Stops at the root, or at the first part of a relative path, where no parent is left.
        if (p == p.parent_path() || !p.has_parent_path()) return false;
        p = p.parent_path();
    }
}

// Path, whose real location is RealFolder's or below it; false when it leaves it (by ".." or
// a link) or cannot be resolved.
bool RealPathInside(const fs::path& Path, const fs::path& Folder, fs::path& Real) {
    std::error_code ec;
    // Both sides are made canonical, so links and ".." are resolved before the comparison.
    const fs::path realFolder = fs::canonical(Folder, ec);
    if (ec) return false;
    Real = fs::canonical(Path, ec);
    if (ec) return false;
    const fs::path rel = Real.lexically_relative(realFolder);
    // The path must lie strictly below the folder: the folder itself gives ".", and a different
    // root gives an empty result. For example, /a/Custom/x.jpg is relative "x.jpg" (inside), while
    // /a/y.jpg is "../y.jpg" (outside).
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

bool IsRegularFile(const fs::path& Path) {
    std::error_code ec;
    // Follows links; any error counts as not a regular file.
    return fs::is_regular_file(Path, ec);
}

// The default background picture of the installation, when it has one inside its folder.
std::optional<fs::path> DefaultPicture(const std::string& InstallFolder) {
    if (InstallFolder.empty()) return std::nullopt;
    const fs::path folder = fs::path(InstallFolder) / kSkinFolder / kDefaultFolder;
    fs::path real;
    // Returns the resolved path only when the picture is a regular file whose real location stays
    // inside Skin/Default.
    if (!IsRegularFile(folder / kDefaultPicture) ||
        !RealPathInside(folder / kDefaultPicture, folder, real))
        return std::nullopt;
    return real;
}

// --- Reading ---

enum class TReadResult { rrMissing, rrFailed, rrRead };

std::string ErrnoText(int Error) {
    return std::error_code(Error, std::generic_category()).message();
}

// Reads at most kMaxConfigFileSize bytes of a regular file; larger files, and anything that
// is not a regular file (a FIFO would block), are refused without being read.
TReadResult ReadConfigFile(const std::string& Path, std::string& Text,
                           std::vector<std::string>& Errors) {
    // An empty path (neither an installation nor a user folder) counts as missing, not as failed.
    if (Path.empty()) return TReadResult::rrMissing;
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling terminal.
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file, or a missing folder on the way, produces no message; loading then falls
        // back to the default picture.
        if (errno == ENOENT || errno == ENOTDIR) return TReadResult::rrMissing;
        Errors.push_back(Path + ": cannot be opened (" + ErrnoText(errno) + ")");
        return TReadResult::rrFailed;
    }
    struct stat st {};
    TReadResult result = TReadResult::rrRead;
    // fstat checks the opened descriptor, so the file that is checked is the very file that is
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Errors.push_back(Path + ": not a regular file");
        result = TReadResult::rrFailed;
    } else if (uintmax_t(st.st_size) > kMaxConfigFileSize) {
        Errors.push_back(Path + ": larger than " + std::to_string(kMaxConfigFileSize) +
                         " bytes; not read");
        result = TReadResult::rrFailed;
    } else {
        // One byte more than the limit tells a file that grew meanwhile.
        Text.resize(kMaxConfigFileSize + 1);
        size_t got = 0;
        while (got < Text.size()) {
            const ssize_t n = read(fd, Text.data() + got, Text.size() - got);
            // A read interrupted by a signal is retried; other errors end the loop with what was
            // read so far.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                Errors.push_back(Path + ": cannot be read (" + ErrnoText(errno) + ")");
                result = TReadResult::rrFailed;
                break;
            }
            if (n == 0) break;
            got += size_t(n);
        }
        // A file that grew past the limit leaves kMaxConfigFileSize + 1 bytes here, and
        // ReadConfigText then refuses it.
        Text.resize(got);
        // Releases the spare room that the oversized resize reserved.
        Text.shrink_to_fit();
    }
    // Reached on every path after a successful open, so the descriptor is always closed.
    close(fd);
    return result;
}

bool IsXmlSpace(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

std::string_view TrimXmlSpace(std::string_view S) {
    while (!S.empty() && IsXmlSpace(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsXmlSpace(S.back()))
        S.remove_suffix(1);
    return S;
}

// A text for a message: quoted, shortened, control characters as '?'.
std::string Quoted(std::string_view S) {
    // Only bytes below 0x20 are replaced, and the cut falls at 40 bytes. For example, a 50-byte
    // text keeps its first 40 bytes and gets "..." appended.
    constexpr size_t kMax = 40;
    std::string r = "\"";
    for (size_t i = 0; i < S.size() && i < kMax; ++i)
        r += (static_cast<unsigned char>(S[i]) < 0x20) ? '?' : S[i];
    if (S.size() > kMax) r += "...";
    return r + "\"";
}

// The first element named Name (in any letter case) below Parent, in document order. Walks
// without recursion: the nesting of a hostile file may be deep.
pugi::xml_node FindBelow(pugi::xml_node Parent, std::string_view Name) {
    pugi::xml_node n = Parent.first_child();
    while (n) {
        // Parent itself is never tested, only what lies below it; text and comment nodes are
        // passed over.
        if (n.type() == pugi::node_element && vcl::SameText(n.name(), Name)) return n;
        // Descends first, which gives document order.
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            continue;
        }
        // Climbs until an ancestor has a next sibling; reaching Parent means its subtree is done,
        // so Parent's own siblings are never searched.
        while (n != Parent && !n.next_sibling())
            n = n.parent();
        if (n == Parent) break;
        n = n.next_sibling();
    }
    return {};
}

// A whole decimal number (an optional minus and digits, blanks around) that fits an int.
std::optional<int> ParseInteger(std::string_view Text, std::string_view Name,
                                std::vector<std::string>& Errors) {
    const std::string_view t = TrimXmlSpace(Text);
    const std::string_view digits = (!t.empty() && t.front() == '-') ? t.substr(1) : t;
    // Checks the shape before converting, so "+5", "1.0", " " and "-" are all refused as not
    // whole.
    const bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) {
        Errors.push_back(std::string(Name) + ": " + Quoted(Text) + " is not a whole number");
        return std::nullopt;
    }
    int value = 0;
    // With the shape already checked, a failure here can only be overflow. For example,
    // "3000000000" is out of range for a 32-bit int.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) {
        Errors.push_back(std::string(Name) + ": " + Quoted(t) + " is out of range");
        return std::nullopt;
    }
    return value;
}

std::string RangeText(int Min, int Max) {
    return std::to_string(Min) + ".." + std::to_string(Max);
}

// Unlocks the set however the reading ends.
struct TLockGuard {
    // Lock makes Changed do nothing, so the setters used during reading trigger no apply one by
    // one; UnLock calls no Changed either.
    explicit TLockGuard(TKvFormSkinRes& Set) : FSet(Set) { FSet.Lock(); }
    ~TLockGuard() { FSet.UnLock(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;
    TKvFormSkinRes& FSet;
};

// --- Writing ---

bool WriteAll(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        const ssize_t n = write(Fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot go on without progress.
        if (n <= 0) return false;
        Data.remove_prefix(size_t(n));
    }
    return true;
}

// Replaces Path by a file holding Data so that, whenever the process or the machine stops,
// Path holds either its old content or the new one in full: the new content goes into a
// fresh file of the same folder, reaches the disk, and is then renamed over Path.
bool ReplaceFile(const fs::path& Path, std::string_view Data) {
    // mkostemp replaces the six X with unique characters and creates the file exclusively.
    // Creating it in Path's own folder keeps the later rename within one filesystem.
    std::string name = Path.string() + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The file keeps the permissions of the one it replaces.
    struct stat old {};
    // For example, replacing a 0640 file keeps 0640; when Path is missing or not a regular file,
    // the new file gets 0644.
    const mode_t mode =
        (stat(Path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ? (old.st_mode & 0777) : 0644;
    // fsync comes before the rename, so the data is on disk by the time Path names it.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, Data) && fsync(fd) == 0;
    // close comes first in the expression, so it runs even when an earlier step failed, and a
    // failing close also fails the replace.
    ok = (close(fd) == 0) && ok;
    if (ok && BeforeRenameHook()) {
        try {
            // The hook receives the temporary file's name; an exception from it abandons the
            // replace.
            BeforeRenameHook()(name);
        } catch (...) {
            ok = false;
        }
    }
    if (ok) ok = rename(name.c_str(), Path.c_str()) == 0;
    if (!ok) {
        // On any failure the temporary file is removed, and Path keeps its old content.
        unlink(name.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = open(Path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not fail the call, because the rename has already
    // happened.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// Collects pugixml's output in memory, so that the file is replaced in one step.
struct TStringWriter : pugi::xml_writer {
    std::string Text;
    void write(const void* Data, size_t Size) override {
        Text.append(static_cast<const char*>(Data), Size);
    }
};

} // namespace

// --- TKvFormSkinRes ---------------------------------------------------------------------------

TKvFormSkinRes::TKvFormSkinRes(TVaDiroRes* AOwner) : FOwner(AOwner) {}

TKvFormSkinRes::~TKvFormSkinRes() = default;

vcl::TPersistent* TKvFormSkinRes::GetOwner() const {
    return FOwner;
}

void TKvFormSkinRes::BeginUpdate() {
    ++FUpdateCount;
}

void TKvFormSkinRes::EndUpdate() {
    // An unmatched EndUpdate is ignored instead of driving the count below zero.
    if (FUpdateCount <= 0) return;
    // Only the outermost EndUpdate calls Changed, once for all setters in between. For example,
    // Begin, Begin, three setters, End, End gives one Changed.
    if (--FUpdateCount == 0) Changed();
}

void TKvFormSkinRes::Lock() {
    // Not counted like BeginUpdate: a single UnLock undoes any number of Locks.
    FLocked = true;
}

void TKvFormSkinRes::UnLock() {
    FLocked = false;
}

void TKvFormSkinRes::Changed() {
    if (FUpdateCount > 0 || FLocked) return;
    if (FOwner) {
        // Apply lets messages run: the owner, and this set with it, may be gone afterwards.
        vcl::TComponentRef<TVaDiroRes> owner(FOwner);
        FOwner->Apply();
        // The reference becomes null when Apply destroyed the owner; this set is owned by it and
        // is gone too, so nothing of it may be touched.
        if (!owner) return;
    }
    if (OnChanged) {
        // The handler runs on its own copy, even if it reassigns OnChanged while running.
        const vcl::TNotifyEvent handler = OnChanged;
        handler(this);
    }
}

void TKvFormSkinRes::SetCustomPicture(const TKvResID& Value) {
    // Like the other setters, this returns on an equal value, so setting the same values again
    // calls no Changed.
    if (FCustomPicture == Value) return;
    FCustomPicture = Value;
    Changed();
}

void TKvFormSkinRes::SetHitTestWidth(int Value) {
    if (FHitTestWidth == Value) return;
    FHitTestWidth = Value;
    Changed();
}

void TKvFormSkinRes::SetTitleHeight(int Value) {
    if (FTitleHeight == Value) return;
    FTitleHeight = Value;
    Changed();
}

void TKvFormSkinRes::SetColor(gfx::TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}

void TKvFormSkinRes::SetTitlerColor(gfx::TColor Value) {
    if (FTitlerColor == Value) return;
    FTitlerColor = Value;
    Changed();
}

void TKvFormSkinRes::SetStyle(TVaDiroStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

void TKvFormSkinRes::SetFramWidth(int Value) {
    // A negative width is ignored without a message, and the old width stays.
    if (Value < 0 || FFramWidth == Value) return;
    FFramWidth = Value;
    Changed();
}

void TKvFormSkinRes::SetDefaultSkinOrder(int Value) {
    if (FDefaultSkinOrder == Value) return;
    FDefaultSkinOrder = Value;
    Changed();
}

void TKvFormSkinRes::SetGradientHeight(int Value) {
    if (FGradientHeight == Value) return;
    FGradientHeight = Value;
    Changed();
}

TKvFormLayerBorder* TKvFormSkinRes::ImageBorder() const {
    return FImageBorder.Get();
}

void TKvFormSkinRes::SetImageBorder(TKvFormLayerBorder* Value) {
    // Stores the reference without calling Changed, unlike the other setters.
    FImageBorder = Value;
}

// --- TVaDiroRes -------------------------------------------------------------------------------

void RegisterVaDiroResClasses() {
    static const bool done = [] {
        using vcl::RegisterClass;
        // The style settings other than CustomPicture declare no default: they are always
        // written.
        RegisterClass<TKvFormSkinRes, vcl::TPersistent>("TKvFormSkinRes")
            .String("CustomPicture", &TKvFormSkinRes::CustomPicture,
                    &TKvFormSkinRes::SetCustomPicture)
            .Default("")
            .Integer("HitTestWidth", &TKvFormSkinRes::HitTestWidth,
                     &TKvFormSkinRes::SetHitTestWidth)
            .Integer("TitleHeight", &TKvFormSkinRes::TitleHeight, &TKvFormSkinRes::SetTitleHeight)
            .Color("Color", &TKvFormSkinRes::Color, &TKvFormSkinRes::SetColor)
            .Color("TitlerColor", &TKvFormSkinRes::TitlerColor, &TKvFormSkinRes::SetTitlerColor)
            .Enumeration<TVaDiroStyle>("Style", &TKvFormSkinRes::Style, &TKvFormSkinRes::SetStyle,
                                       {"ssColor", "ssPicture"})
            .Integer("FramWidth", &TKvFormSkinRes::FramWidth, &TKvFormSkinRes::SetFramWidth)
            .Integer("DefaultSkinOrder", &TKvFormSkinRes::DefaultSkinOrder,
                     &TKvFormSkinRes::SetDefaultSkinOrder)
            .Integer("GradientHeight", &TKvFormSkinRes::GradientHeight,
                     &TKvFormSkinRes::SetGradientHeight)
            .Boolean("ActiveGradient", &TKvFormSkinRes::ActiveGradient,
                     &TKvFormSkinRes::SetActiveGradient)
            .Boolean("DoubleFrame", &TKvFormSkinRes::DoubleFrame, &TKvFormSkinRes::SetDoubleFrame)
            .Enumeration<TKvFillStyle>("FillStyle", &TKvFormSkinRes::FillStyle,
                                       &TKvFormSkinRes::SetFillStyle,
                                       {"mfsBlur", "mfsTile", "mfsStretch", "mfs9Block"})
            .Boolean("RoundWindow", &TKvFormSkinRes::RoundWindow, &TKvFormSkinRes::SetRoundWindow)
            .Boolean("FlatFrame", &TKvFormSkinRes::FlatFrame, &TKvFormSkinRes::SetFlatFrame)
            .Component<TKvFormLayerBorder>("ImageBorder", &TKvFormSkinRes::ImageBorder,
                                           &TKvFormSkinRes::SetImageBorder);
        // About is registered with Stored(false), so it is not written to the stream.
        RegisterClass<TVaDiroRes, vcl::TComponent>("TVaDiroRes")
            .Object<TKvFormSkinRes>("Form", &TVaDiroRes::Form)
            .Enumeration<TKvAboutInfo>("About", &TVaDiroRes::About, &TVaDiroRes::SetAbout,
                                       {"aiVaDiroComponent"})
            .Stored(false)
            .Boolean("UseSkinFile", &TVaDiroRes::UseSkinFile, &TVaDiroRes::SetUseSkinFile);
        return true;
    }();
    (void)done;
}

TVaDiroRes::TVaDiroRes(vcl::TComponent* AOwner)
    : TComponent(AOwner), FForm(std::make_unique<TKvFormSkinRes>(this)),
      FXml(std::make_unique<pugi::xml_document>()) {
    RegisterVaDiroResClasses();
    SetInstallFolder(ExecutableFolder());
    // Loads before any streamed properties are set; Loaded later decides again, from UseSkinFile.
    LoadConfig();
}

TVaDiroRes::~TVaDiroRes() = default;

void TVaDiroRes::SetInstallFolder(const std::string& Value) {
    FInstallFolder = Value;
    // For example, /opt/app gives /opt/app/Skin/Config.xml. An empty folder gives an empty name,
    // which means there is no installation file.
    FXmlFileName = Value.empty()
                       ? std::string()
                       : (fs::path(Value) / kSkinFolder / kConfigName).lexically_normal().string();
}

std::string TVaDiroRes::UserXmlFileName() const {
    const std::string config = UserConfigFolder();
    if (config.empty()) return {};
    // For example, with HOME=/home/u and no XDG_CONFIG_HOME, this gives
    // /home/u/.config/VaDiro/Skin/Config.xml.
    return (fs::path(config) / kUserFolder / kSkinFolder / kConfigName).string();
}

std::string TVaDiroRes::ConfigFileName() const {
    // The installation's file is preferred when its folder, or that folder's nearest existing
    // parent, can be written. Otherwise the user's file is used, and the installation's name again
    // when there is no user folder.
    if (!FXmlFileName.empty() && CanWriteFolder(fs::path(FXmlFileName).parent_path()))
        return FXmlFileName;
    const std::string user = UserXmlFileName();
    return user.empty() ? FXmlFileName : user;
}

std::string TVaDiroRes::LoadFileName() const {
    // Until the user's file is first written, the file that came with the installation
    // holds the settings.
    const std::string name = ConfigFileName();
    std::error_code ec;
    // For example, with a read-only installation and no user file saved yet, the installation's
    // Config.xml is read. An error from exists counts as not existing.
    if (name != FXmlFileName && !fs::exists(name, ec)) return FXmlFileName;
    return name;
}

void TVaDiroRes::Loaded() {
    TComponent::Loaded();
    // After streaming, a true UseSkinFile lets the file override the streamed values; false writes
    // the streamed values to the file.
    if (FUseSkinFile)
        LoadConfig();
    else
        SaveConfig();
}

void TVaDiroRes::Load() {
    LoadConfig();
}

bool TVaDiroRes::Save() {
    // False when no file name is known, the folder cannot be made, or the replace fails.
    return SaveConfig();
}

void TVaDiroRes::Apply() {
    // At design time, changes go to the file instead of being sent to forms.
    if (ComponentState().Contains(vcl::TComponentStateFlag::csDesigning)) {
        SaveConfig();
        return;
    }
    // Messages run between the sends: forms may come and go, and this component with them.
    // The walk uses nothing of it, and skips the forms that left the registry meanwhile.
    const auto walk = TKvFormSkinHelperObj()->Snapshot();
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        // Messages are processed before each send; an entry whose form registry link expired, or
        // that has no form, is skipped.
        if (vcl::Application) vcl::Application->ProcessMessages();
        const auto entry = it->lock();
        if (!entry || !entry->Form) continue;
        win::SendMessage(entry->Form->Handle(), MM_SKINRESCHANGED, 0, 0);
    }
}

void TVaDiroRes::ApplyDefault() {
    if (ComponentState().Contains(vcl::TComponentStateFlag::csDesigning)) return;
    TKvFormSkinRes& f = *FForm;
    // The update brackets the setters and the reset of gHSB, so that Changed runs once and the
    // forms already see gHSB reset.
    f.BeginUpdate();
    f.SetStyle(TVaDiroStyle::ssColor);
    f.SetDefaultSkinOrder(0);
    f.SetCustomPicture("");
    f.SetHitTestWidth(5);
    f.SetTitleHeight(27);
    f.SetGradientHeight(168);
    f.SetTitlerColor(16761926);
    f.SetColor(15920353);
    f.SetFramWidth(2);
    gHSB = THSBRec{};
    f.EndUpdate();
}

std::vector<std::string> TVaDiroRes::LoadConfig() {
    std::vector<std::string> errors;
    std::string text;
    const TReadResult read = ReadConfigFile(LoadFileName(), text, errors);
    // The view points into text, which lives until FinishLoad returns.
    const std::string_view view(text);
    // Only a file read in full is parsed; a missing or failed read goes straight to the default
    // picture, with any read error in the list.
    return FinishLoad(read == TReadResult::rrRead ? &view : nullptr, std::move(errors));
}

std::vector<std::string> TVaDiroRes::FinishLoad(const std::string_view* Text,
                                                std::vector<std::string> Errors) {
    // False when there is no text, or when the text is too large, malformed, or lacks the
    // Config/Custom/Form path.
    const bool usable = Text && ReadConfigText(*Text, Errors);
    // Taking the default picture applies it, which lets messages run.
    vcl::TComponentRef<TVaDiroRes> self(this);
    if (!usable) TakeDefaultPicture();
    // Errors are reported only when this component survived; the list is returned either way.
    if (self) ReportLoadErrors(Errors);
    return Errors;
}

void TVaDiroRes::ReportLoadErrors(const std::vector<std::string>& Errors) {
    // Replaces the previous load's list, even when no handler is set.
    FLoadErrors = Errors;
    vcl::TComponentRef<TVaDiroRes> self(this);
    for (const std::string& e : Errors) {
        // Stops once a handler has destroyed the component or cleared OnLoadError; each call runs
        // on a copy of the handler.
        if (!self || !OnLoadError) return;
        const TKvConfigErrorEvent handler = OnLoadError;
        handler(this, e);
    }
}

void TVaDiroRes::TakeDefaultPicture() {
    TKvFormSkinRes& f = *FForm;
    // Without a default picture the custom picture stays as it was, yet EndUpdate still calls
    // Changed when no other update is open.
    f.BeginUpdate();
    if (const auto picture = DefaultPicture(FInstallFolder)) {
        f.SetCustomPictureName(std::string(kDefaultPicture));
        f.SetCustomPicture(picture->string());
    }
    f.EndUpdate();
}

bool TVaDiroRes::ReadConfigText(std::string_view Text, std::vector<std::string>& Errors) {
    pugi::xml_document& doc = *FXml;
    doc.reset();
    // Checked here as well because KvParseConfigText passes text without ReadConfigFile; a file
    // that grew while being read also ends here.
    if (Text.size() > kMaxConfigFileSize) {
        Errors.push_back("the settings file is larger than " + std::to_string(kMaxConfigFileSize) +
                         " bytes; not read");
        return false;
    }
    const pugi::xml_parse_result parsed =
        doc.load_buffer(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        Errors.push_back(std::string("the settings file is not well-formed XML (") +
                         parsed.description() + " at byte " + std::to_string(parsed.offset) + ")");
        doc.reset();
        return false;
    }
    pugi::xml_node form = doc.document_element();
    // Each step takes the first match in any letter case, anywhere below the previous node, and
    // the root element's own name is never tested. The saved <VaDiroRes><Config><Custom><Form>
    // passes, while a file whose root is <Config> fails, since Config is searched for below it.
    for (std::string_view name : {"Config", "Custom", "Form"}) {
        form = form ? FindBelow(form, name) : pugi::xml_node();
        if (!form) {
            Errors.push_back("element " + std::string(name) + " not found");
            doc.reset();
            return false;
        }
    }

    // The text of the first element of that name below Form; nothing when there is none.
    auto textOf = [&](std::string_view Name) -> std::optional<std::string_view> {
        // The returned views point into the document, which is reset only after every value has
        // been read.
        const pugi::xml_node n = FindBelow(form, Name);
        if (!n) {
            Errors.push_back(std::string(Name) + ": element missing");
            return std::nullopt;
        }
        // An element without text gives an empty view, which ParseInteger reports as not a whole
        // number.
        return std::string_view(n.text().get());
    };
    // An integer within Min..Max, or nothing.
    auto integer = [&](std::string_view Name, int Min, int Max) -> std::optional<int> {
        const auto text = textOf(Name);
        if (!text) return std::nullopt;
        const auto value = ParseInteger(*text, Name, Errors);
        // A rejected value leaves the old setting. For example, a TitleHeight of 5000 gives
        // "TitleHeight: 5000 is outside 0..4096".
        if (value && (*value < Min || *value > Max)) {
            Errors.push_back(std::string(Name) + ": " + std::to_string(*value) + " is outside " +
                             RangeText(Min, Max));
            return std::nullopt;
        }
        return value;
    };
    // Recolouring numbers beyond their range count as its end.
    auto recolouring = [&](std::string_view Name, int Limit, int32_t& Field) {
        const auto text = textOf(Name);
        if (!text) return;
        const auto value = ParseInteger(*text, Name, Errors);
        if (!value) return;
        // Unlike integer, an out-of-range value is still stored, clamped to the nearer end, with a
        // message. These fields are written to gHSB directly, without Changed.
        Field = std::clamp(*value, -Limit, Limit);
        if (Field != *value)
            Errors.push_back(std::string(Name) + ": " + std::to_string(*value) + " is outside " +
                             RangeText(-Limit, Limit) + ", taken as " + std::to_string(Field));
    };
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr int kIntMax = std::numeric_limits<int>::max();

    TKvFormSkinRes& f = *FForm;
    {
        TLockGuard lock(f);
        // Style accepts only 0 and 1, the two values of TVaDiroStyle.
        if (auto v = integer("Style", 0, 1)) f.SetStyle(TVaDiroStyle(*v));
        if (auto v = integer("DefaultSkinOrder", kIntMin, kIntMax)) f.SetDefaultSkinOrder(*v);
        const auto formBg = textOf("FormBg");
        // A missing FormBg still calls ReadPicture, which then takes the default picture.
        ReadPicture(formBg.value_or(std::string_view()), formBg.has_value(), Errors);
        if (auto v = integer("GradientHeight", 0, kMaxPixels)) f.SetGradientHeight(*v);
        if (auto v = integer("HitTestWidth", 0, kMaxPixels)) f.SetHitTestWidth(*v);
        if (auto v = integer("TitleHeight", 0, kMaxPixels)) f.SetTitleHeight(*v);
        // Colours accept any int, unlike the pixel sizes, which are bounded by kMaxPixels.
        if (auto v = integer("TitlerColor", kIntMin, kIntMax)) f.SetTitlerColor(*v);
        if (auto v = integer("Color", kIntMin, kIntMax)) f.SetColor(*v);
        if (auto v = integer("FramWidth", 0, kMaxPixels)) f.SetFramWidth(*v);
        recolouring("HSB_H", kHSBMaxHue, gHSB.H);
        recolouring("HSB_S", kHSBMaxPercent, gHSB.S);
        recolouring("HSB_B", kHSBMaxPercent, gHSB.B);
    }
    // Returns true even when single values were rejected; only a missing or malformed structure
    // counts as unusable.
    doc.reset();
    return true;
}

void TVaDiroRes::ReadPicture(std::string_view FormBg, bool Present,
                             std::vector<std::string>& Errors) {
    TKvFormSkinRes& f = *FForm;
    const std::string_view name = TrimXmlSpace(FormBg);
    // Without an installation folder there is neither a Custom folder nor a default picture, so
    // the picture settings stay unchanged.
    if (Present && !name.empty() && !FInstallFolder.empty()) {
        const fs::path folder = fs::path(FInstallFolder) / kSkinFolder / kCustomFolder;
        const fs::path rel(name);
        // Only a picture inside the Custom folder is opened: no absolute path, no step up,
        // no link that leads out of it.
        const bool climbs =
            std::any_of(rel.begin(), rel.end(), [](const fs::path& p) { return p == ".."; });
        fs::path real;
        // For example, "/etc/x.jpg" is absolute and "a/../../x.jpg" climbs; a name with a NUL byte
        // is refused as well.
        if (rel.is_absolute() || climbs || name.find('\0') != std::string_view::npos) {
            Errors.push_back("FormBg: " + Quoted(name) +
                             " is not a picture of the Custom folder; ignored");
        } else if (IsRegularFile(folder / rel)) {
            // A link inside Custom that points elsewhere is refused here.
            if (RealPathInside(folder / rel, folder, real)) {
                // The trimmed name is kept for saving, and the resolved path becomes
                // CustomPicture.
                f.SetCustomPictureName(std::string(name));
                f.SetCustomPicture(real.string());
                return;
            }
            Errors.push_back("FormBg: " + Quoted(name) +
                             " leads out of the Custom folder; ignored");
        }
    }
    // Reached also after a name was refused, so a bad FormBg still leaves a picture.
    if (const auto picture = DefaultPicture(FInstallFolder)) {
        f.SetCustomPictureName(std::string(kDefaultPicture));
        f.SetCustomPicture(picture->string());
    }
}

bool TVaDiroRes::SaveConfig() {
    pugi::xml_document& doc = *FXml;
    // The document is shared with reading, and it is emptied before and after use.
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    // Writes the same element path that ReadConfigText searches for.
    pugi::xml_node form = doc.append_child("VaDiroRes")
                              .append_child("Config")
                              .append_child("Custom")
                              .append_child("Form");
    auto add = [&](const char* Name, const std::string& Text) {
        form.append_child(Name).text().set(Text.c_str());
    };
    const TKvFormSkinRes& f = *FForm;
    // Style is saved as its number, which the reading checks against 0..1.
    add("Style", std::to_string(int(f.Style())));
    // The name is saved, not the resolved path. A saved default picture is therefore read back as
    // a name in Custom, and falls back to the default picture again unless Custom holds a file of
    // that name.
    add("FormBg", f.CustomPictureName());
    add("DefaultSkinOrder", std::to_string(f.DefaultSkinOrder()));
    add("HitTestWidth", std::to_string(f.HitTestWidth()));
    add("GradientHeight", std::to_string(f.GradientHeight()));
    add("TitleHeight", std::to_string(f.TitleHeight()));
    add("TitlerColor", std::to_string(f.TitlerColor()));
    add("Color", std::to_string(f.Color()));
    add("FramWidth", std::to_string(f.FramWidth()));
    add("HSB_H", std::to_string(gHSB.H));
    add("HSB_S", std::to_string(gHSB.S));
    add("HSB_B", std::to_string(gHSB.B));
    TStringWriter out;
    // Indented by two spaces and encoded as UTF-8.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    doc.reset();

    const std::string name = ConfigFileName();
    if (name.empty()) return false;
    const fs::path path(name);
    std::error_code ec;
    // Makes Skin, and VaDiro for the user's file, when they are missing; an existing folder is not
    // an error.
    fs::create_directories(path.parent_path(), ec);
    if (ec) return false;
    return ReplaceFile(path, out.Text);
}

// --- For tests and the fuzz target ---

std::vector<std::string> KvParseConfigText(TVaDiroRes& Res, std::string_view Text) {
    // Text given directly goes through the same steps as a read file, including the default
    // picture fallback and OnLoadError.
    return Res.FinishLoad(&Text, {});
}

void SetKvConfigBeforeRenameHook(std::function<void(const std::string& TempFileName)> Hook) {
    // Kept for every later ReplaceFile call; an empty function turns the hook off.
    BeforeRenameHook() = std::move(Hook);
}

} // namespace vadiro
