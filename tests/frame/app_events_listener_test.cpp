// The event hub: order, duplicates, removal during a raise and owners that no longer exist.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/app_events_listener.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"

namespace qv {
namespace {

// Checks who is called, and in what order, when a static event is raised. Each listener appends a
// line to this shared log, and a test compares the whole log, so a missing, extra or misplaced
// call shows up. SetUp empties the log and TearDown empties the events, since both outlive a
// single test.
std::vector<std::string> calls;

struct CoinLabel : Component {
  std::string name;
  void OnTotalCoinsUpdated(uint64_t oldCoins, uint64_t newCoins) {
    calls.push_back(name + ":" + std::to_string(oldCoins) + "->" + std::to_string(newCoins));
  }
};

// Waits for a banner, then stops listening from inside its own call.
struct BannerWaiter : Component {
  void ShowBannerAd(bool loaded) {
    calls.push_back(std::string("banner:") + (loaded ? "loaded" : "failed"));
    // Only a loaded banner ends the listening; after a failed one the component stays registered
    // for the next raise.
    if (loaded) AppEventsListener::eventBannerAdLoadStatus.RemoveListener(this, &BannerWaiter::ShowBannerAd);
  }
};

class AppEventsListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  void TearDown() override {
    // A listener left in a static event would run in a later test, with its references to this
    // test's locals already dangling.
    AppEventsListener::eventTotalCoinsUpdated.Clear();
    AppEventsListener::eventBannerAdLoadStatus.Clear();
    AppEventsListener::eventInAppSuccessful.Clear();
    AppEventsListener::eventThemeUpdated.Clear();
  }
  CoinLabel* Label(const std::string& name, GameObject* parent = nullptr) {
    auto* label = GameObject::Create(name, parent)->AddComponent<CoinLabel>();
    label->name = name;
    return label;
  }
  // As a member it is destroyed after TearDown, so the events are emptied while the engine still
  // exists.
  Engine engine;
};

TEST_F(AppEventsListenerTest, ListenersRunInOrderAndDuplicatesTwice) {
  auto& ev = AppEventsListener::eventTotalCoinsUpdated;
  CoinLabel* a = Label("a");
  CoinLabel* b = Label("b");
  ev.AddListener(a, &CoinLabel::OnTotalCoinsUpdated);
  ev.AddListener(b, &CoinLabel::OnTotalCoinsUpdated);
  ev.AddListener(a, &CoinLabel::OnTotalCoinsUpdated);
  ev.Raise(100, 100);  // a change of 0 is still announced
  EXPECT_EQ(calls, (std::vector<std::string>{"a:100->100", "b:100->100", "a:100->100"}));

  calls.clear();
  ev.RemoveListener(a, &CoinLabel::OnTotalCoinsUpdated);  // one registration only
  ev.RemoveListener(Label("c"), &CoinLabel::OnTotalCoinsUpdated);  // none: nothing happens
  ev.Raise(100, 150);
  // From a, b, a the earliest registration of a was removed; had the last one gone, the order
  // would be a, b.
  EXPECT_EQ(calls, (std::vector<std::string>{"b:100->150", "a:100->150"}));
}

TEST_F(AppEventsListenerTest, DestroyedSceneOwnersAreSkipped) {
  auto& ev = AppEventsListener::eventTotalCoinsUpdated;
  // The label is created inside the scene builder, so it belongs to that scene and goes when the
  // next one loads. The listener is left registered on purpose.
  engine.scenes().Register("HomeScene", [&] { ev.AddListener(Label("home"), &CoinLabel::OnTotalCoinsUpdated); });
  engine.scenes().Register("GameBoardScene", [&] { ev.AddListener(Label("board"), &CoinLabel::OnTotalCoinsUpdated); });
  engine.scenes().LoadSceneNow("HomeScene");
  engine.scenes().LoadSceneNow("GameBoardScene");
  ev.Raise(10, 20);
  EXPECT_EQ(calls, (std::vector<std::string>{"board:10->20"}));
  // The destroyed home label's registration no longer counts after the raise; only the board's is
  // left.
  EXPECT_EQ(ev.ListenerCount(), 1u);
}

TEST_F(AppEventsListenerTest, SelfRemovalDuringRaiseCountsFromTheNextRaise) {
  auto& ev = AppEventsListener::eventBannerAdLoadStatus;
  auto* waiter = GameObject::Create("delegate")->AddComponent<BannerWaiter>();
  ev.AddListener(waiter, &BannerWaiter::ShowBannerAd);
  // Registered with no owner, right behind the waiter: it must still run in the raise in which the
  // waiter removes itself, which shows that the removal skips nobody.
  ev.AddListener(nullptr, [](bool loaded) { calls.push_back(std::string("after:") + (loaded ? "1" : "0")); });
  ev.Raise(false);
  ev.Raise(true);
  ev.Raise(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"banner:failed", "after:0", "banner:loaded", "after:1", "after:1"}));
}

TEST_F(AppEventsListenerTest, ChangesDuringARaiseDoNotDisturbIt) {
  auto& ev = AppEventsListener::eventThemeUpdated;
  // Captured by reference, because the first listener is added before this id is known.
  uint64_t later = 0;
  ev.AddListener(nullptr, [&] {
    calls.push_back("first");
    ev.RemoveListener(later);
    ev.AddListener(nullptr, [] { calls.push_back("added"); });
  });
  later = ev.AddListener(nullptr, [] { calls.push_back("later"); });
  ev.Raise();
  // A raise works with the listeners it began with: "later" still runs although it was just
  // removed, and "added" would have to wait for the next raise.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "later"}));
  calls.clear();
  ev.Clear();
  ev.Raise();
  EXPECT_TRUE(calls.empty());
}

TEST_F(AppEventsListenerTest, InAppEventCarriesPackAndKind) {
  auto& ev = AppEventsListener::eventInAppSuccessful;
  GameObject* home = GameObject::Create("home");
  auto* owner = home->AddComponent<CoinLabel>();
  AppDefault::BuyPackData chosen;
  chosen._id = "coins_pack_1";
  ev.AddListener(owner, [](const AppDefault::BuyPackData& pack, PackKind kind) {
    calls.push_back(pack._id + ":" + std::string(NameOf(kind)));
  });
  ev.Raise(chosen, PackKind::Coins1);
  GameObject::Destroy(home);
  // Gives the destruction a frame to complete, so the second raise finds the owner gone and logs
  // nothing.
  engine.Step(1.0 / 60);
  ev.Raise(chosen, PackKind::Coins1);
  EXPECT_EQ(calls, (std::vector<std::string>{"coins_pack_1:Coins1"}));
}

}  // namespace
}  // namespace qv
