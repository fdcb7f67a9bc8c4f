// Program entry of Quillon (青松帳務).
#include <QCoreApplication>

#include <cstdio>

// Prints one notice and returns 0 without starting an event loop.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("Quillon");
  std::printf("青松帳務 (Quillon): the start window is not built yet; nothing to show.\n");
  return 0;
}
