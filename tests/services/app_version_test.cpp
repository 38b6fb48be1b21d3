// Versions compare part by part as whole numbers; unreadable versions never offer an update.
#include <gtest/gtest.h>

#include "services/app_version.h"

namespace qv {
namespace {

TEST(AppVersionTest, ComparesPartByPart) {
  struct Case {
    const char* server;
    const char* installed;
    bool newer;
  } cases[] = {
      {"1.2", "1.1", true},     {"1.1", "1.1", false},   {"1.10", "1.9", true},  {"1.9", "1.10", false},
      {"1.2.1", "1.2", true},   {"1.2.0", "1.2", false}, {"2", "1.99.9", true},  {"0.1.0", "0.1", false},
      {" 1.3 ", "1.2", true},   {"1.2", "0.1.0", true},
      // Unreadable on either side: no update.
      {"", "1.0", false},       {"abc", "1.0", false},   {"1.2", "", false},     {"1..2", "1.0", false},
      {"1.2a", "1.0", false},   {"-1", "0", false},      {"1.2", "1.x", false},  {"99999999999", "1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AppVersion::IsNewer(c.server, c.installed), c.newer) << c.server << " vs " << c.installed;
}

}  // namespace
}  // namespace qv
