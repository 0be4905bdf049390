/*
 * Computes eased values, where each curve gives firstNum + diff times a shape of progress p, using
 * long double arithmetic. The curves are used in two ways: GenerateValues samples one curve into a
 * table, and the timed animation evaluates one curve on each tick of its main timer. Animating
 * stores the move, the curve and the handlers, then starts either the main timer or the delay
 * timer. The delay timer's one-shot tick resets the start time and hands over to the main timer.
 * Each main tick turns elapsed milliseconds into progress, reports the value through OnTick, and
 * either re-arms the timer or finishes.
 */
#include "core/uKvAE.h"

#include "platform/win/Windows.h"

#include <cmath>
#include <numbers>

namespace vadiro {

using L = long double;

namespace {

// Overshoot strength of the back curves. backEaseIn stays below the start for p < s / (s + 1),
// which is about 0.63 here.
constexpr L kBackS = 1.70158L;
// Overshoot strength used only by backEaseInOut, whose halves are each compressed into half the
// progress.
constexpr L kBackInOutS = 2.5949095L;
constexpr L kElasticPeriod = 0.25L;
// With this phase, p = 1 in elasticEaseIn gives sin(-π/2) = -1, so b - c * 1 * (-1) = b + c. p = 0
// in elasticEaseOut likewise lands on b.
constexpr L kElasticPhase = kElasticPeriod / 4;
constexpr L kPi = std::numbers::pi_v<L>;

} // namespace

// --- The curves -----------------------------------------------------------------------------

L TKvAnimateEasing::backEaseIn(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    // Example: p = 1 gives c * (s + 1 - s) + b = b + c.
    return c * p * p * ((kBackS + 1) * p - kBackS) + b;
}

L TKvAnimateEasing::backEaseOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, q = p - 1;
    // Mirrors backEaseIn around the end: q runs from -1 to 0. At p = 0 the bracket is -1 + 1 = 0,
    // giving b.
    return c * (q * q * ((kBackS + 1) * q + kBackS) + 1) + b;
}

L TKvAnimateEasing::backEaseInOut(L p, int firstNum, int diff) {
    // The in-out curves scale progress to t = 2p. The first half covers c/2, and the second half
    // covers the remaining c/2 with u = t - 2, which runs from -1 to 0.
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return (c / 2) * t * t * ((kBackInOutS + 1) * t - kBackInOutS) + b;
    const L u = t - 2;
    return (c / 2) * (u * u * ((kBackInOutS + 1) * u + kBackInOutS) + 2) + b;
}

L TKvAnimateEasing::bounceEaseOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    // Four parabolas with factor 7.5625 = 2.75². The first reaches b + c exactly at p = 1/2.75.
    if (p < 1 / 2.75L) return c * 7.5625L * p * p + b;
    if (p < 2 / 2.75L) {
        // The later parabolas peak short of the end by 0.25, 0.0625 and 0.015625 of c, each bounce
        // a quarter of the one before.
        const L q = p - 1.5L / 2.75L;
        return c * (7.5625L * q * q + 0.75L) + b;
    }
    if (p < 2.5L / 2.75L) {
        const L q = p - 2.25L / 2.75L;
        return c * (7.5625L * q * q + 0.9375L) + b;
    }
    const L q = p - 2.625L / 2.75L;
    // At p = 1, q = 0.125/2.75, so 7.5625 * q² = 0.015625, and adding 0.984375 gives exactly b +
    // c.
    return c * (7.5625L * q * q + 0.984375L) + b;
}

L TKvAnimateEasing::bounceEaseIn(L p, int firstNum, int diff) {
    // Bounce-in is bounce-out run backwards in time and flipped. diff - out(1 - p) rises from 0 at
    // p = 0 to diff at p = 1.
    return L(diff) - bounceEaseOut(1 - p, 0, diff) + L(firstNum);
}

L TKvAnimateEasing::circEaseIn(L p, int firstNum, int diff) {
    return -L(diff) * (std::sqrt(1 - p * p) - 1) + L(firstNum);
}

L TKvAnimateEasing::circEaseOut(L p, int firstNum, int diff) {
    const L q = p - 1;
    return L(diff) * std::sqrt(1 - q * q) + L(firstNum);
}

L TKvAnimateEasing::circEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return -(c / 2) * (std::sqrt(1 - t * t) - 1) + b;
    const L u = t - 2;
    return (c / 2) * (std::sqrt(1 - u * u) + 1) + b;
}

L TKvAnimateEasing::cubicEaseIn(L p, int firstNum, int diff) {
    return L(diff) * p * p * p + L(firstNum);
}

L TKvAnimateEasing::cubicEaseOut(L p, int firstNum, int diff) {
    const L q = p - 1;
    return L(diff) * (q * q * q + 1) + L(firstNum);
}

L TKvAnimateEasing::cubicEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return (c / 2) * t * t * t + b;
    const L u = t - 2;
    return (c / 2) * (u * u * u + 2) + b;
}

L TKvAnimateEasing::elasticEaseIn(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    // A zero change returns the start at once. The exact ends are returned without evaluating the
    // power and sine.
    if (p == 0 || diff == 0) return b;
    if (p == 1) return b + c;
    return b - c * std::pow(2.0L, 10 * (p - 1)) *
                   std::sin((p - 1 - kElasticPhase) * 2 * kPi / kElasticPeriod);
}

L TKvAnimateEasing::elasticEaseOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    if (p == 0 || diff == 0) return b;
    if (p == 1) return b + c;
    return b + c +
           c * std::pow(2.0L, -10 * p) * std::sin((p - kElasticPhase) * 2 * kPi / kElasticPeriod);
}

L TKvAnimateEasing::expoEaseIn(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    if (p == 0) return b;
    // The 0.001 * c offset cancels most of 2^-10 near the start. p = 1 therefore gives b + 0.999c;
    // for example, diff 1000 ends at 999.
    return c * std::pow(2.0L, 10 * (p - 1)) + b - 0.001L * c;
}

L TKvAnimateEasing::expoEaseOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    if (p == 1) return b + c;
    // The factor 1.001 lets the curve reach about b + c just before the end. p = 1 itself returns
    // b + c exactly.
    return 1.001L * c * (1 - std::pow(2.0L, -10 * p)) + b;
}

L TKvAnimateEasing::expoEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff;
    if (p == 0) return b;
    if (p == 1) return b + c;
    const L t = p / 0.5L;
    // At p = 0.5 (t = 1) the second branch is taken, giving 1.0005 * (c/2) * (2 - 1) + b = b +
    // 0.50025c.
    if (t < 1) return (c / 2) * std::pow(2.0L, 10 * (t - 1)) + b - 0.0005L * c;
    return 1.0005L * (c / 2) * (2 - std::pow(2.0L, -10 * (t - 1))) + b;
}

L TKvAnimateEasing::quadEaseIn(L p, int firstNum, int diff) {
    return L(diff) * p * p + L(firstNum);
}

L TKvAnimateEasing::quadEaseOut(L p, int firstNum, int diff) {
    return -L(diff) * p * (p - 2) + L(firstNum);
}

L TKvAnimateEasing::quadEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return (c / 2) * t * t + b;
    // At t = 2 the product (1)(-1) - 1 = -2, giving b + c.
    return -(c / 2) * ((t - 1) * (t - 3) - 1) + b;
}

L TKvAnimateEasing::quartEaseIn(L p, int firstNum, int diff) {
    return L(diff) * p * p * p * p + L(firstNum);
}

L TKvAnimateEasing::quartEaseOut(L p, int firstNum, int diff) {
    const L q = p - 1;
    return -L(diff) * (q * q * q * q - 1) + L(firstNum);
}

L TKvAnimateEasing::quartEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return (c / 2) * t * t * t * t + b;
    const L u = t - 2;
    return -(c / 2) * (u * u * u * u - 2) + b;
}

L TKvAnimateEasing::quintEaseIn(L p, int firstNum, int diff) {
    return L(diff) * p * p * p * p * p + L(firstNum);
}

L TKvAnimateEasing::quintEaseOut(L p, int firstNum, int diff) {
    const L q = p - 1;
    return L(diff) * (q * q * q * q * q + 1) + L(firstNum);
}

L TKvAnimateEasing::quintEaseInOut(L p, int firstNum, int diff) {
    const L b = firstNum, c = diff, t = p / 0.5L;
    if (t < 1) return (c / 2) * t * t * t * t * t + b;
    const L u = t - 2;
    return (c / 2) * (u * u * u * u * u + 2) + b;
}

L TKvAnimateEasing::sineEaseIn(L p, int firstNum, int diff) {
    const L c = diff;
    return -c * std::cos(p * kPi / 2) + c + L(firstNum);
}

L TKvAnimateEasing::sineEaseOut(L p, int firstNum, int diff) {
    return L(diff) * std::sin(p * kPi / 2) + L(firstNum);
}

L TKvAnimateEasing::sineEaseInOut(L p, int firstNum, int diff) {
    return -(L(diff) / 2) * (std::cos(kPi * p) - 1) + L(firstNum);
}

TEasingFunction TKvAnimateEasing::GetEasingFunc(TEasingType Easing) {
    // Indexed by the enum's value, so this order must match TEasingType's declaration entry for
    // entry.
    static constexpr TEasingFunction kCurves[] = {
        backEaseIn,     backEaseOut,   backEaseInOut, bounceEaseIn,   bounceEaseOut,  circEaseIn,
        circEaseOut,    circEaseInOut, cubicEaseIn,   cubicEaseOut,   cubicEaseInOut, elasticEaseIn,
        elasticEaseOut, expoEaseIn,    expoEaseOut,   expoEaseInOut,  quadEaseIn,     quadEaseOut,
        quadEaseInOut,  quartEaseIn,   quartEaseOut,  quartEaseInOut, quintEaseIn,    quintEaseOut,
        quintEaseInOut, sineEaseIn,    sineEaseOut,   sineEaseInOut};
    const auto i = static_cast<std::underlying_type_t<TEasingType>>(Easing);
    // Values outside the table, including negative ones cast to the enum, fall back to
    // quartEaseInOut.
    if (i < 0 || size_t(i) >= std::size(kCurves)) return quartEaseInOut;
    return kCurves[size_t(i)];
}

TResultArray TKvAnimateEasing::GenerateValues(int Different, int StepCount, TEasingType Easing) {
    TResultArray result;
    if (StepCount <= 0) return result;
    const TEasingFunction curve = GetEasingFunc(Easing);
    result.reserve(size_t(StepCount));
    for (int i = 0; i < StepCount; ++i)
        result.push_back(curve(L(i) / L(StepCount), 0, Different));
    return result;
}

// --- The timed animation --------------------------------------------------------------------

TKvAnimateEasing::TKvAnimateEasing()
    : FTimer(std::make_unique<vcl::TTimer>(nullptr)),
      FDelayTimer(std::make_unique<vcl::TTimer>(nullptr)) {
    // Both timers start disabled; only Animating arms them. The lambdas capture this, and the
    // timers are owned by this object.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(10);
    FTimer->OnTimer = [this](vcl::TObject*) { FTimerTimer(); };
    FDelayTimer->SetEnabled(false);
    FDelayTimer->OnTimer = [this](vcl::TObject*) { FDelayTimerTimer(); };
}

TKvAnimateEasing::~TKvAnimateEasing() {
    *FAlive = false;
}

void TKvAnimateEasing::Animating(int StartPos, int Different, int AnimLength, TEasingType Easing) {
    // Passes null handlers, so handlers set earlier through SetOnTick or SetOnFinish are cleared.
    Animating(StartPos, Different, AnimLength, Easing, 10, -1, nullptr, nullptr);
}

void TKvAnimateEasing::Animating(int StartPos, int Different, int AnimLength, TEasingType Easing,
                                 TAnimateTickEvent OnTickEvent, TANotifyEvent OnFinishEvent) {
    Animating(StartPos, Different, AnimLength, Easing, 10, -1, std::move(OnTickEvent),
              std::move(OnFinishEvent));
}

void TKvAnimateEasing::Animating(int StartPos, int Different, int AnimLength, TEasingType Easing,
                                 int CycleTime) {
    Animating(StartPos, Different, AnimLength, Easing, CycleTime, -1, nullptr, nullptr);
}

void TKvAnimateEasing::Animating(int StartPos, int Different, int AnimLength, TEasingType Easing,
                                 int CycleTime, int StartDelay) {
    Animating(StartPos, Different, AnimLength, Easing, CycleTime, StartDelay, nullptr, nullptr);
}

void TKvAnimateEasing::Animating(int StartPos, int Different, int AnimLength, TEasingType Easing,
                                 int CycleTime, int StartDelay, TAnimateTickEvent OnTickEvent,
                                 TANotifyEvent OnFinishEvent) {
    FEasingFunc = GetEasingFunc(Easing);
    FStartPos = StartPos;
    FDifferent = Different;
    FAnimLength = AnimLength;
    // Set here for an immediate start. A delayed start sets it again when the delay timer fires.
    FStartTime = win::GetTickCount64();
    FOnTick = std::move(OnTickEvent);
    FOnFinish = std::move(OnFinishEvent);
    // Disabling both timers first makes a call during a running animation a restart. Negative
    // intervals are clamped to 0.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(unsigned(std::max(CycleTime, 0)));
    FDelayTimer->SetEnabled(false);
    // Only exactly -1 means no delay; other negative delays become a zero-interval delay timer.
    if (StartDelay == -1) {
        FTimer->SetEnabled(true);
    } else {
        FDelayTimer->SetInterval(unsigned(std::max(StartDelay, 0)));
        FDelayTimer->SetEnabled(true);
    }
}

void TKvAnimateEasing::StopAnimating() {
    FTimer->SetEnabled(false);
    FDelayTimer->SetEnabled(false);
    // Calls OnFinish even when nothing was running.
    Finish();
}

uint64_t TKvAnimateEasing::Elapsed() const {
    const uint64_t now = win::GetTickCount64();
    // Returns 0 if the clock reads earlier than the start, instead of letting the unsigned
    // subtraction wrap.
    return now > FStartTime ? now - FStartTime : 0;
}

void TKvAnimateEasing::FDelayTimerTimer() {
    // One-shot: the delay fires once and then hands over to the main timer.
    FDelayTimer->SetEnabled(false);
    FStartTime = win::GetTickCount64();
    FTimer->SetEnabled(true);
}

void TKvAnimateEasing::FTimerTimer() {
    // The timer is re-armed only after the handler has run, so ticks never overlap.
    FTimer->SetEnabled(false);
    // A length of 0 or less has nothing to ease through: the first tick is the end.
    const L progress = FAnimLength > 0 ? L(Elapsed()) / L(FAnimLength) : 1;
    // Example: AnimLength 500, elapsed 250 gives p = 0.5. quartEaseInOut from 100 by 200 then
    // gives u = -1, so -100 * (1 - 2) + 100 = 200.
    const L value = FEasingFunc ? FEasingFunc(progress, FStartPos, FDifferent) : FStartPos;
    if (FOnTick) {
        std::weak_ptr<bool> alive = FAlive;
        // A copy keeps the handler alive even if it replaces FOnTick while running. The weak
        // pointer shows whether the handler freed this object; if it did, no member may be
        // touched.
        TAnimateTickEvent call = FOnTick;
        call(this, value);
        if (alive.expired()) return;
    }
    // Keeps ticking until the elapsed time reaches the length, then reports the finish once.
    if (FAnimLength > 0 && Elapsed() < uint64_t(FAnimLength))
        FTimer->SetEnabled(true);
    else
        Finish();
}

void TKvAnimateEasing::Finish() {
    if (!FOnFinish) return;
    // Copied so the handler may replace or clear FOnFinish during the call.
    TANotifyEvent call = FOnFinish;
    call(this);
}

} // namespace vadiro
