/*
 * Works out which loans a SLIK run must leave out, in two independent ways. One gathers account
 * numbers in memory: report prefixes come from the register tables and from existing table names,
 * are deduplicated and checked, and each prefix's F01 and F06 tables then feed one shared set that
 * is later probed per loan. The other builds SQL text with its parameters for the caller's own
 * query, after probing which snapshot table and balance columns exist. Database errors are caught
 * along the way and shrink the result, while a stop is checked between the queries and passes
 * through to the caller.
 */
#include "modules/slik/pipeline/lunas_exclusion.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/slik_sanitize.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::slik::pipeline {
namespace {

// The size test must come first: with a tail longer than `s` the unsigned subtraction would wrap
// around and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool TableExistsNow(const db::PoolPtr& pool, const std::string& schema,
                    const std::string& table) {
  // Not the cached probe: a paid-off report deleted with its tables must stop counting at once.
  auto rs = pool->Query(
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
      {schema, table});
  // The count arrives as text, so it is compared with "0"; a missing row or a NULL reads as no
  // table.
  return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
}

void ReadRegisterPrefixes(const db::PoolPtr& pool, const std::string& qualified,
                          std::vector<std::string>& out) {
  // The legacy column `prefix_tabel` is read only where the register still has it.
  const char* kWhere =
      " WHERE kode_laporan = 'SLIK_LUNAS' OR "
      "prefix_table LIKE '%_LUNAS%'";
  // The order matters: the form with both columns goes first, and where the server refuses it for
  // the missing column the loop falls through to the plain one. The return after a successful read
  // keeps the same rows from being added twice.
  for (const std::string& expr : {std::string("COALESCE(prefix_table, prefix_tabel)"),
                                  std::string("prefix_table")}) {
    try {
      std::string sql = "SELECT " + expr + " FROM " + qualified + kWhere;
      // Can be appended without brackets because the whole WHERE is a chain of ORs.
      if (expr != "prefix_table") sql += " OR prefix_tabel LIKE '%_LUNAS%'";
      auto rs = pool->Query(sql);
      for (const auto& row : rs.rows)
        if (row[0]) out.push_back(Trim(*row[0]));
      return;
    } catch (const std::exception&) {
      // Without `prefix_tabel` (or without the register) try the plain form, then give up.
    }
  }
}

// Adds to `set` and never clears it, so one set collects every report. A read that breaks off
// midway is logged and keeps the numbers inserted so far.
void AddAccounts(const db::PoolPtr& pool, const std::string& reporting_db,
                 const std::string& table, ExclusionSet& set) {
  try {
    if (!TableExistsNow(pool, reporting_db, table)) return;
    // Not every segment carries the core's own account number (F06 has none): asking for it
    // there would fail the whole read and leave that segment's accounts out.
    const bool with_cbs = utils::CheckColumnExists(pool, reporting_db, table, "no_rekening_cbs");
    db::Conn conn = pool->Acquire();
    conn.Stream(std::string("SELECT no_rekening") + (with_cbs ? ", no_rekening_cbs" : "") +
                    " FROM " + db::QuoteIdent(reporting_db, table),
                {}, [](const std::vector<db::Column>&) {},
                [&](const db::Row& row) {
                  // A row has one or two values depending on `with_cbs`; both are treated alike,
                  // so a match on either number counts later.
                  for (const auto& v : row) {
                    if (!v) continue;
                    const std::string raw = Trim(*v);
                    if (raw.empty()) continue;
                    set.insert(raw);
                    const std::string clean = cleanCode(raw);
                    // An empty cleaned form must stay out: IsAccountExcluded looks up cleaned
                    // forms without testing them, and a stored "" would match each account that
                    // cleans to nothing.
                    if (!clean.empty()) set.insert(clean);
                  }
                  return true;
                });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Exclusion] Gagal membaca {}: {}", table, e.what());
  }
}

// Any of the balance columns that `table` has, each NULL as 0.
std::vector<std::string> BalanceConditions(const db::PoolPtr& pool, const std::string& schema,
                                           const std::string& table) {
  std::vector<std::string> out;
  // Only columns the table has may be named, since one unknown column would fail the caller's
  // whole query. The alias `s` must match the one in NotExistsClause.
  for (const char* col : {"pokok_saldo_akhir", "baki_debet", "saldo_bank"})
    if (utils::CheckColumnExists(pool, schema, table, col))
      out.push_back("COALESCE(s." + std::string(col) + ", 0) > 0");
  return out;
}

// `conds` must not be empty, or the clause would end in "AND ()". `extra` lands before the account
// match and has to bring its own trailing AND. Accounts also match without leading zeros, so
// "00123" in the snapshot meets "123" in the loan table.
std::string NotExistsClause(const std::string& qualified, const std::string& extra,
                            const std::vector<std::string>& conds) {
  std::string any;
  // One positive column is enough to leave the loan out. The brackets put around the joined text
  // are needed because AND binds tighter than OR.
  for (const auto& c : conds) any += (any.empty() ? "" : " OR ") + c;
  return "AND NOT EXISTS (SELECT 1 FROM " + qualified + " s WHERE " + extra +
         "(TRIM(s.no_rekening) = TRIM(k.no_rekening) OR "
         "TRIM(LEADING '0' FROM TRIM(s.no_rekening)) = TRIM(LEADING '0' FROM TRIM(k.no_rekening)))"
         " AND (" + any + "))";
}

}  // namespace

// The empty test is needed because all_of is true for an empty range. The lambda takes unsigned
// char since isalnum is undefined for negative values, which bytes of non-ASCII text can be.
bool IsSafeName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_';
  });
}

ExclusionSet GetAllSlikLunasAccounts(const Context& ctx, const db::PoolPtr& pool,
                                     const std::string& core_db,
                                     const std::string& reporting_db) {
  ExclusionSet set;
  if (!pool) return set;
  std::vector<std::string> found;
  ReadRegisterPrefixes(pool, "status_pelaporan", found);
  // The stop checks stand outside the try blocks, whose handlers would otherwise take the stop for
  // a failed read and carry on.
  ctx.Check();
  try {
    ReadRegisterPrefixes(pool, db::QuoteIdent(reporting_db, "status_pelaporan"), found);
    // When both names are the same database, its register has just been read.
    if (!core_db.empty() && core_db != reporting_db)
      ReadRegisterPrefixes(pool, db::QuoteIdent(core_db, "status_pelaporan"), found);
  } catch (const std::exception&) {
    // A database name QuoteIdent refuses holds no register we could read.
  }
  ctx.Check();
  try {
    auto rs = pool->Query(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
        "(table_name LIKE '%_lunas%_slik_f01' OR table_name LIKE '%_lunas%_slik_f06')",
        {reporting_db});
    for (const auto& row : rs.rows) {
      if (!row[0]) continue;
      std::string name = Trim(*row[0]);
      for (const char* tail : {"_slik_f01", "_slik_f06"})
        if (EndsWith(name, tail)) name.resize(name.size() - 9);
      found.push_back(name);
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Exclusion] Gagal membaca daftar tabel pelaporan lunas: {}", e.what());
  }
  // The same prefix usually turns up several times, from the register and from both its F01 and
  // F06 table; the set has each one's tables read once.
  std::set<std::string> prefixes;
  for (const auto& p : found) {
    if (p.empty()) continue;
    // A prefix read from the database becomes part of a table name below, hence the check before
    // it is used.
    if (!IsSafeName(p)) {
      ROVALT_LOG("⚠️ [SLIK Exclusion] Prefix dilewati (karakter tidak valid): {}", p);
      continue;
    }
    prefixes.insert(p);
  }
  for (const auto& p : prefixes) {
    ctx.Check();
    AddAccounts(pool, reporting_db, p + "_slik_f01", set);
    AddAccounts(pool, reporting_db, p + "_slik_f06", set);
  }
  if (!set.empty())
    ROVALT_LOG(
        "ℹ️ [SLIK Exclusion] Berhasil memuat {} rekening dari {} pelaporan SLIK Harian/Lunas untuk "
        "dieksklusi mutlak dari SLIK Bulanan",
        set.size(), prefixes.size());
  return set;
}

bool IsAccountExcluded(const ExclusionSet& set, const std::string& no_rekening,
                       const std::string& no_rekening_slik) {
  if (set.empty()) return false;
  for (const std::string* n : {&no_rekening, &no_rekening_slik}) {
    const std::string t = Trim(*n);
    if (t.empty()) continue;
    // The set holds trimmed and cleaned forms, so probing both also finds a number that was
    // written differently in the report, provided the cleaned forms agree.
    if (set.count(t) || set.count(cleanCode(t))) return true;
  }
  return false;
}

SqlClause BuildSnapshotBakiDebetExclusionClause(const Context& ctx, const db::PoolPtr& pool,
                                                const std::string& core_db,
                                                const std::string& last_date,
                                                const std::vector<std::string>& variants) {
  SqlClause out;
  if (!pool || core_db.empty()) return out;
  std::string compact;
  for (char c : last_date)
    if (c != '-') compact += c;
  // Outside the try for the same reason as above: a stop must not end up as an empty clause.
  ctx.Check();
  try {
    if (utils::IsQXBGen2(pool, core_db, variants)) {
      if (!TableExistsNow(pool, core_db, "kredit_history")) return out;
      auto rs = pool->Query("SELECT 1 FROM " + db::QuoteIdent(core_db, "kredit_history") +
                                " WHERE tanggal = ? LIMIT 1",
                            {last_date});
      // Without a row for that day the NOT EXISTS would hold for every loan and leave nothing out,
      // so no clause is built.
      if (rs.rows.empty()) return out;
      const auto conds = BalanceConditions(pool, core_db, "kredit_history");
      if (conds.empty()) return out;
      out.sql = NotExistsClause(db::QuoteIdent(core_db, "kredit_history"), "s.tanggal = ? AND ",
                                conds);
      // Belongs to the single "?" in the `extra` text above; text and parameter must be added
      // together.
      out.params.push_back(last_date);
      ROVALT_LOG("ℹ️ [LunasExclusion] QXB Gen 2 snapshot kredit_history aktif untuk tanggal {}",
                 last_date);
      return out;
    }
    std::string short_name;
    // "2024-01-31" is compacted to "20240131", giving the short name "kredit_240131" and the long
    // one "kredit_20240131". A six-digit date gives the same name twice; any other shorter length
    // yields no clause.
    if (compact.size() >= 8) short_name = "kredit_" + compact.substr(2, 6);
    else if (compact.size() == 6) short_name = "kredit_" + compact;
    else return out;
    const std::string long_name = "kredit_" + compact;
    const std::string re = core_db + "_re", backup = core_db + "_backup";
    // The five names are bound twice, first for the IN lists and then for FIELD, whose position
    // numbers do the ranking. The schema outranks the name: a long-named table in `_re` wins over
    // a short-named one in the core database.
    auto rs = pool->Query(
        "SELECT table_schema, table_name FROM information_schema.tables WHERE table_schema IN "
        "(?, ?, ?) AND table_name IN (?, ?) ORDER BY FIELD(table_schema, ?, ?, ?), "
        "FIELD(table_name, ?, ?) LIMIT 1",
        {re, core_db, backup, short_name, long_name, re, core_db, backup, short_name, long_name});
    if (rs.rows.empty() || !rs.rows[0][0] || !rs.rows[0][1]) {
      ROVALT_LOG(
          "⚠️ [LunasExclusion] QXB Gen 1 snapshot tabel {} / {} belum ditemukan di DB (kemungkinan "
          "belum proses Tutup Hari/EOD)",
          short_name, long_name);
      return out;
    }
    const std::string schema = *rs.rows[0][0], table = *rs.rows[0][1];
    ROVALT_LOG("ℹ️ [LunasExclusion] QXB Gen 1 snapshot tabel ditemukan: {}.{}", schema, table);
    auto conds = BalanceConditions(pool, schema, table);
    // Without any balance column the condition stays, and the caller's query reports the table.
    if (conds.empty()) conds.push_back("COALESCE(s.pokok_saldo_akhir, 0) > 0");
    // The table covers a single date by its name, so no date condition and no parameter are
    // needed.
    out.sql = NotExistsClause(db::QuoteIdent(schema, table), "", conds);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LunasExclusion] Gagal menyusun klausa snapshot: {}", e.what());
    // Drops whatever was built so far, so that the caller never gets a "?" without its value; the
    // selection then runs without this condition.
    out = SqlClause{};
  }
  return out;
}

}  // namespace rovalt::slik::pipeline
