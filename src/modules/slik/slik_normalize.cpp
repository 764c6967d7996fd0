// How a saved value is shaped for its column (kept apart: the date helpers and the schema probes
// each declare their own DateTime).

#include <re2/re2.h>

#include <algorithm>
#include <cctype>

#include "modules/slik/slik_segments.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
using utils::Lower;

// The first `n` UTF-8 characters of `s`.
std::string CutChars(const std::string& s, int n) {
  size_t i = 0;
  int count = 0;
  while (i < s.size() && count < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    ++count;
  }
  return s.substr(0, std::min(i, s.size()));
}

}  // namespace

db::Value normalizeValue(const std::string& column, const json::Json& value,
                         const std::string& type, bool checked) {
  const std::string lname = Lower(column);
  // The page sends "" for a null flag; 0 would hold the row back.
  if (lname == "status_kirim" &&
      (value.is_null() || (value.is_string() && Trim(value.get<std::string>()).empty())))
    return db::Null{};
  const bool date_col = lname.find("tanggal") != std::string::npos ||
                        lname.find("tgl") != std::string::npos ||
                        type.find("date") != std::string::npos ||
                        type.find("time") != std::string::npos;
  if (date_col) {
    if ((type.rfind("datetime", 0) == 0 || type.rfind("timestamp", 0) == 0) && value.is_string()) {
      static const RE2 dt("^(\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}).*");
      std::string s;
      if (RE2::FullMatch(Trim(value.get<std::string>()), dt, &s) && s.rfind("0000", 0) != 0 &&
          s.rfind("0001-01-01", 0) != 0) {
        s[10] = ' ';
        return s;
      }
    }
    auto d = checked ? utils::DateForColumn(value, type)
                     : utils::NormalizeDateForColumn(utils::DateInputFromJson(value), type);
    if (!d) return db::Null{};
    return *d;
  }
  const bool numeric = type.find("int") != std::string::npos ||
                       type.find("decimal") != std::string::npos ||
                       type.find("numeric") != std::string::npos ||
                       type.find("float") != std::string::npos ||
                       type.find("double") != std::string::npos;
  if (value.is_null() || (value.is_string() && value.get<std::string>().empty()))
    return numeric ? db::Value(int64_t{0}) : JsonToValue(value);
  if (!checked && value.is_string() && (type.rfind("char", 0) == 0 || type.rfind("varchar", 0) == 0)) {
    const int len = utils::ExtractColumnLength(type);
    if (len > 0) return CutChars(value.get<std::string>(), len);
  }
  return JsonToValue(value);
}

}  // namespace rovalt::slik
