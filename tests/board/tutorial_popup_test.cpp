// The tutorial video popup: a video error closes it at once, a started video with auto exit closes
// it two seconds after its length, the controls stay within their ranges.
#include "board_scene_fixture.h"

#include "board/tutorial_popup.h"
#include "platform/ui/image.h"

namespace qv {
namespace {

// Drives the tutorial popup with a scripted player, so no real video is decoded: the fake just
// keeps the values the popup sets, and the tests fire prepareCompleted, started and
// loopPointReached themselves. Open hands the fake to the popup before showing it, and the fixture
// keeps a plain pointer for the checks. The fake's 300 frames at 30 per second give a length of 10
// s, on which the seek limit, the logged length and the auto close time rest.
struct FakeVideo : TutorialVideoPlayer {
  bool prepared = false, playing = false, looping = false;
  float speed = 1;
  double time = -1, frames = 300, rate = 30;  // 10 s
  void Prepare() override {}
  bool IsPrepared() const override { return prepared; }
  void Play() override { playing = true; }
  void Stop() override { playing = false; }
  void SetTime(double s) override { time = s; }
  double FrameCount() const override { return frames; }
  double FrameRate() const override { return rate; }
  bool isLooping() const override { return looping; }
  void SetLooping(bool on) override { looping = on; }
  float playbackSpeed() const override { return speed; }
  void SetPlaybackSpeed(float s) override { speed = s; }
  void Release() override {}
};

class TutorialPopupTest : public BoardSceneTest {
 protected:
  TutorialPopup* Open(bool autoExit) {
    TutorialPopup* p = TutorialPopup::Get();
    auto fake = std::make_unique<FakeVideo>();
    // Taken before the move below, which empties `fake`. The popup owns the player from then on,
    // so this pointer is good only while the popup keeps it.
    video = fake.get();
    p->videoPlayer = std::move(fake);
    p->_isAutoExitOnFinish = autoExit;
    p->ShowPopup(nullptr);
    return p;
  }
  FakeVideo* video = nullptr;
};

TEST_F(TutorialPopupTest, AVideoErrorClosesItAtOnce) {
  Play(5);
  TutorialPopup* p = TutorialPopup::Get();  // the build's own player: no video decoding
  p->ShowPopup(nullptr);
  h->Advance(0.5);
  EXPECT_TRUE(log::RecentContains("TutorialPopup:ErrorReceived: "));
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdTutorial));
  EXPECT_EQ(h->Find(TutorialPopup::kTemplateName), nullptr);
}

TEST_F(TutorialPopupTest, AStartedVideoClosesTwoSecondsAfterItsLength) {
  Play(5);
  TutorialPopup* p = Open(true);
  h->Advance(0.4);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdTutorial));
  EXPECT_TRUE(p->btnOk->gameObject()->activeSelf());
  video->prepareCompleted();
  EXPECT_TRUE(video->playing);
  video->started();
  EXPECT_FALSE(p->imgStartFrame->gameObject()->activeSelf());
  EXPECT_TRUE(log::RecentContains("TutorialPopup:VideoStarted:Length: 10"));
  // The close is due 10 + 2 = 12 s after the start: 11.8 s falls just short, and the later 0.4 s
  // reach 12.2 s.
  h->Advance(11.8);
  EXPECT_TRUE(Showing(AppPopupsManager::PopupIdTutorial));
  video->loopPointReached();
  EXPECT_TRUE(p->isDone());
  h->Advance(0.4);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdTutorial));
}

TEST_F(TutorialPopupTest, ControlsStayInRangeAndOkClosesOnceRunningItsCloseAction) {
  Play(5);
  TutorialPopup* p = Open(false);
  int closed = 0;
  p->OnCloseAction = [&] { ++closed; };
  h->Advance(0.4);
  // Fractions outside 0 to 1 are clamped: 2 seeks to the end, 300 / 30 = 10 s, and -1 to 0.
  p->SeekToFraction(2);
  EXPECT_DOUBLE_EQ(video->time, 10);
  p->SeekToFraction(-1);
  EXPECT_DOUBLE_EQ(video->time, 0);
  // Fifteen presses are enough to hit the limit, so the speed rests at 10, then at 0 on the way
  // down.
  for (int i = 0; i < 15; ++i) p->Faster();
  EXPECT_FLOAT_EQ(video->speed, 10);
  for (int i = 0; i < 15; ++i) p->Slower();
  EXPECT_FLOAT_EQ(video->speed, 0);
  // The second click comes before the first one's close has finished, yet the close action must be
  // counted once.
  p->btnOk->Click();
  p->btnOk->Click();
  h->Advance(0.4);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(Showing(AppPopupsManager::PopupIdTutorial));
}

}  // namespace
}  // namespace qv
