// Menus of the component model: shortcuts and hotkeys, menu bars and popup menus of forms and
// controls, accelerators before controls, owner drawing through the item events, the
// replaceable popup list, and menu items in form files.
#include "VclTestUtil.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

#include <cstring>

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

void Ctrl(int vk) {
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(vk);
    wt::KeyUp(win::VK_CONTROL);
}

TMenuItem* NewItem(TComponent* Owner, const std::string& Name, const std::string& Caption,
                   TMenuItem* Parent) {
    auto* i = new TMenuItem(Owner);
    i->SetName(Name);
    i->SetCaption(Caption);
    Parent->Add(i);
    i->OnClick = [](TObject* s) {
        gEvents.push_back(static_cast<TComponent*>(s)->Name() + " click");
    };
    return i;
}

} // namespace

TEST(ShortCuts, TextAndKeys) {
    using F = TShiftStateFlag;
    struct TCase {
        TShortCut Cut;
        const char* Text;
    } cases[] = {
        {ShortCut('S', {F::ssCtrl}), "Ctrl+S"},
        {ShortCut(win::VK_F1 + 4, {F::ssShift, F::ssCtrl}), "Shift+Ctrl+F5"},
        {ShortCut(win::VK_DELETE, {F::ssAlt}), "Alt+Del"},
        {ShortCut(win::VK_ADD, {F::ssCtrl}), "Ctrl+Num +"},
        {ShortCut(win::VK_F10, {}), "F10"},
        {ShortCut('7', {F::ssAlt}), "Alt+7"},
        {ShortCut(win::VK_NEXT, {}), "PgDn"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ShortCutToText(c.Cut), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.Cut) << c.Text;
    }
    EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', {F::ssCtrl}));
    for (const char* bad : {"", "Ctrl+", "Hyper+X", "Ctrl+Ctrl", "F99", "Ctrl+SS"})
        EXPECT_EQ(TextToShortCut(bad), scNone) << bad;
    EXPECT_EQ(ShortCutToText(scNone), "");
    EXPECT_EQ(ShortCut(0x1234, {}), scNone); // not a key
    WORD key;
    TShiftState shift;
    ShortCutToKey(ShortCut('Q', {F::ssShift, F::ssAlt}), key, shift);
    EXPECT_EQ(key, 'Q');
    EXPECT_EQ(shift, (TShiftState{F::ssShift, F::ssAlt}));
}

TEST(ShortCuts, Hotkeys) {
    struct TCase {
        const char* Caption;
        const char* Stripped;
        WORD Accel;
    } cases[] = {
        {"&File", "File", 'F'},
        {"Save && E&xit", "Save & Exit", 'X'},
        {"Save && Exit", "Save & Exit", 0},
        {"Trailing&", "Trailing", 0},
        {"&&&Open", "&Open", 'O'},
        {"", "", 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(StripHotkey(c.Caption), c.Stripped);
        for (WORD vk : {WORD('F'), WORD('X'), WORD('O'), WORD('E')})
            EXPECT_EQ(IsAccel(vk, c.Caption), vk == c.Accel) << c.Caption << " " << char(vk);
    }
    EXPECT_TRUE(IsAccel('F', "&file")); // ignoring case
}

class Menus : public TVclTest {
protected:
    TForm* Form = nullptr;
    TLogWin* Edit = nullptr;
    TMainMenu* Main = nullptr;
    TMenuItem *File = nullptr, *Save = nullptr, *Quit = nullptr;

    // A form with a focused control and a menu bar "&File" (Save Ctrl+S, Quit).
    void SetUp() override {
        TVclTest::SetUp();
        Form = MakeForm();
        Edit = new TLogWin(Form);
        Edit->SetName("Edit");
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 100, 30);
        Main = new TMainMenu(Form);
        Main->SetName("MainMenu1");
        File = NewItem(Form, "File1", "&File", Main->Items());
        Save = NewItem(Form, "Save1", "&Save", File);
        Save->SetShortCut(ShortCut('S', {TShiftStateFlag::ssCtrl}));
        Quit = NewItem(Form, "Quit1", "&Quit", File);
        Form->SetMenu(Main);
        Form->Show();
        Edit->SetFocus();
        wt::ProcessMessages();
        gEvents.clear();
    }
};

// The accelerator is taken before the focused control or the form's key preview sees the key.
TEST_F(Menus, AcceleratorFiresFromAFormWithFocusInAControl) {
    Form->SetKeyPreview(true);
    Form->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
        gEvents.push_back("form key " + std::to_string(k));
    };
    Edit->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
        gEvents.push_back("edit key " + std::to_string(k));
    };
    Ctrl('S');
    wt::Key('S'); // without Ctrl: an ordinary key
    wt::ProcessMessages();
    EXPECT_EQ(gEvents,
              (Strings{"form key 17", "edit key 17", "Save1 click", "form key 83", "edit key 83"}));
    // Disabled or hidden items do not answer their shortcut.
    gEvents.clear();
    Save->SetEnabled(false);
    Ctrl('S');
    wt::ProcessMessages();
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "Save1 click"), 0);
}

TEST_F(Menus, TheMenuBarShowsOnTheFormAndItsItemsClick) {
    ASSERT_EQ(win::GetMenu(Form->Handle()), Main->Handle());
    EXPECT_EQ(win::GetMenuItemCount(Main->Handle()), 1);
    HMENU sub = win::GetSubMenu(Main->Handle(), 0);
    ASSERT_EQ(sub, File->Handle());
    char buf[32];
    win::GetMenuString(sub, 0, buf, sizeof buf, win::MF_BYPOSITION);
    EXPECT_STREQ(buf, "&Save\tCtrl+S");
    // Alt, Down, Down, Enter: the File popup opens (File's OnClick), Quit is chosen.
    wt::Key(win::VK_MENU);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"File1 click", "Quit1 click"}));
    // A change shows at once; a deleted item leaves the bar's menu.
    Save->SetChecked(true);
    EXPECT_EQ(win::GetMenuState(File->Handle(), 0, win::MF_BYPOSITION) & win::MF_CHECKED,
              win::MF_CHECKED);
    delete Quit;
    EXPECT_EQ(win::GetMenuItemCount(File->Handle()), 1);
    // Without its menu the form's frame has no bar.
    delete Main;
    EXPECT_EQ(Form->Menu(), nullptr);
    EXPECT_EQ(win::GetMenu(Form->Handle()), nullptr);
}

TEST_F(Menus, ContextMenuFromRightClickAndShiftF10) {
    auto* popup = new TPopupMenu(Form);
    popup->SetName("Popup1");
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    NewItem(Form, "Paste1", "&Paste", popup->Items());
    popup->OnPopup = [popup](TObject*) {
        gEvents.push_back("popup " + (popup->PopupComponent() ? popup->PopupComponent()->Name()
                                                              : std::string("none")));
    };
    Edit->SetPopupMenu(popup);
    gfx::TPoint c = Centre(Edit);
    wt::Click(c.X, c.Y, 1);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"popup Edit", "Paste1 click"}));
    EXPECT_EQ(popup->PopupPoint(), c);

    gEvents.clear();
    wt::KeyDown(win::VK_SHIFT);
    wt::Key(win::VK_F10);
    wt::KeyUp(win::VK_SHIFT);
    wt::Key('T');
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"popup Edit", "Cut1 click"}));
    EXPECT_EQ(popup->PopupPoint(), Edit->ClientToScreen({0, 0})); // from the keyboard

    // Without AutoPopup nothing shows; a freed menu leaves the control's property.
    gEvents.clear();
    popup->SetAutoPopup(false);
    wt::Click(c.X, c.Y, 1);
    wt::ProcessMessages();
    EXPECT_TRUE(gEvents.empty());
    delete popup;
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
}

namespace {

// A popup list that logs the menu-loop notifications its window receives.
class TLoggingPopupList : public TPopupList {
public:
    void WndProc(TMessage& m) override {
        if (m.Msg == win::WM_ENTERMENULOOP) gEvents.push_back("enter loop");
        if (m.Msg == win::WM_EXITMENULOOP) gEvents.push_back("exit loop");
        if (m.Msg == win::WM_MENUSELECT && m.LParam == 0 && win::HIWORD(m.WParam) == 0xFFFF)
            gEvents.push_back("menu closed");
        TPopupList::WndProc(m);
    }
};

} // namespace

TEST_F(Menus, AReplacedPopupListReceivesTheMenuLoopNotifications) {
    auto* popup = new TPopupMenu(Form);
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    TPopupList* old = PopupList;
    {
        TLoggingPopupList mine;
        for (int i = 0; i < old->Count(); ++i)
            mine.Add(old->Items(i));
        PopupList = &mine;
        // The menu loop reads input queued before it starts.
        wt::Key(win::VK_ESCAPE);
        popup->Popup(200, 200);
        wt::ProcessMessages();
        wt::Key('T');
        popup->Popup(200, 200);
        wt::ProcessMessages();
        PopupList = old;
    }
    // The command came through the replacement's window too.
    EXPECT_EQ(gEvents, (Strings{"enter loop", "menu closed", "exit loop", "enter loop",
                                "menu closed", "exit loop", "Cut1 click"}));
    EXPECT_EQ(PopupList, old);
    gEvents.clear();
    wt::Key('T');
    popup->Popup(200, 200); // the framework's list again
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"Cut1 click"}));
}

// Owner drawing through the item events: OnMeasureItem gets the proposed size and sets its
// own, OnAdvancedDrawItem gets the rectangles of those sizes on a canvas of the menu window.
TEST_F(Menus, OwnerDrawnItemsGetTheirRectangles) {
    auto* popup = new TPopupMenu(Form);
    popup->SetOwnerDraw(true);
    struct TDraw {
        std::string Item;
        TRect Rect;
        bool Selected;
        std::string WindowClass;
    };
    std::vector<TDraw> draws;
    std::vector<std::pair<int, int>> proposed;
    for (const char* name : {"A1", "B1"}) {
        TMenuItem* it = NewItem(Form, name, name, popup->Items());
        it->OnMeasureItem = [&, it](TObject*, TCanvas* c, int& w, int& h) {
            ASSERT_NE(c, nullptr);
            proposed.emplace_back(w, h);
            w = it->Name() == "A1" ? 100 : 60;
            h = it->Name() == "A1" ? 24 : 30;
        };
        it->OnAdvancedDrawItem = [&, it](TObject*, TCanvas* c, TRect r, TOwnerDrawState s) {
            char cls[16] = {};
            win::GetClassName(win::WindowFromDC(c->Handle()), cls, sizeof cls);
            draws.push_back({it->Name(), r, s.Contains(TOwnerDrawStateFlag::odSelected), cls});
        };
    }
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    // The proposed size is the plain look's: a 20-pixel glyph column, the caption, room for an
    // arrow; the window system's item height.
    ASSERT_EQ(proposed.size(), 2u);
    for (auto [w, h] : proposed) {
        EXPECT_GT(w, 36);
        EXPECT_EQ(h, 20);
    }
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].Item, "A1");
    EXPECT_EQ(draws[0].Rect, gfx::Rect(0, 0, 100, 24));
    EXPECT_FALSE(draws[0].Selected);
    EXPECT_EQ(draws[1].Item, "B1");
    EXPECT_EQ(draws[1].Rect, gfx::Rect(0, 24, 100, 54));
    EXPECT_EQ(draws[2].Item, "A1");
    EXPECT_TRUE(draws[2].Selected);
    for (const TDraw& d : draws)
        EXPECT_EQ(d.WindowClass, "#32768");
}

TEST_F(Menus, ItemsTravelInFormFiles) {
    RegisterClass<TLogWin, TWinControl>("TLogWin");
    Save->SetChecked(true);
    auto* popup = new TPopupMenu(Form);
    popup->SetName("Popup1");
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    Edit->SetPopupMenu(popup);
    std::string text = WriteComponentToText(Form);
    EXPECT_NE(text.find("    object File1: TMenuItem"), std::string::npos) << text;
    EXPECT_NE(text.find("ShortCut = 16467"), std::string::npos) << text;
    EXPECT_NE(text.find("Menu = MainMenu1"), std::string::npos) << text;
    EXPECT_NE(text.find("PopupMenu = Popup1"), std::string::npos) << text;

    TForm* copy = MakeForm();
    ReadComponentFromText(text, copy);
    auto* main = dynamic_cast<TMainMenu*>(copy->FindComponent("MainMenu1"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(copy->Menu(), main);
    ASSERT_EQ(main->Items()->Count(), 1);
    TMenuItem* file = main->Items()->Items(0);
    EXPECT_EQ(file->Name(), "File1");
    ASSERT_EQ(file->Count(), 2);
    EXPECT_EQ(file->Items(0)->Caption(), "&Save");
    EXPECT_TRUE(file->Items(0)->Checked());
    EXPECT_EQ(file->Items(0)->ShortCut(), Save->ShortCut());
    auto* edit = dynamic_cast<TControl*>(copy->FindComponent("Edit"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->PopupMenu(), nullptr);
    EXPECT_EQ(edit->PopupMenu()->Name(), "Popup1");
    EXPECT_EQ(edit->PopupMenu()->Items()->Items(0)->Caption(), "Cu&t");
}

TEST_F(Menus, MisplacedItemsInAFormFileHarmNothing) {
    // An item directly on the form and one inside a control belong to no menu.
    const char* text = "object Form2: TForm\n"
                       "  object Stray1: TMenuItem\n"
                       "    Caption = 'Stray'\n"
                       "    ShortCut = 99999\n"
                       "    object Inner1: TMenuItem\n"
                       "    end\n"
                       "  end\n"
                       "end\n";
    TForm* f = MakeForm();
    ReadComponentFromText(text, f);
    auto* stray = dynamic_cast<TMenuItem*>(f->FindComponent("Stray1"));
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->GetParentMenu(), nullptr);
    EXPECT_EQ(stray->Count(), 1);
    delete stray; // its subitem goes with it
    EXPECT_EQ(f->FindComponent("Inner1"), nullptr);
}

// An item's OnClick runs as its submenu opens; what it changes there is shown in place, and
// the submenu still opens (rebuilding it would pull it away from under the menu loop).
TEST_F(Menus, ChangesMadeAsASubmenuOpensKeepItOpen) {
    HMENU before = (Main->Handle(), File->Handle());
    File->OnClick = [this](TObject*) {
        gEvents.push_back("File1 click");
        Save->SetChecked(true);
        Quit->SetCaption("&Quit now");
    };
    wt::Key(win::VK_MENU);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"File1 click", "Save1 click"}));
    EXPECT_EQ(File->Handle(), before);
    char buf[32];
    win::GetMenuString(File->Handle(), 1, buf, sizeof buf, win::MF_BYPOSITION);
    EXPECT_STREQ(buf, "&Quit now");
    // A change of shape builds the submenu anew.
    Quit->SetVisible(false);
    EXPECT_EQ(win::GetMenuItemCount(File->Handle()), 1);
}

// WM_CANCELMODE to the popup list's window ends an open popup menu (title-bar menus switch
// from one open menu to the next this way).
TEST_F(Menus, CancelModeToThePopupListWindowClosesThePopup) {
    auto* popup = new TPopupMenu(Form);
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    popup->OnPopup = [](TObject*) {
        win::SetTimer(nullptr, 0, 100, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
            win::KillTimer(nullptr, id);
            gEvents.push_back("cancel");
            win::SendMessage(PopupList->Window(), win::WM_CANCELMODE, 0, 0);
        });
    };
    wt::Wait(1000);
    wt::Key('T'); // after the menu closed: an ordinary key
    popup->Popup(200, 200);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"cancel"}));
    EXPECT_EQ(win::GetCapture(), nullptr);
}

// A menu with an image list draws its items itself: the item's image in the glyph column.
TEST_F(Menus, ImagesOfAnImageListShowInTheGlyphColumn) {
    auto* images = new TImageList(Form);
    images->SetWidth(8);
    images->SetHeight(8);
    gfx::TBitmap32 red;
    red.SetSize(8, 8);
    red.Clear(gfx::clRed32);
    images->Add(red);
    auto* popup = new TPopupMenu(Form);
    TMenuItem* a = NewItem(Form, "A1", "&Apple", popup->Items());
    a->SetImageIndex(0);
    NewItem(Form, "B1", "&Banana", popup->Items());
    popup->SetImages(images);
    // Captured from inside the menu loop by a timer.
    static gfx::TBitmap32 shot;
    shot.SetSize(0, 0);
    win::SetTimer(nullptr, 0, 12, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
        win::KillTimer(nullptr, id);
        for (win::HWND w = win::GetTopWindow(nullptr); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
            char cls[16] = {};
            win::GetClassName(w, cls, sizeof cls);
            if (std::strcmp(cls, "#32768") == 0) wt::CaptureWindow(w, shot);
        }
    });
    wt::Wait(20);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    ASSERT_GT(shot.Width(), 0);
    // Inside the 1-pixel border: the 8-by-8 image centred in the 16-pixel glyph column of a
    // 20-pixel row.
    EXPECT_EQ(shot.Pixel(1 + 8, 1 + 10), gfx::clRed32);
    EXPECT_NE(shot.Pixel(1 + 8, 1 + 20 + 10), gfx::clRed32); // the second item has none
}

TEST_F(Menus, AWindowlessControlsContextMenuShowsFromItsParent) {
    auto* label = new TLogGraphic(Form);
    label->SetName("Label");
    label->SetParent(Form);
    label->SetBounds(10, 100, 80, 20);
    auto* popup = new TPopupMenu(Form);
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    popup->OnPopup = [popup](TObject*) {
        gEvents.push_back("popup " + popup->PopupComponent()->Name());
    };
    label->SetPopupMenu(popup);
    gfx::TPoint c = Centre(label);
    wt::Click(c.X, c.Y, 1);
    wt::Key('T');
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"popup Label", "Cut1 click"}));
    EXPECT_EQ(popup->PopupPoint(), c);
}

namespace {

// Logs which popup menu the framework reports in its loop at each notification.
class TActiveMenuList : public TPopupList {
public:
    void WndProc(TMessage& m) override {
        if (m.Msg == win::WM_ENTERMENULOOP || m.Msg == win::WM_EXITMENULOOP) {
            TPopupMenu* a = ActivePopupMenu();
            gEvents.push_back(a ? a->Name() : "none");
        }
        if (m.Msg == win::WM_EXITMENULOOP && FreeAtExit) {
            delete FreeAtExit;
            FreeAtExit = nullptr;
            gEvents.push_back(ActivePopupMenu() ? "still" : "gone");
        }
        TPopupList::WndProc(m);
    }
    TPopupMenu* FreeAtExit = nullptr;
};

} // namespace

// The popup menu whose loop runs is known from its loop's start to its end; none before and
// after, and none once it was freed inside its loop.
TEST_F(Menus, ThePopupMenuInItsLoopIsKnown) {
    auto* popup = new TPopupMenu(Form);
    popup->SetName("Popup1");
    NewItem(Form, "Cut1", "Cu&t", popup->Items());
    TPopupList* old = PopupList;
    TActiveMenuList mine;
    for (int i = 0; i < old->Count(); ++i)
        mine.Add(old->Items(i));
    PopupList = &mine;
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(200, 200);
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    mine.FreeAtExit = popup;
    wt::Key(win::VK_ESCAPE);
    popup->Popup(200, 200);
    wt::ProcessMessages();
    PopupList = old;
    EXPECT_EQ(gEvents, (Strings{"Popup1", "Popup1", "Popup1", "Popup1", "gone"}));
    EXPECT_EQ(ActivePopupMenu(), nullptr);
}

// In an owner-drawn menu the separators are measured and drawn by their items too.
TEST_F(Menus, SeparatorsOfOwnerDrawnMenusAreOwnerDrawn) {
    auto* popup = new TPopupMenu(Form);
    popup->SetOwnerDraw(true);
    NewItem(Form, "A1", "A", popup->Items());
    TMenuItem* line = NewItem(Form, "L1", cLineCaption, popup->Items());
    NewItem(Form, "B1", "B", popup->Items());
    int measured = 0, drawn = 0;
    line->OnMeasureItem = [&](TObject*, TCanvas*, int&, int& h) {
        ++measured;
        h = 5;
    };
    line->OnAdvancedDrawItem = [&](TObject*, TCanvas*, TRect r, TOwnerDrawState) {
        ++drawn;
        EXPECT_EQ(r.Height(), 5);
    };
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(drawn, 1);
}
