/*
 * Turns a pasted block of text into vouchers: Run settles each row's date, sheet voucher number,
 * side and amount, and drops a row without a valid date or side before anything is stored for it.
 * GetAc_YmNoDayNo then finds or makes the header and swaps the sheet's day number for the
 * ledger's, which TakenItems needs to list the item numbers in use. Both keep their answers in
 * maps cleared at the start of a run. A failed entry loses its row, a refused header ends the run
 * with the earlier rows kept, and other errors undo it all.
 */
#include "ledger/VoucherImport.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "data/AcDmUnit.h"
#include "data/CopyDlgBase.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

using copydlg::Int;
using copydlg::Str;

namespace {

constexpr int kMaxCells = 20;
const char* const kFullWidthBlank = "\xE3\x80\x80";  // "　"

std::string CleanText(const std::string& s) {
  std::string t = Trim(s);
  for (size_t at; (at = t.find(kFullWidthBlank)) != std::string::npos;) t.erase(at, 3);
  return t;
}

// Thousands separators are dropped first, so "1,234.50" is read as 1234.5; blank or unreadable
// text falls back to 0.
double Amount(const std::string& s) {
  std::string t = Trim(s);
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  return SafeStrToFloat(t, 0);
}

// The books' date letter without a separator: imported dates are stored compact.
std::string CompactStyle() { return YmdStyle.empty() ? std::string() : YmdStyle.substr(0, 1); }

// A type of its own lets Run tell a header that could not be stored, which ends the import, from
// an entry that could not, which loses just its row.
struct HeaderRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

int ImportColumnNumber(const std::string& text) {
  const int n = StrToIntDef(Trim(text), 0);
  return n > 0 ? n : 0;
}

TVoucherImport::TVoucherImport(TAcDm& ac, TVoucherImportColumns columns, Log log)
    : ac_(ac), col_(columns), log_(std::move(log)) {}

std::string TVoucherImport::ConvertAcno(const std::string& code) const {
  for (const auto& [from, to] : AnoGrid)
    if (Trim(from) == code) return Trim(to);
  return code;
}

bool TVoucherImport::AcnoConvertNeeded() {
  for (size_t r = 0; r < AnoGrid.size(); ++r)
    if (!Trim(AnoGrid[r].first).empty()) {
      log_(Format("row=%d , sCell=%s", static_cast<int>(r), AnoGrid[r].first));
      return true;
    }
  return false;
}

// The table is read once per voucher and run; after that Run keeps the vector current by inserting
// each number it stores. It must stay sorted for the gap search and lower_bound there. The
// reference stays valid while other vouchers are added, because a std::map does not move its
// elements.
std::vector<int>& TVoucherImport::TakenItems(const std::string& date, int dayNo) {
  auto key = std::make_pair(date, dayNo);
  auto it = items_.find(key);
  if (it != items_.end()) return it->second;
  std::vector<int>& taken = items_[key];
  db::Table t(ac_.Data(), "AcChkr.DB");
  t.Open();
  const std::vector<db::Value> k{db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)};
  t.SetRange(k, k);
  for (t.First(); !t.Eof(); t.Next()) taken.push_back(Int(t, FldAcItemNo));
  std::sort(taken.begin(), taken.end());
  return taken;
}

// dayNo comes in as the sheet's number and goes out as the ledger's. If sheet voucher 5 was stored
// under 12, its next row gets 12 from headers_ without touching the tables; failing that the
// origin index is searched, and last a new header is made.
int TVoucherImport::GetAc_YmNoDayNo(const std::string& date, int& dayNo, const std::string& depNo,
                                    const std::string& summary, double debit, double credit) {
  const int origin = dayNo;
  const auto key = std::make_tuple(depNo, date, origin);
  if (auto it = headers_.find(key); it != headers_.end()) {
    dayNo = it->second.first;
    return it->second.second;
  }
  const db::Value co(CurCoNo), tp(CurTp);
  // A header an earlier import made for this sheet voucher.
  {
    db::Table look(ac_.Data(), "Ac.DB");
    look.SetIndexName("Ac_OrgDayNo");
    look.Open();
    // A header found by its origin but now dated otherwise is not joined: the entry is stored
    // under date, so it would not belong to that header.
    if (look.FindKey({co, tp, db::Value(depNo), db::Value(date), db::Value(origin)}) && Str(look, FldAcDate) == date) {
      const int d = Int(look, FldAcDayNo), m = Int(look, FldAcMonNo);
      headers_[key] = {d, m};
      dayNo = d;
      return m;
    }
    look.Close();
    look.SetIndexName("");
    look.Open();
    // This is logged and no more: the import goes on to make a new header.
    if (!depNo.empty() && look.FindKey({co, tp, db::Value(date), db::Value(origin)}) &&
        Str(look, FldDepNo) != depNo)
      log_(Format("*** _DepNo[%s] <> tsDepNo[%s]", depNo, Str(look, FldDepNo)));
  }
  RefreshToday();
  int monthNo = 1, newDay = 1;
  std::string ym;
  ac_.NextAcNumbers(date, newDay, ym, monthNo);
  TsTable& hdr = ac_.AcF_;
  try {
    hdr.Append();
    hdr.FieldByName("CoNo").SetAsString(CurCoNo);
    hdr.FieldByName("Tp").SetAsString(CurTp);
    hdr.FieldByName(FldDepNo).SetAsString(depNo);
    hdr.FieldByName(FldAcDate).SetAsString(date);
    hdr.FieldByName(FldAcDayNo).SetAsInteger(newDay);
    hdr.FieldByName(FldAcYm).SetAsString(date.substr(0, 6));
    hdr.FieldByName(FldAcMonNo).SetAsInteger(monthNo);
    hdr.FieldByName(FldInputDate).SetAsString(TodayYmd);
    hdr.FieldByName(FldInputTime).SetAsString(NowHms);
    hdr.FieldByName("摘要").SetAsString(summary);
    // The amounts are those of the voucher's first row; later rows do not add to them here.
    hdr.FieldByName(FldDebitMny).SetAsFloat(debit);
    hdr.FieldByName(FldCreditMny).SetAsFloat(credit);
    hdr.FieldByName("OrgAcDate").SetAsString(date);
    hdr.FieldByName("OrgAcDayNo").SetAsInteger(origin);
    hdr.Post();
  } catch (const std::exception& e) {
    hdr.Cancel();
    throw HeaderRefused(e.what());
  }
  headers_[key] = {newDay, monthNo};
  dayNo = newDay;
  return monthNo;
}

std::vector<std::string> TVoucherImport::Run(const std::string& block) {
  std::vector<std::string> shown;
  headers_.clear();
  items_.clear();
  ac_.Ac_.Close();
  ac_.AcChkr_.Close();
  TsTable& ent = ac_.AcChkrF_;
  ent.Close();
  ent.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  ent.Open();
  convert_ = AcnoConvertNeeded();
  if (convert_) log_("AcNo Need Convert");

  std::vector<std::string> lines;
  {
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
      // Text with CR LF line ends would otherwise leave a CR in the last cell. Blank lines are
      // kept, so that lineNo matches the pasted row.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  db::Database& data = ac_.Data();
  data.StartTransaction();
  auto reopen = [this] {
    ac_.Ac_.Open();
    ac_.AcChkr_.Open();
  };
  long lineNo = 0;
  try {
    std::vector<std::string> cells;
    for (const std::string& line : lines) {
      ++lineNo;
      if (Progress) Progress(lineNo, static_cast<long>(lines.size()));
      cells.assign(kMaxCells, "");
      const int n = std::min(SplitFields(line, "\t", cells, kMaxCells - 1), kMaxCells);
      if (n <= 0) continue;
      // Columns count from 1; 0 or a column past the row's end gives an empty string, so unmapped
      // fields need no test of their own.
      auto raw = [&](int c) { return c >= 1 && c <= n ? cells[c - 1] : std::string(); };
      auto text = [&](int c) { return CleanText(raw(c)); };
      auto number = [&](int c) { return Amount(raw(c)); };
      std::string src = "src : ";
      for (int i = 0; i < n; ++i) src += " - " + cells[i];
      log_(src);

      // The date.
      int y = StrToIntDef(text(col_.year), 0), m = StrToIntDef(text(col_.mon), 0), d = StrToIntDef(text(col_.day), 0);
      // A mapped date column overrides the year, month and day columns, even when its cell cannot
      // be decoded: the row is then skipped.
      if (col_.date) {
        const std::string cell = text(col_.date);
        std::string ys, ms, ds;
        if (!DecodeYmd(cell, ys, ms, ds, false)) {
          shown.push_back("DecodeYmd() : 日期空白[" + cell + "]");
          log_(shown.back());
          continue;
        }
        y = StrToIntDef(ys, 0);
        m = StrToIntDef(ms, 0);
        d = StrToIntDef(ds, 0);
      }
      // 2024, 3, 5 gives "20240305"; a year of 113 gives " 1130305", the blank keeping eight
      // characters so that the first six are still year and month.
      std::string date = Format("%4d%2.2d%2.2d", y, m, d);
      if (date.size() < 8) date.insert(0, 8 - date.size(), ' ');
      {
        std::string check = date, ym;
        if (!CheckDate(check, ym, false, CompactStyle(), CompactStyle())) {
          shown.push_back("第 " + std::to_string(lineNo) + " 列 日期錯誤[" + Trim(date) + "]，未轉入");
          log_("*** " + shown.back());
          continue;
        }
      }
      const std::string ym = date.substr(0, 6);

      // Day number and origin numbers.
      int dayNo = 1;
      std::string remark;
      if (col_.pieceNo) {
        remark = text(col_.pieceNo);
        if (size_t at = remark.find(date); at != std::string::npos) remark.erase(at, date.size());
        // With date 20240305 taken out, "202403050007" leaves "0007", so 7. Text still longer than
        // 8 characters has its first 8 skipped: "ABCDEFGH012" gives 12.
        dayNo = StrToIntDef(Trim(remark.size() <= 8 ? remark : remark.substr(8)), 0);
      }
      if (col_.dayNo) dayNo = StrToIntDef(text(col_.dayNo), 0);
      // Saved because GetAc_YmNoDayNo overwrites dayNo. With neither number column mapped it is 1,
      // so the rows of one date and department share a voucher.
      const int originDay = dayNo;
      const int originItem = col_.itemNo ? StrToIntDef(text(col_.itemNo), 0) : 1;

      const std::string summary = text(col_.note);
      std::string acNo = text(col_.acNo);
      if (convert_) acNo = ConvertAcno(acNo);
      const std::string acName = text(col_.acName);
      std::string side = text(col_.dc);
      double mny = number(col_.mny), debit = number(col_.dmny), credit = number(col_.cmny);
      const std::string depNo = FixedDep ? FixedDepNo : text(col_.depNo);

      // An amount in the debit or credit column decides the side, whatever the side column says;
      // that column and the single amount count only when both are 0.
      if (debit != 0 && credit != 0) {
        log_(Format("*** 借方金額[%n] 貸方金額[%n] 都有值，以貸方轉入", debit, credit));
        side = "貸";
        mny = credit;
      } else if (debit != 0) {
        side = "借";
        mny = debit;
      } else if (credit != 0) {
        side = "貸";
        mny = credit;
      } else {
        if (side == "D") side = "借";
        if (side != "借" && side != "貸") {
          log_("*** 借貸錯誤[" + side + "]，未轉入");
          continue;
        }
      }
      debit = side == "借" ? mny : 0;
      credit = side == "貸" ? mny : 0;

      // Must come before TakenItems, which needs the ledger's day number, and after the checks
      // above, so that a skipped row leaves no empty header.
      const int monthNo = GetAc_YmNoDayNo(date, dayNo, depNo, summary, debit, credit);
      std::vector<int>& taken = TakenItems(date, dayNo);
      int itemNo = 1;
      // Finds the first gap: with 1, 2 and 4 taken, itemNo goes to 2, then 3, and 4 ends the loop,
      // leaving 3.
      for (int t : taken) {
        if (t > itemNo) break;
        if (t == itemNo) ++itemNo;
      }
      log_(Format("-->[%s-%s] [%s-%d-%d] [%s-%s-%n-%s-%s] [%s-%d]", CurCoNo, CurTp, date, dayNo, itemNo, acNo, acName,
                  mny, side, summary, ym, monthNo));
      try {
        ent.Append();
        auto set = [&](const std::string& f, const std::string& v) { ent.FieldByName(f).SetAsString(v); };
        set("CoNo", CurCoNo);
        set("Tp", CurTp);
        set(FldAcDate, date);
        ent.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
        ent.FieldByName(FldAcItemNo).SetAsInteger(itemNo);
        set("摘要", summary);
        set(FldAcNo, acNo);
        set(FldAcName, acName);
        set(FldAcYm, ym);
        ent.FieldByName(FldAcMonNo).SetAsInteger(monthNo);
        set(FldDrCr, side);
        ent.FieldByName(FldMny).SetAsFloat(mny);
        ent.FieldByName(FldDebitMny).SetAsFloat(debit);
        ent.FieldByName(FldCreditMny).SetAsFloat(credit);
        set(FldIncDec, "");
        set("備註", col_.pieceNo ? remark : std::string());
        set(FldFlowNo, text(col_.flowNo));
        set(FldFlowName, text(col_.flowName));
        set(FldDepNo, depNo);
        set(FldGroups, text(col_.groups));
        set("OrgAcDate", date);
        ent.FieldByName("OrgAcDayNo").SetAsInteger(originDay);
        ent.FieldByName("OrgAcItemNo").SetAsInteger(originItem);
        ent.Post();
        // Done after Post, so that the number of a failed entry stays free for the next row.
        taken.insert(std::lower_bound(taken.begin(), taken.end(), itemNo), itemNo);
      } catch (const db::EAbort&) {
        ent.Cancel();
      } catch (const HeaderRefused&) {
        throw;
      } catch (const std::exception& e) {
        ent.Cancel();
        log_(e.what());
      }
    }
  } catch (const HeaderRefused& e) {
    // What was stored before stays.
    data.Commit();
    reopen();
    shown.push_back("第 " + std::to_string(lineNo) + " 列的傳票無法建立，轉入中止：" + e.what());
    log_("*** " + shown.back());
    return shown;
  } catch (...) {
    // Errors that reach this point undo the whole run, headers included, before the caller sees
    // them.
    if (data.InTransaction()) data.Rollback();
    reopen();
    throw;
  }
  data.Commit();
  reopen();
  return shown;
}
