/*
 * Keeps, per prefix, a map from account number to stored date text in memory. Preload reads the
 * table into a local map and swaps that in as the prefix's whole entry; Get then answers from it
 * without touching the database, until Clear or the next Preload.
 */
#include "pkg/utils/lapbul_cache.h"

#include <chrono>
#include <mutex>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::utils {

void LapbulTanggalAkadAkhirCache::Preload(const db::PoolPtr& pool, std::string_view report_db,
                                          std::string_view prefix) {
  Dates dates;
  try {
    if (!pool) throw Error("koneksi database belum tersedia");
    const std::string table = db::QuoteIdent(report_db, std::string(prefix) + "_lbi_2018_06");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    db::Conn conn = pool->Acquire(deadline);
    // The server ends the statement itself at the 10-second mark.
    conn.Stream("SET STATEMENT max_statement_time = 10 FOR SELECT no_rekening, tanggal_akad_akhir "
                "FROM " + table +
                    " WHERE tanggal_akad_akhir IS NOT NULL AND tanggal_akad_akhir <> ''",
                {}, [](const std::vector<db::Column>&) {},
                [&dates](const db::Row& row) {
                  // insert_or_assign overwrites, which is what lets the later of two rows for one
                  // account win; emplace would keep the first.
                  if (row.size() == 2 && row[0] && row[1]) dates.insert_or_assign(*row[0], *row[1]);
                  return true;
                });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal memuat tanggal akad akhir {}: {}", prefix, e.what());
    // Rows streamed before the failure are dropped too, so an entry is never a partial read.
    dates.clear();
  }
  // Locked only now: during the query, Get goes on answering from the previous entry.
  std::unique_lock lock(mu_);
  cache_.insert_or_assign(std::string(prefix), std::move(dates));
}

std::optional<std::string> LapbulTanggalAkadAkhirCache::Get(std::string_view prefix,
                                                            std::string_view no_rekening) const {
  std::shared_lock lock(mu_);
  const auto entry = cache_.find(std::string(prefix));
  if (entry == cache_.end()) return std::nullopt;
  const auto it = entry->second.find(std::string(no_rekening));
  if (it == entry->second.end()) return std::nullopt;
  return it->second;
}

void LapbulTanggalAkadAkhirCache::Clear(std::string_view prefix) {
  std::unique_lock lock(mu_);
  cache_.erase(std::string(prefix));
}

}  // namespace rovalt::utils
