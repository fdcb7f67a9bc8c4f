// The cashier window's company switch: the company loaded through the loader both work
// windows share, the pair recorded, the cash account looked up, and every cashier table
// closed and re-opened on the pair, masters before their details.
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "cashier/Io.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/JobGuard.h"
#include "foundation/MyRegistry.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/ui/Dialogs.h"

namespace {

// How one table is wired by the switch.
struct Wiring {
  std::string index{};
  db::DataSource* master = nullptr;  // with masterFields
  std::string masterFields{};
  std::vector<db::Table*> details{};  // the table is a master of these
  bool open = true;
  bool pairRange = false;
  bool masterFieldsAfterOpen = false;
};

void Wire(TsTable& t, const Wiring& w) {
  // The grids on the table read its rows once, when it stands on its range.
  const TControlsDisabled quiet(t);
  t.Close();
  t.SetIndexFieldNames(w.index);
  if (w.master) {
    t.SetMasterSource(w.master);
    if (!w.masterFieldsAfterOpen) t.SetMasterFields(w.masterFields);
  }
  t.isMaster = !w.details.empty();
  t.Details.fill(nullptr);
  for (size_t i = 0; i < w.details.size() && i < t.Details.size(); ++i) t.Details[i] = w.details[i];
  if (!w.open) return;
  t.Open();
  if (w.master && w.masterFieldsAfterOpen) t.SetMasterFields(w.masterFields);
  if (w.pairRange) TDm::RangeOnPair(t);
}

std::string Keys(std::initializer_list<std::string> names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ";") + n;
  return out;
}

TMyRegistry& Settings(std::unique_ptr<TMyRegistry>& own) {
  if (BaseDm) return BaseDm->Inif;
  own = std::make_unique<TMyRegistry>(IniFileName);
  return *own;
}

}  // namespace

bool TIoForm::LoadCompany() {
  CurCoNo = Trim(IoConoEd->text().toStdString());
  CurTp = Trim(IoTpEd->text().toStdString());
  if (!AcDm) return false;
  std::unique_ptr<TMyRegistry> own;
  TMyRegistry& ini = Settings(own);
  std::string coNo = CurCoNo;
  TCompanyTexts texts;
  if (!LoadCompanyRow(AcDm->Co_, {&AcDm->CoYear_, &AcDm->Dep_, &AcDm->CoBranch_}, coNo, CurTp, ini, texts))
    return false;
  CurCoNo = coNo;
  IoConoEd->setText(QString::fromStdString(coNo));
  LockAcYmd = texts.LockAcYmd;
  return true;
}

void TIoForm::IoCoBnClick() {
  if (TJobGuard::Busy() || !AcDm || !Dm) return;
  try {
    const bool found = LoadCompany();
    CurCoNo = Trim(IoConoEd->text().toStdString());
    CurTp = Trim(IoTpEd->text().toStdString());
    {
      std::unique_ptr<TMyRegistry> own;
      TMyRegistry& ini = Settings(own);
      const bool wasOpen = ini.IsOpen();
      ini.WriteString("Co", "IoCono", CurCoNo);
      ini.WriteString("Co", "IoTp", CurTp);
      ini.Close();  // on disk now
      if (wasOpen) ini.Open();
    }
    CashAcNo.clear();
    if (found) CashAcNo = Trim(AcDm->Co_.FieldByName("CashAcno").AsString());
    if (CashAcNo.size() < 2) ui::Dialogs().Message("請到 公司流量 頁，指定 現金科目。");
    TsQuery& q = Dm->DmQ_;
    const bool known = q.OpenSql("select " + FldAcName + ", " + FldAccNo + ", " + FldRemark +
                                     " from Ano where CoNo = :c and Tp = :t and " + FldAcNo + " = :a",
                                 {db::Value(CurCoNo), db::Value(CurTp), db::Value(CashAcNo)}) &&
                       !q.Eof();
    if (known) {
      CashAcName = Trim(q.Fields(0).AsString());
      CashAccNo = Trim(q.Fields(1).AsString());
      CashAcRemark = Trim(q.Fields(2).AsString());
    }
    q.Close();
    if (!known) {
      CashAcName = CashAccNo = CashAcRemark = "查無科目" + CashAcNo;
      ui::Dialogs().Message("請到 [公司/流量] 頁，指定正確的 現金科目。");
    }
    WireTables();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::WireTables() {
  TDm& d = *Dm;
  d.IoDailyDs.OnDataChange = [](db::DataSource& s, db::Field* f) {
    if (Dm) Dm->IoDailyDsDataChange(s, f);
  };
  const std::string acNo = FldAcNo, accNo = FldAccNo, tktNo = "票據號碼", mnyTp = "金額別";
  const std::string k2 = Keys({"憑單日期", "憑單日張"});
  const std::string k3 = k2 + ";憑單項號";
  const std::string pairK2 = "Cono;Tp;" + k2, pairK3 = "Cono;Tp;" + k3;
  const std::string relKey = pairK3 + ";" + tktNo + ";" + mnyTp;

  Wire(d.Ano_, {.index = "Cono;Tp;" + acNo, .pairRange = true});
  Wire(d.AnoF_, {.index = "Cono;Tp;" + acNo, .pairRange = true});
  Wire(d.BankAcc_, {.index = "Cono;Tp;" + accNo, .pairRange = true});
  Wire(d.BankAcc2_, {.index = "Cono;Tp;" + acNo, .pairRange = true});
  Wire(d.Cust_, {.index = "CustNo"});
  Wire(d.ErrLog_, {.index = Keys({"Cono", "Tp", "日期", "時間"}), .open = false});
  Wire(d.Firm_, {.index = "FirmNo"});
  Wire(d.Flow_, {.index = "Cono;Tp;FlowNo", .details = {&d.FlowIoChkr_}, .pairRange = true});
  Wire(d.FlowF_, {.index = "Cono;Tp;FlowNo", .open = false});
  Wire(d.FlowIoChkr_, {.index = "Cono;Tp;FlowNo;" + k3, .master = &d.FlowDs, .masterFields = "Cono;Tp;FlowNo"});
  Wire(d.FlowCalc_, {.index = "FlowNo;FlowNo2"});
  Wire(d.FlowTp_, {.index = "CoNo;Tp;FlowTp", .open = false});
  Wire(d.Io_, {.index = pairK2, .details = {&d.IoChkr_}, .pairRange = true});
  Wire(d.IoF_, {.index = pairK2, .pairRange = true});
  Wire(d.IoChkr_, {.index = pairK3, .master = &d.IoDs, .masterFields = pairK2, .details = {&d.IoRelTkt_},
                   .masterFieldsAfterOpen = true});
  // The search copy of the lines looks at every line, whatever the header.
  d.IoChkrF_.SetMasterSource(nullptr);
  Wire(d.IoChkrF_, {.index = pairK3});
  Wire(d.IoDaily_, {.index = pairK3, .details = {&d.IoDaily_RelTkt_}, .pairRange = true});
  Wire(d.IoDaily_RelTkt_, {.index = relKey, .master = &d.IoDailyDs, .masterFields = pairK3});
  Wire(d.IoRelTkt_, {.index = relKey, .master = &d.IoChkrDs, .masterFields = pairK3, .details = {&d.IoTkt_}});
  d.IoRelTkt_.AllowDeleteMaster = false;
  Wire(d.IoTkt_, {.index = tktNo, .master = &d.IoRelTktDs, .masterFields = tktNo});
  Wire(d.Inv_, {.index = "Cono;Tp;InvNo", .pairRange = true});
  // The invoices name the line's key in fields of their own (IoDate, …), which a master link
  // by equal names cannot join: they keep the link their module gives them.
  Wire(d.IoInv_, {.index = "Cono;Tp;IoDate;IoDayNo;IoItemNo;InvNo"});
  Wire(d.IoRmny_, {.index = Keys({"Cono", "Tp", acNo, "年月"}), .pairRange = true});
  d.QryFlow_.ReadOnly = true;
  Wire(d.QryFlow_, {.index = "Cono;Tp;FlowNo", .pairRange = true});
  Wire(d.Phrase_, {.index = "代號"});
  Wire(d.Doc_, {.index = ""});
  if (!d.Pwd_.Active()) Wire(d.Pwd_, {.index = "Id;Pwd"});
  Wire(d.Tkt_, {.index = "Cono;Tp;" + tktNo, .details = {&d.TktRel_}, .pairRange = true});
  Wire(d.TktRel_, {.index = Keys({"CoNo", "Tp", tktNo, mnyTp}), .master = &d.TktDs, .masterFields = Keys({"CoNo", "Tp", tktNo})});
  Wire(d.Tax_, {.index = "Cono;Tp;Ym;Fmt;VolNo;Sno", .pairRange = true});
  // The account look-ups of the line rules read the ledger module's chart; when the ledger
  // window has not opened it in this run, it is opened here as that window would.
  if (AcDm && !AcDm->Ano_.Active()) Wire(AcDm->Ano_, {.index = "Cono;Tp;" + acNo});
  if (PriDm) {
    // The notes' month table follows the bank account's master link its module gives it.
    PriDm->TktMon_.Close();
    PriDm->TktMon_.Open();
    PriDm->Test_.Close();
    PriDm->Test_.Open();
    TDm::RangeOnPair(PriDm->Test_);
  }
}
