// A keyframe clip ("qvclip" version 1): picture parts in a tree, keyframe tracks on one timeline,
// named sequences cut from it and bounding boxes; sampled at any time between keys.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace qv {

enum class ClipEase { Linear, Step, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InBack, OutBack,
                      InOutBack, OutBounce };
float EvaluateClipEase(ClipEase ease, float t);

struct ClipPart {
  std::string name;
  int parent = -1;        // index of a part listed before, -1 for the root
  std::string image;      // image asset name; empty for a bare joint
  Vec2 pivot{0.5f, 0.5f};
  int order = 0;
  Vec2 position{0, 0};
  Vec2 scale{1, 1};
  float rotation = 0;     // degrees, counter-clockwise
  float alpha = 1;
};

enum class ClipProperty { Position, Scale, Rotation, Alpha, Image };

struct ClipKey {
  double time = 0;
  Vec2 value{0, 0};       // numbers use x
  std::string image;      // image tracks
  ClipEase ease = ClipEase::Linear;
};

struct ClipTrack {
  int part = 0;
  ClipProperty property = ClipProperty::Position;
  std::vector<ClipKey> keys;  // sorted by time
};

struct ClipSequence {
  std::string name;
  double start = 0;
  double end = 0;
  bool loop = false;
  double duration() const { return end - start; }
};

struct ClipBox {
  std::string name;
  int part = 0;
  Rect rect;  // centre x, centre y, width, height in the part's local space
};

// One part's placement in the clip's own space (x right, y up, pixels).
struct ClipPose {
  Vec2 position{0, 0};
  Vec2 scale{1, 1};
  float rotation = 0;
  float alpha = 1;
  std::string image;
};

class ClipData {
 public:
  // The clip asset ("Animations/loader/loader_SkeletonData"), read once and shared; nullptr with a
  // log line (once per name) when it is missing or malformed.
  static std::shared_ptr<const ClipData> Load(const std::string& assetName);
  // Parses a document; nullptr with the reason in `error`.
  static std::shared_ptr<ClipData> Parse(std::string_view text, std::string* error);
  static void ClearCache();

  const ClipSequence* FindSequence(std::string_view name) const;
  int FindPart(std::string_view name) const;

  // Local (under the parent) and clip-space poses of every part at time t of the timeline.
  void SampleLocal(double t, std::vector<ClipPose>& out) const;
  void SampleWorld(double t, std::vector<ClipPose>& out) const;
  // A point of a part's local space in clip space, given the clip-space poses.
  static Vec2 PartPointToClip(const ClipPose& part, Vec2 local);

  std::string name;
  Vec2 size{0, 0};
  std::vector<std::string> skins;
  std::vector<ClipPart> parts;
  std::vector<ClipTrack> tracks;
  std::vector<ClipSequence> sequences;
  std::vector<ClipBox> boxes;
};

}  // namespace qv
