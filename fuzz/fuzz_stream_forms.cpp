// Streams arbitrary bytes, as a binary form (starting "TPF0") or as the text form, into the
// library's real registered classes: forms and controls with their fonts and constraints,
// image lists and data modules, and, through a sample control that publishes them, the skin
// objects (captions with their glow, state strips, pens, brushes, offsets). Whatever reads
// is written out again, then shown on a headless desktop, resized and painted. A read must
// either succeed or throw a filer error; nothing may crash, hang or allocate without bound.
#include "controls/uKvCustomButton.h"
#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroColorButton.h"
#include "controls/uVaDiroCornerButton.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroRadioBox.h"
#include "controls/uVaDiroSwitchButton.h"
#include "core/uKvComm.h"
#include "core/uVaDiroGraphics.h"
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroMenu.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "fuzz/StreamHarness.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/PaintBox32.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/HeadlessBackend.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroPng.h"
#include "resources/uVaDiroResDM.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace vcl;

// A windowed control that publishes each skin object no library component publishes yet, and
// paints with all of them the way the skinned controls will.
class TSkinSample : public TCustomControl {
public:
    explicit TSkinSample(TComponent* AOwner) : TCustomControl(AOwner) {}

    vadiro::TKvCaption* SkinCaption() { return &FSkinCaption; }
    vadiro::TPngPictures* Strip() { return &FStrip; }
    vadiro::TPngPicturesEx* StripEx() { return &FStripEx; }
    vadiro::TKvPen* Outline() { return &FOutline; }
    vadiro::TKvBrush* Fill() { return &FFill; }
    vadiro::TKvOffset* Shift() { return &FShift; }
    TPen* LinePen() { return &FLinePen; }
    TBrush* Back() { return &FBack; }
    const std::string& PathData() const { return FPathData; }
    void SetPathData(const std::string& Value) { FPathData = Value; }

protected:
    void Paint() override {
        TCanvas& c = *Canvas();
        const TRect client = ClientRect();
        c.SetBrush(&FBack);
        c.SetPen(&FLinePen);
        c.Rectangle(client);
        c.MoveTo(client.Left, client.Top);
        c.LineTo(client.Right + FShift.X(), client.Bottom + FShift.Y());
        // The strip's frames, one per state, side by side.
        gfx::TBitmap32 frame;
        int x = 0;
        for (vadiro::TPngPictures* strip : {&FStrip, static_cast<vadiro::TPngPictures*>(&FStripEx)})
            for (int index : {strip->Normal(), strip->Hot(), strip->Pressed(), strip->Disable()})
                if (strip->GetImageByIndex(index, &frame)) {
                    c.Draw(x, 0, frame);
                    x += strip->GetSingleWidth();
                }
        // The caption with its glow.
        if (FSkinCaption.Visible()) {
            c.SetFont(FSkinCaption.Font());
            TRect r = client;
            r.Left += FSkinCaption.OffsetX();
            r.Top += FSkinCaption.OffsetY();
            const vadiro::TKvLightClass* light = FSkinCaption.Light();
            if (light->Active())
                vadiro::DrawEffectText(c, r, FSkinCaption.Text(),
                                       gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE, 0,
                                       light->Color(), light->BlurRadius(), true);
            DrawText(c, FSkinCaption.Text(), r,
                     gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
        }
        // The path, with the pen and brush, on an image no larger than the desktop.
        if (!FPathData.empty()) {
            gfx::TBitmap32 image;
            image.SetSize(std::clamp(client.Width(), 0, 2048),
                          std::clamp(client.Height(), 0, 2048));
            vadiro::TKvSVGPathRenderer renderer(image);
            renderer.SetFillColor(FFill.Color());
            renderer.SetStrokeColor(FOutline.Color());
            renderer.SetStrokeWidth(FOutline.Visible() ? FOutline.Width() : 0);
            vadiro::TKvSVGPathColors colors;
            if (FFill.Visible()) colors.Include(vadiro::TKvSVGPathColor::pcFill);
            if (FOutline.Visible()) colors.Include(vadiro::TKvSVGPathColor::pcStroke);
            renderer.SetColors(colors);
            try {
                renderer.SetPath(FPathData);
            } catch (const std::exception&) {
                // Bad path data is refused with an error; what was drawn before it stays.
            }
            c.Draw(0, 0, image);
        }
    }

private:
    vadiro::TKvCaption FSkinCaption;
    vadiro::TPngPictures FStrip;
    vadiro::TPngPicturesEx FStripEx;
    vadiro::TKvPen FOutline;
    vadiro::TKvBrush FFill;
    vadiro::TKvOffset FShift;
    TPen FLinePen;
    TBrush FBack;
    std::string FPathData;
};

void RegisterEverything() {
    RegisterGraphicsClasses();
    RegisterControlClasses();
    RegisterFormClasses();
    vadiro::RegisterVaDiroIntfClasses();
    vadiro::RegisterVaDiroGraphicsClasses();
    vadiro::RegisterVaDiroImageListClasses();
    vadiro::RegisterVaDiroResDMClasses();
    // The skinned form with its settings and shadow border, title-bar controls, the menu skin.
    vadiro::RegisterVaDiroFormClasses();
    vadiro::RegisterNCCtrlBaseClasses();
    vadiro::RegisterVaDiroMenuClasses();
    // The skinned controls.
    vadiro::RegisterVaDiroPanelClasses();
    vadiro::RegisterVaDiroLabelClasses();
    vadiro::RegisterVaDiroCheckBoxClasses();
    vadiro::RegisterVaDiroRadioBoxClasses();
    vadiro::RegisterVaDiroSwitchButtonClasses();
    vadiro::RegisterCustomButtonClasses();
    vadiro::RegisterButtonClasses();
    vadiro::RegisterColorButtonClasses();
    vadiro::RegisterCornerButtonClasses();
    // The paint box and the PNG component register themselves when first constructed.
    delete new TCustomPaintBox32(nullptr);
    delete new vadiro::TVaDiroPng(nullptr);
    RegisterClass<TSkinSample, TCustomControl>("TSkinSample")
        .Object<vadiro::TKvCaption>("SkinCaption", &TSkinSample::SkinCaption)
        .Object<vadiro::TPngPictures>("Strip", &TSkinSample::Strip)
        .Object<vadiro::TPngPicturesEx>("StripEx", &TSkinSample::StripEx)
        .Object<vadiro::TKvPen>("Outline", &TSkinSample::Outline)
        .Object<vadiro::TKvBrush>("Fill", &TSkinSample::Fill)
        .Object<vadiro::TKvOffset>("Shift", &TSkinSample::Shift)
        .Object<TPen>("LinePen", &TSkinSample::LinePen)
        .Object<TBrush>("Back", &TSkinSample::Back)
        .String("PathData", &TSkinSample::PathData, &TSkinSample::SetPathData)
        .Default("");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    win::testing::ResetDesktop();
    RegisterEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzstream::RunOne(data, size, {});
}
