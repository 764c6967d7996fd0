#pragma once
// The raw-table write endpoints a report module serves over one of its own tables named in the
// request (the text imports and the screens' batch updates): bulk insert (optionally replacing
// the rows, all in one transaction), insert, update by id or by condition, delete by id, delete
// all. The module decides which tables are admitted; every key is checked against the table's
// catalogue columns (any letter case) before a statement runs, and values are always bound.
// Refusals answer 400 "99", failures 500 "99" in words for the user. Stateless apart from the
// shared target; thread-safe.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::service {

struct RawTableRules {
  std::string tag;  // the module's log tag ("SCV")
  // The admitted table of a request's `table` and `prefixTable` (`read` for raw-select): its
  // schema and name, or nullopt with `refusal` set to the reply's text.
  struct Admitted {
    std::string schema, name;
  };
  std::function<std::optional<Admitted>(const ReportTarget&, const std::string& table,
                                        const std::string& prefix, bool read,
                                        std::string& refusal)>
      admit;
  // The answer to a body that is not a JSON object; "" answers each endpoint's own "… required".
  std::string bad_json = "Invalid JSON payload";
  // A `where` value null (besides the empty text) asks for NULL or ''.
  bool null_where_is_blank = false;
  // An update by condition needs at least one condition (no mass update of a whole table).
  bool where_required = false;
  // Every reply repeats its text under "message".
  bool echo_message = false;
};

class RawTableHandler {
 public:
  RawTableHandler(std::shared_ptr<ReportTargetHolder> target, RawTableRules rules)
      : target_(std::move(target)), rules_(std::move(rules)) {}

  // GET ?table&prefixTable: every row by `id` with `columns` (the table's order) and `rows`
  // (RawCell values); "00" "OK". A refusal 400, a failed read 500, both "99" with empty
  // `columns` and `rows`.
  void RawSelect(http::Request& req, http::Response& res);
  // {table, prefixTable, rows[, replace]}: the first row's keys are the columns; statements of
  // at most 2,000 rows in one transaction, after emptying the table when `replace` is true (or
  // `replace_always`, which also takes an empty `rows`), so the table ends either with every
  // row or as it was. "00" "OK" `affectedRows`.
  void RawBulkInsert(http::Request& req, http::Response& res, bool replace_always = false);
  // {table, prefixTable, row}: "00" "OK" `insertId`.
  void RawInsert(http::Request& req, http::Response& res);
  // {table, prefixTable, row with id | set + where}: "00" "OK".
  void RawUpdate(http::Request& req, http::Response& res);
  // {table, prefixTable, id}: "00" "OK" whether or not the id existed.
  void RawDelete(http::Request& req, http::Response& res);
  // {table, prefixTable}: DELETE of every row (the counter stays); "00" "All rows deleted".
  void RawDeleteAll(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<ReportTargetHolder> target_;
  RawTableRules rules_;
};

}  // namespace rovalt::service
