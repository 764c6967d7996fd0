#pragma once
// Form 06_1, the collateral behind the loans that the report's Form 06 holds: one row per loan
// and collateral item, valued by its legal binding, with the loss-loan haircut.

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

struct KreItem {
  std::string no_rek;        // core account
  std::string norek_lapbul;  // as Form 06 reports it
  double baki_debet = 0;
  double provisi = 0;
  std::string kolek;
  std::string tgl_mulai_macet;
};

struct Form061Settings {
  bool agunan_id_slik = false;
  bool ikatan_z_dropped = false;  // LBI_IKATAN_AGUNAN_Z "Tidak Dilaporkan"
  bool alamat_slik = false;
  bool manipulasi_nilai = false;
  bool penilai_master = false;
};

const std::vector<std::string>& Form061ColumnNames();

// The collateral columns every collateral read selects (after the account number where the
// read has one), g being `kre_agunan` and j `kre_kode_jenis_agunan`.
std::string CollateralSelect(const Job& job);

// One output row (13 values), or none for a left-out item. `month_end_ymd` is the period end.
std::optional<std::vector<db::Value>> DeriveForm061Row(
    const KreItem& loan, const CollateralRow& c, const Form061Settings& s,
    const AccountMap<double>& persen, const std::string& month_end_ymd, const std::string& periode,
    const std::string& prefix, const std::string& office,
    std::vector<service::AuditAdjustmentEntry>* audit);

// The office's collateral map (loan fields first, then the link table); the cache's loader.
AccountMap<std::vector<CollateralRow>> LoadAgunanMap061(const Job& job, const std::string& office);
// The collateral of loans the office map does not know: per account the link table's rows first,
// then the loan fields', each item once. Two queries per 1,000 accounts.
AccountMap<std::vector<CollateralRow>> GetAgunanRows061(const Job& job,
                                                        const std::vector<std::string>& accounts);

void HitungForm061PerKantorProduk(const Job& job, Form06Cache& cache, const std::string& office,
                                  const std::string& product);

}  // namespace rovalt::lapbul::calc
