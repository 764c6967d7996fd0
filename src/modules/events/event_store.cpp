/*
 * Turns a ReportSchema into SQL and moves whole reports between JSON and the tables it names.
 * EnsureTables has to run first on a new database. Save checks neither ids nor JSON kinds, so both
 * must be settled before it is called. Save and Delete each work in one transaction whose callback
 * may run again, so a callback starts from fresh state each time. The store holds only a reference
 * to its schema, which must outlive it.
 */
#include "modules/events/event_store.h"
#include "pkg/utils/cat.h"

#include <cstdlib>

namespace rovalt::events {

namespace {

// Adds the quotes without escaping the name, so pass schema names here and never request text.
std::string Q(std::string_view name) { return utils::Cat({"`", name, "`"}); }

// Puts `id` first, which ReadRows relies on: cell 0 is the id and column i sits in cell i + 1.
std::string ColumnList(const std::vector<Column>& cols) {
  std::string out = "`id`";
  for (const auto& c : cols) out += ", " + Q(c.name);
  return out;
}

// A stored value as the JSON member of its column; nullopt when a number column holds NULL.
std::optional<json::OrderedJson> FromDb(const std::optional<std::string>& v, ColKind kind) {
  // A NULL text reads as "", so only number columns can yield nullopt.
  if (kind == ColKind::Text) return json::OrderedJson(v.value_or(""));
  if (!v) return std::nullopt;
  if (kind == ColKind::Double) return json::OrderedJson(std::strtod(v->c_str(), nullptr));
  return json::OrderedJson(static_cast<int64_t>(std::strtoll(v->c_str(), nullptr, 10)));
}

std::string CreateTable(std::string_view table, const std::vector<Column>& cols) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + Q(table) + " (`id` VARCHAR(64) PRIMARY KEY";
  for (const auto& c : cols) sql += ", " + Q(c.name) + " " + std::string(c.sql);
  return sql + ") DEFAULT CHARSET=utf8mb4";
}

// A lock conflict goes on as it came, so that the transaction runs again; any other refusal
// becomes the step's own sentence with the database's cause in words.
[[noreturn]] void Refuse(const db::DbError& e, std::string_view step) {
  if (e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout) throw e;
  throw Error(step.empty() ? Cause(e) : std::string(step) + ": " + Cause(e));
}

// Adds the owner's id to the columns read back, so each form row in the JSON carries its
// `laporan_id`; WriteRows takes that id as a parameter instead.
std::vector<Column> WithLaporan(const RowTable& t) {
  std::vector<Column> cols = {{"laporan_id", ColKind::Text, "VARCHAR(64) NOT NULL"}};
  cols.insert(cols.end(), t.columns.begin(), t.columns.end());
  return cols;
}

}  // namespace

// Int and BigInt share the default branch. A member of the wrong kind is not refused here: a text
// in a number column binds 0, which is why CheckRowKinds belongs before a save.
db::Value BindOf(const Row& row, const Column& c) {
  switch (c.kind) {
    case ColKind::Text: return Text(row, c.name);
    case ColKind::Double: return Number(row, c.name);
    default: return Integer(row, c.name);
  }
}

// Can be run at every start, as each statement leaves alone what already exists. CREATE TABLE IF
// NOT EXISTS does not alter an existing table, hence the separate ALTER for the form tables.
void ReportStore::EnsureTables(db::Pool& pool) const {
  pool.Exec(CreateTable(s_.report_table, s_.header));
  std::vector<const RowTable*> forms;
  if (s_.single) forms.push_back(&*s_.single);
  for (const auto& f : s_.forms) forms.push_back(&f);
  for (const RowTable* f : forms) {
    pool.Exec(CreateFormTable(*f));
    // Tables made before rows kept their order lack the column.
    pool.Exec("ALTER TABLE " + Q(f->table) + " ADD COLUMN IF NOT EXISTS `order_num` INT NOT NULL DEFAULT 0");
  }
  pool.Exec(CreateTable(s_.doc_table, s_.docs));
}

json::OrderedJson ReportStore::ReadRows(db::Pool& pool, std::string_view table,
                                        const std::vector<Column>& cols, std::string_view where,
                                        const std::vector<db::Value>& args, std::string_view order,
                                        bool skip_bad) const {
  // `where` and `order` go into the statement as text, so callers pass fixed fragments and hand
  // values over in `args`.
  const auto rs = pool.Query("SELECT " + ColumnList(cols) + " FROM " + Q(table) + " " +
                                 std::string(where) + " ORDER BY " + std::string(order),
                             args);
  json::OrderedJson out = json::OrderedJson::array();
  for (const auto& r : rs.rows) {
    Row row = Row::object();
    row["id"] = r[0].value_or("");
    bool ok = true;
    for (size_t i = 0; i < cols.size(); ++i) {
      auto v = FromDb(r[i + 1], cols[i].kind);
      // A NULL number either drops the whole row (`skip_bad`, used for forms and documents) or
      // reads as 0 (headers), so that a report does not vanish from the list over one empty cell.
      if (!v) {
        if (skip_bad) {
          ok = false;
          break;
        }
        v = json::OrderedJson(0);
      }
      row[std::string(cols[i].name)] = std::move(*v);
    }
    if (ok) out.push_back(std::move(row));
  }
  return out;
}

json::OrderedJson ReportStore::List(db::Pool& pool, const std::string& kind) const {
  std::string where;
  std::vector<db::Value> args;
  if (!kind.empty()) {
    where = "WHERE " + Q(s_.kind_column) + " = ?";
    args.push_back(kind);
  }
  // The closing `id` gives reports of the same period and kind a fixed order.
  return ReadRows(pool, s_.report_table, s_.header, where, args,
                  Q(s_.period_column) + " DESC, " + Q(s_.kind_column) + " ASC, `id`", false);
}

Row ReportStore::Detail(db::Pool& pool, const std::string& id) const {
  auto heads = ReadRows(pool, s_.report_table, s_.header, "WHERE `id` = ?", {id}, "`id`", false);
  // The header alone decides whether a report exists; a database error while reading it reaches
  // the caller, unlike one from a form or document table.
  if (heads.empty()) throw ReportMissing("tidak ada laporan dengan id " + id);
  Row report = std::move(heads[0]);
  auto rows_of = [&](const RowTable& t) {
    try {
      // Rows with equal `order_num`, such as those stored before the column was added and left at
      // its default 0, fall back to `id` order.
      auto rows = ReadRows(pool, t.table, WithLaporan(t), "WHERE `laporan_id` = ?", {id},
                           "`order_num`, `id`", true);
      return rows;
    } catch (const db::DbError&) {
      // A form table that cannot be read leaves that form empty; the rest of the report stands.
      return json::OrderedJson::array();
    }
  };
  if (s_.single) {
    auto rows = rows_of(*s_.single);
    // The single form is an object and not a list, the shape Save expects back; only the first row
    // counts.
    if (!rows.empty()) report[std::string(s_.single->key)] = std::move(rows[0]);
  }
  for (const auto& f : s_.forms) {
    auto rows = rows_of(f);
    if (!rows.empty()) report[std::string(f.key)] = std::move(rows);
  }
  try {
    auto docs = ReadRows(pool, s_.doc_table, s_.docs, "WHERE `laporan_id` = ?", {id},
                         "`kode_form`, `created_at`, `id`", true);
    if (!docs.empty()) report["dokumen_list"] = std::move(docs);
  } catch (const db::DbError&) {
  }
  return report;
}

// Replaces the report's rows by deleting and inserting, so it must run inside the caller's
// transaction: otherwise a failed insert would lose the old rows.
void ReportStore::WriteRows(db::Conn& conn, const RowTable& t, const std::string& laporan_id,
                            const json::OrderedJson& rows) const {
  conn.Exec("DELETE FROM " + Q(t.table) + " WHERE `laporan_id` = ?", {laporan_id});
  std::vector<std::string> cols = {"id", "laporan_id"};
  for (const auto& c : t.columns) cols.emplace_back(c.name);
  cols.emplace_back("order_num");
  std::vector<std::vector<db::Value>> values;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Values follow the order of `cols`: id, laporan_id, the columns, order_num. The report id
    // comes from the parameter, so a `laporan_id` inside the row has no effect.
    std::vector<db::Value> v = {Text(rows[i], "id"), laporan_id};
    for (const auto& c : t.columns) v.push_back(BindOf(rows[i], c));
    // The position in the request is the stored order: three rows get 0, 1 and 2.
    v.push_back(static_cast<int64_t>(i));
    values.push_back(std::move(v));
  }
  BatchInsert(conn, std::string(t.table), cols, values);
}

void ReportStore::Save(db::Pool& pool, const Row& report, std::string_view header_error,
                       const std::vector<std::string>& form_errors) const {
  const std::string id = Text(report, "id");
  std::string cols = "`id`", marks = "?", update;
  std::vector<db::Value> args = {id};
  // Builds three lists in step. With columns `periode` and `created_at`, the insert names `id`,
  // `periode`, `created_at` with "?, ?, ?", while the update part holds only `periode` =
  // VALUES(`periode`), which reuses the inserted value without binding it twice.
  for (const auto& c : s_.header) {
    cols += ", " + Q(c.name);
    marks += ", ?";
    args.push_back(BindOf(report, c));
    // A stored report keeps the moment it was first saved, whatever the request says.
    if (c.name == "created_at") continue;
    if (!update.empty()) update += ", ";
    update += Q(c.name) + " = VALUES(" + Q(c.name) + ")";
  }
  const std::string header_sql = "INSERT INTO " + Q(s_.report_table) + " (" + cols + ") VALUES (" +
                                 marks + ") ON DUPLICATE KEY UPDATE " + update;
  pool.WithTx([&](db::Conn& conn) {
    try {
      conn.Exec(header_sql, args);
    } catch (const db::DbError& e) {
      Refuse(e, header_error);
    }
    // Declared inside the callback so that a repeated transaction counts from the first prefix
    // again.
    size_t step = 0;
    auto form = [&](const RowTable& t, const json::OrderedJson& rows) {
      // Prefixes are matched by position, and at() throws when there are too few: a schema with a
      // single form and three lists needs four, 0 for the single form and 1 to 3 for the lists.
      const std::string& prefix = form_errors.at(step++);
      try {
        WriteRows(conn, t, id, rows);
      } catch (const db::DbError& e) {
        Refuse(e, prefix);
      }
    };
    if (s_.single) {
      // Without an object here the stored row stays untouched, yet the counter still advances so
      // that the first list keeps prefix 1. An object is wrapped in a one-element array to fit
      // WriteRows.
      auto it = report.find(s_.single->key);
      if (it != report.end() && it->is_object())
        form(*s_.single, json::OrderedJson::array({*it}));
      else
        ++step;
    }
    for (const auto& f : s_.forms) {
      auto it = report.find(f.key);
      // A missing list, or a member that is no array, counts as empty and so clears the form's
      // stored rows.
      form(f, it != report.end() && it->is_array() ? *it : json::OrderedJson::array());
    }
  });
}

// An id that is not stored raises no ReportMissing; the header and form deletes simply match
// nothing.
std::vector<std::string> ReportStore::Delete(db::Pool& pool, const std::string& id) const {
  std::vector<std::string> files;
  pool.WithTx([&](db::Conn& conn) {
    // Assigned and not appended, so a repeated transaction does not return paths twice.
    files = DeleteDocumentRows(conn, std::string(s_.doc_table), "`laporan_id`", id);
    if (s_.single) conn.Exec("DELETE FROM " + Q(s_.single->table) + " WHERE `laporan_id` = ?", {id});
    for (const auto& f : s_.forms) conn.Exec("DELETE FROM " + Q(f.table) + " WHERE `laporan_id` = ?", {id});
    conn.Exec("DELETE FROM " + Q(s_.report_table) + " WHERE `id` = ?", {id});
  });
  return files;
}

// A plain insert: an `id` already in the table fails on the primary key instead of updating the
// row.
void ReportStore::InsertDoc(db::Pool& pool, const Row& doc) const {
  std::string cols = "`id`", marks = "?";
  std::vector<db::Value> args = {Text(doc, "id")};
  for (const auto& c : s_.docs) {
    cols += ", " + Q(c.name);
    marks += ", ?";
    args.push_back(BindOf(doc, c));
  }
  pool.Exec("INSERT INTO " + Q(s_.doc_table) + " (" + cols + ") VALUES (" + marks + ")", args);
}

}  // namespace rovalt::events
