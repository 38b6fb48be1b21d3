/*
 * Keeps the current store and provides the test store, which charges nothing. Purchase either
 * schedules a preset answer or opens a sheet and parks the callback in the shared SheetState until
 * AnswerSheet collects it. The callback is moved out of that state before it is called, so a
 * second tap finds nothing left to answer. Only one sheet can wait at a time: a new purchase that
 * needs one cancels the sheet before it.
 */
#include "services/shop/store.h"

#include <cstdlib>

#include "board/board_popup_skin.h"
#include "frame/app_delegate.h"
#include "frame/fit/canvas_scaling.h"
#include "frame/widgets/ui_skin.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/l10n/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/shop/shop_packs.h"
#include "state/app_helper.h"
#include "state/game_helper.h"

namespace qv {

namespace {

constexpr int kSheetLayerOrder = 980;  // above the popups and the banner, below a full-screen ad

// Empty until Current is first called, and again after Set(nullptr); Current then fills it with a
// test store.
std::shared_ptr<Store>& Slot() {
  static std::shared_ptr<Store> store;
  return store;
}

// The one purchase that waits for the sheet. A non-empty done means it is still unanswered,
// whether or not the sheet object still exists.
struct SheetState {
  WeakRef<GameObject> sheet;
  Store::Done done;
  std::string product;
};
SheetState& Sheet() {
  static SheetState s;
  return s;
}

// The counter separates orders made at the same time stamp, as in TEST-1000-1 and TEST-1000-2, and
// the stamp separates runs, where the counter starts over. A repeated id would be ignored by
// ShopPacks as already answered.
std::string NewOrderId() {
  static int n = 0;
  return "TEST-" + std::to_string(GameHelper::TimeStamp()) + "-" + std::to_string(++n);
}

// Only a paid answer gets an order id; ShopPacks credits no payment that lacks one.
PurchaseAnswer AnswerOf(PurchaseResult r, const std::string& product) {
  PurchaseAnswer a;
  a.result = r;
  a.productId = product;
  if (r == PurchaseResult::Paid) a.orderId = NewOrderId();
  if (r == PurchaseResult::Failed) a.error = "the test store was told to fail";
  return a;
}

// snprintf cuts the text to the size of buf, so a huge price is shortened rather than written past
// its end.
std::string Price(float price) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%.2f", static_cast<double>(price));
  return buf;
}

GameObject* BuildSheet(const AppDefault::BuyPackData& pack) {
  Canvas* layer = Canvas::CreateRoot("TestStoreSheet", nullptr, 0, kSheetLayerOrder);
  layer->sortingLayerName = "Popup";
  GameObject* root = layer->gameObject();
  // The sheet outlives a scene change, so a purchase begun in one scene can still be answered in
  // the next.
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<CanvasScaling>()->followScreen = true;
  root->GetComponent<CanvasScaling>()->Apply();
  RectTransform* dim = UiSkin::Stretched("imgDim", root);
  Image* d = dim->gameObject()->AddComponent<Image>();
  d->color = Color{0, 0, 0, 0.6f};
  // Catches taps beside the panel, which would otherwise reach the shop behind it.
  d->raycastTarget = true;

  // A bottom sheet, as a phone's store shows it.
  RectLayout l;
  // Anchored to both bottom corners with no extra width, the panel is as wide as the screen; the
  // pivot at its lower edge makes the 820 height grow upwards.
  l.anchorMin = {0, 0};
  l.anchorMax = {1, 0};
  l.pivot = {0.5f, 0};
  l.sizeDelta = {0, 820};
  RectTransform* panel = RectTransform::Create("goSheet", root, l);
  Image* bg = panel->gameObject()->AddComponent<Image>();
  bg->color = Color{0.97f, 0.97f, 0.98f, 1};
  bg->raycastTarget = true;
  GameObject* p = panel->gameObject();

  // The band that says what this is.
  RectLayout bl;
  // The same idea at the top: the band spans the panel and hangs 120 down from its upper edge.
  bl.anchorMin = {0, 1};
  bl.anchorMax = {1, 1};
  bl.pivot = {0.5f, 1};
  bl.sizeDelta = {0, 120};
  Image* band = RectTransform::Create("imgTestBand", p, bl)->gameObject()->AddComponent<Image>();
  band->color = Color{0.85f, 0.12f, 0.12f, 1};
  const std::string title = Localization::Get().GetText("store_test_title");
  UiSkin::Text("txtTestStore", band->gameObject(), title, {0, 0}, {1000, 90}, 54, UiSkin::kTextLight);
  UiSkin::Text("txtTestNote", p, Localization::Get().GetText("store_test_note"), {0, 225}, {980, 80}, 40,
               Color{0.45f, 0.1f, 0.1f, 1});

  std::string name = pack.name;
  if (const std::string key = ShopPacks::PackTitleKey(pack._id); !key.empty()) name = Localization::Get().GetText(key);
  UiSkin::Text("txtPack", p, name, {-120, 110}, {700, 100}, 60, Color{0.1f, 0.1f, 0.12f, 1}, TextAnchor::MiddleLeft);
  UiSkin::Text("txtPrice", p, Price(pack.price), {330, 110}, {300, 100}, 60, Color{0.1f, 0.1f, 0.12f, 1},
               TextAnchor::MiddleRight);
  UiSkin::Text("txtProduct", p, pack._id, {0, 20}, {980, 60}, 32, Color{0.4f, 0.4f, 0.45f, 1});

  Button* buy = BoardPopupSkin::KeyButton("btnStoreBuy", p, "Images/UI/btn_primary", {0, -120}, {760, 150}, "generic_btn_buy");
  // Both buttons call the static AnswerSheet and capture nothing, so they hold no pointer to a
  // sheet that may be gone.
  buy->AddListener([] { TestStore::AnswerSheet(true); });
  Button* cancel = BoardPopupSkin::KeyButton("btnStoreCancel", p, "Images/UI/btn_secondary", {0, -290}, {760, 130},
                                             "generic_btn_cancel", 54);
  cancel->AddListener([] { TestStore::AnswerSheet(false); });
  return root;
}

}  // namespace

const char* PurchaseResultName(PurchaseResult r) {
  switch (r) {
    case PurchaseResult::Paid: return "paid";
    case PurchaseResult::Cancelled: return "cancelled";
    case PurchaseResult::Failed: return "failed";
  }
  // Reached only by a value outside the enum.
  return "?";
}

// Do not keep the reference across a call to Set, which may destroy the store behind it.
Store& Store::Current() {
  if (!Slot()) Slot() = std::make_shared<TestStore>();
  return *Slot();
}

void Store::Set(std::shared_ptr<Store> store) { Slot() = std::move(store); }

// A value set in code wins over the environment variable. The variable is read at each purchase,
// and an unset, empty or unknown value leaves the answer to the sheet.
std::optional<PurchaseResult> TestStore::AutoAnswerSetting() {
  if (autoAnswer) return autoAnswer;
  const char* v = std::getenv("QV_TEST_STORE");
  if (!v || !*v) return std::nullopt;
  const std::string s(v);
  if (s == "paid") return PurchaseResult::Paid;
  if (s == "cancelled" || s == "cancel") return PurchaseResult::Cancelled;
  if (s == "failed" || s == "fail") return PurchaseResult::Failed;
  log::Warnf("TestStore:AutoAnswer => QV_TEST_STORE '{}' is not paid, cancelled or failed; the sheet asks", s);
  return std::nullopt;
}

void TestStore::Purchase(const AppDefault::BuyPackData& pack, Done done) {
  log::Infof("TestStore:Purchase => {} ({})", pack._id, Price(pack.price));
  if (const auto answer = AutoAnswerSetting()) {
    // Like a real store, the answer comes later, never inside the call.
    const PurchaseAnswer a = AnswerOf(*answer, pack._id);
    // The lambda owns the callback and a copy of the answer, because the locals are gone by the
    // time it runs.
    AppDelegate::Host().CallAfterWait([done = std::move(done), a] { if (done) done(a); }, 0.1);
    return;
  }
  SheetState& s = Sheet();
  if (GameObject* old = s.sheet.get()) GameObject::Destroy(old);
  if (s.done) {
    // A sheet still open for another purchase: that one was not paid.
    Done previous = std::exchange(s.done, nullptr);
    // Must come before the new purchase is stored: s.product still names the old pack here, and
    // ShopPacks rejects an answer with the wrong product.
    previous(AnswerOf(PurchaseResult::Cancelled, s.product));
  }
  s.done = std::move(done);
  s.product = pack._id;
  s.sheet = BuildSheet(pack);
}

bool TestStore::SheetShowing() { return Sheet().sheet.get() != nullptr; }

// The state is emptied before the callback runs, so a purchase started from inside the callback
// can fill it again without being wiped here.
void TestStore::AnswerSheet(bool buy) {
  SheetState& s = Sheet();
  if (GameObject* g = s.sheet.get()) GameObject::Destroy(g);
  s.sheet = nullptr;
  Done done = std::exchange(s.done, nullptr);
  if (!done) return;  // a second tap on the closing sheet
  done(AnswerOf(buy ? PurchaseResult::Paid : PurchaseResult::Cancelled, s.product));
}

}  // namespace qv
