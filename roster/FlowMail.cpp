// The roster e-mail: one message per selected counterparty with an address, the e-mail memo
// as its body and the attachment list's files, each over a connection of its own; and the
// cashier's address check 檢查email格式.
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/JobGuard.h"
#include "foundation/MailAttach.h"
#include "foundation/MailSettings.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/mail/Mail.h"
#include "platform/ui/Dialogs.h"
#include "roster/FlowPage.h"

namespace roster {

// Replaces every full-width ＠ and leaves the rest alone. The sign takes three bytes in UTF-8 and
// its replacement one, so the search goes on at p + 1: in "a＠b" it is found at 1 and the next
// search starts at 2, on the "b".
std::string TFlowPage::HalfWidthAt(const std::string& address) {
  static const std::string fullAt = "＠";
  std::string out = address;
  for (size_t p = out.find(fullAt); p != std::string::npos; p = out.find(fullAt, p + 1)) out.replace(p, fullAt.size(), "@");
  return out;
}

// Null when the window has no such list; the attachment buttons then do nothing and a mail goes
// out without files.
QListWidget* TFlowPage::AttachList() const {
  if (SakMail_AttachList) return SakMail_AttachList;
  return WindowControl<QListWidget>("SakMail_AttachList");  // the cashier's notes page
}

void TFlowPage::SakMail_AttachBnClick() {
  if (QListWidget* list = AttachList()) mailattach::AddFile(*list);
}

void TFlowPage::SakMail_ListDelBnClick() {
  if (QListWidget* list = AttachList()) mailattach::DeleteSelected(*list);
}

// Returns the number of messages sent, or -1 when there is no data module or the sender has no
// "@". With no rows to mail it ends normally with 0.
int TFlowPage::EmailBnClick() {
  if (!Dm) return -1;
  const bool ledger = IsLedger();
  // 1. The recipients: the rows the ledger grid shows (nobody outside a query), the cashier
  // memo's statement.
  db::DataSet* rows = nullptr;
  TsQuery& memoRows = Dm->DmQ8_;
  if (ledger) {
    if (InSqlMode() || InLocalQueryMode()) rows = ShownRows();
  } else if (OpenMemoRows(memoRows, false)) {
    rows = &memoRows;
  }
  // Closes the cashier's query on every way out, including the early return for a bad sender and
  // an exception. The ledger's rows belong to its grid and stay open.
  struct CloseMemo {
    TsQuery& q;
    bool owned;
    ~CloseMemo() {
      if (owned) q.Close();
    }
  } closeMemo{memoRows, !ledger};
  // If the edit is missing the sender is empty and fails the "@" test below.
  const TsEdit* senderEd = ledger ? nullptr : WindowControl<TsEdit>("Tkt_SrcEmailEd");
  const std::string sender = Trim(ledger ? SrcEmail : senderEd ? senderEd->text().toStdString() : std::string());
  if (sender.find('@') == std::string::npos) {
    ui::Dialogs().Message("請檢查發信人 Email 格式 : [" + sender + "]");
    return -1;
  }
  const mail::SmtpSettings smtp = SmtpSettingsFor(sender);
  QPlainTextEdit* memo = MessageMemo ? MessageMemo() : nullptr;
  // Lines are dropped silently when the window offers no message memo.
  auto log = [memo](const std::string& line) {
    if (memo) memo->appendPlainText(QString::fromStdString(line));
  };
  auto caption = [this](const std::string& text) { window_->setWindowTitle(QString::fromStdString(text)); };
  const std::string pair = "[" + CurCoNo + CurTp + "] ";

  // Built once and reused; only the recipient changes in the loop, so no message names the other
  // recipients.
  mail::Message m;
  m.from = sender;
  m.subject = OrgName + " ";
  for (const QString& line : (EmailMo ? EmailMo->toPlainText() : QString()).split('\n'))
    m.body.push_back(line.toStdString());
  if (const QListWidget* list = AttachList()) m.attachments = mailattach::Paths(*list);

  bool failed = false;
  int count = 0;
  if (rows) {
    const TControlsDisabled still(*rows, true);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // A statement without an Email column gives empty addresses: the ledger logs each as an
      // error, the cashier passes over them.
      db::Field* field = rows->FindField("Email");
      std::string address = field ? Trim(field->AsString()) : std::string();
      // 2a. The address checks of each window.
      const int length = static_cast<int>(QString::fromStdString(address).length());
      // The length counts characters, not bytes: "a＠b.c" is 5 long and refused here, though it
      // takes 7 bytes.
      if (ledger) {
        if (length <= 5) {
          log("收信人 Email 錯誤 : [" + address + "]");
          failed = true;
          continue;
        }
        // Done before the "@" test, so an address typed with the full-width sign is accepted. The
        // cashier's branch tests the address as stored.
        address = HalfWidthAt(address);
        if (address.find('@') == std::string::npos) {
          log("收信人 Email 錯誤 : [" + address + "]");
          failed = true;
          continue;
        }
      } else {
        // Too short to be an address, so it is skipped without a log line and doesn't count as a
        // failure.
        if (length <= 7) continue;
        if (address.find('@') == std::string::npos) {
          log("請檢查收信人 Email 格式 : [" + address + "]");
          failed = true;
          continue;
        }
      }
      // 2b.–e. One connection for this message; closed and the cursor back before anything
      // else happens.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      caption(pair + "發送 Email 給 " + address);
      if (ledger) log(pair + "發送 Email 給 " + address);
      m.to = address;
      const mail::SendResult r = mail::Send(smtp, m);
      QApplication::restoreOverrideCursor();
      // A failed send ends the loop, leaving the remaining rows untried, whereas a bad address
      // above only skips its own row.
      if (!r.sent) {
        caption(pair + "Email 傳送失敗 : " + address);
        log(pair + "Email 傳送失敗 : " + address + (r.error.empty() ? "" : "  " + r.error));
        failed = true;
        break;
      }
      caption(pair + "Email 傳送OK : " + address);
      ++count;
    }
  }
  // 3.
  if (failed)
    ui::Dialogs().Message("Email 傳送失敗 , 請檢查 [訊息] 頁");
  else
    ui::Dialogs().Message(FormatV("%s %d %s", {std::string("Email 傳送完畢 共計 : "), count, std::string(" 封")}));
  // Counts the messages that went out, even when the run also had failures.
  return count;
}

// Rewrites the full-width ＠ in the Email of the current pair's rows. It doesn't test whether an
// address is otherwise valid.
void TFlowPage::FLow_ChkMailBnClick() {
  if (!Dm) return;
  TsTable& flow = Flow();
  std::string failure;
  {
    // The inner block ends the job, and runs its exit steps, before the closing message appears.
    TJobGuard guard(window_, "檢查email格式");
    if (!guard.Started()) return;
    RulesOn = false;
    Dm->FlowDs.SetEnabled(false);
    const bool filtered = flow.Filtered();
    // Registered before the table is touched, so the filter and the normal view come back after an
    // exception too.
    guard.OnExit([this, &flow, filtered] {
      Dm->FlowDs.SetEnabled(true);
      flow.Close();
      flow.SetFiltered(filtered);
      OpenOnPair();
    });
    flow.Close();
    // Without the filter, rows hidden from the user are corrected as well. The index begins with
    // the pair's two fields, which the range below needs.
    flow.SetFiltered(false);
    flow.SetIndexFieldNames("Cono;Tp;FlowNo");
    flow.Open();
    TDm::RangeOnPair(flow);
    // One batch for the pair's rows; what was written before an error stays.
    db::Database& data = *flow.GetDatabase();
    data.StartTransaction();
    guard.OnExit([&data] {
      if (data.InTransaction()) data.Commit();
    });
    int n = 0;
    for (flow.First(); !flow.Eof(); flow.Next()) {
      const std::string code = flow.FieldByName("FlowNo").AsString();
      // The edit changes no field of the index, so a posted row keeps its place and the walk
      // neither skips nor repeats one.
      try {
        const std::string email = HalfWidthAt(flow.FieldByName("Email").AsString());
        flow.Edit();
        flow.FieldByName("Email").SetAsString(email);
        flow.Post();
      } catch (const std::exception& e) {
        // A failure between Edit and Post leaves the row in edit state; it is cancelled before the
        // loop is left, so the half-made change isn't posted later.
        if (flow.State() != db::DataSetState::Browse) flow.Cancel();
        failure = "更正失敗 " + code + " " + flow.FieldByName("FlowName").AsString() + " " + e.what();
        break;
      }
      guard.Progress(std::to_string(++n) + " " + code);
    }
  }
  ui::Dialogs().Message(failure.empty() ? "Email 格式 檢查更正完畢" : failure);
}

}  // namespace roster
