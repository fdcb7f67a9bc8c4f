/*
 * Keeps a control's text and one dataset field in step. The control sets modified_ when the user
 * types; UpdateRecord then writes through the control's WriteField, and Notify shows the field
 * again through ShowField unless typed text is pending.
 */
#include "foundation/sTable_FieldLink.h"

#include "platform/ui/Dialogs.h"

bool TsFieldLink::Editing(const db::DataSet* ds) {
  return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

void TsFieldLink::Report(const std::exception& e) {
  if (dynamic_cast<const db::EAbort*>(&e)) return;
  ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
}

void TsFieldLink::SetDataSource(db::DataSource* ds) {
  db::DataLink::SetDataSource(ds);
  modified_ = false;
  ShowField();
}

void TsFieldLink::SetDataField(const std::string& name) {
  dataField_ = name;
  modified_ = false;
  ShowField();
}

db::Field* TsFieldLink::GetField() const {
  db::DataSet* ds = GetDataSet();
  if (!ds || !ds->Active() || dataField_.empty()) return nullptr;
  return ds->FindField(dataField_);
}

bool TsFieldLink::UpdateRecord() {
  if (!modified_) return true;
  db::Field* f = GetField();
  if (!f) return true;
  try {
    // Cleared before the write, so that a change event raised by it can show the stored value; a
    // failure sets it again, keeping the typed text.
    modified_ = false;
    WriteField(*f);
    return true;
  } catch (const std::exception& e) {
    modified_ = true;
    Report(e);
    return false;
  }
}

void TsFieldLink::Notify(db::DataEvent event, db::Field* field) {
  switch (event) {
    case db::DataEvent::UpdateData: UpdateRecord(); break;
    case db::DataEvent::FieldChange:
      if (field && field != GetField()) break;
      [[fallthrough]];
    case db::DataEvent::RecordChange:
    case db::DataEvent::DataSetChange:
    case db::DataEvent::DataSetScroll:
    case db::DataEvent::StateChange:
      // Once the row is no longer being edited, as after a cancel, pending text is dropped.
      if (!Editing(GetDataSet())) modified_ = false;
      if (!modified_) ShowField();
      break;
    case db::DataEvent::LayoutChange: break;
  }
}
