// The statement engine on a real start folder: the modules, templates, month balances, a
// trial balance and a chart written straight into the folders, and the template's lines
// wired to their header as the template page wires them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "statements/ReportEngine.h"
#include "tests/fixtures/WorkModules.h"

// Writes statement tables for company 1, Tp A, and points the global ReportRun at the lines of one
// template. The row helpers use the same CoNo and Tp that SetUp puts in CurCoNo and CurTp, so rows
// and run share their keys. A test adds its header and lines first and then calls Open, which
// looks the header up and fails without it. Stored reads a line's result back from the table.
class EngineTest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines());
    CurCoNo = "1";
    CurTp = "A";
    RulesOn = true;
  }
  void TearDown() override {
    // Drops the pointer to RptAju_ and the callback that captures this fixture before the base
    // class takes its parts down.
    ReportRun = TReportRun{};
    WorkModulesTest::TearDown();
  }

  void Header(const std::string& letter, const std::string& name, const std::string& format,
              std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more["報表別"] = letter;
    more["報表名稱"] = name;
    more["格式"] = format;
    AddRow("RptTp.db", more);
  }
  void Line(const std::string& letter, const std::string& item, const std::string& code, const std::string& name,
            const std::string& format = "", const std::string& formula = "", std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more["報表別"] = letter;
    more["項號"] = item;
    more["科目"] = code;
    more["科目名稱"] = name;
    more["格式"] = format;
    more["計算式"] = formula;
    AddRow("RptAju.DB", more);
  }
  void Month(const std::string& code, const std::string& ym, double balance, double movement) {
    AddRow("Rmny.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", code}, {"年月", ym}, {"餘額", Num(balance)},
                       {"月結額", Num(movement)}});
  }
  void Trial(const std::string& code, double amount, double balance, double before = 0) {
    db::Table t(base->dbm_pri, "Test.DB");
    t.Open();
    t.Append();
    for (auto [f, v] : std::vector<std::pair<const char*, std::string>>{
             {"Cono", "1"}, {"Tp", "A"}, {"科目", code}, {"金額", Num(amount)}, {"本期餘額", Num(balance)},
             {"前期餘額", Num(before)}})
      t.FieldByName(f).SetAsString(v);
    t.Post();
  }
  void Account(const std::string& code, const std::string& name, double opening = 0) {
    AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", code}, {"科目名稱", name}, {"期初金額", Num(opening)}});
  }
  // Two decimals are kept, so 1234.5 becomes "1234.50" and finer amounts are rounded.
  static std::string Num(double v) { return Format("%.2f", v); }

  // The template of that letter current, its lines under ReportRun.
  void Open(const std::string& letter, const std::string& source = "Rmny", const std::string& ym = " 10901") {
    TAcDm& a = *ac;
    a.RptTp_.SetIndexFieldNames("Cono;Tp;報表別");
    a.RptTp_.OpenIfClosed();
    a.RptAju_.SetMasterSource(&a.RptTpDs);
    a.RptAju_.SetMasterFields("Cono;Tp;報表別");
    // The first three fields must match the master fields; 項號 behind them puts the lines in item
    // order.
    a.RptAju_.SetIndexFieldNames("Cono;Tp;報表別;項號");
    a.RptAju_.OpenIfClosed();
    // Moving the header also moves the lines tied to it. On a miss the assertion leaves Open only,
    // so the calling test goes on with ReportRun as it was.
    ASSERT_TRUE(a.RptTp_.FindKey({db::Value("1"), db::Value("A"), db::Value(letter)})) << letter;
    ReportRun = TReportRun{};
    ReportRun.coNo = "1";
    ReportRun.tp = "A";
    ReportRun.letter = letter;
    ReportRun.source = source;
    ReportRun.repYm = ym;
    ReportRun.lines = &a.RptAju_;
    ReportRun.msg = [this](const std::string& s) { memo.push_back(s); };
    PrepareReportTables();
  }
  // A line's stored field.
  double Stored(const std::string& letter, const std::string& item, const std::string& field) {
    // A table object of its own leaves the position of RptAju_ alone.
    db::Table t(base->dbm, "RptAju.DB");
    t.SetIndexFieldNames("CoNo;Tp;報表別;項號");
    t.Open();
    // A line that is not there gives -999999, so it cannot pass for a stored 0.
    if (!t.FindKey({db::Value("1"), db::Value("A"), db::Value(letter), db::Value(item)})) return -999999;
    return t.FieldByName(field).AsFloat();
  }

  std::vector<std::string> memo;
};
