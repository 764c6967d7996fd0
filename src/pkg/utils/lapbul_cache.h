#pragma once
// The last contract date (`tanggal_akad_akhir`) of every loan account of one LAPBUL report's
// loan form table, kept while a run of the loan form empties and recomputes that table: the
// loan calculators read each account's previous date from here.

#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pkg/database/database.h"

namespace rovalt::utils {

// Thread-safe: Get shares the read-write lock; Preload (only for its final swap) and Clear take
// it exclusively. Nothing here reports an error: a failed read (logged) leaves an empty entry.
class LapbulTanggalAkadAkhirCache {
 public:
  // (Re)fills the entry of `prefix` from `report_db`.`<prefix>_lbi_2018_06` (rows whose
  // `no_rekening` and `tanggal_akad_akhir` are present and the date not empty; a later row of the
  // same account wins), within 10 seconds. A database or table name that is no plain identifier,
  // a missing table or a failed or timed-out query leaves the prefix with an empty entry.
  void Preload(const db::PoolPtr& pool, std::string_view report_db, std::string_view prefix);

  // The date text as stored, or nullopt for an unknown prefix or account.
  std::optional<std::string> Get(std::string_view prefix, std::string_view no_rekening) const;

  // Forgets the entry of `prefix`.
  void Clear(std::string_view prefix);

 private:
  using Dates = std::unordered_map<std::string, std::string>;
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, Dates> cache_;
};

}  // namespace rovalt::utils
