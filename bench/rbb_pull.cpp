// Business-plan realisation pull benchmark driver: `bench_rbb_pull <main_db> <port> <digest>
// <demo_bank> <bank_dir>` makes sure LAPBUL 202511_0 and 202512_0 are registered and filled
// (through the server's register route and the generator's fill), makes the plan 202612_0, then
// times POST /api/rbb/tarik-lapbul through the server in turn for three rounds with the bare
// aggregate statements the pull rests on (positions of Forms 01, 02, 01_1; Form 06 by sector,
// purpose, size, problem and low-quality loans and the 25 largest debtors; Forms 11 and 12's 25
// largest customers; Form 00_6's capital) on one connection over the same tables. Prints the
// verdict against the target (at most 1.5x); never fails on it.
// `bench_rbb_pull --patch <main_db>` has nothing to lay in.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "report_server.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

using namespace rovalt;

namespace {

// The statements of one source month, as bare aggregates.
std::vector<std::string> Reference(const std::string& rep, const std::string& p) {
  // With p "202511_0" and form "06" this names the table 202511_0_lbi_2018_06 in schema `rep`,
  // quoted as an identifier.
  const auto t = [&](const char* form) { return db::QuoteIdent(rep, p + "_lbi_2018_" + form); };
  std::vector<std::string> out;
  for (const char* f : {"01", "02", "01_1"})
    out.push_back("SELECT TRIM(sandi_pos), SUM(IFNULL(jumlah, 0)) FROM " + t(f) +
                  " WHERE sandi_kantor = '000' GROUP BY TRIM(sandi_pos)");
  const std::string l = t("06");
  // Loans with a null or blank sector are left out here, while the next two groupings keep them as
  // groups of their own. The second sort key, s, fixes the order of sectors with equal totals.
  out.push_back("SELECT TRIM(sektor_ekonomi) s, SUM(IFNULL(baki_debet, 0)) v FROM " + l +
                " WHERE TRIM(IFNULL(sektor_ekonomi, '')) <> '' GROUP BY s ORDER BY v DESC, s");
  out.push_back("SELECT TRIM(jenis_penggunaan), SUM(IFNULL(baki_debet, 0)) FROM " + l + " GROUP BY 1");
  out.push_back("SELECT TRIM(kategori_usaha), SUM(IFNULL(baki_debet, 0)) FROM " + l + " GROUP BY 1");
  // The loss allowance is chosen loan by loan: a nonzero cad_kerugian_penurunan wins, otherwise
  // the two ckpn columns are added. A loan with 0, 30 and 20 gives 50; one with 70, 30 and 20
  // gives 70.
  out.push_back("SELECT SUM(IFNULL(baki_debet, 0)), SUM(IF(IFNULL(cad_kerugian_penurunan, 0) <> 0, "
                "cad_kerugian_penurunan, IFNULL(ckpn_aset_kurang_baik, 0) + IFNULL(ckpn_aset_tidak_baik, 0))) "
                "FROM " + l + " WHERE CAST(kualitas AS UNSIGNED) >= 3");
  // Either condition is enough, so a loan of quality 1 with restructuring status '20' counts, and
  // a loan meeting both is still summed once.
  out.push_back("SELECT SUM(IFNULL(baki_debet, 0)) FROM " + l +
                " WHERE CAST(kualitas AS UNSIGNED) >= 2 OR TRIM(status_restrukturisasi) IN "
                "('20','21','22','23','2','02','Y','YA','T','TRUE')");
  // A loan without a CIF gets the key ROW_ plus its id, so such loans rank singly instead of
  // merging into one large false debtor. Grouping comes before LIMIT: two loans of 40 under one
  // CIF rank as 80, ahead of a single loan of 70.
  out.push_back("SELECT SUM(v) FROM (SELECT SUM(baki_debet) v FROM " + l +
                " WHERE baki_debet > 0 GROUP BY IF(TRIM(IFNULL(nomor_cif, '')) = '', CONCAT('ROW_', id), "
                "TRIM(nomor_cif)) ORDER BY v DESC LIMIT 25) x");
  // Both tables are joined before grouping, so a customer is ranked by the combined total of Forms
  // 11 and 12. UNION ALL is needed because UNION would drop equal key and amount pairs, losing
  // real balances. The prefixes TAB_ and DEP_ keep rows without a CIF apart when both tables use
  // the same id. The amount is nominal unless that is null or zero, then jumlah: 0 and 500 give
  // 500.
  out.push_back("SELECT SUM(v) FROM (SELECT k, SUM(a) v FROM (SELECT IF(TRIM(IFNULL(nomor_cif, '')) = '', "
                "CONCAT('TAB_', id), TRIM(nomor_cif)) k, IF(IFNULL(nominal, 0) <> 0, nominal, "
                "IFNULL(jumlah, 0)) a FROM " + t("11") + " UNION ALL SELECT IF(TRIM(IFNULL(nomor_cif, '')) "
                "= '', CONCAT('DEP_', id), TRIM(nomor_cif)), IF(IFNULL(nominal, 0) <> 0, nominal, "
                "IFNULL(jumlah, 0)) FROM " + t("12") + ") u WHERE a > 0 GROUP BY k ORDER BY v DESC LIMIT 25) x");
  out.push_back("SELECT TRIM(jenis_modal), TRIM(jenis), SUM(IFNULL(jumlah, 0)) FROM " + t("00_6") +
                " GROUP BY 1, 2");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the argument count, since this mode comes with fewer arguments than a run needs.
  if (argc >= 2 && std::string(argv[1]) == "--patch") return 0;
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s <main_db> <port> <digest> <demo_bank> <bank_dir>\n", argv[0]);
    return 2;
  }
  const std::string main = argv[1], rep = main + "_pelaporan", gen = argv[4], dir = argv[5];
  try {
    db::PoolPtr pool = db::Pool::Create(bench::Account(main));
    // The constructor signs in and throws on failure, so no table is touched without a session. A
    // reply may take 1800 seconds.
    bench::Session server(std::atoi(argv[2]), argv[3], 1800);
    for (const char* month : {"11", "12"}) {
      const std::string prefix = std::string("2025") + month + "_0";
      const auto listed = pool->Query(
          "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
          {rep, prefix + "_lbi_2018_06"});
      // The && matters: counting rows of a table that does not exist is an SQL error, so the count
      // runs only once the schema lists it. A table that exists but is empty still goes on to the
      // fill.
      const bool have = *listed.rows[0][0] != "0" &&
                        *pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(rep, prefix + "_lbi_2018_06"))
                             .rows[0][0] != "0";
      if (have) continue;
      server.Post("/api/lapbul/create-laporan",
                  std::string(R"({"tahun":"2025","bulan":")") + month +
                      R"(","jenis_pelaporan":"0","nomor_surat":"S-1","duplikasi_data":"tidak"})");
      // The && after cd makes a wrong directory give a nonzero status, which ends the run below.
      // Only standard output is dropped, so the generator's error messages still show.
      const std::string cmd = "cd '" + dir + "' && '" + gen + "' --fill-lapbul " + prefix + " --host " +
                              bench::Env("ROVALT_TEST_DB_HOST") + " --port " +
                              bench::Env("ROVALT_TEST_DB_PORT") + " --user " +
                              bench::Env("ROVALT_TEST_DB_USER") + " --password '" +
                              bench::Env("ROVALT_TEST_DB_PASSWORD") + "' --main-db " + main +
                              " --sys-db " + main + "_sys >/dev/null";
      std::printf("filling LAPBUL %s...\n", prefix.c_str());
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("fill " + prefix + " failed");
    }
    server.Post("/api/rbb/create-laporan", R"({"tahun":2026,"bulan":0,"modal_inti":60000000000})");
    const long loans = std::atol(
        pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(rep, "202511_0_lbi_2018_06")).rows[0][0]->c_str());

    // One month gives 11 statements, three from the loop and eight single ones, so both months
    // make 22.
    std::vector<std::string> statements = Reference(rep, "202511_0");
    for (const std::string& s : Reference(rep, "202512_0")) statements.push_back(s);
    // Taken before the rounds, so the time to get a connection is not counted against the
    // reference.
    db::Conn conn = pool->Acquire();
    int64_t rows = 0;
    // Both lambdas return nothing, so Alternate times each call from outside, the pull first and
    // then the statements in every round.
    const bench::Rounds r = bench::Alternate(
        3,
        [&] {
          const json::Json r = server.Post("/api/rbb/tarik-lapbul",
                                           R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27"})");
          // A reply without a success field counts as a failure too. Throwing here ends the
          // benchmark before a verdict, so a failed pull is never timed as a fast one.
          if (!r.value("success", false)) throw std::runtime_error("tarik-lapbul: " + r.dump());
          // Overwritten in each round, so the figure printed is that of the last pull.
          rows = r["data"].value("updatedRows", int64_t{0});
        },
        [&] {
          for (const std::string& s : statements) conn.Query(s);
        });
    std::printf("Form 06 loans (November): %ld; tarik-lapbul wrote %lld rows; %zu bare statements\n",
                loans, static_cast<long long>(rows), statements.size());
    // Medians of 3 s and 2 s give 1.50x, which still meets the target. The returned answer is
    // ignored, so a missed target leaves the exit status at 0.
    bench::PrintVerdict("tarik-lapbul / bare aggregates", r, 1.5);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_rbb_pull: %s\n", e.what());
    return 1;
  }
  return 0;
}
