// Both data modules on a real, empty data folder with the note rules installed and the
// lookup-command interpreter answering from the folder's tables; pair ("1", "A"),
// Republic-of-China dates, scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/TktRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

struct TestBoxes : TTktBoxes {
  std::string head, prev, caption;
  std::vector<std::string> choices;
  std::string PrevNoHeadText() const override { return head; }
  std::string PrevNoText() const override { return prev; }
  void SetPrevNoText(const std::string& t) override { prev = t; }
  void SetMnyTpChoices(const std::vector<std::string>& c) override { choices = c; }
  void SetCaption(const std::string& t) override { caption = t; }
};

struct TestIoWindows : TDmWindows {
  std::string caption;
  void SetIoCaption(const std::string& t) override { caption = t; }
};

struct NotesTest : DataModulesTest {
  // One set of boxes for each side, so a test can tell which side's rules wrote a text.
  TestBoxes acBoxes, ioBoxes;
  TestIoWindows ioWindows;
  std::string transCaption;
  // Not owned: these point at the rules objects that the Install functions return by reference in
  // SetUp.
  TAcTktRules* acRules = nullptr;
  TIoTktRules* ioRules = nullptr;

  void SetUp() override {
    CoName = "Org";
    DataModulesTest::SetUp();
    dm->SetWindows(&ioWindows);
    MakeLookup();
    acRules = &InstallAcTktRules(*ac);
    acRules->SetBoxes(&acBoxes);
    acRules->SetTransCaption = [this](const std::string& t) { transCaption = t; };
    ioRules = &InstallIoTktRules(*dm);
    ioRules->SetBoxes(&ioBoxes);
  }
  void TearDown() override {
    DataModulesTest::TearDown();
    // The lock date outlives a test; left at 1130131 it would refuse the January entries of the
    // next one.
    LockAcYmd.clear();
  }

  // ---- rows ----
  void AddEntry(const std::string& date, int dayNo, int itemNo, const std::string& acName = "應收票據",
                const std::string& drCr = "借", const std::string& co = "1") {
    // The month field is the first six characters: " 1130115" gives " 11301". The day number also
    // serves as the month number.
    Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張) values (?,'A',?,?,?,?)",
                      {co, date, dayNo, date.substr(0, 6), dayNo});
    Data().ExecDirect(
        "insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 科目, 科目名稱, 借貸, 摘要, FirmNo, FlowNo) "
        "values (?,'A',?,?,?,'1141',?,?,'entry note','F01','W01')",
        {co, date, dayNo, itemNo, acName, drCr});
  }
  void AddLine(const std::string& date, int dayNo, int itemNo, const std::string& mnyTp,
               const std::string& ioTp = "收") {
    // A second line of the same voucher keeps the head already there, with the 出納別 given first.
    Data().ExecDirect("insert or ignore into Io (CoNo, Tp, 憑單日期, 憑單日張, 出納別) values ('1','A',?,?,?)",
                      {date, dayNo, ioTp});
    // Texts and codes differ from those in AddEntry, so a note shows which side filled it.
    Data().ExecDirect(
        "insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 金額別, 科目, 摘要, 廠商編號, 廠商, FlowNo) "
        "values ('1','A',?,?,?,?,'1141','line note','C01','Customer','W02')",
        {date, dayNo, itemNo, mnyTp});
  }
  void AddNote(const std::string& tktNo, const std::string& ioTp, double mny, const std::string& issue,
               const std::string& due = "", const std::string& co = "1", const std::string& cashed = "") {
    Data().ExecDirect(
        "insert into Tkt (CoNo, Tp, 票據號碼, 出納別, 金額, 開票日, 到期日, 兌現日期) values (?,'A',?,?,?,?,?,?)",
        {co, tktNo, ioTp, mny, issue, due, cashed});
  }
  void AddLink(const std::string& tktNo, const std::string& mnyTp, const std::string& ioDate, int ioDayNo,
               int ioItemNo, const std::string& acDate = "", int acDayNo = 0, int acItemNo = 0, double mny = 0) {
    // One row carries both keys. A blank date with zero numbers means that side is not linked yet.
    Data().ExecDirect(
        "insert into TktRel (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 票據號碼, 金額別, 傳票日期, 傳票日張, 傳票項號, "
        "金額) values ('1','A',?,?,?,?,?,?,?,?,?)",
        {ioDate, ioDayNo, ioItemNo, tktNo, mnyTp, acDate, acDayNo, acItemNo, mny});
  }

  // ---- views ----
  void OpenLedger() {
    OpenLedgerVouchers(*ac);
    ac->AcRelTkt_.Open();
    ac->AcTkt_.Open();
  }
  bool GoEntry(const std::string& date, int dayNo, int itemNo) {
    if (!ac->Ac_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)})) return false;
    // Item numbers repeat between vouchers, so the voucher must be found first.
    return ac->AcChkr_.Locate("傳票項號", {itemNo});
  }
  void OpenCashier() {
    dm->Io_.SetIndexFieldNames("CoNo;Tp;憑單日期;憑單日張");
    dm->Io_.Open();
    TDm::RangeOnPair(dm->Io_);
    dm->IoChkr_.SetIndexFieldNames("CoNo;Tp;憑單日期;憑單日張;憑單項號");
    // The four master fields lead the five index fields; the last one orders the lines within a
    // voucher.
    dm->IoChkr_.SetMasterFields("CoNo;Tp;憑單日期;憑單日張");
    dm->IoChkr_.Open();
    dm->IoRelTkt_.Open();
    dm->IoTkt_.Open();
  }
  bool GoLine(const std::string& date, int dayNo, int itemNo) {
    if (!dm->Io_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)})) return false;
    return dm->IoChkr_.Locate("憑單項號", {itemNo});
  }
};
