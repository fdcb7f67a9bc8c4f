/*
 * Walks and sums receipt entries by key ranges on the lookup table AcChkrF_, and writes the
 * donors' totals back to Flow.DB. TReceiptFeed and TDonorGifts share that one table but order it
 * by different indexes, so each Start closes it, sets its own index and reopens it. A feed and a
 * gift walk therefore cannot be under way together.
 */
#include "printing/ReceiptFeed.h"

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "platform/db/Db.h"
#include "printing/ReceiptRun.h"

TsTable& TReceiptFeed::Table() const { return AcDm->AcChkrF_; }

// Copies the key of the current entry, so the print no longer depends on where AcChkr_ stands
// afterwards.
bool TReceiptFeed::Choose() {
  if (!AcDm) return false;
  TsTable& cur = AcDm->AcChkr_;
  if (!cur.Active() || cur.IsEmpty()) return false;
  date_ = cur.FieldByName(FldAcDate).AsString();
  dayNo_ = cur.FieldByName(FldAcDayNo).AsInteger();
  itemNo_ = cur.FieldByName(FldAcItemNo).AsInteger();
  return true;
}

void TReceiptFeed::Start(bool single, bool fromFirst) {
  TsTable& t = Table();
  t.Close();
  t.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  t.Open();
  const db::Value co(CurCoNo), tp(CurTp), date(date_), day(dayNo_), item(itemNo_);
  // The values follow the index fields in order, and an upper bound without the item reaches to
  // the voucher's end. With items 1 to 5 and item 3 chosen, the three cases give 3, 1 to 5, and 3
  // to 5.
  if (single)
    t.SetRange({co, tp, date, day, item}, {co, tp, date, day, item});
  else if (fromFirst)
    t.SetRange({co, tp, date, day}, {co, tp, date, day});
  else
    t.SetRange({co, tp, date, day, item}, {co, tp, date, day});
  started_ = false;
}

// The first call after Start must not step on, or the first entry of the range would be skipped.
bool TReceiptFeed::More() {
  TsTable& t = Table();
  if (!t.Active()) return false;
  if (!started_) {
    started_ = true;
    t.First();
  } else {
    t.Next();
  }
  return !t.Eof();
}

void TDonorGifts::Start(const std::string& year) {
  year_ = year;
  TsTable& t = AcDm->AcChkrF_;
  t.Close();
  t.SetIndexFieldNames("CoNo;Tp;FlowNo;" + FldAcDate);
  t.Open();
}

TGiftSum TDonorGifts::Sum(const std::string& flowNo, const std::string& acno1, const std::string& acno2,
                          TGiftRule rule, bool countIndividual, const std::function<void(const db::DataSet&)>& counted) {
  TsTable& t = AcDm->AcChkrF_;
  const db::Value co(CurCoNo), tp(CurTp), flow(flowNo);
  // Dates compare as text here: a year_ of "2024" gives 20240101 to 20241231.
  t.SetRange({co, tp, flow, db::Value(year_ + "0101")}, {co, tp, flow, db::Value(year_ + "1231")});
  db::Field& no = t.FieldByName("ReceiptNo");
  db::Field& prnDate = t.FieldByName("ReceiptPrnDate");
  db::Field& kind = t.FieldByName("ReceiptTp");
  db::Field& acNo = t.FieldByName(FldAcNo);
  db::Field& mny = t.FieldByName(FldMny);
  TGiftSum sum;
  for (t.First(); !t.Eof(); t.Next()) {
    const bool printed = printing::ReceiptPrinted(prnDate.AsString());
    const bool annual = printed && kind.AsString() == "Y";
    switch (rule) {
      case TGiftRule::Annual:
        if (printed && !annual && !countIndividual) continue;
        if (annual) {
          sum.reprint = true;
          sum.number = no.AsString();
        }
        break;
      case TGiftRule::Unprinted:
        if (printed) continue;
        break;
      case TGiftRule::Reprint:
        if (!annual) continue;
        break;
    }
    const std::string ac = acNo.AsString();
    // Accounts compare as text with both ends included: "4101" lies within "4" to "4z", "5101"
    // does not.
    if (ac < acno1 || ac > acno2) continue;
    if (rule == TGiftRule::Reprint) {
      sum.reprint = true;
      sum.number = no.AsString();
    }
    sum.total += mny.AsFloat();
    if (counted) counted(t);
  }
  return sum;
}

void TDonorTotals::Write(db::Database& data) {
  if (totals_.empty()) return;
  {
    db::Database::WriteScope scope(data, "Flow");
    db::Query q(data, "update Flow.DB set \"" + FldMny + "\" = :m where CoNo = :c and Tp = :t and FlowNo = :f");
    for (const auto& [flowNo, total] : totals_) {
      q.Params()[0].SetValue(db::Value(total));
      q.Params()[1].SetValue(db::Value(CurCoNo));
      q.Params()[2].SetValue(db::Value(CurTp));
      q.Params()[3].SetValue(db::Value(flowNo));
      q.ExecSQL();
    }
    scope.Commit();
  }
  data.Touch();
  // The list is emptied after the commit, so the next run does not write these donors again.
  totals_.clear();
}
