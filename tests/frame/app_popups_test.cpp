// The popup framework on the game clock: show and close timings, the registry, the gate, caching,
// scaling, the top-most rule and the backdrop, actions once per showing, bad templates.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame_fixture.h"
#include "platform/assets/asset_paths.h"
#include "platform/ui/image.h"
#include "popup_test_popup.h"

namespace qv {
namespace {

using frametest::FrameTest;
using frametest::TestPopup;
using M = AppPopupsManager;

class AppPopupsTest : public FrameTest {
 protected:
  M* m = nullptr;
  void SetUp() override {
    FrameTest::SetUp();
    frametest::RegisterTestPopup("TestPopupA");
    frametest::RegisterTestPopup("TestPopupB");
    m = &M::Ensure();
    h->Frames(1);
  }
  void TearDown() override {
    Templates::Unregister("Popups/TestPopupA");
    Templates::Unregister("Popups/TestPopupB");
    FrameTest::TearDown();
  }
  TestPopup* A(int id = M::PopupIdWin) {
    TestPopup* p = m->GetPopup<TestPopup>("TestPopupA");
    if (p) p->id = id;
    return p;
  }
  TestPopup* B(int id = M::PopupIdDailyBonus) {
    TestPopup* p = m->GetPopup<TestPopup>("TestPopupB");
    if (p) p->id = id;
    return p;
  }
  float PanelScale(AppPopup* p) { return p->goPopupView->localScale().x; }
};

TEST_F(AppPopupsTest, ShowGrowsInThreeTenthsAndRecordsAtTheEndCloseShrinksInATenth) {
  TestPopup* a = A();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->IsVissible());  // built hidden
  int shown = 0;
  a->Open([&] { ++shown; });
  EXPECT_TRUE(a->IsVissible());
  EXPECT_NEAR(PanelScale(a), 0.6f, 1e-4f);  // from 60 %, out-back
  h->Frames(2);
  EXPECT_GT(PanelScale(a), 0.6f);
  EXPECT_FALSE(m->IsPopupShowing(M::PopupIdWin));
  h->Advance(0.25);
  EXPECT_FALSE(m->IsPopupShowing(M::PopupIdWin));
  h->Advance(0.1);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdWin));
  EXPECT_TRUE(m->IsShowingAnyPopup());
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(PanelScale(a), 1.0f);

  int closed = 0;
  a->OnCloseAction = [&] { ++closed; };
  a->ClosePopup(nullptr);
  h->Frames(3);
  EXPECT_LT(PanelScale(a), 0.95f);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdWin));  // showing until the close animation ends
  h->Advance(0.1);
  EXPECT_FALSE(a->IsVissible());
  EXPECT_FALSE(m->IsShowingAnyPopup());
  EXPECT_EQ(closed, 1);
  EXPECT_FLOAT_EQ(PanelScale(a), 1.0f);  // reset for the next showing
  EXPECT_FALSE(a->goPopupView->activeSelf());
}

TEST_F(AppPopupsTest, CachedPopupIsReusedADestroyedOneIsBuiltAgain) {
  TestPopup* a = A();
  EXPECT_EQ(A(), a);
  a->Open();
  h->Advance(0.4);
  a->ClosePopup(nullptr);
  h->Advance(0.2);
  EXPECT_EQ(A(), a);  // kept hidden for reuse

  a->destroyOnClose = true;
  a->Open();
  h->Advance(0.4);
  WeakRef<TestPopup> old(a);  // taken while it lives: after the close its memory is gone
  a->ClosePopup(nullptr);
  h->Advance(0.2);
  EXPECT_FALSE(old.alive());
  TestPopup* fresh = A();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->destroyOnClose);  // a new instance from the template
  EXPECT_FALSE(fresh->IsVissible());
  EXPECT_TRUE(log::RecentContains("AppPopupManager:ConstructPopupObject => <color=red>TestPopupA</color>"));
}

TEST_F(AppPopupsTest, RegistryKeepsTheFirstObjectOfAnId) {
  TestPopup* a = A(M::PopupIdPause);
  TestPopup* b = B(M::PopupIdPause);
  m->UpdateShowingPopups(M::PopupIdPause, a->gameObject(), true);
  m->UpdateShowingPopups(M::PopupIdPause, b->gameObject(), true);
  EXPECT_EQ(m->ShowingPopupIds(), (std::vector<int>{M::PopupIdPause}));
  m->UpdateShowingPopups(M::PopupIdPause, nullptr, false);
  m->UpdateShowingPopups(M::PopupIdPause, nullptr, false);
  EXPECT_FALSE(m->IsShowingAnyPopup());
}

TEST_F(AppPopupsTest, GateTwoRequestsInOneFrameTheSecondWaitsForTheFirstToClose) {
  std::vector<std::string> order;
  m->ShowPopupWhenNoPopupVisible([&] { order.push_back("a"); A()->Open(); });
  m->ShowPopupWhenNoPopupVisible([&] { order.push_back("b"); B()->Open(); });
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));
  h->Advance(3);
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));  // retries every 0.5 s while A is recorded
  A()->ClosePopup(nullptr);
  h->Advance(0.1);
  EXPECT_FALSE(m->IsShowingAnyPopup());
  h->Advance(0.55);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  h->Advance(0.4);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdDailyBonus));
}

TEST_F(AppPopupsTest, GateRequestDuringAnOpeningAnimation) {
  // Opened without the gate: not yet recorded, the gate is open, so a request passes at once.
  A()->Open();
  h->Frames(3);
  int ran = 0;
  m->ShowPopupWhenNoPopupVisible([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  A()->ClosePopup(nullptr);
  h->Advance(1);

  // Opened through the gate: a request while it animates in waits for the gate, then for the popup.
  m->ShowPopupWhenNoPopupVisible([&] { B()->Open(); });
  h->Frames(3);
  int second = 0;
  m->ShowPopupWhenNoPopupVisible([&] { ++second; });
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(M::canShowPopup());
  h->Advance(1.5);
  EXPECT_EQ(second, 0);
  B()->ClosePopup(nullptr);
  h->Advance(0.7);
  EXPECT_EQ(second, 1);
}

TEST_F(AppPopupsTest, ClosedBeforeItsShowAnimationEndedIsNeverRecorded) {
  TestPopup* a = A();
  int shownCompletion = 0;
  a->Open([&] { ++shownCompletion; });
  h->Advance(0.1);
  a->ClosePopup(nullptr);
  h->Advance(1);
  EXPECT_FALSE(a->IsVissible());
  EXPECT_FALSE(m->IsShowingAnyPopup());
  EXPECT_EQ(a->shows, 0);
  EXPECT_EQ(shownCompletion, 0);
  // Deferred popups still get through.
  int deferred = 0;
  m->ShowPopupWhenNoPopupVisible([&] { ++deferred; });
  EXPECT_EQ(deferred, 1);
}

TEST_F(AppPopupsTest, PopupDestroyedWhileShowingDoesNotHoldTheGate) {
  TestPopup* a = A();
  a->Open();
  h->Advance(0.4);
  ASSERT_TRUE(m->IsShowingAnyPopup());
  int deferred = 0;
  m->ShowPopupWhenNoPopupVisible([&] { ++deferred; });
  GameObject::Destroy(a->gameObject());
  h->Advance(0.6);
  EXPECT_EQ(deferred, 1);
  // And one destroyed while it animates in.
  TestPopup* b = B();
  b->Open();
  h->Frames(2);
  GameObject::Destroy(b->gameObject());
  h->Advance(1);
  EXPECT_FALSE(m->IsShowingAnyPopup());
}

TEST_F(AppPopupsTest, PayingButtonRunsOncePerShowing) {
  TestPopup* a = A();
  a->Open();
  h->Advance(0.4);
  // A double tap: the second tap lands during the close animation.
  ASSERT_TRUE(h->Tap("TestPopupA/goPopupView/btnBuy"));
  a->btnBuy->Click();
  h->Frames(1);
  a->btnBuy->Click();
  EXPECT_EQ(a->paid, 1);
  EXPECT_FALSE(a->btnBuy->interactable());
  h->Advance(0.2);
  EXPECT_EQ(a->closes, 1);
  // Next showing: the button pays again, once.
  a->Open();
  h->Advance(0.4);
  EXPECT_TRUE(a->btnBuy->interactable());
  a->btnBuy->Click();
  a->btnBuy->Click();
  EXPECT_EQ(a->paid, 2);
  // A second close while one runs changes nothing.
  a->ClosePopup(nullptr);
  h->Advance(0.2);
  EXPECT_EQ(a->closes, 2);
  // An action that did not go through gives the buttons back.
  a->Open();
  h->Advance(0.4);
  EXPECT_TRUE(a->TryBeginAction());
  EXPECT_FALSE(a->TryBeginAction());
  a->EndAction();
  EXPECT_TRUE(a->btnBuy->interactable());
  EXPECT_TRUE(a->TryBeginAction());
}

TEST_F(AppPopupsTest, ScalingFitsTheScreenHeightOnce) {
  frametest::RegisterTestPopup("TallPopup", 2400);
  TestPopup* tall = m->GetPopup<TestPopup>("TallPopup");
  ASSERT_NE(tall, nullptr);
  tall->allowPopupScaling = true;
  h->Frames(1);
  const float parentH = tall->gameObject()->GetComponent<RectTransform>()->rect().h;
  tall->Open();
  h->Advance(0.4);
  EXPECT_NEAR(tall->toScale, parentH / 2460.f, 1e-4f);
  EXPECT_NEAR(PanelScale(tall), parentH / 2460.f, 1e-4f);
  EXPECT_TRUE(tall->isScaleValueCalculated);
  // Without scaling: the default scale.
  TestPopup* a = A();
  a->DefaultScale = 0.9f;
  a->Open();
  h->Advance(0.4);
  EXPECT_FLOAT_EQ(PanelScale(a), 0.9f);
  Templates::Unregister("Popups/TallPopup");
}

TEST_F(AppPopupsTest, ShownLastIsOnTopWithTheBackdropRightBelowIt) {
  Image* dim = m->imgBackdrop;
  EXPECT_FALSE(dim->gameObject()->activeSelf());
  TestPopup* a = A();
  TestPopup* b = B();
  a->Open();
  h->Advance(0.4);
  EXPECT_TRUE(dim->gameObject()->activeSelf());
  EXPECT_EQ(dim->gameObject()->siblingIndex(), a->gameObject()->siblingIndex() - 1);
  b->Open();
  h->Frames(1);
  EXPECT_GT(b->gameObject()->siblingIndex(), a->gameObject()->siblingIndex());
  EXPECT_EQ(dim->gameObject()->siblingIndex(), b->gameObject()->siblingIndex() - 1);
  // Showing A again puts it above B.
  a->Open();
  h->Frames(1);
  EXPECT_GT(a->gameObject()->siblingIndex(), b->gameObject()->siblingIndex());
  EXPECT_EQ(dim->gameObject()->siblingIndex(), a->gameObject()->siblingIndex() - 1);
  a->ClosePopup(nullptr);
  h->Advance(0.2);
  EXPECT_EQ(dim->gameObject()->siblingIndex(), b->gameObject()->siblingIndex() - 1);
  b->ClosePopup(nullptr);
  h->Advance(0.2);
  EXPECT_FALSE(dim->gameObject()->activeSelf());
  // The backdrop takes the taps meant for the screen below.
  int below = 0;
  Box("btnBelow", nullptr, {0, 0}, {1080, 1920})->gameObject()->AddComponent<Image>();
  h->Find("btnBelow")->AddComponent<Button>()->AddListener([&] { ++below; });
  a->Open();
  h->Advance(0.4);
  ASSERT_TRUE(h->Tap("btnBelow"));
  EXPECT_EQ(below, 0);
}

TEST_F(AppPopupsTest, MissingOrMalformedTemplatesGiveNoPopupAndNoCrash) {
  log::ClearRecent();
  EXPECT_EQ(m->GetPopup<TestPopup>("NoSuchPopup"), nullptr);
  EXPECT_TRUE(log::RecentContains("NoSuchPopup"));
  // A template that is not a popup.
  Templates::Register("Popups/NotAPopup", [](GameObject* parent) { return GameObject::Create("NotAPopup", parent); });
  EXPECT_EQ(m->GetPopup<TestPopup>("NotAPopup"), nullptr);
  Templates::Unregister("Popups/NotAPopup");
  // A popup of another class.
  EXPECT_EQ(m->GetPopup<AlertPopup>("TestPopupA"), nullptr);
  // A JSON template that does not parse.
  const auto dir = Assets::ResourcesDir() / "Prefabs" / "Popups";
  std::filesystem::create_directories(dir);
  const auto file = dir / "BrokenPopupForTest.json";
  { std::ofstream(file) << "{\"name\": \"Broken\", \"children\": [ {"; }
  EXPECT_EQ(m->GetPopup<TestPopup>("BrokenPopupForTest"), nullptr);
  std::filesystem::remove(file);
  h->Frames(2);
  EXPECT_FALSE(m->IsShowingAnyPopup());
  // The gate still works.
  int ran = 0;
  m->ShowPopupWhenNoPopupVisible([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

TEST_F(AppPopupsTest, OneLayerForTheWholeRun) {
  M* first = &M::Ensure();
  h->Build([] {
    Canvas* c = Canvas::CreateRoot("AppPopupsManager");
    c->gameObject()->AddComponent<AppPopupsManager>();
  }, "Other");
  h->Frames(2);
  EXPECT_EQ(M::Instance(), first);
  EXPECT_TRUE(first->gameObject()->persistent());
  EXPECT_NE(first->loaderView, nullptr);
  EXPECT_NE(first->interactionBlocker, nullptr);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(AppPopupsTest, UsePopupLetsTheFlowGoOnWithoutThePopup) {
  int used = 0, orElse = 0;
  EXPECT_TRUE(m->UsePopup<TestPopup>("TestPopupA", [&](TestPopup& p) { ++used; p.Open(); }, [&] { ++orElse; }));
  EXPECT_FALSE(m->UsePopup<TestPopup>("MissingPopup", [&](TestPopup&) { ++used; }, [&] { ++orElse; }));
  EXPECT_EQ(used, 1);
  EXPECT_EQ(orElse, 1);
}

TEST_F(AppPopupsTest, OddScalesAndTextsDoNotBreakAPopup) {
  TestPopup* a = A();
  a->DefaultScale = std::nanf("");
  a->Open();
  h->Advance(0.4);
  EXPECT_FLOAT_EQ(PanelScale(a), 1.0f);
  AppManager::AnimatePopupShow(a->goPopupView, nullptr, Ease::OutBack, std::numeric_limits<float>::infinity());
  h->Advance(0.4);
  EXPECT_FLOAT_EQ(PanelScale(a), 1.0f);
  // Text that is not UTF-8, and a very long body, in an alert.
  AlertPopup* alert = AlertPopup::Get();
  alert->ShowWithOkButton("\xff\xfe\xc3", std::string(20000, 'W') + "\xe2\x82", nullptr);
  h->Advance(0.4);
  EXPECT_TRUE(m->IsPopupShowing(M::PopupIdAlert));
  ASSERT_TRUE(h->Tap("btnOk"));
  h->Advance(0.3);
  EXPECT_FALSE(m->IsPopupShowing(M::PopupIdAlert));
}

}  // namespace
}  // namespace qv
