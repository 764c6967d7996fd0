/*
 * Accepts one CREATE statement only when it creates the entry's own table or view, and cuts it
 * around the object name so that it can be issued again under another name. CheckDdl drives the
 * work: Tokenize yields tokens with byte offsets, the clauses before the name are matched one by
 * one, and CheckTableTokens scans what follows a table's name. The source ranges worth keeping
 * become head_, the rest of the text becomes tail_, and For joins them around a new name. A
 * refusal is thrown as an Error carrying the entry name and the reason.
 */
#include "modules/maintenance/backup_ddl.h"

#include <vector>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using utils::EqualFold;

// Numbers are kWord too, since digits are word characters, and a kPunct token holds a single
// character.
enum class Tok { kWord, kQuotedIdent, kString, kPunct };

// begin and end are half-open, so a substr over them gives back the source spelling with its
// quotes, while text is the form used for comparisons.
struct Token {
  Tok kind;
  size_t begin, end;   // in the statement
  std::string text;    // a word upper-cased, an identifier unquoted, a string unquoted
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes from 0x80 up count as word characters, which keeps a multibyte UTF-8 name in one token.
// The parameter is unsigned because a plain char may be negative there and would fail that test.
bool WordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Splits the statement into tokens the way the server reads it: comments are skipped, except
// the executable ones (/*! … */, /*M! … */), whose content is statement text.
std::vector<Token> Tokenize(std::string_view s, const std::string& entry) {
  auto refuse = [&](const std::string& why) { return Error("ddl entri " + entry + " ditolak: " + why); };
  std::vector<Token> out;
  const size_t n = s.size();
  size_t i = 0;
  int executable = 0;  // open executable comments
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' &&
                            (i + 2 >= n || static_cast<unsigned char>(s[i + 2]) <= ' '))) {
      // Two dashes start a comment only before a blank, a control character or the end of the
      // text; a--b stays punctuation. A comment without a line break runs to the end.
      const size_t eol = s.find('\n', i);
      i = eol == std::string_view::npos ? n : eol + 1;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t j = i + 2;
      if (j < n && s[j] == 'M' && j + 1 < n && s[j + 1] == '!') ++j;
      if (j < n && s[j] == '!') {
        ++j;
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
        ++executable;
        i = j;
      } else {
        const size_t close = s.find("*/", i + 2);
        if (close == std::string_view::npos) throw refuse("komentar tidak ditutup");
        i = close + 2;
      }
    } else if (c == '*' && i + 1 < n && s[i + 1] == '/' && executable > 0) {
      --executable;
      i += 2;
    } else if (c == '`' || c == '\'' || c == '"') {
      std::string text;
      size_t j = i + 1;
      for (;;) {
        if (j >= n) throw refuse("tanda kutip tidak ditutup");
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) {  // a doubled quote stands for itself
            text += c;
            j += 2;
            continue;
          }
          break;
        }
        // A backslash escapes the next character in strings but is an ordinary character inside
        // back quotes. The escaped character is kept undecoded; what matters is that an escaped
        // quote does not end the string.
        if (c != '`' && s[j] == '\\' && j + 1 < n) {
          text += s[j + 1];
          j += 2;
          continue;
        }
        text += s[j++];
      }
      out.push_back({c == '`' ? Tok::kQuotedIdent : Tok::kString, i, j + 1, std::move(text)});
      i = j + 1;
    } else if (WordChar(static_cast<unsigned char>(c))) {
      size_t j = i;
      std::string text;
      while (j < n && WordChar(static_cast<unsigned char>(s[j]))) text += Upper(s[j++]);
      out.push_back({Tok::kWord, i, j, std::move(text)});
      i = j;
    } else {
      // Quoted text and comments were consumed by the branches above, so a semicolon seen here is
      // a statement separator. A single trailing one is refused as well.
      if (c == ';') throw refuse("berisi lebih dari satu pernyataan");
      out.push_back({Tok::kPunct, i, i + 1, std::string(1, c)});
      ++i;
    }
  }
  if (executable > 0) throw refuse("komentar tidak ditutup");
  return out;
}

// An index past the end gives false, so callers can look one or two tokens ahead without a bounds
// check. A quoted identifier never matches a keyword.
bool IsWord(const std::vector<Token>& t, size_t i, std::string_view word) {
  return i < t.size() && t[i].kind == Tok::kWord && t[i].text == word;
}

bool IsPunct(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Tok::kPunct && t[i].text[0] == c;
}

// The keywords that would make a table statement read other data, write outside the database
// folder, tie the table to others, or hand it to an engine that reaches elsewhere.
void CheckTableTokens(const std::vector<Token>& t, size_t from, const std::string& entry) {
  auto refuse = [&](const std::string& why) { return Error("ddl entri " + entry + " ditolak: " + why); };
  for (size_t i = from; i < t.size(); ++i) {
    // Strings and quoted identifiers are passed over, so COMMENT 'like this' or a column quoted as
    // `references` does not cause a refusal.
    if (t[i].kind != Tok::kWord) continue;
    const std::string& w = t[i].text;
    if (w == "SELECT" || w == "LIKE" || w == "REFERENCES") throw refuse("memuat " + w);
    if (w == "FOREIGN" && IsWord(t, i + 1, "KEY")) throw refuse("memuat FOREIGN KEY");
    if ((w == "DATA" || w == "INDEX") && IsWord(t, i + 1, "DIRECTORY"))
      throw refuse("memuat " + w + " DIRECTORY");
    if (w == "ENGINE") {
      // The equals sign is optional, and the engine name may be bare or quoted. If punctuation or
      // nothing follows, the name stays empty and is refused as "?".
      size_t j = i + 1;
      if (IsPunct(t, j, '=')) ++j;
      const std::string engine = j < t.size() && t[j].kind != Tok::kPunct ? t[j].text : "";
      if (!EqualFold(engine, "InnoDB") && !EqualFold(engine, "Aria") && !EqualFold(engine, "MyISAM")) {
        throw refuse("engine " + (engine.empty() ? std::string("?") : engine) +
                     " tidak diizinkan (hanya InnoDB, Aria, MyISAM)");
      }
    }
  }
}

// The end of a DEFINER value: user, or user@host, or CURRENT_USER[()], starting at `i`.
size_t SkipDefinerValue(const std::vector<Token>& t, size_t i) {
  if (IsWord(t, i, "CURRENT_USER")) {
    ++i;
    if (IsPunct(t, i, '(') && IsPunct(t, i + 1, ')')) i += 2;
    return i;
  }
  // For `app`@`%` this steps over app, the at sign and the host, and returns the index of the next
  // clause. With no value present the index comes back unchanged and the caller's loop judges that
  // token.
  if (i < t.size() && t[i].kind != Tok::kPunct) ++i;
  if (IsPunct(t, i, '@')) {
    ++i;
    if (i < t.size() && t[i].kind != Tok::kPunct) ++i;
  }
  return i;
}

}  // namespace

std::string CheckedDdl::For(std::string_view target) const {
  // head_ already ends in a blank and tail_ starts right after the old name, so CREATE TABLE a (x
  // INT) with target b becomes CREATE TABLE `b` (x INT).
  std::string out = head_;
  out += '`';
  out += target;
  out += '`';
  out += tail_;
  return out;
}

CheckedDdl CheckDdl(std::string_view entry_name, std::string_view ddl) {
  const std::string entry(entry_name);
  auto refuse = [&](const std::string& why) { return Error("ddl entri " + entry + " ditolak: " + why); };
  const std::vector<Token> t = Tokenize(ddl, entry);
  if (!IsWord(t, 0, "CREATE")) throw refuse("harus berupa CREATE TABLE atau CREATE VIEW");

  CheckedDdl out;
  size_t i = 1;
  // The text kept before the name, as ranges of the statement.
  std::vector<std::pair<size_t, size_t>> keep;
  if (IsWord(t, 1, "TABLE")) {
    out.kind_ = CheckedDdl::Kind::kTable;
    i = 2;
    keep.emplace_back(0, t[1].end);
  } else {
    // Whatever is not CREATE TABLE is tried as a view. CREATE TEMPORARY TABLE, for example, stops
    // at TEMPORARY in the loop below and is refused.
    out.kind_ = CheckedDdl::Kind::kView;
    keep.emplace_back(0, t[0].end);
    // Clauses may come in any order, and each branch moves forward or throws, so the loop ends. OR
    // REPLACE, DEFINER and SQL SECURITY advance without adding a range to keep, which is how they
    // drop out: CREATE OR REPLACE ALGORITHM=MERGE DEFINER=`u`@`h` VIEW v leaves the head "CREATE
    // ALGORITHM=MERGE VIEW ".
    while (i < t.size() && !IsWord(t, i, "VIEW")) {
      if (IsWord(t, i, "OR") && IsWord(t, i + 1, "REPLACE")) {
        i += 2;
      } else if (IsWord(t, i, "ALGORITHM") && IsPunct(t, i + 1, '=') && i + 2 < t.size() &&
                 t[i + 2].kind == Tok::kWord) {
        keep.emplace_back(t[i].begin, t[i + 2].end);
        i += 3;
      } else if (IsWord(t, i, "DEFINER") && IsPunct(t, i + 1, '=')) {
        i = SkipDefinerValue(t, i + 2);
      } else if (IsWord(t, i, "SQL") && IsWord(t, i + 1, "SECURITY") &&
                 (IsWord(t, i + 2, "DEFINER") || IsWord(t, i + 2, "INVOKER"))) {
        i += 3;
      } else {
        throw refuse("harus berupa CREATE TABLE atau CREATE VIEW");
      }
    }
    if (i >= t.size()) throw refuse("harus berupa CREATE TABLE atau CREATE VIEW");
    keep.emplace_back(t[i].begin, t[i].end);  // VIEW
    ++i;
  }
  if (i >= t.size() || (t[i].kind != Tok::kWord && t[i].kind != Tok::kQuotedIdent)) {
    throw refuse("nama objek tidak ditemukan");
  }
  const Token& name = t[i];
  if (IsPunct(t, i + 1, '.')) throw refuse("nama objek tidak boleh memuat nama database");
  if (!EqualFold(name.kind == Tok::kWord ? std::string(ddl.substr(name.begin, name.end - name.begin))
                                       : name.text,
               entry)) {
    throw refuse("membuat objek lain (" + std::string(ddl.substr(name.begin, name.end - name.begin)) + ")");
  }
  // The scan starts after the name, so a table's own name is not taken for a keyword. Views are
  // not scanned, since a SELECT is what they consist of.
  if (out.kind_ == CheckedDdl::Kind::kTable) CheckTableTokens(t, i + 1, entry);

  for (const auto& [b, e] : keep) {
    out.head_.append(ddl.substr(b, e - b));
    out.head_ += ' ';
  }
  // Copied from the source rather than rebuilt from tokens, so quoting, escapes and comments stay
  // exactly as written.
  out.tail_ = std::string(ddl.substr(name.end));
  return out;
}

}  // namespace rovalt::service
