// One outgoing e-mail over SMTP on libcurl: a Big5 text body (charset big5, 8-bit) and files
// attached as MIME parts, the subject and the attachment names encoded for mail headers.
// STARTTLS is used when the server offers it. No password is kept or sent: the user name
// goes to the server only when it asks for authentication.
#pragma once

#include <string>
#include <vector>

namespace mail {

struct SmtpSettings {
  std::string host;
  int port = 25;
  long timeoutSeconds = 60;  // connecting and the whole exchange, each
  std::string user;
};

struct Message {
  std::string from, to;             // plain addresses
  std::string subject;              // UTF-8
  std::vector<std::string> body;    // UTF-8 lines, sent in Big5 with CR LF
  std::vector<std::string> attachments;  // file paths; each part is named after the file
};

struct SendResult {
  bool connected = false;  // the server answered
  bool sent = false;       // it took the message
  std::string error;       // why not, when not sent
};

// An address split at its first "@": user before it, host after it (at most 100 bytes).
// False when there is no "@".
bool SplitAddress(const std::string& address, std::string& user, std::string& host);

// The message as it goes over the wire (headers, body, parts), lines ending in CR LF.
// False with error set when an attachment cannot be read.
bool BuildMessage(const Message& message, std::string& out, std::string& error);

// A header value: kept as it is when plain ASCII, else an encoded word in Big5 (UTF-8 when
// Big5 cannot hold a character).
std::string EncodeHeaderWord(const std::string& utf8);

// Connects, sends to message.to, disconnects. Blocks for at most about twice the time-out.
SendResult Send(const SmtpSettings& settings, const Message& message);

}  // namespace mail
