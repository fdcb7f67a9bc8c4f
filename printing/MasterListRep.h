// The A4 lists of the shared master rolls (vendors, customers): a title and five columns,
// one line per row of the cashier module's general query in code order. The window that
// prints installs itself as the host for the call (its print-time box); print or preview
// follows the ledger window's box, as for every shared form.
#pragma once

#include <array>
#include <string>

#include "platform/report/Report.h"

namespace printing {

class TMasterListForm {
 public:
  struct Column {
    const char* title;
    const char* field;
  };
  struct Layout {
    const char* name;         // report name (preview caption)
    const char* sql;          // the query of the rows
    const char* titleSuffix;  // after the company's report title
    std::array<Column, 5> columns;
  };

  explicit TMasterListForm(const Layout& layout);
  virtual ~TMasterListForm() = default;

  // Fills the report from the query and prints or previews it; false with "無資料可印"
  // when the roll is empty.
  bool PrintList();

  report::Report Rep;

 private:
  Layout layout_;
};

}  // namespace printing
