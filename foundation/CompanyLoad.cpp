/*
 * Opens a company's row and spreads its texts to the program-wide values. The row is found or
 * replaced by the first one, the company number and tp go to the settings file, then nine texts
 * are read and blank ones are filled from [Init] and posted back. Only after that are the shared
 * texts set, with the receipt fallbacks and the user's signature applied last.
 */
#include "foundation/CompanyLoad.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "platform/ui/Dialogs.h"

std::string ReceiptTitle;
std::string ReceiptFoot;
std::string SrcEmail;
std::string TrgEmail;
std::string ThisIoAcno;
std::string SumIoAcno;
std::string EngingIoAcno;
bool RepFootWithUserOn = false;
std::string CoRepFoot;
std::string CoReceiptFoot;

namespace {

// The user's name after the first of each signature word of a footer.
void SignFooter(std::string& foot) {
  // The word stays and the name follows it: "製表:" becomes "製表 ", LoginUserName, ":". The spaced
  // spellings are separate strings, so each needs its own pass.
  for (const char* word : {"製表", "製單", "製 表", "製 單"})
    ReplaceFirst(foot, word, std::string(word) + " " + LoginUserName);
}

std::string FieldText(TsTable& co, const char* name) {
  db::Field* f = co.FindField(name);
  return f ? f->AsString() : std::string();
}

}  // namespace

bool LoadCompanyRow(TsTable& co, const std::array<db::Table*, 3>& details, std::string& coNo,
                    const std::string& tp, TMyRegistry& ini, TCompanyTexts& texts) {
  co.Close();
  co.SetIndexFieldNames("Cono");
  co.Open();
  co.isMaster = true;
  co.Details.fill(nullptr);
  for (size_t i = 0; i < details.size(); ++i) co.Details[i] = details[i];

  // The search uses the Cono index chosen above, so that index must be set first.
  if (!co.FindKey({db::Value(coNo)})) {
    ui::Dialogs().Message("找不到公司編號 : [" + coNo + "]，改為尋找第一家公司。");
    co.Close();
    co.Open();
    if (co.IsEmpty()) {
      ui::Dialogs().Message(
          "請先到[維護][公司]頁，建立公司資料。\r再到[維護][設定]頁，填入[公司編號]及[帳別]。\r然後按[確定]。");
      // Leaves before the settings file and the program-wide values are written.
      return false;
    }
    co.First();
    coNo = Trim(FieldText(co, "CoNo"));
  }

  // The store is handed back open or closed as it was found; in between it must be open for the
  // [Init] reads below.
  const bool iniWasOpen = ini.IsOpen();
  if (!iniWasOpen) ini.Open();
  ini.WriteString("Co", "AcCoNo", coNo);
  ini.WriteString("Co", "AcTp", tp);
  ini.Close();  // on disk now
  ini.Open();

  ThisIoAcno = FieldText(co, "ThisIoAcno");
  SumIoAcno = FieldText(co, "SumIoAcno");
  EngingIoAcno = FieldText(co, "EngingIoAcno");
  RepFootWithUserOn = FieldText(co, "RepFootWithUserId") == "Y";

  texts = {};
  texts.CoNo = coNo;
  struct Text {
    const char* field;
    const char* initKey;
    std::string* value;
  };
  // Row field, [Init] key, target. The first two can differ, as with Co and CoName.
  const Text nine[] = {{"Co", "CoName", &texts.Co},
                       {"FullName", "CoFullName", &texts.FullName},
                       {"LockAcYmd", "LockAcYmd", &texts.LockAcYmd},
                       {"RepTitle", "RepTitle", &texts.RepTitle},
                       {"RepFoot", "RepFoot", &texts.RepFoot},
                       {"ReceiptTitle", "ReceiptTitle", &texts.ReceiptTitle},
                       {"ReceiptFoot", "ReceiptFoot", &texts.ReceiptFoot},
                       {"SrcEmail", "SrcEmail", &texts.SrcEmail},
                       {"TrgEmail", "TrgEmail", &texts.TrgEmail}};
  bool anyBlank = false;
  for (const Text& t : nine) {
    *t.value = FieldText(co, t.field);
    // An empty text or a single blank counts as blank; two blanks compare higher and are kept as
    // text.
    anyBlank = anyBlank || CompanyTextBlank(*t.value);
  }
  if (anyBlank) {
    // The rules stay off only while the company row takes its fallbacks.
    struct RulesBack {
      bool saved = RulesOn;
      ~RulesBack() { RulesOn = saved; }
    } rulesBack;
    RulesOn = false;
    co.Edit();
    try {
      for (const Text& t : nine) {
        if (!CompanyTextBlank(*t.value)) continue;
        *t.value = ini.ReadString("Init", t.initKey, "");
        // Without such a column the fallback still reaches texts, but is not stored in the row.
        if (db::Field* f = co.FindField(t.field)) f->SetAsString(*t.value);
      }
      co.Post();
    } catch (...) {
      // A failed Post can leave the row in edit state, so the edit is dropped before the error
      // goes on.
      if (co.State() != db::DataSetState::Browse) co.Cancel();
      throw;
    }
  }

  if (!iniWasOpen) ini.Close();

  CoName = texts.Co;
  CoFullName = texts.FullName;
  RepTitle = texts.RepTitle;
  RepFoot = texts.RepFoot;
  // This second fallback changes only the global: texts.ReceiptTitle and the row stay blank when
  // [Init] has nothing either.
  ReceiptTitle = CompanyTextBlank(texts.ReceiptTitle) ? texts.RepTitle : texts.ReceiptTitle;
  ReceiptFoot = CompanyTextBlank(texts.ReceiptFoot) ? texts.RepFoot : texts.ReceiptFoot;
  SrcEmail = texts.SrcEmail;
  TrgEmail = texts.TrgEmail;
  // Signing comes after the row was posted and works on the globals, so the user's name never
  // enters the table or texts. ReceiptFoot took the unsigned RepFoot, so it is not signed twice.
  if (RepFootWithUserOn) {
    SignFooter(RepFoot);
    SignFooter(ReceiptFoot);
  }
  CoRepFoot = RepFoot;
  CoReceiptFoot = ReceiptFoot;
  return true;
}
