#include "app/game_boot.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "frame/app_events_listener.h"
#include "state/game_helper.h"

namespace qv::app {

std::string BootGame(Engine& engine) {
  engine.scenes().Register(kEmptyScene, [] {
    Engine::Get().renderer().camera().background = Color::FromRGBA(0x27476eff);
  });

  // The state store announces coin changes through the event hub.
  GameHelper::Hooks().totalCoinsUpdated = [](uint64_t oldCoins, uint64_t newCoins) {
    AppEventsListener::eventTotalCoinsUpdated.Raise(oldCoins, newCoins);
  };

  // ---- Game layers: add each layer's boot call here (register scenes, sorting layers, dump sections)
  // ---- and return the layer's start scene instead of the empty one.

  return kEmptyScene;
}

}  // namespace qv::app
