#pragma once
// Form 12, the time deposits: one row per deposit with a positive balance at the month end, with
// its fee, its block (a pledge for a live loan, a blocked status or amount), the rollover in
// force at the month end and the customer's location.
//
// The loaders read the core database; a missing table (or database) gives the empty result,
// any other failure, a stop included, is thrown.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

struct AgunanDepData {
  std::string agunan_id, kredit_norek;
  int64_t saldo_blokir = 0;  // whole rupiah
  std::string kode_trans;    // the collateral's latest transaction code, "" for none
  int64_t baki_debet = 0;
};
struct PerpanjanganDepData {
  std::string tgl_mulai, tgl_jt;  // YYYYMMDD or ""
};

// Account (ServerFolded: as the server compares it) → unamortised fee plus cashback up to
// `iso`, whole rupiah.
std::unordered_map<std::string, int64_t> LoadBiayaDeposito(const Job& job, const std::string& iso);
// Deposit account (ServerFolded) → its pledge for a loan still owing at the month end (the
// last pledge read stands); accounts and collateral are matched as the server compares them. `variant` and `metode` choose the loans' balance source.
std::unordered_map<std::string, AgunanDepData> LoadAgunanDeposito(
    const Job& job, const std::string& iso, const std::string& yymmdd, const std::string& variant,
    const std::string& metode);
// Account → the latest renewal registered up to `iso`, else its earliest former term.
std::unordered_map<std::string, PerpanjanganDepData> LoadPerpanjanganMap(const Job& job,
                                                                        const std::string& iso);
// One account's rollover in force at `iso`; false when there is none.
bool GetPerpanjanganDeposito(const Job& job, const std::string& account, const std::string& iso,
                             PerpanjanganDepData& out);
// Regency code → description.
std::unordered_map<std::string, std::string> LoadLokasiMap(const Job& job);
// The report's own regency (`dati_II_bpr` of its Form 00), "9999" when it has none.
std::string GetLokasiDefault(const Job& job);

// The 18 fixed columns; "status_data" and "no_rekening_cbs" follow where the table has them.
const std::vector<std::string>& Form12ColumnNames();

// The single-mode calculator: the form is replaced in one transaction, or left as it was.
void HitungForm12Task(const Job& job);

}  // namespace rovalt::lapbul::calc
