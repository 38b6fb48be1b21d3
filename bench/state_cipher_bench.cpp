// Cost of the string cipher on a stored player record and on a large level-records text.
#include <string>

#include <benchmark/benchmark.h>

#include "state/string_cipher.h"

namespace {

// The cipher accepts only a 32-byte key and a 16-byte IV. The characters themselves are the bytes,
// so both literals must keep their lengths or value() below has no cipher text to give.
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIV = "00112233AABBCCDD";

// A text of about `bytes` characters shaped like the game's JSON records.
std::string RecordText(size_t bytes) {
  // Needs `bytes` above 11, the length of this opening, so that at least one record is added. For
  // 512, nine records of 51 characters and a tenth of 52 bring the text to 522, where the loop
  // stops.
  std::string text = "{\"levels\":[";
  for (int i = 1; text.size() < bytes; ++i)
    text += "{\"level\":" + std::to_string(i) + ",\"stars\":3,\"play_count\":2,\"win_count\":1},";
  // Each record ends in a comma; the last one becomes the closing bracket, which keeps the JSON
  // valid.
  text.back() = ']';
  return text + "}";
}

void BM_Encrypt(benchmark::State& state) {
  const std::string plain = RecordText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = qv::StringCipher::EncryptString(plain, qv::StringCipher::BytesOf(kKey), qv::StringCipher::BytesOf(kIV));
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_Decrypt(benchmark::State& state) {
  const std::string plain = RecordText(static_cast<size_t>(state.range(0)));
  // Enciphered once before the loop, so that only deciphering is timed.
  const std::string cipher =
      qv::StringCipher::EncryptString(plain, qv::StringCipher::BytesOf(kKey), qv::StringCipher::BytesOf(kIV)).value();
  for (auto _ : state) {
    auto r = qv::StringCipher::DecryptString(cipher, qv::StringCipher::BytesOf(kKey), qv::StringCipher::BytesOf(kIV));
    benchmark::DoNotOptimize(r);
  }
  // Counts plain bytes, not the cipher text's, so the rate compares directly with BM_Encrypt.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

}  // namespace

BENCHMARK(BM_Encrypt)->Arg(512)->Arg(200 * 1024);
BENCHMARK(BM_Decrypt)->Arg(512)->Arg(200 * 1024);
