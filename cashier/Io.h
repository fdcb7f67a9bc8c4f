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
#include <string>
#include <vector>

#include "printing/BrRep.h"
#include "printing/RepHost.h"

class QCheckBox;
class QPlainTextEdit;
class TsDbGrid;
class TsDbNavigator;
class QPushButton;
class QTabWidget;
class TsEdit;
class TsRadioGroup;
class TsComboBox;
class QLabel;

// Set first thing when the cashier window is created; the cashier data module's header
// data-change handler does nothing until then.
extern bool IoFormReady;

// The voucher print's paper (item of IoRepRg and its text), the general reports' paper and
// the payable notes' default account; taken from the settings page when it is left.
extern int IoRepPaperIndex;
extern std::string IoRepPaperName;
extern std::string DefaultTktAcNo;

class TIoForm : public QDialog, public printing::TRepHost {
  Q_OBJECT
 public:
  explicit TIoForm(QWidget* parent = nullptr);
  ~TIoForm() override;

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
  // The 帳戶性質 column of BankAccDg (the only grid named so) picks 現, 活, 支, 定, 劃 or 信.
  void SetBankAccTypePickList(const std::string& gridName);

  // ---- What the printed forms read of this window (Io_RepHost.cpp) ----
  bool HostNoPreview() const override;
  std::string HostRepTitle() const override;
  std::string HostRepFoot() const override;
  std::string HostPaperName() const override;
  void HostMsg(const std::string& line) override;
  void HostCaption(const std::string& text) override;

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
  void BuildPostPage();
  void BuildBankPage();
  QPushButton* HelpButton(QWidget* page, const char* name, const char* topic);
  void BuildVoucherGrids(class QGridLayout* grid);
  void WireTables();

  // Keys whose controls belong to pages not built yet: read and written back unchanged.
  std::map<std::pair<std::string, std::string>, std::string> keptKeys_;
  QWidget* lastPage_ = nullptr;
  QWidget* lastManPage_ = nullptr;
  printing::TRepHost* previousHost_ = nullptr;
};

extern TIoForm* IoForm;
