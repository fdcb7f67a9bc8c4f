// The general-ledger window: one large window whose pages hold vouchers, journal, trial
// balance, statements, ledgers, chart of accounts and the maintenance pages. Created once at
// start-up (TransForm), before anyone logs in, and shown modally by the start window's 會計
// button; closing it returns to the start window, the object lives on.
//
// The shell (Trans.cpp): creation, showing, closing, page changes, the bilingual captions,
// the help buttons, the grid repair, the company and password sub-pages and the message
// page (Trans_Msg.cpp). The company switch is Trans_Company.cpp; the window's settings are
// Trans_Settings.cpp, the settings page Trans_Batch.cpp. Pages filled by later units start here as named, empty pages; their
// controls that the shell or the data modules touch are created here with their names.
//
// Without the ledger data module (a window made alone, as the start window's tests do) the
// steps that open or range tables do nothing.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"
#include "ledger/FiscalYear.h"

class QAbstractButton;
class QCheckBox;
class QColor;
struct TTestRepOptions;
struct TRmnyRepOptions;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TMyRegistry;
class TsDbGrid;
class TsDbNavigator;
class TsEdit;
class TsRadioGroup;

// TransFormReady (the ledger data module's) is set when this window has been created.
extern bool TransFormReady;

class TTransForm : public QDialog, public TAcDmWindow, public printing::TRepHost {
  Q_OBJECT
 public:
  // The program file's version, shown by VerLb; the start window compares it with the
  // version recorded by the last structure check.
  static constexpr const char* kFileVersion = "0.1.0.0";
  static constexpr const char* kTitle = "青松帳務";

  // What the printed forms read of this window (Trans_RepHost.cpp).
  bool HostNoPreview() const override;
  std::string HostRepTitle() const override;
  std::string HostRepFoot() const override;
  std::string HostPaperName() const override;
  void HostMsg(const std::string& line) override;
  void HostCaption(const std::string& text) override;
  double HostBottomMarginMm() const override;
  bool HostPrintDate() const override;

  // Hooks the later subsystems fill; until then they do nothing (the SQL console's button
  // stays disabled while QryFormHook is empty).
  static inline std::function<void(TTransForm&)> SumPgcChangeHook;       // statements page entered
  static inline std::function<void(TTransForm&)> RptTp_EditChkClickHook;  // templates' edit switch
  static inline std::function<void(TTransForm&)> QryFormHook;             // SQL console, modal

  // FormCreate.
  explicit TTransForm(QWidget* parent = nullptr);
  // FormDestroy.
  ~TTransForm() override;

  // ---- Pages ----
  QTabWidget* Pgc;       // main pages
  QTabWidget* ChkrPgc;   // in ChkrTs
  QTabWidget* SumPgc;    // in SumTs
  QTabWidget* WkPgc;     // in WkTs
  QTabWidget* FlowPgc2;  // in FlowTs
  QTabWidget* TolvPgc;   // in TolvTs
  QLabel* VerLb;
  // The page of any of the window's page controls by name; null when unknown.
  QWidget* Page(const char* name) const;

  // ---- Voucher page (the controls the shell and the rules touch) ----
  TsEdit* TransDayEd;
  QSpinBox *AcYearSe, *AcMonSe, *AcDaySe;
  QGroupBox* Ac_InputTpRg;  // 現收, 現支, 轉帳
  QRadioButton* Ac_InputTpItems[3];
  TsDbGrid* AcDg;
  TsDbGrid* AcChkrDg;
  QWidget* ExtPgc;     // side panel, collapsed at each showing
  QWidget* PaidRecPL;  // offsets panel, collapsed at each showing
  TsDbGrid* PaidRecDg;
  QSpinBox *IoYearSe, *IoMonSe, *IoDaySe;  // cashier pick sub-page

  // ---- Other pages' controls the shell touches ----
  QSpinBox *Daily_YearSe, *Daily_MonthSe, *Daily_DaySe;
  TsDbGrid* DailyDg;
  TsDbGrid* TestDg;
  TsDbGrid* DetailDg;
  QSpinBox *Rmny_YearSe, *Rmny_MonSe;
  TsDbGrid* FlowDg;
  TsDbGrid* FlowAcChkrDg;
  TsEdit* RsReceipt_YearEd;
  TsEdit* RsReceipt_YearNoteEd;
  TsEdit *Budg_Day1Ed, *Budg_Day2Ed;
  QPushButton* Tolv_9901_9904_InBn;

  // ---- Notes page: the mail attachments shared with the roster's query page ----
  QListWidget* Ac_SakMail_AttachList;
  QPushButton *SakMail_AttachBn, *SakMail_ListDelBn;

  // ---- Maintenance: 公司 and 密碼 ----
  TsDbGrid *CoDg, *CoYearDg, *DepDg, *CoBranchDg, *PhraseDg, *PwdDg;
  TsDbNavigator *CoDn, *CoYearDn, *DepDn, *CoBranchDn, *PhraseDn, *PwdDn;

  // ---- Settings page: the company group (the rest of the page is the settings unit's) ----
  QGroupBox* AcCoGb;
  TsEdit* AcConoEd;  // 公司編號
  TsEdit* AcTpEd;    // 帳別
  QPushButton* AcCoBn;  // 確定
  QComboBox* PrintersBox;

  // ---- Message page ----
  QPlainTextEdit* MsgMo;
  QPlainTextEdit* CalcMo;
  QPushButton *MsgMoClearBn, *MsgMoTxtBn, *QryFormBn, *AcRep_OutbinBn;

  // The nine help buttons, in the order of their table.
  std::vector<QPushButton*> HelpButtons;

  // ---- Window state ----
  std::vector<std::string> CmpLocalKeys, CmpBackupKeys;
  std::string EditedMinAcYm;
  // Program values shared by the monthly reports, the statements and the prints.
  std::string RepYm;
  int RepStartPageNo = 1;
  int RepPageNo = 0;
  // The closing's profit-and-loss convention: the current-period account is the total.
  bool isOldVer_SumIo = true;

  // ---- Handlers ----
  void FormShow();
  // False when the window must stay open (a pending post was refused).
  bool FormClose();
  void PgcChanging(bool& allowChange);
  void PgcChange();
  void WkPgcChanging(bool& allowChange);
  void DocBnClick(QAbstractButton* sender);
  void MsgMoClearBnClick();
  void MsgMoTxtBnClick();
  void QryFormBnClick();
  // 附加檔案: a chosen file becomes one item (the file list as text) of Ac_SakMail_AttachList.
  void SakMail_AttachBnClick();
  // 刪除附加檔: removes the selected item; nothing without a selection.
  void SakMail_ListDelBnClick();
  void SumPgcChange();
  void RptTp_EditChkClick();

  // ---- Company switch (Trans_Company.cpp) ----
  // The company typed in AcConoEd with the account set of AcTpEd; false when there is no
  // company (the tables are then re-opened on the typed pair all the same).
  bool LoadCompany();
  void AcCoBnClick();
  // "old" or "new"; sets isOldVer_SumIo and notes the count in MsgMo.
  std::string DetectSumIoConvention();
  // The journal page's date handler and the voucher page's date key; the journal and
  // voucher units fill them.
  void Daily_YearSeChange();
  void TransDayEdKeyDown(int key);

  // ---- Grid repair ----
  // Columns added by later versions are made present (and editable) in the grids; a missing
  // one is appended and logged. Part of each showing.
  void RepairGrids();

  // ---- What the cashier module asks of this window ----
  std::optional<TFlowNewSettings> FlowNewSettings() const;
  bool FlowEditLocked() const;

  // ---- TAcDmWindow ----
  std::string TransDayEdText() override;
  bool HeaderGridFocused() override;
  void RepaintHeaderGrid() override;
  void RepaintJournalGrid() override;
  int InputTpIndex() override;
  void SetInputTpIndex(int index) override;
  void AddMsg(const std::string& line) override;
  bool VoucherPageActive() override;
  int PaidRecPanelHeight() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildVoucherPages();
  void BuildOtherPages();
  void BuildCompanyPage();
  void BuildPasswordPage();
  void BuildCompanyGroup();
  void BuildMessagePage();
  void BuildHelpButtons();
  void ApplyBilingualCaptions();
  void SetDateSpins();
  void PgcCurrentChanged(int index);
  void WkPgcCurrentChanged(int index);
  // The tables opened in the switch's order (Trans_Company.cpp).
  void ReopenTables();

  int pgcIndex_ = 0;
  int wkPgcIndex_ = 0;
  bool reverting_ = false;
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
  // What leaving a sub-page of 維護 does (the page being left; null: the current one, when
  // 維護 itself is left). WkPgcChanging runs it.
  void WkPgcLeave(QWidget* leaving = nullptr);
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
  // Voucher page (Trans_Voucher.cpp)
  // -------------------------------------------------------------------------------------
  // The page drives AcDm's Ac_ and AcChkr_; every rule of their rows is the module's. The
  // handlers taking a sender are also called by other pages with Enter as the key.
 public:
  QGroupBox* TransStripGb = nullptr;
  TsEdit *AcPieceNo1Ed = nullptr, *AcPieceNo2Ed = nullptr;
  TsEdit* Trans_QryMonEd = nullptr;
  TsEdit *Trans_QryDate1Ed = nullptr, *Trans_QryDate2Ed = nullptr;
  QPushButton *TransDayBn = nullptr, *NewAcBn = nullptr, *NewAcBn2 = nullptr, *AcDelBn = nullptr;
  QPushButton *AcCopyBn = nullptr, *CopyAcBn = nullptr, *AcRepBn = nullptr, *AcRepBn2 = nullptr, *AcRepBn3 = nullptr;
  QPushButton *AcChkrCalcBn = nullptr, *ExtPgcBn = nullptr, *RapidBn = nullptr, *AcTktBn = nullptr;
  QCheckBox* AcAutoEraseChk = nullptr;
  TsDbNavigator *AcDn = nullptr, *AcChkrDn = nullptr;
  // "AcDg" while the header grid has the focus, empty otherwise.
  std::string ActiveGridName;

  // The day browse; sender: the control it runs for (null: another page).
  void TransDayEdKeyDown(QObject* sender, int key);
  void Trans_QryMonEdKeyDown(int key);
  void Trans_QryDate1EdKeyDown(int key);
  void Trans_QryDate2EdKeyDown(int key);
  void AcYearSeChange(QObject* sender);
  void TransDayBnClick();
  void NewAcBnClick(QObject* sender);
  void AcDelBnClick();
  void AcCopyBnClick();
  void CopyAcBnClick();
  void AcChkrCalcBnClick();
  void Ac_InputTpRgClick();
  void ExtPgcBnClick();
  void RapidBnClick();
  // 票 據: the notes window of the current entry, not blocking this window.
  void AcTktBnClick();
  // The grids' keys and exits (FlowAcChkrDg shares the entry grid's).
  void AcDgEnter();
  void AcDgExit();
  void AcDgKeyDown(int& key, Qt::KeyboardModifiers shift);
  void AcChkrDgKeyDown(int& key, Qt::KeyboardModifiers shift);
  void AcChkrDgExit();
  // F3: the account picker on the entry's 科目; F4 / Ctrl+F4: the selected column from the
  // previous / a chosen entry of the voucher.
  void AcChkrDgLookup();
  void AcChkrDgCopyColumn(bool chosen);

 private:
  void BuildVoucherStrip(QWidget* page);
  void SetVoucherGridColumns();
  // The index in force on Ac_: 'D' the day order, 'M' the month order, 0 another.
  char AcIndexOrder() const;
  // Posts a pending row of t; a refusal cancels that row's change. False when refused.
  bool PostPending(db::DataSet& t);

  // Closing, trial balance, account balances and budget (Trans_Closing.cpp, Trans_Calc.cpp,
  // Trans_Rmny.cpp, Trans_Budg.cpp). The arithmetic is ledger/Closing and ledger/TrialBalance;
  // these members build the pages, run it under the job guard and print or export it.
  // -------------------------------------------------------------------------------------
 public:
  // Builds the closing panel and period controls of 基本月報表, 清空餘額表 on 設定 and the
  // pages 試算表, 科目餘額 and 預算表.
  void BuildClosingPages();
  TsEdit *AnoRcalcYmEd = nullptr, *AcCalc_ToDayEd = nullptr, *AcCalc_ToDayNoEd = nullptr;
  QCheckBox *AcCalc_DayChk = nullptr, *AcCalc_YmStopChk = nullptr;
  QPushButton *AnoRcalcBn = nullptr, *EmptyRmnyBn = nullptr;
  QCheckBox *aRep_YmChk = nullptr, *aRep_YmdChk = nullptr, *aRep_DateChk = nullptr;
  TsEdit *aRep_YmEd = nullptr, *aRep_YmdEd = nullptr, *aRep_Day1Ed = nullptr, *aRep_Day2Ed = nullptr;
  void AnoRcalcBnClick();
  // One pair's closing under the job guard; false when it did not run through.
  bool RunClosingJob(bool merged);
  void EmptyRmnyBnClick();
  void AnoRcalcYmEdKeyDown();

  TsEdit *Test_Day1Ed = nullptr, *Test_Day2Ed = nullptr, *Test_Ano1Ed = nullptr, *Test_Ano2Ed = nullptr;
  TsEdit *Test_FlowNo1Ed = nullptr, *Test_FlowNo2Ed = nullptr, *Test_DepNo1Ed = nullptr, *Test_DepNo2Ed = nullptr;
  TsEdit* TestAnoLengthEd = nullptr;
  QPushButton *TestCalcBn = nullptr, *TestRepBn = nullptr, *Test_ExcelBn = nullptr, *Test_CashRepBn = nullptr;
  QLabel *TestDmnyLb = nullptr, *TestCmnyLb = nullptr;
  QPlainTextEdit* Test_MsgMo = nullptr;
  // 計算; also run by the budget page and the statements. True when Test holds the rows.
  bool TestCalcBnClick();
  // Enter in a date edit of the trial balance (or aRep_Day1Ed, aRep_Day2Ed).
  void Test_DayEdKeyDown(QLineEdit* edit);
  void TestRepBnClick();
  // What the trial-balance report prints: the page's edits, level and totals.
  TTestRepOptions TestRepOptions(bool printZero) const;
  void Test_ExcelBnClick();
  void Test_CashRepBnClick();

  QComboBox* RmnyKeyBox = nullptr;
  TsRadioGroup *RmnyRg = nullptr, *RmnyCodeLenTpRg = nullptr;
  TsEdit *RmnyAno1Ed = nullptr, *RmnyAno2Ed = nullptr, *RmnyCodeLenEd = nullptr;
  TsEdit *RmnyFind_YmEd = nullptr, *RmnyFind_AnoEd = nullptr;
  QCheckBox *RmnyRep_NoZeroCheck = nullptr, *RmnyRep_ForceNewPageChk = nullptr;
  QPushButton *RmnyQryBn = nullptr, *RmnyExcelBn = nullptr, *RmnyRepBn = nullptr, *IoRepBn = nullptr, *RmnyFindBn = nullptr;
  TsDbGrid* RmnyDg = nullptr;
  std::string RmnyRepKeyFields;
  int RmnyPrintLevel = 4;
  void RmnyRgClick();
  void RmnyKeyBoxChange();
  void RmnyAnoEdKeyDown(TsEdit* edit);
  void RmnyFindBnClick();
  void RmnyFind_YmEdKeyDown();
  void RmnyRepBnClick();
  // What the balance list prints: the level and choices of the page and the last query's order.
  TRmnyRepOptions RmnyRepOptions() const;
  void RmnyExcelBnClick();
  void IoRepBnClick();
  // The 餘額 cell of a row below 0 in red; every other cell black.
  static bool DetailDgCellAttr(const std::string& fieldName, double balance, bool selected, QColor& text, QColor& back);

  TsDbGrid *BudgYearDg = nullptr, *BudgDg = nullptr;
  TsEdit *Budg_Ano1Ed = nullptr, *Budg_Ano2Ed = nullptr;
  QPushButton *Budg_QryBn = nullptr, *Budg_CalcBn = nullptr, *Budg_PrnBn = nullptr;
  QCheckBox* BudgRep_NonZeroChk = nullptr;
  void Budg_QryBnClick();
  void Budg_CalcBnClick();
  void Budg_PrnBnClick();
  bool Budg_Locate(const std::string& day1, const std::string& day2, const std::string& acNo);

 private:
  void BuildClosingPanel();
  void BuildCalcPage();
  void BuildRmnyPage();
  void BuildBudgPage();
  // The trial balance's run without its own guard (the budget's 計算 runs it under its own).
  bool RunTrialBalancePage();
  // The budget dates validated and written back; false when one is no date.
  bool BudgDates(std::string& day1, std::string& day2);
  // The pair's data folder; null without the ledger module.
  db::Database* LedgerData() const;

};

extern TTransForm* TransForm;
