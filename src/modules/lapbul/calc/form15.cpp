#include "modules/lapbul/calc/form15.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>

#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::lapbul::calc {
namespace {

std::string Txt(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

void ReadOrMissing(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
                   const std::function<void(const db::Row&)>& f) {
  try {
    BoundConn c = job.Acquire();
    c->Stream(sql, args, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                f(r);
                return true;
              });
  } catch (const std::exception& e) {
    job.ctx.Check();
    if (!IsMissingSource(e)) throw;
  }
}

}  // namespace

const std::vector<std::string>& Form15ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_rekening", "jenis", "gol_debitur",
      "hub_dengan_bank", "tgl_hapus_buku", "saldo_pokok_hapus_buku", "saldo_pokok_akum_tertagih",
      "saldo_pokok", "tgk_bunga_hapus_buku", "tgk_bunga_akum_tertagih",
      "tgk_bunga_akum_tamb_bunga", "tgk_bunga", "agunan_jenis", "agunan_alamat", "agunan_nilai"};
  return kCols;
}

std::shared_ptr<const Form15Cache::Maps> Form15Cache::Get(const Job& job, const std::string& iso) {
  {
    std::shared_lock lk(mu_);
    if (maps_) return maps_;
  }
  std::unique_lock lk(mu_);
  if (maps_) return maps_;
  auto maps = std::make_shared<Maps>();
  const Target& t = *job.target;
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  ReadOrMissing(job,
                "SELECT t.no_rekening, MAX(t.tgl_trans), SUM(t.pokok), SUM(t.bunga) FROM " +
                    db::QuoteIdent(m, "kretrans") +
                    " t WHERE t.my_kode_trans = 800 AND t.tgl_trans <= ? GROUP BY t.no_rekening",
                {iso}, [&](const db::Row& r) {
                  if (Txt(r, 0).empty()) return;
                  maps->hapus_buku[Txt(r, 0)] = {NormalizeDate(Txt(r, 1)).value_or(""),
                                                 RupiahOf(Txt(r, 2)), RupiahOf(Txt(r, 3))};
                });
  const std::string cols =
      "g.agunan_id, " +
      ColumnOr(job.ctx, pool, m, "kre_kode_jenis_agunan", "j", "sandi_ojk", "NULL", "sandi_ojk") +
      ", " + ColumnOr(job.ctx, pool, m, "kre_agunan", "g", "alamat_agunan", "NULL", "alamat_agunan") +
      ", " + ColumnOr(job.ctx, pool, m, "kre_agunan", "g", "nilai_pasar_detail", "NULL", "nilai");
  const std::string jenis = " LEFT JOIN " + db::QuoteIdent(m, "kre_kode_jenis_agunan") +
                            " j ON g.jenis_agunan_detail = j.kode_jenis_agunan";
  auto take = [](std::unordered_map<std::string, Agunan15>& into) {
    return [&into](const db::Row& r) {
      const std::string acc = Txt(r, 0);
      if (acc.empty() || into.count(acc)) return;  // the first row of an account stands
      Agunan15 a;
      if (!Txt(r, 2).empty()) a.jenis = Txt(r, 2);
      if (!Txt(r, 3).empty()) a.alamat = Txt(r, 3);
      a.nilai = RupiahOf(Txt(r, 4));
      into.emplace(acc, std::move(a));
    };
  };
  ReadOrMissing(job,
                "SELECT r.no_rekening, " + cols + " FROM " + db::QuoteIdent(m, "kre_agunan") +
                    " g JOIN " + db::QuoteIdent(m, "kre_agunan_relasi") +
                    " r ON r.agunan_id = g.agunan_id" + jenis + " ORDER BY r.no_rekening, g.agunan_id",
                {}, take(maps->linked));
  if (CheckColumnExists(job.ctx, pool, m, "kredit", "agunan_id1"))
    ReadOrMissing(job,
                  "SELECT k.no_rekening, " + cols + " FROM " + db::QuoteIdent(m, "kredit") +
                      " k JOIN " + db::QuoteIdent(m, "kre_agunan") +
                      " g ON g.agunan_id = k.agunan_id1" + jenis +
                      " WHERE k.agunan_id1 IS NOT NULL AND k.agunan_id1 <> '' ORDER BY k.no_rekening",
                  {}, take(maps->field));
  maps_ = std::move(maps);
  return maps_;
}

void Form15Cache::Reset() {
  std::unique_lock lk(mu_);
  maps_.reset();
}

void HitungForm15PerKantorProduk(const Job& job, Form15Cache& cache, const std::string& office,
                                 const std::string& product) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 15 belum disiapkan");
  const std::string varian = Setting(job, "LBI_VARIAN_QXB");
  const std::string versi = Setting(job, "LBI_VERSI_AGUNAN");
  const bool gen2 = utils::IsQXBGen2(t.pool, t.main_name, {varian, Setting(job, "SYS_KODE_VARIAN_QXB")});
  const bool linked = gen2 || EqualFold(versi, "Dengan Transaksi");
  const auto maps = cache.Get(job, eom.iso);

  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  auto pick = [&](const char* first, const char* second, const char* fallback) {
    for (const char* c : {first, second})
      if (CheckColumnExists(job.ctx, pool, m, "kredit", c))
        return "MAX(COALESCE(k." + db::QuoteIdent(c) + ", '" + fallback + "'))";
    return "'" + std::string(fallback) + "'";
  };
  auto sum = [](const char* col, const char* range) {
    return std::string("SUM(CASE WHEN t.my_kode_trans ") + range + " THEN t." + col + " ELSE 0 END)";
  };
  const std::string remaining = sum("pokok", "BETWEEN 800 AND 899") + " - " + sum("pokok", "BETWEEN 900 AND 999");
  const std::string arrears = sum("bunga", "= 800") + " - " + sum("bunga", "= 900");
  const std::string sql =
      "SELECT t.no_rekening, " + remaining + ", " + sum("pokok", "BETWEEN 900 AND 999") + ", " +
      sum("bunga", "BETWEEN 900 AND 999") + ", " + arrears + ", MAX(k.nasabah_id), " +
      pick("bi_gol_debitur", "gol_debitur", "875") + ", " +
      pick("kode_keterkaitan", "keterkaitan", "20") + ", MAX(d.sandi_cabang) FROM " +
      db::QuoteIdent(m, "kretrans") + " t JOIN " + db::QuoteIdent(m, "kredit") +
      " k ON t.no_rekening = k.no_rekening LEFT JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
      " d ON k.kode_kantor = d.kode_kantor WHERE t.tgl_trans <= ? AND t.my_kode_trans BETWEEN 800 "
      "AND 999 AND d.sandi_cabang = ? AND k.kode_produk = ? GROUP BY t.no_rekening HAVING (" +
      remaining + ") > 0 OR ((" + remaining + ") = 0 AND (" + arrears + ") > 0) ORDER BY t.no_rekening";
  std::vector<std::vector<db::Value>> rows;
  {
    BoundConn c = job.Acquire();
    c->Stream(sql, {eom.iso, office, product}, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                const std::string acc = Txt(r, 0);
                if (acc.empty()) return true;
                HapusBukuData hb;
                if (auto it = maps->hapus_buku.find(acc); it != maps->hapus_buku.end()) hb = it->second;
                const int64_t sisa = std::max<int64_t>(0, RupiahOf(Txt(r, 1)));
                const int64_t pokok_tertagih = RupiahOf(Txt(r, 2));
                int64_t bunga_tertagih = RupiahOf(Txt(r, 3));
                int64_t tgk = std::max<int64_t>(0, RupiahOf(Txt(r, 4)));
                int64_t bunga_hb = hb.bunga;
                if (bunga_hb <= 0 && bunga_tertagih > 0) bunga_hb = bunga_tertagih = tgk = 0;
                const std::string rel = Txt(r, 7);
                const std::string hub = rel == "1" || rel == "12" ? "12" : rel == "3" ? "11" : "20";
                std::string gol = Txt(r, 6);
                if (gol.empty()) gol = "875";
                Agunan15 ag;
                const auto& src = linked ? maps->linked : maps->field;
                if (auto it = src.find(acc); it != src.end()) ag = it->second;
                rows.push_back({std::string("D01"), Txt(r, 8), CleanTextNum(Txt(r, 5)),
                                CleanTextNum(acc), std::string("10"), gol, hub, DateValue(hb.tgl_trans),
                                hb.pokok, pokok_tertagih, sisa, bunga_hb, bunga_tertagih, int64_t{0},
                                tgk, ag.jenis, ag.alamat, ag.nilai});
                return true;
              });
  }
  if (rows.empty()) return;
  InJobTransaction(job, [&](db::Conn& conn) {
    FormWriter w(conn, job.write_table, Form15ColumnNames(), 1000, "flushBatchForm15 error: ");
    for (const auto& r : rows) w.Add(r);
    w.Flush();
  });
}

}  // namespace rovalt::lapbul::calc
