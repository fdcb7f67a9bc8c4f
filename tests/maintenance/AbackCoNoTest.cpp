// The company-number change on real data folders: a row of the pair in every table that
// carries a company and an account set moves, company-keyed rows follow the company (moved,
// or copied when the old company keeps another account set), and a refusal, a No or a failing
// table leaves every table as it was.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <map>

#include "AbackFixture.h"
#include "tests/fixtures/DataModules.h"

namespace {

class AbackCoNoTest : public AbackFixture {
 protected:
  void SetUp() override {
    AbackFixture::SetUp();
    start.WriteInit();
    dm_ = std::make_unique<TBaseDm>();
    savedDm_ = BaseDm;
    BaseDm = dm_.get();
    db::Database& d = Data();
    for (const std::string& t : d.TableNames()) {
      const db::TableDef def = d.DescribeTable(t);
      if (def.FindField("CoNo") && def.FindField("Tp"))
        pairTables_.push_back(t);
      else if (def.FindField("CoNo"))
        companyTables_.push_back(t);
    }
  }
  void TearDown() override {
    BaseDm = savedDm_;
    dm_.reset();
    AbackFixture::TearDown();
  }
  db::Database& Data() { return start.folders.Data(); }
  void Exec(const std::string& sql, const std::vector<db::Value>& p = {}) { Data().ExecDirect(sql, p); }
  void AddPair(const std::string& t, const std::string& co, const std::string& tp) {
    Exec("insert into \"" + t + "\" (CoNo, Tp) values (?, ?)", {db::Value(co), db::Value(tp)});
  }
  void AddCompany(const std::string& t, const std::string& co, const std::string& second = "x") {
    const db::TableDef def = Data().DescribeTable(t);
    const std::string other = def.fields[1].name;  // the key's second field or a plain one
    Exec("insert into \"" + t + "\" (CoNo, \"" + other + "\") values (?, ?)", {db::Value(co), db::Value(second)});
  }
  // Rows per (table, company, account set) over every table with a company number.
  std::map<std::string, int64_t> Census() {
    std::map<std::string, int64_t> m;
    for (const auto& t : pairTables_) {
      TsQuery q(Data());
      if (q.OpenSql("select CoNo, Tp, count(*) from \"" + t + "\" group by CoNo, Tp"))
        for (q.First(); !q.Eof(); q.Next())
          m[t + "/" + q.Fields(0).AsString() + "/" + q.Fields(1).AsString()] = q.Fields(2).AsInteger();
    }
    for (const auto& t : companyTables_) {
      TsQuery q(Data());
      if (q.OpenSql("select CoNo, count(*) from \"" + t + "\" group by CoNo"))
        for (q.First(); !q.Eof(); q.Next()) m[t + "/" + q.Fields(0).AsString()] = q.Fields(1).AsInteger();
    }
    return m;
  }
  std::unique_ptr<TAbackForm> Change(const std::string& o, const std::string& ot, const std::string& n,
                                     const std::string& nt) {
    auto f = Show("Maintain");
    f->Co_OrgCoNoEd->setText(QString::fromStdString(o));
    f->Co_OrgTpEd->setText(QString::fromStdString(ot));
    f->Co_NewCoNoEd->setText(QString::fromStdString(n));
    f->Co_NewTpEd->setText(QString::fromStdString(nt));
    f->Co_NewCoNoBn->click();
    return f;
  }
  static std::vector<std::string> Log(TAbackForm& f) {
    std::vector<std::string> v;
    const QString all = f.UpdateMsgMo->toPlainText();
    if (!all.isEmpty())
      for (const QString& l : all.split('\n')) v.push_back(l.toStdString());
    return v;
  }
  // Company 1 with set A everywhere and its company rows; another company's pair beside it.
  void Books() {
    for (const auto& t : pairTables_) AddPair(t, "1", "A");
    for (const auto& t : companyTables_) AddCompany(t, "1");
    AddPair("Ac", "3", "A");
    AddCompany("Co", "3");
  }

  std::unique_ptr<TBaseDm> dm_;
  TBaseDm* savedDm_ = nullptr;
  std::vector<std::string> pairTables_, companyTables_;
};

}  // namespace

TEST_F(AbackCoNoTest, EveryTableOfThePairMovesAndTheCompanyFollows) {
  ASSERT_GE(pairTables_.size(), 23u);
  ASSERT_EQ(companyTables_.size(), 4u);
  Books();
  dlg->Yes().Yes();
  auto f = Change("1", "A", "2", "A");
  const auto& asked = dlg->Log();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "公司編號 [1] 帳別 [A] 更改為 公司編號 [2] 帳別 [A]");
  EXPECT_EQ(asked[1].text, asked[0].text + " 最後確定");

  auto after = Census();
  for (const auto& t : pairTables_) {
    EXPECT_EQ(after[t + "/2/A"], 1) << t;
    EXPECT_EQ(after.count(t + "/1/A"), 0u) << t;
  }
  for (const auto& t : companyTables_) {
    EXPECT_EQ(after[t + "/2"], 1) << t;
    EXPECT_EQ(after.count(t + "/1"), 0u) << t;
  }
  EXPECT_EQ(after["Ac/3/A"], 1);
  EXPECT_EQ(after["Co/3"], 1);

  const auto log = Log(*f);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "---更改完畢---");
  for (const auto& t : pairTables_) EXPECT_NE(std::find(log.begin(), log.end(), t), log.end()) << t;
  EXPECT_NE(std::find(log.begin(), log.end(), "Co.db"), log.end());
}

// Set B stays in company 1: its company row, fiscal years, departments and branches stay,
// and company 2 gets copies of them; a table where company 2 already has rows keeps its own.
TEST_F(AbackCoNoTest, AnotherAccountSetKeepsTheCompanyRowsAndTheNewCompanyGetsCopies) {
  Books();
  AddPair("Ac", "1", "B");
  AddCompany("Dep", "1", "y");
  AddCompany("CoYear", "2", "2020");
  dlg->Yes().Yes();
  auto f = Change("1", "A", "2", "A");
  auto after = Census();
  EXPECT_EQ(after["Ac/1/B"], 1);
  EXPECT_EQ(after["Ac/2/A"], 1);
  EXPECT_EQ(after["Co/1"], 1);
  EXPECT_EQ(after["Co/2"], 1);
  EXPECT_EQ(after["Dep/1"], 2);
  EXPECT_EQ(after["Dep/2"], 2);
  EXPECT_EQ(after["CoBranch/1"], 1);
  EXPECT_EQ(after["CoBranch/2"], 1);
  EXPECT_EQ(after["CoYear/1"], 1);
  EXPECT_EQ(after["CoYear/2"], 1);
  EXPECT_EQ(QueryCount(Data(), "select count(*) from CoYear where CoNo = '2' and StartYear = '2020'"), 1);
  EXPECT_EQ(Log(*f).back(), "---更改完畢---");
}

// Nothing runs and every table stays as it was: equal pairs (no question either), No at the
// first or the last question, a new pair that already has rows somewhere (refused).
TEST_F(AbackCoNoTest, NothingChangesWhenNotAskedToOrWhenTheNewPairIsUsed) {
  Books();
  AddPair("Tax", "2", "A");
  const auto before = Census();
  struct Case {
    const char* what;
    std::function<void()> answers;
    std::string newCo;
    size_t questions;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"equal pairs", [] {}, "1", 0, ""},
      {"No first", [this] { dlg->No(); }, "4", 1, ""},
      {"No last", [this] { dlg->Yes().No(); }, "4", 2, ""},
      {"new pair used", [this] { dlg->Yes().Yes(); }, "2", 2, "*** 公司編號 [2] 帳別 [A] 已有資料 (Tax), 未更改 ***"},
  };
  for (const Case& c : cases) {
    dlg->Clear();
    c.answers();
    auto f = Change("1", "A", c.newCo, "A");
    EXPECT_EQ(dlg->Log().size(), c.questions + (c.message.empty() ? 0 : 1)) << c.what;
    EXPECT_EQ(Census(), before) << c.what;
    const auto log = Log(*f);
    if (c.message.empty()) {
      EXPECT_TRUE(log.empty()) << c.what;
    } else {
      EXPECT_EQ(dlg->Messages(), std::vector<std::string>{c.message}) << c.what;
      EXPECT_EQ(log, std::vector<std::string>{c.message}) << c.what;
    }
  }
}

// A table that refuses its statement half-way: every table before it is as it was.
TEST_F(AbackCoNoTest, AFailingTableRollsEveryTableBack) {
  Books();
  Exec("create trigger NoTax before update on \"Tax\" begin select raise(abort, 'tax refused'); end");
  const auto before = Census();
  dlg->Yes().Yes();
  auto f = Change("1", "A", "2", "A");
  EXPECT_EQ(Census(), before);
  const auto log = Log(*f);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "*** 更改失敗, 全部還原, 未更改 ***");
  EXPECT_NE(f->UpdateMsgMo->toPlainText().toStdString().find("tax refused"), std::string::npos);
  EXPECT_EQ(std::find(log.begin(), log.end(), "---更改完畢---"), log.end());
}
