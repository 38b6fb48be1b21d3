#include "frame/fit/scrolling_system.h"

#include <cmath>

#include "platform/assets/templates.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/render/renderer2d.h"
#include "platform/render/sprite_renderer.h"

namespace qv {
namespace {
float Sign(float v) { return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f); }
}  // namespace

void ScrollingSystem::Start() {
  if (slideTemplates.empty()) {
    log::Warn("ScrollingSystem:Start => no slide templates; the carousel stays empty");
    return;
  }
  Engine& e = Engine::Get();
  screenSize = e.renderer().ScreenToWorld({static_cast<float>(e.screenWidth()), 0});
  for (size_t i = 0; i < slideTemplates.size(); ++i) {
    GameObject* slide = Templates::Instantiate(slideTemplates[i], nullptr);
    if (!slide) continue;  // logged by the template loader
    const float x = static_cast<float>(Slides.size()) * slide->localScale().x + offset;
    slide->SetPosition({x, 0, 0});
    slide->SetParent(gameObject(), true);
    Slides.push_back(slide);
    ownScales_.push_back(slide->localScale());
  }
  length = static_cast<int>(Slides.size());
  if (!Slides.empty()) firstScale_ = ownScales_.front();
}

int ScrollingSystem::NearestSlide() const {
  int best = -1;
  float bestX = 0;
  for (size_t i = 0; i < Slides.size(); ++i) {
    const float x = std::fabs(Slides[i]->position().x);
    if (best < 0 || x < bestX) {
      best = static_cast<int>(i);
      bestX = x;
    }
  }
  return best;
}

void ScrollingSystem::StartSnap() {
  // The coast is over: damping would otherwise work against the snap and stretch it far past SnapTime.
  TEMPsimulateInertia = false;
  TEMPisSnap = true;
  ToBeSnapSlide = NearestSlide();
  const float x = ToBeSnapSlide >= 0 ? Slides[ToBeSnapSlide]->position().x : 0;
  const float t = SnapTime > 0 ? SnapTime : 1;
  retardation = 2 * x / (t * t);
  displacement = x;
}

void ScrollingSystem::SnapStep(float dt) {
  speed -= retardation * dt;
  const float x = ToBeSnapSlide >= 0 ? Slides[ToBeSnapSlide]->position().x : 0;
  if (ToBeSnapSlide < 0 || std::fabs(x) < 0.15f) {
    TEMPisSnap = false;
    speed = 0;
    return;
  }
  // A fast snap can step over the 0.15 window in one frame and would then run away for ever:
  // the frame that would cross the centre lands on it instead.
  if (dt > 0 && (x + speed * dt) * displacement <= 0) {
    speed = -x / dt;
    TEMPisSnap = false;
    landing_ = true;
  }
}

void ScrollingSystem::Update(float dt) {
  if (Slides.empty()) return;
  Engine& e = Engine::Get();
  InputSystem& input = e.input();
  const float h = firstScale_.y;
  const Vec2 p = e.renderer().ScreenToWorld(input.pointerScreen());

  // 1-4: the grab, the drag and the release
  mousePosition = p;
  inBwy = -h / 2 <= p.y && p.y <= h / 2;
  bool handled = true;
  if (!isDrawerGrabbed) {
    if (inBwy && input.pointerWentDown()) {
      grabPositions_.clear();
      for (GameObject* s : Slides) grabPositions_.push_back(s->position());
      isDrawerGrabbed = true;
      timeTakenToDrag = 0;
      initialMousePosition = p;
    } else {
      handled = false;
    }
  }
  if (handled) {
    if (input.pointerHeld()) {
      for (size_t i = 0; i < Slides.size() && i < grabPositions_.size(); ++i)
        Slides[i]->SetPosition(grabPositions_[i] + Vec3{p.x - initialMousePosition.x, 0, 0});
      timeTakenToDrag += dt;
    }
    if (isDrawerGrabbed && input.pointerWentUp()) {
      isDrawerGrabbed = false;
      speed = timeTakenToDrag > 0 ? (p.x - initialMousePosition.x) / timeTakenToDrag : 0;
      TEMPspeed = speed;
      TEMPsimulateInertia = true;
      TEMPisSnap = false;
    }
  }

  // 5-7: inertia and snapping move the slides while the finger is off them (a held finger places
  // them itself, so nothing drifts under it).
  if (isDrawerGrabbed) {
    speed = 0;
    TEMPisSnap = false;
  } else {
    if (TEMPsimulateInertia && speed != 0) {
      speed -= dt * Damping * Sign(speed);
      if (speed * TEMPspeed < 0) {
        speed = 0;
        TEMPsimulateInertia = false;
      } else {
        TEMPspeed = speed;
      }
    }
    if (TEMPisSnap) {
      SnapStep(dt);
    } else if (std::fabs(speed) <= 0.01f) {
      StartSnap();
      SnapStep(dt);
    }
    for (GameObject* s : Slides) {
      const Vec3 pos = s->position();
      s->SetPosition({pos.x + speed * dt, pos.y, pos.z});
    }
    if (landing_) {
      landing_ = false;
      speed = 0;
    }
  }

  // 8: scale and fade by the distance from the centre
  const float quarter = screenSize.x / 2;
  for (size_t i = 0; i < Slides.size(); ++i) {
    const float d = quarter > 0 ? std::fabs(Slides[i]->position().x) / quarter : 0;
    const float s = UnfocusedSlideScale * d + FocusedSlideScale * (1 - d);
    Slides[i]->SetLocalScale(Vec2{s * ownScales_[i].x, s * ownScales_[i].y});
    if (auto* sr = Slides[i]->GetComponent<SpriteRenderer>()) {
      const float a = std::pow(std::clamp(s, 0.f, 1.f), AlphaOutOrder);
      sr->color = Color{sr->color.r, sr->color.g, sr->color.b, a};
    }
  }
}

}  // namespace qv
