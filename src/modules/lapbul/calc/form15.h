#pragma once
// Form 15, the written-off loans: per (office, product) pair, the loans with a write-off balance
// or unpaid interest at the month end, with one piece of collateral each.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

struct HapusBukuData {
  std::string tgl_trans;  // YYYYMMDD or ""
  int64_t pokok = 0;      // whole rupiah
  int64_t bunga = 0;
};
struct Agunan15 {
  std::string jenis = "299";
  std::string alamat = "-";
  int64_t nilai = 0;
};

// The run-wide lookups of one Form 15 run, loaded by the first pair that asks. Thread-safe; a
// missing table gives an empty map, any other failure is thrown and nothing is kept.
class Form15Cache {
 public:
  struct Maps {
    std::unordered_map<std::string, HapusBukuData> hapus_buku;
    std::unordered_map<std::string, Agunan15> linked;  // lowest linked agunan_id per account
    std::unordered_map<std::string, Agunan15> field;   // the loan's agunan_id1 record
  };
  std::shared_ptr<const Maps> Get(const Job& job, const std::string& iso);
  void Reset();

 private:
  std::shared_mutex mu_;
  std::shared_ptr<const Maps> maps_;
};

const std::vector<std::string>& Form15ColumnNames();

void HitungForm15PerKantorProduk(const Job& job, Form15Cache& cache, const std::string& office,
                                 const std::string& product);

}  // namespace rovalt::lapbul::calc
