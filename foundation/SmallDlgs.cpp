/*
 * Provides the small shared dialogs: a wait notice, a date picker, a yes/no question and a
 * one-line text prompt. The asking dialogs follow one pattern: a Begin call loads the fields and
 * sets the result to rejected, exec() runs the dialog, and a Finish call reads the answer, so
 * closing the window counts as a refusal. The date picker keeps its year and month lists and the
 * calendar in step, reading and writing dates in the program's current date style. FormDialogs
 * puts the question and the prompt behind two calls that work with or without the shared form
 * instances.
 */
#include "foundation/SmallDlgs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "foundation/Util_Fun.h"

// These stay null until assigned; FormDialogs tests its two before use and falls back to a
// temporary form.
TWaitForm* WaitForm = nullptr;
TCalendarForm* CalendarForm = nullptr;
TMsgDialogForm* MsgDialogForm = nullptr;
TInputQueryForm* InputQueryForm = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Centres w on a visible window, otherwise on the primary screen, and leaves it in place when
// there is neither. On a 1920 x 1080 screen at the origin the centre is (959, 539), so a 310 x 134
// window moves to (804, 472).
void CentreOn(QWidget& w, const QWidget* over) {
  QRect area;
  if (over && over->isVisible()) {
    area = over->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) w.move(area.center() - QPoint(w.width() / 2, w.height() / 2));
}

// A text read as a date in the current style; nullopt when it is blank or no valid date.
std::optional<QDate> ReadDate(const std::string& text) {
  if (Trim(text).empty()) return std::nullopt;
  std::string t = text, ym;
  if (!CheckDate(t, ym, false, "U", "")) return std::nullopt;
  // The copy is parsed as CheckDate left it, which has to be eight digits once blanks are removed.
  // QDate then rejects days that do not exist, such as 20240231.
  QDate d = QDate::fromString(Q(RemoveBlanks(t)), "yyyyMMdd");
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Tells whether years are counted in the Minguo calendar, which ShowOn needs to find a year in the
// list. An empty YmdType counts as no.
bool RocStyle() { return !YmdType.empty() && (YmdType[0] == 'C' || YmdType[0] == 'c'); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TWaitForm

TWaitForm::TWaitForm(QWidget* parent) : QDialog(parent) {
  setObjectName("WaitForm");
  // Not modal, so the rest of the program is not blocked while the notice is up.
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The size has to be set before CentreOn, which computes the position from it.
  resize(310, 134);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  panel_ = new QLabel(this);
  panel_->setObjectName("PL1");
  panel_->setAlignment(Qt::AlignCenter);
  panel_->setFrameShape(QFrame::Panel);
  lay->addWidget(panel_);
  SetText(kText);
  CentreOn(*this, nullptr);
}

void TWaitForm::SetText(const std::string& text) {
  setWindowTitle(Q(text));
  panel_->setText(Q(text));
}

// ---------------------------------------------------------------------------------------
// TCalendarForm

TCalendarForm::TCalendarForm(QWidget* parent, const std::string& calendarYear) : QDialog(parent) {
  setObjectName("CalendarForm");
  setWindowTitle("日曆");
  resize(457, 299);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  auto* heading = new QWidget(this);
  heading->setObjectName("HeadPn");
  auto* hl = new QHBoxLayout(heading);
  hl->setContentsMargins(4, 2, 4, 2);
  auto* yearLb = new QLabel("年", heading);
  yearLb->setObjectName("YearLb");
  yearLb->setFixedWidth(60);
  auto* monthLb = new QLabel("月", heading);
  monthLb->setObjectName("MonthLb");
  monthLb->setFixedWidth(60);
  hl->addWidget(yearLb);
  hl->addWidget(monthLb);
  hl->addStretch();
  lay->addWidget(heading);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter1");
  yearBox_ = new QListWidget(split);
  yearBox_->setObjectName("YearBox");
  monthBox_ = new QListWidget(split);
  monthBox_->setObjectName("MonthBox");
  for (int m = 1; m <= 12; ++m) monthBox_->addItem(QString::asprintf("%02d", m));
  cal_ = new QCalendarWidget(split);
  cal_->setObjectName("Cal");
  cal_->setFirstDayOfWeek(Qt::Sunday);
  cal_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  split->addWidget(yearBox_);
  split->addWidget(monthBox_);
  split->addWidget(cal_);
  // The lists get the width of their heading labels and the calendar the remaining 337; the
  // stretch factor gives it the extra room when the dialog grows.
  split->setSizes({60, 60, 457 - 120});
  split->setStretchFactor(2, 1);
  lay->addWidget(split, 1);

  // A date is taken on a double-click or Enter; a single click only selects it.
  connect(cal_, &QCalendarWidget::activated, this, [this](const QDate&) { CalActivated(); });
  // itemClicked reports only clicks by the user, so the rows that ShowOn selects do not call
  // YearMonthClick.
  connect(yearBox_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { YearMonthClick(); });
  connect(monthBox_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { YearMonthClick(); });

  SetYears(calendarYear);
}

// Splits at commas and line breaks and drops blanks, control characters and empty pieces: "113,
// 112,,111" gives 113, 112 and 111. Order and duplicates are kept. The unsigned comparison keeps
// the bytes of non-ASCII text, which may be negative as plain char.
std::vector<std::string> TCalendarForm::YearList(const std::string& calendarYear) {
  std::string t = calendarYear;
  ReplaceAll(t, ",", "\n");
  std::vector<std::string> out;
  std::string line;
  auto flush = [&] {
    if (!line.empty()) out.push_back(line);
    line.clear();
  };
  for (char c : t) {
    if (c == '\n' || c == '\r') {
      flush();
    } else if (static_cast<unsigned char>(c) > ' ') {
      line += c;
    }
  }
  // The last year has no separator after it to trigger the flush.
  flush();
  return out;
}

void TCalendarForm::SetYears(const std::string& calendarYear) {
  yearBox_->clear();
  for (const auto& y : YearList(calendarYear)) yearBox_->addItem(Q(y));
  if (yearBox_->count() > 0) yearBox_->setCurrentRow(0);
  monthBox_->setCurrentRow(0);
}

void TCalendarForm::ShowOn(const QDate& date) {
  cal_->setSelectedDate(date);
  cal_->setCurrentPage(date.year(), date.month());
  // The list holds years as the user writes them: in Minguo style 2024 is looked up as 113.
  int year = RocStyle() ? date.year() - 1911 : date.year();
  auto years = yearBox_->findItems(QString::number(year), Qt::MatchExactly);
  if (years.isEmpty()) {
    // With no current year YearMonthClick does nothing, so a click on a month cannot jump to a
    // year that is not the one displayed.
    yearBox_->setCurrentRow(-1);
    yearBox_->clearSelection();
  } else {
    yearBox_->setCurrentItem(years.first());
  }
  // Rows count from 0, so May is row 4.
  monthBox_->setCurrentRow(date.month() - 1);
}

void TCalendarForm::BeginPickDate(const std::string& initial) {
  picked_ = false;
  setResult(QDialog::Rejected);
  // Falls back from the given text to TodayYmd and then to the clock, so the calendar opens on a
  // date even for blank or invalid input.
  std::optional<QDate> d = ReadDate(Trim(initial));
  if (!d) d = ReadDate(TodayYmd);
  if (!d) d = UtilNow().date();
  ShowOn(*d);
  cal_->setFocus();
}

std::string TCalendarForm::FinishPickDate() const {
  // Only CalActivated sets picked_, so a dialog closed in another way gives "".
  if (!picked_ || result() != QDialog::Accepted) return "";
  return FormatYmd(cal_->selectedDate(), YmdSep, YmdStyle);
}

bool TCalendarForm::PickDate(const std::string& initial, std::string& picked) {
  // Cleared before initial is read, so the two arguments must not be the same string.
  picked.clear();
  BeginPickDate(initial);
  exec();
  picked = FinishPickDate();
  return !picked.empty();
}

void TCalendarForm::CalActivated() {
  picked_ = true;
  accept();
}

void TCalendarForm::YearMonthClick() {
  QListWidgetItem* y = yearBox_->currentItem();
  QListWidgetItem* m = monthBox_->currentItem();
  if (!y || !m) return;
  // Year 113 and month 05 give "1130501", which ReadDate interprets in the current date style. A
  // click therefore moves to the first of the month but does not close the dialog; text that is no
  // date changes nothing.
  std::optional<QDate> d = ReadDate(S(y->text()) + S(m->text()) + "01");
  if (!d) return;
  cal_->setSelectedDate(*d);
  cal_->setCurrentPage(d->year(), d->month());
}

// ---------------------------------------------------------------------------------------
// TMsgDialogForm

TMsgDialogForm::TMsgDialogForm(QWidget* parent) : QDialog(parent) {
  setObjectName("MsgDialogForm");
  resize(335, 229);
  auto* lay = new QVBoxLayout(this);
  msgMo_ = new QPlainTextEdit(this);
  msgMo_->setObjectName("MsgMo");
  msgMo_->setReadOnly(true);
  msgMo_->setFrameShape(QFrame::NoFrame);
  // The text takes no focus, so the keyboard stays with the two buttons.
  msgMo_->setFocusPolicy(Qt::NoFocus);
  lay->addWidget(msgMo_, 1);
  auto* bl = new QHBoxLayout;
  okBn_ = new QPushButton("確定", this);
  okBn_->setObjectName("OkBn");
  cancelBn_ = new QPushButton("取消", this);
  cancelBn_->setObjectName("CancelBn");
  bl->addStretch();
  bl->addWidget(okBn_);
  bl->addWidget(cancelBn_);
  bl->addStretch();
  lay->addLayout(bl);
  connect(okBn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBn_, &QPushButton::clicked, this, &QDialog::reject);
}

void TMsgDialogForm::BeginConfirm(const std::string& text, const std::string& caption) {
  setWindowTitle(Q(caption));
  msgMo_->setPlainText(Q(text));
  QTextCursor all(msgMo_->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);
  setResult(QDialog::Rejected);
  // Cancel is the default and has the focus, so pressing Enter without reading declines.
  cancelBn_->setDefault(true);
  cancelBn_->setFocus();
}

// The program's main window: the parent's window, else the first visible top-level window.
static QWidget* MainWindowOf(QWidget* self) {
  if (self->parentWidget()) return self->parentWidget()->window();
  // Dialogs are passed over, as they are not the main window. If nothing qualifies, the null
  // result makes CentreOn use the screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != self && w->isVisible() && !qobject_cast<QDialog*>(w)) return w;
  return nullptr;
}

void TMsgDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Done at each show, because the main window may have moved since the last one.
  CentreOn(*this, MainWindowOf(this));
  cancelBn_->setFocus();
}

bool TMsgDialogForm::Confirm(const std::string& text, const std::string& caption) {
  BeginConfirm(text, caption);
  exec();
  return FinishConfirm();
}

// ---------------------------------------------------------------------------------------
// TInputQueryForm

TInputQueryForm::TInputQueryForm(QWidget* parent) : QDialog(parent) {
  setObjectName("InputQueryForm");
  resize(390, 210);
  auto* lay = new QVBoxLayout(this);
  msgLb_ = new QLabel(this);
  msgLb_->setObjectName("MsgLb");
  msgLb_->setAlignment(Qt::AlignCenter);
  lay->addWidget(msgLb_, 1);
  varEd_ = new QLineEdit(this);
  varEd_->setObjectName("VarEd");
  varEd_->setAlignment(Qt::AlignCenter);
  lay->addWidget(varEd_);
  auto* bl = new QHBoxLayout;
  okBn_ = new QPushButton("確  定", this);
  okBn_->setObjectName("OkBn");
  // Enter in the edit accepts through returnPressed; with auto-default off on both buttons the
  // dialog does not also click one for the same key.
  okBn_->setAutoDefault(false);
  cancelBn_ = new QPushButton("取  消", this);
  cancelBn_->setObjectName("CancelBn");
  cancelBn_->setAutoDefault(false);
  bl->addStretch();
  bl->addWidget(okBn_);
  bl->addWidget(cancelBn_);
  bl->addStretch();
  lay->addLayout(bl);
  connect(okBn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBn_, &QPushButton::clicked, this, &QDialog::reject);
  connect(varEd_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void TInputQueryForm::BeginInputQuery(const std::string& caption, const std::string& prompt,
                                      const std::string& value) {
  setWindowTitle(Q(caption));
  msgLb_->setText(Q(prompt));
  varEd_->setText(Q(value));
  setResult(QDialog::Rejected);
  varEd_->setFocus();
  varEd_->selectAll();
}

void TInputQueryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  varEd_->setFocus();
  varEd_->selectAll();
}

void TInputQueryForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event comes both when the window gains and when it loses activation; only the gain puts
  // the focus back and selects the text, so typing replaces it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    varEd_->setFocus();
    varEd_->selectAll();
  }
}

bool TInputQueryForm::FinishInputQuery(std::string& value) const {
  // A cancel leaves value untouched. Confirmed empty text still returns true.
  if (result() != QDialog::Accepted) return false;
  value = S(varEd_->text());
  return true;
}

bool TInputQueryForm::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  // value is copied into the edit as the proposal before the answer overwrites it.
  BeginInputQuery(caption, prompt, value);
  exec();
  return FinishInputQuery(value);
}

// ---------------------------------------------------------------------------------------
// FormDialogs

bool FormDialogs::Confirm(const std::string& text, const std::string& caption) {
  if (MsgDialogForm) return MsgDialogForm->Confirm(text, caption);
  TMsgDialogForm form;
  return form.Confirm(text, caption);
}

std::optional<std::string> FormDialogs::Input(const std::string& caption, const std::string& prompt,
                                              const std::string& proposed) {
  std::string value = proposed;
  bool ok;
  if (InputQueryForm) {
    ok = InputQueryForm->InputQuery(caption, prompt, value);
  } else {
    TInputQueryForm form;
    ok = form.InputQuery(caption, prompt, value);
  }
  // A cancel gives nullopt, which callers can tell apart from a confirmed empty text.
  if (!ok) return std::nullopt;
  return value;
}
