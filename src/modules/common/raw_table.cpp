/*
 * Turns JSON rows and conditions for a table into SQL, and database cells and failures back into
 * JSON values and texts for the user. CatalogueColumns supplies the table's real column names,
 * ColumnOf matches keys to them, and BuildRawInsert and RawWhere put the matched names into SQL
 * with bound values. Keys must have passed UnknownKey first, since neither builder tests for a key
 * without a column. RawWriteCause explains failed writes and falls back on DbCause.
 */
#include "modules/common/raw_table.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "http/handler_util.h"
#include "modules/common/audit_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::service {

std::vector<std::string> CatalogueColumns(db::Pool& pool, const std::string& schema,
                                          const std::string& table) {
  auto rs = pool.Query(
      "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
      {schema, table});
  std::vector<std::string> out;
  for (const auto& row : rs.rows) out.push_back(row[0].value_or(""));
  return out;
}

std::string ColumnOf(const std::vector<std::string>& columns, std::string_view key) {
  for (const std::string& c : columns)
    if (utils::EqualFold(c, key)) return c;
  return "";
}

std::string UnknownKey(const std::vector<std::string>& columns, const json::Json& obj) {
  for (const auto& [k, v] : obj.items())
    if (ColumnOf(columns, k).empty()) return k;
  return "";
}

RawInsert BuildRawInsert(const std::vector<std::string>& catalogue, const std::string& qualified,
                         const json::Json& row) {
  RawInsert out;
  std::string names, marks;
  // `args` is still empty for the first key and so decides the comma; it must grow last. {"a": 1,
  // "b": 2} gives two names, "?,?" and two arguments in the same order.
  for (const auto& [k, v] : row.items()) {
    out.columns.push_back(ColumnOf(catalogue, k));
    names += utils::Cat({out.args.empty() ? "" : ",", db::QuoteIdent(out.columns.back())});
    marks += out.args.empty() ? "?" : ",?";
    out.args.push_back(utils::JsonToDbValue(v));
  }
  out.sql = "INSERT INTO " + qualified + " (" + names + ") VALUES (" + marks + ")";
  return out;
}

std::string RawWhere(const std::vector<std::string>& columns, const json::Json& where,
                     const std::function<bool(const json::Json&)>& blank,
                     std::vector<db::Value>& args) {
  std::string cond;
  for (const auto& [k, v] : where.items()) {
    const std::string c = db::QuoteIdent(ColumnOf(columns, k));
    cond += cond.empty() ? " WHERE " : " AND ";
    // A blank value matches NULL as well as empty text and adds no argument, so `args` stays in
    // step with the question marks. Values are appended, which lets a caller put those of earlier
    // placeholders in first.
    if (blank(v)) {
      cond += "(" + c + " IS NULL OR " + c + "='')";
    } else {
      cond += c + "=?";
      args.push_back(utils::JsonToDbValue(v));
    }
  }
  // An empty `where` gives "", which puts no limit on the rows.
  return cond;
}

std::string DbCause(const std::exception& e, std::string_view tag, const std::string& table) {
  if (const auto* d = dynamic_cast<const db::DbError*>(&e)) {
    ROVALT_LOG("⚠️ [{}] raw {}: {} ({})", tag, table, d->what(), d->code());
    switch (d->code()) {
      case db::kErrNoSuchTable: return "tabel tidak ditemukan";
      case 1062: return "data dengan kunci yang sama sudah ada";
      case 1451:
      case 1452: return "data terkait dengan tabel lain";
      default: return "kesalahan database (kode " + std::to_string(d->code()) + ")";
    }
  }
  if (dynamic_cast<const Error*>(&e)) return e.what();
  ROVALT_LOG("⚠️ [{}] raw {}: {}", tag, table, e.what());
  return "kesalahan tak terduga";
}

std::string RawWriteCause(db::Pool& pool, const std::string& qualified, const std::string& name,
                          std::string_view tag, const std::vector<std::string>& columns,
                          const std::vector<std::vector<db::Value>>& rows, const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  if (!d || rows.empty()) return DbCause(e, tag, name);
  ROVALT_LOG("⚠️ [{}] raw {}: {} ({})", tag, name, d->what(), d->code());
  try {
    auto conn = pool.Acquire();
    utils::FitOptions fit;
    fit.dates_by_name = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      // The trial works on a copy of the row. Rows are tried in order and the first misfit is
      // reported, counted from 1: index 1 of three rows gives "baris 2: ". A single row gets no
      // number.
      std::vector<db::Value> values = rows[i];
      try {
        utils::FitRow(conn, qualified, columns, values, fit);
      } catch (const utils::FieldMisfit& m) {
        return (rows.size() > 1 ? "baris " + std::to_string(i + 1) + ": " : "") + m.what();
      }
    }
    return utils::RefusalText(conn, qualified, columns, rows[0], fit, *d);
  } catch (const std::exception&) {
    // If the diagnosis itself fails, the answer is still about the original error `e`.
    return DbCause(e, tag, name);
  }
}

json::OrderedJson RawCell(const db::Column& c, const std::optional<std::string>& cell) {
  if (!cell) return nullptr;
  const std::string& s = *cell;
  switch (c.kind) {
    case db::ColumnKind::kInteger:
      if (auto v = http::ParseInteger(s)) return *v;
      return s;
    case db::ColumnKind::kFloat:
      try {
        return std::stod(s);
      } catch (const std::exception&) {
        return s;
      }
    case db::ColumnKind::kDate:
    case db::ColumnKind::kDateTime: {
      std::tm tm{};
      int micros = 0;
      int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d.%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                          &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &micros);
      // Zero dates such as "0000-00-00" name no calendar day and become null.
      if (n < 3 || tm.tm_year == 0 || tm.tm_mon == 0 || tm.tm_mday == 0) return nullptr;
      if (n == 7) {
        // The fraction as the server writes it: the digits after the point, up to six.
        const size_t dot = s.find('.');
        // sscanf reads ".25" as 25; two digits are counted, four multiplications by ten follow,
        // and 250000 microseconds result. Counting in the text keeps leading zeros right: ".025"
        // gives 25000.
        for (size_t digits = s.size() - dot - 1; digits < 6; ++digits) micros *= 10;
      } else {
        micros = 0;
      }
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      // -1 lets mktime work out whether daylight saving time applied on that date.
      tm.tm_isdst = -1;
      const std::time_t tt = std::mktime(&tm);
      if (tt == static_cast<std::time_t>(-1)) return s;
      return http::Rfc3339Local(std::chrono::system_clock::from_time_t(tt) +
                                std::chrono::microseconds(micros));
    }
    default:
      return s;
  }
}


}  // namespace rovalt::service
