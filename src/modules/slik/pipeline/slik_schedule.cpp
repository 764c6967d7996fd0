#include "modules/slik/pipeline/slik_schedule.h"

#include <chrono>
#include <thread>

#include "modules/slik/pipeline/slik_hitung_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::slik::pipeline {
namespace {

// How often a scheduled run looks at a step; a step takes minutes, so a quarter second costs
// nothing and keeps the run's end close to the step's.
constexpr std::chrono::milliseconds kPoll{250};

struct Report {
  std::string prefix, mulai, selesai;
};

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The code free, and no other step of the report running (the runner refuses it then).
bool Free(WorkerService& worker, const std::string& code, const std::string& prefix) {
  return !worker.IsRunning(code) && worker.RunningStepOf(prefix).empty();
}

void WaitIdle(WorkerService& worker, const std::string& code, const std::string& prefix) {
  while (!Free(worker, code, prefix)) std::this_thread::sleep_for(kPoll);
}

// The step's end state. A user's stop frees the code before the step has ended, and a run by
// hand may take the code right after ours: the state counts once the code is free and final.
progress::ProgressState WaitEnd(WorkerService& worker, const std::string& code) {
  for (;;) {
    if (!worker.IsRunning(code)) {
      progress::ProgressState st = worker.store().Get(code);
      if (progress::IsFinal(st.status)) return st;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

void StartWhenFree(WorkerService& worker, const std::string& code, const std::string& period,
                   const Report& r) {
  for (;;) {
    WaitIdle(worker, code, r.prefix);
    try {
      worker.Start(code, period, r.prefix, "YA", {r.mulai, r.selesai});
      return;
    } catch (const std::exception&) {
      // Only a start by hand in between is waited out; anything else ends the run.
      if (Free(worker, code, r.prefix)) throw;
    }
  }
}

void RunSteps(WorkerService& worker, const std::string& task, const std::string& period,
              const Report& r) {
  if (auto refusal = CheckStartInputs(r.prefix, period, r.mulai, r.selesai)) throw Error(*refusal);
  for (const std::string& code : ScheduledStepCodes()) {
    StartWhenFree(worker, code, period, r);
    const progress::ProgressState end = WaitEnd(worker, code);
    if (end.status == "error" || end.status == "stopped") {
      ROVALT_LOG("❌ [SCHEDULER {}] Tahap {} laporan {} berakhir {}: {}", task, code, r.prefix,
                 end.status, end.message);
      throw Error(end.message);
    }
  }
  ROVALT_LOG("✅ [SCHEDULER {}] Perhitungan terjadwal laporan {} selesai", task, r.prefix);
}

db::ResultSet ReadRegister(const db::PoolPtr& main, const std::string& sql,
                           const std::vector<db::Value>& args) {
  if (!main) throw Error("Gagal membaca register laporan SLIK: database utama belum terhubung");
  try {
    return main->Query(sql, args);
  } catch (const std::exception& e) {
    throw Wrap("Gagal membaca register laporan SLIK", e);
  }
}

}  // namespace

const std::vector<std::string>& ScheduledStepCodes() {
  static const std::vector<std::string> kCodes = {"TablePrep", "UpdateDefault", "PerhitunganSlik",
                                                  "UpdateData"};
  return kCodes;
}

void RunSlikPeriod(WorkerService& worker, const db::PoolPtr& main, const std::string& period) {
  Report r;
  r.prefix = period + "_0";
  const auto rs = ReadRegister(
      main,
      "SELECT 1 FROM " + db::QuoteIdent(worker.DbMainName(), "status_pelaporan") +
          " WHERE kode_laporan = 'SLIK' AND prefix_table = ? LIMIT 1",
      {r.prefix});
  if (rs.rows.empty()) throw Error("laporan SLIK periode " + period + " belum dibuat");
  RunSteps(worker, "SLIK", period, r);
}

void RunSlikLunasPeriod(WorkerService& worker, const db::PoolPtr& main,
                        const std::string& period) {
  const std::string missing = "laporan SLIK_LUNAS periode " + period + " belum dibuat";
  // A period that is no month names no range; the register is not asked.
  if (auto refusal = CheckStartInputs("x", period, "", "")) throw Error(*refusal);
  const int year = std::stoi(period.substr(0, 4)), month = std::stoi(period.substr(4, 2));
  const std::string first = period.substr(0, 4) + "-" + period.substr(4, 2) + "-01";
  const std::string last = period.substr(0, 4) + "-" + period.substr(4, 2) + "-" +
                           (DaysIn(year, month) < 10 ? "0" : "") +
                           std::to_string(DaysIn(year, month));
  const auto rs = ReadRegister(
      main,
      "SELECT IFNULL(prefix_table, ''), DATE_FORMAT(tgl_lunas_mulai, '%Y-%m-%d'),"
      " DATE_FORMAT(tgl_lunas_selesai, '%Y-%m-%d'), IFNULL(periode, '') FROM " +
          db::QuoteIdent(worker.DbMainName(), "status_pelaporan") +
          " WHERE kode_laporan = 'SLIK_LUNAS' AND tgl_lunas_selesai >= ? AND"
          " tgl_lunas_selesai <= ? ORDER BY tgl_lunas_selesai DESC, id DESC LIMIT 1",
      {first, last});
  if (rs.rows.empty()) throw Error(missing);
  Report r;
  r.prefix = rs.rows[0][0].value_or("");
  r.mulai = rs.rows[0][1].value_or("");
  r.selesai = rs.rows[0][2].value_or("");
  // The steps get the report's own period, as the dialog hands it.
  const std::string own = rs.rows[0][3].value_or("");
  // Without its start date the steps would take the report for a routine one.
  if (r.mulai.empty()) throw Error("laporan SLIK_LUNAS " + r.prefix + " tanpa tanggal lunas mulai");
  RunSteps(worker, "SLIK_LUNAS", own.empty() ? period : own, r);
}

}  // namespace rovalt::slik::pipeline
