// OBOX credit benchmark driver: `bench_obox_credit <main_db> <port> <digest>` runs form CR006
// of report 20251231_0 three times through the server on `port` (signed in as the administrator
// with the page's `digest`), then the reference three times on one connection: the bench's own
// candidate query (the loans disbursed in the fortnight, the day's history row, the largest 300
// by limit) and one collateral query per candidate. Prints the medians and their ratio beside
// the target (at most 1.5×). `bench_obox_credit --patch <main_db>` lays the OBOX templates in
// before the server starts.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "obox_bench.h"

using namespace rovalt;

namespace {

double Reference(db::Pool& pool) {
  const auto start = bench::Clock::now();
  db::Conn conn = pool.Acquire();
  const db::ResultSet rs = conn.Query(
      "SELECT b.no_rekening, b.kode_kantor, c.nama_nasabah, c.nasabah_id, c.no_id, b.bi_sifat, "
      "b.tgl_realisasi, b.tgl_jatuh_tempo, b.bi_gol_debitur, b.sektor_ekonomi, "
      "b.suku_bunga_per_tahun, b.jml_pinjaman, d.baki_debet, e.sandi_ojk, b.type_kolek, "
      "b.kode_jenis_usaha FROM kretrans a JOIN kredit b ON a.no_rekening = b.no_rekening "
      "JOIN nasabah c ON b.nasabah_id = c.nasabah_id JOIN kredit_history d ON d.no_rekening = "
      "b.no_rekening AND d.tanggal = '2025-12-31' JOIN kre_kode_type e ON e.kode_type_kredit = "
      "b.type_kredit WHERE a.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND "
      "a.my_kode_trans = 100 AND a.pokok > 0 GROUP BY b.no_rekening ORDER BY b.jml_pinjaman "
      "DESC LIMIT 300");
  for (const db::Row& r : rs.rows) {
    conn.Query(
        "SELECT b.jenis_agunan_detail, b.ikatan_agunan_detail, c.sandi_ojk, "
        "COALESCE(NULLIF(b.nilai_pasar_detail, 0), NULLIF(b.nilai_taksasi_detail, 0), "
        "NULLIF(b.nilai_njop_detail, 0), 0) FROM kre_agunan_relasi a JOIN kre_agunan b ON "
        "a.agunan_id = b.agunan_id JOIN kre_kode_ikatan_hukum_agunan c ON "
        "b.ikatan_agunan_detail = c.kode_ikatan_hukum WHERE a.no_rekening = ? AND a.primer = 1 "
        "LIMIT 1",
        {*r[0]});
  }
  return bench::Seconds(start);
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

  std::vector<double> form, ref;
  for (int i = 0; i < 3; ++i) form.push_back(server.Run("cr006"));
  const std::string rows = bench::Count(*pool, main, "obx_cr_006");
  for (int i = 0; i < 3; ++i) ref.push_back(Reference(*pool));
  const double f = bench::Median(form), r = bench::Median(ref);
  std::printf("CR006 via server (%s rows): median %.3f s [%.3f %.3f %.3f]\n", rows.c_str(), f,
              form[0], form[1], form[2]);
  std::printf("reference (query + 300 agunan): median %.3f s [%.3f %.3f %.3f]\n", r, ref[0],
              ref[1], ref[2]);
  std::printf("ratio %.2fx (target <= 1.50x)\n", f / r);
  return 0;
}
