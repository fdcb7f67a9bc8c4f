// Small pieces the on-demand report forms share: the form-variable round of a print call,
// the readable text of a parameterised statement, and a data set walked by a report while a
// grid shows it.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DataSet.h"

namespace printing {

// One print call on the form in var: the form is created when var is empty and, when this
// call created it, released and var cleared afterwards, also when the call throws.
template <class Form, class Call>
void WithForm(Form*& var, Call&& call) {
  struct Release {
    Form*& form;
    bool created;
    ~Release() {
      if (created) {
        delete form;
        form = nullptr;
      }
    }
  } release{var, !var};
  if (release.created) var = new Form;
  call(*var);
}

// The statement with its ":name" parameters replaced, in order of appearance, by the values
// as SQL literals (texts quoted, quotes doubled): for the message memo, never for running.
std::string SqlWithValues(const std::string& sql, const std::vector<db::Value>& params);

// Notes the data set's current row and stops its grids repainting while a report walks it;
// the row and the grids come back when the keeper goes.
class TKeepRow {
 public:
  explicit TKeepRow(db::DataSet& ds);
  ~TKeepRow();
  TKeepRow(const TKeepRow&) = delete;
  TKeepRow& operator=(const TKeepRow&) = delete;

 private:
  db::DataSet& ds_;
  db::Bookmark mark_;
  bool active_;
};

}  // namespace printing
