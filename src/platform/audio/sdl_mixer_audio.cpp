/*
 * Plays effects on mixer channels and music on SDL_mixer's separate music stream. Each start gets
 * a new voice number, and channelVoice_ maps a channel to the voice it last played, so a late stop
 * cannot hit a newer sound on a reused channel. Decoded effects stay cached in chunks_, which also
 * serves length queries. Open must succeed before an object exists, and the destructor undoes its
 * steps.
 */
#include "platform/audio/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/core/log.h"

namespace qv {
namespace {
constexpr int kStartChannels = 16;
// Clamps to 0..1 and rounds to the mixer's 0..128 scale: 0.7 gives 89.6, so 90.
int ToMixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warnf("SdlMixerAudio:Open => no audio: {}", SDL_GetError());
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(48000, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::Warnf("SdlMixerAudio:Open => no audio device: {}", Mix_GetError());
    // No object exists yet, so the destructor will not run and the earlier steps are undone by
    // hand.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio());
  Uint16 format = 0;
  // Asks for the format really in use, which DecodedLength needs for its arithmetic.
  Mix_QuerySpec(&audio->frequency_, &format, &audio->channels_);
  audio->bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
  // Sized by the count the mixer returns, so that a channel number is always a valid index here.
  audio->channelVoice_.assign(static_cast<size_t>(Mix_AllocateChannels(kStartChannels)), kInvalidVoice);
  log::Infof("SdlMixerAudio:Open => {} Hz, {} channels, driver {}", audio->frequency_, audio->channels_,
             SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  return audio;
}

SdlMixerAudio::~SdlMixerAudio() {
  // Playback is halted before its data is freed, and the data is freed before the device closes.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [file, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The cache owns the chunk, so callers must not free it. Failed loads are not cached and are tried
// again on the next call.
Mix_Chunk* SdlMixerAudio::Chunk(const std::filesystem::path& file) {
  auto it = chunks_.find(file.string());
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) {
    log::Warnf("SdlMixerAudio:Load => cannot decode '{}': {}", file.string(), Mix_GetError());
    return nullptr;
  }
  chunks_[file.string()] = chunk;
  return chunk;
}

AudioBackend::Voice SdlMixerAudio::StartEffect(const std::filesystem::path& file, float volume) {
  Mix_Chunk* chunk = Chunk(file);
  if (!chunk) return kInvalidVoice;
  int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) {
    // Every channel busy: grow the mixer rather than drop the effect.
    const int grown = Mix_AllocateChannels(static_cast<int>(channelVoice_.size()) * 2);
    // Keeps one entry per channel after growth, for example from 16 to 32; new channels have no
    // voice yet.
    channelVoice_.resize(static_cast<size_t>(grown), kInvalidVoice);
    channel = Mix_PlayChannel(-1, chunk, 0);
  }
  if (channel < 0) {
    log::Warnf("SdlMixerAudio:StartEffect => '{}' not played: {}", file.string(), Mix_GetError());
    return kInvalidVoice;
  }
  // A channel keeps the volume of its previous effect, so it is set on each start.
  Mix_Volume(channel, ToMixVolume(volume));
  const Voice voice = nextVoice_++;
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

void SdlMixerAudio::StopEffect(Voice voice) {
  // A channel may have moved on to another effect since; halt it only while it still plays ours.
  for (size_t ch = 0; ch < channelVoice_.size(); ++ch) {
    if (channelVoice_[ch] != voice) continue;
    if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
    channelVoice_[ch] = kInvalidVoice;
    return;
  }
}

// Asks the mixer, so the answer follows real playback, unlike AudioSystem::IsPlaying, which
// follows the game clock.
bool SdlMixerAudio::IsVoicePlaying(Voice voice) const {
  for (size_t ch = 0; ch < channelVoice_.size(); ++ch)
    if (channelVoice_[ch] == voice) return Mix_Playing(static_cast<int>(ch)) != 0;
  return false;
}

bool SdlMixerAudio::StartMusic(const std::filesystem::path& file, float volume) {
  StopMusic();
  music_ = Mix_LoadMUS(file.c_str());
  if (!music_) {
    log::Warnf("SdlMixerAudio:StartMusic => cannot open '{}': {}", file.string(), Mix_GetError());
    return false;
  }
  Mix_VolumeMusic(ToMixVolume(volume));
  // -1 loops without end. If this fails, music_ stays loaded until the next StopMusic or the
  // destructor frees it.
  if (Mix_PlayMusic(music_, -1) != 0) {
    log::Warnf("SdlMixerAudio:StartMusic => '{}' not played: {}", file.string(), Mix_GetError());
    return false;
  }
  return true;
}

void SdlMixerAudio::StopMusic() {
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  // Cleared so that a second stop or the destructor does not free the track again.
  music_ = nullptr;
}

void SdlMixerAudio::PauseMusic() { Mix_PauseMusic(); }
void SdlMixerAudio::ResumeMusic() { Mix_ResumeMusic(); }
void SdlMixerAudio::SetMusicVolume(float volume) { Mix_VolumeMusic(ToMixVolume(volume)); }

std::optional<double> SdlMixerAudio::DecodedLength(const std::filesystem::path& file) {
  Mix_Chunk* chunk = Chunk(file);
  if (!chunk || frequency_ <= 0 || channels_ <= 0) return std::nullopt;
  // Chunks are held in the device's format, so size over bytes per second is the length: at 48000
  // Hz, 2 channels and 2 bytes, 384000 bytes last 2 seconds.
  return static_cast<double>(chunk->alen) / (frequency_ * channels_ * bytesPerSample_);
}

}  // namespace qv
