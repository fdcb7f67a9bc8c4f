// What a printed form reads of the window that prints it. Both work windows implement
// TRepHost and install themselves while they are open, so the forms in printing/ never
// include a window: a form asks CurrentRepHost() for the settings and the message memo.
#pragma once

#include <string>

#include "foundation/Util_Fun.h"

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

  // ---- Journal-voucher prints ----
  // The text of a voucher-print edit of the settings page, by its name (AcRep_TopMarginEd …
  // AcRep_Amt_WidthEd, AcRep_LinesPerPageEd, Acrep_LineHeightEd); "" when there is none.
  virtual std::string HostAcRepText(const std::string& edit) const = 0;
  // A voucher-print box by its name (AcRep_FrameChk, AcRep_WrapChk, AcRep_FlowNoChk,
  // AcRep_FlowNameChk, AcRep_IndentChk, AcRep_InputTpChk, AcRep_PieceNo_RightChk,
  // AcRep_AcYmNoChk, AcRep_Price_Chk, AcRep_Amt_Chk); false when there is none.
  virtual bool HostAcRepChecked(const std::string& box) const = 0;
  // The voucher body and title fonts (AcRepFont, AcRepTitleFont).
  virtual FontSpec HostAcRepFont() const = 0;
  virtual FontSpec HostAcRepTitleFont() const = 0;
  // The voucher paper (AcRepPaperName), the USB-printer setting and the output bin (OutBin).
  virtual std::string HostAcRepPaperName() const = 0;
  virtual bool HostUsbPrinter() const = 0;
  virtual int HostOutBin() const = 0;
  // Width of the voucher line band in mm: the settings page's band-width routine.
  virtual double HostAcRepBandWidthMm() const = 0;
};

// The installed host, or null when no work window is open.
TRepHost* CurrentRepHost();
// Installs `host` (null uninstalls); returns the previous one so a window can restore it.
TRepHost* InstallRepHost(TRepHost* host);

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
