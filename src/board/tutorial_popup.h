// The tutorial video popup: plays a video into a picture, with a still until it starts; closes by
// itself after the video when asked, and at once on a video error. No operation of the game opens
// it; its controls are there for the scene's own buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frame/popups/app_popup.h"

namespace qv {

class Button;
class GameObject;
class Image;

// What the popup needs from a video player. The notices arrive on the main thread.
class TutorialVideoPlayer {
 public:
  virtual ~TutorialVideoPlayer() = default;
  virtual void Prepare() = 0;
  virtual bool IsPrepared() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void SetTime(double seconds) = 0;
  virtual double FrameCount() const = 0;
  virtual double FrameRate() const = 0;
  virtual bool isLooping() const = 0;
  virtual void SetLooping(bool on) = 0;
  virtual float playbackSpeed() const = 0;
  virtual void SetPlaybackSpeed(float speed) = 0;
  // Frees the picture buffer the video draws into.
  virtual void Release() = 0;

  std::function<void()> started, seekCompleted, prepareCompleted, loopPointReached;
  std::function<void(const std::string&)> errorReceived;
};

// The player of builds without video decoding: preparing reports that no video can play.
class NoVideoPlayer : public TutorialVideoPlayer {
 public:
  void Prepare() override;
  bool IsPrepared() const override { return false; }
  void Play() override {}
  void Stop() override {}
  void SetTime(double) override {}
  double FrameCount() const override { return 0; }
  double FrameRate() const override { return 0; }
  bool isLooping() const override { return looping_; }
  void SetLooping(bool on) override { looping_ = on; }
  float playbackSpeed() const override { return speed_; }
  void SetPlaybackSpeed(float s) override { speed_ = s; }
  void Release() override {}

 private:
  bool looping_ = false;
  float speed_ = 1;
};

class TutorialPopup : public AppPopup {
 public:
  static constexpr const char* kTemplateName = "TutorialPopup";
  static void RegisterTemplate();
  static TutorialPopup* Get();

  int popupId() const override;
  void ShowPopup(std::function<void()> completion) override;
  void ClosePopup(std::function<void()> completion) override;

  // Controls
  void PlayWhenPrepared();
  void Restart();
  void SeekToFraction(double fraction);
  void SetLooping(bool on);
  void Faster();
  void Slower();
  // Whole seconds: frames ÷ frame rate.
  int LengthSeconds() const;
  bool isDone() const { return _isDone; }

  void OnEnable() override;
  void OnDisable() override;

  // Wired by the template (the player defaults to NoVideoPlayer).
  Image* imgOutput = nullptr;
  Image* imgStartFrame = nullptr;
  Button* btnClose = nullptr;
  Button* btnOk = nullptr;
  std::unique_ptr<TutorialVideoPlayer> videoPlayer;
  bool _isAutoExitOnFinish = false;

 private:
  using AppPopup::ShowPopup;
  void Listen(bool on);
  void OnPopupClose();

  bool _isDone = false;
  bool wired_ = false;
  RoutineId autoExit_ = 0;
};

}  // namespace qv
