// A headless game for frame tests: an in-memory player store, the frame's sorting layers and
// sound hooks, and a scene with one root canvas to put things on.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "frame/frame_boot.h"
#include "frame/sound/sound_manager.h"
#include "frame/widgets/localized_text.h"
#include "platform/audio/audio_system.h"
#include "platform/automation/script_driver.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/prefs/memory_pref_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "state/game_helper.h"
#include "support/headless_harness.h"

namespace qv::frametest {

// Gives each test its own headless engine with an in-memory player store and one root canvas.
// SetUp goes through Boot, which builds the harness first, then connects the store, hooks and
// templates, and only then the scene. Tests advance time and send touches through h, and place UI
// with Box. A fixture that needs another screen shape overrides SetUp and calls Boot with its own
// options.
class FrameTest : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHarness> h;
  std::shared_ptr<MemoryPrefStore> store;
  Canvas* canvas = nullptr;

  void SetUp() override { Boot({}); }
  void TearDown() override {
    AudioSystem::Instance().StopAllEffects();
    AudioSystem::Instance().StopMusic();
    h.reset();
  }

  void Boot(const HarnessOptions& options) {
    // Frees the old harness before the next is constructed; the assignment below alone would build
    // the second while the first was still alive.
    h.reset();
    h = std::make_unique<HeadlessHarness>(options);
    store = std::make_shared<MemoryPrefStore>();
    GameHelper::UseStore(store);
    GameHelper::LoadRecordsAtLaunch();
    SetFrameSortingLayers();
    SoundManager::InstallHooks();
    LocalizedText::InstallHook();
    RegisterFrameTemplates();
    h->Build([this] { canvas = Canvas::CreateRoot("SceneCanvas"); });
    h->Frames(1);
  }

  GameObject* sceneRoot() const { return canvas->gameObject(); }
  Vec2 TapPointOf(GameObject* obj) { return ScriptDriver::TapPoint(*obj); }
  RectTransform* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    RectLayout l;
    l.anchoredPosition = pos;
    l.sizeDelta = size;
    // A null parent means the scene's root canvas.
    return RectTransform::Create(name, parent ? parent : sceneRoot(), l);
  }
};

}  // namespace qv::frametest
