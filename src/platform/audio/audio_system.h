// What is playing: effect players per clip name and one looping music, timed on the game clock.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_backend.h"

namespace qv {

class AudioSystem {
 public:
  // The process-wide audio system; silent until the app gives it a device backend.
  static AudioSystem& Instance();

  AudioSystem();
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Backend: replacing it stops everything that plays.
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The sound device through SDL_mixer; false (staying silent, with a log line) when there is none.
  bool OpenDevice();
  AudioBackend& backend() { return *backend_; }

  // Clips are sound assets: a bare name ("btn_tap") is looked up under Sounds/, a name with a folder
  // ("Sounds/Voices/hello") as it is. A clip's key is its file name without folder or extension.
  std::optional<std::filesystem::path> ClipPath(const std::string& clip) const;
  // Seconds; none when the clip is missing or unreadable.
  std::optional<double> ClipLength(const std::string& clip);

  // Effects: one player per clip key; playing a clip that still plays restarts it, different clips
  // overlap. An effect plays until its length has passed on the game clock or it is stopped.
  // False (and nothing plays) when the clip is missing.
  bool PlayEffect(const std::string& clip, float volume = 1.0f);
  void StopEffect(const std::string& clip);
  // Stops every running effect whose key contains `text`.
  void StopEffectsContaining(const std::string& text);
  void StopAllEffects();
  bool IsPlaying(const std::string& clip) const;
  std::vector<std::string> PlayingEffects() const;  // keys, in start order
  // The game time at which the running effect started, none when it does not play.
  std::optional<double> EffectStartTime(const std::string& clip) const;

  // Music: one looping track. Play restarts with the given clip; pause/resume keep the position.
  bool PlayMusic(const std::string& clip, float volume = 1.0f);
  void StopMusic();
  void PauseMusic();
  void ResumeMusic();
  void SetMusicVolume(float volume);
  bool IsMusicPlaying() const { return !musicName_.empty() && !musicPaused_; }
  bool isMusicPaused() const { return !musicName_.empty() && musicPaused_; }
  // Game seconds the current music has sounded, pauses not counted; 0 when none is set.
  double musicPlayedSeconds() const;
  const std::string& musicName() const { return musicName_; }  // empty when no music is set
  float musicVolume() const { return musicVolume_; }

  // Ends effects whose time is up; the frame loop calls it (hooked on first use).
  void Update();

  // The automation dump's "audio" section: {"backend", "time", "effects": {"playing": [...],
  // "recent": [...]}, "music": {"name", "playing", "paused", "volume", "played"}}; effects as
  // {"name", "start", "length", "volume"}, recent ones newest last.
  nlohmann::ordered_json DumpJson() const;

 private:
  struct Effect {
    std::string key;
    double start = 0;
    double length = 0;
    float volume = 1;
    AudioBackend::Voice voice = AudioBackend::kInvalidVoice;
  };
  static std::string KeyOf(const std::string& clip);
  static double Now();
  void EnsureHooked();
  void EndEffect(size_t index);

  std::unique_ptr<AudioBackend> backend_;
  std::map<std::filesystem::path, double> lengths_;  // by file: clip lengths read once
  std::vector<Effect> effects_;                          // running, in start order
  std::deque<Effect> recent_;                            // the last starts, newest last
  std::string musicName_;
  bool musicPaused_ = false;
  float musicVolume_ = 1;
  double musicResumedAt_ = 0;  // game time of the last start or resume
  double musicPlayed_ = 0;     // seconds sounded before that
  std::weak_ptr<int> hookGuard_;  // expires with the engine whose frame loop updates us
};

}  // namespace qv
