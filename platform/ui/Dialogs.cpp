/*
 * Puts the program's dialogs behind one installed service, which Dialogs() hands out and
 * SetDialogs exchanges. An installed service is wrapped so that a call first reports to the probe
 * and then goes on, either to real Qt dialogs or to a script of queued answers. The scripted
 * service logs what it is asked to show and takes answers strictly from the front of its queue,
 * throwing when the kind does not match. Dialogs that return a string use nullopt for a cancelled
 * one. The service and the probe are shared, function-local statics used without locking.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {

namespace {
// Strings cross the service interface as UTF-8, in both directions.
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* Parent() { return QApplication::activeWindow(); }
const char* KindName(ScriptedDialogs::Kind k) {
  // There is no default case, so a compiler can warn about a kind added without a name; the return
  // below serves only values outside the enum.
  switch (k) {
    case ScriptedDialogs::Kind::Message: return "message";
    case ScriptedDialogs::Kind::Confirm: return "confirmation";
    case ScriptedDialogs::Kind::ConfirmCancel: return "yes/no/cancel question";
    case ScriptedDialogs::Kind::Input: return "input box";
    case ScriptedDialogs::Kind::OpenFile: return "open-file dialog";
    case ScriptedDialogs::Kind::SaveFile: return "save-file dialog";
    case ScriptedDialogs::Kind::ChooseFolder: return "folder dialog";
    case ScriptedDialogs::Kind::ChoosePrinter: return "print dialog";
    case ScriptedDialogs::Kind::ChooseFont: return "font dialog";
  }
  return "dialog";
}
// Built on first use, so it does not depend on the order in which static objects are initialised.
// It is empty until SetDialogProbe sets one.
DialogProbe& Probe() {
  static DialogProbe probe;
  return probe;
}

// Gives the probe one line such as "confirmation: [Save] Overwrite?". It runs before the inner
// service is called, so a probe that throws keeps the dialog from being shown.
void ProbeDialog(ScriptedDialogs::Kind kind, const std::string& caption, const std::string& text) {
  if (Probe()) Probe()(std::string(KindName(kind)) + ": [" + caption + "] " + text);
}

// What SetDialogs installs around a service: each dialog passes the probe, then the service.
class Probed final : public DialogService {
 public:
  using Kind = ScriptedDialogs::Kind;
  // inner must not be null, as the methods use it unchecked; Wrapped sees to that.
  explicit Probed(std::unique_ptr<DialogService> inner) : inner_(std::move(inner)) {}
  void Message(const std::string& text, const std::string& caption, MsgKind kind) override {
    ProbeDialog(Kind::Message, caption, text);
    inner_->Message(text, caption, kind);
  }
  bool Confirm(const std::string& text, const std::string& caption) override {
    ProbeDialog(Kind::Confirm, caption, text);
    return inner_->Confirm(text, caption);
  }
  int ConfirmCancel(const std::string& text, const std::string& caption) override {
    ProbeDialog(Kind::ConfirmCancel, caption, text);
    return inner_->ConfirmCancel(text, caption);
  }
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& proposed) override {
    ProbeDialog(Kind::Input, caption, prompt);
    return inner_->Input(caption, prompt, proposed);
  }
  std::optional<std::string> OpenFile(const std::string& caption, const std::string& dir,
                                      const std::string& filter) override {
    ProbeDialog(Kind::OpenFile, caption, dir);
    return inner_->OpenFile(caption, dir, filter);
  }
  std::optional<std::string> SaveFile(const std::string& caption, const std::string& proposed,
                                      const std::string& filter) override {
    ProbeDialog(Kind::SaveFile, caption, proposed);
    return inner_->SaveFile(caption, proposed, filter);
  }
  std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& dir) override {
    ProbeDialog(Kind::ChooseFolder, caption, dir);
    return inner_->ChooseFolder(caption, dir);
  }
  std::optional<std::string> ChoosePrinter(const std::string& caption) override {
    ProbeDialog(Kind::ChoosePrinter, caption, "");
    return inner_->ChoosePrinter(caption);
  }
  std::optional<std::string> ChooseFont(const std::string& caption, const std::string& font) override {
    ProbeDialog(Kind::ChooseFont, caption, font);
    return inner_->ChooseFont(caption, font);
  }

 private:
  std::unique_ptr<DialogService> inner_;
};

// Leaves a service that is already wrapped as it is. SetDialogs returns the old service in its
// wrapper, and callers hand it back later; a second layer would report each dialog twice. Null
// passes through unwrapped.
std::unique_ptr<DialogService> Wrapped(std::unique_ptr<DialogService> service) {
  if (!service || dynamic_cast<Probed*>(service.get())) return service;
  return std::make_unique<Probed>(std::move(service));
}

std::unique_ptr<DialogService>& Installed() {
  // The Qt service is the default, created at the first call of Dialogs or SetDialogs.
  static std::unique_ptr<DialogService> service = Wrapped(std::make_unique<QtDialogs>());
  return service;
}
}  // namespace

// Needs an installed service: after SetDialogs(nullptr) there is none to refer to. Don't keep the
// reference across a SetDialogs call, since the replaced service then belongs to that caller and
// may be destroyed.
DialogService& Dialogs() { return *Installed(); }

// Returns the old probe so that the caller can put it back; an empty probe switches reporting off.
DialogProbe SetDialogProbe(DialogProbe probe) {
  DialogProbe previous = std::move(Probe());
  Probe() = std::move(probe);
  return previous;
}

// The caller becomes the owner of the old service, and dropping the result destroys it. It comes
// back inside its Probed wrapper, so it cannot be cast to the concrete type that was installed.
std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service) {
  auto previous = std::move(Installed());
  Installed() = Wrapped(std::move(service));
  return previous;
}

// ---- Qt ----

void QtDialogs::Message(const std::string& text, const std::string& caption, MsgKind kind) {
  const QString title = caption.empty() ? QApplication::applicationDisplayName() : Q(caption);
  switch (kind) {
    case MsgKind::Info: QMessageBox::information(Parent(), title, Q(text)); break;
    case MsgKind::Warning: QMessageBox::warning(Parent(), title, Q(text)); break;
    case MsgKind::Error: QMessageBox::critical(Parent(), title, Q(text)); break;
  }
}

bool QtDialogs::Confirm(const std::string& text, const std::string& caption) {
  const QString title = caption.empty() ? QApplication::applicationDisplayName() : Q(caption);
  // No is the default button, so pressing Enter at once does not confirm.
  return QMessageBox::question(Parent(), title, Q(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

int QtDialogs::ConfirmCancel(const std::string& text, const std::string& caption) {
  const QString title = caption.empty() ? QApplication::applicationDisplayName() : Q(caption);
  const auto r = QMessageBox::question(Parent(), title, Q(text),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
  // Yes is 1, No is 0 and Cancel is -1. Callers must compare with 1, because -1 also counts as
  // true.
  return r == QMessageBox::Yes ? 1 : r == QMessageBox::No ? 0 : -1;
}

std::optional<std::string> QtDialogs::Input(const std::string& caption, const std::string& prompt,
                                            const std::string& proposed) {
  // The system's own button texts; the proposed value comes up selected.
  QInputDialog dlg(Parent());
  dlg.setWindowTitle(Q(caption));
  dlg.setLabelText(Q(prompt));
  dlg.setInputMode(QInputDialog::TextInput);
  dlg.setTextValue(Q(proposed));
  dlg.setOkButtonText(QStringLiteral("確定"));
  dlg.setCancelButtonText(QStringLiteral("取消"));
  // Cancelling gives nullopt, while OK on an empty field gives an empty string; callers can tell
  // the two apart.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.textValue().toStdString();
}

std::optional<std::string> QtDialogs::OpenFile(const std::string& caption, const std::string& dir,
                                               const std::string& filter) {
  // Qt returns an empty string on cancel. The filter is in Qt's syntax, with several filters
  // separated by ";;".
  const QString f = QFileDialog::getOpenFileName(Parent(), Q(caption), Q(dir), Q(filter));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> QtDialogs::SaveFile(const std::string& caption, const std::string& proposed,
                                               const std::string& filter) {
  // Qt itself asks before an existing file is chosen. Only the name is returned; nothing is
  // created here.
  const QString f = QFileDialog::getSaveFileName(Parent(), Q(caption), Q(proposed), Q(filter));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& caption, const std::string& dir) {
  const QString f = QFileDialog::getExistingDirectory(Parent(), Q(caption), Q(dir));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> QtDialogs::ChoosePrinter(const std::string& caption) {
  QPrinter printer;
  QPrintDialog dlg(&printer, Parent());
  dlg.setWindowTitle(Q(caption));
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // Only the printer's name leaves this method. Other choices made in the dialog, such as copies
  // or page range, go away with the local QPrinter.
  return printer.printerName().toStdString();
}

std::optional<std::string> QtDialogs::ChooseFont(const std::string& caption, const std::string& font) {
  QFont initial;
  // Fonts travel as the text form of QFont::toString. The result of fromString is not checked, so
  // the dialog opens even for a text it rejects.
  initial.fromString(Q(font));
  bool ok = false;
  // On cancel getFont returns the initial font, so ok is the only sign that the user chose one.
  QFont chosen = QFontDialog::getFont(&ok, initial, Parent(), Q(caption));
  if (!ok) return std::nullopt;
  return chosen.toString().toStdString();
}

// ---- scripted ----

std::vector<std::string> ScriptedDialogs::Messages() const {
  std::vector<std::string> out;
  // Filters the log by kind and keeps the order in which the messages were shown.
  for (const auto& s : shown_)
    if (s.kind == Kind::Message) out.push_back(s.text);
  return out;
}

void ScriptedDialogs::Showing(const Shown& shown) {
  // Logged before the hook runs, so the hook finds this dialog already in the log. The hook gets
  // the caller's object and not the logged copy, so the reference holds even if further dialogs
  // make the log grow.
  shown_.push_back(shown);
  if (WhileShown) WhileShown(shown);
}

ScriptedDialogs::Answer ScriptedDialogs::Take(Kind kind, const Shown& shown) {
  // Shown before the queue is read: a dialog opened from WhileShown takes its answer first, and an
  // answer queued there still counts for this one.
  Showing(shown);
  if (answers_.empty() || answers_.front().kind != kind) {
    // Reads, for example, "unexpected input box: [Name] New name (next queued answer is for a
    // confirmation)". The answer that did not match stays in the queue.
    std::string what = std::string("unexpected ") + KindName(kind) + ": [" + shown.caption + "] " + shown.text;
    if (!answers_.empty()) what += std::string(" (next queued answer is for a ") + KindName(answers_.front().kind) + ")";
    // Kept as well as thrown, so the mismatch remains on record if code in between catches the
    // exception.
    unexpected_.push_back(what);
    throw UnexpectedDialog(what);
  }
  // Moved out first, since pop_front destroys the element.
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

void ScriptedDialogs::Message(const std::string& text, const std::string& caption, MsgKind) {
  Shown s{Kind::Message, caption, text, ""};
  // Unless StrictMessages is set, a message needs no queued answer: it uses one up if a Message
  // answer is next, and otherwise is only logged. In strict mode a missing answer throws, as for
  // other kinds.
  if (!StrictMessages && (answers_.empty() || answers_.front().kind != Kind::Message)) {
    Showing(s);
    return;
  }
  Take(Kind::Message, s);
}

bool ScriptedDialogs::Confirm(const std::string& text, const std::string& caption) {
  // Only a choice of 1 means yes; 0 and -1 both come back as false.
  return Take(Kind::Confirm, {Kind::Confirm, caption, text, ""}).choice == 1;
}

int ScriptedDialogs::ConfirmCancel(const std::string& text, const std::string& caption) {
  // The choice is passed on unchanged, so a script should use the values of
  // QtDialogs::ConfirmCancel: 1, 0 or -1.
  return Take(Kind::ConfirmCancel, {Kind::ConfirmCancel, caption, text, ""}).choice;
}

std::optional<std::string> ScriptedDialogs::Input(const std::string& caption, const std::string& prompt,
                                                  const std::string& proposed) {
  // The prompt is logged as the text and the proposed value in the last field of Shown, so a
  // script can examine both.
  return Take(Kind::Input, {Kind::Input, caption, prompt, proposed}).text;
}

std::optional<std::string> ScriptedDialogs::OpenFile(const std::string& caption, const std::string& dir,
                                                     const std::string&) {
  // The text is left empty and the folder goes into the last field; the filter is not logged. The
  // same holds for SaveFile with its proposed name.
  return Take(Kind::OpenFile, {Kind::OpenFile, caption, "", dir}).text;
}

std::optional<std::string> ScriptedDialogs::SaveFile(const std::string& caption, const std::string& proposed,
                                                     const std::string&) {
  return Take(Kind::SaveFile, {Kind::SaveFile, caption, "", proposed}).text;
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(const std::string& caption, const std::string& dir) {
  return Take(Kind::ChooseFolder, {Kind::ChooseFolder, caption, "", dir}).text;
}

std::optional<std::string> ScriptedDialogs::ChoosePrinter(const std::string& caption) {
  return Take(Kind::ChoosePrinter, {Kind::ChoosePrinter, caption, "", ""}).text;
}

std::optional<std::string> ScriptedDialogs::ChooseFont(const std::string& caption, const std::string& font) {
  return Take(Kind::ChooseFont, {Kind::ChooseFont, caption, "", font}).text;
}

ScriptedDialogsGuard::ScriptedDialogsGuard() {
  auto s = std::make_unique<ScriptedDialogs>();
  // The plain pointer is taken before ownership moves into the installed service. It stays good
  // only while that service exists, so the script must not be used after the guard is gone.
  script_ = s.get();
  previous_ = SetDialogs(std::move(s));
}

// Puts the earlier service back and drops the returned one, which destroys the script. Nested
// guards must end in reverse order, as scopes do, for each to restore the right service.
ScriptedDialogsGuard::~ScriptedDialogsGuard() { SetDialogs(std::move(previous_)); }

}  // namespace ui
