// The general-ledger window: one large window whose pages hold vouchers, journal, trial
// balance, statements, ledgers, chart of accounts and the maintenance pages. Created once at
// start-up (TransForm) and shown modally by the start window's 會計 button.
#pragma once

#include <QDialog>

#include <string>

#include "ledger/FiscalYear.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TMyRegistry;
class TsRadioGroup;

// TransFormReady (the ledger data module's) is set when this window has been created.
extern bool TransFormReady;

class TTransForm : public QDialog {
  Q_OBJECT
 public:
  // The program file's version, shown by VerLb; the start window compares it with the
  // version recorded by the last structure check.
  static constexpr const char* kFileVersion = "0.1.0.0";

  explicit TTransForm(QWidget* parent = nullptr);
  ~TTransForm() override;

  QTabWidget* Pgc;       // main pages
  QTabWidget* ChkrPgc;   // in ChkrTs
  QTabWidget* SumPgc;    // in SumTs
  QTabWidget* WkPgc;     // in WkTs
  QLabel* VerLb;

  // The page of any of the window's page controls by name; null when unknown.
  QWidget* Page(const char* name) const;

  // Window settings, settings page and fiscal year
  // -------------------------------------------------------------------------------------
  // The stored keys live in one table (Trans_Settings.cpp): section, key, kind, default,
  // the control or global that holds the value, read and written or read only. Controls
  // holding a key exist from construction on, on their own pages, so every key round-trips
  // whether or not their page has been filled yet.
 public:
  // Builds the settings page 設定 and the controls that hold stored keys on other pages.
  void BuildBatchPage();
  // Reads every stored key into its control or global, then the settings that depend on
  // several values (custom year months, paper bin, date guard, the year options' rule).
  void LoadWindowSettings();
  // Saves the grid layouts, then writes every written key.
  void SaveWindowSettings();

  // Money decimals: at every key that goes down in 金額小數位數 (on the text before the key).
  void RoundMnydEdKeyDown(int key);
  // Date-range guard.
  void DateRangeChkClick();
  void ChkDateRange1EdKeyDown(int key);
  void ChkDateRange2EdKeyDown(int key);
  // True when the date may be used (guard off, or within the bounds).
  bool CheckDateRange(std::string date);
  // Fiscal-year options: one ticked disables the other two.
  void Ac_YearTransChkClick();
  void Ac_YearTrans87ChkClick();
  void Ac_YearTransCustomChkClick();
  // Paper choices, paper bin, printer.
  void AcRep_PaperRgClick();
  void PaperRgClick();
  void Receipt_PaperRgClick();
  void ReceiptA2ChkClick();
  void AcRep_OutBinRgClick();
  void FillPrintersBox();
  void PrintersBoxChange();
  void PrintersBoxClick();
  void UsbPrinterChkClick();
  // Voucher print columns: 重算.
  void AcRep_Left_CalcBnClick();
  void CalcAcRepColumns();
  // Width of the voucher print's line band: the voucher paper less the left and right margins.
  double AcRepBandWidth() const;
  // 非視窗字型設定 and 印表機訊息.
  void AppFontBnClick();
  void AcRep_OutbinBnClick();
  // Leaving a sub-page of 維護 (the page being left; null: the current one, when 維護
  // itself is left).
  void WkPgcChanging(QWidget* leaving = nullptr);
  // The voucher check and repair buttons of 設定; filled by the repair tools.
  void Ac_OkChkBnClick();
  void Fill_TransYmBnClick();
  void AcChkr_AcYmBnClick();

  // Fiscal year by the options of 設定 as they stand.
  TFiscalYearChoice FiscalYearChoice() const;
  bool Get_AcYear_FirstLastDay(const std::string& ymd, std::string& firstDay, std::string& lastDay) const;
  // The year-month (month in its characters 5 and 6) opens / closes a fiscal year.
  bool IsAcYearFirstMonth(const std::string& ym) const;
  bool IsAcYearLastMonth(const std::string& ym) const;

  // Switches the current company and account set (the company switch).
  void LoadCompany();

  QLineEdit* RoundMnydEd = nullptr;
  QCheckBox* DateRangeChk = nullptr;
  QLineEdit* ChkDateRange1Ed = nullptr;
  QLineEdit* ChkDateRange2Ed = nullptr;
  QCheckBox* Ac_YearTransChk = nullptr;
  QCheckBox* Ac_YearTrans87Chk = nullptr;
  QCheckBox* Ac_YearTransCustomChk = nullptr;
  QLineEdit* Ac_YearTransCustom_BeginMonEd = nullptr;
  QLabel* Ac_YearTransCustom_EndMonLb = nullptr;
  TsRadioGroup* AcRep_PaperRg = nullptr;
  TsRadioGroup* PaperRg = nullptr;
  TsRadioGroup* Receipt_PaperRg = nullptr;
  TsRadioGroup* AdrsRpt_PaperRg = nullptr;
  TsRadioGroup* AcRep_OutBinRg = nullptr;
  TsRadioGroup* ExcelRg = nullptr;
  QLineEdit* OutBinEd = nullptr;
  QCheckBox* ReceiptA2Chk = nullptr;
  QCheckBox* UsbPrinterChk = nullptr;
  QCheckBox* noPreviewChk = nullptr;
  QComboBox* PrintersBox = nullptr;

 private:
  // A control of the window by name; null when there is none.
  template <class T>
  T* Ctl(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }
  // The text of a named edit read as a number, 0 when it is none.
  double EdNumber(const char* name) const;
  void BuildStoredControlsOnPages();
  // The custom start month of the edit applied: true when it is 1 to 12.
  bool ApplyCustomStartMonth();
  // The year options' rule: the first ticked one stays, the others are cleared and disabled.
  void ApplyYearOptionRule();
  void YearOptionClicked(QCheckBox* box);
  void WriteRoundMnyd();
  QWidget* lastWkPage_ = nullptr;
};

extern TTransForm* TransForm;
