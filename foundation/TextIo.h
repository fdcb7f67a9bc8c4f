// Formatted text import: a text file read line by line and cut into named, typed fields.
//
// The format is three lines (field names; widths "n" or "n.d"; type letters C I P D F),
// taken from the file named like the text file with "fmt" appended, else from "Fmt.txtfmt"
// in the current folder, else from the text file's own first three lines. Fields are cut
// by fixed widths counted in Big5 bytes (ASCII 1, other characters 2) or at a delimiter
// (tab, ";" or "^"); in the delimited modes every delimiter ends a field, so "V01;;Taipei"
// has three fields, the second empty. Files are Big5; a file that is valid UTF-8 is read as
// UTF-8. Nothing is ever written to the text or format file.
#pragma once

#include <QDateTime>

#include <string>
#include <vector>

// The value of one field of the current line.
struct TTextValue {
  enum class Kind { Text, Integer, Float, DateTime };
  Kind kind = Kind::Text;
  std::string text;
  long long integer = 0;
  double number = 0;
  QDateTime dateTime;  // null for a date that could not be read

  std::string AsString() const;
  // A number is cut toward zero; one beyond the 64-bit range (an imported "1e300") gives 0.
  long long AsInteger() const;
  double AsFloat() const;
};

class TTextIo {
 public:
  static constexpr int kMaxFields = 50;

  struct Field {
    std::string name;
    int width = 0;     // total width in Big5 bytes (n + d)
    int intWidth = 0;  // n
    int decimals = 0;  // d
    int start = 1;     // 1-based Big5 byte position
    char type = 0;     // 'C', 'I', 'P', 'D', 'F' (upper case), 0 when line 3 has none
  };

  TTextIo();
  ~TTextIo();
  TTextIo(const TTextIo&) = delete;
  TTextIo& operator=(const TTextIo&) = delete;

  // "Width" (fixed widths, the default), "Tab" or a tab character, ";" or "^".
  std::string Delimiter = "Width";

  // Opens fileName and reads its format when useFormat. Messages are added to log (may be
  // null). False when the text file is missing or the first two format lines have different
  // counts. A width that is not "n" or "n.d" raises EConvertError.
  bool Open(const std::string& fileName, std::vector<std::string>* log, bool useFormat);
  // Reads the next line and its values; false at the end of the file, and in a delimited
  // mode for a line that holds nothing.
  bool Read();
  // The current value of the field of that name (ignoring case, first match); a name the
  // format does not hold gives an empty text for kind "C", else 0.
  void GetField(const std::string& name, const std::string& kind, TTextValue& value) const;
  void Close();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const std::vector<Field>& Fields() const { return fields_; }
  const std::string& CurrentLine() const { return line_; }

 private:
  void AddLog(const std::string& text);
  bool ReadFormat(const std::vector<std::string>& lines);
  TTextValue Convert(const Field& f, const std::string& raw);

  std::vector<std::string>* log_ = nullptr;
  std::vector<Field> fields_;
  std::vector<TTextValue> values_;
  std::vector<std::string> lines_;  // the text file's lines (UTF-8)
  size_t next_ = 0;
  bool open_ = false;
  std::string fileName_;
  std::string line_;
  int lineNo_ = 0;
};
