// The sound output under the audio system: a real device (SdlMixerAudio) or none (SilentAudio).
#pragma once

#include <filesystem>
#include <optional>

namespace qv {

class AudioBackend {
 public:
  using Voice = long long;  // a running effect; kInvalidVoice when it could not start
  static constexpr Voice kInvalidVoice = -1;

  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;

  // Effects: each start is its own voice; stopping a voice that already ended does nothing.
  virtual Voice StartEffect(const std::filesystem::path& file, float volume) = 0;
  virtual void StopEffect(Voice voice) = 0;

  // Music: one looping track.
  virtual bool StartMusic(const std::filesystem::path& file, float volume) = 0;
  virtual void StopMusic() = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  virtual void SetMusicVolume(float volume) = 0;

  // The clip's length in seconds from decoding, for files whose header does not tell it.
  virtual std::optional<double> DecodedLength(const std::filesystem::path& /*file*/) { return std::nullopt; }
};

// Plays nothing; the audio system above still keeps what is playing and for how long.
class SilentAudio : public AudioBackend {
 public:
  const char* name() const override { return "silent"; }
  Voice StartEffect(const std::filesystem::path&, float) override { return nextVoice_++; }
  void StopEffect(Voice) override {}
  bool StartMusic(const std::filesystem::path&, float) override { return true; }
  void StopMusic() override {}
  void PauseMusic() override {}
  void ResumeMusic() override {}
  void SetMusicVolume(float) override {}

 private:
  Voice nextVoice_ = 1;
};

}  // namespace qv
