#pragma once
// What the console needs to know of a statement before it runs it: its text without comments,
// its kind and write target, the names it mentions. Read from the tokens the server itself would
// see (quotes, back-quotes and comments honoured), never from substrings, so a comment in front
// of a DROP or a name inside a string cannot mislead it. An executable comment (/*! … */,
// /*M! … */) is code to the server and so counts as its content here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::console {

enum class StatementKind {
  kEmpty,     // nothing but blanks and comments
  kQuery,     // SELECT, WITH, SHOW, DESC/DESCRIBE, EXPLAIN, also behind opening parentheses
  kWrite,     // INSERT, UPDATE, DELETE or REPLACE
  kOther,     // any other statement
  kUnreadable,  // an open quote or comment: the tokens cannot be trusted
};

struct Token {
  enum Type { kWord, kQuoted /* `x` or "x" */, kString /* 'x' */, kNumber, kSymbol };
  Type type = kSymbol;
  std::string text;  // words upper-cased; quoted names and strings without their quotes
};

struct StatementShape {
  // The text with every comment replaced by a blank, an executable comment by its content.
  std::string without_comments;
  std::vector<Token> tokens;
  StatementKind kind = StatementKind::kEmpty;
  // For kWrite: the one table written when it is named without a database ("" otherwise).
  std::string write_table;
};

// `backslash_escapes`: a backslash inside a string escapes the next character (the server's
// default; off under NO_BACKSLASH_ESCAPES).
StatementShape ScanStatement(std::string_view text, bool backslash_escapes = true);

// True when a name token (bare, back-quoted or double-quoted: ANSI_QUOTES makes the latter a
// name) equals `name` without regard to letter case.
bool NamesObject(const StatementShape& s, std::string_view name);

// The refusals that hold for every caller, as the reply's error text, or nullopt:
// the table-wide DDL/DCL block list (on the text as received and without comments), dynamic SQL,
// stored-program definitions, server file access, and any mention of the password column.
struct Refusal {
  std::string message;
  bool blocklist = false;     // the DDL/DCL block list matched
  bool hide_statement = false;  // log without the statement (it may spell out a digest)
};
std::optional<Refusal> RefusalOf(std::string_view text, const StatementShape& s);

inline constexpr const char* kBlockListMessage =
    "operasi SQL tidak diizinkan: query mengandung perintah DDL/DCL terlarang "
    "(DROP/TRUNCATE/ALTER/GRANT/REVOKE/SHUTDOWN)";
inline constexpr const char* kPasswordColumnMessage =
    "operasi SQL tidak diizinkan: kolom user_web_password tidak dapat dibaca atau diubah melalui "
    "konsol";
inline constexpr const char* kDynamicSqlMessage =
    "operasi SQL tidak diizinkan: SQL dinamis dan akses berkas server tidak didukung konsol";

}  // namespace rovalt::console
