// The voucher page's print row: 起迄日期 and 張號起迄, 列印憑單 (one voucher a page with its
// lines). The range edits also serve the cashier detail report.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/ui/Dialogs.h"
#include "printing/IoRep.h"
#include "printing/RepHost.h"

// The two date edits start at TodayYmd, so an untouched row covers that one date. On a page
// without a QGridLayout only the placing of the row is skipped; the controls and the click still
// exist.
void TIoForm::BuildIoRepControls() {
  QWidget* page = Page("IoTs");
  auto* grid = qobject_cast<QGridLayout*>(page->layout());
  auto* row = new QHBoxLayout;
  auto edit = [page, row](const char* name, int width) {
    auto* e = new TsEdit(page);
    e->setObjectName(name);
    e->setFixedWidth(width);
    row->addWidget(e);
    return e;
  };
  row->addWidget(new QLabel("起迄日期", page));
  IoDateEd1 = edit("IoDateEd1", 84);
  row->addWidget(new QLabel("~", page));
  IoDateEd2 = edit("IoDateEd2", 84);
  for (TsEdit* e : {IoDateEd1, IoDateEd2}) e->setText(QString::fromStdString(TodayYmd));
  row->addWidget(new QLabel("張號起迄", page));
  IoRptStartNoEd = edit("IoRptStartNoEd", 50);
  row->addWidget(new QLabel("~", page));
  IoRptEndNoEd = edit("IoRptEndNoEd", 50);
  IoRptBn = new QPushButton("列印憑單", page);
  IoRptBn->setObjectName("IoRptBn");
  row->addWidget(IoRptBn);
  BuildIoDrControls(row);
  row->addStretch(1);
  if (grid) grid->addLayout(row, 9, 0, 1, 8);
  connect(IoRptBn, &QPushButton::clicked, this, [this] { IoRptBnClick(); });
}

// The checked text goes back into its edit, so the edit shows what the caller gets. If the second
// date fails, from is already set, so the outputs count only when the result is true.
bool TIoForm::IoRepRange(std::string& from, std::string& to) {
  for (auto [edit, out] : {std::pair{IoDateEd1, &from}, {IoDateEd2, &to}}) {
    std::string text = edit->text().toStdString();
    if (!CheckDate(text, true)) return false;
    edit->setText(QString::fromStdString(text));
    *out = text;
  }
  return true;
}

void TIoForm::IoRptBnClick() {
  if (!Dm) return;
  std::string from, to;
  if (!IoRepRange(from, to)) return;
  // Blank or non-numeric text becomes 0. Both numbers go to the report and take no part in the
  // table range below.
  const int startNo = StrToIntDef(Trim(IoRptStartNoEd->text().toStdString()), 0);
  const int endNo = StrToIntDef(Trim(IoRptEndNoEd->text().toStdString()), 0);
  TsTable& io = Dm->Io_;
  try {
    io.OpenIfClosed();
    // The day number runs from 0 on the first date to 32767 on the last, so the dates between are
    // taken in whole.
    io.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(from), db::Value(0)},
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(to), db::Value(32767)});
    printing::TIoRep rep(io, Dm->IoChkr_, startNo, endNo);
    // A named object, so that the host lives until PrintOrPreview has returned.
    const printing::UsingRepHost host(this);
    rep.PrintOrPreview(this);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    // The print range is dropped before the message box opens. An EAbort shows nothing and reaches
    // the same call at the end.
    TDm::RangeOnPair(io);
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  TDm::RangeOnPair(io);
}
