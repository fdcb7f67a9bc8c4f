// What the two voucher copy dialogs (TAcForm, TIoCopyForm) share: the find-and-copy boxes, the
// show/close/activate plumbing, Enter in the date box finding, the field formatters, and the
// steps of a copy (row copy, input stamps, marking the source, one transaction per copy, the
// module's pair re-opened on the copy).
#pragma once

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/sTable.h"
#include "platform/db/Db.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TsDbNavigator;

namespace copydlg {

void Show(const std::string& text);
std::string Str(const db::DataSet& ds, const std::string& field);
int Int(const db::DataSet& ds, const std::string& field);
void Set(db::DataSet& ds, const std::string& field, const std::string& v);
bool HasRow(db::DataSet& ds);
std::string Text(const QLineEdit* e);

// A dialog table of its own on data: named, on file, saved at once.
void SetUpTable(TsTable& t, db::Database& data, const char* name, const char* file);
// Every field of src into the same field of dst (both of one structure), calculated ones left.
void CopyRow(const db::DataSet& src, db::DataSet& dst);
// Appends to dst a copy of the current row of src in the current pair (CoNo, Tp), the fields
// fromHeader taken from header's current row.
void AppendCopy(const db::DataSet& src, db::DataSet& dst, const db::DataSet& header,
                std::initializer_list<const std::string*> fromHeader);
void AppendCopy(const db::DataSet& src, db::DataSet& dst);
// Clears those of fields that ds has.
void ClearFields(db::DataSet& ds, std::initializer_list<std::string> fields);
// Input date, time and user of now.
void StampInput(db::DataSet& ds);
// The source of a copy is marked 勾選 "Z".
void MarkCopied(db::DataSet& ds);
// Runs body in one write transaction on data, the write lock taken before body runs, so the
// numbers body reads for the copy cannot be taken by another workstation before it commits.
// On failure: cancels sets, rolls back, refreshes shown, shows the error (not a refusal) and
// returns false.
bool InTransaction(db::Database& data, std::initializer_list<db::DataSet*> cancel, db::DataSet& shown,
                   const std::function<void()>& body);
// Re-opens a module table that was open, so that it shows the copy.
void Reopen(TsTable& t);
// After a whole-voucher copy: the module's pair re-opened, its headers ranged on the target
// date in the current pair when date is their third key field.
void ShowCopiedVoucher(TsTable& headers, TsTable& lines, const std::string& dateField, const std::string& target);

}  // namespace copydlg

class TCopyDlgBase : public QDialog {
  Q_OBJECT
 public:
  ~TCopyDlgBase() override;

  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  virtual void FindBnClick() = 0;
  // Both tables opened.
  void FormActivate();
  // Headers ranged on the boxes' pair, or the range dropped.
  void ShowOneCoChkClick();

  // Date entry with messages, no date-range guard; a text that is not a date is stored as typed.
  static void DateSetText(db::Field& f, const std::string& text);
  // MnyFmt; "0" when the value cannot be read.
  static void MnyGetText(db::Field& f, std::string& text, bool displayText);
  // Date entry on dateField and MnyFmt on the money fields that ds has.
  static void SetFormats(db::DataSet& ds, const std::string& dateField,
                         std::initializer_list<const std::string*> money);

  QLineEdit *ConoEd = nullptr, *TpEd = nullptr;
  QCheckBox *SameDayChk = nullptr, *ShowOneCoChk = nullptr, *StayOnTopChk = nullptr;
  QPushButton* FindBn = nullptr;

 protected:
  explicit TCopyDlgBase(QWidget* parent);
  // The browse pair and the date box whose Enter finds; FindBn and ShowOneCoChk are wired.
  void SetUp(TsTable& headers, TsTable& lines, QLineEdit* findEd);
  QLineEdit* NewEdit(const char* name);
  QCheckBox* NewCheck(const char* name, const char* caption);
  QPushButton* NewButton(const char* name, const char* caption);
  // A navigator with its browse buttons only.
  TsDbNavigator* NewBrowseNavigator(const char* name, db::DataSource* ds);

  void OpenTables();
  void CloseTables();
  void RangeHeaders(const std::string& coNo, const std::string& tp);
  // Empty company and account-set boxes take the current pair; the headers are ranged on the
  // boxes' pair when ShowOneCoChk is ticked; then a find, and the date box takes the focus.
  void ShowPair();
  // Ranges the headers on (coNo, tp) and finds key; found: the line cursor goes to the line
  // whose itemField is itemNo (past the end when none); not found: the nearest header to
  // nearest. True when found.
  bool FindLine(const std::string& coNo, const std::string& tp, const std::vector<db::Value>& key,
                const std::vector<db::Value>& nearest, const std::string& itemField, int itemNo);
  // The date of a whole-voucher copy: the typed new date, else the work window's date, else
  // the start date, checked (false when not a date); with SameDayChk the current header's
  // dateField. The new-date box shows it.
  bool CopyTargetDate(QLineEdit* newDateEd, const std::function<std::string()>& windowDate,
                      const std::string& dateField, std::string& target);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TsTable* headers_ = nullptr;
  TsTable* lines_ = nullptr;
  QLineEdit* findEd_ = nullptr;
};
