/*
 * Reads keyframe clips from JSON and computes the pose of each part at a given time. Load fetches
 * the text, hands it to Parse and keeps the result in a cache shared by all users. Parse checks
 * what the sampling code relies on: parents come before their children, kept tracks have at least
 * one key, and keys are sorted by time. SampleLocal lays the tracks over the parts' rest values,
 * and SampleWorld then carries those poses down the tree into clip space.
 */
#include "frame/anim/clip_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"
#include "platform/core/safe_json.h"

namespace qv {
namespace {

using nlohmann::json;

constexpr float kPi = 3.14159265358979f;

float BounceOut(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Leaves `out` untouched for an unknown name; the caller then picks linear itself.
bool ParseEase(const std::string& s, ClipEase& out) {
  static const std::map<std::string, ClipEase> names = {
      {"linear", ClipEase::Linear},       {"step", ClipEase::Step},           {"in_quad", ClipEase::InQuad},
      {"out_quad", ClipEase::OutQuad},    {"in_out_quad", ClipEase::InOutQuad}, {"in_cubic", ClipEase::InCubic},
      {"out_cubic", ClipEase::OutCubic},  {"in_out_cubic", ClipEase::InOutCubic}, {"in_back", ClipEase::InBack},
      {"out_back", ClipEase::OutBack},    {"in_out_back", ClipEase::InOutBack}, {"out_bounce", ClipEase::OutBounce}};
  const auto it = names.find(s);
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

// Finite also once narrowed to float, so huge numbers cannot turn into infinities.
bool Finite(double v) { return std::isfinite(v) && std::isfinite(static_cast<float>(v)); }

// Reads a number or [x, y] pair; false when it is neither or not finite.
bool ReadVec2(const json& j, Vec2& out) {
  // Exactly two numbers are needed, so an even scale of 2 has to be written as [2, 2].
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  const double x = j[0].get<double>(), y = j[1].get<double>();
  if (!Finite(x) || !Finite(y)) return false;
  // Written only once both numbers have passed. Parse relies on this: it ignores the result for
  // optional fields, which then keep their defaults.
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}
bool ReadNumber(const json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  if (!Finite(v)) return false;
  out = static_cast<float>(v);
  return true;
}

// The text or flag under `key`, or `fallback` when it is absent or of another kind (json::value
// would throw on a value of the wrong kind, and a clip file must never stop the game).
std::string TextOr(const json& j, const char* key, const std::string& fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}
bool FlagOr(const json& j, const char* key, bool fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Counter-clockwise with y up: (1, 0) turned by 90 degrees becomes (0, 1).
Vec2 Rotate(Vec2 v, float degrees) {
  const float r = degrees * kPi / 180.f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

float EvaluateClipEase(ClipEase ease, float t) {
  // Only the input is limited. The back eases still leave the range 0 to 1 on the way: InBack at
  // 0.5 gives about -0.088.
  t = std::clamp(t, 0.f, 1.f);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case ClipEase::Linear: return t;
    // Holds the earlier key's value for the whole stretch; the jump comes when the next key's time
    // is reached.
    case ClipEase::Step: return t >= 1 ? 1.f : 0.f;
    case ClipEase::InQuad: return t * t;
    case ClipEase::OutQuad: return 1 - (1 - t) * (1 - t);
    case ClipEase::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case ClipEase::InCubic: return t * t * t;
    case ClipEase::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case ClipEase::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case ClipEase::InBack: return c3 * t * t * t - c1 * t * t;
    case ClipEase::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case ClipEase::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case ClipEase::OutBounce: return BounceOut(t);
  }
  // All the enumerators return above, so only a value outside the enum gets here and is treated as
  // linear.
  return t;
}

// A bad header or part list fails the whole document, because tracks, boxes and poses refer to
// parts by index. Faults elsewhere only drop the item concerned or leave its default.
std::shared_ptr<ClipData> ClipData::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<ClipData> {
    if (error) *error = why;
    return nullptr;
  };
  const json doc = SafeJson::Parse<json>(text, "an animation clip");
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  if (TextOr(doc, "format", "") != "qvclip" || !doc.contains("version") || !doc["version"].is_number() ||
      doc["version"].get<double>() != 1)
    return fail("not a qvclip version 1 document");

  auto clip = std::make_shared<ClipData>();
  if (doc.contains("name") && doc["name"].is_string()) clip->name = doc["name"].get<std::string>();
  if (doc.contains("size")) ReadVec2(doc["size"], clip->size);
  if (doc.contains("skins") && doc["skins"].is_array())
    for (const auto& s : doc["skins"])
      if (s.is_string()) clip->skins.push_back(s.get<std::string>());
  // Guarantees at least one skin name in a parsed clip.
  if (clip->skins.empty()) clip->skins.push_back("default");

  // Parts: the root first, every other part under one listed before it.
  if (!doc.contains("parts") || !doc["parts"].is_array() || doc["parts"].empty()) return fail("no parts");
  for (const auto& p : doc["parts"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) return fail("a part without a name");
    ClipPart part;
    part.name = p["name"].get<std::string>();
    if (p.contains("parent") && p["parent"].is_string()) {
      // FindPart sees only the parts added so far, so a part cannot name itself or a later one.
      // This rules out cycles and lets SampleWorld resolve the tree in a single pass.
      part.parent = clip->FindPart(p["parent"].get<std::string>());
      if (part.parent < 0) return fail("part '" + part.name + "' names a parent not listed before it");
    } else if (!clip->parts.empty()) {
      // Only the first part may lack a parent, which gives the tree exactly one root. A parent
      // that is not text counts as lacking.
      return fail("part '" + part.name + "' has no parent");
    }
    if (p.contains("image") && p["image"].is_string()) part.image = p["image"].get<std::string>();
    if (p.contains("pivot")) ReadVec2(p["pivot"], part.pivot);
    if (p.contains("order") && p["order"].is_number_integer()) part.order = p["order"].get<int>();
    if (p.contains("position")) ReadVec2(p["position"], part.position);
    if (p.contains("scale")) ReadVec2(p["scale"], part.scale);
    if (p.contains("rotation")) ReadNumber(p["rotation"], part.rotation);
    if (p.contains("alpha")) ReadNumber(p["alpha"], part.alpha);
    part.alpha = std::clamp(part.alpha, 0.f, 1.f);
    clip->parts.push_back(std::move(part));
  }

  // Tracks: unknown parts, properties or eases are skipped or read as linear, with a log line.
  if (doc.contains("tracks") && doc["tracks"].is_array()) {
    for (const auto& t : doc["tracks"]) {
      if (!t.is_object()) continue;
      const int part = t.contains("part") && t["part"].is_string() ? clip->FindPart(t["part"].get<std::string>()) : -1;
      const std::string prop = TextOr(t, "property", "");
      ClipTrack track;
      track.part = part;
      if (prop == "position") track.property = ClipProperty::Position;
      else if (prop == "scale") track.property = ClipProperty::Scale;
      else if (prop == "rotation") track.property = ClipProperty::Rotation;
      else if (prop == "alpha") track.property = ClipProperty::Alpha;
      else if (prop == "image") track.property = ClipProperty::Image;
      else {
        log::Warnf("ClipData:Parse => {}: track property '{}' ignored", clip->name, prop);
        continue;
      }
      if (part < 0) {
        log::Warnf("ClipData:Parse => {}: track of an unknown part ignored", clip->name);
        continue;
      }
      if (!t.contains("keys") || !t["keys"].is_array()) continue;
      for (const auto& k : t["keys"]) {
        if (!k.is_object() || !k.contains("time") || !k["time"].is_number()) continue;
        ClipKey key;
        key.time = k["time"].get<double>();
        if (!Finite(key.time)) continue;
        // A missing value becomes a JSON null, which fails each of the reads below and so drops
        // the key.
        const json& v = k.contains("value") ? k["value"] : json();
        bool ok = false;
        // The property decides the kind of value: text for images, a pair for position and scale,
        // and a single number kept in x for rotation and alpha.
        if (track.property == ClipProperty::Image) {
          ok = v.is_string();
          if (ok) key.image = v.get<std::string>();
        } else if (track.property == ClipProperty::Position || track.property == ClipProperty::Scale) {
          ok = ReadVec2(v, key.value);
        } else {
          ok = ReadNumber(v, key.value.x);
        }
        if (!ok) continue;
        const std::string ease = TextOr(k, "ease", "linear");
        if (!ParseEase(ease, key.ease)) {
          log::Warnf("ClipData:Parse => {}: ease '{}' read as linear", clip->name, ease);
          key.ease = ClipEase::Linear;
        }
        track.keys.push_back(std::move(key));
      }
      // Stable, so keys with equal times keep their order in the file and can form a jump. With
      // values 0 at time 0, then 10 and 50 both at time 1, a linear track rises towards 10 and
      // shows 50 from time 1 on.
      std::stable_sort(track.keys.begin(), track.keys.end(),
                       [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
      // A track without usable keys must not be kept, since SampleLocal reads the first key
      // without checking.
      if (!track.keys.empty()) clip->tracks.push_back(std::move(track));
    }
  }

  if (doc.contains("sequences") && doc["sequences"].is_array()) {
    for (const auto& s : doc["sequences"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
      ClipSequence seq;
      seq.name = s["name"].get<std::string>();
      float start = 0, end = 0;
      // The reads stop at the first failure, and the order of the ends is compared only when both
      // are valid. Equal ends are accepted and give a duration of 0.
      if (!s.contains("start") || !ReadNumber(s["start"], start) || !s.contains("end") || !ReadNumber(s["end"], end) ||
          end < start) {
        log::Warnf("ClipData:Parse => {}: sequence '{}' has no valid start and end; ignored", clip->name, seq.name);
        continue;
      }
      seq.start = start;
      seq.end = end;
      seq.loop = FlagOr(s, "loop", false);
      clip->sequences.push_back(std::move(seq));
    }
  }

  if (doc.contains("boxes") && doc["boxes"].is_array()) {
    for (const auto& b : doc["boxes"]) {
      if (!b.is_object() || !b.contains("part") || !b["part"].is_string()) continue;
      ClipBox box;
      box.name = TextOr(b, "name", "");
      box.part = clip->FindPart(b["part"].get<std::string>());
      const json& r = b.contains("rect") ? b["rect"] : json();
      if (box.part < 0 || !r.is_array() || r.size() != 4) continue;
      float v[4];
      bool ok = true;
      // After the first bad number the rest are not read, so v is complete only if ok is still
      // true.
      for (int i = 0; i < 4; ++i) ok = ok && ReadNumber(r[i], v[i]);
      if (!ok) continue;
      box.rect = {v[0], v[1], v[2], v[3]};
      clip->boxes.push_back(std::move(box));
    }
  }
  return clip;
}

namespace {
std::map<std::string, std::shared_ptr<const ClipData>>& Cache() {
  static std::map<std::string, std::shared_ptr<const ClipData>> cache;
  return cache;
}
}  // namespace

std::shared_ptr<const ClipData> ClipData::Load(const std::string& assetName) {
  auto& cache = Cache();
  // A null entry left by an earlier failure is returned here too, without reading the asset again.
  if (auto it = cache.find(assetName); it != cache.end()) return it->second;
  std::shared_ptr<const ClipData> clip;
  // The name is checked before it is used to read anything; a refused name ends up in the cache as
  // a failure like the others.
  if (!Assets::IsSafeRelativeName(assetName)) {
    log::Errorf("ClipData:Load => '{}' is not a safe asset name", assetName);
  } else if (const std::optional<std::string> text = Assets::LoadText(assetName); !text) {
    log::Errorf("ClipData:Load => no clip '{}'", assetName);
  } else {
    std::string error;
    clip = Parse(*text, &error);
    if (!clip) log::Errorf("ClipData:Load => clip '{}' is malformed: {}", assetName, error);
  }
  cache[assetName] = clip;  // a failure is remembered too, so it logs once
  return clip;
}

// Failures are forgotten along with clips, so a name that failed is tried again at the next Load.
// Clips still held through a shared_ptr elsewhere stay alive.
void ClipData::ClearCache() { Cache().clear(); }

// The pointer leads into this clip's own list, so it is valid only while the clip lives and the
// list is unchanged. With duplicate names the first one is found.
const ClipSequence* ClipData::FindSequence(std::string_view n) const {
  for (const auto& s : sequences)
    if (s.name == n) return &s;
  return nullptr;
}

// With duplicate names the first part listed wins, for parents, tracks and boxes alike.
int ClipData::FindPart(std::string_view n) const {
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].name == n) return static_cast<int>(i);
  return -1;
}

// Starts from each part's rest values and lets each track overwrite one property, so of two tracks
// for the same part and property the later one counts.
void ClipData::SampleLocal(double t, std::vector<ClipPose>& out) const {
  out.resize(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const ClipPart& p = parts[i];
    out[i] = {p.position, p.scale, p.rotation, p.alpha, p.image};
  }
  for (const ClipTrack& tr : tracks) {
    const std::vector<ClipKey>& keys = tr.keys;
    // The key at or before t (the first when t is before it).
    size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].time <= t) ++k;
    // With keys at 0, 1 and 2, t = 1.5 gives k = 1, and a t of 2 or more gives k = 2.
    const ClipKey& a = keys[k];
    // False before the first key and from the last key on, where that key's value is held and
    // nothing is extrapolated.
    const bool between = k + 1 < keys.size() && t > a.time;
    ClipPose& pose = out[tr.part];
    if (tr.property == ClipProperty::Image) {
      // Images cannot be blended, so the picture changes at the key's time and eases have no
      // effect on it.
      pose.image = a.image;
      continue;
    }
    Vec2 v = a.value;
    if (between) {
      const ClipKey& b = keys[k + 1];
      const double span = b.time - a.time;
      const float u = span > 0 ? static_cast<float>((t - a.time) / span) : 1.f;
      // The earlier key's ease shapes the stretch up to the next key. For keys at 1 and 3 with
      // values 10 and 30, t = 1.5 gives u = 0.25: linear yields 15, while InQuad has e = 0.0625
      // and yields 11.25.
      const float e = EvaluateClipEase(a.ease, u);
      v = {a.value.x + (b.value.x - a.value.x) * e, a.value.y + (b.value.y - a.value.y) * e};
    }
    switch (tr.property) {
      case ClipProperty::Position: pose.position = v; break;
      case ClipProperty::Scale: pose.scale = v; break;
      // Angles blend as plain numbers, not by the shortest way round: halfway from 350 to 10 is
      // 180.
      case ClipProperty::Rotation: pose.rotation = v.x; break;
      // An ease that overshoots can carry the blend outside 0 to 1, so alpha is limited again
      // after blending.
      case ClipProperty::Alpha: pose.alpha = std::clamp(v.x, 0.f, 1.f); break;
      case ClipProperty::Image: break;
    }
  }
}

// Works in place on the local poses. The parts must be visited in list order, because a child
// needs its parent's finished pose, not the local one.
void ClipData::SampleWorld(double t, std::vector<ClipPose>& out) const {
  SampleLocal(t, out);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int pi = parts[i].parent;
    if (pi < 0) continue;
    const ClipPose& parent = out[pi];  // listed before, so already in clip space
    ClipPose& pose = out[i];
    // Scale comes first, then rotation, then the parent's position. With a parent at (100, 0),
    // scale 2 and rotation 90, a child at (10, 0) goes to (20, 0), then (0, 20), and ends at (100,
    // 20).
    pose.position = parent.position + Rotate({pose.position.x * parent.scale.x, pose.position.y * parent.scale.y},
                                             parent.rotation);
    pose.rotation += parent.rotation;
    // Scales multiply axis by axis and angles simply add, since a pose has no field for shear; a
    // turned child of an unevenly scaled parent is therefore not skewed.
    pose.scale = {pose.scale.x * parent.scale.x, pose.scale.y * parent.scale.y};
    pose.alpha *= parent.alpha;
  }
}

// Needs a pose from SampleWorld; with one from SampleLocal the result would be in the parent's
// space. It applies scale, rotation and position in the same order as SampleWorld, so points stay
// in step with the parts.
Vec2 ClipData::PartPointToClip(const ClipPose& part, Vec2 local) {
  return part.position + Rotate({local.x * part.scale.x, local.y * part.scale.y}, part.rotation);
}

}  // namespace qv
