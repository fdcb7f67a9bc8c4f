// A ledger data module on a real, empty data folder, with a scripted ledger window and
// scripted dialogs; the current pair is ("1", "A"), dates in the Republic-of-China style.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

struct TestWindow : TAcDmWindow {
  std::string dayText;
  bool headerFocused = false;
  int repaints = 0;
  int journalRepaints = 0;
  int index = -1;
  int handlerRuns = 0;
  std::vector<std::string> memo;
  std::string TransDayEdText() override { return dayText; }
  bool HeaderGridFocused() override { return headerFocused; }
  void RepaintHeaderGrid() override { ++repaints; }
  void RepaintJournalGrid() override { ++journalRepaints; }
  int InputTpIndex() override { return index; }
  void SetInputTpIndex(int i) override {
    index = i;
    ++handlerRuns;
  }
  void AddMsg(const std::string& m) override { memo.push_back(m); }
};

// Puts the ledger globals back to their start-up values.
inline void ResetLedgerGlobals() {
  ResetDataGlobals();
  TransDay.clear();
  AcInputTp = "T";
  TransFormReady = false;
}

struct AcDmTest : ::testing::Test {
  DataFolder folder;
  TestDialogs dialogs;
  TestWindow window;
  std::unique_ptr<TAcDm> dm;

  void SetUp() override {
    ResetLedgerGlobals();
    dm = std::make_unique<TAcDm>(&folder.Data());
    dm->SetWindow(&window);
  }
  void TearDown() override { dm.reset(); }

  std::vector<std::string> Messages() { return (*dialogs).Messages(); }
  void ClearMessages() { (*dialogs).Clear(); }
  db::Database& Data() { return folder.Data(); }

  // A stored header, with its year-month taken from the date.
  void AddVoucher(const std::string& date, int dayNo, int monNo, const std::string& coNo = "1",
                  const std::string& tp = "A", double debit = 0, double credit = 0) {
    Data().ExecDirect(
        "insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張, 借方金額, 貸方金額) values (?,?,?,?,?,?,?,?)",
        {coNo, tp, date, dayNo, date.substr(0, 6), monNo, debit, credit});
  }
  void AddEntry(const std::string& date, int dayNo, int itemNo, int monNo = 1) {
    Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 傳票年月, 傳票月張) values "
                      "('1','A',?,?,?,?,?)",
                      {date, dayNo, itemNo, date.substr(0, 6), monNo});
  }
  // The first column of the first row; "?" marks a parameter.
  int64_t Count(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return QueryCount(Data(), sql, params);
  }

  // Opens the headers in day order on the current pair, with the entries as their detail.
  void OpenVouchers() { OpenLedgerVouchers(*dm); }
  bool FindVoucher(const std::string& date, int dayNo) {
    return dm->Ac_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)});
  }
  // Runs check on a new voucher header (Ac_) and on a stored entry being edited (AcChkr_): the
  // date and year-month entry rules are the same on both tables.
  template <typename Check>
  void EditHeaderAndEntry(Check check) {
    window.dayText = "1130105";
    AddVoucher(" 1130105", 1, 1);
    AddEntry(" 1130105", 1, 1);
    OpenVouchers();
    dm->Ac_.Insert();
    {
      SCOPED_TRACE("Ac_");
      check(dm->Ac_);
    }
    dm->Ac_.Cancel();
    ASSERT_FALSE(dm->AcChkr_.IsEmpty());
    dm->AcChkr_.Edit();
    {
      SCOPED_TRACE("AcChkr_");
      check(dm->AcChkr_);
    }
    dm->AcChkr_.Cancel();
  }
  int Int(const std::string& field) { return static_cast<int>(dm->Ac_.FieldByName(field).AsInteger()); }
  std::string Str(const std::string& field) { return dm->Ac_.FieldByName(field).AsString(); }
};
