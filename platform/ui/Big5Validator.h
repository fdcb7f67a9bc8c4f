// Input limited to a number of Big5 bytes, for line edits over fields whose size the stored
// structures count in Big5 bytes (ASCII 1, any other character 2).
//
// A change that would make the text longer is refused as a whole (QLineEdit then keeps the
// text as it was): a key typed past the size does nothing, a paste that does not fit is not
// pasted. Nothing is cut silently.
#pragma once

#include <QValidator>

namespace ui {

class Big5SizeValidator : public QValidator {
  Q_OBJECT
 public:
  Big5SizeValidator(int maxBytes, QObject* parent);
  int MaxBytes() const { return maxBytes_; }
  State validate(QString& input, int& pos) const override;

 private:
  int maxBytes_;
};

}  // namespace ui
