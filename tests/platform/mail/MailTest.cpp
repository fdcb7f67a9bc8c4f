// The SMTP layer against a real server on 127.0.0.1 (aiosmtpd): what arrives is read back
// byte for byte and decoded as a mail reader would.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "platform/codec/Big5.h"
#include "platform/mail/Mail.h"
#include "tests/fixtures/SmtpSink.h"

namespace {

// An encoded word of ours back to UTF-8.
std::string DecodeWord(const std::string& word) {
  for (const char* charset : {"=?big5?B?", "=?utf-8?B?"}) {
    const std::string head = charset;
    if (word.rfind(head, 0) == 0 && word.size() > head.size() + 2) {
      const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(word.substr(head.size(), word.size() - head.size() - 2)));
      return head == "=?big5?B?" ? codec::Big5ToUtf8(raw.toStdString()) : raw.toStdString();
    }
  }
  return word;
}
// The name="…" of a part's Content-Type.
std::string PartName(const MimeParts::Part& p) {
  const std::string ct = MimeParts::Header(p.headers, "Content-Type");
  const size_t at = ct.find("name=\"");
  return at == std::string::npos ? "" : DecodeWord(ct.substr(at + 6, ct.rfind('"') - at - 6));
}

mail::Message Note(std::vector<std::string> attachments = {}) {
  return {"boss@127.0.0.1", "clerk@example.org", "青松 票據明細", {"青松 票據明細", " ", " 請檢查附加檔"},
          std::move(attachments)};
}

mail::SmtpSettings To(int port) { return {"127.0.0.1", port, 10, "boss"}; }

}  // namespace

TEST(Mail, AddressSplitsAtTheFirstAtSign) {
  struct Case {
    std::string address;
    bool ok;
    std::string user, host;
  } cases[] = {{"boss@mail.example.org", true, "boss", "mail.example.org"},
               {"a@b@c", true, "a", "b@c"},
               {"no-at-sign", false, "", ""},
               {"x@" + std::string(120, 'h'), true, "x", std::string(100, 'h')}};
  for (const Case& c : cases) {
    std::string user, host;
    EXPECT_EQ(mail::SplitAddress(c.address, user, host), c.ok) << c.address;
    EXPECT_EQ(user, c.user) << c.address;
    EXPECT_EQ(host, c.host) << c.address;
  }
}

TEST(Mail, HeaderWordsAreBig5WhenBig5HoldsThem) {
  EXPECT_EQ(mail::EncodeHeaderWord("report_01.csv"), "report_01.csv");
  const std::string chinese = mail::EncodeHeaderWord("青松_票據_1130605_01.csv");
  EXPECT_EQ(chinese.rfind("=?big5?B?", 0), 0u) << chinese;
  EXPECT_EQ(DecodeWord(chinese), "青松_票據_1130605_01.csv");
  // 𠀋 has no Big5 code: the word falls back to UTF-8, nothing is lost.
  const std::string rare = mail::EncodeHeaderWord("王𠀋");
  EXPECT_EQ(rare.rfind("=?utf-8?B?", 0), 0u) << rare;
  EXPECT_EQ(DecodeWord(rare), "王𠀋");
}

TEST(Mail, BodyWithoutAttachmentsArrivesInBig5) {
  SmtpSink sink;
  ASSERT_TRUE(sink.Running());
  const mail::SendResult r = mail::Send(To(sink.Port()), Note());
  EXPECT_TRUE(r.connected);
  ASSERT_TRUE(r.sent) << r.error;
  const auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mailFrom, "boss@127.0.0.1");
  EXPECT_EQ(got[0].rcptTo, "clerk@example.org");
  const MimeParts mime(got[0].data);
  EXPECT_EQ(DecodeWord(MimeParts::Header(mime.headers, "Subject")), "青松 票據明細");
  ASSERT_EQ(mime.parts.size(), 1u);
  EXPECT_EQ(MimeParts::Header(mime.parts[0].headers, "Content-Type"), "text/plain; charset=\"big5\"");
  EXPECT_EQ(MimeParts::Header(mime.parts[0].headers, "Content-Transfer-Encoding"), "8bit");
  EXPECT_EQ(codec::Big5ToUtf8(mime.parts[0].body), "青松 票據明細\r\n \r\n 請檢查附加檔");
}

TEST(Mail, AttachmentsArriveWithTheirNamesAndContents) {
  QTemporaryDir dir;
  const std::string a = dir.path().toStdString() + "/青松_票據_01.csv", b = dir.path().toStdString() + "/list.bin";
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i % 256);
  for (const auto& [path, bytes] : {std::pair{a, codec::Utf8ToBig5("\"收\",\"100\",\r\n.\r\n")}, {b, binary}}) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  SmtpSink sink;
  // The list items carry a line break and trailing blanks; they are dropped.
  const mail::SendResult r = mail::Send(To(sink.Port()), Note({a + "\r\n", b + "  "}));
  ASSERT_TRUE(r.sent) << r.error;
  const auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  const MimeParts mime(got[0].data);
  ASSERT_EQ(mime.parts.size(), 3u);
  EXPECT_EQ(codec::Big5ToUtf8(mime.parts[0].body), "青松 票據明細\r\n \r\n 請檢查附加檔");
  EXPECT_EQ(PartName(mime.parts[1]), "青松_票據_01.csv");
  EXPECT_EQ(PartName(mime.parts[2]), "list.bin");
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(mime.parts[1].body)).toStdString(),
            codec::Utf8ToBig5("\"收\",\"100\",\r\n.\r\n"));
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(mime.parts[2].body)).toStdString(), binary);
}

TEST(Mail, FailuresSendNothing) {
  // Nothing listens on the port.
  const mail::SendResult none = mail::Send(To(LocalHttpServer::FreePort()), Note());
  EXPECT_FALSE(none.connected);
  EXPECT_FALSE(none.sent);
  EXPECT_FALSE(none.error.empty());
  // A listed file that is gone: refused before connecting.
  SmtpSink sink;
  const mail::SendResult gone = mail::Send(To(sink.Port()), Note({"/nonexistent/a.csv"}));
  EXPECT_FALSE(gone.sent);
  EXPECT_EQ(gone.error, "無法讀取附加檔 /nonexistent/a.csv");
  EXPECT_TRUE(sink.Messages().empty());
}

TEST(Mail, StartTlsWhenTheServerOffersIt) {
  // The server offers STARTTLS with a certificate nobody vouches for: the client goes for TLS,
  // refuses the certificate, and nothing is sent in the clear.
  SmtpSink sink(true);
  ASSERT_TRUE(sink.Running());
  const mail::SendResult r = mail::Send(To(sink.Port()), Note());
  EXPECT_TRUE(r.connected);
  EXPECT_FALSE(r.sent);
  EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
  EXPECT_TRUE(sink.Messages().empty());
}
