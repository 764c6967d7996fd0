#pragma once
// The soundness-rating (TKS) report store: one report per assessment period in the core-banking
// table `tks_laporan`, the default report of a new period built from the bank's profile, and the
// class and composites recomputed on every save. This is the module's public header: other
// modules read a period's stored ratings and work paper through ReadStored (no fill, no write).
//
// Periods: every operation trims its period and removes every "-" (NormalizePeriode); the
// routes refuse a period that is not then eight digits naming a real date (CheckPeriode).
//
// Thread-safe: `mu_` guards the pool, both database names and the ensured flag; no SQL runs
// under it. SetDB swaps pool and name together and re-checks the tables in one background task,
// which the destructor waits for.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/tks/tks_rating.h"
#include "modules/tks/tks_records.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::tks {

// Trimmed, every "-" removed.
std::string NormalizePeriode(std::string_view periode);
// Throws rovalt::InvalidInput "periode tidak valid: <as sent> (harus YYYYMMDD)" unless the
// normalized period is eight digits naming a real date.
void CheckPeriode(std::string_view periode);

// "A" or "B" below 50,000,000,000 of core capital (by total assets below 10,000,000,000), "C" up
// to 80,000,000,000, "D" from there.
std::string CalculateBobotBPR(int64_t modal_inti, int64_t total_aset);

struct BankProfile {
  std::string sandi_bank, nama_bank, alamat_bank, no_telp_bank;
  int64_t modal_inti = 0, total_aset = 0;
  std::string bobot_bpr;
};

// A period's stored header (ratings as stored) and its stored work paper JSON ("" when none).
// What the LAPBUL pull answers: the report as it would now stand (nothing is stored).
struct TarikLapbulResponse {
  bool success = true;
  std::string message;
  std::string periode;        // the LAPBUL report's period
  std::string prefix_lapbul;  // its table prefix
  TksFullData full_data;
};

struct StoredReport {
  TksLaporanHeader header;
  std::string rasio_workpaper;
};

class TksService {
 public:
  using SettingFn = std::function<std::string(const std::string&)>;
  // The work paper a loaded report carries when it has none stored (the fill from LAPBUL):
  // nullopt leaves it out. A stored paper is attached as it was saved and nothing is filled:
  // every stored paper was calculated before it was written.
  using WorkpaperFn =
      std::function<std::optional<json::OrderedJson>(const Context&, const std::string& periode)>;
  // A check that runs after EnsureTables in the reconnect task (failures ignored).
  using CheckFn = std::function<void(const Context&)>;

  // `main_name` is the core-banking database ("bpr_db" when empty); the reporting database is
  // that name followed by "_pelaporan". `settings` may be empty.
  TksService(db::PoolPtr pool, std::string main_name, SettingFn settings);
  ~TksService();
  TksService(const TksService&) = delete;
  TksService& operator=(const TksService&) = delete;

  struct Target {
    db::PoolPtr pool;
    std::string main, pelaporan;
  };
  Target getDB() const;

  // The reconnect step: an absent pool or an empty name keeps the old one; when anything
  // changed, the ensured flag is cleared and one background task runs EnsureTables and the
  // added checks.
  void SetDB(db::PoolPtr pool, const std::string& main_name);

  // Before serving only.
  void SetWorkpaperSource(WorkpaperFn fn) { workpaper_ = std::move(fn); }
  void AddTableCheck(CheckFn fn) { checks_.push_back(std::move(fn)); }
  // The LAPBUL data service the pull reads through (outlives this service).
  void SetLapbul(lapbulsync::Service* lapbul) { lapbul_ = lapbul; }

  // Creates `tks_laporan` when missing. Throws "koneksi database belum diinisialisasi" without a
  // pool and the database's error otherwise (logged); the next call tries again.
  void EnsureTables(const Context& ctx);

  // Newest period first. Throws "database belum terkoneksi" without a pool.
  std::vector<TksLaporanHeader> ListLaporan(const Context& ctx);
  // The stored report of the period with placeholders replaced from the profile and the class
  // recomputed, or the default report; never throws.
  TksFullData GetLaporanByPeriode(const Context& ctx, const std::string& periode);
  // The default report of a normalized period; stores nothing.
  TksFullData initDefaultFullData(const Context& ctx, const std::string& periode);
  // Recomputes class and composites and writes the report. Throws "database belum terkoneksi",
  // "gagal serialize data json: …", "gagal menyimpan ke database tks_laporan: …".
  // `changed` (when given) tells whether the stored row changed.
  TksFullData SaveLaporan(const Context& ctx, SaveTksRequest req, bool* changed = nullptr);
  // Checks the posted header's typed members against the report table's columns before the
  // save; throws utils::FieldMisfit for one that does not fit. Without a pool it checks nothing.
  void CheckHeader(const Context& ctx, const json::Json& header);
  // Deleting a period without a row succeeds. Throws "koneksi database belum diinisialisasi".
  void DeleteLaporan(const Context& ctx, const std::string& periode);
  // Settings, office table, the LAPBUL bank profile and balance sheet, fixed defaults; never
  // throws.
  BankProfile FetchRealBankProfile(const Context& ctx, const std::string& periode);

  // The period's report filled from the LAPBUL report that serves it: identity, balance sheet
  // and class, officers into the transparency lists, risk evidence, composites. Reads only.
  // Throws "koneksi database belum diinisialisasi" (no pool or no data service) and "tidak
  // ditemukan data Lapbul yang sudah diproses di database pelaporan".
  TarikLapbulResponse TarikDataLapbul(const Context& ctx, const std::string& periode);

  // The stored row of the period as it is; nullopt when there is none or it cannot be read.
  std::optional<StoredReport> ReadStored(const Context& ctx, const std::string& periode);

 private:
  std::string Setting(const char* key) const;

  mutable std::shared_mutex mu_;
  db::PoolPtr pool_;
  std::string main_, pelaporan_;
  bool tables_ensured_ = false;
  SettingFn settings_;
  WorkpaperFn workpaper_;
  std::vector<CheckFn> checks_;
  lapbulsync::Service* lapbul_ = nullptr;
  std::mutex bg_mu_;
  std::thread bg_;
};

}  // namespace rovalt::tks
