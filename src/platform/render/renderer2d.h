// Sprites, sorting layers, the camera and the sorted draw list.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/draw_source.h"
#include "platform/render/texture_cache.h"

namespace qv {

class GameObject;

class Renderer2D {
 public:
  // The main camera and the textures every sprite shares.
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }
  TextureCache& textures() { return textures_; }

  // Draw sources register while they are shown. `owner` places their items in tree order;
  // sources without an owner come after every object's items.
  void AddSource(DrawSource* source, const GameObject* owner);
  void RemoveSource(DrawSource* source);
  size_t sourceCount() const { return owners_.size(); }

  // Collects every registered source of an active object and sorts the items; kept until the next build.
  const DrawList& BuildDrawList();
  const DrawList& drawList() const { return list_; }

  // World point <-> screen pixels with the main camera at the engine's screen size.
  Vec2 WorldToScreen(Vec2 world) const;
  Vec2 ScreenToWorld(Vec2 px) const;
  Rect LocalRectToScreen(const Affine2D& localToWorld, const Rect& local) const;

  // The on-screen rectangle of an object: the union of its draw sources' rectangles and of what the
  // providers (touch areas, UI rects) report; none when it shows nothing.
  using ScreenRectProvider = std::function<std::optional<Rect>(const GameObject&)>;
  int AddScreenRectProvider(ScreenRectProvider provider);
  void RemoveScreenRectProvider(int id);
  std::optional<Rect> ScreenRectOf(const GameObject& obj) const;

 private:
  void Collect(const GameObject& obj);
  void ApplyPending();

  Camera camera_;
  TextureCache textures_;
  DrawList list_;

  std::unordered_map<const GameObject*, std::vector<DrawSource*>> byOwner_;
  std::unordered_map<DrawSource*, const GameObject*> owners_;
  std::vector<DrawSource*> ownerless_;
  // Sources shown or hidden while the list is built take effect afterwards.
  bool building_ = false;
  std::vector<std::pair<DrawSource*, const GameObject*>> pendingAdd_;
  std::vector<DrawSource*> pendingRemove_;

  std::vector<std::pair<int, ScreenRectProvider>> providers_;
  int nextProviderId_ = 1;
};

}  // namespace qv
