// SLIK segment benchmark (driven by slik_segments.sh), on report 202511_0 of the bench bank.
// Each mode runs in a process of its own so that its peak memory is its own.
//   setup     the register and report 202511_0 (recreated)
//   sql       prints the row query of the whole F01 read
//   client    that query read row by row into /dev/null as `mariadb --batch --quick` writes it,
//             timed from after its connection is made: the read's reference
//   read      GET /api/slik/f01?prefixTable=202511_0: rows a second, peak memory growth
//   page      GET ...&limit=50 in the middle of the table: its time, the rows the server read
//             sequentially while running it and the plan of its name lookups
//   cascade   the hold-back cascade of 1,000 accounts through its route in turn with the
//             set-based reference on the same starting flags, three rounds; the verdict (at most
//             3x), changed rows, whether both end alike
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "slik_bench.h"
#include "modules/slik/slik_sanitize.h"
#include "modules/slik/slik_segments.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

const char* kPrefix = "202511_0";
const std::vector<std::string> kSegs = {"f01", "f02", "f06", "d01", "d02",
                                        "p01", "m01", "k01", "a01"};

int64_t Int(db::Conn& c, const std::string& sql) {
  auto rs = c.Query(sql);
  return rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
}

int64_t SessionStatus(db::Conn& c, const std::string& name) {
  auto rs = c.Query("SHOW SESSION STATUS LIKE '" + name + "'");
  return rs.rows.empty() || !rs.rows[0][1] ? 0 : std::stoll(*rs.rows[0][1]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  SlikBench b;
  auto& pool = b.pool;
  auto& module = b.module;
  const std::string& main_db = b.main_db;
  const std::string& rep = b.rep;
  auto table = [&](const std::string& seg) {
    return db::QuoteIdent(rep, std::string(kPrefix) + "_slik_" + seg);
  };

  try {
    if (mode == "setup") {
      return b.CreateReport(kPrefix, R"({"tahun":2025,"bulan":11})");
    }

    const auto& f01 = slik::SegmentMap().at("f01");
    if (mode == "sql") {
      auto plan = slik::PlanDynamicGet(module.service, f01.Table, "", kPrefix, f01.PKs, 0, 0, {});
      std::cout << plan.select_sql << "\n";
      return 0;
    }

    // The reference: what `mariadb --batch --quick` does with the route's SELECT (rows read one
    // by one, written tab-separated to /dev/null), on a connection made before the clock starts,
    // so a client's start is no part of the figure.
    if (mode == "client") {
      auto plan = slik::PlanDynamicGet(module.service, f01.Table, "", kPrefix, f01.PKs, 0, 0, {});
      db::Conn c = pool->Acquire();
      c.Query("SELECT 1");
      std::FILE* out = std::fopen("/dev/null", "wb");
      if (!out) return 1;
      int64_t rows = 0;
      std::string line;
      const auto start = Clock::now();
      c.Stream(plan.select_sql, plan.args, [](const std::vector<db::Column>&) {},
               [&](const db::Row& r) {
                 line.clear();
                 for (size_t i = 0; i < r.size(); ++i) {
                   if (i) line.push_back('\t');
                   line += r[i] ? *r[i] : std::string("NULL");
                 }
                 line.push_back('\n');
                 std::fwrite(line.data(), 1, line.size(), out);
                 ++rows;
                 return true;
               });
      std::fclose(out);
      std::cout << "client: " << rows << " baris dalam " << Seconds(start) << " s\n";
      return 0;
    }

    if (mode == "read") {
      db::Conn c = pool->Acquire();
      const int64_t rows = Int(c, "SELECT COUNT(*) FROM " + table("f01"));
      const long before = RssKiB();
      const auto start = Clock::now();
      CountingSink sink;
      auto r = b.Serve("GET", "/api/slik/f01", {{"prefixTable", kPrefix}}, "", &sink);
      const double s = Seconds(start);
      if (r.status() != 200) {
        std::cerr << r.body();
        return 1;
      }
      std::cout << "read: " << rows << " baris dalam " << s << " s = "
                << static_cast<long>(rows / s) << " baris/s, " << sink.bytes / 1024
                << " KiB JSON, pertumbuhan memori puncak " << std::fixed << std::setprecision(1)
                << (PeakRssKiB() - before) / 1024.0 << " MiB\n";
      return 0;
    }

    if (mode == "page") {
      db::Conn c = pool->Acquire();
      const int64_t rows = Int(c, "SELECT COUNT(*) FROM " + table("f01"));
      const int64_t nasabah = Int(c, "SELECT COUNT(*) FROM " + db::QuoteIdent(main_db, "nasabah"));
      const int64_t page = rows / 100;  // rows from the middle of the table
      const auto start = Clock::now();
      CountingSink sink;
      auto r = b.Serve("GET", "/api/slik/f01",
                       {{"prefixTable", kPrefix}, {"limit", "50"}, {"page", std::to_string(page)}},
                       "", &sink);
      const double s = Seconds(start);
      if (r.status() != 200) {
        std::cerr << r.body();
        return 1;
      }
      // The same page's statement on a connection of our own, to see what the server reads.
      auto plan =
          slik::PlanDynamicGet(module.service, f01.Table, "", kPrefix, f01.PKs, page, 50, {});
      const int64_t seq0 = SessionStatus(c, "Handler_read_rnd_next");
      int64_t got = 0;
      c.Stream(plan.select_sql, plan.args, [](const std::vector<db::Column>&) {},
               [&](const db::Row&) { return ++got, true; });
      const int64_t seq = SessionStatus(c, "Handler_read_rnd_next") - seq0;
      std::cout << "page: 50 baris (halaman " << page << ") dalam " << s * 1000 << " ms, "
                << sink.bytes << " byte; baca berurutan server " << seq << " baris (nasabah "
                << nasabah << " baris, F01 " << rows << ")\n";
      auto ex = c.Query("EXPLAIN " + c.Bind(plan.select_sql, plan.args));
      for (const auto& row : ex.rows) {
        std::cout << "  plan:";
        for (size_t i = 0; i < row.size() && i < 10; ++i)
          std::cout << " " << ex.columns[i].name << "=" << row[i].value_or("NULL");
        std::cout << "\n";
      }
      std::cout << "page: nasabah " << (seq < nasabah ? "tidak dipindai" : "DIPINDAI") << "\n";
      return 0;
    }

    if (mode == "cascade") {
      db::Conn c = pool->Acquire();
      // 1,000 accounts of both facility tables, spread over them, taken in a fixed order.
      std::vector<std::string> accounts;
      for (const auto& r : c.Query("SELECT no_rekening FROM (SELECT no_rekening FROM " +
                                   table("f01") + " UNION SELECT no_rekening FROM " + table("f06") +
                                   ") a WHERE TRIM(no_rekening) <> '' ORDER BY CRC32(no_rekening),"
                                   " no_rekening LIMIT 1000").rows)
        accounts.push_back(*r[0]);
      // The filled flags are kept aside so that both runs start from them and the report ends
      // as it was.
      for (const auto& seg : kSegs) {
        c.Exec("DROP TABLE IF EXISTS `" + rep + "`.`bench_flags_" + seg + "`");
        c.Exec("CREATE TABLE `" + rep + "`.`bench_flags_" + seg +
               "` (id BIGINT PRIMARY KEY, status_kirim INT NULL) SELECT id, status_kirim FROM " +
               table(seg));
      }
      auto restore = [&] {
        for (const auto& seg : kSegs)
          c.Exec("UPDATE " + table(seg) + " t JOIN `" + rep + "`.`bench_flags_" + seg +
                 "` b ON b.id = t.id SET t.status_kirim = b.status_kirim");
      };
      // One figure a table for the flags as they stand: rows, and a sum over (id, flag).
      auto fingerprint = [&] {
        std::map<std::string, std::string> f;
        for (const auto& seg : kSegs) {
          auto rs = c.Query("SELECT COUNT(*), COALESCE(SUM(CRC32(CONCAT(id, ':', "
                            "COALESCE(status_kirim, 'N')))), 0), SUM(status_kirim = 0) FROM " +
                            table(seg));
          f[seg] = *rs.rows[0][0] + "/" + *rs.rows[0][1] + " (ditahan " +
                   rs.rows[0][2].value_or("0") + ")";
        }
        return f;
      };

      // The route and the reference in turn, each from the same starting flags.
      Rounds rounds;
      json::Json module_counts;
      std::map<std::string, std::string> module_state, ref_state;
      std::map<std::string, int64_t> ref_counts;
      int64_t ref_acc = 0, ref_cif = 0;
      for (int round = 0; round < kMinRounds; ++round) {
        json::Json body = {{"prefixTable", kPrefix}, {"statusKirim", 0}, {"noRekenings", accounts}};
        auto start = Clock::now();
        auto r = b.Serve("POST", "/api/slik/update-status-kirim-cascade", {}, body.dump(), nullptr);
        rounds.program.push_back(Seconds(start));
        if (r.status() != 200) {
          std::cerr << r.body() << "\n";
          restore();
          return 1;
        }
        module_counts = json::Json::parse(r.body())["data"];
        module_state = fingerprint();
        restore();

        // The reference: keys in temporary tables, one set statement per segment, the debtor
        // guard an anti-join on the customers that still hold a sendable facility.
        const bool cbs = Int(c, "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                "TABLE_SCHEMA = '" + rep + "' AND TABLE_NAME = '" + kPrefix +
                                "_slik_f01' AND COLUMN_NAME = 'no_rekening_cbs'") > 0;
        ref_counts.clear();
        start = Clock::now();
        c.Begin();
        for (const char* t : {"ref_given", "ref_clean", "ref_acc", "ref_cif", "ref_keep"}) {
          c.Exec(std::string("DROP TEMPORARY TABLE IF EXISTS ") + t);
          c.Exec(std::string("CREATE TEMPORARY TABLE ") + t + " (v VARCHAR(191) PRIMARY KEY)");
        }
        std::string given, clean;
        std::vector<db::Value> gargs, cargs;
        for (const auto& a : accounts) {
          std::string t(a);
          t.erase(0, t.find_first_not_of(" \t\r\n"));
          t.erase(t.find_last_not_of(" \t\r\n") + 1);
          given += given.empty() ? "(?)" : ",(?)";
          gargs.emplace_back(t);
          std::string cl = slik::cleanCode(t);
          clean += clean.empty() ? "(?)" : ",(?)";
          cargs.emplace_back(cl.empty() ? t : cl);
        }
        c.Exec("INSERT IGNORE INTO ref_given (v) VALUES " + given, gargs);
        c.Exec("INSERT IGNORE INTO ref_clean (v) VALUES " + clean, cargs);
        c.Exec("INSERT IGNORE INTO ref_acc SELECT v FROM ref_given");
        c.Exec("INSERT IGNORE INTO ref_acc SELECT v FROM ref_clean");
        const std::string kClean =
            "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(no_rekening),'.',''),'-',''),'/',''),' ','')";
        for (const std::string seg : {"f01", "f06"}) {
          const bool with_cbs = seg == "f01" && cbs;
          const std::string where =
              " WHERE TRIM(no_rekening) IN (SELECT v FROM ref_given) OR " + kClean +
              " IN (SELECT v FROM ref_clean)" +
              (with_cbs ? " OR TRIM(COALESCE(no_rekening_cbs,'')) IN (SELECT v FROM ref_given)" : "");
          c.Exec("DROP TEMPORARY TABLE IF EXISTS ref_hit");
          c.Exec("CREATE TEMPORARY TABLE ref_hit SELECT TRIM(COALESCE(no_rekening,'')) a, " +
                 std::string(with_cbs ? "TRIM(COALESCE(no_rekening_cbs,''))" : "''") +
                 " b, TRIM(COALESCE(cif,'')) c FROM " + table(seg) + where);
          c.Exec("INSERT IGNORE INTO ref_acc SELECT a FROM ref_hit WHERE a <> ''");
          c.Exec("INSERT IGNORE INTO ref_acc SELECT b FROM ref_hit WHERE b <> ''");
          c.Exec("INSERT IGNORE INTO ref_cif SELECT c FROM ref_hit WHERE c <> ''");
        }
        for (const std::string seg : {"f01", "f06", "a01", "p01"}) {
          const std::string sql =
              seg == "f01" && cbs
                  ? "UPDATE " + table(seg) + " t SET t.status_kirim = 0 WHERE TRIM(t.no_rekening) "
                    "IN (SELECT v FROM ref_acc) OR TRIM(COALESCE(t.no_rekening_cbs,'')) IN (SELECT"
                    " v FROM ref_acc)"
                  : "UPDATE " + table(seg) +
                        " t JOIN ref_acc a ON a.v = TRIM(t.no_rekening) SET t.status_kirim = 0";
          ref_counts[seg] = static_cast<int64_t>(c.Exec(sql).affected_rows);
        }
        for (const std::string seg : {"f01", "f06"})
          c.Exec("INSERT IGNORE INTO ref_keep SELECT DISTINCT TRIM(f.cif) FROM " + table(seg) +
                 " f JOIN ref_cif k ON k.v = TRIM(f.cif) WHERE COALESCE(f.status_kirim, 1) = 1");
        for (const std::string seg : {"d01", "d02", "m01", "k01"})
          ref_counts[seg] = static_cast<int64_t>(
              c.Exec("UPDATE " + table(seg) + " d JOIN ref_cif k ON k.v = TRIM(d.cif) LEFT JOIN "
                     "ref_keep h ON h.v = TRIM(d.cif) SET d.status_kirim = 0 WHERE h.v IS NULL")
                  .affected_rows);
        c.Commit();
        rounds.reference.push_back(Seconds(start));
        ref_acc = Int(c, "SELECT COUNT(*) FROM ref_acc");
        ref_cif = Int(c, "SELECT COUNT(*) FROM ref_cif");
        ref_state = fingerprint();
        restore();
      }
      for (const auto& seg : kSegs) c.Exec("DROP TABLE `" + rep + "`.`bench_flags_" + seg + "`");

      std::cout << "cascade: " << accounts.size() << " rekening" << std::endl;
      PrintVerdict("cascade / set-based reference", rounds, 3.0);
      std::cout << "cascade: rekening/cif modul " << module_counts["totalRekening"] << "/"
                << module_counts["totalCif"] << ", acuan " << ref_acc << "/" << ref_cif << "\n";
      bool same = true;
      for (const std::string seg : {"f01", "f06", "a01", "p01", "d01", "d02", "m01", "k01"}) {
        const int64_t m = module_counts["counts"][seg].get<int64_t>();
        std::cout << "  " << seg << ": berubah modul " << m << ", acuan " << ref_counts[seg]
                  << "; bendera " << module_state.at(seg)
                  << (module_state.at(seg) == ref_state.at(seg) ? " = acuan" : " != acuan " + ref_state.at(seg))
                  << "\n";
        same = same && m == ref_counts[seg] && module_state.at(seg) == ref_state.at(seg);
      }
      same = same && module_state == ref_state;
      std::cout << "cascade: " << (same ? "baris yang berubah sama" : "HASIL BERBEDA") << "\n";
      return same ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::cerr << mode << ": " << e.what() << "\n";
    return 1;
  }
  std::cerr << "mode: setup | sql | client | read | page | cascade\n";
  return 2;
}
