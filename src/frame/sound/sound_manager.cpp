/*
 * Turns a path and a file name into an asset name, then hands it to the audio system if the
 * matching sound, voice or music switch is on. Each running effect or voice has a map entry
 * holding the routine that will end it, and both kinds are stopped through StopPlayer. Music has
 * no such entry: the last clip and volume are stored, so PlayMusic without arguments can start
 * them again. GetAudioClip remembers missing names for as long as this object lives.
 */
#include "frame/sound/sound_manager.h"

#include <cmath>

#include "platform/assets/asset_paths.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {
namespace {
// Negative volumes become 0 and NaN or infinity becomes 1, while values above 1 pass unchanged:
// -0.5 gives 0, 1.5 stays 1.5.
float SafeVolume(float v) { return std::isfinite(v) ? (v < 0 ? 0 : v) : 1.0f; }
}  // namespace

SoundManager& SoundManager::Ensure() {
  if (SoundManager* s = Instance()) return *s;
  GameObject* go = GameObject::Create(kObjectName);
  // The new component has to register itself as the instance during this call, because the next
  // line dereferences Instance().
  go->AddComponent<SoundManager>();
  return *Instance();
}

void SoundManager::InstallHooks() {
  GameHelperHooks& hooks = GameHelper::Hooks();
  // The hook passes the name before the path, the player takes the path first. Nothing is
  // captured, and Ensure is asked on each call, so the hook keeps working after a player was
  // destroyed.
  hooks.playSound = [](const std::string& name, const std::string& path, const std::string& type, float volume) {
    Ensure().PlayGenricSoundEffect(path, name, volume, type);
  };
  hooks.playBgMusic = [](const std::string& name, const std::string& path, const std::string& type, float volume) {
    Ensure().PlayMusicIfNot(path, name, volume, type);
  };
}

std::string SoundManager::KeyOf(const std::string& clip) {
  // "a/b/tap" gives "tap", and a name without a slash is its own key. Clips of the same name in
  // different folders therefore share one entry, and starting one stops the other's entry.
  const size_t slash = clip.find_last_of('/');
  return slash == std::string::npos ? clip : clip.substr(slash + 1);
}

std::optional<std::string> SoundManager::GetAudioClip(std::string_view sPath, std::string_view fileName,
                                                      std::string_view /*ext*/) {
  const std::string_view path = sPath.empty() ? std::string_view(AppHelper::SoundsPath) : sPath;
  const std::string shown = std::string(path) + std::string(fileName);
  // A name found missing once is not looked up again, so it costs one log line in the whole run.
  if (missingLogged_.count(shown)) return std::nullopt;
  std::optional<std::string> name = Assets::AssetNameFromPath(path, fileName);
  // The name must pass the relative-name check before the audio system sees it. Both ways to fail
  // end at the insert below.
  if (name && !fileName.empty() && Assets::IsSafeRelativeName(*name)) {
    if (AudioSystem::Instance().ClipPath(*name)) return name;  // the asset lookup logs a miss itself
  } else {
    log::Warnf("SoundManager:GetAudioClip => no clip '{}'", shown);
  }
  missingLogged_.insert(shown);
  return std::nullopt;
}

// Effects

void SoundManager::PlayGenricSoundEffect(std::string_view sPath, std::string_view fileName, float volume,
                                         std::string_view ext) {
  if (!GameHelper::SoundStatus()) return;  // no lookup either: a silent game logs nothing
  PlayAudioClip(GetAudioClip(sPath, fileName, ext), volume);
}

void SoundManager::PlayAudioClip(const std::optional<std::string>& clip, float volume) {
  if (!GameHelper::SoundStatus() || !clip) return;
  const std::string key = KeyOf(*clip);
  // Ends the earlier run together with its timer. Otherwise a 2 s clip restarted after 1.5 s would
  // be cut off 0.5 s later by the old routine.
  StopSound(key);
  AudioSystem& audio = AudioSystem::Instance();
  // When the audio system refuses the clip no entry is made, so IsEffectPlaying stays false.
  if (!audio.PlayEffect(*clip, GameHelper::VolumeClassic * SafeVolume(volume))) return;
  const double length = audio.ClipLength(*clip).value_or(0);
  playingAudios_[key] = CallAfterWait([this, key] { StopSound(key); }, length);
}

void SoundManager::StopPlayer(std::map<std::string, RoutineId>& players, const std::string& clipName) {
  auto it = players.find(clipName);
  if (it == players.end()) return;
  // The id is copied out because erasing the entry invalidates the iterator.
  const RoutineId waiting = it->second;
  players.erase(it);
  StopRoutine(waiting);
  AudioSystem::Instance().StopEffect(clipName);
}

void SoundManager::StopSound(const std::string& clipName) { StopPlayer(playingAudios_, clipName); }

void SoundManager::FindAndRemoveAudioSources(const std::string& clipKind) {
  // The names are collected first, since StopSound erases from the map this loop walks through.
  // The match is on any part of the name: "coin" also stops "big_coin_drop".
  std::vector<std::string> names;
  for (const auto& [name, id] : playingAudios_)
    if (name.find(clipKind) != std::string::npos) names.push_back(name);
  for (const auto& n : names) StopSound(n);
}

// Voices

double SoundManager::PlayGenricVoiceEffect(std::string_view sPath, std::string_view fileName, float volume) {
  if (!GameHelper::VoiceStatus() || !canPlayGenericVoices) return 0;
  const std::optional<std::string> clip = GetAudioClip(sPath, fileName, SoundExtensionMP3);
  if (!clip) return 0;
  const std::string key = KeyOf(*clip);
  StopVoice(key);
  AudioSystem& audio = AudioSystem::Instance();
  // Voices use the caller's volume alone; effects are also scaled by VolumeClassic.
  if (!audio.PlayEffect(*clip, SafeVolume(volume))) return 0;
  const double length = audio.ClipLength(*clip).value_or(0);
  playingVoices_[key] = CallAfterWait([this, key] { StopVoice(key); }, length);
  return length;
}

void SoundManager::StopVoice(const std::string& clipName) { StopPlayer(playingVoices_, clipName); }

// Music

void SoundManager::PlayMusic() {
  if (!GameHelper::MusicStatus() || IsMusicPlaying() || musicClip_.empty()) return;
  AudioSystem::Instance().PlayMusic(musicClip_, musicVolume_);
}

void SoundManager::PlayMusic(const std::optional<std::string>& clip, float volume) {
  // A clip that was not found leaves the current music running.
  if (!clip) return;
  StopMusic();
  // Stored even when the music switch is off, so a later PlayMusic() can start this clip once the
  // switch is on.
  musicClip_ = *clip;
  musicVolume_ = SafeVolume(volume);
  PlayMusic();
}

void SoundManager::PlayMusic(std::string_view sPath, std::string_view fileName, float volume, std::string_view ext) {
  PlayMusic(GetAudioClip(sPath, fileName, ext), volume);
}

void SoundManager::PlayMusicIfNot(std::string_view sPath, std::string_view fileName, float volume,
                                  std::string_view ext) {
  // Whatever clip is playing counts, not just the one asked for.
  if (IsMusicPlaying()) return;
  PlayMusic(GetAudioClip(sPath, fileName, ext), volume);
}

void SoundManager::StopMusic() {
  AudioSystem& audio = AudioSystem::Instance();
  // Paused music does not count as playing in this class, so it is tested separately; otherwise it
  // could be resumed after a stop.
  if (audio.IsMusicPlaying() || audio.isMusicPaused()) audio.StopMusic();
}

void SoundManager::SetMusicVolume(float volume) {
  // With no music playing the value is dropped, and the stored volume stays as it was.
  if (!IsMusicPlaying()) return;
  musicVolume_ = SafeVolume(volume);
  AudioSystem::Instance().SetMusicVolume(musicVolume_);
}

void SoundManager::PauseMusic() {
  if (IsMusicPlaying()) AudioSystem::Instance().PauseMusic();
}

void SoundManager::ResumeMusic() {
  if (!IsMusicPlaying() && AudioSystem::Instance().isMusicPaused()) AudioSystem::Instance().ResumeMusic();
}

bool SoundManager::IsMusicPlaying() const { return AudioSystem::Instance().IsMusicPlaying(); }

void SoundManager::OnDestroy() {
  if (Instance() != this) return;
  // Effects end with their player; the music belongs to the process and keeps playing.
  for (const auto& [name, id] : playingAudios_) AudioSystem::Instance().StopEffect(name);
  for (const auto& [name, id] : playingVoices_) AudioSystem::Instance().StopEffect(name);
  playingAudios_.clear();
  playingVoices_.clear();
}

}  // namespace qv
