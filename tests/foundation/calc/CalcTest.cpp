// The formula interpreter: statements, operators, functions, print, errors and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Util_Calc.h"

namespace {

// Runs scripts through one interpreter whose three callbacks are backed by plain members: amounts
// gives values for names, rangeSum and rangeResult answer range sums, and stored collects the rec
// variables handed out.
class Calc : public ::testing::Test {
 protected:
  void SetUp() override {
    calc.SetCalcCallbacks(
        [this](const std::string& name, double& v, const std::string& user) {
          asked.push_back(name);
          userSeen = user;
          auto it = amounts.find(name);
          // v is written just for known names. An unknown one keeps the value passed in, and the
          // tests see it count as 0.
          if (it != amounts.end()) v = it->second;
        },
        [this](const std::string& a, const std::string& b, double& v) {
          ranges.push_back(a + ".." + b);
          // The sum is written even when rangeResult reports failure, so a test can tell whether
          // the interpreter respects the result code.
          v = rangeSum;
          return rangeResult;
        },
        [this](const std::string& name, double& v) { stored.emplace_back(name, v); }, "B");
  }

  // Gives each run fresh output and stores. The value starts at -999, so a run that never sets it
  // is noticed. asked and ranges are not cleared and keep growing through a test, which is why
  // some checks look at asked.back().
  bool Run(std::vector<std::string> lines) {
    program = std::move(lines);
    output.clear();
    stored.clear();
    value = -999;
    return calc.Cal_book(program, output, value);
  }
  bool Run(const std::string& line) { return Run(std::vector<std::string>{line}); }

  TCalcInterpreter calc;
  std::map<std::string, double> amounts{{"現金", 10}, {"ay", 7}, {"A1101", 2.5}};
  std::vector<std::string> asked, ranges;
  std::string userSeen;
  double rangeSum = 0;
  int rangeResult = 1;
  std::vector<std::pair<std::string, double>> stored;
  TCalcLines program, output;
  double value = 0;
};

using Stores = std::vector<std::pair<std::string, double>>;

TEST_F(Calc, AssignmentsAndRecVariables) {
  // a becomes 7 and recA 7^2 = 49. Names beginning with rec are handed to the store callback; a is
  // not.
  EXPECT_TRUE(Run("a=1+2*3; recA=a^2;"));
  EXPECT_EQ(value, 49);
  EXPECT_EQ(stored, (Stores{{"recA", 49}}));
  EXPECT_TRUE(output.empty());
  EXPECT_TRUE(program.empty());  // the program memo is cleared after a run
}

TEST_F(Calc, LinesAreJoinedWithoutSeparator) {
  // Joined, this reads recX=5recY=recX+1; and the number ends at the letter r. The second
  // assignment starts there, even without a semicolon.
  EXPECT_TRUE(Run(std::vector<std::string>{"recX=5", "recY=recX+1;"}));
  EXPECT_EQ(stored, (Stores{{"recX", 5}, {"recY", 6}}));
  EXPECT_EQ(value, 6);

  // A name at a line's end merges with the next line's: x takes the value of "ay", then
  // "=2;" is an expression statement that starts with "=".
  EXPECT_TRUE(Run(std::vector<std::string>{"x=a", "y=2;"}));
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "ay");
  EXPECT_EQ(output, (TCalcLines{"primitive() 取原始值  Error: 語法錯誤 : = cmd:0 att:1"}));
  EXPECT_EQ(value, 0);
}

TEST_F(Calc, ExpressionStatementEndsTheRun) {
  EXPECT_TRUE(Run("(2+3)*2"));
  EXPECT_EQ(value, 10);
  // The bare expression gives -6 and ends the run, so recB is never assigned. recA was set before
  // it and is still stored.
  EXPECT_TRUE(Run("recA=1; -3*2; recB=5;"));
  EXPECT_EQ(value, -6);
  EXPECT_EQ(stored, (Stores{{"recA", 1}}));
}

TEST_F(Calc, Operators) {
  // The values fix grouping and precedence. 7-2-1 is 4, so minus groups from the left; 2^3^2 is
  // 2^9 = 512 and not 64, so powers group from the right. -2^2 is 4 because the sign binds tighter
  // than the power.
  struct Case {
    const char* script;
    double value;
  } cases[] = {
      {"x=7-2-1;", 4},        {"x=8/2/2;", 2},        {"x=2+3*4-6/3;", 12},  {"x=2^3;", 8},
      {"x=2^2.5;", std::pow(2, 2.5)},                 {"x=2^0.5;", std::sqrt(2.0)},
      {"x=2^-1;", 0.5},       {"x=2^3^2;", 512},      {"x=5^0;", 1},         {"x=-2^2;", 4},
      {"x=-(1+2);", -3},      {"x=+4;", 4},           {"x=1.25*4;", 5},      {"x=(1+(2*3))*2;", 14},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.script)) << c.script;
    EXPECT_DOUBLE_EQ(value, c.value) << c.script;
    EXPECT_TRUE(output.empty()) << c.script << ": " << (output.empty() ? "" : output[0]);
  }
}

TEST_F(Calc, NamesEndAtOperatorsAndHoldChinese) {
  // Dots and Chinese characters belong to a name, so a.b.c is looked up as one name. It is unknown
  // and counts as 0, which makes recC 1.
  EXPECT_TRUE(Run("rec現金=現金+1; recB=A1101*2; recC=a.b.c+1;"));
  EXPECT_EQ(stored, (Stores{{"rec現金", 11}, {"recB", 5}, {"recC", 1}}));
  EXPECT_EQ(userSeen, "B");
  EXPECT_EQ(asked, (std::vector<std::string>{"現金", "A1101", "a.b.c"}));
  // Commands and functions are case-sensitive: Print is a name.
  EXPECT_TRUE(Run("Print=3; recP=Print;"));
  EXPECT_EQ(stored, (Stores{{"recP", 3}}));
  // <comments> are skipped wherever blanks may stand.
  EXPECT_TRUE(Run("<first> a=1; <second><third> reca=a <inline> +1;"));
  EXPECT_EQ(stored, (Stores{{"reca", 2}}));
  // Other command words are skipped.
  EXPECT_TRUE(Run("for i=1;"));
  EXPECT_EQ(value, 1);
  // The word end is not skipped like for: it finishes the run successfully before recB is reached.
  EXPECT_TRUE(Run("recA=1; end recB=2;"));
  EXPECT_EQ(stored, (Stores{{"recA", 1}}));
}

TEST_F(Calc, Sum) {
  // Both ends are variables of this run, so the sum 1+2+4 = 7 is made inside the interpreter and
  // the range callback is not asked. With the ends reversed the sum is 0.
  EXPECT_TRUE(Run("a=1; b=2; c=4; recS=sum(a..c); recT=sum(c..a);"));
  EXPECT_EQ(stored, (Stores{{"recS", 7}, {"recT", 0}}));
  EXPECT_TRUE(ranges.empty());

  rangeSum = 123;
  // Neither end is a variable, so the callback supplies 123 and the rest of the expression adds 1.
  EXPECT_TRUE(Run("recR=sum(B100..B200)+1;"));
  EXPECT_EQ(ranges, (std::vector<std::string>{"B100..B200"}));
  EXPECT_EQ(stored, (Stores{{"recR", 124}}));

  rangeResult = 0;  // the range was not found
  // The callback still writes 123 into v, but its result 0 makes the sum count as 0.
  EXPECT_TRUE(Run("recR=sum(B100..B200);"));
  EXPECT_EQ(stored, (Stores{{"recR", 0}}));

  EXPECT_TRUE(Run("a=1; recM=sum(a..zz);"));  // one variable, one unknown name
  EXPECT_EQ(output, (TCalcLines{" Error: 語法錯誤 : ) cmd:0 att:1"}));
  // The failed sum still leaves a value: recM is stored as 0 and the run counts as successful.
  EXPECT_EQ(stored, (Stores{{"recM", 0}}));

  EXPECT_TRUE(Run("a=1; b=2; sum(a..b);"));  // a function statement
  EXPECT_EQ(value, 3);
}

TEST_F(Calc, RoundAndReturnv) {
  // Halves are rounded away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. The number
  // of decimals may be an expression: 1+1 asks for two. returnv hands back its argument and can be
  // part of a larger expression, as in 2+1 = 3.
  struct Case {
    const char* script;
    double value;
  } cases[] = {
      {"x=round(2.5,0);", 3},        {"x=round(-2.5,0);", -3},     {"x=round(0.125,2);", 0.13},
      {"x=round(-0.125,2);", -0.13}, {"x=round(1234.5678,1+1);", 1234.57},
      {"x=round(7.5,0.6);", 7.5},   // 0.6 decimals read as 1
      {"x=returnv(3*4);", 12},       {"x=returnv(2)+round(1.4,0);", 3},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.script)) << c.script;
    EXPECT_DOUBLE_EQ(value, c.value) << c.script;
    EXPECT_TRUE(output.empty()) << c.script << ": " << (output.empty() ? "" : output[0]);
  }
}

TEST_F(Calc, Print) {
  // Each printed item becomes a line of its own, and the comma adds a line holding one blank.
  EXPECT_TRUE(Run("print \"total\", 1/4;"));
  EXPECT_EQ(output, (TCalcLines{"total", " ", "0.25"}));
  // A bare print adds no line, and the last statement needs no semicolon. 2.125 comes out with two
  // decimals as 2.13.
  EXPECT_TRUE(Run("print; print -1.005*2; print 2.125"));
  EXPECT_EQ(output, (TCalcLines{"-2.01", "2.13"}));
}

TEST_F(Calc, EveryErrorNumberAndItsMessage) {
  // result is what Cal_book returns. Of these errors the missing equals sign alone makes the run
  // fail; the others are reported and the run still returns true.
  struct Case {
    const char* script;
    bool result;
    const char* line;
  } cases[] = {
      {"x=*2;", true, "primitive() 取原始值  Error: 語法錯誤 : * cmd:0 att:1"},
      {"x=round 2;", true, " Error: 語法錯誤 : 2 cmd:0 att:3"},
      {"x=(1+2;", true, " Error: ()不平衡 : ; cmd:12 att:1"},
      {"x=", true, " Error: 無表示式 :  cmd:13 att:1"},
      {"x 1;", false, " Error: 需要等號 : 1 cmd:0 att:3"},
      {"x=sum(a,b);", true, " Error: 不是變數 : , cmd:0 att:1"},
      {"print 1 2;", true, " Error: need EOL or ;, in print procedure : 2 cmd:0 att:3"},
      {"x=1/0;", true, " Error: 除數為零 : ; cmd:12 att:1"},
      {"x=1.2.3;", true, " Error: 數值錯誤 : 1.2.3 cmd:0 att:3"},
      {"x=(0-8)^0.5;", true, " Error: 數值錯誤 : ; cmd:12 att:1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.script), c.result) << c.script;
    // The line is searched for among the output, since one mistake can leave more than one line.
    EXPECT_NE(std::find(output.begin(), output.end(), c.line), output.end())
        << c.script << ": " << (output.empty() ? "no output" : output[0]);
  }
  EXPECT_STREQ(TCalcInterpreter::CalcErrorText(3), "需要等號");
}

TEST_F(Calc, ErrorsKeepTheRunGoing) {
  // The failed division leaves 0 in recA, which is stored like a normal result, and the next
  // statement runs.
  EXPECT_TRUE(Run("recA=1/0; recB=2;"));
  EXPECT_EQ(stored, (Stores{{"recA", 0}, {"recB", 2}}));
  EXPECT_EQ(value, 2);
}

TEST_F(Calc, MissingEqualsStopsButStores) {
  // The run breaks off at x 1, so recY is not reached, but recZ from before the error is still
  // stored.
  EXPECT_FALSE(Run("recZ=3; x 1; recY=4;"));
  EXPECT_EQ(output, (TCalcLines{" Error: 需要等號 : 1 cmd:0 att:3"}));
  EXPECT_EQ(stored, (Stores{{"recZ", 3}}));
}

TEST_F(Calc, UnknownTokenStopsWithoutStores) {
  // A string cannot start a statement. Unlike the missing equals sign, this throws away recQ too,
  // although it was assigned before the error.
  EXPECT_FALSE(Run("recQ=1; \"abc\" recR=2;"));
  EXPECT_EQ(output, (TCalcLines{"Cal_book: Unknow token:[abccmd:0att:6]"}));
  EXPECT_TRUE(stored.empty());
  // The question mark gives no token text at all, so the message shows nothing between the bracket
  // and cmd.
  EXPECT_FALSE(Run("recQ=1; ?"));
  EXPECT_EQ(output, (TCalcLines{"Cal_book: Unknow token:[cmd:0att:0]"}));
  EXPECT_TRUE(stored.empty());
}

TEST_F(Calc, EmptyAndTinyPrograms) {
  // A program without text fails, and the value is set to 0 and does not keep the -999 from Run.
  EXPECT_FALSE(Run(std::vector<std::string>{}));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(Run(std::vector<std::string>{""}));
  EXPECT_EQ(program.size(), 1u);  // not cleared
  // One character is too short to run, yet the memo is cleared, unlike for the empty line above.
  // Two characters, as in 42, are enough.
  EXPECT_FALSE(Run("5"));
  EXPECT_TRUE(program.empty());
  EXPECT_TRUE(Run("42"));
  EXPECT_EQ(value, 42);
}

TEST_F(Calc, VariablesLiveForOneRun) {
  // If variables outlived a run, recB would be 5 below.
  EXPECT_TRUE(Run("a=5;"));
  EXPECT_TRUE(Run("recB=a;"));  // a is unknown again: valued by the callback
  EXPECT_EQ(stored, (Stores{{"recB", 0}}));
  EXPECT_EQ(asked.back(), "a");
}

TEST_F(Calc, LimitsStopTheRun) {
  std::string many;
  // One variable more than the 200 allowed.
  for (int i = 0; i < 201; ++i) many += "rec" + std::to_string(i) + "=1;";
  std::vector<std::string> lines;
  // Pieces of 150 characters keep each line below the line limit, so the variable count is what
  // stops the run. Cutting inside a name does no harm, because the lines are joined without a
  // separator.
  for (size_t i = 0; i < many.size(); i += 150) lines.push_back(many.substr(i, 150));
  EXPECT_FALSE(Run(lines));
  ASSERT_EQ(output.size(), 1u);
  EXPECT_NE(output[0].find("200 variables"), std::string::npos) << output[0];
  // The 200 variables that did fit are not stored either, and the memo is cleared in spite of the
  // failure.
  EXPECT_TRUE(stored.empty());
  EXPECT_TRUE(program.empty());

  EXPECT_TRUE(Run("rec" + std::string(76, 'x') + "=1;"));  // 79 bytes
  EXPECT_EQ(stored.size(), 1u);
  // With rec in front this name has 80 bytes, one more than the name just accepted.
  EXPECT_FALSE(Run("rec" + std::string(77, 'x') + "=1;"));
  EXPECT_NE(output[0].find("token longer"), std::string::npos);
  EXPECT_FALSE(Run("x=\"" + std::string(40, 'a') + "現金現金現金現金現金現金現金現金現金現金\";"));  // 80 Big5 bytes

  // Each line has 199 characters and passes the line limit, so the nesting depth is what stops
  // this program.
  std::vector<std::string> nested(300, std::string(199, '('));  // 59,700 parentheses
  nested.push_back("1;");
  EXPECT_FALSE(Run(nested));
  EXPECT_NE(output.back().find("nested deeper"), std::string::npos);
  std::string powers = "x=2";
  // Sixty chained powers group from the right and so nest as well, but they stay within the depth
  // allowed.
  for (int i = 0; i < 60; ++i) powers += "^1";
  EXPECT_TRUE(Run(powers + ";"));
  EXPECT_EQ(value, 2);
  // 100 + 50 = 150 open parentheses, spread over two lines and closed over the next, are still
  // accepted.
  EXPECT_TRUE(Run(std::vector<std::string>{std::string(100, '('), std::string(50, '(') + "1" + std::string(50, ')'),
                                           std::string(100, ')') + ";"}));
  EXPECT_EQ(value, 1);

  EXPECT_FALSE(Run(std::string(201, ' ') + "x=1;"));
  EXPECT_NE(output[0].find("line longer"), std::string::npos);
  // Each line is 195 + 4 = 199 characters and passes by itself; the total of 330 × 199 = 65,670 is
  // too long.
  EXPECT_FALSE(Run(std::vector<std::string>(330, std::string(195, ' ') + "x=1;")));
  EXPECT_NE(output[0].find("program longer"), std::string::npos);
}

}  // namespace
