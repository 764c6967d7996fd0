#include "modules/lapbul/calc/loan_forms.h"

#include <memory>

#include "modules/lapbul/calc/form06.h"
#include "modules/lapbul/calc/form061.h"
#include "modules/lapbul/calc/form07.h"
#include "modules/lapbul/calc/form15.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {

void InstallLoanForms(WorkerService& w) {
  w.SetCalculator("07", HitungForm07Task);
  auto cache = std::make_shared<Form06Cache>();
  w.SetPairCalculator("06", [cache](const Job& job, const std::string& office,
                                    const std::string& product) {
    HitungForm06PerKantorProduk(job, *cache, office, product);
  });
  WorkerService::RunHooks hooks06;
  // Before the work copy is made from the form, so the copy has what the pairs write: the one
  // column later masters added (an older report fails every pair without it).
  hooks06.start = [](const Job& job) { EnsureFormColumns(job, "06", {"no_rekening_cbs"}); };
  hooks06.before = [cache](const Job& job) {
    cache->Reset();
    cache->ClearAkad();
    cache->PreloadAkad(job);
  };
  hooks06.after = [cache](const Job&) {
    cache->ClearAkad();
    cache->Reset();
  };
  w.SetRunHooks("06", hooks06);
  w.SetPairCalculator("061", [cache](const Job& job, const std::string& office,
                                     const std::string& product) {
    HitungForm061PerKantorProduk(job, *cache, office, product);
  });
  WorkerService::RunHooks hooks061;
  // The pairs and the loans come from the report's Form 06 by its core account number.
  hooks061.start = [](const Job& job) { EnsureFormColumns(job, "06", {"no_rekening_cbs"}); };
  hooks061.before = [cache](const Job&) { cache->Reset(); };
  hooks061.after = [cache](const Job&) { cache->Reset(); };
  w.SetRunHooks("061", hooks061);

  auto cache15 = std::make_shared<Form15Cache>();
  w.SetPairCalculator("15", [cache15](const Job& job, const std::string& office,
                                      const std::string& product) {
    HitungForm15PerKantorProduk(job, *cache15, office, product);
  });
  WorkerService::RunHooks hooks15;
  // The rows come from core tables alone: they are read while the run looks for its pairs.
  hooks15.start = [cache15](const Job& job) { cache15->Prefetch(job); };
  hooks15.finish = [cache15](const Job& job) { WriteUntakenForm15(job, *cache15); };
  hooks15.after = [cache15](const Job&) { cache15->Reset(); };
  w.SetRunHooks("15", hooks15);
}

}  // namespace rovalt::lapbul::calc
