/*
 * Translates dashboard HTTP requests into calls on the dashboard service, and the outcome into
 * JSON. A handler reads what it needs from the body or path, builds a Context from the request's
 * deadline and calls the service inside a try block, so that an exception from the service or the
 * repository below it ends as a "99" reply. Only the shape of the input is judged here; whether a
 * report code or a deadline is acceptable is decided by the service.
 */
#include "modules/common/dashboard/dashboard_handler.h"

#include <cmath>
#include <optional>
#include <string>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "modules/common/audit_handler.h"
#include "pkg/response/json.h"
#include "pkg/utils/date_util.h"

namespace rovalt::http {
namespace {

// {responseCode, responseMessage}: both names sort in this order.
void Envelope(Response& res, const char* code, const std::string& message) {
  json::OrderedJson body = json::OrderedJson::object();
  body["responseCode"] = code;
  body["responseMessage"] = message;
  WriteJSON(res, 200, body);
}

// The exception's text becomes responseMessage unchanged, so the wording of errors thrown in the
// service and repository is part of what clients see.
void Fail(Response& res, const std::exception& e) { Envelope(res, "99", e.what()); }

// Cuts the text at fixed offsets around the dashes: "2031-04-09" gives 2031, 4 and 9. One zero
// part is enough for the zero time, so "2031-00-09" is treated like "0000-00-00".
json::OrderedJson Due(const std::optional<std::string>& deadline) {
  if (!deadline) return nullptr;
  const std::string& d = *deadline;
  utils::DateTime t;
  t.local = true;
  if (d.size() == 10) {
    t.year = std::atoi(d.substr(0, 4).c_str());
    t.month = std::atoi(d.substr(5, 2).c_str());
    t.day = std::atoi(d.substr(8, 2).c_str());
  }
  // A zero date (kept by a lax server before deadlines were checked) is the zero time.
  if (t.year == 0 || t.month == 0 || t.day == 0) return "0001-01-01T00:00:00Z";
  return Rfc3339Local(t.Instant());
}

// The assignments run in the order the members take in the reply; moving one moves it on the wire.
json::OrderedJson Item(const repository::CustomReportRow& r) {
  json::OrderedJson o = json::OrderedJson::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["kode"] = service::kCustomCode;
  o["periode"] = r.periode;
  o["due"] = Due(r.deadline);
  o["status"] = r.status;
  // Both arms of the conditional need one type, hence the explicit OrderedJson; the
  // default-constructed one is JSON null.
  o["tanggal_update"] =
      r.tanggal_update ? json::OrderedJson(Rfc3339Local(*r.tanggal_update)) : json::OrderedJson();
  o["color"] = "gray";
  return o;
}

// The member as text when it is one, else "".
std::string TextOr(const json::Json& obj, std::string_view key) {
  const json::Json* v = Member(obj, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

// Negative and zero numbers pass here, while as text they give no id: -3 yields -3, "-3" yields
// nothing. A fraction is cut towards zero, so 7.9 yields 7.
std::optional<int64_t> IdOf(const json::Json& obj) {
  const json::Json* v = Member(obj, "id");
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) {
    // A value above INT64_MAX has no int64_t equal to it and would convert to a negative id.
    if (v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX) return std::nullopt;
    return v->get<int64_t>();
  }
  if (v->is_number_float()) {
    const double d = std::trunc(v->get<double>());
    // Converting a double outside the target's range is undefined, so the bounds sit just inside
    // the int64_t limits (about 9.22e18); NaN and infinity are turned away first.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (v->is_string()) {
    const auto n = ParseInteger(v->get<std::string>());
    if (n && *n > 0) return n;
  }
  return std::nullopt;
}

}  // namespace

// The rows are fetched in full before any JSON is built, so a failure gives the plain "99"
// envelope and not a partial list.
void DashboardHandler::GetPelaporan(Request& req, Response& res) {
  std::vector<repository::CustomReportRow> rows;
  try {
    rows = svc_.GetCustomReports(Context(req.deadline));
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  // Starting from an explicit array makes an empty table come out as [] and not null.
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : rows) list.push_back(Item(r));
  json::OrderedJson body = json::OrderedJson::object();
  body["customReports"] = std::move(list);
  body["responseCode"] = "00";
  WriteJSON(res, 200, body);
}

// The body test comes first in the condition because the reads after it dereference `body`. A
// deadline such as "31-03-2031" is still text, so it passes here and is refused by the service
// with a message of its own.
void DashboardHandler::AddCustomPelaporan(Request& req, Response& res) {
  const auto body = ParseObject(req.body);
  std::string name, periode, deadline;
  if (!body || !ReadText(*body, "nama_laporan", name) || !ReadText(*body, "periode", periode) ||
      !ReadText(*body, "deadline", deadline)) {
    return Envelope(res, "99", "Format request tidak valid");
  }
  try {
    svc_.AddCustomReport(Context(req.deadline), name, periode, deadline);
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  Envelope(res, "00", "Laporan custom berhasil ditambahkan");
}

// Uses the same parser as the textual ids in IdOf, but without the above-zero test.
void DashboardHandler::DeleteCustomPelaporan(Request& req, Response& res) {
  const auto id = ParseInteger(req.Param("id"));
  if (!id) return Envelope(res, "99", "ID tidak valid");
  try {
    svc_.DeleteCustomReport(Context(req.deadline), *id);
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  Envelope(res, "00", "Laporan custom berhasil dihapus");
}

// Only a body that is no object is refused here. Missing members reach the service as empty text
// or no id, and it decides which are needed: a fixed report can do without `id` when `periodeCode`
// is given.
void DashboardHandler::UpdateStatus(Request& req, Response& res) {
  const auto body = ParseObject(req.body);
  if (!body) return Envelope(res, "99", "Format request tidak valid");
  try {
    svc_.UpdateStatusPelaporan(Context(req.deadline), TextOr(*body, "kode"),
                               TextOr(*body, "status"), IdOf(*body), TextOr(*body, "periodeCode"));
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  Envelope(res, "00", "Status berhasil diupdate");
}

void RegisterDashboardRoutes(Router& api, DashboardHandler& h) {
  api.Group("/dashboard", [&h](Router& r) {
    r.Get("/pelaporan", [&h](Request& q, Response& s) { h.GetPelaporan(q, s); });
    r.Post("/pelaporan/custom", [&h](Request& q, Response& s) { h.AddCustomPelaporan(q, s); });
    // The name in braces must stay the one DeleteCustomPelaporan passes to Param.
    r.Delete("/pelaporan/custom/{id}",
             [&h](Request& q, Response& s) { h.DeleteCustomPelaporan(q, s); });
    r.Post("/pelaporan/status", [&h](Request& q, Response& s) { h.UpdateStatus(q, s); });
  });
}

}  // namespace rovalt::http
