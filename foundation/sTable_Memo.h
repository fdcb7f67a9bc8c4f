// TsDbMemo: a memo showing one text or memo field of its data source's current row. What is
// typed goes back into the field when the memo loses the focus and before a post; typing
// into a browsing row puts it into edit first. Lines are stored joined by CR LF and shown
// one per line, whatever break the stored text uses.
#pragma once

#include <QPlainTextEdit>

#include <string>

#include "platform/db/DataSet.h"

class TsDbMemo : public QPlainTextEdit, public db::DataLink {
  Q_OBJECT
 public:
  explicit TsDbMemo(QWidget* parent = nullptr);
  ~TsDbMemo() override;

  void SetDataSource(db::DataSource* ds);
  void SetDataField(const std::string& name);
  db::Field* GetField() const;
  // Writes the typed text into the field when it was changed; false (the message shown) when
  // the field refused it.
  bool UpdateRecord();
  // The shown text in the stored form (lines joined by CR LF).
  std::string StoredText() const;

  void Notify(db::DataEvent event, db::Field* field) override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowField();
  void Edited();
  bool CanWrite() const;
  std::string dataField_;
  bool modified_ = false;
  bool showing_ = false;
};
