// The invoice window: a small window, above the others while 留在上層 is ticked, listing the
// invoices (Inv.DB) of the open company and account set in number order, with the detail
// edits and choice boxes of the current one.
//
// Created once at start-up and only shown and hidden. The caller sets SourceLine (the
// voucher-line table whose current line new invoices are entered for; the cashier window
// gives its lines) and shows the window without waiting. Each show ranges the list on the
// pair open at that moment. A new invoice takes the open company's filer number and uniform
// number, the source line's date (when it is one) and amount; a taxable amount gives a 5 %
// tax rounded to whole units.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <string>
#include <vector>

#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

class QCheckBox;

// True while the invoice window is shown; set by the window.
extern bool InvFormShown;

// A choice box on one text field: shows the item whose leading code is the field's value
// and, when an item is chosen, hands the item's whole text to the field's set-text rule.
class TInvChoiceBox : public QComboBox, public db::DataLink {
  Q_OBJECT
 public:
  TInvChoiceBox(const std::vector<std::string>& items, QWidget* parent = nullptr);
  ~TInvChoiceBox() override;
  void SetDataSource(db::DataSource* ds, const std::string& field);
  // As a user's choice of item i.
  void Choose(int i);
  void Notify(db::DataEvent event, db::Field* field) override;

 private:
  void ShowField();
  std::string field_;
  bool showing_ = false;
};

class TInvForm : public QDialog {
  Q_OBJECT
 public:
  // data: the shared database (BaseDm->dbm when null). Runs FormCreate.
  explicit TInvForm(db::Database* data = nullptr, QWidget* parent = nullptr);
  ~TInvForm() override;

  TsTable Inv_;
  db::DataSource InvDs;
  // The line whose current row new invoices are entered for; set by the caller.
  db::DataSet* SourceLine = nullptr;

  TsDbGrid* InvDg;
  TsDbNavigator* InvDn;
  QCheckBox* StayOnTopChk;
  TsDbEdit *Inv_InvDateDe, *Inv_TaxAdrsNoDe, *Inv_FlowNoiDe, *Inv_DataYmDe, *Inv_BuyerUniNoDe, *Inv_SalerUniNoDe,
      *Inv_InvNoHeadDe, *Inv_InvNoBodyDe, *Inv_MnyfDe, *Inv_TaxfDe, *Inv_RemDe, *Inv_WineRemDe;
  TInvChoiceBox *Inv_FmtCb, *Inv_TaxTpCb, *Inv_SubTpNoCb;

  // The caption of a voucher line: 傳票日期 " " 傳票日張 " " 傳票項號 " " 摘要 "  " 金額 "  " Tax,
  // the numbers as plain decimal text.
  static std::string LineCaption(const db::DataSet& line);

  void FormCreate();
  void FormShow();
  // False when a pending invoice cannot be posted (the window then stays shown).
  bool FormClose();
  void StayOnTopChkClick();
  void Inv_WineRemDeKeyDown();
  void Inv_AfterOpen(db::DataSet& ds);
  void Inv_NewRecord(db::DataSet& ds);
  void Inv_FmtSetText(db::Field& f, const std::string& text);
  void Inv_TaxTpSetText(db::Field& f, const std::string& text);
  void Inv_SubTpNoSetText(db::Field& f, const std::string& text);
  void Inv_InvNoSetText(db::Field& f, const std::string& text);
  void Inv_MnyfSetText(db::Field& f, const std::string& text);
  void MnyGetText(db::Field& f, std::string& text, bool displayText);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  db::Database& data_;
};

// Program-wide instance, assigned at start-up.
extern TInvForm* InvForm;

// The invoice formats, tax kinds and deduction codes of the choice boxes.
const std::vector<std::string>& InvFmtItems();
const std::vector<std::string>& InvTaxTpItems();
const std::vector<std::string>& InvSubTpNoItems();
