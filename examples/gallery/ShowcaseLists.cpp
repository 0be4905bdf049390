#include "examples/gallery/ShowcaseLists.h"

#include "composite/uVaDiroBoxCtrls.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroScrollBar.h"

#include <string>

using namespace vcl;

namespace gallery {

namespace {

const char* const kCities[] = {"Amsterdam", "Barcelona", "Copenhagen", "Dublin",   "Edinburgh",
                               "Florence",  "Geneva",    "Helsinki",   "Istanbul", "Jakarta",
                               "Kyoto",     "Lisbon",    "Montreal",   "Nairobi",  "Oslo",
                               "Prague",    "Quebec",    "Reykjavik",  "Seville",  "Tallinn",
                               "Utrecht",   "Valencia",  "Warsaw",     "Yokohama", "Zurich"};

vadiro::TVaDiroLabel* Caption(TWinControl* Parent, int X, int Y, const std::string& Text) {
    auto* l = new vadiro::TVaDiroLabel(Parent);
    l->SetParent(Parent);
    l->SetCaption(Text);
    l->Font()->SetColor(0x505050);
    l->SetLeft(X);
    l->SetTop(Y);
    return l;
}

// A bar with a range, placed and shown.
vadiro::TVaDiroScrollBar* Bar(TWinControl* Parent, TScrollBarKind Kind, int X, int Y, int Length,
                              int Position, int Page) {
    auto* b = new vadiro::TVaDiroScrollBar(Parent);
    b->SetKind(Kind);
    b->SetParent(Parent);
    if (Kind == TScrollBarKind::sbHorizontal)
        b->SetBounds(X, Y, Length, b->GetRealSize());
    else
        b->SetBounds(X, Y, b->GetRealSize(), Length);
    b->SetRange(0, 99, Position, Page);
    b->SetLargeChange(Page > 0 ? Page : 10);
    return b;
}

// Shows a bar as while the mouse is over it (its arrows), over its thumb (the thumb's
// highlight) when OverThumb; the next real mouse movement takes it back.
void Hover(vadiro::TVaDiroScrollBar* B, bool OverThumb) {
    B->Perform(CM_MOUSEENTER, 0, 0);
    if (!OverThumb) return;
    B->CalcRects();
    TRect t = B->Buttons(vadiro::THUMB).R;
    B->Perform(win::WM_MOUSEMOVE, 0,
               win::MAKELPARAM((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
}

} // namespace

void AddListsShowcase(TWinControl* Parent, int X, int Y) {
    // The list box: an overflowing list, so that its own skinned bar shows.
    auto* list = new vadiro::TVaDiroListBox(Parent);
    list->SetParent(Parent);
    list->SetBounds(X, Y, 190, 200);
    list->Items()->BeginUpdate();
    for (const char* c : kCities)
        list->Items()->Add(c);
    list->Items()->EndUpdate();
    list->SetItemIndex(2);
    list->ListBox()->SetItemSelectedColor(0xE0A040); // a calm blue
    list->ListBox()->SetItemSelectedFontColor(gfx::clWhite);
    list->UpdateFrame(true, true); // the hot frame, as with the mouse over it

    // The standalone bars on a white card beside the list.
    auto* card = new vadiro::TVaDiroPanel(Parent);
    card->SetParent(Parent);
    card->SetBounds(X + 202, Y, 278, 200);
    card->SetAlpha(255);
    card->SetColor(gfx::clWhite);
    card->SetDoubleBorder(false);

    // Vertical bars: at rest, with a page and the pointer on the thumb, the pointer on an
    // arrow, disabled.
    Caption(card, 12, 8, "Vertical");
    vadiro::TVaDiroScrollBar* v[4];
    const int pages[] = {0, 30, 0, 0};
    for (int i = 0; i < 4; ++i)
        v[i] = Bar(card, TScrollBarKind::sbVertical, 14 + i * 18, 30, 160, 15 + i * 20, pages[i]);
    Hover(v[1], true);
    v[2]->Perform(CM_MOUSEENTER, 0, 0);
    v[2]->Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 3)); // over the upper arrow
    v[3]->SetEnabled(false);

    // Horizontal bars in their states, with a page each.
    struct TState {
        const char* Name;
        int Position;
    };
    const TState states[] = {{"Normal", 10}, {"Hot", 35}, {"Focused", 60}, {"Disabled", 80}};
    for (int i = 0; i < 4; ++i) {
        int y = 8 + i * 46;
        Caption(card, 98, y, states[i].Name);
        vadiro::TVaDiroScrollBar* h =
            Bar(card, TScrollBarKind::sbHorizontal, 98, y + 22, 166, states[i].Position, 20);
        if (i == 1) Hover(h, true);
        if (i == 2) {
            // A focusable bar with the focus shows its pressed faces.
            h->SetCanFocused(true);
            h->SetFocus();
        }
        if (i == 3) h->SetEnabled(false);
    }
}

} // namespace gallery
