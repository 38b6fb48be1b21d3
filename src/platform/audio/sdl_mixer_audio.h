// Sound on the audio device through SDL2_mixer: a mixer channel per running effect, one looping music.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qv {

class SdlMixerAudio : public AudioBackend {
 public:
  // Opens the audio device; none (with a log line) when there is no usable device.
  static std::unique_ptr<SdlMixerAudio> Open();
  ~SdlMixerAudio() override;

  const char* name() const override { return "sdl_mixer"; }
  Voice StartEffect(const std::filesystem::path& file, float volume) override;
  void StopEffect(Voice voice) override;
  bool StartMusic(const std::filesystem::path& file, float volume) override;
  void StopMusic() override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void SetMusicVolume(float volume) override;
  std::optional<double> DecodedLength(const std::filesystem::path& file) override;

  // Whether the voice is still sounding on its channel.
  bool IsVoicePlaying(Voice voice) const;

 private:
  SdlMixerAudio() = default;
  Mix_Chunk* Chunk(const std::filesystem::path& file);

  int frequency_ = 0;
  int channels_ = 0;
  int bytesPerSample_ = 2;
  std::map<std::string, Mix_Chunk*> chunks_;  // decoded effects by file, kept for the run
  std::vector<Voice> channelVoice_;          // which voice each mixer channel last played
  Voice nextVoice_ = 1;
  Mix_Music* music_ = nullptr;
};

}  // namespace qv
