/*
 * Runs a dialog of five label, edit and check box rows and hands the edits back as trimmed
 * strings. BeginQry_ReAdju fills the rows and clears the last outcome, a button handler records
 * the choice and ends the dialog, and FinishQry_ReAdju reads the edits only after a confirmed
 * close. The widgets themselves hold the values between those steps, so Finish must run before the
 * next Begin overwrites them. Row arrays count from 0, so index 3 is the row named Lb4, Ed4 and
 * Chk4.
 */
#include "foundation/MsgFormU.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "foundation/Util_Fun.h"

TMsgForm* MsgForm = nullptr;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string T(const QLineEdit* e) { return Trim(e->text().toStdString()); }

// Row tops of Lb1 … Lb5 as laid out (Lb4 and Lb5 stand above the first three).
constexpr int kTop[TMsgForm::kRows] = {132, 170, 207, 57, 94};
constexpr int kWidth = 420;
}  // namespace

TMsgForm::TMsgForm(QWidget* parent) : QDialog(parent) {
  setObjectName("MsgForm");
  setWindowTitle("MsgForm");
  setFixedSize(kWidth, 336);
  msgLb_ = new QLabel(this);
  msgLb_->setObjectName("MsgLb");
  msgLb_->setAlignment(Qt::AlignCenter);
  msgLb_->setGeometry(0, 16, kWidth, 24);
  for (int i = 0; i < kRows; ++i) {
    const QString n = QString::number(i + 1);
    lb_[i] = new QLabel(this);
    lb_[i]->setObjectName("Lb" + n);
    lb_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_[i]->setGeometry(16, kTop[i], 130, 22);
    // The widgets have this dialog as their Qt parent, which deletes them, so the plain pointers
    // need no clean-up.
    ed_[i] = new QLineEdit(this);
    ed_[i]->setObjectName("Ed" + n);
    ed_[i]->setGeometry(152, kTop[i] - 3, 190, 24);
    chk_[i] = new QCheckBox(this);
    chk_[i]->setObjectName("Chk" + n);
    chk_[i]->setGeometry(352, kTop[i], 40, 22);
  }
  okBn_ = new QPushButton("確定", this);
  okBn_->setObjectName("OkBn");
  okBn_->setGeometry(110, 241, 90, 30);
  cancelBn_ = new QPushButton("放棄", this);
  cancelBn_->setObjectName("CancelBn");
  cancelBn_->setGeometry(220, 241, 90, 30);
  connect(okBn_, &QPushButton::clicked, this, &TMsgForm::OkBnClick);
  connect(cancelBn_, &QPushButton::clicked, this, &TMsgForm::CancelBnClick);
}

void TMsgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres again at each show; without a primary screen the position is left as it is.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TMsgForm::BeginQry_ReAdju(const std::string& RepTp, const std::string& RepName, const std::string& AcnoLen,
                               const std::string& ItemStep) {
  mode_ = "Qry_ReAdju";
  // The dialog can be reused, so an earlier confirmation must be cleared or Finish would accept it
  // for this run.
  confirmed_ = false;
  setResult(QDialog::Rejected);
  setWindowTitle("MsgForm");
  msgLb_->setText(Q(RepName));
  const char* labels[kRows] = {"報表別  :", "科目長度幾碼 :", "項號間隔 :", "會計科目部門別  :", "報表名稱  :"};
  // Must stay in the order of labels and of the indexes read in FinishQry_ReAdju: the name is
  // last, at index 4.
  const std::string values[kRows] = {RepTp, AcnoLen, ItemStep, "", RepName};
  for (int i = 0; i < kRows; ++i) {
    lb_[i]->setText(labels[i]);
    lb_[i]->setVisible(true);
    ed_[i]->setText(Q(values[i]));
    ed_[i]->setVisible(true);
    ed_[i]->setEnabled(true);
    // The department (row 4) is used only when ticked; the other rows always are.
    const bool department = i == 3;
    chk_[i]->setChecked(!department);
    chk_[i]->setEnabled(department);
    chk_[i]->setVisible(true);
  }
}

bool TMsgForm::FinishQry_ReAdju(std::string& RepTp, std::string& RepName, std::string& AcnoLen,
                                std::string& ItemStep, std::string& DepNo) const {
  // Both must agree: closing by Escape rejects without passing through CancelBnClick.
  if (!confirmed_ || result() != QDialog::Accepted) return false;
  RepName = T(ed_[4]);
  RepTp = T(ed_[0]);
  AcnoLen = T(ed_[1]);
  ItemStep = T(ed_[2]);
  // Text typed in the department row counts only while its box is ticked.
  DepNo = chk_[3]->isChecked() ? T(ed_[3]) : std::string();
  return true;
}

bool TMsgForm::Qry_ReAdju(std::string& RepTp, std::string& RepName, std::string& AcnoLen, std::string& ItemStep,
                          std::string& DepNo) {
  BeginQry_ReAdju(RepTp, RepName, AcnoLen, ItemStep);
  exec();
  return FinishQry_ReAdju(RepTp, RepName, AcnoLen, ItemStep, DepNo);
}

void TMsgForm::OkBnClick() {
  confirmed_ = true;
  accept();
}

void TMsgForm::CancelBnClick() {
  confirmed_ = false;
  reject();
}
