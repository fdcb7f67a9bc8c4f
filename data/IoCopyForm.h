// The cashier-voucher copy dialog (caption IoCopyForm, page 憑單): finds an earlier cashier
// voucher of any company and account set and copies it whole to a new date in the current
// pair (抄這張), or one of its lines into the cashier window's current voucher (抄這筆).
//
// It works on cursors of its own, so the voucher and line rules of the cashier module do not
// run on the copies. A copy is a new voucher: fresh day (or item) numbers, without the ledger
// key, with 勾選 cleared; its sources are marked 勾選 "Z"; a copied line counts in its
// voucher's totals. Each copy is one transaction.
#pragma once

#include <string>

#include "data/CopyDlgBase.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TDm;
class TsDbGrid;
class TsDbNavigator;

// The cashier numbering routines (below 20000, never below 1): the highest 憑單日張 of date in
// the current pair plus one, or 1; the highest 憑單項號 of the voucher (date, dayNo) plus one,
// or 1. Each is one index search; they leave the module's cursors as they are.
void NextIoDayNo(TDm& dm, const std::string& date, int& dayNo);
void NextIoItemNo(TDm& dm, const std::string& date, int dayNo, int& itemNo);

class TIoCopyForm : public TCopyDlgBase {
  Q_OBJECT
 public:
  explicit TIoCopyForm(TDm& dm, QWidget* parent = nullptr);
  ~TIoCopyForm() override;

  // Ranges the header table on (coNo, tp) and finds the voucher; found: the line cursor goes to
  // the line itemNo (past the end when none); not found: the nearest header for (coNo, tp,
  // date). True when found.
  bool FindIoLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo, int itemNo);

  void FormShow() override;
  void FormClose() override;
  void FindBnClick() override;
  void CopyIoBnClick();
  void CopyIoChkrBnClick();

  db::DataSource IoDs, IoChkrDs;
  TsTable Io_, IoChkr_, IoF_, IoChkrF_;

  QTabWidget* PageControl;
  QLineEdit *IoDateEd, *NewIoDateEd;
  QPushButton *CopyIoBn, *CopyIoChkrBn;
  TsDbNavigator *IoDn, *IoChkrDn;
  TsDbGrid *IoDg, *IoChkrDg;

 private:
  TDm& dm_;
};

// Program-wide instance, created at start-up.
extern TIoCopyForm* IoCopyForm;
