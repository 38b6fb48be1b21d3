// The wire of a running qvserver: the form field, enciphered answers with service_url and action
// echoed, the static configuration files, and every kind of broken request (plus a bounded fuzz).
#include <gtest/gtest.h>

#include "platform/net/http_client.h"
#include "server_test_support.h"

namespace qv::server::test {
namespace {

// Starts a real qvserver process on the test's database, talks to it over HTTP on the loopback
// address and checks what it answers, stores and logs. SetUp runs the process first and then
// builds the client, which needs its port. Well-formed requests go through Post, which takes JSON
// and hands back the parsed answer, while PostBody sends a body exactly as given, so a test can
// break it at any layer. Stored data is read from outside the server process, by the admin command
// or by a second store on the same url_. The suite runs once for SQLite and once for PostgreSQL.
class Wire : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip inside the base SetUp returns from that function alone, so without this check the
    // server would still be started for a skipped test.
    if (IsSkipped()) return;
    server_ = std::make_unique<ServerProcess>(url_, dir_.path());
    ASSERT_TRUE(server_->ok()) << server_->Log();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(10, 0);
  }
  httplib::Result PostBody(const std::string& path, const std::string& body,
                           const char* type = "application/x-www-form-urlencoded") {
    return client_->Post(path.c_str(), body, type);
  }
  static std::string Form(const std::string& b64) { return HttpClient::EncodeForm({{"encrypted_data", b64}}); }
  std::unique_ptr<PlayerStore> OpenStore() { return PlayerStore::Open(url_); }
  // Runs the server binary a second time as an admin command on the same database and counts the
  // lines it prints, less one that is not a player: two lines mean one player. The single quotes
  // keep the shell from interpreting characters of url_.
  int PlayerCount() {
    int status = 0;
    const std::string out = ShellOutput(std::string(QV_QVSERVER_BIN) + " --db '" + url_ + "' admin list", &status);
    EXPECT_EQ(status, 0);
    return static_cast<int>(std::count(out.begin(), out.end(), '\n')) - 1;
  }

  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_P(Wire, TheThreeServicesAnswerEncipheredWithTheirServiceAndAction) {
  Reply r = Post(*client_, "player/auth", AuthJson("w1"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json["service_url"], "player/auth");
  EXPECT_EQ(r.json["player_data"]["player_id"], "w1");

  r = Post(*client_, "player/update", UpdateJson("w1", "coins", "321"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json["service_url"], "player/update");
  EXPECT_EQ(r.json["action"], "SingleReplace");
  EXPECT_EQ(r.json["status_code"], 200);

  // A base URL with a path of its own ("https://host/api/") reaches the same services.
  r = Post(*client_, "api/v1/player/auth", AuthJson("w1"));
  EXPECT_EQ(r.json["player_data"]["player_id"], "w1");

  r = Post(*client_, "player/account/revoke", RevokeJson("w1"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json["service_url"], "player/account/revoke");
  EXPECT_EQ(PlayerCount(), 0);
}

TEST_P(Wire, TheConfigurationFilesAreServedUnderTheirPath) {
  auto res = client_->Get("/Quorvel/Assets/config.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  AppDefault::AwsConfig aws;
  EXPECT_TRUE(aws.FromJsonText(res->body));
  EXPECT_EQ(aws.ServerBaseUrl, "http://127.0.0.1:8080/");
  EXPECT_FALSE(aws.buy_packs.buy_page_packs.empty());

  // The game derives this address by replacing "config" with "notification_message".
  res = client_->Get("/Quorvel/Assets/notification_message.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  AppDefault::UserNotifContent texts;
  EXPECT_TRUE(texts.FromJsonText(res->body));
  EXPECT_FALSE(texts.hourly_notif.empty());
  EXPECT_FALSE(texts.daily_notif.empty());

  for (const char* path : {"/Quorvel/Assets/../app_config.json", "/Quorvel/Assets/%2e%2e/app_config.json",
                           "/app_config.json", "/Quorvel/Assets/missing.json"}) {
    SCOPED_TRACE(path);
    res = client_->Get(path);
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
  }
  EXPECT_EQ(client_->Get("/health")->status, 200);
}

TEST_P(Wire, BrokenRequestsGetAClearErrorAndStoreNothing) {
  // MARKER-ID stands in the payloads so that the log can be searched for it at the end; the wire
  // carries it enciphered, so a hit would mean that decoded content was logged.
  const std::string valid = Encipher(AuthJson("MARKER-ID").dump());
  const std::string wrongKey =
      StringCipher::EncryptString(AuthJson("MARKER-ID").dump(), StringCipher::BytesOf("abcdefghijklmnopqrstuvwxyz012345"),
                                  StringCipher::BytesOf(CipherIV()))
          .value();
  Json wrongType = AuthJson("MARKER-ID");
  wrongType["level"] = "5";
  Json wrongTypeBool = AuthJson("MARKER-ID");
  wrongTypeBool["is_fresh_app_install"] = 1;
  Json tooBig = AuthJson("MARKER-ID");
  tooBig["level"] = 1e30;
  Json noId = AuthJson("");
  Json idWithBlank = AuthJson("MARKER ID");
  // The per-level records of a long-played game: far above the usual 8 KiB of a form.
  Json longPlayed = AuthJson("long-played", 2730);
  AppDefault::Levels levels;
  for (int l = 1; l <= 2730; ++l) levels.all_levels.push_back({l, 3, 9, 2, 1, 0, true});
  // levels_data is a string that holds JSON, so the records are serialised here and then once
  // more, escaped, inside the request.
  longPlayed["levels_data"] = levels.ToJsonText();
  Json withNul = AuthJson("MARKER-ID");
  // The length 8 keeps the text after the NUL; without it the string would end at "Pixel".
  withNul["device_name"] = std::string("Pixel\0 7", 8);
  Json deep = AuthJson("MARKER-ID");
  // The brackets sit inside the string, so the request itself is shallow and it is the parse of
  // levels_data that must refuse them.
  deep["levels_data"] = std::string(100, '[') + std::string(100, ']');
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
  };
  // The cases follow a request inward: form, base64, cipher, JSON, types and values. A malformed
  // one gets 400, an unknown column 422, an unknown player or service 404 and an oversized body
  // 413. The unknown column is sent for a player who does not exist and still gets 422, so the
  // column is checked before the player. The 404 for the update relies on none of the auth cases
  // above it having stored MARKER-ID.
  const Case cases[] = {
      {"empty body", "/player/auth", "", 400},
      {"no field", "/player/auth", "other=1", 400},
      {"field twice", "/player/auth", Form(valid) + "&" + Form(valid), 400},
      {"broken escape", "/player/auth", "encrypted_data=%zz", 400},
      {"garbage", "/player/auth", Form("this is not base64 at all!"), 400},
      {"truncated", "/player/auth", Form(valid.substr(0, valid.size() / 2)), 400},
      {"truncated by a block", "/player/auth", Form(valid.substr(0, valid.size() - 24) + "===="), 400},
      {"wrong key", "/player/auth", Form(wrongKey), 400},
      {"not JSON", "/player/auth", Form(Encipher("MARKER-ID hello")), 400},
      {"JSON array", "/player/auth", Form(Encipher("[\"MARKER-ID\"]")), 400},
      {"JSON nested too deep", "/player/auth", Form(Encipher(std::string(5000, '[') + std::string(5000, ']'))), 400},
      {"wrong type (number as text)", "/player/auth", Form(Encipher(wrongType.dump())), 400},
      {"wrong type (bool as number)", "/player/auth", Form(Encipher(wrongTypeBool.dump())), 400},
      {"huge number", "/player/auth", Form(Encipher(tooBig.dump())), 400},
      {"no player id", "/player/auth", Form(Encipher(noId.dump())), 400},
      {"player id with a blank", "/player/auth", Form(Encipher(idWithBlank.dump())), 400},
      {"NUL in a name", "/player/auth", Form(Encipher(withNul.dump())), 400},
      {"levels nested too deep", "/player/auth", Form(Encipher(deep.dump())), 400},
      {"unknown column", "/player/update", Form(Encipher(UpdateJson("MARKER-ID", "is_admin", "1").dump())), 422},
      {"update of an unknown player", "/player/update", Form(Encipher(UpdateJson("MARKER-ID", "coins", "1").dump())), 404},
      {"unknown service", "/player/delete", Form(valid), 404},
      {"oversize", "/player/auth", "encrypted_data=" + std::string(5 << 20, 'A'), 413},
  };
  const auto big = PostBody("/player/auth", Form(Encipher(longPlayed.dump())));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 200);
  ASSERT_EQ(Stored(*OpenStore(), "long-played")->Int(Col::level), 2730);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto res = PostBody(c.path, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    // Error answers are plain JSON, not enciphered. The false turns parse exceptions off: a body
    // that is not JSON becomes a discarded value, fails is_object and is printed.
    const Json j = Json::parse(res->body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << res->body;
    EXPECT_EQ(j["status_code"], c.status);
    EXPECT_FALSE(j["error_message"].get<std::string>().empty());
  }
  const auto get = client_->Get("/player/auth");
  ASSERT_TRUE(get);
  EXPECT_NE(get->status, 200);

  EXPECT_EQ(PlayerCount(), 1);  // the long-played one
  // Errors are logged by kind and size, never with what the request carried, nor the key.
  const std::string log = server_->Log();
  // This has to be found first: it proves that the log was captured, without which the absences
  // below would mean nothing.
  EXPECT_NE(log.find("does not decipher"), std::string::npos) << log;
  EXPECT_EQ(log.find("MARKER"), std::string::npos) << log;
  EXPECT_EQ(log.find(CipherKey()), std::string::npos);
  EXPECT_EQ(log.find(CipherIV()), std::string::npos);
  // Still serving.
  EXPECT_EQ(Post(*client_, "player/auth", AuthJson("after")).status, 200);
}

// Random and mutated bodies for a bounded time: every answer is a clear status, never a crash or
// a server error, and the server still serves afterwards.
TEST_P(Wire, FuzzedBodiesNeverBreakTheServer) {
  std::mt19937 rng(20261224);
  // Gives an index from 0 to n - 1; n must be at least 1, because 0 - 1 wraps round to the largest
  // size_t.
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const std::vector<Json> seeds = {AuthJson("fz"), UpdateJson("fz", "levels_data", R"({"all_levels":[{"level":1}]})"),
                                   UpdateJson("fz", "coins", "10"), RevokeJson("fz")};
  const char* services[] = {"/player/auth", "/player/update", "/player/account/revoke"};
  const Json junk[] = {nullptr, -1, 1e300, "x", Json::array({1}), Json::object({{"a", 1}}), true,
                       std::string(300, 'z'), 9223372036854775807LL, "\u00e9\u0000"};
  // Creates fz first, so that updates can get past the unknown-player 404 and reach the column
  // value.
  ASSERT_EQ(Post(*client_, "player/auth", AuthJson("fz")).status, 200);
  int requests = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end) {
    std::string body;
    // Each kind gets one layer further: raw form data, damaged cipher text, then wrong values and
    // broken JSON that are enciphered properly and so reach the parser.
    switch (pick(4)) {
      case 0: {  // random bytes
        body.resize(pick(300));
        for (char& ch : body) ch = static_cast<char>(pick(256));
        break;
      }
      case 1: {  // a valid cipher text with bytes changed
        std::string b64 = Encipher(seeds[pick(seeds.size())].dump());
        // Changes 1 to 4 characters; '%' is outside base64, and a draw may hit the character
        // already there, so the body can stay valid.
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k) b64[pick(b64.size())] = "A+/=9z%"[pick(7)];
        body = Form(b64);
        break;
      }
      case 2: {  // valid JSON with one field replaced by a value of any type
        Json j = seeds[pick(seeds.size())];
        auto it = j.begin();
        std::advance(it, pick(j.size()));
        *it = junk[pick(std::size(junk))];
        body = Form(Encipher(j.dump()));
        break;
      }
      default: {  // JSON text with characters changed
        std::string text = seeds[pick(seeds.size())].dump();
        for (int k = 0, n = 1 + static_cast<int>(pick(3)); k < n; ++k) text[pick(text.size())] = "{}[]\",:0\\"[pick(9)];
        body = Form(Encipher(text));
        break;
      }
    }
    const auto res = PostBody(services[pick(3)], body);
    ASSERT_TRUE(res) << "no answer after " << requests << " requests";
    ASSERT_TRUE(res->status == 200 || res->status == 400 || res->status == 404 || res->status == 413 ||
                res->status == 422)
        << res->status << " " << res->body;
    ++requests;
  }
  // More than 100 requests in 1500 ms means under 15 ms each on average; fewer would make the run
  // prove little.
  EXPECT_GT(requests, 100);
  EXPECT_EQ(Post(*client_, "player/auth", AuthJson("after-fuzz")).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Server, Wire, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
}  // namespace qv::server::test
