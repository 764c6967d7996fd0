// CR007: the loans whose limit grew most through a top-up in the report's fourteen days, with
// their limit and balance before and after, and the customer's accounts before the window and
// on the report date.

#include <algorithm>
#include <cstdio>

#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

constexpr size_t kLookupChunk = 1000;

// The two count columns hold up to 999.99: a customer with ten or more listed loans is no longer
// clipped at 9.99.
const std::vector<std::string> kCountColumns = {"jml_rek_sebelum", "jml_rek"};


// A DATE column of an older form table may not take a zero date; an empty date is NULL.
bool EmptyDate(const std::string& s) { return s.empty() || s.rfind("0000-00-00", 0) == 0; }

// What the per-loan lookups give for one candidate.
struct TopUp {
  double p1 = 0, p2 = 0;        // tranche disbursements before L / through U
  double before = 0, after = 0;  // class 1 − class 3 before U / through U
};

// The lookups of `accounts` (each with its top-up date U), one pair of set statements per 1,000:
// the last top-up date L over all dates, then the tranche and balance sums against L and U.
std::unordered_map<std::string, TopUp> LookupTopUps(
    CreditFrame& f, const std::vector<std::pair<std::string, std::string>>& accounts) {
  std::unordered_map<std::string, TopUp> out;
  for (size_t from = 0; from < accounts.size(); from += kLookupChunk) {
    f.job().CheckStop();
    const size_t to = std::min(accounts.size(), from + kLookupChunk);
    std::vector<db::Value> keys;
    for (size_t i = from; i < to; ++i) keys.push_back(accounts[i].first);
    std::unordered_map<std::string, std::string> last;
    const db::ResultSet ls = f.conn().Query(
        "SELECT no_rekening, MAX(tgl_trans) FROM kretrans WHERE no_rekening IN (" +
            db::Placeholders(to - from) +
            ") AND kode_trans IN ('060', '061', '062', '069', '080') GROUP BY no_rekening",
        keys);
    for (const db::Row& r : ls.rows) last[Cell(r, 0)] = Cell(r, 1);

    std::string k;
    std::vector<db::Value> args;
    for (size_t i = from; i < to; ++i) {
      const auto& [account, u] = accounts[i];
      auto it = last.find(account);
      const std::string l = it == last.end() || EmptyDate(it->second) ? u : it->second;
      k += std::string(i > from ? " UNION ALL " : "") + "SELECT ? AS no_rekening, ? AS l, ? AS u";
      args.insert(args.end(), {account, l, u});
    }
    const std::string tranche =
        "a.my_kode_trans = 100 AND a.kode_trans = '140' AND LEFT(a.keterangan, 9) = 'Pencairan'";
    const db::ResultSet rs = f.conn().Query(
        "SELECT k.no_rekening,"
        " SUM(CASE WHEN " + tranche + " AND a.tgl_trans < k.l THEN a.pokok ELSE 0 END),"
        " SUM(CASE WHEN " + tranche + " AND a.tgl_trans <= k.u THEN a.pokok ELSE 0 END),"
        " SUM(CASE WHEN a.tgl_trans < k.u THEN CASE FLOOR(a.my_kode_trans / 100) WHEN 1 THEN"
        " a.pokok WHEN 3 THEN -a.pokok ELSE 0 END ELSE 0 END),"
        " SUM(CASE WHEN a.tgl_trans <= k.u THEN CASE FLOOR(a.my_kode_trans / 100) WHEN 1 THEN"
        " a.pokok WHEN 3 THEN -a.pokok ELSE 0 END ELSE 0 END)"
        " FROM (" + k + ") k JOIN kretrans a ON a.no_rekening = k.no_rekening"
        " GROUP BY k.no_rekening",
        args);
    for (const db::Row& r : rs.rows) {
      auto num = [&](size_t i) { return r[i] ? FloatVal(utils::DbValue::Bytes(*r[i])) : 0.0; };
      out[Cell(r, 0)] = {num(1), num(2), num(3), num(4)};
    }
  }
  return out;
}

}  // namespace

void RunCr007(const ObxJob& job) {
  CreditFrame f(job, "cr007");
  f.Prepare();
  const CreditSettings& st = f.settings();
  const std::vector<std::string>& fb = f.fallback();
  const std::vector<std::string> own = ReadSettings(
      job.sysparam, job.ctx,
      {"OBX_RC_DROPING_MASUK_CR007", "OBX_REK_TOP_UP_HANYA_KODE_80",
       "OBX_UPDATE_PLAFON_SEBELUM_DAN_SESUDAH"});
  const bool droping = FlagOn(own[0]), only80 = FlagOn(own[1]), plafon_is_balance = FlagOn(own[2]);

  f.WidenCounts(kCountColumns);

  const std::string d_iso = IsoDate(f.report_day()), s_iso = IsoDate(f.window_start());
  std::vector<db::Value> args;
  std::string from, cond;
  if (droping || !st.gen2) {
    from = " FROM kretrans a LEFT JOIN kredit b ON a.no_rekening = b.no_rekening"
           " LEFT JOIN nasabah c ON b.nasabah_id = c.nasabah_id";
    cond = droping ? "(((a.my_kode_trans = 80 OR a.my_kode_trans = 60 OR a.my_kode_trans = 10) AND "
                     "b.type_kredit <> '500') OR (a.my_kode_trans = 100 AND b.type_kredit = '500'))"
                   : "a.my_kode_trans IN (80, 60, 10)";
  } else {
    // The window's top-ups first, through the code-and-date index OBOX makes; only their loans
    // and those loans' history rows of the day are looked up (by key). Led by the loans, every
    // loan's whole journal was read; a lookup into the history for every loan cost more still.
    from = " FROM kretrans a STRAIGHT_JOIN kredit b ON a.no_rekening = b.no_rekening"
           " JOIN nasabah c ON b.nasabah_id = c.nasabah_id"
           " STRAIGHT_JOIN kredit_history d ON b.no_rekening = d.no_rekening AND d.tanggal = ?";
    args.push_back(d_iso);
    cond = only80 ? "a.my_kode_trans = 80" : "a.my_kode_trans IN (80, 60, 10)";
  }
  std::string sql = "SELECT b.kode_kantor, c.nama_nasabah, " + fb[6] + ", " + fb[5] + ", " + fb[4] +
                    ", c.nasabah_id, " + fb[0] + ", c.no_id, a.no_rekening, " + fb[1] +
                    ", MAX(a.tgl_trans) AS tgl_trans, b.jml_pinjaman, b.bi_gol_debitur" + from +
                    " WHERE a.tgl_trans >= ? AND a.tgl_trans <= ? AND " + cond + " AND a.pokok > 0";
  args.push_back(s_iso);
  args.push_back(d_iso);
  if (st.channeling_only) sql += " AND b.kode_chanelling = '000'";
  // The row carries the loan's latest top-up of the window; the account breaks ties.
  sql += " GROUP BY a.no_rekening ORDER BY SUM(a.pokok) DESC, a.no_rekening LIMIT " +
         std::to_string(std::max(300, 3 * st.n));
  const std::vector<utils::RowMap> rows = f.Candidates(sql, args, "query cr_007 failed: ");

  // U of each candidate: the top-up date as yyyy-mm-dd, or the value as text when it is none.
  std::vector<std::pair<std::string, std::string>> accounts;
  std::vector<std::string> topup_day;
  accounts.reserve(rows.size());
  for (const utils::RowMap& r : rows) {
    const utils::DbValue& v = RowCell(r, "tgl_trans");
    std::string u, ymd;
    if (const auto dt = ParseDateAny(v); dt && !dt->IsZero()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt->year, dt->month, dt->day);
      u = buf;
      ymd = u.substr(0, 4) + u.substr(5, 2) + u.substr(8, 2);
    } else {
      u = StrVal(v);
      ymd = CleanIDNumber(u.substr(0, 8));
    }
    accounts.emplace_back(RowText(r, "no_rekening"), u);
    topup_day.push_back(ymd);
  }
  std::unordered_map<std::string, TopUp> sums;
  try {
    sums = LookupTopUps(f, accounts);
  } catch (const std::exception& e) {
    job.CheckStop();
    throw Wrap("gagal membaca transaksi kredit cr_007", e);
  }

  const size_t n = rows.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const utils::RowMap& r = rows[j];
    const std::string& account = accounts[j].first;
    const TopUp t = sums.count(account) ? sums.at(account) : TopUp{};
    CreditRow out;
    out["flag_detail"] = std::string("D");
    out["sandi_kantor"] = GetSandiCabang(f.conn(), RowText(r, "kode_kantor"));
    out["nama_debitur"] = RowText(r, "nama_nasabah");
    out["no_cif"] = ReportingCif(RowText(r, "no_cif_slik"), RowText(r, "nasabah_id"));
    out["no_id"] = CleanIDNumber(RowTrimmed(r, "jenis_debitur") == "1" ? RowText(r, "slik_npwp")
                                                                     : RowText(r, "no_id"));
    out["kode_kelompok_kredit"] = GetDeskripsiKelompok(f.conn(), RowText(r, "kode_kelompok_kredit"));
    const std::string rek_slik = RowTrimmed(r, "no_rekening_slik");
    out["no_rekening"] = CleanIDNumber(rek_slik.empty() ? account : rek_slik);
    out["jenis_debitur"] = RowText(r, "bi_gol_debitur");
    if (topup_day[j].empty()) out["tgl_topup"] = db::Null{};
    else out["tgl_topup"] = topup_day[j];
    const double plafon = FloatVal(RowCell(r, "jml_pinjaman"));
    out["plafon_sebelum"] = plafon + t.p1;
    out["plafon_sesudah"] = plafon + t.p2;
    out["baki_debet_sebelum"] = RoundHalfAway(t.before);
    out["baki_debet_sesudah"] = RoundHalfAway(t.after);
    for (const char* zero : {"selisih_plafon", "selisih_baki_debet", "jml_rek_sebelum", "jml_rek"})
      out[zero] = int64_t{0};
    f.Add(std::move(out), account);
    f.RowProgress(j + 1, n, 40, 50);
  }
  f.Flush();

  // The differences are the stored values' own, on the work table.
  const std::string& t = f.temp_table();
  try {
    if (plafon_is_balance)
      f.conn().Exec("UPDATE " + t + " SET plafon_sebelum = baki_debet_sebelum, "
                    "plafon_sesudah = baki_debet_sesudah");
    f.conn().Exec("UPDATE " + t + " SET selisih_plafon = plafon_sesudah - plafon_sebelum, "
                  "selisih_baki_debet = baki_debet_sesudah - baki_debet_sebelum");
  } catch (const std::exception& e) {
    job.CheckStop();
    throw Wrap("gagal menyimpan Form CR007", e);
  }

  job.CheckStop();
  job.Report(90, "🔄 Update jumlah rekening per CIF...");
  // One row per account: its largest growth, the first staged among equals.
  const std::string where =
      "selisih_plafon > 0 AND NOT EXISTS (SELECT 1 FROM " + t + " o WHERE o.no_rekening = " + t +
      ".no_rekening AND o.selisih_plafon > 0 AND (o.selisih_plafon > " + t +
      ".selisih_plafon OR (o.selisih_plafon = " + t + ".selisih_plafon AND o.id < " + t + ".id)))";
  // Each listed loan of the core with a positive balance before the window (s1) and on the report
  // date (s2) counts once in every row of its customer; the growth of principal has no date bound.
  // The dates are the run's own (digits and hyphens), written in as the closing takes no values.
  const std::string counts =
      "UPDATE {W} w JOIN (SELECT r.no_cif, SUM(s.s1 > 0) AS n1, SUM(s.s2 > 0) AS n2 FROM {W} r "
      "JOIN (SELECT a.no_rekening,"
      " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 1 THEN a.pokok ELSE 0 END) -"
      " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 3 AND a.tgl_trans < '" + s_iso +
      "' THEN a.pokok ELSE 0 END) AS s1,"
      " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 1 THEN a.pokok ELSE 0 END) -"
      " SUM(CASE WHEN FLOOR(a.my_kode_trans / 100) = 3 AND a.tgl_trans <= '" + d_iso +
      "' THEN a.pokok ELSE 0 END) AS s2"
      " FROM kretrans a JOIN kredit b ON b.no_rekening = a.no_rekening"
      " WHERE a.no_rekening IN (SELECT no_rekening FROM {W}) GROUP BY a.no_rekening) s"
      " ON s.no_rekening = r.no_rekening GROUP BY r.no_cif) c ON c.no_cif = w.no_cif"
      " SET w.jml_rek_sebelum = c.n1, w.jml_rek = c.n2";
  f.Publish(where, "selisih_plafon DESC, id", {counts});
  job.Report(100, "✅ Form CR007 selesai.");
}

}  // namespace rovalt::obox
