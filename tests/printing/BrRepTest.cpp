// The cash and bank statement's listing and groups, and what its printed form shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/Util_Fun.h"
#include "platform/report/Report.h"
#include "printing/BrRep.h"
#include "printing/RepHost.h"

namespace {

using printing::TBankStatRow;

// Makes a row that adds up: v brought in, 1 received and 2 paid leave v - 1. The name serves as
// the account number too.
TBankStatRow Row(const std::string& name, const std::string& type, double v, const std::string& prn = "") {
  TBankStatRow r;
  r.AccNo = name;
  r.Name = name;
  r.Type = type;
  r.Prn = prn;
  r.Last = v;
  r.In = 1;
  r.Out = 2;
  r.Now = v - 1;
  r.LastDay = " 1090101";
  r.ThisDay = " 1090630";
  return r;
}

// The names matter as well as the types: 零用金 has the type of a bank account but is listed with the
// cash. The last row carries the mark "n" and must not be listed under any kind, so its 999 would
// stand out in a sum.
const std::vector<TBankStatRow> kRows = {
    Row("第一銀行", "活", 100),  Row("櫃台", "現", 10),         Row("零用金", "活", 5),
    Row("銀行應收款", "活", 70), Row("應付代收", "活", 30),     Row("不印", "活", 999, "n"),
};

// Kind 1 lists the cash, 10 + 5 = 15. Kind 2 lists the bank rows, with receivable and payable kept
// out of the bank sum. Kind 3 lists both, and the joint sum is 100 + 15 = 115.
TEST(BrRepTest, ListingAndGroupsByKind) {
  struct {
    const char* kind;
    std::vector<std::string> listed;
    double bank, cashBank, receivable, payable;  // 上日結存 of each group
  } cases[] = {
      {"1", {"櫃台", "零用金"}, 0, 15, 0, 0},
      {"2", {"第一銀行", "銀行應收款", "應付代收"}, 100, 100, 70, 30},
      {"3", {"第一銀行", "櫃台", "零用金", "銀行應收款", "應付代收"}, 100, 115, 70, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    printing::TBankStatSums sums;
    std::vector<std::string> listed;
    for (const auto& r : kRows)
      if (printing::BankStatListed(r, c.kind)) {
        listed.push_back(r.Name);
        // Only listed rows are added, so the sums depend on the kind although Add is not told it.
        sums.Add(r);
      }
    EXPECT_EQ(c.listed, listed);
    EXPECT_EQ(c.bank, sums.Bank[0]);
    EXPECT_EQ(c.cashBank, sums.CashBank[0]);
    EXPECT_EQ(c.receivable, sums.Receivable[0]);
    EXPECT_EQ(c.payable, sums.Payable[0]);
  }
}

struct THost : printing::TRepHost {
  bool HostNoPreview() const override { return false; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return "製表 : 王小明"; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string&) override {}
  void HostCaption(const std::string&) override {}
    bool HostPrnDate() const override { return true; }
};

std::vector<std::string> Texts(const report::PageModel& m) {
  std::vector<std::string> out;
  for (const auto& p : m.pages)
    for (const auto* t : p.Texts()) out.push_back(t->text);
  return out;
}

TEST(BrRepTest, ThePrintedForm) {
  THost host;
  // Has to come before BuildBrRep, which takes no host as an argument; the title and foot checked
  // below come from this one.
  printing::UsingRepHost use(&host);
  MnyFmt = "%.0n";
  printing::TBankStatSums sums;
  // Filled by BuildBrRep and owned here. Being declared before rep, it is destroyed after it.
  std::unique_ptr<report::MemoryDataSource> data;
  auto rep = printing::BuildBrRep(kRows, "1", false, sums, data);
  const auto texts = Texts(rep->Run(report::RunKind::Pdf));
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("青松教會"));
  EXPECT_TRUE(has("現金 結存明細表"));
  EXPECT_TRUE(has("製表 : 王小明"));
  EXPECT_TRUE(has("上結存日  1090101 .... 本結存日  1090630"));
  EXPECT_TRUE(has("櫃台"));
  EXPECT_FALSE(has("第一銀行"));
  // 10 + 5, printed with two decimals although MnyFmt asks for none.
  EXPECT_TRUE(has("15.00"));  // 現金+銀存
  EXPECT_EQ(0, sums.Bank[0]);
  EXPECT_EQ("銀存 結存明細表", printing::BrRepSecondTitle("2"));
  EXPECT_EQ("現金與銀存 結存明細表", printing::BrRepSecondTitle("3"));
}

}  // namespace
