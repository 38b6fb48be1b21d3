// "qvtool cipher": encrypts or decrypts standard input with the deployment's key and IV.
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/qvtool/commands.h"
#include "state/deployment_settings.h"
#include "state/string_cipher.h"

namespace qv::qvtool {
namespace {

struct CipherOptions {
  std::optional<std::string> key;
  std::optional<std::string> iv;
};

std::string ReadStandardInput() {
  std::ios::sync_with_stdio(false);
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// The key and IV to use: the options when given, else the deployment's. False (with a message)
// when an option has the wrong form.
bool ResolveKeyAndIV(const CipherOptions& opt, std::string& key, std::string& iv) {
  const auto settings = DeploymentSettings::Current();
  key = opt.key.value_or(settings->CipherKey);
  iv = opt.iv.value_or(settings->CipherIV);
  if (!DeploymentSettings::IsValidCipherKey(key)) {
    std::cerr << "qvtool cipher: the key must be 32 printable ASCII characters\n";
    return false;
  }
  if (!DeploymentSettings::IsValidCipherIV(iv)) {
    std::cerr << "qvtool cipher: the IV must be 16 upper-case hexadecimal digit characters\n";
    return false;
  }
  return true;
}

int Encrypt(const CipherOptions& opt) {
  std::string key, iv;
  if (!ResolveKeyAndIV(opt, key, iv)) return 1;
  const CipherResult r = StringCipher::EncryptString(ReadStandardInput(), StringCipher::BytesOf(key),
                                                     StringCipher::BytesOf(iv));
  if (!r) {
    std::cerr << "qvtool cipher encrypt: " << CipherErrorText(r.error()) << "\n";
    return 1;
  }
  std::cout << r.value() << "\n";
  return 0;
}

int Decrypt(const CipherOptions& opt) {
  std::string key, iv;
  if (!ResolveKeyAndIV(opt, key, iv)) return 1;
  // Line breaks and blanks around the Base64 text come from shells and files, not from the cipher.
  std::string input = ReadStandardInput();
  const size_t first = input.find_first_not_of(" \t\r\n");
  const size_t last = input.find_last_not_of(" \t\r\n");
  input = first == std::string::npos ? std::string() : input.substr(first, last - first + 1);
  const CipherResult r = StringCipher::DecryptString(input, StringCipher::BytesOf(key), StringCipher::BytesOf(iv));
  if (!r) {
    std::cerr << "qvtool cipher decrypt: " << CipherErrorText(r.error()) << "\n";
    return 1;
  }
  std::cout << r.value();
  std::cout.flush();
  return 0;
}

}  // namespace

void RegisterCipherCommands(CLI::App& app) {
  auto opt = std::make_shared<CipherOptions>();
  CLI::App* cipher = app.add_subcommand("cipher", "Encrypt or decrypt standard input with the game's cipher");
  cipher->require_subcommand(1);
  auto addKeyOptions = [opt](CLI::App* cmd) {
    cmd->add_option("--key", opt->key, "32-character key instead of the deployment's");
    cmd->add_option("--iv", opt->iv, "16-character IV instead of the deployment's");
  };
  CLI::App* encrypt = cipher->add_subcommand("encrypt", "Plain text in, Base64 cipher text out");
  CLI::App* decrypt = cipher->add_subcommand("decrypt", "Base64 cipher text in, plain text out");
  addKeyOptions(encrypt);
  addKeyOptions(decrypt);
  // A runtime error carries the exit code out of the parser without a message of its own.
  encrypt->callback([opt] {
    if (const int rc = Encrypt(*opt); rc != 0) throw CLI::RuntimeError(rc);
  });
  decrypt->callback([opt] {
    if (const int rc = Decrypt(*opt); rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace qv::qvtool
