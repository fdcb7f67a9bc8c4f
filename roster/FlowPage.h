// The counterparty roster page 流量代號 of both work windows: the inner page 基本資料 with
// the editable grid on the current pair's roster (master of the code's entries), its sort,
// search, edit switch, gap and duplicate finders, and in the ledger window the duplicate list
// and the totals per code; below it the sub-pages of the code's entries and of rare names.
// One class serves both windows; Kind says which, and the handlers keep one name in both.
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "data/DmUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TsComboBox;
class TsDbEdit;
class TsDbGrid;
class TsDbNavigator;
class TsEdit;
class TsRadioGroup;
class TsQuery;
class TsTable;

namespace db {
class DataSet;
}

namespace roster {

class TFlowPage : public QObject {
 public:
  enum class Kind { Ledger, Cashier };

  // Builds the page inside flowTs (the window's 流量代號 page). window is the window whose
  // caption shows progress and whose job guard the long loops take.
  TFlowPage(QWidget* window, QWidget* flowTs, Kind kind);

  Kind kind() const { return kind_; }
  bool IsLedger() const { return kind_ == Kind::Ledger; }

  // The window's amount rule (Flow_CalcRg: 0 借-貸, 1 貸-借, 2 the sum); the ledger's sits on
  // its settings page, the cashier's on this page.
  std::function<int()> CalcRule;
  // The maintenance page's message memo (同名清單 writes there).
  std::function<QPlainTextEdit*()> MessageMemo;
  // Runs before a ledger search (the query page's 還原 leaves query mode).
  std::function<void()> LeaveQueryMode;

  // ---- Controls ----
  QTabWidget* FlowPgc;   // 基本資料
  QTabWidget* FlowPgc2;  // the sub-pages under the grid
  TsDbGrid* FlowDg;      // FlowDg (ledger) / IoFlowDg (cashier)
  TsDbGrid* EntriesDg;   // FlowAcChkrDg / FlowIoChkrDg
  TsDbNavigator* FlowDn;
  TsComboBox* FlowKeyBox;
  QComboBox* Flow_FindTpBox;
  TsEdit* Flow_FindEd;
  QPushButton* Flow_FindBn;    // 尋 找 / 查 詢
  QPushButton* Flow_UnFindBn;  // 還 原
  QPushButton* Flow_CalcFindBn = nullptr;  // cashier: 統 計 on the entries sub-page
  QCheckBox* Flow_EditChk;                 // 可修改
  QPushButton *Flow_FindSpaceBn, *Flow_FindDupBn, *Flow_ClearChkBn;
  QPushButton* Flow_DupListBn = nullptr;  // ledger: 同名清單
  QPushButton* Flow_CalcBn = nullptr;     // ledger: 統計金額
  TsEdit *Flow_CalcDay1Ed, *Flow_CalcDay2Ed;
  TsRadioGroup* Flow_CalcRg = nullptr;  // the cashier's amount rule
  TsEdit* Flow_Utf8Ed;
  QPushButton* Flow_Utf8Bn;
  QLabel* Flow_PrnZLb = nullptr;  // cashier: what a "z" print flag means
  // Cashier: the new-row settings (the ledger's sit on its settings page).
  TsEdit *Flow_New_FlowTpEd = nullptr, *Flow_New_FlowNoHeadEd = nullptr, *Flow_FlowNo_LenEd = nullptr;
  QCheckBox* Flow_GenNo_Chk = nullptr;

  // ---- Query page 查詢列印 (FlowQuery.cpp); the cashier's 自訂查詢 ----
  TsEdit *PrnFlowNo1Ed, *PrnFlowNo2Ed, *PrnFlowZcode1Ed, *PrnFlowZcode2Ed, *PrnFlowPrnEd, *PrnFlowTpEd;
  TsEdit *PrnFlow_AdrsLenEd, *PrnFlowGroupsEd, *PrnFlow_AcDate1Ed, *PrnFlow_AcDate2Ed;
  TsEdit *PrnFlow_AcNo1Ed = nullptr, *PrnFlow_AcNo2Ed = nullptr, *PrnFlow_Mny1Ed = nullptr, *PrnFlow_Mny2Ed = nullptr;
  TsEdit *PrnFlow_MonMny1Ed = nullptr, *PrnFlow_MonMny2Ed = nullptr;
  TsRadioGroup* PrnFlowPrnRg;  // =, <>, >=, <=
  QCheckBox* Flow_PrnChkOnly;
  QCheckBox* PrnFlowGroupsChk = nullptr;     // ledger: 指定群組
  QCheckBox* FlowQry_MultiPcChk = nullptr;   // ledger: SQL mode (never shown)
  QLabel* FlowQryLb = nullptr;
  QPushButton *Flow_QryBn = nullptr, *Flow_UnQryBn = nullptr, *Flow_RunSqlBn = nullptr, *FlowSqlBn = nullptr;
  QPlainTextEdit* Flow_QryMo;
  QPlainTextEdit* EmailMo = nullptr;

  // Reads the page into the criteria; false (the date routine has said why) on a wrong date.
  bool ReadFlowQueryCriteria();
  // 單機查詢: marks the hits in the roster; the number of hits, -1 when nothing ran.
  int Flow_QryBnClick();
  void FlowQueryFilter(db::DataSet& ds, bool& accept) const;
  void FlowQueryEntryFilter(db::DataSet& ds, bool& accept) const;
  void Flow_UnQryBnClick();
  // 執行SQL (惟讀): the rows of a typed read-only statement; their count, -1 when refused.
  int Flow_RunSqlBnClick();
  // The cashier's generator: the roster statement of the criteria into Flow_QryMo.
  bool FlowSqlBnClick();

  // ---- Renames, name differences, code paste-in (FlowRename.cpp, FlowPaste.cpp) ----
  // 更改 (ledger): the current row's code and name, the new values, the change log.
  TsDbEdit *Flow_FlowNoDbLb = nullptr, *Flow_FlowNameDbLb = nullptr;
  TsEdit *Flow_NewFlowNoEd = nullptr, *Flow_NewFlowNameEd = nullptr;
  QPushButton *Flow_UpdateFlowNoBn = nullptr, *Flow_UpdateFlowNameBn = nullptr;
  QPlainTextEdit* Flow_ChangeMo = nullptr;
  // 尋找相異 (both): Flow_DiffBn is the cashier's Flow_DiffFindBn.
  TsEdit *Flow_DiffDay1Ed = nullptr, *Flow_DiffDay2Ed = nullptr;
  QPushButton* Flow_DiffBn = nullptr;
  QPlainTextEdit* Flow_DiffMo = nullptr;
  // True when the rename was written (with the pair's entries, cashier lines and notes).
  bool Flow_UpdateFlowNoBnClick();
  bool Flow_UpdateFlowNameBnClick();
  // The entries listed into Flow_DiffMo; -1 on a wrong date or a failed select.
  int Flow_DiffBnClick();
  // 流量代號轉入 / 流量代號貼入: a roster row of the pair for each pasted line whose code is
  // new, the findings into msgMo; the rows created, -1 when a question was cancelled.
  int FlowNo_InBnClick(QPlainTextEdit* calcMo, QPlainTextEdit* msgMo);
  // Builds 更改 (ledger) and 尋找相异 into FlowPgc2; run once by the constructor.
  void BuildRenamePages();

  // ---- Handlers ----
  void FlowKeyBoxChange();
  void Flow_FindEdKeyDown();
  // sender: Flow_FindBn, Flow_UnFindBn, Flow_CalcFindBn or the find edit / find-type box.
  void Flow_FindBnClick(QObject* sender);
  void Flow_FindTpBoxChange();
  void Flow_Filter(db::DataSet& ds, bool& accept) const;
  void FlowIoChkr_Filter(db::DataSet& ds, bool& accept) const;
  void Flow_EditChkClick();
  // The first gap in the numbers from the current row on; the message shown, or "".
  std::string Flow_FindSpaceBnClick();
  std::string Flow_FindDupBnClick();
  void Flow_DupListBnClick();
  void Flow_ClearChkBnClick();
  // False when a date was wrong and nothing was written.
  bool Flow_CalcBnClick();
  void Flow_Utf8BnClick();

  // ---- Outputs of the selection (FlowOutputs.cpp, FlowMail.cpp) and the statistics page
  // 統計列印 (FlowStats.cpp). Window values the outputs read are found in the window by
  // name: ExcelRg, Tkt_SrcEmailEd and the notes page's SakMail_AttachList (cashier),
  // Io_Paper_BottomMarginEd (cashier), AdrsRpt_PaperRg (the ledger window's). ----
  QPushButton *FlownoPrnBn, *FlowNo_ExcelBn;  // 清單列印 / 名單, 清單Excel / Excel
  QPushButton *Flow_QryRepBn, *FlowLabelRptBn, *AdrsToTextBn, *EmailBn;
  QPushButton* Flow_QryCsvBn = nullptr;           // ledger: 清單 CSV
  QCheckBox* Flow_PrnSqlChk = nullptr;            // cashier: 標籤列印時 採用自訂SQL
  QPushButton* FLow_ChkMailBn = nullptr;          // cashier: 檢查email格式
  QListWidget* SakMail_AttachList = nullptr;      // ledger: the query page's own list
  QPushButton *SakMail_AttachBn, *SakMail_ListDelBn;
  TsEdit *FlowRep_Date1Ed, *FlowRep_Date2Ed;      // FlowRep_AcDate1Ed.. / FlowRep_IoDate1Ed..
  TsEdit *FlowRep_FlowNo1Ed, *FlowRep_FlowNo2Ed, *FlowRep_Acno1Ed, *FlowRep_Acno2Ed, *FlowRep_GroupsEd;
  TsRadioGroup* FlowRep_Rg;
  QCheckBox* FlowAc2TextChk;
  QPushButton *FlowAcChkrRepBn, *AcChkr_to_FlowBn, *Flow_Fill_AcChkr_GroupsBn;
  // Cashier: the annual amounts-by-counterparty list.
  TsEdit *RsReceipt_YearEd = nullptr, *RsReceipt_Acno1Ed = nullptr, *RsReceipt_Acno2Ed = nullptr;
  TsEdit *RsReceipt_FlowNo1Ed = nullptr, *RsReceipt_FlowNo2Ed = nullptr, *RsDetail_TitleEd = nullptr;
  QCheckBox* RsDetail_NewPageChk = nullptr;
  QPushButton* RsDetail_PrnBn = nullptr;

  void FlownoPrnBnClick();
  void Flow_QryRepBnClick();
  void FlowLabelRptBnClick();
  void AdrsToTextBnClick();
  // The file written ("" when nothing was).
  std::string Flow_QryCsvBnClick();
  void FlowNo_ExcelBnClick();
  // The messages sent; -1 when the run did not start.
  int EmailBnClick();
  void SakMail_AttachBnClick();
  void SakMail_ListDelBnClick();
  void FLow_ChkMailBnClick();
  void FlowAcChkrRepBnClick();
  void RsDetail_PrnBnClick();
  void AcChkr_to_FlowBnClick();
  void Flow_Fill_AcChkr_GroupsBnClick();
  // Ledger: the grid shows the read-only SQL result (Qry1_) / the local query's hits.
  bool InSqlMode() const;
  bool InLocalQueryMode() const;
  // The amount rule on debit and credit totals; the debit mark of the books ("借" or "D").
  static double ByRule(int rule, double d, double c);
  static bool IsDebit(const std::string& drCr);
  // 檢查email格式's rewrite: every full-width at sign becomes "@".
  static std::string HalfWidthAt(const std::string& address);
  // The ledger page: the cashier's label print takes its paper choice.
  static inline TFlowPage* LedgerPage = nullptr;

  // Grid, navigator, the roster's before-post rule and the entries' data source back in
  // place after a loop; also after an error.
  void RestoreAfterLoop(std::function<void(db::DataSet&)> beforePost);

  // The sort key and compared field of a key-box item.
  static std::string SortKeyOf(int item);
  // The four lower-case hex digits of each UTF-16 code unit of text, joined.
  static std::string Utf16Hex(const QString& text);

 private:
  TsTable& Flow() const;
  TsTable& Entries() const;
  std::string FilterField(db::DataSet& ds) const;
  int KeyItem() const;
  void BindPlain();
  void OpenOnPair();
  static void ShowingErrors(const std::function<void()>& job);
  void BuildQueryPage();
  void BuildDataOutputs(QLayout* row);
  void BuildQueryOutputs(QWidget* page, QLayout* column, QLayout* selfTop);
  void BuildStatsPage();
  template <class T>
  T* WindowControl(const char* name) const;
  db::DataSet* ShownRows();
  bool OpenMemoRows(TsQuery& q, bool sayError);
  double SqlRowAmount();
  QListWidget* AttachList() const;
  bool EntryPasses(const std::string& date, double amount, const std::string& acNo) const;

  QWidget* window_;
  Kind kind_;
  // The cashier entries' date window of the last search (normalised; blank: no bound).
  std::string entryDate1_, entryDate2_;
};

}  // namespace roster
