#pragma once
// The register and table steps every report module's create and delete share: the duplicate
// check that must answer before tables are remade, the per-report tables copied from their
// templates (and dropped again when a later step fails), the listing and dropping of one
// prefix's own tables, the register row's prefix and its removal from the core and its mirror,
// and the created report the create endpoints answer with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/report_target.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// A report just registered.
struct CreatedReport {
  int64_t id = 0;
  std::string kode_laporan, nama_laporan, periode, jenis_pelaporan, nomor_surat, prefix_table;

  // The reply's responseData: id, kode_laporan, nama_laporan, periode, jenis_pelaporan,
  // nomor_surat, in that order.
  json::OrderedJson ToJson() const;
};

// "Laporan baru berhasil dibuat", with "; <step> gagal: <failed, joined by ", ">" when a step
// after the register row failed (the report stands).
std::string CreatedMessage(std::string_view step, const std::vector<std::string>& failed);

// Whether `code` has a report of `periode` and `jenis` (an empty kind counting as "0") or on
// `prefix`. Creation drops and remakes the prefix's tables, so a failed lookup is no answer: it
// throws "gagal memeriksa laporan yang sudah ada: <cause>".
bool ReportExists(const ReportTarget& t, std::string_view code, const std::string& periode,
                  const std::string& jenis, const std::string& prefix);

// What a missing template tells the staff to do, with where the program that makes the templates
// is found: a new bank's first report comes before anyone has opened it.
inline constexpr std::string_view kRunPatchMaster =
    "jalankan Patch Master terlebih dahulu (ribbon \"Pengaturan\" › \"Patch Master\", atau "
    "menu \"Pengaturan Aplikasi\" › \"Patch Aplikasi\")";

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
  // core database lacks is the cause "template <tmpl> belum ada di database <main>; " and
  // kRunPatchMaster. On failure every table made so far is dropped.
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

// Inserts the core register row of `r` as a draft made now by `creator`, `tahun` and `bulan` as
// the request gave them, and forgets the runs `module` journalled on its prefix
// (ForgetReportRuns); answers its id. The database's error passes through: the caller drops
// what it made and adds its context.
int64_t InsertRegisterRow(const ReportTarget& t, const CreatedReport& r, const db::Value& tahun,
                          const db::Value& bulan, const std::string& creator,
                          std::string_view module);

// The prefix_table of row `id` of `code` in the core register, as stored (NULL reads ""); nullopt
// when there is no such row. The database's error passes through for the caller's context.
std::optional<std::string> RegisterPrefix(const ReportTarget& t, std::string_view code, int64_t id);

// Deletes row `id` of `code` from the core register ("gagal menghapus status pelaporan: …" on
// failure) and, with `mirror`, from the reporting database's copy (a failure there is logged);
// once a row is gone, the runs `module` journalled on `prefix` are forgotten. Answers the core
// rows deleted.
uint64_t DeleteRegisterRow(const ReportTarget& t, std::string_view code, int64_t id,
                           const std::string& prefix, bool mirror, std::string_view module);

// The run journal's rows of `module` on report `prefix` removed: a report made again under a
// prefix (or the prefix's next report) starts without the failed or cut-off runs of the one
// before, which would otherwise keep warning every later step of it. Logged, never throws.
void ForgetReportRuns(const ReportTarget& t, std::string_view module, const std::string& prefix);

}  // namespace rovalt::service
