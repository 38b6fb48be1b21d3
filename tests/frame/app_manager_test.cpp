// The scene manager base: scene loads through the application object, delayed calls, labels,
// fitting scales, canvas sorting, the support mail and the cipher shortcuts.
#include <gtest/gtest.h>

#include "frame/app_delegate.h"
#include "frame/app_manager.h"
#include "frame_fixture.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/device/url_opener.h"
#include "platform/ui/label.h"
#include "state/deployment_settings.h"

namespace qv {
namespace {

using frametest::FrameTest;

// Exercises the scene manager base through an empty subclass placed on the test scene's root. Most
// tests call one helper and then advance the game clock in the harness, because scene loads,
// delayed calls and animations finish over later frames. Work started on the manager ends with its
// scene, while work on the application object carries on, and several tests depend on that
// difference. Hooks, the URL opener mode and the app configuration are static, so tests that set
// them put them back.
struct Manager : AppManager {};

class AppManagerTest : public FrameTest {
 protected:
  Manager* manager = nullptr;
  void SetUp() override {
    FrameTest::SetUp();
    // Put on the scene root, so loading another scene takes the manager with it. The base SetUp
    // has to run first, as it prepares the scene.
    manager = sceneRoot()->AddComponent<Manager>();
  }
};

TEST_F(AppManagerTest, LoadSceneOutlivesTheAskingComponentAndCallsTheCompletion) {
  int built = 0, completed = 0;
  h->engine().scenes().Register("Next", [&] { ++built; GameObject::Create("NextRoot"); });
  // The manager is destroyed along with the old scene during this load, so the completion has to
  // be carried by the persistent application object checked below.
  manager->LoadSceneHavingName("Next", [&] {
    // The new scene exists when the completion runs.
    EXPECT_NE(h->engine().scenes().Find("NextRoot"), nullptr);
    ++completed;
  });
  h->Frames(3);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(h->engine().scenes().activeSceneName(), "Next");
  ASSERT_NE(AppDelegate::Instance(), nullptr);
  EXPECT_TRUE(AppDelegate::Instance()->gameObject()->persistent());
  EXPECT_TRUE(log::RecentContains("AppManager:LoadSceneHavingName: => Next"));
}

TEST_F(AppManagerTest, RoutinesOnTheApplicationObjectOutliveTheScene) {
  int onScene = 0, onApp = 0;
  h->engine().scenes().Register("Next", [] { GameObject::Create("NextRoot"); });
  // The same 1 s delay on two hosts: the load ends the one on the scene, and after 1.2 s only the
  // one on the application object has run.
  manager->CallAfterWait([&] { ++onScene; }, 1.0);
  AppDelegate::Host().CallAfterWait([&] { ++onApp; }, 1.0);
  manager->LoadSceneHavingName("Next", nullptr);
  h->Advance(1.2);
  EXPECT_EQ(onScene, 0);  // ended with its component and the scene
  EXPECT_EQ(onApp, 1);
}

TEST_F(AppManagerTest, UnknownSceneLogsAndCallsNothing) {
  int completed = 0;
  manager->LoadSceneHavingName("NoSuchScene", [&] { ++completed; });
  h->Frames(3);
  // A failed load drops the completion rather than running it in the old scene, which stays
  // active.
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(h->engine().scenes().activeSceneName(), "Test");
}

TEST_F(AppManagerTest, DelayedCallsRunOnTheGameClockAndEndWithTheComponent) {
  int calls = 0;
  manager->CallAfterWait([&] { ++calls; }, 0.5);
  // 0.45 s is short of the 0.5 s delay; the next 0.1 s make it 0.55 s.
  h->Advance(0.45);
  EXPECT_EQ(calls, 0);
  h->Advance(0.1);
  EXPECT_EQ(calls, 1);

  manager->CallAfterWait([&] { ++calls; }, 0.5);
  GameObject::Destroy(manager);
  // Twice the delay passes, so a call that had survived its component would raise the count to 2.
  h->Advance(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(AppManagerTest, NetworkWaitChecksEverySecond) {
  int calls = 0;
  Reachability::SetForcedOffline(true);
  manager->CallWhenInternetAvailable([&] { ++calls; });
  h->Advance(2.5);
  EXPECT_EQ(calls, 0);
  Reachability::SetForcedOffline(false);
  // A little more than one full interval, so a check falls within it wherever in the interval the
  // network came back.
  h->Advance(1.05);
  EXPECT_EQ(calls, 1);
}

TEST_F(AppManagerTest, BadgeText) {
  Label* badge = Box("Badge", Box("BadgeBg", nullptr, {0, 0}, {80, 80})->gameObject(), {0, 0}, {80, 80})
                     ->gameObject()->AddComponent<Label>();
  GameObject* parent = badge->gameObject()->parent();
  struct Case { int64_t value; const char* text; bool parentShown; };
  // Text is capped above 99, so 100 already gives "99+". The parent is shown from 1 upwards; 0 and
  // negative values hide it, though their text is still written.
  for (const Case c : {Case{99, "99", true}, Case{100, "99+", true}, Case{12345, "99+", true}, Case{0, "0", false},
                       Case{-3, "-3", false}, Case{1, "1", true}}) {
    AppManager::UpdateBadgeText(badge, c.value, true);
    EXPECT_EQ(badge->text(), c.text) << c.value;
    EXPECT_EQ(parent->activeSelf(), c.parentShown) << c.value;
  }
  parent->SetActive(true);
  // With the last argument false the parent's visibility is left alone, even for 0.
  AppManager::UpdateBadgeText(badge, 0, false);
  EXPECT_TRUE(parent->activeSelf());
  AppManager::UpdateBadgeText(nullptr, 5, true);  // nothing to do, no crash
}

TEST_F(AppManagerTest, CoinLabelPunchRestartsFromOneAndEndsAtOne) {
  GameHelper::SetTotalCoins(12345);
  Label* coins = Box("txtTotalCoins", nullptr, {0, 0}, {300, 80})->gameObject()->AddComponent<Label>();
  AppManager::UpdateTotalCoinsLable(coins, false);
  EXPECT_EQ(coins->text(), "12,345");
  EXPECT_EQ(coins->gameObject()->localScale(), (Vec2{1, 1}));

  AppManager::UpdateTotalCoinsLable(coins, true);
  h->Advance(0.1);
  const Vec2 swinging = coins->gameObject()->localScale();
  EXPECT_NE(swinging, (Vec2{1, 1}));
  // A second update at once: back to 1, punch again.
  GameHelper::SetTotalCoins(12400);
  // Comes while the first punch is still swinging. Without the reset to 1 the new punch would
  // start from the swung scale and could leave the label at a wrong size.
  AppManager::UpdateTotalCoinsLable(coins, true);
  EXPECT_EQ(coins->gameObject()->localScale(), (Vec2{1, 1}));
  EXPECT_EQ(coins->text(), "12,400");
  // Measured from the second update: still swinging at 0.3 s, back at exactly 1 by 0.6 s.
  h->Advance(0.3);
  EXPECT_NE(coins->gameObject()->localScale(), (Vec2{1, 1}));
  h->Advance(0.3);
  EXPECT_EQ(coins->gameObject()->localScale(), (Vec2{1, 1}));
}

TEST_F(AppManagerTest, FittingScales) {
  RectTransform* parent = Box("Parent", nullptr, {0, 0}, {800, 2000});
  RectTransform* child = Box("Child", parent->gameObject(), {0, 0}, {700, 1000});
  // The margin of 30 counts on both sides: 1000 + 2 * 30 = 1060 fits into 2000, so the default
  // scale comes back. With a parent of 900 the result is 900 / 1060, about 0.85.
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFitParentHeight(child, parent, 30, 1), 1);
  parent->SetSizeDelta({800, 900});
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFitParentHeight(child, parent, 30, 1), 900.f / 1060.f);
  // 700 + 60 = 760 fits into 800, so the given default of 0.9 is kept rather than raised to 1.
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFitParentWidth(child, parent, 30, 0.9f), 0.9f);
  parent->SetSizeDelta({600, 900});
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFitParentWidth(child, parent, 30, 1), 600.f / 760.f);
  // A missing transform or a size that is not a number falls back to the default scale instead of
  // spoiling the layout.
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFitParentWidth(nullptr, parent, 30, 0.7f), 0.7f);
  EXPECT_FLOAT_EQ(AppManager::ScaleNeededToFit(std::nanf(""), 900, 30, 1), 1);
}

TEST_F(AppManagerTest, CanvasSortingLayer) {
  GameObject* obj = Box("btnHint", nullptr, {0, 0}, {100, 100})->gameObject();
  AppManager::UpdateCanvasSortingLayer(obj, "TutUI", 10, true);
  Canvas* c = obj->GetComponent<Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->overrideSorting);
  EXPECT_EQ(c->sortingLayerName, "TutUI");
  EXPECT_EQ(c->sortingOrder, 10);
  EXPECT_NE(obj->GetComponent<GraphicRaycaster>(), nullptr);
  // The keep-order value changes only the layer.
  AppManager::UpdateCanvasSortingLayer(obj, "UI", AppManager::kKeepSortingOrder, true);
  EXPECT_EQ(c->sortingLayerName, "UI");
  EXPECT_EQ(c->sortingOrder, 10);
  // The second call reuses the canvas added by the first one.
  EXPECT_EQ(obj->GetComponents<Canvas>().size(), 1u);
  AppManager::RemoveCanvasSortingLayer(obj);
  // The removal is checked a frame later, to give it time to take effect.
  h->Frames(1);
  EXPECT_EQ(obj->GetComponent<Canvas>(), nullptr);
  EXPECT_EQ(obj->GetComponent<GraphicRaycaster>(), nullptr);
  AppManager::UpdateCanvasSortingLayer(nullptr, "UI", 0, true);
  AppManager::RemoveCanvasSortingLayer(nullptr);
}

TEST_F(AppManagerTest, EscapeUrl) {
  // A space becomes %20 and not a plus sign, and parentheses are escaped too, while letters and
  // the hyphen stay.
  EXPECT_EQ(AppManager::EscapeURL("Feedback - Quorvel (SupportID: ab12)"),
            "Feedback%20-%20Quorvel%20%28SupportID%3A%20ab12%29");
  EXPECT_EQ(AppManager::EscapeURL("a+b&c=d\n{0}"), "a%2Bb%26c%3Dd%0A%7B0%7D");
  // Escaping works byte by byte on the UTF-8 text, so Ü gives two escapes and 日 three.
  EXPECT_EQ(AppManager::EscapeURL("Ünï 日"), "%C3%9Cn%C3%AF%20%E6%97%A5");
  // The explicit length of 3 keeps the zero byte in the string; bytes that are not valid UTF-8 are
  // escaped like others.
  EXPECT_EQ(AppManager::EscapeURL(std::string("\xff\x00z", 3)), "%FF%00z");
}

TEST_F(AppManagerTest, SupportMailOpensThroughTheUrlOpener) {
  // Nothing is really opened in this mode, but the address can still be read from lastOpened.
  UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
  GameHelper::AwsConfigData.emplace();
  GameHelper::AwsConfigData->AppName = "Quorvel";
  manager->EmailUs();
  const std::string& mail = UrlOpener::lastOpened();
  const std::string expectedStart = "mailto:" + DeploymentSettings::Current()->SupportEmail +
                                    "?subject=Feedback%20-%20Quorvel%20%28SupportID%3A%20" +
                                    AppManager::EscapeURL(GameHelper::PlayerId()) + "%29&body=";
  EXPECT_EQ(mail.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(mail.find("%0A%0A%0A%0A%0A%0A%0A%0A%0A%0AModel%3A%20"), std::string::npos);
  EXPECT_NE(mail.find("%0AApp%20Version%3A%20"), std::string::npos);
  // One raw space would mean that some part of the subject or body was added without escaping.
  EXPECT_EQ(mail.find(' '), std::string::npos);

  manager->ShowPrivacyPolicyPage();
  EXPECT_EQ(UrlOpener::lastOpened(), DeploymentSettings::Current()->PrivacyPolicyUrl);
  manager->ShowTermsOfServicePage();
  EXPECT_EQ(UrlOpener::lastOpened(), DeploymentSettings::Current()->TermsOfServicesUrl);
  UrlOpener::SetMode(UrlOpener::Mode::Auto);
  GameHelper::AwsConfigData.reset();
}

TEST_F(AppManagerTest, DailyBonusNeedsASecondSessionALevelAboveOneAndTheBonusRules) {
  AppManager::Hooks().dailyBonusCollectible = [] { return true; };
  // The bonus is collectible here, so the refusal comes from the session count alone.
  GameHelper::SetSessionCount(1);
  EXPECT_FALSE(manager->CanShowDailyBonusPopup());
  GameHelper::SetSessionCount(2);
  // The level is taken as it stands, so the expected answer follows from it.
  const bool levelAboveOne = GameHelper::Level() > 1;
  EXPECT_EQ(manager->CanShowDailyBonusPopup(), levelAboveOne);
  // With no hook to ask, the answer is no.
  AppManager::Hooks().dailyBonusCollectible = nullptr;
  EXPECT_FALSE(manager->CanShowDailyBonusPopup());
}

TEST_F(AppManagerTest, CipherShortcutsRoundTrip) {
  const std::string enc = AppManager::EncryptString("{\"coins\":300}");
  EXPECT_FALSE(enc.empty());
  EXPECT_EQ(AppManager::DecryptString(enc), "{\"coins\":300}");
  // Input that cannot be decoded gives an empty string.
  EXPECT_EQ(AppManager::DecryptString("not base64 at all!"), "");
}

TEST_F(AppManagerTest, ApplicationObjectIsOneAndCarriesThePauseHook) {
  std::vector<bool> pauses;
  AppDelegate::Hooks().applicationPause = [&](AppDelegate&, bool p) { pauses.push_back(p); };
  AppDelegate& d = AppDelegate::Host();
  EXPECT_EQ(&AppDelegate::Host(), &d);
  // A second one (another scene's) destroys itself.
  GameObject* dup = GameObject::Create("AppDelegate2");
  dup->AddComponent<AppDelegate>();
  const WeakRef<GameObject> dupRef(dup);  // once destroyed, only the handle may be asked
  h->Frames(1);
  EXPECT_EQ(AppDelegate::Instance(), &d);
  // Depending on timing the duplicate is already gone or still marked for destruction; both are
  // accepted.
  EXPECT_TRUE(!dupRef.alive() || dupRef->destroyPending());
  EXPECT_TRUE(h->RunScript("background\nforeground\n").exitCode == 0);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  // The hook refers to the local `pauses`, so it must be cleared before the test returns.
  AppDelegate::Hooks() = {};
}

}  // namespace
}  // namespace qv
