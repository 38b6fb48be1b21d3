/*
 * Times effects and one music track on the game clock and passes starts and stops on to the
 * backend. PlayEffect resolves the clip, finds its length, ends an effect with the same key and
 * records the start; queries then compare the clock with start + length instead of asking the
 * backend. Update, run as a pre-frame hook of the current engine, ends effects whose time is up.
 * With no engine the clock reads 0, so no time passes for effects.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/assets/asset_paths.h"
#include "platform/audio/clip_length.h"
#include "platform/audio/sdl_mixer_audio.h"
#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/time/game_clock.h"

namespace qv {
namespace {
constexpr size_t kRecentEffects = 32;

nlohmann::ordered_json EffectJson(const std::string& key, double start, double length, float volume) {
  return {{"name", key}, {"start", start}, {"length", length}, {"volume", volume}};
}
}  // namespace

// The inner static is built and its dump section registered in one initializer, so the section is
// added once however often this is called. Other AudioSystem objects do not appear in the dump.
AudioSystem& AudioSystem::Instance() {
  static AudioSystem& audio = [] () -> AudioSystem& {
    static AudioSystem a;
    AddDumpSection("audio", [] { return a.DumpJson(); });
    return a;
  }();
  return audio;
}

AudioSystem::AudioSystem() : backend_(std::make_unique<SilentAudio>()) {}
AudioSystem::~AudioSystem() = default;

// Running voices are numbers issued by the old backend, so they must be stopped before it is
// replaced. A null backend falls back to silence. The cached lengths go too, since some may come
// from the old backend's decoder.
void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  StopAllEffects();
  StopMusic();
  backend_ = backend ? std::move(backend) : std::make_unique<SilentAudio>();
  lengths_.clear();
}

bool AudioSystem::OpenDevice() {
  auto device = SdlMixerAudio::Open();
  if (!device) return false;
  SetBackend(std::move(device));
  return true;
}

double AudioSystem::Now() {
  Engine* engine = Engine::Current();
  return engine ? engine->gameClock().time() : 0.0;
}

// The hook holds the only lasting reference to the guard, so hookGuard_ expires once the engine
// drops its hooks, and the next play call hooks the new engine. While the guard lives this returns
// at once, which keeps Update from being hooked twice.
void AudioSystem::EnsureHooked() {
  if (!hookGuard_.expired()) return;
  Engine* engine = Engine::Current();
  if (!engine) return;
  // A new engine has a new clock: effects timed on the old one are over.
  while (!effects_.empty()) EndEffect(effects_.size() - 1);
  recent_.clear();
  if (!musicName_.empty()) {
    musicPlayed_ = musicPlayedSeconds();
    musicResumedAt_ = 0;
  }
  auto guard = std::make_shared<int>(0);
  hookGuard_ = guard;
  engine->AddPreFrameHook([this, guard] { Update(); });
}

// "Sounds/Voices/hello.ogg" gives "hello"; without a slash, npos + 1 is 0 and the whole name is
// kept. Files of the same name in different folders share a key, so starting one stops the other.
std::string AudioSystem::KeyOf(const std::string& clip) {
  std::string key = clip.substr(clip.find_last_of('/') + 1);
  for (const char* ext : {".ogg", ".wav"}) {
    const std::string e(ext);
    if (key.size() > e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0) key.resize(key.size() - e.size());
  }
  return key;
}

std::optional<std::filesystem::path> AudioSystem::ClipPath(const std::string& clip) const {
  if (clip.empty()) return std::nullopt;
  return Assets::ResolveSoundPath(clip.find('/') == std::string::npos ? "Sounds/" + clip : clip);
}

// Tries the file's headers first and the backend's decoder second. Only successes are cached, so a
// clip that cannot be read is tried, and logged, again on each call.
std::optional<double> AudioSystem::ClipLength(const std::string& clip) {
  auto path = ClipPath(clip);
  if (!path) return std::nullopt;
  if (auto it = lengths_.find(*path); it != lengths_.end()) return it->second;
  std::optional<double> length = ReadClipLength(*path);
  if (!length) length = backend_->DecodedLength(*path);
  if (!length) {
    log::Warnf("AudioSystem:ClipLength => cannot read the length of '{}'", path->string());
    return std::nullopt;
  }
  lengths_[*path] = *length;
  return length;
}

// Effects

bool AudioSystem::PlayEffect(const std::string& clip, float volume) {
  EnsureHooked();
  auto path = ClipPath(clip);
  if (!path) return false;
  // The length is needed before anything is stopped: a clip that fails here leaves a running
  // effect of the same key untouched.
  auto length = ClipLength(clip);
  if (!length) return false;
  const std::string key = KeyOf(clip);
  StopEffect(key);  // one clip never plays twice at once
  Effect e;
  e.key = key;
  e.start = Now();
  e.length = *length;
  e.volume = volume;
  // An effect whose voice could not start is still recorded and timed, so game logic waiting for
  // its end behaves the same without sound.
  e.voice = backend_->StartEffect(*path, volume);
  recent_.push_back(e);
  if (recent_.size() > kRecentEffects) recent_.pop_front();
  effects_.push_back(std::move(e));
  return true;
}

// The index must be below effects_.size(). Erasing keeps the others in start order but shifts
// those after it down, which is why callers walk from the back.
void AudioSystem::EndEffect(size_t index) {
  if (effects_[index].voice != AudioBackend::kInvalidVoice) backend_->StopEffect(effects_[index].voice);
  effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSystem::StopEffect(const std::string& clip) {
  const std::string key = KeyOf(clip);
  for (size_t i = effects_.size(); i-- > 0;)
    if (effects_[i].key == key) EndEffect(i);
}

// Matching is case-sensitive and on keys, so folder names do not count. An empty text matches
// every effect.
void AudioSystem::StopEffectsContaining(const std::string& text) {
  for (size_t i = effects_.size(); i-- > 0;)
    if (effects_[i].key.find(text) != std::string::npos) EndEffect(i);
}

void AudioSystem::StopAllEffects() {
  while (!effects_.empty()) EndEffect(effects_.size() - 1);
}

bool AudioSystem::IsPlaying(const std::string& clip) const { return EffectStartTime(clip).has_value(); }

// The end is exclusive: started at 10 with length 2.5, an effect plays at 12.4 but not at 12.5.
// The time test is needed because an ended effect stays in effects_ until the next Update.
std::optional<double> AudioSystem::EffectStartTime(const std::string& clip) const {
  const std::string key = KeyOf(clip);
  const double now = Now();
  for (const auto& e : effects_)
    if (e.key == key && now < e.start + e.length) return e.start;
  return std::nullopt;
}

std::vector<std::string> AudioSystem::PlayingEffects() const {
  std::vector<std::string> out;
  const double now = Now();
  for (const auto& e : effects_)
    if (now < e.start + e.length) out.push_back(e.key);
  return out;
}

void AudioSystem::Update() {
  const double now = Now();
  for (size_t i = effects_.size(); i-- > 0;)
    if (now >= effects_[i].start + effects_[i].length) EndEffect(i);
}

// Music

bool AudioSystem::PlayMusic(const std::string& clip, float volume) {
  EnsureHooked();
  auto path = ClipPath(clip);
  if (!path) return false;
  StopMusic();
  if (!backend_->StartMusic(*path, volume)) return false;
  musicName_ = KeyOf(clip);
  musicPaused_ = false;
  musicVolume_ = volume;
  musicPlayed_ = 0;
  musicResumedAt_ = Now();
  return true;
}

void AudioSystem::StopMusic() {
  if (musicName_.empty()) return;
  backend_->StopMusic();
  musicName_.clear();
  musicPaused_ = false;
  musicPlayed_ = 0;
}

void AudioSystem::PauseMusic() {
  if (!IsMusicPlaying()) return;
  backend_->PauseMusic();
  // Must run before musicPaused_ is set, because the paused branch of musicPlayedSeconds returns
  // the old total. With 10 seconds played before a resume at 40, pausing at 55 stores 25.
  musicPlayed_ = musicPlayedSeconds();
  musicPaused_ = true;
}

void AudioSystem::ResumeMusic() {
  if (!isMusicPaused()) return;
  backend_->ResumeMusic();
  musicPaused_ = false;
  musicResumedAt_ = Now();
}

double AudioSystem::musicPlayedSeconds() const {
  if (musicName_.empty()) return 0;
  if (musicPaused_) return musicPlayed_;
  // The clamp keeps the total from falling when a new engine's clock is still behind
  // musicResumedAt_.
  return musicPlayed_ + std::max(0.0, Now() - musicResumedAt_);
}

// With no music set the value is only stored, and the next PlayMusic replaces it with its own
// volume.
void AudioSystem::SetMusicVolume(float volume) {
  musicVolume_ = volume;
  if (!musicName_.empty()) backend_->SetMusicVolume(volume);
}

// Automation dump

nlohmann::ordered_json AudioSystem::DumpJson() const {
  nlohmann::ordered_json playing = nlohmann::ordered_json::array();
  const double now = Now();
  for (const auto& e : effects_)
    if (now < e.start + e.length) playing.push_back(EffectJson(e.key, e.start, e.length, e.volume));
  nlohmann::ordered_json recent = nlohmann::ordered_json::array();
  // Includes effects that were stopped early; length is the clip's full length, not the time it
  // sounded.
  for (const auto& e : recent_) recent.push_back(EffectJson(e.key, e.start, e.length, e.volume));
  return {{"backend", backend_->name()},
          {"time", now},
          {"effects", {{"playing", playing}, {"recent", recent}}},
          {"music",
           {{"name", musicName_},
            {"playing", IsMusicPlaying()},
            {"paused", isMusicPaused()},
            {"volume", musicVolume_},
            {"played", musicPlayedSeconds()}}}};
}

}  // namespace qv
