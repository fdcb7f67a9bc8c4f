/*
 * Builds and copies statement templates as database rows: one header row in RptTp and numbered
 * line rows in RptAju, keyed by CoNo, Tp and 報表別. A generator deletes the letter's old rows, reads
 * the chart into memory, posts the header, then walks the chart and turns the accepted accounts
 * into lines through Lines and Writer. Header and lines count their posts in one shared
 * TRptGenResult. CopyTemplate writes through the same Writer but takes its rows from another
 * letter, turning formula references to the new letter on the way.
 */
#include "statements/RptTemplates.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

namespace statements {

namespace {

// Position ties a name to its value: SetRow writes v[i] under names[i], and CopyTemplate reads and
// writes both lists in this order.
const char* const kGeometry[6] = {"ItemLeft", "ItemWidth", "MnyLeft", "MnyWidth", "RmnyLeft", "RmnyWidth"};
const char* const kGeometry2[6] = {"ItemLeft2", "ItemWIdth2", "MnyLeft2", "MnyWidth2", "RmnyLeft2", "RmnyWidth2"};

// Padding to five digits makes text order equal number order, which the sort by 項號 in CopyTemplate
// relies on: 100 gives "00100", which sorts before "01000". Above 99999 the text grows to six
// digits and that no longer holds.
std::string ItemNo(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", n);
  return buf;
}

struct Account {
  std::string code, name, virtReal, canInput, depNo;
};

// The pair's chart in code order.
std::vector<Account> Chart(db::Database& db, const std::string& coNo, const std::string& tp) {
  // The select order fixes the field indexes 0 to 4 below. Sorting by code is what lets
  // GenerateBalanceSheet split its two sides at the first code past a boundary.
  db::Query q(db, "select " + FldAcNo + ", " + FldAcName + ", " + FldVirtReal + ", " + FldCanInput +
                      ", DepNo from Ano where CoNo = :CoNo and Tp = :Tp order by " + FldAcNo);
  q.ParamByName("CoNo").SetAsString(coNo);
  q.ParamByName("Tp").SetAsString(tp);
  q.Open();
  std::vector<Account> out;
  for (q.First(); !q.Eof(); q.Next())
    out.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), Trim(q.Fields(2).AsString()),
                   Trim(q.Fields(3).AsString()), Trim(q.Fields(4).AsString())});
  return out;
}

// Unlike a refused post, a failing delete is not caught here, so it ends the generation before any
// new row is written.
void DeleteLetter(db::Database& db, const std::string& coNo, const std::string& tp, const std::string& letter) {
  for (const char* table : {"RptAju", "RptTp"}) {
    // A table name cannot be a query parameter, so it is joined in from the fixed list; the values
    // stay parameters.
    db::Query q(db, std::string("delete from ") + table + " where CoNo = :CoNo and Tp = :Tp and 報表別 = :RepTp");
    q.ParamByName("CoNo").SetAsString(coNo);
    q.ParamByName("Tp").SetAsString(tp);
    q.ParamByName("RepTp").SetAsString(letter);
    q.ExecSQL();
  }
}

// The rows of one generation or copy, each posted on its own.
class Writer {
 public:
  Writer(db::Database& db, const std::string& table, const std::string& coNo, const std::string& tp,
         const std::string& letter)
      : t_(db, table), coNo_(coNo), tp_(tp), letter_(letter) {
    t_.Open();
  }
  // Begins a row and fills its key fields. The caller sets the other fields on the returned table,
  // which belongs to this Writer, and must then call Post.
  db::Table& Start() {
    t_.Append();
    t_.FieldByName("CoNo").SetAsString(coNo_);
    t_.FieldByName("Tp").SetAsString(tp_);
    t_.FieldByName("報表別").SetAsString(letter_);
    return t_;
  }
  void Post(TRptGenResult& r) {
    try {
      t_.Post();
      ++r.Written;
    } catch (const std::exception&) {
      // Cancel drops the pending row, so the next Start does not meet a half-finished append.
      t_.Cancel();
      ++r.Refused;
    }
  }

 private:
  db::Table t_;
  std::string coNo_, tp_, letter_;
};

// Offset, the seventh value of a layout row, is not stored; AccountLine uses it to work out its
// shifts.
void SetRow(db::Table& t, const char* const names[6], const TRptLayoutRow& row) {
  const double v[6] = {row.ItemLeft, row.ItemWidth, row.MnyLeft, row.MnyWidth, row.RmnyLeft, row.RmnyWidth};
  for (int i = 0; i < 6; ++i) t.FieldByName(names[i]).SetAsFloat(v[i]);
}

// Steps shared by both generators: a line for an account, and text or footer lines.
struct Lines {
  Writer w;
  TRptGenResult& r;
  // The next 項號. AccountLine moves it on after posting, TextLine does not, so the generators add
  // the step around text lines themselves.
  int n = 100;
  int step;

  void AccountLine(const Account& a, const TRptLayoutRow& row, bool shiftAmountBalance) {
    db::Table& t = w.Start();
    t.FieldByName("項號").SetAsString(ItemNo(n));
    t.FieldByName(FldAcNo).SetAsString(a.code);
    t.FieldByName(FldAcName).SetAsString(a.name);
    if (a.canInput == "0") t.FieldByName("格式").SetAsString("MUNU");
    // Shorter codes start further left. With Offset 1 and ItemLeft 11, a one-character code shifts
    // by 5 to 6 and a four-character code by 2 to 9; from six characters on there is no shift and
    // no position is written.
    const int k = static_cast<int>(a.code.size());
    const double shift = k <= 5 ? row.Offset * (6 - k) : 0;
    if (shift > 0) {
      t.FieldByName("ItemLeft").SetAsFloat(row.ItemLeft - shift);
      t.FieldByName("MnyLeft").SetAsFloat(row.MnyLeft - shift);
      if (shiftAmountBalance) t.FieldByName("RmnyLeft").SetAsFloat(row.RmnyLeft - shift);
    }
    w.Post(r);
    // The number advances even when the post was refused, so a refused row leaves a gap and the
    // later numbers stay the same.
    n += step;
  }
  void TextLine(const std::string& acNo, const std::string& name, const std::string& format,
                const std::string& formula) {
    db::Table& t = w.Start();
    t.FieldByName("項號").SetAsString(ItemNo(n));
    t.FieldByName(FldAcNo).SetAsString(acNo);
    t.FieldByName(FldAcName).SetAsString(name);
    t.FieldByName("格式").SetAsString(format);
    if (!formula.empty()) t.FieldByName("計算式").SetAsString(formula);
    w.Post(r);
  }
};

// A refused header is only counted in r; the generators go on to write the lines.
void Header(db::Database& db, const TRptGenRequest& req, const std::string& format, bool twoColumns,
            TRptGenResult& r) {
  Writer w(db, "RptTp.DB", req.CoNo, req.Tp, req.RepTp);
  db::Table& t = w.Start();
  t.FieldByName("報表名稱").SetAsString(req.RepName);
  t.FieldByName("格式").SetAsString(format);
  SetRow(t, kGeometry, req.Left);
  if (twoColumns) SetRow(t, kGeometry2, req.Right);
  w.Post(r);
}

// The code length is an upper limit: with AcNoLength 4, "1101" passes and "11011" does not. The
// balance sheet asks for virtReal "1", the income statement for "0".
bool Takes(const Account& a, const TRptGenRequest& req, const char* virtReal) {
  return static_cast<int>(a.code.size()) <= req.AcNoLength && a.virtReal == virtReal;
}

bool OtherDepartment(const Account& a, const TRptGenRequest& req) {
  return !req.DepNo.empty() && a.depNo != req.DepNo;
}

}  // namespace

// Both arrays are mapped by position and must follow the member order of TRptLayoutRow.
TRptLayoutRow LayoutRowFromTexts(const std::array<std::string, 7>& texts, const std::array<double, 7>& fallback) {
  double v[7];
  for (int i = 0; i < 7; ++i) {
    const std::string t = Trim(texts[i]);
    bool whole = !t.empty();
    // The check comes first because stod would throw on "" and read "12a" as 12. "-5" passes; "-"
    // and "1.5" take the fallback.
    for (size_t j = 0; j < t.size() && whole; ++j) whole = (t[j] >= '0' && t[j] <= '9') || (j == 0 && t[j] == '-' && t.size() > 1);
    v[i] = whole ? std::stod(t) : fallback[i];
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

TRptGenResult GenerateBalanceSheet(db::Database& db, const TRptGenRequest& req) {
  TRptGenResult r;
  DeleteLetter(db, req.CoNo, req.Tp, req.RepTp);
  // An empty chart is no error: the header, the break line and both footers are still posted.
  const std::vector<Account> chart = Chart(db, req.CoNo, req.Tp);
  Header(db, req, "帳戶式 餘額", true, r);
  Lines lines{Writer(db, "RptAju.DB", req.CoNo, req.Tp, req.RepTp), r, 100, req.ItemStep};
  // Shared by both loops, so the right side resumes at the account that ended the left. With codes
  // 1, 11, 2, 31, 41 the first loop stops at 2, and the second handles 2 and 31 and stops at 41.
  size_t i = 0;
  // Left: the assets, up to the first account (of the department) outside "1".
  for (; i < chart.size(); ++i) {
    const Account& a = chart[i];
    if (OtherDepartment(a, req)) continue;
    if (a.code.empty() || a.code[0] != '1') break;
    if (Takes(a, req, "1")) lines.AccountLine(a, req.Left, false);
  }
  lines.n += req.ItemStep;
  lines.TextLine("", "", "換行", "");
  lines.n += req.ItemStep;
  // Right: liabilities and capital, up to the first account above "3".
  for (; i < chart.size(); ++i) {
    const Account& a = chart[i];
    if (OtherDepartment(a, req)) continue;
    if (!a.code.empty() && a.code[0] > '3') break;
    if (Takes(a, req, "1")) lines.AccountLine(a, req.Right, false);
  }
  const bool dep = !req.DepNo.empty();
  lines.n += req.ItemStep;
  lines.TextLine(dep ? "" : "1", "資產總計", "左表尾", dep ? "SumLeft" : "");
  lines.n += req.ItemStep;
  lines.TextLine("", "負債及資本總計", "右表尾",
                 dep ? "SumRight"
                     : "recAself.金額=(recRmny2.月結額+recRmny3.月結額);\rrecAself.餘額=(recRmny2.餘額+recRmny3.餘額);");
  return r;
}

// The first digit plays no part here: the whole chart is scanned, and virtReal, code length and
// department alone pick the accounts.
TRptGenResult GenerateIncomeStatement(db::Database& db, const TRptGenRequest& req) {
  TRptGenResult r;
  DeleteLetter(db, req.CoNo, req.Tp, req.RepTp);
  const std::vector<Account> chart = Chart(db, req.CoNo, req.Tp);
  Header(db, req, "報告式 月結額", false, r);
  Lines lines{Writer(db, "RptAju.DB", req.CoNo, req.Tp, req.RepTp), r, 100, req.ItemStep};
  for (const Account& a : chart)
    if (!OtherDepartment(a, req) && Takes(a, req, "0")) lines.AccountLine(a, req.Left, true);
  const bool dep = !req.DepNo.empty();
  lines.n += req.ItemStep;
  lines.TextLine(dep ? "" : req.ThisIoAcno, "本期損益", "左表尾", dep ? "SumLeft" : "");
  return r;
}

// With from "A" and to "B", "recA102.金額+recAmt" becomes "recB102.金額+recAmt", since "m" is neither
// a digit nor the start of "self". An empty from would match every "rec"; CopyTemplate rules that
// out.
std::string RewriteLineRefs(const std::string& formula, const std::string& from, const std::string& to) {
  const std::string src = "rec" + from;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = formula.find(src, pos);
    if (hit == std::string::npos) break;
    const size_t after = hit + src.size();
    const bool line = after < formula.size() &&
                      ((formula[after] >= '0' && formula[after] <= '9') || formula.compare(after, 4, "self") == 0);
    out += formula.substr(pos, hit - pos);
    out += line ? "rec" + to : src;
    // The search goes on behind the match in the source text, not in out, so a replaced reference
    // is not rewritten again.
    pos = after;
  }
  return out + formula.substr(pos);
}

int CopyTemplate(db::Database& db, const TRptCopyRequest& req) {
  const std::string from = Trim(req.From), to = Trim(req.To);
  if (from.empty() || to.empty() || from == to) return 0;
  // Runs for both letters; for the target only the yes or no matters.
  auto headerOf = [&](const std::string& letter, std::vector<std::string>& texts, std::vector<std::optional<double>>& geo) {
    db::Query q(db, "select * from RptTp where CoNo = :CoNo and Tp = :Tp and 報表別 = :RepTp");
    q.ParamByName("CoNo").SetAsString(req.CoNo);
    q.ParamByName("Tp").SetAsString(req.Tp);
    q.ParamByName("RepTp").SetAsString(letter);
    q.Open();
    if (q.Eof()) return false;
    texts = {q.FieldByName("報表名稱").AsString(), q.FieldByName("格式").AsString()};
    geo.clear();
    for (const char* const* names : {kGeometry, kGeometry2})
      for (int i = 0; i < 6; ++i) {
        db::Field& f = q.FieldByName(names[i]);
        // Null is kept apart from 0 so that the copy can leave the same field unset.
        geo.push_back(f.IsNull() ? std::nullopt : std::optional<double>(f.AsFloat()));
      }
    return true;
  };
  std::vector<std::string> texts, ignored;
  std::vector<std::optional<double>> geo, ignoredGeo;
  if (!headerOf(from, texts, geo)) return 0;
  TRptGenResult r;
  // Unlike the generators, the copy deletes nothing: an existing target header stays as it is, and
  // the lines are added to those already there.
  if (!headerOf(to, ignored, ignoredGeo)) {
    Writer w(db, "RptTp.DB", req.CoNo, req.Tp, to);
    db::Table& t = w.Start();
    t.FieldByName("報表名稱").SetAsString(texts[0]);
    t.FieldByName("格式").SetAsString(texts[1]);
    size_t g = 0;
    for (const char* const* names : {kGeometry, kGeometry2})
      for (int i = 0; i < 6; ++i, ++g)
        if (geo[g]) t.FieldByName(names[i]).SetAsFloat(std::round(*geo[g]));
    w.Post(r);
  }
  db::Query src(db, "select * from RptAju where CoNo = :CoNo and Tp = :Tp and 報表別 = :RepTp order by 項號");
  src.ParamByName("CoNo").SetAsString(req.CoNo);
  src.ParamByName("Tp").SetAsString(req.Tp);
  src.ParamByName("RepTp").SetAsString(from);
  src.Open();
  Writer w(db, "RptAju.DB", req.CoNo, req.Tp, to);
  // Kept apart from the header's result so that the return value counts lines alone.
  TRptGenResult lines;
  int n = 100;
  for (src.First(); !src.Eof(); src.Next()) {
    db::Table& t = w.Start();
    t.FieldByName("項號").SetAsString(req.KeepItemNo ? src.FieldByName("項號").AsString() : ItemNo(n));
    n += 2;
    for (const std::string& name : {FldAcNo, FldAcName, std::string("格式"), std::string("Tmp")})
      t.FieldByName(name).SetAsString(src.FieldByName(name).AsString());
    std::vector<std::string> numbers{"金額"};
    numbers.insert(numbers.end(), std::begin(kGeometry), std::end(kGeometry));
    for (const std::string& name : numbers)
      if (!src.FieldByName(name).IsNull()) t.FieldByName(name).SetAsFloat(src.FieldByName(name).AsFloat());
    const std::string formula = src.FieldByName("計算式").AsString();
    if (!formula.empty()) t.FieldByName("計算式").SetAsString(RewriteLineRefs(formula, from, to));
    w.Post(lines);
  }
  return lines.Written;
}

std::string ProposedTemplateFont(const std::string& letter) {
  // Surrounding blanks are ignored but case counts: "a" gets the font of the other letters.
  return Trim(letter) == "A" ? "標楷體,11,0000,clBlack" : "新細明體,11,0000,clBlack";
}

}  // namespace statements
