// The star meter: a score from 100 down to 0 that drains with time and is topped up by matches;
// the stars go out one by one below the level's thresholds.
#pragma once

#include <vector>

#include "board/config_level_game.h"
#include "platform/core/component.h"
#include "platform/render/sprite.h"

namespace qv {

class Image;

class StarGroup : public Component {
 public:
  static constexpr float SCORE_MAX = 100.0f;

  // ---- Wired by the board scene -------------------------------------------------------------------
  Sprite spriteStarNormal, spriteStarBlank;
  Image* imgProgress = nullptr;
  std::vector<Image*> listStars;  // three, the first leftmost

  // ---- Operations --------------------------------------------------------------------------------
  void InitStarGroup(const ConfigLevelGame& config);
  void AddScore();
  void OnLevelRevive() {}
  void UpdateScore();
  void UpdateStar();
  void ChangeStar();

  int CurrentStarsCount() const { return currentStarsCount_; }
  void SetCurrentStarsCount(int n) { currentStarsCount_ = n; }
  float score() const { return _score; }
  bool isCountDownTime = false;

  void Update(float dt) override;

 private:
  int currentStarsCount_ = 3;
  float _countDownTimeA = 0;
  float _score = SCORE_MAX;
  ConfigLevelGame _configLevelGame;
};

}  // namespace qv
