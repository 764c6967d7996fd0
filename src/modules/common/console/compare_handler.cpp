/*
 * Turns a JSON body into one CompareService::Compare call and its outcome into a status code.
 * Parsing finishes before the service is called, so a malformed body costs no database work.
 */
#include "modules/common/console/compare_handler.h"

#include "http/handler_util.h"
#include "http/response_helper.h"

namespace rovalt::http {
namespace {

void BadRequest(Response& res) {
  json::OrderedJson body;
  body["error"] = "bad_request";
  body["message"] = "Payload JSON tidak valid";
  WriteJSON(res, 400, body);
}

}  // namespace

void CompareHandler::CompareSummary(Request& req, Response& res) {
  auto obj = ParseObject(req.body);
  std::string table_a, table_b, key_column;
  std::optional<std::vector<std::string>> exclude;
  if (!obj || !ReadText(*obj, "tableA", table_a) || !ReadText(*obj, "tableB", table_b) ||
      !ReadText(*obj, "keyColumn", key_column)) {
    BadRequest(res);
    return;
  }
  // An absent or null member leaves `exclude` unset and is echoed as null, while [] becomes an
  // empty list and is echoed as [].
  if (const json::Json* ex = Member(*obj, "excludeColumns"); ex && !ex->is_null()) {
    if (!ex->is_array()) {
      BadRequest(res);
      return;
    }
    exclude.emplace();
    for (const auto& c : *ex) {
      if (!c.is_string()) {
        BadRequest(res);
        return;
      }
      exclude->push_back(c.get<std::string>());
    }
  }
  try {
    // Compare runs before WriteJSON is entered, so a throw from it finds no answer started.
    WriteJSON(res, 200,
              service_.Compare(Context(req.deadline), table_a, table_b, key_column, exclude));
  } catch (const InvalidInput&) {
    // Caught ahead of the general handler, so a refused table gets 400 and not 500.
    BadRequest(res);
  } catch (const std::exception& e) {
    json::OrderedJson body;
    body["error"] = "internal_error";
    body["message"] = e.what();
    WriteJSON(res, 500, body);
  }
}

}  // namespace rovalt::http
