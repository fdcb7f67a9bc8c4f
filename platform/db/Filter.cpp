/*
 * Turns filter text into a tree of FilterNode and puts that tree to use in two ways. ParseFilter
 * runs a recursive-descent parser whose levels (Or, And, Factor) give the precedence of the
 * operators. FilterToSql then writes the tree as an SQL expression and appends its values to a
 * parameter list, while EvalFilter decides the same tree for one row held in memory. Both walk the
 * tree recursively, so the depth limit enforced during the parse bounds them too.
 */
#include "platform/db/Filter.h"

#include <algorithm>
#include <cctype>

#include "platform/codec/Big5.h"
#include "platform/db/Backend.h"

namespace db {

namespace {

class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}

  // Text left after a complete condition is an error, not ignored: "a=1 b=2" stops at the b and
  // reports position 5.
  std::unique_ptr<FilterNode> Parse() {
    int depth = 0;
    auto n = Or(depth);
    Skip();
    if (p_ < s_.size()) Fail("unexpected text");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    // A long filter is quoted in part: the message is shown in a box.
    std::string shown = s_.size() > 200 ? codec::CutBig5(s_, 200) + "..." : s_;
    throw EDatabaseError("Filter error at " + std::to_string(p_ + 1) + ": " + what + " in [" + shown + "]");
  }
  void Skip() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  // On a match the position moves past the word; otherwise only leading blanks are consumed, so
  // the caller can try something else at the same place.
  bool Word(const char* w) {
    Skip();
    size_t n = std::char_traits<char>::length(w);
    if (p_ + n > s_.size() || !SameName(s_.substr(p_, n), w)) return false;
    // The word must end here, otherwise a field such as "notes" would be read as "not" followed by
    // "es". Bytes from 0x80 up count as part of a name, as they do in Name().
    if (p_ + n < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[p_ + n]);
      if (std::isalnum(c) || c == '_' || c >= 0x80) return false;
    }
    p_ += n;
    return true;
  }
  // One node over the terms of a chain ("a or b or c" is one Or of three), so a long chain
  // neither deepens the tree nor the SQL; depth is the node's depth of operators.
  template <class Next>
  std::unique_ptr<FilterNode> Chain(FilterNode::Kind kind, const char* word, int& depth, Next next) {
    auto first = next(depth);
    // A single term is handed back unwrapped, so And and Or nodes have at least two kids and a
    // lone term adds no depth.
    if (!Word(word)) return first;
    auto n = std::make_unique<FilterNode>();
    n->kind = kind;
    n->kids.push_back(std::move(first));
    do {
      // Further terms are measured separately and the deepest one counts; the chain itself then
      // adds one level, whatever its length.
      int d = 0;
      n->kids.push_back(next(d));
      depth = std::max(depth, d);
    } while (Word(word));
    Deeper(depth);
    return n;
  }
  // The terms of an "or" are whole "and" chains, so "and" binds tighter: "a=1 or b=2 and c=3"
  // becomes Or(a, And(b, c)) with depth 2.
  std::unique_ptr<FilterNode> Or(int& depth) {
    return Chain(FilterNode::Or, "or", depth, [this](int& d) { return And(d); });
  }
  std::unique_ptr<FilterNode> And(int& depth) {
    return Chain(FilterNode::And, "and", depth, [this](int& d) { return Factor(d); });
  }
  // Two counts share one limit: depth grows from the leaves up as operators are built, nesting_
  // grows from the top down while parentheses and not's are still open.
  void Deeper(int& depth) { Bound(++depth); }
  void Bound(int level) {
    if (level > kMaxFilterDepth) Fail("nested deeper than " + std::to_string(kMaxFilterDepth) + " levels");
  }
  std::unique_ptr<FilterNode> Factor(int& depth) {
    depth = 0;
    Skip();
    const bool isNot = Word("not");
    if (isNot || (p_ < s_.size() && s_[p_] == '(')) {
      // Parentheses and not's nest the parse itself: bounded before it goes deeper.
      Bound(++nesting_);
      std::unique_ptr<FilterNode> n;
      if (isNot) {
        n = std::make_unique<FilterNode>();
        n->kind = FilterNode::Not;
        // "not" takes just the next factor: "not a=1 and b=2" means (not a=1) and b=2.
        n->kids.push_back(Factor(depth));
        Deeper(depth);
      } else {
        ++p_;
        // Parentheses produce no node of their own; depth is that of the condition inside, and
        // nesting_ alone accounts for them.
        n = Or(depth);
        Skip();
        if (p_ >= s_.size() || s_[p_] != ')') Fail("missing )");
        ++p_;
      }
      --nesting_;
      return n;
    }
    auto n = std::make_unique<FilterNode>();
    n->field = Name();
    Skip();
    // The two-character operators come first, since "<" would otherwise match the start of "<="
    // and leave "=" in front of the value.
    static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
    for (const char* op : ops) {
      size_t len = std::char_traits<char>::length(op);
      if (s_.compare(p_, len, op) == 0) {
        n->op = op;
        p_ += len;
        break;
      }
    }
    if (n->op.empty()) Fail("comparison expected");
    Skip();
    if (p_ < s_.size() && s_[p_] == '\'') {
      ++p_;
      std::string v;
      for (;;) {
        if (p_ >= s_.size()) Fail("unterminated text");
        // A doubled quote stands for one quote and the text goes on: 'it''s' yields it's. A single
        // one ends the text.
        if (s_[p_] == '\'') {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
            v += '\'';
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        v += s_[p_++];
      }
      // The star is a wildcard just at the end and just for = and <>. With "<" or the other
      // operators it remains an ordinary character of the value.
      if (!v.empty() && v.back() == '*' && (n->op == "=" || n->op == "<>")) {
        v.pop_back();
        n->prefix = true;
      }
      n->value = Value(v);
    } else {
      size_t b = p_;
      // The token is taken greedily and judged afterwards, so "1.5e-3" is read as one piece; what
      // is neither null nor a number is refused.
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.' ||
                                s_[p_] == '-' || s_[p_] == '+'))
        ++p_;
      std::string t = s_.substr(b, p_ - b);
      double d = 0;
      if (SameName(t, "null"))
        n->value = Value();
      else if (ParseNumber(t, d))
        n->value = Value(d);
      else
        Fail("value expected");
    }
    return n;
  }
  std::string Name() {
    Skip();
    if (p_ >= s_.size()) Fail("field name expected");
    char c = s_[p_];
    // A delimited name runs to the next closing mark and may hold blanks or operators; there is no
    // escape for the closing mark itself.
    if (c == '"' || c == '[') {
      char close = c == '"' ? '"' : ']';
      size_t e = s_.find(close, p_ + 1);
      if (e == std::string::npos) Fail("unterminated name");
      std::string n = s_.substr(p_ + 1, e - p_ - 1);
      p_ = e + 1;
      return n;
    }
    size_t b = p_;
    while (p_ < s_.size()) {
      unsigned char u = static_cast<unsigned char>(s_[p_]);
      if (std::isalnum(u) || u == '_' || u >= 0x80)
        ++p_;
      else
        break;
    }
    if (p_ == b) Fail("field name expected");
    return s_.substr(b, p_ - b);
  }

  const std::string& s_;
  size_t p_ = 0;
  int nesting_ = 0;
};

const std::string kMaxChar = "\xF4\x8F\xBF\xBF";  // U+10FFFF sorts after every character

}  // namespace

std::unique_ptr<FilterNode> ParseFilter(const std::string& text) { return Parser(text).Parse(); }

// Terms of a long chain go in groups of kChunk, each group in parentheses, so the SQL's
// expression depth grows with the logarithm of the chain and stays under SQLite's limit.
static constexpr size_t kChunk = 64;

// Joins terms b up to but not including e inside one pair of parentheses: a and b with " OR " give
// "(a OR b)".
static std::string Joined(const std::vector<std::string>& terms, size_t b, size_t e, const char* join) {
  std::string out = "(";
  for (size_t k = b; k < e; ++k) out += (k > b ? join : "") + terms[k];
  return out + ")";
}

// Each pass turns up to 64 terms into one: 5000 terms become 79 groups, then 2, which are joined
// last.
static std::string JoinChunked(std::vector<std::string> terms, const char* join) {
  while (terms.size() > kChunk) {
    std::vector<std::string> groups;
    for (size_t i = 0; i < terms.size(); i += kChunk)
      groups.push_back(Joined(terms, i, std::min(terms.size(), i + kChunk), join));
    terms = std::move(groups);
  }
  return Joined(terms, 0, terms.size(), join);
}

// A placeholder's number is the size of params just after its value was appended. The caller may
// therefore pass a list that already holds values, but must bind it in this order.
std::string FilterToSql(const FilterNode& n,
                        const std::function<std::string(const std::string&)>& column,
                        const std::function<Value(const std::string&, const Value&)>& literal,
                        bool nc, std::vector<Value>& params) {
  switch (n.kind) {
    case FilterNode::And:
    case FilterNode::Or: {
      std::vector<std::string> terms;
      terms.reserve(n.kids.size());
      for (const auto& k : n.kids) terms.push_back(FilterToSql(*k, column, literal, nc, params));
      return JoinChunked(std::move(terms), n.kind == FilterNode::And ? " AND " : " OR ");
    }
    case FilterNode::Not:
      return "(NOT " + FilterToSql(*n.kids[0], column, literal, nc, params) + ")";
    case FilterNode::Compare: break;
  }
  std::string col = column(n.field);
  if (nc) col += " COLLATE BIG5NC";
  // A prefix becomes a range. With one parameter already present, 'ab*' gives "(col >= ?2 AND col
  // < ?3)", bound to "ab" and "ab" plus kMaxChar.
  if (n.prefix) {
    Value v = literal(n.field, n.value);
    std::string p = v.AsString();
    // Every text begins with the empty prefix, so the answer is constant and no parameter is
    // added.
    if (p.empty()) return n.op == "=" ? "1" : "0";
    params.push_back(Value(p));
    params.push_back(Value(p + kMaxChar));
    std::string s = "(" + col + " >= ?" + std::to_string(params.size() - 1) + " AND " + col + " < ?" +
                    std::to_string(params.size()) + ")";
    return n.op == "=" ? s : "(NOT " + s + ")";
  }
  Value v = literal(n.field, n.value);
  // Comparing with NULL in SQL yields no truth value, so the operators are spelled out as if null
  // were the smallest value: ">=" takes all rows, "<" none.
  if (v.IsNull()) {
    if (n.op == "=" || n.op == "<=") return "(" + col + " IS NULL)";
    if (n.op == "<>" || n.op == ">") return "(" + col + " IS NOT NULL)";
    if (n.op == ">=") return "1";
    return "0";
  }
  params.push_back(v);
  std::string op = n.op;
  return "(" + col + " " + op + " ?" + std::to_string(params.size()) + ")";
}

// And and Or stop at the first kid that settles the result, so get may not be called for fields
// named in later terms.
bool EvalFilter(const FilterNode& n,
                const std::function<std::pair<Value, FieldType>(const std::string&)>& get,
                bool nc) {
  switch (n.kind) {
    case FilterNode::And:
      for (const auto& k : n.kids)
        if (!EvalFilter(*k, get, nc)) return false;
      return true;
    case FilterNode::Or:
      for (const auto& k : n.kids)
        if (EvalFilter(*k, get, nc)) return true;
      return false;
    case FilterNode::Not: return !EvalFilter(*n.kids[0], get, nc);
    case FilterNode::Compare: break;
  }
  auto [v, type] = get(n.field);
  int c;
  bool numeric = !IsTextType(type) && !IsDateType(type) && type != FieldType::Blob;
  // A prefix test works on the value's text form whatever the field type, so it comes before the
  // split into numbers and text.
  if (n.prefix) {
    std::string s = v.AsString(), p = n.value.AsString();
    bool match = s.size() >= p.size() && CompareBig5(s.substr(0, p.size()), p, nc) == 0;
    return n.op == "=" ? match : !match;
  }
  if (numeric) {
    // Null ranks below numbers: a null field against 5 gives c = -1, so "<" and "<>" hold and "="
    // does not.
    if (v.IsNull() || n.value.IsNull() ||
        (n.value.IsText() && n.value.Text().find_first_not_of(' ') == std::string::npos)) {
      bool a = v.IsNull(), b = n.value.IsNull() || n.value.AsString().empty();
      c = a == b ? 0 : (a ? -1 : 1);
    } else {
      double x = v.AsFloat(), y = n.value.AsFloat();
      c = x < y ? -1 : (x > y ? 1 : 0);
    }
  } else {
    // Trailing blanks of the filter's value are dropped, so 'ab  ' compares as 'ab'; the field's
    // value is compared as it stands.
    std::string y = n.value.AsString();
    while (!y.empty() && y.back() == ' ') y.pop_back();
    c = CompareBig5(v.AsString(), y, nc);
  }
  if (n.op == "=") return c == 0;
  if (n.op == "<>") return c != 0;
  if (n.op == "<") return c < 0;
  if (n.op == "<=") return c <= 0;
  if (n.op == ">") return c > 0;
  return c >= 0;
}

}  // namespace db
