// The two note windows: TAcTktForm (會計票據) on the current journal entry and, in
// IoTktForm.h, TIoTktForm (出納票據) on the current cashier line. Both are shown without
// blocking the work window. The user first adds a link (票據關連) and then, for a 票收 or 票付
// link, its note; the rules on the data live in the data modules (TktRules.h), the windows
// only order the steps, save links through PostRelTktAdopting and give the rules their
// numbering boxes, choices and caption.
//
// TTktForm holds what the twins share: the controls (named with the side's prefix "Ac" or
// "Io" where the names differ), the link-change handler, the note controls' bindings, the
// stay-on-top box and the grid layouts kept in the settings section of the window's name.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "data/TktRules.h"
#include "platform/db/Db.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAcDm;
class TDm;
class TsDbEdit;
class TsDbGrid;
class TsDbNavigator;
class TsTable;

class TTktForm : public QDialog, public TTktBoxes {
  Q_OBJECT
 public:
  // side: "Ac" or "Io"; the window's name is side + "TktForm".
  TTktForm(const std::string& side, const std::string& caption, QWidget* parent);
  ~TTktForm() override;

  // TTktBoxes
  std::string PrevNoHeadText() const override;
  std::string PrevNoText() const override;
  void SetPrevNoText(const std::string& text) override;
  void SetMnyTpChoices(const std::vector<std::string>& choices) override;
  void SetCaption(const std::string& text) override;

  // The choices of the link grid's 金額別 column, set by the new-link rule.
  std::vector<std::string> MnyTpChoices;

  db::DataSource RelDs, TktDs;

  QPushButton *RelTkt_InsBn, *RelTkt_PostBn, *DayTktMnyBn, *Tkt_InsBn;
  TsDbNavigator *RelTktDn, *TktDn;
  TsDbGrid* RelTktDg;
  QLineEdit *TktPrevNo_HeadEd, *TktPrevNoEd;
  QCheckBox *RelTkt_DelChk, *StayOnTopChk;
  TsDbEdit *TktNoEd, *MnyDe, *PayAccnoDe, *SavAccnoDe, *FirmNoDe, *FirmDe, *AcNoDe, *NoteEd;
  TsDbEdit *CreateDayDe, *UpDayDe, *PaidDayDe, *TakenDayDe, *TakerDe, *WasteDayDe;
  QComboBox *IoTpCb, *TktTpCb;
  QLabel *FirmNoTLb, *FirmTLb, *HintLb;

  // The link-change handler (RelDs), only while the window is shown.
  void RelDsDataChange();
  void StayOnTopChkClick();
  // Enter in WasteDayDe, and closing: the note is posted when it is being inserted or edited.
  void PostTktIfEditing();

  virtual void RelTkt_InsBnClick() = 0;
  virtual void RelTkt_PostBnClick() = 0;
  virtual void Tkt_InsBnClick() = 0;
  virtual void DayTktMnyBnClick() = 0;
  // Shift+Enter in the link grid: a new note, focus on IoTpCb.
  void RelTktDgShiftEnter();

 protected:
  // Binds the data sources to the link and note views.
  void Bind(TsTable& rel, TsTable& tkt);
  // Runs f, turning a refusal into nothing and any other error into its message.
  void Guard(const std::function<void()>& f);
  // The twins' steps on their line (the current entry or cashier line) and its voucher.
  // 新增 link: the line, the voucher and the note saved first; refused without a line.
  void InsertLink(TsTable& line, TsTable& voucher);
  // 存檔 link: saved through PostRelTktAdopting on the line's key (its date, day and item
  // fields); without a line, only posted when being edited.
  void PostLink(TsTable& line, TTktSide side, const std::string& dateField, const std::string& dayField,
                const std::string& itemField, const std::vector<db::Value>& editKey);
  // 新增 note: the link, the line and the voucher saved first; refused without a link, nothing
  // when the link has its note.
  void InsertNote(TsTable& line, TsTable& voucher);
  // On show: the focus on the numbering box, the firm labels cleared without a link, then the
  // link-change handler.
  void ShowLink();
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  TsTable* rel_ = nullptr;
  TsTable* tkt_ = nullptr;
  std::string section_;

 private:
  void ShowCombos();
  void ComboChosen(QComboBox* box, const std::string& field);
};

class TAcTktForm : public TTktForm {
  Q_OBJECT
 public:
  // Installs itself as the boxes of the ledger rules (AcTktRules when rules is null).
  TAcTktForm(TAcDm& acDm, TDm& dm, TAcTktRules* rules = nullptr, QWidget* parent = nullptr);
  ~TAcTktForm() override;

  // Set to "Trans" by the voucher page before it shows the window.
  std::string CallerTag;
  // The ledger window's notes page: its key box is shown the register's order.
  std::function<void(const std::string&)> SetNotesKeyBox;

  void RelTkt_InsBnClick() override;
  void RelTkt_PostBnClick() override;
  void Tkt_InsBnClick() override;
  void DayTktMnyBnClick() override;
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TAcDm& acDm_;
  TDm& dm_;
  TAcTktRules* rules_;
};

extern TAcTktForm* AcTktForm;
