// The report-parameter dialog: up to five labelled parameter rows, each with an edit and a
// check box. Used for the parameters of a statement template generated from the chart of
// accounts (Qry_ReAdju).
//
// Exec-free use: BeginQry_ReAdju fills it, the caller shows it, FinishQry_ReAdju hands back
// the values when OkBn closed it. Qry_ReAdju is the three steps with a modal run.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TMsgForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRows = 5;
  explicit TMsgForm(QWidget* parent = nullptr);

  // True when OkBn closed the dialog: RepName, RepTp, AcnoLen and ItemStep get their edits'
  // trimmed texts, DepNo the trimmed department when Chk4 is ticked, else "". Otherwise
  // false and the arguments stay as they were.
  bool Qry_ReAdju(std::string& RepTp, std::string& RepName, std::string& AcnoLen, std::string& ItemStep,
                  std::string& DepNo);
  void BeginQry_ReAdju(const std::string& RepTp, const std::string& RepName, const std::string& AcnoLen,
                       const std::string& ItemStep);
  bool FinishQry_ReAdju(std::string& RepTp, std::string& RepName, std::string& AcnoLen, std::string& ItemStep,
                        std::string& DepNo) const;

  void OkBnClick();
  void CancelBnClick();

  const std::string& Mode() const { return mode_; }
  // Rows 1 to 5 as the names give them (Lb1/Ed1/Chk1 …).
  QLabel* Lb(int i) const { return lb_[i - 1]; }
  QLineEdit* Ed(int i) const { return ed_[i - 1]; }
  QCheckBox* Chk(int i) const { return chk_[i - 1]; }
  QLabel* MsgLb() const { return msgLb_; }
  QPushButton* OkBn() const { return okBn_; }
  QPushButton* CancelBn() const { return cancelBn_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* msgLb_;
  QLabel* lb_[kRows];
  QLineEdit* ed_[kRows];
  QCheckBox* chk_[kRows];
  QPushButton* okBn_;
  QPushButton* cancelBn_;
  std::string mode_;
  bool confirmed_ = false;
};

// Form variable, set by the start-up when it creates the dialog.
extern TMsgForm* MsgForm;
