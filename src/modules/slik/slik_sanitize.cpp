#include "modules/slik/slik_sanitize.h"

#include <cctype>

#include "pkg/utils/date_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

// Byte length of the white-space character at s[i] (the Unicode White_Space set), 0 when the
// character there is none.
size_t SpaceAt(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
  if (b == 0xC2 && i + 1 < s.size()) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    return (c == 0x85 || c == 0xA0) ? 2 : 0;
  }
  if (i + 2 >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i + 1]);
  const auto d = static_cast<unsigned char>(s[i + 2]);
  if (b == 0xE1 && c == 0x9A && d == 0x80) return 3;                   // U+1680
  if (b == 0xE2 && c == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
  if (b == 0xE2 && c == 0x81 && d == 0x9F) return 3;                   // U+205F
  if (b == 0xE3 && c == 0x80 && d == 0x80) return 3;                   // U+3000
  return 0;
}

std::string RemoveNul(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\0') out.push_back(c);
  return out;
}

std::string UnifyQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '`') {
      out.push_back('\'');
    } else if (i + 2 < s.size() && s.compare(i, 2, "\xE2\x80") == 0 &&
               (s[i + 2] == '\x98' || s[i + 2] == '\x99')) {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

using utils::Upper;

bool HoldsLetter(std::string_view s) {
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

std::string TrimUpper(std::string_view s) { return Upper(TrimUnicode(s)); }

}  // namespace

const RE2& codeSeparatorPattern() {
  static const RE2 re("[.\\-/ ]");
  return re;
}
const RE2& slikNamePattern() {
  static const RE2 re("[^A-Za-z0-9 &'.,()\\-]");
  return re;
}
const RE2& slikAddressPattern() {
  static const RE2 re("[^A-Za-z0-9 &'.,()\\-/]");
  return re;
}
const RE2& noAkadPattern() {
  static const RE2 re("[^A-Za-z0-9 ()_\\-'./]");
  return re;
}

const std::unordered_set<std::string>& validKodeValuta() {
  static const std::unordered_set<std::string> set = {
      "IDR", "USD", "SGD", "EUR", "JPY", "AUD", "GBP", "CHF", "CNY", "HKD",
      "MYR", "THB", "KRW", "CAD", "NZD", "SAR", "AED", "PHP", "TWD", "BND"};
  return set;
}

std::string TrimUnicode(std::string_view s) { return std::string(TrimUnicodeView(s)); }

std::string_view TrimUnicodeView(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    const size_t n = SpaceAt(s, begin);
    if (n == 0) break;
    begin += n;
  }
  // From the end: a white-space character is one ASCII byte or starts with a lead byte two or
  // three bytes back (a lead byte is never a continuation byte, so no character is split).
  size_t end = s.size();
  while (end > begin) {
    if (SpaceAt(s, end - 1) == 1) {
      --end;
    } else if (end - begin >= 2 && SpaceAt(s, end - 2) == 2) {
      end -= 2;
    } else if (end - begin >= 3 && SpaceAt(s, end - 3) == 3) {
      end -= 3;
    } else {
      break;
    }
  }
  return s.substr(begin, end - begin);
}

std::string Collapse(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  for (size_t i = 0; i < s.size();) {
    const size_t n = SpaceAt(s, i);
    if (n > 0) {
      pending = true;
      i += n;
      continue;
    }
    if (pending && !out.empty()) out.push_back(' ');
    pending = false;
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

std::string cleanCode(std::string_view value) {
  std::string s = RemoveNul(value);
  RE2::GlobalReplace(&s, codeSeparatorPattern(), "");
  return TrimUnicode(s);
}

std::string sanitize(std::string_view value) {
  std::string s = UnifyQuotes(RemoveNul(value));
  for (char& c : s)
    if (c == '"' || c == '\r' || c == '\n' || c == '\t' || c == '|') c = ' ';
  return Collapse(s);
}

std::string sanitizeNoAkad(std::string_view value) {
  std::string s = UnifyQuotes(RemoveNul(value));
  RE2::GlobalReplace(&s, noAkadPattern(), "");
  return Collapse(s);
}

std::string sanitizeSlikField(std::string_view value, const RE2& pattern,
                              std::string_view fallback) {
  std::string s = UnifyQuotes(RemoveNul(value));
  RE2::GlobalReplace(&s, pattern, " ");
  s = Collapse(s);
  if (s.empty() || !HoldsLetter(s)) return std::string(fallback);
  return s;
}

std::string normalizeKodeValuta(std::string_view code) {
  std::string t = TrimUpper(code);
  return validKodeValuta().count(t) ? t : "IDR";
}

std::string normalizeKodeJenisAgunan(std::string_view code) {
  std::string t = TrimUpper(code);
  if (t.empty() || t == "<NIL>" || t == "8" || t == "299" || t.size() < 3 ||
      t.compare(0, 4, "F415") == 0)
    return "AN0299";
  return t;
}

std::string normalizeLembagaPemeringkat(std::string_view rating, std::string_view agency) {
  const std::string r = TrimUpper(rating);
  if (r.empty() || r == "<NIL>") return "";
  const std::string a = TrimUpper(agency);
  if (a.size() < 3 || a == "<NIL>") return "";
  return a.substr(0, 3);
}

bool isValidPenilaiIndependen(std::string_view name) {
  const std::string t = TrimUpper(name);
  if (t.empty() || t == "<NIL>" || t == "NA" || t == "N/A" || t == "-" || t == "NONE" ||
      t == "TIDAK ADA")
    return false;
  return HoldsLetter(t);
}

std::string normalizeKategoriDebitur(std::string_view kategori, std::string_view penggunaan) {
  const std::string k = TrimUpper(kategori);
  const std::string u = TrimUnicode(penggunaan);
  if (k.empty() || k == "<NIL>") return "NU";
  if (u == "3" && (k == "UM" || k == "UK" || k == "UT")) return "NU";
  return k;
}

std::string normalizeProgramPemerintah(std::string_view kode, std::string_view penggunaan) {
  const std::string c = TrimUnicode(kode);
  const std::string u = TrimUnicode(penggunaan);
  const bool two_digits = c.size() == 2 && std::isdigit(static_cast<unsigned char>(c[0])) &&
                          std::isdigit(static_cast<unsigned char>(c[1]));
  if (two_digits) {
    const int n = (c[0] - '0') * 10 + (c[1] - '0');
    if (n >= 1 && n <= 10) return c;
    if (n >= 21 && n <= 25 && u != "3") return c;
  }
  return "10";
}

std::string normVal(const ColumnValue& value) {
  if (!value.text) return "";
  std::string s = TrimUnicode(RemoveNul(*value.text));
  if ((value.kind == db::ColumnKind::kDate || value.kind == db::ColumnKind::kDateTime) &&
      s.size() >= 10)
    return s.substr(0, 10);
  return s;
}

std::string normDateVal(const ColumnValue& value) {
  const std::string s = normVal(value);
  if (s.empty() || s.compare(0, 4, "0000") == 0 || s.compare(0, 4, "0001") == 0 ||
      s.compare(0, 10, "1899-12-30") == 0)
    return "";
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') return s.substr(0, 10);
  try {
    const utils::DateTime d = utils::ParseFlexibleDate(s);
    if (d.year <= 1900) return s;
    return utils::YYYYMMDDStrip(d);
  } catch (const std::exception&) {
    return s;
  }
}

}  // namespace rovalt::slik
