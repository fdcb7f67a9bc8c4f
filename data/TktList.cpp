/*
 * Serves the ticket list from search to mail. The criteria edits are checked and read into a plain
 * record, which becomes an array of filter texts, one per fixed slot, where an empty text means no
 * condition. The filtered and ordered table can then be written row by row to a numbered
 * spreadsheet file, and files can be mailed. Export and mailing report progress through a caption
 * callback, show their outcome in a dialog and return whether they succeeded.
 */
#include "data/TktList.h"

#include <QApplication>
#include <QDir>

#include <algorithm>

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ExportSheet.h"
#include "foundation/MailSettings.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/mail/Mail.h"
#include "platform/ui/Dialogs.h"

namespace {

// An empty text and a single space count as not filled.
bool Filled(const std::string& s) { return s > " "; }

// "field op 'value'" with the value quoted, so that typed text stays a value.
std::string Cond(const std::string& field, const char* op, const std::string& value) {
  return field + " " + op + " " + QuoteFilterValue(value);
}
std::string Joined(const std::vector<std::string>& conds) {
  std::string out;
  // The separator goes in just from the second condition on, so an empty list gives an empty text
  // and one condition stands alone.
  for (const auto& c : conds) out += (out.empty() ? "" : " and ") + c;
  return out;
}
// Either end may be missing and both are inclusive: with just a from value of A1 the result is
// field >= 'A1', and with neither it is empty.
std::string RangePart(const std::string& field, const std::string& from, const std::string& to) {
  std::vector<std::string> c;
  if (Filled(from)) c.push_back(Cond(field, ">=", from));
  if (Filled(to)) c.push_back(Cond(field, "<=", to));
  return Joined(c);
}
// A state choice (0 done, 1 not done, 2 both) with its date range on field: done is a date
// in the range (without a from date: any date), not done is no date.
std::string StatePart(const std::string& field, int choice, const std::string& from, const std::string& to) {
  // Without a from date the test is "not empty". It is needed when just a to date is given,
  // because an empty date sorts below any date and would pass the <= test as done.
  std::vector<std::string> done{Filled(from) ? Cond(field, ">=", from) : Cond(field, "<>", "")};
  if (Filled(to)) done.push_back(Cond(field, "<=", to));
  const std::string blank = Cond(field, "=", "");
  switch (choice) {
    case 0: return Joined(done);
    case 1: return blank;
    // With no dates given, done and not done together cover every row, so no condition is needed.
    // With a range, undated rows are let in beside those within it.
    case 2: return Filled(from) || Filled(to) ? "(" + Joined(done) + ") or " + blank : std::string();
    // Any other index sets no condition.
    default: return std::string();
  }
}

}  // namespace

// Stops at the first date that CheckDate refuses; edits before it have already been rewritten.
bool TTktCriteriaControls::CheckDates() const {
  for (TsEdit* e : {dueFrom, dueTo, issueFrom, issueTo, cashedFrom, cashedTo, voidFrom, voidTo}) {
    std::string date = e->text().toStdString();
    if (!CheckDate(date, true)) return false;
    // The text goes back into the edit as CheckDate left it, so run this before Read, which takes
    // the edits as they stand.
    e->setText(QString::fromStdString(date));
  }
  return true;
}

TTktCriteria TTktCriteriaControls::Read(bool payeePrefix) const {
  auto t = [](const TsEdit* e) { return e->text().toStdString(); };
  TTktCriteria c;
  c.direction = direction->ItemIndex();
  c.cashed = cashed->ItemIndex();
  c.voided = voided->ItemIndex();
  c.dueFrom = t(dueFrom), c.dueTo = t(dueTo), c.issueFrom = t(issueFrom), c.issueTo = t(issueTo);
  c.cashedFrom = t(cashedFrom), c.cashedTo = t(cashedTo), c.voidFrom = t(voidFrom), c.voidTo = t(voidTo);
  c.payBankAcc = t(payBankAcc), c.tick = t(tick), c.noFrom = t(noFrom), c.noTo = t(noTo), c.flowNo = t(flowNo);
  c.payee = t(payee), c.acNo = t(acNo), c.firmNo = t(firmNo);
  c.payeePrefix = payeePrefix;
  return c;
}

// Slot numbers are fixed per criterion and the highest used is 11, so kFilterParts must be at
// least 12. Slots whose criterion is unset stay empty.
std::array<std::string, TsTable::kFilterParts> TktFilterParts(const TTktCriteria& c) {
  std::array<std::string, TsTable::kFilterParts> parts{};
  // Any direction index other than 0 and 1 leaves slot 0 empty, which keeps both kinds.
  if (c.direction == 0) parts[0] = Cond(FldIoTp, "=", "收");
  if (c.direction == 1) parts[0] = Cond(FldIoTp, "=", "付");
  parts[1] = RangePart(FldDueDate, c.dueFrom, c.dueTo);
  parts[2] = StatePart(FldCashedDate, c.cashed, c.cashedFrom, c.cashedTo);
  parts[3] = StatePart(FldVoidDate, c.voided, c.voidFrom, c.voidTo);
  parts[4] = RangePart(FldIssueDate, c.issueFrom, c.issueTo);
  // The table holds pointers to the field names and to the strings in c, so nothing is copied, and
  // it is used up before c can go away.
  const std::pair<int, std::pair<const std::string*, const std::string*>> singles[] = {
      {5, {&FldPayBankAccNo, &c.payBankAcc}}, {6, {&FldTick, &c.tick}},     {8, {&FldFlowNo, &c.flowNo}},
      {10, {&FldLedgerAcNo, &c.acNo}},         {11, {&FldFirmNo, &c.firmNo}}};
  for (const auto& [slot, fv] : singles)
    if (Filled(*fv.second)) parts[slot] = Cond(*fv.first, "=", TrimRight(*fv.second));
  // With payeePrefix set, a star after the trimmed text asks for payees starting with it: "ABC "
  // becomes ABC*. Without it the whole payee must match.
  if (Filled(c.payee)) parts[9] = Cond(FldPayee, "=", TrimRight(c.payee) + (c.payeePrefix ? "*" : ""));
  parts[7] = RangePart(FldTktNo, c.noFrom, c.noTo);
  return parts;
}

// Each entry pairs the key's text with its index fields, which are the same fields behind Cono;Tp,
// so the order runs within company and pair. The list is built on the first call and lives until
// exit, so the reference stays valid.
const std::vector<std::pair<std::string, std::string>>& TktOrderKeys() {
  static const std::vector<std::pair<std::string, std::string>> keys{
      {"票據號碼", "Cono;Tp;票據號碼"},
      {"開票日;票據號碼", "Cono;Tp;開票日;票據號碼"},
      {"到期日;票據號碼", "Cono;Tp;到期日;票據號碼"},
      {"兌現日期;票據號碼", "Cono;Tp;兌現日期;票據號碼"},
      {"廠商編號;票據號碼", "Cono;Tp;廠商編號;票據號碼"},
      {"受款人;票據號碼", "Cono;Tp;受款人;票據號碼"}};
  return keys;
}

bool ExportTktList(TsTable& reg, const std::string& excelItem, const std::function<void(const std::string&)>& caption) {
  if (!reg.Active()) return false;
  TExportSheet sheet(excelItem);
  // The number is the first free one among the files of the kind being written.
  std::string today = TodayYmd;
  // Blanks in the date are dropped for the file name; the title line further down uses TodayYmd
  // unchanged.
  today.erase(std::remove(today.begin(), today.end(), ' '), today.end());
  const std::string base = QDir::currentPath().toStdString() + "/" + CoName + "_票據_" + today;
  const std::string fileName = TExportSheet::NumberedName(base, sheet.Extension());
  caption("產生 Excel : " + fileName);
  if (!sheet.Open(fileName)) return false;
  const bool is2007 = sheet.Version() == "2007";
  // Column widths are set just when there is an Excel object and the version is not 2007.
  if (TExcelFile* x = sheet.Excel(); x && !is2007) {
    const std::pair<const char*, double> widths[] = {{"A", 6},  {"B", 10}, {"C", 10}, {"D", 10}, {"E", 10},
                                                     {"F", 20}, {"G", 20}, {"H", 10}, {"I", 20}};
    for (const auto& [c, w] : widths) x->SetColumnWidth(c, w);
  }
  const std::string second = " : " + CoName + " " + "產生日期 : " + TodayYmd + " ";
  if (is2007)
    sheet.Titles(RepTitle + "   票據資料   ", "單位名稱" + second);
  else
    sheet.Titles(RepTitle + "   票據資料", "寄件者" + second);
  sheet.Headers({"出納別", "開票日", "到期日", "票據號碼", "金額", "摘要", "受款人", "付款行帳號", "我方帳戶名稱"});
  sheet.TrailingComma = true;
  // The controls are switched off for the walk through the table, and both the catch branch and
  // the normal path must switch them on again.
  reg.DisableControls();
  try {
    int n = 0;
    for (reg.First(); !reg.Eof(); reg.Next()) {
      auto s = [&reg](const std::string& f) { return TExportSheet::Value{reg.FieldByName(f).AsString()}; };
      sheet.Row({s(FldIoTp), s(FldIssueDate), s(FldDueDate), s(FldTktNo),
                 TExportSheet::Value{FormatMoney(reg.FieldByName(FldMny).AsFloat(), RoundMnyd)}, s(FldNote), s(FldPayee),
                 s(FldPayBankAccNo), s(FldOurAccName)});
      // The caption counts the rows written so far.
      caption(std::to_string(++n));
    }
    reg.First();
  } catch (const std::exception& e) {
    // On an error the controls come back and the sheet is closed before the message appears; the
    // cursor stays on the row it had reached.
    reg.EnableControls();
    sheet.Close();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  reg.EnableControls();
  // The finished message waits for a successful close; when closing fails the function returns
  // false without a message of its own.
  if (!sheet.Close()) return false;
  ui::Dialogs().Message(fileName + " 完成");
  return true;
}

bool MailTktList(const std::string& sender, const std::string& recipient, const std::vector<std::string>& files,
                 const std::string& pair, const std::function<void(const std::string&)>& caption,
                 const std::function<void(const std::string&)>& log) {
  // The check asks just for an @ in both addresses, and a refusal comes before any settings are
  // read or the cursor changes.
  if (sender.find('@') == std::string::npos || recipient.find('@') == std::string::npos) {
    ui::Dialogs().Message("請檢查 Email 格式");
    return false;
  }
  // The server settings are chosen by the sender's address.
  const mail::SmtpSettings smtp = SmtpSettingsFor(sender);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  caption(pair + "發送 Email 給 " + recipient);
  mail::Message m;
  m.from = sender;
  m.to = recipient;
  m.subject = CoName + " 票據明細";
  m.body = {CoName + " 票據明細", " ", " 請檢查附加檔"};
  m.attachments = files;
  // The connection is closed and the cursor back before anything is shown.
  const mail::SendResult r = mail::Send(smtp, m);
  QApplication::restoreOverrideCursor();
  const std::string outcome = pair + (r.sent ? "Email 傳送完畢 : " : "Email 傳送失敗 : ") + recipient;
  caption(outcome);
  // The log gets a line just for a failed sending that brings an error text; the caption and the
  // dialog show the outcome either way.
  if (!r.sent && !r.error.empty()) log(outcome + "  " + r.error);
  ui::Dialogs().Message(outcome);
  return r.sent;
}
