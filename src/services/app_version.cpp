/*
 * Reads dotted version texts into whole numbers and orders them part by part. IsNewer relies on
 * Compare, which parses both sides; a text that cannot be read leaves Compare without an answer
 * and makes IsNewer false.
 */
#include "services/app_version.h"

namespace qv {

std::optional<std::vector<long>> AppVersion::Parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::vector<long> parts;
  long value = 0;
  int digits = 0;
  // The index runs one past the end so that the last part is closed by the same branch as a dot;
  // "1." therefore fails, its second part having no digits.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0) return std::nullopt;
      parts.push_back(value);
      value = 0;
      digits = 0;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9' || ++digits > 9) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return parts;
}

std::optional<int> AppVersion::Compare(std::string_view a, std::string_view b) {
  const auto pa = Parse(a);
  const auto pb = Parse(b);
  if (!pa || !pb) return std::nullopt;
  const size_t n = std::max(pa->size(), pb->size());
  for (size_t i = 0; i < n; ++i) {
    const long x = i < pa->size() ? (*pa)[i] : 0;
    const long y = i < pb->size() ? (*pb)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool AppVersion::IsNewer(std::string_view server, std::string_view installed) {
  const auto c = Compare(server, installed);
  return c && *c > 0;
}

}  // namespace qv
