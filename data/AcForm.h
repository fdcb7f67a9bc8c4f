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

#include <QDialog>

#include <string>

#include "foundation/sTable.h"
#include "platform/db/Db.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAcDm;
class TsDbGrid;
class TsDbNavigator;

class TAcForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAcForm(TAcDm& dm, QWidget* parent = nullptr);
  ~TAcForm() override;

  // Ranges the header table on (coNo, tp), finds the voucher (the nearest at or after the key
  // when absent) and moves the entry list to itemNo (past its end when there is none). True
  // when the voucher was found.
  bool FindAcLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo, int itemNo);

  void FormShow();
  void FormActivate();
  void FormClose();
  void FindBnClick();
  void ShowOneCoChkClick();
  void StayOnTopChkClick();
  void CopyAcBnClick();
  void CopyAcChkrBnClick();
  void Ac_AfterOpen(db::DataSet& ds);
  void AcChkr_AfterOpen(db::DataSet& ds);
  // Date entry with messages, no date-range guard; a text that is not a date is stored as typed.
  static void DateSetText(db::Field& f, const std::string& text);
  // MnyFmt; "0" when the value cannot be read.
  static void MnyGetText(db::Field& f, std::string& text, bool displayText);

  // Company, account set and date of the last find.
  std::string LastCoNo, LastTp, LastDate;

  // Data sources before the tables they show.
  db::DataSource AcDs, AcChkrDs;
  TsTable Ac_, AcChkr_, AcF_, AcChkrF_;

  QLineEdit *ConoEd, *TpEd, *AcDateEd, *AcDaynoEd, *NewAcDateEd;
  QCheckBox *SameDayChk, *ShowOneCoChk, *StayOnTopChk;
  QPushButton *FindBn, *CopyAcBn, *CopyAcChkrBn;
  TsDbNavigator *AcDn, *AcChkrDn;
  TsDbGrid *AcDg, *AcChkrDg;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RangeHeaders(const std::string& coNo, const std::string& tp);
  TAcDm& dm_;
};

// Program-wide instance, created at start-up.
extern TAcForm* AcForm;
