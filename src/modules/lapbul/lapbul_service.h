#pragma once
// The LAPBUL report life cycle: a report is a row of the register `status_pelaporan` (core
// database, mirrored in the reporting database) plus one working copy of every export-list
// table, `<reporting db>`.`<YYYYMM>_<kind>_<master>`.
//
// Only rows with kode_laporan "LAPBUL" or "LAPBULBPR" are ever changed here. Table work goes
// table by table without a transaction: a table that fails is named in the result and the next
// one follows, so a core lacking one template still gets its report.
//
// Thread-safe: holds no state but the shared target; each call runs on the caller's task.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/lapbul/lapbul_target.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "modules/lapbul/lapbul_txt_import.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::lapbul {

class LapbulService {
 public:
  explicit LapbulService(std::shared_ptr<TargetHolder> target) : target_(std::move(target)) {}

  void SetDB(db::PoolPtr pool) { target_->SetPool(std::move(pool)); }
  void SetDBName(const std::string& name) { target_->SetName(name); }
  std::string GetDbNamePelaporan() const { return target_->Get()->reporting_name; }
  // The settings reader the text import takes LBI_SANDI_BANK from. REQUIRES: before serving.
  void SetSettings(SettingFn settings) { settings_ = std::move(settings); }

  struct Result {
    json::OrderedJson data;            // id, kode_laporan, nama_laporan, periode, jenis_pelaporan,
                                       // nomor_surat (+ prefix_table for a duplicate)
    std::vector<std::string> failed;   // "<working table> (<cause>)" per table not made whole
    int created = 0;                   // working tables created
  };

  // Reads `kode_laporan`, `tahun`, `bulan`, `jenis_pelaporan`, `nomor_surat`, `dibuat_oleh`,
  // `duplikasi_data` of a JSON object. Throws rovalt::Error with the refusal text (nothing
  // written) or "gagal insert status_pelaporan: <cause>".
  Result CreateLaporan(const json::Json& request);

  // Throws "laporan tidak ditemukan: <cause>" for an id without a LAPBUL row (nothing dropped),
  // or the database's error when the register row cannot be deleted.
  void DeleteLaporan(int64_t id);

  // Throws the refusal texts of the life cycle (nothing written) or
  // "Gagal membuat status pelaporan duplikasi: <cause>".
  Result DuplicateLaporan(int64_t source_id, const std::string& target_jenis,
                          const std::string& nomor_surat, const std::string& dibuat_oleh);

  // id > 0 picks that row, else a non-empty prefix its rows, else the LAPBUL rows of the
  // period; the mirror follows for the same kode_laporan and prefix_table.
  void UpdateStatusLaporanExtended(int64_t id, const std::string& status,
                                   const std::string& prefix, const std::string& periode);

  // Reads regulator text files (".txt") and ZIP archives of them (".zip", any letter case;
  // other uploads are passed over) into the reports of their periods, found by period and kind
  // or created (`dibuat_oleh` "Import TXT VOZAV"). Each file is one transaction: a non-position
  // form's file replaces the table's rows, a position form's file (01, 01_1, 02) updates the
  // rows of its offices and positions and adds the others; a bad line or failing statement
  // leaves the table as it was and is named in `Messages`. A file of another bank than
  // LBI_SANDI_BANK is skipped. A report is marked "Selesai" only when every file of its period
  // went in. Throws rovalt::Error "tidak ada file yang diunggah", "tidak ditemukan file TXT
  // kirim Lapbul yang valid dalam unggahan" (nothing readable). Files are read twice (header,
  // then the lines as they are written), so memory holds the uploads and one batch of rows.
  // Safe to call from any thread. Every route that takes such an upload bounds it by
  // kMaxTextUploadBytes of files in all (a year's ZIP of every office's forms).
  static constexpr uint64_t kMaxTextUploadBytes = uint64_t{256} << 20;
  ImportLapbulTxtSummary ImportTxtFilesOrZip(const Context& ctx,
                                             const std::vector<utils::UploadedFile>& files);

  // "202401" → "202312"; a text not six characters long comes back unchanged.
  static std::string getPeriodeSebelum(const std::string& periode);
  // The kind's name ("0"–"3"), else `fallback`.
  static std::string KindName(const std::string& kind, const std::string& fallback);
  static std::string MonthName(int month);

  // Writes ratio values (code → percent, already rounded) into the report's Form 00_8
  // `<prefix>_lbi_2018_00_8` in one transaction: each code's rows are updated, or, when the
  // form has none, a row with `flag_detail` 'D01' is inserted. Answers the codes written (a
  // row already holding the value counts; a statement that fails does not). Throws
  // rovalt::InvalidInput "prefix tabel tidak valid: …", and the database's error when the
  // transaction cannot run.
  int WriteRatios0008(const Context& ctx, const std::string& prefix, const std::map<std::string, double>& ratios);

 private:
  // Fills `target` (quoted) from the master; returns the failure text or "".
  std::string copyFromMaster(const Target& t, const std::string& master, const std::string& target);

  // The prefix of the period's report of `jenis`, found or created; "" (logged) when neither.
  std::string findOrCreateLapbulReport(const Target& t, const std::string& periode, int year,
                                       int month, const std::string& jenis,
                                       const std::string& no_surat);

  std::shared_ptr<TargetHolder> target_;
  SettingFn settings_;
};

// The message a create or duplicate answers: `base`, then "; <n> tabel gagal: a (c), …" when
// tables failed.
std::string WithFailures(const std::string& base, const std::vector<std::string>& failed);
// "a (c), b (d)".
std::string JoinFailures(const std::vector<std::string>& failed);

}  // namespace rovalt::lapbul
