// The game's sound player: short effects (one player per running clip, a clip played again restarts
// instead of layering), one looping music and voices, each behind its switch in the state store.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "frame/app_manager.h"
#include "platform/core/persistent_singleton.h"

namespace qv {

class SoundManager : public PersistentSingleton<SoundManager, AppManager> {
 public:
  static constexpr const char* kObjectName = "SoundManager";
  static constexpr const char* SoundExtensionMP3 = "mp3";
  static constexpr const char* SoundExtensionOGG = "ogg";
  static constexpr const char* SoundExtensionWAV = "wav";
  static constexpr const char* SoundExtensionAIF = "aif";

  // The live instance, made on a persistent object of its own when there is none yet.
  static SoundManager& Ensure();
  // Fills the state store's PlaySound and PlayBgMusic hooks with this player.
  static void InstallHooks();

  // Clips: the asset name of `fileName` under `sPath` (empty: the sounds folder), or none when the
  // clip does not exist (one log line per missing name). The extension is not part of the lookup.
  std::optional<std::string> GetAudioClip(std::string_view sPath, std::string_view fileName,
                                          std::string_view ext = SoundExtensionOGG);

  // Effects
  void PlayGenricSoundEffect(std::string_view sPath, std::string_view fileName, float volume = 1,
                             std::string_view ext = SoundExtensionOGG);
  void PlayAudioClip(const std::optional<std::string>& clip, float volume = 1);
  void StopSound(const std::string& clipName);
  void FindAndRemoveAudioSources(const std::string& clipKind);
  // The extra player never plays in this game; stopping it is kept for callers.
  void StopChipsIncrementSound() {}
  bool IsEffectPlaying(const std::string& clipName) const { return playingAudios_.count(clipName) != 0; }

  // Voices: the clip's length in seconds, 0 when nothing plays.
  double PlayGenricVoiceEffect(std::string_view sPath, std::string_view fileName, float volume = 1);
  void StopVoice(const std::string& clipName);

  // Music
  void PlayMusic();
  void PlayMusic(const std::optional<std::string>& clip, float volume);
  void PlayMusic(std::string_view sPath, std::string_view fileName, float volume,
                 std::string_view ext = SoundExtensionOGG);
  void PlayMusicIfNot(std::string_view sPath, std::string_view fileName, float volume,
                      std::string_view ext = SoundExtensionOGG);
  void StopMusic();
  void SetMusicVolume(float volume);
  void PauseMusic();
  void ResumeMusic();
  bool IsMusicPlaying() const;

  void OnDestroy() override;

  bool canPlayDynamicSounds = true;  // carried, not consulted
  bool canPlayGenericVoices = true;

 private:
  static std::string KeyOf(const std::string& clip);
  void StopPlayer(std::map<std::string, RoutineId>& players, const std::string& clipName);

  // clip name -> the routine that ends it
  std::map<std::string, RoutineId> playingAudios_;
  std::map<std::string, RoutineId> playingVoices_;
  std::string musicClip_;
  float musicVolume_ = 1;
  std::set<std::string> missingLogged_;
};

}  // namespace qv
