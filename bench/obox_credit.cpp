// OBOX credit benchmark driver: `bench_obox_credit <main_db> <port> <digest>` runs form CR006
// of report 20251231_0 through the server on `port` (signed in as the administrator with the
// page's `digest`) in turn with the reference, three rounds: the bench's own candidate query (the
// loans disbursed in the fortnight, the day's history row, the largest 300 by limit) joined in
// the same statement to their primary collateral. The bank first gets the collateral link's
// account index the SLIK calculation adds, as any bank past its first month has it; without it
// each candidate's collateral is a scan and the form looks far better than it is. Prints the
// verdict against the target (at most 1.5x). `bench_obox_credit --patch <main_db>` lays the
// OBOX templates in before the server starts.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "obox_bench.h"

using namespace rovalt;

namespace {

// The index the SLIK calculation adds on the collateral link, under its name, unless present.
void EnsureLinkIndex(db::Pool& pool, const std::string& main) {
  const auto has = pool.Query(
      "SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = ? AND "
      "table_name = 'kre_agunan_relasi' AND column_name = 'no_rekening' AND seq_in_index = 1",
      {main});
  if (has.rows[0][0].value_or("0") != "0") return;
  pool.Exec("ALTER TABLE " + db::QuoteIdent(main, "kre_agunan_relasi") +
            " ADD INDEX `idx_kuvo_relasi_rek` (`no_rekening`)");
  std::printf("added the collateral link's account index (idx_kuvo_relasi_rek)\n");
}

// The candidates and their primary collateral in one statement; answers the rows read.
size_t Reference(db::Pool& pool) {
  const db::ResultSet rs = pool.Query(
      "SELECT c.*, g.jenis_agunan_detail, g.ikatan_agunan_detail, h.sandi_ojk, "
      "COALESCE(NULLIF(g.nilai_pasar_detail, 0), NULLIF(g.nilai_taksasi_detail, 0), "
      "NULLIF(g.nilai_njop_detail, 0), 0) FROM (SELECT b.no_rekening, b.kode_kantor, "
      "c.nama_nasabah, c.nasabah_id, c.no_id, b.bi_sifat, b.tgl_realisasi, b.tgl_jatuh_tempo, "
      "b.bi_gol_debitur, b.sektor_ekonomi, b.suku_bunga_per_tahun, b.jml_pinjaman, d.baki_debet, "
      "e.sandi_ojk AS sandi_type, b.type_kolek, b.kode_jenis_usaha FROM kretrans a JOIN kredit b "
      "ON a.no_rekening = b.no_rekening JOIN nasabah c ON b.nasabah_id = c.nasabah_id JOIN "
      "kredit_history d ON d.no_rekening = b.no_rekening AND d.tanggal = '2025-12-31' JOIN "
      "kre_kode_type e ON e.kode_type_kredit = b.type_kredit WHERE a.tgl_trans BETWEEN "
      "'2025-12-18' AND '2025-12-31' AND a.my_kode_trans = 100 AND a.pokok > 0 GROUP BY "
      "b.no_rekening ORDER BY b.jml_pinjaman DESC LIMIT 300) c LEFT JOIN kre_agunan_relasi r ON "
      "r.no_rekening = c.no_rekening AND r.primer = 1 LEFT JOIN kre_agunan g ON g.agunan_id = "
      "r.agunan_id LEFT JOIN kre_kode_ikatan_hukum_agunan h ON g.ikatan_agunan_detail = "
      "h.kode_ikatan_hukum");
  return rs.rows.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::PatchMode(argc, argv)) return 0;
  if (argc < 4) {
    std::fprintf(stderr, "pemakaian: bench_obox_credit <main_db> <port> <digest>\n");
    return 2;
  }
  const std::string main = argv[1];
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  bench::ObxServer server(std::atoi(argv[2]), argv[3]);

  EnsureLinkIndex(*pool, main);
  size_t read = 0;
  const bench::Rounds r = bench::Alternate(
      3, [&] { return server.Run("cr006"); }, [&] { read = Reference(*pool); });
  std::printf("CR006 via server: %s rows; reference: candidates and primary collateral, %zu rows\n",
              bench::Count(*pool, main, "obx_cr_006").c_str(), read);
  bench::PrintVerdict("CR006 / set-based candidates with collateral", r, 1.5);
  return 0;
}
