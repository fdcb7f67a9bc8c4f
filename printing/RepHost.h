// What a printed form reads of the window that prints it. Both work windows implement
// TRepHost and install themselves while they are open, so the forms in printing/ never
// include a window: a form asks CurrentRepHost() for the settings and the message memo.
#pragma once

#include <string>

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

  // ---- The trial-balance and account-balance reports ----
  // The reports' bottom margin in millimetres, 0 when it is no number (Paper_BottomMarginEd).
  virtual double HostBottomMarginMm() const = 0;
  // The reports print the date and time (Rep_PrnDateChk).
  virtual bool HostPrintDate() const = 0;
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
