#pragma once
// Form 15, the written-off loans: per (office, product) pair, the loans with a write-off balance
// or unpaid interest at the month end, with one piece of collateral each.

#include <future>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// The rows of one Form 15 run, read for every pair at once by the first pair that asks: one
// grouped read of the write-off transactions, the loans and one kind of collateral bound to the
// accounts found, so that no pair scans the transactions again. Each pair then writes its own
// rows. Thread-safe; a missing collateral table reads as none, any other failure is thrown and
// nothing is kept.
class Form15Cache {
 public:
  using Rows = std::vector<std::vector<db::Value>>;
  // The rows of the pair (office, product), in account order; none for a pair without any.
  // Office and product compare as the server compares them: ignoring letter case and trailing
  // blanks. A pair's rows are handed out once a read: two pairs the server tells apart (under a
  // case-sensitive collation) but that compare alike here do not both write them.
  std::shared_ptr<const Rows> Get(const Job& job, const std::string& office, const std::string& product);
  // The rows no pair has taken, of the offices in `offices` (all when it is empty), and marks
  // them taken: rows of codes the server found equal in a way the comparison above does not
  // (letters beyond ASCII), or of products the pairs were not made of.
  std::vector<std::shared_ptr<const Rows>> Untaken(const Job& job, const std::vector<std::string>& offices);
  // Starts reading the rows on a thread of its own, while the run looks for its pairs; the first
  // Get takes them. A failed read fails that Get, and the next one reads again itself.
  void Prefetch(const Job& job);
  // Forgets the rows, once a read started by Prefetch has ended.
  void Reset();

 private:
  using ByPair = std::unordered_map<std::string, std::shared_ptr<const Rows>>;
  std::shared_ptr<const ByPair> Load(const Job& job);
  // The read rows, read now unless a read has them. REQUIRES: mu_ held exclusively.
  std::shared_ptr<const ByPair> Loaded(const Job& job);

  std::shared_mutex mu_;
  std::shared_ptr<const ByPair> by_pair_;
  std::future<std::shared_ptr<const ByPair>> pending_;  // under mu_
  std::set<std::string> taken_;                          // keys handed out, under mu_
};

const std::vector<std::string>& Form15ColumnNames();

void HitungForm15PerKantorProduk(const Job& job, Form15Cache& cache, const std::string& office,
                                 const std::string& product);
// Writes the rows no pair took (Form15Cache::Untaken of the job's offices) into the run's table,
// once every pair is done.
void WriteUntakenForm15(const Job& job, Form15Cache& cache);

}  // namespace rovalt::lapbul::calc
