/*
 * Sets the amount and count of each code in the Form 00_15 table for one month, inside one job
 * transaction. The table's own rows name the savings and deposit transaction codes that feed them,
 * so an empty table is first seeded from a template, and the figures are then zeroed. The month's
 * transactions are read grouped by code, gathered per row in memory and added back in batched
 * updates. Codes 5120 and 5220 get queries of their own, and the parent codes are summed last from
 * the stored children. A missing transaction table counts as no transactions.
 */
#include "modules/lapbul/calc/form0015.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {
namespace {

// One form row with its two code lists. The same code may stand in several rows, and each of them
// then takes its full total.
struct Row0015 {
  std::string sandi;
  std::vector<std::string> tab, dep;
};

// Amounts are kept in cents so that the sums stay exact until they are written.
struct Totals {
  int64_t count = 0;
  int64_t cents = 0;   // savings principal, or deposit principal
  int64_t bunga = 0;   // deposit interest
};

// Reads `sql` on `conn`; a core without the source table gives no rows.
void ReadOptional(const Job& job, db::Conn& conn, const std::string& sql,
                  const std::vector<db::Value>& args, const std::function<void(const db::Row&)>& f) {
  try {
    EachRow(conn, sql, args, f);
  } catch (const std::exception& e) {
    job.ctx.Check();
    // With a missing source swallowed, the caller's transaction goes on and its totals simply stay
    // as they were.
    if (!IsMissingSource(e)) throw;
  }
}

}  // namespace

// "100, 200;;100" gives "100" and "200": a repeated code is dropped so that a row does not add its
// total twice, and neighbouring separators yield no empty code.
std::vector<std::string> SplitTransCodes(const std::string& list) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::string cur;
  auto end = [&] {
    if (!cur.empty() && seen.insert(cur).second) out.push_back(cur);
    cur.clear();
  };
  for (char c : list) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
        c == '\v')
      end();
    else
      cur += c;
  }
  // The last code has no separator behind it, so it is closed here.
  end();
  return out;
}

void HitungForm0015Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_00_15");
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  // The first eight characters are the year and month with both dashes: "2024-02-29" gives
  // "2024-02-" and so "2024-02-01".
  const std::string first = eom.iso.substr(0, 8) + "01";
  const std::vector<db::Value> month = {first, eom.iso};
  job.Report("0015", "processing", 10, "Menyiapkan Form 0015...");

  // The seeding, the zeroing and each later update belong to one transaction, so a failure halfway
  // does not leave the form zeroed or half filled.
  InJobTransaction(job, [&](db::Conn& conn) {
    // Rows already present are kept, code lists included; the template is copied only into an
    // empty table.
    if (std::stoll(conn.Query("SELECT COUNT(*) FROM " + table).rows.at(0).at(0).value_or("0")) == 0) {
      int64_t in_reporting = 0;
      try {
        in_reporting = std::stoll(conn.Query("SELECT COUNT(*) FROM " +
                                             db::QuoteIdent(t.reporting_name, "lbi_2018_00_15"))
                                      .rows.at(0).at(0).value_or("0"));
      } catch (const std::exception& e) {
        job.ctx.Check();
        if (!IsMissingSource(e)) throw;
      }
      // The reporting database's template is preferred when it has rows, otherwise the core's is
      // taken. SELECT * matches columns by position, so the template and the form need the same
      // columns in the same order.
      const std::string source = db::QuoteIdent(in_reporting > 0 ? t.reporting_name : m, "lbi_2018_00_15");
      conn.Exec("INSERT INTO " + table + " SELECT * FROM " + source);
    }
    // The batched update adds to the stored figures, so without this a rerun would double them. It
    // also leaves 0 in rows that have no transactions this month.
    conn.Exec("UPDATE " + table + " SET nominal = 0, jml_transaksi = 0 WHERE sandi IS NOT NULL");

    job.Report("0015", "processing", 20, "Memproses transaksi tabungan dan deposito...");
    std::vector<Row0015> rows;
    std::set<std::string> tab_codes, dep_codes;
    EachRow(conn,
            "SELECT sandi, COALESCE(kode_trans_tab, ''), COALESCE(kode_trans_dep, '') FROM " + table +
                " WHERE sandi IS NOT NULL",
            {}, [&](const db::Row& r) {
              Row0015 row{Cell(r, 0), SplitTransCodes(Cell(r, 1)), SplitTransCodes(Cell(r, 2))};
              // The sets join the codes of all rows, so a code that several rows name is bound
              // once in the IN list.
              tab_codes.insert(row.tab.begin(), row.tab.end());
              dep_codes.insert(row.dep.begin(), row.dep.end());
              rows.push_back(std::move(row));
            });
    // One grouped read per table for the month; the rows take their codes' totals in memory.
    std::map<std::string, Totals> tab, dep;
    if (!tab_codes.empty()) {
      // The accounts left out are read first: bound as a list, they spare the month's every
      // transaction a probe of the savings accounts. Only a long list keeps the probe.
      constexpr size_t kMostLeftOut = 1000;
      std::vector<std::string> left_out;
      bool has_accounts = true;
      try {
        EachRow(conn,
                "SELECT b.no_rekening FROM " + db::QuoteIdent(m, "tabung") +
                    " b WHERE b.kode_produk IN ('AKP', 'KPE') AND b.no_rekening IS NOT NULL LIMIT " +
                    std::to_string(kMostLeftOut + 1),
                {}, [&](const db::Row& r) { left_out.push_back(Cell(r, 0)); });
      } catch (const std::exception& e) {
        job.ctx.Check();
        if (!IsMissingSource(e)) throw;
        // Without the savings accounts the month reads as no transactions, as with the probe.
        has_accounts = false;
      }
      // The values must follow the placeholders in the query: the two dates, the transaction
      // codes, then the accounts left out, if they are bound.
      std::vector<db::Value> args = month;
      args.insert(args.end(), tab_codes.begin(), tab_codes.end());
      std::string exclude;
      // The read above is limited to one more than the maximum, so 1001 accounts mean the list may
      // be cut short and cannot be bound; 1000 or fewer are the complete list.
      if (left_out.size() > kMostLeftOut) {
        exclude = " AND NOT EXISTS (SELECT 1 FROM " + db::QuoteIdent(m, "tabung") +
                  " b WHERE b.no_rekening = t.no_rekening AND b.kode_produk IN ('AKP', 'KPE'))";
      } else if (!left_out.empty()) {
        // NULL NOT IN (...) is not true in SQL and would drop transactions without an account. The
        // IS NULL test keeps them, as NOT EXISTS does.
        exclude = " AND (t.no_rekening IS NULL OR t.no_rekening NOT IN (" +
                  db::Placeholders(left_out.size()) + "))";
        args.insert(args.end(), left_out.begin(), left_out.end());
      }
      if (has_accounts)
        ReadOptional(job, conn,
                   "SELECT t.kode_trans, COUNT(t.no_rekening), COALESCE(SUM(t.pokok), 0) FROM " +
                       db::QuoteIdent(m, "tabtrans") +
                       " t WHERE t.tgl_trans >= ? AND t.tgl_trans <= ? AND t.kode_trans IN (" +
                       db::Placeholders(tab_codes.size()) + ")" + exclude + " GROUP BY t.kode_trans",
                   args, [&](const db::Row& r) {
                     // Under the spelling the server's group shows, however the list wrote it.
                     Totals& x = tab[ServerFolded(Cell(r, 0))];
                     // Added rather than assigned, since two groups whose codes fold to the same
                     // key must both count.
                     x.count += std::stoll(Cell(r, 1).empty() ? "0" : Cell(r, 1));
                     x.cents += DecimalCents(Cell(r, 2)).value_or(0);
                   });
    }
    if (!dep_codes.empty()) {
      std::vector<db::Value> args = month;
      args.insert(args.end(), dep_codes.begin(), dep_codes.end());
      ReadOptional(job, conn,
                   "SELECT kode_trans, COUNT(no_rekening), COALESCE(SUM(pokok_trans), 0), "
                   "COALESCE(SUM(bunga_trans), 0) FROM " + db::QuoteIdent(m, "deptrans") +
                       " WHERE tgl_trans >= ? AND tgl_trans <= ? AND kode_trans IN (" +
                       db::Placeholders(dep_codes.size()) + ") GROUP BY kode_trans",
                   args, [&](const db::Row& r) {
                     Totals& x = dep[ServerFolded(Cell(r, 0))];
                     x.count += std::stoll(Cell(r, 1).empty() ? "0" : Cell(r, 1));
                     x.cents += DecimalCents(Cell(r, 2)).value_or(0);
                     // Interest is kept apart from principal here and joins it when the row's
                     // deposit total is formed.
                     x.bunga += DecimalCents(Cell(r, 3)).value_or(0);
                   });
    }
    struct Add {
      std::string sandi, cents;
      int64_t count;
    };
    std::vector<Add> adds;
    // This statement overwrites the figures and serves the special codes and the parents; the
    // batched update further down adds instead.
    const std::string set = "UPDATE " + table + " SET nominal = ?, jml_transaksi = ? WHERE sandi = ?";
    for (const Row0015& row : rows) {
      Totals s, d;
      // Codes are looked up folded, as the totals were stored. A code without transactions has no
      // entry and adds nothing.
      for (const std::string& c : row.tab)
        if (auto it = tab.find(ServerFolded(c)); it != tab.end()) {
          s.count += it->second.count;
          s.cents += it->second.cents;
        }
      for (const std::string& c : row.dep)
        if (auto it = dep.find(ServerFolded(c)); it != dep.end()) {
          d.count += it->second.count;
          d.cents += it->second.cents + it->second.bunga;
        }
      int64_t count = 0, cents = 0;
      // Savings and deposits are judged apart, and a side without both a positive count and a
      // positive amount is left out whole. Savings of 3 over 50000 cents with deposits of 2 over 0
      // cents give a count of 3 and "500.00".
      if (s.count > 0 && s.cents > 0) count += s.count, cents += s.cents;
      if (d.count > 0 && d.cents > 0) count += d.count, cents += d.cents;
      if (count > 0) adds.push_back({row.sandi, CentsText(cents), count});
    }
    // One statement for every row's totals: a row takes the sum of the totals whose code
    // matches it, as one UPDATE per row applied one after another gave.
    constexpr size_t kRowsPerStatement = 200;
    // 450 totals go out as statements of 200, 200 and 50.
    for (size_t at = 0; at < adds.size(); at += kRowsPerStatement) {
      const size_t end = std::min(adds.size(), at + kRowsPerStatement);
      // Each expression starts from the column itself and gains one CASE term per total, so totals
      // that match the same row add up and the rest contribute 0.
      std::string nominal = "nominal = nominal", jml = "jml_transaksi = jml_transaksi";
      std::vector<db::Value> args, count_args, where_args;
      for (size_t i = at; i < end; ++i) {
        nominal += " + CASE WHEN sandi = ? THEN ? ELSE 0 END";
        args.insert(args.end(), {adds[i].sandi, adds[i].cents});
        jml += " + CASE WHEN sandi = ? THEN ? ELSE 0 END";
        count_args.insert(count_args.end(), {adds[i].sandi, adds[i].count});
        where_args.emplace_back(adds[i].sandi);
      }
      // The placeholders run through all of nominal, then all of jml_transaksi, then the IN list,
      // hence three lists joined in that order. A total takes 2 + 2 + 1 values, so a full
      // statement binds 1000.
      args.insert(args.end(), count_args.begin(), count_args.end());
      args.insert(args.end(), where_args.begin(), where_args.end());
      conn.Exec("UPDATE " + table + " SET " + nominal + ", " + jml + " WHERE sandi IN (" +
                    db::Placeholders(end - at) + ")",
                args);
    }

    job.Report("0015", "processing", 75, "Menghitung sandi khusus (5120 & 5220)...");
    const std::string master = db::QuoteIdent(m, "transaksi_master");
    // Where the master table lacks the date or the module column, the query takes it from the
    // detail line instead.
    const bool date_in_master = CheckColumnExists(job.ctx, pool, m, "transaksi_master", "tgl_trans");
    const bool module_in_master =
        CheckColumnExists(job.ctx, pool, m, "transaksi_master", "modul_id_source");
    // `sql` must have exactly two placeholders, the first and last day of the month, and return
    // the count and then the amount. The result overwrites the row; if either is not positive, or
    // the source is missing, the row keeps what the earlier steps gave it.
    auto special = [&](const std::string& sandi, const std::string& sql) {
      int64_t count = 0, cents = 0;
      ReadOptional(job, conn, sql, month, [&](const db::Row& r) {
        count = std::stoll(Cell(r, 0).empty() ? "0" : Cell(r, 0));
        cents = DecimalCents(Cell(r, 1)).value_or(0);
      });
      if (count > 0 && cents > 0) conn.Exec(set, {CentsText(cents), count, sandi});
    };
    // The join repeats a transaction for each matching detail line, so DISTINCT counts it once
    // while the debits and credits of all those lines are summed. COALESCE on the module keeps
    // transactions that have none, which NOT IN would drop as NULL.
    special("5120",
            "SELECT COUNT(DISTINCT m.trans_id), COALESCE(SUM(d.debet), 0) + COALESCE(SUM(d.kredit), 0) "
            "FROM " + master + " m JOIN " + db::QuoteIdent(m, "transaksi_detail") +
                " d ON m.trans_id = d.master_id AND m.kode_kantor = d.kode_kantor_detail WHERE " +
                (date_in_master ? "m" : "d") + ".tgl_trans >= ? AND " + (date_in_master ? "m" : "d") +
                ".tgl_trans <= ? AND d.kode_perk LIKE '101%' AND COALESCE(" +
                (module_in_master ? "m" : "d") + ".modul_id_source, '') NOT IN ('TAB', 'DEP', 'KRE')");
    // Each part gets its own COALESCE, because one NULL among the three would make the entry's
    // whole sum NULL and lose the other two.
    special("5220",
            "SELECT COUNT(*), COALESCE(SUM(COALESCE(tab_pokok, 0) + COALESCE(dep_pokok, 0) + "
            "COALESCE(giro_pokok, 0)), 0) FROM " + db::QuoteIdent(m, "abatrans") +
                " WHERE tgl_trans >= ? AND tgl_trans <= ? AND kode_trans NOT IN ('100', '200', '101') "
                "AND trans_id_source IS NULL");

    job.Report("0015", "processing", 90, "Mengagregasi hierarki...");
    // The parent comes first, then its two children, and a child that is itself a parent must
    // stand in an earlier line. With 5111 = 100, 5112 = 50 and 5120 = 30, 5110 becomes 150 and
    // then 5100 becomes 180.
    static const char* const kRollUp[][3] = {{"5110", "5111", "5112"},
                                             {"5210", "5211", "5212"},
                                             {"5200", "5210", "5220"},
                                             {"5100", "5110", "5120"},
                                             {"5000", "5100", "5200"}};
    for (const auto& r : kRollUp) {
      // Read over the same connection, so the sum sees the parents written in the rounds before.
      const auto rs = conn.Query("SELECT COALESCE(SUM(nominal), 0), COALESCE(SUM(jml_transaksi), 0) "
                                 "FROM " + table + " WHERE sandi IN (?, ?)",
                                 {std::string(r[1]), std::string(r[2])});
      const db::Row& sum = rs.rows.at(0);
      // Written even when the sum is 0, so a parent's earlier figures are replaced in any case.
      // Parents are rounded to whole rupiah: a sum of 150.50 is written as 151, and the next level
      // adds up the stored figures.
      conn.Exec(set, {RupiahOfCents(DecimalCents(Cell(sum, 0)).value_or(0)),
                      std::stoll(Cell(sum, 1).empty() ? "0" : Cell(sum, 1)), std::string(r[0])});
    }
  });
  job.Report("0015", "done", 100, "✅ Form 0015 selesai dihitung.");
}

}  // namespace rovalt::lapbul::calc
