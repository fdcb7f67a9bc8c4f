// The cashier data module on a real data folder, with the cashier window's side and the
// lookup-command interpreter played by the test: the window answers from plain fields, the
// lookups answer from the real chart of accounts (and small maps for the other tables),
// opening the "picker" when a code is not in the chart.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"

// Each question is answered from a plain field, so a test sets up the window by assignment. What
// the module pushes back (captions, focus, month texts) is recorded for later checks.
struct IoWindows : TDmWindows {
  std::string type = "收";
  // Eight characters: a blank, the year 115, month 01 and day 05. Headers store their dates in
  // this same form, so a test can compare the two texts directly.
  std::string date = " 1150105";
  std::vector<std::string> captions;
  bool ioTs = true;
  int focused = 0;
  // Left unset, TaxEntry() answers nullopt.
  std::optional<TTaxEntry> tax;
  std::string taxYmBack, dataYmBack;

  bool IoFormReady() const override { return true; }
  std::string IoTypeText() const override { return type; }
  std::string IoDateEdText() const override { return date; }
  void SetIoCaption(const std::string& c) override { captions.push_back(c); }
  bool IoTsActive() const override { return ioTs; }
  // Counted rather than flagged, so a test can tell one call from several.
  void FocusIoChkrDg() override { ++focused; }
  std::optional<TTaxEntry> TaxEntry() const override { return tax; }
  void SetTaxYmTexts(const std::string& a, const std::string& b) override {
    taxYmBack = a;
    dataYmBack = b;
  }
  // The latest caption. The empty check is needed because back() on an empty vector is undefined.
  std::string Caption() const { return captions.empty() ? std::string() : captions.back(); }
};

struct IoFixture : ::testing::Test {
  // Declared before dm, which gets a pointer to this folder's data: members are destroyed in
  // reverse order, so the folder outlives the module.
  DataFolder folder;
  TestDialogs dialogs;
  IoWindows win;
  std::unique_ptr<TDm> dm;

  // The lookup side: account picks queued for a code the chart lacks (nullopt: cancelled),
  // and the answers of the other tables.
  std::deque<std::optional<std::string>> acPicks;
  // Rises for each code missing from the chart, whether the pick is then taken or cancelled.
  int acPickerOpened = 0;
  std::vector<std::string> commands;
  std::map<std::string, std::string> phrases, vendors, customers, flows;
  // Serves both the explicit phrase picker and a phrase code that is not in phrases. Unset stands
  // for a picker closed without a pick.
  std::optional<std::string> phrasePick;
  std::string chartFoundAnyway;  // a code the interpreter claims to find although the chart lacks it
  // State carried from one command to the next: a find fills it and a follow-up command reads one
  // field of it.
  std::map<std::string, std::string> current;  // answers of "<table>_<field>" after a find

  void SetUp() override {
    AssignFieldNames();
    // Company and account set come before the AddAccount calls below, which insert under these
    // values. FindAccount filters on them too.
    CurCoNo = "1";
    CurTp = "A";
    RulesOn = true;
    RoundMnyd = 0;
    SetMoneyFormat(0);
    CoName = "測試會";
    CoFullName = "測試教會";
    LoginId = "tester";
    CashAcNo = "1101";
    CashAcName = "庫存現金";
    CashAccNo = "";
    CashAcRemark = "";
    dm = std::make_unique<TDm>(&folder.Data());
    dm->SetWindows(&win);
    // The lambda captures this fixture, so TearDown has to clear the hook before the fixture goes.
    LookupCmdHook = [this](const std::string& c, const std::string&, std::string& r) { r = Lookup(c); };

    folder.Data().StartTransaction();
    AddAccount("1101", "庫存現金", "借", "", "");
    AddAccount("1102", "銀行存款", "借", "0123456", "");
    // 1102 has its bank number in the account-number column. 1103 below has that column blank and
    // carries 777 in its remark, which gives the tests both sources.
    AddAccount("1103", "郵局存款", "借", "", "銀帳777");
    AddAccount("1141", "應收票據", "借", "", "");
    AddAccount("2101", "應付票據", "貸", "", "");
    AddAccount("4101", "奉獻收入", "貸", "", "");
    AddAccount("6101", "文具", "借", "", "");
    folder.Data().Commit();
  }
  // The hook goes first because it points into this fixture, then the module, while its folder and
  // window still exist. The globals that tests switch are put back last.
  void TearDown() override {
    LookupCmdHook = nullptr;
    dm.reset();
    CurCoNo = "1";
    CurTp = "A";
    RulesOn = true;
    RoundMnyd = 0;
    SetMoneyFormat(0);
  }

  // Matches the command by its prefix and answers with text. The order of the branches matters
  // where prefixes overlap, and an unknown command answers an empty string.
  std::string Lookup(const std::string& c) {
    commands.push_back(c);
    // Gives what follows the prefix, so a phrase command ending in 12 yields "12". A blank code
    // still yields an engaged optional and enters its branch; nullopt means another command.
    auto after = [&](const std::string& prefix) -> std::optional<std::string> {
      if (c.rfind(prefix, 0) == 0) return c.substr(prefix.size());
      return std::nullopt;
    };
    if (auto code = after("科目表_以科目查名稱")) {
      // FindAccount also loads current, which is where the name returned below comes from.
      if (FindAccount(*code) || *code == chartFoundAnyway) {
        // The failed find left current as it was, so the claimed code gets a made-up row here. A
        // code that really is in the chart keeps its real one.
        if (*code == chartFoundAnyway && !FindAccount(*code)) current = {{"科目", *code}, {"科目名稱", "幽靈"}};
        return current["科目名稱"];
      }
      ++acPickerOpened;
      // An unplanned opening fails the test but carries on as a cancelled pick, so front() is not
      // called on an empty queue.
      if (acPicks.empty()) ADD_FAILURE() << "account picker opened for " << *code << " without a queued pick";
      std::optional<std::string> pick = acPicks.empty() ? std::nullopt : acPicks.front();
      if (!acPicks.empty()) acPicks.pop_front();
      // Looking up the pick loads current with the picked account, so follow-up commands answer
      // for it and not for the typed code. A cancelled pick leaves current alone.
      if (!pick || !FindAccount(*pick)) return "";
      return current["科目名稱"];
    }
    // Has to stand after the search by code, which shares this prefix; otherwise the search text
    // would be taken for a field name.
    if (c.rfind("科目表_", 0) == 0) return current[c.substr(std::string("科目表_").size())];
    if (auto code = after("片語_以代號查內容")) {
      auto it = phrases.find(*code);
      if (it != phrases.end()) return it->second;
      return phrasePick.value_or("");
    }
    if (c == "片語_[開窗]") return phrasePick.value_or("");
    // A hit remembers the key for the follow-up command. A miss answers empty and leaves current
    // unchanged.
    auto fromMap = [&](const std::map<std::string, std::string>& m, const std::string& key, const std::string& field) {
      auto it = m.find(key);
      if (it == m.end()) return std::string();
      current[field] = key;
      return it->second;
    };
    if (auto no = after("廠商_以廠商編號查廠商")) return fromMap(vendors, *no, "FirmNo");
    if (c == "廠商_FirmNo") return current["FirmNo"];
    if (auto no = after("Cust_CustNoToCust")) return fromMap(customers, *no, "CustNo");
    if (c == "客戶_CustNo") return current["CustNo"];
    if (auto no = after("流量_以代號查名稱")) {
      std::string n = fromMap(flows, *no, "FlowNo");
      // Set on a miss as well, to an empty name, while FlowNo then keeps its earlier value.
      current["FlowName"] = n;
      return n;
    }
    if (auto name = after("流量_以名稱查代號")) {
      // The map is keyed by number, so a name needs a walk. With equal names the lowest key wins.
      for (const auto& [k, v] : flows)
        if (v == *name) {
          current["FlowNo"] = k;
          current["FlowName"] = v;
          return k;
        }
      return "";
    }
    if (c == "流量_FlowNo") return current["FlowNo"];
    if (c == "流量_FlowName") return current["FlowName"];
    return "";
  }

  // Looks only in the current company and account set. True means current now holds the row; false
  // leaves it untouched.
  bool FindAccount(const std::string& code) {
    TsQuery q(folder.Data());
    if (!q.OpenSql("select \"科目\", \"科目名稱\", \"正項方\", \"備註\", \"帳號\" from Ano where CoNo = :a and Tp = :b "
                   "and \"科目\" = :c",
                   {CurCoNo, CurTp, code}))
      return false;
    // Replaces the whole map, so vendor, customer and flow answers remembered earlier are gone
    // after an account is found.
    current = {{"科目", q.Fields(0).AsString()},
               {"科目名稱", q.Fields(1).AsString()},
               {"正項方", q.Fields(2).AsString()},
               {"備註", q.Fields(3).AsString()},
               {"帳號", q.Fields(4).AsString()}};
    return true;
  }

  // A failed ASSERT returns from this helper only; the calling test runs on, already marked as
  // failed.
  void Exec(const std::string& sql, const std::vector<db::Value>& params = {}) {
    TsQuery q(folder.Data());
    ASSERT_TRUE(q.RunSql(sql, params)) << sql << ": " << q.SqlError();
  }
  // First field of the first row. The open's error text is compared with an empty one, so an open
  // that fails without an error gives an empty value and no test failure.
  db::Value One(const std::string& sql, const std::vector<db::Value>& params = {}) {
    TsQuery q(folder.Data());
    if (!q.OpenSql(sql, params)) {
      EXPECT_EQ(q.SqlError(), "") << sql;
      return {};
    }
    return q.Fields(0).GetValue();
  }
  void AddAccount(const std::string& no, const std::string& name, const std::string& side, const std::string& accNo,
                  const std::string& remark) {
    Exec("insert into Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\", \"帳號\", \"備註\") values "
         "(:a, :b, :c, :d, :e, :f, :g)",
         {CurCoNo, CurTp, no, name, side, accNo, remark});
  }

  // The voucher tables as the cashier window opens them.
  void OpenVoucherTables() {
    // Closing first lets a test call this again to reopen both tables.
    dm->Io_.Close();
    dm->Io_.SetIndexFieldNames("Cono;Tp;" + FldIoDate + ";" + FldIoDayNo);
    dm->Io_.Open();
    TDm::RangeOnPair(dm->Io_);
    dm->IoChkr_.Close();
    dm->IoChkr_.SetIndexFieldNames("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
    // These four fields lead the line index set above, so the lines shown are those of the current
    // header; the fifth index field orders them by item number.
    dm->IoChkr_.SetMasterFields("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo);
    dm->IoChkr_.Open();
  }
  // A new header of the window's type on date, posted; its day number.
  int NewVoucher(const std::string& type, const std::string& date) {
    // The insert rule takes type and date from the window, so both are set before Append. The
    // number is read after Post because posting may move it on.
    win.type = type;
    win.date = date;
    dm->Io_.Append();
    dm->Io_.Post();
    return static_cast<int>(dm->Io_.FieldByName(FldIoDayNo).AsInteger());
  }
  // A line of the current header with the kind (through its entry rule), account and
  // amount, posted.
  void AddLine(const std::string& kind, const std::string& acNo, double mny, const std::string& drCr = "") {
    // The kind goes through SetText, which runs the entry rule. The other fields use setters that
    // store directly, so account and amount stay as given until the post.
    dm->IoChkr_.Append();
    dm->IoChkr_.FieldByName(FldMnyTp).SetText(kind);
    dm->IoChkr_.FieldByName(FldAcNo).SetAsString(acNo);
    dm->IoChkr_.FieldByName(FldNote).SetAsString("line");
    dm->IoChkr_.FieldByName(FldMny).SetAsFloat(mny);
    // Without a drCr the line keeps the side it already has.
    if (!drCr.empty()) dm->IoChkr_.FieldByName(FldDrCr).SetAsString(drCr);
    dm->IoChkr_.Post();
  }
  // Queries the stored row and not the buffer of Io_, so it shows what was really written. The
  // column name is joined into the SQL because a parameter cannot stand for one.
  double HeaderMoney(const std::string& field, const std::string& date, int dayNo) {
    return One("select \"" + field + "\" from Io where CoNo = '1' and Tp = 'A' and \"憑單日期\" = :d and \"憑單日張\" = :n",
               {date, dayNo})
        .AsFloat();
  }
};
