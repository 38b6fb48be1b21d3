// Effects restart instead of layering, the one music player, and what the silent backend reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_length.h"
#include "platform/audio/sdl_mixer_audio.h"
#include "platform/automation/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qv {
namespace {

// Silent, but writes down what the device was asked to do.
class RecordingAudio : public SilentAudio {
 public:
  // Held by a shared pointer because the audio system owns the backend and may destroy it, while
  // the test still reads the calls. One list for all kinds of call keeps their order visible.
  struct Calls {
    std::vector<std::string> log;
  };
  explicit RecordingAudio(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
  const char* name() const override { return "recording"; }
  // Writes the clip's name without folder or extension, then lets the silent backend hand out the
  // voice, so voice numbers stay real.
  Voice StartEffect(const std::filesystem::path& file, float volume) override {
    calls_->log.push_back("start " + file.stem().string());
    return SilentAudio::StartEffect(file, volume);
  }
  // Only the voice number is known here, so the log reads "stop 1" and not the clip's name.
  void StopEffect(Voice v) override { calls_->log.push_back("stop " + std::to_string(v)); }
  // Reports success without asking the silent backend, since music has no voice number to return.
  // The volume is not recorded.
  bool StartMusic(const std::filesystem::path& file, float) override {
    calls_->log.push_back("music " + file.stem().string());
    return true;
  }
  void PauseMusic() override { calls_->log.push_back("pause"); }
  void ResumeMusic() override { calls_->log.push_back("resume"); }

 private:
  std::shared_ptr<Calls> calls_;
};

// Gives each test a new recorder and an empty log, although the AudioSystem behind them is one
// instance shared by the whole process.
class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets::SetRoot(std::string(QV_TEST_DATA_DIR) + "/assets");
    calls = std::make_shared<RecordingAudio::Calls>();
    audio.SetBackend(std::make_unique<RecordingAudio>(calls));
    log::ClearRecent();
  }
  void TearDown() override {
    // Taking the backend away also stops what is playing, so the shared instance does not carry
    // sounds into the next test.
    audio.SetBackend(nullptr);
    Assets::SetRoot("");
  }
  // Advances the game clock in frames of 10 ms.
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame count. Without it, 0.29 * 100 comes out just under 29
    // as a double and would be cut to 28 frames.
    for (int i = 0, n = static_cast<int>(seconds * 100 + 0.5); i < n; ++i) engine.Step(0.01);
  }

  Engine engine;
  AudioSystem& audio = AudioSystem::Instance();
  std::shared_ptr<RecordingAudio::Calls> calls;
};

TEST_F(AudioSystemTest, ClipLengthsComeFromTheFiles) {
  EXPECT_NEAR(*audio.ClipLength("btn_tap"), 0.25, 1e-6);
  // Clips can be named with or without the "Sounds/" folder.
  EXPECT_NEAR(*audio.ClipLength("Sounds/bg_music"), 2.0, 1e-6);
  EXPECT_FALSE(audio.ClipLength("broken"));
  EXPECT_FALSE(ReadClipLength(std::string(QV_TEST_DATA_DIR) + "/assets/Resources/Sounds/none.wav"));
}

TEST(ClipLengthTest, ShippedOggClipsHaveLengthsFromTheirHeaders) {
  const auto dir = std::filesystem::path(QV_ASSETS_DIR) / "Resources/Sounds";
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ogg") continue;
    ++clips;
    const auto length = ReadClipLength(entry.path());
    ASSERT_TRUE(length) << entry.path();
    // Wide limits that catch a length misread from the header, such as zero or an absurdly large
    // value, without tying the test to particular clips.
    EXPECT_GT(*length, 0.01) << entry.path();
    EXPECT_LT(*length, 120) << entry.path();
  }
  // Without this, a folder holding no Ogg clips would pass with nothing checked.
  EXPECT_GT(clips, 0);
  // A cut-off file and a file that is not sound give none.
  EXPECT_FALSE(OggLength("OggS\0\2", "OggS\0\2"));
  EXPECT_FALSE(OggLength("RIFF....WAVE", "RIFF....WAVE"));
}

TEST_F(AudioSystemTest, EffectEndsAfterItsLengthOnTheGameClock) {
  ASSERT_TRUE(audio.PlayEffect("btn_tap"));
  EXPECT_TRUE(audio.IsPlaying("btn_tap"));
  // The clip lasts 0.25 s, so it still plays at 0.2 s and has ended at 0.3 s. Only engine steps
  // move this time; the test does not wait in real time.
  Run(0.2);
  EXPECT_TRUE(audio.IsPlaying("btn_tap"));
  Run(0.1);
  EXPECT_FALSE(audio.IsPlaying("btn_tap"));
  EXPECT_TRUE(audio.PlayingEffects().empty());
  // Nobody asked for a stop: the audio system stops the voice itself once the clip's length has
  // passed.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"start btn_tap", "stop 1"}));
}

TEST_F(AudioSystemTest, SameClipRestartsInsteadOfLayering) {
  audio.PlayEffect("btn_tap");
  Run(0.2);
  audio.PlayEffect("btn_tap");
  EXPECT_EQ(audio.PlayingEffects(), std::vector<std::string>{"btn_tap"});
  EXPECT_NEAR(*audio.EffectStartTime("btn_tap"), 0.2, 1e-6);
  // The first voice was stopped before the second started.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"start btn_tap", "stop 1", "start btn_tap"}));
  Run(0.2);  // past the first start's end, within the second's
  EXPECT_TRUE(audio.IsPlaying("btn_tap"));
  // The clock reaches 0.5 s, past the second start's end at 0.2 + 0.25 = 0.45 s. At 0.4 s, checked
  // above, the first start would already have ended.
  Run(0.1);
  EXPECT_FALSE(audio.IsPlaying("btn_tap"));
}

TEST_F(AudioSystemTest, DifferentClipsOverlapAndStopByName) {
  audio.PlayEffect("tile_match_3");
  audio.PlayEffect("btn_tap");
  // Names come in the order the clips were started.
  EXPECT_EQ(audio.PlayingEffects(), (std::vector<std::string>{"tile_match_3", "btn_tap"}));
  // Matches part of a name, so a whole family of clips can be stopped while "btn_tap" plays on.
  audio.StopEffectsContaining("tile_");
  EXPECT_EQ(audio.PlayingEffects(), std::vector<std::string>{"btn_tap"});
  audio.StopEffect("btn_tap");
  EXPECT_TRUE(audio.PlayingEffects().empty());
}

TEST_F(AudioSystemTest, MissingOrBrokenClipPlaysNothing) {
  EXPECT_FALSE(audio.PlayEffect("no_such_clip"));
  EXPECT_TRUE(log::RecentContains("missing sound 'Sounds/no_such_clip'"));
  EXPECT_FALSE(audio.PlayEffect("broken"));
  EXPECT_FALSE(audio.PlayMusic("no_such_music"));
  EXPECT_FALSE(audio.PlayEffect("../Sounds/btn_tap"));
  EXPECT_TRUE(audio.PlayingEffects().empty());
  // The refusals happen before the device is asked, so the recorder has seen no call at all.
  EXPECT_TRUE(calls->log.empty());
}

TEST_F(AudioSystemTest, MusicPlaysPausesResumesAndStops) {
  ASSERT_TRUE(audio.PlayMusic("bg_music", 0.5f));
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_EQ(audio.musicName(), "bg_music");
  Run(3.0);  // looping: longer than the clip and still playing
  EXPECT_TRUE(audio.IsMusicPlaying());
  audio.PauseMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_TRUE(audio.isMusicPaused());
  Run(1.0);
  // The clock stands at 4.0 s, but the paused second is left out. After the resume, counting goes
  // on from 3.0, which gives 3.5 half a second later.
  EXPECT_NEAR(audio.musicPlayedSeconds(), 3.0, 1e-6);  // the pause does not count
  audio.ResumeMusic();
  Run(0.5);
  EXPECT_NEAR(audio.musicPlayedSeconds(), 3.5, 1e-6);
  audio.SetMusicVolume(0.25f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.25f);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_EQ(audio.musicName(), "");
  audio.ResumeMusic();  // nothing to resume
  // A single "resume" shows that the call after the stop did not reach the device. The recorder
  // does not write down volume changes or music stops, so neither appears here.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"music bg_music", "pause", "resume"}));
}

TEST_F(AudioSystemTest, DumpSectionListsRecentEffectsAndMusic) {
  audio.PlayEffect("btn_tap");
  // Longer than the 0.25 s clip, so "btn_tap" has ended: it should be listed as recent but no
  // longer as playing.
  Run(0.5);
  audio.PlayEffect("tile_match_3", 0.8f);
  audio.PlayMusic("bg_music");
  const auto dump = StateDump::Build(engine);
  ASSERT_TRUE(dump.contains("audio"));
  const auto& a = dump["audio"];
  EXPECT_EQ(a["backend"], "recording");
  ASSERT_EQ(a["effects"]["playing"].size(), 1u);
  EXPECT_EQ(a["effects"]["playing"][0]["name"], "tile_match_3");
  ASSERT_EQ(a["effects"]["recent"].size(), 2u);
  // Recent effects are listed oldest first, so index 1 is the clip started at 0.5 s.
  EXPECT_EQ(a["effects"]["recent"][0]["name"], "btn_tap");
  EXPECT_NEAR(a["effects"]["recent"][1]["start"].get<double>(), 0.5, 1e-6);
  // The volume was given as a float, and 0.8f differs from the double 0.8 by about 1e-8, so an
  // exact comparison would fail.
  EXPECT_NEAR(a["effects"]["recent"][1]["volume"].get<double>(), 0.8, 1e-6);
  EXPECT_EQ(a["music"]["name"], "bg_music");
  EXPECT_EQ(a["music"]["playing"], true);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The real mixer on SDL's dummy audio driver: decodes the shipped Ogg clips and runs the channels.
TEST(SdlMixerAudioTest, PlaysShippedClipsOnADummyDevice) {
  // Must come before OpenDevice, because SDL reads the variable when it starts audio. The 1
  // replaces a value already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  Assets::SetRoot("");
  AudioSystem& audio = AudioSystem::Instance();
  ASSERT_TRUE(audio.OpenDevice());
  EXPECT_STREQ(audio.backend().name(), "sdl_mixer");
  // A static_cast is not checked at run time; the name compared just above is what shows that this
  // backend is the mixer.
  auto& mixer = static_cast<SdlMixerAudio&>(audio.backend());
  const auto clip = audio.ClipPath("btn_tap");
  ASSERT_TRUE(clip);
  // Decoding agrees with the header within a frame of audio.
  EXPECT_NEAR(*mixer.DecodedLength(*clip), *ReadClipLength(*clip), 0.01);

  // Talks to the backend directly, so the audio system does not know of this voice. The calls
  // further down go through the audio system on the same device.
  const AudioBackend::Voice first = mixer.StartEffect(*clip, 1.0f);
  ASSERT_NE(first, AudioBackend::kInvalidVoice);
  EXPECT_TRUE(mixer.IsVoicePlaying(first));
  mixer.StopEffect(first);
  EXPECT_FALSE(mixer.IsVoicePlaying(first));
  EXPECT_EQ(mixer.StartEffect("/no/such/file.ogg", 1.0f), AudioBackend::kInvalidVoice);

  EXPECT_TRUE(audio.PlayEffect("tile_match_3"));
  EXPECT_TRUE(audio.PlayMusic("bg_music"));
  EXPECT_TRUE(audio.IsMusicPlaying());
  audio.PauseMusic();
  audio.ResumeMusic();
  audio.SetBackend(nullptr);  // closes the device; everything stops
  // The audio system must forget its own music and effects as well, not just lose the device that
  // played them.
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_TRUE(audio.PlayingEffects().empty());
  Assets::SetRoot("");
}

}  // namespace
}  // namespace qv
