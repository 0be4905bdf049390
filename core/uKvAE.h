// Easing curves: a value moving from a start by a change as progress runs from 0 to 1, as a
// precomputed table for a fixed number of steps or as a timed animation on the window timers.
#pragma once

#include "platform/vcl/ExtCtrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vadiro {

// The curves, in their stored order (0 to 27).
enum class TEasingType {
    etBackEaseIn,
    etbackEaseOut,
    etBackEaseInOut,
    etBounceEaseIn,
    etBounceEaseOut,
    etCircEaseIn,
    etCircEaseOut,
    etCircEaseInOut,
    etCubicEaseIn,
    etCubicEaseOut,
    etCubicEaseInOut,
    etElasticEaseIn,
    etElasticEaseOut,
    etExpoEaseIn,
    etExpoEaseOut,
    etExpoEaseInOut,
    etQuadEaseIn,
    etQuadEaseOut,
    etQuadEaseInOut,
    etQuartEaseIn,
    etQuartEaseOut,
    etQuartEaseInOut,
    etQuintEaseIn,
    etQuintEaseOut,
    etQuintEaseInOut,
    etSineEaseIn,
    etSineEaseOut,
    etSineEaseInOut
};

// A curve: the value at progress p (0 = start, 1 = end) of a move from firstNum by diff.
using TEasingFunction = long double (*)(long double p, int firstNum, int diff);
using TResultArray = std::vector<long double>;
using TAnimateTickEvent = std::function<void(vcl::TObject* Sender, long double Value)>;
using TANotifyEvent = std::function<void(vcl::TObject* Sender)>;

// Eased values: a table for a number of steps (GenerateValues), or a timed animation that
// reports the eased value on each tick of its timer and tells when it is done.
class TKvAnimateEasing : public vcl::TObject {
public:
    TKvAnimateEasing();
    ~TKvAnimateEasing() override;
    TKvAnimateEasing(const TKvAnimateEasing&) = delete;
    TKvAnimateEasing& operator=(const TKvAnimateEasing&) = delete;

    // Starts (or restarts) an animation from StartPos by Different over AnimLength
    // milliseconds, ticking every CycleTime milliseconds, after StartDelay milliseconds
    // (-1: at once; the delay does not shorten the animation). An AnimLength of 0 or less
    // finishes on the first tick with the end value.
    void Animating(int StartPos, int Different, int AnimLength, TEasingType Easing);
    void Animating(int StartPos, int Different, int AnimLength, TEasingType Easing,
                   TAnimateTickEvent OnTickEvent, TANotifyEvent OnFinishEvent);
    void Animating(int StartPos, int Different, int AnimLength, TEasingType Easing, int CycleTime);
    void Animating(int StartPos, int Different, int AnimLength, TEasingType Easing, int CycleTime,
                   int StartDelay);
    void Animating(int StartPos, int Different, int AnimLength, TEasingType Easing, int CycleTime,
                   int StartDelay, TAnimateTickEvent OnTickEvent, TANotifyEvent OnFinishEvent);
    // Stops both timers and finishes (OnFinish).
    void StopAnimating();
    void SetOnTick(TAnimateTickEvent Value) { FOnTick = std::move(Value); }
    void SetOnFinish(TANotifyEvent Value) { FOnFinish = std::move(Value); }
    // True while the animation waits for its delay or runs.
    bool Animating() const { return FTimer->Enabled() || FDelayTimer->Enabled(); }

    // The curve of an easing type; quartEaseInOut for a value outside the type.
    static TEasingFunction GetEasingFunc(TEasingType Easing);
    // StepCount values of the curve from 0 by Different at progress i / StepCount: the first is
    // the start value, progress 1 is never reached. Empty for a StepCount of 0 or less.
    static TResultArray GenerateValues(int Different, int StepCount, TEasingType Easing);

    static long double backEaseIn(long double p, int firstNum, int diff);
    static long double backEaseOut(long double p, int firstNum, int diff);
    static long double backEaseInOut(long double p, int firstNum, int diff);
    static long double bounceEaseIn(long double p, int firstNum, int diff);
    static long double bounceEaseOut(long double p, int firstNum, int diff);
    static long double circEaseIn(long double p, int firstNum, int diff);
    static long double circEaseOut(long double p, int firstNum, int diff);
    static long double circEaseInOut(long double p, int firstNum, int diff);
    static long double cubicEaseIn(long double p, int firstNum, int diff);
    static long double cubicEaseOut(long double p, int firstNum, int diff);
    static long double cubicEaseInOut(long double p, int firstNum, int diff);
    static long double elasticEaseIn(long double p, int firstNum, int diff);
    static long double elasticEaseOut(long double p, int firstNum, int diff);
    static long double expoEaseIn(long double p, int firstNum, int diff);
    static long double expoEaseOut(long double p, int firstNum, int diff);
    static long double expoEaseInOut(long double p, int firstNum, int diff);
    static long double quadEaseIn(long double p, int firstNum, int diff);
    static long double quadEaseOut(long double p, int firstNum, int diff);
    static long double quadEaseInOut(long double p, int firstNum, int diff);
    static long double quartEaseIn(long double p, int firstNum, int diff);
    static long double quartEaseOut(long double p, int firstNum, int diff);
    static long double quartEaseInOut(long double p, int firstNum, int diff);
    static long double quintEaseIn(long double p, int firstNum, int diff);
    static long double quintEaseOut(long double p, int firstNum, int diff);
    static long double quintEaseInOut(long double p, int firstNum, int diff);
    static long double sineEaseIn(long double p, int firstNum, int diff);
    static long double sineEaseOut(long double p, int firstNum, int diff);
    static long double sineEaseInOut(long double p, int firstNum, int diff);

private:
    void FTimerTimer();
    void FDelayTimerTimer();
    void Finish();
    uint64_t Elapsed() const;

    int FStartPos = 0;
    int FAnimLength = 0;
    int FDifferent = 0;
    uint64_t FStartTime = 0; // milliseconds of the window system's clock
    TEasingFunction FEasingFunc = nullptr;
    std::unique_ptr<vcl::TTimer> FTimer;
    std::unique_ptr<vcl::TTimer> FDelayTimer;
    TAnimateTickEvent FOnTick;
    TANotifyEvent FOnFinish;
    // Expires with this object, so that a handler that frees it is noticed.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace vadiro
