// Every record of the game read from JSON text, plain and through the cipher: reading never crashes,
// and what was read is written and read back unchanged (so a save never loses or alters a field).
#include <cstdint>
#include <string>
#include <tuple>

#include "fuzz_support.h"
#include "state/app_default.h"
#include "state/string_cipher.h"

namespace {

using namespace qv::AppDefault;
using Records = std::tuple<UserData, RewardsData, PlayerCustomData, LevelInfo, Levels, PlayerData, BuyPackData,
                           InAppData, BannerAdsConfig, RewardedAdsConfig, InterstitialAdsConfig, OpenAdsConfig,
                           AdsConfig, AttributionData, MediaSourceAttributionData, AwsConfig, UserNotifConfig,
                           AppConfig, UserNotifData, UserNotifContent, UserNotifReceiveData, Reward, DayTask,
                           BonusData, AuthRequest, AuthResponse, UpdatePlayerRequest, RevokeAccountRequest,
                           MiscResponseData>;

template <class T>
void ReadWriteRead(std::string_view text) {
  T first;
  if (!first.FromJsonText(text)) {
    qv::fuzz::Check(first == T{}, "a record that could not be read kept something");
    return;
  }
  const std::string written = first.ToJsonText();
  T second;
  qv::fuzz::Check(second.FromJsonText(written), "a written record does not read back");
  qv::fuzz::Check(second == first, "a written record reads back different");
  qv::fuzz::Check(second.ToJsonText() == written, "a record's text changes on the second write");
}

// As the store keeps it: the text enciphered, deciphered and read.
template <class T>
void ThroughCipher(std::string_view text) {
  const qv::CipherResult enc = qv::StringCipher::EncryptString(text);
  qv::fuzz::Check(enc.ok(), "encryption failed");
  const qv::CipherResult dec = qv::StringCipher::DecryptString(enc.value());
  qv::fuzz::Check(dec.ok(), "a text just enciphered does not decipher");
  qv::fuzz::Check(dec.value() == qv::StringCipher::ToAscii(text), "deciphered text differs");
  ReadWriteRead<T>(dec.value());
}

template <size_t I = 0>
void Dispatch(size_t which, bool enciphered, std::string_view text) {
  if constexpr (I < std::tuple_size_v<Records>) {
    if (which != I) return Dispatch<I + 1>(which, enciphered, text);
    using T = std::tuple_element_t<I, Records>;
    if (enciphered)
      ThroughCipher<T>(text);
    else
      ReadWriteRead<T>(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::Quiet();
  qv::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  Dispatch(mode % std::tuple_size_v<Records>, mode >= 128, in.Rest());
  return 0;
}
