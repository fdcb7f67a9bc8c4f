// The cashier note window (出納票據): the twin of the ledger note window on the current cashier
// line, working on the cashier module's views IoRelTkt_ and IoTkt_ (see AcTktForm.h).
#pragma once

#include "data/AcTktForm.h"

class TIoTktForm : public TTktForm {
  Q_OBJECT
 public:
  // Installs itself as the boxes of the cashier rules (IoTktRules when rules is null).
  explicit TIoTktForm(TDm& dm, TIoTktRules* rules = nullptr, QWidget* parent = nullptr);
  ~TIoTktForm() override;

  void RelTkt_InsBnClick() override;
  void RelTkt_PostBnClick() override;
  void Tkt_InsBnClick() override;
  // The total of the notes issued (出納別 付) on the current line's 憑單日期 in the current pair,
  // by one query; the register view is not touched.
  void DayTktMnyBnClick() override;
  // 只刪除出納會計與票據之關連: a link whose note still exists may be deleted.
  void RelTkt_DelChkClick();
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDm& dm_;
  TIoTktRules* rules_;
};

extern TIoTktForm* IoTktForm;
