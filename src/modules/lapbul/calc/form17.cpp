/*
 * Builds the rows of Form 17 for one month and replaces the form's table with them.
 * HitungForm17Task first reads the depreciation summed per asset, then the acquisitions, and joins
 * the two in memory under the folded asset id. Form17Shares spreads each asset's depreciation over
 * its acquisitions, and what is left of each one decides whether it gets a row. Reading and
 * sharing are finished before the write transaction opens, so a failure there leaves the old rows
 * untouched.
 */
#include "modules/lapbul/calc/form17.h"

#include <map>
#include <unordered_map>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

// One acquisition as read, kept in query order. The amount stays in exact cents and tgl holds
// eight digits, YYYYMMDD, until the row is written.
struct Acquisition {
  std::string asset, sandi_cabang, sandi_ojk, alamat, tgl;
  int64_t pokok_cents = 0;
};

}  // namespace

const std::vector<std::string>& Form17ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail",  "sandi_kantor",    "no_register",          "jenis_properti",
      "alamat_properti", "koordinat",    "tgl_penetapan",        "nilai_perolehan",
      "akumulasi_penyusutan", "jumlah",  "metode_pengukuran"};
  return kCols;
}

std::vector<int64_t> Form17Shares(int64_t depreciation, const std::vector<int64_t>& pokok_cents) {
  std::vector<int64_t> out(pokok_cents.size(), 0);
  if (out.empty()) return out;
  // 128 bits, since rupiah times cents can pass the 64-bit range before the division brings it
  // back down.
  __int128 total = 0;
  for (int64_t p : pokok_cents) total += p;
  int64_t given = 0;
  if (total > 0)
    for (size_t i = 0; i + 1 < out.size(); ++i) {
      const __int128 share = static_cast<__int128>(depreciation) * pokok_cents[i] / total;
      out[i] = static_cast<int64_t>(share);
      given += out[i];
    }
  // The last share takes what rounding left, so the shares add up to the depreciation exactly: 100
  // over three equal values gives 33, 33 and 34.
  out.back() = depreciation - given;
  return out;
}

std::string Form17Address(const std::string& built) {
  std::string a(utils::TrimSpace(built));
  // The literal is what the query's CONCAT yields, once trimmed, when all three parts are empty,
  // so it has to change together with that query.
  if (a.empty() || a == "Desa/Kel.  Kec. Kab/Kota.") a = "Alamat";
  // The query's LEFT counts characters and this cut counts bytes, so an address with accented
  // letters can still be shortened here.
  return CutUtf8(a, 50);
}

void HitungForm17Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_17");
  const std::string& m = t.main_name;
  job.Report("17", "processing", 10, "Menyiapkan Form 17...");
  const std::string invtrans = db::QuoteIdent(m, "invtrans");
  const ColumnSet master = TableColumns(job.ctx, *t.pool, m, "inventaris");
  // A column the master lacks reads as an empty string. The COALESCE matters as well: CONCAT turns
  // NULL when one argument is NULL, and the row would then be dropped below.
  auto part = [&](const char* col) {
    return "COALESCE(" + (master.Has(col) ? "m." + db::QuoteIdent(col) : std::string("''")) + ", '')";
  };
  std::unordered_map<std::string, int64_t> depreciation;  // whole rupiah
  std::vector<Acquisition> rows;
  {
    BoundConn c = job.Acquire();
    EachRow(*c,
            "SELECT inventaris_id, SUM(pokok) FROM " + invtrans +
                " WHERE my_kode_trans = 500 AND tgl_trans <= ? GROUP BY inventaris_id",
            {eom.iso}, [&](const db::Row& r) {
              if (r[0] && r[1]) depreciation[ServerFolded(*r[0])] = RupiahOf(*r[1]);
            });
    EachRow(*c,
            "SELECT i.inventaris_id, k.sandi_cabang, COALESCE(NULLIF(r.sandi_ojk, ''), '02'), "
            "LEFT(CONCAT('Desa/Kel. ', " + part("tanah_desa") + ", ' Kec.', " +
                part("tanah_kecamatan") + ", ' Kab/Kota.', " + part("tanah_kabupaten") +
                "), 50), i.tgl_trans, i.pokok FROM " + invtrans + " i JOIN " +
                db::QuoteIdent(m, "inventaris") + " m ON i.inventaris_id = m.inventaris_id JOIN " +
                db::QuoteIdent(m, "app_kode_kantor") + " k ON m.kode_kantor = k.kode_kantor LEFT JOIN " +
                db::QuoteIdent(m, "inv_kode_jenis") +
                " r ON m.kode_jenis = r.kode_jenis WHERE i.my_kode_trans = 400 AND i.tgl_trans <= ? "
                "ORDER BY i.inventaris_id, i.tgl_trans, i.pokok",
            {eom.iso}, [&](const db::Row& r) {
              for (size_t i = 0; i < 6; ++i)
                if (!r[i]) return;
              const auto cents = DecimalCents(*r[5]);
              const auto date = NormalizeDate(*r[4]);
              // A row whose amount or date cannot be read is left out before the sharing, so it
              // takes no part of the depreciation.
              if (!cents || !date) return;
              rows.push_back({*r[0], *r[1], *r[2], *r[3], *date, *cents});
            });
  }
  // Each asset's depreciation over its acquisitions, so that it is taken off only once.
  std::map<std::string, std::vector<size_t>> by_asset;
  // Positions are collected in query order, by date and then value within an id, so the rounding
  // remainder lands on the same acquisition in every run.
  for (size_t i = 0; i < rows.size(); ++i) by_asset[ServerFolded(rows[i].asset)].push_back(i);
  std::vector<int64_t> share(rows.size(), 0);
  for (const auto& [asset, idx] : by_asset) {
    const auto it = depreciation.find(asset);
    if (it == depreciation.end()) continue;
    std::vector<int64_t> pokok;
    for (size_t i : idx) pokok.push_back(rows[i].pokok_cents);
    const std::vector<int64_t> s = Form17Shares(it->second, pokok);
    for (size_t k = 0; k < idx.size(); ++k) share[idx[k]] = s[k];
  }
  // Numbered 1…n, so that a rerun over the same core leaves the very same table.
  const bool with_id =
      CheckColumnExists(job.ctx, *t.pool, t.reporting_name, job.prefix + "_lbi_2018_17", "id");
  std::vector<std::string> cols = Form17ColumnNames();
  if (with_id) cols.push_back("id");
  size_t written = 0;
  InJobTransaction(job, [&](db::Conn& conn) {
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    FormWriter w(conn, table, cols, 1000, "insert form 17: ");
    int64_t id = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Acquisition& a = rows[i];
      // Shares are whole rupiah, hence the factor: a value of 1,000,000 with a share of 400,000
      // leaves 60,000,000 cents, written as 600,000.
      const int64_t net_cents = a.pokok_cents - share[i] * 100;
      if (net_cents <= 0) continue;
      std::vector<db::Value> row = {
          std::string("D01"), a.sandi_cabang, CleanTextNum(a.asset),
          std::string(a.sandi_ojk == "101" ? "3" : a.sandi_ojk), Form17Address(a.alamat),
          std::string(kForm17Koordinat), DateValue(a.tgl), RupiahOfCents(a.pokok_cents), share[i],
          RupiahOfCents(net_cents), int64_t{1}};
      // Counted only for rows that are written, so skipped acquisitions leave no gap; the value
      // comes last, as "id" does in cols.
      if (with_id) row.emplace_back(++id);
      w.Add(std::move(row));
    }
    w.Flush();
    written = w.written();
  });
  job.Report("17", "done", 100, "✅ Form 17 selesai dihitung (" + std::to_string(written) + " baris).");
}

}  // namespace rovalt::lapbul::calc
