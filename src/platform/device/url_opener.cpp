/*
 * Checks an address against a short list of schemes, then logs it or starts the launcher program
 * with it. Open first reaps finished children, records the address once it is accepted, and then
 * lets the mode decide between launching and logging. Mode, launcher, last address and child pids
 * sit in one shared State.
 */
#include "platform/device/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/toast.h"

extern char** environ;

namespace qv {
namespace {

struct State {
  UrlOpener::Mode mode = UrlOpener::Mode::Auto;
  std::string launcher = "xdg-open";
  std::string last;
  std::vector<pid_t> children;
};

State& S() {
  static State s;
  return s;
}

// Reaps handlers that have finished, so none is left as a zombie.
void ReapFinished() {
  auto& kids = S().children;
  // waitpid returns 0 while the child still runs, which keeps it listed. Its pid (just reaped) or
  // -1 (no longer ours to wait for) removes it.
  std::erase_if(kids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool Launch(const std::string& address) {
  const std::string& program = S().launcher;
  // The argument list must end with a null pointer; the strings it points to stay alive through
  // the spawn call.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    log::Errorf("UrlOpener:Open => cannot run {}: {}", program, std::strerror(rc));
    return false;
  }
  S().children.push_back(pid);
  return true;
}

}  // namespace

bool UrlOpener::IsAllowed(const std::string& address) {
  if (address.empty() || address.size() > 8192) return false;
  // No blanks or control characters: a well-formed address carries them escaped.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  const auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = address.substr(0, colon);
  // Schemes ignore case, so "HTTPS" is accepted like "https".
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.rfind("//", 0) != 0) return false;
    // For "//host/a" the search from 2 stops at 6, and 6 - 2 gives the 4 characters of "host".
    // With no delimiter, the huge count makes substr take the rest.
    const std::string host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    return !host.empty() && host[0] != '@';
  }
  if (scheme == "mailto") return !rest.empty();
  return false;
}

bool UrlOpener::Open(const std::string& address) {
  RegisterDeviceDumpSection();
  ReapFinished();
  if (!IsAllowed(address)) {
    log::Errorf("UrlOpener:Open => refused '{}': only http, https and mailto addresses are opened", address);
    return false;
  }
  // Recorded before the launch, so lastOpened returns the address even if the launcher cannot be
  // started.
  S().last = address;
  Mode mode = S().mode;
  if (mode == Mode::Auto) {
    Engine* engine = Engine::Current();
    // Having no engine counts as headless.
    mode = engine && !engine->config().headless ? Mode::Launch : Mode::LogOnly;
  }
  if (mode == Mode::LogOnly) {
    log::Infof("UrlOpener:Open => {} (headless: not launched)", address);
    return true;
  }
  log::Infof("UrlOpener:Open => {}", address);
  return Launch(address);
}

void UrlOpener::SetMode(Mode mode) { S().mode = mode; }
void UrlOpener::SetLauncher(std::string program) { S().launcher = std::move(program); }
const std::string& UrlOpener::lastOpened() { return S().last; }

void UrlOpener::WaitForLaunched() {
  for (pid_t pid : S().children) {
    // A signal such as those caught by StopSignal can interrupt the wait, which is then repeated;
    // other errors end the wait for this child.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  S().children.clear();
}

}  // namespace qv
