// The rows of the mailing labels: the roster query result Qry1_ or the roster Flow_, fed to
// a label report one row at a time (the reports bind no data set). Rows whose 列印 is "z"
// never make a label.
#pragma once

#include <string>

namespace db {
class DataSet;
}

namespace printing {

class TLabelRows {
 public:
  // "Qry1_" the query result, any other text the roster; opened when closed. False when
  // there is no data module.
  bool Choose(const std::string& sourceName);
  db::DataSet* Data() const { return ds_; }

  // Report start: the first row, and the first request for data takes it as it is.
  void Start();
  // A request for more data: one row on (not for the first request), past the rows that
  // print no label; true while there is a row and, with an upper code bound (greater than
  // one blank), it is not beyond it. A row beyond the bound ends the labels.
  bool More(const std::string& bound = "");
  // One row on for a second label in the same band: true when there is one to fill.
  bool Step(const std::string& bound = "");

  // A field of the current row ("" when the source has none).
  std::string Text(const char* field) const;
  // Amt as a plain decimal, "" when it is 0.
  std::string Amount() const;

 private:
  void SkipUnprinted();
  bool Usable(const std::string& bound);

  db::DataSet* ds_ = nullptr;
  bool first_ = false;
  bool stopped_ = false;
};

}  // namespace printing
