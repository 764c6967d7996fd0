#pragma once
// The /api/lapbul endpoints: report life cycle, ledger mapping, raw tables and the dynamic form
// reads and writes of a report's form tables.
//
// Safety: a form code must name a LAPBUL form (a catalogue code in any case, or a table the raw
// endpoints admit) and a report prefix must be empty or `YYYYMM_k`, both checked before any SQL;
// column names are checked against the table's own columns and back-quoted, values are bound.
// Every route needs a live session (the chain's session slot); no menu right is asked.
//
// Thread-safe: requests only read the shared target, which the reconnect listener swaps whole.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_target.h"
#include "pkg/response/json.h"

namespace rovalt::lapbul {

using http::Request;
using http::Response;

// The creator name a write stores, from the request's session (the composition root supplies it
// from the sign-in module). Throws rovalt::Error when the session is gone.
using WriterNameFn = std::function<std::string(const Request&)>;

// Column name → declared type in lower case, under the name as listed and in lower case.
using ColumnTypes = std::map<std::string, std::string>;

class LapbulHandler {
 public:
  LapbulHandler(std::shared_ptr<TargetHolder> target, LapbulService& service,
                WriterNameFn writer_name);

  void SetDB(db::PoolPtr pool) { target_->SetPool(std::move(pool)); }
  void SetDBName(const std::string& name) { target_->SetName(name); }

  // Mounts the route table under /lapbul of `api`; `extra` lets the calculation engine hand its
  // own routes in (called with the /lapbul sub-router before the {formCode} routes).
  void RegisterRoutes(http::Router& api, const std::function<void(http::Router&)>& extra = {});

  // Life cycle.
  void CreateLaporan(Request& q, Response& r);
  void DeleteLaporan(Request& q, Response& r);
  void UpdateLaporan(Request& q, Response& r);
  void UpdateStatusLaporan(Request& q, Response& r);
  void DuplicateLaporan(Request& q, Response& r);
  // Mapping.
  void GetMapping(Request& q, Response& r);
  void SaveMapping(Request& q, Response& r);
  // Raw tables.
  void RawSelect(Request& q, Response& r);
  void RawInsert(Request& q, Response& r);
  void RawUpdate(Request& q, Response& r);
  void RawDelete(Request& q, Response& r);
  void RawDeleteAll(Request& q, Response& r);
  void RawBulkInsert(Request& q, Response& r);
  // Dynamic forms.
  void GetFormColumns(Request& q, Response& r);
  void GetFormDistinctValues(Request& q, Response& r);
  void DynamicGet(Request& q, Response& r);
  void DynamicPost(Request& q, Response& r);
  void DynamicBulkPost(Request& q, Response& r);
  void DynamicDelete(Request& q, Response& r);
  void ExportExcel(Request& q, Response& r);

  // --- shared pieces, public for the tests -----------------------------------------------------
  // `db`.`[prefix_]table` by the selector ("main"/"core", "pelaporan", else by prefix and the
  // case-sensitive "lbi_" test); T and P keep only [A-Za-z0-9_].
  static std::string resolveTable(const Target& t, const std::string& table,
                                  const std::string& prefix, const std::string& selector);
  static ColumnTypes loadColumnTypes(db::Pool& pool, const std::string& qualified);
  // `checked`: the value goes through utils::FitRow next (a form edit), so a text is not cut
  // to the column and an unreadable date goes on as sent, for the check to refuse.
  static json::Json normalizeValue(const std::string& column, const json::Json& value,
                                   const std::string& type, bool checked = false);
  static std::optional<int64_t> parseId(const json::Json* value);
  static json::OrderedJson getFormColumnMetadata(db::Pool* pool, const std::string& form_table,
                                                 const std::string& qualified,
                                                 const std::vector<std::string>& fallback);
  // The same with the table's column types already loaded (nullptr: none known).
  static json::OrderedJson FormColumnMetadata(const std::string& form_table, const ColumnTypes* types,
                                              const std::vector<std::string>& fallback);
  // The form table a dynamic route may reach, or nullopt (unknown: refused).
  static std::optional<FormMeta> AdmitForm(const std::string& form_code);
  // The form's label of a column as a field's name in a message ("Jumlah", "Saldo Nominatif"),
  // else the column.
  static std::string FormFieldLabel(const std::string& form_table, const std::string& column);
  // The refusal of an edited value that does not fit its column (utils::FieldMisfit): HTTP 400,
  // "99", the message and the column (`field`).
  static void MisfitReply(Response& r, const std::string& message, const std::string& field);

 private:
  std::shared_ptr<TargetHolder> target_;
  LapbulService& service_;
  WriterNameFn writer_name_;
};

// The JSON writer of these handlers: Content-Type application/json, the status, the value and a
// newline.
void writeJSON(Response& r, int status, const json::OrderedJson& value);

// A JSON value as a bound statement value (objects and lists as their JSON text).
db::Value ToDbValue(const json::Json& v);

}  // namespace rovalt::lapbul
