/*
 * Runs the star meter during play. InitStarGroup fills the score and lights the stars; Update then
 * waits out a grace time, drains the score and lets UpdateStar compare it with the level's
 * thresholds. AddScore tops the score up and restarts the grace time. When a threshold is passed,
 * ChangeStar takes one star away and animates it.
 */
#include "board/star_group.h"

#include <cmath>

#include "board/board_controller.h"
#include "platform/core/app_pause.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/sequence.h"
#include "platform/tween/transform_tweens.h"
#include "platform/ui/image.h"
#include "state/game_helper.h"

namespace qv {

void StarGroup::InitStarGroup(const ConfigLevelGame& config) {
  _configLevelGame = config;
  // AddScore and UpdateStar index this list by star count, up to 3, so a shorter list is replaced
  // by the defaults.
  if (_configLevelGame.listScrore_Stars.size() < 4) _configLevelGame.listScrore_Stars = ConfigLevelGame{}.listScrore_Stars;
  _score = SCORE_MAX;
  _countDownTimeA = 0;
  currentStarsCount_ = 3;
  isCountDownTime = true;
  for (Image* star : listStars) {
    if (!star) continue;
    star->sprite = spriteStarNormal;
    star->gameObject()->SetLocalScale(1.0f);
    star->gameObject()->SetLocalRotation(0);
  }
  UpdateScore();
}

void StarGroup::Update(float dt) {
  BoardController* c = BoardController::Instance();
  if (GameHelper::gameState != GameState::Playing) return;
  // A phone stops the game in the background; a desktop window keeps stepping, so the meter waits.
  if (AppPause::paused()) return;
  if (c && (c->IsShowingAnyPopup() || c->IsTutorialPanelVisible())) return;
  _countDownTimeA += dt;
  // `_countDownTimeA` counts the playing time since the last match. With timeA = 5 the score holds
  // for five seconds and then drains until AddScore sets the count back to 0.
  if (isCountDownTime && _countDownTimeA > _configLevelGame.timeA) {
    _score -= dt * ConfigLevelGame::scoreInterval_Decrease;
    if (_score <= 0) {
      _score = 0;
      // Once the score has reached 0 the meter is finished: AddScore ignores further matches until
      // the group is initialised again.
      isCountDownTime = false;
    }
  }
  UpdateScore();
  UpdateStar();
}

void StarGroup::AddScore() {
  if (!isCountDownTime) return;
  _countDownTimeA = 0;
  _score += ConfigLevelGame::scoreInterval_Increase;
  const auto& t = _configLevelGame.listScrore_Stars;
  // With thresholds 0, 25, 50, 75 and two stars left, a score of 80 is cut to 74.99, just under
  // the third star's 75.
  if (_score >= SCORE_MAX) {
    _score = SCORE_MAX;
  } else if (currentStarsCount_ <= 2 && currentStarsCount_ + 1 < static_cast<int>(t.size()) &&
             _score >= t[static_cast<size_t>(currentStarsCount_ + 1)]) {
    // A lost star can never be won back.
    _score = t[static_cast<size_t>(currentStarsCount_ + 1)] - 0.01f;
  }
  if (!imgProgress) return;
  // The score itself is already final; only the bar moves over 0.2 s. The old tween is stopped so
  // that two do not drive the same bar.
  Tween::Kill(imgProgress);
  Image* img = imgProgress;
  Tween::To(
      TweenTarget(img), [img] { return img->fillAmount; }, [img](float v) { img->SetFillAmount(v); },
      _score / SCORE_MAX, 0.2f)
      .SetEase(Ease::Linear);
}

void StarGroup::UpdateScore() {
  if (imgProgress) imgProgress->SetFillAmount(_score / SCORE_MAX);
}

void StarGroup::UpdateStar() {
  const auto& t = _configLevelGame.listScrore_Stars;
  if (currentStarsCount_ < 0 || currentStarsCount_ >= static_cast<int>(t.size())) return;
  // Rounding up delays the loss: with a threshold of 75, a score of 74.01 counts as 75 and keeps
  // the star, while 74.0 loses it. At most one star goes per call.
  if (t[static_cast<size_t>(currentStarsCount_)] > std::ceil(_score)) ChangeStar();
}

void StarGroup::ChangeStar() {
  // Lowered first, so the count is also the index of the star going out: from 3 to 2 it is the
  // last of the three.
  --currentStarsCount_;
  if (currentStarsCount_ < 0) return;
  if (currentStarsCount_ >= static_cast<int>(listStars.size()) || !listStars[static_cast<size_t>(currentStarsCount_)])
    return;
  Image* star = listStars[static_cast<size_t>(currentStarsCount_)];
  GameObject* obj = star->gameObject();
  Tween::Kill(obj);
  Sequence s = Sequence::Create();
  // The star shrinks to nothing while turning, its picture is swapped at 0.1 s when it cannot be
  // seen, and from 0.15 s it grows back, ending at 0.35 s.
  s.Insert(0, DOScale(obj, 0.0f, 0.1f).SetEase(Ease::OutQuad))
      .Insert(0, DOLocalRotate(obj, Engine::Get().RandomRange(90.f, 180.f), 0.1f).SetEase(Ease::OutQuad))
      .InsertCallback(0.1f, [this, star] { star->sprite = spriteStarBlank; })
      .Insert(0.15f, DOLocalRotate(obj, 0, 0.2f).SetEase(Ease::OutBounce))
      .Insert(0.15f, DOScale(obj, 1.0f, 0.2f).SetEase(Ease::OutBounce));
}

}  // namespace qv
