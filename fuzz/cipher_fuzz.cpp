// Cipher text from outside (a stored value, a server answer): deciphering never crashes and never
// gives more than ASCII; enciphering any text deciphers back to its ASCII form; Base64 round-trips.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "state/string_cipher.h"

using qv::StringCipher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const std::string_view text = in.Rest();
  switch (mode % 4) {
    case 0: {  // a cipher text as the store or the server hands it over
      const qv::CipherResult r = StringCipher::DecryptString(text);
      qv::fuzz::Check(r.ok() || r.value().empty(), "a failed decryption returned text");
      for (char c : r.value()) qv::fuzz::Check(static_cast<unsigned char>(c) < 128, "deciphered text is not ASCII");
      break;
    }
    case 1: {  // any plain text, valid UTF-8 or not
      const std::string ascii = StringCipher::ToAscii(text);
      const qv::CipherResult enc = StringCipher::EncryptString(text);
      qv::fuzz::Check(enc.ok(), "encryption failed");
      const qv::CipherResult dec = StringCipher::DecryptString(enc.value());
      qv::fuzz::Check(dec.ok() && dec.value() == ascii, "a text does not come back through the cipher");
      break;
    }
    case 2: {  // Base64 both ways
      std::string bytes;
      if (StringCipher::Base64Decode(text, bytes)) {
        std::string again;
        qv::fuzz::Check(StringCipher::Base64Decode(StringCipher::Base64Encode(StringCipher::BytesOf(bytes)), again) &&
                            again == bytes,
                        "decoded Base64 does not round-trip");
      }
      std::string back;
      qv::fuzz::Check(StringCipher::Base64Decode(StringCipher::Base64Encode(StringCipher::BytesOf(text)), back) &&
                          back == text,
                      "encoded Base64 does not decode to its bytes");
      break;
    }
    default: {  // key and IV of any length from a misconfigured deployment
      const size_t keyLen = in.Byte() % 40, ivLen = in.Byte() % 24;
      const std::string_view rest = in.Rest();
      const std::string key(rest.substr(0, keyLen)), iv(rest.substr(std::min(rest.size(), keyLen), ivLen));
      const std::string_view body = rest.substr(std::min(rest.size(), keyLen + ivLen));
      const qv::CipherResult dec = StringCipher::DecryptString(body, StringCipher::BytesOf(key), StringCipher::BytesOf(iv));
      const qv::CipherResult enc = StringCipher::EncryptString(body, StringCipher::BytesOf(key), StringCipher::BytesOf(iv));
      const bool sizesRight = key.size() == 32 && iv.size() == 16;
      qv::fuzz::Check(enc.ok() == sizesRight, "encryption with a key or IV of the wrong size");
      if (!sizesRight) qv::fuzz::Check(!dec.ok(), "decryption with a key or IV of the wrong size");
      break;
    }
  }
  return 0;
}
