// The cashier window: receipt, payment and transfer vouchers, journal, notes, tax invoices,
// bank accounts, vendors, customers, the roster and the balances. Created once at start-up
// (IoForm) and shown modally by the start window's 出納 button.
//
// The shell (Io.cpp): creation, showing, closing, page changes. The window's stored settings
// and the settings page are Io_Settings.cpp; the company switch that opens every cashier
// table on the pair is Io_Company.cpp. Pages filled by later units start as named, empty
// pages.
//
// Without the cashier data module (a window made alone) the steps that open tables do nothing.
#pragma once

#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/TktList.h"
#include "printing/BrRep.h"
#include "printing/RepHost.h"

#include "printing/IoDrRep.h"
#include "printing/RepHost.h"

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class TCbn;
struct TsCellCanvas;
struct TsCellState;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class DbReportSource;
class TsComboBox;
class TsDbGrid;
class TsDbNavigator;
namespace report {
class Report;
}
namespace roster {
class TFlowPage;
class TQryFlowPage;
}
class QPushButton;
class QTabWidget;
class TsEdit;
class TsRadioGroup;
class TsComboBox;
struct TTaxEntry;
class QLabel;
struct TIoDailyCriteria;
struct TsCellCanvas;
struct TsCellState;
namespace db {
class DataSet;
}
namespace printing {
struct TIoDailyRepOptions;
}

// Set first thing when the cashier window is created; the cashier data module's header
// data-change handler does nothing until then.
extern bool IoFormReady;

// The voucher print's paper (item of IoRepRg and its text), the general reports' paper and
// the payable notes' default account; taken from the settings page when it is left.
extern int IoRepPaperIndex;
extern std::string IoRepPaperName;
extern std::string DefaultTktAcNo;

// Where the label print stands: copies of the current list row printed, and whether the
// first row has been taken.
struct TLabelFeed {
  long long copies = 0;
  bool started = false;
};

class TIoForm : public QDialog, public printing::TRepHost {
  Q_OBJECT
 public:
  explicit TIoForm(QWidget* parent = nullptr);
  ~TIoForm() override;

  // What the printed forms read of this window (Io_RepHost.cpp); the window makes itself
  // the forms' host for each print it starts.
  bool HostNoPreview() const override;
  std::string HostRepTitle() const override;
  std::string HostRepFoot() const override;
  std::string HostPaperName() const override;
  void HostMsg(const std::string& line) override;
  void HostCaption(const std::string& text) override;
  bool HostPrnDate() const override;
  std::string HostIoRepPaperName() const override;
  bool HostIoRepPrnDate() const override;

  QTabWidget* Pgc;     // main pages
  QTabWidget* ManPgc;  // in ManTs

  // The page of any of the window's page controls by name; null when unknown.
  QWidget* Page(const char* name) const;

  // ---- Voucher page: the pair ----
  TsEdit* IoConoEd;     // 公司別
  TsEdit* IoTpEd;       // 帳別
  QPushButton* IoCoBn;  // 確 定
  TsEdit* IoDateEd;     // 憑單日期

  // ---- Voucher page: headers and lines (Io_Voucher.cpp) ----
  TsRadioGroup* IoTypeRg;  // 收, 支, 轉, 全
  TsDbGrid *IoDg, *IoChkrDg;
  TsDbNavigator *IoDn, *IoChkrDn;
  QPushButton *NewIoBn, *IoChkrOkBn, *IoDelBn;
  // The vouchers of the date typed (every voucher of the pair without one) of the chosen
  // type; false when the date is not valid.
  bool IoTypeRgClick();
  void NewIoBnClick();
  // Posts what is pending, recomputes the voucher's totals and checks a transfer's balance.
  void IoChkrOkBnClick();
  // 刪整張: after two confirmations the lines and the header go in one write; a voucher any
  // of whose lines still has note links is refused whole.
  void IoDelBnClick();

  // ---- Voucher page: dates, notes, invoices, copies, descriptions (Io_VoucherTools.cpp) ----
  QPushButton *IoDayBn, *TktBn, *InvBn, *IoCopyBn, *CopyIoBn, *UpdateIoNoteBn, *IoChkr_Note2TktBn;
  TCbn* Cbn3;
  // "IoDg" while the header grid has the focus; the module's header change handler reads it.
  std::string IoFocusedGrid;
  void IoDayBnClick();
  void TktBnClick();
  void InvBnClick();
  void IoCopyBnClick();
  void CopyIoBnClick();
  void UpdateIoNoteBnClick();
  void IoChkr_Note2TktBnClick();
  // After the lines navigator's 存檔 posted the line, a pending header change is posted too.
  void IoChkrDnClick(int button);
  // F3 the notes, F4 a field from the previous line, Ctrl+F4 from a line named by number.
  void IoChkrDgKeyDown(int& key, Qt::KeyboardModifiers shift);
  void IoChkrDgCopyColumn(bool chosen);
  void IoDgCellAttr(TsCellCanvas& canvas, const TsCellState& state);
  void IoDgEnter();
  void IoDgExit();
  void RepaintIoDg();
  // The 金額別 pick list of the line grid for a voucher type (收, 支, 轉, 全).
  static const std::vector<std::string>& MnyTpPickList(const std::string& type);
  // The help buttons "?" of the pages: the help text whose key is the button's hint.
  std::vector<QAbstractButton*> HelpButtons;
  void DocBnClick(QAbstractButton* sender);
  // For "BankAccDg" only: the 帳戶性質 column offers 現, 活, 支, 定, 劃, 信.
  void SetBankAccTypePickList(const std::string& gridName);
  // Controls of one organisation only, shown and enabled by the organisation's name.
  void OrgSwitch();

  // ---- Query page (Qry, Io_Qry.cpp) ----
  TsEdit *sQuery1Ed, *QryTableNameEd, *QryTableEd;
  QPlainTextEdit* sQuery1Mo;
  QPushButton *ExecSqlBn, *SqlBn, *QryTableBn;
  TCbn* Cbn10;
  TsDbNavigator* IoQryDn;
  TsDbGrid* IoQryDg;
  // 執行 runs the typed statement with writes allowed (a result is shown, one table's rows
  // editable); 查詢 opens it only when it reads.
  void ExecSqlBnClick();
  void SqlBnClick();
  // The typed filter on 票據 (Tkt_) or 日記帳 (IoDaily_); any other name does nothing.
  void QryTableBnClick();
  // ---- Voucher page: the print row (Io_VoucherPrint.cpp) ----
  TsEdit *IoDateEd1, *IoDateEd2;              // 起迄日期 (today at creation)
  TsEdit *IoRptStartNoEd, *IoRptEndNoEd;      // 張號起迄
  QPushButton* IoRptBn;                       // 列印憑單
  // The vouchers of the date range (numbers start .. end when either is given), one a page;
  // afterwards the headers show the whole pair again.
  void IoRptBnClick();
  // Both range dates checked and written back normalised; false at the first wrong one.
  bool IoRepRange(std::string& from, std::string& to);

  // ---- Voucher page: the detail report and workbook (Io_DetailRep.cpp) ----
  QPushButton *IoDailyRptBn, *IoDailyExcelBn;  // 出納 明細表, Excel
  TsEdit *IoDailyRep_Y3Ed = nullptr, *IoDailyRep_Y4Ed = nullptr, *IoDailyRep_Y5Ed = nullptr,
         *IoDailyRep_Y6Ed = nullptr;  // on 設定: the money columns' left edges
  void IoDailyRptBnClick();
  // The detail workbook; true when it was written.
  bool IoDailyExcelBnClick();

  // ---- What the cashier module asks of this window ----
  std::string IoTypeText() const;
  std::string IoDateEdText() const;
  bool IoTsActive() const;
  void FocusIoChkrDg();

  // ---- Settings page (設定) ----
  TsRadioGroup* IoRepRg;     // 憑單列印 paper
  TsRadioGroup* Io_PaperRg;  // 一般報表 paper
  TsRadioGroup* ExcelRg;
  TsEdit *IoRep_TopMarginEd, *IoRep_BottomMarginEd, *Io_Paper_BottomMarginEd;
  TsEdit *Tkt_SrcEmailEd, *Tkt_TrgEmailEd;
  QCheckBox *IoRep_DateChk, *Io_PrnDateChk;
  QCheckBox* Io_noPreviewChk;  // 直接列印，不要預覽: the cashier's own reports
  QPushButton *TxtIn_FirmBn, *CopyFirmToCustBn;  // 廠商名單轉入, 複製廠商到客戶 (Io_Firm.cpp)
  QPushButton *ReReadInifBn, *ReWriteInifBn;

  // ---- Message page (訊息, Io_Msg.cpp) ----
  QPlainTextEdit* MsgMo;
  QPushButton* MsgMo2TextBn;  // 訊息存成文字檔
  // Proposes "Msg" + today + ".txt"; the memo's lines go to the named file in Big5 with CR LF.
  void MsgMo2TextBnClick();

  // ---- 公司, 科目, 說明 (Io_Maint.cpp): the company rows, the pair's chart, the help texts ----
  TsDbGrid *IoCoDg, *AnoDg, *DocDg;
  TsDbNavigator *IoCoDn, *AnoDn, *DocDn;

  // ---- 過帳 and the balance page 餘額 (Io_Post.cpp) ----
  TsEdit* IoCalcYmEd = nullptr;      // 起始年月
  QPushButton* IoCalcBn = nullptr;   // 過帳
  TsComboBox* IoRmnyKeyBox = nullptr;
  QPushButton* EmptyRmnyBn = nullptr;
  TsDbGrid* IoRmnyDg = nullptr;
  // Checks the base date and the start month, then posts the pair under the job guard; the
  // boxes come after the posting's transaction.
  void IoCalcBnClick();
  void IoRmnyKeyBoxChange();
  void EmptyRmnyBnClick();
  void RmnyTsShow();

  // ---- 銀行帳號 (Io_Bank.cpp): bank accounts, the cash and bank statement, notes by month ----
  TsDbNavigator* BankAccDn = nullptr;
  TsComboBox* BankAccKeyBox = nullptr;
  TsEdit *BankLastDayEd = nullptr, *BankThisDayEd = nullptr;
  QPushButton *BankRepBn = nullptr, *BankExcelBn = nullptr;
  TsDbGrid* BankAccDg = nullptr;
  TsEdit* TktMonEd = nullptr;  // 應付票統計年月
  QPushButton *TktMonBn = nullptr, *TktMonRepBn = nullptr;
  TsDbGrid* TktMonDg = nullptr;
  // The statement's kind: "1" cash, "2" bank, "3" both.
  std::string BankRepKind = "3";
  void BankAccKeyBoxChange();
  // Computes the figures and asks the kind; false when stopped or cancelled. Prints unless
  // exportOnly (the workbook's call).
  bool BankRepBnClick(bool exportOnly = false);
  // The rows of the pair in the page's order, as the statement lists them.
  std::vector<printing::TBankStatRow> BankStatRows();
  void BankExcelBnClick();
  // 統計 (and Enter in TktMonEd): the month's payable notes per account and due day into the
  // work table, each account's month total into 應付票月計.
  void TktMonBnClick();
  void TktMonRepBnClick();
  void BankTsShow();

  // ---- Notes page (票據, Io_Notes.cpp): the register of the pair under twelve criteria ----
  TsDbGrid *TktDg = nullptr, *TktRelDg = nullptr;
  TsDbNavigator *TktDn = nullptr, *TktRelDn = nullptr;
  TsRadioGroup *TktRg1 = nullptr, *TktRg3 = nullptr, *TktRg4 = nullptr;  // 應收/應付/全部, 已兌/未兌/全部, 已廢/有效/全部
  TsEdit *TktDayEd = nullptr, *TktDay2Ed = nullptr, *TktMadeDayEd = nullptr, *TktMadeDay2Ed = nullptr,
         *TktChkDayEd = nullptr, *TktChkDay2Ed = nullptr, *TktCancelDayEd = nullptr, *TktCancelDay2Ed = nullptr;
  TsEdit *PayBankAccEd = nullptr, *TktPickEd = nullptr, *TktNoEd = nullptr, *TktNoEd2 = nullptr, *TktFlowNoEd = nullptr,
         *PayeeEd = nullptr, *TktAcnoEd = nullptr, *Tkt_FirmNoEd = nullptr, *TktnoFindED = nullptr, *TktRepNoEd = nullptr;
  QComboBox* TktKeyBox = nullptr;
  QPushButton *TktPrnBn = nullptr, *TkRepBn = nullptr, *TktModifiedBn = nullptr, *Tkt_ExcelBn = nullptr,
              *Tkt_EmailBn = nullptr, *SakMail_AttachBn = nullptr, *SakMail_ListDelBn = nullptr, *Tkt_ChkAcnoBn = nullptr;
  QListWidget* SakMail_AttachList = nullptr;  // shared with the roster e-mail
  TCbn* Cbn2 = nullptr;
  TTktCriteriaControls TktCriteria{TktRg1,         TktRg3,          TktRg4,       TktDayEd,    TktDay2Ed,
                                   TktMadeDayEd,   TktMadeDay2Ed,   TktChkDayEd,  TktChkDay2Ed, TktCancelDayEd,
                                   TktCancelDay2Ed, PayBankAccEd,   TktPickEd,    TktNoEd,     TktNoEd2,
                                   TktFlowNoEd,    PayeeEd,         TktAcnoEd,    Tkt_FirmNoEd};
  TsEdit *TkRep_UpSpaceEd = nullptr, *TkRep_LengthEd = nullptr, *TkRep_WidthEd = nullptr;  // on 設定
  // The criteria as the filter of Tkt_ (the list keeps its selection when a date is wrong);
  // the filter text goes to MsgMo and the caption. False when it was not applied.
  bool TktRg1Click();
  void TktKeyBoxChange();
  void TktnoFindEDKeyDown();
  void TktPrnBnClick();
  void TkRepBnClick();
  void TktModifiedBnClick();
  void Tkt_ExcelBnClick();
  void Tkt_EmailBnClick();
  void SakMail_AttachBnClick();
  void SakMail_ListDelBnClick();
  void Tkt_ChkAcnoBnClick();
  // ---- Automatic cashing of payable notes (Io_TktDone.cpp) and the repair tools of 設定 ----
  QPushButton *TktDoneBn = nullptr, *unAutoGenBn = nullptr;  // 產生所有應付兌現分錄; 還原 on 設定
  QPushButton *ReCalcIoBn = nullptr, *ReCalcIoBn2 = nullptr, *Button1 = nullptr, *Button2 = nullptr,
              *TktBanAccBn = nullptr;
  void TktDoneBnClick();
  void unAutoGenBnClick();
  void ReCalcIoBnClick();
  void ReCalcIoBn2Click();
  void Button1Click();
  void Button2Click();
  void TktBanAccBnClick();

  // ---- The roster page 流量代號 (roster/FlowPage) ----
  roster::TFlowPage* FlowPage;
  roster::TQryFlowPage* QryFlowPage;  // 查名冊 (松原教會 only)

  // ---- 廠商 and 客戶 (Io_Firm.cpp) ----
  TsDbGrid *FirmDg, *CustDg, *FirmPrnDg;
  TsDbNavigator *FirmDn, *CustDn, *FirmPrnDn;
  TsEdit *FirmFindEd, *CustFindEd, *PrnFirmNoEd;
  TsComboBox *FirmKeyBox, *CustKeyBox;
  QPushButton *Firm_RepBn, *Cust_RepBn, *Firm_ExcelBn, *FirmPrnBn;
  TCbn* Cbn4;
  void FirmKeyBoxChange();
  void CustKeyBoxChange();
  // Enter in the find edits: the nearest row at or after the text on the box's key.
  void FirmFindEdKeyDown();
  void CustFindEdKeyDown();
  void Firm_RepBnClick();
  void Cust_RepBnClick();
  // The vendor workbook; true when it was written.
  bool Firm_ExcelBnClick();
  // Enter in PrnFirmNoEd: the vendor's row of the label list, added or refreshed.
  void PrnFirmNoEdKeyDown();
  void FirmPrnBnClick();
  // The label report over the list rows, fed by need-data (tests print it to PDF).
  void BuildFirmLbRep(report::Report& rep, DbReportSource& rows, TLabelFeed& feed);
  void TxtIn_FirmBnClick();
  void CopyFirmToCustBnClick();
  void FirmPageEntered();
  // ---- Tax page (稅務, Io_Tax.cpp): invoices, the tax rows, the media file, 403, statistics ----
  QTabWidget *TaxPgc, *TaxFilePgc;  // 發票 / 媒體申報; 資料 / 統計 inside 媒體申報
  TsDbGrid *InvDg, *TaxDg;
  TsDbNavigator *InvDn, *TaxDn;
  TCbn* Cbn11;
  TsEdit *Tax_TaxAdrsNoEd, *Tax_YmEd, *Tax_TaxYmEd, *Tax_Buyer_UninoEd, *Tax_Saler_UninoEd, *Tax_InvHeadEd,
      *Tax_InvNoEd, *Tax_MnyEd, *Tax_TaxTpEd, *Tax_TaxEd, *Tax_VolnoEd;
  QComboBox *Tax_TaxTpBox, *Tax_InvFmtBox, *Tax_SubTpnoBox, *Tax_RemBox;
  TsRadioGroup* Tax_IoRg;  // 進項, 銷項
  // Captions of the number edits: ordinary and summary (彙加註記 "A") ones, one enabled.
  QLabel *Tax_BuyerLb, *Tax_BuyerSumLb, *Tax_SalerLb, *Tax_SalerSumLb, *Tax_InvNoLb, *Tax_InvNoSumLb;
  QLabel* Tax_MnyNoteLb;
  QPushButton* Tax403RepBn;
  TsEdit *TaxView_TaxYmEd, *Tax_StartYmEd, *Tax_EndYmEd, *Tax_UninoEd, *Tax_InvFindEd;
  QPushButton *TaxView_YmBn, *Tax2TextBn, *TaxView_DataYmBn, *Tax_InvFindBn;
  TsComboBox* Tax_IndexBox;
  QPushButton *Tax_CalcBn, *Tax_FmtCalcBn;
  QPlainTextEdit* TaxMo;
  QPushButton* TaxYmBn;  // on 設定
  void Tax_IoRgClick();
  void Tax_YmEdKeyDown();
  void Tax_Buyer_UninoEdKeyDown();
  void Tax_Saler_UninoEdKeyDown();
  void Tax_InvNoEdKeyDown();
  void Tax_MnyEdKeyDown();
  void Tax_TaxTpEdKeyDown();
  // Saves the row typed on the panel and proposes the next invoice number.
  void Tax_TaxEdKeyDown();
  void Tax_TaxTpBoxChange();
  void Tax_InvFmtBoxClick();
  void TaxView_YmBnClick();
  void TaxView_DataYmBnClick();
  void Tax_IndexBoxChange();
  void Tax_InvFindBnClick();
  // The media-filing file of the filing month: every row rebuilt with its serial and written,
  // the file replaced and the rows committed only when all of it is written.
  void Tax2TextBnClick();
  void TaxYmBnClick();
  void Tax403RepBnClick();
  void Tax_CalcBnClick();
  void Tax_FmtCalcBnClick();
  // What the cashier module's new tax row reads of the entry panel.
  TTaxEntry TaxEntry() const;
  void SetTaxYmTexts(const std::string& taxYm, const std::string& dataYm);

  // ---- Journal page (日記帳, Io_Daily.cpp) ----
  TsEdit *IoDaily_DateEd, *IoDaily_Date2Ed, *IoDaily_AcNoEd, *IoDaily_AcNo2Ed, *IoDaily_FirmEd, *IoDaily_NoteEd,
      *IoDaily_FlowNoEd, *IoDaily_FlowNo2Ed;
  TsRadioGroup* IoDailyRg;  // 收, 支, 轉, 全
  QComboBox* IoDaily_MnyTpBox;
  QPushButton *IoDaily_QryBn, *IoDaily_unQryBn, *TestMnyBn, *IoDailyRepBn, *IoDaily_ExcelBn;
  TCbn* Cbn6;
  TsComboBox* IoChkrKeyBox;
  QCheckBox* IoDailyEditChk;  // 可修改
  QLabel *AddMnyLb, *SubMnyLb, *SumMnyLb;
  QCheckBox *IoDailyRep_AcNoChk, *IoDailyRep_AcNameChk, *IoDailyRep_NoteChk, *IoDailyRep_MnyChk,
      *IoDailyRep_CustomerChk, *IoDailyRep_BankAccountChk, *IoDailyRep_RmnyChk;
  TsEdit *IoDailyRep_AcNo_WidthEd, *IoDailyRep_AcName_WidthEd, *IoDailyRep_Note_WidthEd, *IoDailyRep_Mny_WidthEd,
      *IoDailyRep_Customer_WidthEd, *IoDailyRep_BankAccount_WidthEd, *IoDailyRep_Rmny_WidthEd;
  TsDbNavigator* IoDailyDn;
  TsDbGrid* IoDailyDg;
  QCheckBox* IoDaily_Note_CsChk = nullptr;  // on 設定: 摘要 search is case-sensitive
  // Both re-apply the criteria at once (the record filter on, the table on the pair).
  void IoDailyRgClick();
  void IoDaily_MnyTpBoxChange();
  // 查 詢 (filter on) and 還 原 (filter off), told apart by the sender; a wrong date changes nothing.
  void IoDaily_QryBnClick(QObject* sender);
  // The record filter of IoDaily_: every criterion in force holds (taken when installed).
  void IoDaily_Filter(db::DataSet& ds, bool& accept);
  void IoChkrKeyBoxChange();
  void IoDailyEditChkClick();
  // The lines of the voucher under the journal's cursor stand out.
  static void IoDailyDgDrawColumnCell(TsDbGrid& grid, TsCellCanvas& canvas, const TsCellState& state);
  // 畫面金額試算: the increase, decrease and net of the lines that pass the filter.
  void TestMnyBnClick();
  printing::TIoDailyRepOptions IoDailyRepOptions() const;
  void IoDailyRepBnClick();
  // The journal workbook (columns A to R from row 5); true when it was written.
  bool IoDaily_ExcelBnClick();

  // ---- Life cycle ----
  void FormShow();
  void FormClose();
  void PgcChanging();
  void PgcChange();
  void ManPgcChanging();

  // ---- Settings (Io_Settings.cpp) ----
  void LoadWindowSettings();
  void SaveWindowSettings();
  // The newer fields' columns: made editable, or appended and logged when missing.
  void EnsureGridColumns();

  // ---- Company switch (Io_Company.cpp) ----
  // The company typed in IoConoEd with the account set of IoTpEd; false when there is none
  // (the tables are then opened on the typed pair all the same).
  bool LoadCompany();
  void IoCoBnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildVoucherPage();
  void BuildSettingsPage();
  void BuildMessagePage();
  void BuildMaintenancePages();
  void BuildFirmPages();
  void BuildTaxPage();
  void BuildIoDailyPage();
  void BuildIoRepControls();
  void BuildIoDrControls(class QHBoxLayout* row);
  // The notes question and the range of a detail run; nullopt when the user cancels or a
  // date is wrong.
  std::optional<printing::TIoDrOptions> IoDrStart();
  void IoDaily_TakeCriteria();
  void IoDaily_Reopen(bool install);
  void BuildTaxEntryPanel(QWidget* page);
  void Tax_Calc();
  void Tax_SetChain();
  void BuildQryPage();
  void BuildVoucherTools(QGridLayout* grid);
  void BuildHelpButtons();
  TCbn* HelpButton(QWidget* page, const char* name, const char* hint);
  void BuildPostPage();
  void BuildBankPage();
  void BuildNotesPage();
  void BuildNotesTools();
  void BuildVoucherGrids(class QGridLayout* grid);
  void WireTables();

  // Keys whose controls belong to pages not built yet: read and written back unchanged.
  std::map<std::pair<std::string, std::string>, std::string> keptKeys_;
  QWidget* lastPage_ = nullptr;
  QWidget* lastManPage_ = nullptr;
  printing::TRepHost* previousHost_ = nullptr;
  std::shared_ptr<TIoDailyCriteria> ioDailyCriteria_;

  // ---- Message page: the paste memo, 流量代號貼入 and the offering sheet (Io_Offering.cpp);
  // both buttons only for 松原教會 (OrgSwitch) ----
 public:
  QPlainTextEdit* CalcMo = nullptr;
  QPushButton *FlowNo_InBn = nullptr, *In4Bn = nullptr;
  // excel奉獻貼上後轉入憑單: one 收 voucher; the lines written, -1 when nothing was.
  int In4BnClick();
};

extern TIoForm* IoForm;
