// The account-balance page 科目餘額: the month rows of the pair by period and account range,
// sorted by year-month or account, found, printed and exported; 收支簡表; and the colours of
// the ledger page's balance cells.
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "data/AcDmUnit.h"
#include "data/Lookup.h"
#include <QCheckBox>
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/RmnyRep.h"
#include "printing/Rmny_IoSum.h"

using namespace transui;

namespace {


}  // namespace

// Fills a page whose first row must already hold Rmny_YearSe and Rmny_MonSe, then adds a second
// row of print and search controls and the grid. The starting values are set before the signals
// are connected at the end, so building the page runs no query through them.
void TTransForm::BuildRmnyPage() {
  QWidget* page = Page("RmnyTs");
  QVBoxLayout* lay = PageLayout(page);
  auto* top = qobject_cast<QHBoxLayout*>(lay->itemAt(0)->layout());
  // 年 and 月 stand before their spins.
  top->insertWidget(0, Label(page, "年"));
  top->insertWidget(2, Label(page, "月"));
  Rmny_YearSe->setRange(80, 3000);
  Rmny_MonSe->setRange(1, 12);
  const int at = 4;
  RmnyRg = new TsRadioGroup("", {"不限", "全年", "某月"}, page, 3);
  RmnyRg->setObjectName("RmnyRg");
  RmnyRg->SetItemIndex(2);
  top->insertWidget(at, RmnyRg);
  top->insertWidget(at + 1, Label(page, "排序方式"));
  RmnyKeyBox = new QComboBox(page);
  RmnyKeyBox->setObjectName("RmnyKeyBox");
  RmnyKeyBox->addItems({QString::fromUtf8("年月;科目"), QString::fromUtf8("科目;年月")});
  top->insertWidget(at + 2, RmnyKeyBox);
  top->insertWidget(at + 3, Label(page, "起迄科目"));
  RmnyAno1Ed = Edit(page, "RmnyAno1Ed", 80);
  RmnyAno2Ed = Edit(page, "RmnyAno2Ed", 80);
  top->insertWidget(at + 4, RmnyAno1Ed);
  top->insertWidget(at + 5, RmnyAno2Ed);
  RmnyQryBn = PageButton(page, "RmnyQryBn", "查 詢");
  RmnyExcelBn = PageButton(page, "RmnyExcelBn", "Excel");
  RmnyRepBn = PageButton(page, "RmnyRepBn", "列 印");
  IoRepBn = PageButton(page, "IoRepBn", "收支簡表");
  int k = at + 6;
  for (QPushButton* b : {RmnyQryBn, RmnyExcelBn, RmnyRepBn, IoRepBn}) top->insertWidget(k++, b);

  auto* r2 = new QHBoxLayout;
  lay->insertLayout(1, r2);
  r2->addWidget(Label(page, "科目長度"));
  RmnyCodeLenEd = Edit(page, "RmnyCodeLenEd", 30);
  RmnyCodeLenEd->setText("4");
  r2->addWidget(RmnyCodeLenEd);
  RmnyCodeLenTpRg = new TsRadioGroup("", {"<=", "=", ">="}, page, 3);
  RmnyCodeLenTpRg->setObjectName("RmnyCodeLenTpRg");
  RmnyCodeLenTpRg->SetItemIndex(2);
  r2->addWidget(RmnyCodeLenTpRg);
  RmnyRep_NoZeroCheck = new QCheckBox(QString::fromUtf8("不印金額=0者"), page);
  RmnyRep_NoZeroCheck->setObjectName("RmnyRep_NoZeroCheck");
  RmnyRep_NoZeroCheck->setChecked(true);
  RmnyRep_ForceNewPageChk = new QCheckBox(QString::fromUtf8("自動分頁"), page);
  RmnyRep_ForceNewPageChk->setObjectName("RmnyRep_ForceNewPageChk");
  r2->addWidget(RmnyRep_NoZeroCheck);
  r2->addWidget(RmnyRep_ForceNewPageChk);
  r2->addWidget(Label(page, "年月"));
  RmnyFind_YmEd = Edit(page, "RmnyFind_YmEd", 70);
  r2->addWidget(RmnyFind_YmEd);
  r2->addWidget(Label(page, "科目"));
  RmnyFind_AnoEd = Edit(page, "RmnyFind_AnoEd", 80);
  r2->addWidget(RmnyFind_AnoEd);
  RmnyFindBn = PageButton(page, "RmnyFindBn", "尋 找");
  r2->addWidget(RmnyFindBn);
  r2->addStretch(1);

  // The stretch under the controls gives way to the grid.
  if (QLayoutItem* last = lay->itemAt(lay->count() - 1); last && last->spacerItem()) delete lay->takeAt(lay->count() - 1);
  RmnyDg = Grid(page, "RmnyDg");
  lay->addWidget(RmnyDg, 1);
  if (AcDm) RmnyDg->SetDataSource(&AcDm->RmnyQDs);
  for (const auto& [field, width] : {std::pair{"年月", 60}, {"科目", 80}, {"科目名稱", 200}, {"月結額", 110}, {"餘額", 110},
                                     {"出納餘額", 110}, {"出納別", 60}}) {
    TsDbColumn& col = RmnyDg->AddColumn(field, field, width);
    col.ReadOnly = true;
    // The width doubles as the mark of a money column: 月結額, 餘額 and 出納餘額 share 110, and changing
    // one width would also lose its right alignment.
    if (width == 110) col.Alignment = TsAlignment::Right;
  }

  // The ledger page's grid shows negative balances in red.
  DetailDg->OnCellAttr = [](TsDbGrid& g, const TsDbColumn& column, TsCellCanvas& c, const TsCellState& st) {
    auto* model = qobject_cast<TsDbGridModel*>(g.model());
    if (!model) return;
    const double balance = QString::fromStdString(model->RowValue(st.Row, "餘額")).toDouble();
    QColor text, back;
    // back is filled only on a true result, so the cell keeps its own brush otherwise; text is set
    // either way.
    if (DetailDgCellAttr(column.FieldName, balance, st.Selected, text, back)) c.Brush = back;
    c.FontColor = text;
  };
  connect(RmnyQryBn, &QPushButton::clicked, this, [this] { RmnyRgClick(); });
  connect(RmnyExcelBn, &QPushButton::clicked, this, [this] { RmnyExcelBnClick(); });
  connect(RmnyRepBn, &QPushButton::clicked, this, [this] { RmnyRepBnClick(); });
  connect(IoRepBn, &QPushButton::clicked, this, [this] { IoRepBnClick(); });
  connect(RmnyFindBn, &QPushButton::clicked, this, [this] { RmnyFindBnClick(); });
  connect(RmnyKeyBox, &QComboBox::currentIndexChanged, this, [this] { RmnyKeyBoxChange(); });
  connect(RmnyAno1Ed, &QLineEdit::returnPressed, this, [this] { RmnyAnoEdKeyDown(RmnyAno1Ed); });
  connect(RmnyAno2Ed, &QLineEdit::returnPressed, this, [this] { RmnyAnoEdKeyDown(RmnyAno2Ed); });
  connect(RmnyFind_YmEd, &QLineEdit::returnPressed, this, [this] { RmnyFind_YmEdKeyDown(); });
  connect(RmnyFind_AnoEd, &QLineEdit::returnPressed, this, [this] { RmnyFindBnClick(); });
  connect(RmnyRg, &TsRadioGroup::Clicked, this, [this](int) { RmnyRgClick(); });
  for (QSpinBox* sp : {Rmny_YearSe, Rmny_MonSe}) connect(sp, &QSpinBox::valueChanged, this, [this] { RmnyRgClick(); });
}

// Rebuilds and reopens RmnyQ_ from the controls, leaving it on the first row. Export and print
// call it first so that their rows match the page, and it also refreshes RmnyPrintLevel and
// RmnyRepKeyFields, which RmnyRepOptions reads later.
void TTransForm::RmnyRgClick() {
  if (!AcDm) return;
  // Code length does not narrow the query; it is only kept for the report.
  RmnyPrintLevel = StrToIntDef(EdText(RmnyCodeLenEd), 4);
  // Padding keeps the text order equal to the time order: year 99 and month 3 give "  99" and
  // "03", and "  9903" sorts before " 10001".
  const std::string year = Format("%4d", Rmny_YearSe->value()), month = Format("%2.2d", Rmny_MonSe->value());
  std::string sql = "SELECT * FROM \"Rmny.DB\" WHERE CoNo = :c AND Tp = :t";
  std::vector<std::pair<std::string, std::string>> params{{"c", CurCoNo}, {"t", CurTp}};
  const int kind = RmnyRg->ItemIndex();
  // For 2014 the whole year becomes 201401 to 201412, and month 3 gives 201403 at both ends. Index
  // 0 adds no condition, so the period is left open.
  if (kind == 1) {
    sql += " AND \"年月\" >= :y1 AND \"年月\" <= :y2";
    params.push_back({"y1", year + "01"});
    params.push_back({"y2", year + "12"});
  } else if (kind == 2) {
    sql += " AND \"年月\" >= :y1 AND \"年月\" <= :y2";
    params.push_back({"y1", year + month});
    params.push_back({"y2", year + month});
  }
  const std::string a1 = Trim(EdText(RmnyAno1Ed)), a2 = Trim(EdText(RmnyAno2Ed));
  if (!a1.empty()) {
    sql += " AND \"科目\" >= :a1";
    params.push_back({"a1", a1});
  }
  if (!a2.empty()) {
    sql += " AND \"科目\" <= :a2";
    params.push_back({"a2", a2});
  }
  const bool byAccount = RmnyKeyBox->currentIndex() == 1;
  sql += byAccount ? " ORDER BY CoNo, Tp, \"科目\", \"年月\"" : " ORDER BY CoNo, Tp, \"年月\", \"科目\"";
  // Must name the same order as the ORDER BY above, since RmnyRepOptions sets byAccount from this
  // text.
  RmnyRepKeyFields = byAccount ? "Cono;Tp;" + FldAcNo + ";年月" : "Cono;Tp;年月;" + FldAcNo;
  TsQuery& q = AcDm->RmnyQ_;
  // The data source is off while the query closes and reopens. The catch below lets control reach
  // the line that turns it on again.
  AcDm->RmnyQDs.SetEnabled(false);
  try {
    q.Close();
    q.SetSQL(sql);
    for (const auto& [n, v] : params) q.ParamByName(n).SetAsString(v);
    q.Open();
    // Last comes before First so that the query ends on its first row.
    q.Last();
    q.First();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  AcDm->RmnyQDs.SetEnabled(true);
}

// Gives the Rmny_ table the same order as the page when it is open, then reruns the query. A
// refused index is ignored, because the query sorts by its own ORDER BY.
void TTransForm::RmnyKeyBoxChange() {
  if (AcDm && AcDm->Rmny_.Active()) {
    try {
      AcDm->Rmny_.SetIndexFieldNames(RmnyKeyBox->currentIndex() == 1 ? "Cono;Tp;" + FldAcNo + ";年月"
                                                                      : "Cono;Tp;年月;" + FldAcNo);
    } catch (const std::exception&) {
    }
  }
  RmnyRgClick();
}

// Replaces what was typed by the account code the lookup settles on; if either lookup finds
// nothing, the text stays. Only Enter in the second field reruns the query, so a new lower bound
// waits for that or for another trigger.
void TTransForm::RmnyAnoEdKeyDown(TsEdit* edit) {
  std::string name;
  LookupCmd("科目表_以科目查名稱" + EdText(edit), "Trans", name);
  if (LookupFound(name)) {
    std::string code;
    // This command carries no account of its own, so it has to follow the name lookup.
    LookupCmd("科目表_科目", "Trans", code);
    if (LookupFound(code)) edit->setText(QString::fromStdString(code));
  }
  if (edit == RmnyAno2Ed) RmnyRgClick();
}

void TTransForm::RmnyFind_YmEdKeyDown() {
  std::string ym = EdText(RmnyFind_YmEd);
  if (CheckYearMonth(ym, true)) RmnyFind_YmEd->setText(QString::fromStdString(ym));
}

// Moves within the rows already loaded, without a new query, to the first row that is at or after
// both given values. If none qualifies, the loop leaves the query at its end.
void TTransForm::RmnyFindBnClick() {
  if (!AcDm) return;
  std::string ym = EdText(RmnyFind_YmEd);
  if (!Trim(ym).empty()) {
    if (!CheckYearMonth(ym, true)) return;
    RmnyFind_YmEd->setText(QString::fromStdString(ym));
  }
  const std::string ac = Trim(EdText(RmnyFind_AnoEd));
  if (Trim(ym).empty() && ac.empty()) return;
  TsQuery& q = AcDm->RmnyQ_;
  if (!q.Active()) return;
  AcDm->RmnyQDs.SetEnabled(false);
  for (q.First(); !q.Eof(); q.Next()) {
    // Both tests compare text. Searching 201403 and 1101 passes over 201403/1001 and stops at
    // 201403/1102; account 11011 also counts as after 1101.
    if ((Trim(ym).empty() || q.FieldByName("年月").AsString() >= ym) &&
        (ac.empty() || q.FieldByName(FldAcNo).AsString() >= ac))
      break;
  }
  AcDm->RmnyQDs.SetEnabled(true);
}

void TTransForm::RmnyExcelBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  RmnyRgClick();
  const std::string year = Format("%4d", Rmny_YearSe->value()), month = Format("%2.2d", Rmny_MonSe->value());
  const int kind = RmnyRg->ItemIndex();
  // Gives an empty text, 2014年 or 2014年03月; it goes into both the title and the file name.
  const std::string period = kind == 0 ? "" : kind == 1 ? year + "年" : year + "年" + month + "月";
  std::string title = period + " 科目餘額表 ";
  if (!Trim(EdText(RmnyAno1Ed)).empty() || !Trim(EdText(RmnyAno2Ed)).empty())
    title += " " + EdText(RmnyAno1Ed) + " ~ " + EdText(RmnyAno2Ed);
  TListExport job;
  job.itemText = ExcelRg ? ExcelRg->CurrentText() : "2000";
  job.baseName = QDir::currentPath().toStdString() + "/" + CoName + "_科目餘額_" + period;
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + "產生 Excel : " + job.baseName + ".xls"));
  job.title = RepTitle + title;
  job.headers = {"年月", FldAcNo, "科目名稱", "月結額", "餘額"};
  job.widths = {{"A", 10}, {"B", 30}, {"C", 10}, {"D", 10}, {"E", 10}, {"F", 10}, {"G", 10}};
  // The row count takes over the window title during the export; the last line of the method puts
  // the usual title back.
  job.onRow = [this](int n) { setWindowTitle(QString::number(n)); };
  TsQuery& q = AcDm->RmnyQ_;
  AcDm->RmnyQDs.SetEnabled(false);
  try {
    RunListExport(job, [&](TExportSheet& sheet) {
      for (q.First(); !q.Eof(); q.Next())
        sheet.Row({{q.FieldByName("年月").AsString()},
                   {q.FieldByName(FldAcNo).AsString()},
                   {q.FieldByName("科目名稱").AsString()},
                   {FormatMoney(q.FieldByName("月結額").AsFloat(), RoundMnyd), false},
                   {FormatMoney(q.FieldByName("餘額").AsFloat(), RoundMnyd), false}});
    });
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // The export loop ends past the last row, so the cursor goes back before the grid is attached
  // again.
  q.First();
  AcDm->RmnyQDs.SetEnabled(true);
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + CoName));
}

void TTransForm::IoRepBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  printing::UsingRepHost host(this);
  // A form that already exists is borrowed and left alone; only one created here is deleted, and
  // the pointer is cleared so that the next click does not use a deleted form.
  const bool made = Rmny_IoSumRepForm == nullptr;
  if (made) Rmny_IoSumRepForm = new TRmny_IoSumRepForm(*AcDm);
  try {
    Rmny_IoSumRepForm->PrintSummary(Format("%4d", Rmny_YearSe->value()), Format("%2.2d", Rmny_MonSe->value()),
                                    RmnyRg->CurrentText());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  if (made) {
    delete Rmny_IoSumRepForm;
    Rmny_IoSumRepForm = nullptr;
  }
}

// Returns true only for a negative 餘額, and only then sets back: -1 is red on white, or on yellow
// when selected. Zero and other columns get black text and leave back untouched.
bool TTransForm::DetailDgCellAttr(const std::string& fieldName, double balance, bool selected, QColor& text,
                                  QColor& back) {
  if (fieldName == "餘額" && balance < 0) {
    text = Qt::red;
    back = selected ? Qt::yellow : Qt::white;
    return true;
  }
  text = Qt::black;
  return false;
}

// Reads RmnyPrintLevel and RmnyRepKeyFields as the last RmnyRgClick left them, so that call has to
// come first.
TRmnyRepOptions TTransForm::RmnyRepOptions() const {
  TRmnyRepOptions o;
  o.level = RmnyPrintLevel;
  o.levelTp = RmnyCodeLenTpRg->CurrentText();
  o.noZero = RmnyRep_NoZeroCheck->isChecked();
  o.forceNewPage = RmnyRep_ForceNewPageChk->isChecked();
  // rfind from position 0 is a starts-with test: true for FldAcNo before 年月, false for the reverse
  // order.
  o.byAccount = RmnyRepKeyFields.rfind("Cono;Tp;" + FldAcNo, 0) == 0;
  if (CoNamePrefix == "竹湖" && AcDm)
    o.parentOnly = [](const std::string& code) {
      // CurCoNo and CurTp are read when the report calls this, not when the options are made.
      db::Query q(BaseDm->dbm, "SELECT \"可輸入\" FROM \"Ano.DB\" WHERE CoNo = :c AND Tp = :t AND \"科目\" = :a");
      q.ParamByName("c").SetAsString(CurCoNo);
      q.ParamByName("t").SetAsString(CurTp);
      q.ParamByName("a").SetAsString(code);
      q.Open();
      // A code not found is no parent; one found is a parent unless 可輸入 is "1".
      return !q.Eof() && q.Fields(0).AsString() != "1";
    };
  return o;
}

void TTransForm::RmnyRepBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  RmnyRgClick();
  printing::UsingRepHost host(this);
  TRmnyRepForm form(AcDm->RmnyQ_);
  AcDm->RmnyQDs.SetEnabled(false);
  try {
    form.PrintReport(RmnyRepOptions());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  AcDm->RmnyQDs.SetEnabled(true);
}
