// The interaction blocker swallows every touch, clear or dimmed, and lets them through once hidden.
#include <gtest/gtest.h>

#include "frame/widgets/interaction_blocker.h"
#include "frame_fixture.h"
#include "platform/physics/box_collider2d.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace qv {
namespace {

using frametest::FrameTest;

// Counts taps on a UI button and on a world tile, first in the open, then with the blocker shown
// clear and dimmed, and once more after it is hidden. The counters run on through the whole test,
// so a blocked tap shows as a number that has not moved.
struct TapCounter : Component {
  int taps = 0;
  void OnPointerUpAsButton() override { ++taps; }
};

TEST_F(FrameTest, BlockerSwallowsUiAndWorldTaps) {
  int clicks = 0;
  Image* img = Box("btnPlay", nullptr, {0, -300}, {300, 120})->gameObject()->AddComponent<Image>();
  img->gameObject()->AddComponent<Button>()->AddListener([&] { ++clicks; });
  // A world tile under everything.
  GameObject* tile = GameObject::Create("Tile");
  tile->AddComponent<BoxCollider2D>(Vec2{2, 2});
  auto* tileTaps = tile->AddComponent<TapCounter>();
  InteractionBlocker* blocker = InteractionBlocker::Create(sceneRoot());
  h->Frames(1);

  ASSERT_TRUE(h->Tap("btnPlay"));
  ASSERT_TRUE(h->Tap("Tile"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tileTaps->taps, 1);

  for (bool transparent : {true, false}) {
    blocker->ToggleVisibility(true, transparent);
    h->Frames(1);
    EXPECT_TRUE(blocker->IsVisible());
    EXPECT_FLOAT_EQ(blocker->sceneBlockerBG->color.a, transparent ? 0.f : 210.f / 255.f);
    // The blocker has to be the last child of the canvas, index childCount - 1, to lie above its
    // siblings.
    EXPECT_EQ(blocker->gameObject()->siblingIndex(), static_cast<int>(sceneRoot()->childCount()) - 1);
    ASSERT_TRUE(h->Tap("btnPlay"));
    ASSERT_TRUE(h->Tap("Tile"));
    // Still 1 from the open taps above, in both rounds.
    EXPECT_EQ(clicks, 1) << transparent;
    EXPECT_EQ(tileTaps->taps, 1) << transparent;
  }

  blocker->ToggleVisibility(false, true);
  h->Frames(1);
  ASSERT_TRUE(h->Tap("btnPlay"));
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace qv
