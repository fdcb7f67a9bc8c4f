// The ledger's fiscal year: which months open and close a year, and the first and last day
// of the year that holds a date. No widgets: the ledger window passes the state of its three
// year options, and the closing, the trial balance and the statements ask through it.
//
// Dates are texts of the date style: the year right-aligned in the first four characters,
// then month and day, with YmdSep between the parts when the style has one.
#pragma once

#include <string>

// First and last month of a custom fiscal year ("%2.2d"); the settings page sets them when
// the settings are loaded and when it is left.
extern std::string CustomYearStartMon;
extern std::string CustomYearEndMon;

// The three fiscal-year options of the settings page as they stand.
struct TFiscalYearChoice {
  bool calendar = false;            // 曆年制: January to December
  bool augustToJuly = false;        // 8.1~7.31
  bool custom = false;              // 自訂年度起始月份
  std::string customBeginText;      // the start-month edit's text (Get_AcYear_FirstLastDay)
  std::string customStartMon;       // CustomYearStartMon (the month tests)
  std::string customEndMon;         // CustomYearEndMon
};

// The custom start month typed as text: 1 to 12, or 0 for anything else (blanks trimmed).
int CustomStartMonth(const std::string& text);
// "%2.2d" of the month before start (1 to 12); "12" for 1.
std::string MonthBefore(int start);

// month ("01" … "12") opens / closes a fiscal year under any ticked option.
bool IsAcYearFirstMonth(const TFiscalYearChoice& choice, const std::string& month);
bool IsAcYearLastMonth(const TFiscalYearChoice& choice, const std::string& month);

// The first and last day of the fiscal year that holds ymd (a date or a year-month, compact
// or separated), in the current date style; the first ticked option decides. A blank ymd
// or no ticked option gives two empty days and true. A text of five characters or fewer
// shows "error : Get_AcYear_FirstLastDay( _Ymd=[…] too short)" and gives false. February
// always ends on the 29th, as the year's last day is written from a fixed list.
bool Get_AcYear_FirstLastDay(const TFiscalYearChoice& choice, const std::string& ymd, std::string& firstDay,
                             std::string& lastDay);
