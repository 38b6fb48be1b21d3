/*
 * Builds JSON snapshots of the running game. Build writes the engine's state, then walks the scene
 * and persistent object trees through Object, which calls itself for children, and finally runs
 * the sections other code has registered. Stats is separate and reports memory and frame work.
 * Keys keep the order in which they are added.
 */
#include "platform/automation/state_dump.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reachability.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "platform/render/texture_cache.h"
#include "platform/text/font_library.h"
#include "platform/time/game_clock.h"
#include "platform/time/wall_clock.h"

namespace qv {
namespace {
std::vector<std::pair<std::string, DumpSection>>& Sections() {
  static std::vector<std::pair<std::string, DumpSection>> sections;
  return sections;
}

// Hundredths of a pixel are plenty and keep the dump readable.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }
}  // namespace

void AddDumpSection(const std::string& name, DumpSection fn) {
  // A known name gets the new function in its old place, so the order of sections in the dump does
  // not change.
  for (auto& [n, f] : Sections())
    if (n == name) {
      f = std::move(fn);
      return;
    }
  Sections().emplace_back(name, std::move(fn));
}

void RemoveDumpSection(const std::string& name) {
  auto& s = Sections();
  for (auto it = s.begin(); it != s.end(); ++it)
    if (it->first == name) {
      // Erasing invalidates the iterator, so the loop must not go on; names are unique, so one
      // removal is enough.
      s.erase(it);
      return;
    }
}

nlohmann::ordered_json StateDump::Object(Engine& engine, const GameObject& obj) {
  nlohmann::ordered_json j;
  j["name"] = obj.name();
  // This is the object's own flag. Below an inactive parent it can be true while the dump gives
  // neither rect nor center.
  j["active"] = obj.activeSelf();
  if (obj.activeInHierarchy()) {
    Renderer2D& r = engine.renderer();
    if (auto rect = r.ScreenRectOf(obj)) {
      j["rect"] = {{"x", Round2(rect->x)}, {"y", Round2(rect->y)}, {"w", Round2(rect->w)}, {"h", Round2(rect->h)}};
    } else {
      const Vec3 p = obj.position();
      const Vec2 c = r.WorldToScreen(p.xy());
      j["center"] = {{"x", Round2(c.x)}, {"y", Round2(c.y)}};
    }
  }
  if (obj.childCount() > 0) {
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    // Children awaiting destruction are left out, so the array can be empty although childCount is
    // above zero.
    for (const auto& ch : obj.children())
      if (!ch->destroyPending()) children.push_back(Object(engine, *ch));
    j["children"] = std::move(children);
  }
  return j;
}

nlohmann::ordered_json StateDump::Stats(Engine& engine) {
  // For long runs: what the heap holds against what it took from the system, the caches, and the
  // work per frame since the last call. Not part of Build: two runs of one seed must dump alike.
  nlohmann::ordered_json m;
#if defined(__GLIBC__)
  // Blocks mapped directly from the system (hblkhd) are in neither uordblks nor arena, so they are
  // added to both sums.
  const struct mallinfo2 mi = mallinfo2();
  m["heapInUseKiB"] = (mi.uordblks + mi.hblkhd) / 1024;
  m["heapFromSystemKiB"] = (mi.arena + mi.hblkhd) / 1024;
#endif
  m["textRunCacheKiB"] = FontLibrary::Get().runCacheBytes() / 1024;
  m["textures"] = engine.renderer().textures().size();
  const Engine::FrameWork w = engine.TakeFrameWork();
  nlohmann::ordered_json f;
  f["count"] = w.frames;
  // 30 frames with 0.06 s of work give 2 ms each; zero frames give 0 instead of a division by
  // zero.
  f["workMs"] = w.frames ? w.seconds * 1000.0 / static_cast<double>(w.frames) : 0.0;
  return {{"memory", std::move(m)}, {"frames", std::move(f)}};
}

nlohmann::ordered_json StateDump::Build(Engine& engine) {
  nlohmann::ordered_json j;
  j["scene"] = engine.scenes().activeSceneName();
  j["frame"] = engine.frameCount();
  j["seed"] = engine.seed();
  j["gameClock"] = engine.gameClock().time();
  j["unscaledGameClock"] = engine.gameClock().unscaledTime();
  j["wallClock"] = engine.wallClock().NowUnixSeconds();
  j["screen"] = {{"width", engine.screenWidth()}, {"height", engine.screenHeight()}};
  j["paused"] = AppPause::paused();
  j["reachable"] = Reachability::IsReachable();

  auto tree = [&](const std::vector<std::unique_ptr<GameObject>>& roots) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : roots)
      if (!r->destroyPending()) list.push_back(Object(engine, *r));
    return list;
  };
  j["objects"] = tree(engine.scenes().sceneRoots());
  j["persistent"] = tree(engine.scenes().persistentRoots());

  // Sections run last and in the order they were registered; one named like a key above, such as
  // "scene", replaces that value.
  for (const auto& [name, fn] : Sections()) {
    try {
      // An empty function is written as null, since calling it would throw.
      j[name] = fn ? fn() : nlohmann::ordered_json();
    } catch (const std::exception& e) {
      // A broken section must not hide the rest of the state.
      j[name] = {{"error", e.what()}};
    }
  }
  return j;
}

}  // namespace qv
