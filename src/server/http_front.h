// The HTTP side of qvserver: the three POST services, the static configuration files under
// "/Quorvel/Assets/", a health check; body size limit, optional TLS, log lines without contents.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "server/game_service.h"

namespace httplib {
class Server;
}

namespace qv::server {

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (see port())
  std::filesystem::path staticDir;  // config.json, notification_message.json; empty: none served
  size_t maxBodyBytes = 4 << 20;
  int threads = 128;  // each keep-alive connection holds one while it is open
  std::filesystem::path certFile;  // both set: HTTPS
  std::filesystem::path keyFile;
};

class HttpFront {
 public:
  HttpFront(GameService& service, HttpOptions options);
  ~HttpFront();

  // Binds the address; false (with a log line) when it cannot, or when TLS files do not load.
  bool Bind();
  int port() const { return port_; }
  // Serves until Stop (from any thread).
  void Run();
  void Stop();

  // The value of the one "encrypted_data" field of a URL-encoded form; empty when the form has
  // none, more than one, or a broken escape.
  static std::string FormField(std::string_view body, std::string_view name);

 private:
  void Routes();

  GameService& service_;
  HttpOptions options_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  int listenSocket_ = -1;
};

}  // namespace qv::server
