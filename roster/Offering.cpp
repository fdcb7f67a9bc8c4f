/*
 * Turns a pasted tab-separated block into one voucher, in the ledger or at the cashier. Both
 * imports take the same path: post a header row, cut the block into rows of ten cells, find each
 * row's donor with a roster query, then append one detail row per positive amount. The header must
 * be posted first, and its refusal ends the import before the block is even parsed. A refused
 * detail row is cancelled and the loop goes on, so the returned count can be lower than the number
 * of amounts.
 */
#include "roster/Offering.h"

#include <charconv>
#include <cmath>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"

namespace roster {

std::optional<long long> PastedNumber(const std::string& text) {
  const std::string t = Trim(text);
  // Any 18-digit number fits a long long, so the sum below cannot overflow and needs no check of
  // its own.
  if (t.empty() || t.size() > 18) return std::nullopt;
  long long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros vanish here: "0042" becomes 42, and PastedCode puts them back up to the wanted
    // width.
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string PastedCode(const std::string& lead, long long n, int len) {
  std::string digits = std::to_string(n);
  // The width covers the digits without the lead: lead "A", n 42 and len 4 give "A0042". A longer
  // number is never cut, so 12345 stays whole, and len 0 means no filling.
  if (len > 0 && static_cast<int>(digits.size()) < len) digits.insert(0, static_cast<size_t>(len) - digits.size(), '0');
  return lead + digits;
}

int CodeLength(const std::string& text) {
  const int n = StrToIntDef(Trim(text), 4);
  // Lengths outside 0 to 20 also fall back to 4, which bounds the zeros PastedCode may insert; a
  // typed 0 is kept and turns the filling off.
  return n < 0 || n > 20 ? 4 : n;
}

namespace offering {

namespace {

using Row = std::vector<std::string>;

constexpr int kFields = 10;  // the donor, eight amounts, one more that is ignored

struct Amount {
  int column;  // 1 to 8
  double value;
  std::string text;
};

// The positive amounts of a line; the cells that are no number are logged.
std::vector<Amount> AmountsOf(const Row& row, const TLog& log) {
  std::vector<Amount> out;
  for (int j = 1; j <= 8 && j < static_cast<int>(row.size()); ++j) {
    const auto v = ReadAmount(row[static_cast<size_t>(j)]);
    if (!v) {
      log("金額錯誤：" + row[0] + " j=" + std::to_string(j) + " [" + row[static_cast<size_t>(j)] + "]");
      continue;
    }
    // Empty cells end here, since ReadAmount gives 0 for them; negative amounts are dropped the
    // same way, without a log line.
    if (*v <= 0) continue;
    std::string text = Trim(row[static_cast<size_t>(j)]);
    // The text serves the log line only; the posted figure is the parsed value. "1,200" is logged
    // as 1200.
    std::erase(text, ',');
    out.push_back({j, *v, text});
  }
  return out;
}

// The roster row of the pair whose field equals value: code, name, Id and group.
std::optional<TDonor> RosterRow(TsQuery& q, const char* field, const std::string& value) {
  std::optional<TDonor> d;
  if (Trim(value).empty()) return d;  // a blank cell names no donor, whatever rows are blank
  // The field name becomes part of the SQL text, so callers must pass a fixed column name; pasted
  // text goes in as a parameter. When several rows share a name, the order by FlowNo decides which
  // one is taken.
  if (q.OpenSql(std::string(" select FlowNo, FlowName, Id, Groups from Flow where CoNo = :CoNo and Tp = :Tp and ") +
                    field + " = :Value order by FlowNo ",
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(value)}))
    d = TDonor{q.Fields(2).AsString(), q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(3).AsString()};
  // Closed whether or not a row was found, as the same query object serves the next look-up; d
  // already holds its own strings.
  q.CloseIfOpen();
  return d;
}

void Set(db::DataSet& ds, const char* field, const std::string& value) { ds.FieldByName(field).SetAsString(value); }

// Appends and posts one row of t, filled by fill; false (logged unless the rules have said
// why) when it was refused.
bool AppendRow(TsTable& t, const std::function<void(db::DataSet&)>& fill, const TLog& log) {
  try {
    t.Append();
    fill(t);
    t.Post();
    return true;
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    log(e.what());
  }
  // A failure in fill or Post can leave the new row pending. Cancelling it returns the table to
  // browsing, so the next Append does not meet a half-filled row.
  if (t.State() != db::DataSetState::Browse) t.Cancel();
  return false;
}

}  // namespace

const TColumns& DefaultColumns() {
  // The position is the sheet column less one, so the order must match the sheet. The last two
  // kinds share account 4104 and differ only in name.
  static const TColumns columns{{{"4111", "十一奉獻"},
                                 {"4121", "感恩奉獻"},
                                 {"4131", "建堂奉獻"},
                                 {"4141", "宣教奉獻"},
                                 {"4151", "慈善奉獻"},
                                 {"4161", "其他奉獻"},
                                 {"4104", "團體指定奉獻"},
                                 {"4104", "恩典相遇奉獻"}}};
  return columns;
}

std::optional<double> ReadAmount(const std::string& cell) {
  std::string t = cell;
  std::erase(t, ',');
  t = Trim(t);
  if (t.empty()) return 0.0;
  // NaN as the default tells an unreadable cell from a real 0, which a default of 0 would hide.
  const double v = SafeStrToFloat(t, std::nan(""));
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::vector<Row> ParseBlock(const std::string& block) {
  std::vector<Row> rows;
  for (size_t at = 0; at < block.size();) {
    size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    at = end + 1;
    // Spreadsheet text often ends its lines with CR LF; a CR left behind would stick to the last
    // cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Row cells;
    const int n = SplitFields(line, "\t", cells, kFields - 1);
    if (n <= 0) continue;
    // Short lines are padded with empty cells, so the importers can read the donor and all eight
    // amounts without checking the length.
    cells.resize(kFields);
    bool any = false;
    for (const std::string& c : cells) any = any || !Trim(c).empty();
    if (any) rows.push_back(std::move(cells));
  }
  return rows;
}

// An empty first cell acts differently by mode: the Id and name modes return a donor with blank
// fields, so its amounts are still booked, while the number modes return nullopt and the row is
// skipped.
std::optional<TDonor> FindDonor(TsQuery& q, const std::string& cell, const TOptions& o, const TLog& log) {
  const std::string first = Trim(cell);
  auto byNumber = [&](const std::string& lead) -> std::optional<TDonor> {
    const auto n = PastedNumber(first);
    if (!n) {
      log("編號錯誤：" + first);
      return std::nullopt;
    }
    const std::string code = PastedCode(lead, *n, o.codeLen);
    if (auto d = RosterRow(q, "FlowNo", code)) return d;
    log("流量編號 " + code + " 不存在");
    return TDonor{"", code, "", ""};
  };
  auto byName = [&]() -> std::optional<TDonor> {
    if (auto d = RosterRow(q, "FlowName", first)) return d;
    log("流量名稱 " + first + " 不存在");
    return TDonor{"", "", first, ""};
  };
  switch (o.first) {
    case TFirst::Id: {
      if (auto d = RosterRow(q, "Id", first)) {
        // The pasted Id replaces the stored one, so a found donor and a missing one carry it in
        // the same form.
        d->id = first;
        return d;
      }
      log("身分證 " + first + " 不存在");
      return TDonor{first, "", "", ""};
    }
    case TFirst::FlowNo: return byNumber("");
    case TFirst::FlowName: return byName();
    case TFirst::Cashier:
      // The first character alone decides: "12A" goes to byNumber, is logged as a bad number and
      // is not tried as a name.
      if (!first.empty() && first[0] >= '0' && first[0] <= '9') return byNumber(o.lead);
      return byName();
  }
  return std::nullopt;
}

std::string CashAccountName(TsQuery& q, const std::string& acNo) {
  std::string name = "庫存現金";
  // A row whose name is blank counts as no name, so the default stays.
  if (q.OpenSql(" select 科目名稱 from Ano where CoNo = :CoNo and Tp = :Tp and 科目 = :AcNo ",
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)}) &&
      !Trim(q.Fields(0).AsString()).empty())
    name = q.Fields(0).AsString();
  q.CloseIfOpen();
  return name;
}

int ImportLedger(TAcDm& ac, TsQuery& q, const std::string& block, const TOptions& o, const TLog& log) {
  TsTable& header = ac.Ac_;
  TsTable& entries = ac.AcChkr_;
  if (!header.Active()) header.Open();
  // The new header stays current whatever day the voucher page shows: its entries follow it.
  header.SetFiltered(false);
  ac.RangeOnPair(header);
  // 0 and -1 differ: an empty block still leaves a posted header and returns 0.
  if (!AppendRow(header, [](db::DataSet& h) { Set(h, "摘要", "主日各項奉獻收入"); }, log)) return -1;
  if (!entries.Active()) entries.Open();
  int written = 0;
  for (const Row& row : ParseBlock(block)) {
    const auto donor = FindDonor(q, row[0], o, log);
    if (!donor) continue;
    // With the default columns, a row with 100 in column 1 and 50 in column 3 gives two entries,
    // on 4111 and 4131, and adds 2 to the count.
    for (const Amount& a : AmountsOf(row, log)) {
      const TColumn& c = o.columns[static_cast<size_t>(a.column - 1)];
      log("[" + donor->id + "]" + donor->code + " " + donor->name + ": j=" + std::to_string(a.column) +
          " Mny=" + a.text + " AcNo=" + c.acNo);
      const bool ok = AppendRow(
          entries,
          [&](db::DataSet& e) {
            Set(e, "科目", c.acNo);
            Set(e, "科目名稱", c.acName);
            e.FieldByName("金額").SetAsFloat(a.value);
            Set(e, "摘要", c.acName + "(" + donor->id + ")");
            Set(e, "增減", "+");
            Set(e, "借貸", "貸");
            Set(e, "FlowNo", donor->code);
            Set(e, "FlowName", donor->name);
            Set(e, "Groups", donor->groups);
          },
          log);
      if (ok) ++written;
    }
  }
  return written;
}

int ImportCashier(TDm& dm, TsQuery& q, const std::string& block, const TOptions& o, const std::string& cashAcNo,
                  const std::string& cashAcName, const TLog& log) {
  TsTable& header = dm.Io_;
  TsTable& lines = dm.IoChkr_;
  if (!header.Active()) header.Open();
  if (!AppendRow(header, [](db::DataSet& h) { Set(h, "摘要", "主日各項奉獻收入"); }, log)) return -1;
  if (!lines.Active()) lines.Open();
  int written = 0;
  for (const Row& row : ParseBlock(block)) {
    const auto donor = FindDonor(q, row[0], o, log);
    if (!donor) continue;
    for (const Amount& a : AmountsOf(row, log)) {
      const TColumn& c = o.columns[static_cast<size_t>(a.column - 1)];
      log(donor->code + donor->name + ": j=" + std::to_string(a.column) + " Mny=" + a.text + " AcNo=" + c.acNo);
      const bool ok = AppendRow(
          lines,
          [&](db::DataSet& l) {
            // The account field is the same on every line; only AcNoV, AcNameV and the summary
            // text tell the offering kinds apart.
            Set(l, "科目", cashAcNo);
            Set(l, "科目名稱", cashAcName);
            Set(l, "金額別", "現收");
            l.FieldByName("金額").SetAsFloat(a.value);
            Set(l, "摘要", c.acName + "(" + donor->code + donor->name + ")");
            Set(l, "增減", "+");
            Set(l, "借貸", "貸");
            Set(l, "FlowNo", donor->code);
            Set(l, "FlowName", donor->name);
            Set(l, "AcNoV", c.acNo);
            Set(l, "AcNameV", c.acName);
          },
          log);
      if (ok) ++written;
    }
  }
  return written;
}

}  // namespace offering
}  // namespace roster
