#include "modules/lapbul/calc/asset_forms.h"

#include <memory>

#include "modules/lapbul/calc/form0007.h"
#include "modules/lapbul/calc/form0015.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/calc/form08.h"
#include "modules/lapbul/calc/form17.h"
#include "modules/lapbul/calc/load_once.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {

void InstallAssetForms(WorkerService& w) {
  w.SetCalculator("0007", HitungForm0007Task);
  w.SetCalculator("08", HitungForm08Task);
  w.SetCalculator("17", HitungForm17Task);
  w.SetCalculator("0015", HitungForm0015Task);
  // Every office's rows come from one read of each source, made under the first office's pair
  // (the others wait for it and end as it ended): read per office, each office read the whole
  // of every source again.
  auto run = std::make_shared<LoadOnce<bool>>();
  w.SetPairCalculator("0016", [run](const Job& job, const std::string&, const std::string&) {
    run->Get("", [&] {
      HitungForm0016SemuaKantor(job);
      return true;
    });
  });
  // Once, after the last office: run per office, they raced the offices still writing.
  WorkerService::RunHooks hooks;
  hooks.before = [run](const Job&) { run->Clear(); };
  hooks.after = [run](const Job&) { run->Clear(); };
  hooks.finish = [](const Job& job) { CleanUpForm0016(job, job.write_table); };
  w.SetRunHooks("0016", hooks);
}

}  // namespace rovalt::lapbul::calc
