// Core index builds on a bank that has none of the application's own: `bench_core_indexes
// program <main_db>` makes what OBOX's first form and then SCV DN's first run ask for, through
// EnsureCoreIndexes; `bench_core_indexes reference <main_db>` makes the indexes those two first
// runs used to make, one ALTER per index, one after another (the loan history's two indexes by
// date among them). Each first drops every idx_kuvo_* index of the tables concerned (not timed)
// and prints the seconds of its own work on its last line; `drop <main_db>` only drops them.
// bench/core_indexes.sh alternates the two and prints the verdict.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench_env.h"
#include "modules/common/core_indexes.h"
#include "modules/obox/obox_worker_service.h"
#include "modules/scv/scv_query_generator.h"
#include "pkg/database/database.h"

using namespace rovalt;

namespace {

// The same two first runs as they were made before: one statement an index, in their order.
const char* const kFormer[][2] = {
    {"kre_agunan_relasi", "ADD INDEX idx_kuvo_relasi_rek (no_rekening)"},
    {"kre_agunan_relasi", "ADD INDEX idx_kuvo_relasi_id (agunan_id)"},
    {"kre_agunan", "ADD INDEX idx_kuvo_agunan_id (agunan_id)"},
    {"kretrans", "ADD INDEX idx_kuvo_trans_rek_kode (no_rekening, my_kode_trans)"},
    {"kretrans", "ADD INDEX idx_kuvo_trans_kode_tgl (my_kode_trans, tgl_trans, no_rekening, pokok)"},
    {"kredit", "ADD INDEX idx_kuvo_kre_nasabah (nasabah_id)"},
    {"nasabah", "ADD INDEX idx_kuvo_nasabah_cif_slik (no_cif_slik)"},
    {"kredit_history", "ADD INDEX idx_kuvo_kre_hist_tgl (tanggal, saldo_bank)"},
    {"tabung_history", "ADD INDEX idx_kuvo_tab_hist_tgl (tanggal, saldo_akhir)"},
    {"deposito_history", "ADD INDEX idx_kuvo_dep_hist_tgl (tanggal, saldo_akhir)"},
    {"kredit_history", "ADD INDEX idx_kuvo_kre_hist_tgl_sisa (tanggal, baki_debet, saldo_debius)"},
};

void DropAll(db::Pool& pool, const std::string& main) {
  std::set<std::string> tables;
  for (const auto& f : kFormer) tables.insert(f[0]);
  for (const std::string& t : tables) {
    std::string drops;
    for (const db::Row& r :
         pool.Query("SELECT DISTINCT index_name FROM information_schema.statistics WHERE "
                    "table_schema = ? AND table_name = ? AND index_name LIKE 'idx\\_kuvo\\_%'",
                    {main, t})
             .rows)
      drops += (drops.empty() ? " DROP INDEX " : ", DROP INDEX ") + db::QuoteIdent(*r[0]);
    if (!drops.empty()) pool.Exec("ALTER TABLE " + db::QuoteIdent(main, t) + drops);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "pemakaian: bench_core_indexes program|reference|drop <main_db>\n");
    return 2;
  }
  const std::string mode = argv[1], main_db = argv[2];
  const db::PoolPtr pool = db::Pool::Create(bench::Account(main_db));
  DropAll(*pool, main_db);
  if (mode == "drop") return 0;
  const auto start = bench::Clock::now();
  if (mode == "program") {
    service::EnsureCoreIndexes(Context(), pool, main_db, obox::kOboxCoreIndexes, "OBOX");
    scv::QueryGenerator::EnsureHistoryIndexes(pool, main_db);
  } else {
    for (const auto& f : kFormer) {
      const auto t0 = bench::Clock::now();
      pool->Exec("ALTER TABLE " + db::QuoteIdent(main_db, f[0]) + " " + f[1]);
      std::printf("  %s %s: %s\n", f[0], f[1],
                  bench::Time(std::chrono::duration<double>(bench::Clock::now() - t0).count())
                      .c_str());
    }
  }
  std::printf("%.6f\n", std::chrono::duration<double>(bench::Clock::now() - start).count());
  return 0;
}
