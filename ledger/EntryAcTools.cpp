/*
 * Rewrites 科目 in the AcChkr rows of the pair held in CurCoNo and CurTp, by two separate routes.
 * The prefix change selects its rows through the shared query ac.Q_, builds each new code and
 * looks its name up in the chart. The blank removal walks the table itself over a key range. Both
 * post row by row and return how many rows they posted, so a failure midway leaves the earlier
 * rows changed.
 */
#include "ledger/EntryAcTools.h"

#include <QString>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

namespace {

// Counts QString units, not UTF-8 bytes, to agree with the mid() that later cuts the prefix: a
// Chinese character of three bytes counts as 1.
int Chars(const std::string& s) { return static_cast<int>(QString::fromStdString(s).size()); }

}  // namespace

std::string GetAnoName(TAcDm& ac, const std::string& code) {
  db::Table t(ac.Data(), "Ano.DB");
  t.Open();
  if (!t.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(code)})) return "";
  return t.FieldByName("科目名稱").AsString();
}

int ChangeEntryAcnoPrefix(TAcDm& ac, const std::string& srcIn, const std::string& trgIn, const std::string& flowIn,
                          bool updateName, const EntryToolLog& log) {
  const std::string src = Trim(srcIn), trg = Trim(trgIn), flow = Trim(flowIn);
  if (src.empty()) {
    log("請指定 ： 原始 會計科目 開頭");
    return 0;
  }
  if (trg.empty()) {
    log("請指定 ： 改為 會計科目 開頭");
    return 0;
  }
  std::string sql =
      "select * from AcChkr where CoNo = :CoNo and Tp = :Tp and SUBSTRING(科目 FROM 1 FOR :SrcLen) = :Src";
  std::vector<db::Value> params;
  params.reserve(6);
  for (const std::string& text : {CurCoNo, CurTp}) params.emplace_back(text);
  params.emplace_back(static_cast<int64_t>(Chars(src)));
  params.emplace_back(src);
  if (!flow.empty()) {
    sql += " and SUBSTRING(FlowNo FROM 1 FOR :FlowLen) = :Flow";
    params.emplace_back(static_cast<int64_t>(Chars(flow)));
    params.emplace_back(flow);
  }
  sql += " order by CoNo, Tp, 傳票日期, 傳票日張, 傳票項號";
  log(sql);
  TsQuery& q = ac.Q_;
  // Q_ belongs to the data module, so its RequestLive goes back to the earlier value on every way
  // out, a throw included; the query is closed first.
  struct Restore {
    TsQuery& q;
    bool live;
    ~Restore() {
      q.Close();
      q.RequestLive = live;
    }
  } restore{q, q.RequestLive};
  q.RequestLive = true;
  if (!q.OpenSql(sql, params)) {
    // A failed open has two meanings: with an error text it is raised, without one there were
    // simply no rows.
    if (!q.SqlError().empty()) throw std::runtime_error(q.SqlError());
    log("Src is Empty (1) ");
    return 0;
  }
  // The result was read when it opened, so a changed entry is never met again.
  int n = 0;
  const QString srcQ = QString::fromStdString(src);
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string oldCode = q.FieldByName("科目").AsString();
    // Keeps up to 100 characters after the prefix: src "11" and trg "12" turn "1101" into "12" +
    // "01" = "1201".
    const std::string rest = QString::fromStdString(oldCode).mid(srcQ.size(), 100).toStdString();
    const std::string newCode = trg + rest, newName = GetAnoName(ac, newCode);
    log(oldCode + " " + q.FieldByName("科目名稱").AsString() + " --> " + newCode + " " + newName);
    q.Edit();
    q.FieldByName("科目").SetAsString(newCode);
    if (updateName) q.FieldByName("科目名稱").SetAsString(newName);
    q.Post();
    ++n;
  }
  return n;
}

int RemoveAcnoFullWidthBlanks(TAcDm& ac, const EntryToolLog& log) {
  const std::string index = "CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo;
  log(index);
  db::Table t(ac.Data(), "AcChkr.DB");
  t.SetIndexFieldNames(index);
  t.Open();
  const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
  // The same pair as both ends holds the walk to one company and account set, which works because
  // CoNo and Tp lead the index.
  t.SetRange(pair, pair);
  const TControlsDisabled still(ac.AcChkr_);
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string oldCode = t.FieldByName("科目").AsString();
    std::string code = oldCode;
    // The three bytes are the UTF-8 form of the full-width blank; searching again after each erase
    // also removes runs of them.
    for (size_t at; (at = code.find("\xE3\x80\x80")) != std::string::npos;) code.erase(at, 3);
    log(Format("[%s] --> [%s]", oldCode, code));
    t.Edit();
    t.FieldByName("科目").SetAsString(code);
    t.Post();
    ++n;
  }
  return n;
}
