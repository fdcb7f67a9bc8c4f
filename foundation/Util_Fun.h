// Shared utilities of the whole program: rounding and money formats, amounts in Chinese
// capital numerals, trimming, padding, replacing, tokenising and splitting, fonts as text,
// the one-line input box, starting programs, UTF-16 to UTF-8; dates in the Republic-of-China
// and Gregorian calendars with today's strings; the log file and version compare.
//
// Texts are UTF-8. Wherever a rule counts widths or positions it counts Big5 bytes (ASCII 1,
// any other character 2) through platform/codec, so results match the stored Big5 widths.
// Tokenisers walk whole characters and never split one.
//
// Dates are texts: compact "%4d%2.2d%2.2d" (8) or separated "%4d.%2.2d.%2.2d" (10), years
// right-aligned with blanks, so dates of one style order correctly as plain strings.
// Everything here runs on the user-interface thread; the program-wide values are unguarded.
#pragma once

#include "foundation/Util_Calc.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QSize>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------
// Program-wide values
// ---------------------------------------------------------------------------------------

// Organisation name written at the head of each log line; set by the base data module from
// the settings and by the company switch of the work windows.
extern std::string CoName;
// The rules switch of the data modules: switched on when the utility component is created,
// off by batch jobs while they rewrite rows.
extern bool RulesOn;

// Money decimals (0 to 6); set by the base data module from the settings and by the settings page.
extern int RoundMnyd;
inline constexpr int kMaxMoneyDecimals = 6;
// Money display pattern "%.0n" … "%.6n" and edit mask ",0" … ",0.000000"; set with
// SetMoneyFormat by the base data module and the settings page.
extern std::string MnyFmt;
extern std::string MnyMask;

// Date style: "C" Republic-of-China years (default), "U" Gregorian; set by the base data module.
extern std::string YmdType;
// Style letter and separator split off YmdType by TUtil_Fun::StartUp.
extern std::string YmdStyle;
extern std::string YmdSep;
// Today's strings, recomputed by RefreshToday and SetToday.
extern std::string TodayYmd;      // compact (8), or separated (10) after SetToday with "."
extern std::string TodayYm;       // compact (6) or separated (7) alongside TodayYmd
extern std::string TodayPlainYm;  // always compact (6)
extern std::string TodaySepYmd;   // separated, right-aligned to 10
extern std::string TodaySepYm;    // separated year-month, right-aligned to 7
extern std::string NowHms;        // "%2.2d:%2.2d:%2.2d"
extern std::string NowTime;       // copy of NowHms taken with TodayYmd; the audit-stamp time
extern int TodayDow;              // 1 = Sunday … 7 = Saturday
// Bounds of the date-range guard; set by the settings page, defaulted by SetToday when blank.
extern std::string DateRangeFrom;
extern std::string DateRangeTo;
// The date-range guard is on; set by the settings page, off when the utility component is created.
extern bool DateRangeOn;
// The last date decoded or formatted by CheckDate, YmdToDate or FormatYmd, and its parts.
extern std::string LastYmd;
extern std::string LastYear;
extern std::string LastMonth;
extern std::string LastDay;

// The conversion error: a text that is not a number, a font text of the wrong form, an
// unknown colour name.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------
// Rounding and numbers
// ---------------------------------------------------------------------------------------

// Nearest whole number, halves away from zero (x ± 0.5 in extended precision, truncated).
double RoundHalfAway(double value);
// value rounded to digits decimals (digits may be negative), halves away from zero:
// RoundHalfAway(value * 10^digits) / 10^digits. 1.005 to 2 decimals gives 1.0.
double RoundDecimals(double value, int digits);
// truncate: the 15-significant-digit text cut at "."; else rounded half away from zero.
// A value that is no 32-bit integer gives 0.
int FloatToInt(bool truncate, double value);
// The text read as a decimal number ("." decimal point, blanks around allowed, no thousands
// separators); anything else gives def.
double SafeStrToFloat(std::string_view text, double def);
// The text read as a whole number (blanks around allowed; hexadecimal after "$" or "0x");
// anything else, a fraction included, gives def.
int StrToIntDef(std::string_view text, int def);

// ---------------------------------------------------------------------------------------
// Money and number formats
// ---------------------------------------------------------------------------------------

// The "%.Nn" format: thousands grouped with ",", "." decimal point, N decimals (0 to 6,
// clamped), halves rounded away from zero on the value's 15-digit decimal form. 1234.5 at 0
// decimals gives "1,235". A value that rounds to zero has no minus sign.
std::string FormatMoney(double value, int decimals);
// The same with a pattern "%.0n" … "%.6n" (MnyFmt); a pattern without a precision means 2,
// a larger precision 6 (a pattern is read from the settings and may hold anything).
std::string FormatMoney(double value, const std::string& pattern);
// The same with the current MnyFmt.
std::string FormatMoney(double value);
// Sets MnyFmt and MnyMask from a number of decimals: 1 to 6 give "%.Nn" and ",0.0…";
// anything else "%.0n" and ",0". RoundMnyd is not touched.
void SetMoneyFormat(int roundMnyd);

// One argument of Format: a whole number, a floating-point number or a text.
class FmtArg {
 public:
  enum class Kind { Int, Float, Text };
  FmtArg(int v) : kind_(Kind::Int), i_(v) {}
  FmtArg(long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(long long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(unsigned v) : kind_(Kind::Int), i_(v) {}
  FmtArg(double v) : kind_(Kind::Float), f_(v) {}
  FmtArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}
  FmtArg(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
  FmtArg(std::string_view v) : kind_(Kind::Text), s_(v) {}
  Kind kind() const { return kind_; }
  long long AsInt() const { return i_; }
  double AsFloat() const { return f_; }
  const std::string& AsText() const { return s_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double f_ = 0;
  std::string s_;
};

// Formats like the system's format texts: %[-][width][.precision]type with the types
// d (precision = least digits, zero-filled), u, x, f, e, g, n (grouped thousands, default 2
// decimals), m (as n), s (precision = most Big5 bytes) and %%. Widths count Big5 bytes,
// right-aligned with blanks ("-" aligns left). Numbers round halves away from zero; %d and %u
// of a floating value beyond the 64-bit range write its rounded whole digits ("INF", "NAN"
// as %f does). A text given for a number type, a missing argument, an unknown type, or a
// width or precision above kMaxFormatWidth raises EConvertError.
inline constexpr int kMaxFormatWidth = 1000;
std::string FormatV(std::string_view fmt, const std::vector<FmtArg>& args);
template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatV(fmt, std::vector<FmtArg>{FmtArg(args)...});
}

// ---------------------------------------------------------------------------------------
// Money in words
// ---------------------------------------------------------------------------------------

// The amount rounded to whole units in capital numerals with 拾 佰 仟 萬 億 and 零, ending
// "元整"; one 零 stands for each run of zeros between two non-zero digits, across the 萬 and
// 億 groups (100,005,000 gives 壹億零伍仟元整). 0 gives "元整". Amounts up to
// 999,999,999,999 are written in words (9999億); a negative amount gets "負" in front; a
// larger one is written as its plain digits followed by "元整".
std::string AmountInChineseWords(double value);
void AmountInChineseWords(double value, std::string& text);

// ---------------------------------------------------------------------------------------
// Trimming, padding and replacing
// ---------------------------------------------------------------------------------------

// Both ends trimmed of characters of code 32 or less.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);
// Trims and drops every character of code 32 or less.
std::string RemoveBlanks(std::string_view text);
// Trims the right end and drops every character of code below 32 (blanks inside stay).
std::string RemoveControlChars(std::string_view text);
void RemoveControlChars(std::string_view text, std::string& result);
// Trims, then appends fill until the text is width Big5 bytes long; never cuts.
std::string PadRight(std::string_view text, char fill, int width);
// Right-aligns in width Big5 bytes: pads with blanks on the right, then moves the trailing
// blanks to the front as fill; a text of only blanks stays blanks; never cuts.
std::string AlignRight(std::string_view text, int width, char fill = ' ');
// Replaces every non-overlapping occurrence of oldText, left to right, never rescanning
// replaced text. Returns the 1-based Big5 byte position (in the result) of the last
// replacement, 0 when none (or when oldText is empty).
int ReplaceAll(std::string& text, std::string_view oldText, std::string_view newText);
// Replaces the first occurrence only; same result as ReplaceAll.
int ReplaceFirst(std::string& text, std::string_view oldText, std::string_view newText);
// 1-based Big5 byte position of the first occurrence of keyword, −1 when none (an empty
// keyword is never found). Deletes that occurrence, and every further one when all.
int ExtractKeyword(std::string_view keyword, std::string& text, bool all);

// ---------------------------------------------------------------------------------------
// Tokenising and splitting
// ---------------------------------------------------------------------------------------

// A Big5 lead byte (161 to 254).
inline bool IsBig5LeadByte(unsigned char b) { return b > 160 && b < 255; }
// The byte equals one of the delimiter bytes.
bool CharInDelims(char byte, std::string_view delims);

// A tokenizer over its own copy of a text. Delimiters are characters (any character of the
// delimiter text, ASCII or not); a character is never split.
class StrTokenizer {
 public:
  void Start(std::string_view text);
  // The next token after skipping delimiters; nullopt when the text is used up.
  std::optional<std::string> Next(std::string_view delims);

 private:
  std::string text_;
  size_t pos_ = 0;
  bool active_ = false;
};

// The program-wide tokenizer: given a text it starts on a copy of it; given nullopt it
// continues the previous text. nullopt when the text is used up.
std::optional<std::string> StrToken(std::optional<std::string_view> text, std::string_view delims);

// parts[0..highIndex] get the tokens (runs of delimiters count as one); the rest of the text
// is ignored. parts grows to highIndex + 1 when smaller; slots beyond the count keep what they
// held. Returns the number of parts stored. Does not disturb StrToken's text.
int SplitText(std::string_view text, std::string_view delims, std::vector<std::string>& parts, int highIndex);
// Keeps empty fields: every delimiter character ends a field. An empty text gives 0; a text
// ending with a delimiter ends with an empty field. When the text holds more fields than
// parts[0..highIndex], the slots are filled and highIndex + 2 is returned.
int SplitFields(std::string_view text, std::string_view delims, std::vector<std::string>& parts, int highIndex);
// The trimmed text cut at every occurrence of the separator text, keeping empty parts
// (",a,,b," gives "", "a", "", "b", ""); at most limit parts, the rest ignored. An empty
// text gives 0.
int SplitAtText(std::string_view text, std::string_view separator, std::vector<std::string>& parts, int limit);

// ---------------------------------------------------------------------------------------
// Fonts as text, input box, programs, encoding
// ---------------------------------------------------------------------------------------

// Colours are kept as the system's colour numbers: 0x00BBGGRR (blue in the high byte).
QColor ColorFromNumber(int color);
int ColorToNumber(const QColor& color);
// "clBlack" … or, for a colour without a name, "$00BBGGRR".
std::string ColorToString(int color);
// A colour name or a number (decimal, or hexadecimal after "$" or "0x"); EConvertError else.
int StringToColor(std::string_view text);

struct FontSpec {
  std::string name = "細明體";
  int size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int color = 0;  // colour number, 0 = clBlack

  QFont ToQFont() const;
  static FontSpec FromQFont(const QFont& font, int color = 0);
};

// "name,size,BIUS,colour", e.g. "細明體,9,0000,clBlack".
std::string FontToString(const FontSpec& font);
void FontToString(const FontSpec& font, std::string& text);
// Parses the font text. A missing first or second ",", or a third "," that does not follow
// exactly four style characters raises EConvertError("Invalid string to font conversion.");
// a size or style character that is not a whole number, or an unknown colour, raises
// EConvertError too. Name and size are set before the later parts are checked.
void StringToFont(std::string_view text, FontSpec& font);
// Width: the 52 letters A-Z a-z in the font divided by 52; height: the text's height.
QSize GetAverageCharSize(const QFont& font);

// The one-line input box of the dialog service; true with value := the text on OK, false
// (value untouched) on Cancel. width and height are the box's outer size, 0 for its own.
bool InputQueryBox(const std::string& caption, const std::string& prompt, std::string& value, int width = 0,
                   int height = 0);

// Starts a program, or opens a file or an address ("https://…", "mailto:…") with the
// desktop's default application (xdg-open), detached, in folder dir ("" for the current
// folder). Arguments go to the program as a list, never through a shell. showMode is
// accepted for the callers' sake and has no effect here. False when nothing could be started.
bool ExecuteFile(const std::string& fileName, const std::vector<std::string>& params, const std::string& dir,
                 int showMode = 1);
// The same with the parameters as one text, split like a command line (quotes group words).
bool ExecuteFile(const std::string& fileName, const std::string& params, const std::string& dir, int showMode = 1);

// UTF-16 to UTF-8; a surrogate pair becomes one 4-byte sequence, a lone surrogate U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// ---------------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------------

// The clock the date routines read; tests set a fixed one. nullptr restores the system clock.
void SetUtilClock(std::function<QDateTime()> clock);
QDateTime UtilNow();

// Today's strings for the current style (compact); called before every audit stamp.
void RefreshToday();
// Today's strings for a separator ("." when empty) and style ("C", "c" or empty: ROC years).
void SetToday(const std::string& separator, const std::string& style);
// Today: separated (10) when a separator is given, else compact (8); copy gets the same.
void TodayDate(std::string& date, const std::string& separator, const std::string& style, std::string& copy);
std::string TodayDate(const std::string& separator, const std::string& style);
// This year-month: "%4d" separator "%2.2d", no further alignment.
void TodayYearMonth(std::string& ym, const std::string& separator, const std::string& style, std::string& copy);
std::string TodayYearMonth(const std::string& separator, const std::string& style);

// Checks and normalises a typed date. A blank text becomes "" and is accepted (yearMonth
// untouched). Styles: letter ("C" ROC, else Gregorian) and optional separator, e.g. "U/";
// empty means YmdType. On success text := the date in the output style and yearMonth := its
// first 6 (7 with a separator) characters. A year, month or day that is not a whole number
// (an empty year included) fails as an impossible date does: text is left as typed and, when
// showMsg, "Wrong Date [" text "]" is shown.
bool CheckDate(std::string& text, std::string& yearMonth, bool showMsg, const std::string& outStyle = "",
               const std::string& inStyle = "");
bool CheckDate(std::string& text, bool showMsg = true);
// Year-month "%4d%2.2d" in the current style; "年月錯誤[" text "] " + reason on failure.
bool CheckYearMonth(std::string& text, bool showMsg);
// The same; also the Gregorian year and the month.
bool CheckYearMonthEx(std::string& text, bool showMsg, int& year, int& month);
// Year "%4d" in the current style; "年份錯誤[" text "]" on failure.
bool CheckYear(std::string& text, bool showMsg);
// Reads a compact date of the current style; "日期空白[" / "日期錯誤[" text "]".
bool YmdToDate(const std::string& text, QDate& date, bool showMsg);
// Splits a date into unchecked parts; "DecodeYmd() : 日期空白[" text "]" for a blank text.
bool DecodeYmd(const std::string& text, std::string& year, std::string& month, std::string& day, bool showMsg);
// Formats a date: year minus 1911 for style "C"/"c"; separated (10) with a separator, else
// compact (8); copy := result; sets LastYmd and its parts.
void FormatYmd(std::string& result, const std::string& separator, const std::string& style, std::string& copy,
               const QDate& date);
// The same as a value; an empty style here means the current style.
std::string FormatYmd(const QDate& date, const std::string& separator = "", const std::string& style = "");
// The compact date n days later in the current style; "" when text is not a compact date.
void AddDays(const std::string& text, int n, std::string& result);
std::string AddDays(const std::string& text, int n);
// The month before / after; separator "default" means YmdSep.
void PrevYearMonth(const std::string& ym, const std::string& separator, std::string& result);
void NextYearMonth(const std::string& ym, const std::string& separator, std::string& result);
std::string PrevYearMonth(const std::string& ym, const std::string& separator = "");
std::string NextYearMonth(const std::string& ym, const std::string& separator = "");
// Year = first 4 characters; month = 2 characters at position 6 with a separator, else 5.
bool SplitYearMonth(const std::string& ym, std::string& year, std::string& month, const std::string& separator);
// "%4d" of the year's number plus n (not a number counts as 0).
void AddYears(const std::string& year, int n, std::string& result);
std::string AddYears(const std::string& year, int n);
// First and last day of the month (year-month split as SplitYearMonth does). False, with both
// days empty, when the year is no whole number or the month no number from 1 to 12; never
// raises.
bool MonthRange(const std::string& ym, std::string& firstDay, std::string& lastDay, const std::string& separator);
// The following month (NextYearMonth) and its first and last day as MonthRange gives them;
// false, with all three empty, when MonthRange refuses the following month.
bool NextMonthRange(const std::string& ym, std::string& nextYm, std::string& firstDay, std::string& lastDay,
                    const std::string& separator);
// "28", "29", "30" or "31"; "" for a month outside 1 to 12. EConvertError for a February
// whose year is no whole number.
void LastDayOfMonth(const std::string& text, std::string& day);
std::string LastDayOfMonth(const std::string& text);
// Year text of the current style (ROC + 1911; Gregorian below 100 + 2000); EConvertError
// when not a whole number.
bool IsLeapYear(const std::string& year);
// Ask for a date / year-month in the input box and check it with messages.
bool PromptDate(const std::string& caption, const std::string& prompt, std::string& date);
bool PromptYearMonth(const std::string& caption, const std::string& prompt, std::string& yearMonth);

// ---------------------------------------------------------------------------------------
// Log and versions
// ---------------------------------------------------------------------------------------

// Appends CoName "--" TodayYmd "--" NowTime ":" message, in Big5 with CR LF, to "./log.txt"
// of the current folder. Never fails: a line that cannot be written is lost.
void WriteLog(const std::string& msg);
// 1 when a is newer than b, −1 when older, 0 when equal; parts at ".", runs of dots as one,
// at most 10 parts, a part that is no number counts as 0, fewer parts is older.
int CompareVersion(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------------------
// The utility component
// ---------------------------------------------------------------------------------------

// One program-wide instance, ufo. Creating it switches RulesOn on and DateRangeOn off. It
// carries the formula interpreter (ufo.SetCalcCallbacks, ufo.Cal_book).
class TUtil_Fun : public TCalcInterpreter {
 public:
  TUtil_Fun();
  TUtil_Fun(const TUtil_Fun&) = delete;
  TUtil_Fun& operator=(const TUtil_Fun&) = delete;

  // After YmdType is known: YmdStyle and YmdSep from it, then today's strings.
  void StartUp();
};

extern TUtil_Fun ufo;
