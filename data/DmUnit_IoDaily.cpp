// The journal table's own rules, for lines edited on the cashier journal page: the voucher
// line rules do not run there, but a line still belongs to a voucher header of the pair,
// and the header's totals follow its lines. Batch jobs that write the table with the rules
// switched off (RulesOn) skip the check and the totals.
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"

namespace {

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}

}  // namespace

void TDm::BindIoDailyRules() {
  IoDaily_.OnNewRecord = [](db::DataSet& ds) {
    ds.FieldByName("CoNo").SetAsString(CurCoNo);
    ds.FieldByName("Tp").SetAsString(CurTp);
  };
  IoDaily_.BeforeEdit = [this](db::DataSet& ds) {
    ioDailyOld_ = {Str(ds, FldIoDate), Int(ds, FldIoDayNo)};
  };
  IoDaily_.BeforeInsert = [this](db::DataSet&) { ioDailyOld_ = {}; };
  IoDaily_.BeforeWrite = [this](db::DataSet& ds) {
    if (RulesOn) IoDaily_CheckHeader(ds);
  };
  IoDaily_.OnWritten = [this](bool) {
    if (!RulesOn) return;
    const std::string date = Str(IoDaily_, FldIoDate);
    const int dayNo = Int(IoDaily_, FldIoDayNo);
    WriteIoTotals(date, dayNo);
    // A line moved to another voucher leaves its old one with a total to recompute.
    if (!ioDailyOld_.first.empty() && (ioDailyOld_.first != date || ioDailyOld_.second != dayNo))
      WriteIoTotals(ioDailyOld_.first, ioDailyOld_.second);
  };
  IoDaily_.BeforeDelete = [this](db::DataSet& ds) {
    ioDailyOld_ = {};
    if (ds.Active() && !ds.IsEmpty()) ioDailyOld_ = {Str(ds, FldIoDate), Int(ds, FldIoDayNo)};
  };
  IoDaily_.OnErased = [this] {
    if (RulesOn && !ioDailyOld_.first.empty()) WriteIoTotals(ioDailyOld_.first, ioDailyOld_.second);
  };
}

void TDm::IoDaily_CheckHeader(db::DataSet& ds) {
  const std::string co = Str(ds, "CoNo"), tp = Str(ds, "Tp"), date = Str(ds, FldIoDate);
  const int dayNo = Int(ds, FldIoDayNo);
  bool found = false;
  if (co == CurCoNo && tp == CurTp) {
    TsQuery& q = DmQ_;
    found = q.OpenSql("select count(*) from Io where CoNo = :c and Tp = :t and " + FldIoDate + " = :d and " +
                          FldIoDayNo + " = :n",
                      {db::Value(co), db::Value(tp), db::Value(date), db::Value(dayNo)}) &&
            q.Fields(0).AsInteger() > 0;
    q.Close();
  }
  if (!found)
    TsTable::Refuse("沒有這張憑單 [" + co + tp + "] " + date + " 第 " + std::to_string(dayNo) + " 張，分錄不能存檔");
}
