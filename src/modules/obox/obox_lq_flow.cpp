// LQ003 and LQ004, the ten parties with the largest funds in and out over the fortnight: savings
// and deposit customers from their transactions, other banks from the interbank liabilities
// (their module, or the ledger's cash journals when the bank keeps them outside the module).
//
// The two forms are one calculation; FlowKind holds every point where they differ. Candidates
// are staged in the form's `_temp` table (emptied first, kept after the run for inspection);
// the form itself is replaced in one transaction (ranking and kind step as its closing
// statements), so a stop or a failure leaves the form as the previous run left it.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/sysparam_service.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_publish.h"
#include "modules/obox/obox_workers.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

using namespace std::chrono;

struct FlowKind {
  std::string_view code;  // job code
  std::string_view msg_tabungan, msg_deposito, msg_abp;
  int tab_my_kode;
  std::vector<std::string> tab_kode;  // plain codes of savings
  std::string_view tab_kode_via_aba;  // added with OBX_TRANSAKSI_VIA_ABA_MASUK_LQ003_LQ004
  bool tab_abp_excluded;              // only accounts whose tabung.abp is 0 or NULL
  int dep_my_kode;
  std::vector<std::string> dep_kode;
  std::string_view dep_kode_via_aba;
  bool per_account;  // savings and deposits ranked per account (summed per customer later)
  int abp_my_kode_class;            // FLOOR(my_kode_trans / 100)
  std::vector<int64_t> abp_kode;    // interbank kode_trans
  std::string_view ledger_column;   // journal side summed in ledger mode
};

const FlowKind kKinds[] = {
    {"lq003", "🔄 Memproses tabungan...", "🔄 Memproses deposito...",
     "🔄 Memproses ABP...", 100, {"100"}, "115", false, 100, {"100"}, "115", false, 1, {100},
     "kredit"},
    {"lq004", "🔄 Memproses penarikan tabungan...", "🔄 Memproses penarikan deposito...",
     "🔄 Memproses penarikan ABP...", 200, {"200", "203"}, "215", true, 200, {"200"}, "215", true,
     2, {200, 203}, "debet"},
};

const FlowKind& KindOf(std::string_view code) {
  for (const FlowKind& k : kKinds)
    if (utils::EqualFold(k.code, code)) return k;
  throw Error("form tidak dikenal: " + std::string(code));
}

struct Settings {
  bool ledger = false;         // OBX_SETTING_ABA_ABP_NON_MODUL
  bool core_number = false;    // OBX_SETTING_NO_REKENING_ABA_QUIB
  bool via_aba = false;        // OBX_TRANSAKSI_VIA_ABA_MASUK_LQ003_LQ004
  bool always_no_id = false;   // OBX_ID_BADAN_USAHA_MENGACU_KE_NO_ID
};

// One candidate row of the staging table.
struct Staged {
  std::string no_cif, nama, no_id, jenis_dpk;
  double nominal = 0;
};

class FlowRun {
 public:
  FlowRun(const ObxJob& job, const FlowKind& kind)
      : job_(job), kind_(kind), form_(*FindByCode(kind.code)) {}

  void Run() {
    if (!job_.target || !job_.target->pool) throw Error("database utama belum terhubung");
    const PeriodeDate p = ParsePeriodeDate(job_.periode);
    if (!p.valid) throw Error("periode tidak valid: " + job_.periode);
    // After D - 14 through D, as whole days (a time of day on D still counts).
    from_ = IsoDate(p.day - days(13));
    until_ = IsoDate(p.day + days(1));
    const service::ReportTarget& t = *job_.target;
    try {
      conn_ = job_.Acquire();
    } catch (const std::exception& e) {
      Fail("gagal mengambil koneksi database", e);
    }
    work_ = db::QuoteIdent(t.reporting_name, WorkTable(job_.prefix, form_));
    temp_name_ = SecondTable(job_.prefix, form_);
    temp_ = db::QuoteIdent(t.reporting_name, temp_name_);

    job_.CheckStop();
    job_.Report(10, "🔄 Menyiapkan tabel...");
    try {
      for (const std::string& name : {WorkTable(job_.prefix, form_), temp_name_})
        EnsureObxTargetTable(c(), t.pool, t.main_name, t.reporting_name, name, form_.tmpl);
      c().Exec("TRUNCATE TABLE " + temp_);
      types_ = utils::ColumnTypes(c(), temp_, true);
    } catch (const std::exception& e) {
      Fail("gagal menyiapkan tabel " + temp_name_, e);
    }

    job_.CheckStop();
    job_.Report(15, "🔄 Membaca parameter sistem...");
    const std::vector<std::string> v =
        ReadSettings(job_.sysparam, job_.ctx,
                     {"OBX_SETTING_ABA_ABP_NON_MODUL", "OBX_SETTING_NO_REKENING_ABA_QUIB",
                      "OBX_TRANSAKSI_VIA_ABA_MASUK_LQ003_LQ004",
                      "OBX_ID_BADAN_USAHA_MENGACU_KE_NO_ID"});
    s_.ledger = FlagOn(v[0]);
    s_.core_number = FlagOn(v[1]);
    s_.via_aba = FlagOn(v[2]);
    s_.always_no_id = FlagOn(v[3]);

    job_.CheckStop();
    job_.Report(25, std::string(kind_.msg_tabungan));
    CustomerStep("tabtrans", "tabung", "pokok", kind_.tab_my_kode, kind_.tab_kode,
                 kind_.tab_kode_via_aba, kind_.tab_abp_excluded, "1");

    job_.CheckStop();
    job_.Report(45, std::string(kind_.msg_deposito));
    CustomerStep("deptrans", "deposito", "pokok_trans", kind_.dep_my_kode, kind_.dep_kode,
                 kind_.dep_kode_via_aba, false, "2");

    job_.CheckStop();
    job_.Report(65, std::string(kind_.msg_abp));
    if (s_.ledger)
      LedgerStep();
    else
      ModuleStep();

    job_.CheckStop();
    job_.Report(85, "🔄 Menyimpan data ke tabel utama...");
    Rank();
    job_.Report(95, "🔄 Update jenis DPK...");
    job_.Report(100, "✅ Form " + std::string(form_.form) + " selesai.");
  }

 private:
  db::Conn& c() { return **conn_; }
  std::string M(std::string_view table) const {
    return db::QuoteIdent(job_.target->main_name, table);
  }

  [[noreturn]] void Fail(std::string_view context, const std::exception& e) const {
    throw job_.Failure(context, e);
  }

  // Savings or deposits: one grouped query, the ten largest sums per customer (LQ004: per
  // account), each staged with the customer's columns.
  void CustomerStep(std::string_view trans, std::string_view account, std::string_view amount,
                    int my_kode, const std::vector<std::string>& kode, std::string_view via_aba,
                    bool abp_excluded, const char* jenis_dpk) {
    const std::vector<std::string> fb =
        GetLqFallbackColumns(job_.target->pool, job_.target->main_name);
    std::vector<db::Value> args{from_, until_, static_cast<int64_t>(my_kode)};
    std::vector<std::string> codes = kode;
    if (s_.via_aba) codes.emplace_back(via_aba);
    for (const std::string& k : codes) args.emplace_back(k);
    const std::string a(account), t(trans);
    const std::string group =
        kind_.per_account ? "a.nasabah_id, a.no_rekening" : "a.nasabah_id";
    // The customer's columns are read after the grouping, so that the grouped query never leans
    // on a loose GROUP BY.
    const std::string sql =
        "SELECT f.flow_nasabah_id, " + fb[0] + ", " + fb[1] + ", " + fb[2] +
        ", nasabah.nama_nasabah, nasabah.no_id, f.flow_total FROM (SELECT a.nasabah_id AS "
        "flow_nasabah_id, " + (kind_.per_account ? "a.no_rekening" : "MIN(a.no_rekening)") +
        " AS flow_rekening, SUM(x." + std::string(amount) + ") AS flow_total FROM " + M(t) +
        " x JOIN " + M(a) + " a ON a.no_rekening = x.no_rekening WHERE x.tgl_trans >= ? AND "
        "x.tgl_trans < ? AND x.my_kode_trans = ? AND x.kode_trans IN (" +
        db::Placeholders(codes.size()) + ")" +
        (abp_excluded ? " AND (a.abp = 0 OR a.abp IS NULL)" : "") + " GROUP BY " + group +
        ") f JOIN " + M("nasabah") + " nasabah ON nasabah.nasabah_id = f.flow_nasabah_id "
        "ORDER BY f.flow_total DESC, f.flow_nasabah_id, f.flow_rekening LIMIT 10";
    std::vector<Staged> rows;
    try {
      for (const db::Row& r : c().Query(sql, args).rows) {
        Staged s;
        const std::string slik = CleanIDNumber(Cell(r, 1));
        s.no_cif = slik.empty() ? CleanIDNumber(Cell(r, 0)) : slik;
        const bool badan = Cell(r, 3) != "0";
        s.no_id = CleanIDNumber(badan && !s_.always_no_id ? Cell(r, 2) : Cell(r, 5));
        s.nama = Cell(r, 4);
        s.jenis_dpk = jenis_dpk;
        s.nominal = r[6] ? FloatVal(utils::DbValue::Bytes(*r[6])) : 0;
        rows.push_back(std::move(s));
      }
    } catch (const std::exception& e) {
      Fail("gagal membaca " + t, e);
    }
    Stage(rows);
  }

  // The column an interbank row reports as its account number: the core's own number when the
  // setting asks for it, else the alternative one where the table has it.
  std::string ReportedNumber(std::string_view table, std::string_view alias,
                             std::string_view alternative) const {
    const auto has = [&](std::string_view col) {
      return CheckColumnExists(job_.target->pool, job_.target->main_name, table, col);
    };
    const std::string a(alias);
    if (!s_.core_number && has(alternative)) return a + "." + std::string(alternative);
    if (has("no_rekening")) return a + ".no_rekening";
    return "''";
  }

  // The amount of an interbank account by its kind, read as a two-character text.
  static double AmountByJenis(const std::string& jenis, double giro, double tab, double dep) {
    if (jenis == "10") return giro;
    if (jenis == "20" || jenis == "25") return tab;
    if (jenis == "30" || jenis == "35" || jenis == "40") return dep;
    return 0;
  }

  static Staged BankRow(const std::string& number, const std::string& nama, double amount) {
    Staged s;
    s.no_cif = s.no_id = CleanIDNumber(number);
    s.nama = nama;
    s.jenis_dpk = "3";
    s.nominal = amount;
    return s;
  }

  // Interbank module: the accounts of `abp` below kind 50 and their sums in the window, one
  // grouped query for all accounts.
  void ModuleStep() {
    const std::string rep = ReportedNumber("abp", "abp", "no_alternatif");
    std::vector<db::Value> args{static_cast<int64_t>(kind_.abp_my_kode_class), from_, until_};
    for (int64_t k : kind_.abp_kode) args.emplace_back(k);
    std::map<std::string, std::vector<double>> sums;
    std::vector<Staged> rows;
    try {
      const db::ResultSet s = c().Query(
          "SELECT t.no_rekening, SUM(t.giro_pokok), SUM(t.tab_pokok), SUM(t.dep_pokok) FROM " +
              M("abptrans") + " t WHERE t.no_rekening IN (SELECT abp.no_rekening FROM " + M("abp") +
              " abp WHERE abp.jenis < 50) AND FLOOR(t.my_kode_trans / 100) = ? AND t.tgl_trans >= "
              "? AND t.tgl_trans < ? AND t.kode_trans IN (" +
              db::Placeholders(kind_.abp_kode.size()) + ") GROUP BY t.no_rekening",
          args);
      for (const db::Row& r : s.rows) {
        auto num = [&](size_t i) { return r[i] ? FloatVal(utils::DbValue::Bytes(*r[i])) : 0.0; };
        sums[Cell(r, 0)] = {num(1), num(2), num(3)};
      }
      job_.CheckStop();
      const db::ResultSet acc = c().Query("SELECT abp.no_rekening, abp.nama_bank, " + rep +
                                          ", abp.jenis FROM " + M("abp") +
                                          " abp WHERE abp.jenis < 50 ORDER BY abp.no_rekening");
      for (const db::Row& r : acc.rows) {
        const auto it = sums.find(Cell(r, 0));
        const std::vector<double> z{0, 0, 0};
        const std::vector<double>& v = it == sums.end() ? z : it->second;
        Staged b = BankRow(Cell(r, 2), Cell(r, 1), AmountByJenis(Cell(r, 3), v[0], v[1], v[2]));
        if (!b.nama.empty() || !b.no_cif.empty()) rows.push_back(std::move(b));
      }
    } catch (const std::exception& e) {
      Fail("gagal membaca abptrans", e);
    }
    Stage(rows);
  }

  // Interbank liabilities kept in the ledger: the credits (LQ004: debits) of each interbank
  // ledger account in the journals of the window that touch a teller's cash account.
  void LedgerStep() {
    const std::string sys =
        job_.sysparam ? job_.sysparam->ActualDbSys(job_.ctx) : job_.target->main_name;
    std::set<std::string> cash;
    try {
      if (CheckColumnExists(job_.target->pool, sys, "sys_daftar_user", "kode_perk_kas")) {
        const db::ResultSet rs = c().Query(
            "SELECT DISTINCT kode_perk_kas FROM " + db::QuoteIdent(sys, "sys_daftar_user") +
            " WHERE kode_perk_kas IS NOT NULL AND TRIM(kode_perk_kas) <> '' ORDER BY 1");
        // A cash account is matched whole: "10" is not "101".
        for (const db::Row& r : rs.rows)
          for (const SignedCode& code : ParseKodePerkList(Cell(r, 0))) cash.insert(code.code);
      }
    } catch (const std::exception& e) {
      Fail("gagal membaca sys_daftar_user", e);
    }
    if (cash.empty()) return;
    job_.CheckStop();

    const std::string rep = ReportedNumber("lbi_antarbank", "l", "no_rekening_bank");
    std::vector<Staged> rows;
    try {
      // One row per ledger account: the first by its reported number.
      const db::ResultSet acc = c().Query(
          "SELECT l.kode_perk, " + rep + ", l.nama_bank FROM " + M("lbi_antarbank") +
          " l WHERE l.aba_or_abp = 'ABP' AND l.jenis < 50 AND l.kode_perk IS NOT NULL AND "
          "TRIM(l.kode_perk) <> '' ORDER BY l.kode_perk, 2, l.nama_bank");
      std::vector<const db::Row*> accounts;
      std::set<std::string> seen;
      for (const db::Row& r : acc.rows)
        if (seen.insert(Cell(r, 0)).second) accounts.push_back(&r);
      if (accounts.empty()) return;
      job_.CheckStop();

      std::vector<db::Value> args;
      for (const db::Row* r : accounts) args.emplace_back(Cell(*r, 0));
      args.emplace_back(from_);
      args.emplace_back(until_);
      for (const std::string& k : cash) args.emplace_back(k);
      const std::string side = "d." + std::string(kind_.ledger_column);
      const db::ResultSet s = c().Query(
          "SELECT d.kode_perk, SUM(" + side + ") FROM " + M("transaksi_detail") +
              " d WHERE d.kode_perk IN (" + db::Placeholders(accounts.size()) +
              ") AND d.master_id IN (SELECT m.trans_id FROM " + M("transaksi_master") + " m JOIN " +
              M("transaksi_detail") + " k ON k.master_id = m.trans_id WHERE m.tgl_trans >= ? AND "
              "m.tgl_trans < ? AND k.kode_perk IN (" + db::Placeholders(cash.size()) +
              ")) GROUP BY d.kode_perk",
          args);
      std::map<std::string, double> sums;
      for (const db::Row& r : s.rows)
        sums[Cell(r, 0)] = r[1] ? FloatVal(utils::DbValue::Bytes(*r[1])) : 0.0;
      for (const db::Row* r : accounts) {
        const auto it = sums.find(Cell(*r, 0));
        Staged b = BankRow(Cell(*r, 1), Cell(*r, 2), it == sums.end() ? 0 : it->second);
        if (!b.nama.empty() || !b.no_cif.empty()) rows.push_back(std::move(b));
      }
    } catch (const std::exception& e) {
      Fail("gagal membaca jurnal antarbank", e);
    }
    Stage(rows);
  }

  // Writes candidates to the staging table, texts cut to their columns.
  void Stage(const std::vector<Staged>& rows) {
    job_.CheckStop();
    if (rows.empty()) return;
    static const std::vector<std::string> cols = {"flag_detail", "no_cif", "nama_nasabah",
                                                  "no_id", "jenis_dpk", "nominal"};
    const std::string one = "(" + db::Placeholders(cols.size()) + ")";
    constexpr size_t kBatch = 2000;
    for (size_t start = 0; start < rows.size(); start += kBatch) {
      const size_t end = std::min(rows.size(), start + kBatch);
      std::string sql = "INSERT INTO " + temp_ + " (flag_detail, no_cif, nama_nasabah, no_id, "
                        "jenis_dpk, nominal) VALUES ";
      std::vector<db::Value> args;
      for (size_t i = start; i < end; ++i) {
        const Staged& s = rows[i];
        std::vector<db::Value> row{std::string("D"), s.no_cif, s.nama, s.no_id, s.jenis_dpk,
                                   s.nominal};
        for (size_t j = 1; j < 5; ++j) {
          const utils::ColumnType* type = types_ ? types_->Find(cols[j]) : nullptr;
          bool cut = false;
          if (!type || type->max_chars <= 0) continue;
          utils::Misfit(*type, row[j], false, utils::LongText::kCut, &cut);
          if (cut)
            ROVALT_LOG("✂️ [OBOX Form {}] {} dipotong ke {} karakter ({})", form_.form, cols[j],
                       type->max_chars, j == 1 ? s.no_cif : j == 3 ? s.no_id : s.nama);
        }
        sql += (i > start ? ", " : "") + one;
        args.insert(args.end(), row.begin(), row.end());
      }
      try {
        c().Exec(sql, args);
      } catch (const std::exception& e) {
        Fail("gagal menyimpan " + temp_name_, e);
      }
    }
  }

  // The form from the staging table in one transaction: per party the summed amounts above 0,
  // the party's other columns from its largest row (first staged on a tie), the ten largest;
  // then each row's kind from the party's largest staged row.
  void Rank() {
    // Ids are the places, so that two runs over the same data leave the same table.
    const std::string ranked =
        "SELECT ROW_NUMBER() OVER (ORDER BY total DESC, no_cif) AS id, flag_detail, no_cif, "
        "nama_nasabah, no_id, jenis_dpk, total FROM (SELECT "
        "flag_detail, no_cif, nama_nasabah, no_id, jenis_dpk, SUM(nominal) OVER (PARTITION BY "
        "no_cif) AS total, ROW_NUMBER() OVER (PARTITION BY no_cif ORDER BY nominal DESC, id) AS "
        "rn FROM " + temp_ + " WHERE nominal > 0) g WHERE rn = 1 ORDER BY total DESC, no_cif "
        "LIMIT 10";
    const std::string kind =
        "UPDATE " + work_ + " w JOIN (SELECT no_cif, jenis_dpk FROM (SELECT no_cif, jenis_dpk, "
        "ROW_NUMBER() OVER (PARTITION BY no_cif ORDER BY nominal DESC, id) AS rn FROM " + temp_ +
        ") x WHERE rn = 1 AND jenis_dpk IS NOT NULL AND jenis_dpk <> '') k ON k.no_cif = "
        "w.no_cif SET w.jenis_dpk = k.jenis_dpk";
    PublishRows pub;
    pub.work = work_;
    pub.closing = {"INSERT INTO " + work_ +
                       " (id, flag_detail, no_cif, nama_nasabah, no_id, jenis_dpk, nominal) " +
                       ranked,
                   kind};
    try {
      Publish(c(), job_, pub);
    } catch (const std::exception& e) {
      Fail("gagal menyimpan Form " + std::string(form_.form), e);
    }
  }

  const ObxJob& job_;
  const FlowKind& kind_;
  const ObxForm& form_;
  std::unique_ptr<db::CancellableConn> conn_;
  std::string work_, temp_, temp_name_, from_, until_;
  std::shared_ptr<const utils::TableTypes> types_;
  Settings s_;
};

}  // namespace

void RunLq003(const ObxJob& job) { FlowRun(job, KindOf("lq003")).Run(); }
void RunLq004(const ObxJob& job) { FlowRun(job, KindOf("lq004")).Run(); }

}  // namespace rovalt::obox
