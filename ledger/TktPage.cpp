/*
 * Builds and serves the filter page for notes. The control structs hold references to the callers'
 * own pointers, so BuildCriteria and BuildBottom fill them in place, and ConnectCriteria,
 * ChequeChoiceOk and PrintNotesList need them filled. Each key box item carries its index field
 * names as data, which SetOrder hands to the table.
 */
#include "ledger/TktPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/RadioGroup.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"
#include "printing/TktRep.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace tktpage {

void BuildCriteria(QWidget* page, QVBoxLayout* lay, const TTktCriteriaControls& c,
                   const std::function<QWidget*()>& gridEnd, QComboBox*& keyBox, int keyIndex, TsEdit*& findEd,
                   TsEdit*& repNoEd) {
  auto* crit = new QGridLayout;
  crit->setHorizontalSpacing(4);
  crit->setVerticalSpacing(2);
  lay->addLayout(crit);
  // from and to are references to the caller's pointers, so storing a new edit in them works
  // although the array is const.
  struct Range {
    const char* label;
    TsEdit*& from;
    const char* fromName;
    TsEdit*& to;
    const char* toName;
    int width;
  };
  const Range ranges[] = {{"到期日", c.dueFrom, "TktDayEd", c.dueTo, "TktDay2Ed", 72},
                          {"開票日", c.issueFrom, "TktMadeDayEd", c.issueTo, "TktMadeDay2Ed", 72},
                          {"兌現日", c.cashedFrom, "TktChkDayEd", c.cashedTo, "TktChkDay2Ed", 72},
                          {"作廢日", c.voidFrom, "TktCancelDayEd", c.voidTo, "TktCancelDay2Ed", 72},
                          {"票號", c.noFrom, "TktNoEd", c.noTo, "TktNoEd2", 100}};
  int col = 0;
  for (const Range& r : ranges) {
    crit->addWidget(Label(page, r.label), 0, col++);
    r.from = Edit(page, r.fromName, r.width);
    r.to = Edit(page, r.toName, r.width);
    crit->addWidget(r.from, 0, col++);
    crit->addWidget(r.to, 0, col++);
  }
  // Five ranges of a label and two edits fill columns 0 to 14. The optional widget takes 15, and
  // the stretch falls on the first free column.
  if (gridEnd) crit->addWidget(gridEnd(), 0, col++);
  crit->setColumnStretch(col, 1);

  struct Single {
    const char* label;
    TsEdit*& ed;
    const char* name;
    int width;
  };
  const Single singles[] = {{"付款行帳號", c.payBankAcc, "PayBankAccEd", 100}, {"勾選=", c.tick, "TktPickEd", 30},
                            {"流量代號", c.flowNo, "TktFlowNoEd", 90},         {"受款人", c.payee, "PayeeEd", 130},
                            {"會計科目", c.acNo, "TktAcnoEd", 90},             {"廠商編號", c.firmNo, "Tkt_FirmNoEd", 90}};
  auto* row2 = new QHBoxLayout;
  lay->addLayout(row2);
  for (const Single& s : singles) {
    row2->addWidget(Label(page, s.label));
    s.ed = Edit(page, s.name, s.width);
    row2->addWidget(s.ed);
  }
  row2->addStretch(1);

  auto* row3 = new QHBoxLayout;
  lay->addLayout(row3);
  struct Group {
    TsRadioGroup*& group;
    const char* name;
    std::vector<std::string> items;
    int index;
  };
  // The last number is the item chosen at the start: all directions, cashed or not, but only notes
  // that are not void.
  const Group groups[] = {{c.direction, "TktRg1", {"應收", "應付", "全部"}, 2},
                          {c.cashed, "TktRg3", {"已兌", "未兌", "全部"}, 2},
                          {c.voided, "TktRg4", {"已廢", "有效", "全部"}, 1}};
  for (const Group& g : groups) {
    g.group = new TsRadioGroup("", g.items, page, 3);
    g.group->setObjectName(g.name);
  }
  // These choices start no filter run, since ConnectCriteria can attach filter only once the
  // groups exist.
  for (const Group& g : groups) g.group->SetItemIndex(g.index);
  for (const Group& g : groups) row3->addWidget(g.group);
  keyBox = new QComboBox(page);
  keyBox->setObjectName("TktKeyBox");
  // The shown text and the field list go in together; SetOrder reads the list back from the item
  // data.
  for (const auto& [item, key] : TktOrderKeys()) keyBox->addItem(QString::fromStdString(item), QString::fromStdString(key));
  keyBox->setCurrentIndex(keyIndex);
  row3->addWidget(keyBox);
  row3->addWidget(Label(page, "尋找票號"));
  findEd = Edit(page, "TktnoFindED", 100);
  row3->addWidget(findEd);
  row3->addWidget(Label(page, "起始票號"));
  repNoEd = Edit(page, "TktRepNoEd", 100);
  row3->addWidget(repNoEd);
  row3->addStretch(1);
}

// The control pointers must be set before this call. The connections end with context, so filter
// is not called after that object is gone. Enter in a range's lower end is left unconnected.
void ConnectCriteria(QObject* context, const TTktCriteriaControls& c, const std::function<void()>& filter) {
  for (TsRadioGroup* g : {c.direction, c.cashed, c.voided}) QObject::connect(g, &TsRadioGroup::Clicked, context, filter);
  for (TsEdit* e : {c.dueTo, c.issueTo, c.cashedTo, c.voidTo, c.noTo, c.payBankAcc, c.tick, c.flowNo, c.payee, c.acNo,
                    c.firmNo})
    QObject::connect(e, &QLineEdit::returnPressed, context, filter);
}

// Only builds and stores the widgets: their signals and data sources are left to the caller. The
// records column gets three parts of the width to the attachments' two.
void BuildBottom(QWidget* page, QVBoxLayout* lay, const TTktBottom& b, const char* modifiedCaption,
                 const char* relDgName, const char* attachListName) {
  auto* bottom = new QHBoxLayout;
  lay->addLayout(bottom, 2);
  auto* rel = new QVBoxLayout;
  bottom->addLayout(rel, 3);
  auto* relTop = new QHBoxLayout;
  rel->addLayout(relTop);
  relTop->addWidget(Label(page, "票據處理紀錄"));
  b.relDn = new TsDbNavigator(page);
  b.relDn->setObjectName("TktRelDn");
  relTop->addWidget(b.relDn);
  b.modifiedBn = Button(page, "TktModifiedBn", modifiedCaption);
  relTop->addWidget(b.modifiedBn);
  relTop->addStretch(1);
  b.relDg = Grid(page, relDgName);
  rel->addWidget(b.relDg, 1);
  auto* mail = new QVBoxLayout;
  bottom->addLayout(mail, 2);
  b.attachList = new QListWidget(page);
  b.attachList->setObjectName(attachListName);
  mail->addWidget(b.attachList, 1);
  auto* mailBns = new QHBoxLayout;
  mail->addLayout(mailBns);
  b.attachBn = Button(page, "SakMail_AttachBn", "附加檔案");
  b.delBn = Button(page, "SakMail_ListDelBn", "刪除附加檔");
  mailBns->addWidget(b.attachBn);
  mailBns->addWidget(b.delBn);
  mailBns->addStretch(1);
}

void ShowNavigatorButtons(TsDbNavigator* dn, TsDbNavigator* relDn) {
  using NB = TsDbNavigator;
  // Goes over all kButtons, so a button named in shown is made visible again and every other one
  // is hidden.
  auto onlyButtons = [](TsDbNavigator* nav, std::initializer_list<NB::Button> shown) {
    for (int b = 0; b < NB::kButtons; ++b)
      nav->ButtonAt(static_cast<NB::Button>(b))->setVisible(std::find(shown.begin(), shown.end(), b) != shown.end());
  };
  onlyButtons(dn, {NB::nbInsert, NB::nbDelete, NB::nbPost, NB::nbCancel});
  onlyButtons(relDn, {NB::nbDelete, NB::nbPost, NB::nbCancel});
}

void FindNo(TsTable& reg, QComboBox* keyBox, const std::string& no, TsDbGrid* grid) {
  {
    QSignalBlocker block(keyBox);
    keyBox->setCurrentIndex(0);
  }
  // FindNearest searches by the index in force, so the order must change first; its key has to
  // start with company, Tp and number to match the three values.
  reg.SetIndexFieldNames(TktOrderKeys()[0].second);
  reg.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(no)});
  grid->setFocus();
  grid->SetSelectedIndex(grid->ColumnIndexOf(FldTktNo));
}

// Compares captions, so the items given in BuildCriteria and the texts here must stay the same.
// With the starting choice 全部 for direction, the first message asks for 應付.
bool ChequeChoiceOk(const TTktCriteriaControls& c) {
  // In this order, whatever else is wrong too.
  const std::pair<TsRadioGroup*, const char*> wanted[] = {{c.direction, "應付"}, {c.cashed, "未兌"}, {c.voided, "有效"}};
  for (const auto& [group, text] : wanted)
    if (group->CurrentText() != text) {
      ui::Dialogs().Message(std::string("請選  ") + text);
      return false;
    }
  return true;
}

void SetOrder(TsTable& reg, QComboBox* keyBox) {
  // Index -1 means that no item is chosen; the register then keeps its order.
  if (!keyBox || keyBox->currentIndex() < 0) return;
  try {
    reg.SetIndexFieldNames(keyBox->currentData().toString().toStdString());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void PrintNotesList(printing::TRepHost* host, const TTktCriteriaControls& c, QComboBox* keyBox,
                    const std::string& windowTag) {
  // A null edit reads as "". keyBox and the three groups are used without a test and must exist.
  auto text = [](const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); };
  printing::WithForm(TktRepForm, [&](TTktRepForm& f) {
    // Declared inside the lambda so that host is in force for this print and let go when it ends.
    printing::UsingRepHost using_(host);
    f.PrintNotesList(text(c.flowNo), keyBox->currentText().toStdString(), c.direction->CurrentText(),
                     c.cashed->CurrentText(), c.voided->CurrentText(), text(c.issueFrom), text(c.issueTo),
                     text(c.dueFrom), text(c.dueTo), text(c.cashedFrom), text(c.cashedTo), windowTag);
  });
}

}  // namespace tktpage
