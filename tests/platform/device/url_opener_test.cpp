/*
 * Checks which addresses may be handed to the desktop's opener and how they get there. Open first
 * applies the same test as IsAllowed, then the mode decides whether the address is just logged or
 * a launcher program is started. Mode and launcher are static, so a test that changes the launcher
 * sets it back to xdg-open for the next one.
 */
#include "platform/device/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(UrlOpener, AcceptsOnlyWebAndMailAddresses) {
  // The refused rows cover other schemes, a missing host, missing slashes, a space, a line break,
  // something that looks like an option, an empty mail address and a bare host name.
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://quorvel.example/privacy", true},
      {"HTTP://quorvel.example", true},
      {"mailto:support@quorvel.example?subject=Feedback%20-%20Q&body=%0A%0AModel%3A%20X", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://quorvel.example/x", false},
      {"https://", false},
      {"https:quorvel.example", false},
      {"https://a b.example/", false},
      {"https://quorvel.example/\n--help", false},
      {"--help", false},
      {"mailto:", false},
      {"", false},
      {"quorvel.example", false},
  };
  // In this mode an accepted address starts no browser, and the result of Open depends on the
  // filter alone.
  UrlOpener::SetMode(UrlOpener::Mode::LogOnly);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UrlOpener::IsAllowed(c.address), c.allowed);
    EXPECT_EQ(UrlOpener::Open(c.address), c.allowed);
  }
  EXPECT_TRUE(log::RecentContains("UrlOpener:Open => refused"));
}

TEST(UrlOpener, HeadlessOnlyLogs) {
  UrlOpener::SetMode(UrlOpener::Mode::Auto);  // no engine: counts as headless
  // Starting this launcher would fail and make Open return false, so the true below shows that no
  // start was tried.
  UrlOpener::SetLauncher("/nonexistent/launcher");
  EXPECT_TRUE(UrlOpener::Open("https://quorvel.example/terms"));
  EXPECT_EQ(UrlOpener::lastOpened(), "https://quorvel.example/terms");
  EXPECT_TRUE(log::RecentContains("(headless: not launched)"));
  UrlOpener::SetLauncher("xdg-open");
}

// A stand-in handler records how many arguments it got and the first one, byte for byte.
TEST(UrlOpener, HandlerGetsTheAddressAsOneArgumentWithoutAShell) {
  std::string tmpl = (fs::temp_directory_path() / "qv-open-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const fs::path out = dir / "args.txt";
  const fs::path marker = dir / "injected";
  const fs::path launcher = dir / "fake-open";
  // The script writes the argument count on the first line and the first argument on the second.
  // The stream closes at the end of the statement, before the file is made executable and run.
  std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" << out.string() << "'\n";
  chmod(launcher.c_str(), 0755);

  UrlOpener::SetMode(UrlOpener::Mode::Launch);
  UrlOpener::SetLauncher(launcher.string());
  // A shell would split this at the semicolon and run touch, creating the marker file. ${IFS}
  // takes the place of a space, which the address filter would refuse.
  const std::string address = "https://quorvel.example/?a=1;touch${IFS}" + marker.string() + "&b=$(id)`id`|x";
  ASSERT_TRUE(UrlOpener::Open(address));
  // The handler is a separate process, so its output file is complete only after this wait.
  UrlOpener::WaitForLaunched();

  std::ifstream in(out);
  const std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "1\n" + address);
  EXPECT_FALSE(fs::exists(marker));

  // A handler that cannot be started is an error line, not a crash.
  UrlOpener::SetLauncher((dir / "missing").string());
  EXPECT_FALSE(UrlOpener::Open("https://quorvel.example/"));
  UrlOpener::SetLauncher("xdg-open");
  UrlOpener::SetMode(UrlOpener::Mode::Auto);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qv
