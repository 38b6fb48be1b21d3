// Short ids have a generator of their own, seeded once: a seeded game run must still give every
// install its own player id.
#include "state/short_id.h"

#include <cstdint>
#include <mutex>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace qv {
namespace {

constexpr std::string_view kLower = "abcdefghjklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNPQRSTUVWXY";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSpecial = "_-";

std::mutex& DrawLock() {
  static std::mutex m;
  return m;
}

std::mt19937_64& Generator() {
  static std::mt19937_64 gen{(uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
  return gen;
}

// Called with DrawLock held.
size_t Draw(size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(Generator()); }

}  // namespace

std::optional<std::string> ShortId::MakeShortId(bool useDigits, bool useSpecialCharacters,
                                                std::optional<int> length) {
  std::lock_guard<std::mutex> lock(DrawLock());
  const int n = length ? *length : static_cast<int>(Draw(kMinLength, 13));
  if (n < kMinLength) {
    log::Error(fmt::format("The specified length of {0} is less than the lower limit of {1} to avoid conflicts.", n,
                           kMinLength));
    return std::nullopt;
  }
  std::string pool(kLower);
  pool += kUpper;
  if (useDigits) pool += kDigits;
  if (useSpecialCharacters) pool += kSpecial;
  std::string id;
  id.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) id += pool[Draw(0, pool.size() - 1)];
  return id;
}

}  // namespace qv
