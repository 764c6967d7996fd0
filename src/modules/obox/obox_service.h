#pragma once
// The OBOX report register: creating a report (its twelve working tables in the reporting
// database, then its row in the core register), deleting it, setting its submission status; and
// the two table helpers every OBOX file uses to find a template and to make a working table.
//
// Thread-safe. The pool and the database names are copied from the module's target record at
// the start of each operation, so a reconnect re-points later operations and never a running
// one. Creation and deletion are serialised by `register_mu_`: both rebuild or drop the tables
// of a prefix, and a creation racing a deletion of the same prefix would leave a row without
// tables or tables without a row.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "modules/common/report_tables.h"
#include "modules/obox/obox_common.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::obox {

// Refused input of the register (HTTP 400 "99" with the text).
struct BadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

// The register's module code; the only one these endpoints write or touch.
inline constexpr std::string_view kModuleCode = "OBOX";

// The creation request's fields as texts (the handler reads each with strVal).
struct CreateLaporanRequest {
  std::string kode_laporan, tahun, bulan, tanggal, jenis_pelaporan, nomor_surat;
  std::string dibuat_oleh;  // the signed-in user's name, never the body's
};

using LaporanCreated = service::CreatedReport;

// "Pelaporan <day> <month name> <year>", the numbers without leading zeros.
std::string NamaLaporan(int year, int month, int day);

class OboxService {
 public:
  explicit OboxService(std::shared_ptr<service::ReportTargetHolder> target);

  // Validates everything first (BadRequest: empty date fields, a date the calendar does not
  // have, a module code other than "" or "OBOX", a prefix failing the prefix rule, a report of
  // the same date and kind or prefix), then under register_mu_ makes the twelve tables in
  // form-table order and only then inserts the core register row. A table that cannot be made
  // drops the tables made so far and throws rovalt::Error "gagal membuat tabel <table>:
  // <cause>"; a failed insert drops them too. No row is ever left without its tables. Throws rovalt::Error for database failures (the duplicate check
  // included: the tables of an existing report must never be rebuilt on a guess).
  LaporanCreated CreateLaporan(const Context& ctx, const CreateLaporanRequest& req);

  // Drops every `<prefix>_obx_…` table of the OBOX report `id` (the `_temp` twins included)
  // and then deletes its core register row. False when the core register has no OBOX row of
  // that id or the row has no prefix (nothing is dropped). Throws rovalt::Error when the row
  // cannot be read, a table cannot be dropped (the row then stays) or the row cannot be deleted.
  bool DeleteLaporan(const Context& ctx, int64_t id);

  // Sets status_lapor and tanggal_update of the OBOX rows chosen by the first identity given: a
  // positive id alone, else the prefix, else the period; in the core register (a failure
  // throws rovalt::Error) and then in its mirror (a failure is only logged). No row matching is
  // no failure. Throws BadRequest when status or every identity is empty.
  void UpdateStatusLaporan(const Context& ctx, int64_t id, const std::string& status,
                           const std::string& prefix, const std::string& periode);

  // The report date of the OBOX report of `prefix` in the core register (the newest row when
  // there are several); nullopt when it has none, for a calculation or an export that must not
  // run on tables no report owns. Throws rovalt::Error when the register cannot be read.
  std::optional<std::string> FindReportPeriode(const Context& ctx, const std::string& prefix);

 private:
  std::shared_ptr<const service::ReportTarget> Target() const;

  std::shared_ptr<service::ReportTargetHolder> target_;
  std::mutex register_mu_;
};

// Makes `<reporting>`.`<target>` like the template ResolveObxTable (obox_common.h) finds, when it
// is missing, on a connection of `pool` (the reporting database first, a failure there only
// logged). An existing table is left as it is, columns included. Without a pool nothing happens.
// Throws rovalt::Error "gagal membuat tabel <target>: <cause>" when the creation fails.
void EnsureObxTargetTable(const Context& ctx, const db::PoolPtr& pool, const std::string& main,
                          const std::string& reporting, const std::string& target,
                          std::string_view tmpl);

}  // namespace rovalt::obox
