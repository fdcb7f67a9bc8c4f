// The voucher page offscreen on a real data folder: company 1 with its chart and cash
// account, the account look-ups installed, and helpers that type, click and read the tables.
#pragma once

#include <QAbstractButton>
#include <QRadioButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/AcChkrFieldRules.h"
#include "data/LookupCmd.h"
#include "tests/ledger/TransFixture.h"

class VoucherTest : public TransTest {
 protected:
  void TearDown() override {
    InstallLookupCmd(nullptr);
    lookups.reset();
    TransTest::TearDown();
  }
  std::unique_ptr<TLookupCmd> lookups;
  // Company 1 (青松, cash account 1101 unless told) on 2020-01-05, its chart, the window shown.
  void Open(const std::string& cashAcNo = "1101") {
    SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
    Start();
    InstallAcChkrFieldRules(*ac);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
    AddCompany("1", "青松", {{"CashAcno", cashAcNo}});
    for (const auto& [no, side] : {std::pair{"1101", "借"}, {"4101", "貸"}, {"5101", "借"}})
      AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, no}, {FldAcName, std::string("科目") + no}, {"正項方", side},
                        {"可輸入", "1"}});
    MakeWindow();
    Show();
  }
  void Voucher(const std::string& co, const std::string& date, int dayNo, const std::string& ym = "") {
    AddRow("Ac.DB", {{"CoNo", co},
                     {"Tp", "A"},
                     {FldAcDate, date},
                     {FldAcDayNo, std::to_string(dayNo)},
                     {FldAcYm, ym.empty() ? date.substr(0, 6) : ym},
                     {FldAcMonNo, std::to_string(dayNo)}});
  }
  void Type(QLineEdit* e, const std::string& text) {
    e->clear();
    QTest::keyClicks(e, QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The browsed headers as date/dayNo.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    TsTable& a = ac->Ac_;
    a.First();
    for (; !a.Eof(); a.Next()) out.push_back(Trim(a.FieldByName(FldAcDate).AsString()) + "/" + a.FieldByName(FldAcDayNo).AsString());
    return out;
  }
  void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // A new voucher of kind (0 現收, 1 現支, 2 轉帳) on today with the entries, posted.
  void NewVoucher(int kind, const std::vector<std::tuple<std::string, std::string, double>>& entries) {
    Click(trans->Ac_InputTpItems[kind]);
    Click(trans->NewAcBn);
    TsTable& c = ac->AcChkr_;
    bool first = true;
    for (const auto& [acNo, side, mny] : entries) {
      if (!first) c.Append();
      first = false;
      c.FieldByName(FldAcNo).SetAsString(acNo);
      c.FieldByName(FldDrCr).SetAsString(side);
      c.FieldByName(FldMny).SetAsFloat(mny);
      c.Post();
    }
  }
  // Rows of a query on the data folder, each as its columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    if (!q.OpenSql(sql, {})) return q.SqlError().empty() ? out : std::vector<std::string>{"error " + q.SqlError()};
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + Trim(q.Fields(i).AsString());
      out.push_back(row);
    }
    return out;
  }
};

