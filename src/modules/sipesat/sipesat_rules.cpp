/*
 * Turns a filter into a period of registration dates and a core table row into the values shown
 * for a customer. Dates travel as YYYY-MM-DD text and pass through ParseIso whenever they are
 * checked or moved by a day. CheckDates has to run before ResolveDateRange, which copies the
 * filter's start date unchecked. RecordOf builds a record from the small text helpers and depends
 * on the column order of kRecordColumns. The functions share no mutable state.
 */
#include "modules/sipesat/sipesat_rules.h"

#include <chrono>
#include <cstdio>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::sipesat {
namespace {

namespace chr = std::chrono;

// Checks the shape first, so that the fixed offsets below are in range, then the calendar:
// 2024-02-29 parses, 2023-02-29 does not.
std::optional<chr::year_month_day> ParseIso(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  const chr::year_month_day d{chr::year(num(0, 4)), chr::month(static_cast<unsigned>(num(5, 2))),
                              chr::day(static_cast<unsigned>(num(8, 2)))};
  // chrono accepts year 0, so it is refused separately.
  if (!d.ok() || num(0, 4) < 1) return std::nullopt;
  return d;
}

std::string Iso(const chr::year_month_day& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

struct QuarterText {
  const char* name;
  const char* first;  // MM-DD
  const char* last;
};
constexpr QuarterText kQuarters[] = {
    {"I", "01-01", "03-31"},
    {"II", "04-01", "06-30"},
    {"III", "07-01", "09-30"},
    {"IV", "10-01", "12-31"},
};

// "MM-DD" as "DD-MM".
std::string DayMonth(std::string_view md) {
  return std::string(md.substr(3, 2)) + "-" + std::string(md.substr(0, 2));
}

// A prefix test, so a zero DATETIME with its time part matches too.
bool IsZeroDate(std::string_view v) { return v.starts_with("0000-00-00"); }

}  // namespace

LocalDate TodayJakarta() {
  // Shifting by seven hours before cutting to days moves the day boundary: 18:00 UTC on 31 March
  // is already 1 April here.
  const auto local = chr::floor<chr::days>(chr::system_clock::now() + chr::hours(7));
  const chr::year_month_day d{local};
  return {static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
          static_cast<int>(static_cast<unsigned>(d.day()))};
}

int QuarterOf(const LocalDate& d) { return (d.month - 1) / 3 + 1; }

bool IsIsoDate(std::string_view s) { return ParseIso(s).has_value(); }

void CheckDates(const SipesatFilter& f) {
  for (const std::string* d : {&f.tgl_awal, &f.tgl_akhir})
    if (!d->empty() && !IsIsoDate(*d))
      throw InvalidInput("Format tanggal tidak valid: " + *d + " (harus YYYY-MM-DD)");
}

std::string NextDay(std::string_view iso) {
  const auto d = ParseIso(iso);
  if (!d) throw InvalidInput("Format tanggal tidak valid: " + std::string(iso) + " (harus YYYY-MM-DD)");
  // Going through sys_days carries over month and year ends: 2024-02-28 gives 2024-02-29, and
  // 2023-12-31 gives 2024-01-01.
  return Iso(chr::year_month_day{chr::sys_days{*d} + chr::days(1)});
}

Period ResolveDateRange(const SipesatFilter& f, const LocalDate& today) {
  Period p;
  if (f.mode == "baru") {
    // Explicit dates win only when both are given; with one of them the quarter below decides.
    if (!f.tgl_awal.empty() && !f.tgl_akhir.empty()) {
      p.start = f.tgl_awal;
      p.end_exclusive = NextDay(f.tgl_akhir);
      p.description = "Periode: " + f.tgl_awal + " s.d. " + f.tgl_akhir;
      return p;
    }
    const int year = f.tahun > 0 ? f.tahun : today.year;
    // A quarter outside 1 to 4 must be replaced here, as q - 1 indexes kQuarters.
    const int q = f.triwulan >= 1 && f.triwulan <= 4 ? f.triwulan : QuarterOf(today);
    const QuarterText& t = kQuarters[q - 1];
    char y[16];
    // Padded to four digits because NextDay accepts exactly YYYY-MM-DD; a year above 9999 makes it
    // throw InvalidInput.
    std::snprintf(y, sizeof y, "%04d", year);
    p.start = std::string(y) + "-" + t.first;
    p.end_exclusive = NextDay(std::string(y) + "-" + t.last);
    const std::string yd = std::to_string(year);
    // Quarter 2 of 2024 runs from 2024-04-01 to before 2024-07-01 and reads "Triwulan II 2024
    // (01-04-2024 s.d. 30-06-2024)".
    p.description = "Triwulan " + std::string(t.name) + " " + yd + " (" + DayMonth(t.first) + "-" +
                    yd + " s.d. " + DayMonth(t.last) + "-" + yd + ")";
    return p;
  }
  // The initial data has no lower bound: tgl_awal is not looked at in this mode.
  if (f.tgl_akhir.empty()) {
    p.description = "Data Pertama Kali (Seluruh Database Nasabah)";
    return p;
  }
  p.end_exclusive = NextDay(f.tgl_akhir);
  p.description = "Data Pertama Kali (s.d. " + f.tgl_akhir + ")";
  return p;
}

// Uses the same fallback as the quarter branch of ResolveDateRange; change both together, or the
// file name and the period drift apart.
int NameQuarter(const SipesatFilter& f, const LocalDate& today) {
  return f.triwulan >= 1 && f.triwulan <= 4 ? f.triwulan : QuarterOf(today);
}

int NameYear(const SipesatFilter& f, const LocalDate& today) {
  return f.tahun >= 1 ? f.tahun : today.year;
}

std::string ExportFileName(const SipesatFilter& f, const std::string& id_pjk,
                           const LocalDate& today, int batch) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d%02d%04d", today.day, today.month, today.year);
  const std::string b = std::to_string(batch < 1 ? 1 : batch);
  if (f.mode == "initial") return "SIPESAT_" + id_pjk + "_INITIAL_" + date + "_" + b + ".xlsx";
  // Quarter and year stand side by side: quarter 2 of 2024, exported on 5 July 2024 with batch 0,
  // ends in "_TW_22024_05072024_1.xlsx".
  return "SIPESAT_" + id_pjk + "_TW_" + std::to_string(NameQuarter(f, today)) +
         std::to_string(NameYear(f, today)) + "_" + date + "_" + b + ".xlsx";
}

// Plain ASCII ranges keep the result independent of the locale and shut out dots and path
// separators.
bool IsValidReporterId(std::string_view id) {
  if (id.empty() || id.size() > 20) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  return true;
}

// The closing space or dot keeps a name such as "PTOLEMY" from counting as an entity.
const std::vector<std::string_view> kEntityPrefixes = {
    "PT ", "PT.", "CV ", "CV.", "KOPERASI ", "KSP ", "UD ", "UD.", "LPD ", "YAYASAN ",
};

bool IsEntity(const std::optional<std::string>& jenis_debitur, std::string_view name) {
  if (jenis_debitur && *jenis_debitur == "1") return true;
  // Only the first 16 bytes are upper-cased, so a prefix longer than that could never match.
  const std::string upper = utils::Upper(name.substr(0, 16));
  for (std::string_view p : kEntityPrefixes)
    if (std::string_view(upper).starts_with(p)) return true;
  return false;
}

std::string FirstFilled(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  for (const auto* v : {&a, &b})
    if (*v) {
      const std::string_view t = utils::TrimSpace(**v);
      if (!t.empty()) return std::string(t);
    }
  return "";
}

std::string DayMonthYear(const std::optional<std::string>& v) {
  if (!v || v->size() < 10 || IsZeroDate(*v)) return "";
  // Cuts by position, so "1990-04-07 00:00:00" becomes "07-04-1990".
  return v->substr(8, 2) + "-" + v->substr(5, 2) + "-" + v->substr(0, 4);
}

std::string YearMonthDay(const std::optional<std::string>& v) {
  if (!v || v->size() < 10 || IsZeroDate(*v)) return "";
  return v->substr(0, 10);
}

// RecordOf reads these by position from 0; inserting or moving a column means renumbering its
// indexes.
const char* const kRecordColumns =
    "nasabah_id, nama_nasabah, jenis_debitur, tgl_register, tempatlahir, kota_kab_lahir, "
    "tgllahir, alamat_ktp, alamat, no_id, online_id, no_paspor, npwp, slik_npwp";

SipesatRecord RecordOf(const db::Row& row, const std::string& id_pjk) {
  // Both checks come before anything else because the lines below dereference the id and the name.
  if (!row[0]) throw Error("nasabah_id NULL untuk nama " + row[1].value_or("NULL"));
  if (!row[1]) throw Error("nama_nasabah NULL pada nasabah_id " + *row[0]);
  SipesatRecord r;
  r.id_pjk = id_pjk;
  r.kode_nasabah = IsEntity(row[2], *row[1]) ? '2' : '1';
  r.nama_nasabah = *row[1];
  // In each pair the second column stands in when the first is NULL or blank.
  r.tempat_lahir = FirstFilled(row[4], row[5]);
  r.tanggal_lahir = DayMonthYear(row[6]);
  r.alamat = FirstFilled(row[7], row[8]);
  r.nik = FirstFilled(row[9], row[10]);
  r.identitas_lain = FirstFilled(row[11], std::nullopt);
  r.cif = *row[0];
  r.npwp = FirstFilled(row[12], row[13]);
  r.tanggal_register = YearMonthDay(row[3]);
  return r;
}

}  // namespace rovalt::sipesat
