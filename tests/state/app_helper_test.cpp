// Assets, built-in data files, waits on the game clock, screen shape, time stamps, lists and short ids.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/assets/asset_paths.h"
#include "platform/assets/streaming_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/render/texture.h"
#include "platform/time/wall_clock.h"
#include "state/app_default_enums.h"
#include "state/app_helper.h"
#include "state/extension_methods.h"
#include "state/short_id.h"

namespace qv {
namespace {

// An empty component. The tests need one because routines are started on a component, and a
// routine's life is tied to that component.
struct Host : Component {};

class AppHelperTest : public ::testing::Test {
 protected:
  // The forced offline switch and the asset location are static, so a value left behind would leak
  // into the tests that run after this one.
  void TearDown() override {
    Reachability::SetForcedOffline(false);
    StreamingAssets::SetLocation("");
  }
  // Steps 1/60 s frames until `done` or `maxFrames`; the frames it took, or -1.
  int StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    // The condition is tested after each step, so at least one frame passes even if it already
    // holds, and the result counts the steps taken. With a condition that stays false the helper
    // just runs maxFrames frames and returns -1.
    for (int i = 1; i <= maxFrames; ++i) {
      engine.Step(1.0 / 60);
      if (done()) return i;
    }
    return -1;
  }
  // Declared before host: members are initialised in this order, and the object is created without
  // being handed an engine. The fixed seed makes random results the same on each run.
  Engine engine{EngineConfig{.seed = 7}};
  Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(AppHelperTest, AssetsByPath) {
  const auto coin = AppHelper::LoadAssetOfKind(AssetKind::Image, AppHelper::ImagesPath + "Common/", "coin", ".png");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->filename(), "coin.png");
  // No extension is given here, so the sound has to be found by its name alone.
  EXPECT_TRUE(AppHelper::LoadAssetOfKind(AssetKind::Sound, AppHelper::SoundsPath, "btn_tap"));
  EXPECT_FALSE(AppHelper::LoadAssetOfKind(AssetKind::Image, AppHelper::ImagesPath, "no_such_picture"));
  // Not a built-in path, and no bundles on this platform: nothing.
  EXPECT_FALSE(AppHelper::LoadAssetOfKind(AssetKind::Image, "Bundles/Common/", "coin"));
  // This path begins with the built-in image folder but climbs out of it with "..", and gets an
  // empty result like a missing picture.
  EXPECT_FALSE(AppHelper::LoadAssetOfKind(AssetKind::Image, AppHelper::ImagesPath + "../../", "coin"));

  // One name may stand for a set of pictures. The sorted order gives each picture the same index
  // on each run, which a bare directory listing does not promise.
  const auto theme = AppHelper::LoadAssetsOfKind(AssetKind::Image, AppHelper::ImagesPath + "Themes/", "fruits");
  EXPECT_GT(theme.size(), 1u);
  EXPECT_TRUE(std::is_sorted(theme.begin(), theme.end()));
  // A single picture gives a list of one, and no match gives an empty list instead of an error.
  EXPECT_EQ(AppHelper::LoadAssetsOfKind(AssetKind::Image, AppHelper::ImagesPath + "Common/", "coin").size(), 1u);
  EXPECT_TRUE(AppHelper::LoadAssetsOfKind(AssetKind::Image, AppHelper::ImagesPath, "nothing_here").empty());

  const auto sprite = AppHelper::LoadSprite(AppHelper::ImagesPath + "Common/", "coin");
  ASSERT_TRUE(sprite);
  EXPECT_GT(sprite->width(), 0);
  // Compares the two handles, not the pixels: the second load must give back the very same object.
  EXPECT_EQ(AppHelper::LoadSprite(AppHelper::ImagesPath + "Common/", "coin"), sprite) << "shared through the cache";
  EXPECT_FALSE(AppHelper::LoadSprite("Bundles/", "coin"));
  EXPECT_EQ(AppHelper::InstantiateTemplate(AppHelper::PrefabsPath, "NoSuchPopup"), nullptr);
  EXPECT_EQ(AppHelper::InstantiateTemplate("Bundles/", "NoSuchPopup"), nullptr);
}

TEST_F(AppHelperTest, BuiltInDataFileCallsBackWithTextOrEmpty) {
  const auto dir = std::filesystem::temp_directory_path() / "qv_utilities_streaming";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the routine reads it.
  std::ofstream(dir / "build_info.json") << R"({"build":"qa"})";
  StreamingAssets::SetLocation(dir.string());

  // The marker text tells a callback with empty text apart from a callback that never came, which
  // is why it is set again before each call.
  std::string text = "unset";
  // No frame is stepped before the check, so for a plain folder the read and the callback must
  // both happen inside StartRoutine.
  host->StartRoutine(AppHelper::GetFileDataFromStreamingAssets("build_info.json", [&](const std::string& t) { text = t; }));
  EXPECT_EQ(text, R"({"build":"qa"})");

  text = "unset";
  host->StartRoutine(AppHelper::GetFileDataFromStreamingAssets("missing.json", [&](const std::string& t) { text = t; }));
  EXPECT_EQ(text, "");
  text = "unset";
  // A name that leads out of the folder ends like a missing file: the callback still comes, with
  // empty text.
  host->StartRoutine(AppHelper::GetFileDataFromStreamingAssets("../secret", [&](const std::string& t) { text = t; }));
  EXPECT_EQ(text, "");
  std::filesystem::remove_all(dir);
}

TEST_F(AppHelperTest, CallbackAfterWaitCountsGameTime) {
  bool fired = false;
  // Half a second at 60 frames a second is 30 frames, and the exact count rules out firing a frame
  // early or late.
  host->StartRoutine(AppHelper::CallbackAfterWait([&] { fired = true; }, 0.5));
  EXPECT_EQ(StepUntil([&] { return fired; }), 30);
  // No callback: just waits.
  host->StartRoutine(AppHelper::CallbackAfterWait(nullptr, 0.1));
  // Ten frames are about 0.17 s, longer than the 0.1 s wait, so the wait runs out inside this loop
  // and its end with a null callback is covered.
  EXPECT_EQ(StepUntil([] { return false; }, 10), -1);
}

TEST_F(AppHelperTest, CallOnInternetAvailableChecksEverySecondUntilOnline) {
  int calls = 0;
  host->StartRoutine(AppHelper::CallOnInternetAvailable([&] { ++calls; }));
  EXPECT_EQ(calls, 1) << "online: called at the first check, at once";

  Reachability::SetForcedOffline(true);
  calls = 0;
  host->StartRoutine(AppHelper::CallOnInternetAvailable([&] { ++calls; }));
  // 600 frames are ten seconds of game time, room for about ten checks, none of which may call
  // back.
  EXPECT_EQ(StepUntil([&] { return calls > 0; }, 60 * 10), -1) << "never gives up, never calls offline";
  Reachability::SetForcedOffline(false);
  const int frames = StepUntil([&] { return calls > 0; });
  EXPECT_GT(frames, 0);
  // The next check is at most one second, or 60 frames, away. The extra frame leaves room for
  // rounding when many steps of 1/60 are summed.
  EXPECT_LE(frames, 61);
  // Two more seconds online: the routine must have ended with its first call, or the count would
  // rise again.
  StepUntil([] { return false; }, 120);
  EXPECT_EQ(calls, 1);
}

TEST_F(AppHelperTest, WaitEndsWithItsComponent) {
  Reachability::SetForcedOffline(true);
  GameObject* other = GameObject::Create("other");
  int calls = 0;
  other->AddComponent<Host>()->StartRoutine(AppHelper::CallOnInternetAvailable([&] { ++calls; }));
  // The step that follows is run while still offline, so the waiting routine cannot call back in
  // it. The network returns after that, when the component should be gone.
  GameObject::Destroy(other);
  engine.Step(1.0 / 60);
  Reachability::SetForcedOffline(false);
  // Two seconds cover more than one check interval, so a routine that had outlived its component
  // would have been seen calling.
  StepUntil([] { return false; }, 120);
  EXPECT_EQ(calls, 0);
}

TEST_F(AppHelperTest, ScreenShape) {
  engine.SetScreenSize(1080, 1920);
  // For 1080 by 1920 width over height is 0.5625 and height over width about 1.78. The max and min
  // forms give the larger and the smaller of the two.
  EXPECT_FLOAT_EQ(AppHelper::DeviceScreenWHRatio(), 1080.f / 1920.f);
  EXPECT_FLOAT_EQ(AppHelper::DeviceScreenHWRatio(), 1920.f / 1080.f);
  EXPECT_FLOAT_EQ(AppHelper::DeviceMaxScreenRatio(), 1920.f / 1080.f);
  EXPECT_FLOAT_EQ(AppHelper::DeviceMinScreenRatio(), 1080.f / 1920.f);
  EXPECT_FALSE(AppHelper::IsTablet());
  // 2048 over 1536 is about 1.33, against 1.78 for the phone shape above, and the tablet limit
  // lies between them.
  engine.SetScreenSize(1536, 2048);
  EXPECT_TRUE(AppHelper::IsTablet());
  engine.SetScreenSize(2048, 1536);  // landscape counts the same
  EXPECT_TRUE(AppHelper::IsTablet());
  EXPECT_FLOAT_EQ(AppHelper::DeviceNotchOffset(), 0.f);
}

TEST_F(AppHelperTest, CurrentTimeStampCountsFrom1970OnTheWallClock) {
  // The clock is pinned at a half second to show that the stamp drops the fraction. Advancing it
  // by hand changes the stamp with no frame stepped.
  engine.wallClock().SetFixed(1'700'000'000.5);
  EXPECT_EQ(AppHelper::CurrentTimeStamp(), 1'700'000'000);
  engine.wallClock().Advance(3600);
  EXPECT_EQ(AppHelper::CurrentTimeStamp(), 1'700'003'600);
}

TEST_F(AppHelperTest, ShuffleIsAPermutationRepeatedBySeed) {
  std::vector<int> a(30);
  for (int i = 0; i < 30; ++i) a[i] = i;
  std::vector<int> b = a;
  ExtensionMethods::Shuffle(a);
  // Thirty elements and a fixed seed keep this from failing by chance, as a shuffle could in
  // theory return the original order.
  EXPECT_NE(a, b);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  // Sorting the shuffled list must give back 0 to 29, which shows that nothing was lost or
  // doubled.
  EXPECT_EQ(sorted, b);

  // Shuffle draws from the engine's generator, so seeding it again before the second shuffle
  // replays the same draws. Both lists start in the original order, which b has kept until now.
  engine.random().seed(99);
  std::vector<int> c = b;
  ExtensionMethods::Shuffle(c);
  engine.random().seed(99);
  ExtensionMethods::Shuffle(b);
  EXPECT_EQ(b, c);
  // An empty list is the edge case for index arithmetic, where an unsigned size minus one would
  // wrap around.
  std::vector<int> empty;
  ExtensionMethods::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(ExtensionMethodsTest, ListAndTextHelpers) {
  std::vector<int> seen;
  ExtensionMethods::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));

  const std::vector<std::vector<int>> nested{{1, 2}, {3}};
  // The copy must reach the inner lists too. A copy that shared them would let the write of 9 show
  // up in nested.
  auto copy = ExtensionMethods::CopyList(nested);
  copy[0][0] = 9;
  EXPECT_EQ(nested[0][0], 1);

  // Each element brings its own leading space and commas stand between elements, so the text
  // starts with a space. Code that compares such text has to count it.
  EXPECT_EQ(ExtensionMethods::PrintString(std::vector<int>{1, 2, 3}), " 1, 2, 3");
  EXPECT_EQ(ExtensionMethods::PrintString(std::vector<int>{}), "");

  // The second argument selects the enum type and is also the answer when no name matches. Case
  // matters: "shuffle" is not Shuffle, so Coin comes back.
  EXPECT_EQ(ExtensionMethods::ToEnum("Shuffle", HelpType::None), HelpType::Shuffle);
  EXPECT_EQ(ExtensionMethods::ToEnum("shuffle", HelpType::Coin), HelpType::Coin);
  EXPECT_EQ(ExtensionMethods::ToEnum("Fashion", ThemeType::Fruits), ThemeType::Fashion);

  // The new text goes in at the given index, not where the old text stood. The "-" at index 3 is
  // taken out, leaving "a-bc", and "+" is put in at index 2. With index 0 and a match at the
  // start, as in the next case, the two places are the same.
  EXPECT_EQ(ExtensionMethods::Replace("a-b-c", "-", "+", 2), "a-+bc");
  EXPECT_EQ(ExtensionMethods::Replace("level_1", "level_", "L", 0), "L1");
  EXPECT_EQ(ExtensionMethods::Replace("abc", "x", "y", 0), "abc");

  // A range is a start and a length, so {5, 3} covers 5, 6 and 7, and its last index is 5 + 3 - 1
  // = 7.
  EXPECT_EQ(ExtensionMethods::Last({5, 3}), 7);
  // Clearing the log first ties the message to the zero length range, which has no last index and
  // gives an empty result.
  log::ClearRecent();
  EXPECT_FALSE(ExtensionMethods::Last({5, 0}));
  EXPECT_TRUE(log::RecentContains("Range is invalid"));
  EXPECT_TRUE(ExtensionMethods::Contains({5, 3}, 5));
  EXPECT_TRUE(ExtensionMethods::Contains({5, 3}, 7));
  EXPECT_FALSE(ExtensionMethods::Contains({5, 3}, 8));
  // A range of length zero contains nothing, not even its own start.
  EXPECT_FALSE(ExtensionMethods::Contains({5, 0}, 5));
}

TEST(ExtensionMethodsTest, ChildrenHelpers) {
  // These tests do not use the fixture, so the engine is made here, ahead of the first game
  // object.
  Engine engine;
  GameObject* parent = GameObject::Create("parent");
  for (int i = 0; i < 3; ++i) GameObject::Create("child" + std::to_string(i), parent);
  ExtensionMethods::SetActiveAllChildren(parent, false);
  // Looks at each child's own flag, so the children themselves must be switched off, not just
  // hidden through the parent.
  for (size_t i = 0; i < parent->childCount(); ++i) EXPECT_FALSE(parent->child(i)->activeSelf());
  GameObject* moved = GameObject::Create("moved");
  // The vector becomes the position relative to the new parent, which is why localPosition gives y
  // back as 2.
  ExtensionMethods::SetParentWithPosition(moved, parent, Vec3{1, 2, 3});
  EXPECT_EQ(moved->parent(), parent);
  EXPECT_FLOAT_EQ(moved->localPosition().y, 2.f);
  ExtensionMethods::ClearAllChildren(parent);
  // The children are counted after a frame, so the removal does not have to be complete when
  // ClearAllChildren returns.
  engine.Step(1.0 / 60);
  EXPECT_EQ(parent->childCount(), 0u);
}

TEST(ShortIdTest, PoolLengthAndRejection) {
  for (int round = 0; round < 50; ++round) {
    const auto id = ShortId::MakeShortId(true, false, 10);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 10u);
    // The letters i, O and Z are left out of the pool whatever the flags. The underscore and the
    // dash are out here because the second flag is false.
    EXPECT_EQ(id->find_first_of("iOZ_-"), std::string::npos) << *id;
  }
  std::set<char> seen;
  for (int round = 0; round < 200; ++round) {
    // Without a length argument the size varies from 8 to 13, both ends included.
    const auto id = ShortId::MakeShortId(false, true);
    ASSERT_TRUE(id);
    EXPECT_GE(id->size(), 8u);
    EXPECT_LE(id->size(), 13u);
    EXPECT_EQ(id->find_first_of("0123456789iOZ"), std::string::npos) << *id;
    seen.insert(id->begin(), id->end());
  }
  // 200 ids of at least 8 characters give 1600 or more draws, enough for both special characters
  // to turn up if they are in the pool.
  EXPECT_TRUE(seen.count('_') && seen.count('-'));

  log::ClearRecent();
  // A length below 8 is refused with a log line and an empty result. The id is not silently made
  // longer.
  EXPECT_FALSE(ShortId::MakeShortId(true, true, 7));
  EXPECT_TRUE(log::RecentContains("The specified length of 7 is less than the lower limit of 8 to avoid conflicts."));
}

}  // namespace
}  // namespace qv
