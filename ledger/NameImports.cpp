/*
 * Turns pasted text into rows of Ano, AcChkr and Flow for the pair CurCoNo and CurTp. Lines cuts
 * the block, SplitText or Cells cuts the line, and the row goes in through the data module's
 * shared query. The account and name imports first ask PairHas for the code; ImportLedger makes no
 * such lookup, so a block run twice is sent to the table twice. Reopen follows the writes, because
 * the query works behind the back of the open dataset.
 */
#include "ledger/NameImports.h"

#include <QDate>

#include <algorithm>
#include <sstream>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"

namespace {

// Blank lines stay in as "", and each importer drops them by its own cell count. The "\r" is cut
// because getline ends a line at "\n" only: "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& block) {
  std::vector<std::string> out;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The TAB cells of a line, trimmed; a missing cell reads as "".
struct Cells {
  std::vector<std::string> v;
  int n = 0;
  Cells(const std::string& line, int most) : v(most) {
    n = std::min(SplitFields(line, "\t", v, most - 1), most);
    for (auto& c : v) c = Trim(c);
  }
  const std::string& operator[](int i) const {
    static const std::string empty;
    return i < n ? v[i] : empty;
  }
};

// Only the stored code is trimmed, so code must arrive without outer blanks. The text is compared
// again after FindKey, so that only an exact match counts.
bool PairHas(db::Database& data, const char* table, const char* codeField, const std::string& code) {
  db::Table t(data, table);
  t.Open();
  return t.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(code)}) && Trim(t.FieldByName(codeField).AsString()) == code;
}

// Thousands commas go first: "1,234.50" becomes 1234.5. Text that is no number falls back to 0,
// which ImportLedger treats as no amount.
double Amount(const std::string& s) {
  std::string t = s;
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  return SafeStrToFloat(Trim(t), 0);
}

void Reopen(db::DataSet& t) {
  if (t.Active()) {
    t.Close();
    t.Open();
  }
}

}  // namespace

int ImportAccountPairs(TAcDm& ac, const std::string& block, const ImportLog& log) {
  int added = 0;
  TsQuery& q = ac.Q_;
  const std::string sql = "insert into Ano (CoNo, Tp, 科目, 科目名稱) values (:CoNo, :Tp, :AcNo, :AcName)";
  for (const std::string& line : Lines(block)) {
    std::vector<std::string> parts(2);
    const int n = SplitText(line, " \t", parts, 1);
    if (n < 1) continue;
    const std::string code = parts[0], name = n > 1 ? parts[1] : std::string();
    if (PairHas(ac.Data(), "Ano.DB", "科目", code)) {
      log("已有科目，略過 [" + code + "][" + name + "]");
      continue;
    }
    if (q.RunSql(sql, {db::Value(CurCoNo), db::Value(CurTp), db::Value(code), db::Value(name)})) {
      ++added;
      log(std::to_string(added) + " [" + code + "][" + name + "]");
    } else {
      log(sql);
      log("無法新增會計科目：" + code + " " + name + " : " + q.SqlError());
    }
  }
  Reopen(ac.Ano_);
  return added;
}

void ImportChart(TAcDm& ac, const std::string& block, const ImportLog& log) {
  TsQuery& q = ac.Q_;
  const std::string sql =
      "insert into Ano (CoNo, Tp, 科目, 科目名稱, 正項方, 虛實, 可輸入) "
      "values (:CoNo, :Tp, :AcNo, :AcName, :Side, :Real, :CanInput)";
  for (const std::string& line : Lines(block)) {
    const Cells c(line, 4);
    if (c.n < 2) continue;
    const std::string code = c[0];
    // std::string compares bytes as unsigned values, so a caption starting with a Chinese
    // character (0x80 or above in UTF-8) sorts after "z". A caption such as "Code" does not, and
    // is taken for a code.
    if (code.empty() || code > "z") continue;  // a caption line
    const std::string real = code[0] > '3' ? "0" : "1";
    const std::string name = c[1];
    std::string side = c[2];
    if (c.n >= 3) {
      if (side == "D" || side == "d") side = "借";
      else if (side == "C" || side == "c") side = "貸";
    }
    // A blank side follows the first digit: "5100" gives 借, "2100" gives 貸.
    if (side.empty()) side = (code[0] == '1' || code[0] == '5' || code[0] == '6') ? "借" : "貸";
    // Codes of four bytes or more are open to input by default: "1101" gives "1", "110" gives "0".
    // A fourth cell, even a blank one, overrides this.
    const std::string canInput = c.n >= 4 ? c[3] : (code.size() > 3 ? "1" : "0");
    log(Format("[%s] [%s] [%s] [%s]", code, name, side, canInput));
    if (PairHas(ac.Data(), "Ano.DB", "科目", code)) {
      log("已有科目，略過 [" + code + "]");
      continue;
    }
    if (!q.RunSql(sql, {db::Value(CurCoNo), db::Value(CurTp), db::Value(code), db::Value(name), db::Value(side),
                        db::Value(real), db::Value(canInput)}))
      log("轉入失敗： [" + code + "][" + name + "]" + q.SqlError());
  }
  log("轉入完成");
  Reopen(ac.Ano_);
}

int DeleteAccountsFromLength(TAcDm& ac, int minLength) {
  TsQuery& q = ac.Q_;
  // Lengths count characters, so the codes are measured here rather than in SQL.
  std::vector<std::string> doomed;
  {
    // The codes are gathered first and the table goes out of scope before the deletes, so no
    // cursor walks rows that are being removed.
    db::Table t(ac.Data(), "Ano.DB");
    t.Open();
    const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
    t.SetRange(pair, pair);
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string code = t.FieldByName("科目").AsString();
      // QString counts UTF-16 units, so a Chinese character of three UTF-8 bytes counts as one.
      // With minLength 4, "1101" goes and "110" stays.
      if (static_cast<int>(QString::fromStdString(code).size()) >= minLength) doomed.push_back(code);
    }
  }
  int n = 0;
  // All codes go or none: a failed delete throws, the catch rolls back and the caller gets the
  // exception instead of a count.
  ac.Data().StartTransaction();
  try {
    for (const auto& code : doomed) {
      if (!q.RunSql("delete from Ano where CoNo = :CoNo and Tp = :Tp and 科目 = :AcNo",
                    {db::Value(CurCoNo), db::Value(CurTp), db::Value(code)}))
        throw std::runtime_error(q.SqlError());
      ++n;
    }
    ac.Data().Commit();
  } catch (...) {
    ac.Data().Rollback();
    throw;
  }
  Reopen(ac.Ano_);
  return n;
}

void ImportLedger(TAcDm& ac, const std::string& block, const std::string& acNo, int dayNoLength, const ImportLog& log) {
  TsQuery& q = ac.Q_;
  const std::string sql =
      "insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 摘要, 借貸, 金額, 借方金額, 貸方金額, 傳票年月, 科目, "
      "科目名稱) values (:CoNo, :Tp, :AcDate, :DayNo, :ItemNo, :Note, :DrCr, :Mny, :Debit, :Credit, :Ym, :AcNo, :AcName)";
  std::string acName;
  {
    db::Table t(ac.Data(), "Ano.DB");
    t.Open();
    // An unknown acNo leaves the name empty, and the rows are still inserted.
    if (t.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)})) acName = t.FieldByName("科目名稱").AsString();
  }
  const std::string style = YmdStyle.empty() ? std::string() : YmdStyle.substr(0, 1);
  for (const std::string& line : Lines(block)) {
    const Cells c(line, 5);
    if (c.n < 1) continue;
    // The sheet's date is Gregorian; the books keep theirs.
    QDate when;
    {
      const std::string cell = c[0];
      std::string y, m, d;
      std::string sep;
      for (char s : {'.', '-', '/'})
        if (cell.find(s) != std::string::npos) {
          sep = std::string(1, s);
          break;
        }
      if (!sep.empty()) {
        // Unless there are exactly three parts, year, month and day stay empty; month and day then
        // read as 0, which isValid refuses.
        std::vector<std::string> p(3);
        const int k = SplitText(cell, sep, p, 2);
        if (k == 3) {
          y = p[0];
          m = p[1];
          d = p[2];
        }
      } else if (cell.size() > 4) {
        // Without a separator the digits are read from the right: "240115" gives 24, 01 and 15,
        // and the next step makes the year 2024.
        y = cell.substr(0, cell.size() - 4);
        m = cell.substr(cell.size() - 4, 2);
        d = cell.substr(cell.size() - 2);
      }
      int yy = StrToIntDef(y, -1);
      if (yy >= 0 && yy < 100) yy += 2000;
      when = QDate(yy, StrToIntDef(m, 0), StrToIntDef(d, 0));
      if (!when.isValid()) {
        ui::ShowMessage("傳票日期錯誤：" + cell);
        continue;
      }
    }
    const std::string date = FormatYmd(when, "", style);
    const std::string piece = c[1];
    // With dayNoLength 3, "20240115007" gives "007", so 7; text no longer than that is read whole.
    // Text that is no number reads as 0 and is refused below.
    const int dayNo =
        StrToIntDef(static_cast<int>(piece.size()) > dayNoLength ? piece.substr(piece.size() - dayNoLength) : piece, 0);
    if (dayNo <= 0) {
      ui::ShowMessage("傳票日張錯誤：" + piece);
      continue;
    }
    const std::string note = c[2];
    const double debit = Amount(c[3]), credit = Amount(c[4]);
    log(Format("%s%s %d%s %s%s%s %n%s %n", date, "\t", dayNo, "\t", note, "\t", "\t", debit, "\t", credit));
    std::string side;
    double mny = 0;
    if (debit != 0 && credit != 0) {
      log(Format("*** 借方金額[%n] 貸方金額[%n] 都有值，以貸方轉入", debit, credit));
      side = "貸";
      mny = credit;
    } else if (debit != 0) {
      side = "借";
      mny = debit;
    } else if (credit != 0) {
      side = "貸";
      mny = credit;
    } else {
      log("*** 借貸錯誤[]，未轉入");
      continue;
    }
    int itemNo = 1;
    ac.NextAcItemNo(date, dayNo, itemNo);
    // The amount goes in twice: as 金額 with its side, and in the debit or credit column, the other
    // being 0. The year-month is the first six characters of the date, 202401 from 20240115.
    if (!q.RunSql(sql, {db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo), db::Value(itemNo),
                        db::Value(note), db::Value(side), db::Value(mny), db::Value(side == "借" ? mny : 0.0),
                        db::Value(side == "貸" ? mny : 0.0), db::Value(date.substr(0, 6)), db::Value(acNo),
                        db::Value(acName)}))
      log("*** 轉入失敗： [" + line + "] \r" + sql + "\r" + q.SqlError());
  }
  log("轉入完成");
  Reopen(ac.AcChkr_);
}

void ImportFlowNames(TDm& dm, const std::string& block, const TFlowNameImport& opt, const ImportLog& log) {
  TsQuery& q = dm.DmQ_;
  const std::string sql =
      "insert into Flow (CoNo, Tp, FlowNo, FlowName, Groups, FlowTp) values (:CoNo, :Tp, :FlowNo, :FlowName, :Groups, "
      ":FlowTp)";
  int counter = 0;
  for (const std::string& line : Lines(block)) {
    const Cells c(line, 3);
    if (c.n < 1) continue;
    const std::string name = c[0];
    std::string code;
    if (c.n >= 2 && opt.hasCode) {
      code = c[1];
    } else {
      // The counter moves only on lines that need a generated code. It also moves when that code
      // exists, so the number is passed over, not tried again.
      ++counter;
      std::string digits = std::to_string(counter);
      // The test also keeps the subtraction from going below zero in unsigned arithmetic. With
      // prefix "C" and 5 digits, the third code is "C00003"; a longer number is not cut.
      if (static_cast<int>(digits.size()) < opt.digits) digits.insert(0, opt.digits - digits.size(), '0');
      code = opt.prefix + digits;
    }
    const std::string group = c.n >= 2 && opt.hasGroups ? (c.n == 2 ? c[1] : c[2]) : std::string();
    log("[" + name + "][" + code + "][" + group + "]");
    if (PairHas(dm.Data(), "Flow.DB", "FlowNo", code)) {
      log("已有流量代號，略過 [" + code + "]");
      continue;
    }
    if (!q.RunSql(sql, {db::Value(CurCoNo), db::Value(CurTp), db::Value(code), db::Value(name), db::Value(group),
                        db::Value(opt.kind)}))
      log("轉入失敗： [" + group + "][" + code + "][" + name + "]\n" + sql + "\n" + q.SqlError());
  }
  log("結束");
  Reopen(dm.Flow_);
}
