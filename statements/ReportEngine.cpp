/*
 * Computes a statement's lines and lays them out in two columns for the account form. The caller
 * fills ReportRun first, since every pass takes its lines from it and the callbacks read the pair,
 * letter and period there. PrepareReportTables must then set the key orders before
 * FillReportAmounts writes the account amounts; RunReportFormulas works from those stored amounts,
 * and FillAbrptTmp copies the finished lines. Results are posted line by line, so a formula sees
 * what earlier formulas have stored.
 */
#include "statements/ReportEngine.h"

#include <cctype>
#include <vector>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

// Shared state, because the callbacks' signatures leave no room for the pair, the letter or the
// lines.
TReportRun ReportRun;

namespace {

// The break word is compared as a whole. The two foot words are compared whole in the amount pass,
// but may be part of a longer format when the work table is filled.
constexpr const char* kBreak = "換行";
constexpr const char* kLeftFoot = "左表尾";
constexpr const char* kRightFoot = "右表尾";

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Removes the first occurrence of part; true when there was one.
bool TakeOut(std::string& s, const char* part) {
  const size_t at = s.find(part);
  if (at == std::string::npos) return false;
  s.erase(at, std::char_traits<char>::length(part));
  return true;
}

// key "." field, the field defaulting to def.
void SplitKey(const std::string& rest, std::string& key, std::string& field, const std::string& def) {
  const size_t dot = rest.find('.');
  key = rest.substr(0, dot);
  // "1101.月結額" gives key 1101 and field 月結額; "1101" and "1101." both give key 1101 and the default
  // field.
  field = dot == std::string::npos || dot + 1 == rest.size() ? def : rest.substr(dot + 1);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool BlankCode(const std::string& code) { return Trim(code).empty(); }

// The numeric field of the dataset's current row; 0 when there is no such field.
double FieldValue(const db::DataSet& ds, const std::string& field) {
  const db::Field* f = ds.FindField(field);
  return f ? f->AsFloat() : 0;
}

bool FindLine(const std::string& letter, const std::string& item) {
  TsTable& t = AcDm->RptAjuF_;
  // The values must follow the index order set in PrepareReportTables. A hit also moves the table
  // to that row, which SumReportItemRange uses as its starting point.
  return t.FindKey({db::Value(ReportRun.coNo), db::Value(ReportRun.tp), db::Value(letter), db::Value(item)});
}

bool FindAccount(TsTable& t, const std::string& code) {
  // Serves both the trial balance and the chart, as they share the order pair, then account.
  return t.FindKey({db::Value(ReportRun.coNo), db::Value(ReportRun.tp), db::Value(code)});
}

bool FindMonth(const std::string& code) {
  // The month stands before the account in this index, so each look-up reads the report month
  // alone.
  return AcDm->Rmny_.FindKey(
      {db::Value(ReportRun.coNo), db::Value(ReportRun.tp), db::Value(ReportRun.repYm), db::Value(code)});
}

// The line of that letter and number as a dataset standing on it: the walked lines when it
// is their current row (so a later write there sees this one), else RptAjuF_.
db::DataSet* LineAt(const std::string& letter, const std::string& item) {
  if (db::DataSet* lines = ReportRun.lines; lines && lines->Active() && !lines->Eof() &&
                                            lines->FieldByName("報表別").AsString() == letter &&
                                            lines->FieldByName("項號").AsString() == item)
    return lines;
  return FindLine(letter, item) ? &AcDm->RptAjuF_ : nullptr;
}

void Msg(const std::string& line) {
  if (ReportRun.msg) ReportRun.msg(line);
}

}  // namespace

std::string StatementKind(const std::string& reportName) {
  // Tested first, so a name holding both 資產 and 負債 is 資負 even when it also contains 損益.
  if (Contains(reportName, "資產") && Contains(reportName, "負債")) return "資負";
  if (Contains(reportName, "損益") || Contains(reportName, "盈虧") || Contains(reportName, "餘絀")) return "損益";
  return "";
}

void ResolveReportOperand(const std::string& name, double& value, const std::string& source) {
  value = 0;
  std::string rest = name;
  // value is already 0 here, so every early exit or missing row below yields 0.
  if (!TakeOut(rest, "rec")) return;
  std::string kind;
  for (const char* k : {"Rmny", "Test", "Ano"})
    if (TakeOut(rest, k)) {
      kind = k;
      break;
    }
  std::string key, field;
  SplitKey(rest, key, field, kind == "Rmny" ? FldRmny : FldMny);
  // The default field was chosen before this switch, so a Rmny operand without a field becomes
  // FldCurRmny under "Test", not the trial balance's own default FldMny.
  if (kind == "Rmny" && source == "Test") {
    if (field == FldMonRmny)
      field = FldMny;
    else if (field == FldRmny)
      field = FldCurRmny;
    kind = "Test";
  }
  if (kind == "Rmny") {
    if (FindMonth(key)) value = FieldValue(AcDm->Rmny_, field);
  } else if (kind == "Test") {
    if (FindAccount(PriDm->Test_, key)) value = FieldValue(PriDm->Test_, field);
  } else if (kind == "Ano") {
    if (FindAccount(AcDm->AnoF_, key)) value = FieldValue(AcDm->AnoF_, field);
  } else {
    std::string letter = ReportRun.letter, item = key;
    if (!key.empty() && IsAsciiLetter(key[0])) {
      letter = key.substr(0, 1);
      item = key.substr(1, 100);
    }
    if (db::DataSet* line = LineAt(letter, item)) value = FieldValue(*line, field);
  }
}

int SumReportItemRange(const std::string& fromName, const std::string& toName, double& sum) {
  sum = 0;
  std::string a = fromName, b = toName;
  // Both names must carry a letter right after "rec", and the same one, because the walk below
  // runs through a single template.
  if (!TakeOut(a, "rec") || !TakeOut(b, "rec") || a.empty() || b.empty() || a[0] != b[0]) return 0;
  const std::string letter = a.substr(0, 1);
  std::string item1, field1, item2, field2;
  SplitKey(a.substr(1), item1, field1, FldMny);
  SplitKey(b.substr(1), item2, field2, FldMny);
  if (field1 != field2) Msg("起訖欄位不同 " + field1 + " <> " + field2 + " ，改為一致=" + field1);
  TsTable& t = AcDm->RptAjuF_;
  if (!FindLine(letter, item1)) return 0;
  for (; !t.Eof(); t.Next()) {
    // No range is set on this table, so the pair and letter are tested by hand to stop at the
    // template's end. Line numbers compare as text, so they need equal width: "00200" sorts before
    // "01000", but "200" after "1000". An end below the start stops at once with sum 0 and still
    // returns 1.
    if (t.FieldByName("CoNo").AsString() != ReportRun.coNo || t.FieldByName("Tp").AsString() != ReportRun.tp ||
        t.FieldByName("報表別").AsString() != letter || t.FieldByName("項號").AsString() > item2)
      break;
    sum += FieldValue(t, field1);
  }
  return 1;
}

void StoreReportOperand(const std::string& name, double& value) {
  std::string rest = name;
  if (!TakeOut(rest, "rec") || rest.empty()) return;
  // The first character is always taken as the letter, even for self: "recAself" gives letter A
  // and item "self". Without a letter the item would lose its first character.
  const std::string letter = rest.substr(0, 1);
  std::string item, field;
  SplitKey(rest.substr(1), item, field, FldMny);
  db::DataSet* line = nullptr;
  if (item == "self") {
    // Writes to the row the formula pass stands on; the letter plays no part here.
    line = ReportRun.lines && ReportRun.lines->Active() && !ReportRun.lines->Eof() ? ReportRun.lines : nullptr;
  } else {
    line = LineAt(letter, item);
  }
  if (!line) return;
  db::Field* f = line->FindField(field);
  if (!f) return;
  // Posted at once, so the next operand that reads this line gets the new figure.
  line->Edit();
  f->SetAsFloat(value);
  line->Post();
}

void PrepareReportTables() {
  const std::vector<db::Value> pair{db::Value(ReportRun.coNo), db::Value(ReportRun.tp)};
  auto order = [&](TsTable& t, const std::string& index) {
    t.OpenIfClosed();
    // A filter left on could hide rows from the keyed reads and turn their amounts into 0.
    if (t.Filtered()) t.SetFiltered(false);
    if (t.IndexFieldNames() != index) t.SetIndexFieldNames(index);
  };
  order(AcDm->Rmny_, "Cono;Tp;" + FldYm + ";" + FldAcNo);
  // The same two values as both ends select all rows of the pair. The last two tables get no
  // range, so their look-ups depend on the pair in the key.
  AcDm->Rmny_.SetRange(pair, pair);
  order(AcDm->AnoF_, "Cono;Tp;" + FldAcNo);
  AcDm->AnoF_.SetRange(pair, pair);
  order(AcDm->RptAjuF_, "Cono;Tp;報表別;項號");
  order(PriDm->Test_, "Cono;Tp;" + FldAcNo);
}

TReportSums FillReportAmounts() {
  db::DataSet& lines = *ReportRun.lines;
  const bool fromTest = ReportRun.source == "Test";
  // Which lines count into their section's sums: those with no longer code of the same
  // section beginning with theirs (the leaves), read before anything is written.
  std::vector<std::vector<std::string>> sections(1);
  for (lines.First(); !lines.Eof(); lines.Next()) {
    if (lines.FieldByName(FldFmt).AsString() == kBreak) {
      // Each break opens a new list, in step with the section counter of the second pass, so both
      // passes must treat breaks alike.
      sections.emplace_back();
      continue;
    }
    const std::string code = Trim(lines.FieldByName(FldAcNo).AsString());
    if (!code.empty()) sections.back().push_back(code);
  }
  // With 41, 4111 and 4121 in one section, 41 is no leaf and only the other two are summed. The
  // same code on two lines counts twice, as only longer codes rule a line out.
  auto isLeaf = [&](size_t section, const std::string& code) {
    for (const std::string& c : sections[section])
      if (c.size() > code.size() && c.compare(0, code.size(), code) == 0) return false;
    return true;
  };

  TReportSums sums;
  bool left = true;
  size_t section = 0;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const std::string format = lines.FieldByName(FldFmt).AsString();
    if (format == kBreak) {
      // Never set back: after the first break all amounts go to the right sums, while the leaf
      // test still uses the line's own section.
      left = false;
      ++section;
      continue;
    }
    const std::string code = Trim(lines.FieldByName(FldAcNo).AsString());
    double mny = 0, rmny = 0;
    if (!code.empty()) {
      // The field pairs match the renaming in ResolveReportOperand, so a line and a Rmny operand
      // for the same account agree under either source.
      if (fromTest) {
        if (FindAccount(PriDm->Test_, code)) {
          mny = PriDm->Test_.FieldByName(FldMny).AsFloat();
          rmny = PriDm->Test_.FieldByName(FldCurRmny).AsFloat();
        }
      } else if (FindMonth(code)) {
        mny = AcDm->Rmny_.FieldByName(FldMonRmny).AsFloat();
        rmny = AcDm->Rmny_.FieldByName(FldRmny).AsFloat();
      }
      // Only the sums skip parent accounts; their own lines still show their amounts.
      if (isLeaf(section, code)) {
        (left ? sums.leftMny : sums.rightMny) += mny;
        (left ? sums.leftRmny : sums.rightRmny) += rmny;
      }
    }
    const std::string formula = Trim(lines.FieldByName(FldFormula).AsString());
    // The sums are running totals, so a foot line holds only the lines above it.
    if (code.empty() && format == kLeftFoot && formula == "SumLeft") {
      mny = sums.leftMny;
      rmny = sums.leftRmny;
    } else if (code.empty() && format == kRightFoot && formula == "SumRight") {
      mny = sums.rightMny;
      rmny = sums.rightRmny;
    }
    // Lines without an account are written too, usually with 0, which clears the figures of an
    // earlier run before the formulas start.
    lines.Edit();
    lines.FieldByName(FldMny).SetAsFloat(mny);
    lines.FieldByName(FldRmny).SetAsFloat(rmny);
    lines.Post();
  }
  return sums;
}

void RunReportFormulas() {
  ufo.SetCalcCallbacks(ResolveReportOperand, SumReportItemRange, StoreReportOperand, ReportRun.source);
  db::DataSet& lines = *ReportRun.lines;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    // Lines with an account, and the two sum words, already have their amounts from
    // FillReportAmounts; running them here would overwrite those.
    if (!BlankCode(lines.FieldByName(FldAcNo).AsString())) continue;
    const std::string formula = lines.FieldByName(FldFormula).AsString();
    const std::string trimmed = Trim(formula);
    if (trimmed.empty() || trimmed == "SumLeft" || trimmed == "SumRight") continue;
    TCalcLines program, output;
    size_t at = 0;
    while (at <= formula.size()) {
      size_t end = formula.find_first_of("\r\n", at);
      if (end == std::string::npos) end = formula.size();
      program.push_back(formula.substr(at, end - at));
      // CR LF counts as one break, a lone CR or LF as one each: "a\r\nb" gives the two lines a and
      // b. A break at the very end gives a last empty line.
      at = end + (end + 1 < formula.size() && formula[end] == '\r' && formula[end + 1] == '\n' ? 2 : 1);
    }
    double value = 0;
    const std::string item = lines.FieldByName(FldItemNo).AsString();
    // A number the platform cannot read or a division by zero ends this formula only.
    try {
      ufo.Cal_book(program, output, value);
    } catch (const std::exception& e) {
      output.push_back(e.what());
    }
    // Output gathered before an exception is still shown, followed by the exception's text.
    for (const std::string& o : output) Msg(o);
    Msg(Format("ItemNo[%d]  v=[%n]", StrToIntDef(item, 0), value));
  }
}

namespace {

// The two columns of the work table from the lines (see FillAbrptTmp).
template <class Taken, class Geom, class Put>
TAccountFeet FillAccountRows(db::DataSet& lines, TsTable& w, Taken taken, Geom geom, Put put) {
  int rows = 0;
  lines.First();
  for (; !lines.Eof(); lines.Next()) {
    if (lines.FieldByName(FldFmt).AsString() == kBreak) {
      // Steps over the break itself; the second loop goes on from this row with the same cursor.
      lines.Next();
      break;
    }
    if (!taken(lines.FieldByName(FldAcNo).AsString(), lines.FieldByName(FldRmny).AsFloat())) continue;
    w.Append();
    w.FieldByName(FldSeqNo).SetAsInteger(++rows);
    put(1, lines);
    w.Post();
  }

  TAccountFeet feet;
  w.First();
  int row = 1;
  for (; !lines.Eof(); lines.Next()) {
    const std::string format = lines.FieldByName(FldFmt).AsString();
    const bool leftFoot = Contains(format, kLeftFoot);
    if (leftFoot || Contains(format, kRightFoot)) {
      // A later foot line of the same side replaces the earlier one.
      TAccountFoot& f = leftFoot ? feet.left : feet.right;
      f.set = true;
      f.caption = lines.FieldByName(FldAcName).AsString();
      f.amount = lines.FieldByName(FldRmny).AsFloat();
      f.itemLeft = geom(lines, "ItemLeft", leftFoot ? "ItemLeft" : "ItemLeft2");
      f.itemWidth = geom(lines, "ItemWidth", leftFoot ? "ItemWidth" : "ItemWIdth2");
      f.mnyLeft = geom(lines, "MnyLeft", leftFoot ? "MnyLeft" : "MnyLeft2");
      f.mnyWidth = geom(lines, "MnyWidth", leftFoot ? "MnyWidth" : "MnyWidth2");
      continue;
    }
    if (!taken(lines.FieldByName(FldAcNo).AsString(), lines.FieldByName(FldRmny).AsFloat())) continue;
    // rows counts the work rows that exist, row is the next one to fill on the right. With 3 left
    // and 5 right lines, rows 1 to 3 are edited, then 4 and 5 are appended with only their right
    // half filled.
    if (row > rows) {
      w.Append();
      w.FieldByName(FldSeqNo).SetAsInteger(++rows);
    } else {
      // Looks the row up by its sequence number, so the work table's index must begin with that
      // field.
      w.FindKey({db::Value(row)});
      w.Edit();
    }
    put(2, lines);
    w.Post();
    ++row;
  }
  return feet;
}

}  // namespace

TAccountFeet FillAbrptTmp(const db::DataSet& header, const std::string& printZero) {
  db::DataSet& lines = *ReportRun.lines;
  TsTable& w = PriDm->abRptTmp_;
  w.OpenIfClosed();
  // Emptied before the transaction starts, so a rollback does not bring the former rows back.
  w.EmptyTable();
  w.Refresh();
  auto taken = [&](const std::string& code, double rmny) {
    // Lines without an account, such as titles and totals, stay even when their amount is 0.
    return code.empty() || code == " " || printZero == "Y" || rmny != 0;
  };
  auto geom = [&](const db::DataSet& from, const char* field, const char* headerField) {
    // A foot line's own measure wins when above 0; otherwise the template's header supplies it.
    const double v = from.FieldByName(field).AsFloat();
    return v > 0 ? v : header.FieldByName(headerField).AsFloat();
  };
  auto put = [&](int column, const db::DataSet& line) {
    const std::string c = std::to_string(column);
    w.FieldByName(FldAcNo + c).SetAsString(line.FieldByName(FldAcNo).AsString());
    w.FieldByName(FldAcName + c).SetAsString(line.FieldByName(FldAcName).AsString());
    // The form's amount column takes FldRmny, not FldMny, the same field the zero test looks at.
    w.FieldByName(FldMny + c).SetAsFloat(line.FieldByName(FldRmny).AsFloat());
    w.FieldByName(FldFmt + c).SetAsString(line.FieldByName(FldFmt).AsString());
    // Copied as stored, 0 included; only the foot lines fall back on the header's measures.
    for (const char* g : {"ItemLeft", "ItemWidth", "MnyLeft", "MnyWidth", "RmnyLeft", "RmnyWidth"})
      w.FieldByName(g + c).SetAsFloat(line.FieldByName(g).AsFloat());
  };

  // One transaction for the whole table: a row each would wait for the disk every time.
  db::Database& pri = *w.GetDatabase();
  pri.StartTransaction();
  TAccountFeet feet;
  try {
    feet = FillAccountRows(lines, w, taken, geom, put);
    pri.Commit();
  } catch (...) {
    pri.Rollback();
    // Passed on after the rollback, so the caller learns that the table was not filled.
    throw;
  }
  // Leaves both datasets on their first row, since the fill ran the lines to their end.
  lines.First();
  w.First();
  return feet;
}

