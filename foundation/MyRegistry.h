// The settings store: INI files of named sections holding "key=value" lines.
//
// Files are read as Big5 (or UTF-8 when the bytes are valid UTF-8) and written with CR LF in
// Big5, or in UTF-8 when Big5 would not read back as the text (a character Big5 cannot hold,
// or Big5 bytes that happen to be valid UTF-8), so no character is lost. Section and key names compare without regard to case. A store keeps an in-memory
// copy while open; its writes are recorded, and when they reach the file (Close, a re-open,
// or the re-read before every ReadString) the file is read again, this store's changes are
// applied to what is on disk and the result is written. Two stores on one file therefore
// keep each other's keys; for a key written by both, the last to write wins.
//
// Grid layouts: each data grid has a section of KeepRowHeight, Font and one column line per
// column ("0", "1", …). The column-line codec and the restore/save rules live here and work
// on TGridLayoutTarget, which the data grid implements.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Util_Fun.h"

// One column of a grid as the layout keeps it.
struct TGridColumnLayout {
  enum class Align { Left, Right, Center };
  std::string fieldName;
  int width = 64;  // pixels
  std::string title;
  bool readOnly = false;
  FontSpec font;
  std::string imeMode = "imDontCare";  // imOpen, imClose, imChinese, imDontCare, imSAlpha, imAlpha
  int color = static_cast<int>(0x80000005);  // clWindow
  bool visible = true;
  Align alignment = Align::Left;

  bool operator==(const TGridColumnLayout& o) const;
};

// The column line: field;width;title;TRUE|FALSE;font;[];ime mode;colour;TRUE|FALSE;LEFT|RIGHT|CENTER
// (a width of 64 is written as 65, above 1000 as 1000).
std::string ColumnToString(const TGridColumnLayout& column);
// Applies a column line: each non-empty item sets its property, an empty one leaves it; the
// items keep their positions. Throws EConvertError for a line longer than 300 characters, a
// width that is no whole number, a bad font or an unknown colour (column then unchanged).
void StringToColumn(const std::string& line, TGridColumnLayout& column);

// What the store needs of a data grid to restore and save its layout.
class TGridLayoutTarget {
 public:
  virtual ~TGridLayoutTarget() = default;
  virtual std::string GridName() const = 0;     // the grid's component name
  virtual int GridTag() const = 0;              // a grid with a tag below 0 is left alone
  virtual bool HasDataSource() const = 0;       // a data source is set
  virtual bool HasDataSet() const = 0;          // … and it has a data set
  virtual bool RestoreProperty() const = 0;     // forget the saved layout at the next save
  virtual int KeptRowHeight() const = 0;
  // Keeps the height and applies it (0 applies the default height 16).
  virtual void SetKeptRowHeight(int height) = 0;
  // Sets the default row height back to 16 when it differs.
  virtual void ResetRowHeight() = 0;
  virtual FontSpec GridFont() const = 0;
  virtual void SetGridFont(const FontSpec& font) = 0;
  virtual std::vector<TGridColumnLayout> Columns() const = 0;
  // Applies the columns in order; the vector has as many entries as Columns() gave.
  virtual void SetColumns(const std::vector<TGridColumnLayout>& columns) = 0;
};

class TMyRegistry {
 public:
  TMyRegistry() = default;
  explicit TMyRegistry(std::string iniFile) : INIFile(std::move(iniFile)) {}
  // A store freed while open is not written: callers Close it.
  ~TMyRegistry() = default;
  TMyRegistry(const TMyRegistry&) = delete;
  TMyRegistry& operator=(const TMyRegistry&) = delete;

  // Path of the INI file (a relative path is taken from the current folder when opened).
  std::string INIFile;

  // Loads the file (a missing file is an empty store); an open store is closed first so
  // that its writes reach the file. A blank INIFile shows "INI file does not exist !!"
  // (titled "Error") and leaves the store closed.
  bool Open();
  // Closes when open, takes fileName as INIFile unless it is blank, and opens.
  bool OpenIni(const std::string& fileName);
  // Writes pending changes and closes. A write that fails is logged, never raised.
  void Close();
  bool IsOpen() const { return open_; }

  // Closes and re-opens on the same file first, so the file's current text is read.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
  // Decimal, or hexadecimal after "0x"/"$"; def when missing or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // True exactly when the value upper-cased is "TRUE"; def when the key is missing.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // def when the key has no value or the value is not a number.
  double ReadFloat(const std::string& section, const std::string& key, double def);
  // When the key has a value: the font text read into font. A bad text shows its error
  // (titled "Error") and leaves font as parsed so far.
  void ReadFont(const std::string& section, const std::string& key, FontSpec& font);

  // Set the line in the open copy (section and key created when missing). A closed store
  // with a file name is opened first.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteFont(const std::string& section, const std::string& key, const FontSpec& font);

  // The key's value is not empty.
  bool ValueExists(const std::string& section, const std::string& key) const;
  bool SectionExists(const std::string& section) const;
  void EraseSection(const std::string& section);
  // Number of key lines of the section (0 when missing).
  int SectionValueCount(const std::string& section) const;
  // Keys of the section in file order.
  std::vector<std::string> SectionKeys(const std::string& section) const;

  static std::string FontToString(const FontSpec& font) { return ::FontToString(font); }
  // Raises EConvertError("Invalid string to font conversion.") for a text of the wrong form.
  static void StringToFont(const std::string& text, FontSpec& font) { ::StringToFont(text, font); }

  // Section of a grid: the trimmed prefix + "_" + the grid's name, or the name alone.
  static std::string GridSection(const std::string& prefix, const std::string& gridName);
  // Restores / saves every grid in order; log lines go to WriteLog.
  void RestoreGridLayouts(const std::vector<TGridLayoutTarget*>& grids, const std::string& prefix);
  void SaveGridLayouts(const std::vector<TGridLayoutTarget*>& grids, const std::string& prefix);
  void RestoreGridLayout(TGridLayoutTarget& grid, const std::string& prefix);

 private:
  struct Line {
    std::string key;  // empty for a line that is no "key=value" (kept as text)
    std::string value;
    std::string raw;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  struct Ini {
    std::vector<std::string> head;  // lines before the first section
    std::vector<Section> sections;
    Section* Find(const std::string& name);
    const Section* Find(const std::string& name) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Erase(const std::string& section);
  };
  struct Change {
    bool erase = false;
    std::string section, key, value;
  };

  static Ini Parse(const std::string& utf8);
  static std::string Render(const Ini& ini);
  static std::optional<std::string> Load(const std::string& path, std::string* error);
  const std::string* Value(const std::string& section, const std::string& key) const;
  bool Flush();
  void Record(Change c);
  // Restores without re-reading the file; the copy is fresh when called.
  void RestoreGrid(TGridLayoutTarget& grid, const std::string& prefix);
  bool SaveGrid(TGridLayoutTarget& grid, const std::string& prefix, int index);

  bool open_ = false;
  std::string path_;  // the file the open copy came from
  Ini ini_;
  std::vector<Change> changes_;
};
