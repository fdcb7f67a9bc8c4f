// The formula interpreter of the statement templates.
//
// A small line-oriented language: assignments ("name=expr;"), + - * / ^ with parentheses,
// the functions sum(a..b), round(x,d) and returnv(x), and a print statement. A name that is
// not a script variable is valued by the caller's NameValue callback; sum over two unknown
// names asks RangeValue; after a run every variable whose name begins with "rec" is handed
// to Store in creation order. Print and error lines go to the output lines.
//
// TUtil_Fun derives from TCalcInterpreter, so the program calls ufo.SetCalcCallbacks and
// ufo.Cal_book. One interpreter is not re-entrant: a callback must not call Cal_book.
#pragma once

#include <functional>
#include <string>
#include <vector>

// NameValue(name, value, userData): sets value for an operand that is not a script variable.
using TCalcNameValue = std::function<void(const std::string& name, double& value, const std::string& userData)>;
// RangeValue(from, to, value): 1 when value holds the sum of the range; anything else gives 0.
using TCalcRangeValue = std::function<int(const std::string& fromName, const std::string& toName, double& value)>;
// Store(name, value): called after a run for each "rec" variable with its final value.
using TCalcStore = std::function<void(const std::string& name, double& value)>;

// Lines of the program memo and of the output memo.
using TCalcLines = std::vector<std::string>;

class TCalcInterpreter {
 public:
  static constexpr int kMaxVars = 200;
  static constexpr size_t kMaxToken = 79;     // Big5 bytes of one token
  static constexpr size_t kMaxLine = 200;     // Big5 bytes of one program line
  static constexpr size_t kMaxProgram = 65535;  // Big5 bytes of the joined program
  static constexpr int kMaxDepth = 200;         // nested parentheses, powers and calls

  // Token types and codes, as the interpreter's messages show them.
  enum TokenType { kNone = 0, kDelimiter = 1, kVariable = 2, kNumber = 3, kCommand = 4, kQuote = 6, kFunction = 7 };
  enum : int { kCodeEol = 12, kCodeFinished = 13 };

  TCalcInterpreter() = default;
  virtual ~TCalcInterpreter() = default;

  // Clears the variable table and keeps the callbacks and user data for the following runs.
  void SetCalcCallbacks(TCalcNameValue nameValue, TCalcRangeValue rangeValue, TCalcStore store,
                        std::string userData);

  // Runs the lines of program (joined without separators), adds print and error lines to
  // output, sets value to the last value evaluated and clears program. False when the
  // program is empty or shorter than 2 characters, an assignment lacks "=", an unknown token
  // is met or a limit is reached; true otherwise, even when errors were reported.
  bool Cal_book(TCalcLines& program, TCalcLines& output, double& value);

  // Error texts by number (0 to 15).
  static const char* CalcErrorText(int index);

 private:
  struct Var {
    std::string name;
    double value = 0;
  };
  struct Stop {  // ends a run early
    bool stores;
  };
  struct Nest;  // counts nesting; stops the run beyond kMaxDepth

  void GetToken();
  void Putback();
  bool IsDelim(const char* text) const;
  void Error(int index, const std::string& place = "");
  [[noreturn]] void Limit(const std::string& what);
  double EvalExp();
  void Level2(double& r);
  void Level3(double& r);
  void Level4(double& r);
  void Level5(double& r);
  void Level6(double& r);
  void Primitive(double& r);
  double CallFunction(bool& ok);
  double FuncSum(bool& ok);
  double FuncRound(bool& ok);
  double FuncReturnv(bool& ok);
  void PrintStatement();
  int FindVar(const std::string& name) const;
  int AddVar(const std::string& name);
  double NumberValue(const std::string& text);
  double Checked(double v);

  TCalcNameValue nameValue_;
  TCalcRangeValue rangeValue_;
  TCalcStore store_;
  std::string userData_;

  std::vector<Var> vars_;
  std::string prog_;
  size_t pos_ = 0;
  size_t tokenStart_ = 0;  // where the current token began (for Putback)
  int depth_ = 0;          // nesting of the expression being evaluated
  std::string token_;
  int tokenType_ = kNone;
  int tokenCode_ = 0;
  TCalcLines* out_ = nullptr;
};
