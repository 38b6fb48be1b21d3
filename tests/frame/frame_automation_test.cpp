// Automation over the popup layer: the dump's "popups" section and `tap NAME` reaching popup
// buttons by name or path before same-named objects of the screen below.
#include <gtest/gtest.h>

#include "frame/frame_automation.h"
#include "frame/popups/app_popups_manager.h"
#include "frame/widgets/alert_popup.h"
#include "frame/widgets/interaction_blocker.h"
#include "frame/widgets/loader_view.h"
#include "platform/automation/state_dump.h"
#include "frame_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace qv {
namespace {

using frametest::FrameTest;

class FrameAutomationTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallFrameAutomation();
    AppPopupsManager::Ensure();
    h->Frames(1);
  }
  void TearDown() override {
    ScriptDriver::SetNameResolver(nullptr);
    RemoveDumpSection("popups");
    FrameTest::TearDown();
  }
};

TEST_F(FrameAutomationTest, TapReachesTheTopPopupsButtonByNameOrPath) {
  // The screen below has its own btnOk.
  int screenOk = 0;
  Box("btnOk", nullptr, {0, -700}, {300, 120})->gameObject()->AddComponent<Image>();
  h->Find("btnOk")->AddComponent<Button>()->AddListener([&] { ++screenOk; });
  int closed = 0;
  AlertPopup* alert = AlertPopup::Get();
  alert->OnCloseAction = [&] { ++closed; };
  alert->ShowWithOkButton("Title", "Body", nullptr);

  HeadlessHarness::ScriptRun run = h->RunScript("wait 0.4\ndump\ntap btnOk\nwait 0.3\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(screenOk, 0);
  const auto first = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
  const auto& popups = first.at("popups");
  EXPECT_EQ(popups.at("showing").at(0).at("name"), "PopupIdAlert");
  EXPECT_EQ(popups.at("visible").at(0).at("name"), "AlertPopup");
  EXPECT_TRUE(popups.at("backdrop").get<bool>());
  EXPECT_FALSE(popups.at("loader").at("visible").get<bool>());
  const auto second = nlohmann::json::parse(run.out.substr(run.out.find('\n') + 1));
  EXPECT_TRUE(second.at("popups").at("showing").empty());
  EXPECT_TRUE(second.at("popups").at("visible").empty());

  // With no popup the screen's own button is found again.
  ASSERT_TRUE(h->Tap("btnOk"));
  EXPECT_EQ(screenOk, 1);

  // By path from the popup's name, and a name that no one has.
  AlertPopup::Get()->ShowWithCloseButton("Title", "Body", nullptr);
  run = h->RunScript("wait 0.4\ntap AlertPopup/goPopupView/btnClose\nwait 0.3\ntap btnNoSuchButton\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("btnNoSuchButton"), std::string::npos);
  EXPECT_FALSE(AppPopupsManager::Instance()->IsShowingAnyPopup());
}

TEST_F(FrameAutomationTest, DumpShowsTheLoaderAndTheBlocker) {
  LoaderView::Instance()->StartLoader(LoaderView::LoaderTypeDownload, "Downloading");
  AppPopupsManager::Instance()->interactionBlocker->ToggleVisibility(true, true);
  const auto j = h->Dump().at("popups");
  EXPECT_TRUE(j.at("loader").at("visible").get<bool>());
  EXPECT_EQ(j.at("loader").at("type"), 2);
  EXPECT_EQ(j.at("loader").at("caption"), "Downloading");
  EXPECT_TRUE(j.at("blocker").at("visible").get<bool>());
  EXPECT_TRUE(j.at("blocker").at("transparent").get<bool>());
  EXPECT_TRUE(j.at("canShowPopup").get<bool>());
}

}  // namespace
}  // namespace qv
