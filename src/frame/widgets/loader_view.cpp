/*
 * Runs one shared busy overlay made of a backdrop, a looping clip and a caption. The start methods
 * set its state, activate it through ShowLoader and then arm a timeout, which StopLoader cancels
 * when the work ends in time. ShowLoader called directly arms no timeout, so its caller must stop
 * the loader.
 */
#include "frame/widgets/loader_view.h"

#include "frame/anim/skeleton_clip_creator.h"
#include "frame/widgets/localized_text.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tweens.h"

namespace qv {

LoaderView* LoaderView::Create(GameObject* parent) {
  RectTransform* rt = UiSkin::Stretched("LoaderView", parent);
  GameObject* root = rt->gameObject();
  auto* view = root->AddComponent<LoaderView>();

  view->imgDarkBg = UiSkin::Stretched("imgDarkBg", root)->gameObject()->AddComponent<Image>();
  view->imgDarkBg->color = Color{0, 0, 0, kDarkAlpha};

  GameObject* clipHolder = UiSkin::Rect("clipLoader", root, {0, 40}, {220, 220})->gameObject();
  auto* clip = clipHolder->AddComponent<SkeletonClipCreator>();
  clip->AssetName = "loader";
  clip->FullPath = "Resources/Animations/";
  clip->SeqName = "default";
  clip->Loop = true;
  clip->SpriteLayerName = "Popup";
  clip->SpriteLayerValue = 200;
  view->clipLoader = clip;

  view->txtLoader = UiSkin::Text("txtLoader", root, "", {0, -150}, {900, 90}, 52, UiSkin::kTextLight);
  root->SetActive(false);
  return view;
}

void LoaderView::Awake() {
  // A second loader destroys its own object and leaves the first registered.
  if (LoaderView* existing = instance_.get(); existing && existing != this) {
    GameObject::Destroy(gameObject());
    return;
  }
  instance_ = WeakRef<LoaderView>(this);
}

bool LoaderView::IsVisible() const { return gameObject() && gameObject()->activeInHierarchy(); }

void LoaderView::ShowLoader() {
  gameObject()->SetAsLastSibling();
  gameObject()->SetActive(true);
  // An already chosen clip is left alone, so repeated starts don't restart the animation.
  if (clipLoader && clipLoader->GetCurrentClipName().empty())
    clipLoader->PlayClipSeq(AnimationClipCreator::ActionPlayInLoop, "default", false, nullptr);
}

void LoaderView::ScheduleStop(double seconds) {
  // Each start replaces the pending timeout, so an earlier one can't cut a newer operation short.
  if (autoStop_) StopRoutine(autoStop_);
  autoStop_ = CallAfterWait([this] {
    // Cleared first, so StopLoader doesn't try to stop the routine it is running in.
    autoStop_ = 0;
    log::Warn("LoaderView:StartLoader => nobody stopped the loader; it stops by itself");
    StopLoader();
  }, seconds);
}

void LoaderView::StartLoader(LoaderType lType, const std::string& caption) {
  if (txtLoader) {
    // Without this, a language change could overwrite the caption with the old entry's text.
    LocalizedText::Detach(*txtLoader->gameObject());
    txtLoader->SetText(caption);
  }
  _lType = lType;
  if (imgDarkBg) {
    // A fade still running from the alpha overload would go on changing the colour set below.
    Tween::Kill(imgDarkBg);
    imgDarkBg->color = Color{0, 0, 0, kDarkAlpha};
  }
  ShowLoader();  // routines run only while the loader is active
  ScheduleStop(lType == LoaderTypeDownload ? UnfridgeDownloadAfter : UnfridgeAfter);
}

// Keeps the caption and backdrop as the last start left them.
void LoaderView::StartTheLoader() {
  _lType = LoaderTypeSkip;
  ShowLoader();
  ScheduleStop(UnfridgeAfter);
}

void LoaderView::StartLoader(float alpha) {
  StartLoader(LoaderTypeSkip, "");
  if (imgDarkBg) DOFade(imgDarkBg, alpha, 0.25f);
}

void LoaderView::StopLoader() {
  if (autoStop_) StopRoutine(autoStop_);
  autoStop_ = 0;
  gameObject()->SetActive(false);
}

}  // namespace qv
