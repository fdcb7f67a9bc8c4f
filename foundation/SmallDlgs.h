// The shared small dialogs, each created once at start-up and reused for the whole run: the
// wait notice, the calendar, the yes/no confirmation and the one-line input box.
//
// Each modal dialog has an exec-free way to be driven: Begin… prepares it, the caller shows
// it (show() or exec()), and Finish… reads the outcome from QDialog::result(), so tests can
// press keys on its controls (found by objectName) offscreen. The blocking calls (PickDate,
// Confirm, InputQuery) are Begin…, exec(), Finish….
//
// FormDialogs is the dialog service on these forms: Confirm and Input go through
// MsgDialogForm and InputQueryForm, everything else through the Qt dialogs.
#pragma once

#include <QDate>
#include <QDialog>

#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The wait notice: shown without waiting while a report sets up the printer.
class TWaitForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kText = "設定印表機 報表格式 請稍候.....";
  explicit TWaitForm(QWidget* parent = nullptr);
  // Caption and panel text together.
  void SetText(const std::string& text);
  // The panel (objectName "PL1"); callers may set its text apart from the caption.
  QLabel* Panel() const { return panel_; }
  QLabel* PL1() const { return panel_; }

 private:
  QLabel* panel_;
};

class TCalendarForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kDefaultYears = "109,108,107,106,105,104,103,102,101,100,99,98,97";
  // calendarYear: the setting [Init] CalendarYear (the creator reads it from the settings).
  explicit TCalendarForm(QWidget* parent = nullptr, const std::string& calendarYear = kDefaultYears);

  // Every "," becomes a line break and every blank is removed: one year per line, in order.
  static std::vector<std::string> YearList(const std::string& calendarYear);
  void SetYears(const std::string& calendarYear);

  // The picked date in the current date style, or "" when nothing was picked.
  bool PickDate(const std::string& initial, std::string& picked);
  void BeginPickDate(const std::string& initial);
  std::string FinishPickDate() const;

  QCalendarWidget* Cal() const { return cal_; }
  QListWidget* YearBox() const { return yearBox_; }
  QListWidget* MonthBox() const { return monthBox_; }

 private:
  void CalActivated();
  void YearMonthClick();
  void ShowOn(const QDate& date);

  QCalendarWidget* cal_;
  QListWidget* yearBox_;
  QListWidget* monthBox_;
  bool picked_ = false;
};

class TMsgDialogForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMsgDialogForm(QWidget* parent = nullptr);
  // True only when 確定 closed the window; 取消 has the focus, so Enter cancels.
  bool Confirm(const std::string& text, const std::string& caption);
  void BeginConfirm(const std::string& text, const std::string& caption);
  bool FinishConfirm() const { return result() == QDialog::Accepted; }

  QPlainTextEdit* MsgMo() const { return msgMo_; }
  QPushButton* OkBn() const { return okBn_; }
  QPushButton* CancelBn() const { return cancelBn_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* msgMo_;
  QPushButton* okBn_;
  QPushButton* cancelBn_;
};

class TInputQueryForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInputQueryForm(QWidget* parent = nullptr);
  // True and value := the edited text when confirmed; false and value unchanged otherwise.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  void BeginInputQuery(const std::string& caption, const std::string& prompt, const std::string& value);
  bool FinishInputQuery(std::string& value) const;

  QLabel* MsgLb() const { return msgLb_; }
  QLineEdit* VarEd() const { return varEd_; }
  QPushButton* OkBn() const { return okBn_; }
  QPushButton* CancelBn() const { return cancelBn_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QLabel* msgLb_;
  QLineEdit* varEd_;
  QPushButton* okBn_;
  QPushButton* cancelBn_;
};

// Form variables, set by the start-up when it creates the dialogs.
extern TWaitForm* WaitForm;
extern TCalendarForm* CalendarForm;
extern TMsgDialogForm* MsgDialogForm;
extern TInputQueryForm* InputQueryForm;

// The dialog service on the program's own confirmation and input forms (the form variables
// when set, else forms of its own).
class FormDialogs : public ui::QtDialogs {
 public:
  bool Confirm(const std::string& text, const std::string& caption) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& proposed) override;
};
