// The roster e-mail of both windows against a real SMTP server on 127.0.0.1 (aiosmtpd), and
// the cashier's address check.
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/SmtpSink.h"
#include "tests/roster/RosterFixture.h"

namespace {

// Turns one encoded header word back into UTF-8. The text between the nine-character head and the
// closing two characters is base64 of Big5 bytes, so "=?big5?B?QQ==?=" yields substr(9, 4),
// "QQ==", and then "A". A word without that head comes back unchanged, which lets plain ASCII
// names go through the same call.
std::string DecodeWord(const std::string& word) {
  const std::string head = "=?big5?B?";
  if (word.rfind(head, 0) != 0) return word;
  const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(word.substr(head.size(), word.size() - head.size() - 2)));
  return codec::Big5ToUtf8(raw.toStdString());
}

// Takes the text from after the opening quote of name up to the last quote in the header, so the
// name must be the last quoted value there. The 6 is the length of name=" itself. A part without a
// name gives an empty string.
std::string PartName(const MimeParts::Part& p) {
  const std::string ct = MimeParts::Header(p.headers, "Content-Type");
  const size_t at = ct.find("name=\"");
  return at == std::string::npos ? "" : DecodeWord(ct.substr(at + 6, ct.rfind('"') - at - 6));
}

// Sorted, so that a comparison doesn't depend on the order of arrival. Duplicates stay: a second
// mail to the same address must show up as a second element.
std::vector<std::string> Recipients(const SmtpSink& sink) {
  std::vector<std::string> out;
  for (const auto& m : sink.Messages()) out.push_back(m.rcptTo);
  std::sort(out.begin(), out.end());
  return out;
}

// The text for a run without a failure that sent nothing, the count 0 included. kFailed takes the
// place of the count as soon as one recipient fails, even when others got their mail.
const std::string kDone0 = "Email 傳送完畢 共計 :  0  封";
const std::string kFailed = "Email 傳送失敗 , 請檢查 [訊息] 頁";

// Adds to the roster fixture a set of members whose addresses differ in one respect each:
// half-width or full-width at sign, no at sign, short or long. The tests choose among them by
// code, so changing an address here changes the expected results in several tests.
class RosterMailTest : public RosterTest {
 protected:
  // Start() comes first, since the settings and rows are written through what it sets up. The port
  // is the one the test's own sink listens on.
  void Books(int port) {
    Start();
    BaseDm->Inif.WriteInteger("Init", "SmtpPort", port);
    BaseDm->Inif.WriteInteger("Init", "SmtpTimeout", 10);
    Flow("A001", "甲", {{"Email", "a＠b.tw"}});
    Flow("A002", "乙", {{"Email", "abcde"}});
    Flow("A003", "丙", {{"Email", "x@c.tw"}});
    Flow("A004", "丁", {{"Email", "nobody.at.all"}});
    Flow("A005", "戊", {{"Email", "user＠b.tw"}});
    Flow("A006", "己", {{"Email", "abcd@b.tw"}});
    Flow("A007", "庚", {{"Email", "e@f.tw"}});
    // Only A001 and A003 get entries; the ledger's local query is expected to hit exactly these
    // two.
    Entry("A001", " 1090110", 1, "借", 100);
    Entry("A003", " 1090111", 2, "借", 100);
  }
  // Reads the message memo of whichever window is open. The ledger wins when both exist, and with
  // neither open the call would go through a null pointer.
  std::string Memo() { return trans ? trans->MsgMo->toPlainText().toStdString() : io->MsgMo->toPlainText().toStdString(); }
  void ClearMemo() { (trans ? trans->MsgMo : io->MsgMo)->clear(); }
};

TEST_F(RosterMailTest, LedgerRecipientsAndAddressChecks) {
  SmtpSink sink;
  ASSERT_TRUE(sink.Running());
  Books(sink.Port());
  auto& p = ShowLedger();
  SrcEmail = "office@127.0.0.1";  // the recipients' domains differ: the host is the sender's

  struct Case {
    const char* sql;
    std::vector<std::string> received;  // all received so far
    std::string message, memoLine;
  } cases[] = {
      {"select * from Flow where FlowNo = 'A001'", {"a@b.tw"}, "Email 傳送完畢 共計 :  1  封",
       "[1A] 發送 Email 給 a@b.tw"},
      {"select * from Flow where FlowNo = 'A002'", {"a@b.tw"}, kFailed, "收信人 Email 錯誤 : [abcde]"},
      {"select * from Flow where FlowNo = 'A004'", {"a@b.tw"}, kFailed, "收信人 Email 錯誤 : [nobody.at.all]"},
      {"select * from Flow where FlowNo = 'none'", {"a@b.tw"}, kDone0, ""},
      {"select FlowNo, Email from Flow where FlowNo in ('A002', 'A003') order by FlowNo", {"a@b.tw", "x@c.tw"}, kFailed,
       "[1A] 發送 Email 給 x@c.tw"},
  };
  for (const Case& c : cases) {
    ClearMemo();
    p.Flow_QryMo->setPlainText(c.sql);
    // The mail goes to the rows of the last SQL run, so the statement has to run before the e-mail
    // button. A negative result would mean there are no rows to send to.
    ASSERT_GE(p.Flow_RunSqlBnClick(), 0) << c.sql;
    p.EmailBnClick();
    EXPECT_EQ(Messages().back(), c.message) << c.sql;
    EXPECT_EQ(Recipients(sink), c.received) << c.sql;
    if (!c.memoLine.empty()) {
      EXPECT_NE(Memo().find(c.memoLine), std::string::npos) << c.sql << "\n" << Memo();
    }
  }
  for (const auto& m : sink.Messages()) EXPECT_EQ(m.mailFrom, "office@127.0.0.1");

  // Plain mode: nobody; the local query: exactly its hits, not the last SQL run's rows.
  p.Flow_UnQryBnClick();
  // Leaving query mode drops the recipients: the run sends nothing and reports a count of 0 rather
  // than an error.
  EXPECT_EQ(p.EmailBnClick(), 0);
  EXPECT_EQ(Messages().back(), kDone0);
  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo = 'A007'");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 1);
  p.PrnFlowPrnEd->setText("");
  ASSERT_EQ(p.Flow_QryBnClick(), 2);  // the codes with entries: A001, A003
  EXPECT_EQ(p.EmailBnClick(), 2);
  EXPECT_EQ(Recipients(sink), (std::vector<std::string>{"a@b.tw", "a@b.tw", "x@c.tw", "x@c.tw"}));

  // A sender without an at sign: nothing sent.
  SrcEmail = "office";
  // -1 means the sender was refused before any recipient was tried, unlike 0, which is a run with
  // nobody to send to. The sink still holds four messages.
  EXPECT_EQ(p.EmailBnClick(), -1);
  EXPECT_EQ(Messages().back(), "請檢查發信人 Email 格式 : [office]");
  EXPECT_EQ(sink.Messages().size(), 4u);
  EXPECT_EQ(Memo().find("PASS"), std::string::npos);
  // Searched without its first letter, so that the word matches with a capital or a small one.
  EXPECT_EQ(Memo().find("assword"), std::string::npos);
  EXPECT_EQ(LogLines("PASS"), 0);
  EXPECT_EQ(LogLines("assword"), 0);
}

TEST_F(RosterMailTest, MessageSubjectBodyAndAttachments) {
  SmtpSink sink;
  Books(sink.Port());
  auto& p = ShowLedger();
  // The host from the setting, whatever the sender's domain.
  BaseDm->Inif.WriteString("Init", "SmtpHost", "127.0.0.1");
  // The sender's domain is not the sink's address, so the mail can only arrive if the host comes
  // from the setting.
  SrcEmail = "office@q.tw";
  OrgName = "青松";
  p.EmailMo->setPlainText(QString::fromUtf8("各位弟兄姊妹平安\n請看附件"));
  QTemporaryDir dir;
  // The Chinese file name forces an encoded word in the attachment's header, and the Big5 content
  // with its CRLF shows whether the bytes travel unchanged.
  const std::string file = dir.path().toStdString() + "/奉獻_01.csv";
  const std::string bytes = codec::Utf8ToBig5("\"甲\",\"100\"\r\n");
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  (*dlg).PickOpen(file).PickOpen(file + ".gone");
  QTest::mouseClick(p.SakMail_AttachBn, Qt::LeftButton);
  QTest::mouseClick(p.SakMail_AttachBn, Qt::LeftButton);
  ASSERT_EQ(p.SakMail_AttachList->count(), 2);
  // Each item holds the path with a line end behind it. The sending code has to cope with that, as
  // the attachment check further down shows.
  EXPECT_EQ(p.SakMail_AttachList->item(0)->text().toStdString(), file + "\r\n");
  EXPECT_EQ(trans->Ac_SakMail_AttachList->count(), 0) << "the notes page keeps its own list";
  // Row 1 is the file that doesn't exist. It is taken off before sending, so the run has one
  // readable attachment.
  p.SakMail_AttachList->setCurrentRow(1);
  QTest::mouseClick(p.SakMail_ListDelBn, Qt::LeftButton);
  ASSERT_EQ(p.SakMail_AttachList->count(), 1);

  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo = 'A003'");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 1);
  ASSERT_EQ(p.EmailBnClick(), 1);
  const auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mailFrom, "office@q.tw");
  const MimeParts mime(got[0].data);
  EXPECT_EQ(DecodeWord(MimeParts::Header(mime.headers, "Subject")), "青松 ");
  // The text comes first and the attachment second. The memo's single line feed arrives as CRLF,
  // and the attachment carries the bare file name without its folder.
  ASSERT_EQ(mime.parts.size(), 2u);
  EXPECT_EQ(codec::Big5ToUtf8(mime.parts[0].body), "各位弟兄姊妹平安\r\n請看附件");
  EXPECT_EQ(PartName(mime.parts[1]), "奉獻_01.csv");
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(mime.parts[1].body)).toStdString(), bytes);
  EXPECT_EQ(p.SakMail_AttachList->count(), 1) << "the list stays for the next run";
}

TEST_F(RosterMailTest, ServerGoneMidRun) {
  // The server takes two messages and is gone for the third.
  SmtpSink sink(false, 2);
  Books(sink.Port());
  auto& p = ShowLedger();
  SrcEmail = "office@127.0.0.1";
  // The order by fixes who is hit: A001 and A003 are served, A006 meets the dead server and is
  // named in the memo, and A007 must not be tried at all.
  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo in ('A001', 'A003', 'A006', 'A007') order by FlowNo");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 4);
  EXPECT_EQ(p.EmailBnClick(), 2);
  EXPECT_EQ(Messages().back(), kFailed);
  EXPECT_EQ(Recipients(sink), (std::vector<std::string>{"a@b.tw", "x@c.tw"}));
  EXPECT_NE(Memo().find("Email 傳送失敗 : abcd@b.tw"), std::string::npos) << Memo();
  EXPECT_EQ(Memo().find("e@f.tw"), std::string::npos) << "the run stopped";
}

TEST_F(RosterMailTest, CashierMemoStatementAndAddressCheck) {
  SmtpSink sink;
  Books(sink.Port());
  // The same code A001 in another pair, with a full-width at sign. The address check at the end
  // must leave it as it is.
  Flow("A001", "他組", {{"Email", "p＠q.tw"}}, "2", "A");
  auto& c = ShowCashier();
  io->Tkt_SrcEmailEd->setText("office@127.0.0.1");
  // The cashier is stricter than the ledger: a full-width at sign that the ledger sends to in
  // half-width form is refused here, as A005 shows, and a very short address is skipped without
  // counting as a failure. A sent of -1 marks the statement that is no select.
  struct Case {
    const char* sql;
    int sent;
    std::string message, memoLine;
  } cases[] = {
      {"select * from Flow where CoNo = '1' and FlowNo = 'A006'", 1, "Email 傳送完畢 共計 :  1  封", ""},
      {"select * from Flow where CoNo = '1' and FlowNo = 'A001'", 0, kDone0, ""},  // 7 characters or fewer
      {"select * from Flow where CoNo = '1' and FlowNo = 'A005'", 0, kFailed, "請檢查收信人 Email 格式 : [user＠b.tw]"},
      {"update Flow set Email = ''", -1, kDone0, ""},
  };
  for (const Case& k : cases) {
    io->MsgMo->clear();
    c.Flow_QryMo->setPlainText(k.sql);
    // The update case expects a return of 0, hence the max. That it changed nothing shows later,
    // when the addresses are read back and are not blank.
    EXPECT_EQ(c.EmailBnClick(), std::max(k.sent, 0)) << k.sql;
    EXPECT_EQ(Messages().back(), k.message) << k.sql;
    if (!k.memoLine.empty()) {
      EXPECT_NE(Memo().find(k.memoLine), std::string::npos) << k.sql << "\n" << Memo();
    }
    EXPECT_FALSE(dm->DmQ8_.Active());
  }
  EXPECT_EQ(Recipients(sink), (std::vector<std::string>{"abcd@b.tw"}));

  // The query page's attachment buttons serve the notes page's list.
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/list.txt";
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
  }
  (*dlg).PickOpen(file).PickOpen(file);
  // The search starts at the query page, so that this page's own button is clicked. The same file
  // picked twice gives two items, since the list doesn't drop duplicates.
  QTest::mouseClick(io->findChild<QWidget*>("FlowPgc2_QryTs")->findChild<QPushButton*>("SakMail_AttachBn"), Qt::LeftButton);
  QTest::mouseClick(io->findChild<QWidget*>("FlowPgc2_QryTs")->findChild<QPushButton*>("SakMail_AttachBn"), Qt::LeftButton);
  ASSERT_EQ(io->SakMail_AttachList->count(), 2);
  io->SakMail_AttachList->setCurrentRow(0);
  QTest::mouseClick(io->findChild<QWidget*>("FlowPgc2_QryTs")->findChild<QPushButton*>("SakMail_ListDelBn"), Qt::LeftButton);
  ASSERT_EQ(io->SakMail_AttachList->count(), 1);
  c.Flow_QryMo->setPlainText("select * from Flow where CoNo = '1' and FlowNo = 'A006'");
  ASSERT_EQ(c.EmailBnClick(), 1);
  const MimeParts mime(sink.Messages().back().data);
  ASSERT_EQ(mime.parts.size(), 2u);
  EXPECT_EQ(PartName(mime.parts[1]), "list.txt");
  io->Tkt_SrcEmailEd->setText("office.example");
  EXPECT_EQ(c.EmailBnClick(), -1);
  EXPECT_EQ(Messages().back(), "請檢查發信人 Email 格式 : [office.example]");

  // 檢查email格式: every full-width at sign of the pair, and no other pair.
  EXPECT_EQ(roster::TFlowPage::HalfWidthAt("u＠v＠w.tw"), "u@v@w.tw");
  QTest::mouseClick(c.FLow_ChkMailBn, Qt::LeftButton);
  EXPECT_EQ(Messages().back(), "Email 格式 檢查更正完畢");
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  // Keyed by pair number and code together, because A001 exists in pairs 1 and 2 and one would
  // overwrite the other under the code alone.
  std::map<std::string, std::string> mails;
  for (t.First(); !t.Eof(); t.Next())
    mails[t.FieldByName("CoNo").AsString() + t.FieldByName("FlowNo").AsString()] = t.FieldByName("Email").AsString();
  EXPECT_EQ(mails["1A001"], "a@b.tw");
  EXPECT_EQ(mails["1A005"], "user@b.tw");
  EXPECT_EQ(mails["1A003"], "x@c.tw");
  EXPECT_EQ(mails["2A001"], "p＠q.tw");
  // After the check the rules must be on, the grid connected and the table open, or later edits in
  // the window would bypass the rules or show nothing.
  EXPECT_TRUE(RulesOn);
  EXPECT_EQ(c.FlowDg->DataSource(), &dm->FlowDs);
  EXPECT_TRUE(dm->Flow_.Active());
}

}  // namespace
