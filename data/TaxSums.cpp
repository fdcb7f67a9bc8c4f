/*
 * Turns tax rows into totals in two steps: a table is first read into plain row records, then pure
 * functions add those records up. The 403 summary sorts rows into cells by format, tax kind and
 * deduction code, in whatever order they come, and nets tax-inclusive amounts once per cell. The
 * two memo statistics instead close a group whenever the volume or format changes, so their rows
 * must arrive sorted by that key. They add amounts as stored, without netting.
 */
#include "data/TaxSums.h"

#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"

namespace {

bool Void(const TTaxSumRow& r) { return r.TaxTp == "D"; }
bool SalesFormat(const std::string& fmt) { return fmt.size() == 2 && fmt[0] == '3' && fmt[1] >= '1' && fmt[1] <= '8'; }

// Amount and tax of one cell: what is added as it is, and the tax-inclusive amounts to net.
struct Cell {
  // gross stays apart until Net, because rounding is done once on the cell's sum and not row by
  // row.
  double mny = 0, tax = 0, gross = 0;
  void Add(const TTaxSumRow& r) {
    // The row's own tax is ignored here, since Net works it out from the gross sum.
    if (TDm::TaxInclusiveFormat(r.Fmt) && r.TaxTp == "1") {
      gross += r.Mny;
    } else {
      mny += r.Mny;
      tax += r.Tax;
    }
  }
  // The netted inclusive amounts added in.
  std::array<double, 2> Net() const {
    // Three inclusive rows of 10 give 30 / 1.05 = 28.57, so 29, and a tax of 1.45, so 1. Netting
    // each row first would give 10 three times, or 30.
    const double net = RoundDecimals(gross / 1.05, 0);
    return {mny + net, tax + RoundDecimals(net * 0.05, 0)};
  }
};

}  // namespace

TTaxSumRow TaxSumRowOf(const db::DataSet& row) {
  TTaxSumRow r;
  // Ym is kept untrimmed, unlike the codes below, which are compared with exact texts.
  r.Ym = row.FieldByName("Ym").AsString();
  r.Fmt = Trim(row.FieldByName("Fmt").AsString());
  r.TaxTp = Trim(row.FieldByName("TaxTp").AsString());
  r.SubTpNo = Trim(row.FieldByName("SubTpNo").AsString());
  r.VolNo = row.FieldByName("VolNo").AsInteger();
  r.Mny = SafeStrToFloat(row.FieldByName("Mny").AsString(), 0);
  r.Tax = SafeStrToFloat(row.FieldByName("Tax").AsString(), 0);
  return r;
}

std::vector<TTaxSumRow> TaxSumRows(db::DataSet& ds) {
  std::vector<TTaxSumRow> rows;
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(TaxSumRowOf(ds));
  // The cursor goes back to the first row before the controls are enabled again, so they don't
  // show the end of the table.
  ds.First();
  ds.EnableControls();
  return rows;
}

TTax403Sums Tax403Sums(const std::vector<TTaxSumRow>& rows) {
  using S = TTax403Sums;
  // Sales taxable cells per row (amount and tax), zero-rated and exempt amounts per row.
  std::array<Cell, S::kSaleRows> taxable{};
  // Index 0 holds zero-rated and index 1 exempt amounts; they become columns 2 and 3 of the sales
  // rows.
  std::array<std::array<double, 2>, S::kSaleRows> other{};
  std::array<std::array<Cell, 2>, S::kBuyRows> buy{};
  for (const TTaxSumRow& r : rows) {
    if (Void(r)) continue;
    const std::string& f = r.Fmt;
    int sale = -1;
    if (f == "31") sale = S::kSale31;
    else if (f == "35") sale = S::kSale35;
    else if (f == "32") sale = S::kSale32;
    else if (f == "36") sale = S::kSale36;
    else if (f == "33" || f == "34") sale = S::kSaleReturns;
    if (sale >= 0) {
      if (r.TaxTp == "1") taxable[sale].Add(r);
      else if (r.TaxTp == "2") other[sale][0] += r.Mny;
      else if (r.TaxTp == "3") other[sale][1] += r.Mny;
      // A sales row ends here even when its tax kind matched no column, so it can't reach the
      // purchase cells.
      continue;
    }
    int bought = -1;
    if (f == "21" || f == "26") bought = S::kBuy21;
    else if (f == "25") bought = S::kBuy25;
    else if (f == "22" || f == "27") bought = S::kBuy22;
    else if (f == "28") bought = S::kBuyCustoms;
    else if (f == "23" || f == "24") bought = S::kBuyReturns;
    if (bought < 0) continue;
    // Codes 0 and 1 share the goods and expenses line, 2 goes to fixed assets, and another code
    // leaves the purchase out of the summary.
    const int line = r.SubTpNo == "0" || r.SubTpNo == "1" ? 0 : r.SubTpNo == "2" ? 1 : -1;
    if (line >= 0) buy[bought][line].Add(r);
  }
  S s;
  // The loop stops before the total row, which must stay last in the enum.
  for (int i = 0; i < S::kSaleTotal; ++i) {
    const auto net = taxable[i].Net();
    s.Sales[i] = {net[0], net[1], other[i][0], other[i][1]};
  }
  for (int i = 0; i < S::kBuyTotal; ++i)
    for (int l = 0; l < 2; ++l) {
      const auto net = buy[i][l].Net();
      s.Purchases[i][l] = {net[0], net[1]};
    }
  for (int c = 0; c < 4; ++c) {
    // Returns are held as positive amounts and subtracted here: 1000 and 200 in sales with 100
    // returned give 1100. The inner loop relies on the four sales rows being consecutive in the
    // enum.
    double t = -s.Sales[S::kSaleReturns][c];
    for (int i = S::kSale31; i <= S::kSale36; ++i) t += s.Sales[i][c];
    s.Sales[S::kSaleTotal][c] = t;
  }
  for (int l = 0; l < 2; ++l)
    for (int c = 0; c < 2; ++c) {
      // Purchases follow the same pattern, per line and for amount and tax separately.
      double t = -s.Purchases[S::kBuyReturns][l][c];
      for (int i = S::kBuy21; i <= S::kBuyCustoms; ++i) t += s.Purchases[i][l][c];
      s.Purchases[S::kBuyTotal][l][c] = t;
    }
  return s;
}

std::vector<std::string> TaxVolumeLines(const std::string& month, const std::vector<TTaxSumRow>& rows) {
  std::vector<std::string> out{""};
  if (rows.empty()) return out;
  int volume = rows.front().VolNo;
  double t[6] = {};
  // Writes the line of the volume just ended and clears the six sums for the next one.
  auto close = [&] {
    out.push_back(Format("[%s][第 %2.2d 冊][進貨及費用=%12.0n 稅=%10.0n][資產=%12.0n 稅=%10.0n][銷項=%12.0n 稅=%10.0n]",
                         month, volume, t[0], t[1], t[2], t[3], t[4], t[5]));
    for (double& v : t) v = 0;
  };
  for (const TTaxSumRow& r : rows) {
    if (Void(r)) continue;
    // The volume change is tested before the deduction code, so a volume whose rows add nothing
    // below still gets its line.
    if (r.VolNo != volume) {
      close();
      volume = r.VolNo;
    }
    // Purchases by their deduction code; sales rows under 銷項; non-deductible purchases nowhere.
    const int pair = r.SubTpNo == "0" || r.SubTpNo == "1" ? 0 : r.SubTpNo == "2" ? 1 : SalesFormat(r.Fmt) ? 2 : -1;
    if (pair < 0) continue;
    t[2 * pair] += r.Mny;
    t[2 * pair + 1] += r.Tax;
  }
  // The last volume has no following change to close it.
  close();
  return out;
}

std::vector<std::string> TaxFormatLines(const std::string& start, const std::string& end,
                                        const std::vector<TTaxSumRow>& rows) {
  std::vector<std::string> out{""};
  double all[2] = {};
  if (!rows.empty()) {
    std::string fmt = rows.front().Fmt;
    double total[2] = {}, split[3][2] = {};
    auto close = [&] {
      out.push_back(Format("[%s][金額=%12.0n  稅=%10.0n]", fmt, total[0], total[1]));
      // Purchase formats, those starting with 2, get three more lines that split the total by
      // deduction code.
      if (fmt.starts_with("2")) {
        const char* names[3] = {"進貨", "費用", "資產"};
        for (int i = 0; i < 3; ++i)
          out.push_back(Format(std::string("-----") + names[i] + "=%12.0n  稅=%10.0n", split[i][0], split[i][1]));
      }
      out.emplace_back();
      total[0] = total[1] = 0;
      for (auto& s : split) s[0] = s[1] = 0;
    };
    for (const TTaxSumRow& r : rows) {
      // Both end months are included.
      if (Void(r) || r.Ym < start || r.Ym > end) continue;
      if (r.Fmt != fmt) {
        close();
        fmt = r.Fmt;
      }
      total[0] += r.Mny;
      total[1] += r.Tax;
      all[0] += r.Mny;
      all[1] += r.Tax;
      // Here codes 0 and 1 stay apart, unlike in the volume lines. A row with another code counts
      // in the format's total but in no split line, so the three can add up to less than the
      // total.
      const int code = r.SubTpNo == "0" ? 0 : r.SubTpNo == "1" ? 1 : r.SubTpNo == "2" ? 2 : -1;
      if (code >= 0) {
        split[code][0] += r.Mny;
        split[code][1] += r.Tax;
      }
    }
    close();
  }
  // The grand total is written even when there are no rows, with zeros.
  out.push_back(Format("[總][金額=%12.0n  稅=%10.0n]", all[0], all[1]));
  return out;
}
