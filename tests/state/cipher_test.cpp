/*
 * Checks that text enciphered with AES-256 in CBC mode and written as Base64 comes back unchanged,
 * and that bad input ends in a named error with no text. The local Encrypt and Decrypt helpers pin
 * one key and IV, so results do not depend on the deployment settings, while two tests use the
 * short form that takes its key from there. As an outside reference, one test pipes the same data
 * through the openssl command, which therefore has to be installed. The rest covers padding,
 * replacement of non-ASCII text, calls from several threads and Base64 itself.
 */
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "state/deployment_settings.h"
#include "state/string_cipher.h"

namespace qv {
namespace {

// The characters are used as raw bytes and not decoded as hex: 32 characters make the 256-bit key,
// and the 16 of the IV fill one AES block.
const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIV = "00112233AABBCCDD";

CipherResult Encrypt(std::string_view text) {
  return StringCipher::EncryptString(text, StringCipher::BytesOf(kKey), StringCipher::BytesOf(kIV));
}
CipherResult Decrypt(std::string_view text) {
  return StringCipher::DecryptString(text, StringCipher::BytesOf(kKey), StringCipher::BytesOf(kIV));
}

// The openssl command takes key and IV in hex. Going through unsigned char keeps bytes above 127
// from turning into negative numbers with a minus sign.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += fmt::format("{:02x}", c);
  return out;
}

// Runs the openssl command line over `input` with the test key and IV; its standard output.
std::string OpenSsl(const std::string& input, bool decrypt) {
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test programs running side by side from overwriting each other's input.
  const auto in = dir / fmt::format("qv_cipher_in_{}", getpid());
  // Binary mode leaves the bytes as they are, and the temporary stream closes the file before the
  // command opens it.
  std::ofstream(in, std::ios::binary) << input;
  // With -A openssl reads and writes Base64 on a single line, the form StringCipher uses, so the
  // two texts can be compared directly.
  const std::string cmd = fmt::format("openssl enc -aes-256-cbc {} -base64 -A -K {} -iv {} -in '{}'",
                                      decrypt ? "-d" : "", Hex(kKey), Hex(kIV), in.string());
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command and returns its exit status, so a failed decryption is reported
    // here with the command line.
    EXPECT_EQ(pclose(p), 0) << cmd;
  } else {
    ADD_FAILURE() << "cannot run " << cmd;
  }
  std::filesystem::remove(in);
  return out;
}

// One character of the first block changed: the block deciphers to noise.
std::string Corrupted(std::string text) {
  // The replacement is chosen to differ from what is there and is still a Base64 character, so
  // decoding succeeds and the error comes from the padding. The text must have at least three
  // characters.
  text[2] = text[2] == 'A' ? 'B' : 'A';
  return text;
}

TEST(StringCipher, EmptyTextIsOneBlockOfPadding) {
  const CipherResult e = Encrypt("");
  ASSERT_TRUE(e.ok());
  // Padding alone fills one block of 16 bytes, and Base64 writes 16 bytes as 24 characters.
  EXPECT_EQ(e.value().size(), 24u);
  const CipherResult d = Decrypt(e.value());
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value(), "");
}

TEST(StringCipher, WholeBlockGetsAnExtraBlockOfPadding) {
  const CipherResult e = Encrypt("0123456789ABCDEF");
  ASSERT_TRUE(e.ok());
  std::string bytes;
  ASSERT_TRUE(StringCipher::Base64Decode(e.value(), bytes));
  // A text of exactly 16 bytes leaves no room for padding, so a second block is added, making 32.
  // Without it the last text byte could be taken for a padding count.
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(Decrypt(e.value()).value(), "0123456789ABCDEF");
}

TEST(StringCipher, RoundTripIsDeterministicAndOnOneLine) {
  const std::string json = R"({"player_id":"abc","coins":1234,"levels_data":"{\"levels\":[]}"})";
  const CipherResult a = Encrypt(json);
  const CipherResult b = Encrypt(json);
  ASSERT_TRUE(a.ok());
  // Nothing random goes into the result: with key and IV fixed, equal text gives equal output, and
  // the comparisons with openssl depend on that.
  EXPECT_EQ(a.value(), b.value());
  EXPECT_EQ(a.value().find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Decrypt(a.value()).value(), json);
}

TEST(StringCipher, NonAsciiBecomesOneQuestionMarkPerCharacter) {
  // The replacement happens while enciphering, before the bytes are lost as characters: a two-byte
  // letter comes back as one mark, not two. The split literal "?" "?!" keeps the compiler from
  // seeing a trigraph.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"caf\xC3\xA9", "caf?"},                       // two-byte letter
      {"\xE4\xB8\xAD\xE6\x96\x87!", "?" "?!"},       // two CJK characters
      {"x\xF0\x9F\x98\x80y", "x?y"},                 // emoji, four bytes
      {"bad\xFFtail", "bad?tail"},                   // a stray byte
  };
  for (const auto& c : cases) {
    const CipherResult e = Encrypt(c.in);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(Decrypt(e.value()).value(), c.out) << c.in;
  }
}

TEST(StringCipher, DecryptFailuresAreErrorsWithoutText) {
  // The text has 11 bytes, so it fits one block with five bytes of padding, each of value 5.
  const std::string good = Encrypt("{\"coins\":5}").value();
  const std::string otherKey = "ffffffffffffffffffffffffffffffff";
  // A wrong key shows only in the padding after deciphering. Noise can pass that check by chance,
  // so fixed data is used to keep the outcome the same on each run.
  const CipherResult wrongKey =
      StringCipher::DecryptString(good, StringCipher::BytesOf(otherKey), StringCipher::BytesOf(kIV));
  EXPECT_FALSE(wrongKey.ok());
  EXPECT_EQ(wrongKey.error(), CipherError::BadPadding);
  EXPECT_TRUE(wrongKey.value().empty());
  // One block: a wrong IV spoils its padding too.
  const std::string otherIV = "FFEEDDCCBBAA9988";
  // In CBC the IV is combined with the first block by exclusive or. The last IV byte changes from
  // 'D' to '8', which turns the final padding byte 5 into 121, far above the limit of 16.
  EXPECT_EQ(StringCipher::DecryptString(good, StringCipher::BytesOf(kKey), StringCipher::BytesOf(otherIV)).error(),
            CipherError::BadPadding);

  // Base64 is judged before the length: "abc" is not valid Base64, while "AAAA" is valid but holds
  // three bytes, not a whole block. A trailing line break is refused too, not trimmed.
  const struct {
    std::string in;
    CipherError error;
  } cases[] = {
      {"", CipherError::BadLength},
      {"AAAA", CipherError::BadLength},  // three bytes
      {"abc", CipherError::BadBase64},
      {"!!!!", CipherError::BadBase64},
      {good + "\n", CipherError::BadBase64},
      {"=AAA", CipherError::BadBase64},
      {"AA=A", CipherError::BadBase64},
      {Corrupted(good), CipherError::BadPadding},
  };
  for (const auto& c : cases) {
    const CipherResult r = Decrypt(c.in);
    EXPECT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error(), c.error) << c.in << ": " << CipherErrorText(r.error());
    EXPECT_TRUE(r.value().empty());
  }
}

TEST(StringCipher, KeyAndIVSizesAreChecked) {
  const std::string shortKey = "0123456789";
  EXPECT_EQ(StringCipher::EncryptString("x", StringCipher::BytesOf(shortKey), StringCipher::BytesOf(kIV)).error(),
            CipherError::BadKey);
  // "AAAA" would fail for its length as well, so getting BadIV shows that the sizes of key and IV
  // are checked before the text is looked at.
  EXPECT_EQ(StringCipher::DecryptString("AAAA", StringCipher::BytesOf(kKey), StringCipher::BytesOf(kKey)).error(),
            CipherError::BadIV);
}

TEST(StringCipher, SpeaksTheSameAsOpenSslCommandLine) {
  const std::string json = R"({"undo_count":4,"hint_count":4,"name":"Guest"})";
  // Both directions are compared: each side must produce the same text, and each must read what
  // the other wrote.
  EXPECT_EQ(Encrypt(json).value(), OpenSsl(json, false));
  EXPECT_EQ(Encrypt("").value(), OpenSsl("", false));
  EXPECT_EQ(Decrypt(OpenSsl(json, false)).value(), json);
  EXPECT_EQ(OpenSsl(Encrypt(json).value(), true), json);
  // Bytes above 127 from the other side come back as question marks.
  EXPECT_EQ(Decrypt(OpenSsl("A\xC3\xA9Z", false)).value(), "A??Z");
}

TEST(StringCipher, CallsFromSeveralThreadsAgree) {
  const std::string plain = R"({"coins":100,"hint_count":4})";
  // Worked out before the threads start, so each of them compares against a result made without
  // any competition.
  const std::string expected = Encrypt(plain).value();
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each round mixes calls under the deployment key with one under the test key, so state
      // shared between calls would show as a mismatch. The threads just count, and the one
      // assertion is made after they are joined.
      for (int i = 0; i < 200; ++i) {
        const CipherResult e = StringCipher::EncryptString(plain);
        const CipherResult d = StringCipher::DecryptString(e.value());
        if (Encrypt(plain).value() != expected || !d.ok() || d.value() != plain) ++mismatches;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(StringCipher, PublicFormUsesTheDeploymentKeyAndIV) {
  const auto s = DeploymentSettings::Current();
  const std::string plain = "{\"level\":12}";
  const CipherResult e = StringCipher::EncryptString(plain);
  ASSERT_TRUE(e.ok());
  // The short form must equal the long form given CipherKey and CipherIV from the current
  // settings.
  EXPECT_EQ(e.value(), StringCipher::EncryptString(plain, StringCipher::BytesOf(s->CipherKey),
                                                   StringCipher::BytesOf(s->CipherIV))
                           .value());
  EXPECT_EQ(StringCipher::DecryptString(e.value()).value(), plain);
}

TEST(StringCipher, Base64MatchesTheStandardAlphabet) {
  // Lengths 0 to 3 cover each amount of "=" padding. The bytes fb ff give the six-bit groups 62,
  // 63 and 60, which puts "+" and "/", the two characters that other alphabets change, into the
  // result.
  const struct {
    const char* raw;
    const char* b64;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(StringCipher::Base64Encode(StringCipher::BytesOf(c.raw)), c.b64);
    std::string back;
    ASSERT_TRUE(StringCipher::Base64Decode(c.b64, back));
    EXPECT_EQ(back, c.raw);
  }
}

}  // namespace
}  // namespace qv
