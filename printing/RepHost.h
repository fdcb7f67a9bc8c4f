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
  virtual bool NoPreview() const = 0;
  // The organisation's report title and the footer of the asking window's reports.
  virtual std::string RepTitle() const = 0;
  virtual std::string RepFoot() const = 0;
  // The paper name of the window's general reports.
  virtual std::string PaperName() const = 0;
  // The window's message memo and caption, where forms report what they did.
  virtual void AddMsg(const std::string& line) = 0;
  virtual void SetCaption(const std::string& text) = 0;
};

// The installed host, or null when no work window is open.
TRepHost* CurrentRepHost();
// Installs `host` (null uninstalls); returns the previous one so a window can restore it.
TRepHost* InstallRepHost(TRepHost* host);

}  // namespace printing
