// Opening a company's books: the company row of Co.DB found (or the first company taken),
// the pair recorded in the settings file, and the company's texts copied into the
// program-wide values the reports, receipts and mails read. Both work windows call this one
// routine from their company switch; each then ranges its own tables on the pair.
//
// A text counts as blank when it compares, byte by byte, at or below one blank. Each blank
// one of the nine texts is filled once, for good, from the [Init] key of the same meaning,
// with the rules switched off; RulesOn is back as it was on every way out.
#pragma once

#include <array>
#include <string>

class TMyRegistry;
class TsTable;
namespace db {
class Table;
}

// ---------------------------------------------------------------------------------------
// Program-wide company values (set by the company load of either work window)
// ---------------------------------------------------------------------------------------

extern std::string RepFoot;           // Co.RepFoot (the user's name after 製表 … when asked); BaseDmUnit defines it
extern std::string ReceiptTitle;      // Co.ReceiptTitle; RepTitle when blank
extern std::string ReceiptFoot;       // Co.ReceiptFoot; RepFoot when blank
extern std::string SrcEmail;          // sender of mailed reports
extern std::string TrgEmail;          // recipient of mailed reports
extern std::string ThisIoAcno;        // account receiving the period's profit or loss at closing
extern std::string SumIoAcno;         // accumulated profit-and-loss account
extern std::string EngingIoAcno;      // Co.EngingIoAcno, kept for the ledger code
extern bool RepFootWithUserOn;        // Co.RepFootWithUserId is "Y"
extern std::string CoRepFoot;         // the finished report footer (cashier reports)
extern std::string CoReceiptFoot;     // the finished receipt footer

// What the load read; CoNo is the company actually opened.
struct TCompanyTexts {
  std::string CoNo, Co, FullName, LockAcYmd, RepTitle, RepFoot, ReceiptTitle, ReceiptFoot, SrcEmail, TrgEmail;
};

// At or below one blank.
inline bool CompanyTextBlank(const std::string& text) { return text <= " "; }

// co: the company table (Co_), made a cascading master of details (CoYear_, Dep_,
// CoBranch_) and left open on the company. coNo: the trimmed number typed; replaced by the
// first company's number when the typed one is missing ("找不到公司編號 : [" … "]，改為尋找第一家公司。").
// With no company at all the message "請先到[維護][公司]頁…" is shown and false returned:
// nothing else is changed. Otherwise [Co] AcCoNo and AcTp are written through ini, the
// company values above, CoName, CoFullName and RepTitle are set, texts holds what was read
// (after the fallbacks) and true is returned.
bool LoadCompanyRow(TsTable& co, const std::array<db::Table*, 3>& details, std::string& coNo,
                    const std::string& tp, TMyRegistry& ini, TCompanyTexts& texts);
