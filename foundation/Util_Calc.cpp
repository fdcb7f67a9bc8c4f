// The formula interpreter: a recursive-descent evaluator over a one-token look-ahead.
//
// Errors inside expressions add a line to the output and the run goes on with the value
// computed so far; only an assignment without "=", an unknown token and the limits end a
// run with false. Division by zero, a result that is no real number and a number token
// that does not read are errors of the interpreter (14, 15), never exceptions.
#include "foundation/Util_Calc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"

namespace {

// A word's place plus one is its token code, so the order must match kPrint and kEnd. Matching is
// exact, and a listed word cannot serve as a variable name.
const char* const kCommands[] = {"print", "input", "if", "then", "goto", "for", "next", "to", "gosub", "return", "end"};
const char* const kFunctions[] = {"sum", "round", "returnv"};
constexpr int kPrint = 1, kEnd = 11;
constexpr int kSum = 1, kRound = 2, kReturnv = 3;

const char* const kErrors[] = {
    "語法錯誤",   // 0
    "()不平衡",   // 1
    "無表示式",   // 2
    "需要等號",   // 3
    "不是變數",   // 4
    "",           // 5
    "",           // 6
    "",           // 7
    "",           // 8
    "",           // 9
    "",           // 10
    "",           // 11
    "",           // 12
    "need EOL or ;, in print procedure",  // 13
    "除數為零",   // 14
    "數值錯誤",   // 15
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast makes the bytes of multi-byte characters, negative where char is signed, count as above
// "?"; "^" is left out because it is an operator.
bool IsNameByte(char c) { return static_cast<unsigned char>(c) > '?' && c != '^'; }

}  // namespace

const char* TCalcInterpreter::CalcErrorText(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kErrors))) return "";
  return kErrors[index];
}

void TCalcInterpreter::SetCalcCallbacks(TCalcNameValue nameValue, TCalcRangeValue rangeValue, TCalcStore store,
                                        std::string userData) {
  nameValue_ = std::move(nameValue);
  rangeValue_ = std::move(rangeValue);
  store_ = std::move(store);
  userData_ = std::move(userData);
  vars_.clear();
}

// The exception unwinds the recursion from any depth to Cal_book, which returns false and hands
// nothing to the store callback.
void TCalcInterpreter::Limit(const std::string& what) {
  out_->push_back("Cal_book: " + what);
  throw Stop{false};
}

// Only reports; the caller picks a value and goes on. out_ is set by Cal_book, so this must not be
// called outside a run.
void TCalcInterpreter::Error(int index, const std::string& place) {
  out_->push_back(place + " Error: " + CalcErrorText(index) + " : " + token_ + " cmd:" + std::to_string(tokenCode_) +
                  " att:" + std::to_string(tokenType_));
}

// Reads one token from pos_ and records its start for Putback. The Level methods expect their
// first token to be already read and leave the token after their operand as the current one.
void TCalcInterpreter::GetToken() {
  token_.clear();
  tokenType_ = kNone;
  tokenCode_ = 0;
  const size_t n = prog_.size();
  for (;;) {  // blanks and <comments>, in any order
    while (pos_ < n && IsBlank(prog_[pos_])) ++pos_;
    if (pos_ < n && prog_[pos_] == '<') {
      size_t close = prog_.find('>', pos_ + 1);
      // A comment without its ">" swallows the rest of the program.
      pos_ = close == std::string::npos ? n : close + 1;
      continue;
    }
    break;
  }
  tokenStart_ = pos_;
  if (pos_ >= n) {
    tokenType_ = kDelimiter;
    tokenCode_ = kCodeFinished;
    return;
  }
  const char c = prog_[pos_];
  if (c == ';') {
    token_ = ";";
    tokenType_ = kDelimiter;
    tokenCode_ = kCodeEol;
    ++pos_;
  } else if (std::strchr("+-*/%^=(),.", c) != nullptr) {
    tokenType_ = kDelimiter;
    if (c == '.' && pos_ + 1 < n && prog_[pos_ + 1] == '.') {
      token_ = "..";
      pos_ += 2;
    } else {
      token_ = std::string(1, c);
      ++pos_;
    }
  } else if (c == '"') {
    size_t close = prog_.find('"', pos_ + 1);
    size_t end = close == std::string::npos ? n : close;
    token_ = prog_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = close == std::string::npos ? n : close + 1;
    tokenType_ = kQuote;
  } else if (IsDigit(c)) {
    // Digits and points are taken together, so "1.2.3" is one token that NumberValue refuses
    // rather than several that might parse.
    size_t b = pos_;
    while (pos_ < n && (IsDigit(prog_[pos_]) || prog_[pos_] == '.')) ++pos_;
    token_ = prog_.substr(b, pos_ - b);
    tokenType_ = kNumber;
  } else if (IsNameByte(c)) {
    // Multi-byte characters are all bytes above "?", so one is always taken whole.
    size_t b = pos_;
    // A single point belongs to the name but ".." ends it: "a.1..a.5" yields "a.1", ".." and
    // "a.5".
    while (pos_ < n) {
      char d = prog_[pos_];
      if (IsNameByte(d) || IsDigit(d) || (d == '.' && !(pos_ + 1 < n && prog_[pos_ + 1] == '.')))
        ++pos_;
      else
        break;
    }
    token_ = prog_.substr(b, pos_ - b);
    tokenType_ = kVariable;
    for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i)
      if (token_ == kCommands[i]) {
        tokenType_ = kCommand;
        tokenCode_ = i + 1;
      }
    for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i)
      if (tokenType_ == kVariable && token_ == kFunctions[i]) {
        tokenType_ = kFunction;
        tokenCode_ = i + 1;
      }
  }
  // Any other byte: an empty token of type 0; the position stays.
  if (codec::Big5Length(token_) > kMaxToken)
    Limit("token longer than " + std::to_string(kMaxToken) + " bytes: [" + codec::CutBig5(token_, 40) + "...]");
}

// Deeply nested input would otherwise exhaust the stack.
struct TCalcInterpreter::Nest {
  // When Limit throws here the destructor does not run and depth_ stays one too high; Cal_book
  // sets it back to 0 at the start of a run.
  explicit Nest(TCalcInterpreter& c) : calc(c) {
    if (++calc.depth_ > kMaxDepth) calc.Limit("expression nested deeper than " + std::to_string(kMaxDepth));
  }
  ~Nest() { --calc.depth_; }
  TCalcInterpreter& calc;
};

void TCalcInterpreter::Putback() { pos_ = tokenStart_; }

bool TCalcInterpreter::IsDelim(const char* text) const { return tokenType_ == kDelimiter && token_ == text; }

// The index is the order of first assignment, which sum ranges depend on.
int TCalcInterpreter::FindVar(const std::string& name) const {
  for (size_t i = 0; i < vars_.size(); ++i)
    if (vars_[i].name == name) return static_cast<int>(i);
  return -1;
}

int TCalcInterpreter::AddVar(const std::string& name) {
  if (static_cast<int>(vars_.size()) >= kMaxVars)
    Limit("more than " + std::to_string(kMaxVars) + " variables: [" + name + "]");
  vars_.push_back({name, 0});
  return static_cast<int>(vars_.size()) - 1;
}

// Stops infinities and NaN from spreading: 10^400 reports error 15 and goes on as 0.
double TCalcInterpreter::Checked(double v) {
  if (std::isfinite(v)) return v;
  Error(15);
  return 0;
}

double TCalcInterpreter::NumberValue(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0' || std::count(text.begin(), text.end(), '.') > 1) {
    Error(15);
    return 0;
  }
  return Checked(v);
}

// Reads its own first token and puts back the one that ended the expression, so callers must call
// GetToken to see what follows, such as the "," in round(x, 2).
double TCalcInterpreter::EvalExp() {
  GetToken();
  if (token_.empty() && tokenType_ != kQuote) {
    Error(2);
    return 0;
  }
  double r = 0;
  Level2(r);
  Putback();
  return r;
}

// Each level handles one precedence and asks the next for tighter operators. The loop makes this
// one left-associative: 8-3-2 goes 8, 5, 3. Nest counts here because a parenthesis comes back
// through this method.
void TCalcInterpreter::Level2(double& r) {
  Nest nest(*this);
  Level3(r);
  while (IsDelim("+") || IsDelim("-")) {
    const bool plus = token_ == "+";
    GetToken();
    double t = 0;
    Level3(t);
    r = Checked(plus ? r + t : r - t);
  }
}

void TCalcInterpreter::Level3(double& r) {
  Level4(r);
  while (IsDelim("*") || IsDelim("/")) {
    const bool times = token_ == "*";
    GetToken();
    double t = 0;
    Level4(t);
    if (!times && t == 0) {
      // The run goes on with 0, so 6/0+1 gives 1.
      Error(14);
      r = 0;
    } else {
      r = Checked(times ? r * t : r / t);
    }
  }
}

void TCalcInterpreter::Level4(double& r) {
  Level5(r);
  if (IsDelim("^")) {
    // Chained powers recurse without passing through Level2, so they are counted here too. 2^3^2
    // is 2^9, or 512.
    Nest nest(*this);
    GetToken();
    double t = 0;
    Level4(t);  // right-associative
    r = t == 0 ? 1 : Checked(std::pow(r, t));
  }
}

// The sign is applied before "^" is seen, so -2^2 is 4, not -4. It also lets an exponent carry a
// sign, as in 2^-1.
void TCalcInterpreter::Level5(double& r) {
  bool negate = false;
  if (IsDelim("+") || IsDelim("-")) {
    negate = token_ == "-";
    GetToken();
  }
  Level6(r);
  if (negate) r = -r;
}

void TCalcInterpreter::Level6(double& r) {
  if (IsDelim("(")) {
    GetToken();
    Level2(r);
    if (!IsDelim(")"))
      Error(1);
    else
      GetToken();
    return;
  }
  Primitive(r);
}

void TCalcInterpreter::Primitive(double& r) {
  switch (tokenType_) {
    case kVariable: {
      int i = FindVar(token_);
      // A variable of the program hides an outside name of the same spelling. r is set to 0 before
      // the callback, so a name gives 0 when no callback is set.
      if (i >= 0) {
        r = vars_[static_cast<size_t>(i)].value;
      } else {
        r = 0;
        if (nameValue_) nameValue_(token_, r, userData_);
        r = Checked(r);
      }
      GetToken();
      return;
    }
    case kNumber:
      r = NumberValue(token_);
      GetToken();
      return;
    case kFunction: {
      bool ok = true;
      r = CallFunction(ok);
      if (ok) GetToken();
      return;
    }
    // The token is not consumed, so an enclosing level can still use it: in "()" the ")" still
    // closes the parenthesis.
    default:
      Error(0, "primitive() 取原始值 ");
      r = 0;
  }
}

double TCalcInterpreter::CallFunction(bool& ok) {
  ok = false;
  double v = 0;
  switch (tokenCode_) {
    case kSum: v = FuncSum(ok); break;
    case kRound: v = FuncRound(ok); break;
    case kReturnv: v = FuncReturnv(ok); break;
  }
  return v;
}

// Adds variables in the order they were first assigned: after a=1;b=2;c=3; sum(a..c) is 6, while
// sum(c..a) has nothing to add and is 0. ok turns true once the closing ")" is read, telling the
// caller that this token may be consumed.
double TCalcInterpreter::FuncSum(bool& ok) {
  GetToken();
  if (!IsDelim("(")) return Error(0), 0;
  GetToken();
  if (tokenType_ != kVariable) return Error(0), 0;
  const std::string from = token_;
  GetToken();
  if (!IsDelim("..")) return Error(tokenType_ == kDelimiter ? 4 : 0), 0;
  GetToken();
  if (tokenType_ != kVariable) return Error(0), 0;
  const std::string to = token_;
  GetToken();
  if (!IsDelim(")")) return Error(0), 0;
  ok = true;
  const int a = FindVar(from), b = FindVar(to);
  if (a >= 0 && b >= 0) {
    double s = 0;
    for (int i = a; i <= b; ++i) s += vars_[static_cast<size_t>(i)].value;
    return Checked(s);
  }
  // The range callback is asked only when neither end is a program variable, and its sum counts
  // only if it returns 1; one known end and one unknown is an error.
  if (a < 0 && b < 0) {
    double s = 0;
    if (rangeValue_ && rangeValue_(from, to, s) == 1) return Checked(s);
    return 0;
  }
  Error(0);
  return 0;
}

double TCalcInterpreter::FuncRound(bool& ok) {
  GetToken();
  if (!IsDelim("(")) return Error(0), 0;
  const double x = EvalExp();
  GetToken();
  if (!IsDelim(",")) return Error(0), 0;
  const double d = EvalExp();
  GetToken();
  if (!IsDelim(")")) return Error(0), 0;
  ok = true;
  // Clamping before the cast keeps the value in int range: -1 becomes 0 digits and 20 becomes 15.
  const int digits = static_cast<int>(std::clamp(RoundHalfAway(d), 0.0, 15.0));
  return Checked(RoundDecimals(x, digits));
}

double TCalcInterpreter::FuncReturnv(bool& ok) {
  GetToken();
  if (!IsDelim("(")) return Error(0), 0;
  const double x = EvalExp();
  GetToken();
  if (!IsDelim(")")) return Error(0), 0;
  ok = true;
  return x;
}

// Items become separate output entries with a " " entry between them: print "A", 1/4; adds "A", "
// " and "0.25". A trailing comma is accepted.
void TCalcInterpreter::PrintStatement() {
  for (;;) {
    GetToken();
    if (tokenCode_ == kCodeEol || tokenCode_ == kCodeFinished) return;
    if (tokenType_ == kQuote) {
      out_->push_back(token_);
    } else {
      Putback();
      out_->push_back(Format("%.2f", EvalExp()));
    }
    GetToken();
    if (tokenCode_ == kCodeEol || tokenCode_ == kCodeFinished) return;
    if (!IsDelim(",")) {
      Error(13);
      return;
    }
    out_->push_back(" ");
  }
}

bool TCalcInterpreter::Cal_book(TCalcLines& program, TCalcLines& output, double& value) {
  value = 0;
  if (std::all_of(program.begin(), program.end(), [](const std::string& l) { return l.empty(); })) return false;

  token_.clear();
  tokenType_ = kNone;
  tokenCode_ = 0;
  vars_.clear();
  prog_.clear();
  pos_ = tokenStart_ = 0;
  depth_ = 0;
  out_ = &output;
  double last = 0;
  bool result = true;
  bool stores = true;

  struct Cleanup {  // whatever happens once the run has started
    TCalcLines& program;
    std::string& prog;
    ~Cleanup() {
      // The caller's lines are used up by the run; a program needed again must be copied first.
      program.clear();
      prog.clear();
      prog.shrink_to_fit();
    }
  } cleanup{program, prog_};

  try {
    size_t total = 0;
    for (const auto& line : program) {
      const size_t len = codec::Big5Length(line);
      if (len > kMaxLine) Limit("line longer than " + std::to_string(kMaxLine) + " bytes: [" + codec::CutBig5(line, 40) + "...]");
      total += len;
      if (total > kMaxProgram) Limit("program longer than " + std::to_string(kMaxProgram) + " bytes");
      // Lines are joined with nothing between them, so "a=b" followed by "c=2" without a ";" reads
      // as the name bc.
      prog_ += line;
    }
    size_t chars = 0;
    for (size_t p = 0; p < prog_.size() && chars < 2; ++chars) codec::NextCodePoint(prog_, p);
    // Characters are counted, not bytes: a program of a single character, such as "5", ends with
    // false and value 0.
    if (chars < 2) throw Stop{false};

    for (bool running = true; running;) {
      GetToken();
      if (tokenCode_ == kCodeFinished) break;
      if (tokenCode_ == kCodeEol) continue;
      switch (tokenType_) {
        case kDelimiter:
        case kNumber:  // an expression statement is the last one run
          Putback();
          last = EvalExp();
          running = false;
          break;
        case kVariable: {
          int i = FindVar(token_);
          // Added before the right side is evaluated, so in a=a+1 a new a reads as 0 instead of
          // asking the name callback.
          if (i < 0) i = AddVar(token_);
          GetToken();
          if (!IsDelim("=")) {
            Error(3);
            // Unlike a Stop, this leaves stores true, so the variables set so far still reach the
            // store callback.
            result = false;
            running = false;
            break;
          }
          last = EvalExp();
          vars_[static_cast<size_t>(i)].value = last;
          break;
        }
        case kFunction: {
          bool ok = true;
          last = CallFunction(ok);
          // The token that broke the call is read again as the start of the next statement.
          if (!ok) Putback();
          break;
        }
        case kCommand:
          if (tokenCode_ == kPrint)
            PrintStatement();
          else if (tokenCode_ == kEnd)
            running = false;
          break;
        default:
          output.push_back("Cal_book: Unknow token:[" + token_ + "cmd:" + std::to_string(tokenCode_) +
                           "att:" + std::to_string(tokenType_) + "]");
          throw Stop{false};
      }
    }
  } catch (const Stop& s) {
    result = false;
    stores = s.stores;
  }

  if (stores) {
    // Only names beginning with "rec" are handed out, after the run and in order of first
    // assignment.
    for (auto& v : vars_)
      if (v.name.compare(0, 3, "rec") == 0 && store_) {
        double x = v.value;
        store_(v.name, x);
      }
  }
  // Also set after a stop, then holding the result of the last statement that gave one, or 0.
  value = last;
  out_ = nullptr;
  return result;
}
