// HTTP routes on cpp-httplib. Error log lines name the path, status, reason and size only.
#include "server/http_front.h"
#include "server/analytics_events.h"

#include "server/ad_creatives.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <httplib.h>
#include <spdlog/spdlog.h>

namespace qv::server {
namespace {

// Serves the game's requests over HTTP or HTTPS with cpp-httplib. Bind creates the server,
// installs the routes and takes the port; Run then blocks while serving until Stop, so Bind has to
// come first. A POST body is collected up to the size limit, its service is taken from the end of
// the path, and its encrypted_data field goes to GameService, whose answer is sent back with its
// status. Errors raised by the library itself get the same kind of JSON envelope.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded decoding; false for a broken escape.
bool FormDecode(std::string_view s, std::string& out) {
  // An unescaped plus becomes a blank, while an escaped one survives: "%2B" gives 2 * 16 + 11 =
  // 43, which is '+'. On false, out holds only the part decoded so far and must not be used.
  out.clear();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must lie inside the text: in "a%4" the escape starts at 1, and 1 + 2
      // reaches the size 3, so it is refused rather than read past the end.
      if (i + 2 >= s.size()) return false;
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

// The service path at the end of a request path, whatever prefix the base URL has.
std::string ServiceOf(const std::string& path) {
  // The slash before the name must be there too, hence the extra character in the size check:
  // "/api/player/auth" gives "player/auth", but "/myplayer/auth" gives an empty string.
  for (std::string_view s : {GameService::ServiceRevokeAccount, GameService::ServiceUpdatePlayerData,
                             GameService::ServiceAuth}) {
    if (path.size() >= s.size() + 1 && path.compare(path.size() - s.size(), s.size(), s) == 0 &&
        path[path.size() - s.size() - 1] == '/')
      return std::string(s);
  }
  return {};
}

}  // namespace

// Splits at '&' first and decodes afterwards, so an escaped '&' or '=' stays inside its value.
// Names are decoded before they are compared; pairs without '=' or with a broken name are skipped.
// A second field of the same name makes the result empty instead of letting either one win.
std::string HttpFront::FormField(std::string_view body, std::string_view name) {
  std::string found;
  int count = 0;
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t end = body.find('&', pos);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    std::string key, value;
    if (eq != std::string_view::npos && FormDecode(pair.substr(0, eq), key) && key == name) {
      if (!FormDecode(pair.substr(eq + 1), value)) return {};
      found = std::move(value);
      ++count;
    }
    pos = end + 1;
  }
  return count == 1 ? found : std::string();
}

HttpFront::HttpFront(GameService& service, HttpOptions options) : service_(service), options_(std::move(options)) {}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
HttpFront::~HttpFront() = default;

bool HttpFront::Bind() {
  // One of the two files is enough to choose TLS, so a half-filled configuration fails here
  // instead of falling back to plain HTTP.
  if (!options_.certFile.empty() || !options_.keyFile.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
    if (!tls->is_valid()) {
      spdlog::error("HttpFront:Bind => the TLS certificate or key does not load ({}, {})", options_.certFile.string(),
                    options_.keyFile.string());
      return false;
    }
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Has to run before binding: it installs the socket callback that the library calls while
  // creating the listening socket, and that callback fills listenSocket_ for the listen call
  // below.
  Routes();
  if (options_.port == 0)
    port_ = server_->bind_to_any_port(options_.host);
  else
    port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  if (port_ <= 0) {
    spdlog::error("HttpFront:Bind => cannot listen on {}:{}", options_.host, options_.port);
    return false;
  }
  // The library listens with a queue of 5; many players connecting at once need far more, or
  // their connection attempts are dropped and retried seconds later.
  if (listenSocket_ >= 0) ::listen(listenSocket_, 4096);
  return true;
}

void HttpFront::Routes() {
  httplib::Server& s = *server_;
  const int threads = std::max(1, options_.threads);
  // The library takes ownership of the pool. The count is at least 1, since a pool without threads
  // would never serve a request.
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(options_.maxBodyBytes);
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);
  s.set_keep_alive_max_count(10000);
  // An idle connection is closed after 5 seconds, which gives its thread back to the pool.
  s.set_keep_alive_timeout(5);
  // Small requests and answers: no waiting for delayed acknowledgements.
  s.set_tcp_nodelay(true);
  // This replaces the library's own default socket options, so address reuse must be set here; it
  // lets a restarted server bind while old connections are still in TIME_WAIT.
  s.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // accepted sockets inherit it
    listenSocket_ = sock;
  });

  if (!options_.staticDir.empty() && !s.set_mount_point("/Quorvel/Assets", options_.staticDir.string()))
    spdlog::error("HttpFront:Routes => {} is not a folder; no configuration files are served",
                  options_.staticDir.string());
  s.set_file_extension_and_mimetype_mapping("json", "application/json");

  s.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
  AddAdCreativeRoute(s, options_.staticDir / "ads");

  // A POST route that uses a content reader has to be installed ahead of the catch-all below: the
  // library tries those in order of registration, and that pattern matches every path.
  AnalyticsEventStore::InstallRoute(s, options_.maxBodyBytes);

  // The body is read here rather than by the library, whose own form parser refuses forms
  // above 8 KiB (the per-level records of a long-played game are far larger).
  s.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    // Returning false stops the reading once the limit is passed, so a body sent without a
    // Content-Length cannot grow without bound.
    const bool complete = reader([&](const char* data, size_t length) {
      body.append(data, length);
      return body.size() <= options_.maxBodyBytes;
    });
    const std::string service = ServiceOf(req.path);
    // Tested before the incomplete case, because an oversized body also ends the read early. The
    // header is checked as well, since the library may refuse a declared length before passing on
    // any data; a missing header counts as 0.
    const bool tooLong = body.size() > options_.maxBodyBytes ||
                         req.get_header_value<uint64_t>("Content-Length") > options_.maxBodyBytes;
    ServiceAnswer answer;
    if (tooLong)
      answer = GameService::Error(413, service, "the request is too long");
    else if (!complete)
      answer = GameService::Error(400, service, "the body could not be read");
    else if (service.empty())
      answer = GameService::Error(404, "", "no such service");
    else
      answer = service_.Handle(service, FormField(body, "encrypted_data"));
    res.status = answer.status;
    res.set_content(answer.body, "application/json");
    if (answer.status != 200)
      spdlog::warn("HttpFront:Request => POST {} {} ({}), {} bytes from {}", service.empty() ? "?" : service,
                   answer.status, answer.problem, body.size(), req.remote_addr);
  });

  s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // The library also calls this for error answers the routes have already filled in; those keep
    // their own body.
    if (!res.body.empty()) return;
    const std::string service = ServiceOf(req.path);
    const char* reason = res.status == 413 ? "the request is too long"
                         : res.status == 404 ? "not found"
                         : res.status == 405 ? "method not allowed"
                                             : "bad request";
    res.set_content(GameService::Error(res.status, service, reason).body, "application/json");
    spdlog::warn("HttpFront:Request => {} {} {} ({}) from {}", req.method, service.empty() ? "?" : service,
                 res.status, reason, req.remote_addr);
  });
  // The exception itself goes neither into the answer nor into the log; the client only learns
  // that the server failed.
  s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(GameService::Error(500, ServiceOf(req.path), "the server failed").body, "application/json");
    spdlog::error("HttpFront:Request => {} failed inside the server", ServiceOf(req.path));
  });
}

void HttpFront::Run() {
  // Without a server from Bind this returns at once; otherwise it holds the calling thread until
  // Stop.
  if (server_) server_->listen_after_bind();
}

void HttpFront::Stop() {
  if (server_) server_->stop();
}

}  // namespace qv::server
