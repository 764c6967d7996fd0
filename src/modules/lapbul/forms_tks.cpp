/*
 * Recomputes two report tables along the same path: resolve the period, collect every input over
 * connections scoped to one block each, then reset and fill the table in one transaction. The
 * ratio form merges two optional sources, a history table and a JSON work paper, and carries on
 * without either if its table does not exist. The cash flow form evaluates each row's account list
 * against two ledger dates. Both run inside one guard that reports a failure under the form's key
 * and rethrows it; the period is resolved before the guard, so a failure there does not pass
 * through it.
 */
#include "modules/lapbul/forms_tks.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "modules/common/sysparam_service.h"
#include "modules/lapbul/ledger_date.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

// MySQL server error numbers. Only these turn a failed read of a ratio source into a skipped
// source; any other failure ends the run.
constexpr unsigned kErrNoSuchTable = 1146;
constexpr unsigned kErrNoSuchColumn = 1054;

// An exception that is not a database error gives 0, which equals neither code above, so it is
// passed on as a real failure.
unsigned DbCode(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d ? d->code() : 0;
}

// Work-paper field → Form 00_8 position.
struct Ratio {
  const char* group;
  const char* field;
  const char* pos;
};
constexpr Ratio kRatios[] = {
    {"kpmm", "rasioKpmm", "0101"},       {"ppka", "rasioPpka", "0202"},
    {"npl", "rasioNplNet", "0203"},      {"npl", "rasioNplGross", "0204"},
    {"rentabilitas", "roa", "0401"},     {"rentabilitas", "bopo", "0402"},
    {"rentabilitas", "nim", "0403"},     {"ldr", "ldr", "0501"},
    {"cashRatio", "cashRatio", "0502"},
};

// Reports "error" under the form's key (unless the job is being stopped) and passes it on.
template <typename F>
void Guarded(const Job& job, const std::string& key, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    // An error already stored under the key is kept, so a message reported deeper down is not
    // overwritten by this more general one.
    if (!job.ctx.Stopped() && job.store->Get(key).status != "error")
      job.Report(key, "error", 100, e.what());
    // Rethrown with its original type; swallowing it here would make a failed form look finished
    // to the caller, since a normal return means done.
    throw;
  }
}

}  // namespace

std::map<std::string, std::string> WorkpaperRatios(std::string_view json_text) {
  // With exceptions switched off the parser marks bad text as discarded, so broken JSON and valid
  // JSON of another kind, such as an array, end in the same error.
  const json::Json doc = json::Json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw Error("kertas kerja rasio bukan JSON yang valid");
  std::map<std::string, std::string> out;
  for (const Ratio& r : kRatios) {
    auto g = doc.find(r.group);
    if (g == doc.end() || !g->is_object()) continue;
    auto f = g->find(r.field);
    if (f == g->end() || !f->is_number()) continue;
    // The number is kept as its JSON text, without formatting of its own:
    // {"npl":{"rasioNplNet":1.25}} gives "0203" → "1.25". A ratio sent as a string, "1.25" in
    // quotes, has already been skipped by is_number.
    out[r.pos] = f->dump();
  }
  return out;
}

void HitungForm0008(const Job& job) {
  const std::string key = "0008";
  const EndOfMonth eom = PeriodEnd(job, key);
  Guarded(job, key, [&] {
    const Target& t = *job.target;
    const std::string table = db::QuoteIdent(t.reporting_name, job.prefix + "_lbi_2018_00_8");
    job.Report(key, "processing", 10, "Reset nilai rasio Form 0008...");
    // Used only in the closing status text; without a parameter service it stays empty and the
    // calculation is the same.
    std::string versi;
    if (job.sysparam)
      versi = std::string(utils::TrimSpace(job.sysparam->GetVal(job.ctx, "LBI_SETTING_VERSI_NILAI_RATIO_TKS")));
    job.Report(key, "processing", 40, "Menghitung rasio keuangan TKS...");

    // position → value, history first, the work paper over it.
    std::vector<std::pair<std::string, std::string>> history;
    try {
      BoundConn c = job.Acquire();
      for (const auto& row : c->Query("SELECT kode_ratio, nilai_ratio FROM " +
                                          db::QuoteIdent(t.main_name, "ratio_history") +
                                          " WHERE tanggal = ? ORDER BY kode_ratio",
                                      {eom.iso})
                                 .rows) {
        const std::string code = row[0] ? std::string(utils::TrimSpace(*row[0])) : std::string();
        if (code.empty()) continue;
        // A NULL ratio is written as "0", while a blank one stays an empty text.
        history.emplace_back(code, row[1] ? std::string(utils::TrimSpace(*row[1])) : "0");
      }
    } catch (const std::exception& e) {
      // A stop of the job can surface as a failed query, so the context is checked before the
      // exception is judged as a read error.
      job.ctx.Check();
      if (DbCode(e) != kErrNoSuchTable) throw Wrap("Gagal membaca riwayat rasio", e);
      ROVALT_LOG("⚠️ [LAPBUL Form 0008] Tabel ratio_history tidak ada, riwayat rasio dilewati");
      job.Report(key, "processing", 40, "⚠️ Tabel ratio_history tidak ditemukan, riwayat rasio dilewati");
    }

    std::map<std::string, std::string> paper;
    try {
      BoundConn c = job.Acquire();
      const std::string ym = eom.ymd.substr(0, 6);
      // A work paper may be filed under the month or the full date, for example 202403 or
      // 20240331. The comparison in ORDER BY yields 1 for the month's row, so with DESC that row
      // wins when both exist.
      auto rs = c->Query("SELECT rasio_workpaper FROM " + db::QuoteIdent(t.main_name, "tks_laporan") +
                             " WHERE periode IN (?, ?) ORDER BY periode = ? DESC LIMIT 1",
                         {ym, eom.ymd, ym});
      if (!rs.rows.empty() && rs.rows[0][0] && !utils::TrimSpace(*rs.rows[0][0]).empty()) {
        // Unreadable JSON is not fatal: the inner catch logs it, the map stays empty and the form
        // is filled from the history alone.
        try {
          paper = WorkpaperRatios(*rs.rows[0][0]);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LAPBUL Form 0008] Kertas kerja rasio periode {} dilewati: {}", ym, e.what());
        }
      }
    } catch (const std::exception& e) {
      job.ctx.Check();
      const unsigned code = DbCode(e);
      // Here a missing column is tolerated as well as a missing table, unlike in the history read.
      if (code != kErrNoSuchTable && code != kErrNoSuchColumn) throw Wrap("Gagal membaca kertas kerja rasio", e);
      ROVALT_LOG("⚠️ [LAPBUL Form 0008] Kertas kerja rasio tidak terbaca, dilewati: {}", e.what());
      job.Report(key, "processing", 40, "⚠️ Tabel tks_laporan tidak ditemukan, kertas kerja rasio dilewati");
    }

    try {
      BoundConn c = job.Acquire();
      db::Tx tx(*c);
      // Every row reset and the found values set in one statement; the work paper's values
      // after the history's: they win.
      std::vector<KeyedValues> values;
      // The order decides duplicates: a history value "80" for 0501 followed by the paper's "78.5"
      // ends as 78.5.
      for (const auto& [code, value] : history) values.push_back({code, {value}});
      for (const auto& [pos, value] : paper) values.push_back({pos, {value}});
      ResetAndUpdateByKey(*c, table, "sandi_pos", {"nilai_rasio"}, {}, {}, values);
      tx.Commit();
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Wrap("Gagal menyimpan Form 0008", e);
    }
    ROVALT_LOG("✅ [LAPBUL Form 0008] {} rasio riwayat dan {} rasio kertas kerja ditulis", history.size(),
               paper.size());
    job.Report(key, "done", 100, "✅ Form 0008 (TKS " + versi + ") selesai dihitung.");
  });
}

void HitungForm0018(const Job& job) {
  const std::string key = "0018";
  const EndOfMonth eom = PeriodEnd(job, key);
  Guarded(job, key, [&] {
    const Target& t = *job.target;
    const std::string table_name = job.prefix + "_lbi_2018_00_18";
    const std::string table = db::QuoteIdent(t.reporting_name, table_name);
    job.Report(key, "processing", 10, "Reset saldo Form 0018...");

    // The registry's pair (text export) and the calculation's own: each one the table has.
    std::set<std::string> columns;
    {
      // The lookup binds the plain schema and table names as values, so it uses the unquoted
      // table_name and not the quoted identifier.
      BoundConn c = job.Acquire();
      for (const auto& row : c->Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                      "TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                      {t.reporting_name, table_name})
                                 .rows)
        if (row[0]) columns.insert(*row[0]);
    }
    // Each pair is (current year, last year) and counts only if the table has both columns. A
    // table with both pairs gets the same two figures in each.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& p : {std::pair<std::string, std::string>{"saldo_tahun_berjalan", "saldo_tahun_lalu"},
                          std::pair<std::string, std::string>{"jumlah_tahun_berjalan", "jumlah_tahun_sebelumnya"}})
      if (columns.count(p.first) && columns.count(p.second)) pairs.push_back(p);
    if (pairs.empty())
      throw Error("tabel " + table_name + " tidak memiliki kolom saldo tahun berjalan dan tahun lalu");

    job.Report(key, "processing", 25, "Memuat saldo GL berjalan dan tahun lalu...");
    char prev[24];
    // The comparison date is the last day of the previous calendar year whatever the report month:
    // a period ending 2024-03-31 is compared with 2023-12-31.
    std::snprintf(prev, sizeof prev, "%04d-12-31", eom.year - 1);
    const LedgerDate now = LedgerDate::Load(job, eom.iso, true);
    const LedgerDate before = LedgerDate::Load(job, prev, false);
    if (before.empty())
      ROVALT_LOG("⚠️ [LAPBUL Form 0018] Saldo buku besar tanggal {} kosong, kolom tahun lalu bernilai 0", prev);

    job.Report(key, "processing", 60, "Menghitung agregasi arus kas...");
    struct RowUpdate {
      int64_t id, now, before;
    };
    std::vector<RowUpdate> updates;
    {
      // All rows are evaluated before the write begins, so a failure here leaves the stored
      // figures untouched.
      BoundConn c = job.Acquire();
      for (const auto& row : c->Query("SELECT id, kode_perk FROM " + table +
                                      " WHERE kode_perk IS NOT NULL AND TRIM(kode_perk) <> '' ORDER BY id")
                                 .rows) {
        if (!row[0] || !row[1]) continue;
        updates.push_back({std::atoll(row[0]->c_str()), now.CashFlowListValue(*row[1]),
                           before.CashFlowListValue(*row[1])});
      }
    }

    job.Report(key, "processing", 85, "Menyimpan hasil ke database...");
    try {
      BoundConn c = job.Acquire();
      db::Tx tx(*c);
      // Every row reset and the listed ones set in one statement.
      std::vector<std::string_view> set;
      // Flattens the pairs to current, last, current, last. The views point into the strings of
      // pairs, which must stay unchanged until the update has run.
      for (const auto& [cur, last] : pairs) set.insert(set.end(), {cur, last});
      std::vector<KeyedValues> rows;
      for (const RowUpdate& u : updates) {
        KeyedValues& r = rows.emplace_back();
        r.key = u.id;
        // One (now, before) per pair keeps the values aligned with the column list: with two
        // pairs, 500 and 420 become 500, 420, 500, 420.
        for (size_t i = 0; i < pairs.size(); ++i) r.values.insert(r.values.end(), {u.now, u.before});
      }
      ResetAndUpdateByKey(*c, table, "id", set, {}, {}, rows);
      tx.Commit();
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Wrap("Gagal menyimpan Form 0018", e);
    }
    job.Report(key, "done", 100, "✅ Form 0018 (Arus Kas) selesai dihitung.");
  });
}

}  // namespace rovalt::lapbul
