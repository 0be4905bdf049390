// The animation control on the virtual clock: the frame sequences of each play mode with their
// events, Start always beginning forward, pausing and stopping, an animation without frames,
// the image list's lifetime, and the control freed from its own events.
#include "core/uVaDiroAnimation.h"
#include "core/uKvSimpleTimer.h"
#include "platform/vcl/Streaming.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

// Three distinct colours, one per frame in list order, so the colour read at the control's centre
// tells which frame was drawn.
constexpr gfx::TColor32 kFrameColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

// Each test gets a shown form, a list of three 10 x 10 frames, and an animation on the form whose
// OnProcess and OnFinish append to FLog. Tests then compare frame sequences and the log.
class Animation : public vcltest::TVclTest {
protected:
    void SetUp() override {
        vcltest::TVclTest::SetUp();
        FForm = MakeForm(100, 100, 300, 200);
        FForm->Show();
        FList = new TImageList(FForm);
        FList->SetSize(10, 10);
        for (gfx::TColor32 c : kFrameColours) {
            gfx::TBitmap32 frame(10, 10);
            frame.Clear(c);
            FList->Add(frame);
        }
        FAnim = new TVaDiroAnimation(FForm);
        FAnim->SetParent(FForm);
        // Logs the frame as it stands when the event runs, that is after the step: the first
        // forward tick logs "process 1", not 0.
        FAnim->OnProcess = [this](TObject*) {
            FLog.push_back("process " + std::to_string(FAnim->CurrentFrame()));
        };
        FAnim->OnFinish = [this](TObject*) { FLog.push_back("finish"); };
    }
    // The frames after each of n ticks.
    std::vector<int> Ticks(int n) {
        std::vector<int> frames;
        for (int i = 0; i < n; ++i) {
            // 68 is the default Delay checked in Defaults, so each advance is exactly one tick at
            // that delay.
            wt::AdvanceTime(68);
            frames.push_back(FAnim->CurrentFrame());
        }
        return frames;
    }
    // The colour shown at the centre of the control.
    gfx::TColor32 Shown() {
        // Lets pending painting run before the buffer is read, so the pixel shows the current
        // frame.
        wt::ProcessMessages();
        return FAnim->Buffer().Pixel(FAnim->Width() / 2, FAnim->Height() / 2);
    }
    TForm* FForm = nullptr;
    TImageList* FList = nullptr;
    TVaDiroAnimation* FAnim = nullptr;
    std::vector<std::string> FLog;
};

using Frames = std::vector<int>;
using Log = std::vector<std::string>;

TEST_F(Animation, Defaults) {
    // Without images the control keeps its own size; AutoSize only takes effect once a list is
    // set.
    EXPECT_EQ(FAnim->Width(), 105);
    EXPECT_EQ(FAnim->Height(), 105);
    EXPECT_EQ(FAnim->Delay(), 68);
    EXPECT_TRUE(FAnim->Loop());
    EXPECT_TRUE(FAnim->AutoSize());
    EXPECT_FALSE(FAnim->Reverse());
    EXPECT_EQ(FAnim->Color(), gfx::clWhite);
    EXPECT_FALSE(FAnim->Playing());
    FAnim->SetImages(FList);
    EXPECT_EQ(FAnim->Width(), 10); // AutoSize takes the images' size
    EXPECT_EQ(FAnim->Height(), 10);
}

TEST_F(Animation, ForwardWithoutLoopStopsAfterTheLastFrame) {
    FAnim->SetImages(FList);
    FAnim->SetLoop(false);
    FAnim->Start();
    EXPECT_EQ(Shown(), kFrameColours[0]);
    // From frame 0 the ticks reach 1 and 2; the third tick finds the last frame, fires OnFinish
    // instead of OnProcess and stops, leaving 2.
    EXPECT_EQ(Ticks(3), (Frames{1, 2, 2}));
    EXPECT_EQ(FLog, (Log{"process 1", "process 2", "finish"}));
    EXPECT_FALSE(FAnim->Playing());
    EXPECT_EQ(Shown(), kFrameColours[2]);
    EXPECT_EQ(Ticks(2), (Frames{2, 2}));
}

TEST_F(Animation, ForwardWithLoopStartsOverWithoutEvent) {
    FAnim->SetImages(FList);
    FAnim->Start();
    // The wrap from 2 to 0 logs nothing: in five ticks four events, one per tick except the wrap.
    EXPECT_EQ(Ticks(5), (Frames{1, 2, 0, 1, 2}));
    EXPECT_EQ(FLog, (Log{"process 1", "process 2", "process 1", "process 2"}));
}

TEST_F(Animation, ReverseWithoutLoopRunsDownThenFinishes) {
    FAnim->SetImages(FList);
    FAnim->SetLoop(false);
    FAnim->SetReverse(true);
    FAnim->Start();
    // Reverse without loop starts one past the last frame, 3 for three frames. The ticks give 2,
    // 1, 0, then -1 with finish, and -1 stays.
    EXPECT_EQ(FAnim->CurrentFrame(), 3);
    EXPECT_EQ(Shown(), kFrameColours[2]); // drawn as the last frame
    EXPECT_EQ(Ticks(5), (Frames{2, 1, 0, -1, -1}));
    EXPECT_EQ(Shown(), kFrameColours[0]);
    EXPECT_EQ(FLog, (Log{"process 2", "process 1", "process 0", "finish"}));
}

TEST_F(Animation, BackAndForthWithoutEvents) {
    FAnim->SetImages(FList);
    FAnim->SetReverse(true);
    FAnim->Start();
    // Reverse with loop bounces 0, 1, 2, 1, 0, 1, 2 and fires neither event, as FLog stays empty.
    EXPECT_EQ(Ticks(6), (Frames{1, 2, 1, 0, 1, 2}));
    EXPECT_TRUE(FLog.empty());
}

// Paused on the way back, a new Start plays forward from the first frame again.
TEST_F(Animation, StartAlwaysRunsForwardFromTheFirstFrame) {
    FAnim->SetImages(FList);
    FAnim->SetReverse(true);
    FAnim->Start();
    EXPECT_EQ(Ticks(3), (Frames{1, 2, 1})); // now going back
    FAnim->Pause();
    EXPECT_EQ(FAnim->CurrentFrame(), 1);
    // While paused, ticks of virtual time change nothing.
    EXPECT_EQ(Ticks(2), (Frames{1, 1}));
    FAnim->Start();
    EXPECT_EQ(FAnim->CurrentFrame(), 0);
    // The same bounce as from a fresh start: Start reset both the frame and the direction.
    EXPECT_EQ(Ticks(3), (Frames{1, 2, 1}));
    FAnim->Stop();
    EXPECT_EQ(FAnim->CurrentFrame(), 0);
    EXPECT_FALSE(FAnim->Playing());
}

TEST_F(Animation, DelayAppliesAtTheNextStart) {
    FAnim->SetImages(FList);
    FAnim->Start();
    // The new delay is not applied to the running timer: the next tick still comes after 68 ms.
    // Only the next Start uses 200, shown by 199 ms giving no step.
    FAnim->SetDelay(200);
    EXPECT_EQ(Ticks(1), (Frames{1}));
    FAnim->Start();
    wt::AdvanceTime(199);
    EXPECT_EQ(FAnim->CurrentFrame(), 0);
    wt::AdvanceTime(1);
    EXPECT_EQ(FAnim->CurrentFrame(), 1);
}

// With no frames (no list, or an empty one) every mode does nothing, and nothing is drawn.
TEST_F(Animation, WithoutFramesNothingHappens) {
    TImageList empty(nullptr);
    struct TCase {
        bool List, Loop, Reverse;
    };
    // Cases mix no list and an empty list with loop and reverse settings.
    for (TCase k : {TCase{false, true, true}, TCase{false, false, false}, TCase{true, true, true},
                    TCase{true, false, true}, TCase{true, false, false}}) {
        FAnim->SetImages(k.List ? &empty : nullptr);
        FAnim->SetLoop(k.Loop);
        FAnim->SetReverse(k.Reverse);
        FAnim->Start();
        // Whatever frame Start leaves is recorded; no tick may move it.
        const int start = FAnim->CurrentFrame();
        EXPECT_EQ(Ticks(4), (Frames(4, start))) << k.List << k.Loop << k.Reverse;
        EXPECT_EQ(Shown(), gfx::Color32(FForm->Color())); // only the form under it
        FAnim->Stop();
    }
    FAnim->SetImages(nullptr);
    EXPECT_TRUE(FLog.empty());
}

TEST_F(Animation, ForgetsAListThatIsDestroyed) {
    auto* list = new TImageList(nullptr);
    list->SetSize(10, 10);
    FAnim->SetImages(list);
    FAnim->Start();
    // Deleting the list while playing clears the animation's reference to it, and later ticks keep
    // frame 0.
    delete list;
    EXPECT_EQ(FAnim->Images(), nullptr);
    EXPECT_EQ(Ticks(2), (Frames{0, 0}));
}

TEST_F(Animation, FreedFromItsOwnEvents) {
    FAnim->SetImages(FList);
    // The reference turns false once the component is destroyed, which shows the deletion
    // happened.
    TComponentRef<TVaDiroAnimation> ref(FAnim);
    // The animation deletes itself from its first OnProcess; two more ticks of time must not touch
    // it.
    FAnim->OnProcess = [this](TObject*) { delete FAnim; };
    FAnim->Start();
    wt::AdvanceTime(68 * 3);
    EXPECT_FALSE(ref);
    // The animation's timer belongs to the uKvSimpleTimer service; none left means it went with
    // the control.
    EXPECT_EQ(uKvSimpleTimer::GetSimpleTimerCount(), 0u);

    auto* second = new TVaDiroAnimation(FForm);
    second->SetParent(FForm);
    second->SetImages(FList);
    second->SetLoop(false);
    TComponentRef<TVaDiroAnimation> ref2(second);
    // Without loop, OnFinish comes on the third tick; the control deletes itself there, and the
    // remaining ticks must do nothing.
    second->OnFinish = [&](TObject*) { delete second; };
    second->Start();
    wt::AdvanceTime(68 * 5);
    EXPECT_FALSE(ref2);
    EXPECT_EQ(uKvSimpleTimer::GetSimpleTimerCount(), 0u);
}

} // namespace

namespace {

TEST_F(Animation, SettingsTravelThroughTheTextForm) {
    FAnim->SetName("Anim");
    FAnim->SetDelay(40);
    FAnim->SetLoop(false);
    FAnim->SetReverse(true);
    FAnim->SetTransparent(false);
    // Delay differs from its default, so it is written; About and AutoSize must not appear.
    const std::string text = WriteComponentToText(FAnim);
    EXPECT_NE(text.find("Delay = 40"), std::string::npos) << text;
    EXPECT_EQ(text.find("About"), std::string::npos) << text;
    EXPECT_EQ(text.find("AutoSize"), std::string::npos) << text; // at its default
    TVaDiroAnimation* copy = new TVaDiroAnimation(nullptr);
    std::unique_ptr<TVaDiroAnimation> owned(copy);
    // Read into a fresh control with no owner, which the unique_ptr frees at the end.
    ReadComponentFromText(text, copy);
    EXPECT_EQ(copy->Delay(), 40);
    EXPECT_FALSE(copy->Loop());
    EXPECT_TRUE(copy->Reverse());
    EXPECT_FALSE(copy->Transparent());
}

} // namespace
