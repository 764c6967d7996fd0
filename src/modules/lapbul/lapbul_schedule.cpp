/*
 * Runs the calculation keys of one month's routine report strictly one after another through the
 * shared worker. RunLapbulPeriod first confirms the register row, then for each key waits, starts,
 * waits again and reads the outcome, collecting failed codes for one closing error.
 */
#include "modules/lapbul/lapbul_schedule.h"

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul {

const std::vector<std::string>& CalculationKeys() {
  static const std::vector<std::string> kKeys = {
      "01",   "011",  "02", "03", "04", "05",   "06",   "061",  "07",   "08",
      "09",   "09_1", "10", "11", "12", "13",   "14",   "14_1", "15",   "16",
      "17",   "18",   "19", "0007", "0008", "0015", "0016", "0017", "0018", "updateData",
  };
  return kKeys;
}

void RunLapbulPeriod(WorkerService& worker, const std::string& period) {
  const std::string prefix = period + "_0";
  const auto t = worker.target();
  // Without a pool this stays false, so a missing connection ends in the same error as a missing
  // report.
  bool exists = false;
  if (t->pool) {
    auto rs = t->pool->Query("SELECT 1 FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                                 " WHERE prefix_table=? AND kode_laporan IN ('LAPBUL','LAPBULBPR')"
                                 " LIMIT 1",
                             {prefix});
    exists = !rs.rows.empty();
  }
  if (!exists) throw Error("laporan LAPBUL periode " + period + " belum dibuat");
  std::vector<std::string> failed;
  for (const std::string& key : CalculationKeys()) {
    const std::string code = NormalizeLapbulFormCode(key);
    // A key held by a job started by hand waits for it, then runs on its own.
    worker.WaitIdle(code, Context());
    // Two waits: the first is for this form code, the second for the same code within this report.
    worker.WaitReportIdle(prefix, code, Context());
    bool ok = false;
    // A refused start leaves ok false and counts as a failure. The status is read only after the
    // wait, when the job has ended.
    if (worker.Start(code, period, prefix)) {
      worker.WaitIdle(code, Context());
      ok = worker.GetProgress(code).status == "done";
    }
    if (!ok) failed.push_back(code);
  }
  if (failed.empty()) {
    ROVALT_LOG("✅ [LAPBUL] Perhitungan terjadwal periode {} selesai", period);
    return;
  }
  std::string list;
  for (const std::string& c : failed) list += (list.empty() ? "" : ", ") + c;
  throw Error("perhitungan LAPBUL periode " + period + ": " + std::to_string(failed.size()) +
              " form gagal (" + list + ")");
}

}  // namespace rovalt::lapbul
