// OBOX credit benchmark driver: `bench_obox_credit <main_db>` runs form CR006 of report
// 20251231_0 three times on the bank (its template made first), then the reference three times
// on one connection: the bench's own candidate query (the loans disbursed in the fortnight, the
// day's history row, the largest 300 by limit) and one collateral query per candidate. Prints the
// medians and their ratio beside the target (at most 1.5×).

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_env.h"
#include "modules/common/report_target.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_workers.h"
#include "pkg/database/database.h"

using namespace rovalt;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
  if (argc < 2) {
    std::fprintf(stderr, "pemakaian: bench_obox_credit <main_db>\n");
    return 2;
  }
  const std::string main = argv[1];
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  for (const std::string& sql : service::patch::BuildMasterQueries(main, false, false)) {
    if (sql.find("obx_cr_006") == std::string::npos) continue;
    if (auto prepared = service::patch::PrepareMasterQuery(sql)) pool->Exec(*prepared);
  }
  auto target = std::make_shared<service::ReportTarget>();
  target->pool = pool;
  target->main_name = main;
  target->reporting_name = main + "_pelaporan";

  std::vector<double> form, ref;
  for (int i = 0; i < 3; ++i) {
    obox::ObxJob job;
    job.code = "cr006";
    job.periode = "20251231";
    job.prefix = "20251231_0";
    job.target = target;
    const auto start = bench::Clock::now();
    obox::RunCr006(job);
    form.push_back(bench::Seconds(start));
  }
  const std::string rows =
      pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(target->reporting_name,
                                                          "20251231_0_obx_cr_006_temp"))
          .rows[0][0].value_or("0");
  for (int i = 0; i < 3; ++i) ref.push_back(Reference(*pool));
  const double f = Median(form), r = Median(ref);
  std::printf("CR006 (%s kandidat): median %.3f s [%.3f %.3f %.3f]\n", rows.c_str(), f, form[0],
              form[1], form[2]);
  std::printf("reference (query + 300 agunan): median %.3f s [%.3f %.3f %.3f]\n", r, ref[0], ref[1],
              ref[2]);
  std::printf("ratio %.2fx (target <= 1.50x), peak RSS %ld MiB\n", f / r, bench::PeakRssKiB() / 1024);
  return 0;
}
