/*
 * Reports loans written off (DEBIUS) and loans whose claim was waived (Hapus Tagih), which differ
 * mainly in how their accounts are chosen. A collect function picks accounts and balances from the
 * core tables, a read function puts them in a working table and joins them to loan and debtor
 * data, and buildSideReport feeds the result to the segment builders. Collecting may be done ahead
 * and passed in; with a null pointer the read does it itself. The joined rows are held in memory,
 * so the working table is already dropped when building starts.
 */
#include "modules/slik/pipeline/side_debius.h"

#include <cmath>
#include <unordered_set>

#include "modules/slik/pipeline/slik_main_query.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

// Transaction classes of `kretrans`.`my_kode_trans` on alias `a`, as ranges.
std::string WriteOff(const std::string& a) {
  // Matches 800 to 899 and 81 to 89; a plain 80 is outside both ranges.
  const std::string c = a + ".my_kode_trans";
  return "((" + c + " >= 800 AND " + c + " < 900) OR (" + c + " >= 81 AND " + c + " < 90))";
}
// Matches 900 to 999 and 91 to 99; a plain 90 is outside both ranges.
std::string Repayment(const std::string& a) {
  const std::string c = a + ".my_kode_trans";
  return "((" + c + " >= 900 AND " + c + " < 1000) OR (" + c + " >= 91 AND " + c + " < 100))";
}
// A subset of Repayment: a waiver therefore also lowers the written-off balance in collectDebius,
// while collectHapusTagih counts it as the amount waived.
std::string Waiver(const std::string& a) {
  const std::string c = a + ".my_kode_trans";
  return "(" + c + " >= 900 AND " + c + " < 1000 AND " + a + ".kode_trans = '930')";
}

std::string Cell(const SlikRow& r, const char* k) { return Trim(utils::GetString(r, k)); }
double Num(const SlikRow& r, const char* k) { return utils::GetFloat64(r, k); }
// A missing date is bound as SQL NULL, which the date columns of both working tables accept.
db::Value DateValue(const std::optional<utils::DateTime>& d) {
  return d ? db::Value(utils::YYYYMMDDStrip(*d)) : db::Value(db::Null{});
}
bool SameMonth(const utils::DateTime& a, const utils::DateTime& b) {
  return a.year == b.year && a.month == b.month;
}

// Register of accounts the staff chose to report; created as the registration screens make it.
std::string EnsureRegister(const Context& ctx, const SideArgs& a, const std::string& name) {
  const std::string reg = db::QuoteIdent(a.step.db_pelaporan, name);
  ctx.Check();
  try {
    a.step.pool->Exec("CREATE TABLE IF NOT EXISTS " + reg +
                      " (no_rekening VARCHAR(50) PRIMARY KEY, is_registered TINYINT(1) DEFAULT 0)");
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK] Gagal membuat {}: {}", name, e.what());
  }
  return reg;
}

// Swallows database errors because the WorkingTable destructor calls it, possibly while another
// exception is unwinding. It does not look at the stop, so the table is dropped after a stopped
// run too.
void DropTable(const db::PoolPtr& pool, const std::string& table) {
  try {
    pool->Exec("DROP TABLE IF EXISTS " + table);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] Gagal menghapus {}: {}", table, e.what());
  }
}

// A phase's working table: made afresh (a failed create ends the phase), dropped at scope end.
class WorkingTable {
 public:
  WorkingTable(const Context& ctx, const SideArgs& a, const std::string& what,
               const std::string& suffix, const std::string& columns)
      : pool_(a.step.pool), name_(a.Rep(suffix)) {
    // The name depends only on prefix and suffix, so a table left by an interrupted run would make
    // the create fail.
    DropTable(pool_, name_);
    try {
      ctx.Check();
      pool_->Exec("CREATE TABLE " + name_ + " (" + columns +
                  ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    } catch (const std::exception& e) {
      ctx.Check();
      throw Error(what + ": " + e.what());
    }
  }
  ~WorkingTable() { DropTable(pool_, name_); }
  WorkingTable(const WorkingTable&) = delete;
  WorkingTable& operator=(const WorkingTable&) = delete;
  const std::string& name() const { return name_; }

 private:
  db::PoolPtr pool_;
  std::string name_;
};

// Phase 2 of both: the working table's accounts with their loan and debtor rows.
struct ReportShape {
  std::string what;        // error context
  std::string table;       // working table, back-quoted
  std::string reg;         // register, back-quoted
  std::string kondisi;     // slik_kode_kondisi expression
  std::string baki, tanggal, macet;
  std::string status;      // "DEBIUS" / "HAPUSTAGIH"
  std::string lunas_kondisi;
  bool clamp_negative;
};

// The inner joins drop an account that has no loan or debtor row. `t.is_lunas` goes last in the
// select because buildSideReport reads it back from the row.
SideReport ReportAccounts(const Context& ctx, const SideArgs& a, const ReportShape& s) {
  const db::PoolPtr& pool = a.step.pool;
  const std::string cols = SideHeadColumns(ctx, a, s.kondisi);
  // A settled account is given collectibility 1 and an open one 5; arrears are set to 0 for both,
  // whatever the loan row says.
  const std::string closing =
      std::string(kSideClosingDebtor) + "CASE WHEN t.is_lunas = 1 THEN '1' ELSE '5' END AS kolektibilitas, " +
      s.baki + " AS baki_debet, 0 AS tunggakan_pokok, 0 AS tunggakan_bunga, 0 AS lama_tunggakan, " +
      s.tanggal + " AS tanggal_kondisi, k.jml_pinjaman AS plafond, k.type_kredit, k.debius, " +
      s.macet + " AS tgl_mulai_macet, k.slik_kode_jenis_suku_bunga";
  // The register works as an opt-out: an account without a register row counts as 1 and is
  // reported, and one with is_registered 0 is left out. Loans with a channelling code other than
  // blank or 000 are skipped. Ordering by debtor keeps the loans of one debtor next to each other.
  const std::string sql =
      "SELECT " + cols + closing + ExtraInputColumns(ctx, pool, a.db_utama, s.table, "t") +
      ", t.is_lunas FROM " + a.Core("kredit") + " k JOIN " + a.Core("nasabah") +
      " n ON k.nasabah_id = n.nasabah_id JOIN " + s.table +
      " t ON t.no_rekening = k.no_rekening LEFT JOIN " + s.reg +
      " r ON r.no_rekening = k.no_rekening WHERE (k.kode_chanelling IS NULL OR "
      "TRIM(k.kode_chanelling) IN ('', '000')) AND COALESCE(r.is_registered, 1) = 1 "
      "ORDER BY n.nasabah_id, k.no_rekening";
  SideReport out;
  out.status = s.status;
  out.lunas_kondisi = s.lunas_kondisi;
  out.clamp_negative = s.clamp_negative;
  StreamRawRows(
      ctx, pool, s.what, sql, {},
      [&](const std::vector<db::Column>& got) { out.columns = got; },
      [&](const db::Row& r) { out.rows.push_back(r); });
  return out;
}

// A phase's working table and register.
struct PhaseTable {
  std::string what;                  // error context
  std::string suffix, columns_ddl;   // the working table
  std::string reg;                   // the register's name
  std::vector<std::string> columns;  // the accounts' columns, in their order
};

// Both phases: the working table filled with the phase's accounts (read here unless given),
// then read into `out` as `shape` says (its what, table and register filled here).
void RunPhase(const Context& ctx, const SideArgs& a, const SideAccounts* collected,
              SideAccounts (*collect)(const Context&, const SideArgs&), const PhaseTable& t,
              ReportShape shape, SideReport& out) {
  // Created before the accounts are read, so a failed create ends the phase before the long query.
  // It lives until this function returns, by which time `out` holds the joined rows.
  const WorkingTable work(ctx, a, t.what, t.suffix, t.columns_ddl);
  const std::string reg = EnsureRegister(ctx, a, t.reg);
  const SideAccounts read = collected ? SideAccounts{} : collect(ctx, a);
  InsertIgnoreBatches(ctx, a.step.pool, t.what, work.name(), t.columns,
                      (collected ? *collected : read).rows);
  shape.what = t.what;
  shape.table = work.name();
  shape.reg = reg;
  out = ReportAccounts(ctx, a, shape);
}

}  // namespace

// Returns one row per account: those with principal still open, those settled within the period's
// month and, when the interest setting is on, those with only interest left. Figures come from the
// month-end history or are summed from the transactions.
SideAccounts collectDebius(const Context& ctx, const SideArgs& a) {
  const db::PoolPtr& pool = a.step.pool;
  const std::string what = "Gagal memproses DEBIUS";
  // The setting is looked up under two spellings, and YA under either one selects the history.
  const bool history = SideIsYa(a.Setting("SYS_SETTING_PERHITUNGGAN_SLIK_DARI_HISTORY")) ||
                       SideIsYa(a.Setting("SYS_SETTING_PERHITUNGAN_SLIK_DARI_HISTORY"));
  const bool interest = SideIsYa(a.Setting("KRE_SETTING_HITUNG_SALDO_DEBIUS_BUNGA"));
  const std::string from_date = Trim(a.Setting("SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TANGGAL"));
  const std::string from_year = Trim(a.Setting("SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TAHUN"));
  const std::string end = a.EndText();

  // The account's last repayment with principal up to the period end, pre-grouped once: the
  // date a fully repaid write-off is reported at when its source row carries none. The
  // transaction groupings here read the table in one pass and sort (SQL_BIG_RESULT): walking
  // an account index costs a row lookup per transaction, most of them not of these codes.
  const std::string last_repayment =
      "LEFT JOIN (SELECT SQL_BIG_RESULT p.no_rekening, MAX(p.tgl_trans) AS tgl FROM " +
      a.Core("kretrans") +
      " p WHERE " + Repayment("p") + " AND p.pokok > 0 AND p.tgl_trans <= ? GROUP BY "
      "p.no_rekening) lp ON lp.no_rekening = src.no_rekening";
  std::string sql;
  std::vector<db::Value> params;
  // History gives the balances ready-made for the period end date. It has no repayment date, so
  // tgl_rep is NULL and a settled account is dated by `lp`.
  if (history) {
    sql = "SELECT src.*, lp.tgl AS tgl_lunas_pokok FROM (SELECT h.no_rekening, h.jml_debius AS jml, "
          "h.angs_debius AS angs, h.saldo_debius AS saldo, " +
          std::string(interest ? "h.saldo_debius_bunga" : "0") +
          " AS bunga, 0 AS denda, h.tgl_debius AS tgl_wo, NULL AS tgl_rep FROM " +
          a.Core("kredit_history") + " h WHERE h.tanggal = ? AND (h.jml_debius > 0" +
          (interest ? " OR h.saldo_debius_bunga > 0" : "") + ")" +
          (from_date.empty() ? "" : " AND h.tgl_debius >= ?") + ") src " + last_repayment +
          " ORDER BY src.no_rekening, src.tgl_wo";
    params.push_back(end);
    if (!from_date.empty()) params.push_back(from_date);
  } else {
    // Without a from-date the condition is the constant 1 and takes no placeholder, so the
    // parameters pushed below must follow the same test.
    const std::string in_range = from_date.empty() ? "1" : "kr.tgl_trans >= ?";
    auto sum = [&](const std::string& cls, const std::string& col) {
      return "SUM(CASE WHEN " + in_range + " AND " + cls + " THEN kr." + col + " ELSE 0 END)";
    };
    // The balance is write-offs minus repayments: 10,000,000 written off and 4,000,000 repaid
    // gives saldo 6,000,000. With a from-date, older transactions add 0 to the sums, and HAVING
    // drops accounts that have no transaction since that date.
    sql = "SELECT src.*, lp.tgl AS tgl_lunas_pokok FROM (SELECT SQL_BIG_RESULT kr.no_rekening, " +
          sum(WriteOff("kr"), "pokok") + " AS jml, " + sum(Repayment("kr"), "pokok") +
          " AS angs, " + sum(WriteOff("kr"), "pokok") + " - " + sum(Repayment("kr"), "pokok") +
          " AS saldo, " + sum(WriteOff("kr"), "bunga") + " - " + sum(Repayment("kr"), "bunga") +
          " AS bunga, " + sum(WriteOff("kr"), "denda") + " - " + sum(Repayment("kr"), "denda") +
          " AS denda, MAX(CASE WHEN " + in_range + " AND " + WriteOff("kr") +
          " THEN kr.tgl_trans END) AS tgl_wo, MAX(CASE WHEN " + in_range + " AND " +
          Repayment("kr") + " THEN kr.tgl_trans END) AS tgl_rep FROM " + a.Core("kretrans") +
          " kr WHERE kr.no_rekening <> '' AND kr.tgl_trans <= ? AND (" + WriteOff("kr") +
          " OR " + Repayment("kr") + ") GROUP BY kr.no_rekening" +
          (from_date.empty() ? "" : " HAVING SUM(kr.tgl_trans >= ?) > 0") + ") src JOIN " +
          a.Core("kredit") + " k ON k.no_rekening = src.no_rekening " + last_repayment +
          " ORDER BY src.no_rekening, src.tgl_wo";
    // The from-date guards every sum and date (10 uses), then the period end and the filter.
    if (!from_date.empty())
      for (int i = 0; i < 10; ++i) params.push_back(from_date);
    // Placeholders are bound by position. With a from-date the list is ten from-dates, the period
    // end, the from-date for HAVING and the period end for `lp`, 13 in all; without one it is just
    // the period end twice.
    params.push_back(end);
    if (!from_date.empty()) params.push_back(from_date);
  }
  params.push_back(end);

  const auto from = SideDate(from_date);
  int year_cut = 0;
  // The year setting counts only when no from-date is set.
  if (from_date.empty() && !from_year.empty()) {
    try {
      std::size_t used = 0;
      year_cut = std::stoi(from_year, &used);
      // Trailing text voids the setting: for "2020x" stoi reads 4 of 5 characters, so no year
      // limit applies.
      if (used != from_year.size()) year_cut = 0;
    } catch (const std::exception&) {
      year_cut = 0;
    }
  }
  std::vector<std::vector<db::Value>> rows;
  std::unordered_set<std::string> seen;
  StreamRows(ctx, pool, what, sql, params, [&](SlikRow& r) {
    const std::string rek = Cell(r, "no_rekening");
    std::string wo_text = Cell(r, "tgl_wo");
    // An account without a write-off date is dated at the period end, which is also the date the
    // limits below then test.
    if (wo_text.empty()) wo_text = end;
    const auto wo = SideDate(wo_text);
    // Dates in year-month-day text sort by time, so a string comparison is enough. An unreadable
    // write-off date passes both limits.
    if (from && wo && utils::YYYYMMDDStrip(*wo) < utils::YYYYMMDDStrip(*from)) return;
    if (year_cut > 0 && wo && wo->year < year_cut) return;
    const double saldo = Num(r, "saldo"), bunga = Num(r, "bunga");
    bool taken = false, paid = false;
    std::optional<utils::DateTime> at = wo;
    // Open principal is reported every month, with the write-off date as its condition date.
    if (saldo > 0) {
      taken = true;
    } else {
      std::string pay_text = Cell(r, "tgl_rep");
      if (pay_text.empty()) pay_text = Cell(r, "tgl_lunas_pokok");
      // A settled account is reported only in the month it was settled. With a period end of 31
      // March, a last repayment on 12 March marks it paid as of that day, while one on 20 February
      // leaves it out here.
      if (const auto pay = SideDate(pay_text); pay && SameMonth(*pay, a.period_end)) {
        taken = paid = true;
        at = pay;
      }
    }
    // Interest alone keeps an account in the selection, not marked paid and still dated at the
    // write-off.
    if (!taken && interest && bunga > 0) taken = true;
    if (!taken || rek.empty()) return;
    if (a.exclusion && IsAccountExcluded(*a.exclusion, rek, "")) return;
    // Registered only after the tests above, so a rejected row does not block a later row of the
    // same account. As the query sorts by write-off date, the earliest accepted one is kept.
    if (!seen.insert(rek).second) return;  // the first row of an account wins
    // Same order as the column list in readDebius. The balance may be negative here when
    // repayments exceed the write-off; buildSideReport raises it to 0.
    rows.push_back({rek, DateValue(at), saldo, bunga, Num(r, "jml"), Num(r, "angs"),
                    Num(r, "denda"), DateValue(wo), int64_t{paid ? 1 : 0}});
  });
  return SideAccounts{std::move(rows)};
}

// Filters accounts that were collected without an exclusion set, or before it was complete. It
// relies on the account number being the first value of a row; a row that does not start with text
// is kept.
void DropExcluded(SideAccounts& accounts, const ExclusionSet& exclusion) {
  std::erase_if(accounts.rows, [&](const std::vector<db::Value>& r) {
    const auto* rek = r.empty() ? nullptr : std::get_if<std::string>(&r[0]);
    return rek && IsAccountExcluded(exclusion, *rek, "");
  });
}

// Settled accounts get condition 02 and open ones 03. The write-off date is kept apart in
// tanggal_macet, because tgl_debius holds the settlement date once the account is paid.
SideReport readDebius(const Context& ctx, const SideArgs& a, const SideAccounts* collected) {
  SideReport out;
  RunPhase(ctx, a, collected, collectDebius,
           {"Gagal memproses DEBIUS", "slik_temp_debius",
            "no_rekening VARCHAR(30) PRIMARY KEY, tgl_debius DATE DEFAULT NULL, saldo_debius "
            "DECIMAL(18,2) NOT NULL DEFAULT 0, saldo_bunga_debius DECIMAL(18,2) NOT NULL DEFAULT "
            "0, jml_debius DECIMAL(18,2) NOT NULL DEFAULT 0, angs_debius DECIMAL(18,2) NOT NULL "
            "DEFAULT 0, denda DECIMAL(18,2) NOT NULL DEFAULT 0, tanggal_macet DATE DEFAULT NULL, "
            "is_lunas TINYINT(1) NOT NULL DEFAULT 0",
            "slik_debius_registered",
            {"no_rekening", "tgl_debius", "saldo_debius", "saldo_bunga_debius", "jml_debius",
             "angs_debius", "denda", "tanggal_macet", "is_lunas"}},
           {"", "", "", "CASE WHEN t.is_lunas = 1 THEN '02' ELSE '03' END", "t.saldo_debius",
            "t.tgl_debius", "t.tanggal_macet", "DEBIUS", "02", true}, out);
  return out;
}

void processDebius(const Context& ctx, const SideArgs& a, const SideAccounts* collected) {
  SideReport report = readDebius(ctx, a, collected);
  buildSideReport(ctx, a, report);
}

// Works from transactions alone, with no history or from-date setting. The amount waived less what
// was repaid on it decides whether the account is open or settled.
SideAccounts collectHapusTagih(const Context& ctx, const SideArgs& a) {
  const db::PoolPtr& pool = a.step.pool;
  const std::string what = "Gagal memproses Hapus Tagih";
  const std::string end = a.EndText();
  // Exactly code 93, not the wider Repayment ranges: those contain the waivers themselves, which
  // would cancel the amount they are meant to reduce.
  const std::string repaid = "kr.my_kode_trans = 93";
  // Grouped in one pass over the transactions, then kept to the core's loans.
  const std::string sql =
      "SELECT g.* FROM (SELECT SQL_BIG_RESULT kr.no_rekening, SUM(CASE WHEN " + Waiver("kr") +
      " THEN kr.pokok ELSE 0 END) AS jml, SUM(CASE WHEN " + repaid +
      " THEN kr.pokok ELSE 0 END) AS angs, MAX(CASE WHEN " + Waiver("kr") +
      " THEN kr.tgl_trans END) AS tgl_ht, MAX(CASE WHEN " + repaid +
      " THEN kr.tgl_trans END) AS tgl_rep FROM " + a.Core("kretrans") +
      " kr WHERE kr.no_rekening <> '' AND kr.tgl_trans <= ? AND (" + Waiver("kr") + " OR " +
      repaid + ") GROUP BY kr.no_rekening) g JOIN " + a.Core("kredit") +
      " k ON k.no_rekening = g.no_rekening ORDER BY g.no_rekening";
  std::vector<std::vector<db::Value>> rows;
  StreamRows(ctx, pool, what, sql, {end}, [&](SlikRow& r) {
    const std::string rek = Cell(r, "no_rekening");
    if (rek.empty() || (a.exclusion && IsAccountExcluded(*a.exclusion, rek, ""))) return;
    // A waiver of 5,000,000 with 2,000,000 repaid leaves 3,000,000 and is reported as open; with
    // 5,000,000 repaid the balance is 0 and the settlement date decides.
    const double jml = Num(r, "jml"), angs = Num(r, "angs"), saldo = jml - angs;
    if (saldo > 0) {
      std::string at = Cell(r, "tgl_ht");
      if (at.empty()) at = end;
      rows.push_back({rek, DateValue(SideDate(at)), saldo, jml, angs, int64_t{0}});
      return;
    }
    std::string settled = Cell(r, "tgl_rep");
    // Without a repayment the waiver date stands in. If neither gives a readable date, the account
    // is left out.
    if (settled.empty()) settled = Cell(r, "tgl_ht");
    const auto d = SideDate(settled);
    if (!d || !SameMonth(*d, a.period_end)) return;
    // The balance is stored as 0 even when more was repaid than waived, so this phase needs no
    // clamping later.
    rows.push_back({rek, DateValue(d), 0.0, jml, angs, int64_t{1}});
  });
  return SideAccounts{std::move(rows)};
}

// Condition 04 is used for open and settled accounts alike, and the waiver date also serves as the
// start of default.
SideReport readHapusTagih(const Context& ctx, const SideArgs& a, const SideAccounts* collected) {
  SideReport out;
  RunPhase(ctx, a, collected, collectHapusTagih,
           {"Gagal memproses Hapus Tagih", "slik_temp_hapus_tagih",
            "no_rekening VARCHAR(30) PRIMARY KEY, tgl_hapus_tagih DATE, saldo_hapus_tagih "
            "DECIMAL(18,2) NOT NULL DEFAULT 0, jml_hapus_tagih DECIMAL(18,2) NOT NULL DEFAULT 0, "
            "angs_hapus_tagih DECIMAL(18,2) NOT NULL DEFAULT 0, is_lunas TINYINT(1) NOT NULL "
            "DEFAULT 0",
            "slik_hapus_tagih_registered",
            {"no_rekening", "tgl_hapus_tagih", "saldo_hapus_tagih", "jml_hapus_tagih",
             "angs_hapus_tagih", "is_lunas"}},
           {"", "", "", "'04'", "t.saldo_hapus_tagih", "t.tgl_hapus_tagih", "t.tgl_hapus_tagih",
            "HAPUSTAGIH", "04", false}, out);
  return out;
}

void processHapusTagih(const Context& ctx, const SideArgs& a, const SideAccounts* collected) {
  SideReport report = readHapusTagih(ctx, a, collected);
  buildSideReport(ctx, a, report);
}

// Uses up the report: its rows are emptied as they are built, so a report can be built only once.
void buildSideReport(const Context& ctx, const SideArgs& a, SideReport& report) {
  const bool f06_ya = SideIsYa(a.f06_ke_f01);
  for (db::Row& raw : report.rows) {
    SlikRow row;
    try {
      row = utils::MakeRowMap(report.columns, raw);
    } catch (const std::exception&) {
      continue;  // an unreadable row is passed over
    }
    // Frees the raw row as soon as its map exists, so the two copies of the data do not pile up
    // over a long report.
    raw = db::Row();
    // The collect functions tested the account number alone; here the joined loan row also
    // supplies no_rekening_slik, which can exclude further accounts.
    if (a.exclusion && IsAccountExcluded(*a.exclusion, utils::GetString(row, "no_rekening"),
                                         utils::GetString(row, "no_rekening_slik")))
      continue;
    double balance = Num(row, "baki_debet");
    // For a write-off repaid beyond its amount, a balance of -250 becomes 0 and the row then
    // counts as paid off below.
    if (report.clamp_negative && balance < 0) balance = 0;
    // A balance of 0 or less counts as paid even when the working table did not mark the account
    // so.
    const bool lunas =
        static_cast<int64_t>(std::trunc(Num(row, "is_lunas"))) == 1 || balance <= 0;
    std::string status = report.status;
    if (lunas) {
      status = "Lunas";
      // The query chose the condition from is_lunas alone, so a row found paid by its balance
      // needs the code replaced here, before the builders read the row.
      row["slik_kode_kondisi"] = utils::DbValue::Text(report.lunas_kondisi);
    }
    // Loans of kind P01 file their collateral under F06, unless the setting moves F06 into F01.
    const std::string collateral =
        !f06_ya && utils::GetString(row, "slik_kode_jenis_kredit") == "P01" ? "F06" : "F01";
    // The facility is always an F01 row here; only its collateral follows the loan kind.
    BuildReportedRow(ctx, a, row, status, "F01", collateral, {lunas, lunas, lunas}, balance);
  }
}

}  // namespace rovalt::slik::pipeline
