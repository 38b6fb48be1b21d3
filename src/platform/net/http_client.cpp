#include "platform/net/http_client.h"

#include <curl/curl.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reachability.h"

namespace qv {

struct HttpClient::Request {
  RequestId id = 0;
  CURL* easy = nullptr;
  HttpCallback callback;
  std::string postBody;  // kept alive for the transfer
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
};

namespace {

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

}  // namespace

std::string HttpResponse::Describe() const {
  if (ok || error.empty()) return std::to_string(status);
  return std::to_string(status) + " (" + error + ")";
}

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

HttpClient::~HttpClient() {
  for (auto& [easy, req] : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
  }
  active_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::EnsurePolledByEngine() {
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

HttpClient::RequestId HttpClient::Start(const std::string& url, const std::string* postBody, long timeoutMs,
                                        HttpCallback callback) {
  EnsurePolledByEngine();
  const RequestId id = nextId_++;
  if (!Reachability::IsReachable()) {
    FailSoon(id, "network unreachable", std::move(callback));
    return id;
  }
  CURL* easy = curl_easy_init();
  if (!easy || !multi_) {
    if (easy) curl_easy_cleanup(easy);
    FailSoon(id, "cannot start a transfer", std::move(callback));
    return id;
  }
  auto req = std::make_unique<Request>();
  req->id = id;
  req->easy = easy;
  req->callback = std::move(callback);
  if (timeoutMs <= 0) timeoutMs = kDefaultTimeoutMs;

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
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
    req->postBody = *postBody;
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->postBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->postBody.size()));
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    FailSoon(id, "cannot start a transfer", std::move(req->callback));
    return id;
  }
  active_[easy] = std::move(req);
  return id;
}

void HttpClient::FailSoon(RequestId id, std::string error, HttpCallback callback) {
  auto req = std::make_unique<Request>();
  req->id = id;
  req->callback = std::move(callback);
  req->response.error = std::move(error);
  finished_.push_back(std::move(req));
}

void HttpClient::Cancel(RequestId id) {
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    if (it->second->id != id) continue;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    active_.erase(it);
    return;
  }
  std::erase_if(finished_, [id](const auto& r) { return r->id == id; });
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
      const CURLcode result = msg->data.result;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &req->response.status);
      if (result != CURLE_OK) {
        req->response.error = req->errorBuffer[0] ? req->errorBuffer : curl_easy_strerror(result);
      } else if (req->response.status < 200 || req->response.status >= 300) {
        req->response.error = "HTTP " + std::to_string(req->response.status);
      } else {
        req->response.ok = true;
      }
      curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
      curl_easy_cleanup(easy);
      req->easy = nullptr;
      finished_.push_back(std::move(req));
    }
  }
  // Callbacks may start new requests; those finish in a later Poll.
  std::vector<std::unique_ptr<Request>> done;
  done.swap(finished_);
  for (auto& req : done)
    if (req->callback) req->callback(req->response);
}

void HttpClient::WaitForActivity(int maxMs) {
  if (!multi_ || active_.empty()) return;
  int fds = 0;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxMs, &fds);
}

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
