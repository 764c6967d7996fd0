/*
 * Turns settings into flags and quoted table names, and gives the side phases their database
 * access and row reporting. Reads pass through StreamRawRows, on which StreamRows builds its row
 * maps, and BuildReportedRow hands a finished row to the FunctionSlik builders. Database failures
 * are rethrown with the caller's context, except in TableExists, which answers false. The stop is
 * checked again after a failed statement, so a stopped run ends with its stop error and not with
 * the database error the stop caused.
 */
#include "modules/slik/pipeline/side_common.h"

#include <algorithm>
#include <cctype>

#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/slik_worker_pool.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {
constexpr std::size_t kBatchRows = 500;

// Whitespace inside the text goes too, so " y a " compares as "YA".
std::string Squeezed(const std::string& v) {
  std::string t;
  for (char c : v)
    if (!std::isspace(static_cast<unsigned char>(c)))
      t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}
}  // namespace

// An empty or unknown value is neither YA nor TIDAK, so the test a caller picks also sets its
// default: M01 is written unless the setting says TIDAK, while the F06 switch needs an explicit
// YA.
bool SideIsYa(const std::string& v) { return Squeezed(v) == "YA"; }
bool SideIsTidak(const std::string& v) { return Squeezed(v) == "TIDAK"; }

std::string SideArgs::Setting(const std::string& key) const {
  return step.sys_param ? step.sys_param->Get(key) : std::string();
}

void SideArgs::Log(const std::string& text) const {
  // The step's log also writes the process log.
  if (log) log(text);
  else ROVALT_LOG("{}", text);
}

std::string SideArgs::Rep(const std::string& suffix) const {
  return db::QuoteIdent(step.db_pelaporan, step.prefix_table + "_" + suffix);
}

std::string SideArgs::Core(const std::string& table) const {
  return db::QuoteIdent(db_utama, table);
}

std::string SideArgs::EndText() const { return utils::YYYYMMDDStrip(period_end); }

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw Error("Gagal menyusun kolom SLIK: kolom " + from + " tidak ada");
  text.replace(at, from.size(), to);
  return text;
}

// The searched text includes the trailing ", ", so the replacement must bring its own separator
// and alias to keep the column list valid.
std::string SideHeadColumns(const Context& ctx, const SideArgs& a, const std::string& kondisi) {
  return ReplaceOnce(MainColumns(spkAkhirSelectExpr(ctx, a.step.pool, a.db_utama, "k")),
                     "k.slik_kode_kondisi, ", kondisi + " AS slik_kode_kondisi, ");
}

void StreamRawRows(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                   const std::string& sql, const std::vector<db::Value>& params,
                   const std::function<void(const std::vector<db::Column>&)>& on_columns,
                   const std::function<void(const db::Row&)>& on_row) {
  ctx.Check();
  if (!pool) throw Error(what + ": database belum terhubung");
  std::string failure;
  try {
    // Bound to the stop, so a stop also cuts a statement still waiting on the server.
    db::CancellableConn conn(pool, ctx.stop_token(), ctx.DeadlineWithin(std::chrono::minutes(1)));
    // Returning false ends the stream. The stop is tested on both sides of on_row, so no row is
    // handed over after a stop and no further one is fetched once on_row has noticed it.
    conn->Stream(sql, params, on_columns, [&](const db::Row& r) {
      if (ctx.Stopped()) return false;
      on_row(r);
      return !ctx.Stopped();
    });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Runs after the connection's scope has closed and before the failure is reported: a statement
  // cut by the stop also lands in `failure`, and must surface as the stop.
  ctx.Check();
  if (!failure.empty()) throw Error(what + ": " + failure);
}

void StreamRows(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                const std::string& sql, const std::vector<db::Value>& params,
                const std::function<void(SlikRow&)>& fn,
                const std::function<void()>& unreadable) {
  std::vector<db::Column> cols;
  StreamRawRows(
      ctx, pool, what, sql, params, [&](const std::vector<db::Column>& got) { cols = got; },
      [&](const db::Row& r) {
        SlikRow row;
        // The try covers the conversion alone. An exception from `fn` must not count as an
        // unreadable row; it goes on to StreamRawRows and ends the read.
        try {
          row = utils::MakeRowMap(cols, r);
        } catch (const std::exception&) {
          if (unreadable) unreadable();
          return;  // an unreadable row is passed over
        }
        fn(row);
      });
}

// Each row must hold exactly as many values as `columns`, in the same order, because they are
// flattened into one parameter list. IGNORE also turns some data errors into warnings, not just
// duplicate keys. No rows means no statement.
void InsertIgnoreBatches(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                         const std::string& table, const std::vector<std::string>& columns,
                         const std::vector<std::vector<db::Value>>& rows) {
  std::string head = "INSERT IGNORE INTO " + table + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) head += (i ? ", " : "") + db::QuoteIdent(columns[i]);
  head += ") VALUES ";
  const std::string one = "(" + db::Placeholders(columns.size()) + ")";
  // With 1,200 rows this sends statements of 500, 500 and 200 rows.
  for (std::size_t from = 0; from < rows.size(); from += kBatchRows) {
    const std::size_t to = std::min(rows.size(), from + kBatchRows);
    std::string sql = head;
    std::vector<db::Value> params;
    params.reserve((to - from) * columns.size());
    for (std::size_t i = from; i < to; ++i) {
      sql += (i > from ? ", " : "") + one;
      params.insert(params.end(), rows[i].begin(), rows[i].end());
    }
    ctx.Check();
    try {
      pool->Exec(sql, params);
    } catch (const std::exception& e) {
      ctx.Check();
      throw Error(what + ": " + e.what());
    }
  }
}

// Takes the bare schema and table names, not the back-quoted forms, since they are compared as
// values.
bool TableExists(const Context& ctx, const db::PoolPtr& pool, const std::string& schema,
                 const std::string& table) {
  ctx.Check();
  try {
    auto rs = pool->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {schema, table});
    return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
  } catch (const std::exception&) {
    // A stop must not be read as a missing table, which could make a caller build it.
    ctx.Check();
    return false;
  }
}

std::optional<utils::DateTime> SideDate(const std::string& text) {
  const std::string t = Trim(text);
  // MySQL's zero date "0000-00-00" counts as no date.
  if (t.empty() || t.rfind("0000", 0) == 0) return std::nullopt;
  try {
    utils::DateTime d = utils::ParseFlexibleDate(t);
    if (d.year <= 0) return std::nullopt;
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// `row` is passed on as a mutable reference, so a builder sees what an earlier one left in it. The
// status reaches the facility and collateral builders only, and a facility other than "F06" is
// written as F01.
void BuildReportedRow(const Context& ctx, const SideArgs& a, SlikRow& row,
                      const std::string& status, const std::string& facility,
                      const std::string& collateral, PaidOffFlags lunas, double balance) {
  FunctionSlik& fs = *a.fs;
  const std::string& head = a.head;
  const utils::DateTime& end = a.period_end;
  if (IsBadanUsaha(ctx, fs, row)) {
    fs.InsertDataK01(ctx, row, head, end, balance);
    fs.InsertDataD02(ctx, row, head, end, balance, lunas.debtor);
    if (!SideIsTidak(a.insert_m01)) fs.InsertDataM01(ctx, row, head, end, balance);
  } else {
    fs.InsertDataD01(ctx, row, head, lunas.debtor, balance, end);
  }
  if (facility == "F06")
    fs.InsertDataF06(ctx, row, status, head, lunas.facility, balance, a.f06_ke_f01, end);
  else
    fs.InsertDataF01(ctx, row, status, head, lunas.facility, balance, a.f06_ke_f01, end);
  fs.InsertDataP01(ctx, row, head, end, balance);
  fs.InsertDataA01(ctx, row, status, collateral, lunas.collateral, balance, head, end);
}

}  // namespace rovalt::slik::pipeline
