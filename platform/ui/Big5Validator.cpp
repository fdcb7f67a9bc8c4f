#include "platform/ui/Big5Validator.h"

#include "platform/codec/Big5.h"

namespace ui {

Big5SizeValidator::Big5SizeValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Big5SizeValidator::validate(QString& input, int&) const {
  // No UTF-16 unit takes more than two Big5 bytes: only a text that may not fit is measured.
  if (input.size() <= maxBytes_ / 2) return Acceptable;
  const QByteArray utf8 = input.toUtf8();
  const size_t bytes = codec::Big5Length(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  return bytes <= static_cast<size_t>(maxBytes_) ? Acceptable : Invalid;
}

}  // namespace ui
