#pragma once
// Form 06, the loans: the reader of one (office, product) pair's loans at the month end, the
// derivation of a loan's 61 values, and the pair calculator that writes them into the run's
// work table in one transaction of its own.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "pkg/database/database.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

using LoanRow = std::map<std::string, std::string>;

// The loans of one pair as label → text (NULL as ""), ordered by account. Second generation:
// `<main>`.`kredit_history` at `iso`, one row per account (the first read); otherwise the month
// end's snapshot `snapshot` (`db`.`table`, quoted). The snapshot rows are the run's, read by the
// first pair that asks (`cache`). Throws the query's error.
std::vector<LoanRow> GetKreditRows06(const Job& job, Form06Cache& cache, const std::string& variant,
                                     const std::string& snapshot_db,
                                     const std::string& snapshot_table,
                                     const std::string& flag_lunas, const std::string& office,
                                     const std::string& product, const std::string& iso,
                                     bool has_no_id_pemegang_usaha, bool has_kode_kelompok_kredit);

// The settings Form 06 reads once per pair.
struct Form06Settings {
  std::string sys_kode_varian;
  bool no_rek_slik = false, cif_slik = false, sifat6_03 = false, kelompok_group3 = false,
       kelompok_9999 = false, rate_from_eir = false, sektor_slik = false, restruk_tgl_realisasi = false,
       top_up_not_restruk = false, kategori_gol_kredit = false, lokasi_slik = false,
       penggunaan_pelengkap = false, manipulasi = false, gol_debitur_nasabah = false;
  std::string suku_bunga_master;  // "TIDAK" keeps rates of 100 or more
  std::string produk_sektor_nasabah;
};

// What one loan's row is derived from besides its loan row.
struct Form06Inputs {
  std::string office;
  std::string periode, prefix;
  std::string month_end_ymd;
  bool has_kode_kelompok_kredit = false, has_no_id_pemegang_usaha = false;
  const AccrualData* accrual = nullptr;
  const RestrukData* restruk = nullptr;
  std::optional<int64_t> pyad;
  const KretransSummary* kretrans = nullptr;
  const AccountMap<std::string>* kelompok = nullptr;
  std::optional<int64_t> ckpn_kind;
  int64_t selisih_cents = 0;
  std::optional<std::string> akad_akhir;
};

inline constexpr int kForm06Columns = 61;
const std::vector<std::string>& Form06ColumnNames();

// One loan's 61 values in column order, and the audit entries of the corrections it made.
std::vector<db::Value> DeriveForm06Row(const LoanRow& row, const Form06Settings& s,
                                       const Form06Inputs& in,
                                       std::vector<service::AuditAdjustmentEntry>* audit);

// One pair: reads, derives and writes the rows into job.write_table in one transaction.
// Throws the reader's error, "flushBatchForm06 error: <cause>" for a failed batch.
void HitungForm06PerKantorProduk(const Job& job, Form06Cache& cache, const std::string& office,
                                 const std::string& product);

}  // namespace rovalt::lapbul::calc
