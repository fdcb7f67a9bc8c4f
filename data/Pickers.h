// The picker windows: small forms with a data grid over a code table, a navigator, a search
// edit and a few check boxes, through which the user chooses a row when a look-up command
// asks for it or misses (accounts, departments, counterparties, bank accounts, vendors,
// customers, phrases), and the help-text window.
//
// The pickers show the tables of the lookup-command interpreter (TLookupCmd) and answer its
// modal picks through TPickers, the TPickerWindows the program installs. A pick leaves the
// table on the chosen row: Enter in the grid (refused while the row is being edited or
// inserted), a double click where the form binds it (accounts, departments, vendors,
// customers) or Shift+Enter where the grid's Shift+Enter action is pick-and-close
// (counterparties, bank accounts, phrases). Closing the window any other way picks nothing.
//
// Created once at start-up and kept until exit; each is also held in the program-wide
// variable of its name (AcnoForm, …, DocForm) while it lives. The pickers show the modules'
// tables through data sources of their own: destroy TPickers before the interpreter and the
// two data modules.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "data/LookupCmd.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

class QCheckBox;
class QPlainTextEdit;
class QLabel;

// What every picker has: the grid Dg over the data source Ds, the navigator, the pick.
class TPickerForm : public QDialog {
  Q_OBJECT
 public:
  TPickerForm(TLookupCmd& lookups, db::DataSet& table, QWidget* parent = nullptr);
  ~TPickerForm() override;

  db::DataSource Ds;
  TsDbGrid* Dg;
  TsDbNavigator* Navigator;

  // Opens the window modally on the table's current row; true when a row was picked.
  virtual bool PickModal();
  // The pick of Enter and of a double click: refused (false, nothing happens) while the table
  // is being edited or inserted; otherwise the picked flag is set and the window closes.
  bool PickAndClose();

 protected:
  void showEvent(QShowEvent* event) override;
  // What the window does each time it is shown.
  virtual void FormActivate() {}
  // Enter picks; a form that binds the double click calls this in its constructor.
  void BindDoubleClick();
  // A window that stays above the other windows of the program.
  void SetStayOnTop(bool on);
  // A row of controls put above the grid and above the rows put there before; stretch: the
  // controls kept to the left.
  void InsertTopRow(std::initializer_list<QWidget*> widgets, bool stretch = false);
  // On show: the table opened and re-read, the grid focused and moved one column right.
  void ShowFresh(TsTable& t);

  TLookupCmd& lk_;
  db::DataSet& table_;
};

// The forms with 可修改, 留在上層 and 保持開啟: accounts and departments.
class TKeepOpenPicker : public TPickerForm {
  Q_OBJECT
 public:
  using TPickerForm::TPickerForm;
  QCheckBox* EditableChk = nullptr;
  QCheckBox* StayOnTopChk = nullptr;
  QCheckBox* KeepOpenChk = nullptr;

  // Closes the window first when it is shown without waiting, and shows it again without
  // waiting afterwards when 保持開啟 is ticked.
  bool PickModal() override;

 protected:
  void AddChecks(const char* editableName);
  void FormActivate() override;
};

class TAcnoForm : public TKeepOpenPicker {
  Q_OBJECT
 public:
  TAcnoForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsEdit* AcNoEd;
  TsQryEdit* AcNameQed;
  QCheckBox*& AnoEditableChk = EditableChk;
  void Lookup(const std::string& cmd, const std::string& callerWindow, std::string& result);
  // Enter in 找科目: the exact account of the current pair, then the grid.
  void AcNoEdEnter();
};

class TDepNoForm : public TKeepOpenPicker {
  Q_OBJECT
 public:
  TDepNoForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsEdit* DepNoEd;
  TsEdit* DepNameQed;
  QCheckBox*& DepNoEditableChk = EditableChk;
  void Lookup(const std::string& cmd, const std::string& callerWindow, std::string& result);
  // Enter in 找部門編號: the exact department of the current company, then the grid.
  void DepNoEdEnter();
  // Enter in 部份查詢部門名稱: only the departments whose name contains the trimmed text;
  // an empty text shows all again.
  void DepNameQedEnter();
};

class TFlowForm : public TPickerForm {
  Q_OBJECT
 public:
  TFlowForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsEdit* FlowFindEd;
  TsComboBox* FlowKeyBox;
  QCheckBox* CanEditChk;
  // Told the chosen key text ("流量代號" or "流量名稱"); the ledger window sets its box of the
  // same name from it.
  std::function<void(const std::string&)> OnFlowKeyChanged;
  void Lookup(const std::string& cmd, std::string& result);
  void FlowFindEdEnter();
  void FlowKeyBoxChange();

 protected:
  void FormActivate() override;
};

class TBankAccForm : public TPickerForm {
  Q_OBJECT
 public:
  TBankAccForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsQryEdit* FindEd;
  TsComboBox* BankaccKeyBox;
  void Lookup(const std::string& cmd, std::string& result);
  void BankaccKeyBoxChange();

 protected:
  void FormActivate() override;
};

// Vendors and customers: the same window over Firm_ or Cust_.
class TRollForm : public TPickerForm {
  Q_OBJECT
 public:
  // nameField / noField: Firm and FirmNo, or Cust and CustNo.
  TRollForm(TLookupCmd& lookups, TsTable& table, std::string nameField, std::string noField,
            const char* keyBoxName, QWidget* parent);
  TsEdit* FindEd;
  TsComboBox* KeyBox;
  // Enter in the search edit: the nearest row in the current index, then the grid.
  void FindEdEnter();
  void KeyBoxChange();

 protected:
  void FormActivate() override;
  // The key box's two orders (name, number) and the roll's columns: number, name (captions
  // noCaption, nameCaption), full name (nameCaption 全銜), 票期, the tax kind (taxField), phone,
  // fax, address, postcode, remark, discount.
  void AddRollColumns(const std::string& noCaption, const std::string& nameCaption, const char* taxField);
  TsTable& roll_;
  std::string nameField_, noField_;
};

class TFirmForm : public TRollForm {
  Q_OBJECT
 public:
  TFirmForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsComboBox*& FirmKeyBox = KeyBox;
  void Lookup(const std::string& cmd, std::string& result);
};

class TCustForm : public TRollForm {
  Q_OBJECT
 public:
  TCustForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsComboBox*& CustKeyBox = KeyBox;
  void Lookup(const std::string& cmd, std::string& result);
};

class TPhraseForm : public TPickerForm {
  Q_OBJECT
 public:
  TPhraseForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  TsEdit* QryNoteEd;
  void Lookup(const std::string& cmd, std::string& result);
  // After every key in 內容部份查詢: only the phrases whose 內容 contains the trimmed text;
  // an empty one shows all.
  void QryNoteEdChange();

 protected:
  void FormActivate() override;
};

// The help-text window: the entries of Doc_ (摘要, 序號) and the memo DocMo showing 說明.
class TDocForm : public QDialog {
  Q_OBJECT
 public:
  TDocForm(TLookupCmd& lookups, QWidget* parent = nullptr);
  ~TDocForm() override;
  db::DataSource Ds;
  TsDbGrid* Dg;
  QPlainTextEdit* DocMo;
  // Opens Doc_ in 摘要;序號 order on the nearest entry for summary and shows the window
  // without waiting.
  void ShowDoc(const std::string& summary);

 private:
  class MemoLink;
  std::unique_ptr<MemoLink> memoLink_;
  TLookupCmd& lk_;
};

// All pickers, as the interpreter reaches them.
class TPickers : public TPickerWindows {
 public:
  // Every picker.
  explicit TPickers(TLookupCmd& lookups, QWidget* parent = nullptr);
  // Only the phrase, account, bank-account, flow and help-text windows; the program entry
  // makes the others at their own places of the start-up order with CreateFirm, CreateCust
  // and CreateDepNo, before any of them is used.
  struct LeadingOnly {};
  TPickers(TLookupCmd& lookups, LeadingOnly, QWidget* parent = nullptr);
  ~TPickers() override;

  void CreateFirm();
  void CreateCust();
  void CreateDepNo();

  TAcnoForm& Acno() { return *acno_; }
  TDepNoForm& Dep() { return *dep_; }
  TFlowForm& Flow() { return *flow_; }
  TBankAccForm& BankAcc() { return *bankAcc_; }
  TFirmForm& Firm() { return *firm_; }
  TCustForm& Cust() { return *cust_; }
  TPhraseForm& Phrase() { return *phrase_; }
  TDocForm& Doc() { return *doc_; }
  TPickerForm& Form(TPickerKind kind);

  // Shows and brings forward a work window ("Io" or "Trans"); set by the work windows.
  std::function<void(const std::string&)> ShowWorkWindow;

  void CloseIfActive(TPickerKind kind) override;
  bool PickModal(TPickerKind kind) override;
  void ShowCaller(const std::string& callerWindow) override;

 private:
  TLookupCmd& lk_;
  QWidget* parent_;
  std::unique_ptr<TAcnoForm> acno_;
  std::unique_ptr<TFlowForm> flow_;
  std::unique_ptr<TBankAccForm> bankAcc_;
  std::unique_ptr<TFirmForm> firm_;
  std::unique_ptr<TCustForm> cust_;
  std::unique_ptr<TPhraseForm> phrase_;
  std::unique_ptr<TDocForm> doc_;
  std::unique_ptr<TDepNoForm> dep_;
};

// Program-wide pickers; set while the TPickers that owns them lives.
extern TAcnoForm* AcnoForm;
extern TDepNoForm* DepNoForm;
extern TFlowForm* FlowForm;
extern TBankAccForm* BankAccForm;
extern TFirmForm* FirmForm;
extern TCustForm* CustForm;
extern TPhraseForm* PhraseForm;
extern TDocForm* DocForm;
