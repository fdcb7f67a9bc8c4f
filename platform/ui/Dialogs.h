// The dialog service: every message box, confirmation, input box, file, folder and print
// dialog of the program goes through ui::Dialogs().
//
// The program installs QtDialogs; tests install ScriptedDialogs, which records every text
// shown and answers from a queue, so a test can assert the exact message and never blocks
// on a modal box. A dialog that the queue does not expect fails the test loudly.
//
// Every dialog asked of Dialogs() passes the dialog probe before the installed service shows
// it (SetDialogs puts the probe in front of whatever it installs). No dialog may be shown
// while this process holds the database write lock (other workstations would wait for the
// user): the tests install a probe that fails the test when it is. This layer itself knows
// no database.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

enum class MsgKind { Info, Warning, Error };

class DialogService {
 public:
  virtual ~DialogService() = default;
  // A modal message with one OK button.
  virtual void Message(const std::string& text, const std::string& caption = "", MsgKind kind = MsgKind::Info) = 0;
  // Yes/No question; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption = "") = 0;
  // Yes/No/Cancel question: 1 Yes, 0 No, -1 Cancel.
  virtual int ConfirmCancel(const std::string& text, const std::string& caption = "") = 0;
  // One-line input; nullopt on Cancel.
  virtual std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                           const std::string& proposed) = 0;
  // File and folder choice; nullopt on Cancel. filter in Qt's form ("Text (*.txt)").
  virtual std::optional<std::string> OpenFile(const std::string& caption, const std::string& dir,
                                              const std::string& filter = "") = 0;
  virtual std::optional<std::string> SaveFile(const std::string& caption, const std::string& proposed,
                                              const std::string& filter = "") = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& dir) = 0;
  // Printer choice; nullopt on Cancel, otherwise the printer name ("" = the default printer).
  virtual std::optional<std::string> ChoosePrinter(const std::string& caption) = 0;
  // Font choice starting from font (QFont::toString form); the chosen font in that form,
  // nullopt on Cancel.
  virtual std::optional<std::string> ChooseFont(const std::string& caption, const std::string& font) = 0;
};

// The installed service (QtDialogs until something else is installed), behind the probe.
DialogService& Dialogs();
// Installs a service; returns the previous one (as installed: behind its probe, so that
// installing it again restores exactly what was there).
std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service);

// The probe: called with a description of each dialog ("message: [caption] text") just
// before it is shown. SetDialogProbe installs one (empty: none) and returns the previous.
using DialogProbe = std::function<void(const std::string& dialog)>;
DialogProbe SetDialogProbe(DialogProbe probe);

// Shorthands.
inline void ShowMessage(const std::string& text) { Dialogs().Message(text); }
inline bool Ask(const std::string& text) { return Dialogs().Confirm(text); }

// The real dialogs on Qt widgets.
class QtDialogs : public DialogService {
 public:
  void Message(const std::string& text, const std::string& caption, MsgKind kind) override;
  bool Confirm(const std::string& text, const std::string& caption) override;
  int ConfirmCancel(const std::string& text, const std::string& caption) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& proposed) override;
  std::optional<std::string> OpenFile(const std::string& caption, const std::string& dir,
                                      const std::string& filter) override;
  std::optional<std::string> SaveFile(const std::string& caption, const std::string& proposed,
                                      const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& dir) override;
  std::optional<std::string> ChoosePrinter(const std::string& caption) override;
  std::optional<std::string> ChooseFont(const std::string& caption, const std::string& font) override;
};

// Thrown by ScriptedDialogs when a dialog comes that the script does not expect.
class UnexpectedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Test double: each dialog takes the next queued answer of its kind, in order, and records
// what it showed. Messages need no answer unless StrictMessages is set.
class ScriptedDialogs : public DialogService {
 public:
  enum class Kind { Message, Confirm, ConfirmCancel, Input, OpenFile, SaveFile, ChooseFolder, ChoosePrinter, ChooseFont };
  struct Shown {
    Kind kind;
    std::string caption;
    std::string text;      // message text or prompt
    std::string proposed;  // proposed value of an input box or folder
  };
  struct Answer {
    Kind kind;
    std::optional<std::string> text;  // Input/file/folder/printer answer (nullopt = Cancel)
    int choice = 0;                   // Confirm: 1 yes / 0 no; ConfirmCancel: 1, 0, -1
  };

  // Queue answers (in the order the dialogs will come).
  ScriptedDialogs& Yes() { return Push({Kind::Confirm, std::nullopt, 1}); }
  ScriptedDialogs& No() { return Push({Kind::Confirm, std::nullopt, 0}); }
  ScriptedDialogs& YesNoCancel(int choice) { return Push({Kind::ConfirmCancel, std::nullopt, choice}); }
  ScriptedDialogs& Type(std::optional<std::string> text) { return Push({Kind::Input, std::move(text), 0}); }
  ScriptedDialogs& CancelInput() { return Type(std::nullopt); }
  ScriptedDialogs& PickOpen(std::optional<std::string> path) { return Push({Kind::OpenFile, std::move(path), 0}); }
  ScriptedDialogs& PickSave(std::optional<std::string> path) { return Push({Kind::SaveFile, std::move(path), 0}); }
  ScriptedDialogs& PickFolder(std::optional<std::string> path) { return Push({Kind::ChooseFolder, std::move(path), 0}); }
  ScriptedDialogs& PickPrinter(std::optional<std::string> name) { return Push({Kind::ChoosePrinter, std::move(name), 0}); }
  ScriptedDialogs& PickFont(std::optional<std::string> font) { return Push({Kind::ChooseFont, std::move(font), 0}); }
  ScriptedDialogs& OkMessage() { return Push({Kind::Message, std::nullopt, 0}); }
  ScriptedDialogs& Push(Answer a) {
    answers_.push_back(std::move(a));
    return *this;
  }

  // When set, every message box must have been queued with OkMessage().
  bool StrictMessages = false;
  // Runs while a dialog is up, before it takes its answer (after the probe): a test checks
  // there what holds while the user looks at the box.
  std::function<void(const Shown&)> WhileShown;

  const std::vector<Shown>& Log() const { return shown_; }
  // Descriptions of the dialogs that came unexpected (each also threw UnexpectedDialog).
  const std::vector<std::string>& Unexpected() const { return unexpected_; }
  // Texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const;
  // The last text shown by any dialog ("" when none).
  std::string LastText() const { return shown_.empty() ? std::string() : shown_.back().text; }
  size_t Pending() const { return answers_.size(); }
  void Clear() {
    shown_.clear();
    answers_.clear();
  }

  void Message(const std::string& text, const std::string& caption, MsgKind kind) override;
  bool Confirm(const std::string& text, const std::string& caption) override;
  int ConfirmCancel(const std::string& text, const std::string& caption) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& proposed) override;
  std::optional<std::string> OpenFile(const std::string& caption, const std::string& dir,
                                      const std::string& filter) override;
  std::optional<std::string> SaveFile(const std::string& caption, const std::string& proposed,
                                      const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& dir) override;
  std::optional<std::string> ChoosePrinter(const std::string& caption) override;
  std::optional<std::string> ChooseFont(const std::string& caption, const std::string& font) override;

 private:
  Answer Take(Kind kind, const Shown& shown);
  void Showing(const Shown& shown);
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
  std::vector<std::string> unexpected_;
};

// Installs a ScriptedDialogs for the lifetime of the guard and restores the previous service.
class ScriptedDialogsGuard {
 public:
  ScriptedDialogsGuard();
  ~ScriptedDialogsGuard();
  ScriptedDialogsGuard(const ScriptedDialogsGuard&) = delete;
  ScriptedDialogsGuard& operator=(const ScriptedDialogsGuard&) = delete;
  ScriptedDialogs& operator*() { return *script_; }
  ScriptedDialogs* operator->() { return script_; }

 private:
  ScriptedDialogs* script_;
  std::unique_ptr<DialogService> previous_;
};

}  // namespace ui
