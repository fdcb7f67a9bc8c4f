// The voucher page's tools around the two grids: the date picker, a line's notes and
// invoices, the copy window, the description carried down to lines and notes, the line
// grid's keys, the header grid's colours and focus mark, the money-kind pick lists, and the
// window's help buttons and organisation switch. The rules on the rows are the data module's.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/Inv.h"
#include "data/IoCopyForm.h"
#include "data/IoTktForm.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/SmallDlgs.h"
#include "foundation/Util_Fun.h"
#include "foundation/cbn.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

namespace {

bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}
// Active is tested first, so a closed table is not asked whether it is empty.
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }

// Posts a pending change of t; a refusal cancels it (the rules have said why).
bool PostPending(TsTable& t) {
  // Nothing pending counts as success, also for a closed table, so callers can go on without
  // testing the state themselves.
  if (!t.Active() || !Editing(t)) return true;
  try {
    t.Post();
    return true;
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // An EAbort arrives here without a message, other errors after theirs. The cancel drops what was
  // typed in the row, and false tells the caller to stop.
  if (Editing(t)) t.Cancel();
  return false;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Needs IoChkrDn, IoChkrDg, IoDg and IoTypeRg to exist already, since their handlers and the first
// pick list are set here.
void TIoForm::BuildVoucherTools(QGridLayout* grid) {
  QWidget* page = Page("IoTs");
  IoDayBn = Button(page, "IoDayBn", "憑單日期");
  Cbn3 = HelpButton(page, "Cbn3", "出納憑單");
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(IoDayBn);
  dateRow->addStretch(1);
  dateRow->addWidget(Cbn3);
  grid->addLayout(dateRow, 0, 7);

  IoCopyBn = Button(page, "IoCopyBn", "複製目前這張");
  CopyIoBn = Button(page, "CopyIoBn", "選取其他憑單");
  auto* headerRow = new QHBoxLayout;
  headerRow->addStretch(1);
  headerRow->addWidget(IoCopyBn);
  headerRow->addWidget(CopyIoBn);
  grid->addLayout(headerRow, 2, 4, 1, 4);

  TktBn = Button(page, "TktBn", "票據(F3)");
  InvBn = Button(page, "InvBn", "發票");
  UpdateIoNoteBn = Button(page, "UpdateIoNoteBn", "更新下層摘要");
  IoChkr_Note2TktBn = Button(page, "IoChkr_Note2TktBn", "覆寫下層應付票之摘要");
  auto* lineRow = new QHBoxLayout;
  lineRow->addStretch(1);
  for (QPushButton* b : {TktBn, InvBn, UpdateIoNoteBn, IoChkr_Note2TktBn}) lineRow->addWidget(b);
  grid->addLayout(lineRow, 4, 4, 1, 4);

  connect(IoDayBn, &QPushButton::clicked, this, [this] { IoDayBnClick(); });
  connect(TktBn, &QPushButton::clicked, this, [this] { TktBnClick(); });
  connect(InvBn, &QPushButton::clicked, this, [this] { InvBnClick(); });
  connect(IoCopyBn, &QPushButton::clicked, this, [this] { IoCopyBnClick(); });
  connect(CopyIoBn, &QPushButton::clicked, this, [this] { CopyIoBnClick(); });
  connect(UpdateIoNoteBn, &QPushButton::clicked, this, [this] { UpdateIoNoteBnClick(); });
  connect(IoChkr_Note2TktBn, &QPushButton::clicked, this, [this] { IoChkr_Note2TktBnClick(); });

  // Runs after the navigator's own post (slots run in the order they were connected).
  connect(IoChkrDn->ButtonAt(TsDbNavigator::nbPost), &QPushButton::clicked, this,
          [this] { IoChkrDnClick(TsDbNavigator::nbPost); });
  // The key is handed on by reference, so that IoChkrDgKeyDown can clear it for the grid.
  IoChkrDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers shift) { IoChkrDgKeyDown(key, shift); };
  IoDg->OnCellAttr = [this](TsDbGrid&, const TsDbColumn&, TsCellCanvas& c, const TsCellState& st) {
    IoDgCellAttr(c, st);
  };
  // Entering and leaving the header grid (its cell editor counts as the grid).
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Qt passes null when no widget of the application had or gets the focus, hence the test of w.
    // A move between the grid and its own cell editor is inside on both sides and triggers neither
    // handler.
    auto in = [this](QWidget* w) { return w && (w == IoDg || IoDg->isAncestorOf(w)); };
    if (in(now) && !in(old)) IoDgEnter();
    if (in(old) && !in(now)) IoDgExit();
  });
  // Gives the money-kind column its first list, from the type selected at this moment.
  IoChkrDg->SetPickList(FldMnyTp, MnyTpPickList(IoTypeRg->CurrentText()));
}

// ---------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------

void TIoForm::IoDayBnClick() {
  std::string picked;
  if (!CalendarForm || !CalendarForm->PickDate(TodayYmd, picked)) return;
  // The date must be in the edit before IoTypeRgClick runs, since that call is given no date. A
  // cancelled picker changes nothing.
  IoDateEd->setText(QString::fromStdString(picked));
  IoTypeRgClick();
}

void TIoForm::TktBnClick() {
  if (!Dm || !IoTktForm) return;
  // The line is posted first, so the notes window opens on a stored line; a refused post opens
  // nothing.
  if (!PostPending(Dm->IoChkr_)) return;
  IoTktForm->show();
  IoTktForm->raise();
}

void TIoForm::InvBnClick() {
  if (!Dm || !InvForm) return;
  // The window keeps a pointer to the data module's own line table, not a copy. It is set before
  // the open and the show, and the window stays hidden if the open fails.
  InvForm->SourceLine = &Dm->IoChkr_;
  try {
    InvForm->Inv_.OpenIfClosed();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  InvForm->show();
  InvForm->raise();
}

// Copies from the date of the current voucher to the date in the page's edit. With no voucher row
// the source date is left empty. CopyIoBnClick differs only in starting both dates from the edit.
void TIoForm::IoCopyBnClick() {
  if (!Dm || !IoCopyForm) return;
  const std::string date = HasRow(Dm->Io_) ? Dm->Io_.FieldByName(FldIoDate).AsString() : std::string();
  IoCopyForm->IoDateEd->setText(QString::fromStdString(date));
  IoCopyForm->NewIoDateEd->setText(IoDateEd->text());
  IoCopyForm->exec();
}

void TIoForm::CopyIoBnClick() {
  if (!Dm || !IoCopyForm) return;
  IoCopyForm->IoDateEd->setText(IoDateEd->text());
  IoCopyForm->NewIoDateEd->setText(IoDateEd->text());
  IoCopyForm->exec();
}

void TIoForm::UpdateIoNoteBnClick() {
  if (!Dm || !HasRow(Dm->Io_)) return;
  TDm& d = *Dm;
  // Lines go before the header, and the note is read only after both posts, so a refused header
  // text is not carried down.
  if (!PostPending(d.IoChkr_) || !PostPending(d.Io_)) return;
  const std::string note = d.Io_.FieldByName(FldNote).AsString();
  TsTable &line = d.IoChkr_, &rel = d.IoRelTkt_, &tkt = d.IoTkt_;
  try {
    line.First();
    // The row count is taken once, before any post, and caps the passes: three lines give at most
    // three rounds even if a post moves the cursor. Eof ends the walk earlier.
    for (int left = line.RecordCount(); left > 0 && !line.Eof(); --left) {
      line.Edit();
      line.FieldByName(FldNote).SetAsString(note);
      line.Post();
      // Relies on the link table following the current line and the note table following the
      // current link; the loops set no filter of their own.
      if (rel.Active()) {
        // The links of the line and the note each one shows (none for a missing note).
        for (rel.First(); !rel.Eof(); rel.Next()) {
          if (!HasRow(tkt)) continue;
          tkt.First();
          tkt.Edit();
          tkt.FieldByName(FldNote).SetAsString(note);
          tkt.Post();
        }
      }
      line.Next();
    }
    // Only a complete run returns to the first line; after an error the cursor stays where it
    // stopped.
    line.First();
  } catch (const db::EAbort&) {
    // The note is cancelled before its line. This takes back only the rows still in edit; lines
    // and notes posted in earlier rounds keep the new text.
    for (TsTable* t : {&tkt, &line})
      if (t->Active() && Editing(*t)) t->Cancel();
  } catch (const std::exception& e) {
    for (TsTable* t : {&tkt, &line})
      if (t->Active() && Editing(*t)) t->Cancel();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Works on the current line alone, and only when its money kind is the one named in the message.
// It writes by SQL, whereas UpdateIoNoteBnClick goes through the tables row by row.
void TIoForm::IoChkr_Note2TktBnClick() {
  if (!Dm || !HasRow(Dm->IoChkr_)) return;
  TsTable& line = Dm->IoChkr_;
  if (Trim(line.FieldByName(FldMnyTp).AsString()) != "票付") {
    ui::Dialogs().Message("只對[票付]有效");
    return;
  }
  const std::string note = line.FieldByName(FldNote).AsString();
  if (!ui::Dialogs().Confirm("將本分錄下層的應付票據之摘要\r改為：\r" + note)) return;
  TsQuery q(Dm->Data());
  // The inner select picks the notes linked to exactly this line, by its date, day number and item
  // number within the current CoNo and Tp. The line's text is passed as a parameter, so quotes in
  // it need no escaping.
  const std::string sql = "update Tkt set " + FldNote + " = :note where " + FldTktNo + " in (select " + FldTktNo +
                          " from TktRel where CoNo = :c and Tp = :t and " + FldIoDate + " = :d and " + FldIoDayNo +
                          " = :n and " + FldIoItemNo + " = :i)";
  if (!q.RunSql(sql, {db::Value(note), db::Value(CurCoNo), db::Value(CurTp), line.FieldByName(FldIoDate).GetValue(),
                      line.FieldByName(FldIoDayNo).GetValue(), line.FieldByName(FldIoItemNo).GetValue()})) {
    ui::Dialogs().Message(q.SqlError(), "", ui::MsgKind::Error);
    return;
  }
  // The update went past the open tables, so they are read again to show the new text.
  for (TsTable* t : {&Dm->IoRelTkt_, &Dm->IoTkt_})
    if (t->Active()) t->Refresh();
}

void TIoForm::IoChkrDnClick(int button) {
  // A line still in edit means that the navigator's post did not go through, and then the header
  // is left pending. Otherwise storing a line also stores the header.
  if (button != TsDbNavigator::nbPost || !Dm || Editing(Dm->IoChkr_)) return;
  PostPending(Dm->Io_);
}

// ---------------------------------------------------------------------------------------
// The grids
// ---------------------------------------------------------------------------------------

void TIoForm::IoChkrDgKeyDown(int& key, Qt::KeyboardModifiers shift) {
  switch (key) {
    case Qt::Key_F3: TktBnClick(); break;
    // F4 alone copies from the preceding line; with Ctrl it asks for the line number.
    case Qt::Key_F4: IoChkrDgCopyColumn(shift & Qt::ControlModifier); break;
    default: return;
  }
  // A zero key tells the grid that the key is used up. Other keys return above with their value
  // unchanged.
  key = 0;
}

// Fills the selected column of the current line from another line of the same voucher, read from
// the database, so changes not yet posted are not seen.
void TIoForm::IoChkrDgCopyColumn(bool chosen) {
  if (!Dm || !HasRow(Dm->IoChkr_)) return;
  TsTable& line = Dm->IoChkr_;
  const int col = IoChkrDg->SelectedIndex();
  if (col < 0) return;
  const std::string field = IoChkrDg->Columns()[static_cast<size_t>(col)].FieldName;
  if (!line.FindField(field)) return;
  db::Value itemNo = line.FieldByName(FldIoItemNo).GetValue();
  // Takes the nearest lower item number: on item 4 with 1, 2 and 3 stored, "<" finds those three
  // and Last stops on 3. Gaps in the numbering do no harm.
  std::string cmp = "<";
  if (chosen) {
    const auto answer = ui::Dialogs().Input("指定複製 ", "第幾筆  ", "1");
    if (!answer) return;
    // Two defaults that differ tell a number from a text that is none.
    const int n = StrToIntDef(*answer, 0);
    // "abc" gives 0 and then 1, so it is refused; "5" gives 5 both times and passes.
    if (n != StrToIntDef(*answer, 1)) {
      ui::Dialogs().Message("'" + *answer + "' is not a valid integer value");
      return;
    }
    itemNo = db::Value(n);
    cmp = "=";
  }
  TsQuery q(Dm->Data());
  q.ReadOnly = true;
  const std::string sql = "select * from IoChkr where CoNo = :c and Tp = :t and " + FldIoDate + " = :d and " +
                          FldIoDayNo + " = :n and " + FldIoItemNo + " " + cmp + " :i order by CoNo, Tp, " + FldIoDate +
                          ", " + FldIoDayNo + ", " + FldIoItemNo;
  if (!q.OpenSql(sql, {db::Value(CurCoNo), db::Value(CurTp), line.FieldByName(FldIoDate).GetValue(),
                       line.FieldByName(FldIoDayNo).GetValue(), itemNo}))
    return;
  q.Last();
  // The value is taken out before the query closes.
  const db::Value value = q.FieldByName(field).GetValue();
  q.Close();
  try {
    // The line is left in edit, so the user can still change, post or cancel the copied value.
    if (!Editing(line)) line.Edit();
    line.FieldByName(field).SetValue(value);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::IoDgCellAttr(TsCellCanvas& c, const TsCellState& st) {
  const TsDbGridModel& model = IoDg->Model();
  // Compared at the money decimals, as OK compares them.
  auto amount = [&](const std::string& field) {
    // Empty text converts to 0, so a blank amount equals a zero one.
    return RoundDecimals(QString::fromStdString(model.RowValue(st.Row, field)).toDouble(), RoundMnyd);
  };
  const double debit = amount(FldDmny), credit = amount(FldCmny);
  // An unbalanced voucher takes its colours here and returns, so it gets no month colour even when
  // it lies in the marked month.
  if (debit != credit) {
    c.FontColor = Qt::red;
    c.Brush = st.Selected ? QColor(240, 202, 166) : QColor(Qt::white);
    return;
  }
  c.FontColor = Qt::black;
  const std::string date = model.RowValue(st.Row, FldIoDate);
  // Compares the first six characters: 20240105 and 20240131 share 202401 and are marked alike.
  // Until CurIoDate is set no row is marked, and other rows keep the brush they came with.
  if (!CurIoDate.empty() && date.substr(0, 6) == CurIoDate.substr(0, 6))
    c.Brush = st.Selected ? QColor(Qt::yellow) : QColor(Qt::cyan);
}

void TIoForm::IoDgEnter() {
  // CurIoDate changes only on entry and keeps its old value when there is no row. IoDgCellAttr
  // reads it while painting, so the repaint below is what makes the new month visible.
  if (Dm && HasRow(Dm->Io_)) CurIoDate = Dm->Io_.FieldByName(FldIoDate).AsString();
  IoFocusedGrid = "IoDg";
  RepaintIoDg();
}

// CurIoDate is kept, so the month colours stay after the focus has left.
void TIoForm::IoDgExit() { IoFocusedGrid.clear(); }

void TIoForm::RepaintIoDg() { IoDg->viewport()->update(); }

// The lists are static, so the returned reference stays valid after the call. A type other than
// the three tested gets the full list.
const std::vector<std::string>& TIoForm::MnyTpPickList(const std::string& type) {
  static const std::vector<std::string> receipt{"現收", "票收", "帳入", "廢付", "----"};
  static const std::vector<std::string> payment{"現付", "票付", "帳出", "廢收", "----"};
  static const std::vector<std::string> transfer{"現收", "兌收", "帳入", "退付", "----",
                                                 "現付", "兌付", "帳出", "退收"};
  static const std::vector<std::string> all{"現收", "兌收", "帳入", "退付", "票收", "廢付", "----",
                                            "現付", "兌付", "帳出", "退收", "票付", "廢收"};
  if (type == "收") return receipt;
  if (type == "支") return payment;
  if (type == "轉") return transfer;
  return all;
}

// ---------------------------------------------------------------------------------------
// Window-wide: help buttons, the bank account kinds, the organisation switch
// ---------------------------------------------------------------------------------------

TCbn* TIoForm::HelpButton(QWidget* page, const char* name, const char* hint) {
  auto* b = new TCbn("?", page);
  b->setObjectName(name);
  // The tooltip is also the key that DocBnClick passes to ShowDoc, so changing this text changes
  // which page is asked for.
  b->setToolTip(QString::fromUtf8(hint));
  b->setMinimumSize(24, 24);
  connect(b, &QAbstractButton::clicked, this, [this, b] { DocBnClick(b); });
  HelpButtons.push_back(b);
  return b;
}

// Each button is made only once its page's layout has the expected kind; otherwise that page gets
// none.
void TIoForm::BuildHelpButtons() {
  // The settings page: at the right end of its first row.
  if (auto* grid = qobject_cast<QGridLayout*>(Page("BatchTs")->layout()))
    grid->addWidget(HelpButton(Page("BatchTs"), "Cbn8", "出納批次"), 0, 4, Qt::AlignRight | Qt::AlignTop);
  // The company page: above its navigator, at the right.
  if (auto* lay = qobject_cast<QVBoxLayout*>(Page("CoTs")->layout()))
    lay->insertWidget(0, HelpButton(Page("CoTs"), "Cbn14", "出納公司"), 0, Qt::AlignRight);
}

void TIoForm::DocBnClick(QAbstractButton* sender) {
  if (DocForm) DocForm->ShowDoc(sender->toolTip().toStdString());
}

void TIoForm::SetBankAccTypePickList(const std::string& gridName) {
  // Callers may pass any grid name; names other than this one are ignored.
  if (gridName != "BankAccDg") return;
  if (auto* g = findChild<TsDbGrid*>("BankAccDg")) g->SetPickList("帳戶性質", {"現", "活", "支", "定", "劃", "信"});
}

// Shows and enables two buttons and one tab only when CoName contains the given text. It reads
// CoName at the call, so it has to run again after that name changes.
void TIoForm::OrgSwitch() {
  const bool on = CoName.find("松原教會") != std::string::npos;
  for (const char* name : {"In4Bn", "FlowNo_InBn"})
    if (auto* w = findChild<QWidget*>(name)) {
      w->setVisible(on);
      w->setEnabled(on);
    }
  const int tab = Pgc->indexOf(Page("QryFlowTs"));
  Pgc->setTabVisible(tab, on);
  Pgc->setTabEnabled(tab, on);
}
