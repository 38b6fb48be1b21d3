// The social login on the desktop stand-in: every answer of the sign-in, the sheet, the stored
// login validated at the next launch, logout, and the token kept out of logs and plain files.
#include <fstream>
#include <sstream>

#include "frame/app_manager.h"
#include "meta/meta_services.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/input/text_input.h"
#include "services/launch_manager.h"
#include "services/launch_scene.h"
#include "services/online/online_fixture.h"
#include "services/social/desktop_sign_in_sheet.h"
#include "state/deployment_settings.h"

namespace qv::onlinetest {
namespace {

using Setting = DesktopSocialSdk::Setting;
using A = DesktopSocialSdk::Answer;

// A scene manager that uses the shared login completions, as the settings popup does.
class SettingsLike : public AppManager {};

// Sign-ins here go through the real FBManager path, and only the desktop SDK's answer is scripted.
// Callbacks arrive while frames are stepped, so a test starts a login and then runs the game until
// an outcome is set.
class SocialLoginTest : public OnlineTest {
 protected:
  // Both flags start false, so a login that never answers can be told from one that succeeded or
  // failed.
  struct Outcome {
    bool ok = false;
    bool failed = false;
    std::string message;
  };
  // The callbacks hold a reference to `o`, so it has to stay alive until one of its flags is set.
  // This only starts the login; the caller steps the frames.
  static void StartLogin(Outcome& o) {
    FBManager::Host().LoginFacebook([&o] { o.ok = true; }, [&o](const std::string& m) {
      o.failed = true;
      o.message = m;
    });
  }
  // The answer is set before the login starts. If the wait runs out, both flags are still false,
  // so a check on `ok` fails instead of the test hanging.
  Outcome Login(Setting s) {
    DesktopSocialSdk::SetAnswer(s);
    Outcome o;
    StartLogin(o);
    RunUntil([&o] { return o.ok || o.failed; }, 5);
    return o;
  }
  // Both landing scenes hold a single marker object, so a scene change can be checked by name
  // without building the real home or board.
  void RegisterScenes() {
    Engine& e = h->engine();
    e.scenes().Register("HomeScene", [] { GameObject::Create("HomeMarker"); });
    e.scenes().Register("GameBoardScene", [] { GameObject::Create("BoardMarker"); });
    RegisterLaunchScene();
  }
  // Returns whatever scene is active when the wait ends. A launch that gets stuck therefore shows
  // up as a different name from the two landing scenes.
  std::string Launch() {
    RegisterScenes();
    h->LoadScene("LaunchScene");
    RunUntil([] {
      const std::string n = Engine::Get().scenes().activeSceneName();
      return n == "HomeScene" || n == "GameBoardScene";
    });
    return Engine::Get().scenes().activeSceneName();
  }
  // Binary mode keeps the bytes as they are on disk, which a search for a token needs. A file that
  // cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SocialLoginTest, EveryAnswerOfTheSignInReachesItsAction) {
  struct Case {
    Setting setting;
    bool ok;
    // Compared as a prefix, because some messages end in details that vary. The empty prefix of
    // the successful rows matches whatever is there.
    std::string messageStart;
    std::string name;  // PlayerName afterwards
  };
  // A login without a name still counts as a success and leaves the name empty, whereas the
  // failing rows leave the player as "Guest".
  const std::vector<Case> cases = {
      {{A::Success, "Ada Lovelace"}, true, "", "Ada Lovelace"},
      {{A::NoName, ""}, true, "", ""},
      {{A::Cancel, ""}, false, "FBManager:OnFbLoginResult:Cancelled Response : {\"cancelled\":true}", "Guest"},
      {{A::Error, ""}, false, "FBManager:OnFbLoginResult:Error Response : ", "Guest"},
      {{A::Empty, ""}, false, "FBManager:OnFbLoginResult:Empty Response", "Guest"},
      {{A::None, ""}, false, "FBManager:OnFbLoginResult:No Result", "Guest"},
      {{A::Unstartable, ""}, false, "FBManager:LoginFacebook Exception => ", "Guest"},
  };
  for (const auto& c : cases) {
    // Each row has to begin as a guest, otherwise the name from the successful first row could
    // still be there when a failing row expects "Guest".
    AppManager::LogoutFb(nullptr);
    const Outcome o = Login(c.setting);
    EXPECT_EQ(o.ok, c.ok) << c.messageStart;
    EXPECT_EQ(o.failed, !c.ok) << c.messageStart;
    EXPECT_EQ(o.message.rfind(c.messageStart, 0), 0u) << o.message;
    EXPECT_EQ(GameHelper::PlayerName(), c.name);
    // The player id follows success alone: the row without a name must have one too.
    EXPECT_EQ(GameHelper::FbPlayerId().empty(), !c.ok);
  }
}

// Starting on the board makes the arrival at HomeScene proof that the completion loaded it.
TEST_F(SocialLoginTest, TheSharedSuccessSignsInAndReloadsHomeOutsideTheLaunch) {
  RegisterScenes();
  h->LoadScene("GameBoardScene");
  // The marker scene's builder sets no scene id, so the test gives the one that a running board
  // would have.
  GameHelper::CurrentSceneId = SceneId::SceneIdGame;
  DesktopSocialSdk::SetAnswer(Setting{A::Success, "Bo"});
  auto* m = GameObject::Create("Settings")->AddComponent<SettingsLike>();
  m->LoginFb([m] { m->OnFbLogin(); }, [m](const std::string& msg) { m->OnFbError(msg); });
  RunUntil([] { return Engine::Get().scenes().activeSceneName() == "HomeScene"; }, 5);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
  EXPECT_EQ(GameHelper::SignedAs(), "Facebook");
  EXPECT_EQ(GameHelper::PlayerName(), "Bo");
}

TEST_F(SocialLoginTest, TheHomesLoginAndLogoutUseTheSharedCompletions) {
  RegisterScenes();
  h->LoadScene("GameBoardScene");
  GameHelper::CurrentSceneId = SceneId::SceneIdGame;
  MetaServices& meta = MetaServices::Get();
  // Stops here if either hook is unset, since both are called below.
  ASSERT_TRUE(meta.login && meta.logout);

  DesktopSocialSdk::SetAnswer(Setting{A::Success, "Gus"});
  bool ok = false;
  meta.login([&ok] { ok = true; }, nullptr);
  // Waits for the callback and the scene together, as the two need not come in the same frame.
  RunUntil([&ok] { return ok && Engine::Get().scenes().activeSceneName() == "HomeScene"; }, 5);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
  EXPECT_EQ(GameHelper::SignedAs(), "Facebook");

  // Back to the board first; from HomeScene the wait after the logout would be satisfied at once
  // and prove nothing.
  h->LoadScene("GameBoardScene");
  meta.logout(nullptr);
  RunUntil([] { return Engine::Get().scenes().activeSceneName() == "HomeScene"; }, 5);
  EXPECT_EQ(Engine::Get().scenes().activeSceneName(), "HomeScene");
  EXPECT_EQ(GameHelper::SignedAs(), "Guest");

  DesktopSocialSdk::SetAnswer(Setting{A::Cancel, ""});
  std::string why;
  // Only the failure callback is given here, and only the success one in the first login, so the
  // unused side may be null.
  meta.login(nullptr, [&why](const std::string& m) { why = m; });
  RunUntil([&why] { return !why.empty(); }, 5);
  EXPECT_EQ(why.rfind("FBManager:OnFbLoginResult:Cancelled Response", 0), 0u) << why;
  EXPECT_EQ(GameHelper::SignedAs(), "Guest");
}

TEST_F(SocialLoginTest, AStoredLoginIsValidatedAtTheNextLaunchAndAnInvalidOneSignsOut) {
  Reachability::SetForcedOffline(true);
  ASSERT_TRUE(Login({A::Success, "Cleo"}).ok);
  // Login() only records the outcome. The mark that the shared completion leaves is therefore set
  // by hand, so that the next launch finds a Facebook player.
  GameHelper::SetSignedAs("Facebook");
  SetLevel(7);
  GameHelper::UpdateTotalCoinsBy(123);
  // The balance is read back instead of being taken as 123, so the later check holds whatever the
  // player started with.
  const uint64_t coins = GameHelper::TotalCoins();
  const auto dir = h->dataDir();
  // The process id keeps test runs that go on side by side out of each other's folder. A leftover
  // folder of the same name is removed before the copy.
  auto keep = std::filesystem::temp_directory_path() / ("qv-social-" + std::to_string(::getpid()));
  std::filesystem::remove_all(keep);
  // Both relaunches below are given this copy, taken while the login was still good.
  std::filesystem::copy(dir, keep, std::filesystem::copy_options::recursive);

  // Valid: the launch keeps the sign-in.
  Boot(keep);
  Reachability::SetForcedOffline(true);
  DesktopSocialSdk::SetAnswer(Setting{A::Cancel, ""});  // a new sign-in would fail: only validation counts
  Launch();
  EXPECT_EQ(GameHelper::SignedAs(), "Facebook");
  EXPECT_EQ(GameHelper::PlayerName(), "Cleo");

  // The token no longer validates: signed out to a guest, progress untouched.
  Boot(keep);
  Reachability::SetForcedOffline(true);
  // Revoked after the boot but before the launch, because the launch is where the stored token is
  // checked.
  DesktopSocialSdk::RevokeIssuedTokens();
  EXPECT_NE(Launch(), "LaunchScene");
  EXPECT_EQ(GameHelper::SignedAs(), "Guest");
  EXPECT_EQ(GameHelper::PlayerName(), "Guest");
  EXPECT_EQ(GameHelper::FbPlayerId(), "");
  EXPECT_EQ(GameHelper::Level(), 7);
  EXPECT_EQ(GameHelper::TotalCoins(), coins);
  // The recorded outcome shows that the failed validation caused the sign-out, not some other way
  // of ending up as a guest.
  EXPECT_NE(FBManager::LastOutcome.find("User might have deleted"), std::string::npos) << FBManager::LastOutcome;
  std::filesystem::remove_all(keep);
}

TEST_F(SocialLoginTest, LogoutKeepsTheLoginRewardTaken) {
  ASSERT_TRUE(Login({A::Success, "Dee"}).ok);
  GameHelper::SetSignedAs("Facebook");
  GameHelper::SetFacebookLoginRewardCollectedStatus(true);
  bool after = false;
  AppManager::LogoutFb([&after] { after = true; });
  // No frame is stepped in between, so the callback must have run before LogoutFb returned.
  EXPECT_TRUE(after);
  EXPECT_EQ(GameHelper::SignedAs(), "Guest");
  EXPECT_EQ(GameHelper::PlayerName(), "Guest");
  EXPECT_EQ(GameHelper::FbPlayerId(), "");
  EXPECT_FALSE(FBManager::IsLoggedIn());
  // The reward mark has to outlive the logout and the login after it, or signing out and in again
  // would open the reward a second time.
  EXPECT_TRUE(GameHelper::FacebookLoginRewardCollectedStatus());
  ASSERT_TRUE(Login({A::Success, "Dee"}).ok);
  EXPECT_TRUE(GameHelper::FacebookLoginRewardCollectedStatus());
}

TEST_F(SocialLoginTest, TheTokenIsNeverLoggedNorStoredInTheClear) {
  // Leaves only the lines written by the two logins below to be searched.
  log::ClearRecent();
  ASSERT_TRUE(Login({A::Success, "Eve"}).ok);
  const auto token = SocialSdk::Current().CurrentAccessToken();
  ASSERT_TRUE(token);
  // The length gives the searches meaning: a very short token could turn up in a line by chance,
  // and an empty one is found in any string.
  ASSERT_GE(token->tokenString.size(), 32u);
  // A second login validates the stored token (the path that used to log it).
  ASSERT_TRUE(Login({A::Success, "Eve"}).ok);
  for (const auto& line : log::Recent()) EXPECT_EQ(line.find(token->tokenString), std::string::npos) << line;
  // The user id must be in the log. This proves that the login was captured at all, so the missing
  // token is a real result.
  EXPECT_TRUE(log::RecentContains(token->userId));
  for (const char* f : {DesktopSocialSdk::kSessionFile, DesktopSocialSdk::kIssuedFile})
    EXPECT_EQ(Read(h->dataDir() / f).find(token->tokenString), std::string::npos) << f;
}

TEST_F(SocialLoginTest, TheSheetSignsInWithTheTypedNameOrCancels) {
  DesktopSocialSdk::SetAnswer(Setting{A::Sheet, ""});
  Outcome o;
  StartLogin(o);
  // The sheet needs frames to open before it can be asked for.
  h->Frames(2);
  DesktopSignInSheet* sheet = DesktopSignInSheet::Current();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(DesktopSignInSheet::Open(nullptr));  // one at a time
  // Only printable text, no mark-up signs, at most 32 characters; invalid UTF-8 is ignored.
  TextInput::Deliver({TextInputEvent::Kind::Text, "\xff\xfe"});
  // The two angle brackets and the control byte are dropped, which leaves "bZoë".
  TextInput::Deliver({TextInputEvent::Kind::Text, "<b>Zoë\x01"});
  EXPECT_EQ(sheet->name(), "bZoë");
  // One backspace removes the whole "ë", although it takes two bytes in UTF-8.
  TextInput::Deliver({TextInputEvent::Kind::Backspace, {}});
  EXPECT_EQ(sheet->name(), "bZo");
  // Three characters are already there, so of the 40 typed only 29 fit under the limit of 32. All
  // are ASCII, so the byte size equals the character count.
  sheet->TypeText(std::string(40, 'x'));
  EXPECT_EQ(sheet->name().size(), DesktopSignInSheet::kMaxNameChars);
  // More presses than there are characters, so backspace on an empty name is covered as well.
  for (int i = 0; i < 40; ++i) sheet->Backspace();
  // Passes when the tap is not taken or when the sheet stays open; only a tap that closes the
  // sheet fails.
  EXPECT_FALSE(h->Tap("btnSignIn") && DesktopSignInSheet::Current() == nullptr);  // empty: not yet
  sheet->TypeText("Fay");
  ASSERT_TRUE(h->Tap("btnSignIn"));
  RunUntil([&o] { return o.ok || o.failed; }, 5);
  EXPECT_TRUE(o.ok) << o.message;
  EXPECT_EQ(GameHelper::PlayerName(), "Fay");
  EXPECT_FALSE(DesktopSignInSheet::IsOpen());

  AppManager::LogoutFb(nullptr);
  // Without the reset, `ok` from the first login would end the next wait immediately.
  o = {};
  StartLogin(o);
  h->Frames(2);
  ASSERT_TRUE(h->Tap("btnCancel"));
  RunUntil([&o] { return o.ok || o.failed; }, 5);
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message.rfind("FBManager:OnFbLoginResult:Cancelled Response", 0), 0u) << o.message;
}

// Loading a scene takes the sheet away with no button pressed. The login must still end with its
// failure callback, and text entry must stop too, or the caller would wait for ever.
TEST_F(SocialLoginTest, ASheetGoneWithItsSceneCountsAsCancelled) {
  RegisterScenes();
  DesktopSocialSdk::SetAnswer(Setting{A::Sheet, ""});
  Outcome o;
  StartLogin(o);
  h->Frames(2);
  ASSERT_TRUE(DesktopSignInSheet::IsOpen());
  h->LoadScene("HomeScene");
  RunUntil([&o] { return o.ok || o.failed; }, 5);
  EXPECT_TRUE(o.failed);
  EXPECT_FALSE(TextInput::active());
}

}  // namespace
}  // namespace qv::onlinetest
