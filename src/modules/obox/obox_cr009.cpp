// CR009: the loans whose quality on the report date differs from the quality on the day before
// the fortnight, the N with the largest balance, with the direction and cause of the change, the
// first day of the new quality and the customer's number of live loans.
//
// The per-loan lookups (the code-60 transactions, the day-by-day quality walk, the collateral)
// are read for all candidates at once, a chunk of accounts per statement, never one per row.

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

using namespace std::chrono;

constexpr size_t kChunk = 1000;
constexpr int kWalkDays = 13;

// Runs `sql` over `accounts` a chunk at a time (the chunk's "?" list replaces "{IN}"), `args`
// bound before the chunk; hands each row over. A failure ends the run: "gagal membaca <what>:".
void ForChunks(CreditFrame& f, const std::string& sql, const std::vector<db::Value>& args,
               const std::vector<std::string>& accounts, std::string_view what,
               const std::function<void(const db::Row&)>& each) {
  for (size_t from = 0; from < accounts.size(); from += kChunk) {
    f.job().CheckStop();
    const size_t to = std::min(accounts.size(), from + kChunk);
    std::string stmt = sql;
    stmt.replace(stmt.find("{IN}"), 4, db::Placeholders(to - from));
    std::vector<db::Value> all = args;
    all.insert(all.end(), accounts.begin() + static_cast<std::ptrdiff_t>(from),
               accounts.begin() + static_cast<std::ptrdiff_t>(to));
    try {
      for (const db::Row& r : f.conn().Query(stmt, all).rows) each(r);
    } catch (const std::exception& e) {
      if (f.job().Stopped()) throw Error("dibatalkan");
      throw Wrap("gagal membaca " + std::string(what), e);
    }
  }
}

std::string Text(const db::Row& r, size_t i) {
  return i < r.size() && r[i] ? *r[i] : std::string();
}

// A quality number: a whole number (a decimal with no fraction included), else 0.
long QualityNumber(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc()) return 0;
  std::string_view rest(end, static_cast<size_t>(t.data() + t.size() - end));
  if (rest.empty()) return v;
  if (rest[0] != '.' || rest.find_first_not_of('0', 1) != std::string_view::npos) return 0;
  return v;
}

std::string UsageCode(const std::string& bi_sifat, bool as_read) {
  if (as_read) return bi_sifat;
  const std::string_view t = utils::TrimSpace(bi_sifat);
  if (t.size() == 1 && t[0] >= '1' && t[0] <= '6') return "0" + std::string(t);
  return "99";
}

std::string BusinessCategory(std::string_view gol_kredit) {
  const std::string_view g = utils::TrimSpace(gol_kredit);
  if (g == "10" || g == "40" || g == "70") return "1";
  if (g == "20" || g == "50" || g == "80") return "2";
  if (g == "30" || g == "60" || g == "90") return "3";
  return "4";
}

// The quality change of one candidate.
struct Change {
  std::string direction, cause;  // "" when unchanged
};

Change Direction(const utils::RowMap& r, bool code60) {
  const std::string c_text = RowText(r, "kolektibilitas");
  std::string prev = RowText(r, "kolek_lalu");
  if (prev.empty()) prev = c_text;
  if (utils::TrimSpace(prev) == utils::TrimSpace(c_text)) return {};
  const long c = QualityNumber(RowText(r, "my_kolek_number"));
  const std::string p_text = RowText(r, "my_kolek_number_lalu");
  const long p = p_text.empty() ? c : QualityNumber(p_text);
  if (p > c) return {"01", code60 ? "10" : "11"};
  return {"02", "20"};
}

// The first day of each walking account's current quality: from D back one day at a time while
// that day's quality, trimmed, is the current one; at most D - 13. In the first generation a day
// without its dated table ends every walk there.
std::unordered_map<std::string, sys_days> WalkBack(
    CreditFrame& f, const std::unordered_map<std::string, std::string>& current) {
  const sys_days d = f.report_day();
  std::unordered_map<std::string, sys_days> first;
  std::vector<std::string> walking;
  for (const auto& [acc, q] : current) {
    first[acc] = d;
    walking.push_back(acc);
  }
  std::sort(walking.begin(), walking.end());
  if (walking.empty()) return first;

  if (f.settings().gen2) {
    // Every day of the walk in one read; the first row of an account and day counts.
    std::map<std::pair<std::string, std::string>, std::string> seen;
    ForChunks(f,
              "SELECT no_rekening, tanggal, kolektibilitas FROM kredit_history WHERE tanggal >= ? "
              "AND tanggal <= ? AND kolektibilitas IS NOT NULL AND no_rekening IN ({IN})",
              {IsoDate(d - days(kWalkDays)), IsoDate(d - days(1))}, walking, "riwayat kolektibilitas",
              [&](const db::Row& r) { seen.try_emplace({Text(r, 0), Text(r, 1).substr(0, 10)}, Text(r, 2)); });
    for (const std::string& acc : walking) {
      const std::string_view now = utils::TrimSpace(current.at(acc));
      for (int k = 1; k <= kWalkDays; ++k) {
        auto it = seen.find({acc, IsoDate(d - days(k))});
        if (it == seen.end() || utils::TrimSpace(it->second) != now) break;
        first[acc] = d - days(k);
      }
    }
    return first;
  }

  const std::string schema = utils::EqualFold(utils::TrimSpace(f.settings().metode), "RE Gabung")
                                 ? f.main()
                                 : f.main() + "_re";
  std::set<std::string> present;
  {
    std::vector<std::string> names;
    for (int k = 1; k <= kWalkDays; ++k) names.push_back("kredit_" + YymmddDate(d - days(k)));
    try {
      present = PresentTables(f.conn(), schema, names);
    } catch (const std::exception& e) {
      if (f.job().Stopped()) throw Error("dibatalkan");
      throw Wrap("gagal membaca daftar snapshot " + schema, e);
    }
  }
  for (int k = 1; k <= kWalkDays && !walking.empty(); ++k) {
    f.job().CheckStop();
    const std::string table = "kredit_" + YymmddDate(d - days(k));
    if (!present.count(table)) break;
    std::unordered_map<std::string, std::string> day;
    ForChunks(f,
              "SELECT no_rekening, kolektibilitas FROM " + db::QuoteIdent(schema, table) +
                  " WHERE kolektibilitas IS NOT NULL AND no_rekening IN ({IN})",
              {}, walking, table, [&](const db::Row& r) { day.try_emplace(Text(r, 0), Text(r, 1)); });
    std::vector<std::string> still;
    for (const std::string& acc : walking) {
      auto it = day.find(acc);
      if (it == day.end() || utils::TrimSpace(it->second) != utils::TrimSpace(current.at(acc)))
        continue;
      first[acc] = d - days(k);
      still.push_back(acc);
    }
    walking = std::move(still);
  }
  return first;
}

// The customer's loans with principal still out at D (disbursed over all dates minus repaid
// through D above 0), counted onto every row of W with that customer number; customers found by
// nasabah_id or, where the core has it, no_cif_slik (never by a blank or all-zero one: the core's
// placeholder, which would count every customer carrying it as one).
std::string CountStatement(bool has_cif_slik, const std::string& cif_key,
                           const std::string& d_iso) {
  std::string customers =
      "SELECT x.no_cif, c.nasabah_id FROM (SELECT DISTINCT no_cif FROM {W}) x JOIN nasabah c ON "
      "c.nasabah_id = x.no_cif";
  if (has_cif_slik)
    customers +=
        " UNION SELECT x.no_cif, c.nasabah_id FROM (SELECT DISTINCT " + cif_key +
        " AS no_cif FROM {W}) x JOIN nasabah c ON c.no_cif_slik = x.no_cif AND x.no_cif NOT "
        "REGEXP '^[0 ]*$'";
  return "UPDATE {W} w JOIN (SELECT g.no_cif, COUNT(*) AS n FROM (SELECT m.no_cif FROM (" +
         customers +
         ") m STRAIGHT_JOIN kredit b ON b.nasabah_id = m.nasabah_id STRAIGHT_JOIN kretrans t ON "
         "t.no_rekening = b.no_rekening GROUP BY m.no_cif, m.nasabah_id, b.no_rekening HAVING "
         "SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = 1 THEN t.pokok ELSE 0 END) - "
         "SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = 3 AND t.tgl_trans <= '" +
         d_iso +
         "' THEN t.pokok ELSE 0 END) > 0) g GROUP BY g.no_cif) k ON k.no_cif = w.no_cif "
         "SET w.jml_rekening = IFNULL(w.jml_rekening, 0) + k.n";
}

}  // namespace

void RunCr009(const ObxJob& job) {
  CreditFrame f(job, "cr009");
  f.Prepare();
  f.WidenCounts({"jml_rekening"});
  const CreditSettings& st = f.settings();
  const std::string& main = f.main();
  const std::vector<std::string>& fb = f.fallback();
  const bool usage_as_read =
      FlagOn(ReadSettings(job.sysparam, job.ctx, {"OBX_SETTING_JENIS_PENGGUNAAN_DARI_BI_SIFAT"})[0]);

  const sys_days d = f.report_day();
  const sys_days p = d - days(14);
  const std::string d_iso = IsoDate(d), p_iso = IsoDate(p);

  std::string snap_a, snap_prev;
  if (st.gen2) {
    snap_a = snap_prev = "kredit_history";
  } else {
    snap_a = ResolveKreRETable(f.pool(), main, st.metode, d);
    snap_prev = ResolveKreRETable(f.pool(), main, st.metode, p);
  }
  const bool counted_on_snapshot = CheckColumnExists(f.pool(), main, snap_a, "jaminan_diperhitungkan");
  const bool counted_on_loan = CheckColumnExists(f.pool(), main, "kredit", "jaminan_diperhitungkan");
  const bool a_number = CheckColumnExists(f.pool(), main, snap_a, "my_kolek_number");
  // A previous day's table of another layout has no number: the change then reads as a fall.
  const bool prev_number =
      a_number && CheckColumnExists(f.pool(), main, snap_prev, "my_kolek_number");
  const std::string numbers =
      !a_number ? "0 AS my_kolek_number, 0 AS my_kolek_number_lalu"
                : std::string("a.my_kolek_number, ") +
                      (prev_number ? "prev.my_kolek_number" : "NULL") + " AS my_kolek_number_lalu";

  // On a history the two days come from its index by date, each read once: the join starts from
  // the report day's positions, and the earlier day is one read kept by account (the LIMIT keeps
  // the server from folding it back into one look-up in the history per loan, a page each).
  const std::string join = st.gen2 ? " STRAIGHT_JOIN " : " LEFT JOIN ";
  const std::string prev_source =
      st.gen2 ? "(SELECT no_rekening, kolektibilitas" +
                    std::string(prev_number ? ", my_kolek_number" : "") + " FROM " + snap_prev +
                    " WHERE tanggal = ? LIMIT 18446744073709551615) prev ON a.no_rekening = "
                    "prev.no_rekening"
              : snap_prev + " prev ON a.no_rekening = prev.no_rekening";
  std::vector<db::Value> args;
  std::string sql =
      "SELECT b.kode_kantor, c.nama_nasabah, a.kolektibilitas, " + fb[5] + ", " + fb[4] +
      ", b.bi_sifat, c.nasabah_id, " + fb[0] + ", c.no_id, a.no_rekening, " + fb[1] +
      ", b.bi_gol_debitur, " + fb[2] + ", b.sektor_ekonomi, " + fb[6] +
      ", b.suku_bunga_per_tahun, b.gol_kredit, d.sandi_ojk AS suku_bunga_cara, b.type_kolek, " +
      numbers + ", a.baki_debet, b.jml_pinjaman, " +
      CountedCollateral("a", counted_on_loan, counted_on_snapshot) +
      ", prev.kolektibilitas AS kolek_lalu FROM " + snap_a + " a" + (st.gen2 ? join : " JOIN ") +
      prev_source + join + "kredit b ON a.no_rekening = b.no_rekening" + join +
      "nasabah c ON b.nasabah_id = c.nasabah_id LEFT JOIN kre_kode_type d ON b.type_kredit = "
      "d.kode_type_kredit WHERE ";
  if (st.gen2) {
    args = {p_iso, d_iso};
    sql += "a.tanggal = ?";
  } else {
    sql += "a.no_rekening <> ''";
  }
  sql += " AND a.kolektibilitas <> prev.kolektibilitas";
  if (st.channeling_only) sql += " AND b.kode_chanelling = '000'";
  // The account breaks ties, so that a run over the same data gives the same table.
  sql += " ORDER BY a.baki_debet DESC, a.no_rekening LIMIT " + std::to_string(std::max(130, st.n + 30));

  const std::vector<utils::RowMap> rows = f.Candidates(sql, args, "query cr_009 failed: ");

  std::vector<std::string> accounts;
  accounts.reserve(rows.size());
  for (const utils::RowMap& r : rows) accounts.push_back(RowText(r, "no_rekening"));

  std::set<std::string> with60;
  ForChunks(f,
            "SELECT DISTINCT no_rekening FROM kretrans WHERE my_kode_trans = 60 AND tgl_trans > ? "
            "AND tgl_trans <= ? AND no_rekening IN ({IN})",
            {p_iso, d_iso}, accounts, "transaksi kretrans",
            [&](const db::Row& r) { with60.insert(Text(r, 0)); });

  std::vector<Change> changes;
  changes.reserve(rows.size());
  std::unordered_map<std::string, std::string> walking;  // account → current quality
  for (size_t j = 0; j < rows.size(); ++j) {
    changes.push_back(Direction(rows[j], with60.count(accounts[j]) > 0));
    if (!changes.back().direction.empty()) walking.try_emplace(accounts[j], RowText(rows[j], "kolektibilitas"));
  }
  const std::unordered_map<std::string, sys_days> since = WalkBack(f, walking);

  DebtorGroups groups;
  try {
    groups = ReadDebtorGroups(f.conn(), f.pool(), main);
  } catch (const std::exception& e) {
    job.CheckStop();
    throw Wrap("gagal membaca kre_kode_kelompok_debitur", e);
  }
  const std::unordered_map<std::string, AgunanRow> agunan = f.Agunan(accounts);

  const size_t n = rows.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const utils::RowMap& r = rows[j];
    const std::string& account = accounts[j];
    CreditRow out;
    DebtorColumns(f.conn(), r, account, out);
    out["kode_kelompok_kredit"] = DebtorGroupOf(groups, RowText(r, "kode_kelompok_kredit"));
    out["jenis_penggunaan"] = UsageCode(RowText(r, "bi_sifat"), usage_as_read);
    out["kategori_usaha"] = BusinessCategory(RowText(r, "gol_kredit"));
    out["suku_bunga"] = FloatVal(RowCell(r, "suku_bunga_per_tahun"));
    out["perhitungan_suku_bunga"] = InterestCode(RowText(r, "suku_bunga_cara"), RowText(r, "type_kolek"));
    out["jml_rekening"] = 0;
    const Change& ch = changes[j];
    out["perubahan_kualitas"] = ch.direction;
    out["penyebab_perubahan_kualitas"] = ch.cause;
    auto it = since.find(account);
    out["tgl_perubahan_kualitas"] = IsoDate(ch.direction.empty() || it == since.end() ? d : it->second);
    std::string prev = RowText(r, "kolek_lalu");
    if (prev.empty()) prev = RowText(r, "kolektibilitas");
    out["kualitas_lama"] = MapKolekToNum(prev);
    out["kualitas_baru"] = MapKolekToNum(RowText(r, "kolektibilitas"));
    out["plafon"] = FloatVal(RowCell(r, "jml_pinjaman"));
    out["baki_debet"] = RoundHalfAway(FloatVal(RowCell(r, "baki_debet")));
    std::optional<AgunanRow> col;
    if (auto a = agunan.find(account); a != agunan.end()) col = a->second;
    CollateralColumns(ApplyAgunanRule(col, FloatVal(RowCell(r, "jaminan_diperhitungkan")),
                                      st.value_from_agunan, st.type5_unbound_213),
                      out);
    f.Add(std::move(out), account);
    f.RowProgress(j + 1, n, 45, 50);
  }
  f.Publish("perubahan_kualitas <> '' AND kualitas_lama <> '0'", "baki_debet DESC, id",
            {CountStatement(CheckColumnExists(f.pool(), main, "nasabah", "no_cif_slik"),
                            f.AsCoreText("nasabah", "no_cif_slik", "no_cif"), d_iso)},
            "🔄 Update jumlah rekening per CIF...");
  job.Report(100, "✅ Form CR009 selesai.");
}

}  // namespace rovalt::obox
