#pragma once
// The register and table steps every report module's create and delete share: the duplicate
// check that must answer before tables are remade, the per-report tables copied from their
// templates (and dropped again when a later step fails), the listing and dropping of one
// prefix's own tables, and the register row's removal from the core and its mirror.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/report_target.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// Whether `code` has a report of `periode` and `jenis` (an empty kind counting as "0") or on
// `prefix`. Creation drops and remakes the prefix's tables, so a failed lookup is no answer: it
// throws "gagal memeriksa laporan yang sudah ada: <cause>".
bool ReportExists(const ReportTarget& t, std::string_view code, const std::string& periode,
                  const std::string& jenis, const std::string& prefix);

// CREATE DATABASE IF NOT EXISTS of the reporting database; "gagal membuat database pelaporan: …".
void EnsureReportingDatabase(const ReportTarget& t);

// The reporting tables one creation has made so far. `module` tags the log lines.
class MadeTables {
 public:
  MadeTables(const ReportTarget& t, std::string_view module) : t_(t), module_(module) {}

  // `table` (in the reporting database) made anew like `like` (already quoted), as InnoDB. On
  // failure every table made so far is dropped and the cause is returned.
  std::optional<std::string> CreateLike(const Context& ctx, const std::string& table,
                                        const std::string& like);
  // `table` made like the core template `tmpl` (unquoted) as CreateLike does; a template the
  // core database lacks is the cause "template <tmpl> belum ada di database <main>; jalankan
  // Patch Master terlebih dahulu". On failure every table made so far is dropped.
  std::optional<std::string> CreateFromTemplate(const Context& ctx, const std::string& table,
                                                std::string_view tmpl);
  // Drops every table made so far, each failure only logged; the schema probes forget them.
  void DropAll();

 private:
  const ReportTarget& t_;
  std::string module_;
  std::vector<std::string> made_;
};

// The reporting tables named "<prefix>_<infix>…", "_" and "%" of the name taken literally, in
// name order; "gagal membaca daftar tabel laporan <prefix>: …" when the listing fails.
std::vector<std::string> ListReportTables(const ReportTarget& t, const std::string& prefix,
                                          std::string_view infix);

// Drops `tables` of the reporting database in one statement; the schema probes are cleared
// either way; "gagal menghapus tabel laporan <prefix>: …" on failure.
void DropReportTables(const ReportTarget& t, const std::string& prefix,
                      const std::vector<std::string>& tables);

// Deletes row `id` of `code` from the core register ("gagal menghapus status pelaporan: …" on
// failure) and, with `mirror`, from the reporting database's copy (a failure there is logged).
// Answers the core rows deleted.
uint64_t DeleteRegisterRow(const ReportTarget& t, std::string_view code, int64_t id, bool mirror,
                           std::string_view module);

}  // namespace rovalt::service
