// The build passes CPPHTTPLIB_OPENSSL_SUPPORT along with the library's other flags.
#include <httplib.h>

#include "platform/net/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Routes shared by the plain and the TLS server.
void AddRoutes(httplib::Server& svr, std::atomic<int>& hits) {
  // The handlers keep a reference to the counter and run on the server's threads, so it must be
  // atomic and outlive the server.
  svr.Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("hello body", "text/plain");
  });
  svr.Get("/missing", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.status = 404;
    res.set_content("no such page", "text/plain");
  });
  svr.Get("/broken", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.status = 500;
    res.set_content("server fault", "text/plain");
  });
  svr.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    ++hits;
    // Raw body, the content type, then each field as the server decoded it.
    std::string out = req.body + "\n" + req.get_header_value("Content-Type");
    // The parameters are kept in a map ordered by key, so the fields come back sorted and not in
    // the order they were sent.
    for (const auto& [k, v] : req.params) out += "\n" + k + "=" + v;
    res.set_content(out, "text/plain");
  });
}

// A server on 127.0.0.1 and a free port, running on its own thread for the life of the object.
class LocalServer {
 public:
  explicit LocalServer(std::unique_ptr<httplib::Server> svr) : svr_(std::move(svr)) {
    AddRoutes(*svr_, hits);
    // One request per connection, so stopping never waits on a client's idle keep-alive.
    svr_->set_keep_alive_max_count(1);
    // Binding happens here and not on the new thread, so the port is known before anyone can build
    // a URL from it.
    port = svr_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_->listen_after_bind(); });
    // Bounded wait for the server thread to start listening.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!svr_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  // Stopping makes the listening call return, so the join can finish. Destroying a thread that was
  // not joined would end the process.
  ~LocalServer() {
    svr_->stop();
    thread_.join();
  }
  std::string Url(const std::string& scheme, const std::string& host, const std::string& path) const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
  }

  int port = 0;
  // Declared before the server, so it is destroyed after it and the handlers never hold a dead
  // reference.
  std::atomic<int> hits{0};

 private:
  std::unique_ptr<httplib::Server> svr_;
  std::thread thread_;
};

// Drives the client without a frame loop until the answer is there (bounded, so a fault fails).
std::optional<HttpResponse> Await(HttpClient& client, const std::function<HttpClient::RequestId(HttpCallback)>& start) {
  std::optional<HttpResponse> got;
  // The callback runs inside Poll on this same thread, so the result needs no lock.
  start([&](const HttpResponse& r) { got = r; });
  // Longer than the timeouts the tests pass, so a request that hangs is reported as a timeout by
  // the client itself before this loop gives up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!got && std::chrono::steady_clock::now() < deadline) {
    client.WaitForActivity(50);
    client.Poll();
  }
  return got;
}

std::optional<HttpResponse> AwaitGet(HttpClient& client, const std::string& url, long timeoutMs = 5000) {
  return Await(client, [&](HttpCallback cb) { return client.Get(url, timeoutMs, std::move(cb)); });
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Being offline is a setting of the whole process. Resetting it here also covers a test that
  // stopped early at a failed assertion.
  void TearDown() override { Reachability::SetForcedOffline(false); }
  LocalServer server_{std::make_unique<httplib::Server>()};
  // Declared after the server and so destroyed first: the client is gone before the server stops.
  HttpClient client_;
};

TEST_F(HttpClientTest, GetReadsTheBodyAndStatus) {
  auto r = AwaitGet(client_, server_.Url("http", "127.0.0.1", "/hello"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->kind, HttpErrorKind::None);
  EXPECT_EQ(r->body, "hello body");
  EXPECT_TRUE(r->error.empty());
}

TEST_F(HttpClientTest, ErrorStatusesKeepStatusAndBody) {
  // An error status is still an answer, so status and body are kept although ok is false. Describe
  // repeats the number, as in "404 (HTTP 404)".
  const struct {
    const char* path;
    long status;
    const char* body;
  } cases[] = {{"/missing", 404, "no such page"}, {"/broken", 500, "server fault"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = AwaitGet(client_, server_.Url("http", "127.0.0.1", c.path));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->kind, HttpErrorKind::HttpStatus);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->Describe(), std::to_string(c.status) + " (HTTP " + std::to_string(c.status) + ")");
  }
}

TEST_F(HttpClientTest, PostFormEscapesKeysAndValues) {
  // The fields hold characters that have a meaning in a form body. A plus sign has to become %2B,
  // since the server would decode a bare one as a space, and é becomes the two UTF-8 bytes %C3%A9.
  const FormFields fields = {
      {"encrypted_data", "a b+c/d=="},
      {"k&y", "x=y&z"},
      {"name", "héllo 漢字"},
      {"empty", ""},
  };
  EXPECT_EQ(HttpClient::EncodeForm(fields),
            "encrypted_data=a%20b%2Bc%2Fd%3D%3D&k%26y=x%3Dy%26z&name=h%C3%A9llo%20%E6%BC%A2%E5%AD%97&empty=");
  auto r = Await(client_, [&](HttpCallback cb) {
    return client_.PostForm(server_.Url("http", "127.0.0.1", "/form"), fields, 5000, std::move(cb));
  });
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->ok) << r->Describe();
  // The first line is the raw body in the order sent; the decoded fields follow in key order, so
  // "empty" comes first and "name" last.
  EXPECT_EQ(r->body, HttpClient::EncodeForm(fields) +
                         "\napplication/x-www-form-urlencoded"
                         "\nempty=\nencrypted_data=a b+c/d==\nk&y=x=y&z\nname=héllo 漢字");
}

TEST_F(HttpClientTest, TimeoutConnectionAndBadUrlAreToldApart) {
  // A socket that listens but never answers: the request can only time out.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system for any free one, and getsockname reads back which it was, in
  // network byte order.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The system completes connections to a listening socket even though nobody accepts them, so the
  // client connects and then waits for an answer.
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const int silentPort = ntohs(addr.sin_port);

  // A port that was free a moment ago and has no listener: refused.
  const int closed = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr2{};
  addr2.sin_family = AF_INET;
  addr2.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(closed, reinterpret_cast<sockaddr*>(&addr2), sizeof addr2);
  // getsockname has overwritten the length, so it is set again before it is reused.
  len = sizeof addr2;
  getsockname(closed, reinterpret_cast<sockaddr*>(&addr2), &len);
  const int closedPort = ntohs(addr2.sin_port);
  close(closed);

  // The first two rows reach the network, the other four are turned down because of the address.
  // None gets an HTTP answer, so the status is 0 in all of them.
  const struct {
    std::string url;
    HttpErrorKind kind;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(silentPort) + "/slow", HttpErrorKind::Timeout},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpErrorKind::Connection},
      {"not a url at all", HttpErrorKind::BadUrl},
      {"file:///etc/passwd", HttpErrorKind::BadUrl},
      {"ftp://127.0.0.1/x", HttpErrorKind::BadUrl},
      {"", HttpErrorKind::BadUrl},
  };
  log::ClearRecent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A short limit of 300 ms, since the silent row has to wait it out in full.
    auto r = AwaitGet(client_, c.url, 300);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->status, 0);
    // The names are compared so that a failure prints words and not numbers.
    EXPECT_EQ(HttpErrorKindName(r->kind), HttpErrorKindName(c.kind)) << r->Describe();
    EXPECT_FALSE(r->error.empty());
  }
  EXPECT_TRUE(log::RecentContains("HttpClient:Request => refused 'file:///etc/passwd'"));
  close(silent);
}

TEST_F(HttpClientTest, ForcedOfflineFailsAtOnceWithoutSending) {
  Reachability::SetForcedOffline(true);
  std::optional<HttpResponse> got;
  client_.Get(server_.Url("http", "127.0.0.1", "/hello"), 5000, [&](const HttpResponse& r) { got = r; });
  EXPECT_FALSE(got) << "answers come from Poll, never from inside the call";
  // One Poll without waiting is enough: the refusal is already queued when Get returns.
  client_.Poll();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, HttpErrorKind::NotReachable);
  EXPECT_EQ(got->error, "not reachable");
  // Counted by the server itself, so this shows that no request reached it.
  EXPECT_EQ(server_.hits.load(), 0);

  Reachability::SetForcedOffline(false);
  auto r = AwaitGet(client_, server_.Url("http", "127.0.0.1", "/hello"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->ok);
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
  bool called = false;
  const auto id = client_.Get(server_.Url("http", "127.0.0.1", "/hello"), 5000, [&](const HttpResponse&) { called = true; });
  // Nothing has polled since the request was made, so the callback cannot have run before it is
  // cancelled.
  client_.Cancel(id);
  EXPECT_EQ(client_.pendingCount(), 0u);
  // The next request's answer proves the client went on polling.
  ASSERT_TRUE(AwaitGet(client_, server_.Url("http", "127.0.0.1", "/hello")));
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ProcessClientAnswersInsideTheEngineFrame) {
  Engine engine;
  const auto mainThread = std::this_thread::get_id();
  std::optional<HttpResponse> got;
  uint64_t frameOfAnswer = 0;
  bool onMainThread = false;
  // The process-wide client is driven by the engine: this test never calls Poll, so an answer can
  // arrive only through Step.
  HttpClient& client = HttpClient::Instance();
  client.Get(server_.Url("http", "127.0.0.1", "/hello"), 5000, [&](const HttpResponse& r) {
    got = r;
    frameOfAnswer = engine.frameCount();
    onMainThread = std::this_thread::get_id() == mainThread;
  });
  // 400 waits of at most 50 ms bound the loop at about 20 seconds.
  for (int i = 0; i < 400 && !got; ++i) {
    // This merely waits for network activity. The check after it makes sure that the callback was
    // not run here, but in the frame that follows.
    client.WaitForActivity(50);
    EXPECT_FALSE(got) << "answered outside a frame";
    engine.Step(1.0 / 60);
  }
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->ok);
  EXPECT_GT(frameOfAnswer, 0u);
  EXPECT_TRUE(onMainThread);
}

// A throwaway CA and a server certificate for 127.0.0.1 and localhost, made with the openssl tool.
class TestCa {
 public:
  // A constructor cannot use fatal assertions, so a failure just leaves ok false and the test
  // checks it.
  TestCa() {
    std::string tmpl = (fs::temp_directory_path() / "qv-tls-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    dir = tmpl;
    // The client compares the host with these names, so both the DNS name and the IP address must
    // be listed for the two URLs used below.
    std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                      "basicConstraints=CA:FALSE\n";
    const std::string d = dir.string();
    // Three steps: a self-signed CA, a key and signing request for the server, and the certificate
    // signed by that CA. They are joined with &&, so the first failure decides the exit status.
    // The log is written after the cd and so lands in the temporary folder.
    const std::string cmd =
        "cd '" + d + "' && ("
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj /CN=QuorvelTestCA -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj /CN=localhost && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf) >openssl.log 2>&1";
    ok = std::system(cmd.c_str()) == 0;
  }
  ~TestCa() {
    std::error_code ec;
    // The path is still empty if the temporary folder could not be made, and then there is nothing
    // to delete.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  fs::path dir;
  bool ok = false;
};

TEST(HttpClientTls, VerifiesAgainstTheConfiguredCaOnly) {
  TestCa ca;
  ASSERT_TRUE(ca.ok) << "openssl could not make the test certificates in " << ca.dir;
  // The TLS server is passed as its base class, so it gets the same routes and counter as the
  // plain one.
  LocalServer server(std::make_unique<httplib::SSLServer>((ca.dir / "server.pem").c_str(),
                                                          (ca.dir / "server.key").c_str()));

  HttpClient trusting;
  // Set before the first request, so that every connection of this client is checked against the
  // test CA.
  trusting.SetCaFile((ca.dir / "ca.pem").string());
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto r = AwaitGet(trusting, server.Url("https", host, "/hello"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->Describe();
    EXPECT_EQ(r->body, "hello body");
  }

  // The system's CAs do not know the test CA: the handshake must fail, nothing is fetched.
  const int hitsBefore = server.hits.load();
  HttpClient plain;
  auto r = AwaitGet(plain, server.Url("https", "127.0.0.1", "/hello"));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ok);
  // A refused certificate has its own kind, apart from a failed connection, although neither gives
  // a status.
  EXPECT_EQ(r->kind, HttpErrorKind::Tls) << r->Describe();
  EXPECT_TRUE(r->body.empty());
  // The trusting client has already raised the counter, so it is compared with its earlier value
  // and not with 0.
  EXPECT_EQ(server.hits.load(), hitsBefore);
}

}  // namespace
}  // namespace qv
