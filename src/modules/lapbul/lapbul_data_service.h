#pragma once
// The LAPBUL data service: what other modules' screens read of a period's monthly report, so
// that nobody types it again: the bank's profile (Form 00), its offices (Form 00_4 completed from
// the core office table), its officers (Forms 00_2 and 00_3), three balance-sheet figures
// (Form 01) and the green loans with their taxonomy class (Form 06). This header is the callers'
// contract.
//
// The report of a period: the register's LAPBUL row of that period with the highest kind (a
// correction wins over the routine report), the newest among equals; else the latest report;
// else the greatest report table `<prefix>_lbi_2018_06` of the reporting database. Register and
// catalogue prefixes must match ^[A-Za-z0-9_]{1,64}$ (others are passed over). Missing tables,
// columns and rows fall back to settings, core tables, the template and fixed defaults: they are
// never an error.
//
// Read-only: no statement changes any database. Names are back-quoted, request values and
// catalogue names bound.
//
// Errors (rovalt::Error): every reader "koneksi database belum aktif" when the pool set has no
// main pool (before any query); GetKreditBerkelanjutan "gagal query Form 0600: <cause>" when both
// reads of the loans fail.
//
// Thread-safe: `mu_` guards the name and the settings reader; it is taken before the pool set's
// or the configuration's own lock and never held during a query.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbulsync {

struct ProfilBank {
  std::string nama_bpr, alamat_bpr, no_telepon, sandi_bpr, npwp;
  int64_t modal_dasar = 0;
  std::string sumber_tabel, periode_lapbul;
};

struct KantorItem {
  std::string sandi_kantor, nama_kantor, alamat, kota, nama_pimpinan;
};

struct PejabatItem {
  std::string nama, nik, jabatan, sandi_jabatan, kategori, tugas;
};

struct KeuanganLapbul {
  int64_t total_aset = 0, total_kredit = 0, modal_inti = 0;
  std::string periode_lapbul, sumber_tabel;
};

struct KreditHijauItem {
  std::string no_rekening, nama_debitur, nomor_cif, no_identitas, sandi_kantor;
  double plafon = 0, baki_debet = 0;
  std::string sektor_ekonomi, nama_sektor_ekonomi, klasifikasi_tkbi, sandi_kategori_tkbi,
      sektor_potensial, kualitas;
  double suku_bunga = 0;
  std::string jenis_penggunaan;
};

struct KreditHijauSummary {
  double total_baki_debet_kkub = 0, total_plafon_kkub = 0;
  int64_t total_rekening = 0;
  std::string periode_lapbul, sumber_tabel;
  std::vector<KreditHijauItem> items;  // JSON: always a list
};

// The records in their JSON key order; an empty office or officer list is null.
json::OrderedJson ToJson(const ProfilBank& p);
json::OrderedJson ToJson(const std::vector<KantorItem>& list);
json::OrderedJson ToJson(const std::vector<PejabatItem>& list);
json::OrderedJson ToJson(const KeuanganLapbul& k);
json::OrderedJson ToJson(const KreditHijauSummary& s);

// The period of a request text: "DD/MM/YYYY", "D/M/YYYY", "MM/YYYY", "YYYY-MM[-DD]",
// "DD-MM-YYYY" give YYYYMM; otherwise its digits: eight of them are YYYYMMDD when a year
// 1900–2099 and a month 01–12 lead, else DDMMYYYY; fewer than six are returned as they are,
// more give the first six. "" for an empty text.
std::string parsePeriodeYm(std::string_view text);

// The green-loan taxonomy of a sector code (trimmed): green, class "1"/"2", category
// "TKBI-01"…"TKBI-07" and its name; not green: false and empty texts.
struct SektorHijau {
  bool green = false;
  std::string klasifikasi, kategori, nama;
};
SektorHijau isSektorHijau(std::string_view sektor);

// Whether a ratio code (trimmed, any case) names the capital adequacy ratio: "0101" (the code
// the soundness rating pushes to Form 00_8 and `ratio_history`), "KPMM", "CAR", "0421110",
// "1100", "01", or any code containing "KPMM". KpmmCodeRank orders them so: 0 for "0101" up
// to 6 for a code only containing "KPMM"; -1 for any other code.
int KpmmCodeRank(std::string_view code);
inline bool IsKpmmRatioCode(std::string_view code) { return KpmmCodeRank(code) >= 0; }

class Service {
 public:
  // The settings lookup ("" when absent).
  using SettingFn = std::function<std::string(const std::string&)>;

  // `pools` and `cfg` (either may be null) outlive the service. `db_main_name` is the configured
  // core-banking database name (trimmed; "" falls back to the configuration on every call).
  Service(db::DBPool* pools, Manager* cfg, SettingFn settings, std::string db_main_name);

  // The reconnect listener's calls: the pool is taken from the pool set on every call, so
  // SetDB records nothing; SetDBName replaces the name (trimmed).
  void SetDB(const db::PoolPtr&) {}
  void SetDBName(const std::string& name);
  void SetSettings(SettingFn settings);

  // The prefix and period of the report to read; both "" when there is none.
  std::pair<std::string, std::string> FindLapbulPrefix(const Context& ctx, const std::string& periode);

  ProfilBank GetProfilBank(const Context& ctx, const std::string& periode);
  std::vector<KantorItem> GetDaftarKantor(const Context& ctx, const std::string& periode);
  std::vector<PejabatItem> GetDaftarPejabat(const Context& ctx, const std::string& periode);
  KeuanganLapbul GetPosisiKeuangan(const Context& ctx, const std::string& periode);
  KreditHijauSummary GetKreditBerkelanjutan(const Context& ctx, const std::string& periode);

  // Whether the catalogue lists the table; false without a pool or when the lookup fails.
  bool TableExists(const Context& ctx, const std::string& schema, const std::string& table);

  // --- Readers of one report for the soundness rating (lapbul_data_reports.cpp) ------------
  // Each throws "koneksi database belum aktif" without a pool; a table that is missing, or a
  // prefix that is no report prefix, answers nullopt ("absent"), as does a failed read.

  // The report that serves an assessment period (trimmed, every "-" removed; its first six
  // characters, or the current month when shorter, name the month): the register's LAPBUL row
  // of that period or month with the highest kind, the newest among equals. AnyPeriod goes on
  // with the register's newest LAPBUL row, then the greatest `<prefix>_lbi_2018_00` table of the
  // reporting database; SameMonth stops after the month. Prefixes outside ^[A-Za-z0-9_]{1,64}$
  // are passed over. Both texts "" when there is none.
  enum class ReportScope { AnyPeriod, SameMonth };
  struct ReportRef {
    std::string prefix, periode;
  };
  ReportRef FindReportForPeriod(const Context& ctx, const std::string& periode, ReportScope scope);

  // Form 00's first row, texts as stored (NULL read as ""); absent too when it has no row.
  struct Form00Row {
    std::string sandi_bpr, nama_bpr, alamat_bpr, no_telepon;
  };
  std::optional<Form00Row> ReadForm00(const Context& ctx, const std::string& prefix);

  // Form 01 or 02 ("01" | "02"): the bank-total rows (office '000', NULL or empty) in table
  // order, `sandi_pos` trimmed and `jumlah` NULL as 0; every row when that read fails.
  struct PositionRow {
    std::string sandi_pos;
    double jumlah = 0;
  };
  std::optional<std::vector<PositionRow>> ReadPositions(const Context& ctx, const std::string& prefix,
                                                        const std::string& form);

  // Form 00_8: `sandi_pos` trimmed and upper-cased → `nilai_rasio` (NULL as 0), a later row
  // with the same key winning.
  std::optional<std::map<std::string, double>> ReadRatios0008(const Context& ctx, const std::string& prefix);

  // Form 06, streamed in table order (one pass, nothing kept): texts trimmed, NULL amounts 0,
  // NULL `kualitas` 1; a column the table lacks reads 0 or "". The row handed over is one object
  // reused for the whole pass (copy what must outlive the call). False when the table is absent
  // or the read fails.
  struct LoanRow06 {
    std::string no_rekening, kategori_usaha, gol_penjamin;
    double baki_debet = 0, nilai_agun_liquid = 0, nilai_agun_non_liquid = 0, ppap_dibentuk = 0,
           cad_kerugian_penurunan = 0;
    int kualitas = 1;
  };
  bool StreamLoans06(const Context& ctx, const std::string& prefix,
                     const std::function<void(const LoanRow06&)>& on_row);
  // Form 06_1, streamed in table order the same way, rows without an account number skipped:
  // the account number and the collateral's type code trimmed, its binding text trimmed and in
  // lower case. A table without `no_rekening` streams nothing (true). False when the table is
  // absent or the read fails.
  struct Collateral061 {
    std::string no_rekening, jenis_agunan, ikatan;
  };
  bool StreamCollateral061(const Context& ctx, const std::string& prefix,
                           const std::function<void(const Collateral061&)>& on_row);

  // The bank profile tables of an assessment period, as the soundness rating's profile reads
  // them (period trimmed, every "-" removed): Form 00 is the first existing of `<p>_lbi_2018_00`,
  // `<p6>_lbi_2018_00` and the template `lbi_2018_00` (for a period of six or more characters),
  // else the greatest `<prefix>_lbi_2018_00`, else the template; Form 01 likewise, else the one
  // beside the chosen Form 00, else the template. Table names are matched exactly.
  struct ProfileForms {
    std::string form00_table, form01_table;         // "" when none
    std::optional<Form00Row> form00;                // its first row
    std::optional<std::vector<PositionRow>> form01; // its bank-total rows, as ReadPositions
  };
  ProfileForms ReadProfileForms(const Context& ctx, const std::string& periode);

  // Form 00_2 ("00_2", board) or 00_3 ("00_3", executive organs) in `id` order: name (the
  // executive form's `nama_organ_pelaksana` when it has no `nama`), identity number, position
  // code and duty text as stored ("" for a column the template lacks); the board form also
  // gives its committee codes and independence flag as stored ("" elsewhere).
  struct OfficerRow {
    std::string nama, nik, jabatan, keterangan;
    std::string komite_audit, komite_pemantauan, komite_renum_dan_nominasi,
        komite_manajemen_resiko, komisaris_independen;
  };
  std::optional<std::vector<OfficerRow>> ReadOfficers(const Context& ctx, const std::string& prefix,
                                                      const std::string& form);

  // Form 13: how many rows carry a legal-lending-limit excess (`pelampauan` above 0, NULL as
  // 0). Absent when the table, or that column, is missing: the form's own layout has none, so
  // only a report that records excesses can attest their absence.
  std::optional<long long> CountLendingLimitExcess(const Context& ctx, const std::string& prefix);

  // --- Readers of one report for the business plan's pulls (lapbul_data_pull.cpp) ----------
  // The plan reads a report's positions, loans, deposits, capital and ratios only through
  // these, so that no other module's SQL names a LAPBUL table. Each is read-only and throws
  // "koneksi database belum aktif" without a pool; a prefix outside ^[A-Za-z0-9_]{1,64}$ or a
  // missing table answers nullopt, as does a failed read. Amounts are sums as stored (NULL as
  // 0), never rounded: the caller rounds where its rule says so.

  // A report of a month (`periode`, YYYYMM, bound as given) among the register's rows coded
  // 'LAPBUL' or 'LAPBULBPR' with a non-empty prefix. Usable: a prefix of the pattern whose
  // `<prefix>_lbi_2018_01` exists. Exact: `periode` equal, the highest kind (read as unsigned,
  // NULL as 0) first, then the highest `id`. Latest: `periode` <= the month (as text), greatest
  // period first, then kind and `id` as above; when none, the same without the bound (a report
  // after the month too). `periode` of the answer is the register row's own. nullopt when none
  // is usable, the register is missing or its read fails.
  enum class PositionSearch { Exact, Latest };
  std::optional<ReportRef> FindPositionReport(const Context& ctx, const std::string& periode,
                                              PositionSearch search);

  // Form "01", "02" or "01_1": trimmed `sandi_pos` -> SUM(`jumlah`) over the rows of office
  // '000' when the table has any, else over every office. Rows with an empty position are left
  // out. Another form code answers nullopt.
  std::optional<std::map<std::string, double>> SumPositions(const Context& ctx, const std::string& prefix,
                                                            const std::string& form);

  // Form 06 totals, each one aggregate statement; a failed statement leaves its field nullopt
  // (the others still read). Absent (nullopt overall) only when the table is missing. A column
  // an older template lacks reads as empty text or 0.
  struct SectorTotal {
    std::string sektor;  // trimmed `sektor_ekonomi`, never empty
    double baki_debet = 0;
  };
  struct Loans06 {
    // SUM(`baki_debet`) by sector, largest first (equal totals by code): form 0610 ranks the
    // first five and looks the others' December totals up here.
    std::optional<std::vector<SectorTotal>> sectors;
    // Form 0620 rows by trimmed `jenis_penggunaan`: "10" 0621, "20" 0622, "31" 0624, "32" 0625,
    // "33" 0626, anything else (empty, NULL) 0627; "0620" their sum. All seven keys present.
    std::optional<std::map<std::string, double>> by_purpose;
    // Form 0630 rows by trimmed `kategori_usaha`: "1"/"01" 0631, "2"/"02" 0632, "3"/"03" 0633,
    // anything else 0634; "0630" their sum. All five keys present.
    std::optional<std::map<std::string, double>> by_size;
    // Problem loans: `kualitas` read as unsigned >= 3. `npl` their SUM(`baki_debet`);
    // `npl_allowance` the sum per loan of `cad_kerugian_penurunan`, or, where that is 0 or NULL,
    // `ckpn_aset_kurang_baik` + `ckpn_aset_tidak_baik`; `npl_net` max(0, npl - allowance).
    struct Npl {
      double npl = 0, npl_allowance = 0, npl_net = 0;
    };
    std::optional<Npl> npl;
    // Low-quality loans: `kualitas` (unsigned) >= 2, or trimmed `status_restrukturisasi` one
    // of '20', '21', '22', '23', '2', '02', 'Y', 'YA', 'T', 'TRUE'; SUM(`baki_debet`).
    std::optional<double> low_quality;
    // The 25 largest debtors: loans with `baki_debet` above 0 grouped by trimmed `nomor_cif`
    // ('ROW_<id>' for an empty one), the sum of the 25 greatest debtor totals.
    std::optional<double> top25_debtors;
  };
  // `parts` picks the aggregates to read (each a pass over the form, which is the largest a
  // report has): one not asked for stays nullopt. A pull reads each source once with what all
  // its steps need.
  enum Loans06Part : unsigned {
    kSectors = 1u << 0,
    kByPurpose = 1u << 1,
    kBySize = 1u << 2,
    kNpl = 1u << 3,
    kLowQuality = 1u << 4,
    kTopDebtors = 1u << 5,
    kAllLoanParts = (1u << 6) - 1,
  };
  std::optional<Loans06> AggregateLoans06(const Context& ctx, const std::string& prefix,
                                          unsigned parts = kAllLoanParts);

  // Forms 11 (savings) and 12 (time deposits) together: a row's amount is `nominal` when it is
  // neither 0 nor NULL, else `jumlah`; rows of 0 or less are left out; rows group by trimmed
  // `nomor_cif` ('TAB_<id>' / 'DEP_<id>' for an empty one); the sum of the `top` greatest
  // customer totals (`top` at least 1). nullopt when neither table exists; a missing one of the
  // two adds nothing.
  std::optional<double> TopDepositors(const Context& ctx, const std::string& prefix, int top);

  // Form 00_6 capital lines: SUM(`jumlah`) by trimmed `jenis_modal` and trimmed `jenis` (NULL
  // as ""), ordered by the two codes.
  struct CapitalLine {
    std::string jenis_modal, jenis;
    double jumlah = 0;
  };
  std::optional<std::vector<CapitalLine>> ReadCapital0006(const Context& ctx, const std::string& prefix);

  // Form 00_8 rows in `id` order (table order when it has no `id`): `sandi_pos` trimmed and
  // upper-cased, `nilai_rasio` NULL as 0. Unlike ReadRatios0008 every row is kept in order,
  // so that the first capital-adequacy row can be told (IsKpmmRatioCode).
  struct RatioRow {
    std::string code;
    double value = 0;
  };
  std::optional<std::vector<RatioRow>> ReadRatioRows0008(const Context& ctx, const std::string& prefix);

 private:
  struct Names {
    db::PoolPtr pool;
    std::string core;       // core-banking database
    std::string reporting;  // core + "_pelaporan"
    std::string customers;  // the customer-name database, "" when none is known
    SettingFn settings;
  };
  // The pool and names of this call; throws "koneksi database belum aktif" without a pool.
  Names Resolve();
  std::pair<std::string, std::string> Find(const Names& n, const std::string& periode);
  bool Exists(const Names& n, const std::string& schema, const std::string& table);
  std::set<std::string> ColumnsOf(const Names& n, const std::string& schema, const std::string& table);
  // Reads a board (00_2) or executive (00_3) table into `out`; returns the officers added.
  size_t ReadOfficers(const Names& n, const std::string& table, bool board,
                      std::vector<PejabatItem>& out);

  db::DBPool* pools_;
  Manager* cfg_;
  mutable std::shared_mutex mu_;
  SettingFn settings_;
  std::string db_main_name_;
};

}  // namespace rovalt::lapbulsync
