// A sample screen drawn without a window: panels, fills, labels, buttons and a masked list land
// where the layout puts them. Set QV_UI_SAMPLE_PNG to keep the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/render/software_render.h"
#include "platform/render/texture.h"
#include "platform/text/font_library.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/vertical_layout_group.h"
#include "ui_test_scene.h"

namespace qv {
namespace {

// Builds one full screen of widgets, renders it in software to an SDL surface and checks a few
// pixels against the layout. The helpers Skin and Text add pictures and captions to the tree; one
// Frame() then lays everything out and fills the draw list, which must happen before RenderFrame.
// The surface has the same 540x960 size as the engine's screen, so Px() and screenRect() results
// can be used directly as pixel positions. Skins may come from art or from plain colours, so the
// pixel checks are loose enough for either.
struct Rgb {
  int r, g, b;
};

// Converts a copy to RGBA32, whose bytes are in the order R, G, B, A on every platform, so the
// surface's own format does not matter. Rows are stepped by pitch because they may be padded. The
// values are copied out before the copy is freed, and x and y must lie inside the surface.
Rgb PixelAt(SDL_Surface* s, int x, int y) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
  const Rgb c{p[0], p[1], p[2]};
  SDL_FreeSurface(rgba);
  return c;
}

class UiSampleRender : public uitest::UiScene {
 protected:
  void SetUp() override {
    FontLibrary::Get().SetFontDirectory(std::string(QV_BUILD_RESOURCES_DIR) + "/Fonts");
    UiScene::SetUp();
    engine.renderer().camera().background = Color::FromRGBA(0x000000ff);
  }
  // A skin picture with its slice borders, when the art is there; else a plain panel of the colour.
  Image* Skin(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color fallback) {
    Image* img = ImageBox(name, parent, pos, size, fallback);
    const std::string key = "Images/UI/" + name;
    // The same key names the picture under Resources and its entry in slices.json, so the two must
    // stay in step.
    auto tex = engine.renderer().textures().Load(std::string(QV_ASSETS_DIR) + "/Resources/" + key + ".png");
    if (!tex) return img;
    img->sprite = Sprite::Whole(tex);
    // The fallback colour would tint the picture, so it is replaced by white once a texture is
    // there.
    img->color = Color::White();
    std::ifstream in(std::string(QV_ASSETS_DIR) + "/Resources/Images/UI/slices.json");
    // With exceptions turned off, a missing or malformed file gives a discarded value, is_object()
    // is false and the picture stays unsliced.
    const auto slices = nlohmann::json::parse(in, nullptr, false);
    if (slices.is_object() && slices.contains(key)) {
      const auto& b = slices[key];
      img->type = ImageType::Sliced;
      // The border order is left, bottom, right, top; a side absent from the entry counts as 0.
      img->border = {b.value("left", 0.f), b.value("bottom", 0.f), b.value("right", 0.f), b.value("top", 0.f)};
    }
    return img;
  }
  Label* Text(const std::string& text, GameObject* parent, float size, TextAnchor a = TextAnchor::MiddleCenter) {
    RectTransform* rt = RectTransform::Create("txt", parent);
    // The label fills its parent, so the alignment works against the parent's whole rectangle.
    rt->Stretch();
    Label* l = rt->gameObject()->AddComponent<Label>(text);
    l->SetFontSize(size);
    l->SetAlignment(a);
    l->settings.bold = true;
    return l;
  }
};

TEST_F(UiSampleRender, DrawsASampleScreen) {
  RectTransform* bg = RectTransform::Create("imgBg", root());
  bg->Stretch();
  bg->gameObject()->AddComponent<Image>()->color = Color::FromRGBA(0x24345cff);

  Image* panel = Skin("panel", root(), {0, 80}, {960, 1500}, Color::FromRGBA(0xf4e9d0ff));
  Label* title = Text("Daily <color=#ffd23f>Bonus</color>", Box("goTitle", panel->gameObject(), {0, 620}, {800, 140})
                                                                  ->gameObject(), 80);
  // From here the size is searched between 30 and 80 to fit the 800x140 box, instead of staying at
  // the 80 given above.
  title->SetAutoSize(true, 30, 80);
  title->color = Color::FromRGBA(0x5a3410ff);

  // A radial timer and a progress bar.
  Image* ring = ImageBox("imgTimer", panel->gameObject(), {-220, 360}, {240, 240}, Color::FromRGBA(0xffc21aff));
  ring->type = ImageType::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->fillOrigin = FillOrigin::RadialTop;
  // 0.6 of a turn is 216 degrees clockwise from the top, so the last 144 degrees, which include
  // the top left, stay empty.
  ring->SetFillAmount(0.6f);
  Image* back = Skin("progress_back", panel->gameObject(), {150, 360}, {420, 60}, Color::FromRGBA(0x553311ff));
  Image* fill = ImageBox("imgFill", back->gameObject(), {0, 0}, {400, 40}, Color::FromRGBA(0x4cd964ff));
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->SetFillAmount(0.7f);

  // A masked list of rows.
  ScrollRect* list = ScrollRect::Create("levelList", panel->gameObject());
  auto* listRt = list->gameObject()->GetComponent<RectTransform>();
  listRt->SetSizeDelta({800, 560});
  listRt->SetAnchoredPosition({0, -40});
  auto* vl = list->content()->gameObject()->AddComponent<VerticalLayoutGroup>();
  // The rows are created with width 0 and get their width from the group; without this they would
  // have nothing to show.
  vl->controlChildWidth = true;
  vl->spacing = 20;
  vl->padding = {20, 20, 20, 20};
  vl->fitHeightToContent = true;
  for (int i = 0; i < 6; ++i) {
    Image* row = ImageBox("Row", list->content()->gameObject(), {0, 0}, {0, 150},
                          i % 2 ? Color::FromRGBA(0x3b82c4ff) : Color::FromRGBA(0x2f6aa3ff));
    Text("Level " + std::to_string(i + 1), row->gameObject(), 56, TextAnchor::MiddleLeft)->color = Color::White();
  }
  // The viewport's lower edge is now 100 + 560 = 660 units down the content. The fourth row spans
  // 530 to 680, so the edge cuts through a row and the mask has something to hide.
  list->SetScrollOffset({0, 100});

  // Two buttons, the second one dimmed.
  Image* play = Skin("btn_primary", panel->gameObject(), {-220, -540}, {400, 150}, Color::FromRGBA(0x34c759ff));
  play->gameObject()->AddComponent<Button>();
  Text("Play", play->gameObject(), 64);
  Image* locked = Skin("btn_secondary", panel->gameObject(), {220, -540}, {400, 150}, Color::FromRGBA(0x8e8e93ff));
  locked->gameObject()->AddComponent<Button>()->SetInteractable(false);
  Text("Locked", locked->gameObject(), 64);
  Frame();

  SDL_Surface* frame = SoftwareRender::RenderFrame(engine.renderer(), 540, 960);
  // ASSERT ends the test here on failure, so PixelAt is not handed a null surface.
  ASSERT_NE(frame, nullptr);
  // The ring: the top right (filled first, clockwise from the top) is gold, the top left is not.
  const Vec2 ringCentre = Px({-220, 440});
  // The ring is 120 px wide on screen, so 30 px from its centre on each axis is well inside it.
  // Subtracting from y goes up.
  const Rgb filled = PixelAt(frame, static_cast<int>(ringCentre.x + 30), static_cast<int>(ringCentre.y - 30));
  const Rgb empty = PixelAt(frame, static_cast<int>(ringCentre.x - 30), static_cast<int>(ringCentre.y - 30));
  EXPECT_GT(filled.r, 200);
  EXPECT_GT(filled.g, 150);
  EXPECT_LT(filled.b, 80);
  EXPECT_FALSE(empty.r > 200 && empty.g > 150 && empty.b < 80);
  // Rows stop at the viewport's edge: just below it is the panel, not a row.
  const Rect vp = list->viewport()->screenRect();
  // Three pixels are 6 units, so both samples fall within the fourth row's span, at 654 and 666.
  // Only the mask makes them differ. The x is the middle of the row, away from the left edge where
  // its caption starts.
  const Rgb inside = PixelAt(frame, 270, static_cast<int>(vp.yMax() - 3));
  const Rgb below = PixelAt(frame, 270, static_cast<int>(vp.yMax() + 3));
  EXPECT_GT(inside.b, inside.r);
  // Asks only that the pixel is not a strong blue, as the panel's exact colour depends on whether
  // its art was loaded.
  EXPECT_FALSE(below.b > below.r + 40 && below.b > 150);

  const char* keep = std::getenv("QV_UI_SAMPLE_PNG");
  const std::string path = keep ? keep : (std::filesystem::temp_directory_path() / "qv_ui_sample.png").string();
  // SavePng draws from the renderer and not from the surface above. These checks are EXPECTs, so a
  // failure still reaches the clean-up below.
  EXPECT_TRUE(SoftwareRender::SavePng(engine.renderer(), 540, 960, path));
  EXPECT_TRUE(std::filesystem::exists(path));
  // A picture asked for through the variable is kept; the one in the temporary directory is
  // removed.
  if (!keep) std::filesystem::remove(path);
  SDL_FreeSurface(frame);
}

}  // namespace
}  // namespace qv
