#include "modules/lapbul/calc/form08.h"

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {

void HitungForm08Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_08");
  const std::string& m = t.main_name;
  job.Report("08", "processing", 5, "Inisialisasi tabel Form 08...");
  // The form's columns are probed while the settings are read: the probe opens the run's first
  // connection to the bank, which the transaction below then takes again.
  auto probed = std::async(std::launch::async, [&] {
    const std::string form = job.prefix + "_lbi_2018_08";
    return std::pair(CheckColumnExists(job.ctx, *t.pool, t.reporting_name, form, "inventaris_id_internal"),
                     CheckColumnExists(job.ctx, *t.pool, t.reporting_name, form, "id"));
  });
  const std::vector<std::string> flags =
      Settings(job, {"APP_SETTING_INV_SALDO_NOL_MUNCUL", "APP_SETTING_INV_STATUS_MENGACU_DATA_MASTER"});
  const bool saldo_nol = IsYa(flags[0], true);
  const bool status_master = IsYa(flags[1], true);
  // Numbered 1…n, so that a rerun over the same core leaves the very same table.
  const auto [with_id, numbered] = probed.get();
  const std::string inventaris = db::QuoteIdent(m, "inventaris");
  const std::string jenis = db::QuoteIdent(m, "inv_kode_jenis");
  const std::string kantor = db::QuoteIdent(m, "app_kode_kantor");
  const std::string invtrans = db::QuoteIdent(m, "invtrans");
  // The master status as a whole-number text, alike in the skeleton and in the amounts' keys.
  const std::string status_sql = "CAST(CAST(b.status AS SIGNED) AS CHAR)";
  const std::string masters = inventaris + " b LEFT JOIN " + jenis + " c ON b.kode_jenis = c.kode_jenis "
                              "LEFT JOIN " + kantor + " d ON b.kode_kantor = d.kode_kantor";
  // Whole rupiah of the exact cents, halves away from zero (the cents rounded first).
  const auto rupiah = [](const std::string& x) { return "ROUND(ROUND(" + x + ", 2), 0)"; };

  // The skeleton: one zero row per office, type (and master status), grouped over a derived
  // table so that every selected value is a group column or an aggregate (ONLY_FULL_GROUP_BY).
  const std::string groups = std::string("x.sandi_cabang, x.sandi_ojk") + (status_master ? ", x.st" : "");
  const std::string skeleton =
      "SELECT x.sandi_cabang, x.sandi_ojk, " + std::string(status_master ? "x.st" : "'2'") +
      " AS st, MIN(x.inventaris_id) AS first_id FROM (SELECT b.inventaris_id, " + status_sql +
      " AS st, d.sandi_cabang, c.sandi_ojk FROM " + masters + " WHERE b.status <> 3 AND c.sandi_ojk "
      "IS NOT NULL AND c.sandi_ojk <> '') x GROUP BY " + groups;
  // The amounts per key of the assets standing at the month end: not removed (no 300–399 up to
  // then, seen in the same one read of the transactions as the balance), of a positive balance
  // (or zero with APP_SETTING_INV_SALDO_NOL_MUNCUL), each asset's amounts rounded to whole rupiah
  // before they are summed. An asset without an office keys on the empty office, as the row of
  // an office coded '' would take it.
  const std::string amounts =
      "SELECT c.sandi_ojk, " + (status_master ? status_sql : std::string("'2'")) +
      " AS st, COALESCE(d.sandi_cabang, '') AS sandi_cabang, SUM(COALESCE(" +
      rupiah("b.nilai_perolehan") + ", 0)) AS biaya, SUM(" + rupiah("v.penyusutan") +
      ") AS penyusutan, SUM(" + rupiah("v.saldo") + ") AS tercatat FROM (SELECT inventaris_id, "
      "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 100 AND 199 THEN pokok ELSE 0 END), 0) - "
      "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 200 AND 299 THEN pokok ELSE 0 END), 0) AS saldo, "
      "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 200 AND 299 THEN pokok ELSE 0 END), 0) AS "
      "penyusutan, MAX(my_kode_trans BETWEEN 300 AND 399) AS removed FROM " + invtrans +
      " WHERE tgl_trans <= ? GROUP BY inventaris_id) v JOIN " + masters +
      " ON b.inventaris_id = v.inventaris_id WHERE b.status <> 3 AND c.sandi_ojk <> '' AND "
      "COALESCE(v.removed, 0) = 0 AND ROUND(v.saldo, 2) " + (saldo_nol ? ">=" : ">") +
      " 0 GROUP BY 1, 2, 3";
  const std::string order = std::string("s.sandi_cabang, s.sandi_ojk") + (status_master ? ", s.st" : "");

  InJobTransaction(job, [&](db::Conn& conn) {
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    job.Report("08", "processing", 25, "Menghitung dan menyimpan agregasi aset...");
    // Skeleton and amounts in one statement: a key's amounts land on the skeleton row of the
    // same office, type and status, and amounts of a key without a row are dropped.
    conn.Exec(
        "INSERT INTO " + table + " (" + (numbered ? "id, " : "") +
            "flag_detail, sandi_kantor, jenis_aset, sumber_perolehan, status_aset, biaya_perolehan, "
            "akum_penyusutan, akum_kerugian_penurunan_nilai, nilai_tercatat, " +
            (with_id ? "inventaris_id_internal, " : "") + "metode_pengukuran) SELECT " +
            (numbered ? "ROW_NUMBER() OVER (ORDER BY " + order + "), " : "") +
            "'D01', s.sandi_cabang, s.sandi_ojk, '99', s.st, COALESCE(a.biaya, 0), "
            "COALESCE(a.penyusutan, 0), 0, COALESCE(a.tercatat, 0), " +
            (with_id ? "s.first_id, " : "") + "'2' FROM (" + skeleton + ") s LEFT JOIN (" + amounts +
            ") a ON a.sandi_ojk = s.sandi_ojk AND a.st = s.st AND a.sandi_cabang = s.sandi_cabang "
            "ORDER BY " + order,
        {eom.iso});
  });
  job.Report("08", "done", 100, "✅ Form 08 selesai dihitung dan disimpan.");
}

}  // namespace rovalt::lapbul::calc
