// Easing curves: every curve at five points of progress against values worked out from its
// formula, the exact end-point rules, the lookup by type, the precomputed tables, and the timed
// animation on the virtual clock.
#include "core/uKvAE.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vadiro;
namespace wt = win::testing;

namespace {

// One curve, its printable name and its five expected values.
struct TCurveCase {
    TEasingType Type;
    const char* Name;
    std::array<double, 5> Values; // at p = 0, 0.25, 0.5, 0.75, 1 from 10 by 100
};

// Worked out independently from each curve's formula (b = 10, c = 100).
const TCurveCase kCurves[] = {
    {TEasingType::etBackEaseIn, "backEaseIn", {10, 3.58634375, 1.23025, 28.25903125, 110}},
    {TEasingType::etbackEaseOut, "backEaseOut", {10, 91.74096875, 118.76975, 116.41365625, 110}},
    {TEasingType::etBackEaseInOut, "backEaseInOut", {10, 0.031815625, 60, 119.968184375, 110}},
    {TEasingType::etBounceEaseIn, "bounceEaseIn", {10, 12.734375, 33.4375, 62.734375, 110}},
    {TEasingType::etBounceEaseOut, "bounceEaseOut", {10, 57.265625, 86.5625, 107.265625, 110}},
    {TEasingType::etCircEaseIn,
     "circEaseIn",
     {10, 13.1754163448, 23.3974596216, 43.8562172234, 110}},
    {TEasingType::etCircEaseOut,
     "circEaseOut",
     {10, 76.1437827766, 96.6025403784, 106.824583655, 110}},
    {TEasingType::etCircEaseInOut, "circEaseInOut", {10, 16.6987298108, 60, 103.301270189, 110}},
    {TEasingType::etCubicEaseIn, "cubicEaseIn", {10, 11.5625, 22.5, 52.1875, 110}},
    {TEasingType::etCubicEaseOut, "cubicEaseOut", {10, 67.8125, 97.5, 108.4375, 110}},
    {TEasingType::etCubicEaseInOut, "cubicEaseInOut", {10, 16.25, 60, 103.75, 110}},
    {TEasingType::etElasticEaseIn,
     "elasticEaseIn",
     {10, 10.5524271728, 13.125, 27.6776695297, 110}},
    {TEasingType::etElasticEaseOut,
     "elasticEaseOut",
     {10, 92.3223304703, 106.875, 109.447572827, 110}},
    {TEasingType::etExpoEaseIn, "expoEaseIn", {10, 10.4524271728, 13.025, 27.5776695297, 109.9}},
    {TEasingType::etExpoEaseOut, "expoEaseOut", {10, 92.4046528008, 106.971875, 109.5470204, 110}},
    {TEasingType::etExpoEaseInOut, "expoEaseInOut", {10, 11.5125, 60.025, 108.48671875, 110}},
    {TEasingType::etQuadEaseIn, "quadEaseIn", {10, 16.25, 35, 66.25, 110}},
    {TEasingType::etQuadEaseOut, "quadEaseOut", {10, 53.75, 85, 103.75, 110}},
    {TEasingType::etQuadEaseInOut, "quadEaseInOut", {10, 22.5, 60, 97.5, 110}},
    {TEasingType::etQuartEaseIn, "quartEaseIn", {10, 10.390625, 16.25, 41.640625, 110}},
    {TEasingType::etQuartEaseOut, "quartEaseOut", {10, 78.359375, 103.75, 109.609375, 110}},
    {TEasingType::etQuartEaseInOut, "quartEaseInOut", {10, 13.125, 60, 106.875, 110}},
    {TEasingType::etQuintEaseIn, "quintEaseIn", {10, 10.09765625, 13.125, 33.73046875, 110}},
    {TEasingType::etQuintEaseOut, "quintEaseOut", {10, 86.26953125, 106.875, 109.90234375, 110}},
    {TEasingType::etQuintEaseInOut, "quintEaseInOut", {10, 11.5625, 60, 108.4375, 110}},
    {TEasingType::etSineEaseIn,
     "sineEaseIn",
     {10, 17.6120467489, 39.2893218813, 71.7316567635, 110}},
    {TEasingType::etSineEaseOut,
     "sineEaseOut",
     {10, 48.2683432365, 80.7106781187, 102.387953251, 110}},
    {TEasingType::etSineEaseInOut, "sineEaseInOut", {10, 24.6446609407, 60, 95.3553390593, 110}},
};

TEST(EasingCurves, EveryCurveAtFivePointsMatchesItsFormula) {
    // Types run from 0 to 27, so a count of 28 shows that the table lists every type once.
    ASSERT_EQ(std::size(kCurves), 28u);
    const long double points[] = {0, 0.25L, 0.5L, 0.75L, 1};
    for (size_t i = 0; i < std::size(kCurves); ++i) {
        const TCurveCase& c = kCurves[i];
        // The table runs in the type's order, so the lookup is checked for every value too.
        ASSERT_EQ(int(c.Type), int(i)) << c.Name;
        const TEasingFunction f = TKvAnimateEasing::GetEasingFunc(c.Type);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(double(f(points[k], 10, 100)), c.Values[size_t(k)], 1e-8)
                << c.Name << " at " << double(points[k]);
    }
}

// These use exact equality rather than a tolerance, so the curves must hit begin and begin +
// change precisely at these points.
TEST(EasingCurves, EndPointRulesAreExact) {
    using E = TKvAnimateEasing;
    EXPECT_EQ(E::elasticEaseOut(0, 5, 10), 5);
    EXPECT_EQ(E::elasticEaseOut(1, 5, 10), 15);
    EXPECT_EQ(E::elasticEaseIn(0.5L, 5, 0), 5); // no change: no division by the change
    EXPECT_EQ(E::elasticEaseOut(0.3L, 5, 0), 5);
    EXPECT_EQ(E::expoEaseOut(1, 5, 10), 15);
    EXPECT_EQ(E::expoEaseIn(0, 5, 10), 5);
    EXPECT_EQ(E::expoEaseInOut(0, 5, 10), 5);
    EXPECT_EQ(E::expoEaseInOut(1, 5, 10), 15);
}

TEST(EasingCurves, ValuesOutsideTheTypeGiveQuartEaseInOut) {
    // 21 is etQuartEaseInOut's own position in the table, while 200 and -1 lie outside the 28
    // values and still get the same function pointer.
    EXPECT_EQ(TKvAnimateEasing::GetEasingFunc(TEasingType(21)), &TKvAnimateEasing::quartEaseInOut);
    EXPECT_EQ(TKvAnimateEasing::GetEasingFunc(TEasingType(200)), &TKvAnimateEasing::quartEaseInOut);
    EXPECT_EQ(TKvAnimateEasing::GetEasingFunc(TEasingType(-1)), &TKvAnimateEasing::quartEaseInOut);
}

TEST(EasingTables, GenerateValuesStartsAtTheStartAndNeverReachesTheEnd) {
    // Entry i is the curve at progress i / n from 0 by the change, so 100 with 4 entries gives 100
    // * (i / 4)^2 = 0, 6.25, 25 and 56.25.
    const TResultArray quad = TKvAnimateEasing::GenerateValues(100, 4, TEasingType::etQuadEaseIn);
    ASSERT_EQ(quad.size(), 4u);
    const double expected[] = {0, 6.25, 25, 56.25};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(double(quad[i]), expected[i], 1e-12);

    // A zero or negative count yields an empty table instead of failing.
    EXPECT_TRUE(TKvAnimateEasing::GenerateValues(100, 0, TEasingType::etQuadEaseIn).empty());
    EXPECT_TRUE(TKvAnimateEasing::GenerateValues(100, -3, TEasingType::etQuadEaseIn).empty());

    // Ends of a longer table: the curve at 0, and at (n - 1) / n.
    const TResultArray circ = TKvAnimateEasing::GenerateValues(50, 15, TEasingType::etCircEaseOut);
    ASSERT_EQ(circ.size(), 15u);
    EXPECT_NEAR(double(circ.front()), 0, 1e-12);
    EXPECT_NEAR(double(circ.back()), double(TKvAnimateEasing::circEaseOut(14.0L / 15.0L, 0, 50)),
                1e-12);
    // The last entry sits at 14 / 15 of the way, so it stays below the change of 50.
    EXPECT_LT(double(circ.back()), 50);
}

// The fixture supplies the virtual clock that wt::AdvanceTime moves, so ticks fire only when the
// test advances it.
class TimedEasing : public vcltest::TVclTest {};

TEST_F(TimedEasing, TicksOnTheClockThenFinishesWithTheEndValue) {
    TKvAnimateEasing anim;
    std::vector<double> values;
    int finished = 0;
    // From 0 by 100 over 100 ms, ticking every 20 ms; the next test shows that the sixth argument
    // is a start delay, so -1 here starts without one.
    anim.Animating(
        0, 100, 100, TEasingType::etQuadEaseIn, 20, -1,
        [&](vcl::TObject*, long double v) { values.push_back(double(v)); },
        [&](vcl::TObject*) { ++finished; });
    // By 99 ms ticks at 20, 40, 60 and 80 should have fired, and the 100 ms end has not yet been
    // reached.
    wt::AdvanceTime(99);
    EXPECT_EQ(finished, 0);
    ASSERT_GE(values.size(), 4u);
    EXPECT_NEAR(values[0], 4, 1e-9); // elapsed 20 of 100: 100 * 0.2^2
    // At 139 ms the duration has passed, so the finish callback has run exactly once.
    wt::AdvanceTime(40);
    EXPECT_EQ(finished, 1);
    EXPECT_GE(values.back(), 100); // the last tick is at progress 1 or a little past it
    const size_t n = values.size();
    // Further time adds no ticks, and Animating() without arguments reports that the animation is
    // no longer running.
    wt::AdvanceTime(200);
    EXPECT_EQ(values.size(), n); // stopped
    EXPECT_FALSE(anim.Animating());
}

TEST_F(TimedEasing, DelayDoesNotShortenTheAnimation) {
    TKvAnimateEasing anim;
    std::vector<double> values;
    anim.Animating(
        0, 100, 100, TEasingType::etQuadEaseIn, 20, 50,
        [&](vcl::TObject*, long double v) { values.push_back(double(v)); }, nullptr);
    // During the 50 ms delay no tick fires at all.
    wt::AdvanceTime(50);
    EXPECT_TRUE(values.empty());
    wt::AdvanceTime(20);
    ASSERT_EQ(values.size(), 1u);
    // Progress is measured from the end of the delay: 20 of 100 ms gives 100 * 0.2^2 = 4.
    EXPECT_NEAR(values[0], 4, 1e-9); // 20 ms after the delay, not 70
}

TEST_F(TimedEasing, ZeroLengthFinishesOnTheFirstTickAtTheEndValue) {
    TKvAnimateEasing anim;
    std::vector<double> values;
    int finished = 0;
    // This overload takes no interval or delay; with zero duration the one tick lands on begin +
    // change = 15 and finishes.
    anim.Animating(
        5, 10, 0, TEasingType::etQuadEaseIn,
        [&](vcl::TObject*, long double v) { values.push_back(double(v)); },
        [&](vcl::TObject*) { ++finished; });
    wt::AdvanceTime(100);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 15);
    EXPECT_EQ(finished, 1);
}

TEST_F(TimedEasing, FreedInsideItsOwnTick) {
    auto* anim = new TKvAnimateEasing();
    int ticks = 0;
    // The tick callback deletes the animation, so only the one tick may fire and nothing after it
    // may touch the freed object.
    anim->Animating(
        0, 100, 1000, TEasingType::etQuadEaseIn, 10, -1,
        [&](vcl::TObject*, long double) {
            ++ticks;
            delete anim;
        },
        nullptr);
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimedEasing, StopAnimatingFinishesAtOnce) {
    TKvAnimateEasing anim;
    int finished = 0, ticks = 0;
    anim.Animating(
        0, 100, 1000, TEasingType::etSineEaseOut, [&](vcl::TObject*, long double) { ++ticks; },
        [&](vcl::TObject*) { ++finished; });
    wt::AdvanceTime(35);
    // StopAnimating runs the finish callback synchronously, before returning, and no tick fires
    // afterwards.
    anim.StopAnimating();
    EXPECT_EQ(finished, 1);
    const int seen = ticks;
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, seen);
}

} // namespace
