#include "printing/RepHost.h"

namespace printing {

namespace {
TRepHost* g_host = nullptr;
}

TRepHost* CurrentRepHost() { return g_host; }

TRepHost* InstallRepHost(TRepHost* host) {
  TRepHost* old = g_host;
  g_host = host;
  return old;
}

}  // namespace printing
