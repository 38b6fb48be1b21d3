// A headless game for the services tests: an in-memory player store, deployment settings that
// point the build at a local fake game server, the launch scene and two stand-in landing scenes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "frame/app_delegate.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/prefs/memory_pref_store.h"
#include "services/fake_game_server.h"
#include "services/launch_manager.h"
#include "services/pending_server_updates.h"
#include "services/services_boot.h"
#include "services/services_manager.h"
#include "state/deployment_settings.h"
#include "state/game_helper.h"
#include "state/server_updates.h"
#include "support/headless_harness.h"

namespace qv::servicestest {

class ServicesTest : public ::testing::Test {
 protected:
  std::unique_ptr<FakeGameServer> server = std::make_unique<FakeGameServer>();
  std::unique_ptr<HeadlessHarness> h;
  std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
  std::string installedVersion = "1.1";

  void SetUp() override {
    DeploymentSettings s = DeploymentSettings::BuiltIn();
    s.ConfigUrlProd = server->ConfigUrl();
    s.ConfigUrlQA = server->ConfigUrl();
    s.ServerBaseUrlProd = server->Base();
    s.ServerBaseUrlQA = server->Base();
    DeploymentSettings::Set(s);
    server->SetConfig({200, DownloadedConfig().dump()});
    Boot();
  }
  void TearDown() override {
    h.reset();
    LaunchManager::Hooks() = LaunchHooks{};
    GameHelper::Hooks().deviceFacts = nullptr;
    ServerUpdates::SetSender(nullptr);
    DeploymentSettings::Reload();
  }

  // A new process on the same store (a relaunch).
  void Boot() {
    h.reset();
    h = std::make_unique<HeadlessHarness>();
    GameHelper::Hooks().deviceFacts = [this] {
      DeviceFacts f = DesktopDeviceFacts();
      f.appVersion = installedVersion;
      return f;
    };
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    ServicesManager::InstallServerUpdateSender();
    AddServicesDumpSections();
    Engine& e = h->engine();
    e.scenes().Register("HomeScene", [] { GameObject::Create("HomeMarker"); });
    e.scenes().Register("GameBoardScene", [] { GameObject::Create("BoardMarker"); });
    e.scenes().Register("LaunchScene", [] { GameObject::Create("LaunchManager")->AddComponent<LaunchManager>(); });
  }

  // A downloaded configuration that differs from the built-in one by its name.
  Json DownloadedConfig() const {
    return {{"AppId", "com.quorvel.app"},
            {"AppName", "Quorvel Remote"},
            {"ServerBaseUrl", server->Base()},
            {"buy_packs", {{"buy_page_packs", Json::array({{{"_id", "com.quorvel.app.product_coin_1"}, {"coins", 500}}})}}}};
  }

  void SetLevel(int level) {
    GameHelper::MyData->level = level;
    GameHelper::SaveMyData("test");
  }

  // Steps frames (the network gets its moment each frame) until `done` or the game time runs out.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    const int frames = static_cast<int>(maxSeconds / HeadlessHarness::kFrame);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      h->Frames(1);
    }
    return done();
  }

  // Launches and runs until a landing scene is in (or the launch stops).
  std::string Launch(double maxSeconds = 20) {
    h->LoadScene("LaunchScene");
    RunUntil([this] { return Landed(); }, maxSeconds);
    return Engine::Get().scenes().activeSceneName();
  }
  bool Landed() const {
    const std::string n = Engine::Get().scenes().activeSceneName();
    return n == "HomeScene" || n == "GameBoardScene";
  }
  // Runs until no request of the services is open.
  void Settle(double maxSeconds = 10) {
    h->Frames(2);
    RunUntil([] { return HttpClient::Instance().pendingCount() == 0; }, maxSeconds);
    h->Frames(2);
  }
};

}  // namespace qv::servicestest
