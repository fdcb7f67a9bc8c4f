/*
 * Recomputes a company's account balances from its journal: the chart of accounts is loaded and
 * turned into a tree by code prefix, the entries are replayed month by month in memory, and one
 * transaction then stores the month rows, the changed entries and the chart. During the replay,
 * arrays indexed by chart position carry the balances, and parallel arrays indexed by entry carry
 * the new running balance and mark. At a fiscal year's end the profit moves into the accumulated
 * account, which a small cache looks up by year. The tables stay locked from before the journal is
 * read until the run returns. Two smaller routines build the merged rows of company "0" and empty
 * one pair's stored balances.
 */
#include "ledger/Closing.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <map>
#include <memory>

#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

using booksql::Q;
using booksql::Read;

namespace {

// Takes the fifth and sixth characters, so "202403" gives "03"; a text shorter than six gives an
// empty month.
std::string MonthOf(const std::string& ym) { return ym.size() >= 6 ? ym.substr(4, 2) : ""; }

// The table locks of the closing, released on every way out.
class TClosingLocks {
 public:
  explicit TClosingLocks(db::Database& data) : data_(data) {}
  // Unlocks in the reverse of the order taken. Errors are swallowed because an exception leaving a
  // destructor would end the program, and one failed unlock must not keep the others from being
  // tried.
  ~TClosingLocks() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      try {
        data_.GetSession().UnlockTable(data_, *it);
      } catch (...) {
      }
    }
  }
  // Returns false after telling the user the table is in use. Only a lock that was really obtained
  // is noted in held_, so the destructor does not unlock a table another user holds.
  bool Take(const std::string& table, const std::string& what, const TClosingHooks& hooks) {
    try {
      data_.GetSession().LockTable(data_, table);
    } catch (const db::EDatabaseError&) {
      hooks.box("[" + what + "] 他人使用中, 請稍後再試");
      return false;
    }
    held_.push_back(table);
    return true;
  }

 private:
  db::Database& data_;
  std::vector<std::string> held_;
};

// One entry as the closing reads it; small, since a busy pair has a million of them.
struct TEntry {
  int64_t id = 0;
  double amount = 0, oldBalance = 0;
  int account = -1;  // chart index; -1: not in the chart
  int ext = -1;      // the run's text of an unknown code, or of a 借貸 other than 借, D and 貸
  int16_t dayNo = 0, itemNo = 0, monNo = 0;
  uint8_t drCr = 0;  // 0 借 or D, 1 貸, 2 another text
  char oldMark = 0;  // 增減 as read when it is one character
  // An eight-character date fills the array and leaves no terminator, which is why the readers
  // below use strnlen and not plain C string calls.
  char date[8] = {};

  std::string Date() const { return std::string(date, strnlen(date, sizeof date)); }
  // A view into this entry's own bytes: it is valid only while the entry stays where it is, so
  // copy it before the entry goes away.
  std::string_view Ym() const { return std::string_view(date, strnlen(date, 6)); }
};

std::string KeyText(const TEntry& e) {
  return e.Date() + "/" + std::to_string(e.dayNo) + "/" + std::to_string(e.itemNo);
}

// Starts a message about one entry, such as "20240305-12-1-"; with zhuHu the middle number is the
// month number instead of the day number.
std::string LineKey(const TEntry& e, bool zhuHu) {
  return e.Date() + "-" + std::to_string(zhuHu ? e.monNo : e.dayNo) + "-" + std::to_string(e.itemNo) + "-";
}

// One balance row waiting to be written. The account is a chart index, so the code and name are
// taken from the chart only when the row is inserted.
struct TMonthRow {
  std::string ym;
  int account;
  double balance, movement;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The chart
// ---------------------------------------------------------------------------------------

void TChart::Load(db::Database& data, const std::string& coNo, const std::string& tp) {
  // The ORDER BY matters beyond display: the backward search for the profit group and the year-end
  // scan over its sub-accounts both expect codes sharing a prefix to lie next to each other.
  std::vector<TChartAccount> acc;
  auto st = Read(data,
                 "SELECT " + Q("科目") + ", " + Q("科目名稱") + ", " + Q("虛實") + ", " + Q("正項方") + ", " + Q("可輸入") +
                     ", " + Q("期初金額") + ", " + Q("餘額") + ", " + Q("備註") + " FROM Ano WHERE CoNo = ?1 AND Tp = ?2 ORDER BY " +
                     Q("科目"),
                 {db::Value(coNo), db::Value(tp)});
  while (st->Step()) {
    TChartAccount a;
    a.code = st->Column(0).AsString();
    a.name = st->Column(1).AsString();
    a.kind = st->Column(2).AsString();
    a.side = st->Column(3).AsString();
    a.input = st->Column(4).AsString();
    a.opening = st->Column(5).AsFloat();
    a.balance = st->Column(6).AsFloat();
    a.remark = st->Column(7).AsString();
    acc.push_back(std::move(a));
  }
  st->Reset();
  Build(std::move(acc));
}

// Derives everything the roll-ups need from the bare rows, in an order that matters: the index
// before parents are searched, group sides before signs, parents before the child flags.
void TChart::Build(std::vector<TChartAccount> accounts) {
  acc_ = std::move(accounts);
  index_.clear();
  index_.reserve(acc_.size() * 2);
  // emplace keeps the first entry, so if a code occurs twice, lookups find the earlier row.
  for (size_t i = 0; i < acc_.size(); ++i) index_.emplace(acc_[i].code, static_cast<int>(i));
  for (auto& s : groupSide_) s.clear();
  for (auto& a : acc_) {
    const char c = a.code.empty() ? ' ' : a.code[0];
    // A code that is blank or starts with no digit is flagged and put in group 1, which keeps the
    // array index below valid; RunClosing reports such accounts.
    a.badGroup = c < '0' || c > '9';
    a.group = a.badGroup ? 1 : c - '0';
    if (a.code.size() == 1 && !a.badGroup) groupSide_[a.group] = a.side;
  }
  const char* fixed[7] = {"", "借", "貸", "貸", "貸", "借", "借"};
  // Runs after the chart's one-digit accounts have set their groups, so groups 1 to 6 take these
  // fixed sides whatever the chart says. Groups 0, 7, 8 and 9 keep the side of their one-digit
  // account, or an empty one if there is none.
  for (int d = 1; d <= 6; ++d) groupSide_[d] = fixed[d];
  for (auto& a : acc_) {
    // An account on the opposite side of its group counts negatively in the totals. In group 1 (借)
    // an account with side 貸 gets -1.
    a.sign = a.side == groupSide_[a.group] ? 1 : -1;
    a.parent = -1;
    a.hasChildren = false;
    // The parent is the longest shorter prefix that exists as an account. For "110101" the loop
    // tries "11010", then "1101", and so on down to "1"; levels may therefore be missing. A
    // one-character code finds no parent and stays a root.
    for (size_t n = a.code.size(); n-- > 1;) {
      auto it = index_.find(a.code.substr(0, n));
      if (it != index_.end()) {
        a.parent = it->second;
        break;
      }
    }
  }
  for (auto& a : acc_)
    if (a.parent >= 0) acc_[a.parent].hasChildren = true;
  deepest_.resize(acc_.size());
  for (size_t i = 0; i < acc_.size(); ++i) deepest_[i] = static_cast<int>(i);
  // A child's code is longer than its parent's, so going from long to short finishes each
  // account's sum before it is passed upward.
  std::stable_sort(deepest_.begin(), deepest_.end(),
                   [this](int a, int b) { return acc_[a].code.size() > acc_[b].code.size(); });
}

int TChart::Find(const std::string& code) const {
  auto it = index_.find(code);
  return it == index_.end() ? -1 : it->second;
}

size_t TChart::LongestCode() const {
  size_t n = 0;
  for (const auto& a : acc_) n = std::max(n, a.code.size());
  return n;
}

// Replaces the values of parent accounts by the sum of what lies below them. A leaf enters with
// its sign: 300 on a 借 account and 50 on a 貸 account of group 1 give the parent 250. A parent's
// sum is passed on without applying a sign again, since it is already on the group's side. With a
// present list, absent accounts are skipped and their children add to the nearest present
// ancestor.
void TChart::RollUpSigned(std::vector<double>& values, const std::vector<bool>* present) const {
  std::vector<double> sums(acc_.size(), 0.0);
  std::vector<bool> parent(acc_.size(), false);
  for (int i : deepest_) {
    if (present && !(*present)[i]) continue;
    const TChartAccount& a = acc_[i];
    double c;
    if (present ? parent[i] : a.hasChildren) {
      values[i] = sums[i];
      c = sums[i];
    } else {
      c = values[i] * a.sign;
    }
    int p = a.parent;
    if (present)
      while (p >= 0 && !(*present)[p]) p = acc_[p].parent;
    if (p >= 0) {
      sums[p] += c;
      parent[p] = true;
    }
  }
}

// Sums several columns at once without signs, among the present accounts only. The skip account
// keeps its own values, yet the sum of its children still goes to its ancestors. Each column must
// have one value per chart account. The result tells which accounts received a sum.
std::vector<bool> TChart::RollUpPlain(const std::vector<std::vector<double>*>& values, const std::vector<bool>& present,
                                      int skip) const {
  const size_t k = values.size();
  std::vector<std::vector<double>> sums(k, std::vector<double>(acc_.size(), 0.0));
  std::vector<bool> parent(acc_.size(), false);
  std::vector<double> c(k);
  for (int i : deepest_) {
    if (!present[i]) continue;
    for (size_t j = 0; j < k; ++j) {
      c[j] = parent[i] ? sums[j][i] : (*values[j])[i];
      if (parent[i] && i != skip) (*values[j])[i] = c[j];
    }
    int p = acc_[i].parent;
    while (p >= 0 && !present[p]) p = acc_[p].parent;
    if (p >= 0) {
      for (size_t j = 0; j < k; ++j) sums[j][p] += c[j];
      parent[p] = true;
    }
  }
  return parent;
}

// ---------------------------------------------------------------------------------------
// The profit-and-loss accounts
// ---------------------------------------------------------------------------------------

std::string FindThisIoSumAcno(const TChart& chart, const std::string& thisIo, const TClosingHooks& hooks) {
  // Looks for the group account above the current-profit account by walking back through the
  // sorted chart. With "33", "3301", "3302" and thisIo "3302", it passes the equally long "3301"
  // and answers "33". A longer code, a one-digit code or a shorter code that is no prefix ends the
  // search with an empty answer. So do an account with input "0" and a code of up to four bytes
  // bearing one of the three standard names.
  std::string answer;
  const int at = chart.Find(thisIo);
  const auto& acc = chart.Accounts();
  if (at >= 0 && acc[at].input != "0") {
    const std::string& name = acc[at].name;
    const bool plainName = thisIo.size() <= 4 && (name == "本期損益" || name == "本期餘絀" || name == "本期累絀");
    if (!plainName) {
      for (int i = at - 1; i >= 0; --i) {
        const std::string& c = acc[i].code;
        if (c.size() == thisIo.size()) continue;
        if (c.size() > thisIo.size() || c.size() == 1) break;
        if (thisIo.compare(0, c.size(), c) == 0) answer = c;
        break;
      }
    }
  }
  hooks.calc("尋找 本期損益總科目 FindThisIoSumAcno() = [" + answer + "]");
  return answer;
}

// Gives the accumulated-profit account set for a year, or an empty text when the year is no
// number, is zero or has no row. The range test compares texts, so it relies on the year having
// the same form as StartYear and EndYear.
std::string TYearSumIoCache::Find(const std::string& yearText, const TClosingHooks& hooks) {
  if (StrToIntDef(yearText, 0) == 0) return "";
  std::string year = yearText;
  CheckYear(year, false);
  if (cached_ && (year == year_ || (start_ <= year && year <= end_))) return acno_;
  auto st = Read(data_,
                 "SELECT SumIoAcno, StartYear, EndYear FROM CoYear WHERE CoNo = ?1 AND StartYear <= ?2 AND EndYear >= ?2 "
                 "ORDER BY CoNo, StartYear",
                 {db::Value(coNo_), db::Value(year)});
  // A miss is cached too: the year is remembered with an empty range, so asking for the same year
  // again does not query, while another year does.
  cached_ = true;
  year_ = year;
  if (st->Step()) {
    acno_ = Trim(st->Column(0).AsString());
    start_ = st->Column(1).AsString();
    end_ = st->Column(2).AsString();
  } else {
    acno_.clear();
    start_.clear();
    end_.clear();
  }
  st->Reset();
  hooks.msg("查詢 某年度 之 累積盈虧科目 QryYearSumIoAcno( " + year + " ) = [" + acno_ + "]");
  return acno_;
}

// ---------------------------------------------------------------------------------------
// RunClosing
// ---------------------------------------------------------------------------------------

TClosingResult RunClosing(db::Database& data, const TClosingInput& in, const TClosingHooks& hooks) {
  // A refusal or failed check before the write returns with ran still false and the stored
  // balances untouched. The caller tells the outcomes apart by ran, wrote and problems.
  TClosingResult res;
  res.startYm = in.startYm;
  if (in.confirm && !hooks.confirm("開始結帳 請確定")) return res;

  TChart chart;
  chart.Load(data, in.coNo, in.tp);
  const auto& acc = chart.Accounts();
  const std::string thisIo = Trim(in.thisIoAcno);
  std::string thisIoSum = in.oldSumIo ? thisIo : FindThisIoSumAcno(chart, thisIo, hooks);
  // With no group account found, the profit account itself is what the year end empties.
  if (thisIoSum.empty()) thisIoSum = thisIo;
  res.thisIoSumAcno = thisIoSum;
  hooks.calc("本期損益總科目 ThisIoSumAcno = [" + thisIoSum + "]");

  std::string start = in.startYm;
  if (!Trim(start).empty()) {
    int y = 0, m = 0;
    if (!CheckYearMonthEx(start, true, y, m)) return res;
    res.startYm = start;
  }
  if (thisIo.empty() || !chart.Has(thisIo)) {
    hooks.box("請於[維護][片語/公司]頁中 指定(本期損益)科目  並存檔");
    return res;
  }
  const std::string sumIo = Trim(in.sumIoAcno);
  if (sumIo.empty() || !chart.Has(sumIo)) {
    hooks.box("請於[維護][片語/公司]頁中 指定(累積盈虧)科目  並存檔");
    return res;
  }
  // The limit is on bytes, and is checked before the locks are taken.
  for (const auto& a : acc)
    if (a.code.size() > 20) {
      hooks.box("科目代號超過 20 碼，無法結帳 : " + a.code);
      return res;
    }

  // Lives to the end of the function, so each return below releases what was taken; a failed Take
  // stops the chain and the locks already held are given back.
  TClosingLocks locks(data);
  if (!locks.Take("Ano", "科目檔", hooks) || !locks.Take("Rmny", "餘額檔", hooks) ||
      !locks.Take("AcChkr", "日記帳", hooks))
    return res;

  // The range's end.
  std::string stopDate;
  int stopNo = 0;
  if (in.stopChk && !Trim(in.stopDate).empty()) {
    stopDate = in.stopDate;
    if (!CheckDate(stopDate, true)) return res;
    stopNo = StrToIntDef(in.stopDayNo, 0);
  }
  // Keeps the entries before the stop date and, on that date, those up to the stop number. With
  // "20240315" and 20, all of the 14th counts and the 15th up to 日張 20; with number 0 the whole
  // 15th counts.
  const std::string stopSql = stopDate.empty() ? std::string()
                                               : " AND (" + Q("傳票日期") + " < ?3 OR (" + Q("傳票日期") + " = ?3 AND (?4 = 0 OR " +
                                                     Q("傳票日張") + " <= ?4)))";
  // Adds ?3 and ?4 only when the SQL text uses them. The list passed in must hold exactly the
  // company and type, or the numbering shifts.
  auto rangeParams = [&](std::vector<db::Value> p) {
    if (!stopDate.empty()) {
      p.push_back(db::Value(stopDate));
      p.push_back(db::Value(stopNo));
    }
    return p;
  };
  {
    auto st = Read(data, "SELECT 1 FROM AcChkr WHERE CoNo = ?1 AND Tp = ?2" + stopSql + " LIMIT 1",
                   rangeParams({db::Value(in.coNo), db::Value(in.tp)}));
    const bool any = st->Step();
    st->Reset();
    // With no entries in the range the run counts as done, but nothing is written and the stored
    // balances stay as they are.
    if (!any) {
      res.ran = true;
      hooks.caption("[" + in.coNo + in.tp + "] " + "完成    [" + in.coName + "]");
      return res;
    }
  }

  // The problems found and the boxes to show once nothing is being written.
  bool problems = false;
  std::vector<std::string> boxes;
  for (const auto& a : acc)
    if (a.badGroup) {
      const std::string t = "請檢查 會計科目 [ " + a.code + " ] [ " + a.name + " ] 首碼不可為空白或文字";
      hooks.msg(t);
      boxes.push_back(t);
    }

  const size_t n = acc.size();
  // By chart index: bal is the balance at the start of the month being replayed, calc the month's
  // movement, and calc2 what was entered directly on the profit account.
  std::vector<double> bal(n), calc(n), calc2(n);
  std::string prev;
  bool fromStart = true;
  // Steps 3 and 9: the start, and the balances it starts from; a missing previous row closes
  // from the beginning instead.
  for (;;) {
    // Runs at most twice: a missing previous row clears start, and the second pass then takes the
    // opening amounts and leaves.
    fromStart = Trim(start).empty();
    if (fromStart) {
      start.clear();
      prev.clear();
      for (size_t i = 0; i < n; ++i) bal[i] = acc[i].opening;
      break;
    }
    // A fiscal year's first month is closed again from the month before, so the year-end
    // steps of the year before run once more.
    if (IsAcYearFirstMonth(in.fiscal, MonthOf(start))) start = PrevYearMonth(start);
    prev = PrevYearMonth(start);
    std::unordered_map<std::string, double> prevRows;
    auto st = Read(data,
                   "SELECT " + Q("科目") + ", " + Q("餘額") + " FROM Rmny WHERE CoNo = ?1 AND Tp = ?2 AND " + Q("年月") + " = ?3",
                   {db::Value(in.coNo), db::Value(in.tp), db::Value(prev)});
    while (st->Step()) prevRows[st->Column(0).AsString()] = st->Column(1).AsFloat();
    st->Reset();
    bool missing = false;
    const bool firstMonth = IsAcYearFirstMonth(in.fiscal, MonthOf(start));
    for (size_t i = 0; i < n; ++i) {
      auto it = prevRows.find(acc[i].code);
      // One account without a row, such as one added to the chart since, is enough to give up the
      // shortcut, as its balance at that point is unknown.
      if (it == prevRows.end()) {
        hooks.msg("找不到科目:" + acc[i].code + " 之前期: [" + prev + "] 之餘額記錄 " + "\n" + "改從頭開始");
        missing = true;
        break;
      }
      bal[i] = (acc[i].kind == "0" && firstMonth) ? 0.0 : it->second;
    }
    if (!missing) break;
    start.clear();
    res.restarted = true;
    res.startYm.clear();
  }

  // The entries from the start on, in key order.
  std::vector<TEntry> entries;
  std::vector<std::string> texts;
  {
    std::vector<db::Value> p{db::Value(in.coNo), db::Value(in.tp)};
    std::string from;
    if (!fromStart) {
      from = " AND " + Q("傳票日期") + " >= ?5";
    }
    p = rangeParams(p);
    if (stopDate.empty() && !fromStart) {
      // ?3 and ?4 are unused without a stop date.
      p.push_back(db::Value());
      p.push_back(db::Value());
    }
    if (!fromStart) p.push_back(db::Value(start + "01"));
    const std::string rowid = data.Conn().RowIdColumn();
    auto st = Read(data,
                   "SELECT " + rowid + ", " + Q("傳票日期") + ", " + Q("傳票日張") + ", " + Q("傳票項號") + ", " + Q("傳票月張") +
                       ", " + Q("科目") + ", " + Q("金額") + ", " + Q("借貸") + ", " + Q("餘額") + ", " + Q("增減") +
                       " FROM AcChkr WHERE CoNo = ?1 AND Tp = ?2" + stopSql + from + " ORDER BY CoNo, Tp, " + Q("傳票日期") +
                       ", " + Q("傳票日張") + ", " + Q("傳票項號"),
                   p);
    std::string lastCode;
    int lastAccount = -1;
    while (st->Step()) {
      TEntry e;
      e.id = st->Column(0).AsInteger();
      const std::string date = st->Column(1).AsString();
      // Copies at most eight bytes; a shorter date leaves zeros behind it, which strnlen relies
      // on.
      std::memcpy(e.date, date.data(), std::min(date.size(), sizeof e.date));
      e.dayNo = static_cast<int16_t>(st->Column(2).AsInteger());
      e.itemNo = static_cast<int16_t>(st->Column(3).AsInteger());
      e.monNo = static_cast<int16_t>(st->Column(4).AsInteger());
      const db::Value& code = st->Column(5);
      // Neighbouring entries on the same account reuse the last lookup. An unknown code is looked
      // up each time, so each such entry gets its own text for the message.
      if (!code.IsText() || code.Text() != lastCode || lastAccount < 0) {
        lastCode = code.AsString();
        lastAccount = chart.Find(lastCode);
      }
      e.account = lastAccount;
      if (e.account < 0) {
        e.ext = static_cast<int>(texts.size());
        texts.push_back(lastCode);
      }
      e.amount = st->Column(6).AsFloat();
      const std::string drCr = st->Column(7).AsString();
      e.drCr = (drCr == "借" || drCr == "D") ? 0 : drCr == "貸" ? 1 : 2;
      if (e.drCr == 2 && e.account >= 0) {
        e.ext = static_cast<int>(texts.size());
        texts.push_back(drCr);
      }
      e.oldBalance = st->Column(8).AsFloat();
      const std::string mark = st->Column(9).AsString();
      // Anything but a single byte becomes 0, which equals neither '+' nor '-', so such an entry
      // is rewritten later.
      e.oldMark = mark.size() == 1 ? mark[0] : 0;
      entries.push_back(e);
    }
    st->Reset();
  }

  // Step 10.2 before anything is deleted: a gap of more than ten years asks first.
  if (!entries.empty()) {
    // Starts with the first entry's own year, so the first comparison is 0 and entries[k - 1] is
    // not reached for k = 0. From 2010 to 2021 asks, from 2010 to 2020 does not.
    int prevYear = StrToIntDef(std::string_view(entries.front().date, 4), 0);
    for (size_t k = 0; k < entries.size(); ++k) {
      const int year = StrToIntDef(std::string_view(entries[k].date, 4), 0);
      if (year - prevYear > 10 &&
          !hooks.confirm(KeyText(entries[k]) + "與上一筆分錄 之日期[" + entries[k - 1].Date() + "]差 > 10 年，要繼續嗎 ?"))
        return res;
      prevYear = year;
    }
  }

  // The entry loop and the month ends, in memory.
  const int ti = chart.Find(thisIo);
  std::vector<TMonthRow> monthRows;
  // These three run parallel to the entries. An entry on an unknown account keeps changed at 0, so
  // its stored balance and mark are left alone.
  std::vector<uint8_t> changed(entries.size(), 0);
  std::vector<char> marks(entries.size());
  std::vector<double> running(entries.size());
  TYearSumIoCache yearSum(data, in.coNo);
  const std::string capHead = "[" + in.coNo + in.tp + "] ";
  if (!entries.empty()) {
    std::string cur = fromStart ? std::string(entries.front().Ym()) : start;
    size_t i = 0;
    for (;;) {
      double profit = 0;
      bool any = false;
      // Consumes the entries up to the current month and leaves later ones for the next rounds. A
      // month without entries still passes through the month end below and gets its rows.
      while (i < entries.size() && entries[i].Ym() <= cur) {
        TEntry& e = entries[i];
        if (hooks.Caption && (i % 64 == 0 || i + 1 == entries.size()))
          hooks.caption(capHead + KeyText(e) + "    [" + in.coName + "]");
        any = true;
        const int a = e.account;
        if (a < 0) {
          hooks.msg(LineKey(e, in.zhuHu) + " 科目:[" + texts[e.ext] + "] 在 科目表內查不到");
          problems = true;
          ++i;
          continue;
        }
        // An entry on the account's own side raises the balance, any other lowers it. For a 借
        // account at 100, 借 30 gives 130 and then 貸 50 gives 80. An odd side text is compared as
        // it stands.
        const bool onSide = acc[a].side == (e.drCr == 0 ? "借" : e.drCr == 1 ? "貸" : texts[e.ext]);
        const int sign = onSide ? 1 : -1;
        calc[a] += e.amount * sign;
        // bal stays at the month's start until the month end, so the running balance is always
        // that plus the movement so far.
        running[i] = bal[a] + calc[a];
        marks[i] = sign > 0 ? '+' : '-';
        changed[i] = running[i] != e.oldBalance || e.oldMark != marks[i];
        // Credits on accounts of kind "0" add to the month's profit and other sides subtract: 貸
        // 500 and 借 300 leave 200.
        if (acc[a].kind == "0") profit += e.drCr == 1 ? e.amount : -e.amount;
        // Only reported: the entry has already been counted, but the roll-up later overwrites a
        // parent's own amount with its children's sum.
        if (acc[a].hasChildren || acc[a].input != "1") {
          hooks.msg(LineKey(e, in.zhuHu) + " 科目:[" + acc[a].code + "] 是母科目，不可輸入。");
          problems = true;
        }
        ++res.entries;
        ++i;
      }
      const bool end = i >= entries.size();
      if (end) hooks.msg(KeyText(entries.back()) + " [結帳完成]");
      if (hooks.MonthEnd) hooks.MonthEnd();
      // Step 11.
      if (any) {
        // What was entered directly on the profit account is set aside, so that the computed
        // profit can take its place in the movement and rise into the totals. The balance then
        // gets both parts, and the second roll-up rebuilds the parents' balances from it.
        calc2[ti] = calc[ti];
        calc[ti] = profit;
        chart.RollUpSigned(calc);
        for (size_t k = 0; k < n; ++k) bal[k] += calc[k] + calc2[k];
        chart.RollUpSigned(bal);
      }
      // The last month of the run is not carried over, as no later month needs it. A later closing
      // that starts in the new fiscal year steps back one month and does it then.
      const bool yearEnd = IsAcYearLastMonth(in.fiscal, MonthOf(cur)) && !end;
      for (size_t k = 0; k < n; ++k) {
        // Recorded before the resets, so a year's last row shows the balances before the profit is
        // moved.
        monthRows.push_back({cur, static_cast<int>(k), bal[k], calc[k]});
        calc[k] = 0;
        if (yearEnd && acc[k].kind == "0") bal[k] = 0;
      }
      ++res.months;
      if (yearEnd) {
        std::string ys = in.oldSumIo ? sumIo : yearSum.Find(cur.substr(0, 4), hooks);
        if (ys.empty()) ys = sumIo;
        const int ts = chart.Find(thisIoSum), y = chart.Find(ys);
        // Moves the year's profit: 1200 on the profit account and 5000 on the accumulated one
        // become 0 and 6200.
        if (ts >= 0 && bal[ts] != 0 && y >= 0) {
          bal[y] += bal[ts];
          bal[ts] = 0;
          // The group's sub-accounts must be cleared as well, or the next roll-up would sum them
          // and bring the old profit back. Sorted codes put them directly after the group, so the
          // scan stops at the first code without its prefix.
          if (thisIoSum != thisIo)
            for (size_t k = ts + 1; k < n && acc[k].code.compare(0, thisIoSum.size(), thisIoSum) == 0; ++k)
              if (acc[k].code.size() > thisIoSum.size()) bal[k] = 0;
        }
      }
      if (end) break;
      cur = NextYearMonth(cur);
    }
  }

  // One write: the month rows from the start, the entries that changed, the chart.
  std::string failure;
  try {
    data.StartTransaction();
    try {
      // Rows from the start on are removed first, because each of those months is inserted anew;
      // earlier months stay unless the run began at the beginning.
      if (fromStart)
        data.ExecDirect("DELETE FROM Rmny WHERE CoNo = ?1 AND Tp = ?2", {db::Value(in.coNo), db::Value(in.tp)});
      else
        data.ExecDirect("DELETE FROM Rmny WHERE CoNo = ?1 AND Tp = ?2 AND " + Q("年月") + " >= ?3",
                        {db::Value(in.coNo), db::Value(in.tp), db::Value(start)});
      const std::string rowid = data.Conn().RowIdColumn();
      db::Statement& up = data.Conn().Cached("UPDATE AcChkr SET " + Q("餘額") + " = ?1, " + Q("增減") + " = ?2 WHERE " +
                                             rowid + " = ?3");
      for (size_t k = 0; k < entries.size(); ++k) {
        // Writing only entries whose balance or mark differs keeps a repeated closing of a large
        // journal small.
        if (!changed[k]) continue;
        up.Bind(1, db::Value(running[k]));
        up.Bind(2, db::Value(std::string(1, marks[k])));
        up.Bind(3, db::Value(entries[k].id));
        while (up.Step()) {
        }
        // The statement is reused for the next entry, so it has to be reset before new values are
        // bound.
        up.Reset();
      }
      db::Statement& ins = data.Conn().Cached(
          "INSERT INTO Rmny (CoNo, Tp, " + Q("科目") + ", " + Q("年月") + ", " + Q("餘額") + ", " + Q("月結額") + ", " +
          Q("科目名稱") + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      for (const TMonthRow& r : monthRows) {
        ins.Bind(1, db::Value(in.coNo));
        ins.Bind(2, db::Value(in.tp));
        ins.Bind(3, db::Value(acc[r.account].code));
        ins.Bind(4, db::Value(r.ym));
        ins.Bind(5, db::Value(r.balance));
        ins.Bind(6, db::Value(r.movement));
        ins.Bind(7, db::Value(acc[r.account].name));
        while (ins.Step()) {
        }
        ins.Reset();
      }
      // An account with children is also marked as closed to input ('0'); others keep their
      // setting.
      db::Statement& ano = data.Conn().Cached("UPDATE Ano SET " + Q("餘額") + " = ?1, " + Q("計算金額") + " = ?2, " +
                                              Q("計算金額2") + " = ?3, " + Q("可輸入") +
                                              " = CASE WHEN ?4 = 1 THEN '0' ELSE " + Q("可輸入") +
                                              " END WHERE CoNo = ?5 AND Tp = ?6 AND " + Q("科目") + " = ?7");
      for (size_t k = 0; k < n; ++k) {
        ano.Bind(1, db::Value(bal[k]));
        ano.Bind(2, db::Value(calc[k]));
        ano.Bind(3, db::Value(calc2[k]));
        ano.Bind(4, db::Value(acc[k].hasChildren ? 1 : 0));
        ano.Bind(5, db::Value(in.coNo));
        ano.Bind(6, db::Value(in.tp));
        ano.Bind(7, db::Value(acc[k].code));
        while (ano.Step()) {
        }
        ano.Reset();
      }
      data.Touch();
      data.Commit();
      res.wrote = true;
    } catch (...) {
      // Undoes the deletes together with the partial inserts, so the former balances remain. The
      // error goes on to the outer handler, which keeps its text until the boxes can be shown.
      if (data.InTransaction()) data.Rollback();
      throw;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  for (const auto& b : boxes) hooks.box(b);
  if (!failure.empty()) {
    hooks.msg("餘額表新增失敗/" + failure);
    hooks.box(failure);
    return res;
  }
  res.ran = true;
  res.problems = problems;
  if (problems) hooks.box("請查看[維護][訊息]頁");
  hooks.caption(capHead + "完成    [" + in.coName + "]");
  return res;
}

// Rebuilds the rows of company "0", type "A", as sums over the other companies: 100 and 250 for
// one account and month give 350. The name comes from the lowest company number having that row.
// Deleting the old sums in the same transaction lets it run repeatedly without doubling, and a
// failure restores them.
bool SumMergedRmny(db::Database& data, const TClosingHooks& hooks) {
  TClosingLocks locks(data);
  if (!locks.Take("Rmny", "餘額檔", hooks)) return false;
  try {
    data.StartTransaction();
    try {
      data.ExecDirect("DELETE FROM Rmny WHERE CoNo = '0' AND Tp = 'A'");
      data.ExecDirect("INSERT INTO Rmny (CoNo, Tp, " + Q("科目") + ", " + Q("年月") + ", " + Q("科目名稱") + ", " + Q("餘額") +
                      ", " + Q("月結額") + ") SELECT '0', 'A', r." + Q("科目") + ", r." + Q("年月") +
                      ", (SELECT s." + Q("科目名稱") + " FROM Rmny s WHERE s.Tp = 'A' AND s.CoNo <> '0' AND s." + Q("科目") +
                      " = r." + Q("科目") + " AND s." + Q("年月") + " = r." + Q("年月") + " ORDER BY s.CoNo LIMIT 1), SUM(r." +
                      Q("餘額") + "), SUM(r." + Q("月結額") + ") FROM Rmny r WHERE r.Tp = 'A' AND r.CoNo <> '0' GROUP BY r." +
                      Q("科目") + ", r." + Q("年月"));
      data.Touch();
      data.Commit();
    } catch (...) {
      if (data.InTransaction()) data.Rollback();
      throw;
    }
  } catch (const std::exception& e) {
    hooks.box(std::string("Rmny 存檔失敗 [") + e.what() + "]");
    return false;
  }
  return true;
}

// Clears the pair's rows in both Rmny and DepRmny; the balances kept in the chart and in the
// journal entries are not touched.
void EmptyRmny(db::Database& data, const std::string& coNo, const std::string& tp) {
  db::Query q(data);
  q.SetSQL("DELETE FROM Rmny WHERE CoNo = :c AND Tp = :t");
  q.ParamByName("c").SetAsString(coNo);
  q.ParamByName("t").SetAsString(tp);
  q.ExecSQL();
  q.SetSQL("DELETE FROM DepRmny WHERE CoNo = :c AND Tp = :t");
  q.ParamByName("c").SetAsString(coNo);
  q.ParamByName("t").SetAsString(tp);
  q.ExecSQL();
}
