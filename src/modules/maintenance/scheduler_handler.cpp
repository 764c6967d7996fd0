/*
 * Translates HTTP requests into scheduler service calls and rows into JSON. Input is checked
 * before the service is touched, so a malformed body or an empty task name gets its 400 directly.
 * Service calls run inside Answer, which is handed the failure text for that endpoint.
 */
#include "modules/maintenance/scheduler_handler.h"

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "modules/maintenance/scheduler_time.h"

namespace rovalt::http {
namespace {

// Keeps an absent value apart from an empty one: nullopt becomes JSON null, while "" stays an
// empty string.
json::OrderedJson TextOrNull(const std::optional<std::string>& v) {
  return v ? json::OrderedJson(*v) : json::OrderedJson(nullptr);
}

json::OrderedJson ToJson(const repository::SchedulerConfigRow& row) {
  json::OrderedJson item = json::OrderedJson::object();
  item["id"] = row.id;
  item["task_name"] = row.task_name;
  item["description"] = TextOrNull(row.description);
  item["enabled"] = row.enabled;
  item["schedule_type"] = row.schedule_type;
  item["day_of_month"] = row.day_of_month;
  item["hour"] = row.hour;
  item["minute"] = row.minute;
  item["period_mode"] = TextOrNull(row.period_mode);
  // A run time that is missing, or that the converter returns nullopt for, is shown as null and
  // does not fail the whole list.
  item["last_run"] =
      TextOrNull(row.last_run ? scheduler::LocalDateTimeRfc3339(*row.last_run) : std::nullopt);
  item["last_status"] = TextOrNull(row.last_status);
  item["last_error"] = TextOrNull(row.last_error);
  return item;
}

// Gives nullopt when the body is no object or a field is refused. The && chain stops at the first
// refusal, and the partly filled update is dropped, so a half-read schedule is never saved.
std::optional<repository::SchedulerConfigUpdate> ReadUpdate(const std::string& body) {
  const std::optional<json::Json> obj = ParseObject(body);
  if (!obj) return std::nullopt;
  repository::SchedulerConfigUpdate u;
  const bool ok = ReadText(*obj, "task_name", u.task_name) && ReadInt(*obj, "enabled", u.enabled) &&
                  ReadText(*obj, "schedule_type", u.schedule_type) &&
                  ReadInt(*obj, "day_of_month", u.day_of_month) && ReadInt(*obj, "hour", u.hour) &&
                  ReadInt(*obj, "minute", u.minute) &&
                  ReadText(*obj, "period_mode", u.period_mode);
  if (!ok) return std::nullopt;
  return u;
}

}  // namespace

void SchedulerHandler::GetConfigs(Request&, Response& res) {
  Answer(res, "Gagal memuat konfigurasi", [&] {
    // Created as an array up front so that a table without rows answers [] and not null.
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& row : svc_.GetConfigs()) list.push_back(ToJson(row));
    JSON(res, 200, "00", "Konfigurasi berhasil dimuat", std::move(list));
  });
}

void SchedulerHandler::UpdateConfig(Request& req, Response& res) {
  const auto update = ReadUpdate(req.body);
  if (!update) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return;
  }
  Answer(res, "Gagal menyimpan konfigurasi", [&] {
    svc_.UpdateConfig(*update);
    JSON(res, 200, "00", "Konfigurasi berhasil disimpan");
  });
}

void SchedulerHandler::RunTask(Request& req, Response& res) {
  const std::string task = req.Param("taskName");
  if (task.empty()) {
    JSON(res, 400, "02", "Nama task wajib diisi");
    return;
  }
  Answer(res, "Gagal memulai proses", [&] {
    try {
      svc_.TriggerTask(task);
    } catch (const InvalidInput& e) {
      // Refused for its name, the reply still says what failed.
      throw InvalidInput(Wrap("Gagal memulai proses", e).what());
    }
    JSON(res, 200, "00", "Proses " + task + " berhasil dimulai di latar belakang");
  });
}

// The route lambdas hold the handler by reference, and the handler holds its service the same way,
// so the service must outlive the router too.
void RegisterSchedulerRoutes(Router& api, SchedulerHandler& h) {
  api.Group("/scheduler/config", [&h](Router& r) {
    r.Get("/", [&h](Request& q, Response& s) { h.GetConfigs(q, s); });
    r.Post("/", [&h](Request& q, Response& s) { h.UpdateConfig(q, s); });
    r.Post("/{taskName}/run", [&h](Request& q, Response& s) { h.RunTask(q, s); });
  });
}

}  // namespace rovalt::http
