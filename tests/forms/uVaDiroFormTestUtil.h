// A headless desktop with skinned forms, and small probes of what they show and answer.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "platform/vcl/Streaming.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace formtest {

// Turns the application's high-DPI mode on for a scope.
class THighDPI {
public:
    explicit THighDPI(bool On) : FOld(vadiro::gActiveHighDPI) { vadiro::gActiveHighDPI = On; }
    ~THighDPI() { vadiro::gActiveHighDPI = FOld; }

private:
    bool FOld;
};

// A skin form that counts its frame and client paints.
class TCountingSkin : public vadiro::TVaDiroForm {
public:
    using TVaDiroForm::TVaDiroForm;
    int NCPaints = 0;
    int ClientPaints = 0;
    void DrawNCRect() override {
        ++NCPaints;
        TVaDiroForm::DrawNCRect();
    }
    void DrawClient(win::HDC DC) override {
        ++ClientPaints;
        TVaDiroForm::DrawClient(DC);
    }
};

class SkinForm : public vcltest::TVclTest {
protected:
    // Shows a form and lets its first showing finish (the form turns opaque 30 ms later).
    static void ShowSkinned(vcl::TForm* Form) {
        Form->Show();
        win::testing::ProcessMessages();
        win::testing::AdvanceTime(40);
        win::testing::ProcessMessages();
    }
    // A shown skinned form with default settings.
    vcl::TForm* MakeSkinned(int X, int Y, int W, int H) {
        vcl::TForm* form = MakeForm(X, Y, W, H);
        new vadiro::TVaDiroForm(form);
        ShowSkinned(form);
        return form;
    }
    static vadiro::TVaDiroForm* Skin(vcl::TForm* Form) {
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (auto* s = dynamic_cast<vadiro::TVaDiroForm*>(Form->Components(i))) return s;
        return nullptr;
    }
    // The hit code of a point in window coordinates.
    static win::LRESULT HitAt(vcl::TForm* Form, int X, int Y) {
        win::RECT wr;
        win::GetWindowRect(Form->Handle(), &wr);
        return win::SendMessage(Form->Handle(), win::WM_NCHITTEST, 0,
                                win::MAKELPARAM(wr.Left + X, wr.Top + Y));
    }
    // Where the client area lies in the window.
    static win::POINT ClientOffset(vcl::TForm* Form) {
        win::RECT wr;
        win::GetWindowRect(Form->Handle(), &wr);
        win::POINT o{0, 0};
        win::ClientToScreen(Form->Handle(), &o);
        return {o.X - wr.Left, o.Y - wr.Top};
    }
    static win::RECT WindowRect(vcl::TForm* Form) {
        win::RECT wr;
        win::GetWindowRect(Form->Handle(), &wr);
        return wr;
    }
    // What the empty desktop shows.
    static gfx::TColor32 DesktopColour() {
        gfx::TBitmap32 img;
        win::testing::CaptureDesktop(img);
        return img.Pixel(img.Width() - 1, 0);
    }
    static void ReadFormText(vcl::TForm* Form, const std::string& Text) {
        vadiro::RegisterVaDiroFormClasses();
        vcl::ReadComponentFromText(Text, Form);
    }
};

} // namespace formtest
