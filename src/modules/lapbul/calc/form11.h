#pragma once
// Form 11, the savings: per (office, product) pair, the savings accounts with a positive balance
// at the month end, with their costs from the run-wide cost cache.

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

// Account, as the server compares it (ServerFolded) → whole rupiah.
using BiayaMap = std::unordered_map<std::string, int64_t>;

// The transaction costs of every savings account up to `iso` (YYYY-MM-DD): premium
// amortisation plus transaction fees, class 1 minus class 2, each source rounded. A missing
// source counts nothing; any other failure is thrown.
BiayaMap LoadBiayaTabungan(const Job& job, const std::string& iso);

// The costs of one Form 11 run, loaded by the first pair that asks (the others wait on the
// lock and share the map). Thread-safe. A failed load keeps nothing, so the next pair tries
// again.
class Form11Cache {
 public:
  std::shared_ptr<const BiayaMap> GetBiayaMap(const Job& job, const std::string& iso);
  void Reset();

 private:
  std::shared_mutex mu_;
  std::shared_ptr<const BiayaMap> map_;
};

// The 19 fixed columns; "status_data" follows where the table has it.
const std::vector<std::string>& Form11ColumnNames();

void HitungForm11PerKantorProduk(const Job& job, Form11Cache& cache, const std::string& office,
                                 const std::string& product);

}  // namespace rovalt::lapbul::calc
