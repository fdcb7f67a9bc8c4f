// TsDbMemo: a memo showing one text or memo field of its data source's current row. What is
// typed goes back into the field when the memo loses the focus and before a post; typing
// into a browsing row puts it into edit first. Lines are stored joined by CR LF and shown
// one per line, whatever break the stored text uses.
#pragma once

#include <QPlainTextEdit>

#include <string>

#include "foundation/sTable_FieldLink.h"

class TsDbMemo : public QPlainTextEdit, public TsFieldLink {
  Q_OBJECT
 public:
  explicit TsDbMemo(QWidget* parent = nullptr);
  ~TsDbMemo() override;

  // The shown text in the stored form (lines joined by CR LF).
  std::string StoredText() const;


 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void ShowField() override;
  void WriteField(db::Field& f) override;

 private:
  void Edited();
  bool CanWrite() const;
};
