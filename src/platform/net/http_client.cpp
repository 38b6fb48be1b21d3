/*
 * Runs HTTP transfers without blocking by driving one libcurl multi handle from Poll. Start
 * configures an easy handle and files its Request in active_; Poll advances the transfers, moves
 * completed ones to finished_ and then runs their callbacks. Requests that cannot start go
 * straight to finished_, so their callers are answered from Poll as well. The shared lists have no
 * lock, so every call belongs on the thread that polls.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"

namespace qv {

// libcurl holds raw pointers into this object (errorBuffer, postBody, response.body), so it stays
// at one heap address until its easy handle is cleaned up. A request that never started has a null
// easy.
struct HttpClient::Request {
  RequestId id = 0;
  CURL* easy = nullptr;
  HttpCallback callback;
  std::string postBody;  // kept alive for the transfer
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
};

namespace {

// Called once per received chunk, hence the append. Any return value other than the size given
// would make libcurl abort the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void GlobalInitOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// A 404 counts as CURLE_OK for libcurl, because Start does not set CURLOPT_FAILONERROR. HttpStatus
// therefore never comes from here; Poll derives it from the status code.
HttpErrorKind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpErrorKind::None;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::Timeout;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpErrorKind::BadUrl;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return HttpErrorKind::Tls;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
      return HttpErrorKind::Internal;
    default:
      // Resolve, connect, send and receive failures, an empty reply, a cut-off body.
      return HttpErrorKind::Connection;
  }
}

}  // namespace

const char* HttpErrorKindName(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::None: return "ok";
    case HttpErrorKind::NotReachable: return "not reachable";
    case HttpErrorKind::BadUrl: return "bad url";
    case HttpErrorKind::Timeout: return "timeout";
    case HttpErrorKind::Connection: return "connection error";
    case HttpErrorKind::Tls: return "tls error";
    case HttpErrorKind::HttpStatus: return "http status";
    case HttpErrorKind::Internal: return "internal error";
  }
  return "?";
}

std::string HttpResponse::Describe() const {
  if (ok || error.empty()) return std::to_string(status);
  // The kind's name is left out here because the error text already reads "HTTP 404".
  if (kind == HttpErrorKind::HttpStatus) return std::to_string(status) + " (" + error + ")";
  return std::to_string(status) + " (" + HttpErrorKindName(kind) + ": " + error + ")";
}

// Only this client hooks itself into the engine; one constructed directly must be polled by its
// owner. The hook is checked on each call, so the client can attach to an engine created after it.
HttpClient& HttpClient::Instance() {
  static HttpClient client;
  client.polledByEngine_ = true;
  client.EnsurePolledByEngine();
  return client;
}

HttpClient::HttpClient() {
  GlobalInitOnce();
  multi_ = curl_multi_init();
}

// Each easy handle leaves the multi handle before it is freed, and the multi handle goes last, as
// libcurl requires. Callbacks still waiting are dropped without being called.
HttpClient::~HttpClient() {
  for (auto& [easy, req] : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_slist_free_all(req->headers);
  }
  active_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::EnsurePolledByEngine() {
  // A live guard means the hook is still installed; without this test each request would add
  // another hook and Poll would run several times a frame.
  if (!polledByEngine_ || !hookGuard_.expired()) return;
  Engine* engine = Engine::Current();
  if (!engine) return;
  // The hook owns the guard, so the guard dies with the engine's hook list and the next engine
  // (even one at the same address) gets a hook of its own.
  auto guard = std::make_shared<int>(0);
  hookGuard_ = guard;
  engine->AddPreFrameHook([this, guard] { Poll(); });
}

HttpClient::RequestId HttpClient::Get(const std::string& url, long timeoutMs, HttpCallback callback) {
  return Start(url, nullptr, timeoutMs, std::move(callback));
}

HttpClient::RequestId HttpClient::PostForm(const std::string& url, const FormFields& fields, long timeoutMs,
                                           HttpCallback callback) {
  const std::string body = EncodeForm(fields);
  return Start(url, &body, timeoutMs, std::move(callback));
}

// A null postBody makes this a GET. Failures go through FailSoon instead of calling back directly,
// so the caller has the id in hand before its callback runs.
HttpClient::RequestId HttpClient::Start(const std::string& url, const std::string* postBody, long timeoutMs,
                                        HttpCallback callback) {
  EnsurePolledByEngine();
  const RequestId id = nextId_++;
  if (!Reachability::IsReachable()) {
    FailSoon(id, HttpErrorKind::NotReachable, "not reachable", std::move(callback));
    return id;
  }
  CURL* easy = curl_easy_init();
  if (!easy || !multi_) {
    if (easy) curl_easy_cleanup(easy);
    FailSoon(id, HttpErrorKind::Internal, "cannot start a transfer", std::move(callback));
    return id;
  }
  auto req = std::make_unique<Request>();
  req->id = id;
  req->easy = easy;
  req->callback = std::move(callback);

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Only the web: no file://, no other scheme, also not through a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Connecting gets the smaller of the two limits: a timeoutMs of 5000 gives 5000, while 90000 or
  // 0 gives 30000.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs > 0 ? std::min(timeoutMs, kConnectTimeoutMs)
                                                                  : kConnectTimeoutMs);
  if (timeoutMs > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  } else {
    // This option pair counts in seconds, so 60000 ms becomes 60. A transfer below 1 byte per
    // second for that long ends as CURLE_OPERATION_TIMEDOUT, which KindOf reports as Timeout.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallTimeoutMs / 1000);
  }
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quorvel/" QV_VERSION);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, req->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &req->response.body);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, req.get());
  // Certificates are always checked; only the trusted CA bundle can change.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
  if (postBody) {
    // CURLOPT_POSTFIELDS keeps only the pointer, and PostForm's body is gone once it returns, so
    // the Request needs its own copy.
    req->postBody = *postBody;
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->postBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->postBody.size()));
    // No "Expect: 100-continue" round trip: the whole form goes at once.
    req->headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    req->headers = curl_slist_append(req->headers, "Expect:");
    // The list is not copied by libcurl, so it is freed only after the easy handle has been
    // cleaned up.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, req->headers);
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    curl_slist_free_all(req->headers);
    FailSoon(id, HttpErrorKind::Internal, "cannot start a transfer", std::move(req->callback));
    return id;
  }
  active_[easy] = std::move(req);
  return id;
}

// Queues an answer with no easy handle behind it: status stays 0, pendingCount includes it, and
// Cancel can still remove it before the next Poll.
void HttpClient::FailSoon(RequestId id, HttpErrorKind kind, std::string error, HttpCallback callback) {
  auto req = std::make_unique<Request>();
  req->id = id;
  req->callback = std::move(callback);
  req->response.kind = kind;
  req->response.error = std::move(error);
  finished_.push_back(std::move(req));
}

void HttpClient::Cancel(RequestId id) {
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    if (it->second->id != id) continue;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    curl_slist_free_all(it->second->headers);
    active_.erase(it);
    return;
  }
  // Not active, so it is waiting here, being handed out, or already answered; an unknown id
  // removes nothing.
  std::erase_if(finished_, [id](const auto& r) { return r->id == id; });
  // It may be among the answers the running Poll is handing out.
  if (polling_) cancelledInPoll_.push_back(id);
}

void HttpClient::Poll() {
  if (multi_ && !active_.empty()) {
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      auto it = active_.find(easy);
      if (it == active_.end()) continue;
      std::unique_ptr<Request> req = std::move(it->second);
      active_.erase(it);
      // Read before curl_multi_remove_handle, which invalidates msg.
      const CURLcode result = msg->data.result;
      HttpResponse& r = req->response;
      // Read for failed transfers too: a body cut off after a 200 leaves status 200 with ok false,
      // so callers must test ok and not the status.
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
      if (result != CURLE_OK) {
        r.kind = KindOf(result);
        // libcurl does not write a detailed message for every error, so the general text for the
        // code is the fallback.
        r.error = req->errorBuffer[0] ? req->errorBuffer : curl_easy_strerror(result);
        if (r.kind == HttpErrorKind::BadUrl) {
          char* url = nullptr;
          // The returned text belongs to the easy handle, so it is logged before the cleanup
          // below.
          curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
          log::Warnf("HttpClient:Request => refused '{}': {}", url ? url : "", r.error);
        }
      } else if (r.status < 200 || r.status >= 300) {
        r.kind = HttpErrorKind::HttpStatus;
        r.error = "HTTP " + std::to_string(r.status);
      } else {
        r.ok = true;
      }
      curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(req->headers);
      req->headers = nullptr;
      req->easy = nullptr;
      finished_.push_back(std::move(req));
    }
  }
  // Callbacks may start new requests; those finish in a later Poll.
  std::vector<std::unique_ptr<Request>> done;
  done.swap(finished_);
  // A callback may call Poll again. Only the outermost call clears cancelledInPoll_, because its
  // loop may still hold answers that were cancelled during the nested one.
  const bool outer = !polling_;
  polling_ = true;
  for (auto& req : done) {
    if (!req->callback) continue;
    // Checked just before each call: if answers 4 and 5 are ready and the callback of 4 cancels 5,
    // then 5 is skipped.
    if (std::find(cancelledInPoll_.begin(), cancelledInPoll_.end(), req->id) != cancelledInPoll_.end()) continue;
    req->callback(req->response);
  }
  if (outer) {
    polling_ = false;
    cancelledInPoll_.clear();
  }
}

// Only waits; Poll must still be called to advance transfers. With none active it returns at once,
// even if answers are queued in finished_.
void HttpClient::WaitForActivity(int maxMs) {
  if (!multi_ || active_.empty()) return;
  int fds = 0;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxMs, &fds);
}

// Pairs keep their order and repeated keys are all sent. Escaping keeps separators unambiguous:
// the pair "q", "a&b" becomes "q=a%26b".
std::string HttpClient::EncodeForm(const FormFields& fields) {
  CURL* easy = curl_easy_init();
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    char* k = curl_easy_escape(easy, key.data(), static_cast<int>(key.size()));
    char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
    if (k) out += k;
    out += '=';
    if (v) out += v;
    curl_free(k);
    curl_free(v);
  }
  if (easy) curl_easy_cleanup(easy);
  return out;
}

}  // namespace qv
