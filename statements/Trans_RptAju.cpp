// The statement templates page 基本月報表 (RptAjuTs under SumPgc): the template headers of
// AcDm's RptTp_ over their lines RptAju_, the current line's formula, the period and range
// choices and buttons of the statement run, the editing switch, copy, font and text save,
// and the chart page's two generators. The generators' and the copy's table work is
// statements/RptTemplates; the statement run is the engine's.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "data/RptTpRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/MsgFormU.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RepSettings.h"
#include "foundation/sTable_Memo.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "statements/RptTemplates.h"

using namespace transui;

namespace {

// These three fields are also the start of the line index below. That shared prefix is what lets
// the lines follow the current template.
const char* const kRptTpIndex = "Cono;Tp;報表別";
// The added 項號 sorts the lines within their template. StatementPagesChange compares both strings
// with the tables' index names, so a different spelling here would have the tables closed and
// rewired on each visit.
const char* const kRptAjuIndex = "Cono;Tp;報表別;項號";

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  // The object name matters beyond display: controls on these pages are looked up by it with
  // findChild and Ctl.
  c->setObjectName(name);
  return c;
}

// A navigator offering only insert, delete, post and cancel.
TsDbNavigator* EditNavigator(QWidget* parent, const char* name) {
  auto* n = new TsDbNavigator(parent);
  n->setObjectName(name);
  // The buttons are hidden, not removed, so their positions in the navigator do not shift. Moving
  // between rows is left to the grid.
  for (auto b : {TsDbNavigator::nbFirst, TsDbNavigator::nbPrior, TsDbNavigator::nbNext, TsDbNavigator::nbLast,
                 TsDbNavigator::nbEdit, TsDbNavigator::nbRefresh})
    if (QPushButton* p = n->ButtonAt(b)) p->setVisible(false);
  return n;
}

// Works on its own copy and returns it, so the result has to be assigned. Columns before from keep
// their settings, and a column already wider than width is not narrowed.
std::vector<TsDbColumn> Numbers(std::vector<TsDbColumn> cols, size_t from, int width) {
  for (size_t i = from; i < cols.size(); ++i) {
    cols[i].Width = std::max(cols[i].Width, width);
    cols[i].Alignment = TsAlignment::Right;
  }
  return cols;
}

void ShowError(const std::exception& e) {
  // EAbort means a quiet stop and shows nothing; other errors appear as an error message.
  if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
}

}  // namespace

void TTransForm::BuildRptAjuPage() {
  QWidget* page = Page("RptAjuTs");
  QVBoxLayout* lay = PageLayout(page);
  // The closing panel ends the page with a stretch; the grids below take that room.
  if (lay->count() > 0 && lay->itemAt(lay->count() - 1)->spacerItem()) delete lay->takeAt(lay->count() - 1);
  lay->setSpacing(3);

  // Ranges and zero lines of the statement run, beside the period choices.
  if (auto* period = findChild<QGroupBox*>("aRep_PeriodBox")) {
    auto* pr = qobject_cast<QHBoxLayout*>(period->layout());
    int at = pr->count() - 1;  // before the closing stretch
    // Inserts at the current place and then moves one on. If the stretch stands at 4, the first
    // control takes 4 and the stretch moves to 5, where the next control goes, so they read left
    // to right with the stretch last.
    auto put = [&](QWidget* w) { pr->insertWidget(at++, w); };
    pr->setSpacing(4);
    // The assignment sits inside the call, so the member is set and the control placed in one
    // step. These members are filled just when the period box was found.
    put(aRep_FlowNoChk = CheckBox(period, "aRep_FlowNoChk", "起訖流量"));
    put(aRep_FlowNo1Ed = Edit(period, "aRep_FlowNo1Ed", 80));
    put(aRep_FlowNo2Ed = Edit(period, "aRep_FlowNo2Ed", 80));
    put(aRep_DepNoChk = CheckBox(period, "aRep_DepNoChk", "起訖部門"));
    put(aRep_DepNo1Ed = Edit(period, "aRep_DepNo1Ed", 50));
    put(aRep_DepNo2Ed = Edit(period, "aRep_DepNo2Ed", 50));
    put(aRep_Prn0Chk = CheckBox(period, "aRep_Prn0Chk", "列印金額為０者"));
  }

  auto* tools = new QHBoxLayout;
  tools->setSpacing(4);
  lay->addLayout(tools);
  ARepBn = PageButton(page, "ARepBn", "列 印");
  ArepExcelBn = PageButton(page, "ArepExcelBn", "Excel");
  ARep2TextBn = PageButton(page, "ARep2TextBn", "存成文字檔");
  ARep2TextBn->setToolTip(QString::fromUtf8("請於列印後使用"));
  RptTp_FontBn = PageButton(page, "RptTp_FontBn", "報表字型");
  RptTp_EditChk = CheckBox(page, "RptTp_EditChk", "可修改");
  for (QWidget* w : std::initializer_list<QWidget*>{ARepBn, ArepExcelBn, ARep2TextBn, RptTp_FontBn, RptTp_EditChk})
    tools->addWidget(w);
  tools->addSpacing(16);
  auto* copy = new QGroupBox(page);
  copy->setObjectName("RptCopyBox");
  auto* cl = new QHBoxLayout(copy);
  cl->setContentsMargins(6, 2, 6, 2);
  cAcopyEd1 = Edit(copy, "cAcopyEd1", 30);
  cAcopyBn = PageButton(copy, "cAcopyBn", "報表複製 >>");
  cAcopyEd2 = Edit(copy, "cAcopyEd2", 30);
  RptCopyChk = CheckBox(copy, "RptCopyChk", "項號不變");
  RptCopyChk->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{cAcopyEd1, cAcopyBn, cAcopyEd2, RptCopyChk}) cl->addWidget(w);
  tools->addWidget(copy);
  tools->addStretch(1);

  RptTpDn = EditNavigator(page, "RptTpDn");
  lay->addWidget(RptTpDn, 0, Qt::AlignLeft);
  RptTpDg = Grid(page, "RptTpDg");
  // The template grid has a fixed height; the row with the lines grid is added with stretch factor
  // 1 and takes the room that remains.
  RptTpDg->setFixedHeight(96);
  lay->addWidget(RptTpDg);
  {
    auto cols = Columns({{"報表別", ""},
                         {"報表名稱", ""},
                         {"格式", ""},
                         {"ItemLeft", "科目左"},
                         {"ItemWidth", "科目寬"},
                         {"MnyLeft", "金額左"},
                         {"MnyWidth", "金額寬"},
                         {"RmnyLeft", "餘額左"},
                         {"RmnyWidth", "餘額寬"},
                         {"ItemLeft2", "右科目左"},
                         {"ItemWIdth2", "右科目寬"},
                         {"MnyLeft2", "右金額左"},
                         {"MnyWidth2", "右金額寬"},
                         {"RmnyLeft2", "右餘額左"},
                         {"RmnyWidth2", "右餘額寬"},
                         {"Font", ""}});
    // Columns are addressed by position from here on, so adding or moving an entry in the list
    // above means adjusting these indexes.
    cols[1].Width = 150;
    cols[2].Width = 100;
    cols = Numbers(cols, 3, 48);
    // Numbers has right-aligned everything from index 3 to the end. Font is the last column and
    // holds text, so it is set back to the left afterwards; done before that call, this would be
    // overwritten.
    cols.back().Alignment = TsAlignment::Left;
    cols.back().Width = 170;
    RptTpDg->SetColumns(cols);
  }

  RptAjuDn = EditNavigator(page, "RptAjuDn");
  lay->addWidget(RptAjuDn, 0, Qt::AlignLeft);
  auto* lines = new QHBoxLayout;
  lay->addLayout(lines, 1);
  RptAjuDg = Grid(page, "RptAjuDg");
  lines->addWidget(RptAjuDg, 1);
  {
    auto cols = Columns({{"項號", ""},
                         {"科目", ""},
                         {"科目名稱", ""},
                         {"格式", ""},
                         {"金額", ""},
                         {"Tmp", "備註"},
                         {"餘額", ""},
                         {"ItemLeft", "科目左"},
                         {"ItemWidth", "科目寬"},
                         {"MnyLeft", "金額左"},
                         {"MnyWidth", "金額寬"},
                         {"RmnyLeft", "餘額左"},
                         {"RmnyWidth", "餘額寬"}});
    cols[0].Width = 50;
    cols[1].Width = 70;
    cols[2].Width = 180;
    cols[3].Width = 90;
    // Positions 4 and 6 are the amount and the balance. Tmp stands between them at 5 and keeps its
    // alignment, which is why this is a pair and not a range.
    for (int i : {4, 6}) {
      cols[i].Width = 90;
      cols[i].Alignment = TsAlignment::Right;
    }
    cols[5].Width = 80;
    // From position 7 on come the left and width values of the print layout, which need at least
    // 48 to show their captions and numbers.
    for (size_t i = 7; i < cols.size(); ++i) {
      cols[i].Width = std::max(cols[i].Width, 48);
      cols[i].Alignment = TsAlignment::Right;
    }
    RptAjuDg->SetColumns(cols);
  }
  auto* calc = new QGroupBox(QString::fromUtf8("計算式"), page);
  calc->setObjectName("RptAju_CalcBox");
  auto* cv = new QVBoxLayout(calc);
  cv->setContentsMargins(4, 2, 4, 4);
  RptAju_CalcMo = new TsDbMemo(calc);
  RptAju_CalcMo->setObjectName("RptAju_CalcMo");
  // The memo shares the data source of the lines grid, so it shows the formula of whichever line
  // is current there.
  RptAju_CalcMo->SetDataField("計算式");
  cv->addWidget(RptAju_CalcMo);
  calc->setFixedWidth(300);
  lines->addWidget(calc);

  // Both grids start locked, in step with the editing box, which starts unticked. RptTp_EditSwitch
  // changes this later.
  RptTpDg->ReadOnly = true;
  RptAjuDg->ReadOnly = true;
  // Without the data module the page is still built, with its grids and navigators left
  // unconnected.
  if (AcDm) {
    RptTpDg->SetDataSource(&AcDm->RptTpDs);
    RptTpDn->SetDataSource(&AcDm->RptTpDs);
    RptAjuDg->SetDataSource(&AcDm->RptAjuDs);
    RptAjuDn->SetDataSource(&AcDm->RptAjuDs);
    RptAju_CalcMo->SetDataSource(&AcDm->RptAjuDs);
  }

  connect(SumPgc, &QTabWidget::currentChanged, this, [this] { SumPgcChange(); });
  // The zero-amount box exists only when the period box was found, hence the null test. Both boxes
  // share one click handler.
  for (QCheckBox* c : {RptTp_EditChk, aRep_Prn0Chk})
    if (c) connect(c, &QCheckBox::clicked, this, [this] { RptTp_EditChkClick(); });
  connect(cAcopyBn, &QPushButton::clicked, this, [this] { cAcopyBnClick(); });
  connect(RptTp_FontBn, &QPushButton::clicked, this, [this] { RptTp_FontBnClick(); });
  connect(ARep2TextBn, &QPushButton::clicked, this, [this] { ARep2TextBnClick(); });
}

// ---------------------------------------------------------------------------------------
// Page change and editing switch
// ---------------------------------------------------------------------------------------

void TTransForm::StatementPagesChange() {
  // Page changes can arrive before the statement page is built; the grid pointer tells whether it
  // has been.
  if (!AcDm || !RptAjuDg) return;
  try {
    if (PriDm) {
      PriDm->abRptTmp_.OpenIfClosed();
      PriDm->abRptTmp_.First();
    }
    QWidget* shown = SumPgc->currentWidget();
    if (shown == Page("RptAjuTs")) {
      TsTable& tp = AcDm->RptTp_;
      TsTable& aju = AcDm->RptAju_;
      // Re-wired only when something else changed the pair: the current template stays.
      if (!tp.Active() || tp.IndexFieldNames() != kRptTpIndex) {
        // The lines close before the templates they hang on, and both stay closed while the index
        // is changed.
        aju.Close();
        tp.Close();
        tp.SetIndexFieldNames(kRptTpIndex);
      }
      tp.isMaster = true;
      // Empties all detail slots first, so the lines table is left as the one detail, whatever was
      // linked before.
      tp.Details.fill(nullptr);
      tp.Details[0] = &aju;
      tp.OpenIfClosed();
      // The source is off while the lines are closed, re-indexed and linked, so the grid,
      // navigator and memo do not follow a half-wired table. It must be switched on again on each
      // way out; the handler at the end does so after an error.
      AcDm->RptAjuDs.SetEnabled(false);
      RptAjuDg->SetDataSource(&AcDm->RptAjuDs);
      RptAjuDn->SetDataSource(&AcDm->RptAjuDs);
      RptAju_CalcMo->SetDataSource(&AcDm->RptAjuDs);
      // Any one of the three is enough to rewire: closed, on another index, or linked to another
      // master. Otherwise the table is left as it is.
      if (!aju.Active() || aju.IndexFieldNames() != kRptAjuIndex || aju.MasterSource() != &AcDm->RptTpDs) {
        aju.Close();
        aju.SetIndexFieldNames(kRptAjuIndex);
        aju.SetMasterSource(&AcDm->RptTpDs);
        // Links on the first three fields of the line index, so the lines table shows the lines of
        // the current template alone.
        aju.SetMasterFields(kRptTpIndex);
      }
      aju.OpenIfClosed();
      AcDm->RptAjuDs.SetEnabled(true);
      // Called directly, after both tables are open and the source is on again, so it sees the
      // finished link.
      RptTpDsDataChange(*AcDm);
    } else if (shown == Page("ArepTs2") && PriDm) {
      TsTable& t = PriDm->abRptTmp_;
      // Closing and opening loads the table's rows anew; moving to the first row, as done above,
      // would not.
      t.Close();
      t.EnableControls();
      t.Open();
      t.First();
    }
  } catch (const std::exception& e) {
    // An error may have struck while the source was off. Without this the lines grid would stay
    // disconnected after the message.
    AcDm->RptAjuDs.SetEnabled(true);
    ShowError(e);
  }
}

void TTransForm::RptTp_EditSwitch() {
  if (!RptTp_EditChk) return;
  const bool edit = RptTp_EditChk->isChecked();
  // Editing on: the cell editor opens as soon as a cell becomes current.
  const auto triggers = edit ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged
                             : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                   QAbstractItemView::SelectedClicked;
  // The read-only flag and the triggers change together. The triggers alone would let a key press
  // open an editor in a grid that is meant to be locked.
  for (TsDbGrid* g : {RptTpDg, RptAjuDg}) {
    g->ReadOnly = !edit;
    g->setEditTriggers(triggers);
  }
}

// ---------------------------------------------------------------------------------------
// Generators (the chart page's 資產負債表 and 損益表)
// ---------------------------------------------------------------------------------------

statements::TRptLayoutRow TTransForm::ARepLayoutRow(TARepRow row) const {
  // The row value indexes both this table and the fallbacks, so the two must keep the order of
  // TARepRow. The assets row, for example, joins "RepAL_", "MnyLeft" and "Ed" to the edit name
  // RepAL_MnyLeftEd.
  static const char* const prefixes[3] = {"RepAL_", "RepAR_", "RepB_"};
  static const std::array<double, 7>* const fallbacks[3] = {
      &statements::kAssetRowFallback, &statements::kLiabilityRowFallback, &statements::kIncomeRowFallback};
  // The texts are collected in this order and passed on by position, together with a fallback row
  // of seven values, so the order is part of the contract with LayoutRowFromTexts.
  const char* parts[7] = {"AcNoLeft", "AcNoWidth", "MnyLeft", "MnyWidth", "RMnyLeft", "RMnyWidth", "Offset"};
  std::array<std::string, 7> texts;
  for (int i = 0; i < 7; ++i) {
    std::string name = std::string(prefixes[row]) + parts[i] + "Ed";
    if (name == "RepB_MnyWidthEd") name = "RepB_MnyWIdthEd";  // the edit's name as it has always been
    texts[i] = EdText(Ctl<QLineEdit>(name.c_str()));
  }
  return statements::LayoutRowFromTexts(texts, *fallbacks[row]);
}

bool TTransForm::AskReAdju(bool balanceSheet, statements::TRptGenRequest& req) {
  std::string letter = balanceSheet ? "A" : "B";
  std::string name = balanceSheet ? "資產負債表" : "損益表";
  // These are the dialog's starting values: the current account length and a step of 2. The dialog
  // gets the variables themselves, and what they hold afterwards is used.
  std::string length = std::to_string(AcNoLength), step = "2", dep;
  // No dialog counts as a refusal. Up to the second confirmation neither req nor AcNoLength has
  // been changed, so cancelling leaves no trace.
  if (!MsgForm || !MsgForm->Qry_ReAdju(letter, name, length, step, dep)) return false;
  const std::string question = balanceSheet ? "[" + letter + "][" + name + "] 重新產生 最後確定"
                                            : "[" + name + "][" + letter + "] 重新產生 最後確定";
  if (!ui::Dialogs().Confirm(question)) return false;
  // The accepted length is kept in the form and offered again next time. Text that is no number
  // keeps the former length; for the step, further down, it gives 2.
  AcNoLength = StrToIntDef(Trim(length), AcNoLength);
  req.CoNo = CurCoNo;
  req.Tp = CurTp;
  req.RepTp = letter;
  req.RepName = name;
  req.AcNoLength = AcNoLength;
  req.ItemStep = StrToIntDef(Trim(step), 2);
  req.DepNo = dep;
  // The balance sheet has two sides and takes two layout rows. The income statement uses the left
  // row and the current income account, and leaves Right as it was created.
  if (balanceSheet) {
    req.Left = ARepLayoutRow(arAssets);
    req.Right = ARepLayoutRow(arLiabilities);
  } else {
    req.Left = ARepLayoutRow(arIncome);
    req.ThisIoAcno = ThisIoAcno;
  }
  return true;
}

void TTransForm::RunReAdju(bool balanceSheet) {
  if (!AcDm || !BaseDm) return;
  // Pending edits go first, because the generator works through the database and not through these
  // open tables. If posting fails, nothing is asked or generated.
  if (!PostTemplateEdits()) return;
  statements::TRptGenRequest req;
  if (!AskReAdju(balanceSheet, req)) return;
  try {
    if (balanceSheet)
      statements::GenerateBalanceSheet(BaseDm->dbm, req);
    else
      statements::GenerateIncomeStatement(BaseDm->dbm, req);
  } catch (const std::exception& e) {
    ShowError(e);
  }
  // Runs after a failure as well, so the grids show whatever the tables now hold, including a
  // partly finished run.
  RefreshTemplates();
}

void TTransForm::ReAdjuBnClick() { RunReAdju(true); }
void TTransForm::ReAdju2BnClick() { RunReAdju(false); }

bool TTransForm::PostTemplateEdits() {
  try {
    // The line is posted before its template. Either failure returns false and stops the caller.
    // AcDm is not tested here; both callers have done so.
    AcDm->RptAju_.PostIfEditing();
    AcDm->RptTp_.PostIfEditing();
    return true;
  } catch (const std::exception& e) {
    ShowError(e);
    return false;
  }
}

void TTransForm::RefreshTemplates() {
  try {
    // The template is read again before the lines that depend on it. A closed table is skipped,
    // since it loads current rows when it is opened.
    if (AcDm->RptTp_.Active()) AcDm->RptTp_.Refresh();
    if (AcDm->RptAju_.Active()) AcDm->RptAju_.Refresh();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

// ---------------------------------------------------------------------------------------
// Copy, font, text
// ---------------------------------------------------------------------------------------

void TTransForm::cAcopyBnClick() {
  if (!AcDm || !BaseDm) return;
  // The copy also goes through the database, so an edit still open in the grid would be missing
  // from it.
  if (!PostTemplateEdits()) return;
  statements::TRptCopyRequest req{CurCoNo, CurTp, EdText(cAcopyEd1), EdText(cAcopyEd2), RptCopyChk->isChecked()};
  try {
    statements::CopyTemplate(BaseDm->dbm, req);
  } catch (const std::exception& e) {
    ShowError(e);
  }
  // Done after a failed copy too, as in RunReAdju.
  RefreshTemplates();
}

void TTransForm::RptTp_FontBnClick() {
  if (!AcDm) return;
  TsTable& tp = AcDm->RptTp_;
  if (!tp.Active() || tp.IsEmpty()) return;
  // The former state is kept instead of assuming true, so a caller that had already switched the
  // rules off finds them still off. Both ways out below put it back.
  const bool rules = RulesOn;
  RulesOn = false;
  try {
    std::string text = tp.FieldByName("Font").AsString();
    // A template without a font starts from the proposal for its 報表別, so the font box opens on a
    // usable choice.
    if (Trim(text).empty()) text = statements::ProposedTemplateFont(tp.FieldByName("報表別").AsString());
    FontSpec font;
    StringToFont(text, font);
    // The font box is a hook that may be unset, and it returns nothing when the user makes no
    // choice. In both cases the font read or proposed above is written back, so a blank field gets
    // its proposal stored.
    if (sTable_FontBox)
      if (auto chosen = sTable_FontBox(font)) font = *chosen;
    tp.Edit();
    tp.FieldByName("Font").SetAsString(FontToString(font));
    tp.Post();
  } catch (const std::exception& e) {
    // If Edit or Post failed, the row may still be open for editing; cancelling returns the table
    // to browsing before the message appears.
    if (tp.State() != db::DataSetState::Browse) tp.Cancel();
    RulesOn = rules;
    ShowError(e);
    return;
  }
  RulesOn = rules;
}

void TTransForm::ARep2TextBnClick() {
  // The text is made from the lines table, so it has to be open, which visiting the statement page
  // takes care of.
  if (!AcDm || !AcDm->RptAju_.Active()) return;
  try {
    AcDm->RptAju_.SaveAsText();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}
