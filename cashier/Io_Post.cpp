// 過帳 on the voucher page and the balance page 餘額 (the month rows of the pair, their order,
// 清空餘額表). The arithmetic is IoPost's; this page checks the inputs, guards the job and
// puts the window's tables back.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <tuple>

#include "cashier/Io.h"
#include "foundation/cbn.h"
#include "cashier/IoPost.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

namespace {
// Adds the posting controls to the voucher page, builds the balance page and runs the two jobs on
// the pair's month balances. Posting checks the base date and the start month, switches four data
// sources off under a job guard and leaves the calculation to IoPost. The guard's exit action
// refreshes the tables and restores the sources, and only then do the boxes appear. Whenever the
// balance table is reopened or reordered here, its range on the pair is set again.
const char* const kNoBaseDate = "請於 [公司]視窗內 填入 [出納期初餘額基準日]";
}

// The voucher page needs its QGridLayout by now: without one the cast gives null, and the start
// month edit and the posting button are not created.
void TIoForm::BuildPostPage() {
  // 起始年月 and 過帳 at the end of the voucher page's first row.
  if (auto* grid = qobject_cast<QGridLayout*>(Page("IoTs")->layout())) {
    QWidget* page = Page("IoTs");
    IoCalcYmEd = new TsEdit(page);
    IoCalcYmEd->setObjectName("IoCalcYmEd");
    IoCalcYmEd->setFixedWidth(70);
    IoCalcBn = new QPushButton("過帳", page);
    IoCalcBn->setObjectName("IoCalcBn");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("起始年月", page));
    row->addWidget(IoCalcYmEd);
    row->addWidget(IoCalcBn);
    grid->addLayout(row, 0, 8);
    connect(IoCalcBn, &QPushButton::clicked, this, [this] { IoCalcBnClick(); });
  }

  QWidget* page = Page("RmnyTs");
  auto* grid = new QGridLayout(page);
  IoRmnyKeyBox = new TsComboBox(page);
  IoRmnyKeyBox->setObjectName("IoRmnyKeyBox");
  IoRmnyKeyBox->addItems({"年月;科目", "科目;年月"});
  // Adding items selects the first one; -1 undoes that so the placeholder shows. The signal is
  // connected further down, so this does not trigger a reorder.
  IoRmnyKeyBox->setCurrentIndex(-1);
  IoRmnyKeyBox->setPlaceholderText("請選擇鍵值");
  EmptyRmnyBn = new QPushButton("清空餘額表", page);
  EmptyRmnyBn->setObjectName("EmptyRmnyBn");
  IoRmnyDg = new TsDbGrid(page);
  IoRmnyDg->setObjectName("IoRmnyDg");
  if (Dm) IoRmnyDg->SetDataSource(&Dm->IoRmnyDs);
  {
    std::vector<TsDbColumn> cols;
    for (const auto& [field, width, right] : std::initializer_list<std::tuple<const char*, int, bool>>{
             {"科目", 100, false}, {"科目名稱", 220, false}, {"年月", 80, false}, {"出納餘額", 120, true}}) {
      TsDbColumn c;
      c.FieldName = field;
      c.TitleCaption = field;
      c.Width = width;
      c.ReadOnly = true;
      if (right) c.Alignment = TsAlignment::Right;
      cols.push_back(c);
    }
    IoRmnyDg->SetColumns(cols);
  }
  grid->addWidget(IoRmnyKeyBox, 0, 0);
  grid->addWidget(EmptyRmnyBn, 0, 1);
  grid->addWidget(HelpButton(page, "Cbn7", "出納餘額表"), 0, 3);
  grid->addWidget(IoRmnyDg, 1, 0, 1, 4);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(1, 1);
  connect(IoRmnyKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { IoRmnyKeyBoxChange(); });
  connect(EmptyRmnyBn, &QPushButton::clicked, this, [this] { EmptyRmnyBnClick(); });
}

// Entering the page: the pair's month rows in account order.
void TIoForm::RmnyTsShow() {
  // The table is closed first, and any master link, filter or order left from another use is
  // replaced before it opens. The order begins with Cono and Tp, the fields of the pair, ahead of
  // the range set on it.
  if (!Dm) return;
  TsTable& t = Dm->IoRmny_;
  t.Close();
  Dm->IoRmnyDs.SetDataSet(&t);
  Dm->IoRmnyDs.SetEnabled(true);
  t.SetMasterSource(nullptr);
  t.SetFiltered(false);
  t.SetIndexFieldNames("Cono;Tp;" + FldAcNo + ";年月");
  t.Open();
  TDm::RangeOnPair(t);
}

void TIoForm::IoRmnyKeyBoxChange() {
  if (!Dm || !Dm->IoRmny_.Active()) return;
  // The item's text is itself the tail of the index: "科目;年月" gives "Cono;Tp;科目;年月". The items must
  // therefore stay field names, and an empty box, matching neither text, changes nothing.
  const std::string key = IoRmnyKeyBox->currentText().toStdString();
  if (key != "年月;科目" && key != "科目;年月") return;
  Dm->IoRmny_.SetIndexFieldNames("Cono;Tp;" + key);
  TDm::RangeOnPair(Dm->IoRmny_);
}

// Does nothing while a job runs. The table is closed during the emptying and reopened only if it
// was open before, even after a failure, so the grid is back before the error box shows.
void TIoForm::EmptyRmnyBnClick() {
  if (!Dm || TJobGuard::Busy()) return;
  TsTable& t = Dm->IoRmny_;
  const bool open = t.Active();
  t.Close();
  std::string error;
  try {
    IoEmptyRmny(Dm->Data(), CurCoNo, CurTp);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (open) {
    t.Open();
    TDm::RangeOnPair(t);
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}

void TIoForm::IoCalcBnClick() {
  if (!Dm || TJobGuard::Busy()) return;
  // Eof and Bof together mean the company table has no row; base then stays empty and ends in the
  // same box as an invalid date.
  std::string base = AcDm && AcDm->Co_.Active() && !(AcDm->Co_.Eof() && AcDm->Co_.Bof())
                         ? AcDm->Co_.FieldByName("IoInitDate").AsString()
                         : std::string();
  if (Trim(base).empty() || !CheckDate(base, false)) {
    ui::Dialogs().Message(kNoBaseDate);
    return;
  }
  std::string startYm = Trim(IoCalcYmEd->text().toStdString());
  // A blank start month is allowed and passed on to IoPost as it is; a filled one must pass the
  // check.
  if (!startYm.empty() && !CheckYearMonth(startYm, true)) return;

  const std::string pair = "     [" + CoName + "]" + "[" + CurCoNo + CurTp + "]";
  std::string caption, message;
  TIoPostResult result;
  bool posted = false;
  {
    TJobGuard guard(this, "出納過帳");
    if (!guard.Started()) return;
    TDm& d = *Dm;
    // The grids stop following while the rows change under them, and read them again after.
    db::DataSource* sources[] = {&d.AnoDs, &d.IoRmnyDs, &d.BankAccDs, &d.IoDailyDs};
    std::vector<std::pair<db::DataSource*, bool>> was;
    for (db::DataSource* s : sources) {
      // Each source's own state is remembered, so one that was already off stays off afterwards.
      was.emplace_back(s, s->Enabled());
      s->SetEnabled(false);
    }
    // The list is captured by copy because it is declared after the guard and is gone when the
    // guard's exit action runs. The tables are refreshed before the sources come back on, so the
    // grids read finished rows.
    guard.OnExit([was, &d] {
      for (TsTable* t : {&d.IoDaily_, &d.IoRmny_, &d.BankAcc_, &d.Ano_})
        if (t->Active()) t->Refresh();
      for (const auto& [s, on] : was) s->SetEnabled(on);
      if (d.Ano_.Active()) d.Ano_.First();
    });
    TIoPostRun run;
    run.CoNo = CurCoNo;
    run.Tp = CurTp;
    run.BaseDate = base;
    run.StartYm = startYm;
    run.Started = [&](const TIoPostResult& r) {
      // Shows the first month actually used, which matters when the edit was left blank. The
      // caption is also kept for the completion title.
      IoCalcYmEd->setText(QString::fromStdString(r.FirstYm));
      caption = "出納過帳 由 [" + r.PrevYm + "] 之結餘起算" + (r.MadeFull ? " (缺前月餘額, 改由期初金額起算)" : "") + pair;
      guard.Progress(caption);
    };
    run.Progress = [&](const std::string& date) { guard.Progress(date + "   [" + CoName + "][" + CurCoNo + CurTp + "]"); };
    try {
      result = IoPost(d.Data(), run);
      posted = true;
    } catch (const EIoPostLocked& e) {
      message = e.what();
    } catch (const std::exception& e) {
      message = e.what();
    }
  }
  // After the transaction and the guard: the boxes.
  if (!message.empty()) {
    ui::Dialogs().Message(message);
    return;
  }
  if (posted) {
    // Set after the guard has ended, so the title stays. A completed posting can still carry
    // errors, each shown in its own box.
    setWindowTitle(QString::fromStdString(caption + " 過帳完成"));
    for (const std::string& e : result.Errors) ui::Dialogs().Message(e);
  }
}
