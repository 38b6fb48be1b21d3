// The busy indicator over everything: a dimmed screen, the loader clip and a caption. It stops by
// itself after 120 s (240 s for downloads), so a lost answer cannot block the screen for ever.
#pragma once

#include <string>

#include "frame/app_manager.h"
#include "platform/core/handle.h"

namespace qv {

class AnimationClipCreator;
class GameObject;
class Image;
class Label;

class LoaderView : public AppManager {
 public:
  enum LoaderType { LoaderTypeSkip = 1, LoaderTypeDownload = 2 };
  static constexpr double UnfridgeAfter = 120;
  static constexpr double UnfridgeDownloadAfter = 240;
  static constexpr float kDarkAlpha = 0.6f;

  static LoaderView* Instance() { return instance_.get(); }
  // A hidden loader stretched over `parent` (the popup layer).
  static LoaderView* Create(GameObject* parent);

  void StartLoader(LoaderType lType, const std::string& caption);
  void StartLoader(float alpha);
  void StartTheLoader();
  void ShowLoader();
  void StopLoader();
  bool IsVisible() const;
  LoaderType loaderType() const { return _lType; }

  void Awake() override;

  AnimationClipCreator* clipLoader = nullptr;
  Label* txtLoader = nullptr;
  Image* imgDarkBg = nullptr;

 private:
  void ScheduleStop(double seconds);

  static inline WeakRef<LoaderView> instance_;
  LoaderType _lType = LoaderTypeSkip;
  RoutineId autoStop_ = 0;
};

}  // namespace qv
