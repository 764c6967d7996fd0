/*
 * Splits a comma-separated list of column names and answers with the classifier's result for each,
 * keyed by name so that a repeated name appears once.
 */
#include "modules/common/column_kind_handler.h"

#include <string>
#include <string_view>

#include "modules/common/module_reply.h"
#include "pkg/response/json.h"
#include "pkg/tablemap/table_map.h"

namespace rovalt::http {

void GetColumnKinds(Request& req, Response& res) {
  const std::string table = req.Query("table");
  const std::string columns = req.Query("columns");
  json::OrderedJson kinds = json::OrderedJson::object();
  std::string_view rest = columns;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    // Empty pieces are skipped: "a,,b" yields a and b.
    if (!name.empty()) kinds[std::string(name)] = std::string(tablemap::ClassifyColumn(table, name));
    // Without this exit after the last name, npos + 1 would wrap to 0 and the loop would never
    // end.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  service::WriteModuleMessage(res, "00", "OK", kinds);
}

void RegisterColumnKindRoutes(Router& api) { api.Get("/column-kinds", GetColumnKinds); }

}  // namespace rovalt::http
