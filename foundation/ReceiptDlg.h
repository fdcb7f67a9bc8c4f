// The receipt-numbering dialog: before donation receipts are printed it asks for the layout,
// single or continuous printing, the offering date, the offering text and the receipt number,
// and proposes the next free number of the year (4-digit year + 6-digit serial) from the
// receipt numbers stored on the journal entries of the current company and account set.
//
// The caller sets where the proposal looks (Data, CoNo, Tp, the current entry and voucher
// rows) before each use. Exec-free use: BeginQry_ReceiptNo, show(), FinishQry_ReceiptNo.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

namespace db {
class Database;
class DataSet;
}  // namespace db

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The next number of the year series on the entries of (coNo, tp): "%4.4d%6.6d" of year and
// the serial of the year's highest 10-character number + 1 (0 + 1 when there is none). Numbers
// of another length (the 8-character prefix series) are not read. False, next untouched, when
// that serial is no integer.
bool NextYearReceiptNo(db::Database& data, const std::string& coNo, const std::string& tp, int year,
                       std::string& next);

// The receipt year of the last confirmed dialog, "%4.4d"; set by the receipt-numbering dialog.
extern std::string ReceiptYear;

// A captioned group of radio buttons with an item index, as the dialog's choices use.
class TRadioGroup : public QWidget {
  Q_OBJECT
 public:
  TRadioGroup(const QString& name, const QString& caption, const std::vector<std::string>& items,
              QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int i);
  void ClickItem(int i);  // as a user's click: selects and raises OnClick
  std::function<void()> OnClick;

 private:
  QButtonGroup* group_;
};

class TReceiptDlgForm : public QDialog {
  Q_OBJECT
 public:
  explicit TReceiptDlgForm(QWidget* parent = nullptr);

  // Where the proposal looks.
  db::Database* Data = nullptr;   // the data folder (AcChkr.DB)
  std::string CoNo = "1", Tp = "A";
  db::DataSet* Entry = nullptr;   // the current journal entry (AcChkr)
  db::DataSet* Voucher = nullptr; // the current journal voucher (Ac)
  std::string IniFile;            // the main settings file; blank: IniFileName

  // True when OkBn closed it: Layout "1"-"3", PrintMode "1" single / "2" continuous,
  // OfferDate, Note ("1" entry text, "2" account name, else the offering text), ReceiptNo;
  // ReceiptYear := YearLb. Year is not changed. False on cancel.
  bool Qry_ReceiptNo(std::string& Layout, std::string& PrintMode, std::string& OfferDate, std::string& Note,
                     std::string& Year, std::string& ReceiptNo);
  void BeginQry_ReceiptNo(const std::string& Note, const std::string& Year, const std::string& ReceiptNo);
  bool FinishQry_ReceiptNo(std::string& Layout, std::string& PrintMode, std::string& OfferDate, std::string& Note,
                           std::string& ReceiptNo) const;

  // Handlers.
  void FormShow();
  void ReceiptNoChkBnClick();
  void YearEdExit();  // the number proposal
  void NoEdEnter();
  void RsReceipt_NewNoChkClick();
  void RsReceipt_YearNo4ChkClick();
  void NoteRgClick();
  void ReceiptLbTpRgClick();
  void OkBnClick();
  void CancelBnClick();

  QLineEdit* YearEd() const { return yearEd_; }
  QLabel* YearLb() const { return yearLb_; }
  QLineEdit* NoEd() const { return noEd_; }
  QLineEdit* OfferDateEd() const { return offerDateEd_; }
  QLineEdit* NoteEd() const { return noteEd_; }
  QCheckBox* RsReceipt_NewNoChk() const { return newNoChk_; }
  QCheckBox* RsReceipt_YearNo4Chk() const { return yearNo4Chk_; }
  TRadioGroup* ReceiptLbTpRg() const { return lbTpRg_; }
  TRadioGroup* ReceiptPrnTpRg() const { return prnTpRg_; }
  TRadioGroup* NoteRg() const { return noteRg_; }
  QPushButton* ReceiptNoChkBn() const { return chkBn_; }
  QPushButton* OkBn() const { return okBn_; }
  QPushButton* CancelBn() const { return cancelBn_; }
  QLabel* MsgLb() const { return msgLb_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  std::string EntryText(const std::string& field) const;

  QLineEdit* yearEd_;
  QLabel* yearLb_;
  QLineEdit* noEd_;
  QLineEdit* offerDateEd_;
  QLineEdit* noteEd_;
  QCheckBox* newNoChk_;
  QCheckBox* yearNo4Chk_;
  TRadioGroup* lbTpRg_;
  TRadioGroup* prnTpRg_;
  TRadioGroup* noteRg_;
  QPushButton* chkBn_;
  QPushButton* okBn_;
  QPushButton* cancelBn_;
  QLabel* msgLb_;
  bool confirmed_ = false;
};

// Form variable, set by the start-up when it creates the dialog.
extern TReceiptDlgForm* ReceiptDlgForm;
