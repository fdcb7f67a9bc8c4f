// The ledger window's company switch: the company loaded, then every table of the window,
// of the cashier module and of the offset windows re-opened on the new pair, in one order
// (masters before details, so each detail opens on its master's current row).
#include <QLineEdit>

#include "data/EraseForm.h"
#include "data/PaidForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/JobGuard.h"
#include "foundation/MyRegistry.h"
#include "foundation/PriDmUnit.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "platform/ui/Dialogs.h"

namespace {

// How one table is wired by the switch.
struct Wiring {
  // The defaults describe an ordinary table that is opened without links, so callers name only
  // what differs. Designated initialisers must follow the declaration order, so moving a field
  // here breaks the calls below.
  std::string index{};
  db::DataSource* master = nullptr;  // with masterFields; none leaves the module's link
  std::string masterFields{};
  // Keep leaves isMaster and Details as they are, Off clears both, and Master sets the flag and
  // stores the list in details.
  enum Cascade { Keep, Off, Master } cascade = Keep;
  std::vector<db::Table*> details{};  // for Master
  bool open = true;
  bool pairRange = false;
};

// The table is closed first, and index and link are set before it opens, so it opens directly on
// its final order and master row.
void Wire(TsTable& t, const Wiring& w) {
  t.Close();
  t.SetIndexFieldNames(w.index);
  if (w.master) {
    t.SetMasterSource(w.master);
    t.SetMasterFields(w.masterFields);
  }
  if (w.cascade != Wiring::Keep) {
    t.isMaster = w.cascade == Wiring::Master;
    // The slots are emptied first so that a shorter list leaves no old detail behind. The loop
    // ends at the smaller of the two sizes and never writes past the slots.
    t.Details.fill(nullptr);
    for (size_t i = 0; i < w.details.size() && i < t.Details.size(); ++i) t.Details[i] = w.details[i];
  }
  // With open false the table is left closed but ready, and pairRange has no effect.
  if (!w.open) return;
  t.Open();
  // Using the same two values as lower and upper bound keeps only the current pair, for example
  // only 1/A. The index must therefore begin with company and type.
  if (w.pairRange) t.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
}

// A separator is added only once something is in out, so {"Cono", "Tp", "年月"} gives "Cono;Tp;年月"
// without a leading semicolon.
std::string Keys(std::initializer_list<std::string> names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ";") + n;
  return out;
}

}  // namespace

bool TTransForm::LoadCompany() {
  // The typed pair is taken over before anything is checked, so it stays in force even when this
  // returns false.
  CurCoNo = Trim(AcConoEd->text().toStdString());
  CurTp = Trim(AcTpEd->text().toStdString());
  if (!AcDm) return false;
  // own is filled only when BaseDm is missing; otherwise ini borrows that module's registry. It is
  // declared out here so that it still lives when LoadCompanyRow uses it.
  std::unique_ptr<TMyRegistry> own;
  TMyRegistry* ini = BaseDm ? &BaseDm->Inif : nullptr;
  if (!ini) {
    own = std::make_unique<TMyRegistry>(IniFileName);
    ini = own.get();
  }
  std::string coNo = CurCoNo;
  TCompanyTexts texts;
  if (!LoadCompanyRow(AcDm->Co_, {&AcDm->CoYear_, &AcDm->Dep_, &AcDm->CoBranch_}, coNo, CurTp, *ini, texts))
    return false;
  // The number in coNo after loading replaces the typed one in both the global and the box, and
  // the lock date is taken over. None of this happens when the load fails.
  CurCoNo = coNo;
  AcConoEd->setText(QString::fromStdString(coNo));
  LockAcYmd = texts.LockAcYmd;
  return true;
}

void TTransForm::AcCoBnClick() {
  if (TJobGuard::Busy() || !AcDm) return;
  // One try covers the whole switch, so an exception skips every later step. An EAbort ends it
  // without a message, any other standard exception shows its text.
  try {
    LoadCompany();
    // The current-period profit-and-loss account must have no child accounts.
    TsTable& ano = AcDm->Ano_;
    ano.Close();
    ano.SetIndexFieldNames(Keys({"Cono", "Tp", FldAcNo}));
    ano.Open();
    // In account order a child follows its parent directly, so looking at the next row is enough.
    // For account 3351, a next row 33511 is longer and begins with 3351, so it is a child; 3352 is
    // not. The message only warns, and the switch goes on.
    if (!ThisIoAcno.empty() && ano.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(ThisIoAcno)})) {
      ano.Next();
      if (!ano.Eof()) {
        const std::string next = ano.FieldByName(FldAcNo).AsString();
        // Ano_ has no range here, so the next row may already belong to another company or type
        // and must be ruled out.
        if (ano.FieldByName("Cono").AsString() == CurCoNo && ano.FieldByName("Tp").AsString() == CurTp &&
            next.size() > ThisIoAcno.size() && next.compare(0, ThisIoAcno.size(), ThisIoAcno) == 0)
          ui::Dialogs().Message(ThisIoAcno + " 將會用來存放 本期損益計算結果，不可有子科目。");
      }
    }
    ReopenTables();

    // The day controls come after ReopenTables because they need the journal open on the new pair.
    // Calling the key handler with Return has the same effect as the user entering today's date.
    Daily_YearSeChange();
    TransDayEd->setText(QString::fromStdString(TodayYmd));
    TransDayEdKeyDown(Qt::Key_Return);
    AcChkrDg->SetDataSource(&AcDm->AcChkrDs);
    AcDm->Daily_.OnFilterRecord = nullptr;
    AcDm->DailyDs.OnDataChange = [](db::DataSource& s, db::Field* f) { AcDm->DailyDsDataChange(s, f); };

    if (PriDm) {
      PriDm->TestDs.SetDataSet(&PriDm->Test_);
      PriDm->Test_.OpenIfClosed();
      // After a switch the trial balance is limited to company and type only; the next calculation
      // narrows it to the account range in the boxes.
      PriDm->Test_.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
      PriDm->TktMon_.Close();
      PriDm->TktMonDs.SetDataSet(&PriDm->TktMon_);
      PriDm->TktMon_.Open();
      // This table is only closed and attached to its source, and is not opened again here, unlike
      // its neighbours.
      PriDm->ChkrTmp_.Close();
      PriDm->ChkrTmpDs.SetDataSet(&PriDm->ChkrTmp_);
      PriDm->abRptTmpDs.SetDataSet(&PriDm->abRptTmp_);
      PriDm->abRptTmp_.OpenIfClosed();
      PriDm->FirmPrn_.Close();
      PriDm->FirmPrn_.SetIndexFieldNames("FirmNo");
      PriDm->FirmPrnDs.SetDataSet(&PriDm->FirmPrn_);
      PriDm->FirmPrn_.Open();
    }
    DetectSumIoConvention();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::ReopenTables() {
  TAcDm& a = *AcDm;
  const bool bamboo = CoNamePrefix == "竹湖";
  const std::string acDate = FldAcDate, acDayNo = FldAcDayNo, acItemNo = FldAcItemNo, acNo = FldAcNo;
  // With this name prefix a voucher is keyed by FldAcYm and FldAcMonNo in place of FldAcDate and
  // FldAcDayNo. The entry key is the voucher key plus the item number, which lets entries be
  // linked to their voucher on the leading index fields.
  const std::string voucherKey = bamboo ? Keys({"Cono", "Tp", FldAcYm, FldAcMonNo}) : Keys({"Cono", "Tp", acDate, acDayNo});
  const std::string entryKey = bamboo ? Keys({"Cono", "Tp", FldAcYm, FldAcMonNo, acItemNo})
                                      : Keys({"CoNo", "Tp", acDate, acDayNo, acItemNo});
  // Ticket links keep the date and day number under either numbering, so entryLink does not depend
  // on bamboo.
  const std::string entryLink = Keys({"CoNo", "Tp", acDate, acDayNo, acItemNo});
  const std::string tktNo = "票據號碼", mnyTp = "金額別";
  const std::string ioKey = Keys({"Cono", "Tp", "憑單日期", "憑單日張"});
  const std::string ioLineKey = Keys({"Cono", "Tp", "憑單日期", "憑單日張", "憑單項號"});
  using W = Wiring;

  // The years are opened first so that the budget lines open on the current year. Without budget
  // tables both are skipped.
  if (BudgExists) {
    Wire(a.BudgYear_, {.index = "Cono;Tp;BudgYear", .cascade = W::Master, .details = {&a.Budg_}});
    Wire(a.Budg_, {.index = "Cono;Tp;BudgYear;AcNo", .master = &a.BudgYearDs, .masterFields = "Cono;Tp;BudgYear"});
  }
  Wire(a.CoYear_, {.index = "CoNo;StartYear", .master = &a.CoDs, .masterFields = "CoNo"});
  Wire(a.CoBranch_, {.index = "CoNo;BranchCoNo", .master = &a.CoDs, .masterFields = "CoNo"});
  Wire(a.AcRelTkt_, {.index = Keys({"Cono", "Tp", acDate, acDayNo, acItemNo, tktNo, mnyTp}),
                     .master = &a.AcChkrDs,
                     .masterFields = entryLink,
                     .cascade = W::Off});
  Wire(a.Ac_, {.index = voucherKey, .cascade = W::Master, .details = {&a.AcChkr_}});
  Wire(a.AcF_, {.index = voucherKey});
  Wire(a.AcChkr_, {.index = entryKey, .master = &a.AcDs, .masterFields = voucherKey});
  Wire(a.AcChkrF_, {.index = entryKey});
  {
    // The journal's data-change handler stays detached while it opens.
    auto handler = std::move(a.DailyDs.OnDataChange);
    // A moved-from handler is not sure to be empty, so it is cleared explicitly before the table
    // closes and opens.
    a.DailyDs.OnDataChange = nullptr;
    a.Daily_.Close();
    a.Daily_.OnFilterRecord = nullptr;
    a.Daily_.SetFiltered(false);
    Wire(a.Daily_, {.index = entryKey});
    a.DailyDs.OnDataChange = std::move(handler);
  }
  Wire(a.Dep_, {.index = "CoNo;DepNo", .master = &a.CoDs, .masterFields = "CoNo"});
  // The parameters can be filled only after SetSQL, since their names come from that text. The
  // query is prepared for the new pair but not opened here.
  a.Detail_.Close();
  a.Detail_.SetSQL("select * from AcChkr where Cono = :Cono and Tp = :Tp\norder by Cono,Tp," + acNo + "," + acDate +
                   "," + acDayNo + "," + acItemNo);
  a.Detail_.ParamByName("Cono").SetAsString(CurCoNo);
  a.Detail_.ParamByName("Tp").SetAsString(CurTp);
  Wire(a.Chkr_, {.index = Keys({"CoNo", "Tp", acDate, acDayNo, acItemNo})});
  if (EraseForm) {
    // The offset windows open these on their own when shown.
    EraseForm->Erase_.SetTableName("AcChkr.db");
    Wire(EraseForm->Erase_, {.index = Keys({"CoNo", "Tp", acNo, acDate, acDayNo, acItemNo}), .open = false});
    EraseForm->EraseDs.SetDataSet(&EraseForm->Erase_);
    EraseForm->Paid_.SetTableName("PaidRec.db");
    Wire(EraseForm->Paid_, {.index = "Cono;Tp;PaidDate;PaidDayNo;PaidItemNo;AcDate;AcDayNo;AcItemNo", .open = false});
  }
  // This key starts with the entry being settled and then names the payment, so all payments of
  // one entry lie together. The offset window's own Paid_ is sorted the other way round, payment
  // first.
  const std::string paidByOpenItem = "Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno";
  Wire(a.PaidRec_, {.index = paidByOpenItem});
  a.PaidRecDs.SetDataSet(&a.PaidRec_);
  if (PaidForm) {
    Wire(PaidForm->Paid_, {.index = paidByOpenItem, .open = false});
    PaidForm->PaidDs.SetDataSet(&PaidForm->Paid_);
  }
  Wire(a.Rmny_, {.index = Keys({"Cono", "Tp", acNo, "年月"})});
  Wire(a.Rmny1_, {.index = Keys({"Cono", "Tp", acNo, "年月"})});
  if (BaseDm) {
    // Both tables receive the same table name and key, and both are left closed.
    for (TsTable* t : {&BaseDm->CmpLocal_, &BaseDm->CmpBackup_}) {
      t->Close();
      t->SetTableName("AcChkr.DB");
      Wire(*t, {.index = Keys({"Cono", "Tp", acDate, acDayNo, acItemNo}), .open = false});
    }
  }
  Wire(a.AcTkt_, {.index = Keys({"Cono", "Tp", tktNo}), .master = &a.AcRelTktDs, .masterFields = Keys({"Cono", "Tp", tktNo})});
  if (Dm) {
    // Tkt_ has no master that would limit it, so it needs the range on the current pair; TktRel_
    // is limited through its link to Tkt_.
    Wire(Dm->Tkt_, {.index = Keys({"Cono", "Tp", tktNo}), .cascade = W::Master, .details = {&Dm->TktRel_}, .pairRange = true});
    Wire(Dm->TktRel_, {.index = Keys({"Cono", "Tp", tktNo, mnyTp}), .master = &Dm->TktDs, .masterFields = Keys({"Cono", "Tp", tktNo})});
  }
  Wire(a.RptTp_, {.index = "Cono;Tp;報表別", .cascade = W::Master, .details = {&a.RptAju_}});
  Wire(a.RptAju_, {.index = "Cono;Tp;報表別;項號", .master = &a.RptTpDs, .masterFields = "Cono;Tp;報表別"});
  Wire(a.RptAjuF_, {.index = "Cono;Tp;報表別;項號"});
  // These two are not keyed by company, so a switch changes nothing in them and an open one is
  // left undisturbed.
  if (!a.Pwd_.Active()) Wire(a.Pwd_, {.index = "Id;Pwd"});
  if (!a.Phrase_.Active()) Wire(a.Phrase_, {.index = "代號"});
  for (TsTable* t : {static_cast<TsTable*>(&a.Ano_), &a.AnoF_, &a.Ano1_}) Wire(*t, {.index = Keys({"Cono", "Tp", acNo})});
  // The invoices name the entry's key in fields of their own (AcDate, …), which a master link
  // by equal names cannot join: they keep the link their module gives them.
  Wire(a.AcInv_, {.index = "Cono;Tp;AcDate;AcDayNo;AcItemNo;InvNo"});
  if (Dm) {
    Wire(Dm->ErrLog_, {.index = ""});
    // Three levels hang together here: Io_ leads IoChkr_, and IoChkr_ is at once its detail and
    // the master of IoRelTkt_. Each link uses the leading fields of the detail's index.
    Wire(Dm->Io_, {.index = ioKey, .cascade = W::Master, .details = {&Dm->IoChkr_}, .pairRange = true});
    Wire(Dm->IoChkr_, {.index = ioLineKey, .master = &Dm->IoDs, .masterFields = ioKey, .cascade = W::Master,
                       .details = {&Dm->IoRelTkt_}});
    // Re-indexed in place.
    TsTable& rel = Dm->IoRelTkt_;
    rel.SetIndexFieldNames(ioLineKey + ";" + tktNo + ";" + mnyTp);
    rel.SetMasterSource(&Dm->IoChkrDs);
    rel.SetMasterFields(ioLineKey);
    rel.isMaster = false;
    rel.OpenIfClosed();
    Wire(Dm->IoInv_, {.index = "Cono;Tp;IoDate;IoDayNo;IoItemNo;InvNo"});
    Wire(Dm->Flow_, {.index = "Cono;Tp;FlowNo", .cascade = W::Master, .details = {&Dm->FlowAcChkr_}, .pairRange = true});
    Wire(Dm->FlowAcChkr_, {.index = Keys({"Cono", "Tp", "FlowNo", acDate, acDayNo, acItemNo}),
                           .master = &Dm->FlowDs,
                           .masterFields = "Cono;Tp;FlowNo"});
  }
}

std::string TTransForm::DetectSumIoConvention() {
  // Without the data module nothing can be counted, so the flag keeps its value and is only
  // reported.
  if (!AcDm) return isOldVer_SumIo ? "old" : "new";
  TsQuery& q = AcDm->Q_;
  const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
  // A query that cannot be opened counts as 0. Q_ is shared by the window, so it is closed again
  // after each count.
  auto count = [&](const std::string& sql) {
    int n = 0;
    if (q.OpenSql(sql, pair)) n = q.Fields(0).AsInteger();
    q.Close();
    return n;
  };
  const std::string name = FldAcName;
  // The first count goes by account name. If it finds fewer than two, a second count replaces it,
  // not adds to it: accounts compared as text between '3' and '399' whose name contains 計算. That
  // takes in 31 and 3981 but not 3, 399 or 3991.
  int n = count("select count(*) from Ano where Cono = :c and Tp = :t and (" + name + " like '%盈虧計算%' or " + name +
                " like '%損益計算%' or " + name + " like '%餘絀計算%' or " + name + " like '%累絀計算%')");
  if (n < 2)
    n = count("select count(*) from Ano where Cono = :c and Tp = :t and " + FldAcNo + " > '3' and " + FldAcNo +
              " < '399' and " + name + " like '%計算%'");
  // Two or more matches mean the new convention. With one match by name and two by number, n ends
  // as 2 and the result is "new". The closing and the trial balance both receive this flag as
  // oldSumIo, so it must be settled on each switch before either runs.
  isOldVer_SumIo = n < 2;
  const std::string result = isOldVer_SumIo ? "old" : "new";
  AddMsg(Format("n=%d  isOldVer_SumIo=%s", n, result));
  return result;
}

