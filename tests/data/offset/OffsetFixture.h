// The ledger data module on a real, empty data folder with a chart, vouchers and entries
// written by the test, scripted dialogs, and a lookup-command hook that answers account,
// counterparty, phrase, department and vendor questions from the test's own tables and
// records every command. Current pair ("1", "A"), dates in the Republic-of-China style.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/EraseForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"

// Gives a test its own data module over a fresh folder, with the means to seed it, position it and
// read it back. SetUp resets the globals, builds the module and routes lookup commands to Answer,
// which remembers its last hit so that a follow-up field question refers to it. The Add methods
// write rows by direct SQL, not through the module's datasets. OpenOn then makes one entry
// current, and Left, Num and Records read through separate queries, so a test sees what reached
// the tables.
struct OffsetTest : ::testing::Test {
  DataFolder folder;
  TestDialogs dialogs;
  std::unique_ptr<TAcDm> dm;
  std::vector<std::pair<std::string, std::string>> commands;  // command, caller
  struct Flow {
    std::string no, name, id, groups;
  };
  std::vector<Flow> flows;
  std::map<std::string, std::string> phrases, firms;
  std::map<std::string, std::string> deps;  // DepNo -> DepName
  // Index of the last flow found, or -1 before the first hit. A search that finds nothing leaves
  // it alone, so later field questions still answer for the earlier flow.
  int flowAt = -1;
  std::string depAt, firmAt;

  void SetUp() override {
    ResetDataGlobals();
    TransFormReady = false;
    RepPrnDate = true;
    dm = std::make_unique<TAcDm>(&folder.Data());
    dm->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
    LookupCmdHook = [this](const std::string& c, const std::string& caller, std::string& r) { Answer(c, caller, r); };
  }
  void TearDown() override {
    // The hook captures this and reaches into dm, so it is cleared before dm goes; dm in turn goes
    // while the folder's database it was given still exists.
    LookupCmdHook = nullptr;
    dm.reset();
  }

  // Gives what follows prefix in cmd, or the one-character string \x01 when cmd does not start
  // with it. An empty rest therefore still counts as a match, with an empty key.
  static std::string After(const std::string& cmd, const std::string& prefix) {
    return cmd.rfind(prefix, 0) == 0 ? cmd.substr(prefix.size()) : std::string("\x01");
  }

  // c is a copy, because the no-window mark is taken out before matching while commands keeps the
  // text as it came. r stays untouched when no branch or table entry matches.
  void Answer(std::string c, const std::string& caller, std::string& r) {
    commands.emplace_back(c, caller);
    ExtractKeyword("[不開窗]", c, true);
    std::string k;
    if ((k = After(c, "科目表_以科目查名稱")) != "\x01") {
      dm->Ano_.OpenIfClosed();
      if (dm->Ano_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(k)}))
        r = dm->Ano_.FieldByName("科目名稱").AsString();
    } else if (c == "科目表_正項方" || c == "科目表_沖帳") {
      // Reads the row that the account lookup left current, with the field name cut from the
      // command: 科目表_沖帳 reads 沖帳.
      r = dm->Ano_.FieldByName(c.substr(std::string("科目表_").size())).AsString();
    } else if ((k = After(c, "流量_以代號查名稱")) != "\x01") {
      for (size_t i = 0; i < flows.size(); ++i)
        if (flows[i].no == k) flowAt = static_cast<int>(i), r = flows[i].name;
    } else if ((k = After(c, "流量_以名稱查代號")) != "\x01") {
      for (size_t i = 0; i < flows.size(); ++i)
        if (flows[i].name == k) flowAt = static_cast<int>(i), r = flows[i].no;
    } else if (c.rfind("流量_", 0) == 0 && flowAt >= 0) {
      // The two flow searches are tested earlier because they share this prefix. Here the rest is
      // a field name, and one other than the three compared gives groups.
      const Flow& f = flows[static_cast<size_t>(flowAt)];
      const std::string field = After(c, "流量_");
      r = field == "FlowNo" ? f.no : field == "FlowName" ? f.name : field == "Id" ? f.id : f.groups;
    } else if ((k = After(c, "片語_以代號查內容")) != "\x01") {
      if (phrases.count(k)) r = phrases[k];
    } else if ((k = After(c, "部門_以編號查部門")) != "\x01") {
      if (deps.count(k)) depAt = k, r = deps[k];
    } else if (c == "部門_DepNo") {
      r = depAt;
    } else if ((k = After(c, "廠商_以廠商編號查廠商")) != "\x01") {
      if (firms.count(k)) firmAt = k, r = firms[k];
    } else if (c == "廠商_FirmNo") {
      r = firmAt;
    }
  }

  db::Database& Data() { return folder.Data(); }
  std::vector<std::string> Messages() { return (*dialogs).Messages(); }

  void AddAccount(const std::string& code, const std::string& name, const std::string& side,
                  const std::string& canInput = "1", const std::string& erase = "V", const std::string& remark = "",
                  const std::string& dep = "", double rmny = 0) {
    Data().ExecDirect(
        "insert into Ano (CoNo, Tp, 科目, 科目名稱, 正項方, 可輸入, 沖帳, 備註, DepNo, 餘額) values ('1','A',?,?,?,?,?,?,?,?)",
        {code, name, side, canInput, erase, remark, dep, rmny});
  }
  void AddVoucher(const std::string& date, int dayNo) {
    // The month is the first six characters, leading space included: " 1130105" gives " 11301".
    // The day number also serves as the month number.
    Data().ExecDirect(
        "insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張) values ('1','A',?,?,?,?)",
        {date, dayNo, date.substr(0, 6), dayNo});
  }
  // An entry as stored: its MnyLeft is its amount unless given.
  TEntryKey AddEntry(const std::string& date, int dayNo, int itemNo, const std::string& acno, const std::string& side,
                     const std::string& ce, double mny, const std::string& note = "", double mnyLeft = -1) {
    // A negative mnyLeft means not given, so 0 can be passed to store an entry that is already
    // fully settled.
    Data().ExecDirect(
        "insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 傳票年月, 傳票月張, 科目, 借貸, Ce, 金額, MnyLeft, 摘要) "
        "values ('1','A',?,?,?,?,?,?,?,?,?,?,?)",
        {date, dayNo, itemNo, date.substr(0, 6), dayNo, acno, side, ce, mny, mnyLeft < 0 ? mny : mnyLeft, note});
    return {date, dayNo, itemNo};
  }
  double Left(const TEntryKey& k) { return Num("select MnyLeft from AcChkr", k, "傳票日期", "傳票日張", "傳票項號"); }
  double Num(const std::string& select, const TEntryKey& k, const char* d, const char* n, const char* i) {
    TsQuery q(Data());
    EXPECT_TRUE(q.OpenSql(select + " where " + d + " = :d and " + n + " = :n and " + i + " = :i",
                          {db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)}))
        << q.SqlError();
    // -999 marks a missing row, so it cannot be mistaken for an open amount of 0.
    return q.Active() && !q.IsEmpty() ? q.Fields(0).AsFloat() : -999;
  }
  struct Rec {
    std::string open, paid;
    double paided, acLeft, paidLeft;
    bool operator==(const Rec&) const = default;
  };
  // Sorted by open item and then settling entry, so tests can compare whole lists whatever the
  // order of application. A query that does not open gives an empty list.
  std::vector<Rec> Records() {
    TsQuery q(Data());
    std::vector<Rec> out;
    if (!q.OpenSql("select AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno, PaidedMny, AcLeftMny, PaidLeftMny "
                   "from PaidRec order by AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno"))
      return out;
    for (; !q.Eof(); q.Next())
      out.push_back({TEntryKey{q.Fields(0).AsString(), int(q.Fields(1).AsInteger()), int(q.Fields(2).AsInteger())}.Text(),
                     TEntryKey{q.Fields(3).AsString(), int(q.Fields(4).AsInteger()), int(q.Fields(5).AsInteger())}.Text(),
                     q.Fields(6).AsFloat(), q.Fields(7).AsFloat(), q.Fields(8).AsFloat()});
    return out;
  }

  // Headers open in day order with the entries as their detail; the entry k becomes current.
  void OpenOn(const TEntryKey& k) {
    if (!dm->Ac_.Active()) {
      dm->Ac_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張");
      dm->Ac_.Open();
      dm->AcChkr_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張;傳票項號");
      dm->AcChkr_.SetMasterFields("CoNo;Tp;傳票日期;傳票日張");
      dm->AcChkr_.Open();
    }
    // The header has to be found first: the entries are its detail, so the second search only sees
    // those of the current voucher.
    ASSERT_TRUE(dm->Ac_.FindKey({db::Value("1"), db::Value("A"), db::Value(k.date), db::Value(k.dayNo)}));
    ASSERT_TRUE(dm->AcChkr_.FindKey(
        {db::Value("1"), db::Value("A"), db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)}));
  }
};
