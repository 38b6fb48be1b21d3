// Scroll lists: drags move clamped content inside a mask; a recycling list reuses few cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/ui/button.h"
#include "platform/ui/recycling_scroll_list.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/vertical_layout_group.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

class ScrollRectTest : public uitest::UiScene {
 protected:
  ScrollRect* list = nullptr;
  Button* firstButton = nullptr;
  int clicks = 0;

  // A 1000x1000 viewport (500 px on screen, y 230..730) over ten rows of 200: 1000 to scroll.
  void SetUp() override {
    UiScene::SetUp();
    list = ScrollRect::Create("LevelList", root());
    list->gameObject()->GetComponent<RectTransform>()->SetSizeDelta({1000, 1000});
    auto* vl = list->content()->gameObject()->AddComponent<VerticalLayoutGroup>();
    vl->controlChildWidth = true;
    vl->fitHeightToContent = true;
    for (int i = 0; i < 10; ++i) {
      Image* row = ImageBox("Row" + std::to_string(i), list->content()->gameObject(), {0, 0}, {0, 200});
      if (i == 0) {
        firstButton = row->gameObject()->AddComponent<Button>();
        firstButton->AddListener([this] { ++clicks; });
      }
    }
    Frame();
  }
  void Drag(Vec2 from, Vec2 to, int frames) {
    Press(from);
    Frame();
    for (int i = 1; i <= frames; ++i) {
      MoveTo(Lerp(from, to, static_cast<float>(i) / frames));
      Frame();
    }
    Release(to);
    Frame();
  }
};

TEST_F(ScrollRectTest, DragMovesTheContentClampedAtTheEnds) {
  list->inertia = false;
  EXPECT_EQ(list->maxScrollOffset(), (Vec2{0, 1000}));
  // Steps of 11 px: the first passes the 10 px threshold and starts the drag, the other nine
  // move 99 px up on screen, which is 198 units further down the list.
  Drag({270, 600}, {270, 490}, 10);
  EXPECT_NEAR(list->scrollOffset().y, 198, 1e-3f);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_NEAR(list->scrollOffset().y, 198, 1e-3f);  // no inertia: it stays
  Drag({270, 700}, {270, 100}, 10);
  EXPECT_FLOAT_EQ(list->scrollOffset().y, 1000);
  Drag({270, 300}, {270, 900}, 10);
  EXPECT_FLOAT_EQ(list->scrollOffset().y, 0);
}

TEST_F(ScrollRectTest, AFlickCoastsAndSlowsDownOnTheGameClock) {
  Drag({270, 600}, {270, 450}, 5);
  const float released = list->scrollOffset().y;
  EXPECT_GT(list->velocity().y, 0);
  Frame();
  EXPECT_GT(list->scrollOffset().y, released);
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_EQ(list->velocity(), (Vec2{0, 0}));
  EXPECT_LE(list->scrollOffset().y, 1000);
}

TEST_F(ScrollRectTest, ContentIsMaskedToTheViewport) {
  const Rect viewport = list->viewport()->screenRect();
  EXPECT_EQ(viewport, (Rect{20, 230, 500, 500}));
  const auto& items = engine.renderer().drawList().items();
  // Rows 0-4 show; rows 5-9 lie wholly below the viewport and are not drawn.
  ASSERT_EQ(items.size(), 5u);
  for (const DrawItem& it : items) EXPECT_EQ(it.clip, viewport);
  // A row below the viewport takes no touch even where it would be on screen.
  EXPECT_EQ(engine.input().HitObject({270, 800}), nullptr);
}

TEST_F(ScrollRectTest, DraggingAButtonScrollsWithoutClicking) {
  list->inertia = false;
  Drag({270, 280}, {270, 250}, 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(list->scrollOffset().y, 0);
  engine.input().Tap({270, 240});
  Frame();
  EXPECT_EQ(clicks, 1);
}

// Rows of a long list; remembers what each cell object shows.
struct Rows : RecyclingListSource {
  int count = 100;
  int made = 0;
  std::map<GameObject*, int> bound;
  int CellCount() override { return count; }
  float CellLength() override { return 200; }
  ListMargins Margins() override { return {20, 20, 10, 15, 15}; }  // rows of 15 + 200 + 15, 10 apart
  GameObject* MakeCell(GameObject* content) override {
    ++made;
    return RectTransform::Create("ChapterCell", content)->gameObject();
  }
  void BindCell(GameObject* cell, int index) override { bound[cell] = index; }
  void RecycleCell(GameObject* cell, int) override { bound.erase(cell); }
};

class RecyclingListTest : public uitest::UiScene {
 protected:
  RecyclingScrollList* list = nullptr;
  Rows rows;

  void SetUp() override {
    UiScene::SetUp();
    list = ScrollRect::Create<RecyclingScrollList>("ChapterList", root());
    list->gameObject()->GetComponent<RectTransform>()->SetSizeDelta({1000, 1000});
    list->inertia = false;
    list->SetDataSource(&rows);
    Frame();
  }
  // Every shown cell sits where its row belongs and the source bound it to that row.
  void ExpectBindingsRight() {
    const std::vector<int> shown = list->shownIndices();
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1);
    for (int row : shown) {
      GameObject* cell = list->CellAt(row);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(rows.bound[cell], row);
      EXPECT_FLOAT_EQ(cell->GetComponent<RectTransform>()->anchoredPosition().y, -(20 + row * 240.f + 15));
      EXPECT_FLOAT_EQ(list->CellTop(row), 20 + row * 240.f + 15);
    }
    // The first shown row is the one at the viewport's top edge (near the end: the last full window).
    const int atTop = static_cast<int>(std::floor((list->scrollOffset().y - 20) / 240));
    EXPECT_EQ(shown.front(), std::clamp(atTop, 0, std::max(0, rows.count - list->cellLimit())));
  }
};

TEST_F(RecyclingListTest, KeepsVisiblePlusOneCellsAndReusesThem) {
  // ceil(1000 / 240) = 5 rows can show at once, plus one.
  EXPECT_EQ(list->cellLimit(), 6);
  EXPECT_EQ(list->cellObjectCount(), 6);
  EXPECT_EQ(list->shownIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::set<GameObject*> objects;
  for (int i = 0; i < 6; ++i) objects.insert(list->CellAt(i));
  ExpectBindingsRight();

  // Drag two and a half rows further: 600 units, 300 px.
  Press({270, 700});
  Frame();
  MoveTo({270, 689});
  Frame();
  MoveTo({270, 689 - 300.f});
  Frame();
  Release({270, 689 - 300.f});
  Frame();
  EXPECT_NEAR(list->scrollOffset().y, 600, 1e-3f);
  EXPECT_EQ(list->shownIndices(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(list->cellObjectCount(), 6);
  ExpectBindingsRight();

  list->JumpToIndex(50);
  Frame();
  EXPECT_EQ(list->shownIndices().front(), 50);
  EXPECT_FLOAT_EQ(list->scrollOffset().y, list->CellTop(50));  // the cell itself at the top edge
  list->JumpToIndex(50, true);
  EXPECT_FLOAT_EQ(list->scrollOffset().y, list->CellTop(50) - 15);
  ExpectBindingsRight();
  list->JumpToIndex(99);  // clamped: the last row ends at the bottom
  Frame();
  EXPECT_EQ(list->shownIndices().back(), 99);
  EXPECT_EQ(list->cellObjectCount(), 6);
  ExpectBindingsRight();

  // Still the same six objects: scrolled rows were re-bound, never made anew.
  EXPECT_EQ(rows.made, 6);
  for (int row : list->shownIndices()) EXPECT_TRUE(objects.count(list->CellAt(row))) << row;
}

TEST_F(RecyclingListTest, FewerRowsThanTheViewportMakesOnlyThoseCells) {
  list->JumpToIndex(40);
  rows.count = 3;
  list->ReloadData();
  Frame();
  EXPECT_EQ(list->scrollOffset().y, 0);
  EXPECT_EQ(list->shownIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->cellObjectCount(), 3);
  ExpectBindingsRight();
}

}  // namespace
}  // namespace qv
