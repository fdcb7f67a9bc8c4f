// What a printed form reads of the window that prints it. Both work windows implement
// TRepHost and install themselves while they are open, so the forms in printing/ never
// include a window: a form asks CurrentRepHost() for the settings and the message memo.
#pragma once

#include <functional>
#include <string>

#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"

namespace report {
class Report;
}

namespace printing {

class TRepHost {
 public:
  virtual ~TRepHost() = default;

  // 直接列印，不要預覽: print straight to the printer instead of the modal preview.
  virtual bool HostNoPreview() const = 0;
  // The organisation's report title and the footer of the asking window's reports.
  virtual std::string HostRepTitle() const = 0;
  virtual std::string HostRepFoot() const = 0;
  // The paper name of the window's general reports.
  virtual std::string HostPaperName() const = 0;
  // The window's message memo and caption, where forms report what they did.
  virtual void HostMsg(const std::string& line) = 0;
  virtual void HostCaption(const std::string& text) = 0;
  // 日期時間 / 列印日期時間: the general reports show their print date and time (ledger
  // Rep_PrnDateChk, cashier Io_PrnDateChk).
  virtual bool HostPrnDate() const = 0;

  // ---- Journal-voucher prints (the ledger window's settings; other hosts have none) ----
  // The text of a voucher-print edit of the settings page, by its name (AcRep_TopMarginEd …
  // AcRep_Amt_WidthEd, AcRep_LinesPerPageEd, Acrep_LineHeightEd); "" when there is none.
  virtual std::string HostAcRepText(const std::string&) const { return {}; }
  // A voucher-print box by its name (AcRep_FrameChk, AcRep_WrapChk, AcRep_FlowNoChk,
  // AcRep_FlowNameChk, AcRep_IndentChk, AcRep_InputTpChk, AcRep_PieceNo_RightChk,
  // AcRep_AcYmNoChk, AcRep_Price_Chk, AcRep_Amt_Chk); false when there is none.
  virtual bool HostAcRepChecked(const std::string&) const { return false; }
  // The voucher body and title fonts (AcRepFont, AcRepTitleFont).
  virtual FontSpec HostAcRepFont() const { return {}; }
  virtual FontSpec HostAcRepTitleFont() const { return {}; }
  // The voucher paper (AcRepPaperName), the USB-printer setting and the output bin (OutBin).
  virtual std::string HostAcRepPaperName() const { return {}; }
  virtual bool HostUsbPrinter() const { return false; }
  virtual int HostOutBin() const { return 0; }
  // Width of the voucher line band in mm: the settings page's band-width routine.
  virtual double HostAcRepBandWidthMm() const { return 0; }

  // ---- The journal and chart-of-accounts lists (the ledger window's settings) ----
  // The general reports' bottom margin in millimetres (底距, Paper_BottomMarginEd); 0 when
  // it is no number.
  virtual double HostBottomMarginMm() const { return 10; }
  virtual double HostDailyLeftMarginMm() const { return 5.08; }  // 日記帳左距 (DailyRep_LeftMarginEd)

  // ---- Notes list (TktRep) ----
  // The ledger window's boxes, whichever window prints the list: 明細表要印到期日
  // (TktRep_TktDayChk) and 明細表要印銀行帳戶 (TktRep_BankAccChk).
  virtual bool HostTktRepDueDate() const { return false; }
  virtual bool HostTktRepBankAcc() const { return false; }
  // ---- The ledger prints (the ledger window's settings) ----
  virtual double HostDetailLeftMarginMm() const { return 5.08; }  // 明細帳左距 (DetailRep_LeftMarginEd)
  // ---- The cashier voucher print (the cashier window's settings) ----
  // The voucher paper (IoRepRg) and its 列印日期時間 box (IoRep_DateChk).
  virtual std::string HostIoRepPaperName() const { return "A4"; }
  virtual bool HostIoRepPrnDate() const { return true; }
  // ---- Donation receipts (the ledger window's boxes and edits) ----
  // A box by its name: ReceiptNoChk 收據號碼, ReceiptA2Chk 兩聯, RsReceipt_Chk,
  // RsReceipt_RePrnChk, RsReceipt_IdChk, RsReceipt_FlowNoChk; false when there is none.
  virtual bool HostReceiptChecked(const std::string&) const { return false; }
  // An edit's text by its name (ReceiptB_HighEd); "" when there is none.
  virtual std::string HostReceiptText(const std::string&) const { return {}; }
  // ---- Lists, labels and counterparty reports (RepU, LabelRptU, LabelA4RptU, RepFlowMny,
  // FlowRep), read of the ledger window whichever window prints ----
  // The item text of the 一般報表 paper choice (PaperRg): the paper of the mailing labels.
  virtual std::string HostPaperRgText() const { return ::PaperName; }
  // The roster query page works on its SQL result Qry1_ (FlowQry_MultiPcChk).
  virtual bool HostFlowQryMultiPc() const { return false; }
  // 列印後存成文字檔 (FlowAc2TextChk): the counterparty detail offers its rows as a text
  // file after the preview.
  virtual bool HostFlowAc2Text() const { return false; }
};

// The cashier window, whose message memo takes the statements of the cashier-line reports
// whichever window prints them. Null when it is not there.
TRepHost* CashierRepHost();
void InstallCashierRepHost(TRepHost* host);
// The ledger (cashier) window when it is there, else the current host; null when neither.
TRepHost* LedgerOrCurrentRepHost();
TRepHost* CashierOrCurrentRepHost();

// The installed host, or null when no work window is open.
TRepHost* CurrentRepHost();
// Installs `host` (null uninstalls); returns the previous one so a window can restore it.
TRepHost* InstallRepHost(TRepHost* host);

// The ledger window: its 直接列印，不要預覽 decides print or preview for the shared forms,
// whichever window prints them. Null when it is not there.
TRepHost* LedgerRepHost();
void InstallLedgerRepHost(TRepHost* host);
// Print straight to the printer for a shared form: the ledger window's box.
bool SharedNoPreview();

// Every form hands its report here right before it prints or previews; a test points the
// report at its own printer (a PDF file) through the hook.
inline std::function<void(report::Report&)> ReportPrepareHook;
inline void PrepareReport(report::Report& rep) {
  if (ReportPrepareHook) ReportPrepareHook(rep);
}

// Makes `host` the current one for a print call and puts the previous one back afterwards.
class UsingRepHost {
 public:
  explicit UsingRepHost(TRepHost* host) : old_(InstallRepHost(host)) {}
  ~UsingRepHost() { InstallRepHost(old_); }
  UsingRepHost(const UsingRepHost&) = delete;
  UsingRepHost& operator=(const UsingRepHost&) = delete;

 private:
  TRepHost* old_;
};

}  // namespace printing
