// The one symmetric cipher of stored records and server messages: AES-256-CBC, PKCS#7, Base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

enum class CipherError {
  None,
  BadKey,      // the key is not 32 bytes
  BadIV,       // the IV is not 16 bytes
  BadBase64,   // the input is not standard Base64 on one line
  BadLength,   // the decoded bytes are not whole 16-byte blocks
  BadPadding,  // wrong key or IV, or a damaged text
  Internal,    // the cipher library itself failed
};

std::string_view CipherErrorText(CipherError error);

// Either the whole text or an error; never a partial text.
class CipherResult {
 public:
  static CipherResult Ok(std::string text) { return CipherResult(std::move(text), CipherError::None); }
  static CipherResult Fail(CipherError error) { return CipherResult({}, error); }

  bool ok() const { return error_ == CipherError::None; }
  explicit operator bool() const { return ok(); }
  // The text; empty when the call failed.
  const std::string& value() const { return text_; }
  CipherError error() const { return error_; }

 private:
  CipherResult(std::string text, CipherError error) : text_(std::move(text)), error_(error) {}
  std::string text_;
  CipherError error_;
};

class StringCipher {
 public:
  // With the deployment's key and IV. Characters outside 7-bit ASCII become "?" before
  // encryption (one per character); bytes above 127 become "?" after decryption.
  static CipherResult EncryptString(std::string_view plainText);
  static CipherResult DecryptString(std::string_view base64Text);

  // The same with explicit key (32 bytes) and IV (16 bytes). Each call uses its own cipher
  // context, so both may run on any thread.
  static CipherResult EncryptString(std::string_view plainText, std::span<const uint8_t> key,
                                    std::span<const uint8_t> iv);
  static CipherResult DecryptString(std::string_view base64Text, std::span<const uint8_t> key,
                                    std::span<const uint8_t> iv);

  // The bytes of a key or IV text: each character is one byte (the IV is not hex-decoded).
  static std::span<const uint8_t> BytesOf(std::string_view text);

  // Helpers shared with the tools
  static std::string ToAscii(std::string_view utf8Text);
  static std::string Base64Encode(std::span<const uint8_t> bytes);
  // Strict standard Base64 with "=" padding; false for anything else (blanks, line breaks included).
  static bool Base64Decode(std::string_view text, std::string& out);
};

}  // namespace qv
