// The sound player: restart instead of layering, the three switches, missing clips, the music rules
// and the state store's hooks.
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace qv {
namespace {

using frametest::FrameTest;

// Plays sounds both through GameHelper, as game code does, and through the sound manager directly,
// then reads the result from the audio system underneath. This covers the hooks that the fixture
// installs as well as the manager's own rules. Clip lengths are asked of the audio system, and the
// clock is advanced by hand to pass them.
class SoundManagerTest : public FrameTest {
 protected:
  AudioSystem& audio() { return AudioSystem::Instance(); }
  SoundManager& sound() { return SoundManager::Ensure(); }
};

TEST_F(SoundManagerTest, SameEffectRestartsInsteadOfLayeringAndEndsAfterItsLength) {
  GameHelper::PlaySound("btn_tap");
  ASSERT_TRUE(audio().IsPlaying("btn_tap"));
  // Kept to tell a restart from a call that was ignored: both leave one playing entry, but only a
  // restart moves the start time.
  const double firstStart = *audio().EffectStartTime("btn_tap");
  // Without this step both plays would start at the same clock time and the strict comparison
  // below would fail.
  h->Advance(0.05);
  GameHelper::PlaySound("btn_tap");
  GameHelper::PlaySound("coins_added");
  EXPECT_GT(*audio().EffectStartTime("btn_tap"), firstStart);
  const auto playing = audio().PlayingEffects();
  EXPECT_EQ(std::count(playing.begin(), playing.end(), "btn_tap"), 1);
  EXPECT_TRUE(audio().IsPlaying("coins_added"));  // different clips overlap
  EXPECT_TRUE(sound().IsEffectPlaying("btn_tap"));

  const double length = *audio().ClipLength("btn_tap");
  // Counted from the restart, since no time has passed since then; the extra 0.05 s steps just
  // past the end.
  h->Advance(length + 0.05);
  EXPECT_FALSE(audio().IsPlaying("btn_tap"));
  EXPECT_FALSE(sound().IsEffectPlaying("btn_tap"));
}

TEST_F(SoundManagerTest, SoundSwitchStopsNewEffectsOnlyAndLeavesMusicAlone) {
  GameHelper::PlaySound("win_star_appear");
  GameHelper::SetSoundStatus(false);
  GameHelper::PlaySound("btn_tap");
  EXPECT_FALSE(audio().IsPlaying("btn_tap"));
  EXPECT_TRUE(audio().IsPlaying("win_star_appear"));  // running effects finish
  // The sound switch is still off here, so music must depend on its own switch alone.
  GameHelper::PlayBgMusic();
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_EQ(audio().musicName(), "bg_music");
}

TEST_F(SoundManagerTest, MusicSwitchAndRepeatedBgMusic) {
  GameHelper::SetMusicStatus(false);
  GameHelper::PlayBgMusic();
  EXPECT_FALSE(audio().IsMusicPlaying());

  GameHelper::SetMusicStatus(true);
  GameHelper::PlayBgMusic();
  ASSERT_TRUE(audio().IsMusicPlaying());
  // Lets some playing time build up, so that a restart would show as a drop back towards zero.
  h->Advance(1.0);
  const double played = audio().musicPlayedSeconds();
  GameHelper::PlayBgMusic();  // already playing: unchanged, not restarted
  EXPECT_GE(audio().musicPlayedSeconds(), played);

  sound().PauseMusic();
  EXPECT_FALSE(sound().IsMusicPlaying());
  sound().SetMusicVolume(0.2f);  // only while playing
  // The 0.2 was ignored while paused, so the volume is still the full 1.
  EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
  sound().ResumeMusic();
  EXPECT_TRUE(sound().IsMusicPlaying());
  sound().SetMusicVolume(0.5f);
  EXPECT_FLOAT_EQ(audio().musicVolume(), 0.5f);
  sound().StopMusic();
  EXPECT_FALSE(sound().IsMusicPlaying());
}

TEST_F(SoundManagerTest, MissingClipIsSilentWithOneLogLine) {
  log::ClearRecent();
  GameHelper::PlaySound("no_such_clip");
  GameHelper::PlaySound("no_such_clip");
  sound().PlayMusic("", "no_such_music", 1);
  EXPECT_TRUE(audio().PlayingEffects().empty());
  EXPECT_FALSE(audio().IsMusicPlaying());
  int lines = 0;
  // Adds 1 for each log line with the name. Two plays must give one line, and the missing music
  // has another name, so it does not count.
  for (const auto& l : log::Recent()) lines += l.find("no_such_clip") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Odd names stay inside the sounds folder and play nothing.
  GameHelper::PlaySound("../../etc/passwd");
  GameHelper::PlaySound("");
  EXPECT_TRUE(audio().PlayingEffects().empty());
}

TEST_F(SoundManagerTest, VoicesFollowTheirSwitchAndReportTheirLength) {
  // The return value is the voice's length, with 0 meaning that nothing was played.
  EXPECT_GT(sound().PlayGenricVoiceEffect("", "popup_appear", 1), 0);
  sound().StopVoice("popup_appear");
  EXPECT_FALSE(audio().IsPlaying("popup_appear"));
  GameHelper::SetVoiceStatus(false);
  EXPECT_EQ(sound().PlayGenricVoiceEffect("", "popup_appear", 1), 0);
  GameHelper::SetVoiceStatus(true);
  // A second gate beside the player's voice switch: with the switch on again, this flag alone
  // keeps the voice silent.
  sound().canPlayGenericVoices = false;
  EXPECT_EQ(sound().PlayGenricVoiceEffect("", "popup_appear", 1), 0);
  EXPECT_EQ(sound().PlayGenricVoiceEffect("", "no_such_voice", 1), 0);
}

TEST_F(SoundManagerTest, StopByNameAndByKind) {
  GameHelper::PlaySound("tile_move_to_slot");
  GameHelper::PlaySound("tile_move_to_slot_finish");
  GameHelper::PlaySound("btn_tap");
  // Matches part of a name, so "tile_move" stops both tile effects at once and leaves btn_tap
  // running.
  sound().FindAndRemoveAudioSources("tile_move");
  EXPECT_FALSE(audio().IsPlaying("tile_move_to_slot"));
  EXPECT_FALSE(audio().IsPlaying("tile_move_to_slot_finish"));
  EXPECT_TRUE(audio().IsPlaying("btn_tap"));
  sound().StopSound("btn_tap");
  EXPECT_FALSE(audio().IsPlaying("btn_tap"));
  // Stopping a clip that is not playing must do nothing.
  sound().StopSound("never_played");
}

TEST_F(SoundManagerTest, OnePlayerSurvivesSceneLoads) {
  SoundManager* first = &sound();
  // Loads another scene that brings a manager of its own; the first one has to remain the
  // instance.
  h->Build([] {
    GameObject* second = GameObject::Create("SoundManager");
    second->AddComponent<SoundManager>();
  }, "Other");
  h->Frames(2);
  EXPECT_EQ(SoundManager::Instance(), first);
  // The surviving manager must still be connected to the GameHelper hooks, not merely exist.
  GameHelper::PlaySound("btn_tap");
  EXPECT_TRUE(audio().IsPlaying("btn_tap"));
}

}  // namespace
}  // namespace qv
