// Two processes number vouchers of one date at once: every voucher gets its own day and
// month number. Each process is this test program started again in worker mode.
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/data/acdm/AcDmFixture.h"

namespace {
constexpr int kPerWorker = 25;
}

// argv: --acdm-worker <net folder> <data folder> <count>. Starts each voucher (taking the
// proposed numbers), waits a moment so that the other process proposes the same ones, posts.
int NumberingWorker(int argc, char** argv) {
  if (argc < 5) return 2;
  ui::SetDialogs(std::make_unique<ui::ScriptedDialogs>());
  ResetLedgerGlobals();
  db::Session session("sn_name");
  session.SetNetFileDir(argv[2]);
  db::Database& data = session.AddDatabase("dbm_name", argv[3]);
  TAcDm dm(&data);
  TestWindow window;
  window.dayText = "1130105";
  dm.SetWindow(&window);
  try {
    dm.Ac_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張");
    dm.Ac_.Open();
    for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) {
      dm.Ac_.Insert();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      dm.Ac_.Post();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "worker: %s\n", e.what());
    return 1;
  }
  return 0;
}

TEST_F(AcDmTest, TwoProcessesNumberingOneDateGetDistinctNumbers) {
  AddVoucher(" 1130105", 1, 1);
  AddVoucher(" 1130120", 1, 2);
  const std::string count = std::to_string(kPerWorker);
  std::vector<pid_t> pids;
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl("/proc/self/exe", "test", "--acdm-worker", folder.NetDir.c_str(), folder.DataDir.c_str(), count.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
  }
  const int64_t total = 2 + 2 * kPerWorker;
  EXPECT_EQ(Count("select count(*) from Ac"), total);
  EXPECT_EQ(Count("select count(distinct 傳票日張) from Ac where 傳票日期 = ' 1130105'"), total - 1);
  EXPECT_EQ(Count("select max(傳票日張) from Ac where 傳票日期 = ' 1130105'"), total - 1);
  EXPECT_EQ(Count("select count(distinct 傳票月張) from Ac where 傳票年月 = ' 11301'"), total);
  EXPECT_EQ(Count("select max(傳票月張) from Ac where 傳票年月 = ' 11301'"), total);
}
