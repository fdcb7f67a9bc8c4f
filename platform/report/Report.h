// Banded reports: a report holds bands, bands hold controls, and a run lays them out into
// a PageModel that the preview, the printer and PDF output paint.
//
// Bands: title (first page only), page header and footer (each may skip the first or the
// last page), column header (every page), group headers keyed on fields of the report's
// dataset (outermost first) with their footers, the detail over a dataset or fed by a
// need-data callback, sub-details over linked datasets or fed by need-data, the summary.
// A run:
//   - calls the report's before-print (every run: preview, print, PDF), which may still set
//     the paper and margins: the run lays out on what they are afterwards;
//   - starts page 1 only when the first band is placed, so an empty dataset, or a
//     need-data that says "no more" at once, gives no page;
//   - calls a band's before-print before placing it (the callback may suppress the band,
//     which then leaves no gap, change its height, texts, positions, fonts, visibility, or
//     start a new page: the band then goes first on the next page, after the old page's
//     footer and the new page's header); after-print is told whether the band printed;
//   - prints a group footer while the group's last row is current (with a need-data
//     detail there is no going back: the footer prints when the next row has come);
//   - a page header that skips the last page has still run its before-print there, since
//     a page is known to be the last only when the run ends.
// Positions are in units of 1/96 inch; a control is clipped to its band.
// UI thread only. A run costs what it places: each band's controls once per band printed.
#pragma once

#include "platform/report/DataSource.h"
#include "platform/report/PageModel.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace report {

class Band;
class Report;

enum class Align { Left, Center, Right };

// Where a control is being placed; built by the report for each band it places.
struct PlaceContext {
  Report* report = nullptr;
  Page* page = nullptr;
  double x = 0, y = 0;  // band's top-left on the page
  Rect clip;            // the band's rectangle
  std::map<std::string, std::shared_ptr<const QImage>>* images = nullptr;  // pictures loaded in this run
};

class Control {
 public:
  Control(std::string name, int left, int top, int width, int height);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::string name;
  int left, top, width, height;
  bool visible = true;

  Band* Parent() const { return band_; }
  // Adds the control's items to the page (only called when visible).
  virtual void Place(PlaceContext& ctx) = 0;

 private:
  friend class Band;
  Band* band_ = nullptr;
};

// Base of the text-showing controls. height 0 means "as tall as its lines"; autoSize makes
// the width that of the text (the right edge stays for right alignment, the centre for
// centred). wordWrap breaks the text at the width through WrapText.
class TextControl : public Control {
 public:
  using Control::Control;
  Align alignment = Align::Left;
  bool autoSize = false;
  bool wordWrap = false;
  std::optional<FontSpec> font;  // unset: the report's font
  bool transparent = true;
  Rgb background = kWhite;
  // Called with the text about to print; may change it.
  std::function<void(TextControl&, std::string& text)> onPrint;

  // The text the control shows now (before onPrint).
  virtual std::string Text() const = 0;
  const FontSpec& EffectiveFont() const;
  // Own font, created from the report's font on first use.
  FontSpec& Font();
  void Place(PlaceContext& ctx) override;
};

class Label : public TextControl {
 public:
  Label(std::string name, int left, int top, int width, int height, std::string caption = "")
      : TextControl(std::move(name), left, top, width, height), caption(std::move(caption)) {}
  std::string caption;
  std::string Text() const override { return caption; }
};

// Field display text of a dataset, read when the band prints.
class DbText : public TextControl {
 public:
  using TextControl::TextControl;
  const DataSource* dataSet = nullptr;
  std::string dataField;
  std::string Text() const override;
};

// Sum of a field over the rows of a band (by default the report's detail), shown with a
// mask such as ",0" (thousands separators, no decimals) or "#,##0.00". With resetAfterPrint
// the sum starts again after its band printed (group footers); without it, it runs over the
// whole report (summary). The sum restarts at every run.
class SumText : public TextControl {
 public:
  using TextControl::TextControl;
  const DataSource* dataSet = nullptr;  // unset: the report's dataset
  std::string dataField;
  std::function<double()> value;  // used instead of the field when set
  std::string mask = ",0";
  bool resetAfterPrint = true;
  Band* master = nullptr;  // unset: the report's detail band
  double Sum() const { return sum_; }
  void Reset() { sum_ = 0; }
  void Add(double v) { sum_ += v; }
  std::string Text() const override;

 private:
  double sum_ = 0;
};

// Page number or print date/time, after a prefix ("頁次:", "列印時間:").
class SysData : public TextControl {
 public:
  enum class Kind { PageNumber, DateTime, Date, Time };
  SysData(std::string name, int left, int top, int width, int height, Kind kind, std::string prefix = "")
      : TextControl(std::move(name), left, top, width, height), kind(kind), prefix(std::move(prefix)) {}
  Kind kind;
  std::string prefix;
  std::string Text() const override;
};

// Several lines (a memo of up to ten lines in the forms); height is set at run time.
class Memo : public TextControl {
 public:
  using TextControl::TextControl;
  std::vector<std::string> lines;
  std::string Text() const override;
};

// Lines and boxes. A horizontal line runs through the middle of the control's height, a
// vertical one through the middle of its width.
class Shape : public Control {
 public:
  enum class Kind { HorLine, VertLine, Rectangle, TopAndBottom, RightAndLeft };
  Shape(std::string name, int left, int top, int width, int height, Kind kind)
      : Control(std::move(name), left, top, width, height), kind(kind) {}
  Kind kind;
  LineStyle style = LineStyle::Solid;
  double penWidth = 1;
  Rgb colour = kBlack;
  bool filled = false;
  Rgb fill = kWhite;
  void Place(PlaceContext& ctx) override;
};

// A picture from a file, stretched to the control; hidden when the file is missing or
// is no picture.
class Image : public Control {
 public:
  using Control::Control;
  std::string fileName;
  bool stretch = true;
  void Place(PlaceContext& ctx) override;
};

// Money-style number formatting by mask: ',' in the mask asks for thousands separators,
// the digits after '.' give the decimals (",0" -> "1,235"; "#,##0.00" -> "1,234.50";
// "" -> shortest plain form). Rounds half away from zero.
std::string FormatMask(double value, const std::string& mask);

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary, PageFooter };

struct Frame {
  bool top = false, bottom = false, left = false, right = false;
  double width = 1;
  LineStyle style = LineStyle::Solid;
  Rgb colour = kBlack;
  void All(bool on) { top = bottom = left = right = on; }
};

class Band {
 public:
  Band(Report& owner, BandKind kind, std::string name, int height);
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;

  BandKind Kind() const { return kind_; }
  Report& Owner() const { return owner_; }
  std::string name;
  int height;
  bool enabled = true;        // a disabled band is skipped without callbacks
  bool forceNewPage = false;  // start a new page before the band (not before the first band of a page)
  Frame frame;
  bool transparent = true;
  Rgb colour = kWhite;
  // Page header and footer: print on the first / the last page.
  bool printOnFirstPage = true;
  bool printOnLastPage = true;
  // Group header: key fields of the report's dataset (";"-separated), or a key callback.
  std::string groupFields;
  std::function<std::string()> groupKey;
  Band* footer = nullptr;  // its group footer
  // Sub-detail: its master band (detail or another sub-detail), and its rows: a dataset
  // (linked to the master by the caller) or a need-data callback.
  Band* master = nullptr;
  DataSource* dataSet = nullptr;
  std::function<void(bool& moreData)> needData;

  std::function<void(Band&, bool& printBand)> beforePrint;
  std::function<void(Band&, bool printed)> afterPrint;

  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Adopt(std::move(c));
    return ref;
  }
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  // The control of that name, or nullptr; As<T> also checks the type.
  Control* Find(const std::string& name) const;
  template <class T>
  T* As(const std::string& name) const {
    return dynamic_cast<T*>(Find(name));
  }

 private:
  void Adopt(std::unique_ptr<Control> c);
  Report& owner_;
  BandKind kind_;
  std::vector<std::unique_ptr<Control>> controls_;
};

enum class RunKind { None, Preview, Printer, Pdf };

class Report {
 public:
  explicit Report(std::string name = "");
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  std::string name;
  FontSpec font;  // the font of controls that have none of their own

  // Page set-up. Margins in units.
  void SetPaper(const Paper& paper) { paper_ = paper; }
  const Paper& GetPaper() const { return paper_; }
  int PageWidth() const;   // units
  int PageHeight() const;  // units
  int topMargin = 38, bottomMargin = 38, leftMargin = 38, rightMargin = 38;  // 10 mm
  // Width of a full-width band: the page between the left and right margins.
  int BandWidth() const { return PageWidth() - leftMargin - rightMargin; }
  void SetMarginsMm(double top, double bottom, double left, double right);
  int columns = 1;      // detail bands across, filled across then down
  int columnSpace = 0;  // units between columns
  bool printIfEmpty = false;

  // Rows of the detail: a dataset, a need-data callback, or neither (one detail).
  DataSource* dataSet = nullptr;
  std::function<void(bool& moreData)> needData;

  // Bands. Group headers nest in the order added (first = outermost); sub-details print
  // after their master in the order added.
  Band& AddBand(BandKind kind, const std::string& name, int height);
  Band& AddGroupFooter(Band& header, const std::string& name, int height);
  Band& AddSubDetail(const std::string& name, int height, Band* master = nullptr);
  Band* FindBand(const std::string& name) const;
  Band* BandOf(BandKind kind) const;  // the first band of that kind
  // The named control of any band (nullptr when none or of another type).
  template <class T>
  T* Find(const std::string& controlName) const {
    for (auto& b : bands_)
      if (auto* c = b->As<T>(controlName)) return c;
    return nullptr;
  }

  // Callbacks. beforePrint runs at the start of every run and may cancel it.
  std::function<void(Report&, bool& printReport)> beforePrint;
  std::function<void(Report&)> afterPrint;    // only after a printer run that printed pages
  // A printer run: after its layout, before its pages go to the printer; false prints
  // nothing (Print returns false). printFailed: the device refused the pages afterwards.
  std::function<bool(Report&)> beforeOutput;
  std::function<void(Report&)> printFailed;
  std::function<void(Report&)> afterPreview;  // when the preview closes
  // Program-wide: told the page count as each page of any run starts (a long job's progress).
  static inline std::function<void(int pages)> PageStarted;

  // During a run: the page being filled (0 before page 1), what kind of run this is.
  int PageNumber() const { return pageNo_; }
  RunKind CurrentRun() const { return runKind_; }
  bool Running() const { return running_; }
  // Starts a new page: the current page ends (with its footer) and the next band placed
  // begins the next page. Ignored when the current page holds nothing but its header
  // bands, and while a page header or footer is being placed.
  void NewPage();
  // The date and time the print-date controls show (now, unless set).
  std::optional<QDateTime> printTime;
  QDateTime PrintTime() const { return runTime_; }

  // Lays the report out (one run) and returns the model.
  const PageModel& Run(RunKind kind = RunKind::Pdf);
  const PageModel& Model() const { return model_; }
  int RunCount() const { return runCount_; }  // runs since the report was made

  // Output. Print() is a printer run on the chosen printer (or the one given by
  // SetPrinter) and output bin; ExportPdf writes a PDF file (not a printer run).
  // Both return false when the run placed no page or the device failed.
  bool Print();
  bool ExportPdf(const std::string& path);
  // Asks for a printer through the dialog service, then prints; false on cancel.
  bool ChoosePrinterAndPrint(const std::string& caption = "列印");
  // The modal preview; its Print runs the report again as a printer run.
  void Preview(QWidget* parent = nullptr);
  // Print() when printDirectly (the forms' "直接列印，不要預覽"), else Preview().
  void PrintOrPreview(bool printDirectly, QWidget* parent = nullptr);
  std::string printerName;  // "" = the default printer
  int outputBin = 0;        // the printer's bin code (1 upper, 2 lower, ...); 0 = leave
  void SetPrinter(QPrinter* printer) { externalPrinter_ = printer; }

  const std::vector<std::unique_ptr<Band>>& Bands() const { return bands_; }

 private:
  struct Run_;
  friend struct Run_;
  friend class TextControl;
  friend class SumText;
  bool PaintTo(QPrinter& printer);
  Paper paper_;
  std::vector<std::unique_ptr<Band>> bands_;
  PageModel model_;
  int runCount_ = 0;
  int pageNo_ = 0;
  RunKind runKind_ = RunKind::None;
  bool running_ = false;
  QDateTime runTime_;
  QPrinter* externalPrinter_ = nullptr;
  Run_* run_ = nullptr;
};

}  // namespace report
