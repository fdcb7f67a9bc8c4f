// The cashier note window.
#include "data/IoTktForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// Runs the note window of the base class TTktForm on the current row of dm_.IoChkr_. The
// constructor binds it to the module's two note views and hands it to the rules object; each show
// opens both views before ShowLink runs; the buttons pass the cashier line, and for inserts the
// voucher too, to the base class.
TIoTktForm* IoTktForm = nullptr;

namespace {

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }

}  // namespace

TIoTktForm::TIoTktForm(TDm& dm, TIoTktRules* rules, QWidget* parent)
    : TTktForm("Io", "出納票據", parent), dm_(dm), rules_(rules ? rules : IoTktRules) {
  Bind(dm.IoRelTkt_, dm.IoTkt_);
  if (rules_) rules_->SetBoxes(this);
  connect(RelTkt_DelChk, &QCheckBox::clicked, this, [this] { RelTkt_DelChkClick(); });
}

TIoTktForm::~TIoTktForm() {
  // Takes the window back from the rules only while they are still the installed ones; rules
  // replaced in the meantime are not touched.
  if (rules_ && IoTktRules == rules_) rules_->SetBoxes(nullptr);
  if (IoTktForm == this) IoTktForm = nullptr;
}

void TIoTktForm::showEvent(QShowEvent* event) {
  TTktForm::showEvent(event);
  FormShow();
}

void TIoTktForm::FormShow() {
  Guard([this] {
    rel_->OpenIfClosed();
    tkt_->OpenIfClosed();
  });
  ShowLink();
}

void TIoTktForm::RelTkt_DelChkClick() { dm_.IoRelTkt_.AllowDeleteMaster = RelTkt_DelChk->isChecked(); }

void TIoTktForm::RelTkt_InsBnClick() { InsertLink(dm_.IoChkr_, dm_.Io_); }

void TIoTktForm::RelTkt_PostBnClick() {
  PostLink(dm_.IoChkr_, TTktSide::Cashier, FldIoDate, FldIoDayNo, FldIoItemNo,
           rules_ ? rules_->EditKey() : std::vector<db::Value>{});
}

void TIoTktForm::Tkt_InsBnClick() { InsertNote(dm_.IoChkr_, dm_.Io_); }

void TIoTktForm::DayTktMnyBnClick() {
  TsTable& line = dm_.IoChkr_;
  // Without a current line CheckDate is given an empty date.
  std::string date = HasRow(line) ? Str(line, FldIoDate) : std::string();
  if (!CheckDate(date, true)) return;
  TsQuery q(dm_.Data());
  double total = 0;
  // A false result without an error text means no row, so the total stays 0.
  if (q.OpenSql("select sum(\"" + FldMny + "\") from Tkt where CoNo = :a and Tp = :b and \"" + FldIssueDate +
                    "\" = :c and \"" + FldIoTp + "\" = :d",
                {CurCoNo, CurTp, date, "付"}))
    total = q.Fields(0).AsFloat();
  else if (!q.SqlError().empty())
    throw db::EDatabaseError(q.SqlError());
  setWindowTitle(QString::fromStdString(date + "當日開票金額: " + FormatMoney(total, "%.0n")));
}
