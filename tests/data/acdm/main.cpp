// The ledger data module's tests. Started with "--acdm-worker" the program is instead one of
// the workstations of the concurrent numbering test (see NumberingWorker).
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>

int NumberingWorker(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--acdm-worker") == 0) return NumberingWorker(argc, argv);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
