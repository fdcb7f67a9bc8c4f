// The SMTP settings of the mails the work windows send, from the settings file's [Init]:
// SmtpHost (blank: the host after the sender's at sign), SmtpPort (25) and SmtpTimeout
// (seconds, 60). The user name is the sender's part before the at sign. No password is kept.
#pragma once

#include <string>

#include "platform/mail/Mail.h"

mail::SmtpSettings SmtpSettingsFor(const std::string& sender);
