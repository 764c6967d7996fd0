/*
 * Converts the CRS records to and from JSON and holds the small rules for digits, dates and money.
 * Each visited record lists its fields once in T::Visit; Write passes a Writer through it and Read
 * a Reader, so both directions share the same keys. Money is held as whole hundredths in an
 * int64_t: parseSen reads it from text and formatSen turns it back.
 */
#include "modules/crs/crs_records.h"

#include <re2/re2.h>

#include <chrono>
#include <cstdio>

#include "modules/maintenance/scheduler_time.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {
namespace {

struct Writer {
  json::OrderedJson& out;
  void operator()(const char* k, const std::string& v) { out[k] = v; }
  void operator()(const char* k, bool v) { out[k] = v; }
  void operator()(const char* k, int64_t v) { out[k] = v; }
  void operator()(const char* k, double v) { out[k] = v; }
  void operator()(const char* k, const std::vector<CrsControllingPerson>& v) {
    // An empty list leaves its key out altogether rather than writing [].
    if (v.empty()) return;
    json::OrderedJson a = json::OrderedJson::array();
    for (const auto& p : v) a.push_back(ToJson(p));
    out[k] = std::move(a);
  }
};

template <class T>
json::OrderedJson Write(const T& r) {
  json::OrderedJson out = json::OrderedJson::object();
  T::Visit(r, Writer{out});
  return out;
}

// A mismatch only clears ok and the visit goes on to the next field; nothing sets ok back to true,
// so one bad field refuses the whole record.
struct Reader {
  const json::Json& in;
  bool ok = true;
  const json::Json* Find(const char* k) {
    auto it = in.find(k);
    // A missing key and an explicit null are alike: the field keeps the value it had, and neither
    // is an error.
    if (it == in.end() || it->is_null()) return nullptr;
    return &*it;
  }
  void operator()(const char* k, std::string& v) {
    if (const json::Json* m = Find(k)) m->is_string() ? void(v = m->get<std::string>()) : void(ok = false);
  }
  void operator()(const char* k, bool& v) {
    if (const json::Json* m = Find(k)) m->is_boolean() ? void(v = m->get<bool>()) : void(ok = false);
  }
  void operator()(const char* k, int64_t& v) {
    const json::Json* m = Find(k);
    if (!m) return;
    // A float passes only when it is whole: 3.0 is read as 3, while 3.5 clears ok.
    if (m->is_number_integer()) {
      v = m->get<int64_t>();
    } else if (m->is_number_float() && m->get<double>() == static_cast<double>(static_cast<int64_t>(m->get<double>()))) {
      v = static_cast<int64_t>(m->get<double>());
    } else {
      ok = false;
    }
  }
  void operator()(const char* k, double& v) {
    if (const json::Json* m = Find(k)) m->is_number() ? void(v = m->get<double>()) : void(ok = false);
  }
  void operator()(const char* k, std::vector<CrsControllingPerson>& v) {
    const json::Json* m = Find(k);
    if (!m) return;
    if (!m->is_array()) {
      ok = false;
      return;
    }
    for (const auto& e : *m) {
      CrsControllingPerson p;
      // Elements are appended to v as they pass, so a bad one leaves the earlier ones in place
      // with ok false. An element that is not an object, null included, fails in Read.
      if (!FromJson(e, p)) {
        ok = false;
        return;
      }
      v.push_back(std::move(p));
    }
  }
};

template <class T>
bool Read(const json::Json& j, T& out) {
  if (!j.is_object()) return false;
  // Named rather than a temporary, because ok is read after the visit.
  Reader rd{j};
  T::Visit(out, rd);
  return rd.ok;
}

}  // namespace

json::OrderedJson ToJson(const CrsLaporan& r) { return Write(r); }
json::OrderedJson ToJson(const CrsConfig& r) { return Write(r); }
json::OrderedJson ToJson(const CrsSummaryResponse& r) { return Write(r); }
json::OrderedJson ToJson(const CrsControllingPerson& r) { return Write(r); }
json::OrderedJson ToJson(const CrsDomestikItem& r) { return Write(r); }
json::OrderedJson ToJson(const CrsInternasionalItem& r) { return Write(r); }
json::OrderedJson ToJson(const CrsNasabahExt& r) { return Write(r); }
// Written by hand instead of through Visit; it has no FromJson, being output only.
json::OrderedJson ToJson(const NasabahLookup& r) {
  json::OrderedJson out = json::OrderedJson::object();
  out["cif"] = r.cif;
  out["nama"] = r.nama;
  out["no_id"] = r.no_id;
  out["alamat"] = r.alamat;
  return out;
}

bool FromJson(const json::Json& j, CrsLaporan& out) { return Read(j, out); }
bool FromJson(const json::Json& j, CrsConfig& out) { return Read(j, out); }
bool FromJson(const json::Json& j, CrsControllingPerson& out) { return Read(j, out); }
bool FromJson(const json::Json& j, CrsDomestikItem& out) { return Read(j, out); }
bool FromJson(const json::Json& j, CrsInternasionalItem& out) { return Read(j, out); }
bool FromJson(const json::Json& j, CrsNasabahExt& out) { return Read(j, out); }

// Keeps the digits alone: "01.234-5" gives "012345", and text without digits gives an empty
// string.
std::string cleanDigits(std::string_view s) {
  // Compiled once: the rule runs for every loaded account.
  static const RE2 kNotDigit("[^0-9]");
  std::string out(utils::TrimSpace(s));
  RE2::GlobalReplace(&out, kNotDigit, "");
  return out;
}

std::string formatTimestampNow() {
  const scheduler::WallClock w = scheduler::TickWallClock(std::chrono::system_clock::now());
  char buf[32];
  // The text carries no zone or offset, for example 2024-03-05T07:08:09.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", w.year, w.month, w.day, w.hour,
                w.minute, w.second);
  return buf;
}

std::string defaultTahun() {
  const scheduler::WallClock w = scheduler::TickWallClock(std::chrono::system_clock::now());
  // The default is the year before the current one: any day in 2025 gives "2024".
  return std::to_string(w.year - 1);
}

// Reads decimal text into hundredths, rounding halves away from zero on the third decimal:
// "12.345" gives whole 12 and frac 345, so 1200 + 34, then one more for the 5, 1235. "-0.005"
// gives -1.
int64_t parseSen(std::string_view text) {
  std::string_view s = utils::TrimSpace(text);
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int64_t whole = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10 + (s[i] - '0');
  int64_t frac = 0;  // thousandths, enough to round the cents
  if (i < s.size() && s[i] == '.') {
    ++i;
    int digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
      // Digits past the third are read but not used, so "0.0049" has frac 4 and gives 0.
      if (digits < 3) frac = frac * 10 + (s[i] - '0');
    }
    // Pads short fractions to thousandths: "1.5" has frac 5, becomes 500 and gives 150.
    for (; digits < 3; ++digits) frac *= 10;
  }
  // Any character left over voids the whole amount, so "1,000" gives 0 and not 1; empty text also
  // ends as 0.
  if (i != s.size()) return 0;
  int64_t sen = whole * 100 + frac / 10;
  if (frac % 10 >= 5) ++sen;
  return neg ? -sen : sen;
}

int64_t roundSenToRupiah(int64_t sen) {
  const int64_t mag = sen < 0 ? -sen : sen;
  // Rounded on the magnitude, so halves move away from zero on both sides: 149 gives 100, 150
  // gives 200, -150 gives -200.
  const int64_t rounded = (mag + 50) / 100 * 100;
  return sen < 0 ? -rounded : rounded;
}

std::string formatSen(int64_t sen) {
  const bool neg = sen < 0;
  // Adding 1 before negating keeps the smallest int64_t from overflowing. The sign is printed
  // apart because -5 has a whole part of 0, which could not carry it: the result is "-0.05".
  const uint64_t mag = neg ? static_cast<uint64_t>(-(sen + 1)) + 1 : static_cast<uint64_t>(sen);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", neg ? "-" : "",
                static_cast<unsigned long long>(mag / 100),
                static_cast<unsigned long long>(mag % 100));
  return buf;
}

}  // namespace rovalt::crs
