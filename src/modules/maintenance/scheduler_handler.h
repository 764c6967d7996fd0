#pragma once
// /api/scheduler/config: the schedule rows, saving one row's schedule, and starting a task at
// once. Replies in the envelope; the rights check in front of the router keeps the two POSTs
// to roles holding the "Scheduler Config" menu.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/maintenance/scheduler_service.h"

namespace rovalt::http {

class SchedulerHandler {
 public:
  explicit SchedulerHandler(service::SchedulerService& svc) : svc_(svc) {}

  // GET: 200 "00" "Konfigurasi berhasil dimuat" with the rows ([] when none); 500 "99"
  // "Gagal memuat konfigurasi: <cause>".
  void GetConfigs(Request& req, Response& res);
  // POST: the body's task_name, enabled, schedule_type, day_of_month, hour, minute and
  // period_mode (keys in any letter case, others ignored; integers only as integer literals,
  // null as 0). 400 "02" "Format request body tidak valid" for any other shape; 500 "99"
  // "Gagal menyimpan konfigurasi: <cause>"; else 200 "00" "Konfigurasi berhasil disimpan".
  void UpdateConfig(Request& req, Response& res);
  // POST /{taskName}/run: 400 "02" "Nama task wajib diisi"; 500 "99" "Gagal memulai proses:
  // <refusal>"; else 200 "00" "Proses <name> berhasil dimulai di latar belakang".
  void RunTask(Request& req, Response& res);

 private:
  service::SchedulerService& svc_;
};

// GET and POST "/scheduler/config" and POST "/scheduler/config/{taskName}/run" under the /api
// group. REQUIRES: `h` outlives the router.
void RegisterSchedulerRoutes(Router& api, SchedulerHandler& h);

}  // namespace rovalt::http
