// The institution's CRS settings, the report register and the year's summary.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <re2/re2.h>

#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {
namespace {

constexpr double kDefaultThreshold = 1000000000.0;
// MySQL's error number for a duplicate key, which CreateLaporan takes as the signal to try another
// id.
constexpr unsigned kErrDupEntry = 1062;
constexpr const char* kKeterangan = "Konfigurasi CRS PMK-108";

// A stored threshold: empty, unparsable, negative or not a number reads as one billion; zero
// stays zero (every positive balance then qualifies).
double ParseThreshold(std::string_view raw) {
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string t(utils::TrimSpace(raw));
  if (t.empty()) return kDefaultThreshold;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The number must use up the whole text: "500.000.000" stops at its second dot and so gives the
  // default, while "5e8" is read as 500000000. strtod also accepts "nan" and "inf", and a NaN
  // would slip past the comparison with zero.
  if (end != t.c_str() + t.size() || std::isnan(v) || std::isinf(v) || v < 0) {
    return kDefaultThreshold;
  }
  return v;
}

std::string Trimmed(std::string_view s) { return std::string(utils::TrimSpace(s)); }

bool ValidLaporanId(const std::string& id) {
  // Built once, on the first call, and shared by later ones. FullMatch ties the pattern to the
  // whole text, so one stray blank or slash refuses the id.
  static const RE2 kId("[A-Za-z0-9_-]{1,64}");
  return RE2::FullMatch(id, kId);
}

}  // namespace

CrsConfig CrsService::GetConfig(const Context& ctx) {
  // The order is binding: the values are read below by position, v[0] to v[7], so a new key
  // belongs at the end.
  static const std::vector<std::string_view> kKeys = {
      "CRS_NPWP_LK", "CRS_NAMA_LK",  "CRS_ALAMAT_LK",    "CRS_KOTA_LK",
      "CRS_KODEPOS_LK", "CRS_JENIS_LK", "CRS_THRESHOLD_OP", "APP_NAMA_LEMBAGA"};
  std::vector<std::string> v(kKeys.size());
  // Without a parameter source the eight empty strings stay, and every setting takes its fallback
  // or remains empty.
  if (sysparam_) v = sysparam_->GetVals(ctx, kKeys);
  CrsConfig c;
  c.npwp_lk_pelapor = cleanDigits(v[0]);
  // Sixteen zeros mark a number that is not set; RequireNpwp refuses them before a calculation or
  // export.
  if (c.npwp_lk_pelapor.empty()) c.npwp_lk_pelapor = "0000000000000000";
  c.nama_lk_pelapor = Trimmed(v[1]);
  // The CRS name wins, then the application's institution name, then a fixed text, so the name is
  // never empty.
  if (c.nama_lk_pelapor.empty()) c.nama_lk_pelapor = Trimmed(v[7]);
  if (c.nama_lk_pelapor.empty()) c.nama_lk_pelapor = "PT BPR";
  c.alamat_lk = Trimmed(v[2]);
  c.kota_lk = Trimmed(v[3]);
  c.kode_pos_lk = Trimmed(v[4]);
  c.jenis_lk = Trimmed(v[5]);
  if (c.jenis_lk.empty()) c.jenis_lk = "DI";
  c.threshold_op = ParseThreshold(v[6]);
  return c;
}

// Every check comes before the single UpsertAll call, so a refused input changes no setting.
void CrsService::SaveConfig(const Context& ctx, const CrsConfig& in) {
  if (!dbMain() || !parameters_) throw Error("koneksi database utama tidak tersedia");
  const std::string npwp = cleanDigits(in.npwp_lk_pelapor);
  if (npwp.size() != 16) {
    throw InvalidInput("NPWP LK Pelapor harus 16 digit (saat ini " + std::to_string(npwp.size()) +
                       " digit)");
  }
  // Beyond this the printed amount would no longer be exact (and a long text is cut by the
  // value column without a word).
  constexpr double kMaxThreshold = 1e15;
  // Written as a negation so that NaN is refused too: every comparison with NaN is false, and a
  // plain "greater than" test would let it through.
  if (!(in.threshold_op <= kMaxThreshold)) throw InvalidInput("threshold_op tidak valid");
  // Zero or a negative amount is saved as one billion, whereas ParseThreshold keeps a zero that is
  // already stored.
  const double threshold = in.threshold_op > 0 ? in.threshold_op : kDefaultThreshold;
  char buf[64];
  // Prints whole digits without an exponent, 1500000000.0 as "1500000000", which ParseThreshold
  // reads back in full. The upper bound keeps the text to 16 characters, well inside the buffer.
  std::snprintf(buf, sizeof buf, "%.0f", threshold);
  const std::string jenis = in.jenis_lk.empty() ? "DI" : in.jenis_lk;
  const std::vector<std::pair<std::string, std::optional<std::string>>> items = {
      {"CRS_NPWP_LK", npwp},
      {"CRS_NAMA_LK", Trimmed(in.nama_lk_pelapor)},
      {"CRS_ALAMAT_LK", Trimmed(in.alamat_lk)},
      {"CRS_KOTA_LK", Trimmed(in.kota_lk)},
      {"CRS_KODEPOS_LK", Trimmed(in.kode_pos_lk)},
      {"CRS_JENIS_LK", jenis},
      {"CRS_THRESHOLD_OP", std::string(buf)},
  };
  parameters_->UpsertAll(ctx, items, kKeterangan);
  if (sysparam_) {
    // Comes after the write, since refreshing earlier could pick up the old values; if UpsertAll
    // throws, this is not reached.
    for (const auto& item : items) sysparam_->Refresh(item.first);
  }
}

std::vector<CrsLaporan> CrsService::ListLaporan(const Context& ctx) {
  db::PoolPtr main = RequireMain();
  ensureTables(ctx);
  ctx.Check();
  db::ResultSet rs = main->Query(
      "SELECT id, tahun_data, urutan, jenis_laporan, status, is_nihil, IFNULL(keterangan, ''), "
      "DATE_FORMAT(created_at, '%Y-%m-%d %H:%i') FROM rovalt_crs_laporan "
      "ORDER BY tahun_data DESC, created_at DESC");
  std::vector<CrsLaporan> out;
  for (const db::Row& row : rs.rows) {
    // These six columns are dereferenced below, so a row with NULL in one of them is left out of
    // the list rather than failing the whole of it. The last two columns fall back to an empty
    // text instead.
    if (!row[0] || !row[1] || !row[2] || !row[3] || !row[4] || !row[5]) continue;
    CrsLaporan r;
    r.id = *row[0];
    r.tahun_data = *row[1];
    r.urutan = *row[2];
    r.jenis_laporan = *row[3];
    r.status = *row[4];
    r.is_nihil = *row[5] == "1";
    r.keterangan = row[6].value_or("");
    r.created_at = row[7].value_or("");
    out.push_back(std::move(r));
  }
  return out;
}

// Registers a report in one of two ways: with an id it inserts or overwrites that row, without one
// it makes up an id and only inserts. The returned record carries the normalised year and
// sequence, the defaults filled in and the id used.
CrsLaporan CrsService::CreateLaporan(const Context& ctx, CrsLaporan r) {
  db::PoolPtr main = RequireMain();
  r.id = Trimmed(r.id);
  if (!r.id.empty() && !ValidLaporanId(r.id)) {
    throw InvalidInput("id pelaporan tidak valid: " + r.id);
  }
  r.tahun_data = CheckTahun(r.tahun_data);
  r.urutan = CheckUrutan(r.urutan);
  if (r.jenis_laporan.empty()) r.jenis_laporan = "GABUNGAN";
  if (r.status.empty()) r.status = "DRAFT";
  ensureTables(ctx);
  ctx.Check();
  // Taken after the defaults are set, and in the order of the placeholders that follow the id.
  // Both INSERT statements use this list, so a new column has to be added here and in both.
  const std::vector<db::Value> values = {r.tahun_data, r.urutan, r.jenis_laporan, r.status,
                                         int64_t(r.is_nihil ? 1 : 0), r.keterangan};
  if (!r.id.empty()) {
    std::vector<db::Value> args = {r.id};
    args.insert(args.end(), values.begin(), values.end());
    // An existing id is updated in place: its creation time stays.
    main->Exec(
        "INSERT INTO rovalt_crs_laporan (id, tahun_data, urutan, jenis_laporan, status, is_nihil, "
        "keterangan, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, NOW()) ON DUPLICATE KEY UPDATE "
        "tahun_data = VALUES(tahun_data), urutan = VALUES(urutan), "
        "jenis_laporan = VALUES(jenis_laporan), status = VALUES(status), "
        "is_nihil = VALUES(is_nihil), keterangan = VALUES(keterangan), updated_at = NOW()",
        args);
    return r;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string base = "CRS-" + r.tahun_data + "-" + r.urutan + "-" + std::to_string(now);
  // Two registrations in one second get distinct ids rather than one replacing the other.
  for (int n = 1;; ++n) {
    // For year 2024, sequence 01 and second 1735689600 the first try is "CRS-2024-01-1735689600"
    // and the next "CRS-2024-01-1735689600-2".
    const std::string id = n == 1 ? base : base + "-" + std::to_string(n);
    std::vector<db::Value> args = {id};
    args.insert(args.end(), values.begin(), values.end());
    try {
      main->Exec(
          "INSERT INTO rovalt_crs_laporan (id, tahun_data, urutan, jenis_laporan, status, "
          "is_nihil, keterangan, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, NOW())",
          args);
      r.id = id;
      return r;
    } catch (const db::DbError& e) {
      // Only a duplicate key leads to another try. Other errors pass on at once, and so does the
      // duplicate met on try 1000, which keeps the loop finite.
      if (e.code() != kErrDupEntry || n >= 1000) throw;
    }
  }
}

void CrsService::DeleteLaporan(const Context& ctx, const std::string& id) {
  db::PoolPtr main = RequireMain();
  ctx.Check();
  // The outcome of Exec is not looked at, so an id that matches no row ends like a deleted one.
  main->Exec("DELETE FROM rovalt_crs_laporan WHERE id = ?", {id});
}

// Expects a year already in its four-digit form, since it is neither trimmed nor defaulted here. A
// missing database or a failure in ensureTables still throws; only the three counting queries are
// tolerant.
CrsSummaryResponse CrsService::GetSummary(const Context& ctx, const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  ensureTables(ctx);
  CrsSummaryResponse s;
  s.tahun_data = tahun;
  auto num = [](const db::Row& row, size_t i) {
    return i < row.size() && row[i] ? std::strtoll(row[i]->c_str(), nullptr, 10) : 0LL;
  };
  auto amount = [](const db::Row& row, size_t i) {
    // The division treats parseSen's result as hundredths, so 12345 becomes 123.45. A NULL or
    // absent column counts as zero.
    return i < row.size() && row[i] ? static_cast<double>(parseSen(*row[i])) / 100.0 : 0.0;
  };
  // A failing query leaves its own fields at zero; the others still count.
  auto query = [&](const std::string& sql, const std::function<void(const db::Row&)>& fill) {
    try {
      // Binds one value, so each statement passed in must have exactly one placeholder, the year.
      db::ResultSet rs = main->Query(sql, {tahun});
      if (!rs.rows.empty()) fill(rs.rows[0]);
    } catch (const std::exception&) {
    }
  };
  // Rows not included give NULL in the CASE, which SUM ignores; IFNULL turns the NULL of a year
  // without included rows into 0. The text yields two columns and ends in a blank, because "FROM"
  // is appended directly.
  const std::string included_sums =
      "IFNULL(SUM(CASE WHEN is_included = 1 THEN saldo_atau_nilai END), 0), "
      "IFNULL(SUM(CASE WHEN is_included = 1 THEN bunga END), 0) ";
  query("SELECT COUNT(*), IFNULL(SUM(is_included = 1), 0), " + included_sums +
            "FROM rovalt_crs_domestik WHERE tahun_data = ?",
        [&](const db::Row& row) {
          s.total_rek_domestik = num(row, 0);
          s.included_rek_domestik = num(row, 1);
          s.total_saldo_domestik = amount(row, 2);
          s.total_bunga_domestik = amount(row, 3);
        });
  query("SELECT COUNT(*) FROM rovalt_crs_controlling_person WHERE tahun_data = ?",
        [&](const db::Row& row) { s.total_cp_domestik = num(row, 0); });
  query("SELECT COUNT(*), " + included_sums + "FROM rovalt_crs_internasional WHERE tahun_data = ?",
        [&](const db::Row& row) {
          // This query has no count of included rows, so its sums start at column 1, not at 2 as
          // in the domestic one.
          s.total_rek_internasional = num(row, 0);
          s.total_saldo_intl = amount(row, 1);
          s.total_bunga_intl = amount(row, 2);
        });
  return s;
}

}  // namespace rovalt::crs
