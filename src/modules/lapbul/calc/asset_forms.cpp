#include "modules/lapbul/calc/asset_forms.h"

#include "modules/lapbul/calc/form0007.h"
#include "modules/lapbul/calc/form0015.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/calc/form08.h"
#include "modules/lapbul/calc/form17.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {

void InstallAssetForms(WorkerService& w) {
  w.SetCalculator("0007", HitungForm0007Task);
  w.SetCalculator("08", HitungForm08Task);
  w.SetCalculator("17", HitungForm17Task);
  w.SetCalculator("0015", HitungForm0015Task);
  w.SetPairCalculator("0016", [](const Job& job, const std::string& office, const std::string&) {
    HitungForm0016PerKantor(job, office);
  });
  // Once, after the last office: run per office, they raced the offices still writing.
  WorkerService::RunHooks hooks;
  hooks.finish = [](const Job& job) { CleanUpForm0016(job, job.write_table); };
  w.SetRunHooks("0016", hooks);
}

}  // namespace rovalt::lapbul::calc
