// qvtool cipher encrypt/decrypt, run as the built program: standard input to standard output.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "state/deployment_settings.h"
#include "state/string_cipher.h"
#include "support/tool_run.h"

namespace qv {
namespace {

class QvtoolCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / fmt::format("qv_qvtool_cipher_{}", getpid());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs qvtool with `args`, `input` on standard input; `env` is put before the command.
  ToolRun Qvtool(const std::string& args, const std::string& input, const std::string& env = "") {
    return RunTool(QV_QVTOOL_BIN, args, input, dir, env);
  }
  std::filesystem::path dir;
};

const std::string kJson = R"({"player_id":"QV-abc","coins":1234,"name":"Gu\u00e9st"})";
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIV = "00112233AABBCCDD";

TEST_F(QvtoolCipherTest, EncryptAndDecryptWithTheDeploymentKey) {
  const ToolRun e = Qvtool("cipher encrypt", kJson);
  ASSERT_EQ(e.exitCode, 0) << e.err;
  EXPECT_EQ(e.out, StringCipher::EncryptString(kJson).value() + "\n");

  const ToolRun d = Qvtool("cipher decrypt", e.out);  // the trailing line break is tolerated
  ASSERT_EQ(d.exitCode, 0) << d.err;
  EXPECT_EQ(d.out, kJson);
}

TEST_F(QvtoolCipherTest, KeyAndIVOptionsAndEnvironment) {
  const std::string opts = fmt::format("--key '{}' --iv {}", kKey, kIV);
  const ToolRun e = Qvtool("cipher encrypt " + opts, kJson);
  ASSERT_EQ(e.exitCode, 0) << e.err;
  EXPECT_EQ(e.out, StringCipher::EncryptString(kJson, StringCipher::BytesOf(kKey), StringCipher::BytesOf(kIV)).value() +
                       "\n");
  EXPECT_EQ(Qvtool("cipher decrypt " + opts, e.out).out, kJson);

  // The same key and IV from the environment.
  const ToolRun viaEnv = Qvtool("cipher decrypt", e.out, fmt::format("QV_CIPHER_KEY='{}' QV_CIPHER_IV={}", kKey, kIV));
  EXPECT_EQ(viaEnv.exitCode, 0) << viaEnv.err;
  EXPECT_EQ(viaEnv.out, kJson);
}

TEST_F(QvtoolCipherTest, FailuresGoToStandardErrorWithExitCodeOne) {
  const std::string foreign =
      StringCipher::EncryptString(kJson, StringCipher::BytesOf(kKey), StringCipher::BytesOf(kIV)).value();
  const struct {
    std::string args, input;
  } cases[] = {
      {"cipher decrypt", foreign},           // another key
      {"cipher decrypt", "not base64 at all"},
      {"cipher decrypt", "QUJD"},            // three bytes: no whole block
      {"cipher encrypt --key short", kJson},  // key of the wrong form
      {"cipher decrypt --iv 0011223344556677aa", foreign},
  };
  for (const auto& c : cases) {
    const ToolRun r = Qvtool(c.args, c.input);
    EXPECT_EQ(r.exitCode, 1) << c.args << " < " << c.input;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find("qvtool cipher"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(DeploymentSettings::Current()->CipherKey), std::string::npos);
  }
}

}  // namespace
}  // namespace qv
