/*
 * Builds the SMTP settings for a sender: the host part of the address is the server unless the
 * configuration names one.
 */
#include "foundation/MailSettings.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"

mail::SmtpSettings SmtpSettingsFor(const std::string& sender) {
  mail::SmtpSettings s;
  std::string host;
  mail::SplitAddress(sender, s.user, host);
  s.host = host;
  if (BaseDm) {
    TMyRegistry& ini = BaseDm->Inif;
    const std::string configured = Trim(ini.ReadString("Init", "SmtpHost", ""));
    // A blank SmtpHost keeps the host from the address.
    if (!configured.empty()) s.host = configured;
    s.port = ini.ReadInteger("Init", "SmtpPort", 25);
    s.timeoutSeconds = ini.ReadInteger("Init", "SmtpTimeout", 60);
  }
  return s;
}
