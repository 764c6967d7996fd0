#pragma once
// The SLIK report service: the register of monthly and paid-off reports with their nine working
// tables, the regulator's upload files and the review workbook. One instance per process, built
// by the composition root; every SLIK endpoint reaches the data through it.
//
// Thread-safe. The pool and the database names are copied under `names_mu_` at the start of each
// operation, so a reconnect re-points later operations and never a running one. Creation and
// deletion are serialised by `register_mu_` (two creations of one period would rebuild each
// other's tables); exports take no lock.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::slik {

// The nine segment templates in creation, deletion and workbook order.
extern const std::vector<std::string> kSegmentTemplates;
// Per-report tables of the processing pipeline, dropped with the report.
extern const std::vector<std::string> kAuxiliaryTables;

// A client prefix: letters, digits and "_", and short enough that every table named from it fits
// MariaDB's 64 characters.
bool IsValidPrefix(const std::string& prefix);

// Refused input of the register (HTTP 400 "99" with the text).
struct BadRequest : InvalidInput {
  using InvalidInput::InvalidInput;
};

struct OverlapEntry {
  int64_t id = 0;
  std::string prefix_table, tgl_mulai, tgl_akhir;
};

// A paid-off range overlaps stored paid-off reports; what() is "OVERLAP_WARNING".
class OverlapError : public Error {
 public:
  explicit OverlapError(std::vector<OverlapEntry> overlapping)
      : Error("OVERLAP_WARNING"), Overlapping(std::move(overlapping)) {}
  std::vector<OverlapEntry> Overlapping;
};

struct CreateLaporanRequest {
  std::optional<std::string> tahun, bulan;  // nullopt: absent or JSON null
  std::string kode_laporan, jenis_pelaporan, nomor_surat, dibuat_oleh, duplikasi_data;
  std::string tgl_lunas_mulai, tgl_lunas_selesai;
  bool force = false;
};

struct LaporanResult {
  int64_t id = 0;
  std::string kode_laporan, tahun, bulan, periode, nama_laporan, prefix_table;
  std::string status = "Draft";
  std::string jenis_pelaporan, tgl_lunas_mulai, tgl_lunas_selesai;
  // Templates the core database lacks (their tables stay absent) and previous-month copies that
  // failed ("<table> (<cause>)"); old overlapped reports that could not be deleted.
  std::vector<std::string> tanpa_template, duplikasi_gagal, hapus_gagal;

  // The reply's responseData, keys in their fixed order.
  json::OrderedJson ToJson() const;
  // "Laporan baru berhasil dibuat" with what went only partly right.
  std::string Message() const;
};

// What the import did with one sheet.
struct ImportSheetResult {
  std::string sheet, table;
  uint64_t rows = 0;
  std::optional<std::string> skipped;  // why the sheet was passed over
};

struct TxtArchive {
  std::string name;   // slik_kirim_<YYYYMMDD>.zip
  std::string bytes;  // the whole archive
};

class SlikService {
 public:
  // `sys_param` outlives the service. An empty `main_name` means "bpr_db".
  SlikService(db::PoolPtr db, service::SysParamGetter& sys_param, std::string main_name);

  // The reconnect step: the new main pool; the names only when `main_name` is not empty.
  void Repoint(db::PoolPtr db, const std::string& main_name);

  db::PoolPtr Pool() const;
  std::string DbMainName() const;
  std::string DbPelaporan() const;
  service::SysParamGetter& SysParam() const { return sys_param_; }

  // Creates a report: validation and searches first, then the reporting database, the working
  // tables, the core row and its mirror, and only then the removal of the overlapped paid-off
  // reports (with `force`). Throws BadRequest for refused input, OverlapError, or rovalt::Error.
  LaporanResult CreateLaporan(const Context& ctx, const CreateLaporanRequest& req);

  // Drops the report's tables and deletes both register rows; an id no SLIK report has is no
  // failure. Throws rovalt::Error when a table cannot be dropped (the rows then stay) or the core
  // row cannot be deleted.
  void DeleteLaporan(const Context& ctx, int64_t id);

  // Sets the status of the report chosen by the first identifier that finds a row (id, else
  // prefix, else a monthly report's period). Throws rovalt::Error.
  void UpdateStatusLaporanExtended(const Context& ctx, int64_t id, std::string status,
                                   std::string prefix, std::string periode);

  // The nine upload files of the report, zipped. The segments are written side by side, each
  // streamed on a connection of its own (up to nine at once), in an owner-only temporary folder
  // that is removed on every path. Refuses a bad period or prefix (BadRequest) and a prefix the
  // register has no SLIK report of (RequireReport).
  // Throws rovalt::Error with the reply's message.
  TxtArchive GenerateTxtZip(const Context& ctx, const std::string& periode,
                            const std::string& prefix);

  // Writes the review workbook of the report to `path` (nine sheets). Throws rovalt::Error when
  // the workbook cannot be written.
  void GenerateExcelFolder(const Context& ctx, const std::string& prefix,
                           const std::string& periode, const std::string& path);

  // Replaces the segment tables named by the workbook's sheets with the sheets' rows, the whole
  // workbook in one transaction. Throws rovalt::Error "Gagal membaca excel: <cause>" for bytes
  // that are no workbook and "Gagal import excel: sheet <sheet> baris <n>: <cause>" for a row
  // the database refuses (nothing is then changed).
  std::vector<ImportSheetResult> ImportExcelFolder(const Context& ctx, const std::string& prefix,
                                                   std::string_view bytes);

  // Creates the working tables of `prefix` (and copies the previous month when asked).
  // Refuses with rovalt::Error "gagal membuat tabel <table>: <cause>" after dropping what it made.
  void DuplikasiTabelPelaporan(const Context& ctx, const std::string& periode,
                               const std::string& prefix, const std::string& copy_choice,
                               LaporanResult& result);
  // Makes `id` of schema.table an AUTO_INCREMENT integer; failures are only logged.
  void EnsureIdAutoIncrement(const Context& ctx, const std::string& schema,
                             const std::string& table);
  // The legacy monthly names repaired in both registers; failures are only logged.
  void ensureStatusPelaporanTable(const Context& ctx);

  static std::string getPeriodeSebelum(const std::string& periode);

 private:
  struct Names {
    db::PoolPtr db;
    std::string main, pelaporan;
  };
  Names Snapshot() const;
  void DeleteUnlocked(const Names& n, int64_t id);
  // rovalt::NotFound "Laporan <prefix> tidak ditemukan" unless the core register holds a SLIK
  // report of `prefix`: an export of a report that was never created is no file of headers.
  static void RequireReport(const Names& n, const std::string& prefix);

  service::SysParamGetter& sys_param_;
  mutable std::mutex names_mu_;
  db::PoolPtr db_;
  std::string main_name_, pelaporan_name_;
  std::mutex register_mu_;
};

}  // namespace rovalt::slik
