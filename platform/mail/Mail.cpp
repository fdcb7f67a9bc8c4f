/*
 * Composes an e-mail in memory and hands it to libcurl for delivery over SMTP. Send cleans the
 * attachment paths, has BuildMessage write the complete text, and then lets libcurl pull that text
 * through ReadUpload. Because the text is finished before a connection is opened, an unreadable
 * attachment ends the call without contacting the server. The text, the recipient list and the
 * error buffer belong to Send and must outlive the transfer.
 */
#include "platform/mail/Mail.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>
#include <mutex>

#include "platform/codec/Big5.h"

namespace mail {

namespace {

// Control characters other than tab also count as not ASCII, so a subject with a line break gets
// encoded and cannot begin a new header line.
bool Ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || (c < 0x20 && c != '\t')) return false;
  return true;
}

// NextCodePoint moves pos forward, which is what drives the loop; a single character without a
// Big5 code settles the answer.
bool Big5Holds(const std::string& utf8) {
  size_t pos = 0;
  while (pos < utf8.size())
    if (codec::Big5Code(codec::NextCodePoint(utf8, pos)) < 0) return false;
  return true;
}

std::string Base64(const std::string& bytes) {
  // fromRawData wraps the bytes without copying them, which works because they outlive this
  // expression.
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Base64 in lines of 76 characters.
void AppendBase64Lines(std::string& out, const QByteArray& data) {
  const QByteArray b64 = data.toBase64();
  // 76 characters carry 57 bytes: 100 bytes become 136 characters, in lines of 76 and 60. An empty
  // file adds no line.
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out.append(b64.constData() + i, static_cast<size_t>(std::min<qsizetype>(76, b64.size() - i)));
    out += "\r\n";
  }
}

// Control characters removed, trailing blanks dropped.
std::string CleanName(const std::string& s) {
  std::string out;
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and be
  // dropped.
  for (unsigned char c : s)
    if (c >= 0x20) out += static_cast<char>(c);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Read position in a text owned by the caller, kept between the calls of ReadUpload.
struct Upload {
  const std::string* data;
  size_t pos = 0;
};

// Copies as much as fits or remains. Once all is handed over it returns 0, which tells libcurl the
// upload has ended.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, u->data->size() - u->pos);
  std::memcpy(buffer, u->data->data() + u->pos, n);
  u->pos += n;
  return n;
}

// Runs the process-wide libcurl setup once, even when several threads send their first message
// together.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// With "a@b@c" the user is "a" and the host "b@c". Without an "@" both outputs keep their old
// contents.
bool SplitAddress(const std::string& address, std::string& user, std::string& host) {
  const size_t at = address.find('@');
  if (at == std::string::npos) return false;
  user = address.substr(0, at);
  host = address.substr(at + 1, 100);
  return true;
}

std::string EncodeHeaderWord(const std::string& utf8) {
  if (Ascii(utf8)) return utf8;
  // One character outside Big5 moves the whole value to UTF-8; the two are not mixed.
  if (Big5Holds(utf8)) return "=?big5?B?" + Base64(codec::Utf8ToBig5(utf8)) + "?=";
  return "=?utf-8?B?" + Base64(utf8) + "?=";
}

bool BuildMessage(const Message& message, std::string& out, std::string& error) {
  // A fresh random boundary for each message keeps the separator from matching a line of the body.
  const std::string boundary = "=_Quillon_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
  out.clear();
  out += "From: <" + message.from + ">\r\n";
  out += "To: <" + message.to + ">\r\n";
  out += "Subject: " + EncodeHeaderWord(message.subject) + "\r\n";
  out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString() + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=\"big5\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  for (const std::string& line : message.body) out += codec::Utf8ToBig5(line) + "\r\n";
  for (const std::string& path : message.attachments) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
      error = "無法讀取附加檔 " + path;
      // out keeps the parts written so far, so it is usable only when the result is true.
      return false;
    }
    const std::string name = EncodeHeaderWord(QFileInfo(f).fileName().toStdString());
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    AppendBase64Lines(out, f.readAll());
  }
  // The closing "--" marks the end of the last part.
  out += "--" + boundary + "--\r\n";
  return true;
}

SendResult Send(const SmtpSettings& settings, const Message& message) {
  SendResult result;
  Message m = message;
  for (std::string& a : m.attachments) a = CleanName(a);
  std::string text;
  if (!BuildMessage(m, text, result.error)) return result;
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "curl_easy_init failed";
    return result;
  }
  const std::string url = "smtp://" + settings.host + ":" + std::to_string(settings.port);
  const std::string from = "<" + m.from + ">";
  // libcurl copies string options but not lists, so this one may be freed only after the transfer.
  curl_slist* rcpt = curl_slist_append(nullptr, ("<" + m.to + ">").c_str());
  Upload upload{&text};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // TRY goes on unencrypted when the server offers no TLS.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!settings.user.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.timeoutSeconds);
  // Keeps libcurl from using signals for time-outs, which matters in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  const CURLcode rc = curl_easy_perform(curl);
  long connectCode = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &connectCode);
  // A failed transfer counts as connected only if a reply code arrived: a recipient refused with
  // 550 gives connected but not sent. A time-out counts as not connected, even after a reply.
  result.connected = rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_HOST &&
                     rc != CURLE_OPERATION_TIMEDOUT && (rc == CURLE_OK || connectCode != 0);
  result.sent = rc == CURLE_OK;
  // libcurl may leave errbuf empty, so the general text for the code stands in.
  if (!result.sent) result.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace mail
