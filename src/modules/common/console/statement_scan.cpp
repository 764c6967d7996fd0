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

// The server's lexer takes every ASCII control character (a vertical tab included, which RE2's
// \s and the block list's pattern do not) between tokens as a blank.
bool Blank(unsigned char c) { return c <= ' ' || c == 0x7f; }

// Splits the text into tokens as the server reads it. Returns false for an open quote or an
// unclosed ordinary comment. An executable comment is marked and its content read as code.
bool Tokenize(std::string_view t, QuoteRules rules, StatementShape& out) {
  const size_t n = t.size();
  size_t i = 0;
  bool in_executable = false;
  std::string& plain = out.without_comments;
  plain.reserve(n);
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (Blank(c)) {
      plain += ' ';
      ++i;
    } else if (c == '#' || (c == '-' && i + 1 < n && t[i + 1] == '-' &&
                            (i + 2 >= n || Blank(static_cast<unsigned char>(t[i + 2]))))) {
      const size_t eol = t.find('\n', i);
      plain += ' ';
      i = eol == std::string_view::npos ? n : eol;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      size_t body = i + 2;
      const bool mariadb_only = body + 1 < n && t[body] == 'M' && t[body + 1] == '!';
      if (mariadb_only || (body < n && t[body] == '!')) out.executable_comment = true;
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
      const bool name = c == '`' || (c == '"' && rules.ansi_quotes);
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
        if (rules.backslash_escapes && !name && d == '\\' && j + 1 < n) {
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

// A word, or a name in back-quotes or double quotes (a function is called by its quoted name
// too: `load_file`('x')), equal to `w` (upper case).
bool IsWordOrName(const std::vector<Token>& ts, size_t i, std::string_view w) {
  if (i >= ts.size()) return false;
  if (ts[i].type == Token::kWord) return ts[i].text == w;
  return ts[i].type == Token::kQuoted && EqualsNoCase(ts[i].text, w);
}

bool InList(const std::vector<Token>& ts, size_t i, std::initializer_list<std::string_view> ws) {
  for (std::string_view w : ws) {
    if (IsWordOrName(ts, i, w)) return true;
  }
  return false;
}

// Where each statement of the text starts (after opening parentheses): the first token and the
// one after every semicolon. The server runs one statement only, but a later one is refused
// rather than left to its parser.
std::vector<size_t> StatementStarts(const std::vector<Token>& ts) {
  std::vector<size_t> starts;
  bool at_start = true;
  for (size_t i = 0; i < ts.size(); ++i) {
    if (IsSymbol(ts, i, ';')) {
      at_start = true;
    } else if (at_start && !IsSymbol(ts, i, '(')) {
      starts.push_back(i);
      at_start = false;
    }
  }
  return starts;
}

bool BlockListedStart(const std::vector<Token>& ts) {
  for (size_t i : StatementStarts(ts)) {
    if (InList(ts, i, {"DROP", "TRUNCATE", "ALTER", "GRANT", "REVOKE", "SHUTDOWN"})) return true;
  }
  return false;
}

// Statements that change the server rather than the bank's data, for no caller of the console.
bool ServerAdministration(const std::vector<Token>& ts) {
  for (size_t i : StatementStarts(ts)) {
    if (InList(ts, i, {"FLUSH", "KILL", "INSTALL", "UNINSTALL", "PURGE", "RESET", "BINLOG",
                       "HANDLER", "DO", "LOCK", "UNLOCK", "BACKUP", "CACHE", "SHUTDOWN"})) {
      return true;
    }
    if (IsWord(ts, i, "LOAD") && IsWord(ts, i + 1, "INDEX")) return true;
    if (IsWord(ts, i, "CHANGE") && (IsWord(ts, i + 1, "MASTER") || IsWord(ts, i + 1, "REPLICATION")))
      return true;
    if ((IsWord(ts, i, "START") || IsWord(ts, i, "STOP")) &&
        InList(ts, i + 1, {"SLAVE", "REPLICA", "ALL"})) {
      return true;
    }
    if (IsWord(ts, i, "CREATE") || IsWord(ts, i, "RENAME")) {
      size_t k = i + 1;
      if (IsWord(ts, k, "OR") && IsWord(ts, k + 1, "REPLACE")) k += 2;
      if (InList(ts, k, {"USER", "ROLE", "SERVER"})) return true;
    }
    if (IsWord(ts, i, "SHOW") && IsWord(ts, i + 1, "CREATE") && IsWord(ts, i + 2, "USER"))
      return true;
    if (IsWord(ts, i, "SET")) {
      for (size_t k = i + 1; k < ts.size() && !IsSymbol(ts, k, ';'); ++k) {
        if (InList(ts, k, {"GLOBAL", "PERSIST", "PERSIST_ONLY", "PASSWORD", "ROLE"})) return true;
      }
    }
  }
  return false;
}

// What lies beyond the bank's own data on the server: other sessions' statements with their
// literals (the process list, the engine's status), the account's grants with its password hash.
// Of the catalogue only the lists the screens and the console read are open: columns, tables,
// schemas, indexes, keys and routine names. A mention of the catalogue in any other place (USE,
// SHOW … FROM) would open the rest to unqualified names.
bool ReachesOtherSessions(const std::vector<Token>& ts) {
  static const std::set<std::string> kOpenCatalogue = {"COLUMNS",    "TABLES",           "SCHEMATA",
                                                       "STATISTICS", "KEY_COLUMN_USAGE", "ROUTINES"};
  for (size_t i = 0; i < ts.size(); ++i) {
    if (!IsWordOrName(ts, i, "INFORMATION_SCHEMA")) continue;
    if (!IsSymbol(ts, i + 1, '.') || !IsName(ts, i + 2) || !kOpenCatalogue.count(Upper(ts[i + 2].text)))
      return true;
  }
  for (size_t i : StatementStarts(ts)) {
    if (!IsWord(ts, i, "SHOW")) continue;
    const size_t k = IsWord(ts, i + 1, "FULL") ? i + 2 : i + 1;
    if (InList(ts, k, {"PROCESSLIST", "GRANTS", "ENGINE"})) return true;
  }
  return false;
}

bool DynamicOrFileAccess(const std::vector<Token>& ts) {
  for (size_t first : StatementStarts(ts)) {
    if (InList(ts, first, {"PREPARE", "EXECUTE", "DEALLOCATE"})) return true;
    if (!IsWord(ts, first, "CREATE")) continue;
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
    if (InList(ts, i, {"LOAD_FILE", "OUTFILE", "DUMPFILE"})) return true;
    if (IsWord(ts, i, "LOAD") && (IsWord(ts, i + 1, "DATA") || IsWord(ts, i + 1, "XML")))
      return true;
  }
  return false;
}

// In a query, a word that makes it write, call, read a file or change a setting, wherever it
// stands: after a comment, behind a schema's name, back-quoted. The few reads that spell one of
// them name it in a fixed place (SHOW CHARACTER SET, SHOW [CREATE] PROCEDURE …).
bool QueryBeyondRead(const std::vector<Token>& ts) {
  for (size_t i = 0; i < ts.size(); ++i) {
    if (!InList(ts, i, {"INTO", "OUTFILE", "DUMPFILE", "PROCEDURE", "LOAD_FILE", "LOAD", "SET",
                        "DO", "FLUSH", "HANDLER", "KILL", "SHUTDOWN", "PREPARE", "EXECUTE",
                        "DEALLOCATE"})) {
      continue;
    }
    if (IsWord(ts, i, "SET") && i > 0 && IsWord(ts, i - 1, "CHARACTER")) continue;
    if (IsWord(ts, i, "PROCEDURE") && i > 0 &&
        (IsWord(ts, i - 1, "SHOW") || (IsWord(ts, i - 1, "CREATE") && IsWord(ts, i - 2, "SHOW"))))
      continue;
    return true;
  }
  return false;
}

}  // namespace

StatementShape ScanStatement(std::string_view text, QuoteRules rules) {
  StatementShape s;
  if (!Tokenize(text, rules, s)) {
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
  if (RE2::PartialMatch(text, kBlockList) || RE2::PartialMatch(s.without_comments, kBlockList) ||
      BlockListedStart(s.tokens)) {
    return Refusal{kBlockListMessage, true, false};
  }
  if (s.executable_comment) return Refusal{kExecutableCommentMessage, false, false};
  // What the server reads past an open quote or comment is not what was vetted, for any role.
  if (s.kind == StatementKind::kUnreadable) return Refusal{kUnreadableMessage, false, false};
  if (ReachesOtherSessions(s.tokens)) return Refusal{kOtherSchemaMessage, false, false};
  if (ServerAdministration(s.tokens)) return Refusal{kServerAdminMessage, false, false};
  if (DynamicOrFileAccess(s.tokens)) return Refusal{kDynamicSqlMessage, false, false};
  if (s.kind == StatementKind::kQuery && QueryBeyondRead(s.tokens)) {
    return Refusal{kQueryWordMessage, false, false};
  }
  return std::nullopt;
}

bool NamesSchema(const StatementShape& s, const std::set<std::string>& denied_upper) {
  for (const Token& t : s.tokens) {
    if (t.type == Token::kSymbol || t.type == Token::kNumber) continue;
    if (denied_upper.count(t.type == Token::kWord ? t.text : Upper(t.text))) return true;
  }
  return false;
}

}  // namespace rovalt::console
