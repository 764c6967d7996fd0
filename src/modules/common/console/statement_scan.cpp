#include "modules/common/console/statement_scan.h"
#include "pkg/utils/strings.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace rovalt::console {
namespace {

bool WordChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

using utils::Upper;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Splits the text into tokens as the server reads it. Returns false for an open quote or an
// unclosed ordinary comment.
bool Tokenize(std::string_view t, bool backslash_escapes, StatementShape& out) {
  const size_t n = t.size();
  size_t i = 0;
  bool in_executable = false;
  std::string& plain = out.without_comments;
  plain.reserve(n);
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (std::isspace(c)) {
      plain += static_cast<char>(c);
      ++i;
    } else if (c == '#' || (c == '-' && i + 1 < n && t[i + 1] == '-' &&
                            (i + 2 >= n || static_cast<unsigned char>(t[i + 2]) <= ' '))) {
      const size_t eol = t.find('\n', i);
      plain += ' ';
      i = eol == std::string_view::npos ? n : eol;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      size_t body = i + 2;
      const bool mariadb_only = body + 1 < n && t[body] == 'M' && t[body + 1] == '!';
      if (!in_executable && (mariadb_only || (body < n && t[body] == '!'))) {
        body += mariadb_only ? 2 : 1;
        while (body < n && std::isdigit(static_cast<unsigned char>(t[body]))) ++body;
        in_executable = true;
        plain += ' ';
        i = body;
        continue;
      }
      const size_t close = t.find("*/", body);
      if (close == std::string_view::npos) return false;
      plain += ' ';
      i = close + 2;
    } else if (in_executable && c == '*' && i + 1 < n && t[i + 1] == '/') {
      in_executable = false;
      plain += ' ';
      i += 2;
    } else if (c == '\'' || c == '"' || c == '`') {
      std::string value;
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        const char d = t[j];
        if (d == static_cast<char>(c)) {
          if (j + 1 < n && t[j + 1] == static_cast<char>(c)) {
            value += d;
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        if (backslash_escapes && c != '`' && d == '\\' && j + 1 < n) {
          value += t[j + 1];
          j += 2;
          continue;
        }
        value += d;
        ++j;
      }
      if (!closed) return false;
      plain.append(t.substr(i, j + 1 - i));
      out.tokens.push_back({c == '\'' ? Token::kString : Token::kQuoted, std::move(value)});
      i = j + 1;
    } else if (WordChar(c)) {
      size_t j = i;
      while (j < n && WordChar(static_cast<unsigned char>(t[j]))) ++j;
      const std::string_view w = t.substr(i, j - i);
      const bool number = std::all_of(w.begin(), w.end(), [](unsigned char x) {
        return std::isdigit(x) != 0;
      });
      plain.append(w);
      out.tokens.push_back({number ? Token::kNumber : Token::kWord, Upper(w)});
      i = j;
    } else {
      plain += static_cast<char>(c);
      out.tokens.push_back({Token::kSymbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return true;
}

bool IsWord(const std::vector<Token>& ts, size_t i, std::string_view w) {
  return i < ts.size() && ts[i].type == Token::kWord && ts[i].text == w;
}
bool IsSymbol(const std::vector<Token>& ts, size_t i, char c) {
  return i < ts.size() && ts[i].type == Token::kSymbol && ts[i].text[0] == c;
}
bool IsName(const std::vector<Token>& ts, size_t i) {
  return i < ts.size() && (ts[i].type == Token::kWord || ts[i].type == Token::kQuoted);
}

size_t SkipWords(const std::vector<Token>& ts, size_t i, std::initializer_list<std::string_view> ws) {
  while (i < ts.size() && ts[i].type == Token::kWord &&
         std::find(ws.begin(), ws.end(), ts[i].text) != ws.end()) {
    ++i;
  }
  return i;
}

// The one table an INSERT, REPLACE, single-table UPDATE or single-table DELETE writes, when it
// is named without a database; "" for anything else.
std::string WriteTarget(const std::vector<Token>& ts, size_t verb) {
  const std::string& v = ts[verb].text;
  size_t i = verb + 1;
  if (v == "INSERT" || v == "REPLACE") {
    i = SkipWords(ts, i, {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE"});
    if (IsWord(ts, i, "INTO")) ++i;
  } else if (v == "UPDATE") {
    i = SkipWords(ts, i, {"LOW_PRIORITY", "IGNORE"});
  } else {  // DELETE
    i = SkipWords(ts, i, {"LOW_PRIORITY", "QUICK", "IGNORE"});
    if (!IsWord(ts, i, "FROM")) return "";
    ++i;
  }
  if (!IsName(ts, i) || IsSymbol(ts, i + 1, '.')) return "";
  const std::string& name = ts[i].text;  // upper-cased when bare; compared without case
  size_t k = i + 1;
  if (v == "UPDATE") {
    if (IsWord(ts, k, "AS")) ++k;
    if (IsName(ts, k) && !IsWord(ts, k, "SET")) ++k;
    if (!IsWord(ts, k, "SET")) return "";
  } else if (v == "DELETE") {
    const bool end = k >= ts.size() || IsSymbol(ts, k, ';');
    if (!end && !IsWord(ts, k, "WHERE") && !IsWord(ts, k, "ORDER") && !IsWord(ts, k, "LIMIT") &&
        !IsWord(ts, k, "RETURNING")) {
      return "";
    }
  }
  return name;
}

// `*` expanding a table's columns (not COUNT(*), not a product).
bool IsWildcard(const std::vector<Token>& ts, size_t i) {
  if (!IsSymbol(ts, i, '*') || i == 0) return false;
  const Token& p = ts[i - 1];
  if (p.type == Token::kSymbol) return p.text == "." || p.text == ",";
  static const std::array<std::string_view, 12> kBefore = {
      "SELECT",   "DISTINCT",     "ALL",          "DISTINCTROW",      "STRAIGHT_JOIN",
      "HIGH_PRIORITY", "SQL_CACHE", "SQL_NO_CACHE", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT",
      "SQL_BIG_RESULT", "SQL_BUFFER_RESULT"};
  return p.type == Token::kWord &&
         std::find(kBefore.begin(), kBefore.end(), p.text) != kBefore.end();
}

// The password column is hidden by its name in the result; a star expanded where the result's
// columns are named otherwise (a later UNION branch, a CTE's column list, a row compared with a
// subquery) would carry it out under another name. So on the user table only one flat SELECT
// with a single star is let through.
bool StarMayRelabelPassword(const StatementShape& s) {
  if (!NamesObject(s, "sys_daftar_user")) return false;
  const auto& ts = s.tokens;
  int stars = 0, selects = 0;
  bool combined = false;
  for (size_t i = 0; i < ts.size(); ++i) {
    if (IsWildcard(ts, i)) ++stars;
    if (IsWord(ts, i, "SELECT")) ++selects;
    if (IsWord(ts, i, "UNION") || IsWord(ts, i, "INTERSECT") || IsWord(ts, i, "EXCEPT") ||
        IsWord(ts, i, "WITH"))
      combined = true;
  }
  if (stars == 0) return false;
  return stars > 1 || selects != 1 || combined || !IsWord(ts, 0, "SELECT");
}

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                     [](unsigned char a, unsigned char b) {
                       return std::tolower(a) == std::tolower(b);
                     }) != hay.end();
}

bool DynamicOrFileAccess(const StatementShape& s) {
  const auto& ts = s.tokens;
  size_t first = 0;
  while (IsSymbol(ts, first, '(')) ++first;
  if (IsWord(ts, first, "PREPARE") || IsWord(ts, first, "EXECUTE") ||
      IsWord(ts, first, "DEALLOCATE")) {
    return true;
  }
  if (IsWord(ts, first, "CREATE")) {
    static const std::array<std::string_view, 19> kObjects = {
        "TABLE",     "VIEW",   "INDEX",   "DATABASE", "SCHEMA",    "UNIQUE",    "FULLTEXT",
        "SPATIAL",   "TEMPORARY", "USER", "ROLE",     "SEQUENCE",  "SERVER",    "TABLESPACE",
        "PROCEDURE", "FUNCTION", "TRIGGER", "EVENT",  "PACKAGE"};
    for (size_t i = first + 1; i < ts.size(); ++i) {
      if (ts[i].type != Token::kWord) continue;
      if (std::find(kObjects.begin(), kObjects.end(), ts[i].text) == kObjects.end()) continue;
      const std::string& k = ts[i].text;
      if (k == "PROCEDURE" || k == "FUNCTION" || k == "TRIGGER" || k == "EVENT" || k == "PACKAGE")
        return true;
      break;
    }
  }
  for (size_t i = 0; i < ts.size(); ++i) {
    if (IsWord(ts, i, "INTO") && (IsWord(ts, i + 1, "OUTFILE") || IsWord(ts, i + 1, "DUMPFILE")))
      return true;
    if (IsWord(ts, i, "LOAD") && (IsWord(ts, i + 1, "DATA") || IsWord(ts, i + 1, "XML")))
      return true;
    if (IsWord(ts, i, "LOAD_FILE") && IsSymbol(ts, i + 1, '(')) return true;
  }
  return false;
}

}  // namespace

StatementShape ScanStatement(std::string_view text, bool backslash_escapes) {
  StatementShape s;
  if (!Tokenize(text, backslash_escapes, s)) {
    s.kind = StatementKind::kUnreadable;
    return s;
  }
  const auto& ts = s.tokens;
  if (ts.empty()) {
    s.kind = StatementKind::kEmpty;
    return s;
  }
  size_t first = 0;
  while (IsSymbol(ts, first, '(')) ++first;
  if (first >= ts.size() || ts[first].type != Token::kWord) {
    s.kind = StatementKind::kOther;
    return s;
  }
  const std::string& w = ts[first].text;
  if (w == "SELECT" || w == "WITH" || w == "SHOW" || w == "DESC" || w == "DESCRIBE" ||
      w == "EXPLAIN") {
    s.kind = StatementKind::kQuery;
  } else if (first == 0 && (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "REPLACE")) {
    s.kind = StatementKind::kWrite;
    s.write_table = WriteTarget(ts, first);
  } else {
    s.kind = StatementKind::kOther;
  }
  return s;
}

bool NamesObject(const StatementShape& s, std::string_view name) {
  for (const Token& t : s.tokens) {
    if ((t.type == Token::kWord || t.type == Token::kQuoted) && EqualsNoCase(t.text, name))
      return true;
  }
  return false;
}

std::optional<Refusal> RefusalOf(std::string_view text, const StatementShape& s) {
  // Any mention at all, comments and strings included: the name is never needed by the screens,
  // and a statement that spells it in a WHERE would read the digest out character by character.
  if (ContainsNoCase(text, "user_web_password") || StarMayRelabelPassword(s)) {
    return Refusal{kPasswordColumnMessage, false, true};
  }
  static const RE2 kBlockList("(?i)(?:^|;)\\s*(DROP|TRUNCATE|ALTER|GRANT|REVOKE|SHUTDOWN)\\b");
  if (RE2::PartialMatch(text, kBlockList) || RE2::PartialMatch(s.without_comments, kBlockList)) {
    return Refusal{kBlockListMessage, true, false};
  }
  if (DynamicOrFileAccess(s)) return Refusal{kDynamicSqlMessage, false, false};
  return std::nullopt;
}

}  // namespace rovalt::console
