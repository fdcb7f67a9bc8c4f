// The offset-records window, its look-up entry and the offset-record list.
#include "data/PaidForm.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// Ties the offset records to a grid, a command look-up and a printed list, all working on the one
// cursor Paid_. A change passes through the cursor's events in a fixed order: the keys the record
// held are kept, the amount is checked before the post, book_ recomputes the entries inside the
// write, and the rows are reread afterwards. Lookup sets index, range and row on the same cursor,
// so the window and the list both follow the last question. The list copies the ranged rows into
// memory, adds summaries read from AcChkr, and puts the cursor back on its row.
TPaidForm* PaidForm = nullptr;

namespace {

std::string Num(double v) { return report::FormatMask(v, ""); }

struct ColSpec {
  const char* field;
  const char* title;
  int width;
};

}  // namespace

TPaidForm::TPaidForm(TAcDm& acDm, QWidget* parent) : QDialog(parent), ac_(acDm), book_(acDm.Data()) {
  setObjectName("PaidForm");
  setWindowTitle(QString::fromUtf8("沖 帳 記 錄"));
  Paid_.Name = "Paid_";
  Paid_.SetDatabase(&ac_.Data());
  Paid_.SetTableName("PaidRec.DB");
  Paid_.chName = "傳票分錄-沖帳紀錄";
  Paid_.SaveNow = true;
  Paid_.SetIndexFieldNames(kPaidIndex);
  PaidDs.SetDataSet(&Paid_);
  using DS = db::DataSet;
  Paid_.AfterOpen = [this](DS& ds) { Paid_AfterOpen(ds); };
  // A new record has no former keys. Resetting the flag here also covers an edit that was
  // cancelled, since Paid_AfterPost never ran for it and the flag would still be set.
  Paid_.BeforeInsert = [this](DS&) { hadRow_ = false; };
  Paid_.BeforeEdit = [this](DS& ds) { Paid_BeforeEdit(ds); };
  Paid_.BeforePost = [this](DS& ds) { Paid_BeforePost(ds); };
  Paid_.OnWritten = [this](bool) { Paid_Written(); };
  Paid_.AfterPost = [this](DS& ds) { Paid_AfterPost(ds); };
  Paid_.BeforeDelete = [this](DS& ds) { Paid_BeforeDelete(ds); };
  // By now the record is erased, so the recompute relies on the keys that Paid_BeforeDelete kept.
  Paid_.OnErased = [this] { book_.RecomputePair(oldOpen_, oldPaid_); };
  Paid_.AfterDelete = [this](DS& ds) { Paid_AfterDelete(ds); };

  auto* top = new QVBoxLayout(this);
  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  top->addWidget(Pgc);
  PaidTs = new QWidget;
  PaidTs->setObjectName("PaidTs");
  Pgc->addTab(PaidTs, QString::fromUtf8("沖帳記錄"));
  PaidRepTs = new QWidget(this);  // the report page is never shown
  PaidRepTs->setObjectName("PaidRepTs");
  PaidRepTs->hide();
  auto* page = new QVBoxLayout(PaidTs);
  auto* bar = new QHBoxLayout;
  page->addLayout(bar);
  PaidRepBn = new QPushButton(QString::fromUtf8("印 表"));
  PaidRepBn->setObjectName("PaidRepBn");
  bar->addWidget(PaidRepBn);
  Paid_EditChk = new QCheckBox(QString::fromUtf8("可修改"));
  Paid_EditChk->setObjectName("Paid_EditChk");
  bar->addWidget(Paid_EditChk);
  PaidDn = new TsDbNavigator;
  PaidDn->setObjectName("PaidDn");
  PaidDn->SetDataSource(&PaidDs);
  ShowOffsetNavButtons(*PaidDn);
  bar->addWidget(PaidDn);
  bar->addStretch();
  PaidDg = new TsDbGrid;
  PaidDg->setObjectName("PaidDg");
  PaidDg->SetDataSource(&PaidDs);
  const ColSpec cols[] = {
      {"AcDate", "傳票日期", 70},         {"AcDayno", "傳票日張", 50},      {"AcItemno", "傳票項號", 50},
      {"AcMny", "傳票金額", 80},          {"AcNote", "傳票摘要", 120},      {"PaidedMny", "沖帳金額", 80},
      {"AcLeftMny", "沖餘金額", 80},      {"PaidDate", "沖方傳票日期", 70}, {"PaidDayno", "沖方傳票日張", 50},
      {"PaidItemno", "沖方傳票項號", 50}, {"PaidMny", "沖方傳票金額", 80},  {"PaidNote", "沖方傳票摘要", 120},
      {"PaidLeftMny", "沖方剩餘金額", 80},
  };
  for (const ColSpec& c : cols) PaidDg->AddColumn(c.field, c.title, c.width);
  PaidDg->ColumnsChanged();
  // Matches the unticked 可修改 box; toggled fires on a change only, so the starting state has to be
  // set by hand.
  PaidDg->ReadOnly = true;
  page->addWidget(PaidDg);

  QObject::connect(PaidRepBn, &QPushButton::clicked, this, [this] { PaidRepBnClick(); });
  QObject::connect(Paid_EditChk, &QCheckBox::toggled, this, [this] { Paid_EditChkClick(); });
  // Comes after the columns are added, because a saved layout needs existing columns to apply to.
  // BaseDm may be null, and then the default widths stay.
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "PaidForm");
  PaidForm = this;
}

TPaidForm::~TPaidForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "PaidForm");
  // Clears the global pointer only when it still names this window, so a window created later
  // keeps its own registration.
  if (PaidForm == this) PaidForm = nullptr;
}

void TPaidForm::Paid_EditChkClick() { PaidDg->ReadOnly = !Paid_EditChk->isChecked(); }

void TPaidForm::ShowModal() {
  // A replacement installed in RunModal takes the place of the blocking exec(), so Lookup can run
  // without a user.
  if (RunModal)
    RunModal(*this);
  else
    exec();
}

void TPaidForm::Paid_AfterOpen(db::DataSet& ds) {
  ac_.MnyDisplay(ds, {"PaidedMny", "AcLeftMny", "PaidLeftMny"});
  ac_.RangeOnPair(Paid_);
}

// ---------------------------------------------------------------------------------------
// Hand changes keep the rule, in the change's own transaction
// ---------------------------------------------------------------------------------------

void TPaidForm::Paid_BeforeEdit(db::DataSet& ds) {
  // Keeps the pair of entries as stored, before the user can change the key fields. Paid_Written
  // needs it to recompute entries the record no longer names.
  hadRow_ = true;
  oldOpen_ = OpenKeyOf(ds);
  oldPaid_ = PaidKeyOf(ds);
}

void TPaidForm::Paid_BeforePost(db::DataSet& ds) {
  const TEntryKey open = OpenKeyOf(ds), paid = PaidKeyOf(ds);
  const double amount = ds.FieldByName("PaidedMny").AsFloat();
  // A negative application would give both entries more open than their amounts.
  if (amount < 0) AcDmRefuse(ds, "沖帳金額 [" + Num(amount) + "] 不可為負數");
  // The open amount is the entry's amount less what the other records apply, rounded to RoundMnyd
  // decimals before the comparison. With an entry of 1000 and 300 applied elsewhere, left is 700:
  // an amount of 700 passes and 800 is refused. An entry that is not stored has no amount to
  // measure against, so its side is not checked.
  auto check = [&](bool stored, double entryAmount, double others) {
    const double left = RoundDecimals(entryAmount - others, RoundMnyd);
    if (stored && amount > left)
      AcDmRefuse(ds, "沖帳金額 [" + Num(amount) + "] 大於 未沖金額 [" + Num(left) + "]");
  };
  // Both sides are checked in turn, first the entry being settled and then the settling one. The
  // second argument of each sum names this record's entry on the opposite side. The variable m is
  // reused, so each check must follow its own EntryAmount call.
  double m = 0;
  bool stored = book_.EntryAmount(open, m);
  check(stored, m, book_.AppliedToItem(open, &paid));
  stored = book_.EntryAmount(paid, m);
  check(stored, m, book_.AppliedBySettling(paid, &open));
}

// Inside the record's write: both entries it names now, and both it named before an edit.
void TPaidForm::Paid_Written() {
  const TEntryKey open = OpenKeyOf(Paid_), paid = PaidKeyOf(Paid_);
  book_.RecomputePair(open, paid);
  // Needed only when the edit moved the record to another pair. If it went from entries A and P to
  // B and P, the first recompute covers B and P, and this one lets A get its amount back. An
  // insert skips it because hadRow_ is false.
  if (hadRow_ && !(oldOpen_ == open && oldPaid_ == paid)) book_.RecomputePair(oldOpen_, oldPaid_);
}

void TPaidForm::Paid_AfterPost(db::DataSet&) {
  hadRow_ = false;
  // The recompute ran during the write, after the cursor's row was filled, so the rows are reread
  // to show the resulting amounts.
  Paid_.Refresh();
}

void TPaidForm::Paid_BeforeDelete(db::DataSet& ds) {
  oldOpen_ = OpenKeyOf(ds);
  oldPaid_ = PaidKeyOf(ds);
}

void TPaidForm::Paid_AfterDelete(db::DataSet&) { Paid_.Refresh(); }

// ---------------------------------------------------------------------------------------
// Look-up entry
// ---------------------------------------------------------------------------------------

void TPaidForm::Lookup(std::string cmd, std::string& result) {
  Paid_.OpenIfClosed();
  // Taken out first, because whatever is left after the question word is used as the key.
  const bool noWindow = ExtractKeyword("[不開窗]", cmd, true) > 0;
  struct Question {
    const char* word;
    const char* index;
  };
  const Question questions[] = {
      {"以沖方傳票日期查", kPaidBySettling},
      {"以傳票日期查", kPaidIndex},
      {"以科目查", "Cono;Tp;Acno;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno"},
  };
  for (const Question& q : questions) {
    // Works on a copy, so cmd is still whole for the next question word and for the field-name
    // form at the end. For "[不開窗]以科目查1101" the flag is already gone, the third question matches
    // and key becomes "1101".
    std::string key = cmd;
    if (ExtractKeyword(q.word, key, false) <= 0) continue;
    Paid_.SetIndexFieldNames(q.index);
    // Changing the index drops the range, so it has to be set again before the search; otherwise
    // the nearest row could belong to another company or pair.
    ac_.RangeOnPair(Paid_);
    Paid_.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(key)});
    if (!noWindow) {
      PaidDg->Picked = false;
      ShowModal();
    }
    // A question answers with an empty text whether or not the window was shown. What it leaves
    // behind is the row Paid_ stands on, which a later field-name command reads.
    result.clear();
    return;
  }
  // No question word matched, so the rest of the command is taken as a field name. An unknown
  // field or an empty range gives "".
  db::Field* f = Paid_.FindField(cmd);
  result = f && !Paid_.IsEmpty() ? f->AsString() : std::string();
}

// ---------------------------------------------------------------------------------------
// The offset-record list
// ---------------------------------------------------------------------------------------

void TPaidForm::PaidRepBnClick() { BuildPaidRep().PrintOrPreview(RepNoPreview, this); }

report::Report& TPaidForm::BuildPaidRep() { return rep_.Build(Paid_, ac_.Data()); }

report::Report& TPaidRecList::Build(db::DataSet& records, db::Database& data) {
  const std::vector<std::string> cols{"ackey", "acnote", "acmny", "paided", "acleft", "paidkey", "paidnote", "paidleft"};
  // A closed dataset still yields a report, only without rows.
  rows_ = std::make_unique<report::MemoryDataSource>(cols);
  if (records.Active()) {
    // The loop below moves the same cursor the grid shows. The bookmark and the disabled controls
    // keep the user's row in place and stop the grid from following the loop.
    const db::Bookmark at = records.GetBookmark();
    TsQuery q(data);
    // The entries' summaries as they are now, of the current pair; empty when the entry is gone.
    auto note = [&q](const TEntryKey& k) {
      if (!q.OpenSql("select " + FldNote + " from AcChkr where CoNo = :co and Tp = :tp and " + FldAcDate +
                         " = :d and " + FldAcDayNo + " = :n and " + FldAcItemNo + " = :i",
                     {db::Value(CurCoNo), db::Value(CurTp), db::Value(k.date), db::Value(k.dayNo),
                      db::Value(k.itemNo)}))
        return std::string();
      return q.Fields(0).AsString();
    };
    records.DisableControls();
    for (records.First(); !records.Eof(); records.Next()) {
      const TEntryKey a = OpenKeyOf(records), p = PaidKeyOf(records);
      auto money = [&records](const char* f) { return FormatMoney(records.FieldByName(f).AsFloat(), MnyFmt); };
      // The values are positional and must keep the order of the eight names in cols.
      rows_->Add({a.Text(), note(a), money("AcMny"), money("PaidedMny"), money("AcLeftMny"), p.Text(), note(p),
                  money("PaidLeftMny")});
    }
    if (at.valid && records.BookmarkValid(at)) records.GotoBookmark(at);
    records.EnableControls();
  }
  // Position and width follow each other without gaps, as in 0+26=26 and 26+34=60, except that the
  // first side ends at 104+22=126 and the settling side starts at 128. The report gets a bare
  // pointer to rows_, which therefore has to stay alive while the report is used. The returned
  // reference holds until the next Build replaces it.
  rep_ = BuildOffsetListRep("PaidRep", "沖 帳 記 錄 表",
                            {
                                {"立帳傳票", "ackey", 0, 26, report::Align::Left},
                                {"", "acnote", 26, 34, report::Align::Left},
                                {"原始金額", "acmny", 60, 22, report::Align::Right},
                                {"沖帳金額", "paided", 82, 22, report::Align::Right},
                                {"沖餘金額", "acleft", 104, 22, report::Align::Right},
                                {"沖帳傳票", "paidkey", 128, 26, report::Align::Left},
                                {"", "paidnote", 154, 18, report::Align::Left},
                                {"沖方餘額", "paidleft", 172, 18, report::Align::Right},
                            },
                            rows_.get(), true);
  return *rep_;
}
