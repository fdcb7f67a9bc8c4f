// The cashier-voucher copy dialog and the cashier numbering routines.
#include "data/IoCopyForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

// Browses earlier cashier vouchers in Io_ with their lines in IoChkr_, and writes copies through a
// second pair of cursors, IoF_ and IoChkrF_, on the same two tables, so that appending does not
// move the rows being read. Both copy handlers draw a number from the routines below, append and
// post the copy, and mark its source inside one InTransaction call. Once that succeeds, the data
// module's own cursors are made to show the result.
TIoCopyForm* IoCopyForm = nullptr;

using namespace copydlg;

namespace {

// Rows numbered 20000 or higher stay out of the search: with 3, 7 and 20005 in the table the next
// number is 8.
constexpr int kNumberCeiling = 20000;

std::string Q(const std::string& field) { return "\"" + field + "\""; }

// The same four fields order the headers, lead the line index and link the lines to their header.
// The line index has to begin with them for the master link to range the lines.
std::string HeaderIndex() { return "CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo; }

// A false OpenSql has two meanings: with an error text it throws, without one there was no row and
// numbering starts at 1. A null maximum also gives 1, and the outer max lifts a lower result, so a
// highest number of -5 still gives 1.
int NextNumber(db::Database& data, const std::string& sql, const std::vector<db::Value>& params) {
  TsQuery q(data);
  if (!q.OpenSql(sql, params)) {
    if (!q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
    return 1;
  }
  const db::Value top = q.Fields(0).GetValue();
  return std::max<int>(top.IsNull() ? 1 : static_cast<int>(top.AsInteger()) + 1, 1);
}

// A copy of the current line of src appended to dst under the voucher header, without the
// ledger key and not ticked.
void AppendLineCopy(const db::DataSet& src, db::DataSet& dst, const db::DataSet& header) {
  AppendCopy(src, dst, header, {&FldIoDate, &FldIoDayNo, &FldInputDate, &FldInputTime, &FldUser});
  // Cleared after the copy, which brings the source's values with it. The row is left unposted, so
  // that the caller can still change it before its Post.
  ClearFields(dst, {FldAcDate, FldAcDayNo, FldAcItemNo, FldTick});
}

}  // namespace

// The number belongs to the open pair in CurCoNo and CurTp, whichever pair the dialog is browsing;
// the value dayNo comes in with is overwritten.
void NextIoDayNo(TDm& dm, const std::string& date, int& dayNo) {
  dayNo = NextNumber(dm.Data(),
                     "select max(" + Q(FldIoDayNo) + ") from Io where CoNo = :a and Tp = :b and " + Q(FldIoDate) +
                         " = :c and " + Q(FldIoDayNo) + " < :d",
                     {CurCoNo, CurTp, date, kNumberCeiling});
}

// Gaps are not filled: items 1, 2 and 5 give 6.
void NextIoItemNo(TDm& dm, const std::string& date, int dayNo, int& itemNo) {
  itemNo = NextNumber(dm.Data(),
                      "select max(" + Q(FldIoItemNo) + ") from IoChkr where CoNo = :a and Tp = :b and " + Q(FldIoDate) +
                          " = :c and " + Q(FldIoDayNo) + " = :d and " + Q(FldIoItemNo) + " < :e",
                      {CurCoNo, CurTp, date, dayNo, kNumberCeiling});
}

TIoCopyForm::TIoCopyForm(TDm& dm, QWidget* parent) : TCopyDlgBase(parent), dm_(dm) {
  setObjectName("IoCopyForm");
  setWindowTitle("IoCopyForm");
  auto table = [&dm](TsTable& t, const char* name, const char* file) { SetUpTable(t, dm.Data(), name, file); };
  table(Io_, "Io_", "Io.db");
  Io_.chName = "憑單";
  Io_.isMaster = true;
  Io_.Details[0] = &IoChkr_;
  Io_.SetIndexFieldNames(HeaderIndex());
  IoDs.SetDataSet(&Io_);
  table(IoChkr_, "IoChkr_", "IoChkr.DB");
  IoChkr_.SetIndexFieldNames(HeaderIndex() + ";" + FldIoItemNo);
  // Moving in Io_ re-ranges IoChkr_ to that voucher's lines. IoF_ and IoChkrF_ get no such link.
  IoChkr_.SetMasterSource(&IoDs);
  IoChkr_.SetMasterFields(HeaderIndex());
  IoChkrDs.SetDataSet(&IoChkr_);
  table(IoF_, "IoF_", "Io.db");
  IoF_.SetIndexFieldNames(HeaderIndex());
  table(IoChkrF_, "IoChkrF_", "IoChkr.DB");
  IoChkrF_.SetIndexFieldNames(HeaderIndex() + ";" + FldIoItemNo);
  Io_.AfterOpen = [](db::DataSet& ds) { SetFormats(ds, FldIoDate, {&FldDmny, &FldCmny}); };
  IoChkr_.AfterOpen = [](db::DataSet& ds) { SetFormats(ds, FldIoDate, {&FldMny}); };

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* page = new QWidget(PageControl);
  page->setObjectName("IoTs");
  PageControl->addTab(page, QString::fromUtf8("憑單"));
  ConoEd = NewEdit("ConoEd");
  TpEd = NewEdit("TpEd");
  IoDateEd = NewEdit("IoDateEd");
  NewIoDateEd = NewEdit("NewIoDateEd");
  SameDayChk = NewCheck("SameDayChk", "設為同一天");
  ShowOneCoChk = NewCheck("ShowOneCoChk", "只顯示目前公司");
  ShowOneCoChk->setChecked(true);
  StayOnTopChk = NewCheck("StayOnTopChk", "留在上層");
  StayOnTopChk->hide();
  StayOnTopChk->setEnabled(false);
  FindBn = NewButton("FindBn", "尋 找");
  CopyIoBn = NewButton("CopyIoBn", "抄這張");
  CopyIoChkrBn = NewButton("CopyIoChkrBn", "抄這筆");
  IoDn = NewBrowseNavigator("IoDn", &IoDs);
  IoChkrDn = NewBrowseNavigator("IoChkrDn", &IoChkrDs);
  IoDg = new TsDbGrid(this);
  IoDg->setObjectName("IoDg");
  IoDg->SetDataSource(&IoDs);
  for (const std::string* f : {&FldIoDate, &FldIoDayNo, &FldIoTp, &FldTotalMny, &FldCash, &FldTktMny,
                               &FldBankCollectMny, &FldDmny, &FldCmny, &FldNote, &FldFirm, &FldCoNo, &FldTp})
    IoDg->AddColumn(*f);
  IoChkrDg = new TsDbGrid(this);
  IoChkrDg->setObjectName("IoChkrDg");
  IoChkrDg->SetDataSource(&IoChkrDs);
  IoChkrDg->AddColumn(FldIoItemNo, "項號");
  for (const std::string* f : {&FldAcNo, &FldAcName, &FldNote, &FldMny, &FldDrCr, &FldMnyTp, &FldIncDec, &FldFirm,
                               &FldBankAccNo, &FldIoDate, &FldIoDayNo})
    IoChkrDg->AddColumn(*f);

  auto* pageLay = new QVBoxLayout(page);
  auto* top = new QGridLayout;
  auto label = [page](const char* t) { return new QLabel(QString::fromUtf8(t), page); };
  top->addWidget(label("公司編號"), 0, 0);
  top->addWidget(ConoEd, 0, 1);
  top->addWidget(label("帳別"), 0, 2);
  top->addWidget(TpEd, 0, 3);
  top->addWidget(label("憑單日期"), 0, 4);
  top->addWidget(IoDateEd, 0, 5);
  top->addWidget(FindBn, 0, 6);
  top->addWidget(ShowOneCoChk, 0, 7);
  top->addWidget(label("新憑單日期"), 1, 0);
  top->addWidget(NewIoDateEd, 1, 1);
  top->addWidget(SameDayChk, 1, 2, 1, 2);
  top->addWidget(CopyIoBn, 1, 4);
  top->addWidget(CopyIoChkrBn, 1, 5);
  top->addWidget(StayOnTopChk, 1, 6);
  pageLay->addLayout(top);
  pageLay->addWidget(IoDn);
  pageLay->addWidget(IoDg, 1);
  pageLay->addWidget(IoChkrDn);
  pageLay->addWidget(IoChkrDg, 2);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(PageControl);

  SetUp(Io_, IoChkr_, IoDateEd);
  connect(CopyIoBn, &QPushButton::clicked, this, [this] { CopyIoBnClick(); });
  connect(CopyIoChkrBn, &QPushButton::clicked, this, [this] { CopyIoChkrBnClick(); });
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "IoCopyForm");
}

TIoCopyForm::~TIoCopyForm() {
  // The layout is saved while the grids still exist. They and the navigators are deleted by hand
  // because the member data sources they point to are destroyed before the QWidget base would
  // delete its children.
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "IoCopyForm");
  delete IoDg;
  delete IoChkrDg;
  delete IoDn;
  delete IoChkrDn;
  if (IoCopyForm == this) IoCopyForm = nullptr;
}

void TIoCopyForm::FormShow() { ShowPair(); }

void TIoCopyForm::FormClose() { CloseTables(); }

void TIoCopyForm::FindBnClick() {
  std::string date = Text(IoDateEd);
  if (!CheckDate(date, true)) return;
  IoDateEd->setText(QString::fromStdString(date));
  FindIoLine(Text(ConoEd), Text(TpEd), date, 1, 1);
}

bool TIoCopyForm::FindIoLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo,
                             int itemNo) {
  return FindLine(coNo, tp, {coNo, tp, date, dayNo}, {coNo, tp, date}, FldIoItemNo, itemNo);
}

void TIoCopyForm::CopyIoBnClick() {
  if (!HasRow(Io_)) return;
  std::string target;
  if (!CopyTargetDate(NewIoDateEd, [this] { return dm_.Windows().IoDateEdText(); }, FldIoDate, target)) return;
  const bool copied = InTransaction(*Io_.GetDatabase(), {&IoF_, &IoChkrF_, &IoChkr_, &Io_}, Io_, [&] {
    int dayNo = 1;
    NextIoDayNo(dm_, target, dayNo);
    IoF_.OpenIfClosed();
    AppendCopy(Io_, IoF_);
    // Date and number replace those copied from the source, and the header is posted before the
    // lines because each line takes its voucher fields from the current row of IoF_.
    Set(IoF_, FldIoDate, target);
    IoF_.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
    StampInput(IoF_);
    ClearFields(IoF_, {"AcDate", "AcDayno", FldTick});
    IoF_.Post();
    IoChkrF_.OpenIfClosed();
    // The master link limits this loop to the lines of the voucher being copied. Their item
    // numbers are not reassigned.
    for (IoChkr_.First(); !IoChkr_.Eof(); IoChkr_.Next()) {
      AppendLineCopy(IoChkr_, IoChkrF_, IoF_);
      IoChkrF_.Post();
      MarkCopied(IoChkr_);
    }
    MarkCopied(Io_);
  });
  if (!copied) return;
  ShowCopiedVoucher(dm_.Io_, dm_.IoChkr_, FldIoDate, target);
  IoF_.Close();
  IoChkrF_.Close();
}

void TIoCopyForm::CopyIoChkrBnClick() {
  TDmTable& voucher = dm_.Io_;
  voucher.OpenIfClosed();
  // The target must be a posted voucher with a day number: a row still being inserted has no
  // stored header for the line to belong to.
  if (!HasRow(voucher) || voucher.State() == db::DataSetState::Insert || Int(voucher, FldIoDayNo) < 1) {
    Show("請先建立憑單 or 選取既有憑單");
    return;
  }
  if (!HasRow(IoChkr_)) return;
  if (Str(voucher, FldIoTp) != Str(IoChkr_, FldIoTp)) {
    Show("出納別(收支轉全)不同，不能抄這一筆。");
    return;
  }
  const std::string date = Str(voucher, FldIoDate);
  const int dayNo = Int(voucher, FldIoDayNo);
  const bool copied = InTransaction(*IoChkr_.GetDatabase(), {&IoChkrF_, &IoChkr_}, IoChkr_, [&] {
    int itemNo = 1;
    NextIoItemNo(dm_, date, dayNo, itemNo);
    IoChkrF_.OpenIfClosed();
    AppendLineCopy(IoChkr_, IoChkrF_, voucher);
    IoChkrF_.FieldByName(FldIoItemNo).SetAsInteger(itemNo);
    IoChkrF_.Post();
    MarkCopied(IoChkr_);
    // The line counts in its voucher's totals, computed the module's way.
    dm_.WriteIoTotals(date, dayNo);
  });
  if (!copied) return;
  IoChkrF_.Close();
  // The line went in through IoChkrF_, so the module's cursor is reopened to pick it up before the
  // totals are shown.
  Reopen(dm_.IoChkr_);
  dm_.ShowIoTotals();
}
