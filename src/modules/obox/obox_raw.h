#pragma once
// Direct reads and writes of one OBOX table named in the request: a report's working table, a
// template or a shared table, and nothing else. The name is resolved and checked against the
// form table, every column against the information schema, before any statement runs; values
// are always bound. Replies carry `responseCode` and `responseMessage`; a database failure is
// answered in words for the user (the server's own text goes to the log). Stateless apart from
// the shared target; thread-safe.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::obox {

// Where a raw request's table lives, checked.
struct RawTable {
  std::string schema;     // the reporting or the core-banking database
  std::string name;       // the table's own name, "20251231_0_obx_cr_006"
  std::string qualified;  // `schema`.`name`
};

// Resolves `table` with `prefix` (a non-empty prefix must obey IsValidPrefix) in the reporting
// database when there is a prefix or `db` is "pelaporan" in any case, else in the core-banking
// one. Served are `<prefix>_<template>` of the twelve report tables (reporting database only) and
// the twelve templates with the mapping and book-entry tables (either database). nullopt with
// `refusal` "Tabel tidak diizinkan: <name>" or "Prefix tabel tidak valid: <prefix>" otherwise.
std::optional<RawTable> ResolveRawTable(const service::ReportTarget& target,
                                        const std::string& db, const std::string& prefix,
                                        const std::string& table, std::string& refusal);

class OboxRawHandler {
 public:
  explicit OboxRawHandler(std::shared_ptr<service::ReportTargetHolder> target)
      : target_(std::move(target)) {}

  // GET raw-select?table&prefixTable&db: always HTTP 200. "00" "OK" with `columns` and `rows`
  // (by id; dates RFC 3339 at local midnight, integers and floats as numbers, the rest as text,
  // NULL null); a failed read "00" with the template's columns of the table as sent and no rows;
  // "99" "Table required" or a refusal with empty `columns` and `rows`.
  void RawSelect(http::Request& req, http::Response& res);
  // POST raw-bulk-insert {table, prefixTable, db, rows}: one statement with the first row's keys
  // (a key another row lacks is NULL there); 200 "00" "OK" `affectedRows`. 400 "99" "Table &
  // rows required", a refused table or column; 500 "99" "Gagal menyimpan data <table>: <cause>".
  void RawBulkInsert(http::Request& req, http::Response& res);
  // POST raw-insert {table, prefixTable, row}, reporting database: 200 "00" "OK" `insertId`.
  // 400 "99" "Table & row required", a refusal; 500 as above.
  void RawInsert(http::Request& req, http::Response& res);
  // POST raw-update {table, prefixTable, row | set + where}, reporting database: by a non-null
  // `row.id`, else `set` on the rows matching every `where` term (a null or empty value matches
  // NULL or ""; {} matches every row). 200 "00" "OK" also when nothing matched. 400 "99" "Table
  // required", "Invalid payload for update", "Tidak ada kolom yang diubah", a refusal; 500
  // "99" "Gagal mengubah data <table>: <cause>".
  void RawUpdate(http::Request& req, http::Response& res);
  // POST raw-delete {table, prefixTable, id}: 200 "00" "OK" also for an unknown id; 400 "99"
  // "Table & id required", a refusal; 500 "99" "Gagal menghapus data <table>: <cause>".
  void RawDelete(http::Request& req, http::Response& res);
  // POST raw-delete-all {table, prefixTable}: every row goes, the table stays; 200 "00" "All
  // rows deleted"; 400 "99" "Table required", a refusal; 500 as raw-delete.
  void RawDeleteAll(http::Request& req, http::Response& res);

  // The columns of `table` in the core-banking database (else the templates' own database
  // `<main>_obx`), in their defined order; empty when neither has the table or the read fails.
  std::vector<std::string> getTableColumns(const std::string& table);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
};

}  // namespace rovalt::obox
