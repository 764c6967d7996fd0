#pragma once
// The cleaning contract of SLIK fields, shared by the text export and the processing pipeline:
// what may be written into a regulator file for free text, contract numbers and code fields.
//
// Every function is pure, keeps no state and may be called from any number of threads at once.
// The four patterns and the currency set are built once, on first use, and only read afterwards.
// Lengths count bytes of the UTF-8 text; "trimmed" and "collapsed" treat every Unicode white-space
// character as white space.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <re2/re2.h>

#include "pkg/database/database.h"

namespace rovalt::slik {

// Each "." "-" "/" and blank.
const RE2& codeSeparatorPattern();
// Every character but letters, digits, blank, & ' . , ( ) -
const RE2& slikNamePattern();
// As slikNamePattern, with "/" also allowed.
const RE2& slikAddressPattern();
// Every character but letters, digits, blank, ( ) _ - ' . /
const RE2& noAkadPattern();

// The 20 currency codes the regulator accepts.
const std::unordered_set<std::string>& validKodeValuta();

// Leading and trailing Unicode white space removed.
std::string TrimUnicode(std::string_view s);
// The same without a copy: a view into `s`.
std::string_view TrimUnicodeView(std::string_view s);
// Split at runs of Unicode white space, joined with single blanks (trims too).
std::string Collapse(std::string_view s);

// NUL removed, separators deleted, trimmed.
std::string cleanCode(std::string_view value);
// NUL removed; ` U+2018 U+2019 → '; " CR LF tab | → blank; collapsed.
std::string sanitize(std::string_view value);
// NUL removed; quotes unified; noAkadPattern matches deleted; collapsed.
std::string sanitizeNoAkad(std::string_view value);
// NUL removed; quotes unified; `pattern` matches blanked; collapsed; `fallback` when the result
// is empty or holds no ASCII letter.
std::string sanitizeSlikField(std::string_view value, const RE2& pattern, std::string_view fallback);
// The trimmed, upper-cased code when it is a valid currency, else "IDR".
std::string normalizeKodeValuta(std::string_view code);
// The trimmed, upper-cased code; "AN0299" for empty, "<NIL>", "8", "299", < 3 bytes, "F415…".
std::string normalizeKodeJenisAgunan(std::string_view code);
// "" without a rating; else the first 3 bytes of the trimmed, upper-cased agency code, "" when
// that is shorter than 3 bytes or "<NIL>".
std::string normalizeLembagaPemeringkat(std::string_view rating, std::string_view agency);
// False for placeholders (empty, "<NIL>", "NA", "N/A", "-", "NONE", "TIDAK ADA"); else whether the
// name holds an ASCII letter.
bool isValidPenilaiIndependen(std::string_view name);
// "NU" for an empty or "<NIL>" category and for UM/UK/UT of consumption use ("3"); else the
// trimmed, upper-cased category.
std::string normalizeKategoriDebitur(std::string_view kategori, std::string_view penggunaan);
// "01".."10" stay; "21".."25" stay unless the use is "3"; everything else "10".
std::string normalizeProgramPemerintah(std::string_view kode, std::string_view penggunaan);

// A column value as the database sent it: its text (nullopt is NULL) and its kind.
struct ColumnValue {
  std::optional<std::string> text;
  db::ColumnKind kind = db::ColumnKind::kText;
};

// "" for NULL; a date-time's date as YYYY-MM-DD; otherwise the text without NUL, trimmed.
std::string normVal(const ColumnValue& value);
// A date as YYYY-MM-DD, "" for none and for placeholder dates, or the text unchanged when it
// reads as no date after 1900.
std::string normDateVal(const ColumnValue& value);

}  // namespace rovalt::slik
