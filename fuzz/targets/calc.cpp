// The formula interpreter of the statement templates, on a program from outside (a template
// file). Input: the program's lines. Names that are no script variable are valued by their
// length, every range sums to 3, "rec" variables are stored nowhere.
#include "foundation/Util_Calc.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 4096) return 0;
  static TCalcInterpreter calc;
  size_t stores = 0;
  calc.SetCalcCallbacks([](const std::string& name, double& value, const std::string&) { value = name.size(); },
                        [](const std::string&, const std::string&, double& value) {
                          value = 3;
                          return 1;
                        },
                        [&stores](const std::string&, double&) { ++stores; }, "user");
  TCalcLines program = fuzz::Lines(fuzz::Text(data, size)), output;
  double value = 0;
  calc.Cal_book(program, output, value);
  FuzzCheck(program.empty() || std::all_of(program.begin(), program.end(), [](auto& l) { return l.empty(); }),
            "the program memo is cleared after a run");
  FuzzCheck(stores <= static_cast<size_t>(TCalcInterpreter::kMaxVars), "at most one store per variable");
  return 0;
}
