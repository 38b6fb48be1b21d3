// One frame of a busy UI screen: 200 elements and 60 labels updated, laid out and put in the draw list.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/render/renderer2d.h"
#include "platform/render/texture.h"
#include "platform/text/font_library.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/vertical_layout_group.h"

namespace {

using namespace qv;

RectTransform* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
  RectLayout l;
  l.anchoredPosition = pos;
  l.sizeDelta = size;
  return RectTransform::Create(name, parent, l);
}

// A home-like screen: a background, a grid of level buttons with captions, a panel of fills and
// a scrolling list of rows. 200 non-text elements (images, plus the plain rects around them) and 60 labels.
struct Screen {
  Engine engine;
  int elements = 0;
  int labels = 0;

  Screen() {
    FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
    auto skin = Texture::Solid(64, 64, 0xffffffff, "skin");
    Canvas* canvas = Canvas::CreateRoot("Canvas");
    GameObject* root = canvas->gameObject();
    RectTransform* bg = RectTransform::Create("imgBg", root);
    bg->Stretch();
    bg->gameObject()->AddComponent<Image>()->color = Color::FromRGBA(0x203050ff);
    ++elements;

    // 40 level buttons (sliced image + caption label) in a grid.
    for (int i = 0; i < 40; ++i) {
      RectTransform* b = Box("btnLevel", root, {-400.f + (i % 5) * 200.f, 800.f - (i / 5) * 130.f}, {180, 110});
      Image* img = b->gameObject()->AddComponent<Image>(Sprite::Whole(skin));
      img->type = ImageType::Sliced;
      img->border = {16, 16, 16, 16};
      b->gameObject()->AddComponent<Button>();
      RectTransform* cap = RectTransform::Create("txtLevel", b->gameObject());
      cap->Stretch();
      cap->gameObject()->AddComponent<Label>(std::to_string(i + 1))->SetFontSize(48);
      elements += 1;
      labels += 1;
    }
    // 60 progress bars and rings (back + fill).
    for (int i = 0; i < 30; ++i) {
      RectTransform* back = Box("imgBack", root, {-300.f + (i % 3) * 300.f, -200.f - (i / 3) * 40.f}, {260, 30});
      back->gameObject()->AddComponent<Image>()->color = Color::FromRGBA(0x00000080);
      Image* fill = Box("imgFill", back->gameObject(), {0, 0}, {250, 20})->gameObject()->AddComponent<Image>();
      fill->type = ImageType::Filled;
      fill->fillMethod = i % 2 ? FillMethod::Horizontal : FillMethod::Radial360;
      fill->SetFillAmount(0.3f + 0.02f * static_cast<float>(i));
      elements += 2;
    }
    // A list of 20 rows, each a row image, an icon and a label, plus 20 plain badge images.
    ScrollRect* list = ScrollRect::Create("listRows", root);
    list->gameObject()->GetComponent<RectTransform>()->SetSizeDelta({1000, 600});
    list->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0, -700});
    auto* vl = list->content()->gameObject()->AddComponent<VerticalLayoutGroup>();
    vl->controlChildWidth = true;
    vl->spacing = 10;
    vl->fitHeightToContent = true;
    elements += 1;  // the viewport's surface
    for (int i = 0; i < 20; ++i) {
      RectTransform* row = Box("Row", list->content()->gameObject(), {0, 0}, {0, 120});
      row->gameObject()->AddComponent<Image>(Sprite::Whole(skin))->color = Color::FromRGBA(0x3b82c4ff);
      Box("imgIcon", row->gameObject(), {-400, 0}, {90, 90})->gameObject()->AddComponent<Image>(Sprite::Whole(skin));
      RectTransform* t = RectTransform::Create("txtRow", row->gameObject());
      t->Stretch({120, 0}, {0, 0});
      Label* l = t->gameObject()->AddComponent<Label>("Row <color=#ffd23f>" + std::to_string(i) + "</color>");
      l->SetAutoSize(true, 20, 60);
      elements += 2;
      labels += 1;
    }
    for (int i = 0; i < 58; ++i) {
      Box("imgBadge", root, {-500.f + (i % 29) * 35.f, -920.f + (i / 29) * 35.f}, {30, 30})
          ->gameObject()->AddComponent<Image>()->color = Color::FromRGBA(0xff3b30ff);
      ++elements;
    }
    // Warm caches: label textures, fonts, the first layout.
    for (int i = 0; i < 3; ++i) Frame();
  }
  void Frame() {
    engine.Step(1.0 / 60);
    engine.renderer().BuildDrawList();
  }
};

void BM_UiScreenFrame(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.Frame();
    benchmark::DoNotOptimize(s.engine.renderer().drawList().size());
  }
  state.counters["elements"] = s.elements;
  state.counters["labels"] = s.labels;
  state.counters["drawItems"] = static_cast<double>(s.engine.renderer().drawList().size());
}
BENCHMARK(BM_UiScreenFrame)->Unit(benchmark::kMicrosecond);

// The same frame where every label's text changes, so every texture is made again.
void BM_UiScreenFrameTextChanging(benchmark::State& state) {
  Screen s;
  auto labels = s.engine.scenes().sceneRoots().front()->GetComponentsInChildren<Label>();
  int n = 0;
  for (auto _ : state) {
    ++n;
    for (Label* l : labels) l->SetText(std::to_string(n));
    s.Frame();
  }
}
BENCHMARK(BM_UiScreenFrameTextChanging)->Unit(benchmark::kMicrosecond);

}  // namespace
