/*
 * Walks a roster for the label reports. Choose picks the table, Start rewinds it and clears the
 * flags, and More or Step then move on, both ending in Usable, which skips unprinted rows and
 * tests the upper code.
 */
#include "printing/LabelRows.h"

#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "platform/codec/Big5.h"
#include "platform/db/DataSet.h"

namespace printing {

bool TLabelRows::Choose(const std::string& sourceName) {
  ds_ = nullptr;
  if (!Dm) return false;
  if (sourceName == "Qry1_") {
    Dm->Qry1_.OpenIfClosed();
    ds_ = &Dm->Qry1_;
  } else {
    Dm->Flow_.OpenIfClosed();
    ds_ = &Dm->Flow_;
  }
  return true;
}

void TLabelRows::Start() {
  first_ = true;
  stopped_ = false;
  if (ds_ && ds_->Active()) ds_->First();
}

std::string TLabelRows::Text(const char* field) const {
  db::Field* f = ds_ && ds_->Active() ? ds_->FindField(field) : nullptr;
  return f ? f->AsString() : std::string();
}

std::string TLabelRows::Amount() const {
  db::Field* f = ds_ && ds_->Active() ? ds_->FindField("Amt") : nullptr;
  const double amt = f ? f->AsFloat() : 0;
  return amt == 0 ? std::string() : db::FormatNumber(amt);
}

void TLabelRows::SkipUnprinted() {
  while (!ds_->Eof() && Trim(Text("列印")) == "z") ds_->Next();
}

bool TLabelRows::Usable(const std::string& bound) {
  SkipUnprinted();
  if (ds_->Eof()) return false;
  // Codes are compared as Big5 bytes, not UTF-8. The first code beyond the bound ends the run
  // through stopped_, so the rows must come in that order for none to be missed.
  if (bound > " " && codec::Utf8ToBig5(Text("FlowNo")) > codec::Utf8ToBig5(bound)) {
    stopped_ = true;
    return false;
  }
  return true;
}

bool TLabelRows::More(const std::string& bound) {
  if (!ds_ || !ds_->Active() || stopped_) return false;
  // The first request stays on the row Start chose; moving here would lose the first label.
  if (!first_) ds_->Next();
  first_ = false;
  return Usable(bound);
}

bool TLabelRows::Step(const std::string& bound) {
  if (!ds_ || !ds_->Active() || stopped_) return false;
  ds_->Next();
  return Usable(bound);
}

}  // namespace printing
