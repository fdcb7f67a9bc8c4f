// Business-tax rows (Tax_), the invoices of cashier lines (Inv_, IoInv_) and the filing form
// of a tax row: the fixed 81-character record of the media-filing file.
//
// A row is numbered within its filing month and rewritten into its filing form when it is
// first posted with the rules on; the filing-file writer rebuilds every row of the month
// with fresh serials just before writing it (BuildTaxMediaRecord, then TaxMediaLine). Every
// field of the form has exactly its width: a value that cannot be written in it (a negative
// amount, one with more digits than the field) is refused, naming the row, rather than
// shifting the fields after it.
#include <algorithm>
#include <charconv>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"

namespace {

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }

// The first n characters of a UTF-8 text, starting at character `from` (0-based).
std::string Chars(const std::string& s, size_t from, size_t n) {
  size_t pos = 0, i = 0, begin = std::string::npos;
  while (pos < s.size() && i < from + n) {
    if (i == from) begin = pos;
    codec::NextCodePoint(s, pos);
    ++i;
  }
  if (begin == std::string::npos) return {};
  return s.substr(begin, pos - begin);
}

// The whole trimmed text read as a decimal integer (an optional sign, then digits); any
// other text counts as 0.
int64_t IntOrZero(const std::string& text) {
  const std::string t = Trim(text);
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  return (ec == std::errc() && p == e && b != e) ? v : 0;
}

// v with at least width digits, zero-filled; a negative value keeps its sign in front.
std::string Digits(int64_t v, int width) {
  std::string d = v < 0 ? std::to_string(-(v + 1) + 1ULL) : std::to_string(v);
  if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), '0');
  return v < 0 ? "-" + d : d;
}

std::optional<std::string> RocYm(const std::string& ym) {
  std::string t = ym;
  int year = 0, month = 0;
  if (Trim(t).empty() || !CheckYearMonthEx(t, false, year, month)) return std::nullopt;
  const int roc = year - 1911;
  if (roc < 1 || roc > 999) return std::nullopt;
  return Format("%3.3d%2.2d", roc, month);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Record layout: field and width, in record order.
struct MediaField {
  const char* name;
  int width;
};
const MediaField kMediaFields[] = {
    {"Fmt", 2},        {"TaxAdrsNo", 9}, {"FlowNo", 7},  {"DataYm", 5}, {"BuyerUniNo", 8}, {"SalerUniNo", 8},
    {"InvNoHead", 2},  {"InvNoBody", 8}, {"Mny", 12},    {"TaxTp", 1},  {"Tax", 10},       {"SubTpNo", 1},
    {"Space", 5},      {"Sp", 1},        {"Rem", 1},     {"WineRem", 1},
};

// The row as a message names it: filing month, number (once it has one) and invoice.
std::string TaxRowName(const db::DataSet& t) {
  std::string name = "媒體申報 [" + Str(t, "Ym") + "]";
  if (t.FieldByName("Sno").AsInteger() != 0) name += " 序號 [" + Str(t, "Sno") + "]";
  return name + " 發票 [" + Str(t, "InvNoHead") + Str(t, "InvNoBody") + "] ";
}

// The text read as a whole number for a field of width digits; a negative value or one with
// more digits is refused, naming the row.
int64_t AmountOrRefuse(TDmTable& t, const std::string& text, const char* caption, int width) {
  const int64_t v = IntOrZero(text);
  if (v < 0 || Digits(v, width).size() > static_cast<size_t>(width))
    t.Refuse(TaxRowName(t) + caption + " [" + Trim(text) + "] 不能為負數或超過 " + std::to_string(width) + " 位");
  return v;
}

}  // namespace

bool TDm::TaxInclusiveFormat(const std::string& fmt) {
  return fmt == "22" || fmt == "24" || fmt == "27" || fmt == "32" || fmt == "34";
}

std::optional<std::string> TDm::TaxRocYm(const std::string& ym) { return RocYm(ym); }

// ---------------------------------------------------------------------------------------
// Installing the rules
// ---------------------------------------------------------------------------------------

void TDm::CreateTaxRules() {
  auto on = [this](void (TDm::*h)(db::DataSet&)) { return [this, h](db::DataSet& ds) { (this->*h)(ds); }; };
  auto text = [this](db::DataSet& ds, const std::string& field, void (TDm::*h)(db::Field&, const std::string&)) {
    if (db::Field* f = ds.FindField(field))
      f->OnSetText = [this, h](db::Field& fld, const std::string& t) { (this->*h)(fld, t); };
  };
  // Bound once: the tax page's year-month repair detaches it while it rewrites rows.
  Tax_.BeforePost = on(&TDm::Tax_BeforePost);

  AreaRules.Tax = [this, on, text](db::DataSet& ds) {
    text(ds, "Fmt", &TDm::Tax_FmtSetText);
    ds.OnNewRecord = on(&TDm::Tax_NewRecord);
  };
  AreaRules.Inv = [this, on, text](db::DataSet& ds) {
    text(ds, "Fmt", &TDm::Inv_FmtSetText);
    text(ds, "TaxTp", &TDm::Inv_TaxTpSetText);
    text(ds, "SubTpNo", &TDm::Inv_SubTpNoSetText);
    text(ds, "InvNo", &TDm::Inv_InvNoSetText);
    text(ds, "Mnyf", &TDm::Inv_MnyfSetText);
    ds.OnNewRecord = on(&TDm::Inv_NewRecord);
  };
  AreaRules.IoInv = [this, on, text](db::DataSet& ds) {
    text(ds, "InvDate", &TDm::IoInv_InvDateSetText);
    ds.OnNewRecord = on(&TDm::IoInv_NewRecord);
  };
  Tax_.OnNewRecord = on(&TDm::Tax_NewRecord);
  Inv_.OnNewRecord = on(&TDm::Inv_NewRecord);
  IoInv_.OnNewRecord = on(&TDm::IoInv_NewRecord);
}

// ---------------------------------------------------------------------------------------
// Tax rows
// ---------------------------------------------------------------------------------------

void TDm::Tax_NewRecord(db::DataSet& ds) {
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  const std::optional<TTaxEntry> e = Windows().TaxEntry();
  if (!e) return;
  Set(ds, "TaxAdrsNo", e->TaxAdrsNo);
  Set(ds, "BuyerUniNo", e->BuyerUniNo);
  std::string ym = e->TaxYm, dataYm = e->DataYm;
  CheckYearMonth(ym, true);
  const bool dataYmOk = CheckYearMonth(dataYm, true);
  Windows().SetTaxYmTexts(ym, dataYm);
  Set(ds, "Ym", ym);
  // The field holds the five characters of the filing ("YYYMM" in Republic-of-China years)
  // whatever the date style.
  std::optional<std::string> roc = dataYmOk ? RocYm(dataYm) : std::nullopt;
  Set(ds, "DataYm", roc ? *roc : Trim(dataYm));
  Set(ds, "Fmt", Chars(e->InvFmt, 0, 2));
  Set(ds, "TaxTp", Chars(e->TaxTp, 0, 1));
  Set(ds, "SubTpNo", Chars(e->SubTpNo, 0, 1));
  Set(ds, "Rem", Chars(e->Rem, 0, 1));
  Set(ds, "InvNoHead", e->InvHead);
  Set(ds, "InvNoBody", e->InvNo);
  ds.FieldByName("VolNo").SetAsInteger(IntOrZero(e->VolNo));
  // A number its field cannot hold stops the new row instead of being cut.
  Set(ds, "SalerUniNo", Digits(AmountOrRefuse(Tax_, e->SalerUniNo, "售方統編", 8), 8));
  Set(ds, "Mny", Digits(AmountOrRefuse(Tax_, e->Mny, "金額", 12), 12));
  Set(ds, "Tax", Digits(AmountOrRefuse(Tax_, e->Tax, "營業稅額", 10), 10));
}

void TDm::Tax_BeforePost(db::DataSet& ds) {
  // A new row only: editing a row later neither renumbers nor rebuilds it.
  if (!RulesOn || ds.State() != db::DataSetState::Insert || Tax_.InCascade()) return;
  const std::string ym = Str(ds, "Ym");
  const std::string index = "Cono;Tp;Ym;Sno";
  if (TaxF_.IndexFieldNames() != index) TaxF_.SetIndexFieldNames(index);
  TaxF_.OpenIfClosed();
  TaxF_.SetRange({CurCoNo, CurTp, ym}, {CurCoNo, CurTp, ym});
  TaxF_.Last();
  const int64_t sno = TaxF_.IsEmpty() ? 1 : TaxF_.FieldByName("Sno").AsInteger() + 1;
  ds.FieldByName("Sno").SetAsInteger(sno);
  BuildTaxMediaRecord(static_cast<int>(sno));
}

void TDm::Tax_FmtSetText(db::Field& f, const std::string& text) { f.SetAsString(text); }

void TDm::BuildTaxMediaRecord(int serial) {
  TDmTable& t = Tax_;
  // Everything that can be refused is checked before the row changes.
  auto number = [&](const char* field, const char* caption, int width) {
    return AmountOrRefuse(t, Str(t, field), caption, width);
  };
  if (serial < 0 || serial > 9999999) t.Refuse(TaxRowName(t) + "流水號 [" + std::to_string(serial) + "] 超過 7 位");
  const bool summary = Str(t, "Rem").starts_with("A");
  const int64_t saler = summary ? number("SalerUniNo", "售方統編", 8) : 0;
  const int64_t mny = number("Mny", "金額", 12);
  const std::string fmt = PadRight(Str(t, "Fmt"), '_', 2);
  const std::string taxTp = PadRight(Str(t, "TaxTp"), '_', 1);
  const bool taxed = taxTp == "1" && !TaxInclusiveFormat(fmt);
  const int64_t tax = taxed ? number("Tax", "營業稅額", 10) : 0;

  auto pad = [&](const char* field, int width) { Set(t, field, PadRight(Str(t, field), '_', width)); };
  Set(t, "Fmt", fmt);
  pad("TaxAdrsNo", 9);
  Set(t, "FlowNo", Digits(serial, 7));
  {
    const std::string dataYm = Trim(Str(t, "DataYm"));
    std::string v;
    std::optional<std::string> roc;
    if (dataYm.size() == 5 && AllDigits(dataYm)) {
      v = dataYm;
    } else if (dataYm.size() > 5 && (roc = RocYm(dataYm))) {
      // A longer data month (a Gregorian one, or one with a separator) in its five-character form.
      v = *roc;
    } else if ((roc = RocYm(Str(t, "Ym")))) {
      v = *roc;
    } else {
      // Not a year-month at all: still exactly five characters.
      const std::string ym = Str(t, "Ym");
      v = codec::CutBig5(PadRight(ym.size() > 1 ? ym.substr(1) : std::string(), '_', 5), 5);
    }
    Set(t, "DataYm", v);
  }
  pad("BuyerUniNo", 8);
  if (summary)
    Set(t, "SalerUniNo", Digits(saler, 8));
  else
    pad("SalerUniNo", 8);
  pad("InvNoHead", 2);
  pad("InvNoBody", 8);
  Set(t, "Mny", Digits(mny, 12));
  Set(t, "TaxTp", taxTp);
  Set(t, "Tax", Digits(tax, 10));
  pad("SubTpNo", 1);
  pad("Space", 5);
  pad("Rem", 1);
  pad("WineRem", 1);
}

std::string TDm::TaxMediaLine(const db::DataSet& row) {
  std::string line;
  for (const MediaField& m : kMediaFields) {
    std::string v = row.FieldByName(m.name).AsString();
    const size_t width = static_cast<size_t>(m.width);
    if (codec::Big5Length(v) > width) v = codec::CutBig5(v, width);
    v.append(width - codec::Big5Length(v), ' ');
    line += v;
  }
  std::replace(line.begin(), line.end(), '_', ' ');
  return line;
}

// ---------------------------------------------------------------------------------------
// Invoices
// ---------------------------------------------------------------------------------------

void TDm::Inv_NewRecord(db::DataSet& ds) {
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  // The open company's numbers (not whichever row the company table stands on).
  {
    TsQuery q(data_);
    const bool found = q.OpenSql("select TaxAdrsNo, UniNo from Co where CoNo = :CoNo", {CurCoNo});
    if (!q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
    if (found) {
      Set(ds, "TaxAdrsNo", q.Fields(0).AsString());
      Set(ds, "BuyerUniNo", q.Fields(1).AsString());
    }
  }
  if (!IoChkr_.Active() || IoChkr_.IsEmpty()) return;
  std::string date = Str(IoChkr_, FldIoDate), ym;
  if (CheckDate(date, ym, false)) {
    Set(ds, "InvDate", date);
    Set(ds, "DataYm", ym);
  }
  ds.FieldByName("Mnyf").SetAsFloat(IoChkr_.FieldByName(FldMny).AsFloat());
}

void TDm::Inv_FmtSetText(db::Field& f, const std::string& text) { f.SetAsString(Chars(text, 0, 2)); }

void TDm::Inv_TaxTpSetText(db::Field& f, const std::string& text) { f.SetAsString(Chars(text, 0, 1)); }

void TDm::Inv_SubTpNoSetText(db::Field& f, const std::string& text) { f.SetAsString(Chars(text, 0, 1)); }

void TDm::Inv_InvNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  f.SetAsString(text);
  Set(ds, "InvNoHead", Chars(text, 0, 2));
  Set(ds, "InvNoBody", Chars(text, 2, 8));
}

void TDm::Inv_MnyfSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  f.SetAsString(text);
  if (Str(ds, "TaxTp") == "1") ds.FieldByName("Taxf").SetAsFloat(RoundDecimals(f.AsFloat() * 0.05, 0));
}

void TDm::IoInv_NewRecord(db::DataSet& ds) {
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  if (!IoChkr_.Active() || IoChkr_.IsEmpty()) return;
  Set(ds, "IoDate", Str(IoChkr_, FldIoDate));
  ds.FieldByName("IoDayNo").SetAsInteger(IoChkr_.FieldByName(FldIoDayNo).AsInteger());
  ds.FieldByName("IoItemNo").SetAsInteger(IoChkr_.FieldByName(FldIoItemNo).AsInteger());
}

void TDm::IoInv_InvDateSetText(db::Field& f, const std::string& text) { Io_IoDateSetText(f, text); }
