// TsFieldLink: what a data-aware control of one field (TsDbEdit, TsDbMemo) does with its data
// source: the field it names on the current row, whether typing may write it, the typed text
// written back on UpdateData (or when the control asks), and the field shown again when the
// row, the dataset or the state changes while nothing typed is pending. The control shows the
// field and writes its text in its own way.
#pragma once

#include <exception>
#include <string>

#include "platform/db/DataSet.h"

class TsFieldLink : public db::DataLink {
 public:
  void SetDataSource(db::DataSource* ds);
  void SetDataField(const std::string& name);
  const std::string& DataField() const { return dataField_; }
  db::Field* GetField() const;

  // Writes the typed text into the field when it was changed; false (the message shown) when
  // the field refused it.
  bool UpdateRecord();

  void Notify(db::DataEvent event, db::Field* field) override;

 protected:
  // The field's value into the control (showing_ set meanwhile by the control).
  virtual void ShowField() = 0;
  // The control's text into the field; throws what the field refuses.
  virtual void WriteField(db::Field& f) = 0;
  static bool Editing(const db::DataSet* ds);
  // A refused write or edit: its message unless it was an abort.
  static void Report(const std::exception& e);

  std::string dataField_;
  bool modified_ = false;
  bool showing_ = false;
};
