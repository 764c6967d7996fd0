#pragma once
// What the console needs to know of a statement before it runs it: its text without comments,
// its kind and write target, the names it mentions. Read from the tokens the server itself would
// see (quotes, back-quotes and comments honoured, every ASCII control character a blank), never
// from substrings, so a comment in front of a DROP or a name inside a string cannot mislead it.
// An executable comment (/*! … */, /*M! … */) is code or comment at the server's whim (its
// version number decides), so no reading of it can be trusted: it is marked and refused.

#include <optional>
#include <set>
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
  // The text holds an executable comment (outside strings and names).
  bool executable_comment = false;
};

// How the session reads quotes: `backslash_escapes`, a backslash inside a string escapes the
// next character (the server's default; off under NO_BACKSLASH_ESCAPES); `ansi_quotes`, a
// double-quoted text is a name, in which a backslash is a plain character (ANSI_QUOTES).
struct QuoteRules {
  bool backslash_escapes = true;
  bool ansi_quotes = false;
};
StatementShape ScanStatement(std::string_view text, QuoteRules rules = {});

// True when a name token (bare, back-quoted or double-quoted: ANSI_QUOTES makes the latter a
// name) equals `name` without regard to letter case.
bool NamesObject(const StatementShape& s, std::string_view name);

// The refusals that hold for every caller, as the reply's error text, or nullopt: any mention of
// the password column, an executable comment, an open quote or comment, the DDL/DCL block list (on the text as received
// and on the statements' first words), the server's administration (SET GLOBAL, FLUSH, KILL,
// DO, HANDLER, plugins, users…), what shows other sessions or the account's grants (the
// catalogue beyond its lists of columns, tables, schemas, indexes, keys and routines, SHOW
// [FULL] PROCESSLIST, SHOW GRANTS, SHOW ENGINE … STATUS: kOtherSchemaMessage), dynamic SQL, stored-program definitions, server file access
// (LOAD_FILE, OUTFILE, DUMPFILE, LOAD DATA, quoted or not), and in a query any word that makes
// it more than a read (INTO, PROCEDURE, SET, …) wherever it stands, back-quoted or not.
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
inline constexpr const char* kExecutableCommentMessage =
    "operasi SQL tidak diizinkan: komentar eksekusi (/*! … */ atau /*M! … */) tidak didukung "
    "konsol";
inline constexpr const char* kServerAdminMessage =
    "operasi SQL tidak diizinkan: perintah administrasi server (SET GLOBAL, FLUSH, KILL, DO, "
    "HANDLER, LOCK, pengguna, plugin) tidak didukung konsol";
inline constexpr const char* kQueryWordMessage =
    "operasi SQL tidak diizinkan: query hanya membaca data (INTO, PROCEDURE, LOAD_FILE, SET, DO, "
    "FLUSH, HANDLER tidak diizinkan di dalam query)";
inline constexpr const char* kUnreadableMessage =
    "operasi SQL tidak diizinkan: tanda kutip atau komentar yang belum ditutup";
inline constexpr const char* kOtherSchemaMessage = "Akses ke database lain tidak diizinkan";

// True when a word, name or string of the statement equals (without regard to letter case) one
// of `denied`, the schemas the console may not reach. Wherever it stands: a qualifier, a SHOW …
// FROM, a USE, a string compared with table_schema; an alias that happens to share such a name is
// refused too, which costs nothing the screens need.
bool NamesSchema(const StatementShape& s, const std::set<std::string>& denied_upper);

}  // namespace rovalt::console
