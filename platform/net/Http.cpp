/*
 * Downloads one URL over libcurl, blocking the caller until the transfer ends. A Transfer on the
 * stack of HttpGetFile is the state shared with the two callbacks: OnData appends the body to its
 * file and counts bytes, while OnProgress passes the counts to the caller's function. The result
 * is judged only after the file is closed, and any error text removes the partial file.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace net {

namespace {

struct Transfer {
  std::FILE* file = nullptr;
  int64_t written = 0;
  const HttpProgress* progress = nullptr;
};

size_t OnData(char* data, size_t size, size_t n, void* ud) {
  auto* t = static_cast<Transfer*>(ud);
  size_t bytes = size * n;
  if (std::fwrite(data, 1, bytes, t->file) != bytes) return 0;  // a short count ends the transfer
  t->written += static_cast<int64_t>(bytes);
  return bytes;
}

int OnProgress(void* ud, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(ud);
  // The default argument is an empty std::function, and calling one would throw, hence the second
  // test. A nonzero return makes curl_easy_perform fail.
  if (t->progress && *t->progress && !(*t->progress)(now, total)) return 1;
  return 0;
}

}  // namespace

HttpResult HttpGetFile(const std::string& url, const std::string& path, const HttpProgress& progress,
                       long timeoutSeconds) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpResult r;
  const std::string part = path + ".part";
  Transfer t;
  t.progress = &progress;
  t.file = std::fopen(part.c_str(), "wb");
  if (!t.file) {
    r.error = "Cannot write " + part;
    return r;
  }
  CURL* c = curl_easy_init();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: */*");
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "HTTPGet");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
  // Connecting gets at most 10 seconds of the total: 60 gives 10, while 5 stays 5.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeoutSeconds < 10 ? timeoutSeconds : 10L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // libcurl leaves progress reporting off by default, so OnProgress would not run without this.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  // fclose flushes buffered bytes, so a full disk may show up only here; it must also come before
  // the rename.
  const bool closed = std::fclose(t.file) == 0;
  if (rc != CURLE_OK)
    r.error = curl_easy_strerror(rc);
  else if (r.status < 200 || r.status > 299)
    r.error = "HTTP " + std::to_string(r.status);
  else if (!closed)
    r.error = "Cannot write " + part;
  else if (std::rename(part.c_str(), path.c_str()) != 0)
    r.error = "Cannot rename " + part;
  if (!r.error.empty()) {
    std::remove(part.c_str());
    return r;
  }
  r.ok = true;
  r.size = t.written;
  return r;
}

}  // namespace net
