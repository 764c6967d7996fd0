// OBOX forms benchmark driver: `bench_obox_forms <main_db> <port> <digest>` runs forms CR007,
// CR008, CR009, LQ003 and LQ006 of report 20251231_0 through the server on `port` (signed in as
// the administrator with the page's `digest`), each in turn with the bench's own set-based
// statement on one connection for three rounds: the same candidates (the fortnight 2025-12-18 …
// 2025-12-31, the form's own ordering and limit) with their per-account sums in one grouped read.
// Prints each form's verdict against the target (at most 3×).
// `bench_obox_forms --patch <main_db>` lays the OBOX templates in before the server starts.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "obox_bench.h"

using namespace rovalt;

namespace {

// The loan's principal disbursed less repaid before the fortnight and through the report day,
// and the fortnight's sum of the picking transactions, for the candidates of derived table `s`.
std::string LoanSums(const std::string& candidates) {
  return "SELECT s.no_rekening,"
         " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 1 AND a.tgl_trans < '2025-12-18' THEN "
         "a.pokok WHEN FLOOR(a.my_kode_trans / 100) = 3 AND a.tgl_trans < '2025-12-18' THEN "
         "-a.pokok ELSE 0 END),"
         " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 1 AND a.tgl_trans <= '2025-12-31' THEN "
         "a.pokok WHEN FLOOR(a.my_kode_trans / 100) = 3 AND a.tgl_trans <= '2025-12-31' THEN "
         "-a.pokok ELSE 0 END),"
         " MAX(s.picked) FROM (" + candidates + ") s JOIN kretrans a ON a.no_rekening = "
         "s.no_rekening GROUP BY s.no_rekening";
}

std::string Picked(const std::string& cond) {
  return "SELECT a.no_rekening, SUM(a.pokok) AS picked FROM kretrans a JOIN kredit b ON "
         "b.no_rekening = a.no_rekening JOIN nasabah c ON c.nasabah_id = b.nasabah_id WHERE "
         "a.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND " + cond + " AND a.pokok > 0 "
         "GROUP BY a.no_rekening ORDER BY SUM(a.pokok) DESC, a.no_rekening LIMIT 300";
}

// Money in per customer over the fortnight, savings and deposits, the ten largest.
std::string FlowIn(const std::string& trans, const std::string& account, const std::string& amount) {
  return "SELECT a.nasabah_id, SUM(x." + amount + ") AS total FROM " + trans + " x JOIN " +
         account + " a ON a.no_rekening = x.no_rekening WHERE x.tgl_trans >= '2025-12-18' AND "
         "x.tgl_trans < '2026-01-01' AND x.my_kode_trans = 100 AND x.kode_trans IN ('100', '115') "
         "GROUP BY a.nasabah_id";
}

std::string BalanceSums(const std::vector<std::string>& days) {
  std::string sql;
  for (const std::string& d : days) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += "SELECT (SELECT SUM(saldo_bank) FROM kredit_history WHERE tanggal = '" + d +
           "'), (SELECT SUM(saldo_akhir) FROM tabung_history WHERE tanggal = '" + d +
           "') + (SELECT SUM(saldo_akhir) FROM deposito_history WHERE tanggal = '" + d + "')";
  }
  return sql;
}

struct Form {
  const char* code;
  const char* table;
  std::string reference;
};

std::vector<Form> Forms() {
  return {
      {"cr007", "obx_cr_007", LoanSums(Picked("a.my_kode_trans IN (80, 60, 10)"))},
      {"cr008", "obx_cr_008", LoanSums(Picked("a.my_kode_trans = 300"))},
      {"cr009", "obx_cr_009",
       LoanSums("SELECT h.no_rekening, h.baki_debet AS picked FROM kredit_history h JOIN "
                "kredit_history p ON p.no_rekening = h.no_rekening AND p.tanggal = '2025-12-17' "
                "JOIN kredit b ON b.no_rekening = h.no_rekening WHERE h.tanggal = '2025-12-31' "
                "AND h.kolektibilitas <> p.kolektibilitas ORDER BY h.baki_debet DESC, "
                "h.no_rekening LIMIT 300")},
      {"lq003", "obx_lq_003",
       "SELECT f.nasabah_id, c.nama_nasabah, c.no_id, SUM(f.total) AS total FROM (" +
           FlowIn("tabtrans", "tabung", "pokok") + " UNION ALL " +
           FlowIn("deptrans", "deposito", "pokok_trans") +
           ") f JOIN nasabah c ON c.nasabah_id = f.nasabah_id GROUP BY f.nasabah_id, "
           "c.nama_nasabah, c.no_id ORDER BY total DESC, f.nasabah_id LIMIT 10"},
      // The loans' and the customers' deposits' balances of the report day and the day a week
      // before: the sums over the histories by date the form makes beside its ledger reads.
      {"lq006", "obx_lq_006", BalanceSums({"2025-12-31", "2025-12-24"})},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::PatchMode(argc, argv)) return 0;
  if (argc < 4) {
    std::fprintf(stderr, "pemakaian: bench_obox_forms <main_db> <port> <digest>\n");
    return 2;
  }
  const std::string main = argv[1];
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  bench::ObxServer server(std::atoi(argv[2]), argv[3]);

  db::Conn conn = pool->Acquire();
  for (const Form& form : Forms()) {
    size_t candidates = 0;
    const auto reference = [&] { candidates = conn.Query(form.reference).rows.size(); };
    try {
      const bench::Rounds r =
          bench::Alternate(3, [&] { return server.Run(form.code); }, reference);
      std::printf("%s: %s rows; reference: %zu candidates, one grouped read\n", form.code,
                  bench::Count(*pool, main, form.table).c_str(), candidates);
      bench::PrintVerdict(std::string(form.code) + " / grouped read", r, 3.0);
    } catch (const std::exception& e) {
      // A form the bank cannot compute is named with its error; the other forms still run.
      std::printf("%s via server failed: %.300s\n", form.code, e.what());
      std::fflush(stdout);
    }
  }
  return 0;
}
