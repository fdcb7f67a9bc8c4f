// HTTP GET into a file on libcurl (HTTPGetFile): any type accepted, agent "HTTPGet", no cache.
// The file is written under a temporary name beside the target and renamed only when the
// whole body arrived with a 2xx status; otherwise the target stays as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace net {

struct HttpResult {
  bool ok = false;
  long status = 0;     // the HTTP status, 0 when none came
  int64_t size = 0;    // bytes written (when ok)
  std::string error;   // why it failed
};

// progress gets the bytes received so far and the total (0 when unknown); returning false
// aborts. The whole transfer is bounded by timeoutSeconds.
using HttpProgress = std::function<bool(int64_t done, int64_t total)>;
HttpResult HttpGetFile(const std::string& url, const std::string& path, const HttpProgress& progress = {},
                       long timeoutSeconds = 60);

}  // namespace net
