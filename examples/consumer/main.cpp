// A small application on VaDiro: a form with a caption and a skinned button face, painted in
// the form's OnPaint from the built-in skin's "VaDiroButton" strip. With a display it opens a
// window and runs until the window is closed; without one (or with --headless) it writes a
// picture of the form to a PNG file instead.
//
//   consumer [--headless | --sdl] [--out FILE]      (FILE defaults to consumer.png)
#include <vadiro/VaDiro.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    std::filesystem::path out = "consumer.png";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    try {
        vcl::Application->Initialize(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "consumer: %s\n", e.what());
        return 1;
    }

    auto* form = vcl::Application->CreateForm<vcl::TForm>();
    form->SetCaption("Hello from VaDiro");
    form->SetPosition(vcl::TPosition::poScreenCenter);
    form->SetClientWidth(280);
    form->SetClientHeight(120);
    form->SetColor(gfx::clWhite);

    // The button face: the strip's "Hot" frame, stretched by the nine-block rule the skinned
    // controls use, made once and drawn on every paint.
    gfx::TBitmap32 face(180, 40);
    face.Clear(0);
    vadiro::TPngPictures strip;
    strip.SetCount(5);
    strip.SetImage("VaDiroButton");
    vadiro::TVaDiroImage frame;
    if (strip.GetImageByIndex(strip.Hot(), &frame)) vadiro::StretchBitmap(frame, face, true);
    face.SetDrawMode(gfx::TDrawMode::dmBlend);

    form->OnPaint = [&](vcl::TObject*) {
        vcl::TCanvas* canvas = form->Canvas();
        const gfx::TRect r = form->ClientRect();
        gfx::TRect button =
            gfx::Bounds((r.Width() - face.Width()) / 2, (r.Height() - face.Height()) / 2,
                        face.Width(), face.Height());
        canvas->Draw(button.Left, button.Top, face);
        canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        canvas->Font()->SetColor(gfx::TColor(0x404040));
        canvas->TextRect(button, "Skinned by VaDiro",
                         {vcl::TTextFormats::tfCenter, vcl::TTextFormats::tfVerticalCenter,
                          vcl::TTextFormats::tfSingleLine});
    };

    if (!vcl::Application->Headless()) {
        vcl::Application->Run();
        return 0;
    }
    // No display: a picture of the form, as it would show.
    gfx::TBitmap32 image;
    form->GetFormImage()->AssignTo(image);
    if (!vadiro::SaveBitmap32ToPNG(image, false, 0, out)) {
        std::fprintf(stderr, "consumer: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("consumer: wrote %s\n", out.c_str());
    return 0;
}
