// The log file "./log.txt" and the comparison of dotted version texts.
#include "foundation/Util_Fun.h"

#include "platform/codec/Big5.h"

#include <cstdio>

void WriteLog(const std::string& msg) {
  try {
    RefreshToday();
    std::string line = codec::Utf8ToBig5(CoName + "--" + TodayYmd + "--" + NowTime + ":" + msg);
    line += "\r\n";
    // Opened and closed for each line: several workstations append to their own files and
    // nothing is held between lines. Every error is ignored; the line is then lost.
    if (std::FILE* f = std::fopen("./log.txt", "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fflush(f);
      std::fclose(f);
    }
  } catch (...) {
  }
}

int CompareVersion(const std::string& a, const std::string& b) {
  std::vector<std::string> pa, pb;
  int na = SplitText(a, ".", pa, 9);
  int nb = SplitText(b, ".", pb, 9);
  auto num = [](const std::string& s) {
    long long v = 0;
    std::string t = Trim(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    if (i >= t.size()) return 0LL;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9' || v > 1000000000000LL) return 0LL;
      v = v * 10 + (t[i] - '0');
    }
    return neg ? -v : v;
  };
  int n = na > nb ? na : nb;
  for (int i = 0; i < n; ++i) {
    if (i >= na) return -1;
    if (i >= nb) return 1;
    long long x = num(pa[static_cast<size_t>(i)]), y = num(pb[static_cast<size_t>(i)]);
    if (x > y) return 1;
    if (x < y) return -1;
  }
  return 0;
}
