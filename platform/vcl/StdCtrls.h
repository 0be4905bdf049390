// Standard controls over the window system's own facilities: the scroll bar control.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar control: a window whose whole area is the window system's scroll bar (a
// horizontal or vertical one). User scrolling raises OnScroll (which may change the position it
// is about to take) and then OnChange when the position changed.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int PageSize() const { return FPageSize; }
    int SmallChange() const { return FSmallChange; }
    int LargeChange() const { return FLargeChange; }
    void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
    void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    // Accepted when it fits the range (Max - Min + 1); the position is then held within it.
    void SetPageSize(int Value);
    void SetSmallChange(int Value) { FSmallChange = Value; }
    void SetLargeChange(int Value) { FLargeChange = Value; }
    // Stores the range (Max raised to Min) and the position held within it; OnChange when the
    // position changed.
    void SetParams(int APosition, int AMin, int AMax);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    virtual void Change();
    virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

private:
    int MaxPosition() const;
    void UpdateScrollInfo();
    void DoScroll(TMessage& Message);

    TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FPageSize = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
};

} // namespace vcl
