// The ledger window over a small set of books written straight into the data folder: two
// companies, a chart, voucher headers and entries; rows read back by query.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

#include "foundation/sTable_Grid.h"
#include "foundation/sTable_Edits.h"
#include "tests/ledger/TransFixture.h"

// Gives ledger tests a window over books they write themselves, with helpers to operate it and to
// read the outcome. Open fixes the clock, starts the data folder, adds the companies, runs the
// caller's callback and only then makes the window, so rows added in the callback are there when
// it starts. Account, Header and Entry write rows for account set A; Rows and Shown turn results
// into strings joined by "|" that compare easily.
class BooksTest : public TransTest {
 protected:
  // Company 1 (青松, cash account 1101) and company 2 on 2020-01-05 (ROC 109); books() writes
  // the rows before the window is made and shown.
  void Open(const std::function<void()>& books = {}, const std::string& initLines = "") {
    SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
    Start(initLines);
    AddCompany("1", "青松", {{"CashAcno", "1101"}});
    AddCompany("2", "第二");
    if (books) books();
    MakeWindow();
    Show();
  }
  void Account(const std::string& co, const std::string& acNo, const std::string& name,
               std::map<std::string, std::string> more = {}) {
    // The fixed columns are set after the caller's map, so they win over entries of the same name
    // in more.
    more["CoNo"] = co;
    more["Tp"] = "A";
    more[FldAcNo] = acNo;
    more[FldAcName] = name;
    AddRow("Ano.db", more);
  }
  // The date carries a leading blank: " 1090105" gives the year-month " 10901" from its first six
  // characters. A monNo of 0 means the monthly number equals the daily one.
  void Header(const std::string& co, const std::string& date, int dayNo, int monNo = 0,
              std::map<std::string, std::string> more = {}) {
    more["CoNo"] = co;
    more["Tp"] = "A";
    more[FldAcDate] = date;
    more[FldAcDayNo] = std::to_string(dayNo);
    more[FldAcYm] = date.substr(0, 6);
    more[FldAcMonNo] = std::to_string(monNo ? monNo : dayNo);
    AddRow("Ac.DB", more);
  }
  void Entry(const std::string& co, const std::string& date, int dayNo, int itemNo, const std::string& acNo,
             const std::string& side, double mny, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = co;
    more["Tp"] = "A";
    more[FldAcDate] = date;
    more[FldAcDayNo] = std::to_string(dayNo);
    more[FldAcItemNo] = std::to_string(itemNo);
    more[FldAcNo] = acNo;
    more[FldDrCr] = side;
    more[FldMny] = std::to_string(mny);
    // A year-month given by the caller is kept, unlike the other columns, which are overwritten.
    if (!more.count(FldAcYm)) more[FldAcYm] = date.substr(0, 6);
    AddRow("AcChkr.DB", more);
  }
  // Rows of a query on the data folder, each as its columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    // A failed query with an error text returns it as a single row, so the failing comparison
    // prints the reason.
    if (!q.OpenSql(sql, {})) return q.SqlError().empty() ? out : std::vector<std::string>{"error " + q.SqlError()};
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + Trim(q.Fields(i).AsString());
      out.push_back(row);
    }
    return out;
  }
  // The rows a table shows now as "field|field|...".
  static std::vector<std::string> Shown(db::DataSet& t, const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    // A closed table gives the same empty result as one without rows.
    if (!t.Active()) return out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string row;
      for (size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + Trim(t.FieldByName(fields[i]).AsString());
      out.push_back(row);
    }
    // The walk moves the table's cursor and leaves it on the first row, not where it was, so
    // position it after this call.
    t.First();
    return out;
  }
  void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  void Enter(QLineEdit* e, const std::string& text) {
    e->setText(QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  void ShowPage(const char* name) {
    trans->Pgc->setCurrentWidget(trans->Page(name));
    QApplication::processEvents();
  }
  static std::string ReadBig5(const std::string& path) {
    // Binary mode keeps the bytes as written, including CR LF; Lines strips the CR later.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return codec::DecodeBig5OrUtf8(ss.str());
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    // A line end at the very end of the text adds no empty last line, while blank lines in between
    // are kept.
    for (std::string line; std::getline(ss, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};
