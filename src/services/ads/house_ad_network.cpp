/*
 * Plays the part of an ad SDK inside the game: it fetches creatives, draws the ads with the game's
 * own UI and reports each step through per-kind callbacks. Initialise must finish before loads
 * work; a full-screen ad is then loaded into its slot, shown once, and closed by the player, which
 * fires hidden. The banner runs on its own cycle of create, load and timed refresh. Late answers
 * are sorted out by two numbers: the serial, new after each Reset, and the slot's generation, new
 * with each load. The views on screen sit in weak references outside the network object.
 */
#include "services/ads/house_ad_network.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <SDL_image.h>

#include "board/game_board_scene.h"
#include "frame/app_delegate.h"
#include "frame/fit/canvas_scaling.h"
#include "frame/widgets/ui_skin.h"
#include "platform/assets/image_assets.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"
#include "platform/l10n/localization.h"
#include "platform/net/http_client.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace qv {

namespace {

constexpr int kAdLayerOrder = 1000;     // above the popups and the store sheet
constexpr int kBannerLayerOrder = 95;  // above the screens, below the popups and their backdrop
// Six frames at 4 a second make a loop of 1.5 seconds.
constexpr double kVideoFps = 4;
constexpr int kVideoFrames = 6;
constexpr const char* kCreativeFolder = "Images/Ads/";

// Indexed by the numeric value of HouseAdKind, with the banner at 3, so the order must follow the
// enum.
const char* kFormats[] = {"INTER", "REWARDED", "APPOPEN", "BANNER"};

std::string Text(const std::string& key, const std::vector<std::string>& args = {}) {
  return Localization::Get().GetText(key, args);
}

// The shipped picture of a kind (a rewarded video has frames "video_1"…).
std::string ShippedPicture(HouseAdKind kind, int variant) {
  // Only interstitials use the variant: an odd one gives interstitial_2 and an even one
  // interstitial_1, so successive loads alternate.
  switch (kind) {
    case HouseAdKind::Interstitial: return std::string(kCreativeFolder) + "interstitial_" + std::to_string(1 + variant % 2);
    case HouseAdKind::AppOpen: return std::string(kCreativeFolder) + "app_open";
    case HouseAdKind::Rewarded: return std::string(kCreativeFolder) + "video_1";
    case HouseAdKind::Banner: return std::string(kCreativeFolder) + "banner";
  }
  return {};
}

// A PNG answer of the server becomes a sprite; nothing when it is not a picture.
std::optional<Sprite> SpriteFromPng(const std::string& bytes, const std::string& name) {
  // The eight signature bytes are compared before decoding, so an error page or a cut-off answer
  // is turned away early.
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  // SDL reads straight from `bytes` without copying, so the string must stay alive until the
  // decode is done and the stream closed.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::nullopt;
  SDL_Surface* surface = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (!surface) return std::nullopt;
  // Each side must be from 1 to 4096 pixels. The surface is freed by hand here because no texture
  // has taken it over yet.
  if (surface->w <= 0 || surface->h <= 0 || surface->w > 4096 || surface->h > 4096) {
    SDL_FreeSurface(surface);
    return std::nullopt;
  }
  std::shared_ptr<Texture> tex = Texture::FromSurface(surface, name);  // owns the surface now
  if (!tex) return std::nullopt;
  return Sprite::Whole(tex);
}

// Server creatives kept for the run, by their name.
std::map<std::string, Sprite>& ServerSprites() {
  // Slots and views refer to these sprites by name, so an entry has to stay while its ad may still
  // be shown; HouseAdNetwork::Reset empties the map.
  static std::map<std::string, Sprite> sprites;
  return sprites;
}

void SetCreative(Image* img, const std::string& picture, bool fromServer) {
  if (!img) return;
  // A server name that is not in the map falls through and is treated as a shipped picture path.
  if (fromServer) {
    auto it = ServerSprites().find(picture);
    if (it != ServerSprites().end()) {
      img->sprite = it->second;
      img->color = Color{1, 1, 1, 1};
      return;
    }
  }
  UiSkin::SetPicture(img, picture, Color{0.15f, 0.2f, 0.35f, 1});
}

// The "Ad" mark every ad carries in its top-left corner.
void AdMark(GameObject* parent, Vec2 pos, Vec2 size, float font) {
  // The label is a child of the yellow badge and has its size, so both move together.
  Image* badge = UiSkin::Rect("imgAdMark", parent, pos, size)->gameObject()->AddComponent<Image>();
  badge->color = Color{1.0f, 0.82f, 0.1f, 1};
  UiSkin::Text("txtAdMark", badge->gameObject(), Text("ads_label"), {0, 0}, size, font, Color{0.1f, 0.1f, 0.1f, 1});
}

// The full-screen ad: creative, mark, count-down (rewarded) and close button.
class HouseAdView : public Component {
 public:
  // These are only defaults; BuildFullScreen overwrites the kind and the two times from the
  // current settings.
  HouseAdKind kind = HouseAdKind::Interstitial;
  // Seconds this view has been updated, the one clock behind the count-down, the frames, the
  // reward and the close button.
  double watched = 0;
  double rewardSeconds = 5;
  double closeAfter = 2;
  Image* imgCreative = nullptr;
  Label* txtCountdown = nullptr;
  Button* btnClose = nullptr;
  std::string picture;
  bool fromServer = false;
  // Starts at -1 so that the first update counts as a frame change and sets a picture.
  int lastFrame = -1;

  void Update(float dt) override {
    watched += dt;
    // Sent for each kind; the network itself ignores all but an unrewarded video.
    HouseAdNetwork::Get().OnWatchTime(watched);
    if (kind == HouseAdKind::Rewarded) {
      // Rounded up for display: with 5 seconds to watch and 1.2 watched, 3.8 are left and the
      // label says 4. It never says 0, since the earned text takes over at that point.
      const double left = rewardSeconds - watched;
      if (txtCountdown)
        txtCountdown->SetText(left > 0 ? Text("ads_reward_in", {std::to_string(static_cast<int>(std::ceil(left)))})
                                       : Text("ads_reward_earned"));
      // The video: the shipped frames in a loop (a server creative is one still picture).
      if (!fromServer) {
        // At 1.3 seconds, 5.2 becomes frame 5 and shows video_6; at 1.5 seconds, 6 wraps to 0 and
        // shows video_1.
        const int frame = static_cast<int>(watched * kVideoFps) % kVideoFrames;
        // The picture is swapped only when the frame number changes, about four times a second
        // rather than on each update.
        if (frame != lastFrame) {
          lastFrame = frame;
          SetCreative(imgCreative, std::string(kCreativeFolder) + "video_" + std::to_string(frame + 1), false);
        }
      }
    } else if (btnClose && !btnClose->gameObject()->activeSelf() && watched >= closeAfter) {
      // Reached only by interstitial and app-open ads, and only once, as the button is active from
      // then on.
      btnClose->gameObject()->SetActive(true);
    }
  }
};

// Builds the whole ad as one root object on its own canvas, so destroying the root removes
// everything. The caller must put the root in ShowingRef, or CloseShowing cannot find it.
GameObject* BuildFullScreen(HouseAdKind kind, const std::string& picture, bool fromServer, const HouseAdSettings& s) {
  Canvas* layer = Canvas::CreateRoot("HouseAd", nullptr, 0, kAdLayerOrder);
  layer->sortingLayerName = "Popup";
  GameObject* root = layer->gameObject();
  // A scene change under the ad must not remove it, because then no hidden callback would reach
  // the waiting caller.
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<CanvasScaling>()->followScreen = true;
  root->GetComponent<CanvasScaling>()->Apply();
  auto* view = root->AddComponent<HouseAdView>();
  view->kind = kind;
  view->rewardSeconds = s.rewardSeconds;
  view->closeAfter = s.closeAfterSeconds;
  view->picture = picture;
  view->fromServer = fromServer;

  // An opaque backdrop swallows every touch meant for the game below.
  RectTransform* bg = UiSkin::Stretched("imgAdBackdrop", root);
  Image* back = bg->gameObject()->AddComponent<Image>();
  back->color = Color{0.03f, 0.04f, 0.08f, 1};
  back->raycastTarget = true;

  // The creative below the top strip, so the mark and the close button never cover it.
  RectTransform* art = UiSkin::Stretched("imgCreative", root);
  // The inset of 170 equals the height of the top strip below; change both together.
  art->Stretch({0, 0}, {0, 170});
  view->imgCreative = art->gameObject()->AddComponent<Image>();
  view->imgCreative->preserveAspect = true;
  SetCreative(view->imgCreative, picture, fromServer);
  auto* click = art->gameObject()->AddComponent<Button>();
  click->pressEffect = false;
  // Goes through Get() and captures nothing, so the button holds no pointer that a Reset could
  // leave stale.
  click->AddListener([] { HouseAdNetwork::Get().ClickShowing(); });

  // The top strip: the mark on the left, the close button on the right.
  RectLayout top;
  top.anchorMin = {0, 1};
  top.anchorMax = {1, 1};
  top.pivot = {0.5f, 1};
  top.sizeDelta = {0, 170};
  RectTransform* strip = RectTransform::Create("goAdTop", root, top);
  Image* stripBg = strip->gameObject()->AddComponent<Image>();
  stripBg->color = Color{0, 0, 0, 0.55f};
  RectLayout left;
  left.anchorMin = left.anchorMax = {0, 0.5f};
  left.pivot = {0, 0.5f};
  left.anchoredPosition = {30, 0};
  left.sizeDelta = {230, 80};
  RectTransform* markHolder = RectTransform::Create("goAdMark", strip->gameObject(), left);
  AdMark(markHolder->gameObject(), {0, 0}, {230, 80}, 46);

  if (kind == HouseAdKind::Rewarded) {
    // The "5" is only the text for the first moment; the view's first update writes the time
    // really left.
    view->txtCountdown = UiSkin::Text("txtCountdown", strip->gameObject(), Text("ads_reward_in", {"5"}), {0, 0},
                                      {560, 110}, 56, UiSkin::kTextLight);
  }
  RectLayout right;
  right.anchorMin = right.anchorMax = {1, 0.5f};
  right.pivot = {1, 0.5f};
  right.anchoredPosition = {-30, 0};
  right.sizeDelta = {120, 120};
  RectTransform* closeHolder = RectTransform::Create("goAdClose", strip->gameObject(), right);
  view->btnClose = UiSkin::CaptionButton("btnAdClose", closeHolder->gameObject(), "Images/UI/btn_close", {0, 0},
                                         {120, 120}, "");
  // The button only asks the network to close; CloseShowing destroys the view and tells the
  // adapter.
  view->btnClose->AddListener([] { HouseAdNetwork::Get().CloseShowing(); });
  // Interstitial and app-open ads can be closed after a short while; a video at any time (early:
  // without the reward).
  view->btnClose->gameObject()->SetActive(kind == HouseAdKind::Rewarded || s.closeAfterSeconds <= 0);
  return root;
}

// Builds the strip once; ShowBanner and HideBanner afterwards only switch the root on and off.
GameObject* BuildBanner() {
  Canvas* layer = Canvas::CreateRoot("HouseBanner", nullptr, 0, kBannerLayerOrder);
  layer->sortingLayerName = "Popup";
  GameObject* root = layer->gameObject();
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<CanvasScaling>()->followScreen = true;
  // The scaling is applied now because the scale factor is read a few lines below to size the
  // strip.
  root->GetComponent<CanvasScaling>()->Apply();
  RectLayout bottom;
  bottom.anchorMin = {0, 0};
  bottom.anchorMax = {1, 0};
  bottom.pivot = {0.5f, 0};
  const Engine& e = Engine::Get();
  // A factor of 0 would break the divisions below, so it is replaced by 1.
  const float scale = layer->scaleFactor() > 0 ? layer->scaleFactor() : 1;
  // The height comes in screen pixels and is divided into canvas units: 150 pixels at a scale of
  // 1.5 become 100 units.
  bottom.sizeDelta = {0, HouseAdNetwork::BannerHeightPx(static_cast<float>(e.screenWidth()),
                                                        static_cast<float>(e.screenHeight())) / scale};
  RectTransform* bar = RectTransform::Create("goBanner", root, bottom);
  Image* bg = bar->gameObject()->AddComponent<Image>();
  bg->color = Color{0, 0, 0, 1};
  // Touches on the bare strip beside the picture stop here instead of reaching the game.
  bg->raycastTarget = true;
  RectTransform* art = UiSkin::Stretched("imgBannerCreative", bar->gameObject());
  Image* img = art->gameObject()->AddComponent<Image>();
  img->preserveAspect = true;
  // The banner uses its shipped picture; no server creative is asked for this kind.
  UiSkin::SetPicture(img, ShippedPicture(HouseAdKind::Banner, 0), Color{0.15f, 0.2f, 0.35f, 1});
  auto* click = art->gameObject()->AddComponent<Button>();
  click->pressEffect = false;
  click->AddListener([] {
    if (const auto& f = HouseAdNetwork::Get().callbacks(HouseAdKind::Banner).clicked) f(HouseAdInfo{});
  });
  const float h = bottom.sizeDelta.y;
  // The mark sits in the creative's own corner; on a wide screen the creative is narrower than the
  // strip and centred in it.
  const float stripW = static_cast<float>(e.screenWidth()) / scale;
  const Rect src = img->sprite.sourceRect();
  // Width of the picture once fitted to the strip's height. For a strip 1000 wide and 100 high, a
  // 640 by 80 picture is drawn 800 wide, so the mark starts at -392 from the centre. A picture
  // without a size counts as filling the strip.
  const float drawnW = src.w > 0 && src.h > 0 ? std::min(stripW, h * src.w / src.h) : stripW;
  RectLayout left;
  left.anchorMin = left.anchorMax = {0.5f, 1};
  left.pivot = {0, 1};
  left.anchoredPosition = {-drawnW / 2 + 8, -8};
  // The mark scales with the strip: a height of 100 gives 95 by 30 and a font of 22.
  left.sizeDelta = {h * 0.95f, h * 0.3f};
  RectTransform* markHolder = RectTransform::Create("goAdMark", bar->gameObject(), left);
  AdMark(markHolder->gameObject(), {0, 0}, left.sizeDelta, h * 0.22f);
  return root;
}

// Weak, so an object destroyed elsewhere reads as null. It is kept outside HouseAdNetwork, so
// assigning a new network does not clear it and Reset must do so.
WeakRef<GameObject>& BannerRef() {
  static WeakRef<GameObject> ref;
  return ref;
}
WeakRef<GameObject>& ShowingRef() {
  static WeakRef<GameObject> ref;
  return ref;
}

// A full-screen ad covers the banner, as the platform's ad screen does: the banner's strip (and its
// mark) steps aside meanwhile, so one ad and one mark show at a time.
void SyncBannerWithFullScreen() {
  GameObject* banner = BannerRef().get();
  // Switches the child strip and not the root, whose active state records whether the banner is
  // meant to be shown. The name has to match the one given in BuildBanner.
  if (GameObject* strip = banner ? banner->Find("goBanner") : nullptr) strip->SetActive(ShowingRef().get() == nullptr);
}

}  // namespace

// These names are more than log text: they go into the creative request, the placement fields and
// the dump, so changing one changes what the server is asked for.
const char* HouseAdKindName(HouseAdKind kind) {
  switch (kind) {
    case HouseAdKind::Interstitial: return "interstitial";
    case HouseAdKind::Rewarded: return "rewarded";
    case HouseAdKind::AppOpen: return "open";
    case HouseAdKind::Banner: return "banner";
  }
  return "?";
}

HouseAdNetwork& HouseAdNetwork::Get() {
  // Reset assigns over this one object instead of replacing it, so `this` captured by waiting
  // routines stays valid and only the serial tells old work from new.
  static HouseAdNetwork network;
  return network;
}

void HouseAdNetwork::Reset() {
  // The views go first, without a hidden callback; whoever waits for one is not told.
  if (GameObject* g = ShowingRef().get()) GameObject::Destroy(g);
  if (GameObject* g = BannerRef().get()) GameObject::Destroy(g);
  ShowingRef() = nullptr;
  BannerRef() = nullptr;
  ServerSprites().clear();
  // Routines of the old SDK still waiting see another serial and do nothing.
  static int resets = 0;
  // Settings, callbacks and slots return to their defaults as well, so users must subscribe and
  // initialise again.
  Get() = HouseAdNetwork{};
  // Set after the assignment, which would otherwise overwrite it.
  Get().serial_ = ++resets;
}

float HouseAdNetwork::BannerHeightPx(float screenW, float screenH) {
  // The room the screens keep free for it (board and home).
  return GameBoardScene::BannerRoomPx(screenW, screenH);
}

void HouseAdNetwork::Initialise(std::function<void()> initialised) {
  // A call that comes too late or twice is ignored along with its callback.
  if (initialised_ || initialising_) return;
  initialising_ = true;
  const int serial = serial_;
  AppDelegate::Host().CallAfterWait(
      [this, serial, initialised = std::move(initialised)] {
        if (serial != serial_) return;
        initialising_ = false;
        // Must be true before the callback runs, because the adapter starts its first app-open
        // load from inside it and Load refuses until then.
        initialised_ = true;
        log::Info("HouseAdNetwork:Initialise => ready");
        if (initialised) initialised();
      },
      settings.initSeconds);
}

bool HouseAdNetwork::IsReady(HouseAdKind kind) const { return initialised_ && slot(kind).ready; }

void HouseAdNetwork::Load(HouseAdKind kind, const std::string& adUnitId) {
  if (kind == HouseAdKind::Banner) return LoadBannerContent();
  Slot& s = slot(kind);
  // Makes repeated calls harmless: one request runs at a time, and a ready ad is kept until it is
  // shown.
  if (!initialised_ || s.loading || s.ready) return;
  s.loading = true;
  // The number travels with the request, and FinishLoad accepts only the answer that still carries
  // the slot's current one.
  const int gen = ++s.generation;
  // Starts from blank, so no creative name of the previous ad remains; the creative is filled in
  // when the load succeeds.
  s.info = HouseAdInfo{};
  s.info.adUnitId = adUnitId;
  s.info.adFormat = kFormats[static_cast<int>(kind)];
  s.info.placement = HouseAdKindName(kind);
  s.info.networkPlacement = std::string("house_") + HouseAdKindName(kind);
  s.info.waterfall = {{"HouseAdsAdapter", "QuorvelHouse"}};
  const int serial = serial_;
  // Failures are delayed like successes, so a caller hears the result after the load time and not
  // from inside its own Load call.
  auto fail = [this, kind, gen, serial](const std::string& why) {
    AppDelegate::Host().CallAfterWait(
        [this, kind, gen, serial, why] {
          if (serial == serial_) FinishLoad(kind, gen, false, why, "", false, "");
        },
        settings.loadSeconds);
  };
  if (!Reachability::IsReachable()) return fail("no network");
  if (settings.noFill) return fail("no fill");
  const int variant = gen;
  // Without a server address the shipped picture stands in, still after the load time. The url
  // built further down joins the address and path directly, so the address must end in a slash.
  if (creativeServer_.empty()) {
    const std::string picture = ShippedPicture(kind, variant);
    AppDelegate::Host().CallAfterWait(
        [this, kind, gen, serial, picture] {
          if (serial == serial_) FinishLoad(kind, gen, true, "", picture, false, "shipped:" + picture);
        },
        settings.loadSeconds);
    return;
  }
  // The game server's creative: 200 with a PNG, 204 when it has none to give ("no fill"). A server
  // that cannot be reached leaves the shipped pictures.
  const std::string url = creativeServer_ + "ads/creative?kind=" + HouseAdKindName(kind) + "&n=" + std::to_string(variant);
  HttpClient::Instance().Get(url, settings.serverTimeoutMs, [this, kind, gen, serial, variant](const HttpResponse& r) {
    if (serial != serial_) return;
    // Taken out before the success test, so an empty answer is a plain no-fill and not reported as
    // a broken picture.
    if (r.status == 204) return FinishLoad(kind, gen, false, "no fill", "", false, "");
    if (r.ok) {
      const std::string name = std::string("server_") + HouseAdKindName(kind) + "_" + std::to_string(gen);
      if (std::optional<Sprite> sprite = SpriteFromPng(r.body, name)) {
        // Stored before FinishLoad, whose loaded callback may lead to a show that looks the sprite
        // up by this name.
        ServerSprites()[name] = *sprite;
        return FinishLoad(kind, gen, true, "", name, true, "server:" + name);
      }
      log::Warnf("HouseAdNetwork:Load => the server's {} creative is not a picture; the shipped one is used",
                 HouseAdKindName(kind));
    } else if (r.kind == HttpErrorKind::NotReachable) {
      // Only an unreachable server fails the load and leads to a retry. Other errors, and answers
      // that are not a picture, fall through to the shipped creative below and count as loaded.
      return FinishLoad(kind, gen, false, "no network", "", false, "");
    } else {
      log::Warnf("HouseAdNetwork:Load => creative server {}; the shipped {} creative is used", r.Describe(),
                 HouseAdKindName(kind));
    }
    const std::string picture = ShippedPicture(kind, variant);
    FinishLoad(kind, gen, true, "", picture, false, "shipped:" + picture);
  });
}

void HouseAdNetwork::FinishLoad(HouseAdKind kind, int generation, bool ok, const std::string& error,
                                const std::string& picture, bool isFile, const std::string& source) {
  Slot& s = slot(kind);
  // Drops an answer for an older request, and a second answer for the same one, so each load
  // reports at most one result.
  if (generation != s.generation || !s.loading) return;
  // Cleared before the callbacks, so a handler may start the next load straight away.
  s.loading = false;
  HouseAdCallbacks& cb = callbacks(kind);
  if (!ok) {
    log::Infof("HouseAdNetwork:Load => {} failed: {}", HouseAdKindName(kind), error);
    if (cb.loadFailed) cb.loadFailed(error);
    return;
  }
  // The slot is complete before loaded fires, so a handler that shows the ad at once finds it
  // ready. isFile marks a server sprite and becomes the view's fromServer flag.
  s.ready = true;
  s.picture = picture;
  s.pictureIsFile = isFile;
  s.info.creative = source;
  if (cb.loaded) cb.loaded(s.info);
}

void HouseAdNetwork::Show(HouseAdKind kind) {
  Slot& s = slot(kind);
  HouseAdCallbacks& cb = callbacks(kind);
  if (!initialised_ || !s.ready) return;
  // This comes before the failure test, so an ad that could not be displayed is used up too and
  // must be loaded again.
  s.ready = false;  // an ad is shown once
  if (settings.failDisplay || ShowingRef().get()) {
    const std::string why = settings.failDisplay ? "display failed" : "another ad is on screen";
    log::Warnf("HouseAdNetwork:Show => {} {}", HouseAdKindName(kind), why);
    if (cb.displayFailed) cb.displayFailed(why);
    return;
  }
  showingKind_ = kind;
  // A copy, because the slot's own info is blanked by the next load, which the adapter may start
  // from the hidden callback while this one is still being passed.
  showingInfo_ = s.info;
  rewardGiven_ = false;
  GameObject* view = BuildFullScreen(kind, s.picture, s.pictureIsFile, settings);
  // Recorded before the banner is synchronised, since that step hides the strip by looking at this
  // reference.
  ShowingRef() = view;
  showing_ = view;
  SyncBannerWithFullScreen();
  if (cb.displayed) cb.displayed(showingInfo_);
  // Revenue is reported once when the ad appears, right after displayed, however long it is then
  // watched.
  if (cb.revenuePaid) cb.revenuePaid(showingInfo_);
}

void HouseAdNetwork::OnWatchTime(double watched) {
  if (!showing_ || showingKind_ != HouseAdKind::Rewarded || rewardGiven_) return;
  // The tiny tolerance lets a sum of frame times that lands a hair below the limit still count as
  // reached.
  if (watched + 1e-9 < settings.rewardSeconds) return;
  // Raised before the callback, so later updates of the same video give no second reward.
  rewardGiven_ = true;
  if (const auto& f = callbacks(HouseAdKind::Rewarded).rewardReceived) f(showingInfo_);
}

void HouseAdNetwork::CloseShowing() {
  GameObject* view = ShowingRef().get();
  // With the view already gone there is nothing to close, so the pointer is cleared and no hidden
  // callback is sent.
  if (!view) {
    showing_ = nullptr;
    return;
  }
  // Kept in a local because the hidden handler may show another ad, which changes showingKind_.
  const HouseAdKind kind = showingKind_;
  if (kind == HouseAdKind::Rewarded && !rewardGiven_) log::Info("HouseAdNetwork:Close => video closed early; no reward");
  GameObject::Destroy(view);
  // The references are emptied and the banner strip restored before hidden fires; a handler that
  // shows another ad would otherwise be refused because this one still counted as on screen.
  ShowingRef() = nullptr;
  showing_ = nullptr;
  SyncBannerWithFullScreen();
  if (const auto& f = callbacks(kind).hidden) f(showingInfo_);
}

void HouseAdNetwork::ClickShowing() {
  if (!showing_) return;
  if (const auto& f = callbacks(showingKind_).clicked) f(showingInfo_);
}

// ---- Banner ------------------------------------------------------------------------------------------

void HouseAdNetwork::CreateBanner(const std::string& adUnitId, float, float, float, float) {
  // One banner at a time: further calls are ignored until DestroyBanner clears the flag.
  if (!initialised_ || bannerCreated_) return;
  // Has to be set before LoadBannerContent, which does nothing without it.
  bannerCreated_ = true;
  slot(HouseAdKind::Banner).info.adUnitId = adUnitId;
  slot(HouseAdKind::Banner).info.adFormat = kFormats[3];
  LoadBannerContent();
}

void HouseAdNetwork::LoadBannerContent() {
  Slot& s = slot(HouseAdKind::Banner);
  // Stops a second load beside a running one, and ends the refresh cycle once the banner is
  // destroyed.
  if (!bannerCreated_ || s.loading) return;
  s.loading = true;
  const int gen = ++s.generation;
  const int serial = serial_;
  AppDelegate::Host().CallAfterWait(
      [this, gen, serial] {
        if (serial != serial_ || !bannerCreated_) return;
        Slot& b = slot(HouseAdKind::Banner);
        // Catches a banner destroyed and created again while this load was waiting: created is
        // true once more, but the generation has moved on.
        if (gen != b.generation) return;
        b.loading = false;
        HouseAdCallbacks& cb = callbacks(HouseAdKind::Banner);
        // Nothing is downloaded here; the load counts as filled when the network can be reached
        // and no-fill is off. The next refresh is then timed 30 seconds after a success or 10
        // after a failure.
        const bool ok = Reachability::IsReachable() && !settings.noFill;
        b.ready = ok;
        if (ok && cb.loaded) cb.loaded(b.info);
        if (!ok && cb.loadFailed) cb.loadFailed(Reachability::IsReachable() ? "no fill" : "no network");
        // The banner refreshes its content by itself, as a mediated banner does.
        AppDelegate::Host().CallAfterWait([this, serial] { if (serial == serial_) LoadBannerContent(); },
                                          ok ? 30.0 : 10.0);
      },
      settings.loadSeconds);
}

void HouseAdNetwork::ShowBanner() {
  if (!bannerCreated_) return;
  bannerWanted_ = true;
  // Built on the first show only, or again if the object was destroyed meanwhile; after a hide the
  // same one is switched back on.
  if (!BannerRef().get()) BannerRef() = BuildBanner();
  if (GameObject* b = BannerRef().get()) b->SetActive(true);
  banner_ = BannerRef().get();
  // If a full-screen ad is up, the new strip stays hidden until that ad closes.
  SyncBannerWithFullScreen();
  // Revenue is reported on each show of the banner, not on its content refreshes.
  if (const auto& f = callbacks(HouseAdKind::Banner).revenuePaid) f(slot(HouseAdKind::Banner).info);
}

void HouseAdNetwork::HideBanner() {
  bannerWanted_ = false;
  // Only switched off: the object stays and its content keeps refreshing.
  if (GameObject* b = BannerRef().get()) b->SetActive(false);
}

void HouseAdNetwork::DestroyBanner() {
  bannerWanted_ = false;
  bannerCreated_ = false;
  Slot& s = slot(HouseAdKind::Banner);
  s.ready = false;
  s.loading = false;
  // Makes a load that is still waiting out of date, so it cannot report content for a banner that
  // is gone.
  ++s.generation;
  if (GameObject* b = BannerRef().get()) GameObject::Destroy(b);
  BannerRef() = nullptr;
  banner_ = nullptr;
}

bool HouseAdNetwork::bannerOnScreen() const {
  const GameObject* b = BannerRef().get();
  // Reads the root's own state, so it remains true while a full-screen ad has only the strip
  // hidden.
  return b && b->activeSelf();
}

}  // namespace qv
