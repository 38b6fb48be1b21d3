/*
 * Checks how deployment settings are layered: built-in values at the bottom, a JSON file over
 * them, environment variables on top. Each value is judged by itself, so a badly formed one falls
 * back to the layer below while its neighbours are still taken. The log is part of the contract:
 * it must tell of a fallback without quoting keys or IVs. Log, environment and current settings
 * are shared by the whole process, so the fixture clears the log before each test and restores the
 * other two afterwards.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "state/deployment_settings.h"

namespace qv {
namespace {

// QV_TEST_DATA_DIR has to be defined by the build as a string literal, since it is joined to the
// text beside it at compile time.
const std::string kData = QV_TEST_DATA_DIR "/utilities/";
const std::string kShipped = QV_TEST_DATA_DIR "/../../config/deployment.json";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { log::ClearRecent(); }
  void TearDown() override {
    unsetenv("QV_CIPHER_KEY");
    unsetenv("QV_CIPHER_IV");
    unsetenv("QV_SUPPORT_EMAIL");
    unsetenv("QV_DEPLOYMENT_FILE");
    // Must follow the unsets: reloading earlier would read the test's variables again and leave
    // their values in Current() for the next test.
    DeploymentSettings::Reload();
  }
  static bool LogMentions(const std::string& secret) { return log::RecentContains(secret); }
};

TEST_F(SettingsTest, ShippedFileIsBuiltInAndWellFormed) {
  const DeploymentSettings& b = DeploymentSettings::BuiltIn();
  EXPECT_TRUE(DeploymentSettings::IsValidCipherKey(b.CipherKey));
  EXPECT_TRUE(DeploymentSettings::IsValidCipherIV(b.CipherIV));
  EXPECT_EQ(b.ConfigUrlProd, b.ConfigUrlProdAlternate);
  // Only the end of the address is fixed here, so the host can change without touching the test.
  for (const std::string* url : {&b.ConfigUrlProd, &b.ConfigUrlQA})
    EXPECT_TRUE(url->ends_with("/Quorvel/Assets/config.json")) << *url;
  EXPECT_TRUE(b.PrivacyPolicyUrl.ends_with("/privacy-policy/"));
  EXPECT_TRUE(b.TermsOfServicesUrl.ends_with("/terms-and-conditions/"));
  EXPECT_FALSE(b.SupportEmail.empty());
  EXPECT_FALSE(b.SocialPageUrl.empty());
  EXPECT_FALSE(b.PlayStoreLink.empty());

  // Ties the shipped file to the built-in values: a well-formed key, IV or store link that differs
  // between the two fails below.
  const DeploymentSettings loaded = DeploymentSettings::Load(kShipped);
  EXPECT_EQ(loaded.CipherKey, b.CipherKey);
  EXPECT_EQ(loaded.CipherIV, b.CipherIV);
  EXPECT_EQ(loaded.PlayStoreLink, b.PlayStoreLink);
  // The copy beside the build is the one a run reads by default.
  EXPECT_EQ(DeploymentSettings::Load().CipherKey, b.CipherKey);
}

TEST_F(SettingsTest, FileValuesReplaceBuiltIn) {
  const DeploymentSettings s = DeploymentSettings::Load(kData + "custom_deployment.json");
  EXPECT_EQ(s.CipherKey, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(s.CipherIV, "00112233AABBCCDD");
  EXPECT_EQ(s.ConfigUrlQA, "https://qa.example.org/Quorvel/Assets/config.json");
  EXPECT_EQ(s.SupportEmail, "help@example.org");
  EXPECT_EQ(s.SocialPageUrl, "https://social.example.org/");
  // Accepted values must stay out of the log too, not just refused ones.
  EXPECT_FALSE(LogMentions(s.CipherKey));
  EXPECT_FALSE(LogMentions(s.CipherIV));
}

TEST_F(SettingsTest, MissingOrMalformedFileFallsBackWithLogLine) {
  const DeploymentSettings& b = DeploymentSettings::BuiltIn();
  const DeploymentSettings malformed = DeploymentSettings::Load(kData + "malformed_deployment.json");
  EXPECT_TRUE(log::RecentContains("is not a JSON object"));
  EXPECT_EQ(malformed.CipherKey, b.CipherKey);
  EXPECT_EQ(malformed.CipherIV, b.CipherIV);

  // The log still holds the line about the malformed file, so this case looks for different words.
  // The last check of the test then covers both loads.
  const DeploymentSettings missing = DeploymentSettings::Load(kData + "no_such_file.json");
  EXPECT_TRUE(log::RecentContains("not found"));
  EXPECT_EQ(missing.SupportEmail, b.SupportEmail);
  EXPECT_FALSE(LogMentions(b.CipherKey));
}

TEST_F(SettingsTest, ValuesOfWrongFormKeepBuiltIn) {
  const DeploymentSettings& b = DeploymentSettings::BuiltIn();
  const DeploymentSettings s = DeploymentSettings::Load(kData + "bad_forms_deployment.json");
  EXPECT_EQ(s.CipherKey, b.CipherKey);
  EXPECT_EQ(s.CipherIV, b.CipherIV);
  EXPECT_EQ(s.ConfigUrlProd, b.ConfigUrlProd);
  EXPECT_EQ(s.ConfigUrlQA, b.ConfigUrlQA);
  EXPECT_EQ(s.SupportEmail, b.SupportEmail);
  // One good value among the bad ones shows that the file is not rejected as a whole.
  EXPECT_EQ(s.PrivacyPolicyUrl, "https://example.org/privacy-policy/");
  EXPECT_TRUE(log::RecentContains("cipher_key in"));
  EXPECT_TRUE(log::RecentContains("cipher_iv in"));
  // The text looked for has 31 characters, one short of a key; a refused key must not be quoted in
  // the log either.
  EXPECT_FALSE(LogMentions("short-key-of-31-characters-only"));
}

TEST_F(SettingsTest, EnvironmentOverridesWhenWellFormed) {
  setenv("QV_CIPHER_KEY", "ZYXWVUTSRQPONMLKJIHGFEDCBA!@#$%^", 1);
  setenv("QV_CIPHER_IV", "not-hex", 1);
  setenv("QV_SUPPORT_EMAIL", "ops@example.org", 1);
  const DeploymentSettings s = DeploymentSettings::Load(kData + "custom_deployment.json");
  EXPECT_EQ(s.CipherKey, "ZYXWVUTSRQPONMLKJIHGFEDCBA!@#$%^");
  // The refused variable falls back to the file's IV, not to the built-in one: fallback goes down
  // one layer at a time.
  EXPECT_EQ(s.CipherIV, "00112233AABBCCDD");
  EXPECT_EQ(s.SupportEmail, "ops@example.org");
  EXPECT_TRUE(log::RecentContains("QV_CIPHER_IV has the wrong form"));
  // Looks for the letters alone, so a log line that quotes just that part of the key is caught as
  // well.
  EXPECT_FALSE(LogMentions("ZYXWVUTSRQPONMLKJIHGFEDCBA"));
  EXPECT_FALSE(LogMentions("not-hex"));

  // The process-wide settings follow the environment on reload.
  setenv("QV_DEPLOYMENT_FILE", (kData + "custom_deployment.json").c_str(), 1);
  DeploymentSettings::Reload();
  // The key shows that its variable still wins over the file, and the address below shows that
  // QV_DEPLOYMENT_FILE chose that file.
  EXPECT_EQ(DeploymentSettings::Current()->CipherKey, "ZYXWVUTSRQPONMLKJIHGFEDCBA!@#$%^");
  EXPECT_EQ(DeploymentSettings::Current()->ConfigUrlProd, "https://a.example.org/Quorvel/Assets/config.json");
}

TEST(SettingsForms, KeyAndIV) {
  // The rows pin both forms: a key has 32 characters and no blank, an IV has exactly 16 upper-case
  // hex digits. The lengths differ, so no text can pass as both.
  struct Case {
    const char* text;
    bool key, iv;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", true, false},
      {"0123456789abcdef0123456789abcde", false, false},    // 31
      {"0123456789abcdef0123456789abcdef0", false, false},  // 33
      {"0123456789abcdef 123456789abcdef", false, false},   // blank
      {"0123456789ABCDEF", false, true},
      {"0123456789abcdef", false, false},  // lower-case hex
      {"0123456789ABCDEG", false, false},
      {"0123456789ABCDE", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeploymentSettings::IsValidCipherKey(c.text), c.key) << c.text;
    EXPECT_EQ(DeploymentSettings::IsValidCipherIV(c.text), c.iv) << c.text;
  }
}

}  // namespace
}  // namespace qv
