// HTTP(S) requests on libcurl's multi interface, polled once per frame; answers arrive on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// Why a request failed; each kind is told apart so callers can fall back the right way.
enum class HttpErrorKind {
  None,          // completed with a 2xx status
  NotReachable,  // the network is off (or forced off); nothing was sent
  BadUrl,        // malformed address or a scheme other than http/https
  Timeout,       // the time-out ran out before the answer was complete
  Connection,    // no connection, or it broke off
  Tls,           // the server's certificate could not be verified, or the handshake failed
  HttpStatus,    // an answer came, with a status outside 2xx (see `status`)
  Internal,      // the client itself could not start the transfer
};

const char* HttpErrorKindName(HttpErrorKind kind);

struct HttpResponse {
  long status = 0;    // HTTP status code; 0 when no answer came
  std::string body;   // the body as received, also for error statuses
  std::string error;  // why the request failed; empty when ok
  HttpErrorKind kind = HttpErrorKind::None;
  bool ok = false;    // transfer complete with a 2xx status
  // "200", "404 (HTTP 404)", "0 (timeout: Operation timed out ...)" for log lines.
  std::string Describe() const;
};

using HttpCallback = std::function<void(const HttpResponse&)>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  using RequestId = uint64_t;
  static constexpr long kConnectTimeoutMs = 30000;
  static constexpr long kStallTimeoutMs = 60000;

  // The process-wide client; it polls itself from the current engine's frame loop.
  static HttpClient& Instance();

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Requests: the callback runs from a later Poll on the main thread, exactly once (unless
  // cancelled). While the network is forced offline they fail at once without touching it.
  // `timeoutMs` bounds the whole transfer; 0 or less means no overall limit, but a stalled transfer
  // (no byte for kStallTimeoutMs) or a connect that hangs still ends with a time-out.
  RequestId Get(const std::string& url, long timeoutMs, HttpCallback callback);
  RequestId PostForm(const std::string& url, const FormFields& fields, long timeoutMs, HttpCallback callback);
  // Drops a request; its callback is never called.
  void Cancel(RequestId id);

  // Frame loop: advances transfers and runs the callbacks of finished ones.
  void Poll();
  // Blocks up to `maxMs` for network activity (for tools and tests that have no frame loop).
  void WaitForActivity(int maxMs);
  size_t pendingCount() const { return active_.size() + finished_.size(); }

  // TLS certificates are always verified; this names the CA bundle to trust instead of the system's.
  void SetCaFile(std::string path) { caFile_ = std::move(path); }
  const std::string& caFile() const { return caFile_; }

  // "a=1&b=x%20y": each key and value escaped with curl_easy_escape.
  static std::string EncodeForm(const FormFields& fields);

 private:
  struct Request;
  RequestId Start(const std::string& url, const std::string* postBody, long timeoutMs, HttpCallback callback);
  void FailSoon(RequestId id, HttpErrorKind kind, std::string error, HttpCallback callback);
  void EnsurePolledByEngine();

  void* multi_ = nullptr;  // CURLM*
  bool polledByEngine_ = false;  // the process-wide client only
  std::string caFile_;
  RequestId nextId_ = 1;
  std::map<void*, std::unique_ptr<Request>> active_;     // by CURL* easy handle
  std::vector<std::unique_ptr<Request>> finished_;       // waiting for their callback in the next Poll
  std::vector<RequestId> cancelledInPoll_;               // cancelled by a callback of the running Poll
  bool polling_ = false;
  std::weak_ptr<int> hookGuard_;                         // expires with the engine that polls us
};

}  // namespace qv
