// CR006: the loans that received a principal disbursement in the report's fourteen days, the N
// with the largest limit, one row per loan.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

// A date as eight digits: a date value as yyyymmdd, any other its digits cut to eight; nothing
// is NULL (a DATE column takes no empty text).
db::Value DateText(const utils::DbValue& v) {
  if (v.kind == utils::DbValue::Kind::kDateTime) {
    // A zero date has no calendar day, so it goes in as NULL and not as the text 00000000.
    if (v.dt.IsZero()) return db::Null{};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.dt.year, v.dt.month, v.dt.day);
    return std::string(buf);
  }
  // Text such as "2024-03-15 10:20:00" becomes 20240315: the separators drop out and the time
  // digits fall past the eighth place.
  std::string digits;
  for (char c : StrVal(v))
    if (c >= '0' && c <= '9' && digits.size() < 8) digits += c;
  if (digits.empty()) return db::Null{};
  return digits;
}

// The fraction is cut before the comparison, so 1.9 still gives "01". A NULL bi_sifat reaches here
// as 0 and gives "05", like every value other than 1 and 3.
std::string Jenis(double bi_sifat) {
  const double whole = std::trunc(bi_sifat);
  return whole == 1 ? "01" : whole == 3 ? "03" : "05";
}

}  // namespace

// One query picks the candidate loans, one call reads the collateral for all of them, and the loop
// then builds and stages a row per loan before Publish closes the form.
void RunCr006(const ObxJob& job) {
  CreditFrame f(job, "cr006");
  f.Prepare();
  const CreditSettings& st = f.settings();
  const std::string& main = f.main();
  const std::vector<std::string>& fb = f.fallback();

  // The balance comes from kredit_history, narrowed to the report day inside the join, or from a
  // table resolved for that day, which is joined without a date condition.
  std::string snapshot;
  bool snapshot_has_counted = false;
  if (st.gen2) {
    snapshot = "kredit_history";
    snapshot_has_counted = CheckColumnExists(f.pool(), main, "kredit_history", "jaminan_diperhitungkan");
  } else {
    snapshot = ResolveKreRETable(f.pool(), main, st.metode, f.report_day());
    snapshot_has_counted = CheckColumnExists(f.pool(), main, snapshot, "jaminan_diperhitungkan");
  }
  // The loan table and the snapshot are probed separately, because the counted collateral
  // expression depends on which of them carries the column.
  const bool loan_has_counted = CheckColumnExists(f.pool(), main, "kredit", "jaminan_diperhitungkan");

  // With gen2 a loan lacking its customer, its history row of the day or its credit type drops
  // out. Otherwise the left joins keep it, and missing numbers later read as 0.
  const std::string join = st.gen2 ? " JOIN " : " LEFT JOIN ";
  const std::string d_iso = IsoDate(f.report_day()), s_iso = IsoDate(f.window_start());
  std::vector<db::Value> args;
  std::string sql =
      "SELECT b.kode_kantor, c.nama_nasabah, c.nasabah_id, " + fb[0] + ", c.no_id, a.no_rekening, " +
      fb[1] + ", b.bi_sifat, b.tgl_realisasi, b.tgl_jatuh_tempo, b.bi_gol_debitur, " + fb[2] +
      ", b.sektor_ekonomi, b.suku_bunga_per_tahun, b.jml_pinjaman, d.baki_debet, " + fb[6] + ", " +
      fb[4] + ", " + fb[5] + ", e.sandi_ojk AS suku_bunga_cara, b.type_kolek, " +
      CountedCollateral("d", loan_has_counted, snapshot_has_counted) +
      ", b.kode_jenis_usaha"
      " FROM kretrans a" +
      join + "kredit b ON a.no_rekening = b.no_rekening" + join +
      "nasabah c ON b.nasabah_id = c.nasabah_id" + join + snapshot +
      " d ON b.no_rekening = d.no_rekening" + (st.gen2 ? " AND d.tanggal = ?" : "") + join +
      "kre_kode_type e ON b.type_kredit = e.kode_type_kredit"
      " WHERE a.tgl_trans >= ? AND a.tgl_trans <= ? AND a.my_kode_trans = 100 AND a.pokok > 0";
  // Values are bound in the order their marks stand in the text: the snapshot date sits in the
  // join, so it goes before the two window dates of the WHERE.
  if (st.gen2) args.push_back(d_iso);
  args.push_back(s_iso);
  args.push_back(d_iso);
  // This leaves out types 500 to 599, for instance 512 / 100 floors to 5. A NULL type is left out
  // too, since NULL <> 5 is not true.
  if (!st.type500) sql += " AND FLOOR(b.type_kredit/100) <> 5";
  // A disbursement without a description is no adjustment.
  sql += " AND (a.kode_trans <> '140' AND (a.keterangan IS NULL OR a.keterangan NOT LIKE "
         "'%nyesuai%'))";
  // This narrows the list to loans whose own realisation date lies in the window. Its two dates
  // come last in the text, so they are appended last.
  if (st.first_realisation_only) {
    sql += " AND b.tgl_realisasi >= ? AND b.tgl_realisasi <= ?";
    args.push_back(s_iso);
    args.push_back(d_iso);
  }
  if (st.channeling_only) sql += " AND b.kode_chanelling = '000'";
  // The account breaks ties, so that a run over the same data gives the same table.
  sql += " GROUP BY b.no_rekening ORDER BY b.jml_pinjaman DESC, b.no_rekening LIMIT " +
         std::to_string(std::max(300, 3 * st.n));

  // The limit leaves a margin over N: N = 50 asks for 300 loans, N = 200 for 600.
  const std::vector<utils::RowMap> rows = f.Candidates(sql, args, "gagal query cr_006: ");

  // Entry j belongs to rows[j]; the loop relies on both keeping the same order.
  std::vector<std::string> accounts;
  accounts.reserve(rows.size());
  for (const utils::RowMap& r : rows) accounts.push_back(RowText(r, "no_rekening"));
  const std::unordered_map<std::string, AgunanRow> agunan = f.Agunan(accounts);

  const size_t n = rows.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const utils::RowMap& r = rows[j];
    const std::string account = accounts[j];
    CreditRow out;
    DebtorColumns(f.conn(), r, account, out);
    out["kode_kelompok_kredit"] = GetDeskripsiKelompok(f.conn(), RowText(r, "kode_kelompok_kredit"));
    out["jenis"] = Jenis(FloatVal(RowCell(r, "bi_sifat")));
    out["tgl_mulai"] = DateText(RowCell(r, "tgl_realisasi"));
    out["tgl_jt"] = DateText(RowCell(r, "tgl_jatuh_tempo"));
    out["kategori_usaha"] = RowText(r, "kode_jenis_usaha");
    out["persen_suku_bunga"] = FloatVal(RowCell(r, "suku_bunga_per_tahun"));
    out["perhitungan_suku_bunga"] = InterestCode(RowText(r, "suku_bunga_cara"), RowText(r, "type_kolek"));
    const double plafon = FloatVal(RowCell(r, "jml_pinjaman"));
    // Both limit columns take the loan's own limit, so the closing order by plafon_efektif follows
    // the same amount the query sorted on.
    out["plafon_awal"] = plafon;
    out["plafon_efektif"] = plafon;
    out["baki_debet"] = RoundHalfAway(FloatVal(RowCell(r, "baki_debet")));
    // A loan without collateral leaves this empty and still passes through the rule, so its
    // collateral columns are filled as well.
    std::optional<AgunanRow> col;
    if (auto it = agunan.find(account); it != agunan.end()) col = it->second;
    const AgunanResult a = ApplyAgunanRule(col, FloatVal(RowCell(r, "jaminan_diperhitungkan")),
                                           st.value_from_agunan, st.type5_unbound_213);
    CollateralColumns(a, out);
    f.Add(std::move(out), account);
    f.RowProgress(j + 1, n, 55, 50);
  }
  // Equal limits are ordered by the id of the staged row.
  f.Publish("", "plafon_efektif DESC, id", {});
  job.Report(100, "✅ Form CR006 selesai.");
}

}  // namespace rovalt::obox
