#pragma once
// The pure rules of the customer list, shared by the page of rows and the upload workbook: the
// period a filter selects, the person/entity split, the derived values of a row and the file
// name. Nothing here touches the database or the clock (today is a parameter).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::sipesat {

// A calendar day as the bank's staff see it (Asia/Jakarta).
struct LocalDate {
  int year = 1970, month = 1, day = 1;
};

// Today in Asia/Jakarta (UTC+7 all year, no zone database needed).
LocalDate TodayJakarta();
// (month - 1) / 3 + 1.
int QuarterOf(const LocalDate& d);

// The selection a request carries.
struct SipesatFilter {
  std::string mode;  // "baru" selects a period; anything else the initial data
  int triwulan = 0;
  int tahun = 0;
  std::string tgl_awal, tgl_akhir;  // YYYY-MM-DD or empty
  std::string search;
  int page = 1;
  int page_size = 50;  // -1: every row
};

// The registration dates a filter selects. An empty bound is no bound; `end_exclusive` is the
// day after the last selected day, so that a DATETIME registration on the last day is still in.
struct Period {
  std::string start;          // inclusive, or empty
  std::string end_exclusive;  // exclusive, or empty
  std::string description;
};

// True for a real calendar date written YYYY-MM-DD.
bool IsIsoDate(std::string_view s);

// Throws InvalidInput "Format tanggal tidak valid: <v> (harus YYYY-MM-DD)" for a given date of
// the filter that is not a real date. Empty dates pass.
void CheckDates(const SipesatFilter& f);

// The period of the filter (REQUIRES: CheckDates passed).
Period ResolveDateRange(const SipesatFilter& f, const LocalDate& today);

// The day after `iso` (REQUIRES: IsIsoDate(iso)).
std::string NextDay(std::string_view iso);

// The quarter and year the file name carries: the filter's when 1–4 and above 0, else today's.
int NameQuarter(const SipesatFilter& f, const LocalDate& today);
int NameYear(const SipesatFilter& f, const LocalDate& today);

// "SIPESAT_<id>_INITIAL_<DDMMYYYY>_<batch>.xlsx" for mode "initial", else
// "SIPESAT_<id>_TW_<q><yyyy>_<DDMMYYYY>_<batch>.xlsx"; a batch below 1 is 1.
std::string ExportFileName(const SipesatFilter& f, const std::string& id_pjk,
                           const LocalDate& today, int batch);

// A reporter id that may stand in a file name: letters and digits, 1–20 of them.
bool IsValidReporterId(std::string_view id);

// The names whose upper-cased start marks an entity.
extern const std::vector<std::string_view> kEntityPrefixes;
// Entity: `jenis_debitur` '1', or the upper-cased (untrimmed) name begins with a prefix.
bool IsEntity(const std::optional<std::string>& jenis_debitur, std::string_view name);

// The first of `a`, `b` that is not empty after trimming, trimmed; "" when neither.
std::string FirstFilled(const std::optional<std::string>& a, const std::optional<std::string>& b);
// YYYY-MM-DD[...] as DD-MM-YYYY; "" for NULL, the zero date or anything shorter.
std::string DayMonthYear(const std::optional<std::string>& v);
// YYYY-MM-DD[...] as YYYY-MM-DD; "" for NULL or the zero date.
std::string YearMonthDay(const std::optional<std::string>& v);

// The columns every customer query selects, in the order RecordOf reads them.
extern const char* const kRecordColumns;

// One customer of the list.
struct SipesatRecord {
  std::string id_pjk, kode_nasabah, nama_nasabah, tempat_lahir, tanggal_lahir, alamat, nik,
      identitas_lain, cif, npwp, tanggal_register;
  bool entity() const { return kode_nasabah == "2"; }
};

// The record of one row of kRecordColumns. Throws rovalt::Error "nasabah_id NULL untuk nama
// <name>" or "nama_nasabah NULL pada nasabah_id <id>" for a row the list cannot stand for.
SipesatRecord RecordOf(const db::Row& row, const std::string& id_pjk);

}  // namespace rovalt::sipesat
