// The voucher page: headers and their lines, the browse by date and type, a new voucher, and
// OK (what is pending posted, the totals recomputed by the data module, a transfer's balance
// checked). The rules that number, default and check rows are the data module's.
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

// Builds the voucher page and handles its buttons around one shared browse of headers, whose lines
// show in the second grid. The date edit and the type radio decide that browse through
// IoTypeRgClick, which a new voucher also runs before it appends its header. OK posts pending
// rows, then has the totals written and shown; deleting removes lines and header in one
// transaction. IoDateEd must exist before the grids are built, because its Return key is connected
// here.
void TIoForm::BuildVoucherGrids(QGridLayout* grid) {
  QWidget* page = Page("IoTs");
  IoTypeRg = new TsRadioGroup("", {"收", "支", "轉", "全"}, page, 4);
  IoTypeRg->setObjectName("IoTypeRg");
  IoTypeRg->SetItemIndex(3);
  NewIoBn = new QPushButton("新增憑單", page);
  NewIoBn->setObjectName("NewIoBn");
  IoChkrOkBn = new QPushButton("OK", page);
  IoChkrOkBn->setObjectName("IoChkrOkBn");
  IoDelBn = new QPushButton("刪整張", page);
  IoDelBn->setObjectName("IoDelBn");
  IoDn = new TsDbNavigator(page);
  IoDn->setObjectName("IoDn");
  IoDg = new TsDbGrid(page);
  IoDg->setObjectName("IoDg");
  IoChkrDn = new TsDbNavigator(page);
  IoChkrDn->setObjectName("IoChkrDn");
  IoChkrDg = new TsDbGrid(page);
  IoChkrDg->setObjectName("IoChkrDg");
  if (Dm) {
    IoDn->SetDataSource(&Dm->IoDs);
    IoDg->SetDataSource(&Dm->IoDs);
    IoChkrDn->SetDataSource(&Dm->IoChkrDs);
    IoChkrDg->SetDataSource(&Dm->IoChkrDs);
  }
  // The header navigator moves and saves; new headers come from 新增憑單.
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    using N = TsDbNavigator;
    const bool header = b == N::nbFirst || b == N::nbLast || b == N::nbDelete || b == N::nbPost || b == N::nbCancel;
    const bool line = b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel;
    IoDn->ButtonAt(static_cast<N::Button>(b))->setVisible(header);
    IoChkrDn->ButtonAt(static_cast<N::Button>(b))->setVisible(line);
  }
  grid->addWidget(IoTypeRg, 1, 0, 1, 4);
  grid->addWidget(NewIoBn, 1, 4);
  grid->addWidget(IoChkrOkBn, 1, 5);
  grid->addWidget(IoDelBn, 1, 6);
  grid->addWidget(IoDn, 2, 0, 1, 4);
  grid->addWidget(IoDg, 3, 0, 1, 8);
  grid->addWidget(IoChkrDn, 4, 0, 1, 4);
  grid->addWidget(IoChkrDg, 5, 0, 1, 8);
  grid->setRowStretch(3, 1);
  grid->setRowStretch(5, 2);
  BuildVoucherTools(grid);

  connect(IoTypeRg, &TsRadioGroup::Clicked, this, [this](int) { IoTypeRgClick(); });
  connect(IoDateEd, &QLineEdit::returnPressed, this, [this] { IoTypeRgClick(); });
  connect(NewIoBn, &QPushButton::clicked, this, [this] { NewIoBnClick(); });
  connect(IoChkrOkBn, &QPushButton::clicked, this, [this] { IoChkrOkBnClick(); });
  connect(IoDelBn, &QPushButton::clicked, this, [this] { IoDelBnClick(); });
}

// Returns false when the date is refused or the header table is closed, and callers must then
// stop, since the browse was not set. Without a date the browse covers every date of the pair.
bool TIoForm::IoTypeRgClick() {
  std::string date = IoDateEd->text().toStdString();
  // An empty text or a single space compares as not greater than " ", so both count as no date.
  const bool withDate = date > " ";
  if (withDate) {
    if (!CheckDate(date, true)) return false;
    IoDateEd->setText(QString::fromStdString(date));
  }
  const std::string type = IoTypeRg->CurrentText();
  // Set before the table check, so the kinds offered for a line follow the chosen type even when
  // the table is closed.
  IoChkrDg->SetPickList(FldMnyTp, MnyTpPickList(type));
  if (!Dm || !Dm->Io_.Active()) return false;
  TsTable& io = Dm->Io_;
  // The previous type's filter goes first; for 全 nothing below turns one on again.
  io.SetFiltered(false);
  // With a date, the range fixes pair and date and lets the day number run from 0 to 10000; a
  // voucher numbered higher would not be listed.
  if (withDate)
    io.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(0)},
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(10000)});
  else
    TDm::RangeOnPair(io);
  if (type != "全") {
    io.SetFilter(FldIoTp + " = '" + type + "'");
    io.SetFiltered(true);
  }
  return true;
}

void TIoForm::NewIoBnClick() {
  if (!Dm) return;
  if (Trim(IoDateEd->text().toStdString()).empty()) {
    ui::Dialogs().Message("憑單日期 空白");
    return;
  }
  TsTable& io = Dm->Io_;
  io.Close();
  io.Open();
  // The reopened table needs its range and filter set again; a refused date ends here, before
  // anything is appended.
  if (!IoTypeRgClick()) return;
  try {
    io.Append();
    // The header is posted at once, so the line appended below already has a stored voucher to
    // belong to.
    io.Post();
  } catch (const db::EAbort&) {
    // EAbort ends the action without a box; the half-made header is dropped so the table returns
    // to browsing.
    if (io.State() != db::DataSetState::Browse) io.Cancel();
    return;
  } catch (const std::exception& e) {
    if (io.State() != db::DataSetState::Browse) io.Cancel();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  IoChkrDg->setFocus();
  // If this append is aborted, the header posted above stays, as a voucher without lines.
  try {
    Dm->IoChkr_.Append();
  } catch (const db::EAbort&) {
  }
}

void TIoForm::IoChkrOkBnClick() {
  if (!Dm || !Dm->Io_.Active()) return;
  TDm& d = *Dm;
  // Runs from the notes up to the header. A row that cannot be posted is cancelled, losing its
  // pending edit, and the loop goes on, so the totals come from what was stored.
  for (TsTable* t : std::initializer_list<TsTable*>{&d.IoTkt_, &d.IoRelTkt_, &d.IoChkr_, &d.Io_}) {
    if (!t->Active()) continue;
    try {
      t->PostIfEditing();
    } catch (const db::EAbort&) {
      t->Cancel();
    } catch (const std::exception& e) {
      t->Cancel();
      ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    }
  }
  // Eof and Bof together mean an empty browse, which has no voucher to total.
  if (d.Io_.Eof() && d.Io_.Bof()) return;
  // The key is read after the posts, so it is that of the stored header.
  const std::string date = d.Io_.FieldByName(FldIoDate).AsString();
  const int dayNo = d.Io_.FieldByName(FldIoDayNo).AsInteger();
  try {
    d.WriteIoTotals(date, dayNo);
  } catch (const db::EAbort&) {
    return;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  d.ShowIoTotals();
  if (Trim(d.Io_.FieldByName(FldIoTp).AsString()) == "轉") {
    // Both sides are rounded before comparing, because sums of doubles can differ in the last
    // bits: 0.1 + 0.2 is not exactly 0.3. An unbalanced transfer is only reported; its rows and
    // totals stay stored.
    const double debit = RoundDecimals(d.Io_.FieldByName(FldDmny).AsFloat(), RoundMnyd);
    const double credit = RoundDecimals(d.Io_.FieldByName(FldCmny).AsFloat(), RoundMnyd);
    if (debit != credit) {
      ui::Dialogs().Message("借方 " + FormatMoney(debit, MnyFmt) + "<> 貸方 " + FormatMoney(credit, MnyFmt));
      return;
    }
    setWindowTitle(QString::fromStdString("出納 IoForm    [" + CoName + "][" + CurCoNo + CurTp + "]"));
  }
  if (d.IoChkr_.Active()) d.IoChkr_.First();
}

void TIoForm::IoDelBnClick() {
  if (!Dm || !Dm->Io_.Active() || (Dm->Io_.Eof() && Dm->Io_.Bof())) return;
  if (!ui::Dialogs().Confirm("請確定")) return;
  if (!ui::Dialogs().Confirm("刪除整張憑單, 請再次確定")) return;
  TDm& d = *Dm;
  // The values stand in the order of the placeholders :c, :t, :d and :n in the query below.
  const std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), db::Value(d.Io_.FieldByName(FldIoDate).AsString()),
                                   db::Value(d.Io_.FieldByName(FldIoDayNo).AsInteger())};
  // Every line's links first: nothing is deleted when one line still has some.
  int links = 0;
  if (d.DmQ_.OpenSql("select count(*) from TktRel where CoNo = :c and Tp = :t and " + FldIoDate + " = :d and " +
                         FldIoDayNo + " = :n",
                     key))
    links = d.DmQ_.Fields(0).AsInteger();
  d.DmQ_.Close();
  if (links > 0) {
    ui::Dialogs().Message("[" + d.IoChkr_.chName + "] 還有下層記錄 : [" + d.IoRelTkt_.chName + "] 不可刪除");
    return;
  }
  db::Database& data = *d.Io_.GetDatabase();
  // Lines and header go together: a failure on any line brings back those already deleted.
  data.StartTransaction();
  try {
    d.IoChkr_.PostIfEditing();
    d.IoChkr_.First();
    // Delete moves on to the following row, so there is no Next. The starting count caps the loop:
    // with 3 lines it makes at most 3 deletes, even if a row were to stay.
    for (int left = d.IoChkr_.RecordCount(); left > 0 && !d.IoChkr_.Eof(); --left) d.IoChkr_.Delete();
    d.Io_.Delete();
    data.Commit();
  } catch (const std::exception& e) {
    // Pending edits are dropped before the rollback, and the refresh then shows the restored rows.
    for (TsTable* t : std::initializer_list<TsTable*>{&d.IoChkr_, &d.Io_})
      if (t->Active()) t->Cancel();
    data.Rollback();
    d.Io_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

std::string TIoForm::IoTypeText() const { return IoTypeRg->CurrentText(); }
std::string TIoForm::IoDateEdText() const { return IoDateEd->text().toStdString(); }
// Both tests are needed, since a hidden window still has a current tab.
bool TIoForm::IoTsActive() const { return isVisible() && Pgc->currentWidget() == Page("IoTs"); }
void TIoForm::FocusIoChkrDg() { IoChkrDg->setFocus(); }
