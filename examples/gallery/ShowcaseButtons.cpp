/*
 * Builds the buttons corner of the gallery onto Parent in rows at Y, Y + 36, Y + 72 and Y + 112,
 * with a link at Y + 146. The rows hold standard, colour, corner and tool buttons, the last row
 * ending with an animated button and an image button. Every button except the link goes through
 * Place, which creates it as TStateShown so that a hot or pressed look can be forced by setting
 * the inherited mouse flags and repainting. The animated button's frame strip is drawn only when
 * the resource manager lacks kPulseStrip, so later calls reuse it. Focus is handed to the fifth
 * colour button last, once every control exists.
 */
#include "examples/gallery/ShowcaseButtons.h"

#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroColorButton.h"
#include "controls/uVaDiroCornerButton.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "resources/uVaDiroResManager.h"

#include <string>

namespace gallery {

namespace {

using namespace vadiro;

// A button shown in a state the mouse would give it, until the mouse says otherwise.
template <class B> class TStateShown : public B {
public:
    using B::B;
    // Sets the inherited mouse-over flag directly, with no mouse message, then repaints so the
    // next paint draws the hot face.
    void ShowHot() {
        this->FMouseIn = true;
        this->Invalidate();
    }
    // The same for the mouse-down flag, giving the pressed face.
    void ShowPressed() {
        this->FMouseDown = true;
        this->Invalidate();
    }
};

// The look Place gives a new button; Disabled goes through SetEnabled rather than a mouse flag.
enum class TShow { Normal, Hot, Pressed, Disabled };

// The frames of the animated button, made by the showcase.
const char* const kPulseStrip = "GalleryPulse";

// Creates the button as TStateShown<B> but returns it as B*, so callers see only the base class.
// Parent is passed both to the constructor and to SetParent.
template <class B>
B* Place(vcl::TWinControl* Parent, int X, int Y, int W, int H, const std::string& Caption,
         TShow Show = TShow::Normal) {
    auto* b = new TStateShown<B>(Parent);
    b->SetParent(Parent);
    b->SetBounds(X, Y, W, H);
    b->SetCaption(Caption);
    // Normal needs no step, so the button is left as constructed.
    switch (Show) {
    case TShow::Hot:
        b->ShowHot();
        break;
    case TShow::Pressed:
        b->ShowPressed();
        break;
    case TShow::Disabled:
        b->SetEnabled(false);
        break;
    case TShow::Normal:
        break;
    }
    return b;
}

// The item is constructed with the menu as its owner and appended to the menu's top-level items,
// so items appear in call order.
void NewItem(vcl::TPopupMenu* Menu, const std::string& Caption) {
    auto* item = new vcl::TMenuItem(Menu);
    item->SetCaption(Caption);
    Menu->Items()->Add(item);
}

} // namespace

void AddButtonsShowcase(vcl::TWinControl* Parent, int X, int Y) {
    // Standard buttons.
    const struct {
        const char* Caption;
        TShow Show;
    } states[] = {{"Normal", TShow::Normal},
                  {"Hot", TShow::Hot},
                  {"Pressed", TShow::Pressed},
                  {"Disabled", TShow::Disabled}};
    // Each button steps x by 80, its 74-pixel width plus a 6-pixel gap; after the four states,
    // Default sits at X + 320 and More at X + 400.
    int x = X;
    for (const auto& s : states) {
        Place<TVaDiroButton>(Parent, x, Y, 74, 27, s.Caption, s.Show);
        x += 80;
    }
    auto* def = Place<TVaDiroButton>(Parent, x, Y, 74, 27, "Default");
    def->SetDefault(true);
    x += 80;
    auto* menu = new vcl::TPopupMenu(Parent);
    NewItem(menu, "Open");
    NewItem(menu, "Save as...");
    auto* drop = Place<TVaDiroButton>(Parent, x, Y, 76, 27, "More");
    drop->SetDropdownMenu(menu);

    // Colour buttons, rounded, in one blue; the fifth has the focus and shows its frame.
    x = X;
    const int colourY = Y + 36;
    // Captures x by reference and advances it by 80, so each call places the next button to the
    // right of the last.
    auto colour = [&](const std::string& Caption, TShow Show) {
        auto* b = Place<TVaDiroColorButton>(Parent, x, colourY, 74, 28, Caption, Show);
        b->SetRoundFrame(true);
        b->SetRoundSize(5);
        b->SetNormalColor(0x00C8843A);
        b->SetHotColor(0x00DC9A50);
        b->SetPressedColor(0x00A0662A);
        x += 80;
        return b;
    };
    for (const auto& s : states)
        colour(s.Caption, s.Show);
    // The fifth colour button, at X + 320; it is the control given the focus at the end of this
    // function.
    auto* focused = colour("Focused", TShow::Normal);
    focused->SetShowFocusFrame(true);
    auto* glyph = Place<TVaDiroColorButton>(Parent, x, colourY, 76, 28, "Find");
    glyph->SetRoundFrame(true);
    glyph->SetRoundSize(5);
    glyph->SetNormalColor(0x00509A3C); // green
    glyph->SetHotColor(0x0060B048);
    glyph->SetPressedColor(0x00407A30);
    glyph->SetImage("VaDiroSearch_icon");
    // The glyph sits 8 pixels in from the left, and the caption is shifted 10 pixels right to
    // clear it.
    glyph->ImageOffset()->SetX(8);
    glyph->ImageOffset()->SetY(7);
    glyph->CaptionOffset()->SetX(10);

    // Corner buttons: outlined, filling on hover and press; one with two rounded corners and
    // a thicker border.
    x = X;
    const int cornerY = Y + 72;
    for (const auto& s : states) {
        Place<TVaDiroCornerButton>(Parent, x, cornerY, 74, 28, s.Caption, s.Show);
        x += 80;
    }
    auto* tab = Place<TVaDiroCornerButton>(Parent, x, cornerY, 74, 28, "Corners");
    tab->SetCorners({TKvCorner::TopLeft, TKvCorner::BottomRight});
    tab->SetBorderWidth(2);
    x += 80;
    auto* top = Place<TVaDiroCornerButton>(Parent, x, cornerY, 76, 28, "Tab", TShow::Hot);
    top->SetCorners({TKvCorner::TopLeft, TKvCorner::TopRight});
    top->SetBorderSides({TSide::sdLeft, TSide::sdTop, TSide::sdRight});
    top->SetRoundSize(8);

    // Tool buttons with glyphs: each state, then a group of three latched like radio buttons,
    // then one with a caption beside its glyph.
    const int toolY = Y + 112;
    x = X;
    const struct {
        const char* Glyph;
        TShow Show;
    } tools[] = {{"VaDiroSearch_icon", TShow::Normal},
                 {"VaDiroKeyboard", TShow::Hot},
                 {"VaDiroCalendar_18_N", TShow::Pressed},
                 {"VaDiroSearch_icon", TShow::Disabled}};
    // Tool buttons get no caption; when the resource manager finds the glyph, it is centred in a
    // 30-pixel square, so an 18-pixel glyph gets offset (30 - 18) / 2 = 6. If the image is not
    // found, the offsets keep their defaults. The centring always uses 30, whatever W is.
    auto placeTool = [&](const char* Glyph, TShow Show, int W) {
        auto* t = Place<TVaDiroToolButton>(Parent, x, toolY, W, 30, "", Show);
        t->SetImage(Glyph);
        auto* img = TVaDiroResManagerObj()->GetImageByName(Glyph, true);
        if (img) {
            t->ImageOffset()->SetX((30 - img->Width()) / 2);
            t->ImageOffset()->SetY((30 - img->Height()) / 2);
        }
        x += W + 6;
        return t;
    };
    for (const auto& t : tools)
        placeTool(t.Glyph, t.Show, 30);
    // The four state buttons end at X + 144; the extra 14 pixels separate them from the group.
    x += 14;
    const char* group[] = {"VaDiroExpand_1", "VaDiroExpand_2", "VaDiroSearch_icon"};
    // All three share group index 1, and only the first starts down. Undoing 4 of the 6-pixel gap
    // makes the step 32, leaving the 30-pixel buttons 2 pixels apart.
    for (int i = 0; i < 3; ++i) {
        auto* t = placeTool(group[i], TShow::Normal, 30);
        t->SetGroupIndex(1);
        if (i == 0) t->SetDown(true);
        x -= 4;
    }
    x += 18;
    auto* labelled = placeTool("VaDiroKeyboard", TShow::Normal, 104);
    labelled->SetCaption("Keyboard");
    labelled->SetCaptionVisible(true);
    // Replaces the centred X offset that placeTool computed for a 30-pixel square, since this
    // button is 104 wide.
    labelled->ImageOffset()->SetX(8);
    labelled->CaptionOffset()->SetX(36);
    labelled->CaptionOffset()->SetY(8);
    labelled->Light()->SetActive(true);
    labelled->Light()->SetColor(0x00FFFFFF);
    labelled->Light()->SetBlurRadius(2);

    // An animated button, its frames made here and added to the image store as an
    // application may, and an image button drawing a stretched strip with its caption.
    x += 6;
    // Drawn only when the store lacks the strip, so repeated calls do not add it twice.
    if (TVaDiroResManagerObj()->IndexOfRes(kPulseStrip) < 0) {
        constexpr int kFrames = 8, kSide = 30;
        // Eight 30-pixel frames side by side, 240 x 30 in all.
        TBitmap32 strip(kFrames * kSide, kSide);
        strip.SetDrawMode(gfx::TDrawMode::dmBlend);
        // Frame i draws a solid rounded square of half-side r = 5 + i over a halo 3 pixels larger
        // whose alpha is 40 + 8 * i. Frame 0 has a 10-pixel core in a 16-pixel halo at alpha 40;
        // frame 7 has a 24-pixel core in a 30-pixel halo at alpha 96 that fills its cell.
        for (int i = 0; i < kFrames; ++i) {
            const double r = 5 + i;
            const double cx = i * kSide + kSide / 2.0, cy = kSide / 2.0;
            gfx::FillPath(
                strip,
                KvRoundRectPath({cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3}, int(r) + 3),
                gfx::Color32(0x3A, 0x84, 0xC8, uint8_t(40 + 8 * i)));
            gfx::FillPath(strip, KvRoundRectPath({cx - r, cy - r, cx + r, cy + r}, int(r)),
                          gfx::Color32(0x3A, 0x84, 0xC8, 255));
        }
        TVaDiroResManagerObj()->AddRes(strip, kPulseStrip, "gallery: animated button frames");
    }
    auto* pulse = Place<TVaDiroAnimateButton>(Parent, x, toolY, 30, 30, "");
    pulse->Animate()->SetPicture(kPulseStrip);
    // Matches kFrames, so each frame is one 30-pixel cell of the strip.
    pulse->Animate()->SetCount(8);
    pulse->SetAnimateSpeed(240);
    x += 36;
    // Fills out to X + 480. Tracing x gives X + 424 here, so the width is 56.
    auto* image = Place<TVaDiroImageButton>(Parent, x, toolY, X + 480 - x, 30, "Image");
    image->Pictures()->SetImage("VaDiroButton");
    image->Pictures()->SetCount(5);
    image->Pictures()->SetDisable(3);
    image->Pictures()->SetActive(true);
    image->SetStreach(true);
    image->SetCaptionVisible(true);

    // A link under the rows.
    auto* link = new TKvURLButton(Parent);
    link->SetParent(Parent);
    link->SetLeft(X + 2);
    link->SetTop(Y + 146);
    link->Font()->SetColor(0x00B06A1E); // a link blue
    link->FontHot()->SetColor(0x00E09A40);
    link->FontHot()->SetStyle({vcl::TFontStyle::fsUnderline});
    link->SetCaption("Open the project page");

    // Only when Parent lies on a form; done last, so the focused button already exists.
    if (vcl::TCustomForm* form = vcl::GetParentForm(Parent)) form->SetActiveControl(focused);
}

} // namespace gallery
