/*
 * Serves the rows of one form table over HTTP: filtered, sorted and paged reads, distinct values
 * of a column, saving or deleting a row by its keys, and an xlsx export. Each handler gets a
 * FormKeys naming the template and its key columns, and has Address turn the request's period or
 * prefix into a real table with its column list. Reads and the export share PlanRead, which builds
 * conditions and order from checked column names and keeps the filter values as bound arguments.
 * Refused marks a mistake in the request, answered with 400, apart from other failures. Reads of
 * many rows are streamed, so the totals known only at the end follow the rows.
 */
#include "modules/scv/scv_form_data.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "http/chunk_writer.h"
#include "http/handler_util.h"
#include "modules/common/raw_table.h"
#include "modules/scv/scv_reply.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/cell_json.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/error.h"
#include "pkg/utils/excel_stream_util.h"
#include "pkg/utils/sql_filter.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"

namespace rovalt::scv {

// The keys find the row that Post updates and Delete removes, and give reads their default order.
// The last form needs both columns, as neither the customer nor the account alone identifies a row
// there.
const std::array<FormKeys, 4> kFormKeys = {{
    {kForms[0].tmpl, {"cif"}},
    {kForms[1].tmpl, {"no_rekening"}},
    {kForms[2].tmpl, {"no_rekening"}},
    {kForms[3].tmpl, {"cif", "no_rekening"}},
}};

namespace {

namespace fs = std::filesystem;
using json::Json;
using json::OrderedJson;
using utils::EqualFold;
using utils::Lower;

constexpr int64_t kPageCap = 5000;
constexpr int64_t kDistinctLimit = 100000;

// Input that names no table or column of the form: 400 `success` false `error`.
struct Refused : InvalidInput {
  using InvalidInput::InvalidInput;
};

// Query parameters with a meaning of their own, matched in exact case. Every other parameter with
// a value is taken for a column filter, so a new option missing from this list would be refused as
// an unknown column.
const std::set<std::string, std::less<>> kReserved = {"periode", "prefixTable", "single", "page",
                                                      "limit",   "onlySelisih", "sortBy", "sortDir",
                                                      "withTotal"};

struct Column {
  std::string name, type;  // type in lower case: varchar(20), date, decimal(22,0)
};

// The table a request addresses, with its columns (empty when they cannot be read).
struct Addressed {
  db::PoolPtr pool;
  std::string shown;      // schema.table, as the reply names it
  std::string qualified;  // `schema`.`table`
  std::vector<Column> columns;

  // Ignores case and returns the catalogue's spelling, or "" when the table has no such column.
  std::string ColumnNamed(std::string_view key) const {
    for (const Column& c : columns)
      if (EqualFold(c.name, key)) return c.name;
    return "";
  }
  // The catalogue's name of a request's column, or Refused.
  std::string Require(const std::string& key) const {
    // Request names reach the SQL only through this look-up, so a statement names columns the
    // table really has.
    std::string c = ColumnNamed(key);
    if (c.empty()) throw Refused("kolom tidak dikenal: " + key);
    return c;
  }
};

// A period wins over a prefix, which is then not even checked. The period leads to a routine table
// and the prefix to a working table, both in the reporting schema; with neither, the template
// itself is the table, in the main schema. Names are checked before the pool, so a bad one is
// Refused even without a database.
Addressed Address(service::ReportTargetHolder& holder, std::string_view tmpl,
                  const std::string& periode, const std::string& prefix) {
  auto target = holder.Get();
  Addressed a;
  a.pool = target->pool;
  std::string schema = target->main_name, table(tmpl);
  if (!periode.empty()) {
    if (!IsValidPeriode(periode)) throw Refused("periode tidak valid: " + periode);
    schema = target->reporting_name;
    table = RoutineTable(periode, tmpl);
  } else if (!prefix.empty()) {
    if (!IsValidPrefix(prefix)) throw Refused("prefixTable tidak valid: " + prefix);
    schema = target->reporting_name;
    table = WorkingTable(prefix, tmpl);
  }
  a.shown = schema + "." + table;
  a.qualified = db::QuoteIdent(schema, table);
  if (!a.pool) throw Error("database utama belum terhubung");
  try {
    // SHOW COLUMNS gives the name first and the type second. A failure here is not thrown: the
    // caller sees an empty list and decides, PlanRead and Distinct by failing, Post by finding no
    // valid column.
    auto rs = a.pool->Query("SHOW COLUMNS FROM " + a.qualified);
    for (const auto& r : rs.rows)
      if (r.size() > 1 && r[0]) a.columns.push_back({*r[0], Lower(r[1].value_or(""))});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCV] kolom {} tidak terbaca: {}", a.shown, e.what());
    a.columns.clear();
  }
  return a;
}

std::string Trimmed(const std::string& s) { return std::string(utils::TrimSpace(s)); }

// Missing, blank and non-numeric texts all give 0, so "limit=abc" means no paging.
int64_t WholeNumber(const std::string& s) {
  auto v = http::ParseInteger(utils::TrimSpace(s));
  return v ? *v : 0;
}

// The read's statement parts: conditions and order, every name checked.
struct ReadPlan {
  Addressed table;
  std::string where;  // " WHERE …" or ""
  std::vector<db::Value> args;
  std::string order;  // " ORDER BY …"
};

// Throws Refused for a bad period, prefix or column and another error when the table has no
// readable columns; Read and Export answer the two differently.
ReadPlan PlanRead(service::ReportTargetHolder& holder, const FormKeys& form,
                  const http::Request& req) {
  ReadPlan p{Address(holder, form.tmpl, Trimmed(req.Query("periode")),
                     Trimmed(req.Query("prefixTable"))),
             "", {}, ""};
  const Addressed& t = p.table;
  if (t.columns.empty()) throw Error("tabel " + t.shown + " tidak dapat dibaca");
  std::vector<std::string> conds;
  // Silently ignored for a form without this column. NULL counts as 0, so such rows are left out
  // too.
  if (req.Query("onlySelisih") == "true" && !t.ColumnNamed("selisih").empty())
    conds.push_back("COALESCE(" + db::QuoteIdent(t.ColumnNamed("selisih")) + ", 0) <> 0");
  std::string last;
  for (const auto& [key, value] : req.query_params) {
    // Compares with the previous key only, so it relies on equal keys following each other, as
    // they do in a sorted map.
    if (key == last) continue;  // the first value of a repeated parameter counts
    last = key;
    if (kReserved.count(key)) continue;
    const std::string v = Trimmed(value);
    // A blank value is no filter, and is dropped before the name is checked, so an empty input for
    // an unknown column does no harm.
    if (v.empty()) continue;
    auto f = utils::BuildSQLFilter(t.Require(key), v);
    if (f.condition.empty()) continue;
    // Condition and arguments are added in the same pass, which keeps the arguments in the order
    // of their placeholders.
    conds.push_back(f.condition);
    p.args.insert(p.args.end(), f.args.begin(), f.args.end());
  }
  for (size_t i = 0; i < conds.size(); ++i) p.where += (i ? " AND " : " WHERE ") + conds[i];
  if (const std::string sort = Trimmed(req.Query("sortBy")); !sort.empty()) {
    // Anything but DESC, in whatever case, sorts ascending; a direction without sortBy has no
    // effect.
    const bool desc = EqualFold(Trimmed(req.Query("sortDir")), "DESC");
    p.order = " ORDER BY " + db::QuoteIdent(t.Require(sort)) + (desc ? " DESC" : " ASC");
  } else {
    // Without a requested sort the key columns give a steady order; LIMIT and OFFSET without one
    // could repeat or miss rows between pages.
    for (size_t i = 0; i < form.keys.size(); ++i)
      p.order += (i ? ", " : " ORDER BY ") + db::QuoteIdent(t.Require(std::string(form.keys[i])));
  }
  return p;
}

OrderedJson RowJson(const std::vector<db::Column>& cols, const db::Row& row) {
  OrderedJson o = OrderedJson::object();
  for (size_t i = 0; i < cols.size() && i < row.size(); ++i) o[cols[i].name] = utils::CellJson(cols[i], row[i]);
  return o;
}

// Labels are the names in upper case with spaces, so "no_rekening" becomes "NO REKENING". The type
// is given as "string" whatever the column holds.
OrderedJson ColumnsJson(const Addressed& t) {
  OrderedJson out = OrderedJson::array();
  for (const Column& c : t.columns) {
    std::string label;
    if (EqualFold(c.name, "detail") || EqualFold(c.name, "flag_detail")) label = "DETAIL";
    else if (EqualFold(c.name, "id")) label = "ID";
    else
      for (char ch : c.name) label += ch == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    out.push_back(OrderedJson{{"type", "string"}, {"name", c.name}, {"key", c.name}, {"label", label}});
  }
  return out;
}

// The short reply shape of Read, Distinct and Export. Post and Delete answer through Envelope, as
// does Read when a single row is not found.
void Fail(http::Response& res, int status, const std::string& error) {
  writeJSON(res, status, OrderedJson{{"success", false}, {"error", error}});
}

// The family envelope with `success`; refusals and failures logged by errorResponse.
void Envelope(http::Response& res, int status, const std::string& code, const std::string& message,
              std::optional<OrderedJson> data = std::nullopt) {
  OrderedJson o;
  if (code == "00") {
    o["responseCode"] = code;
    o["responseMessage"] = message;
    if (data) o["responseData"] = *data;
  } else {
    o = errorResponse(code, message, data);
  }
  // Derived from the code after both branches, so it cannot contradict responseCode.
  o["success"] = code == "00";
  writeJSON(res, status, o);
}


// `head` (an object's text, rows go in before its end) "rows":[…], then `tail` members; or the
// bare list when `head` is empty. Messages that depend on the count are made by `finish`.
using Finish = std::function<OrderedJson(int64_t count)>;

// The callback owns everything it uses, so it does not depend on the handler's locals still being
// there when it runs. The database connection is taken inside it and held only while rows are
// read.
void StreamRows(http::Response& res, db::PoolPtr pool, std::string sql, std::vector<db::Value> args,
                std::string head, Finish finish) {
  res.Stream(200, "application/json",
             [pool = std::move(pool), sql = std::move(sql), args = std::move(args),
              head = std::move(head), finish = std::move(finish)](http::StreamSink& sink) {
               http::ChunkWriter w{sink, {}, true};
               const bool bare = head.empty();
               // Reopens the encoded object: {"a":1} loses its closing brace and goes on as
               // {"a":1,"rows":[. An empty object, "{}", is two characters long and gets no comma.
               w.Add(bare ? "[" : head.substr(0, head.size() - 1) + (head.size() > 2 ? "," : "") + "\"rows\":[");
               int64_t count = 0;
               std::vector<db::Column> cols;
               try {
                 db::Conn conn = pool->Acquire();
                 conn.Stream(
                     sql, args, [&](const std::vector<db::Column>& c) { cols = c; },
                     [&](const db::Row& row) {
                       // The counter is tested before it grows, so the first row gets no comma and
                       // each later one does.
                       if (count++) w.Add(",");
                       w.Add(json::Encode(RowJson(cols, row)));
                       return w.ok;
                     });
               } catch (const std::exception& e) {
                 // Ending the reply without its closing part tells the page the read broke off,
                 // where a closed list would pass for all the rows.
                 ROVALT_LOG("❌ [SCV] Baca form terputus: {}", e.what());
                 throw;
               }
               if (bare) {
                 w.Add("]\n");
               } else {
                 // Joins the closing members to the open object: {"count":2} becomes ],"count":2}
                 // by dropping its first brace. An empty object leaves just the closing brace.
                 const std::string tail = json::Encode(finish(count));
                 w.Add("]" + (tail.size() > 2 ? "," + tail.substr(1) : std::string("}")) + "\n");
               }
               w.Flush();
             });
}

// The value stored for `column` from a request's JSON value.
db::Value Shaped(const Column& column, const Json& v) {
  const std::string name = Lower(column.name);
  const std::string& type = column.type;
  const bool dated = name.find("tanggal") != std::string::npos ||
                     name.find("tgl") != std::string::npos ||
                     type.find("date") != std::string::npos || type.find("time") != std::string::npos;
  if (dated) {
    // An unreadable date stays as sent and is refused by the write, never stored as NULL.
    auto d = utils::DateForColumn(v, type);
    return d ? db::Value(*d) : db::Value(db::Null{});
  }
  const bool empty = v.is_null() || (v.is_string() && v.get<std::string>().empty());
  if (empty) {
    // Null and "" become 0 in a numeric column: "" for a decimal(22,0) is stored as 0. The search
    // is for a part of the type, so "int" covers bigint and tinyint as well.
    for (const char* n : {"int", "decimal", "numeric", "float", "double"})
      if (type.find(n) != std::string::npos) return int64_t{0};
    return utils::JsonToDbValue(v);
  }
  if (v.is_string()) {
    const int length = utils::ExtractColumnLength(type);
    std::string s = v.get<std::string>();
    if (length > 0) {
      // Characters, not bytes: a UTF-8 sequence is never split.
      int chars = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls on the first byte of the
        // first surplus character. With length 3, "aébc" is five bytes; "c" at byte 4 is the
        // fourth character, and "aéb" remains.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars++ == length) {
          s.resize(i);
          break;
        }
      }
    }
    return s;
  }
  return utils::JsonToDbValue(v);
}

// The statement failure as the user reads it.
std::string CauseOf(const std::exception& e, const Addressed& t) {
  return service::DbCause(e, "SCV", t.shown);
}

}  // namespace

// Three kinds of read: `single` takes one row and wins over a limit, a limit of 1 or more gives a
// page, and otherwise all rows are sent. Without period and prefix, the single and full reads
// answer with a plain array instead of an object; a page is an object in either case.
void ScvFormDataHandler::Read(const FormKeys& form, http::Request& req, http::Response& res) {
  const int64_t limit = WholeNumber(req.Query("limit"));
  // Bounded so that the offset (page × size) cannot overflow; such a page is empty anyway.
  const int64_t page = std::clamp<int64_t>(WholeNumber(req.Query("page")), 0, 1'000'000'000);
  const bool single = req.Query("single") == "true";
  const bool paged = limit >= 1 && !single;
  const std::string periode = req.Query("periode");
  const bool bare = Trimmed(periode).empty() && Trimmed(req.Query("prefixTable")).empty();
  ReadPlan p;
  try {
    p = PlanRead(*target_, form, req);
  } catch (const Refused& e) {
    return Fail(res, 400, e.what());
  } catch (const std::exception& e) {
    // A table that cannot be read shows as an empty one.
    ROVALT_LOG("⚠️ [SCV] Baca form {}: {}", form.tmpl, e.what());
    // The fallback keeps the outer shape the caller expects, an array or a page object with no
    // rows.
    if (!paged) return writeJSON(res, 200, OrderedJson::array());
    OrderedJson o;
    o["success"] = true;
    o["table"] = std::string(form.tmpl);
    o["rows"] = OrderedJson::array();
    o["count"] = 0;
    o["total"] = 0;
    o["page"] = page;
    o["limit"] = limit;
    return writeJSON(res, 200, o);
  }
  const Addressed& t = p.table;
  const std::string select = "SELECT * FROM " + t.qualified + p.where;
  if (single) {
    try {
      auto rs = t.pool->Query(select + " LIMIT 1", p.args);
      // Found nothing is a 404, while a failed query below shows as an empty list.
      if (rs.rows.empty()) return Envelope(res, 404, "404", "Data tidak ditemukan");
      OrderedJson row = RowJson(rs.columns, rs.rows[0]);
      if (bare) return writeJSON(res, 200, OrderedJson::array({row}));
      OrderedJson o;
      o["success"] = true;
      o["periode"] = periode;
      o["table"] = t.shown;
      o["rows"] = OrderedJson::array({row});
      o["count"] = 1;
      o["total"] = 1;
      o["message"] = "Berhasil mengambil 1 data dari " + t.shown;
      o["columns"] = ColumnsJson(t);
      return writeJSON(res, 200, o);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV] Baca form {}: {}", t.shown, e.what());
      return writeJSON(res, 200, OrderedJson::array());
    }
  }
  if (paged) {
    int64_t total = 0;
    try {
      // Counts with the same conditions and arguments as the page, so the total fits the filters.
      // A failed count is only logged and leaves 0; the rows are still sent.
      auto rs = t.pool->Query("SELECT COUNT(*) FROM " + t.qualified + p.where, p.args);
      total = rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV] Hitung form {}: {}", t.shown, e.what());
    }
    // The offset uses the capped size, so pages follow on from each other: limit 9000 and page 2
    // read LIMIT 5000 OFFSET 10000. Pages count from 0, and the reply repeats the limit as it was
    // asked.
    const int64_t size = std::min(limit, kPageCap);
    OrderedJson head;
    head["success"] = true;
    head["table"] = t.shown;
    OrderedJson columns = ColumnsJson(t);
    return StreamRows(res, t.pool,
                      select + p.order + " LIMIT " + std::to_string(size) + " OFFSET " +
                          std::to_string(page * size),
                      p.args, json::Encode(head),
                      [total, page, limit, columns](int64_t count) {
                        OrderedJson o;
                        o["count"] = count;
                        o["total"] = total;
                        o["page"] = page;
                        o["limit"] = limit;
                        o["columns"] = columns;
                        return o;
                      });
  }
  // The missing `finish` is fine here: StreamRows calls it only when there is a head.
  if (bare) return StreamRows(res, t.pool, select + p.order, p.args, "", nullptr);
  OrderedJson head;
  head["success"] = true;
  head["periode"] = periode;
  head["table"] = t.shown;
  OrderedJson columns = ColumnsJson(t);
  // Every matching row is sent, so the streamed count is also the total and no counting query is
  // needed.
  StreamRows(res, t.pool, select + p.order, p.args, json::Encode(head),
             [shown = t.shown, columns](int64_t count) {
               OrderedJson o;
               o["count"] = count;
               o["total"] = count;
               o["message"] = count > 0 ? "Berhasil mengambil " + std::to_string(count) +
                                              " data dari " + shown
                                        : "Tidak ada data ditemukan di " + shown;
               o["columns"] = columns;
               return o;
             });
}

// The query uses the catalogue's spelling, the reply repeats the column as asked. An unreadable
// table is a 500 here, where Read would show it as empty.
void ScvFormDataHandler::Distinct(const FormKeys& form, http::Request& req, http::Response& res) {
  const std::string column = Trimmed(req.Query("column"));
  if (column.empty()) return Fail(res, 400, "Parameter column wajib disertakan");
  try {
    const Addressed t = Address(*target_, form.tmpl, Trimmed(req.Query("periode")),
                                Trimmed(req.Query("prefixTable")));
    if (t.columns.empty()) throw Error("tabel " + t.shown + " tidak dapat dibaca");
    OrderedJson values = OrderedJson::array();
    for (const auto& v : utils::FetchDistinctValues(*t.pool, t.qualified, t.Require(column),
                                                    kDistinctLimit))
      values.push_back(v.ToJson());
    writeJSON(res, 200, OrderedJson{{"success", true}, {"column", column}, {"values", values}});
  } catch (const Refused& e) {
    Fail(res, 400, e.what());
  } catch (const std::exception& e) {
    Fail(res, 500, e.what());
  }
}

// Saves one row: the key values in the body decide between updating the row that has them and
// inserting a new one. The period passed to Address is empty, so only main or working tables are
// written, not routine ones.
void ScvFormDataHandler::Post(const FormKeys& form, http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 400, "400", "Invalid JSON payload");
  const std::string prefix = FieldText(*body, "prefixTable");
  // Taken out in any spelling, so it is not tried as a column and a body holding nothing else
  // counts as empty. Erasing returns the next position, hence the step forward only in the other
  // branch.
  for (auto it = body->begin(); it != body->end();) {
    if (EqualFold(it.key(), "prefixTable")) it = body->erase(it);
    else ++it;
  }
  if (body->empty()) return Envelope(res, 400, "400", "Tidak ada data untuk disimpan");
  Addressed t;
  try {
    t = Address(*target_, form.tmpl, "", prefix);
  } catch (const Refused& e) {
    return Envelope(res, 400, "400", e.what());
  } catch (const std::exception& e) {
    return Envelope(res, 500, "500", std::string("Gagal simpan data: ") + e.what());
  }
  std::vector<std::string> names;
  std::vector<db::Value> values;
  for (const auto& [k, v] : body->items()) {
    const std::string c = t.ColumnNamed(k);
    // Members that match no column are passed over, not refused. Of "cif" and "CIF" the first one
    // met counts, because a statement may not set the same column twice.
    if (c.empty() || std::find(names.begin(), names.end(), c) != names.end()) continue;
    const auto col = std::find_if(t.columns.begin(), t.columns.end(),
                                  [&](const Column& x) { return x.name == c; });
    names.push_back(c);
    values.push_back(Shaped(*col, v));
  }
  if (names.empty()) return Envelope(res, 400, "400", "Tidak ada kolom valid untuk disimpan");

  std::string key_sql;
  std::vector<db::Value> key_args;
  std::vector<size_t> set_idx;
  for (size_t k = 0; k < form.keys.size(); ++k) {
    const std::string key = t.ColumnNamed(form.keys[k]);
    key_sql += (k ? " AND " : " WHERE ") + db::QuoteIdent(key) + " = ?";
    // `names` and `values` grow together, so a position in one is valid in the other. The key is
    // compared in its shaped form, the same value an insert would store.
    auto at = std::find(names.begin(), names.end(), key);
    // A key absent from the body compares as NULL and so matches nothing.
    key_args.push_back(at == names.end() ? db::Value(db::Null{}) : values[at - names.begin()]);
  }
  // Keys stay out of the SET list, as the row was found by these very values.
  for (size_t i = 0; i < names.size(); ++i) {
    const bool is_key = std::any_of(form.keys.begin(), form.keys.end(),
                                    [&](std::string_view k) { return EqualFold(k, names[i]); });
    if (!is_key) set_idx.push_back(i);
  }
  // Set inside the transaction before each write and read after it, so the error text can tell an
  // update from an insert.
  std::string mode;
  uint64_t affected = 0, inserted_id = 0;
  try {
    // One transaction, so the look-up and the write see the same rows.
    t.pool->WithTx([&](db::Conn& c) {
      auto rs = c.Query("SELECT COUNT(*) FROM " + t.qualified + key_sql, key_args);
      const bool exists = !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
      if (exists) {
        // Only key columns were sent and the row exists, so there is nothing to change.
        if (set_idx.empty()) {
          mode = "skip";
          return;
        }
        std::string sql = "UPDATE " + t.qualified + " SET ";
        std::vector<db::Value> args;
        for (size_t i : set_idx) {
          sql += (args.empty() ? "" : ", ") + db::QuoteIdent(names[i]) + " = ?";
          args.push_back(values[i]);
        }
        // Arguments follow the placeholders, SET first and WHERE last: SET `a` = ?, `b` = ? WHERE
        // `cif` = ? takes a, b, cif.
        args.insert(args.end(), key_args.begin(), key_args.end());
        mode = "update";
        // Depending on a connection flag, MySQL may count only rows whose values really changed,
        // so 0 is still answered as a success.
        affected = c.Exec(sql + key_sql, args).affected_rows;
        return;
      }
      std::string cols, marks;
      // Columns and marks come from one loop and match `values` in number and order; two columns
      // give "?, ?". Keys are included here.
      for (size_t i = 0; i < names.size(); ++i) {
        cols += (i ? ", " : "") + db::QuoteIdent(names[i]);
        marks += i ? ", ?" : "?";
      }
      mode = "insert";
      inserted_id =
          c.Exec("INSERT INTO " + t.qualified + " (" + cols + ") VALUES (" + marks + ")", values)
              .last_insert_id;
    });
  } catch (const std::exception& e) {
    return Envelope(res, 500, "500",
                    (mode == "update" ? "Gagal update data: " : "Gagal simpan data: ") +
                        service::RawWriteCause(*t.pool, t.qualified, t.shown, "SCV", names,
                                               {values}, e));
  }
  if (mode == "skip")
    return Envelope(res, 200, "00", "Data sudah ada, tidak ada kolom untuk diupdate",
                    OrderedJson{{"mode", "skip"}});
  if (mode == "update")
    return Envelope(res, 200, "00", "Berhasil update data",
                    OrderedJson{{"mode", "update"}, {"affectedRows", affected}});
  Envelope(res, 200, "00", "Berhasil insert data",
           OrderedJson{{"mode", "insert"}, {"insertedId", inserted_id}});
}

// Expects the key values under "body", with prefixTable beside it; other members there are
// ignored. The keys are checked before the table is addressed, so an incomplete request never
// reaches the database.
void ScvFormDataHandler::Delete(const FormKeys& form, http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 400, "400", "Invalid JSON payload");
  const Json* keys = http::Member(*body, "body");
  if (!keys || !keys->is_object() || keys->empty())
    return Envelope(res, 400, "400", "Body data harus disertakan untuk delete");
  std::string where;
  std::vector<db::Value> args;
  OrderedJson deleted = OrderedJson::object();
  for (std::string_view key : form.keys) {
    const Json* v = http::Member(*keys, key);
    // Every key is required, because part of one would match too much: in the last form, `cif`
    // alone would delete that customer's shares in all accounts.
    if (!v || v->is_null())
      return Envelope(res, 400, "400", "Field PK " + std::string(key) + " harus disertakan");
    where += (args.empty() ? " WHERE " : " AND ") + db::QuoteIdent(std::string(key)) + " = ?";
    args.push_back(utils::JsonToDbValue(*v));
    deleted[std::string(key)] = *v;
  }
  // Declared outside the try so that the handler at the end can still name the table in its
  // message.
  Addressed t;
  try {
    t = Address(*target_, form.tmpl, "", FieldText(*body, "prefixTable"));
    const uint64_t gone = t.pool->Exec("DELETE FROM " + t.qualified + where, args).affected_rows;
    if (gone == 0) return Envelope(res, 404, "404", "Data tidak ditemukan atau sudah dihapus");
    Envelope(res, 200, "00", "Berhasil menghapus data dari " + t.shown,
             OrderedJson{{"deleted", deleted}});
  } catch (const Refused& e) {
    Envelope(res, 400, "400", e.what());
  } catch (const std::exception& e) {
    Envelope(res, 500, "500", "Gagal hapus data: " + CauseOf(e, t));
  }
}

// Takes the same filters and order as Read but no paging, so the file holds all matching rows even
// when page and limit are sent.
void ScvFormDataHandler::Export(const FormKeys& form, http::Request& req, http::Response& res) {
  // The folder goes with this object: after the last byte is sent, or with the reply dropped.
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  };
  // Shared, because the send callback has to keep the folder alive after this function returns; it
  // captures the pointer for that reason alone.
  auto folder = std::make_shared<Folder>();
  try {
    ReadPlan p = PlanRead(*target_, form, req);
    std::string dir = (fs::path(platform::TempDir()) / "scv_export_XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why it gets the string's own buffer. The
    // path goes to the folder object only once the directory exists, so a failure leaves nothing
    // to remove.
    if (!mkdtemp(dir.data())) throw Error("gagal membuat folder kerja");
    folder->path = dir;
    // The whole file is written before the reply starts, so a failing query can still be answered
    // with an error.
    const std::string file = utils::StreamQueryToXlsx(
        p.table.pool, "SELECT * FROM " + p.table.qualified + p.where + p.order, p.args, form.tmpl,
        fs::path(dir).filename().string(), "scv_" + std::string(form.tmpl));
    const std::string name = fs::path(file).filename().string();
    res.Stream(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
               [folder, file](http::StreamSink& sink) {
                 std::ifstream in(file, std::ios::binary);
                 std::string buf(64u << 10, '\0');
                 while (in) {
                   in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                   // The last read usually falls short and sets the stream's end state, yet its
                   // bytes count: a file of 102400 bytes goes out as 65536 and then 36864. Sending
                   // stops as soon as the sink refuses a piece.
                   const auto n = in.gcount();
                   if (n > 0 && !sink.Write(std::string_view(buf.data(), static_cast<size_t>(n))))
                     break;
                 }
               });
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  } catch (const std::exception& e) {
    // One handler serves both kinds of failure; the cast tells a refused request (400) from
    // everything else (500).
    const auto* refused = dynamic_cast<const Refused*>(&e);
    Fail(res, refused ? 400 : 500, std::string("Gagal export Excel: ") + e.what());
  }
}

}  // namespace rovalt::scv
