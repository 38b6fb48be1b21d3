/*
 * Checks the device readers against a fake file tree in a temporary folder, and once against the
 * real machine. The fixture points both the system root and the data folder into that tree, and a
 * test writes the files it needs before it reads a value. The device id is cached, so a test that
 * changes the files must set the root again before the next read can see them. Root, safe area and
 * app version belong to the process, not to a test, which is why they are put back afterwards.
 */
#include "platform/device/device_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/automation/state_dump.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine.h"
#include "platform/device/toast.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fake system tree, so the readers are checked against known contents.
class DeviceInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside the buffer it is given, so the template must be a mutable
    // string and root_ can be taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "qv-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    AppPaths::SetDataDir(root_ / "data");
    DeviceInfo::SetSystemRootForTests(root_);
  }
  void TearDown() override {
    DeviceInfo::SetSystemRootForTests({});
    DeviceInfo::SetSafeArea(std::nullopt);
    // With an error code remove_all reports a failure instead of throwing, so a leftover file
    // cannot abort the run during cleanup.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& absolute, const std::string& text) {
    // The leading slash has to go: joining a path with an absolute one discards the left side, and
    // the text would then land in the real system file instead of under root_.
    const fs::path p = root_ / absolute.substr(1);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path root_;
};

TEST_F(DeviceInfoTest, ReadsMemoryOsAndModelFromTheSystemFiles) {
  // MemFree comes first, so the reader has to look for the key and not take the first number.
  // 16318480 kB / 1024 = 15936.02, reported as 15936.
  Write("/proc/meminfo", "MemFree:  1000 kB\nMemTotal:       16318480 kB\n");
  // Covers a comment line, double quotes, single quotes and a value without quotes.
  Write("/etc/os-release", "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nID=debian\n");
  Write("/sys/devices/virtual/dmi/id/sys_vendor", "LENOVO\n");
  Write("/sys/devices/virtual/dmi/id/product_name", "ThinkPad X1\n");
  EXPECT_EQ(DeviceInfo::MemorySizeMb(), 15936);
  EXPECT_EQ(DeviceInfo::SystemName(), "Debian GNU/Linux");
  EXPECT_EQ(DeviceInfo::OSVersion(), "12");
  EXPECT_EQ(DeviceInfo::DeviceModel(), "LENOVO ThinkPad X1");
}

TEST_F(DeviceInfoTest, MissingFilesFallBackSafely) {
  // Nothing under the fake root: uname still answers; memory is 0, not a crash.
  EXPECT_EQ(DeviceInfo::MemorySizeMb(), 0);
  EXPECT_FALSE(DeviceInfo::SystemName().empty());
  EXPECT_FALSE(DeviceInfo::OSVersion().empty());
  EXPECT_FALSE(DeviceInfo::DeviceModel().empty());
  Write("/proc/meminfo", "garbage\nMemTotal: lots\n");
  EXPECT_EQ(DeviceInfo::MemorySizeMb(), 0);
}

TEST_F(DeviceInfoTest, DeviceIdIsStableAndNeverTheRawMachineId) {
  const std::string machineId = "0123456789abcdef0123456789abcdef";
  Write("/etc/machine-id", machineId + "\n");
  const std::string id = DeviceInfo::UniqueDeviceId();
  EXPECT_EQ(DeviceInfo::DeviceIdSource(), "machine-id");
  // The raw id also has 32 characters, so the length alone would not show that it was changed.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_NE(id, machineId);
  DeviceInfo::SetSystemRootForTests(root_);  // forget the cached id
  EXPECT_EQ(DeviceInfo::UniqueDeviceId(), id);

  // No usable machine id: a generated id, kept in the native-id store across runs.
  Write("/etc/machine-id", "not-an-id\n");
  DeviceInfo::SetSystemRootForTests(root_);
  const std::string generated = DeviceInfo::UniqueDeviceId();
  EXPECT_EQ(DeviceInfo::DeviceIdSource(), "generated");
  EXPECT_EQ(generated.size(), 32u);
  DeviceInfo::SetSystemRootForTests(root_);
  // The machine id file is still unusable here and the cache is gone, so an equal id can only have
  // been read back from the data folder.
  EXPECT_EQ(DeviceInfo::UniqueDeviceId(), generated);
}

TEST_F(DeviceInfoTest, ScreenSafeAreaPlatformAndVersion) {
  Engine engine(EngineConfig{.screenWidth = 1080, .screenHeight = 1920});
  EXPECT_EQ(DeviceInfo::ScreenWidth(), 1080);
  EXPECT_EQ(DeviceInfo::ScreenHeight(), 1920);
  // Until a safe area is set, it is the whole screen. The one set next leaves 80 pixels free at
  // both ends: 80 + 1760 = 1840 of 1920.
  EXPECT_EQ(DeviceInfo::SafeArea(), (Rect{0, 0, 1080, 1920}));
  DeviceInfo::SetSafeArea(Rect{0, 80, 1080, 1760});
  EXPECT_EQ(DeviceInfo::SafeArea(), (Rect{0, 80, 1080, 1760}));
  EXPECT_EQ(DeviceInfo::Platform(), PlatformKind::LinuxDesktop);
  EXPECT_STREQ(DeviceInfo::PlatformName(DeviceInfo::Platform()), "Linux");
  EXPECT_EQ(DeviceInfo::AppVersion(), QV_VERSION);
  DeviceInfo::SetAppVersion("1.2", "42");
  EXPECT_EQ(DeviceInfo::AppVersion(), "1.2");
  EXPECT_EQ(DeviceInfo::BuildNumber(), "42");
  // Later tests in this process would otherwise read 1.2 where they expect the built-in version.
  DeviceInfo::SetAppVersion(QV_VERSION, "1");
}

TEST_F(DeviceInfoTest, ToastIsLoggedAndKeptForTheDump) {
  Engine engine;
  Toast::Show("Reward collected");
  EXPECT_EQ(Toast::last(), "Reward collected");
  EXPECT_EQ(StateDump::Build(engine)["device"]["lastToast"], "Reward collected");
  Toast::Clear();
}

TEST(DeviceInfoRealSystem, ReadsThisMachine) {
  // A machine without a machine id keeps a generated one: never in the real data folder.
  std::string tmpl = (fs::temp_directory_path() / "qv-device-real-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  AppPaths::SetDataDir(tmpl);
  EXPECT_GT(DeviceInfo::MemorySizeMb(), 0);
  EXPECT_FALSE(DeviceInfo::SystemName().empty());
  EXPECT_FALSE(DeviceInfo::UniqueDeviceId().empty());
  fs::remove_all(tmpl);
}

}  // namespace
}  // namespace qv
