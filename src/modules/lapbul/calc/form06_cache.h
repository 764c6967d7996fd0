#pragma once
// The lookups of one parallel run of the loan forms (06, 06_1): running balances per office,
// loaded the first time any pair of the office asks and shared by all its products, reference
// maps loaded once per run, and the end-of-contract dates the report's Form 06 held before the
// run.
//
// Thread-safe. Each map is loaded once (LoadOnce): pairs that miss it while it loads wait for
// that load (within a run the first request decides, later dates or variants are not looked
// at). Maps handed out are never changed. Reset is the coordinator's, before and after each run.
//
// Loader failures: a missing table or database (server errors 1146, 1049) gives an empty map;
// any other failure, a stop included, is thrown to the loading pair and to the pairs waiting on
// it, and nothing is stored.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/lapbul/calc/load_once.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

struct AccrualData {
  int64_t provisi = 0;  // unamortised commission and administration fees, whole rupiah
  int64_t biaya = 0;    // unamortised transaction costs, whole rupiah
};
struct RestrukData {
  int64_t cad_restruk = 0;
  int64_t bunga_ditangguhkan = 0;
};
struct KretransSummary {
  std::string last_reschedule_date;
  int64_t restruk_count = 0;
  std::string last_restruk_kode_trans;
  std::string last_top_up_date;
  std::string first_angsuran_date;
};
// One collateral record as Form 06_1 reads it: a fixed set of columns, their texts kept end to
// end in one buffer. An office's map holds every record of its loans for the whole run, so the
// record costs about its texts' length rather than a node per column.
class CollateralRow {
 public:
  enum Field : uint8_t {
    kAgunanId, kAgunanIdSlik, kSandiOjk, kAlamatAgunan, kSlikAlamatAgunan, kDeskripsiRingkas,
    kIkatanAgunanDetail, kNilaiTaksasiDetail, kNilaiPasarDetail, kNilaiAphtDetail,
    kNilaiNjopDetail, kNilaiFidusiaDetail, kNilaiAgunanPenilai, kSlikTglPenilaianIndependen,
    kTglPenilaian, kJenisAgunanDetail, kSlikNilaiAgunanIndependen, kSlikNilaiAgunanPelapor,
    kSaldoBlokirDepAgunan, kSaldoBlokirTabAgunan, kTanahDesa, kTanahKelurahan, kTanahKabupaten,
    kKendAlamat, kSlikTglPenilianLjk, kTglRegister, kFieldCount
  };
  // The column name each field is read from (also its select alias).
  static const char* Name(Field f);
  // The field of a column name; none for a column the record does not keep.
  static std::optional<Field> FieldOf(std::string_view name);

  CollateralRow() = default;
  // By column name; a name the record does not keep is a programming error (throws).
  CollateralRow(std::initializer_list<std::pair<std::string_view, std::string_view>> values);
  // From every field's text in field order.
  explicit CollateralRow(const std::array<std::string_view, kFieldCount>& values);

  std::string_view Get(Field f) const {
    const uint32_t from = f == 0 ? 0 : end_[f - 1];
    return std::string_view(text_).substr(from, end_[f] - from);
  }

 private:
  void Assign(const std::array<std::string_view, kFieldCount>& values);
  std::string text_;
  std::array<uint32_t, kFieldCount> end_{};
};

template <class V>
using AccountMap = std::unordered_map<std::string, V>;

// The month end's loan snapshot rows of a run: per loan account (the loan master's, as the
// server joined it) its snapshot rows in the snapshot's order, each cell named by `labels`.
struct SnapshotRows {
  std::vector<std::string> labels;
  AccountMap<std::vector<std::vector<std::string>>> by_account;
};

class Form06Cache {
 public:
  // Run-wide.
  std::shared_ptr<const AccountMap<std::string>> Kelompok(const Job& job);
  std::shared_ptr<const AccountMap<int64_t>> CkpnDetail(const Job& job, const std::string& iso);
  std::shared_ptr<const AccountMap<double>> PersenAgunan(const Job& job);
  // Account (trimmed) → flat-interest difference in exact cents.
  std::shared_ptr<const AccountMap<int64_t>> SelisihFlat(const Job& job);
  // Read by `load`, the first caller's: the run's pairs share one snapshot.
  std::shared_ptr<const SnapshotRows> Snapshot(const std::function<SnapshotRows()>& load);
  // Per office.
  std::shared_ptr<const AccountMap<AccrualData>> Accrual(const Job& job, const std::string& iso,
                                                         const std::string& office);
  std::shared_ptr<const AccountMap<RestrukData>> Restruk(const Job& job, const std::string& variant,
                                                         const std::string& iso,
                                                         const std::string& office);
  std::shared_ptr<const AccountMap<int64_t>> Pyad(const Job& job, const std::string& variant,
                                                  const std::string& iso, const std::string& office);
  std::shared_ptr<const AccountMap<KretransSummary>> Kretrans(const Job& job, const std::string& iso,
                                                              const std::string& office);
  std::shared_ptr<const AccountMap<std::vector<CollateralRow>>> Agunan(const Job& job,
                                                                       const std::string& office);

  // The report's earlier end-of-contract dates, keyed by core account (the reported number when
  // the row has none). Throws the read's error: a run that cannot keep edited dates does not run.
  void PreloadAkad(const Job& job);
  std::optional<std::string> Akad(const std::string& no_rekening) const;

  // Forgets every map (a Form 06_1 run beside a Form 06 run only makes the next getter load
  // again); the dates stay until ClearAkad.
  void Reset();
  void ClearAkad();

 private:
  LoadOnce<AccountMap<std::string>> kelompok_;
  LoadOnce<AccountMap<int64_t>> ckpn_;
  LoadOnce<AccountMap<double>> persen_;
  LoadOnce<AccountMap<int64_t>> selisih_;
  LoadOnce<SnapshotRows> snapshot_;
  // Keyed by office.
  LoadOnce<AccountMap<AccrualData>> accrual_;
  LoadOnce<AccountMap<RestrukData>> restruk_;
  LoadOnce<AccountMap<int64_t>> pyad_;
  LoadOnce<AccountMap<KretransSummary>> kretrans_;
  LoadOnce<AccountMap<std::vector<CollateralRow>>> agunan_;
  mutable std::shared_mutex mu_akad_;
  std::unordered_map<std::string, std::string> akad_;
};

// Whether a loader's failure means "no such table or database" (its map is then empty).
bool IsMissingSource(const std::exception& e);

}  // namespace rovalt::lapbul::calc
