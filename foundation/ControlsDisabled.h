// A dataset's controls held still while the code walks its rows, given back on every way out
// (a grid on the dataset would otherwise follow each row); backToFirst puts the dataset on its
// first row before.
#pragma once

#include "platform/db/DataSet.h"

class TControlsDisabled {
 public:
  explicit TControlsDisabled(db::DataSet& ds, bool backToFirst = false) : ds_(ds), backToFirst_(backToFirst) {
    ds_.DisableControls();
  }
  ~TControlsDisabled() {
    if (backToFirst_) ds_.First();
    ds_.EnableControls();
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  db::DataSet& ds_;
  bool backToFirst_;
};
