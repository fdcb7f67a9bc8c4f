/*
 * Rewrites a SQL statement into the form SQLite accepts, without parsing its grammar. The text is
 * cut into tokens that together keep every character of the input, and a walk over index ranges of
 * them copies what it does not recognise and replaces a few function forms, month-first date
 * literals and table names that carry a .db suffix or a path. Arguments of a rewritten function go
 * back through the same walk, so nested calls are translated too. A rewritten call without its
 * closing parenthesis raises EDatabaseError.
 */
#include "platform/db/SqlTranslator.h"

#include <cctype>
#include <vector>

#include "platform/db/Schema.h"
#include "platform/db/Value.h"

namespace db {

namespace {

// Str is single-quoted text and QIdent double-quoted; both keep their quotes and doubled quotes in
// text, so a token can be copied out verbatim. Numbers come out as Word.
struct Tok {
  enum Kind { Space, Word, QIdent, Str, Punct } kind;
  std::string text;
};

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one token. The parameter is
// unsigned because isalnum is undefined for negative char values.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80 || c == '$'; }

std::vector<Tok> Tokenize(std::string_view s) {
  std::vector<Tok> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t b = i;
    if (std::isspace(c)) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Tok::Space, std::string(s.substr(b, i - b))});
    } else if (c == '\'' || c == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == static_cast<char>(c)) {
          // A doubled quote is an escaped one and does not end the token: 'it''s' is a single Str.
          if (i + 1 < s.size() && s[i + 1] == static_cast<char>(c)) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({c == '\'' ? Tok::Str : Tok::QIdent, std::string(s.substr(b, i - b))});
    } else if (IsWordChar(c)) {
      while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Tok::Word, std::string(s.substr(b, i - b))});
    } else {
      std::string two(s.substr(i, 2));
      if (two == "||" || two == "<=" || two == ">=" || two == "<>" || two == "!=") {
        out.push_back({Tok::Punct, two});
        i += 2;
      } else {
        out.push_back({Tok::Punct, std::string(1, static_cast<char>(c))});
        ++i;
      }
    }
  }
  return out;
}

// Matches bare words only, so a quoted "FROM" or 'FROM' never acts as a keyword.
bool Is(const Tok& t, const char* word) { return t.kind == Tok::Word && SameName(t.text, word); }

std::string Unquote(const std::string& q) {
  std::string s;
  // The bounds leave out the outer quotes, and the inner test stops short of the closing one, so
  // only a doubled quote inside the text is collapsed: 'it''s' gives it's.
  for (size_t i = 1; i + 1 < q.size(); ++i) {
    s += q[i];
    if (q[i] == q[0] && i + 1 < q.size() - 1 && q[i + 1] == q[0]) ++i;
  }
  return s;
}

std::string QuoteId(const std::string& n) {
  std::string s = "\"";
  for (char c : n) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

bool EndsWithDb(const std::string& s) {
  return s.size() > 3 && s[s.size() - 3] == '.' && SameName(s.substr(s.size() - 2), "db");
}

class Translator {
 public:
  explicit Translator(std::vector<Tok> t) : t_(std::move(t)) {}

  std::string Run() { return Range(0, t_.size()); }

 private:
  // The index of the token after the ')' matching the '(' at open.
  size_t Close(size_t open) const {
    // The result is the index of the matching ')' itself. Callers use it as the exclusive end of
    // the arguments and then assign it to i, so the loop's own increment steps past the call.
    int depth = 0;
    for (size_t i = open; i < t_.size(); ++i) {
      if (t_[i].kind != Tok::Punct) continue;
      if (t_[i].text == "(") ++depth;
      if (t_[i].text == ")" && --depth == 0) return i;
    }
    throw EDatabaseError("SQL: unbalanced parentheses");
  }
  size_t NextSig(size_t i, size_t end) const {
    while (i < end && t_[i].kind == Tok::Space) ++i;
    return i;
  }
  size_t PrevSig(size_t i) const {
    while (i > 0) {
      --i;
      if (t_[i].kind != Tok::Space) return i;
    }
    // SIZE_MAX means that nothing but space comes before; test for it before indexing t_.
    return SIZE_MAX;
  }
  // Splits [b, e) at top-level keyword tokens; returns the pieces and their keywords.
  std::vector<std::pair<std::string, std::pair<size_t, size_t>>> Split(
      size_t b, size_t e, const std::vector<const char*>& words) const {
    // The first piece has an empty keyword, and there is always at least one piece. Keyword tokens
    // belong to no piece, and those inside parentheses are skipped, so the FROM of a nested
    // subquery or call does not split the outer arguments.
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> parts;
    std::string kw;
    size_t start = b;
    int depth = 0;
    for (size_t i = b; i < e; ++i) {
      if (t_[i].kind == Tok::Punct && t_[i].text == "(") ++depth;
      if (t_[i].kind == Tok::Punct && t_[i].text == ")") --depth;
      if (depth == 0 && t_[i].kind == Tok::Word) {
        for (const char* w : words) {
          if (SameName(t_[i].text, w)) {
            parts.push_back({kw, {start, i}});
            kw = FoldName(w);
            start = i + 1;
            break;
          }
        }
      }
    }
    parts.push_back({kw, {start, e}});
    return parts;
  }
  std::string Trimmed(size_t b, size_t e) {
    // Translates before trimming, which is how nested calls inside an argument get rewritten.
    std::string s = Range(b, e);
    size_t x = s.find_first_not_of(" \t\r\n");
    size_t y = s.find_last_not_of(" \t\r\n");
    return x == std::string::npos ? "" : s.substr(x, y - x + 1);
  }

  std::string Range(size_t b, size_t e) {
    // Function calls nest the translation; SQLite's own parser takes far fewer levels.
    struct Level {
      // A reference to depth_, so the count spans the recursion through Trimmed and falls again on
      // every return. Only rewritten calls add a level; plain parentheses are copied in the same
      // loop.
      int& d;
      explicit Level(int& depth) : d(depth) {
        if (++d > 200) throw EDatabaseError("SQL: nested too deeply");
      }
      ~Level() { --d; }
    } level(depth_);
    std::string out;
    for (size_t i = b; i < e; ++i) {
      const Tok& t = t_[i];
      if (t.kind == Tok::Word) {
        size_t p = NextSig(i + 1, e);
        bool call = p < e && t_[p].kind == Tok::Punct && t_[p].text == "(";
        if (call && Is(t, "SUBSTRING")) {
          size_t c = Close(p);
          // SUBSTRING(name FROM 2 FOR 3) splits into three pieces and becomes substr(name, 2, 3).
          // The comma form has one piece and only changes its function name.
          auto parts = Split(p + 1, c, {"FROM", "FOR"});
          if (parts.size() > 1) {
            out += "substr(" + Trimmed(parts[0].second.first, parts[0].second.second);
            for (size_t k = 1; k < parts.size(); ++k)
              out += ", " + Trimmed(parts[k].second.first, parts[k].second.second);
            out += ")";
          } else {
            out += "substr(" + Range(p + 1, c) + ")";
          }
          i = c;
          continue;
        }
        if (call && Is(t, "TRIM")) {
          size_t c = Close(p);
          auto parts = Split(p + 1, c, {"FROM"});
          if (parts.size() == 2) {
            // TRIM(LEADING '0' FROM code) becomes ltrim(code, '0'): hb moves past the side word,
            // and what remains before FROM is the set of characters. When nothing remains, the
            // second argument is left out and SQLite trims spaces.
            size_t hb = NextSig(parts[0].second.first, parts[0].second.second);
            std::string fn = "trim";
            if (hb < parts[0].second.second && Is(t_[hb], "LEADING")) fn = "ltrim", ++hb;
            else if (hb < parts[0].second.second && Is(t_[hb], "TRAILING")) fn = "rtrim", ++hb;
            else if (hb < parts[0].second.second && Is(t_[hb], "BOTH")) ++hb;
            std::string chars = Trimmed(hb, parts[0].second.second);
            out += fn + "(" + Trimmed(parts[1].second.first, parts[1].second.second);
            if (!chars.empty()) out += ", " + chars;
            out += ")";
          } else {
            out += "trim(" + Range(p + 1, c) + ")";
          }
          i = c;
          continue;
        }
        if (call && Is(t, "EXTRACT")) {
          size_t c = Close(p);
          auto parts = Split(p + 1, c, {"FROM"});
          if (parts.size() != 2) throw EDatabaseError("SQL: EXTRACT needs FROM");
          std::string what = FoldName(Trimmed(parts[0].second.first, parts[0].second.second));
          const char* fmt = what == "year"     ? "%Y"
                            : what == "month"  ? "%m"
                            : what == "day"    ? "%d"
                            : what == "hour"   ? "%H"
                            : what == "minute" ? "%M"
                            : what == "second" ? "%S"
                                               : nullptr;
          if (!fmt) throw EDatabaseError("SQL: EXTRACT of " + what);
          // strftime returns zero-padded text, so the cast makes a March date yield the number 3
          // instead of '03'.
          out += std::string("CAST(strftime('") + fmt + "', " +
                 Trimmed(parts[1].second.first, parts[1].second.second) + ") AS INTEGER)";
          i = c;
          continue;
        }
        if (call && Is(t, "CAST")) {
          size_t c = Close(p);
          auto parts = Split(p + 1, c, {"AS"});
          // Without a single top-level AS the call is not rewritten here, and its tokens are
          // copied one by one below.
          if (parts.size() == 2) {
            std::string expr = Trimmed(parts[0].second.first, parts[0].second.second);
            size_t tb = NextSig(parts[1].second.first, parts[1].second.second);
            std::string type = tb < c ? FoldName(t_[tb].text) : "";
            // Used for character types only: CAST(x AS CHAR(3)) becomes substr(CAST(x AS TEXT), 1,
            // 3), while NUMERIC(10,2) becomes plain REAL.
            std::string size;
            size_t q = NextSig(tb + 1, c);
            if (q < c && t_[q].text == "(") {
              size_t qc = Close(q);
              size = Trimmed(q + 1, qc);
            }
            if (type == "char" || type == "varchar" || type == "character") {
              // CHAR(n) keeps the first n characters.
              if (size.empty())
                out += "CAST(" + expr + " AS TEXT)";
              else
                out += "substr(CAST(" + expr + " AS TEXT), 1, " + size + ")";
            } else if (type == "integer" || type == "smallint" || type == "int" ||
                       type == "bigint") {
              out += "CAST(" + expr + " AS INTEGER)";
            } else if (type == "float" || type == "numeric" || type == "decimal" ||
                       type == "double" || type == "real" || type == "money") {
              out += "CAST(" + expr + " AS REAL)";
            } else {
              out += "CAST(" + expr + " AS " + Trimmed(parts[1].second.first, parts[1].second.second) + ")";
            }
            i = c;
            continue;
          }
        }
        if (Is(t, "DATE")) {
          size_t q = NextSig(i + 1, e);
          if (q < e && t_[q].kind == Tok::Str) {
            std::string v = Unquote(t_[q].text);
            int m = 0, d = 0, y = 0;
            char s1 = 0, s2 = 0;
            // Only the month/day/year form with slashes is converted: DATE '3/7/2001' becomes
            // '2001-03-07', and the DATE word is dropped.
            if (std::sscanf(v.c_str(), "%d%c%d%c%d", &m, &s1, &d, &s2, &y) == 5 && s1 == '/' &&
                s2 == '/') {
              char buf[16];
              std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", y, m, d);
              out += buf;
              i = q;
              continue;
            }
          }
        }
        // Table.DB written bare.
        size_t dot = i + 1;
        // The three tokens must be adjacent, with no space between: Orders.DB becomes "Orders".
        if (dot + 1 < e && t_[dot].kind == Tok::Punct && t_[dot].text == "." &&
            Is(t_[dot + 1], "DB")) {
          out += QuoteId(t.text);
          i = dot + 1;
          continue;
        }
        out += t.text;
        continue;
      }
      if (t.kind == Tok::QIdent) {
        std::string n = Unquote(t.text);
        // Other quoted names are copied as written, with their doubled quotes intact.
        if (EndsWithDb(n) || n.find_first_of("/\\") != std::string::npos) {
          out += QuoteId(BaseTableName(n));
        } else {
          out += t.text;
        }
        continue;
      }
      if (t.kind == Tok::Str) {
        std::string n = Unquote(t.text);
        size_t pv = PrevSig(i);
        // A single-quoted .db name is a table only directly after one of these words; in a
        // comparison such as name = 'x.db' it stays a string.
        bool tablePos = pv != SIZE_MAX &&
                        (Is(t_[pv], "FROM") || Is(t_[pv], "JOIN") || Is(t_[pv], "UPDATE") ||
                         Is(t_[pv], "INTO") || Is(t_[pv], "TABLE"));
        if (tablePos && EndsWithDb(n)) {
          out += QuoteId(BaseTableName(n));
          continue;
        }
        out += t.text;
        continue;
      }
      // Spaces and punctuation pass through unchanged, which keeps the statement's layout.
      out += t.text;
    }
    return out;
  }

  // Never changed after construction, so the index ranges handed between the methods stay valid.
  std::vector<Tok> t_;
  int depth_ = 0;
};

}  // namespace

std::string TranslateSqlToSqlite(std::string_view sql) {
  // The tokens own copies of their text, and each call has its own Translator, so nothing carries
  // over between statements.
  Translator tr(Tokenize(sql));
  return tr.Run();
}

}  // namespace db
