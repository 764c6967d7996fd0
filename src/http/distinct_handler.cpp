#include "http/distinct_handler.h"

#include <charconv>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/utils/sql_filter.h"

namespace rovalt::http {
namespace {

constexpr int64_t kDefaultLimit = 100000;

int64_t LimitOf(const std::string& text) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return kDefaultLimit;
  return v;
}

json::OrderedJson Failure(const std::string& error) {
  json::OrderedJson j = json::OrderedJson::object();
  j["success"] = false;
  j["error"] = error;
  return j;
}

}  // namespace

void AnswerDistinct(const Request& req, Response& res, db::Pool& pool, const std::string& table,
                    bool accepts_limit) {
  const std::string column = req.Query("column");
  if (column.empty()) return WriteJSON(res, 400, Failure("Parameter column wajib disertakan"));
  const int64_t limit = accepts_limit ? LimitOf(req.Query("limit")) : kDefaultLimit;

  std::vector<utils::DistinctValue> values;
  try {
    values = utils::FetchDistinctValues(pool, table, column, limit);
  } catch (const std::exception& e) {
    return WriteJSON(res, FailureStatus(e), Failure(e.what()));
  }
  json::OrderedJson j = json::OrderedJson::object();
  j["success"] = true;
  j["column"] = column;
  if (values.empty()) {
    j["values"] = nullptr;
  } else {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& v : values) list.push_back(v.ToJson());
    j["values"] = std::move(list);
  }
  WriteJSON(res, 200, j);
}

}  // namespace rovalt::http
