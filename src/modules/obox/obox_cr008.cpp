// CR008: the loans whose outstanding balance fell the most through repayments in the report's
// fourteen days, each with the cause of the fall and the customer's account counts.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

constexpr size_t kLookupChunk = 500;

// A principal movement signed by its class: `plus` adds, class 3 (repayments) subtracts.
std::string Signed(int plus) {
  return "IF(FLOOR(t.my_kode_trans/100) = " + std::to_string(plus) +
         ", t.pokok, IF(FLOOR(t.my_kode_trans/100) = 3, -t.pokok, 0))";
}

constexpr const char* kNotAdjustment = "(t.keterangan IS NULL OR t.keterangan NOT LIKE '%nyesuai%')";

// What one loan's transactions say (two repayments on its last day give the later description in
// text order, so that a run over the same data gives the same cause): the balances around its repayment date U, the balances
// around its last top-up and the description of its last repayment.
struct Movement {
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  bool has_l = false;
  double p1 = 0, p2 = 0;
  std::string last_text;
};

// The movements of `loans` (account, U) in one set query per chunk; a loan without a
// transaction on or before D is absent. Throws the database's error.
std::unordered_map<std::string, Movement> Movements(
    db::Conn& conn, const std::string& d_iso,
    const std::vector<std::pair<std::string, std::string>>& loans) {
  std::unordered_map<std::string, Movement> out;
  for (size_t from = 0; from < loans.size(); from += kLookupChunk) {
    const size_t to = std::min(loans.size(), from + kLookupChunk);
    std::string given;
    std::vector<db::Value> args;
    for (size_t i = from; i < to; ++i) {
      given += i > from ? " UNION ALL SELECT ?, CAST(? AS DATE)"
                        : "SELECT ? AS no_rekening, CAST(? AS DATE) AS u";
      args.push_back(loans[i].first);
      args.push_back(loans[i].second);
    }
    // Five sums and the last repayment's description take D, then the loans.
    std::vector<db::Value> all(6, d_iso);
    all.insert(all.end(), args.begin(), args.end());
    const std::string on_d = "t.tgl_trans <= ?";
    const db::ResultSet rs = conn.Query(
        "SELECT x.no_rekening, "
        "SUM(IF(" + on_d + " AND t.tgl_trans < x.u, " + Signed(1) + ", 0)) AS r1, "
        "SUM(IF(" + on_d + ", " + Signed(1) + ", 0)) AS r2, "
        "SUM(IF(" + on_d + " AND t.tgl_trans <= x.u, " + Signed(2) + ", 0)) AS r3, "
        "SUM(IF(" + on_d + " AND " + kNotAdjustment + ", " + Signed(2) + ", 0)) AS r4, "
        "SUM(" + on_d + ") AS on_d, x.l, "
        "SUM(IF(t.tgl_trans < x.l, " + Signed(1) + ", 0)) AS p1, "
        "SUM(IF(t.tgl_trans <= x.l, " + Signed(1) + ", 0)) AS p2, x.last_text "
        "FROM (SELECT v.no_rekening, v.u, "
        "(SELECT MAX(k.tgl_trans) FROM kretrans k WHERE k.no_rekening = v.no_rekening AND "
        "k.kode_trans IN ('060', '061', '062', '069', '080')) AS l, "
        "(SELECT t.keterangan FROM kretrans t WHERE t.no_rekening = v.no_rekening AND "
        "t.my_kode_trans = 300 AND t.tgl_trans <= ? AND " + kNotAdjustment +
        " ORDER BY t.tgl_trans DESC, t.keterangan DESC LIMIT 1) AS last_text FROM (" + given + ") v) x "
        "JOIN kretrans t ON t.no_rekening = x.no_rekening "
        "GROUP BY x.no_rekening, x.u, x.l, x.last_text",
        all);
    for (const db::Row& r : rs.rows) {
      auto num = [&](size_t i) { return i < r.size() && r[i] ? FloatVal(utils::DbValue::Bytes(*r[i])) : 0.0; };
      if (num(5) <= 0) continue;
      Movement m;
      m.r1 = num(1);
      m.r2 = num(2);
      m.r3 = num(3);
      m.r4 = num(4);
      m.has_l = r[6] && !r[6]->empty();
      m.p1 = num(7);
      m.p2 = num(8);
      m.last_text = r[9] ? *r[9] : "";
      out.emplace(r[0] ? *r[0] : "", std::move(m));
    }
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The account counts of every customer in W: the customer's loans realised on or before D, each
// counted before the window (repayments before D - 14) and at D when its balance is positive. A
// blank or all-zero reporting number is the core's placeholder, no customer's: matched by it,
// every customer carrying it would be counted as one. The customers are found by their id (the
// key of nasabah) and, apart, by `cif_expr` through W's numbers as `cif_key` gives them, so
// that neither match pairs every customer with every row of W; the few loans found then read
// their transactions through the account's index.
std::string CountStatement(const std::string& cif_expr, const std::string& cif_key,
                           const std::string& d_iso, const std::string& before_iso) {
  const std::string cls = "FLOOR(t.my_kode_trans/100)";
  return "UPDATE {W} w JOIN (SELECT m.cif, SUM(m.s1 > 0) AS n1, SUM(m.s2 > 0) AS n2 FROM ("
         "SELECT p.cif, p.no_rekening, "
         "SUM(IF(" + cls + " = 1, t.pokok, 0)) - SUM(IF(" + cls + " = 3 AND t.tgl_trans < '" +
         before_iso + "', t.pokok, 0)) AS s1, "
         "SUM(IF(" + cls + " = 1, t.pokok, 0)) - SUM(IF(" + cls + " = 3 AND t.tgl_trans <= '" +
         d_iso + "', t.pokok, 0)) AS s2 "
         "FROM (SELECT DISTINCT q.cif, b.no_rekening FROM ("
         "SELECT x.cif, c.nasabah_id FROM (SELECT DISTINCT no_cif AS cif FROM {W} WHERE no_cif IS "
         "NOT NULL) x JOIN nasabah c ON c.nasabah_id = x.cif UNION "
         "SELECT x.cif, c.nasabah_id FROM (SELECT DISTINCT " + cif_key + " AS cif FROM {W} WHERE "
         "no_cif IS NOT NULL AND no_cif NOT REGEXP '^[0 ]*$') x JOIN nasabah c ON " + cif_expr +
         " = x.cif) q JOIN kredit b ON b.nasabah_id = q.nasabah_id WHERE b.tgl_realisasi <= '" +
         d_iso + "') p STRAIGHT_JOIN kretrans t ON t.no_rekening = p.no_rekening "
         "GROUP BY p.cif, p.no_rekening) m GROUP BY m.cif) n ON n.cif = w.no_cif "
         "SET w.jml_rek_sebelum = n.n1, w.jml_rek = n.n2";
}

// The expression of a fallback column without its name.
std::string Bare(const std::string& expr) {
  const size_t as = expr.find(" AS ");
  return as == std::string::npos ? expr : expr.substr(0, as);
}

}  // namespace

void RunCr008(const ObxJob& job) {
  CreditFrame f(job, "cr008");
  f.Prepare();
  f.WidenCounts({"jml_rek_sebelum", "jml_rek"}, false);
  const CreditSettings& st = f.settings();
  const std::vector<std::string>& fb = f.fallback();
  const std::string d_iso = IsoDate(f.report_day()), s_iso = IsoDate(f.window_start());
  const std::string before_iso = IsoDate(f.report_day() - std::chrono::days(14));

  const std::string join = st.gen2 ? " JOIN " : " LEFT JOIN ";
  std::string sql =
      "SELECT b.kode_kantor, c.nama_nasabah, MIN(a.tgl_trans) AS tgl_trans, " + fb[6] + ", " +
      fb[5] + ", " + fb[4] + ", c.nasabah_id, " + fb[0] + ", c.no_id, a.no_rekening, " + fb[1] +
      ", b.jml_pinjaman, b.bi_gol_debitur, b.tgl_jatuh_tempo FROM kretrans a" + join +
      "kredit b ON a.no_rekening = b.no_rekening" + join +
      "nasabah c ON b.nasabah_id = c.nasabah_id"
      " WHERE a.tgl_trans >= ? AND a.tgl_trans <= ? AND a.my_kode_trans = 300 AND a.pokok > 0";
  if (st.channeling_only) sql += " AND b.kode_chanelling = '000'";
  // The window's first repayment is the row's date, so that its balance before it is the
  // balance before the whole fortnight's repayments; the account breaks ties.
  sql += " GROUP BY a.no_rekening ORDER BY SUM(a.pokok) DESC, a.no_rekening LIMIT " +
         std::to_string(std::max(130, st.n + 30));
  const std::vector<utils::RowMap> rows = f.Candidates(sql, {s_iso, d_iso}, "gagal query cr_008: ");

  DebtorGroups groups;
  std::unordered_map<std::string, Movement> moves;
  try {
    groups = ReadDebtorGroups(f.conn(), f.pool(), f.main());
  } catch (const std::exception& e) {
    if (job.Stopped()) throw Error("dibatalkan");
    throw Wrap("gagal membaca kelompok debitur", e);
  }
  try {
    std::vector<std::pair<std::string, std::string>> loans;
    loans.reserve(rows.size());
    for (const utils::RowMap& r : rows) {
      const utils::DbValue& u = RowCell(r, "tgl_trans");
      const auto day = ParseDateAny(u);
      char buf[16];
      if (day) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", day->year, day->month, day->day);
      loans.emplace_back(RowText(r, "no_rekening"), day ? std::string(buf) : StrVal(u));
    }
    moves = Movements(f.conn(), d_iso, loans);
  } catch (const std::exception& e) {
    if (job.Stopped()) throw Error("dibatalkan");
    throw Wrap("gagal membaca transaksi kredit", e);
  }

  const size_t n = rows.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const utils::RowMap& r = rows[j];
    const std::string account = RowText(r, "no_rekening");
    auto mv = moves.find(account);
    // Only a loan whose balance, adjustments left out, fell below its additions goes on.
    if (mv != moves.end() && mv->second.r4 < 0) {
      const Movement& m = mv->second;
      CreditRow out;
      out["flag_detail"] = std::string("D");
      out["sandi_kantor"] = GetSandiCabang(f.conn(), RowText(r, "kode_kantor"));
      out["nama_debitur"] = RowText(r, "nama_nasabah");
      out["no_cif"] = ReportingCif(RowText(r, "no_cif_slik"), RowText(r, "nasabah_id"));
      out["no_id"] = CleanIDNumber(RowTrimmed(r, "jenis_debitur") == "1" ? RowText(r, "slik_npwp")
                                                                       : RowText(r, "no_id"));
      out["kode_kelompok_kredit"] = DebtorGroupOf(groups, RowText(r, "kode_kelompok_kredit"));
      const std::string rek_slik = RowTrimmed(r, "no_rekening_slik");
      out["no_rekening"] = CleanIDNumber(rek_slik.empty() ? account : rek_slik);
      out["jenis_debitur"] = RowText(r, "bi_gol_debitur");
      const double plafon = FloatVal(RowCell(r, "jml_pinjaman"));
      out["plafon_sebelum"] = m.has_l ? std::max(0.0, m.p1) : plafon;
      out["plafon_sesudah"] = m.has_l ? std::max(0.0, m.p2) : plafon;
      const double before = RoundHalfAway(m.r1), after = RoundHalfAway(m.r2);
      out["baki_debet_sebelum"] = before;
      out["baki_debet_sesudah"] = after;
      const auto due = ParseDateAny(RowCell(r, "tgl_jatuh_tempo"));
      bool early = false;
      if (after <= 0 && due) {
        const std::chrono::year_month_day ymd{std::chrono::year{due->year},
                                              std::chrono::month{static_cast<unsigned>(due->month)},
                                              std::chrono::day{static_cast<unsigned>(due->day)}};
        early = std::chrono::sys_days{ymd} > f.report_day();
      }
      std::string cause;
      if (StartsWith(m.last_text, "Angsuran Pelunasan Sebagian") ||
          StartsWith(m.last_text, "Pelunasan Sebagian"))
        cause = "1";
      else if (m.r3 < 0 && !early)
        cause = "6";
      else if (early)
        cause = "2";
      out["penyebab_penurunan"] = cause;
      for (const char* zero : {"selisih_plafon", "selisih_baki_debet", "jml_rek_sebelum", "jml_rek"})
        out[zero] = 0;
      f.Add(std::move(out), account);
    }
    f.RowProgress(j + 1, n, 45, 25);
  }
  f.Flush();
  job.CheckStop();
  try {
    f.conn().Exec("UPDATE " + f.temp_table() +
                  " SET selisih_plafon = plafon_sebelum - plafon_sesudah, "
                  "selisih_baki_debet = baki_debet_sebelum - baki_debet_sesudah");
  } catch (const std::exception& e) {
    if (job.Stopped()) throw Error("dibatalkan");
    throw Wrap("gagal menghitung selisih Form CR008", e);
  }
  const std::string cif_expr = Bare(fb[0]);  // c.no_cif_slik, or c.nasabah_id without it
  const std::string cif_key = f.AsCoreText("nasabah", cif_expr.substr(2), "no_cif");
  f.Publish("IFNULL(penyebab_penurunan, '') <> '' AND selisih_baki_debet > 0",
            "selisih_baki_debet DESC, baki_debet_sebelum DESC, id",
            {CountStatement(cif_expr, cif_key, d_iso, before_iso)},
            "🔄 Update jumlah rekening per CIF...");
  job.Report(100, "✅ Form CR008 selesai.");
}

}  // namespace rovalt::obox
