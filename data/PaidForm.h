// The offset-records window (caption 沖 帳 記 錄): the offset records of one journal entry
// in a grid, correctable by hand while 可修改 is ticked, and printed as the offset-record
// list PaidRep. Every hand change or delete of a record restores the open amounts of both
// entries it names (TOffsetBook), and a hand edit may not apply more than either side has
// open.
//
// Created once at start-up and kept; held in PaidForm while it lives. The lookup-command
// interpreter hands it the commands after "沖帳記錄_" (TPaidForm::Lookup).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "data/AcDmUnit.h"
#include "data/EraseForm.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/Report.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

// The offset-record list 沖 帳 記 錄 表 over the records of a dataset of PaidRec.DB as it is
// ranged; the two summaries are read at print time from the entries of the current pair.
class TPaidRecList {
 public:
  report::Report& Build(db::DataSet& records, db::Database& data);

 private:
  std::unique_ptr<report::Report> rep_;
  std::unique_ptr<report::MemoryDataSource> rows_;
};

class TPaidForm : public QDialog {
 public:
  explicit TPaidForm(TAcDm& acDm, QWidget* parent = nullptr);
  ~TPaidForm() override;

  TAcDmTable Paid_;
  db::DataSource PaidDs;

  QTabWidget* Pgc = nullptr;
  QWidget* PaidTs = nullptr;
  QWidget* PaidRepTs = nullptr;
  QPushButton* PaidRepBn = nullptr;
  QCheckBox* Paid_EditChk = nullptr;
  TsDbNavigator* PaidDn = nullptr;
  TsDbGrid* PaidDg = nullptr;

  // The command after "沖帳記錄_": a question with a key ("以傳票日期查", "以沖方傳票日期查",
  // "以科目查"), "[不開窗]" anywhere, or a field name of the current record.
  void Lookup(std::string cmd, std::string& result);

  // Prints (or previews) PaidRep over the records as Paid_ is ranged.
  void PaidRepBnClick();
  // Lays PaidRep out (for output or a test).
  report::Report& BuildPaidRep();
  void Paid_EditChkClick();

  // Shows the window modally; tests replace it (default exec()).
  std::function<void(TPaidForm&)> RunModal;
  void ShowModal();

 private:
  void Paid_AfterOpen(db::DataSet& ds);
  void Paid_BeforeEdit(db::DataSet& ds);
  void Paid_BeforePost(db::DataSet& ds);
  void Paid_Written();
  void Paid_AfterPost(db::DataSet& ds);
  void Paid_BeforeDelete(db::DataSet& ds);
  void Paid_AfterDelete(db::DataSet& ds);

  TAcDm& ac_;
  TOffsetBook book_;
  TEntryKey oldOpen_, oldPaid_;
  bool hadRow_ = false;
  TPaidRecList rep_;
};

// Program-wide instance; set while the window lives.
extern TPaidForm* PaidForm;
