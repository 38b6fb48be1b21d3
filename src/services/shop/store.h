// The store that takes the money for priced packs: a purchase by product id ends paid, cancelled or
// failed. The desktop build's store is a clearly marked test store: a sheet with the pack, its
// price, "Buy" and "Cancel"; QV_TEST_STORE=paid|cancelled|failed (or TestStore::autoAnswer) makes it
// answer without the sheet, for scripts and tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "state/app_default.h"

namespace qv {

enum class PurchaseResult { Paid, Cancelled, Failed };
const char* PurchaseResultName(PurchaseResult r);

struct PurchaseAnswer {
  PurchaseResult result = PurchaseResult::Failed;
  std::string productId;
  std::string orderId;  // the store's id of the payment (paid only)
  std::string error;
};

class Store {
 public:
  using Done = std::function<void(const PurchaseAnswer&)>;
  virtual ~Store() = default;
  virtual const char* name() const = 0;
  // Starts a purchase; `done` runs once, later, on the main thread.
  virtual void Purchase(const AppDefault::BuyPackData& pack, Done done) = 0;

  static Store& Current();
  // nullptr: back to the test store.
  static void Set(std::shared_ptr<Store> store);
};

class TestStore : public Store {
 public:
  const char* name() const override { return "test"; }
  void Purchase(const AppDefault::BuyPackData& pack, Done done) override;

  // The answer given without the sheet (else QV_TEST_STORE, else the sheet asks).
  static inline std::optional<PurchaseResult> autoAnswer;
  static std::optional<PurchaseResult> AutoAnswerSetting();
  // The sheet on screen (tests, the dump).
  static bool SheetShowing();
  // Answers the sheet as its buttons do.
  static void AnswerSheet(bool buy);
};

}  // namespace qv
