#pragma once
// SQL of the soundness rating: the report table `<main>`.`tks_laporan` and the office-table
// reads of the bank profile (its LAPBUL part goes through LAPBUL's data service). Names are checked and
// back-quoted; values are bound. Every function runs on the pool it is given and throws db::DbError /
// rovalt::Error as the database layer does. Stateless; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/tks/tks_records.h"
#include "pkg/database/database.h"

namespace rovalt::tks::repo {

// CREATE TABLE IF NOT EXISTS with the report table's columns, defaults, keys and indexes.
void CreateReportTable(db::Pool& pool, const std::string& main);

struct StoredRow {
  TksLaporanHeader header;
  std::string raw_data_json;
  std::optional<std::string> rasio_workpaper;  // NULL or empty: none
};

// Every header, newest period first.
std::vector<TksLaporanHeader> SelectHeaders(db::Pool& pool, const std::string& main);
// The row of a normalized period, with the JSON columns; nullopt when there is none.
std::optional<StoredRow> SelectByPeriode(db::Pool& pool, const std::string& main, const std::string& periode);
// Inserts the row of the header's period or updates every written column of it; never touches
// `id`, `created_at` and `rasio_workpaper`; `updated_at` is the database's current time when the
// row changed. Returns whether it did (false: the row already held every value).
bool Upsert(db::Pool& pool, const std::string& main, const TksLaporanHeader& h, const std::string& raw_json);
// Checks the header members a user types (the posted JSON `header`) against the columns of the
// report table (utils::FitRow, named by the screen's labels); throws utils::FieldMisfit.
void FitHeader(db::Pool& pool, const std::string& main, const json::Json& header);
void DeleteByPeriode(db::Pool& pool, const std::string& main, const std::string& periode);

struct OfficeRow {
  std::string sandi_bank, nama_kantor;
};
// The first office row of `<schema>`.`app_kode_kantor` with a non-blank `sandi_bank`.
std::optional<OfficeRow> FirstOfficeWithBankCode(db::Pool& pool, const std::string& schema);
// `nama_kantor` of the first office row of `<schema>`.`app_kode_kantor`.
std::optional<std::string> FirstOfficeName(db::Pool& pool, const std::string& schema);

}  // namespace rovalt::tks::repo
