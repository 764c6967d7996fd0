/*
 * Serves the audit log over HTTP: a request's query text becomes a page number, a limit and an
 * offset, the audit service returns that page, and each entry is written out as JSON. The numbers
 * are forced into range first, so unreadable input gives a default page and not an error. Four
 * paths share one handler, which keeps no state between requests.
 */
#include "modules/common/audit_handler.h"

#include <ctime>
#include <limits>

#include "http/handler_util.h"
#include "http/response_helper.h"

namespace rovalt::http {
namespace {

// "0", "-3" and text without a readable integer all give the fallback, so page and limit are at
// least 1 and page - 1 below cannot go negative.
int64_t PositiveOr(const std::string& text, int64_t fallback) {
  auto v = ParseInteger(text);
  return v && *v > 0 ? *v : fallback;
}

json::OrderedJson EntryJson(const service::AuditAdjustmentEntry& e) {
  json::OrderedJson o = json::OrderedJson::object();
  o["id"] = e.id;
  o["modul"] = e.modul;
  o["periode"] = e.periode;
  o["prefix_table"] = e.prefix_table;
  o["form_code"] = e.form_code;
  o["table_name"] = e.table_name;
  o["record_id"] = e.record_id;
  o["field_name"] = e.field_name;
  o["tipe_penyesuaian"] = e.tipe_penyesuaian;
  o["nilai_awal"] = e.nilai_awal;
  o["nilai_baru"] = e.nilai_baru;
  o["keterangan"] = e.keterangan;
  o["created_at"] = Rfc3339Local(e.created_at);
  return o;
}

}  // namespace

std::string Rfc3339Local(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // floor, not a cast: half a second before the epoch becomes second -1 plus 500000 microseconds,
  // so the fraction is not negative.
  const auto secs = floor<seconds>(t);
  const auto micros = duration_cast<microseconds>(t - secs).count();
  const std::time_t tt = system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  // 500000 microseconds print as "500000" and shrink to "5"; a nonzero count keeps at least one
  // digit after the point.
  if (micros > 0) {
    char frac[24];
    std::snprintf(frac, sizeof frac, "%06lld", static_cast<long long>(micros));
    std::string f = frac;
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  // Seconds east of UTC: 25200 gives "+07:00". The sign is split off because / and % on a negative
  // offset would print a minus in both fields.
  const long off = tm.tm_gmtoff;
  if (off == 0) return out + "Z";
  const long a = off < 0 ? -off : off;
  char zone[24];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
  return out + zone;
}

void AuditHandler::GetAdjustments(Request& req, Response& res) {
  const int64_t page = PositiveOr(req.Query("page"), 1);
  // Capped here, before the offset: a larger limit would leave the entries between the cap and
  // the offset out of every page.
  const int64_t limit = std::min<int64_t>(PositiveOr(req.Query("limit"), 50), 1000);
  int64_t offset = 0;
  // Page 3 with limit 50 starts at offset 100. A product beyond int64_t becomes the largest
  // offset.
  if (__builtin_mul_overflow(page - 1, limit, &offset))
    offset = std::numeric_limits<int64_t>::max();
  const service::AuditPage p =
      audit_.GetAdjustments(Context(req.deadline), req.Query("modul"), req.Query("periode"),
                            req.Query("prefixTable"), req.Query("formCode"), limit, offset);
  json::OrderedJson data = json::OrderedJson::array();
  for (const auto& e : p.entries) data.push_back(EntryJson(e));
  json::OrderedJson body = json::OrderedJson::object();
  body["success"] = true;
  body["data"] = std::move(data);
  body["total"] = p.total;
  body["page"] = page;
  body["limit"] = limit;
  WriteJSON(res, 200, body);
}

void RegisterAuditRoutes(Router& api, AuditHandler& h) {
  auto serve = [&h](Request& q, Response& s) { h.GetAdjustments(q, s); };
  api.Get("/audit/adjustments", serve);
  api.Get("/audit", serve);
  api.Get("/audit/", serve);
  api.Get("/adjustments", serve);
}

}  // namespace rovalt::http
