#include "modules/maintenance/update_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "modules/maintenance/updater_service.h"

namespace rovalt::service {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const FetchRequest* req = nullptr;
  CURL* h = nullptr;
  bool started = false;
  bool bad_status = false;
  bool stopped = false;
  bool too_large = false;
  std::int64_t received = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t->started) {
    long code = 0;
    curl_easy_getinfo(t->h, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200) {
      t->bad_status = true;
      return 0;
    }
    t->started = true;
    curl_off_t len = -1;
    curl_easy_getinfo(t->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (t->req->on_start) t->req->on_start(len > 0 ? static_cast<std::int64_t>(len) : -1);
  }
  t->received += static_cast<std::int64_t>(n);
  if (t->req->max_bytes > 0 && t->received > t->req->max_bytes) {
    t->too_large = true;
    return 0;
  }
  if (t->req->on_data && !t->req->on_data(data, n)) {
    t->stopped = true;
    return 0;
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->req->cancelled && t->req->cancelled()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

std::string UpdaterUserAgent() {
  return std::string("ROVALT-Desktop/") + kUpdaterCurrentVersion + " (" + UpdatePlatformKey() + ")";
}

FetchResult UpdateClient::Get(const FetchRequest& req) const {
  GlobalInit();
  FetchResult out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
  if (!h) {
    out.kind = FetchResult::kTransport;
    out.error = "klien HTTP tidak dapat dibuat";
    return out;
  }
  Transfer t;
  t.req = &req;
  t.h = h.get();
  char errbuf[CURL_ERROR_SIZE] = {0};
  const std::string ua = UpdaterUserAgent();
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // https only, for the first request and every redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.c_str());
    // The bundle replaces the system's; a system folder would still vouch for other servers.
    curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 8000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPINTVL, 30L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, ua.c_str());
  // Large reads keep a big download from costing more than the reference client.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024L);
  if (req.max_bytes > 0) {
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_bytes));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  if (t.bad_status) {
    out.kind = FetchResult::kStatus;
    return out;
  }
  if (t.stopped) {
    out.kind = FetchResult::kStopped;
    return out;
  }
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    out.kind = FetchResult::kTooLarge;
    return out;
  }
  if (rc != CURLE_OK) {
    out.kind = FetchResult::kTransport;
    out.error = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    return out;
  }
  if (out.status != 200) {
    // An answer without a body never reached the body callback.
    out.kind = FetchResult::kStatus;
    return out;
  }
  if (!t.started && req.on_start) req.on_start(0);
  return out;
}

}  // namespace rovalt::service
