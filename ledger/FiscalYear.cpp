/*
 * Answers two kinds of question about a fiscal year from the options passed in: whether a month
 * opens or closes one, and which days bound the year holding a date. The month tests compare
 * two-digit texts with the start and end months in the choice, while the day bounds are worked out
 * from the typed start text. The two custom month globals are only defined here; no function below
 * reads them.
 */
#include "ledger/FiscalYear.h"

#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

std::string CustomYearStartMon;  // the settings page
std::string CustomYearEndMon;    // likewise

namespace {

// A month's last day as the year-end list writes it: February is always 29.
const char* const kMonthEnd[12] = {"31", "29", "31", "30", "31", "30", "31", "31", "30", "31", "30", "31"};

std::string Day(const std::string& year, int month, const std::string& day) {
  return year + YmdSep + Format("%2.2d", month) + YmdSep + day;
}

}  // namespace

int CustomStartMonth(const std::string& text) {
  const int m = StrToIntDef(text, 0);
  return m >= 1 && m <= 12 ? m : 0;
}

std::string MonthBefore(int start) { return Format("%2.2d", start <= 1 ? 12 : start - 1); }

// The options are tested independently, so with several ticked a match under one is enough, unlike
// the day bounds below, where the first ticked one wins.
bool IsAcYearFirstMonth(const TFiscalYearChoice& c, const std::string& month) {
  return (c.calendar && month == "01") || (c.augustToJuly && month == "08") ||
         (c.custom && month == c.customStartMon);
}

bool IsAcYearLastMonth(const TFiscalYearChoice& c, const std::string& month) {
  return (c.calendar && month == "12") || (c.augustToJuly && month == "07") ||
         (c.custom && month == c.customEndMon);
}

bool Get_AcYear_FirstLastDay(const TFiscalYearChoice& c, const std::string& ymd, std::string& firstDay,
                             std::string& lastDay) {
  if (Trim(ymd).empty()) {
    firstDay.clear();
    lastDay.clear();
    return true;
  }
  // Six characters is the shortest compact year-month, so past this check ymd[4] and the substr
  // calls stay in range.
  if (ymd.size() <= 5) {
    ui::Dialogs().Message(Format("error : Get_AcYear_FirstLastDay( _Ymd=[%s] too short)", ymd));
    return false;
  }
  const std::string year = ymd.substr(0, 4);
  // A separated text carries a non-digit after the year, whatever the current style.
  const size_t monthAt = (ymd[4] >= '0' && ymd[4] <= '9') ? 4 : 5;
  const int month = StrToIntDef(ymd.substr(monthAt, 2), 0);

  if (c.calendar) {
    firstDay = Day(year, 1, "01");
    lastDay = Day(year, 12, "31");
  } else if (c.augustToJuly) {
    // For August to July, 2024-03 falls in the year from 2023-08-01 to 2024-07-31, and 2024-08
    // opens the next.
    if (month < 8) {
      firstDay = Day(AddYears(year, -1), 8, "01");
      lastDay = Day(year, 7, "31");
    } else {
      firstDay = Day(year, 8, "01");
      lastDay = Day(AddYears(year, 1), 7, "31");
    }
  } else if (c.custom) {
    int start = CustomStartMonth(c.customBeginText);
    // A blank or invalid start text counts as January, which makes the custom year a calendar
    // year.
    if (start == 0) start = 1;
    const int end = start == 1 ? 12 : start - 1;
    std::string y1 = year, y2 = year;
    // Other starts span two calendar years: with start 4, 2024-02 gives 2023-04-01 to 2024-03-31,
    // and 2024-04 gives 2024-04-01 to 2025-03-31.
    if (start != 1) {
      if (month < start)
        y1 = AddYears(year, -1);
      else
        y2 = AddYears(year, 1);
    }
    firstDay = Day(y1, start, "01");
    // The list counts from 0, so start 3 gives end 2 and entry 1, "29".
    lastDay = Day(y2, end, kMonthEnd[end - 1]);
  } else {
    firstDay.clear();
    lastDay.clear();
  }
  return true;
}
