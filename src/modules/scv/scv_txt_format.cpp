/*
 * Turns stored values into the fields of a data line. The LineFormatter constructor gives every
 * registry column a rule, chosen by form and column name. Append first reads from the row whether
 * it concerns a person, a joint account or a time deposit, then writes each field or leaves it
 * empty by its rule. The text itself comes from formatByType, which sends numbers and decimals
 * through RoundDecimalText. A value that does not read becomes a fallback text rather than an
 * error, so one bad cell does not stop an export.
 */
#include "modules/scv/scv_txt_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::scv::txt {
namespace {

// Plain ASCII comparisons, independent of the locale: the bytes of an accented UTF-8 letter are
// neither letter nor digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Empty text is not a number; callers that allow an empty part test for that first.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return !s.empty();
}

// Adds one to the decimal digits of `digits` (a carry may lengthen it).
void Increment(std::string& digits) {
  // Trailing nines turn to zero until a digit can take the carry: "425" becomes "426", "999"
  // becomes "1000".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// A time part after a blank or "T" is dropped: "2024-02-29 10:30:00" gives "20240229".
std::string FormatDate(std::string_view s) {
  s = utils::TrimSpace(s);
  if (s.size() < 8) return "";
  std::string out;
  if (AllDigits(s)) {
    // A longer run of digits, such as a date with its time attached, is not cut but gives an empty
    // field.
    if (s.size() != 8) return "";
    out = std::string(s);
  } else if (s.size() >= 10 && AllDigits(s.substr(0, 4)) && s[4] == '-' &&
             AllDigits(s.substr(5, 2)) && s[7] == '-' && AllDigits(s.substr(8, 2)) &&
             (s.size() == 10 || s[10] == ' ' || s[10] == 'T')) {
    out = std::string(s.substr(0, 4)) + std::string(s.substr(5, 2)) + std::string(s.substr(8, 2));
  } else {
    return "";
  }
  // No real date of the insurer's lies before 1901: 0000-, 0001- and 1899- are the core's
  // placeholders, 1900-01-01 its "no date".
  if (std::stoi(out.substr(0, 4)) <= 1900) return "";
  if (out.substr(4, 4) == "0000") return "";
  return out;
}

// A blank is only remembered when seen and written before the next kept character, so leading and
// trailing ones vanish: " A | B " gives "A B".
std::string FormatText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (char c : s) {
    if (c == '\0') continue;
    // A stored "|" would shift every later field of the line.
    if (c == '|' || IsBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  // Only a whole number loses its ".00": "-150.00" becomes "-150", while "A1.00" and "1.5.00" stay
  // as they are.
  if (out.size() > 3 && out.ends_with(".00")) {
    std::string_view whole(out.data(), out.size() - 3);
    // The sign is skipped in the view alone; `out` keeps it.
    if (whole.starts_with('-')) whole.remove_prefix(1);
    if (AllDigits(whole)) out.resize(out.size() - 3);
  }
  return out;
}

// REQUIRES a value that is not NULL; formatByType sees to that.
std::string Decimal(const Cell& value, bool comma) {
  std::string s(utils::TrimSpace(*value));
  std::erase(s, ',');
  std::string out = RoundDecimalText(s, 2).value_or("0.00");
  // Two decimals are always present, also in the fallback, so the point is the third character
  // from the end.
  if (comma) out[out.size() - 3] = ',';
  return out;
}

}  // namespace

std::optional<std::string> RoundDecimalText(std::string_view text, int places) {
  std::string_view s = utils::TrimSpace(text);
  bool negative = false;
  // The sign is set aside so that rounding works on the magnitude: "-2.5" to no decimals gives
  // "-3".
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // One side of the point may be empty, so "5." and ".5" are read, but "." and "" are not.
  const bool plain = (!whole.empty() || !frac.empty()) && (whole.empty() || AllDigits(whole)) &&
                     (frac.empty() || AllDigits(frac));
  if (!plain) {
    // A float column's exponent form: printed in full, then rounded as decimal text.
    if (s.find_first_of("eE") == std::string_view::npos) return std::nullopt;
    // Parsed again from the original text, because `s` has lost its sign; the copy supplies the
    // terminator strtold needs.
    const std::string copy(utils::TrimSpace(text));
    char* end = nullptr;
    const long double v = std::strtold(copy.c_str(), &end);
    if (end == copy.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    char buf[128];
    // Three extra decimals leave the deciding digit for the decimal rounding: "1.25e1" to no
    // decimals prints as "12.500" and ends as "13". The printed text has no exponent, so the
    // recursion goes one level deep.
    std::snprintf(buf, sizeof buf, "%.*Lf", places + 3, v);
    return RoundDecimalText(buf, places);
  }
  std::string digits(whole.empty() ? "0" : whole);
  std::string kept(frac.substr(0, std::min<size_t>(frac.size(), static_cast<size_t>(places))));
  kept.resize(static_cast<size_t>(places), '0');
  // `digits` now holds the number without its point: "4.255" to two places is "425", and the first
  // dropped digit, 5, raises it to "426", hence "4.26".
  digits += kept;
  if (frac.size() > static_cast<size_t>(places) && frac[static_cast<size_t>(places)] >= '5')
    Increment(digits);
  const size_t lead = digits.find_first_not_of('0');
  // Measured after the increment, since a carry may add a digit: "9.995" becomes "1000", split as
  // "10" and "00".
  const size_t int_len = digits.size() - static_cast<size_t>(places);
  std::string int_part = digits.substr(0, int_len);
  // Leading zeros go but the last digit stays, so "000" still gives "0".
  int_part.erase(0, std::min(int_part.find_first_not_of('0'), int_part.size() - 1));
  std::string out;
  if (negative && lead != std::string::npos) out.push_back('-');  // never "-0"
  out += int_part;
  if (places > 0) out += utils::Cat({".", digits.substr(int_len)});
  return out;
}

std::string formatByType(const Cell& value, std::string_view type) {
  // Must come first, as the branches below dereference the value.
  if (!value) return "";
  if (type == tablemap::kTypeDate) return FormatDate(*value);
  if (type == tablemap::kTypeNumber) {
    std::string s(utils::TrimSpace(*value));
    std::erase(s, ',');
    return RoundDecimalText(s, 0).value_or("0");
  }
  if (type == tablemap::kTypeDecimal || type == tablemap::kTypeDecimal2) return Decimal(value, false);
  if (type == tablemap::kTypeDecimalKoma) return Decimal(value, true);
  return FormatText(*value);
}

bool IsPersonGroup(const Cell& gol_nasabah) {
  std::string digits;
  if (gol_nasabah)
    for (char c : *gol_nasabah)
      if (IsDigit(c)) digits.push_back(c);
  // For all zeros the search returns npos and erase empties the text, which counts as a person;
  // "009002" becomes "9002".
  digits.erase(0, digits.find_first_not_of('0'));
  return digits.empty() || digits == "9001" || digits == "9002" || digits == "9700";
}

// Letters stay too: "AB-12.3" gives "AB123". A text of punctuation alone ends up empty and so
// becomes the zeros.
std::string IdentityDigits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (IsAlnum(c)) out.push_back(c);
  if (out.empty() || out == "0") return "000000000000";
  return out;
}

// `types_` and `rules_` grow together, one entry per registry column, because Append reads both by
// the same index. Column names are compared in lower case, the form code exactly.
LineFormatter::LineFormatter(std::string_view form, const tablemap::TableDef& def) {
  for (size_t i = 0; i < def.Columns.size(); ++i) {
    const std::string name = utils::Lower(def.Columns[i].Name);
    types_.push_back(def.Columns[i].Type);
    Rule rule = i == 0 && name == "detail" ? Rule::kDetail : Rule::kPlain;
    if (form == "DN") {
      // Only the position is noted; the column itself is still written as a plain field.
      if (name == "gol_nasabah") group_ = static_cast<int>(i);
      if (name == "jenis_id" || name == "nama_ibu_kandung" || name == "kewarganegaraan")
        rule = Rule::kPersonAsStored;
      else if (name == "no_identitas") rule = Rule::kPersonIdentity;
      else if (name == "tgl_lahir") rule = Rule::kPersonBirthDate;
      else if (name == "nama_pemegang_kuasa" || name == "jenis_id_pemegang_kuasa")
        rule = Rule::kEntityAsStored;
      else if (name == "no_id_usaha" || name == "no_id_pemegang_kuasa") rule = Rule::kEntityIdentity;
    } else if (form == "DSN") {
      if (name == "klasifikasi_rekening") classification_ = static_cast<int>(i);
      if (name == "jenis_simpanan") kind_ = static_cast<int>(i);
      if (name == "jml_pemilik") rule = Rule::kJointOnly;
      if (name == "tgl_accrual_terakhir") rule = Rule::kDepositOnly;
    }
    rules_.push_back(rule);
  }
}

void LineFormatter::Append(const std::vector<const Cell*>& cells, std::string& out) const {
  // Stands in for a column the table lacks, which is thereby treated like NULL.
  static const Cell kNull;
  auto at = [&](int i) -> const Cell& {
    return i < 0 || !cells[static_cast<size_t>(i)] ? kNull : *cells[static_cast<size_t>(i)];
  };
  // Forms without a group column count as person; in DN a missing or NULL group does too.
  const bool person = group_ < 0 || IsPersonGroup(at(group_));
  // "J" must match exactly, whereas "DEP" below is accepted in either case.
  const bool joint = classification_ >= 0 && at(classification_) && *at(classification_) == "J";
  const bool deposit = kind_ >= 0 && at(kind_) && utils::Upper(*at(kind_)) == "DEP";
  for (size_t i = 0; i < rules_.size(); ++i) {
    // The separator is written even when the rule leaves the field empty, so every line of a form
    // has the same number of fields.
    if (i) out.push_back('|');
    const Cell& v = at(static_cast<int>(i));
    const std::string& type = types_[i];
    switch (rules_[i]) {
      case Rule::kPlain:
        out += formatByType(v, type);
        break;
      case Rule::kDetail:
        out.push_back('D');
        break;
      case Rule::kPersonAsStored:
        if (person) out += formatByType(v, type);
        break;
      case Rule::kPersonIdentity:
        // NULL leaves the field empty, but a stored empty text goes through IdentityDigits and
        // becomes zeros.
        if (person && v) out += formatByType(IdentityDigits(*v), type);
        break;
      case Rule::kPersonBirthDate:
        if (person) {
          // Formatted as a date whatever the registry type says, so placeholders such as
          // 1900-01-01 come back empty and also get the default.
          const std::string d = formatByType(v, tablemap::kTypeDate);
          out += d.empty() ? "19700101" : d;
        }
        break;
      case Rule::kEntityAsStored:
        if (!person) out += formatByType(v, type);
        break;
      case Rule::kEntityIdentity:
        // Unlike the person's identity, NULL is read as empty text here and so becomes twelve
        // zeros before the type is applied.
        if (!person) out += formatByType(IdentityDigits(v.value_or("")), type);
        break;
      case Rule::kJointOnly:
        if (joint) out += formatByType(v, type);
        break;
      case Rule::kDepositOnly:
        if (deposit) out += formatByType(v, type);
        break;
    }
  }
}

}  // namespace rovalt::scv::txt
