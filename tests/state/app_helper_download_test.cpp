// Built-in data files at an address (as inside an Android package) are downloaded before the callback.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/assets/streaming_assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/net/http_client.h"
#include "state/app_helper.h"

namespace qv {
namespace {

// Runs a small HTTP server on its own thread, points StreamingAssets at its address and reads
// files through AppHelper as the game would. Host is there only to carry the routine. The server's
// port has to be known before the location is set, and the engine has to be stepped until the
// routine hands over its text. The server thread and the test share no data but the listener, the
// port and the stop flag.
struct Host : Component {};

// A one-file HTTP server on 127.0.0.1: "/data/config_app.json" answers 200, anything else 404.
class TinyServer {
 public:
  TinyServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so runs side by side do not clash. getsockname
    // below reads back which one it was.
    addr.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 8);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // Started last, so the listener is ready before Serve uses it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyServer() {
    stop_ = true;
    // Wakes the thread if it is blocked in accept, which then fails and ends Serve; without that,
    // join could wait for ever. stop_ is set first for a thread that is busy with a request.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int port = 0;

 private:
  void Serve() {
    while (!stop_) {
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[1024];
      // The header may arrive in several pieces, so reading goes on until its closing blank line,
      // or until the client hangs up.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      // Searching back from position 0 tests for a prefix. The space after the name makes the path
      // match exactly, so "config_app.json2" would get a 404.
      const bool known = request.rfind("GET /data/config_app.json ", 0) == 0;
      const std::string body = known ? R"({"mandatory_update":false})" : "not here";
      const std::string reply = std::string(known ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
      // With MSG_NOSIGNAL a client that has already gone gives an error here instead of a signal
      // that ends the whole test program.
      send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(c);
    }
  }
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class AppHelperDownloadTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so server.port is already set.
  AppHelperDownloadTest() { StreamingAssets::SetLocation("http://127.0.0.1:" + std::to_string(server.port) + "/data"); }
  ~AppHelperDownloadTest() override { StreamingAssets::SetLocation(""); }
  // Frames until the callback ran; the network is waited on between frames (bounded).
  std::string ReadAndWait(const std::string& name) {
    std::optional<std::string> text;
    host->StartRoutine(AppHelper::GetFileDataFromStreamingAssets(name, [&](const std::string& t) { text = t; }));
    EXPECT_FALSE(text) << "an address is downloaded, so the text comes on a later frame";
    // The limit on frames turns an answer that never comes into a failed test instead of a hang.
    for (int frame = 0; frame < 2000 && !text; ++frame) {
      HttpClient::Instance().WaitForActivity(10);
      engine.Step(1.0 / 60);
    }
    EXPECT_TRUE(text) << name;
    return text.value_or("<none>");
  }

  Engine engine;
  Host* host = GameObject::Create("launch")->AddComponent<Host>();
  TinyServer server;
};

TEST_F(AppHelperDownloadTest, DownloadedTextOrEmptyWhenTheDownloadFails) {
  EXPECT_EQ(ReadAndWait("config_app.json"), R"({"mandatory_update":false})");
  EXPECT_EQ(ReadAndWait("notification_message.json"), "");  // 404
}

}  // namespace
}  // namespace qv
