// The statement-template rules: period choices by template name, the data-change rule on the
// ledger module's templates, the account look-up of a template line and the pair of new rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/LookupCmd.h"
#include "data/RptTpRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

namespace {

// "enabled/ticked" of 年月, 年月日, 起訖日期, e.g. "EE-/V--".
std::string Show(const TRptPeriodChoices& c) {
  std::string s;
  for (bool e : c.Enabled) s += e ? 'E' : '-';
  s += '/';
  for (bool t : c.Checked) s += t ? 'V' : '-';
  return s;
}

TRptPeriodChoices Ticked(const std::string& marks) {
  TRptPeriodChoices c;
  for (int i = 0; i < 3; ++i) c.Checked[i] = marks[i] == 'V';
  return c;
}

struct ChoiceCase {
  const char* name;
  const char* before;  // ticks of 年月, 年月日, 起訖日期
  const char* after;
};

TEST(RptPeriodChoices, ByTemplateName) {
  const std::vector<ChoiceCase> cases = {
      // Balance sheets: 年月 or 年月日.
      {"資產負債表", "V--", "EE-/V--"},
      {"資產負債表", "VVV", "EE-/V--"},
      {"資產負債表", "-V-", "EE-/-V-"},
      {"資產負債表", "--V", "EE-/V--"},
      {"資產負債表", "---", "EE-/V--"},
      // Income statements: 年月 or 起訖日期.
      {"損益表", "V--", "E-E/V--"},
      {"損益表", "VV-", "E-E/V--"},
      {"損益表", "-VV", "E-E/--V"},
      {"損益表", "-V-", "E-E/V--"},
      {"本期盈虧表", "--V", "E-E/--V"},
      {"收支餘絀表", "---", "E-E/V--"},
      // Any other name, including 資產 without 負債: all three.
      {"資產明細表", "-V-", "EEE/-V-"},
      {"資產明細表", "VVV", "EEE/V--"},
      {"資產明細表", "-VV", "EEE/--V"},
      {"資產明細表", "---", "EEE/V--"},
      {"", "--V", "EEE/--V"},
  };
  for (const ChoiceCase& c : cases) {
    TRptPeriodChoices ch = Ticked(c.before);
    // A disabled choice before the change does not matter.
    ch.Enabled[rpDates] = false;
    ApplyRptPeriodChoices(c.name, ch);
    EXPECT_EQ(Show(ch), c.after) << c.name << " " << c.before;
    int ticked = ch.Checked[0] + ch.Checked[1] + ch.Checked[2];
    EXPECT_EQ(ticked, 1) << c.name << " " << c.before;
  }
}

// The basic statement page as the rule sees it.
struct FakePage : TRptPeriodControls {
  bool shown = true;
  TRptPeriodChoices choices;
  int writes = 0;
  bool BasicPageShown() const override { return shown; }
  TRptPeriodChoices Choices() const override { return choices; }
  void SetChoices(const TRptPeriodChoices& c) override {
    choices = c;
    ++writes;
  }
};

struct RptTpRulesTest : DataModulesTest {
  FakePage page;

  void SetUp() override {
    TransFormReady = true;
    RptPeriodControls = &page;
    DataModulesTest::SetUp();
    MakeLookup();
    InstallRptTpRules(*ac);
  }
  void TearDown() override {
    DataModulesTest::TearDown();
    TransFormReady = false;
    RptPeriodControls = nullptr;
  }
};

TEST_F(RptTpRulesTest, BrowsingTemplatesSetsThePeriodChoices) {
  Exec("insert into RptTp (CoNo, Tp, 報表別, 報表名稱) values ('1', 'A', 'A', '資產負債表')");
  Exec("insert into RptTp (CoNo, Tp, 報表別, 報表名稱) values ('1', 'A', 'B', '損益表')");
  page.choices = Ticked("-V-");
  ac->RptTp_.SetIndexFieldNames("CoNo;Tp;報表別");
  ac->RptTp_.Open();
  EXPECT_EQ(Show(page.choices), "EE-/-V-");
  ac->RptTp_.Next();
  // 年月日 is not offered by an income statement: 年月 takes the tick.
  EXPECT_EQ(Show(page.choices), "E-E/V--");
  page.choices = Ticked("V--");
  ac->RptTp_.Prior();
  EXPECT_EQ(Show(page.choices), "EE-/V--");
  ac->RptTp_.Next();
  EXPECT_EQ(Show(page.choices), "E-E/V--");

  // Not while editing, nor when the page is not shown, nor before the window is ready.
  int writes = page.writes;
  ac->RptTp_.Edit();
  ac->RptTp_.FieldByName("報表名稱").SetAsString("資產負債表");
  EXPECT_EQ(page.writes, writes);
  ac->RptTp_.Cancel();
  EXPECT_EQ(Show(page.choices), "E-E/V--");
  writes = page.writes;
  page.shown = false;
  ac->RptTp_.First();
  page.shown = true;
  TransFormReady = false;
  ac->RptTp_.Next();
  EXPECT_EQ(page.writes, writes);
}

TEST_F(RptTpRulesTest, NewTemplatesAndLinesTakeTheCurrentPair) {
  CurCoNo = "3";
  CurTp = "B";
  ac->RptTp_.Open();
  ac->RptTp_.Insert();
  EXPECT_EQ(ac->RptTp_.FieldByName("CoNo").AsString(), "3");
  EXPECT_EQ(ac->RptTp_.FieldByName("Tp").AsString(), "B");
  ac->RptTp_.Cancel();
  ac->RptAju_.SetMasterSource(nullptr);
  ac->RptAju_.Open();
  ac->RptAju_.Insert();
  EXPECT_EQ(ac->RptAju_.FieldByName("CoNo").AsString(), "3");
  EXPECT_EQ(ac->RptAju_.FieldByName("Tp").AsString(), "B");
  ac->RptAju_.Cancel();
}

TEST_F(RptTpRulesTest, LineAccountTakesTheNameOfTheFoundAccount) {
  Exec("insert into Ano (CoNo, Tp, 科目, 科目名稱) values ('1', 'A', '4101', '捐款收入')");
  Exec("insert into Ano (CoNo, Tp, 科目, 科目名稱) values ('1', 'A', '4102', '利息收入')");
  // The account picker: the user picks 4102.
  struct PickSecond : TPickerWindows {
    TLookupCmd* lk;
    int opened = 0;
    bool PickModal(TPickerKind) override {
      ++opened;
      return lk->AcnoTable().Locate("科目", {db::Value("4102")});
    }
  } picker;
  picker.lk = lk.get();
  ac->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
  ac->Ano_.Open();
  ac->RptAju_.SetMasterSource(nullptr);
  ac->RptAju_.Open();
  ac->RptAju_.Insert();
  db::Field& acno = ac->RptAju_.FieldByName("科目");
  acno.SetText("4101");
  EXPECT_EQ(acno.AsString(), "4101");
  EXPECT_EQ(ac->RptAju_.FieldByName("科目名稱").AsString(), "捐款收入");
  // Not found and no pick (no picker windows): the code as typed, the name left alone.
  acno.SetText("4999");
  EXPECT_EQ(acno.AsString(), "4999");
  EXPECT_EQ(ac->RptAju_.FieldByName("科目名稱").AsString(), "捐款收入");
  // A code that is missing opens the account picker; the picked account is stored.
  lk->SetWindows(&picker);
  acno.SetText("41");
  EXPECT_EQ(picker.opened, 1);
  EXPECT_EQ(acno.AsString(), "4102");
  EXPECT_EQ(ac->RptAju_.FieldByName("科目名稱").AsString(), "利息收入");
  lk->SetWindows(nullptr);
  ac->RptAju_.Cancel();
  // Money display of the line's amounts stays the module's.
  Exec("insert into RptAju (CoNo, Tp, 報表別, 項號, 金額) values ('1', 'A', 'A', '1', 1234567)");
  ac->RptAju_.Close();
  ac->RptAju_.Open();
  EXPECT_EQ(ac->RptAju_.FieldByName("金額").DisplayText(), "1,234,567");
  EXPECT_TRUE(ac->RptAju_.FieldByName("科目").OnSetText);
}

}  // namespace
