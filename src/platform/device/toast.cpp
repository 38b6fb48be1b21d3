#include "platform/device/toast.h"

#include "platform/automation/state_dump.h"
#include "platform/core/log.h"
#include "platform/device/url_opener.h"

namespace qv {
namespace {

std::string& Last() {
  static std::string last;
  return last;
}

// Present in the dump from the start, not only after the first toast.
const bool kRegistered = (RegisterDeviceDumpSection(), true);

}  // namespace

void Toast::Show(const std::string& message) {
  RegisterDeviceDumpSection();
  Last() = message;
  log::Infof("Toast:Show => {}", message);
}

const std::string& Toast::last() { return Last(); }
void Toast::Clear() { Last().clear(); }

void RegisterDeviceDumpSection() {
  static bool done = false;
  if (done) return;
  done = true;
  AddDumpSection("device", [] {
    return nlohmann::ordered_json{{"lastToast", Toast::last()}, {"lastOpenedUrl", UrlOpener::lastOpened()}};
  });
}

}  // namespace qv
