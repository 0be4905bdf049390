// Hints: the small popup window that shows a control's hint text, the record that describes one
// showing of it (CM_HINTSHOW lets the control change or refuse it), and the replaceable class of
// the window the application makes for hints.
#pragma once

#include "platform/vcl/Controls.h"

#include <string>

namespace vcl {

// Sent to the control whose hint is about to show; LParam points to its THintInfo, which the
// control may change. A result other than 0 refuses the hint.
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;

class THintWindow;
// How the application makes its hint window (owned by AOwner). A plain function so that the
// application can tell whether the class changed since it made its window.
using THintWindowClass = THintWindow* (*)(TComponent* AOwner);
// The factory of a hint window class T.
template <class T> THintWindow* HintWindowFactory(TComponent* AOwner) {
    return new T(AOwner);
}

// One showing of a hint, as the application prepares it.
struct THintInfo {
    TControl* HintControl = nullptr;
    THintWindowClass HintWindowClass = nullptr;
    // Where the hint window's top-left corner goes (screen).
    TPoint HintPos;
    // The widest the hint window may be.
    int HintMaxWidth = 0;
    TColor HintColor = gfx::clInfoBk;
    // While the cursor stays inside (HintControl's client coordinates) the hint stands.
    TRect CursorRect;
    // The cursor in HintControl's client coordinates.
    TPoint CursorPos;
    // After this many milliseconds (0: never) the hint is prepared and shown again.
    int ReshowTimeout = 0;
    // After this many milliseconds (0: never) the hint hides.
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
};

// The part of a hint before its "|" (the whole hint without one).
std::string GetShortHint(const std::string& Hint);
// The part of a hint after its "|" (the whole hint without one).
std::string GetLongHint(const std::string& Hint);

// A top-level popup that shows one hint: it never takes the activation, stays above other
// windows and paints its text plainly on its colour inside a one-pixel frame.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);

    // Shows the window at Rect (screen) with Hint as its text, without activating it.
    virtual void ActivateHint(const TRect& Rect, const std::string& Hint);
    virtual void ActivateHintData(const TRect& Rect, const std::string& Hint, void* AData);
    // The size the window needs for Hint when no wider than MaxWidth, at (0, 0).
    virtual TRect CalcHintRect(int MaxWidth, const std::string& Hint, void* AData);
    // Hides the window by destroying it; the next activation makes a new one.
    void ReleaseHandle();
    // Whether the window is on the screen.
    bool Active() const { return FActive; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;

private:
    bool FActive = false;
};

// The class the application uses for its hint windows from the next hint on.
extern THintWindowClass HintWindowClass;

} // namespace vcl
