// Our own house-ad network: the mediation SDK behind AdMaxManager. It initialises, loads one ad of
// each full-screen kind at a time (creatives from the game server when it serves them, else the
// shipped pictures), shows interstitial, app-open and rewarded ads full screen with an "AD" mark,
// and keeps a bottom banner. Loads fail without network or when the server has no fill. Every
// callback arrives on the main thread, from the game clock.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class GameObject;

enum class HouseAdKind { Interstitial = 0, Rewarded = 1, AppOpen = 2, Banner = 3 };
const char* HouseAdKindName(HouseAdKind kind);

// What the network tells about one ad (the revenue events carry it).
struct HouseAdInfo {
  struct NetworkResponse {
    std::string adapterClassName;
    std::string name;
  };
  std::string networkName = "QuorvelHouse";
  std::string adUnitId;
  std::string adFormat;
  std::string placement;
  std::string networkPlacement;
  double revenue = 0;  // our own creatives earn nothing
  std::vector<NetworkResponse> waterfall;
  std::string creative;  // where the picture came from: "server:<name>" or "shipped:<name>"
};

struct HouseAdCallbacks {
  std::function<void(const HouseAdInfo&)> loaded;
  std::function<void(const std::string& error)> loadFailed;
  std::function<void(const std::string& error)> displayFailed;
  std::function<void(const HouseAdInfo&)> displayed;
  std::function<void(const HouseAdInfo&)> hidden;  // closed (dismissed)
  std::function<void(const HouseAdInfo&)> clicked;
  std::function<void(const HouseAdInfo&)> rewardReceived;
  std::function<void(const HouseAdInfo&)> revenuePaid;
  std::function<void(const HouseAdInfo&)> expanded;
  std::function<void(const HouseAdInfo&)> collapsed;
};

// Switches for tests and scripts (the studio's QA menu on a device).
struct HouseAdSettings {
  double initSeconds = 0.5;     // initialisation takes this long
  double loadSeconds = 1.0;     // a load answers after this long (shipped creatives)
  double rewardSeconds = 5.0;   // a rewarded video must play this long before it rewards
  double closeAfterSeconds = 2.0;  // a full-screen ad's close button appears after this long
  bool noFill = false;          // every load fails with "no fill"
  bool failDisplay = false;     // every show fails to display
  long serverTimeoutMs = 5000;
};

class HouseAdNetwork {
 public:
  static HouseAdNetwork& Get();
  // Back to a fresh SDK (tests; a new engine).
  static void Reset();
  HouseAdSettings settings;

  // ---- SDK operations -----------------------------------------------------------------------------
  void Initialise(std::function<void()> initialised);
  bool initialised() const { return initialised_; }
  void SetUserId(const std::string& id) { userId_ = id; }
  const std::string& userId() const { return userId_; }
  std::string countryCode() const { return countryCode_; }
  HouseAdCallbacks& callbacks(HouseAdKind kind) { return callbacks_[static_cast<int>(kind)]; }

  void Load(HouseAdKind kind, const std::string& adUnitId);
  bool IsReady(HouseAdKind kind) const;
  bool IsLoading(HouseAdKind kind) const { return slot(kind).loading; }
  void Show(HouseAdKind kind);
  // The one full-screen ad on screen, if any (tests, the dump).
  bool IsShowing() const { return showing_ != nullptr; }
  HouseAdKind showingKind() const { return showingKind_; }

  // Banner: made at the bottom centre with a background colour; loads its content by itself.
  void CreateBanner(const std::string& adUnitId, float r, float g, float b, float a);
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  bool bannerCreated() const { return bannerCreated_; }
  bool bannerOnScreen() const;
  // Height of the banner in screen pixels (screens leave room for it).
  static float BannerHeightPx(float screenW, float screenH);

  // The player's actions on the ad on screen (the view's buttons call them; tests may too).
  void CloseShowing();
  void ClickShowing();
  // Called by the view each frame with the seconds watched.
  void OnWatchTime(double watched);

  // Where creatives come from: the game server's base address ("" = shipped pictures only).
  void SetCreativeServer(const std::string& baseUrl) { creativeServer_ = baseUrl; }
  const std::string& creativeServer() const { return creativeServer_; }

 private:
  struct Slot {
    bool loading = false;
    bool ready = false;
    int generation = 0;
    HouseAdInfo info;
    std::string picture;  // asset name or cache file of the creative
    bool pictureIsFile = false;
  };
  Slot& slot(HouseAdKind k) { return slots_[static_cast<int>(k)]; }
  const Slot& slot(HouseAdKind k) const { return slots_[static_cast<int>(k)]; }
  void FinishLoad(HouseAdKind kind, int generation, bool ok, const std::string& error, const std::string& picture,
                  bool isFile, const std::string& source);
  void LoadBannerContent();

  bool initialised_ = false;
  bool initialising_ = false;
  std::string userId_;
  std::string countryCode_ = "US";
  std::string creativeServer_;
  std::array<HouseAdCallbacks, 4> callbacks_{};
  std::array<Slot, 4> slots_{};
  GameObject* showing_ = nullptr;
  HouseAdKind showingKind_ = HouseAdKind::Interstitial;
  HouseAdInfo showingInfo_;
  bool rewardGiven_ = false;
  bool bannerCreated_ = false;
  bool bannerWanted_ = false;
  GameObject* banner_ = nullptr;
  int serial_ = 0;
};

}  // namespace qv
