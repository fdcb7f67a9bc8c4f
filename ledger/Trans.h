// The general-ledger window: one large window whose pages hold vouchers, journal, trial
// balance, statements, ledgers, chart of accounts and the maintenance pages. Created once at
// start-up (TransForm), before anyone logs in, and shown modally by the start window's 會計
// button; closing it returns to the start window, the object lives on.
//
// The shell (Trans.cpp): creation, showing, closing, page changes, the bilingual captions,
// the help buttons, the grid repair, the company and password sub-pages and the message
// page (Trans_Msg.cpp). The company switch is Trans_Company.cpp; the window's settings are
// Trans_Settings.cpp. Pages filled by later units start here as named, empty pages; their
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
#include "foundation/Util_Fun.h"

class QAbstractButton;
class QComboBox;
class QListWidget;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TsDbGrid;
class TsDbNavigator;
class TsEdit;

// TransFormReady (the ledger data module's) is set when this window has been created.
extern bool TransFormReady;

// The report fonts of the voucher and ledger prints; made by the ledger window's creation
// (and replaced by its settings), freed when it is destroyed.
extern FontSpec* AcRepFont;
extern FontSpec* AcRepTitleFont;
extern FontSpec* DetailRepFont;
extern FontSpec* DetailRepTitleFont;

class TTransForm : public QDialog, public TAcDmWindow {
  Q_OBJECT
 public:
  // The program file's version, shown by VerLb; the start window compares it with the
  // version recorded by the last structure check.
  static constexpr const char* kFileVersion = "0.1.0.0";
  static constexpr const char* kTitle = "青松帳務";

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

  // ---- Settings (Trans_Settings.cpp) ----
  void LoadWindowSettings();
  void SaveWindowSettings();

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
  void FillPrintersBox();
  void SetDateSpins();
  void PgcCurrentChanged(int index);
  void WkPgcCurrentChanged(int index);
  // The tables opened in the switch's order (Trans_Company.cpp).
  void ReopenTables();

  int pgcIndex_ = 0;
  int wkPgcIndex_ = 0;
  bool reverting_ = false;
};

extern TTransForm* TransForm;
