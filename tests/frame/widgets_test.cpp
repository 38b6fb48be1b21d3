// The shared widgets on the game clock: alert variants and their automatic close, the loader's
// automatic stops, count-down texts, the press effect and the grow/shrink transition.
#include <gtest/gtest.h>

#include "frame/anim/animation_clip_creator.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/button_tap_effect.h"
#include "frame/widgets/loader_view.h"
#include "frame/widgets/scale_transision.h"
#include "frame/widgets/timer_text_view.h"
#include "frame_fixture.h"
#include "platform/assets/templates.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "state/app_helper.h"

namespace qv {
namespace {

using frametest::FrameTest;
using M = AppPopupsManager;

// Drives the shared widgets on a simulated clock: h->Advance moves time, h->Frames steps single
// frames, and the checks sit just before and just after each deadline. Alert and loader tests go
// through the popup manager held in m, which SetUp obtains before the first frame is run.
// TimerTest further down builds its own label with a count-down on it and collects the end
// callbacks in a vector. The last two tests use the plain FrameTest fixture, because a single box
// is enough for them.
class WidgetsTest : public FrameTest {
 protected:
  // Borrowed from the manager's Ensure(); null until SetUp has run.
  M* m = nullptr;
  void SetUp() override {
    // An override replaces the base version, so without this call FrameTest's own preparation
    // would not happen.
    FrameTest::SetUp();
    m = &M::Ensure();
    h->Frames(1);
  }
};

// The close is timed from the moment the alert is shown, not from Show(): at 0.35 + 2.9 = 3.25 s
// after the call it is still open, and at 3.5 s it has closed. A delay of 3 s counted from the
// call itself would already fail the first check.
TEST_F(WidgetsTest, AlertWithoutButtonClosesByItselfThreeSecondsAfterItIsShown) {
  AlertPopup* alert = AlertPopup::Get();
  ASSERT_NE(alert, nullptr);
  int closed = 0, shown = 0;
  alert->OnCloseAction = [&] { ++closed; };
  alert->Show("Saved", "Your progress is safe.", [&] { ++shown; });
  EXPECT_TRUE(AudioSystem::Instance().IsPlaying("popup_appear"));
  h->Advance(0.35);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdAlert));
  EXPECT_FALSE(alert->btnOk->gameObject()->activeSelf());
  EXPECT_FALSE(alert->btnClose->gameObject()->activeSelf());
  EXPECT_EQ(alert->txtTitle->text(), "Saved");
  EXPECT_TRUE(alert->goBody->activeSelf());
  h->Advance(2.9);
  EXPECT_EQ(closed, 0);
  h->Advance(0.25);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(m->IsPopupShowing(M::PopupIdAlert));
  // The callback has already run here, but the lookup waits one more frame, so removal of the
  // object is not demanded in the same moment as the callback. From here on the old alert pointer
  // must not be used.
  h->Frames(1);
  EXPECT_EQ(M::Instance()->popupRoot()->Find("AlertPopup"), nullptr);  // destroyed on close
  EXPECT_NE(AlertPopup::Get(), nullptr);                                // and built again on demand
}

// The tap starts the close and a second click follows while the close animation still runs, so the
// callback count shows whether a closing alert ignores further clicks.
TEST_F(WidgetsTest, OkAlertWaitsForItsButtonWhichClosesOnce) {
  AlertPopup* alert = AlertPopup::Get();
  int closed = 0;
  alert->OnCloseAction = [&] { ++closed; };
  alert->ShowWithOkButton("", "Body only", nullptr);
  EXPECT_FALSE(alert->goTitle->activeSelf());  // empty title: its section hides
  EXPECT_FALSE(alert->btnOk->gameObject()->activeSelf());  // buttons appear once it is shown
  // Far beyond the three seconds after which a buttonless alert goes away, so an alert still
  // showing here has no automatic close.
  h->Advance(10);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdAlert));
  EXPECT_TRUE(alert->btnOk->gameObject()->activeSelf());
  ASSERT_TRUE(h->Tap("btnOk"));
  EXPECT_TRUE(AudioSystem::Instance().IsPlaying("btn_tap_close"));
  // Must come before the next Advance: the alert object still exists during its close animation,
  // afterwards btnOk would be gone with it.
  alert->btnOk->Click();
  h->Advance(0.3);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(m->IsShowingAnyPopup());
}

TEST_F(WidgetsTest, CloseButtonAndFooterVariants) {
  AlertPopup* alert = AlertPopup::Get();
  alert->ShowWithCloseButton("Title", "Body", nullptr);
  // Five seconds also outlasts the automatic close, so the visible close button is what keeps this
  // variant open.
  h->Advance(5);
  EXPECT_TRUE(alert->btnClose->gameObject()->activeSelf());
  EXPECT_FALSE(alert->btnOk->gameObject()->activeSelf());
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdAlert));
  WeakRef<AlertPopup> old(alert);  // taken while it lives: after the close its memory is gone
  // The path ties the tap to this popup's own close button, where the bare name could match
  // another object.
  ASSERT_TRUE(h->Tap("AlertPopup/goPopupView/btnClose"));
  h->Advance(0.3);
  EXPECT_FALSE(m->IsShowingAnyPopup());

  // The raw pointer cannot be asked whether its object still exists; the weak reference can.
  EXPECT_FALSE(old.alive());
  AlertPopup* withFooter = AlertPopup::Get();
  ASSERT_NE(withFooter, nullptr);
  withFooter->ShowWithFooter("Title", "Body", "Small print", AlertPopup::FooterType::Plain, nullptr);
  h->Advance(0.4);
  EXPECT_TRUE(withFooter->goFooter->activeSelf());
  EXPECT_EQ(withFooter->txtFooterPlain->text(), "Small print");
  EXPECT_TRUE(withFooter->btnOk->gameObject()->activeSelf());  // a new popup: OK button
}

// Each case opens one named alert, waits until its shown callback has run, compares both texts
// with the table and closes it again, so the next case starts with no popup showing.
TEST_F(WidgetsTest, NamedAlertsTakeTheirTextsFromTheTable) {
  struct Case {
    // A pointer to a member function: the call needs an alert on its left and parentheses around
    // the ->* expression, because a function call binds tighter than ->*.
    void (AlertPopup::*show)(std::function<void()>);
    const char* key;
  };
  for (const Case c : {Case{&AlertPopup::ShowNoInternetAlert, "popup_alert_no_internet"},
                       Case{&AlertPopup::ShowFbLoginErrorAlert, "popup_alert_fb_login_error"},
                       Case{&AlertPopup::ShowRevokeSuccessfulAlert, "popup_alert_revoke_successful"},
                       Case{&AlertPopup::ShowRevokeFailAlert, "popup_alert_revoke_fail"}}) {
    // Fetched anew in each round, since tapping OK in the round before destroyed the previous
    // alert.
    AlertPopup* alert = AlertPopup::Get();
    int done = 0;
    (alert->*c.show)([&] { ++done; });
    h->Advance(0.4);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(alert->txtTitle->text(), Localization::Get().GetText(std::string(c.key) + "_title"));
    EXPECT_EQ(alert->txtBody->text(), Localization::Get().GetText(std::string(c.key) + "_body"));
    // If a lookup answered an unknown key with the key itself, the two comparisons above would
    // still hold, both sides being the key. This check catches a title that is absent from the
    // table.
    EXPECT_NE(alert->txtTitle->text(), std::string(c.key) + "_title");
    EXPECT_TRUE(alert->btnOk->gameObject()->activeSelf());
    ASSERT_TRUE(h->Tap("btnOk"));
    h->Advance(0.3);
    EXPECT_FALSE(m->IsShowingAnyPopup()) << c.key;
  }
}

TEST_F(WidgetsTest, AlertTemplateMissingGivesNoAlertAndNoCrash) {
  Templates::Unregister("Popups/AlertPopup");
  EXPECT_EQ(AlertPopup::Get(), nullptr);
  // An AppManager component with nothing added, enough to run its no-internet path while Get()
  // yields null; the caller has to cope with that null.
  struct Probe : AppManager {};
  sceneRoot()->AddComponent<Probe>()->ShowNoInternetPopup();
  h->Frames(2);
  EXPECT_FALSE(m->IsShowingAnyPopup());
  // The registration is static and would stay removed after this test. An ASSERT added above would
  // return early on failure and skip this line, which is why the checks before it are EXPECTs.
  AlertPopup::RegisterTemplate();
}

// Three runs on one loader: the ordinary limit, the longer download limit, and a run stopped by
// hand followed by a fresh one. The last run ends after 120 s again, so the download limit is not
// carried over to a start without a type.
TEST_F(WidgetsTest, LoaderStopsByItselfAfter120sOr240sForDownloads) {
  LoaderView* loader = LoaderView::Instance();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader, m->loaderView);
  EXPECT_FALSE(loader->IsVisible());

  loader->StartLoader(LoaderView::LoaderTypeSkip, "Loading");
  EXPECT_TRUE(loader->IsVisible());
  EXPECT_EQ(loader->txtLoader->text(), "Loading");
  // The last of the root's children: with four children the index must be 3. Starting the loader
  // has to put it there, whatever was added to the root before.
  EXPECT_EQ(loader->gameObject()->siblingIndex(), static_cast<int>(m->popupRoot()->childCount()) - 1);
  h->Advance(119.9);
  EXPECT_TRUE(loader->IsVisible());
  h->Advance(0.2);
  EXPECT_FALSE(loader->IsVisible());

  loader->StartLoader(LoaderView::LoaderTypeDownload, "Downloading");
  // Past 120 s but short of 240 s, which separates the two limits; the next step reaches 240.2 s.
  h->Advance(200);
  EXPECT_TRUE(loader->IsVisible());
  h->Advance(40.2);
  EXPECT_FALSE(loader->IsVisible());

  loader->StartTheLoader();
  EXPECT_EQ(loader->txtLoader->text(), "Downloading");  // caption untouched
  // The first run's automatic stop is due 60 s into the second run. Being visible 100 s into it
  // proves that StopLoader cancelled the old stop, and ending at 120.2 s proves that the new start
  // set its own.
  h->Advance(60);
  loader->StopLoader();
  EXPECT_FALSE(loader->IsVisible());
  loader->StartTheLoader();
  h->Advance(100);  // the earlier automatic stop was cancelled with its stop
  EXPECT_TRUE(loader->IsVisible());
  h->Advance(20.2);
  EXPECT_FALSE(loader->IsVisible());
}

TEST_F(WidgetsTest, LoaderFadesToTheAskedAlphaAndPlaysItsClip) {
  LoaderView* loader = LoaderView::Instance();
  loader->StartLoader(0.3f);
  EXPECT_EQ(loader->txtLoader->text(), "");
  // Seconds, not the alpha: by this time the fade must be within a thousandth of the value asked
  // for.
  h->Advance(0.3);
  EXPECT_NEAR(loader->imgDarkBg->color.a, 0.3f, 1e-3f);
  ASSERT_NE(loader->clipLoader, nullptr);
  EXPECT_EQ(loader->clipLoader->GetCurrentClipName(), "default");
  EXPECT_NE(loader->clipLoader->GetAnimationClipObj(), nullptr);
  // The loader swallows taps meant for the screen.
  int taps = 0;
  Box("btnBelow", nullptr, {0, 0}, {600, 600})->gameObject()->AddComponent<Image>();
  h->Find("btnBelow")->AddComponent<Button>()->AddListener([&] { ++taps; });
  h->Frames(1);
  // Tap reports that the tap was made, not that the button got it, so it succeeds while the
  // counter stays at zero under the running loader.
  ASSERT_TRUE(h->Tap("btnBelow"));
  EXPECT_EQ(taps, 0);
  loader->StopLoader();
  h->Frames(1);
  ASSERT_TRUE(h->Tap("btnBelow"));
  EXPECT_EQ(taps, 1);
}

// Puts a label and a count-down on the same object, as the count-down writes its text into a
// label. Nothing runs until a test calls StartTimer.
class TimerTest : public FrameTest {
 protected:
  TimerTextView* timer = nullptr;
  // The index handed to each end callback, in order, so both the number of calls and the caller's
  // identity can be checked.
  std::vector<int> ended;
  void SetUp() override {
    FrameTest::SetUp();
    GameObject* go = Box("txtTimer", nullptr, {0, 0}, {400, 80})->gameObject();
    go->AddComponent<Label>();
    timer = go->AddComponent<TimerTextView>();
    // A value other than zero, so a recorded 7 can only have come from this timer's own index and
    // not from a default.
    timer->index = 7;
  }
  const std::string& text() { return timer->textPro->text(); }
  // The callback holds the fixture's this pointer, so it is valid just while the running test's
  // fixture exists.
  TimerTextView::OnEnd Recorder() { return [this](int i) { ended.push_back(i); }; }
};

// The time left is the first argument minus the second: 100 - 100 = 0, then 100 - 500 = -400. Both
// end inside StartTimer itself, with no clock step between the call and the checks, and the
// negative case must not show a negative time.
TEST_F(TimerTest, NothingLeftEndsAtOnceWithAnEmptyText) {
  timer->SetText("old");
  timer->StartTimer(100, 100, Recorder(), false, "");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(ended, (std::vector<int>{7}));
  timer->StartTimer(100, 500, Recorder(), false, "");
  EXPECT_EQ(ended.size(), 2u);
}

TEST_F(TimerTest, OneSecondShowsAtOnceAndEndsASecondLater) {
  timer->StartTimer(1, 0, Recorder(), false, "");
  EXPECT_EQ(text(), AppHelper::GetDaysFormattedTimer(1, "", "", ""));
  // Without this, a formatter that gave an empty string for one second would satisfy the
  // comparison above with nothing on screen.
  EXPECT_FALSE(text().empty());
  h->Advance(0.9);
  EXPECT_TRUE(ended.empty());
  // Brings the total to 1.05 s, just past the single second that was left.
  h->Advance(0.15);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(ended, (std::vector<int>{7}));
  h->Advance(3);
  EXPECT_EQ(ended.size(), 1u);  // the callback is forgotten after the end
}

// The expected texts come from the same formatter the widget is compared with, so these checks pin
// the number of seconds and the capitals, not the format. With 14400 s in total and 10 already
// gone it starts at 14390 and shows 14388 two seconds later.
TEST_F(TimerTest, CountsDownEverySecondInCapitalsWithItsSuffix) {
  const int64_t fourHours = 4 * 3600;
  timer->StartTimer(fourHours, 10, Recorder(), false, "");
  EXPECT_EQ(text(), AppHelper::GetDaysFormattedTimer(fourHours - 10, "", "", ""));
  // The extra hundredth puts the clock past the second tick instead of exactly on it.
  h->Advance(2.01);
  EXPECT_EQ(text(), AppHelper::GetDaysFormattedTimer(fourHours - 12, "", "", ""));
  // Days with a suffix: capitals when the flag is off, as formatted when it is on.
  timer->StartTimer(3 * 86400 + 5, 0, Recorder(), false, "left");
  std::string upper = AppHelper::GetDaysFormattedTimer(3 * 86400 + 5, "", "", "left");
  // The cast through unsigned char is needed because toupper is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(text(), upper);
  timer->StartTimer(3 * 86400 + 5, 0, Recorder(), true, "left");
  EXPECT_EQ(text(), AppHelper::GetDaysFormattedTimer(3 * 86400 + 5, "", "", "left"));
  // Stop: no callback, empty text; restart replaces a running count-down.
  timer->StopTimer();
  EXPECT_EQ(text(), "");
  h->Advance(5);
  EXPECT_TRUE(ended.empty());
  timer->StartTimer(INT64_MAX, INT64_MIN, Recorder(), false, "");  // saturates, no wrap
  EXPECT_GT(timer->secondsLeft(), 0);
  // Destroyed while still counting: the time that follows must not reach the callback. The timer
  // pointer and text() are unusable after this.
  GameObject::Destroy(timer->gameObject());
  h->Advance(2);
  EXPECT_TRUE(ended.empty());
}

// The scale follows the press at once, so no time is advanced between pointer events and checks. A
// disabled button keeps its size unless showTapForDisable is set; each press is released before
// the next state is tried.
TEST_F(FrameTest, ButtonTapEffectShrinksWhilePressed) {
  GameObject* go = Box("btnPlay", nullptr, {0, 0}, {300, 120})->gameObject();
  go->AddComponent<Image>();
  Button* b = go->AddComponent<Button>();
  auto* fx = go->AddComponent<ButtonTapEffect>();
  h->Frames(1);
  const Vec2 px = TapPointOf(go);
  h->PointerDown(px);
  EXPECT_EQ(go->localScale(), (Vec2{0.95f, 0.95f}));
  h->PointerUp(px);
  EXPECT_EQ(go->localScale(), (Vec2{1, 1}));
  b->SetInteractable(false);
  h->PointerDown(px);
  EXPECT_EQ(go->localScale(), (Vec2{1, 1}));
  h->PointerUp(px);
  fx->showTapForDisable = true;
  h->PointerDown(px);
  EXPECT_EQ(go->localScale(), (Vec2{0.95f, 0.95f}));
  h->PointerUp(px);
  EXPECT_EQ(go->localScale(), (Vec2{1, 1}));
}

TEST_F(FrameTest, ScaleTransitionGrowsInAFifthOfASecondAndShrinksAway) {
  GameObject* go = Box("goPanel", nullptr, {0, 0}, {300, 300})->gameObject();
  // Inactive while the component is added, so the activation two lines down is what starts the
  // growth from zero.
  go->SetActive(false);
  auto* t = go->AddComponent<ScaleTransision>();
  go->SetActive(true);
  EXPECT_FLOAT_EQ(go->localScale().x, 0);
  h->Advance(0.1);
  // Half of the 0.2 s gives half the size; the tolerance of 0.05 leaves room for the frame step.
  EXPECT_NEAR(go->localScale().x, 0.5f, 0.05f);
  h->Advance(0.15);
  EXPECT_FLOAT_EQ(go->localScale().x, 1);
  EXPECT_FALSE(t->animating());
  // Disable first plays the shrink and switches the object off at its end, unlike
  // SetActive(false), which acts at once.
  t->Disable();
  h->Advance(0.1);
  EXPECT_NEAR(go->localScale().x, 0.5f, 0.05f);
  h->Advance(0.15);
  EXPECT_FLOAT_EQ(go->localScale().x, 0);
  EXPECT_FALSE(go->activeSelf());
  t->scaleOnEnable = false;
  // The shrink left the scale at zero. With scaleOnEnable off nothing grows it back, so it is set
  // by hand before activation and must stay as set.
  go->SetLocalScale(1.0f);
  go->SetActive(true);
  EXPECT_FLOAT_EQ(go->localScale().x, 1);
}

}  // namespace
}  // namespace qv
