#include "modules/lapbul/calc/form08.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::calc {
namespace {

struct InvMasterInfo {
  std::string sandi_ojk, status, sandi_cabang;
  int64_t nilai_perolehan = 0;  // whole rupiah
};

// (type, source, status, office)
using AggKey = std::tuple<std::string, std::string, std::string, std::string>;
struct AggVal {
  int64_t biaya = 0, penyusutan = 0, tercatat = 0;
};

}  // namespace

void HitungForm08Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_08");
  const std::string& m = t.main_name;
  job.Report("08", "processing", 5, "Inisialisasi tabel Form 08...");
  const bool saldo_nol = IsYa(Setting(job, "APP_SETTING_INV_SALDO_NOL_MUNCUL"), true);
  const bool status_master = IsYa(Setting(job, "APP_SETTING_INV_STATUS_MENGACU_DATA_MASTER"), true);
  const bool with_id = CheckColumnExists(job.ctx, *t.pool, t.reporting_name,
                                         job.prefix + "_lbi_2018_08", "inventaris_id_internal");
  // Numbered 1…n, so that a rerun over the same core leaves the very same table.
  const bool numbered =
      CheckColumnExists(job.ctx, *t.pool, t.reporting_name, job.prefix + "_lbi_2018_08", "id");
  const std::string inventaris = db::QuoteIdent(m, "inventaris");
  const std::string jenis = db::QuoteIdent(m, "inv_kode_jenis");
  const std::string kantor = db::QuoteIdent(m, "app_kode_kantor");
  const std::string invtrans = db::QuoteIdent(m, "invtrans");
  // The master status as a whole-number text, alike in the skeleton and in the amounts' keys.
  const std::string status_sql = "CAST(CAST(b.status AS SIGNED) AS CHAR)";

  InJobTransaction(job, [&](db::Conn& conn) {
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    job.Report("08", "processing", 15, "Membuat kerangka master inventaris...");
    // Grouped over a derived table, so that every selected value is a group column or an
    // aggregate (ONLY_FULL_GROUP_BY).
    const std::string groups = std::string("x.sandi_cabang, x.sandi_ojk") + (status_master ? ", x.st" : "");
    conn.Exec(
        "INSERT INTO " + table + " (" + (numbered ? "id, " : "") +
        "flag_detail, sandi_kantor, jenis_aset, sumber_perolehan, status_aset, biaya_perolehan, "
        "akum_penyusutan, akum_kerugian_penurunan_nilai, nilai_tercatat, " +
        (with_id ? "inventaris_id_internal, " : "") + "metode_pengukuran) SELECT " +
        (numbered ? "ROW_NUMBER() OVER (ORDER BY " + groups + "), " : "") +
        "'D01', x.sandi_cabang, x.sandi_ojk, '99', " + (status_master ? "x.st" : "'2'") +
        ", 0, 0, 0, 0, " + (with_id ? "MIN(x.inventaris_id), " : "") + "'2' FROM (SELECT " +
        "b.inventaris_id, " + status_sql + " AS st, d.sandi_cabang, c.sandi_ojk FROM " + inventaris +
        " b LEFT JOIN " + jenis + " c ON b.kode_jenis = c.kode_jenis LEFT JOIN " + kantor +
        " d ON b.kode_kantor = d.kode_kantor WHERE b.status <> 3 AND c.sandi_ojk IS NOT NULL AND "
        "c.sandi_ojk <> '') x GROUP BY " + groups);

    job.Report("08", "processing", 25, "Memeriksa status inventaris terhapus...");
    // The removed items, the master and the transactions' sums in one statement: each part
    // fills columns of its own (no part's types mixed with another's), tagged by its first.
    std::set<std::string> removed;
    std::unordered_map<std::string, InvMasterInfo> master;
    struct Sums {
      std::string id, saldo, penyusutan;
    };
    std::vector<Sums> sums;
    EachRow(conn,
            "SELECT 'R', r.inventaris_id, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM (SELECT "
            "DISTINCT inventaris_id FROM " + invtrans +
                " WHERE my_kode_trans BETWEEN 300 AND 399 AND tgl_trans <= ?) r UNION ALL SELECT 'M', "
                "NULL, b.inventaris_id, c.sandi_ojk, " + status_sql + ", b.nilai_perolehan, "
                "d.sandi_cabang, NULL, NULL, NULL FROM " + inventaris + " b LEFT JOIN " + jenis +
                " c ON b.kode_jenis = c.kode_jenis LEFT JOIN " + kantor +
                " d ON b.kode_kantor = d.kode_kantor WHERE b.status <> 3 AND c.sandi_ojk <> '' UNION "
                "ALL SELECT 'A', NULL, NULL, NULL, NULL, NULL, NULL, inventaris_id, "
                "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 100 AND 199 THEN pokok ELSE 0 END), 0) - "
                "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 200 AND 299 THEN pokok ELSE 0 END), 0), "
                "COALESCE(SUM(CASE WHEN my_kode_trans BETWEEN 200 AND 299 THEN pokok ELSE 0 END), 0) "
                "FROM " + invtrans + " WHERE tgl_trans <= ? GROUP BY inventaris_id",
            {eom.iso, eom.iso}, [&](const db::Row& r) {
              const std::string part = Cell(r, 0);
              if (part == "R") {
                if (r[1]) removed.insert(*r[1]);
              } else if (part == "M") {
                if (!r[2] || !r[4]) return;
                master[*r[2]] = {Cell(r, 3), *r[4], Cell(r, 6), RupiahOf(Cell(r, 5))};
              } else if (r[7]) {
                sums.push_back({*r[7], Cell(r, 8), Cell(r, 9)});
              }
            });

    job.Report("08", "processing", 50, "Menghitung akumulasi saldo transaksi inventaris...");
    std::map<AggKey, AggVal> agg;
    for (const Sums& x : sums) {
      if (removed.count(x.id)) continue;
      const int64_t saldo = DecimalCents(x.saldo).value_or(0);
      if (saldo_nol ? saldo < 0 : saldo <= 0) continue;
      const auto it = master.find(x.id);
      if (it == master.end() || it->second.sandi_ojk.empty() || it->second.status == "3") continue;
      const InvMasterInfo& info = it->second;
      AggVal& v = agg[{info.sandi_ojk, "99", status_master ? info.status : "2", info.sandi_cabang}];
      v.biaya += info.nilai_perolehan;
      v.penyusutan += RupiahOf(x.penyusutan);
      v.tercatat += RupiahOfCents(saldo);
    }

    job.Report("08", "processing", 85, "Menyimpan agregasi aset ke database...");
    // A few statements for all the groups: each column takes the sum of every group's amount
    // whose key the row matches, as the one UPDATE per group applied one after another gave.
    constexpr size_t kGroupsPerStatement = 100;
    const std::string match = "(jenis_aset = ? AND sumber_perolehan = ? AND status_aset = ? AND sandi_kantor = ?)";
    const auto bind_key = [](std::vector<db::Value>& args, const AggKey& k) {
      args.emplace_back(std::get<0>(k));
      args.emplace_back(std::get<1>(k));
      args.emplace_back(std::get<2>(k));
      args.emplace_back(std::get<3>(k));
    };
    for (auto from = agg.begin(); from != agg.end();) {
      auto to = from;
      for (size_t n = 0; to != agg.end() && n < kGroupsPerStatement; ++to, ++n) {}
      std::string sql = "UPDATE " + table + " SET ";
      std::vector<db::Value> args;
      const char* const columns[] = {"biaya_perolehan", "akum_penyusutan", "nilai_tercatat"};
      for (size_t c = 0; c < 3; ++c) {
        sql += std::string(c ? ", " : "") + columns[c] + " = " + columns[c];
        for (auto it = from; it != to; ++it) {
          sql += " + CASE WHEN " + match + " THEN ? ELSE 0 END";
          bind_key(args, it->first);
          args.emplace_back(c == 0 ? it->second.biaya : c == 1 ? it->second.penyusutan : it->second.tercatat);
        }
      }
      sql += ", akum_kerugian_penurunan_nilai = 0 WHERE ";
      for (auto it = from; it != to; ++it) {
        sql += std::string(it == from ? "" : " OR ") + match;
        bind_key(args, it->first);
      }
      conn.Exec(sql, args);
      from = to;
    }
  });
  job.Report("08", "done", 100, "✅ Form 08 selesai dihitung dan disimpan.");
}

}  // namespace rovalt::lapbul::calc
