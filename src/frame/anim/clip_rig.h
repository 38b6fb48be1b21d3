// Plays a keyframe clip on an object: one picture per part (UI images under a canvas, sprites in the
// world), posed every frame from the current sequence time, with start and completion notices.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/anim/clip_data.h"
#include "platform/core/component.h"
#include "platform/render/sprite.h"

namespace qv {

class GameObject;
class Image;
class SpriteRenderer;

class ClipRig : public Component {
 public:
  // World clips: one picture pixel is this many world units.
  static constexpr float kWorldUnitsPerPixel = 0.01f;

  // Builds the parts under this object; a second call rebuilds. False without data.
  bool Build(std::shared_ptr<const ClipData> data);
  const ClipData* data() const { return data_.get(); }
  bool isUi() const { return ui_; }

  // Starts the sequence from its beginning (the start notice runs); false when the clip has no such
  // sequence (nothing changes).
  bool Play(const std::string& sequence, bool loop);
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  const std::string& currentSequence() const { return current_; }
  double sequenceTime() const { return t_; }
  // Poses the parts at a time of the clip's timeline.
  void PoseAt(double timelineTime);

  // Look
  void SetSorting(const std::string& layerName, int order);
  void SetTint(Color tint);

  // Bounding boxes: the box's centre in this object's local space, and its part's scale and turn.
  int FindBox(std::string_view name) const;
  bool BoxPlacement(int box, Vec2& position, Vec2& scale, float& rotation) const;

  // Notices: a sequence started; a sequence reached its end (each loop of a looping one).
  std::function<void(const std::string&)> onStart;
  std::function<void(const std::string&)> onComplete;

  void Update(float dt) override;

 private:
  struct PartView {
    GameObject* obj = nullptr;
    Image* image = nullptr;
    SpriteRenderer* sprite = nullptr;
    std::string shown;
  };
  void ShowPicture(size_t part, const std::string& picture);
  const std::optional<Sprite>& SpriteOf(const std::string& picture);

  std::shared_ptr<const ClipData> data_;
  bool ui_ = false;
  float unit_ = 1;
  std::vector<PartView> views_;  // by part index; obj null for bare joints
  std::vector<ClipPose> poses_;
  std::map<std::string, std::optional<Sprite>> sprites_;
  Color tint_ = Color::White();
  std::string layer_ = "Animation";
  int order_ = 10;

  std::string current_;
  double start_ = 0, duration_ = 0, t_ = 0;
  bool loop_ = false;
  bool playing_ = false;
  int playSerial_ = 0;
};

}  // namespace qv
