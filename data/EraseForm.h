// Offsets of open items: the offset records (PaidRec.DB), the rule that keeps the open
// amounts (MnyLeft) of both sides equal to what the records leave, and the offset window.
//
// An entry on an open-item account either opens an item (Ce 立) or settles items (Ce 沖).
// Each offset record pairs one open item with one settling entry and says how much of the
// settling entry went to the item (PaidedMny). The rule, restored after every change of a
// record: an entry's MnyLeft is its 金額 less the PaidedMny of every record that names it;
// a record's AcLeftMny is its open item's balance after it (records in the order of the
// settling keys), its PaidLeftMny the settling entry's balance after it (records in the order
// of the open items' keys). An amount applied never exceeds what is still open on the item
// (its MnyLeft plus the record being replaced) nor what the settling entry has left.
//
// TEraseForm (caption 沖 帳) pairs the current entry of the ledger module's AcChkr_ (the
// settling entry) with open items of its account and prints the unsettled-amount report.
// Created once and kept; held in EraseForm while it lives.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/Report.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

// Options of the ledger window that the offset windows and reports read; set by the ledger
// window from its check boxes.
extern bool RepNoPreview;  // noPreviewChk: reports go straight to the printer
extern bool RepPrnDate;    // Rep_PrnDateChk: page footers show the print date and time

// ---------------------------------------------------------------------------------------
// The offset-record rule (current pair, CurCoNo and CurTp)
// ---------------------------------------------------------------------------------------

// The offset records' indexes: by open item then settling entry, and the other way round.
inline constexpr const char* kPaidIndex = "Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno";
inline constexpr const char* kPaidBySettling = "Cono;Tp;PaidDate;PaidDayno;PaidItemno;AcDate;AcDayno;AcItemno";

// The key of a journal entry within the current pair.
struct TEntryKey {
  std::string date;  // 傳票日期
  int dayNo = 0;     // 傳票日張
  int itemNo = 0;    // 傳票項號
  bool operator==(const TEntryKey&) const = default;
  std::string Text() const;  // date "-" dayNo "-" itemNo
};

// The key of the current row of an AcChkr.DB dataset.
TEntryKey EntryKeyOf(const db::DataSet& entry);
// The open item's key (AcDate …) and the settling entry's key (PaidDate …) of a record row.
TEntryKey OpenKeyOf(const db::DataSet& record);
TEntryKey PaidKeyOf(const db::DataSet& record);

class TOffsetBook {
 public:
  explicit TOffsetBook(db::Database& data) : data_(data) {}

  // Sum of PaidedMny of the records naming key as open item / as settling entry; a record
  // of the pair (open, paid) given in except is left out.
  double AppliedToItem(const TEntryKey& open, const TEntryKey* exceptPaid = nullptr);
  double AppliedBySettling(const TEntryKey& paid, const TEntryKey* exceptOpen = nullptr);
  // PaidedMny of the record of the pair; 0 when there is none.
  double RecordAmount(const TEntryKey& open, const TEntryKey& paid);
  // The stored 金額 of the entry; false when it is not stored.
  bool EntryAmount(const TEntryKey& key, double& amount);

  // Restores the rule for one open item / one settling entry: its records' AcMny and
  // AcLeftMny (or PaidMny and PaidLeftMny) and the entry's stored MnyLeft. Returns the
  // MnyLeft written (the records' last balance when the entry is no longer stored).
  double RecomputeItem(const TEntryKey& open);
  double RecomputeSettling(const TEntryKey& paid);

  // The records naming key on either side, each as "[open key / paid key]".
  std::vector<std::string> RecordsNaming(const TEntryKey& key);
  // After a record of the pair was written, changed or deleted: both sides restored, in
  // one write transaction.
  void RecomputePair(const TEntryKey& open, const TEntryKey& paid);

 private:
  db::Database& data_;
};

// ---------------------------------------------------------------------------------------
// The offset reports' layout (unsettled amounts, offset records)
// ---------------------------------------------------------------------------------------

// A column: its caption in the page header (none when empty) over the detail text of field.
struct TOffsetRepCol {
  const char* caption;
  const char* field;
  double left, width;  // mm
  report::Align align;
};

// A list report over rows: the centred title, the captions and a line in the page header,
// one detail band, and a footer with the print date (shown when printDate) and the page.
std::unique_ptr<report::Report> BuildOffsetListRep(const std::string& name, const std::string& title,
                                                   const std::vector<TOffsetRepCol>& cols,
                                                   report::MemoryDataSource* rows, bool printDate);

// ---------------------------------------------------------------------------------------
// The offset window
// ---------------------------------------------------------------------------------------

// Leaves only First, Last, Delete, Post and Cancel of an offset window's navigator shown.
void ShowOffsetNavButtons(TsDbNavigator& nav);

class TEraseForm : public QDialog {
 public:
  explicit TEraseForm(TAcDm& acDm, QWidget* parent = nullptr);
  ~TEraseForm() override;

  // Components.
  TAcDmTable Erase_;  // the open items of the account (AcChkr.DB)
  TsTable Paid_;    // records of the settling entry
  TsTable BePaid_;  // records of the open item selected in the list
  TsTable Paid2_;   // work cursor
  TsTable EraseRep_;
  db::DataSource EraseDs, PaidDs, BePaidDs;

  // Controls.
  QTabWidget* Pgc = nullptr;
  QWidget* EraseTs = nullptr;
  QWidget* RepTs = nullptr;
  TsEdit* MnyWaitEd = nullptr;
  QPushButton* EraseBn = nullptr;
  QPushButton* EraseRepBn = nullptr;
  QCheckBox* EraseRep_AllAcNoChk = nullptr;
  TsDbNavigator* EraseDn = nullptr;
  TsDbGrid* EraseDg = nullptr;
  QTabWidget* RecPgc = nullptr;
  TsDbGrid* BePaidDg = nullptr;
  TsDbGrid* PaidDg = nullptr;
  QLabel* TitleLb = nullptr;

  // Opens the window modally with the current entry of AcChkr_ as the settling entry (posted
  // first when it is being edited; a refused post opens nothing); −1 opens it for looking
  // only. Afterwards MnyWait holds the last amount read from the box.
  void OpenErase(const std::string& account, double amount);
  // Prints (or previews) the unsettled-amount report for the account or all accounts.
  void PrintUnsettled(const std::string& account, bool allAccounts);
  // Lays the unsettled-amount report out over the current pair (for output or a test).
  report::Report& BuildEraseRep(const std::string& account, bool allAccounts);
  void LoadPaidRecs();

  double MnyWait = -1;
  // What the window does modally; tests replace it to drive the window (default exec()).
  std::function<void(TEraseForm&)> RunModal;

  // Handlers.
  void EraseBnClick();
  void EraseRepBnClick();
  void MnyWaitEdEnter();
  // The closing question; true when the window may close.
  bool CloseQuery();

  const std::string& Account() const { return account_; }
  double Remaining() const { return rest_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int r) override;

 private:
  void Erase_AfterOpen(db::DataSet& ds);
  void Erase_BeforeEdit(db::DataSet& ds);
  void Erase_BeforePost(db::DataSet& ds);
  void Erase_Written();
  void Erase_AfterPost(db::DataSet& ds);
  // What the settling entry still has to apply: its 金額 less its records (−1 when looking).
  double SettlingLeft();
  double ReadMnyWait();
  void ShowTitle(const std::string& prefix);
  void OpenList();
  void AddRecordColumns(TsDbGrid& g);
  void EnsureExtraColumns();

  TAcDm& ac_;
  TOffsetBook book_;
  std::string account_;
  std::string normalSide_;
  double rest_ = -1;
  double restAfter_ = -1;  // the settling entry's rest as the application wrote it
  bool looking_ = true;
  bool pending_ = false;
  std::string oldTick_;
  TEntryKey settling_, item_;
  std::string itemNote_, itemFirm_, itemFlow_;
  double itemMny_ = 0;
  std::unique_ptr<report::Report> rep_;
  std::unique_ptr<report::MemoryDataSource> repRows_;
};

// Program-wide instance; set while the window lives.
extern TEraseForm* EraseForm;
