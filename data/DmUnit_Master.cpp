// Master rules of the cashier data module: counterparties, counterparty types, the chart
// and bank accounts on the current pair, and the roster query's entries.
//
// Every typed value reaches SQL only as a parameter.
#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <charconv>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"

namespace {

// Raises the query's error: a failed look-up must not pass for "nothing found", since a
// number or a duplicate check would then be wrong.
void Check(const TsQuery& q) {
  if (!q.SqlError().empty()) throw db::EDatabaseError(q.Name + ": " + q.SqlError());
}

// The first character of a UTF-8 text (empty for an empty text).
std::string FirstChar(const std::string& s) {
  if (s.empty()) return {};
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return s.substr(0, std::min(n, s.size()));
}

// The whole text read as a whole number (an optional sign, then digits); 0 when it is not
// one or does not fit.
int64_t IntOrZero(const std::string& s) {
  int64_t v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  return (ec == std::errc() && p == e && b != e) ? v : 0;
}

// n written with at least width digits, zero-filled ("%*.*d" with width as both).
std::string ZeroPad(int64_t n, int width) {
  bool neg = n < 0;
  std::string d = std::to_string(neg ? -n : n);
  if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), '0');
  return neg ? "-" + d : d;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Switches a data source off for its lifetime.
struct SourceOff {
  db::DataSource& s;
  bool was;
  explicit SourceOff(db::DataSource& src) : s(src), was(src.Enabled()) { s.SetEnabled(false); }
  ~SourceOff() { s.SetEnabled(was); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Counterparties
// ---------------------------------------------------------------------------------------

std::string TDm::NextFlowNo(const std::string& prefix, int width) {
  // The highest code of the pair, among those beginning with the prefix's first character
  // when there is a prefix.
  bool found;
  if (!prefix.empty()) {
    const std::string head = FirstChar(prefix);
    found = DmQ_.OpenSql(
        "select FlowNo from Flow where CoNo = :CoNo and Tp = :Tp and FlowNo >= :Head"
        " and SUBSTRING(FlowNo FROM 1 FOR 1) = :Head1 order by CoNo desc, Tp desc, FlowNo desc limit 1",
        {CurCoNo, CurTp, head, head});
  } else {
    found = DmQ_.OpenSql(
        "select FlowNo from Flow where CoNo = :CoNo and Tp = :Tp order by CoNo desc, Tp desc, FlowNo desc limit 1",
        {CurCoNo, CurTp});
  }
  Check(DmQ_);
  std::string last = found ? DmQ_.Fields(0).AsString() : std::string();
  DmQ_.Close();

  if (!found) return prefix + ZeroPad(1, width);
  size_t digit = 0;
  while (digit < last.size() && !IsDigit(last[digit])) ++digit;
  if (digit == last.size()) return last + ZeroPad(1, width);
  if (digit == 0) return ZeroPad(IntOrZero(last) + 1, width);
  return last.substr(0, digit) + ZeroPad(IntOrZero(last.substr(digit)) + 1, width);
}

void TDm::Flow_NewRecord(db::DataSet& ds) {
  std::optional<TFlowNewSettings> s = Windows().FlowNewSettings();
  if (!s) return;  // no work window active: no defaults at all
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
  if (!RulesOn) return;
  ds.FieldByName(FldPrint).SetAsString("A");
  ds.FieldByName(FldFlowTp).SetAsString(Trim(s->FlowTp));
  if (!s->GenNo) return;
  int width = 4;
  {
    std::string t = Trim(s->FlowNoLen);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (!t.empty() && ec == std::errc() && p == t.data() + t.size() && v >= 0) width = v;
  }
  ds.FieldByName(FldFlowNo).SetAsString(NextFlowNo(Trim(s->FlowNoHead), width));
}

void TDm::Flow_BeforePost(db::DataSet& ds) {
  auto blank = [&](const std::string& name) { return !(ds.FieldByName(name).AsString() > "  "); };
  if (blank(FldFlowNo) || blank(FldFlowName)) {
    ds.Cancel();
    db::Abort();
  }
}

void TDm::Flow_BeforeDeleteWrite(db::DataSet& ds) {
  if (!Trim(ds.FieldByName(FldFlowNo).AsString()).empty() && Windows().FlowEditLocked())
    TsTable::Refuse("不可修改或刪除");
}

void TDm::Flow_BeforeDelete(db::DataSet& ds) {
  if (!Trim(ds.FieldByName(FldFlowNo).AsString()).empty()) return;
  // A blank code: every blank-code row of the current pair goes, in the same transaction as
  // this delete (which then finds its own row gone already).
  SourceOff off(FlowDs);
  DmQ_.RunSql("delete from Flow where CoNo = :CoNo and Tp = :Tp and (FlowNo = '' or FlowNo is null)",
              {CurCoNo, CurTp});
  Check(DmQ_);
}

void TDm::Flow_FlowNameSetText(db::Field& f, const std::string& text) {
  const std::string name = f.Normalize(db::Value(text)).AsString();
  if (name.empty()) {
    f.SetAsString(text);
    return;
  }
  bool taken = DmQ_.OpenSql("select FlowNo from Flow where CoNo = :CoNo and Tp = :Tp and FlowName = :FlowName",
                            {CurCoNo, CurTp, name});
  Check(DmQ_);
  DmQ_.Close();
  if (!taken) {
    f.SetAsString(text);
    return;
  }
  std::string value = text;
  const std::string code = f.GetDataSet().FieldByName(FldFlowNo).AsString();
  if (!InputQueryBox(code + " 之流量名稱重複", "可以改變為      : ", value)) return;  // the old name stays
  f.SetAsString(value);
}

// ---------------------------------------------------------------------------------------
// New rows on the current pair; bank accounts
// ---------------------------------------------------------------------------------------

namespace {
void PairDefaults(db::DataSet& ds) {
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
}
}  // namespace

void TDm::FlowTp_NewRecord(db::DataSet& ds) { PairDefaults(ds); }

void TDm::Ano_NewRecord(db::DataSet& ds) { PairDefaults(ds); }

void TDm::BankAcc_NewRecord(db::DataSet& ds) { PairDefaults(ds); }

void TDm::BankAcc_AfterPost(db::DataSet& ds) {
  if (!RulesOn) return;
  const std::string acNo = ds.FieldByName(FldAcNo).AsString();
  const std::string accNo = ds.FieldByName(FldAccNo).AsString();
  if (!Ano_.Active()) Ano_.Open();
  if (!Ano_.Locate(FldCoNo + ";" + FldTp + ";" + FldAcNo, {CurCoNo, CurTp, acNo})) return;
  Ano_.Edit();
  Ano_.FieldByName(FldRemark).SetAsString("銀帳" + accNo);
  Ano_.Post();
}

// ---------------------------------------------------------------------------------------
// The roster query's entries
// ---------------------------------------------------------------------------------------

void TDm::Ds1DataChange(db::DataSource& src, db::Field* field) {
  if (field) return;  // a field edit is no change of row
  db::DataSet* rows = src.GetDataSet();
  db::Field* flowNo = rows && rows->Active() ? rows->FindField(FldFlowNo) : nullptr;
  if (!flowNo || rows->IsEmpty()) {
    // No current counterparty: no entries (not those of the blank code).
    Qry2_.Close();
    return;
  }
  std::string sql = "select * from AcChkr where Cono = :CoNo and Tp = :Tp and FlowNo = :FlowNo";
  std::vector<db::Value> params{CurCoNo, CurTp, flowNo->AsString()};
  auto bound = [&](const std::string& cond, db::Value v) {
    sql += " and " + cond;
    params.push_back(std::move(v));
  };
  const std::string acDate = "\"" + FldAcDate + "\"";
  const std::string mny = "\"" + FldMny + "\"";
  const std::string acNo = "\"" + FldAcNo + "\"";
  if (PrnFlowByAcDate) {
    if (!Trim(PrnFlowAcDate1).empty()) bound(acDate + " >= :AcDate1", PrnFlowAcDate1);
    if (!Trim(PrnFlowAcDate2).empty()) bound(acDate + " <= :AcDate2", PrnFlowAcDate2);
  }
  if (PrnFlowByMny) {
    if (PrnFlowMny1 > 0) bound(mny + " >= :Mny1", PrnFlowMny1);
    if (PrnFlowMny2 > 0) bound(mny + " <= :Mny2", PrnFlowMny2);
  }
  if (PrnFlowByAcNo) {
    if (!Trim(PrnFlowAcNo1).empty()) bound(acNo + " >= :AcNo1", PrnFlowAcNo1);
    if (!Trim(PrnFlowAcNo2).empty()) bound(acNo + " <= :AcNo2", PrnFlowAcNo2);
  }
  sql += " order by Cono, Tp, FlowNo, " + acDate + ", \"" + FldAcDayNo + "\", \"" + FldAcItemNo + "\"";
  Qry2_.Close();
  Qry2_.SetSQL(sql);
  for (size_t i = 0; i < params.size(); ++i) Qry2_.Params()[i].value = params[i];
  Qry2_.Open();
}

TFlowNewSettings FlowNewSettingsOf(const QObject& window) {
  TFlowNewSettings s;
  auto text = [&](const char* name) {
    auto* e = window.findChild<QLineEdit*>(name);
    return e ? e->text().toStdString() : std::string();
  };
  s.FlowTp = text("Flow_New_FlowTpEd");
  s.FlowNoHead = text("Flow_New_FlowNoHeadEd");
  if (auto* c = window.findChild<QAbstractButton*>("Flow_GenNo_Chk")) s.GenNo = c->isChecked();
  s.FlowNoLen = text("Flow_FlowNo_LenEd");
  return s;
}
