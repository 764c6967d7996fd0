/*
 * Runs the SQL for the report table and the office lookups, and turns result rows into records.
 * Both report queries select the same column list and decode it by position in HeaderOf, so list
 * and decoder form a pair. Upsert relies on the table's unique period to choose between insert and
 * update. FitHeader is a separate check that Upsert does not make itself, so a caller who wants
 * field-level messages runs it before saving. Table names enter the statements through
 * db::QuoteIdent, and nothing is remembered between calls.
 */
#include "modules/tks/tks_repository.h"

#include <cstdlib>
#include <ctime>

#include "pkg/utils/column_fit.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks::repo {
namespace {

// %T is a placeholder that CreateReportTable replaces with the quoted table name. The unique key
// on `periode` is what makes Upsert update instead of adding a second row. Because of IF NOT
// EXISTS, a column changed here does not reach a table that already exists.
constexpr const char* kCreateReportTable = R"(CREATE TABLE IF NOT EXISTS %T (
  `id` BIGINT AUTO_INCREMENT PRIMARY KEY,
  `periode` VARCHAR(20) NOT NULL,
  `tahun` INT NOT NULL,
  `semester` INT NOT NULL,
  `sandi_bank` VARCHAR(20) DEFAULT '',
  `nama_bank` VARCHAR(255) DEFAULT '',
  `alamat_bank` TEXT,
  `no_telp_bank` VARCHAR(50) DEFAULT '',
  `modal_inti` BIGINT DEFAULT 0,
  `total_aset` BIGINT DEFAULT 0,
  `bobot_bpr` VARCHAR(5) DEFAULT 'B',
  `jenis_laporan` VARCHAR(5) DEFAULT '0',
  `no_surat` VARCHAR(100) DEFAULT '',
  `status_audit_ekstern` INT DEFAULT 1,
  `nilai_komposit_gcg` DECIMAL(6,3) DEFAULT 0,
  `peringkat_komposit_gcg` INT DEFAULT 1,
  `predikat_gcg` VARCHAR(50) DEFAULT '',
  `peringkat_komposit_risiko` INT DEFAULT 1,
  `predikat_risiko` VARCHAR(50) DEFAULT '',
  `analisis_umum_gcg` LONGTEXT,
  `analisis_umum_risiko` LONGTEXT,
  `status_lapor` VARCHAR(20) DEFAULT 'Draft',
  `raw_data_json` LONGTEXT,
  `rasio_workpaper` LONGTEXT,
  `created_at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  `updated_at` DATETIME NULL,
  UNIQUE KEY `periode` (`periode`),
  KEY `idx_periode` (`periode`),
  KEY `idx_tahun_semester` (`tahun`, `semester`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci)";

// The header columns in the order HeaderOf reads them.
constexpr const char* kHeaderColumns =
    "`id`, `periode`, `tahun`, `semester`, `sandi_bank`, `nama_bank`, `alamat_bank`, "
    "`no_telp_bank`, `modal_inti`, `total_aset`, `bobot_bpr`, `jenis_laporan`, `no_surat`, "
    "`status_audit_ekstern`, `nilai_komposit_gcg`, `peringkat_komposit_gcg`, `predikat_gcg`, "
    "`peringkat_komposit_risiko`, `predikat_risiko`, `analisis_umum_gcg`, `analisis_umum_risiko`, "
    "`status_lapor`, UNIX_TIMESTAMP(`created_at`), UNIX_TIMESTAMP(`updated_at`)";
// The number of expressions in kHeaderColumns, at positions 0 to 23. SelectByPeriode finds its two
// extra columns at 24 and 25 through it, so a new header column means changing the list, HeaderOf
// and this count together.
constexpr size_t kHeaderCount = 24;

std::string Table(const std::string& main) { return db::QuoteIdent(main, "tks_laporan"); }

// Cells are optional text, and a SQL NULL reads as "".
std::string S(const db::Row& r, size_t i) { return r[i].value_or(""); }
// NULL reads as 0, and so does text that does not start with a number, because strtoll then
// converts nothing.
int64_t I(const db::Row& r, size_t i) { return r[i] ? std::strtoll(r[i]->c_str(), nullptr, 10) : 0; }
double D(const db::Row& r, size_t i) { return r[i] ? std::strtod(r[i]->c_str(), nullptr) : 0; }

// A moment as date-time text in the process's zone, with its offset ("+07:00").
std::string LocalTime(const std::optional<std::string>& unix_seconds) {
  // NULL, as `updated_at` may be, gives empty text, which the JSON encoder later writes as the
  // zero time.
  if (!unix_seconds || unix_seconds->empty()) return "";
  const std::time_t t = static_cast<std::time_t>(std::strtoll(unix_seconds->c_str(), nullptr, 10));
  std::tm tm{};
  // localtime_r fills the caller's own struct, whereas localtime shares one buffer between
  // threads.
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string s(buf);
  // strftime writes the offset as "+0700"; a colon placed two characters before the end makes it
  // "+07:00".
  if (s.size() >= 5) s.insert(s.size() - 2, 1, ':');
  return s;
}

// Positions must follow kHeaderColumns exactly. Every cell arrives as text, so a column out of
// place would raise no error here and would simply land in the wrong field.
TksLaporanHeader HeaderOf(const db::Row& r) {
  TksLaporanHeader h;
  h.id = I(r, 0);
  h.periode = S(r, 1);
  h.tahun = static_cast<int>(I(r, 2));
  h.semester = static_cast<int>(I(r, 3));
  h.sandi_bank = S(r, 4);
  h.nama_bank = S(r, 5);
  h.alamat_bank = S(r, 6);
  h.no_telp_bank = S(r, 7);
  h.modal_inti = I(r, 8);
  h.total_aset = I(r, 9);
  h.bobot_bpr = S(r, 10);
  h.jenis_laporan = S(r, 11);
  h.no_surat = S(r, 12);
  h.status_audit_ekstern = static_cast<int>(I(r, 13));
  h.nilai_komposit_gcg = D(r, 14);
  h.peringkat_komposit_gcg = static_cast<int>(I(r, 15));
  h.predikat_gcg = S(r, 16);
  h.peringkat_komposit_risiko = static_cast<int>(I(r, 17));
  h.predikat_risiko = S(r, 18);
  h.analisis_umum_gcg = S(r, 19);
  h.analisis_umum_risiko = S(r, 20);
  h.status_lapor = S(r, 21);
  // The last two cells hold seconds since the epoch, not date text, because the query wraps both
  // columns in UNIX_TIMESTAMP.
  h.created_at = LocalTime(r[22]);
  h.updated_at = LocalTime(r[23]);
  return h;
}

}  // namespace

void CreateReportTable(db::Pool& pool, const std::string& main) {
  std::string sql = kCreateReportTable;
  // The 2 is the length of the placeholder. Only the first "%T" is replaced, so the template must
  // contain it exactly once.
  sql.replace(sql.find("%T"), 2, Table(main));
  pool.Exec(sql);
}

// `periode` is text, but for YYYYMMDD values text order is also date order, so "20251231" comes
// before "20250630". The two large JSON columns are left out of this query.
std::vector<TksLaporanHeader> SelectHeaders(db::Pool& pool, const std::string& main) {
  const db::ResultSet rs = pool.Query(std::string("SELECT ") + kHeaderColumns + " FROM " + Table(main) +
                                      " ORDER BY `periode` DESC");
  std::vector<TksLaporanHeader> out;
  out.reserve(rs.rows.size());
  for (const auto& r : rs.rows) out.push_back(HeaderOf(r));
  return out;
}

// The period is compared as stored, so the caller has to normalize it first: "2025-12-31" would
// not find the row "20251231".
std::optional<StoredRow> SelectByPeriode(db::Pool& pool, const std::string& main,
                                         const std::string& periode) {
  const db::ResultSet rs =
      pool.Query(std::string("SELECT ") + kHeaderColumns + ", `raw_data_json`, `rasio_workpaper` FROM " +
                     Table(main) + " WHERE `periode` = ? LIMIT 1",
                 {periode});
  if (rs.rows.empty()) return std::nullopt;
  const db::Row& r = rs.rows[0];
  // A NULL `raw_data_json` becomes empty text, while the work paper stays nullopt unless its
  // column holds some text.
  StoredRow s{HeaderOf(r), S(r, kHeaderCount), std::nullopt};
  if (r[kHeaderCount + 1] && !r[kHeaderCount + 1]->empty()) s.rasio_workpaper = *r[kHeaderCount + 1];
  return s;
}

// The row is inserted, and when the period already exists the listed columns are overwritten
// instead. `periode` is missing from the list because it is the key that matched, and `updated_at`
// because it has its own rule.
bool Upsert(db::Pool& pool, const std::string& main, const TksLaporanHeader& h, const std::string& raw_json) {
  static constexpr const char* kWritten[] = {
      "tahun", "semester", "sandi_bank", "nama_bank", "alamat_bank", "no_telp_bank", "modal_inti",
      "total_aset", "bobot_bpr", "jenis_laporan", "no_surat", "status_audit_ekstern",
      "nilai_komposit_gcg", "peringkat_komposit_gcg", "predikat_gcg", "peringkat_komposit_risiko",
      "predikat_risiko", "analisis_umum_gcg", "analisis_umum_risiko", "status_lapor", "raw_data_json"};
  // `updated_at` is assigned first, so it still compares the stored values: a save that changes
  // nothing leaves the row as it was, and the server then counts no changed row.
  std::string same, set;
  for (const char* c : kWritten) {
    const std::string q = db::QuoteIdent(c);
    // For `tahun` this adds "`tahun` <=> VALUES(`tahun`)". The <=> operator treats two NULLs as
    // equal; with plain = the comparison would be NULL, and IF would then take the NOW() branch
    // although nothing had changed.
    same += (same.empty() ? "" : " AND ") + q + " <=> VALUES(" + q + ")";
    // Each assignment starts with a comma because the text is appended after the one for
    // `updated_at`.
    set += ", " + q + " = VALUES(" + q + ")";
  }
  // The bound values follow the column list one by one. A column added to the table therefore has
  // to go into kWritten, the column list, the placeholders and the values, at matching positions.
  const db::ExecResult r = pool.Exec(
      "INSERT INTO " + Table(main) +
          " (`periode`, `tahun`, `semester`, `sandi_bank`, `nama_bank`, `alamat_bank`, `no_telp_bank`, "
          "`modal_inti`, `total_aset`, `bobot_bpr`, `jenis_laporan`, `no_surat`, `status_audit_ekstern`, "
          "`nilai_komposit_gcg`, `peringkat_komposit_gcg`, `predikat_gcg`, `peringkat_komposit_risiko`, "
          "`predikat_risiko`, `analisis_umum_gcg`, `analisis_umum_risiko`, `status_lapor`, `raw_data_json`, "
          "`updated_at`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NOW()) "
          "ON DUPLICATE KEY UPDATE `updated_at` = IF(" + same + ", `updated_at`, NOW())" + set,
      {h.periode,
       int64_t{h.tahun},
       int64_t{h.semester},
       h.sandi_bank,
       h.nama_bank,
       h.alamat_bank,
       h.no_telp_bank,
       h.modal_inti,
       h.total_aset,
       h.bobot_bpr,
       h.jenis_laporan,
       h.no_surat,
       int64_t{h.status_audit_ekstern},
       h.nilai_komposit_gcg,
       int64_t{h.peringkat_komposit_gcg},
       h.predikat_gcg,
       int64_t{h.peringkat_komposit_risiko},
       h.predikat_risiko,
       h.analisis_umum_gcg,
       h.analisis_umum_risiko,
       h.status_lapor,
       raw_json});
  // MySQL counts 1 for an inserted row, 2 for an updated one and 0 for one left as it was, so
  // anything above 0 means something was written.
  return r.affected_rows > 0;
}

namespace {

// Ties the posted name of a field to its database column and to the name users see on the screen.
// The column spelling must match the table, because the label is later looked up by it.
struct HeaderField {
  const char* member;  // the header's JSON member
  const char* column;
  const char* label;   // as the assessment screen names it
};
// The members a user types; the ratings and predicates are the server's own.
constexpr HeaderField kHeaderFields[] = {
    {"tahun", "tahun", "Tahun"},
    {"semester", "semester", "Semester"},
    {"sandiBank", "sandi_bank", "Sandi BPR"},
    {"namaBank", "nama_bank", "Nama BPR"},
    {"alamatBank", "alamat_bank", "Alamat BPR"},
    {"noTelpBank", "no_telp_bank", "No. Telepon BPR"},
    {"modalInti", "modal_inti", "Modal Inti"},
    {"totalAset", "total_aset", "Total Aset"},
    {"jenisLaporan", "jenis_laporan", "Jenis Pelaporan"},
    {"noSurat", "no_surat", "No. Surat Pengantar"},
    {"statusAuditEkstern", "status_audit_ekstern", "Status Audit Eksternal"},
    {"analisisUmumGcg", "analisis_umum_gcg", "Analisis Umum GCG"},
    {"analisisUmumRisiko", "analisis_umum_risiko", "Analisis Umum Risiko"},
    {"statusLapor", "status_lapor", "Status Laporan"},
};

}  // namespace

// Works on the posted JSON instead of the decoded record, so values are checked as the user
// entered them. Only members that hold something are collected; the others are left out of the
// check.
void FitHeader(db::Pool& pool, const std::string& main, const json::Json& header) {
  std::vector<std::string> columns;
  std::vector<db::Value> values;
  for (const HeaderField& f : kHeaderFields) {
    const json::Json* v = Member(header, f.member);
    // Absent, null and blank read as nothing (0 or ""), as the header's decoding has them;
    // objects and lists are the decoding's to refuse.
    if (!v || v->is_null() || v->is_object() || v->is_array()) continue;
    db::Value value;
    if (v->is_string()) {
      // Trimming only decides whether the text is blank. The value that gets checked keeps its
      // surrounding spaces, as Text does when it decodes the header.
      if (utils::TrimSpace(v->get_ref<const std::string&>()).empty()) continue;
      value = v->get<std::string>();
    } else if (v->is_boolean()) {
      value = int64_t{v->get<bool>() ? 1 : 0};
    } else if (v->is_number_integer()) {
      value = v->get<int64_t>();
    } else if (v->is_number_unsigned()) {
      value = std::to_string(v->get<uint64_t>());
    } else {
      value = v->get<double>();
    }
    // Both vectors grow in the same step, so the value at an index always belongs to the column at
    // that index.
    columns.emplace_back(f.column);
    values.push_back(std::move(value));
  }
  // With nothing to check, it returns before taking a connection from the pool.
  if (columns.empty()) return;
  utils::FitOptions fit;
  // Translates a column back into its screen label, for example `no_surat` into "No. Surat
  // Pengantar". A column outside the table gives empty text.
  fit.label = [](const std::string& column) -> std::string {
    for (const HeaderField& f : kHeaderFields)
      if (column == f.column) return f.label;
    return "";
  };
  db::Conn conn = pool.Acquire();
  utils::FitRow(conn, Table(main), columns, values, fit);
}

// A period without a row deletes nothing and raises no error. Since `periode` is unique, at most
// one row goes.
void DeleteByPeriode(db::Pool& pool, const std::string& main, const std::string& periode) {
  pool.Exec("DELETE FROM " + Table(main) + " WHERE `periode` = ?", {periode});
}

// TRIM also rules out codes made of spaces. The office name may still be empty in a returned row,
// so the caller has to test it.
std::optional<OfficeRow> FirstOfficeWithBankCode(db::Pool& pool, const std::string& schema) {
  const db::ResultSet rs = pool.Query("SELECT COALESCE(`sandi_bank`, ''), COALESCE(`nama_kantor`, '') FROM " +
                                      db::QuoteIdent(schema, "app_kode_kantor") +
                                      " WHERE `sandi_bank` IS NOT NULL AND TRIM(`sandi_bank`) <> '' LIMIT 1");
  if (rs.rows.empty()) return std::nullopt;
  return OfficeRow{S(rs.rows[0], 0), S(rs.rows[0], 1)};
}

// nullopt means the table has no rows; an office without a name gives empty text instead.
std::optional<std::string> FirstOfficeName(db::Pool& pool, const std::string& schema) {
  const db::ResultSet rs = pool.Query("SELECT COALESCE(`nama_kantor`, '') FROM " +
                                      db::QuoteIdent(schema, "app_kode_kantor") + " LIMIT 1");
  if (rs.rows.empty()) return std::nullopt;
  return S(rs.rows[0], 0);
}

}  // namespace rovalt::tks::repo
