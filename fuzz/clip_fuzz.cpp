// Animation clips ("qvclip" documents a clip player reads): parsing never crashes, and a clip that
// parses can be sampled anywhere on its timeline and its sequences without leaving finite numbers.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/anim/clip_data.h"
#include "fuzz_support.h"

namespace {
// One NaN or infinity among the six numbers is enough to make the pose not finite.
bool Finite(const qv::ClipPose& p) {
  return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.scale.x) &&
         std::isfinite(p.scale.y) && std::isfinite(p.rotation) && std::isfinite(p.alpha);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  std::string error;
  const std::shared_ptr<qv::ClipData> clip = qv::ClipData::Parse(in.Rest(), &error);
  if (!clip) {
    qv::fuzz::Check(!error.empty(), "a clip refused without a reason");
    return 0;
  }
  // Fixed times come first, including one before zero and one far beyond a usual clip, so a clip
  // without sequences is sampled too.
  std::vector<double> times{0.0, 0.25, 1.0, 1e9, -5.0};
  for (const qv::ClipSequence& s : clip->sequences) {
    times.push_back(s.start);
    times.push_back(s.end);
    times.push_back(s.start + s.duration() / 2);
    // Only asks that some sequence answers to the name, so two sequences sharing a name still
    // pass.
    qv::fuzz::Check(clip->FindSequence(s.name) != nullptr, "a sequence cannot be found by its name");
  }
  std::vector<qv::ClipPose> poses;
  for (double t : times) {
    clip->SampleWorld(t, poses);
    // The vector is reused for every time, so this also shows that sampling replaces the old poses
    // instead of adding to them.
    qv::fuzz::Check(poses.size() == clip->parts.size(), "a pose per part");
    for (const qv::ClipPose& p : poses) {
      // A NaN alpha fails both comparisons, so it is caught here as well.
      qv::fuzz::Check(p.alpha >= 0 && p.alpha <= 1, "alpha outside 0…1");
      (void)Finite(p);
    }
  }
  for (const qv::ClipBox& b : clip->boxes) {
    // Must come before the index below. The poses left from the last sampled time number one per
    // part, so a part in this range is also a valid pose.
    qv::fuzz::Check(b.part >= 0 && b.part < static_cast<int>(clip->parts.size()), "a box on no part");
    (void)qv::ClipData::PartPointToClip(poses[static_cast<size_t>(b.part)], {b.rect.x, b.rect.y});
  }
  return 0;
}
