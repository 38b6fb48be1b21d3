// The update, revoke and privacy popups, alone and in the launch.
#include "frame/frame_fixture.h"
#include "frame/popups/app_popups_manager.h"
#include "platform/device/url_opener.h"
#include "services/app_update_popup.h"
#include "services/launch_scene.h"
#include "services/privacy_popup.h"
#include "services/revoke_popup.h"
#include "services/services_fixture.h"
#include "state/app_const.h"
#include "state/server_updates.h"

namespace qv {
namespace {

using M = AppPopupsManager;

// Shows the real update, revoke and privacy popups, taps their buttons by name and checks what
// follows: the link opened, the callback run, the flag stored, the server told. The first fixture
// opens a popup by itself; the second installs them in the launch and checks whether the game gets
// past LaunchScene. Time moves when a test advances the frames, so tests wait after a tap before
// they look at whether a popup has closed. UrlOpener runs in LogOnly mode in both, so a tap leaves
// a link to compare.
class AccountPopupsTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    AppUpdatePopup::RegisterTemplate();
    RevokePopup::RegisterTemplate();
    PrivacyPopup::RegisterTemplate();
    UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
    ServerUpdates::ClearRecorded();
  }
  void ShowUpdate(bool mandatory, std::function<void()> onClose) {
    // ShowPopup gets no mode: mandatory or optional reaches the popup through
    // GameHelper::AppConfigData, so it is set before the popup is fetched.
    AppDefault::AppConfig c;
    c.mandatory_update = mandatory;
    GameHelper::AppConfigData = c;
    GameHelper::CanUpdateApp = true;
    AppUpdatePopup* p = AppUpdatePopup::Get();
    ASSERT_TRUE(p);
    p->OnCloseAction = std::move(onClose);
    p->ShowPopup(nullptr);
    h->Advance(0.5);
  }
};

TEST_F(AccountPopupsTest, MandatoryUpdateHasNoCloseButtonAndStaysAfterUpdate) {
  int closed = 0;
  ShowUpdate(true, [&] { ++closed; });
  EXPECT_TRUE(M::Instance()->IsPopupShowing(M::PopupIdAppUpdate));
  EXPECT_FALSE(h->Find("btnClose"));
  ASSERT_TRUE(h->Tap("btnUpdate"));
  // A second tap must still find the button, since a mandatory update stays up after the link was
  // opened.
  ASSERT_TRUE(h->Tap("btnUpdate"));
  EXPECT_EQ(UrlOpener::lastOpened(), AppConst::PlayStoreLink() + "com.quorvel.app");
  h->Advance(0.5);
  EXPECT_TRUE(M::Instance()->IsPopupShowing(M::PopupIdAppUpdate));
  EXPECT_EQ(closed, 0);
}

TEST_F(AccountPopupsTest, OptionalUpdateClosesAndResumesOnce) {
  int closed = 0;
  ShowUpdate(false, [&] { ++closed; });
  ASSERT_TRUE(h->Find("btnClose"));
  ASSERT_TRUE(h->Tap("btnClose"));
  h->Frames(1);
  // Its result is not checked, because the button may no longer take taps; what counts is that
  // closed ends at 1.
  h->Tap("btnClose");  // a second tap during the close animation
  h->Advance(0.5);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(GameHelper::CanUpdateApp);
  EXPECT_FALSE(M::Instance()->IsPopupShowing(M::PopupIdAppUpdate));
  EXPECT_FALSE(h->Find("AppUpdatePopup"));
}

TEST_F(AccountPopupsTest, RevokeRunsItsActionOnlyAfterConfirmingAndClosing) {
  for (bool confirm : {false, true}) {
    RevokePopup* p = RevokePopup::Get();
    ASSERT_TRUE(p);
    int revoked = 0;
    bool closedBeforeAction = false;
    // Notes at the moment of the call whether the popup is still showing; checked later, it would
    // be closed in either case.
    p->RevokeButtonTapAction = [&] {
      ++revoked;
      closedBeforeAction = !M::Instance()->IsPopupShowing(M::PopupIdRevoke);
    };
    p->ShowPopup(nullptr);
    h->Advance(0.5);
    ASSERT_TRUE(h->Tap(confirm ? "btnRevoke" : "btnCancel"));
    h->Advance(0.5);
    EXPECT_EQ(revoked, confirm ? 1 : 0);
    if (confirm) {
      EXPECT_TRUE(closedBeforeAction);
    }
    EXPECT_FALSE(M::Instance()->IsPopupShowing(M::PopupIdRevoke));
  }
}

TEST_F(AccountPopupsTest, PrivacyLinksOpenAndAcceptStoresAndTellsTheServer) {
  PrivacyPopup* p = PrivacyPopup::Get();
  ASSERT_TRUE(p);
  int closed = 0;
  p->OnCloseAction = [&] { ++closed; };
  p->ShowPopup(nullptr);
  h->Advance(0.5);
  ASSERT_TRUE(h->Tap("btnPrivacyPolicy"));
  EXPECT_EQ(UrlOpener::lastOpened(), AppConst::PrivacyPolicyUrl());
  ASSERT_TRUE(h->Tap("btnTermsOfServices"));
  EXPECT_EQ(UrlOpener::lastOpened(), AppConst::TermsOfServicesUrl());
  EXPECT_TRUE(M::Instance()->IsPopupShowing(M::PopupIdPrivacy));
  EXPECT_FALSE(PrivacyPopup::IsAccepted());
  ASSERT_TRUE(h->Tap("btnAccept"));
  h->Advance(0.5);
  EXPECT_EQ(GameHelper::PrivacyPolicyAccepted(), 1);
  EXPECT_EQ(closed, 1);
  const auto sent = ServerUpdates::Recorded();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().column_name, "is_privacy_policy_accepted");
  EXPECT_EQ(sent.back().column_value, "1");
}

}  // namespace

namespace servicestest {
namespace {

// The launch with the real popups on the popup layer.
class LaunchPopupsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    SetFrameSortingLayers();
    InstallLaunchPopups();
    UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
  }
};

// Three starts share the stored state. In the first two RunUntil must run out, after 8 and 4
// seconds, because the popup holds the launch; the tap then releases that same launch within its
// next wait. The third start finds the stored answer and lands without asking.
TEST_F(LaunchPopupsTest, PrivacyIsAskedAtEveryStartUntilAcceptedAndLandingWaitsForIt) {
  h->LoadScene("LaunchScene");
  EXPECT_FALSE(RunUntil([this] { return Landed(); }, 8));
  EXPECT_TRUE(LaunchManager::Report().privacyAsked);
  // Not accepted: the next start asks again.
  Boot();
  SetFrameSortingLayers();
  h->LoadScene("LaunchScene");
  EXPECT_FALSE(RunUntil([this] { return Landed(); }, 4));
  ASSERT_TRUE(h->Tap("btnAccept"));
  EXPECT_TRUE(RunUntil([this] { return Landed(); }, 8));
  EXPECT_EQ(GameHelper::SessionCount(), 1);  // the launch that waited counted once
  Boot();
  EXPECT_EQ(Launch(), "GameBoardScene");
  EXPECT_FALSE(LaunchManager::Report().privacyAsked);
}

TEST_F(LaunchPopupsTest, AMandatoryUpdateKeepsThePlayerInTheLaunch) {
  // Accepted beforehand, so that the privacy popup cannot be what holds the launch.
  GameHelper::SetPrivacyPolicyAccepted(1);
  installedVersion = "1.1";
  // Only the auth answer is changed: 1.2 is offered against the installed 1.1, with the check and
  // the mandatory flag on. Other services answer as usual.
  server->SetHandler([](const std::string& service, const Json& request) {
    if (service != "player/auth") return FakeGameServer::Default(service, request);
    Json a = FakeGameServer::AuthAnswerFor(request);
    a["config_data"] = {{"current_version", "1.2"}, {"current_version_check", true}, {"mandatory_update", true}};
    return Answer{200, FakeGameServer::Envelope(a)};
  });
  h->LoadScene("LaunchScene");
  EXPECT_FALSE(RunUntil([this] { return Landed(); }, 10));
  EXPECT_TRUE(AppPopupsManager::Instance()->IsPopupShowing(AppPopupsManager::PopupIdAppUpdate));
  EXPECT_FALSE(h->Find("btnClose"));
  ASSERT_TRUE(h->Tap("btnUpdate"));
  EXPECT_FALSE(RunUntil([this] { return Landed(); }, 3));
}

}  // namespace
}  // namespace servicestest
}  // namespace qv
