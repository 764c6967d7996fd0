/*
 * Rebuilds Form 00_7 from the core's borrowing transactions. The task reads balances and master
 * texts into AbpItem records and the unamortised costs into a map by account, then replaces the
 * form's rows in one transaction. Both reads finish before that transaction opens, so a failed
 * read leaves the old rows untouched. DeriveForm0007Row builds a row from an item and its cost
 * without the database, and its values must keep the order of Form0007ColumnNames. The office and
 * id columns are written only where the report's table has them.
 */
#include "modules/lapbul/calc/form0007.h"

#include <optional>
#include <unordered_map>

#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

// Used for the written account number only: "001.20.000123" becomes "00120000123". The cost lookup
// keeps the dots, as its keys come from the core unstripped.
std::string WithoutDots(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '.') out += c;
  return out;
}

// An empty or unlisted code falls to "11".
std::string RateMethod(const std::string& c) {
  if (c == "20") return "12";
  if (c == "30") return "21";
  if (c == "40") return "22";
  return "11";
}

}  // namespace

// kode_kantor must stay last: the task drops it with pop_back when the table lacks it, and
// DeriveForm0007Row appends its value at the end.
const std::vector<std::string>& Form0007ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "nomor_cif", "gol_kreditur", "sandi_bank", "lokasi_kreditur", "jenis",
      "hub_dengan_bank", "tanggal_mulai", "tanggal_jatuh_tempo", "suku_bunga", "suku_bunga_cara",
      "plafond", "jenis_agunan_dijaminkan", "nominal_agunan_dijaminkan", "baki_debet",
      "biaya_trans_belum_diamort", "diskonto_belum_diamortisasi", "baki_debet_netto", "kode_kantor"};
  return kCols;
}

db::Value Form0007Date(const std::string& raw) {
  const std::string s = std::string(utils::TrimSpace(raw));
  // Only a real calendar date: any other text would fail the DATE column, and the whole form.
  std::optional<std::string> ymd;
  // A date with a time after it passes on its first ten characters. Eight characters get their
  // dashes first and then the same calendar check, so "20240230" is NULL, as are "0000-00-00" and
  // a text of nine characters.
  if (s.size() >= 10) ymd = IsoPrefixDate(s);
  else if (s.size() == 8) ymd = IsoPrefixDate(IsoFromYmd(s));
  if (!ymd) return db::Null{};
  return IsoFromYmd(*ymd);
}

std::vector<db::Value> DeriveForm0007Row(const AbpItem& a, bool plafond_is_balance, int64_t cost,
                                         bool with_office) {
  std::string bank = a.s_bank;
  if (bank.empty()) bank = CutUtf8(a.s_bpr, 6);
  std::string jenis = a.jns;
  // The task's query lets through 50, 55, 59 and 99: the first two are reported as 32, the other
  // two as 99.
  if (jenis == "50" || jenis == "55") jenis = "32";
  else if (jenis == "59") jenis = "99";
  std::string agunan = std::string(utils::TrimSpace(a.jns_ag));
  if (agunan.empty()) agunan = "299";
  const int64_t bd = RupiahOf(a.bd);
  int64_t plafond = RupiahOf(a.jml_pinj);
  // The reported limit is never below the balance: a limit of 100 with a balance of 120 gives 120.
  // With `plafond_is_balance` the balance also replaces a higher limit, so 500 against 300 gives
  // 300 instead of 500.
  if (plafond_is_balance || bd > plafond) plafond = bd;
  // An empty interest rate is written as NULL, not 0. The discount is fixed at 0, so the net is
  // the balance less the costs: 1000000 with costs of 15000 gives 985000.
  std::vector<db::Value> row = {std::string("D01"), WithoutDots(a.no_rek), a.gol_kred, bank,
                                a.lok_bank, jenis, std::string(a.hub == "1" ? "12" : "20"),
                                Form0007Date(a.t_mulai), Form0007Date(a.t_jt),
                                a.sb.empty() ? db::Value(db::Null{}) : db::Value(a.sb),
                                RateMethod(a.sb_cara), plafond, agunan, RupiahOf(a.nom_ag), bd, cost,
                                int64_t{0}, bd - cost};
  if (with_office) row.emplace_back(a.kd_ktr);
  return row;
}

void HitungForm0007Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_00_7");
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  job.Report("0007", "processing", 10, "Menyiapkan tabel Form 0007...");
  const bool plafond_bd = IsYa(Setting(job, "APP_FORM_7_NILAI_PLAFOND_SAMA_DENGAN_BAKI_DEBET"), true);

  // One listing per table for all of its optional columns.
  const ColumnSet abp = TableColumns(job.ctx, pool, m, "abp");
  // The order of `cols` is the order of preference. `fallback` is put into the SQL as it stands,
  // so it must be a literal such as '' or 0, or empty text that the caller tests for.
  auto first = [](const ColumnSet& set, const std::string& qual, const std::vector<std::string>& cols,
                  const std::string& fallback) {
    for (const std::string& c : cols)
      if (set.Has(c)) return qual + "." + db::QuoteIdent(c);
    return fallback;
  };
  auto pick = [&](const std::vector<std::string>& cols, const char* fallback) {
    return "MAX(" + first(abp, "b", cols, fallback) + ")";
  };
  // Codes 100 to 199 add principal and 200 to 299 take it off, other hundreds count as 0: 1000
  // under 100 and 400 under 200 leave 600. HAVING then drops borrowings that are repaid.
  const std::string balance =
      "SUM(CASE WHEN FLOOR(a.my_kode_trans/100) = 1 THEN a.kre_pokok ELSE 0 END) - SUM(CASE WHEN "
      "FLOOR(a.my_kode_trans/100) = 2 THEN a.kre_pokok ELSE 0 END)";
  // Master columns through MAX(): one master row per account, and the grouping stays valid
  // under ONLY_FULL_GROUP_BY.
  const std::string sql =
      "SELECT a.no_rekening, " + pick({"gol_kreditur", "kode_gol_kreditur"}, "''") +
      ", MAX(b.sandi_bank), MAX(b.sandi_bpr), MAX(b.lokasi_bank), MAX(b.jenis), " +
      pick({"keterkaitan", "hub_dgn_bank", "kode_keterkaitan"}, "''") +
      ", MAX(b.tgl_mulai), MAX(b.tgl_jt), MAX(b.suku_bunga), " + pick({"suku_bunga_cara"}, "''") +
      ", " + pick({"jenis_agunan"}, "''") + ", MAX(b.jml_pinjaman), " +
      pick({"nilai_dijaminkan", "nilai_agunan"}, "0") + ", MAX(c.sandi_cabang), " + balance +
      " AS bd FROM " + db::QuoteIdent(m, "abptrans") + " a LEFT JOIN " + db::QuoteIdent(m, "abp") +
      " b ON a.no_rekening = b.no_rekening LEFT JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
      " c ON b.kode_kantor = c.kode_kantor WHERE a.tgl_trans <= ? AND b.jenis IN ('50', '55', "
      "'59', '99') GROUP BY a.no_rekening HAVING bd > 0 ORDER BY a.no_rekening";
  std::vector<AbpItem> items;
  std::unordered_map<std::string, int64_t> costs;
  {
    BoundConn c = job.Acquire();
    // Cells are taken by position, 0 to 15 in the order of the select list, so a column added to
    // the query shifts every index after it.
    EachRow(*c, sql, {eom.iso}, [&](const db::Row& r) {
      if (!r[0]) return;
      AbpItem a;
      a.no_rek = Cell(r, 0);
      a.gol_kred = Cell(r, 1);
      a.s_bank = Cell(r, 2);
      a.s_bpr = Cell(r, 3);
      a.lok_bank = Cell(r, 4);
      a.jns = Cell(r, 5);
      a.hub = Cell(r, 6);
      a.t_mulai = Cell(r, 7);
      a.t_jt = Cell(r, 8);
      a.sb = Cell(r, 9);
      a.sb_cara = Cell(r, 10);
      a.jns_ag = Cell(r, 11);
      a.jml_pinj = Cell(r, 12);
      a.nom_ag = Cell(r, 13);
      a.kd_ktr = Cell(r, 14);
      a.bd = Cell(r, 15);
      items.push_back(std::move(a));
    });
    // The costs of every borrowing in one grouped read; a core without the table has none.
    if (!items.empty()) {
      const ColumnSet amort = TableColumns(job.ctx, pool, m, "abp_amortisasi");
      // A column the table lacks becomes the constant 0, which keeps the sum valid SQL: with
      // provisi alone it reads "0 + COALESCE(x.`provisi`, 0) + 0".
      auto part = [&](const char* col) {
        const std::string c = first(amort, "x", {col}, "");
        return c.empty() ? std::string("0") : "COALESCE(" + c + ", 0)";
      };
      const std::string sum = part("biaya_trans") + " + " + part("provisi") + " + " +
                              part("administrasi");
      try {
        EachRow(*c,
                "SELECT x.no_rekening, SUM(CASE WHEN FLOOR(x.my_kode_trans/100) = 1 THEN " + sum +
                    " ELSE 0 END) - SUM(CASE WHEN FLOOR(x.my_kode_trans/100) = 2 THEN " + sum +
                    " ELSE 0 END) FROM " + db::QuoteIdent(m, "abp_amortisasi") +
                    " x WHERE x.tgl_trans <= ? GROUP BY x.no_rekening",
                {eom.iso}, [&](const db::Row& r) {
                  // The key is folded as in the lookup further down. The two must stay alike,
                  // since an account not found there silently gets a cost of 0.
                  if (r[0]) costs[ServerFolded(*r[0])] = RupiahOf(Cell(r, 1));
                });
      } catch (const std::exception& e) {
        // A stop and any failure other than a missing source end the form here, before its rows
        // are deleted. Without the table, each net balance equals the full one.
        job.ctx.Check();
        if (!IsMissingSource(e)) throw;
        costs.clear();
      }
    }
  }
  const ColumnSet form_cols = TableColumns(job.ctx, pool, t.reporting_name, job.prefix + "_lbi_2018_00_7");
  const bool with_office = form_cols.Has("kode_kantor");
  std::vector<std::string> cols = Form0007ColumnNames();
  if (!with_office) cols.pop_back();
  // Numbered 1…n, so that a rerun over the same core leaves the very same table.
  const bool with_id = form_cols.Has("id");
  // Placed last because the number is appended after DeriveForm0007Row has finished the row,
  // office included.
  if (with_id) cols.push_back("id");
  // With no borrowings the delete still runs, and the form ends up empty.
  InJobTransaction(job, [&](db::Conn& conn) {
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    FormWriter w(conn, table, cols, 1000, "");
    int64_t id = 0;
    for (const AbpItem& a : items) {
      const auto it = costs.find(ServerFolded(a.no_rek));
      auto row = DeriveForm0007Row(a, plafond_bd, it == costs.end() ? 0 : it->second, with_office);
      if (with_id) row.emplace_back(++id);
      w.Add(std::move(row));
    }
    w.Flush();
  });
  job.Report("0007", "done", 100, "✅ Form 0007 selesai dihitung.");
}

}  // namespace rovalt::lapbul::calc
