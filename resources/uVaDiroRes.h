// The skin settings of an application's forms, kept in an XML file beside the executable, and
// the process-wide form style that the library's own message boxes take over.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/vcl/Classes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pugi {
class xml_document;
}

namespace vadiro {

class TKvFormLayerBorder;
class TVaDiroRes;

// One set of form-style settings: colours or background picture, title and frame sizes. A
// change of a notifying setting runs the change step: the owner's Apply, then OnChanged.
class TKvFormSkinRes : public vcl::TPersistent {
public:
    // AOwner is the settings component that owns the set, or null for a free-standing set
    // (gKvFormStyle).
    explicit TKvFormSkinRes(TVaDiroRes* AOwner);
    ~TKvFormSkinRes() override;
    TKvFormSkinRes(const TKvFormSkinRes&) = delete;
    TKvFormSkinRes& operator=(const TKvFormSkinRes&) = delete;

    // Changes inside BeginUpdate/EndUpdate run the change step once, when the outermost
    // EndUpdate closes the update (even when nothing changed).
    void BeginUpdate();
    void EndUpdate();
    // While locked no change step runs; unlocking runs none either.
    void Lock();
    void UnLock();

    // The background picture: a resource identifier or a picture file.
    const TKvResID& CustomPicture() const { return FCustomPicture; }
    void SetCustomPicture(const TKvResID& Value);
    // Width of the sizing band at the form's edges.
    int HitTestWidth() const { return FHitTestWidth; }
    void SetHitTestWidth(int Value);
    int TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int Value);
    // The body colour.
    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor Value);
    // The title bar colour.
    gfx::TColor TitlerColor() const { return FTitlerColor; }
    void SetTitlerColor(gfx::TColor Value);
    TVaDiroStyle Style() const { return FStyle; }
    void SetStyle(TVaDiroStyle Value);
    // The frame width; negative values are ignored.
    int FramWidth() const { return FFramWidth; }
    void SetFramWidth(int Value);
    // The file name of the background picture as the settings file stores it. Only stored.
    const std::string& CustomPictureName() const { return FCustomPictureName; }
    void SetCustomPictureName(const std::string& Value) { FCustomPictureName = Value; }
    // The predefined scheme the user chose, kept for the application.
    int DefaultSkinOrder() const { return FDefaultSkinOrder; }
    void SetDefaultSkinOrder(int Value);
    // Height of the gradient from the title colour into the body colour.
    int GradientHeight() const { return FGradientHeight; }
    void SetGradientHeight(int Value);

    // The shadow border to use; null once that border is destroyed. Only stored.
    TKvFormLayerBorder* ImageBorder() const;
    void SetImageBorder(TKvFormLayerBorder* Value);

    // These only store the value.
    bool ActiveGradient() const { return FActiveGradient; }
    void SetActiveGradient(bool Value) { FActiveGradient = Value; }
    bool DoubleFrame() const { return FDoubleFrame; }
    void SetDoubleFrame(bool Value) { FDoubleFrame = Value; }
    TKvFillStyle FillStyle() const { return FFillStyle; }
    void SetFillStyle(TKvFillStyle Value) { FFillStyle = Value; }
    bool RoundWindow() const { return FRoundWindow; }
    void SetRoundWindow(bool Value) { FRoundWindow = Value; }
    bool FlatFrame() const { return FFlatFrame; }
    void SetFlatFrame(bool Value) { FFlatFrame = Value; }

    vcl::TPersistent* GetOwner() const override;

    vcl::TNotifyEvent OnChanged;

private:
    // The change step.
    void Changed();

    TKvResID FCustomPicture;
    int FHitTestWidth = 5;
    int FTitleHeight = 27;
    gfx::TColor FColor = 15920353;
    gfx::TColor FTitlerColor = 16761926;
    TVaDiroStyle FStyle = TVaDiroStyle::ssColor;
    int FFramWidth = 2;
    int FUpdateCount = 0;
    std::string FCustomPictureName;
    int FDefaultSkinOrder = 0;
    int FGradientHeight = 168;
    TVaDiroRes* FOwner;
    bool FLocked = false;
    // Reads as null once the border is destroyed.
    vcl::TComponentRef<TKvFormLayerBorder> FImageBorder;
    bool FActiveGradient = true;
    bool FDoubleFrame = true;
    TKvFillStyle FFillStyle = TKvFillStyle::mfsBlur;
    bool FRoundWindow = true;
    bool FFlatFrame = false;
};

// Reports one thing that was wrong with the settings file; the setting it concerns keeps its
// value.
using TKvConfigErrorEvent = std::function<void(vcl::TObject* Sender, const std::string& Message)>;

// The skin settings component: holds the form style of the application's skinned forms, reads
// and writes it in the settings file "Skin/Config.xml" under the installation folder, and
// passes a change on to every skinned form.
//
// The installation folder is the folder of the running executable. Where it cannot be written,
// the settings file lives in the user's configuration folder instead
// ($XDG_CONFIG_HOME/VaDiro/Skin/Config.xml, or ~/.config/VaDiro/...). Background pictures are
// always taken from "Skin/Custom/" and "Skin/Default/" under the installation folder, and
// from nowhere else.
class TVaDiroRes : public vcl::TComponent {
public:
    // Loads the settings file (LoadConfig).
    explicit TVaDiroRes(vcl::TComponent* AOwner);
    ~TVaDiroRes() override;

    // The style set, owned by the component.
    TKvFormSkinRes* Form() const { return FForm.get(); }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo Value) { FAboutInfo = Value; }
    // True: after being read from a form file the component reads the settings file (the file
    // wins over the stored values); false: it writes the stored values into the file.
    bool UseSkinFile() const { return FUseSkinFile; }
    void SetUseSkinFile(bool Value) { FUseSkinFile = Value; }

    // The folder that holds "Skin/"; the executable's folder unless set. Setting it reads
    // nothing: call Load for that.
    const std::string& InstallFolder() const { return FInstallFolder; }
    void SetInstallFolder(const std::string& Value);
    // The settings file under the installation folder.
    const std::string& XmlFileName() const { return FXmlFileName; }
    // The settings file in the user's configuration folder; empty when the environment names
    // no such folder.
    std::string UserXmlFileName() const;
    // The settings file loads and saves use: XmlFileName, or UserXmlFileName when the
    // installation folder cannot be written.
    std::string ConfigFileName() const;

    // LoadConfig.
    void Load();
    // SaveConfig; true when the file was written.
    bool Save();
    // Passes the settings on: at run time sends MM_SKINRESCHANGED to every registered skinned
    // form, from the last registered to the first, letting pending messages run before each;
    // at design time writes the settings file instead.
    void Apply();
    // At run time: the initial settings and no recolouring, applied once.
    void ApplyDefault();

    // Reads the settings file into the style set and gHSB without running the change step.
    // A setting whose element is missing or unreadable keeps its value; everything readable
    // is still taken. Values are whole decimal numbers; sizes are taken within 0..4096, the
    // recolouring numbers are clamped to their ranges. Without a usable file the default
    // background picture is taken up and the change step runs. Never throws for a bad file: what
    // was wrong is returned (in file order), kept in LoadErrors, and reported through OnLoadError.
    std::vector<std::string> LoadConfig();
    // Writes the settings file: into a temporary file in the same folder, flushed to disk,
    // then renamed over the old file, so that a failure at any point leaves the old file
    // whole. False when it could not be written.
    bool SaveConfig();
    // What was wrong with the settings file at the last load; empty when nothing was.
    const std::vector<std::string>& LoadErrors() const { return FLoadErrors; }

    TKvConfigErrorEvent OnLoadError;

protected:
    void Loaded() override;

private:
    friend std::vector<std::string> KvParseConfigText(TVaDiroRes&, std::string_view);
    // The end of a load: the settings of Text (null when there is no usable file), else the
    // default picture; then the errors reported.
    std::vector<std::string> FinishLoad(const std::string_view* Text,
                                        std::vector<std::string> Errors);
    // Takes the settings of the file text; false when it holds no settings at all.
    bool ReadConfigText(std::string_view Text, std::vector<std::string>& Errors);
    // The background picture named by FormBg, or the default picture.
    void ReadPicture(std::string_view FormBg, bool Present, std::vector<std::string>& Errors);
    // Inside one update: the default picture when there is one.
    void TakeDefaultPicture();
    void ReportLoadErrors(const std::vector<std::string>& Errors);
    // The file LoadConfig reads.
    std::string LoadFileName() const;

    std::unique_ptr<TKvFormSkinRes> FForm;
    std::unique_ptr<pugi::xml_document> FXml;
    std::string FXmlFileName;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    bool FUseSkinFile = true;
    std::string FInstallFolder;
    std::vector<std::string> FLoadErrors;
};

// The form style of the application's main skinned form, which the library's own message boxes
// take over. Lives for the whole process; GUI thread only.
extern TKvFormSkinRes* gKvFormStyle;

// The largest settings file read; larger ones are refused unread.
inline constexpr size_t kMaxConfigFileSize = size_t(1) << 20;

// Registers TVaDiroRes and TKvFormSkinRes with the component streaming.
void RegisterVaDiroResClasses();

// --- For tests and the fuzz target ---

// LoadConfig on settings file text held in memory: the same checks and the same outcome as a
// file of that content.
std::vector<std::string> KvParseConfigText(TVaDiroRes& Res, std::string_view Text);
// Runs between writing the temporary settings file and renaming it over the old one; a throw
// stands for a save broken off at that point. Null: nothing runs.
void SetKvConfigBeforeRenameHook(std::function<void(const std::string& TempFileName)> Hook);

} // namespace vadiro
