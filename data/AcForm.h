// The journal-voucher find-and-copy dialog (caption 傳票): finds a voucher of any company and
// account set by date and day number, shows it with its entries, and copies the whole voucher
// into the current pair at a new date (抄這張) or one entry into the ledger window's current
// voucher (抄這筆).
//
// The dialog works on tables of its own, so the ledger module's voucher rules do not run on
// them. A copy is a new voucher: it is refused on or before the lock date, takes fresh
// numbers, starts without print and receipt stamps, without the cashier key, with 勾選
// cleared and MnyLeft = 金額; a copied entry adds to its voucher's totals. Each copy, with the
// marking of its sources (勾選 "Z"), is one transaction: a failure leaves nothing half done.
#pragma once

#include <string>

#include "data/CopyDlgBase.h"

class QLineEdit;
class QPushButton;
class TAcDm;
class TsDbGrid;
class TsDbNavigator;

class TAcForm : public TCopyDlgBase {
  Q_OBJECT
 public:
  explicit TAcForm(TAcDm& dm, QWidget* parent = nullptr);
  ~TAcForm() override;

  // Ranges the header table on (coNo, tp), finds the voucher (the nearest at or after the key
  // when absent) and moves the entry list to itemNo (past its end when there is none). True
  // when the voucher was found.
  bool FindAcLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo, int itemNo);

  void FormShow() override;
  void FormClose() override;
  void FindBnClick() override;
  void StayOnTopChkClick();
  void CopyAcBnClick();
  void CopyAcChkrBnClick();
  void Ac_AfterOpen(db::DataSet& ds);
  void AcChkr_AfterOpen(db::DataSet& ds);

  // Company, account set and date of the last find.
  std::string LastCoNo, LastTp, LastDate;

  // Data sources before the tables they show.
  db::DataSource AcDs, AcChkrDs;
  TsTable Ac_, AcChkr_, AcF_, AcChkrF_;

  QLineEdit *AcDateEd, *AcDaynoEd, *NewAcDateEd;
  QPushButton *CopyAcBn, *CopyAcChkrBn;
  TsDbNavigator *AcDn, *AcChkrDn;
  TsDbGrid *AcDg, *AcChkrDg;

 private:
  TAcDm& dm_;
};

// Program-wide instance, created at start-up.
extern TAcForm* AcForm;
