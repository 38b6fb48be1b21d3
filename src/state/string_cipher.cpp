// StringCipher on OpenSSL's EVP interface; a fresh context per call, freed on every path.
#include "state/string_cipher.h"

#include <memory>

#include <openssl/evp.h>

#include "platform/text/utf8.h"
#include "state/deployment_settings.h"

namespace qv {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kBlockSize = 16;

struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Built at compile time: each Base64 character maps to its 6-bit value, every other byte to -1.
// "=" is also -1, so the decoder must handle padding before it looks a character up.
struct Base64Table {
  int8_t value[256];
  constexpr Base64Table() : value{} {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = 'A'; c <= 'Z'; ++c) value[c] = static_cast<int8_t>(c - 'A');
    for (int c = 'a'; c <= 'z'; ++c) value[c] = static_cast<int8_t>(c - 'a' + 26);
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<int8_t>(c - '0' + 52);
    value[static_cast<int>('+')] = 62;
    value[static_cast<int>('/')] = 63;
  }
};
constexpr Base64Table kBase64;

// The cast keeps bytes from 0x80 up from becoming a negative index where char is signed.
int Base64Value(char c) { return kBase64.value[static_cast<unsigned char>(c)]; }

// Runs one whole encryption or decryption; false on any library failure (a bad padding included).
bool Run(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> in,
         std::string& out) {
  Context ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // OpenSSL gets bare pointers here and reads 32 key bytes and 16 IV bytes, so callers must check
  // both sizes first.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return false;
  // Padding adds 1 to 16 bytes when encrypting, so one spare block is enough.
  std::string buffer(in.size() + kBlockSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(buffer.data());
  int written = 0;
  // Empty input skips the update; encrypting it still yields one full padding block from the final
  // call.
  if (!in.empty() &&
      EVP_CipherUpdate(ctx.get(), dst, &written, in.data(), static_cast<int>(in.size())) != 1)
    return false;
  int last = 0;
  // Writes the held-back last block behind the earlier output. When deciphering, the padding is
  // checked and removed here.
  if (EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1) return false;
  // Cuts the buffer to the real length: deciphering 32 bytes that hold 20 gives written 16 and
  // last 4.
  buffer.resize(static_cast<size_t>(written + last));
  // Assigned only on success, so a failed run leaves the caller's string as it was.
  out = std::move(buffer);
  return true;
}

}  // namespace

std::string_view CipherErrorText(CipherError error) {
  switch (error) {
    case CipherError::None: return "no error";
    case CipherError::BadKey: return "the key must be 32 bytes";
    case CipherError::BadIV: return "the IV must be 16 bytes";
    case CipherError::BadBase64: return "the text is not valid Base64";
    case CipherError::BadLength: return "the cipher text is not a whole number of blocks";
    case CipherError::BadPadding: return "the text cannot be deciphered with this key and IV";
    case CipherError::Internal: return "the cipher library failed";
  }
  return "unknown error";
}

// Only a view: the text must outlive the returned span.
std::span<const uint8_t> StringCipher::BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string StringCipher::ToAscii(std::string_view utf8Text) {
  std::string out;
  out.reserve(utf8Text.size());
  size_t i = 0;
  while (i < utf8Text.size()) {
    if (static_cast<unsigned char>(utf8Text[i]) < 0x80) {
      out += utf8Text[i++];
      continue;
    }
    // Moves i past the whole character, so a two-byte "é" gives a single "?" and the result can be
    // shorter than the input.
    utf8::Next(utf8Text, i);  // one character, however many bytes
    out += '?';
  }
  return out;
}

std::string StringCipher::Base64Encode(std::span<const uint8_t> bytes) {
  // One line, standard alphabet, "=" padding: what EVP_EncodeBlock writes (plus a final NUL).
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  // The count returned leaves out the final NUL, so 16 bytes need a 25-byte buffer and end as 24
  // characters.
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Empty text decodes to an empty result and true. After false, out may hold the quads decoded so
// far, so use it only on true.
bool StringCipher::Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool lastQuad = i + 4 == text.size();
    int pad = 0;
    uint32_t v = 0;
    // Four characters gather into 24 bits, and each "=" drops one output byte. "TWE=" has the
    // values 19, 22, 4 and one pad, which gives the two bytes "Ma".
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // Padding only at the end, only in the last two places, and nothing after it.
        if (!lastQuad || k < 2) return false;
        ++pad;
        // Shifts even for padding, so the earlier characters still land in the top bits.
        v <<= 6;
        continue;
      }
      if (pad > 0) return false;
      const int d = Base64Value(c);
      if (d < 0) return false;
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out += static_cast<char>((v >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return true;
}

CipherResult StringCipher::EncryptString(std::string_view plainText, std::span<const uint8_t> key,
                                         std::span<const uint8_t> iv) {
  if (key.size() != kKeySize) return CipherResult::Fail(CipherError::BadKey);
  if (iv.size() != kBlockSize) return CipherResult::Fail(CipherError::BadIV);
  const std::string ascii = ToAscii(plainText);
  std::string cipherBytes;
  // Key and IV sizes are already checked, so a failure here can only come from the library.
  if (!Run(true, key, iv, BytesOf(ascii), cipherBytes)) return CipherResult::Fail(CipherError::Internal);
  return CipherResult::Ok(Base64Encode(BytesOf(cipherBytes)));
}

CipherResult StringCipher::DecryptString(std::string_view base64Text, std::span<const uint8_t> key,
                                         std::span<const uint8_t> iv) {
  if (key.size() != kKeySize) return CipherResult::Fail(CipherError::BadKey);
  if (iv.size() != kBlockSize) return CipherResult::Fail(CipherError::BadIV);
  std::string cipherBytes;
  if (!Base64Decode(base64Text, cipherBytes)) return CipherResult::Fail(CipherError::BadBase64);
  // Encryption writes at least one block, so empty input is refused here although it is valid
  // Base64.
  if (cipherBytes.empty() || cipherBytes.size() % kBlockSize != 0) return CipherResult::Fail(CipherError::BadLength);
  std::string plain;
  // Every failure of the run is reported as BadPadding, a failed context allocation included.
  if (!Run(false, key, iv, BytesOf(cipherBytes), plain)) return CipherResult::Fail(CipherError::BadPadding);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return CipherResult::Ok(std::move(plain));
}

CipherResult StringCipher::EncryptString(std::string_view plainText) {
  // Held in a local until the call returns, because BytesOf gives only views of the key and IV.
  // Their lengths are checked by the explicit overload.
  const auto settings = DeploymentSettings::Current();
  return EncryptString(plainText, BytesOf(settings->CipherKey), BytesOf(settings->CipherIV));
}

CipherResult StringCipher::DecryptString(std::string_view base64Text) {
  const auto settings = DeploymentSettings::Current();
  return DecryptString(base64Text, BytesOf(settings->CipherKey), BytesOf(settings->CipherIV));
}

}  // namespace qv
