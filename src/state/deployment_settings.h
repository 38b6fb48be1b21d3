// Settings of one deployment: cipher key and IV, configuration addresses, support and legal links.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Read from the build's settings file (config/deployment.json, copied beside the build); each
// value can be replaced by an environment variable. The cipher key and IV are never logged.
struct DeploymentSettings {
  std::string CipherKey;               // 32 printable ASCII characters, one byte each
  std::string CipherIV;                // 16 upper-case hexadecimal digit characters, one byte each
  std::string ConfigUrlProd;           // remote configuration, production
  std::string ConfigUrlProdAlternate;  // same value as production; kept for the fallback
  std::string ConfigUrlQA;             // remote configuration, test builds
  std::string SupportEmail;
  std::string PrivacyPolicyUrl;
  std::string TermsOfServicesUrl;
  std::string SocialPageUrl;  // the social network's page address; the page id is appended
  std::string PlayStoreLink;  // the store's details address; the package id is appended
  std::string ServerBaseUrlProd;   // game server of the built-in configuration, production; ends with "/"
  std::string ServerBaseUrlQA;     // the same for test builds
  std::string GamesLeaderboardId;  // the games service's leaderboard of total stars (16 characters)

  // Access
  // The settings of this process, loaded on first use (thread-safe).
  static std::shared_ptr<const DeploymentSettings> Current();
  // Loads again from the file and the environment (tests, tools after changing the environment).
  static void Reload();
  // Replaces the current settings (tests).
  static void Set(DeploymentSettings settings);

  // Loading
  // The settings built into the program: the settings file as shipped.
  static const DeploymentSettings& BuiltIn();
  // The file at `path` (or the build's file when none), then the environment. A missing or
  // malformed file, or a value of the wrong form, falls back to the built-in value with a log line.
  static DeploymentSettings Load(const std::optional<std::filesystem::path>& path = std::nullopt);
  // Where the build's settings file is looked for: $QV_DEPLOYMENT_FILE, else beside the build.
  static std::filesystem::path DefaultFile();

  // Forms
  static bool IsValidCipherKey(std::string_view key);
  static bool IsValidCipherIV(std::string_view iv);
  // An https address, or plain http to a loopback host (local play and tests); no blanks, no
  // user part, a host present.
  static bool IsSecureOrLoopbackUrl(std::string_view url);
  static bool IsLoopbackHost(std::string_view host);
};

}  // namespace qv
