/*
 * Implements the title-bar buttons that live on a skinned form's non-client area. The base
 * control's mouse callbacks drive FState (normal, hot or pressed), and Paint draws the strip frame
 * for that state plus an optional caption. Down, GroupIndex and AllowAllUp latch a button,
 * releasing siblings found through the parent form's control list. A system button maps its Kind
 * to an image and a default slot, and after a release sends the target window a WM_SYSCOMMAND.
 * TBusy guards every path that runs user handlers, and gHookedCursor is shared by all buttons to
 * mark a hover cursor in force.
 */
#include "forms/uVaDiroNCButton.h"

#include "forms/uVaDiroForm.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vadiro {

namespace {

// Lets TargetWindow skip a form that is being torn down instead of asking it for a handle.
bool IsDestroying(const vcl::TComponent* C) {
    return C->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying);
}

} // namespace

// --- TVaDiroCustomNCButton ---

TVaDiroCustomNCButton::TVaDiroCustomNCButton(vcl::TComponent* AOwner)
    : TVaDiroNCCtrlBase(AOwner), FPicture(std::make_unique<TPngPictures>()),
      FFont(std::make_unique<vcl::TFont>()), FHotFont(std::make_unique<vcl::TFont>()),
      FCaptionOffset(std::make_unique<TKvOffset>()) {
    // Runs only once per process, however many buttons are made, because of the static guard in
    // RegisterNCButtonClasses.
    RegisterNCButtonClasses();
    FPicture->SetActive(true);
    // The lambda calls DoPictureChanged through the virtual table, so a system button's override
    // re-picks its kind's image on every strip change.
    FPicture->SetPicturesChanged([this](vcl::TObject* Sender) { DoPictureChanged(Sender); });
    FFont->OnChange = [this](vcl::TObject*) { Invalidate(); };
    FHotFont->OnChange = [this](vcl::TObject*) { Invalidate(); };
    FCaptionOffset->OnChanged = [this](vcl::TObject*) { Invalidate(); };
}

TVaDiroCustomNCButton::~TVaDiroCustomNCButton() {
    // A cursor we set must not outlive us.
    if (FMouseEnter && gHookedCursor) gHookedCursor = false;
}

void TVaDiroCustomNCButton::SetPicture(const TPngPictures* Value) {
    if (Value && Value != FPicture.get()) FPicture->Assign(Value);
}

void TVaDiroCustomNCButton::DoPictureChanged(vcl::TObject* /*Sender*/) {
    // The button is one frame of the strip in size. Without a source image it collapses to 0x0,
    // leaving an empty hit rect unless a caption grows it in Paint.
    if (FPicture->SourceImage()) {
        FPos->SetWidth(FPicture->GetSingleWidth());
        FPos->SetHeight(FPicture->GetSingleHeight());
    } else {
        FPos->SetWidth(0);
        FPos->SetHeight(0);
    }
    Invalidate();
}

void TVaDiroCustomNCButton::SetDown(bool Value) {
    if (FDown == Value) return;
    FDown = Value;
    // Only going down releases siblings. Going up touches nobody, so the sibling SetDown(false)
    // calls return early and never recurse.
    if (Value) {
        FState = TNCButtonState::bsPressed;
        TurnSiblingsOff();
    } else {
        FState = TNCButtonState::bsNormal;
    }
    Invalidate();
}

void TVaDiroCustomNCButton::TurnSiblingsOff() {
    // Siblings are found only when the host set a TVaDiroForm as parent object; a button listed
    // without one latches alone.
    auto* skin = dynamic_cast<TVaDiroForm*>(ParentObject());
    if (!skin || !skin->NCCtrlList()) return;
    // Walks a copy of the list, so that siblings' repaints cannot disturb the iteration.
    for (auto& ref : skin->NCCtrlList()->Snapshot()) {
        auto* b = dynamic_cast<TVaDiroCustomNCButton*>(ref.Get());
        // Index 0 is matched too: with A and B both at 0, A.SetDown(true) calls B.SetDown(false).
        if (b && b != this && b->FGroupIndex == FGroupIndex) b->SetDown(false);
    }
}

void TVaDiroCustomNCButton::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Invalidate();
}

void TVaDiroCustomNCButton::SetFont(const vcl::TFont* Value) {
    if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TVaDiroCustomNCButton::SetHotFont(const vcl::TFont* Value) {
    if (Value && Value != FHotFont.get()) FHotFont->Assign(Value);
}

void TVaDiroCustomNCButton::SetCaption(const std::string& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    Invalidate();
}

void TVaDiroCustomNCButton::SetCaptionOffset(const TKvOffset* Value) {
    if (Value && Value != FCaptionOffset.get()) FCaptionOffset->Assign(Value);
}

void TVaDiroCustomNCButton::Click() {
    if (FEnabled) RunEvent(OnClick, this);
}

void TVaDiroCustomNCButton::HookCursor() {
    win::SetCursor(vcl::Screen->Cursors(FCursor));
    gHookedCursor = true;
}

// Does nothing unless the shared flag is up; otherwise it drops the flag and puts back the
// standard arrow.
void TVaDiroCustomNCButton::UnhookCursor() {
    if (!gHookedCursor) return;
    gHookedCursor = false;
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
}

// A disabled button keeps its state and cursor but still gets the base enter (hint, OnMouseEnter).
// A latched button stays drawn pressed while hovered.
void TVaDiroCustomNCButton::MouseEnter() {
    if (!FVisible) return;
    if (FEnabled) {
        FState = FDown ? TNCButtonState::bsPressed : TNCButtonState::bsHot;
        if (FCursor != 0) HookCursor();
    }
    TVaDiroNCCtrlBase::MouseEnter();
}

void TVaDiroCustomNCButton::MouseLeave() {
    if (!FVisible) return;
    if (FEnabled) {
        FState = FDown ? TNCButtonState::bsPressed : TNCButtonState::bsNormal;
        UnhookCursor();
    }
    TVaDiroNCCtrlBase::MouseLeave();
}

// Re-asserts the hover cursor on each move inside the button, calling SetCursor only when the
// current cursor differs.
void TVaDiroCustomNCButton::MouseMove() {
    if (!FVisible || !FEnabled || FCursor == 0) return;
    win::HCURSOR want = vcl::Screen->Cursors(FCursor);
    if (win::GetCursor() == want) return;
    gHookedCursor = false;
    win::SetCursor(want);
    gHookedCursor = true;
}

void TVaDiroCustomNCButton::LMouseDown() {
    // The pressed look shows at once; whether it latches is decided only on release.
    if (FEnabled) FState = TNCButtonState::bsPressed;
    TVaDiroNCCtrlBase::LMouseDown();
}

void TVaDiroCustomNCButton::LMouseUp() {
    // Disabled or hidden: the base release still fires OnLMouseUp, but there is no toggle and no
    // Click.
    if (!FEnabled || !FVisible) {
        TVaDiroNCCtrlBase::LMouseUp();
        return;
    }
    // Holds the control's event depth up, so a free request arriving during the handlers below is
    // deferred; Click runs only if busy.Alive() still holds.
    TBusy busy(this);
    // AllowAllUp toggles (up to down releasing the group, down to up). Otherwise GroupIndex 0 or
    // less is a push button that returns to hot under the cursor. A positive group latches down,
    // and clicking a button already down leaves it down, since SetDown(true) returns early.
    if (FAllowAllUp)
        SetDown(!FDown);
    else if (FGroupIndex <= 0)
        FState = TNCButtonState::bsHot;
    else
        SetDown(true);
    TVaDiroNCCtrlBase::LMouseUp();
    if (busy.Alive()) Click();
}

void TVaDiroCustomNCButton::Paint(gfx::TBitmap32* Canvas) {
    // The base re-places FPos under lock first (shifted by 1 when maximized), so X and Y below
    // already include that shift.
    TVaDiroNCCtrlBase::Paint(Canvas);
    if (!Canvas) return;
    const int X = FPos->X();
    const int Y = FPos->Y();
    if (FPicture->Active()) {
        gfx::TBitmap32 frame;
        bool got;
        // A disabled button always draws the disabled frame, whatever FState holds.
        if (!FEnabled)
            got = FPicture->GetDisableImage(&frame);
        else if (FState == TNCButtonState::bsHot)
            got = FPicture->GetHotImage(&frame);
        else if (FState == TNCButtonState::bsPressed)
            got = FPicture->GetPressedImage(&frame);
        else
            got = FPicture->GetNormalImage(&frame);
        if (got) {
            // Blended so the frame's alpha lets the title bar show through.
            frame.SetDrawMode(gfx::TDrawMode::dmBlend);
            Canvas->Draw(X, Y, frame);
        }
    }
    if (FCaption.empty()) return;
    vcl::TBitmap32Canvas c(*Canvas);
    // Normal uses Font; hot and pressed both use HotFont.
    c.Font()->Assign(FState == TNCButtonState::bsNormal ? FFont.get() : FHotFont.get());
    // Captions grow the button, never shrink it, so the hit area covers the text.
    const int tw = c.TextWidth(FCaption);
    const int th = c.TextHeight(FCaption);
    FPos->SetWidth(std::max(FPos->Width(), tw));
    FPos->SetHeight(std::max(FPos->Height(), th));
    // A clear brush draws the text over the frame without filling a background.
    c.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    c.TextOut(X + FCaptionOffset->X(), Y + FCaptionOffset->Y(), FCaption);
}

// --- TVaDiroSystemButton ---

TVaDiroSystemButton::TVaDiroSystemButton(vcl::TComponent* AOwner)
    : TVaDiroCustomNCButton(AOwner), FMaximizeImage("VaDiroBtn_max"),
      FMinimizeImage("VaDiroBtn_mini"), FCloseImage("VaDiroBtn_close"),
      FRestoresizeImage("VaDiroBtn_restore") {
    // By default the close button sits 40 px, DPI-scaled, in from the right edge: on an 800 px
    // wide form at 96 DPI its left edge is at 760.
    FPos->SetAlign(TNCCtrlAlign::caRight);
    FPos->SetXValue(40);
    FPos->SetYValue(-1);
    FPos->SetUseDefault(true);
    FPicture->SetImage(FCloseImage);
}

void TVaDiroSystemButton::ResetDestImage() {
    const TKvResID* image = nullptr;
    int x = 0;
    // Each kind picks its image and default X: close 40, maximize 68, minimize 96, which leaves 28
    // px per slot. Any other value changes nothing.
    switch (FKind) {
    case TSystemButtonKind::bkClose:
        image = &FCloseImage;
        x = 40;
        break;
    case TSystemButtonKind::bkMinimize:
        image = &FMinimizeImage;
        x = 96;
        break;
    case TSystemButtonKind::bkMaximize:
        image = &FMaximizeImage;
        x = 68;
        break;
    default:
        return;
    }
    // Locked: the strip's change would call us again.
    FPicture->Lock();
    FPicture->SetImage(*image);
    FPicture->UnLock();
    // Unlike the base handler, a missing image leaves the size as it was.
    if (FPicture->SourceImage()) {
        FPos->SetWidth(FPicture->GetSingleWidth());
        FPos->SetHeight(FPicture->GetSingleHeight());
    }
    // With UseDefault the kind decides the slot; a custom placement is kept.
    if (FPos->UseDefault()) {
        FPos->SetXValue(x);
        FPos->SetYValue(-1);
    }
}

void TVaDiroSystemButton::DoPictureChanged(vcl::TObject* Sender) {
    TVaDiroCustomNCButton::DoPictureChanged(Sender);
    // The base resizes first, then the kind's image is set again under lock, so the change does
    // not re-enter this handler.
    ResetDestImage();
}

void TVaDiroSystemButton::SetKind(TSystemButtonKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    ResetDestImage();
    Invalidate();
}

void TVaDiroSystemButton::SetCloseImage(const TKvResID& Value) {
    if (FCloseImage == Value) return;
    FCloseImage = Value;
    // Re-runs the picture handling, so the current kind's image reloads at once.
    DoPictureChanged(FPicture.get());
}

void TVaDiroSystemButton::SetMinimizeImage(const TKvResID& Value) {
    if (FMinimizeImage == Value) return;
    FMinimizeImage = Value;
    DoPictureChanged(FPicture.get());
}

void TVaDiroSystemButton::SetMaximizeImage(const TKvResID& Value) {
    if (FMaximizeImage == Value) return;
    FMaximizeImage = Value;
    DoPictureChanged(FPicture.get());
}

void TVaDiroSystemButton::SetRestoresizeImage(const TKvResID& Value) {
    if (FRestoresizeImage == Value) return;
    FRestoresizeImage = Value;
    // The restore image itself is only chosen in Paint, for a maximize button of a maximized
    // window.
    DoPictureChanged(FPicture.get());
}

win::HWND TVaDiroSystemButton::TargetWindow() const {
    // FSourceForm, when set, overrides the owning form. Null comes back for no form, a destroying
    // one, or one without a handle, so no handle is created here.
    vcl::TForm* f = FSourceForm ? FSourceForm.Get() : FForm;
    if (!f || IsDestroying(f) || !f->HandleAllocated()) return nullptr;
    return f->Handle();
}

bool TVaDiroSystemButton::TargetMaximized() const {
    win::HWND h = TargetWindow();
    // Reads WS_MAXIMIZE from the window style, so the answer follows the real window.
    return h && (win::DWORD(win::GetWindowLong(h, win::GWL_STYLE)) & win::WS_MAXIMIZE) != 0;
}

void TVaDiroSystemButton::LMouseUp() {
    TBusy busy(this);
    TVaDiroCustomNCButton::LMouseUp();
    // OnClick may have freed us or disabled the button.
    if (!busy.Alive() || !FEnabled) return;
    win::HWND h = TargetWindow();
    if (!h) return;
    win::WPARAM cmd;
    switch (FKind) {
    case TSystemButtonKind::bkClose:
        cmd = win::SC_CLOSE;
        break;
    case TSystemButtonKind::bkMinimize:
        cmd = win::SC_MINIMIZE;
        break;
    case TSystemButtonKind::bkMaximize:
        // One button toggles: SC_RESTORE while maximized, SC_MAXIMIZE otherwise.
        cmd = TargetMaximized() ? win::SC_RESTORE : win::SC_MAXIMIZE;
        break;
    default:
        return;
    }
    // The command may leave the cursor elsewhere (a minimized or restored window): forget
    // the hover so that the button is not left lit.
    if (FKind != TSystemButtonKind::bkClose) {
        FMouseEnter = false;
        UpdateTimer();
        FState = FDown ? TNCButtonState::bsPressed : TNCButtonState::bsNormal;
        UnhookCursor();
    }
    // Sent as the last step, so no member is read after this synchronous command returns.
    win::SendMessage(h, win::WM_SYSCOMMAND, cmd, 0);
}

void TVaDiroSystemButton::Paint(gfx::TBitmap32* Canvas) {
    if (FKind == TSystemButtonKind::bkMaximize) {
        FPicture->Lock();
        // Shows the restore image while the target is maximized. The lock keeps the strip's change
        // from running ResetDestImage, which would put back the maximize image.
        FPicture->SetImage(TargetMaximized() ? FRestoresizeImage : FMaximizeImage);
        FPicture->UnLock();
    }
    TVaDiroCustomNCButton::Paint(Canvas);
}

// --- Streaming ---

void RegisterNCButtonClasses() {
    // A function-local static runs the lambda once. The base and interface classes are registered
    // first, since the registrations below name them as parents.
    static const bool done = [] {
        RegisterNCCtrlBaseClasses();
        RegisterVaDiroIntfClasses();
        using vcl::RegisterClass;
        RegisterClass<TVaDiroCustomNCButton, TVaDiroNCCtrlBase>("TVaDiroCustomNCButton")
            .Boolean("AllowAllUp", &TVaDiroCustomNCButton::AllowAllUp,
                     &TVaDiroCustomNCButton::SetAllowAllUp)
            .Default(false)
            .Object<TPngPictures>("Picture", &TVaDiroCustomNCButton::Picture)
            .Integer("Cursor", &TVaDiroCustomNCButton::Cursor, &TVaDiroCustomNCButton::SetCursor)
            .Default(0)
            .Boolean("Down", &TVaDiroCustomNCButton::Down, &TVaDiroCustomNCButton::SetDown)
            .Default(false)
            .Integer("GroupIndex", &TVaDiroCustomNCButton::GroupIndex,
                     &TVaDiroCustomNCButton::SetGroupIndex)
            .Default(0)
            .Boolean("Enabled", &TVaDiroCustomNCButton::Enabled, &TVaDiroCustomNCButton::SetEnabled)
            .Default(true);
        // Caption, offset and fonts are streamed only for TVaDiroNCButton; system buttons have
        // these members but do not store them.
        RegisterClass<TVaDiroNCButton, TVaDiroCustomNCButton>("TVaDiroNCButton")
            .String("Caption", &TVaDiroNCButton::Caption, &TVaDiroNCButton::SetCaption)
            .Default("")
            .Object<TKvOffset>("CaptionOffset", &TVaDiroNCButton::CaptionOffset)
            .Object<vcl::TFont>("Font", &TVaDiroNCButton::Font)
            .Object<vcl::TFont>("HotFont", &TVaDiroNCButton::HotFont);
        RegisterClass<TVaDiroSystemButton, TVaDiroCustomNCButton>("TVaDiroSystemButton")
            .Enumeration<TSystemButtonKind>("Kind", &TVaDiroSystemButton::Kind,
                                            &TVaDiroSystemButton::SetKind,
                                            {"bkClose", "bkMinimize", "bkMaximize"})
            .Default(TSystemButtonKind::bkClose)
            .String("CloseImage", &TVaDiroSystemButton::CloseImage,
                    &TVaDiroSystemButton::SetCloseImage)
            .String("MinimizeImage", &TVaDiroSystemButton::MinimizeImage,
                    &TVaDiroSystemButton::SetMinimizeImage)
            .String("MaximizeImage", &TVaDiroSystemButton::MaximizeImage,
                    &TVaDiroSystemButton::SetMaximizeImage)
            .String("RestoresizeImage", &TVaDiroSystemButton::RestoresizeImage,
                    &TVaDiroSystemButton::SetRestoresizeImage);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
