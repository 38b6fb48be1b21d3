// A small UI scene for tests: an engine at 540x960 (half the reference size) with one root canvas.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input_system.h"
#include "platform/render/renderer2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qv::uitest {

class UiScene : public ::testing::Test {
 protected:
  Engine engine;
  Canvas* canvas = nullptr;

  void SetUp() override { canvas = Canvas::CreateRoot("Canvas"); }

  // One frame on the game clock, then the draw list (which lays the canvases out).
  void Frame(double dt = 1.0 / 60) {
    engine.Step(dt);
    engine.renderer().BuildDrawList();
  }
  GameObject* root() const { return canvas->gameObject(); }

  // A centred element of `size` at `pos` (canvas units from the parent's centre).
  RectTransform* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    RectLayout l;
    l.anchoredPosition = pos;
    l.sizeDelta = size;
    return RectTransform::Create(name, parent ? parent : root(), l);
  }
  Image* ImageBox(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color c = Color::White()) {
    Image* img = Box(name, parent, pos, size)->gameObject()->AddComponent<Image>();
    img->color = c;
    return img;
  }
  // Screen pixels of a canvas point (canvas origin at the screen centre, 0.5 px per unit).
  static Vec2 Px(Vec2 canvasPoint) { return {270 + canvasPoint.x * 0.5f, 480 - canvasPoint.y * 0.5f}; }

  void Press(Vec2 px) { engine.input().Inject({PointerPhase::Down, px, 0}); }
  void MoveTo(Vec2 px) { engine.input().Inject({PointerPhase::Move, px, 0}); }
  void Release(Vec2 px) { engine.input().Inject({PointerPhase::Up, px, 0}); }
};

}  // namespace qv::uitest
