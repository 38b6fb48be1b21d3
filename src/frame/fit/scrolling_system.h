// A horizontal carousel of slides: drag, coast with inertia, snap the nearest slide to the centre,
// and scale and fade the slides by their distance from it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qv {

class GameObject;

class ScrollingSystem : public Component {
 public:
  // Set in the scene
  std::vector<std::string> slideTemplates;  // object templates, in order
  float FocusedSlideScale = 1;
  float UnfocusedSlideScale = 0.5f;
  float Damping = 1;
  float SnapTime = 1;
  float AlphaOutOrder = 1;
  float offset = 0;

  // Run-time state
  int length = 0;
  std::vector<GameObject*> Slides;
  int ToBeSnapSlide = -1;
  Vec2 mousePosition, initialMousePosition, screenSize;
  bool inBwy = false;
  bool isDrawerGrabbed = false;
  float speed = 0;
  float timeTakenToDrag = 0;
  float TEMPspeed = 0;
  bool TEMPsimulateInertia = false;
  bool TEMPisSnap = false;
  float retardation = 0;
  float displacement = 0;

  // The slide nearest the centre (the earliest on a tie), -1 without slides.
  int NearestSlide() const;

  void Start() override;
  void Update(float dt) override;

 private:
  void StartSnap();
  void SnapStep(float dt);

  Vec2 firstScale_{1, 1};
  std::vector<Vec2> ownScales_;
  std::vector<Vec3> grabPositions_;
  bool landing_ = false;
};

}  // namespace qv
