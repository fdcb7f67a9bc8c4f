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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/PaidForm.h"
#include "data/TktList.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"
#include "ledger/FiscalYear.h"

class QAbstractButton;
class QBoxLayout;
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
class QTableWidget;
class TMyRegistry;
class TsDbGrid;
class TsDbMemo;
class TsDbNavigator;
class TsTable;
class TsEdit;
class TsRadioGroup;
namespace roster {
class TFlowPage;
}
namespace statements {
struct TRptGenRequest;
struct TRptLayoutRow;
}
namespace printing {
class TDailyRep;
class TAnoRep;
class TDetailRep;
class TCbRep;
}  // namespace printing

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
  bool HostPrnDate() const override;
  std::string HostAcRepText(const std::string& edit) const override;
  bool HostAcRepChecked(const std::string& box) const override;
  FontSpec HostAcRepFont() const override;
  FontSpec HostAcRepTitleFont() const override;
  std::string HostAcRepPaperName() const override;
  bool HostUsbPrinter() const override;
  int HostOutBin() const override;
  double HostAcRepBandWidthMm() const override;
  double HostBottomMarginMm() const override;
  double HostDailyLeftMarginMm() const override;
  double HostDetailLeftMarginMm() const override;
  // The donation receipts' boxes and edits, by name.
  bool HostReceiptChecked(const std::string& box) const override;
  std::string HostReceiptText(const std::string& edit) const override;
  // Lists, labels and counterparty reports.
  std::string HostPaperRgText() const override;
  bool HostFlowQryMultiPc() const override;
  bool HostFlowAc2Text() const override;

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
  QSpinBox *IoYearSe, *IoMonSe, *IoDaySe;  // cashier side panel (ExtPgc_IoTs)

  // ---- Other pages' controls the shell touches ----
  QSpinBox *Daily_YearSe, *Daily_MonthSe, *Daily_DaySe;
  TsDbGrid* DailyDg;
  TsDbGrid* TestDg;
  TsDbGrid* DetailDg;
  QSpinBox *Rmny_YearSe, *Rmny_MonSe;
  roster::TFlowPage* FlowPage;  // the roster page 流量代號 (roster/FlowPage)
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
  // 附加檔案: a chosen file becomes one item (the file list as text) of the list of the page
  // whose button was pressed (null: the notes page's Ac_SakMail_AttachList).
  void SakMail_AttachBnClick(QListWidget* list = nullptr);
  // 刪除附加檔: removes that list's selected item; nothing without a selection.
  void SakMail_ListDelBnClick(QListWidget* list = nullptr);
  void SumPgcChange();
  // 列印 of the company page's phrase list.
  QPushButton* PhrasePrnBn = nullptr;
  void PhrasePrnBnClick();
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
  // Voucher print (Trans_Print.cpp)
  // -------------------------------------------------------------------------------------
 public:
  QPushButton *Font_AcRep_TitleBn = nullptr, *Font_AcRepBn = nullptr;
  // 列印 of the day (AcRepBn), month (AcRepBn2) or range (AcRepBn3) browse.
  void AcRepBnClick(QObject* sender);
  // Ac_'s record filters during a print.
  void Ac_BalancedFilter(db::DataSet& ds, bool& accept);
  void Ac_UnprintedFilter(db::DataSet& ds, bool& accept);
  // The voucher print's fonts through the font box hook.
  void Font_AcRep_TitleBnClick();
  void Font_AcRepBnClick();
  // Notes page (Trans_Tkt.cpp)
  // -------------------------------------------------------------------------------------
  // The page works on the cashier module's register Tkt_ and its links TktRel_; the rows'
  // rules are the module's. The filter, the prints, the account check, the export and the
  // mail are the page's handlers.
 public:
  TsEdit *TktDayEd = nullptr, *TktDay2Ed = nullptr, *TktMadeDayEd = nullptr, *TktMadeDay2Ed = nullptr;
  TsEdit *TktChkDayEd = nullptr, *TktChkDay2Ed = nullptr, *TktCancelDayEd = nullptr, *TktCancelDay2Ed = nullptr;
  TsEdit *TktNoEd = nullptr, *TktNoEd2 = nullptr, *PayBankAccEd = nullptr, *TktPickEd = nullptr;
  TsEdit *TktFlowNoEd = nullptr, *PayeeEd = nullptr, *TktAcnoEd = nullptr, *Tkt_FirmNoEd = nullptr;
  TsEdit *TktnoFindED = nullptr, *TktRepNoEd = nullptr;
  TsRadioGroup *TktRg1 = nullptr, *TktRg3 = nullptr, *TktRg4 = nullptr;
  QComboBox* TktKeyBox = nullptr;
  QPushButton *TktPrnBn = nullptr, *TkRepBn = nullptr, *Tkt_ChkAcnoBn = nullptr, *TktModifiedBn = nullptr;
  QPushButton *Tkt_ExcelBn = nullptr, *Tkt_EmailBn = nullptr;
  QCheckBox *TktRep_TktDayChk = nullptr, *TktRep_BankAccChk = nullptr;
  TsDbGrid *Ac_TktDg = nullptr, *Ac_TktRelDg = nullptr;
  TsDbNavigator *TktDn = nullptr, *TktRelDn = nullptr;
  TTktCriteriaControls TktCriteria{TktRg1,         TktRg3,          TktRg4,       TktDayEd,    TktDay2Ed,
                                   TktMadeDayEd,   TktMadeDay2Ed,   TktChkDayEd,  TktChkDay2Ed, TktCancelDayEd,
                                   TktCancelDay2Ed, PayBankAccEd,   TktPickEd,    TktNoEd,     TktNoEd2,
                                   TktFlowNoEd,    PayeeEd,         TktAcnoEd,    Tkt_FirmNoEd};

  // The notes filter; false when a date was refused (its message shown).
  bool TktFilter();
  void TktKeyBoxChange();
  void TktnoFindEDKeyDown();
  void TktPrnBnClick();
  void TkRepBnClick();
  void Tkt_ChkAcnoBnClick();
  void TktModifiedBnClick();
  void Tkt_ExcelBnClick();
  void Tkt_EmailBnClick();
  // The note window shows its register order in this page's key box.
  void TktConnectNoteWindow();
  // What the notes forms read of this window.
  bool HostTktRepDueDate() const override;
  bool HostTktRepBankAcc() const override;

 private:
  void BuildNotesPage();

 private:
  void BuildPrintPage();
  void ShowPrintFonts();
  // The browse of a print button, run with Enter.
  void RunPrintBrowse(QObject* sender);
  // Stamps today into PrnYmd of the filtered vouchers without one, after a finished print.
  void StampPrinted(bool dup, bool savedRulesOn);

  // Cashier pick (Trans_IoPick.cpp): the side panel ExtPgc_IoTs and the tab ChkrPgc_IoTs show
  // the cashier vouchers of one date on TDm's Io_ and IoChkr_; a whole voucher becomes a new
  // journal voucher, a single line an entry of the current one, each in one transaction.
 public:
  QCheckBox* IoPickDateChk = nullptr;
  QSpinBox *IoYearSe2 = nullptr, *IoMonSe2 = nullptr, *IoDaySe2 = nullptr;
  QPushButton *IoPickBn = nullptr, *IoChkrPickBn = nullptr, *IoPick_SyncTransDateBn = nullptr;
  QPushButton *IoPickBn2 = nullptr, *IoChkrPickBn2 = nullptr;
  TsDbGrid *AcIoDg = nullptr, *AcIoChkrDg = nullptr, *IoDg2 = nullptr, *IoChkrDg2 = nullptr;
  // sender: the spin edit that changed (its group gives the date, the other group follows).
  void IoYearSeChange(QObject* sender);
  void IoYearSeKeyDown(QObject* sender, int key);
  void IoPick_SyncTransDateBnClick();
  void IoPickBnClick();
  void IoChkrPickBnClick();

 private:
  void BuildIoPickPages();

  // Offsets sub-page and side panels (Trans_Offsets.cpp).
 public:
  QTabWidget* AcChkrPgc = nullptr;
  TsDbNavigator *PaidRecDn = nullptr, *AcInvDn = nullptr;
  QCheckBox *PaidRec_EditChk = nullptr, *AcInv_EditChk = nullptr, *EraseRep_AllAcNoChk = nullptr;
  QPushButton *EraseBn = nullptr, *PaidBn = nullptr, *InvBn = nullptr, *PaidRepBn = nullptr, *EraseRepBn = nullptr;
  QPushButton* PaidFormBn = nullptr;  // 獨立沖帳記錄窗
  void EraseBnClick();
  void PaidBnClick();
  void InvBnClick();
  void PaidRec_EditChkClick();
  void PaidRepBnClick();
  void EraseRepBnClick();
  void PaidFormBnClick();
  // PaidRep over PaidRec_ as it is ranged (for output or a test); needs the ledger module.
  report::Report& BuildPaidRep();

 private:
  // The panel PaidRecPL and the strip's offset buttons (appended to tools).
  void BuildOffsetPanel(QBoxLayout* tools);
  // Opens the bottom panel on tab, or closes it when it is open.
  void TogglePaidRecPanel(QWidget* tab);
  std::unique_ptr<TPaidRecList> paidRep_;

  // Journal page (Trans_Daily.cpp): lists, filters, prints and exports the pair's entries
  // through AcDm's Daily_.
  // -------------------------------------------------------------------------------------
 public:
  TsRadioGroup* Daily_ViewRg = nullptr;  // 不 限, 全 年, 某 月, 一 天, 單 張
  TsEdit* Daily_AcDaynoEd = nullptr;
  QComboBox* DailyKeyBox = nullptr;
  TsEdit *Daily_NoteEd = nullptr, *Daily_AcnoEd = nullptr, *Daily_Acno2Ed = nullptr;
  TsEdit *Daily_DateStartEd = nullptr, *Daily_DateEndEd = nullptr;
  TsEdit *Daily_FlowNo1Ed = nullptr, *Daily_FlowNo2Ed = nullptr, *Daily_DepNo1Ed = nullptr, *Daily_DepNo2Ed = nullptr;
  QPushButton *DailyQryBn = nullptr, *DailyQryBn2 = nullptr, *DailyFindAnoBn = nullptr, *DailyRepBn = nullptr;
  QPushButton *Daily_ExcelBn = nullptr, *Daily_Prn2TextBn = nullptr;
  QCheckBox* DailyEditChk = nullptr;
  // The last journal print (its report stays for a look at its pages).
  std::shared_ptr<printing::TDailyRep> DailyRep;

  void Daily_ViewRgClick();
  void DailyKeyBoxChange();
  void Daily_DateEdKeyDown(TsEdit* sender, int key);
  // 查詢 (DailyQryBn) or 還原 (any other sender).
  void DailyQryBnClick(QObject* sender);
  void DailyDgKeyDown(int& key);
  void DailyFindAnoBnClick();
  void DailyEditChkClick();
  void DailyRepBnClick();
  void Daily_ExcelBnClick();
  void Daily_Prn2TextBnClick();
  // FullName of the vendor (Firm.DB) with that number; empty when none.
  void GetFirmFullName(const std::string& firmNo, std::string& fullName);

  // Chart-of-accounts page (Trans_AcNo.cpp) on AcDm's Ano_, with the chart copy.
  // -------------------------------------------------------------------------------------
  // The statement templates' generators (重新產生 資產負債表 / 損益表); their buttons stay
  // disabled while a hook is empty.
  static inline std::function<void(TTransForm&)> ReAdjuBnClickHook;
  static inline std::function<void(TTransForm&)> ReAdju2BnClickHook;
  TsEdit *Ano_FindAnoEd = nullptr, *Ano_QryAcnameEd = nullptr;
  TsDbGrid* AnoDg = nullptr;
  TsDbNavigator* AnoDn = nullptr;
  QCheckBox* Ano_EditChk = nullptr;
  QPushButton *RcalcBn = nullptr, *Ano_ChkCanInputBn = nullptr, *UpdateChkrBn = nullptr, *AnoRepBn = nullptr;
  QPushButton *Ano_Prn2TxtBn = nullptr, *EraseShowBn = nullptr, *CopyAcNoBn = nullptr;
  QPushButton *ReAdjuBn = nullptr, *ReAdju2Bn = nullptr;
  TsEdit *CopyFromCoNoEd = nullptr, *CopyFromTpEd = nullptr, *CopyToCoNoEd = nullptr, *CopyToTpEd = nullptr;
  std::shared_ptr<printing::TAnoRep> AnoRep;

  void Ano_FindAnoEdKeyDown(int key);
  void Ano_QryAcnameEdKeyDown(int key);
  void AnoDgKeyDown(int& key);
  void EraseShowBnClick();
  void RcalcBnClick();
  void Ano_ChkCanInputBnClick();
  void UpdateChkrBnClick();
  void AnoRepBnClick();
  void Ano_Prn2TxtBnClick();
  void Ano_EditChkClick();
  void CopyAnoBnClick();

  // Ledger page 分類帳 (Trans_Detail.cpp): AcDm's Detail_ over an account, date and
  // counterparty range; the voucher of an entry, the export and the two ledger prints.
  // -------------------------------------------------------------------------------------
 public:
  TsEdit *DetailAnoEd = nullptr, *DetailAno2Ed = nullptr, *DetailDay1Ed = nullptr, *DetailDay2Ed = nullptr;
  TsEdit *DetailFlowno1Ed = nullptr, *DetailFlowno2Ed = nullptr;
  TsRadioGroup* DetailRep_SortRg = nullptr;  // 日期, 摘要
  QCheckBox *DetailRep_ByMonChk = nullptr, *DetailRep_AnoNewPageCheck = nullptr;
  QPushButton *DetailCalcBn = nullptr, *DetailAcBn = nullptr, *DetailExcelBn = nullptr, *DetailRepBn = nullptr;
  QPushButton *DetailRepBn_Sub = nullptr, *DetailRep_TitleFontBn = nullptr, *DetailRep_FontBn = nullptr;
  TsDbNavigator* DetailDn = nullptr;
  // The last ledger print (its report stays for a look at its pages).
  std::shared_ptr<printing::TDetailRep> DetailRep;

  void DetailAnoEdKeyDown(TsEdit* sender, int key);
  void DetailDayEdKeyDown(TsEdit* sender, int key);
  // Builds and opens the ledger query; false when a date was refused. The subsidiary
  // ledger orders by counterparty within the account.
  bool DetailCalcBnClick(bool subsidiary = false);
  void DetailAcBnClick();
  void DetailExcelBnClick();
  // sender: DetailRepBn (general ledger) or DetailRepBn_Sub (subsidiary ledger).
  void DetailRepBnClick(QObject* sender);
  void DetailRep_ForceNewPageCheckClick();
  // Entering the page: 不同科目要分頁 follows 自動分頁 from then on.
  void DetailPageShow();
  void DetailRep_TitleFontBnClick();
  void DetailRep_FontBnClick();

 private:
  void BuildDetailPage();
  // The memo as exported with the masking of 松原設定; lines for the message memo go to msg.
  std::string DetailMaskedNote(const std::string& note, bool logLines);

 public:
  // Comparative income statement page 比較損益表 (Trans_AbRpt.cpp) on PriDm's abRptTmp_.
  // -------------------------------------------------------------------------------------
  TsRadioGroup* AbRpt_TpRg = nullptr;  // 月結額, 年度累計
  TsEdit* AbRpt_YmEd = nullptr;
  QPushButton *AbRpt_DataBn = nullptr, *AbRpt_PrnBn = nullptr;
  TsDbGrid* AbRptTmpDg = nullptr;
  TsDbNavigator* AbRptTmpDn = nullptr;
  std::shared_ptr<printing::TCbRep> CbRep;  // the last print
  void AbRpt_YmEdKeyDown(int key);
  void AbRpt_DataBnClick();
  void AbRpt_PrnBnClick();

 private:
  void BuildAbRptPage();
  // The checked year-month and the period line; false (after the message) when refused.
  bool AbRptPeriod(std::string& ym, std::string& label);

 public:
  // Statement templates page 基本月報表 (statements/Trans_RptAju.cpp) on AcDm's RptTp_ and
  // RptAju_, with the chart page's two generators; statements/Statements.h installs the
  // hooks. The controls of the statement run and its print sit on the page too.
  // -------------------------------------------------------------------------------------
  // Run by the constructor once the closing panel stands; fills the statement pages.
  static inline std::function<void(TTransForm&)> BuildStatementPagesHook;
  // Run where the other pages are made; fills 年度收據 and the voucher page's 印收據.
  static inline std::function<void(TTransForm&)> BuildReceiptPageHook;
  void BuildRptAjuPage();
  TsDbGrid *RptTpDg = nullptr, *RptAjuDg = nullptr;
  TsDbNavigator *RptTpDn = nullptr, *RptAjuDn = nullptr;
  TsDbMemo* RptAju_CalcMo = nullptr;
  QCheckBox *RptTp_EditChk = nullptr, *RptCopyChk = nullptr;
  TsEdit *cAcopyEd1 = nullptr, *cAcopyEd2 = nullptr;
  QPushButton *cAcopyBn = nullptr, *RptTp_FontBn = nullptr, *ARep2TextBn = nullptr;
  // The statement run's choices and buttons (their handlers are the engine's).
  QCheckBox *aRep_FlowNoChk = nullptr, *aRep_DepNoChk = nullptr, *aRep_Prn0Chk = nullptr;
  TsEdit *aRep_FlowNo1Ed = nullptr, *aRep_FlowNo2Ed = nullptr, *aRep_DepNo1Ed = nullptr, *aRep_DepNo2Ed = nullptr;
  QPushButton *ARepBn = nullptr, *ArepExcelBn = nullptr;
  void ReAdjuBnClick();
  void ReAdju2BnClick();
  void cAcopyBnClick();
  void RptTp_FontBnClick();
  void ARep2TextBnClick();
  // What SumPgcChange and RptTp_EditChkClick run (through their hooks).
  void StatementPagesChange();
  void RptTp_EditSwitch();
  // A row of the settings box 結帳報表 (資產科目, 資本與負債, 損益科目) as the statements use it:
  // an edit that holds no whole number gives the row's fallback.
  enum TARepRow { arAssets = 0, arLiabilities = 1, arIncome = 2 };
  statements::TRptLayoutRow ARepLayoutRow(TARepRow row) const;

 private:
  // The generators' dialog and confirmation; false when the user gave up.
  bool AskReAdju(bool balanceSheet, statements::TRptGenRequest& req);
  void RunReAdju(bool balanceSheet);
  // A row being typed on the page is posted before the tables are rewritten; false (the
  // refusal shown) when it could not be.
  bool PostTemplateEdits();
  // The page's two tables re-read after a generation or copy.
  void RefreshTemplates();

 public:
  // Journal repair tools (Trans_Repair.cpp), besides the three of 設定 declared above.
  // -------------------------------------------------------------------------------------
  // Rebuilds missing voucher headers from their entries. With the compare page's
  // CmpBackup_CopyToLocalBn as sender: the range of its CmpBackup_AcDate1Ed / 2Ed, lines
  // into its CmpMo, nothing asked or shown.
  void CreateAcBnClick(QObject* sender);
  void FillAcNameBnClick();
  void ReFill_FolwnoBnClick();

  // ---- ToolsTs: data exchange (Trans_Exchange.cpp), in the group box ExchangeBox ----
  QTabWidget* ExchangePgc = nullptr;
  // 轉出
  QCheckBox *Ac_CsvChk, *AcChkr_CsvChk, *Ano_CsvChk, *BankAc_CsvChk, *Budg_CsvChk, *BudgYear_CsvChk, *Tkt_CsvChk;
  QPushButton* CsvBn;
  QPlainTextEdit* CsvMo;
  void CsvBnClick();
  // 傳票轉入: the column fields in the import's order (ExcelToAc_Year_CnoEd ... _Groups_CnoEd).
  std::vector<QLineEdit*> ExcelToAc_CnoEds;
  QLineEdit* ExcelToAc_DepNo_CnoEd = nullptr;
  QCheckBox* ExcelToAc_DepNoChk = nullptr;
  QLineEdit* ExcelToAc_DepNoEd = nullptr;
  QTableWidget* ExcelToAc_AnoGd = nullptr;
  QLineEdit* ExcelToAc_AnoGd_RowAmtEd = nullptr;
  QPushButton *ExcelToAc_AnoGd_NewRowBn = nullptr, *ExcelToAcBn = nullptr, *ExcelToAc_ClearBn = nullptr;
  QPlainTextEdit *AcChkrImMo = nullptr, *AcChkrIm_MsgMo = nullptr;
  void ExcelToAcBnClick();
  void ExcelToAc_ClearBnClick();
  void ExcelToAc_DepNoChkClick();
  void ExcelToAc_AnoGd_NewRowBnClick();
  // 訊息's account pairs, 會計科目轉入, 分類帳轉入, 流量名稱轉入.
  QPushButton* Ano_InBn = nullptr;
  QPlainTextEdit *AnoImport_DataMo = nullptr, *AnoImport_MsgMo = nullptr;
  QPushButton *AnoImport_GoBn = nullptr, *AnoImport_ClearBn = nullptr, *AnoImport_DelOrgAnoBn = nullptr;
  QCheckBox* AnoImport_DelOrgAnoChk = nullptr;
  QLineEdit* AnoImport_DelAno_LenEd = nullptr;
  QPlainTextEdit *DetailImport_DataMo = nullptr, *DetailImport_MsgMo = nullptr;
  QLineEdit *DetailImport_AcNoEd = nullptr, *DetailImport_DayNoLenEd = nullptr;
  QPushButton *DetailImport_GoBn = nullptr, *DetailImport_ClearBn = nullptr;
  QPlainTextEdit *FlowImMo = nullptr, *FlowIm_MsgMo = nullptr;
  QLineEdit *FlowIm_FlowTpEd = nullptr, *FlowIm_FlowHeadEd = nullptr, *FlowIm_FlowNoLenEd = nullptr;
  QCheckBox *FlowIm_FlowNoChk = nullptr, *FlowIm_FlowNameChk = nullptr, *FlowIm_GroupsChk = nullptr;
  QPushButton *FlowImBn = nullptr, *FlowIm_ClearBn = nullptr;
  void Ano_InBnClick();
  void AnoImport_GoBnClick();
  void AnoImport_DelOrgAnoBnClick();
  void AnoImport_ClearBnClick();
  void DetailImport_GoBnClick();
  void DetailImport_ClearBnClick();
  void FlowImBnClick();
  void FlowIm_ClearBnClick();
  // 傳票更改
  QLineEdit *SrcAcnoHeadEd = nullptr, *TrgAcnoHeadEd = nullptr, *SrcFlowNoHeadEd = nullptr;
  QCheckBox* UpdateAcNameChk = nullptr;
  QPushButton *Change_AcChkr_AcnoBn = nullptr, *AcChrk_AcNo_NoBlankBn = nullptr;
  QPlainTextEdit* ToolMo = nullptr;
  void Change_AcChkr_AcnoBnClick();
  void AcChrk_AcNo_NoBlankBnClick();
  // One table of the data folder, whole, into StartDir/csv/<name>.csv.
  void ExportTableCsv(const std::string& name);

 private:
  void BuildExchangePages();
  void BuildCsvPage(QWidget* page);
  void BuildExcelToAcPage(QWidget* page);
  void BuildImportPages();

 public:
  // 工具 › 比對複製 (Trans_Compare.cpp): the entries of the data folder beside those of a
  // backup folder's database (opened, never written).
  // -------------------------------------------------------------------------------------
  void CmpLocal_OpenBnClick();
  void CmpBackup_PathBnClick();
  void CmpBackup_OpenBnClick();
  void CmpLocal_RangeBnClick();
  void CmpBackup_RangeBnClick();
  void Cmp_AcChkrBnClick();
  void CmpBackup_CopyToLocalBnClick();
  void CmpLocal_CloseBnClick();
  void CmpBackup_CloseBnClick();
  void CmpLocal_AcChkrDgCellClick(int row);
  void CmpBackup_AcChkrDgCellClick(int row);
  TsDbGrid* CmpLocal_AcChkrDg = nullptr;
  TsDbGrid* CmpBackup_AcChkrDg = nullptr;
  QPlainTextEdit* CmpMo = nullptr;
  std::string CmpLocalClicked, CmpBackupClicked;

  // 工具 › 合併 (Trans_Merge.cpp): a date range of a branch's entries copied into the current
  // pair with headers, each copy marked with its origin so that merging again replaces it.
  // -------------------------------------------------------------------------------------
  void CombSum_OpenBnClick();
  void CombSum_CloseBnClick();
  void CombSum_RangeBnClick();
  void CombBranch_PathBnClick();
  void CombBranch_OpenBnClick();
  void CombBranch_CloseBnClick();
  void CombBranch_RangeBnClick(QObject* sender);
  void ImportBranchRange();
  QPlainTextEdit* CombMo = nullptr;
  // The merge of one branch range (brCo, brTp, lower ~ upper) from the branch table as ranged:
  // one transaction; false when a row could not be stored (nothing of the range changed).
  bool MergeBranchRange(TsTable& branch, const std::string& brCo, const std::string& brTp, const std::string& lower,
                        const std::string& upper, bool showMsg, const std::function<void(const std::string&)>& log,
                        const std::function<void(long left)>& countDown = {});
  // 公司 › 分公司, in the company page's branch box: every branch of the current company
  // merged from its folder (CoPath), only in company "S"; messages into CoMsgMo.
  void CoBranch_DataPathBnClick();
  void CoBranch_CombBnClick();
  QPlainTextEdit* CoMsgMo = nullptr;

 private:
  void BuildComparePage();
  void BuildMergePage();
  void BuildBranchMerge();
  // One branch row: its folder connected and its entries of the range opened (false, the
  // error logged and shown, when it cannot be); then its merge.
  bool OpenCoBranch(const std::string& branchCoNo, const std::string& fullName, const std::string& coPath,
                    const std::string& lower, const std::string& upper);
  bool ImportCoBranchRange(const std::string& branchCoNo, const std::string& lower, const std::string& upper);
  bool CmpOpenBackup(const std::string& file);
  bool CmpApplyRange(bool backup);
  // Points session and database at the folder of a chosen database file, refusing a folder
  // that holds none (its error into memo and a message box).
  // netDir / priDir: the session's folders when not the database's own.
  bool ConnectFolderDb(db::Session& session, db::Database& database, const std::string& file, QPlainTextEdit* memo,
                       const std::string& netDir = "", const std::string& priDir = "");
  void BuildDailyPage();
  void BuildAcNoPage();
  // The repair buttons of 3.122 in the settings page's repair box.
  void BuildRepairButtons(QWidget* box);
  // Both text exports: false (after the message naming file and lines) when a write failed.
  bool WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);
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

  // ---- 松原 › 奉獻轉入: the offering sheet (Trans_Tolv.cpp); 訊息: 流量代號轉入 ----
 public:
  void BuildTolvImportPage();
  TsEdit* In4AcNoEd[8] = {};    // 各欄科目
  TsEdit* In4AcNameEd[8] = {};
  TsRadioGroup* In4Rg = nullptr;  // 首欄: 身分證, 流量代號, 流量名稱
  QPlainTextEdit *CalcMo2 = nullptr, *MsgMo2 = nullptr;
  QPushButton *In4Bn = nullptr, *In4ClearBn = nullptr, *FlowNo_InBn = nullptr;
  // The entries written; -1 when nothing was (a cancelled question, a refused header).
  int In4BnClick();
  void In4ClearBnClick();

 public:
  // Annual donation receipts page 年度收據 (statements/Trans_Receipt.cpp) and the voucher
  // page's 印收據: the number proposal, the three receipt layouts, the two list exports and
  // the per-donor amounts. The forms and the numbering are printing/'s.
  // -------------------------------------------------------------------------------------
  QLabel* RsReceipt_YearLb = nullptr;
  TsEdit *RsReceipt_NewNoEd = nullptr, *RsReceipt_Acno1Ed = nullptr, *RsReceipt_Acno2Ed = nullptr;
  TsEdit *RsReceipt_FlowNo1Ed = nullptr, *RsReceipt_FlowNo2Ed = nullptr, *RsReceipt_NoteEd = nullptr;
  TsEdit* RsReceipt_GroupsEd = nullptr;
  QCheckBox *RsReceipt_NewNoChk = nullptr, *RsReceipt_YearNo4Chk = nullptr, *RsReceipt_Chk = nullptr;
  QCheckBox *RsReceipt_RePrnChk = nullptr, *RsReceipt_IdChk = nullptr, *RsReceipt_FlowNoChk = nullptr;
  QCheckBox *RsReceipt_NoteChk = nullptr, *RsReceipt_GroupsChk = nullptr, *RsDetail_NewPageChk = nullptr;
  TsRadioGroup* RsReceipt_TpRg = nullptr;
  QPushButton *ReceiptNoChkBn = nullptr, *RsReceiptBn = nullptr, *RsReceipt_ExcelBn = nullptr;
  QPushButton *RsReceipt_DetailExcelBn = nullptr, *RsDetail_PrnBn = nullptr, *ReceiptPrnBn = nullptr;
  // The number proposal (also the year edit's exit and Enter).
  void RsReceipt_YearEdExit();
  void RsReceipt_YearEdKeyDown(int key);
  void RsReceipt_NewNoChkClick();
  void RsReceipt_YearNo4ChkClick();
  void ReceiptNoChkBnClick();
  void RsReceiptBnClick();
  void RsReceipt_ExcelBnClick();
  void RsReceipt_DetailExcelBnClick();
  void RsDetail_PrnBnClick();
  void ReceiptPrnBnClick();
  // The column texts (1-5, 1-8) of the current row of AcDm.Q_; "" for any other column.
  std::string ReceiptListCell(int column);
  std::string ReceiptDetailCell(int column);
  // Which form prints: the receipt-type setting qzvn the narrow one, else 兩聯 (annual) or
  // always (individual) the two-copy one, else layout A.
  enum class TReceiptLayout { Narrow, TwoCopy, A };
  TReceiptLayout ReceiptLayoutFor(bool annual) const;
  void BuildReceiptPage();  // through BuildReceiptPageHook
 private:
  void ReceiptListExport(bool gifts);

 public:
  // The statement run of 基本月報表 (statements/Trans_ARep.cpp): 列 印, the period choices'
  // clicks and the export. The arithmetic is statements/ReportEngine, the two print designs
  // printing/StatementRep.
  // -------------------------------------------------------------------------------------
  // The page's buttons and boxes to the handlers below (run after BuildRptAjuPage).
  void ConnectStatementRun();
  void ARepBnClick();
  void aRep_YmChkClick();
  void aRep_YmdChkClick();
  void aRep_DateChkClick();
  void ArepExcelBnClick();
  // What the last run computed, for its print and the export: the period (first and last
  // day; the as-of date under 年月日), the ranges and the print-zero flag ("Y" / "N").
  std::string ARepDay1, ARepDay2, ARepAsOf, ARepFlow1, ARepFlow2, ARepDep1, ARepDep2, ARepPrnZero = "N";

 private:
  // Steps 3 to 13 of 列 印 with the lock held; true when the statement is to be printed.
  bool ComputeStatement(const std::string& letter);
  void PrintStatement(const std::string& name, const std::string& format);
  // The subtitle of both designs: the counterparty and department ranges by name or code.
  std::string StatementSubtitle() const;
};

extern TTransForm* TransForm;
