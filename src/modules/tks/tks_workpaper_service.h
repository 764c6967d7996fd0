#pragma once
// Storage and fills of the ratio work paper: the column `rasio_workpaper` of `tks_laporan`, the
// fill from the LAPBUL report that serves the period (read through LAPBUL's data service), the
// fill from the core ledger and loans (tks_mapping.cpp), and the push of the ratios into the
// same month's LAPBUL Form 00_8 and `ratio_history`.
//
// A read never writes: GetRasioWorkpaper answers a LAPBUL fill unstored when nothing usable is
// stored; only the save, the fill routes and the push store.
//
// Thread-safe: the column check is serialised by `col_mu_`; the pool and names come from the
// report service on every call; no lock is held during a query.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/tks/tks_mapping.h"
#include "modules/tks/tks_service.h"
#include "modules/tks/tks_workpaper.h"

namespace rovalt::service {
class AccService;
}
namespace rovalt::lapbul {
class LapbulService;
}

namespace rovalt::tks {

struct SyncToLapbulResult {
  std::string periode, table_name;
  int total_updated = 0;
  std::map<std::string, double> rasio_details;
  std::string message;
};
json::OrderedJson ToJson(const SyncToLapbulResult& r);

class TksWorkpaperService {
 public:
  // Every pointer may be null (that source then gives nothing) and outlives this service.
  // REQUIRES: set before serving.
  explicit TksWorkpaperService(TksService& svc) : svc_(svc) {}
  void SetSources(lapbulsync::Service* data, lapbul::LapbulService* lapbul, service::AccService* acc) {
    data_ = data;
    lapbul_ = lapbul;
    acc_ = acc;
  }

  // Adds `rasio_workpaper` to `tks_laporan` when it lacks it; once per database name. Never throws.
  void ensureRasioWorkpaperColumn(const Context& ctx);

  // Calculates `w` in place and stores it under its period (every "-" removed). An existing
  // row keeps everything but `sandi_bank`, `nama_bank` (each only when the paper's is not
  // empty), `rasio_workpaper` and `updated_at`. The bank's code and name are checked against
  // their columns first (utils::FitRow; throws utils::FieldMisfit, nothing written). Returns
  // false, writing nothing, when the stored paper already says the same (its `updatedAt` then
  // given back in `w`). Throws "database belum terkoneksi" and the database's error.
  bool SaveRasioWorkpaper(const Context& ctx, TksRasioWorkpaper& w);
  // The stored paper, repaired in memory and calculated; else the LAPBUL fill, unstored.
  TksRasioWorkpaper GetRasioWorkpaper(const Context& ctx, const std::string& periode);

  // Fill from the LAPBUL report of the period (any period's report when the month has none);
  // stores the result when `store` and a report was found. Never throws.
  TksRasioWorkpaper SyncRasioWorkpaperFromLapbul(const Context& ctx, const std::string& periode, bool store);

  // The position mapping (tks_mapping.cpp). Throw the texts of tks_mapping.h.
  void EnsureTksMappingTable(const Context& ctx);
  std::vector<TksMappingPos> GetTksMappingPos(const Context& ctx);
  // One transaction: every posted row with a `posKey` is written, or none.
  void SaveTksMappingPos(const Context& ctx, const std::vector<TksMappingPos>& rows);
  struct CoreTables {
    std::string schema;  // database of the loan, savings, deposit and placement tables
    std::string kredit, tabung, deposito, aba;
    std::string suffix;  // YYMMDD of the snapshot, "" for the live tables
    bool snapshot = false;
    std::string tanggal;  // the month end or date read, YYYYMMDD
  };
  CoreTables findCoreSnapshotTables(const Context& ctx, const std::string& periode);
  // Fill from the core: balances from the ledger cache of the date, loans and deposits from the
  // date's snapshot (else its generation-2 history, else the live tables for the current month
  // only). Stores the result. Never throws.
  TksRasioWorkpaper SyncRasioWorkpaperFromCore(const Context& ctx, const std::string& periode);

  // Pushes the ratios into Form 00_8 of the same month's LAPBUL report and `ratio_history`,
  // storing the paper it pushed. Throws "gagal memuat kertas kerja rasio: …", "tabel Lapbul Form
  // 0008 (_lbi_2018_00_8) belum ditemukan di database <db>", "tabel <t> belum ada di database <db>".
  SyncToLapbulResult SyncRasioWorkpaperToLapbul(const Context& ctx, const std::string& periode,
                                                std::optional<TksRasioWorkpaper> posted);

  // --- Readers for the business plan (no fill, no write, no column repair) ------------------

  // The stored work paper that serves a period: with every "-" removed, a non-empty period
  // takes the row whose `periode` equals it or begins with it (LIKE bound, the greatest period
  // first) among rows holding a non-empty `rasio_workpaper`; when that finds none or fails,
  // (and for an empty period) the most recently saved such row (greatest `updated_at`, then
  // `periode`). `periode` is the row's own; the paper is decoded as stored (its own `periode`
  // as saved), not repaired or calculated. Throws rovalt::Error "database belum terkoneksi"
  // without a pool, "tabel tks_laporan tidak ditemukan", "kertas kerja TKS belum ditemukan",
  // and the decoder's message for a paper that does not decode.
  struct StoredWorkpaper {
    std::string periode;
    TksRasioWorkpaper paper;
  };
  StoredWorkpaper FindStoredWorkpaper(const Context& ctx, const std::string& periode);

  // The capital adequacy ratio (percent) the rating recorded for a day in the core's
  // `ratio_history`: `tanggal` equal to `month_end` (YYYY-MM-DD, bound), the codes of
  // lapbulsync::IsKpmmRatioCode, the first by `id` where the table has that column, else by
  // lapbulsync::KpmmCodeRank ("0101" first). nullopt without the table, without a date or a
  // matching row, or when the read fails. Never throws but for "database belum terkoneksi".
  std::optional<double> HistoricalKpmm(const Context& ctx, const std::string& month_end);

 private:
  TksService& svc_;
  lapbulsync::Service* data_ = nullptr;
  lapbul::LapbulService* lapbul_ = nullptr;
  service::AccService* acc_ = nullptr;
  std::mutex col_mu_;
  std::string col_checked_for_;
  std::mutex map_mu_;
  std::string map_ensured_for_;
};

}  // namespace rovalt::tks
