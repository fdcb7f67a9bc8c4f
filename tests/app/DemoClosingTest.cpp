// The demonstration folder takes a chart and a quarter's vouchers and closes and balances.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ledger/Closing.h"
#include "ledger/TrialBalance.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

TEST(DemoFolder, ClosingAndTrialBalanceRunAndBalance) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/QuillonDemo";
  // Creates the folder tree the rest relies on, with Net, Data and Pri below it and company 1
  // already in the Co table.
  quillon_entry::CreateDemo(dir);
  TestDialogs dlg;
  AssignFieldNames();
  YmdType = "C";
  db::Session s("demo_closing");
  s.SetNetFileDir(dir + "/Net");
  db::Database& data = s.AddDatabase("dbm_demo_closing", dir + "/Data");
  db::Database& pri = s.AddDatabase("dbm_pri_demo_closing", dir + "/Pri");
  // The code is bound as ?1 for both number and name. Accounts under 1 and 3 get 虛實 1, those under
  // 4 and 6 get 0.
  for (const auto& [code, side, kind] : {std::tuple{"1", "借", "1"}, {"1101", "借", "1"}, {"3", "貸", "1"}, {"3101", "貸", "1"},
                                        {"3201", "貸", "1"}, {"4", "貸", "0"}, {"4101", "貸", "0"}, {"6", "借", "0"},
                                        {"6101", "借", "0"}})
    data.ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\", \"虛實\", \"可輸入\") VALUES ('1', 'A', ?1, ?1, ?2, ?3, '1')",
                    {std::string(code), std::string(side), std::string(kind)});
  data.ExecDirect("UPDATE Co SET ThisIoAcno = '3201', SumIoAcno = '3101' WHERE CoNo = '1'");
  int day = 1;
  // Every month has four balanced entries dated the 10th: 500 into 1101 against 4101, and 120 for
  // 6101 out of 1101. The braces evaluate left to right, so 傳票日張 and 傳票項號 receive the same number
  // before day moves on, from 1 to 12.
  for (int m = 1; m <= 3; ++m)
    for (const auto& [ac, side, mny] : {std::tuple{"1101", "借", 500.0}, {"4101", "貸", 500.0}, {"6101", "借", 120.0},
                                       {"1101", "貸", 120.0}})
      data.ExecDirect("INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"借貸\", \"金額\") VALUES "
                      "('1', 'A', ?1, ?2, ?3, ?4, ?5, ?6)",
                      {Format(" 109%2.2d10", m), day, day++, std::string(ac), std::string(side), mny});

  TClosingInput in;
  in.coNo = "1";
  in.tp = "A";
  in.fiscal.calendar = true;
  in.thisIoAcno = "3201";
  in.sumIoAcno = "3101";
  in.confirm = false;
  const TClosingResult r = RunClosing(data, in, {});
  EXPECT_TRUE(r.wrote);
  EXPECT_EQ(r.months, 3);
  TTrialInput t;
  t.coNo = "1";
  t.tp = "A";
  t.fiscal.calendar = true;
  t.thisIoAcno = "3201";
  t.sumIoAcno = "3101";
  t.day1 = " 1090201";
  t.day2 = " 1090229";
  const TTrialResult b = RunTrialBalance(data, pri, t, {});
  ASSERT_TRUE(b.ok);
  // Only February falls in the range: 500 + 120 = 620 on each side. All three months together
  // would give 1860.
  EXPECT_DOUBLE_EQ(b.debit, 620);
  EXPECT_DOUBLE_EQ(b.credit, 620);
}

}  // namespace
