/*
 * Shared helpers for the OBOX reports: they normalise dates, identifiers and database values,
 * translate office and debtor-group codes, and build SQL that fits the columns a schema really
 * has. The code lookups keep process-wide caches behind shared mutexes, which last until
 * ClearLookupCaches. The column lists and collateral queries probe the schema first and alias each
 * substitute to the expected name, so the code reading the rows need not know which variant ran.
 * EnsureObxTargetTable creates a report's table from a template found by ResolveObxTable.
 */
#include "modules/obox/obox_common.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>

#include "modules/common/sysparam_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

using namespace std::chrono;

// The calendar check refuses days that do not exist, such as 30 February, which a plain range test
// on the day would let through.
std::optional<sys_days> RealDate(int y, int m, int d) {
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

// Expects nothing but digits, and few of them: there is no check for other characters or overflow.
// ParsePeriodeDate passes at most four.
int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// A stop cuts the running statement with the server's interruption; that is the job ending, not
// an answer to keep, so the lookups let it through.
bool Interrupted(const db::DbError& e) { return e.code() == 1317; }  // ER_QUERY_INTERRUPTED

// Readers share the lock and writers take it alone. The lookups below never hold it during a
// query, so a slow database does not block threads whose answer is already cached.
std::shared_mutex branch_mu;
std::unordered_map<std::string, std::string> branch_cache;

std::shared_mutex group_mu;
std::unordered_map<std::string, std::string> group_cache;
// Tells a table that was read and found empty from one not read yet; an empty group_cache alone
// could mean either.
bool group_loaded = false;

}  // namespace

std::string IsoDate(sys_days d) {
  const year_month_day ymd{d};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Cuts the dashes out by position: "2025-03-09" becomes "20250309", and YymmddDate then drops the
// century to give "250309".
std::string YmdDate(sys_days d) {
  std::string s = IsoDate(d);
  return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
}

std::string YymmddDate(sys_days d) { return YmdDate(d).substr(2); }

// Shifts UTC by a fixed seven hours before cutting to whole days: 18:30 UTC on 9 March is already
// 10 March here. The server's own time zone plays no part.
sys_days TodayJakarta() { return floor<days>(system_clock::now() + hours(7)); }

PeriodeDate ParsePeriodeDate(std::string_view text) {
  // Separators are ignored, so "2025-03-09", "2025/03/09" and "20250309" mean the same day. A text
  // with a time of day carries more than eight digits and matches neither form below.
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  std::optional<sys_days> day;
  if (digits.size() == 8) {
    day = RealDate(Digits(digits.substr(0, 4)), Digits(digits.substr(4, 2)),
                   Digits(digits.substr(6, 2)));
  } else if (digits.size() == 6) {
    const int y = Digits(digits.substr(0, 4)), m = Digits(digits.substr(4, 2));
    // Six digits name a month and stand for its last day: "202502" gives 28 February 2025. The
    // month is checked first because the conversion needs a valid one.
    if (m >= 1 && m <= 12)
      day = sys_days{year{y} / month{static_cast<unsigned>(m)} / last};
  }
  PeriodeDate out;
  // An unreadable text still yields a usable day, today in Jakarta. Callers that must tell the two
  // apart have to look at valid.
  out.valid = day.has_value();
  out.day = day.value_or(TodayJakarta());
  out.ymd = YmdDate(out.day);
  out.iso = IsoDate(out.day);
  return out;
}

std::string GetSandiCabang(db::Conn& conn, std::string_view kode_kantor) {
  const std::string code(utils::TrimSpace(kode_kantor));
  if (code.empty()) return "000";
  {
    std::shared_lock lk(branch_mu);
    if (auto it = branch_cache.find(code); it != branch_cache.end()) return it->second;
  }
  // The shared lock has been released by now, which matters because the set lookup takes the same
  // mutex exclusively. at() finds its key since the result holds an entry for each office asked.
  return GetSandiCabangSet(conn, {code}).at(code);
}

std::map<std::string, std::string> GetSandiCabangSet(db::Conn& conn,
                                                     const std::set<std::string>& offices) {
  // Keyed by the office exactly as passed in, spaces included, so callers can look up with their
  // own string. The table is queried afresh each time; branch_cache is filled here but not read.
  std::map<std::string, std::string> out;
  std::vector<db::Value> asked;
  for (const std::string& o : offices) {
    const std::string code(utils::TrimSpace(o));
    // The office's own code is the starting answer and stays when the query fails, no row matches
    // or the branch code is empty.
    out[o] = code.empty() ? "000" : code;
    if (!code.empty()) asked.emplace_back(code);
  }
  // Also avoids an empty IN list, which is not valid SQL.
  if (asked.empty()) return out;
  std::unordered_map<std::string, std::string> read;
  try {
    const db::ResultSet rs = conn.Query(
        "SELECT kode_kantor, sandi_cabang FROM app_kode_kantor WHERE kode_kantor IN (" +
            db::Placeholders(asked.size()) + ") ORDER BY kode_kantor",
        asked);
    // The first row of an office decides, as a lookup of one row would.
    for (const db::Row& r : rs.rows)
      if (r[0])
        read.try_emplace(CompareKey(*r[0]), r[1] ? utils::TrimSpace(*r[1]) : std::string_view());
  } catch (const db::DbError& e) {
    if (Interrupted(e)) throw;
    // Not kept: the next row asks again rather than carrying a passing failure to the end.
    ROVALT_LOG("⚠️ [OBOX] sandi cabang kantor tidak terbaca: {}", e.what());
    return out;
  }
  std::unique_lock lk(branch_mu);
  for (auto& [o, branch] : out) {
    const std::string code(utils::TrimSpace(o));
    if (code.empty()) continue;
    // Both sides go through CompareKey, so a row spelled "Ab " still answers for "AB".
    if (const auto it = read.find(CompareKey(code)); it != read.end() && !it->second.empty())
      branch = it->second;
    // A fallback is stored too, so an office without a row is not queried again by GetSandiCabang
    // until the caches are cleared.
    branch_cache[code] = branch;
  }
  return out;
}

// Loads the whole table on first need and answers later calls from memory. An unknown code comes
// back as itself, while a known one with a NULL description gives "".
std::string GetDeskripsiKelompok(db::Conn& conn, std::string_view code_in) {
  const std::string code(utils::TrimSpace(code_in));
  if (code.empty() || code == "9999") return "";
  {
    std::shared_lock lk(group_mu);
    if (group_loaded) {
      auto it = group_cache.find(code);
      return it != group_cache.end() ? it->second : code;
    }
  }
  // Filled without holding the lock. Threads that arrive before the first load ends may each run
  // the query.
  std::unordered_map<std::string, std::string> read;
  try {
    const db::ResultSet rs = conn.Query(
        "SELECT kode_kelompok_debitur, deskripsi_kelompok_debitur FROM kre_kode_kelompok_debitur");
    for (const db::Row& r : rs.rows) {
      if (!r[0]) continue;
      read[std::string(utils::TrimSpace(*r[0]))] =
          r[1] ? std::string(utils::TrimSpace(*r[1])) : std::string();
    }
  } catch (const db::DbError& e) {
    if (Interrupted(e)) throw;
    ROVALT_LOG("⚠️ [OBOX] kelompok debitur tidak terbaca: {}", e.what());
    // group_loaded stays false after a failure, so the next call tries the table again.
    return code;
  }
  std::unique_lock lk(group_mu);
  // Another thread may have finished loading in the meantime. The first result stays and this one
  // is dropped.
  if (!group_loaded) {
    group_cache = std::move(read);
    group_loaded = true;
  }
  auto it = group_cache.find(code);
  return it != group_cache.end() ? it->second : code;
}

void ClearLookupCaches() {
  {
    std::unique_lock lk(branch_mu);
    branch_cache.clear();
  }
  // The two locks are taken one after the other, never together. group_loaded has to fall with the
  // map, or every later code would be answered as unknown without a new read.
  std::unique_lock lk(group_mu);
  group_cache.clear();
  group_loaded = false;
}

std::set<std::string> PresentTables(db::Conn& conn, std::string_view schema,
                                    const std::vector<std::string>& tables) {
  std::set<std::string> present;
  if (tables.empty()) return present;
  // The schema comes first because the values are bound in the order of the question marks.
  std::vector<db::Value> args{std::string(schema)};
  args.insert(args.end(), tables.begin(), tables.end());
  const db::ResultSet rs = conn.Query(
      "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME IN (" +
          db::Placeholders(tables.size()) + ")",
      args);
  for (const db::Row& r : rs.rows) present.insert(r[0].value_or(""));
  return present;
}

// Trailing spaces and case are levelled but leading spaces count: "AB  " gives "ab", while " AB"
// keeps its space.
std::string CompareKey(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return utils::Lower(s);
}

std::string CleanIDNumber(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ',' && c != '.' && c != '-' && c != '/') out += c;
  // Trimmed after the punctuation is gone, since removing it can expose a space: "- 123" first
  // becomes " 123". The limit of 25 counts bytes, and spaces inside the number remain.
  std::string t(utils::TrimSpace(out));
  if (t.size() > 25) t.resize(25);
  return t;
}

std::string ReportingCif(std::string_view no_cif_slik, std::string_view nasabah_id) {
  const std::string_view cif = utils::TrimSpace(no_cif_slik);
  // Empty, blank and all-zero values count as not filled in: "0000" falls back to nasabah_id,
  // while "0012" is kept. Both ways end in CleanIDNumber.
  const bool placeholder = cif.find_first_not_of("0 ") == std::string_view::npos;
  return CleanIDNumber(placeholder ? nasabah_id : cif);
}

std::string StrVal(const utils::DbValue& v) {
  using K = utils::DbValue::Kind;
  switch (v.kind) {
    case K::kNull: return "";
    case K::kBytes:
    case K::kText: return v.str;
    // Only the date part is written and the time of day is dropped.
    case K::kDateTime: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.dt.year, v.dt.month, v.dt.day);
      return buf;
    }
    default: return utils::ToString(v);
  }
}

double FloatVal(const utils::DbValue& v) {
  using K = utils::DbValue::Kind;
  switch (v.kind) {
    case K::kNull: return 0;
    case K::kInt:
    case K::kBool: return static_cast<double>(v.i);
    case K::kFloat: return v.f;
    case K::kBytes:
    case K::kText: {
      // strtod reads the longest number at the start, as the core's own readers do.
      const std::string s(utils::TrimSpace(v.str));
      char* end = nullptr;
      const double d = std::strtod(s.c_str(), &end);
      // Text without a leading number gives 0, as do "inf" and "nan", so a report total cannot be
      // spoiled by them. "12.5 x" gives 12.5.
      return end == s.c_str() || !std::isfinite(d) ? 0 : d;
    }
    default: return 0;
  }
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v) { return std::round(v); }

// The two flag readers differ in their default. A blank or unknown value is off here but on in
// FlagNotOff, so the choice between them decides what an unset parameter means.
bool FlagOn(std::string_view value) { return utils::Upper(utils::TrimSpace(value)) == "YA"; }

bool FlagNotOff(std::string_view value) { return utils::Upper(utils::TrimSpace(value)) != "TIDAK"; }

std::vector<std::string> ReadSettings(service::SysParamService* sysparam, const Context& ctx,
                                      const std::vector<std::string_view>& keys) {
  // Without a service the result still has one empty string per key, so callers can index it by
  // the key's position.
  if (!sysparam) return std::vector<std::string>(keys.size());
  return sysparam->GetVals(ctx, keys);
}

bool CheckColumnExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table,
                       std::string_view column) {
  return utils::CheckColumnExists(pool, schema, table, column);
}

// Expects the surrounding query to name kredit b and nasabah c. Whatever the schema has, the list
// keeps its length, order and column names, so rows can be read by position or name.
std::vector<std::string> GetCrFallbackColumns(const db::PoolPtr& pool, std::string_view schema) {
  auto has = [&](std::string_view t, std::string_view c) {
    return CheckColumnExists(pool, schema, t, c);
  };
  std::vector<std::string> out;
  out.push_back(has("nasabah", "no_cif_slik") ? "c.no_cif_slik" : "c.nasabah_id AS no_cif_slik");
  out.push_back(has("kredit", "no_rekening_slik") ? "b.no_rekening_slik"
                                                  : "b.no_rekening AS no_rekening_slik");
  out.push_back(has("kredit", "slik_kode_sektor_ekonomi")
                    ? "b.slik_kode_sektor_ekonomi"
                    : "b.sektor_ekonomi AS slik_kode_sektor_ekonomi");
  out.push_back(has("kredit", "slik_kode_jenis_penggunaan")
                    ? "b.slik_kode_jenis_penggunaan"
                    : "b.bi_sifat AS slik_kode_jenis_penggunaan");
  out.push_back(has("nasabah", "slik_npwp") ? "c.slik_npwp"
                : has("nasabah", "npwp")    ? "c.npwp AS slik_npwp"
                                            : "'' AS slik_npwp");
  out.push_back(has("nasabah", "jenis_debitur") ? "c.jenis_debitur" : "'0' AS jenis_debitur");
  // The customer's group is preferred, then the loan's, then an empty text; all three carry the
  // alias kode_kelompok_kredit.
  out.push_back(has("nasabah", "kode_kelompok_debitur")
                    ? "c.kode_kelompok_debitur AS kode_kelompok_kredit"
                : has("kredit", "kode_kelompok_debitur")
                    ? "b.kode_kelompok_debitur AS kode_kelompok_kredit"
                    : "'' AS kode_kelompok_kredit");
  return out;
}

// The counterpart for queries that use nasabah under its own name. Columns that exist are left
// unqualified, so no other joined table may have one of the same name.
std::vector<std::string> GetLqFallbackColumns(const db::PoolPtr& pool, std::string_view schema) {
  auto has = [&](std::string_view c) { return CheckColumnExists(pool, schema, "nasabah", c); };
  std::vector<std::string> out;
  out.push_back(has("no_cif_slik") ? "no_cif_slik" : "nasabah.nasabah_id AS no_cif_slik");
  out.push_back(has("slik_npwp") ? "slik_npwp"
                : has("npwp")    ? "nasabah.npwp AS slik_npwp"
                                 : "'' AS slik_npwp");
  out.push_back(has("jenis_debitur") ? "jenis_debitur" : "'0' AS jenis_debitur");
  return out;
}

bool RelationalCollateral(std::string_view variant, std::string_view version) {
  return utils::EqualFold(variant, "QXB Gen 2") || utils::EqualFold(version, "Dengan Transaksi");
}

namespace {

// The select list and sources of the collateral lookup, without its account condition.
struct AgunanParts {
  std::string columns, from;
  // Tells the two query builders which alias holds the account number: a when true, k when false.
  bool relational;
};

AgunanParts AgunanSql(const db::PoolPtr& pool, std::string_view schema, std::string_view variant,
                      std::string_view version) {
  std::string values;
  for (const char* c : {"slik_nilai_agunan_wajar", "nilai_pasar_detail", "nilai_taksasi_detail",
                        "nilai_njop_detail"}) {
    if (!CheckColumnExists(pool, schema, "kre_agunan", c)) continue;
    if (!values.empty()) values += ", ";
    // NULLIF turns a zero into NULL so that COALESCE moves on to the next source: values of 0, 500
    // and 700 give 500. The list order is therefore the order of preference.
    values += std::string("NULLIF(b.") + c + ", 0)";
  }
  // With none of the columns present there is nothing to coalesce, so a constant 0 takes the same
  // name.
  const std::string value = values.empty() ? "0 AS slik_nilai_agunan_wajar"
                                           : "COALESCE(" + values + ", 0) AS slik_nilai_agunan_wajar";
  const std::string binding = CheckColumnExists(pool, schema, "kre_kode_ikatan_hukum_agunan", "sandi_ojk")
                                  ? "c.sandi_ojk"
                                  : "c.kode_ikatan_hukum AS sandi_ojk";
  AgunanParts p;
  p.relational = RelationalCollateral(variant, version);
  p.columns = "b.jenis_agunan_detail, b.ikatan_agunan_detail, " + binding + ", " + value;
  // The relational form reaches collateral through the link table, and its inner join drops
  // collateral whose binding code is unknown. The other form follows kredit.agunan_id1 and keeps
  // such a row with a NULL binding.
  p.from = p.relational
               ? " FROM kre_agunan_relasi a JOIN kre_agunan b ON a.agunan_id = b.agunan_id"
                 " JOIN kre_kode_ikatan_hukum_agunan c ON b.ikatan_agunan_detail = c.kode_ikatan_hukum"
               : " FROM kredit k JOIN kre_agunan b ON b.agunan_id = k.agunan_id1"
                 " LEFT JOIN kre_kode_ikatan_hukum_agunan c ON b.ikatan_agunan_detail = c.kode_ikatan_hukum";
  return p;
}

}  // namespace

std::string GetAgunanQuery(const db::PoolPtr& pool, std::string_view schema,
                           std::string_view variant, std::string_view version) {
  const AgunanParts p = AgunanSql(pool, schema, variant, version);
  // Takes one bound value, the account number. The ordering makes LIMIT 1 pick the lowest
  // agunan_id instead of an arbitrary row.
  return "SELECT " + p.columns + p.from +
         (p.relational ? " WHERE a.no_rekening = ? AND a.primer = 1"
                       : " WHERE k.no_rekening = ?") +
         " ORDER BY b.agunan_id LIMIT 1";
}

std::string GetAgunanSetQuery(const db::PoolPtr& pool, std::string_view schema,
                              std::string_view variant, std::string_view version, size_t n) {
  const AgunanParts p = AgunanSql(pool, schema, variant, version);
  const std::string key = p.relational ? "a.no_rekening" : "k.no_rekening";
  // The account leads the list, so the other columns sit one place later than in GetAgunanQuery.
  // There is no LIMIT: the first row of each account is the one the single query would return, and
  // the reader must skip the rest. Exactly n accounts have to be bound.
  return "SELECT " + key + " AS no_rekening_key, " + p.columns + p.from + " WHERE " + key +
         " IN (" + db::Placeholders(n) + ")" + (p.relational ? " AND a.primer = 1" : "") +
         " ORDER BY " + key + ", b.agunan_id";
}

std::string ResolveObxTable(const db::PoolPtr& pool, std::string_view main_db,
                            std::string_view tmpl) {
  const std::string quoted = db::QuoteIdent(tmpl);
  if (!pool) return quoted;
  const std::string main(main_db);
  // The first schema holding the template wins. For a main database "core" the order is core_obx,
  // core, core_pelaporan; with no match the bare name is left to the connection's default
  // database.
  for (const std::string& schema : {main + "_obx", main, main + "_pelaporan"}) {
    if (utils::CheckTableExists(pool, schema, tmpl)) return db::QuoteIdent(schema, tmpl);
  }
  return quoted;
}

void EnsureObxTargetTable(db::Conn& conn, const db::PoolPtr& pool, std::string_view main_db,
                          std::string_view reporting_db, std::string_view target,
                          std::string_view tmpl) {
  const std::string like = ResolveObxTable(pool, main_db, tmpl);
  const std::string qualified = db::QuoteIdent(reporting_db, target);
  try {
    // Sent on every call. In MySQL such a statement commits an open transaction, so this belongs
    // before the job's own transaction starts.
    conn.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(reporting_db));
  } catch (const db::DbError& e) {
    if (Interrupted(e)) throw;
    // Not final: the database may already exist although this account may not create one. If it is
    // really missing, the CREATE TABLE below throws.
    ROVALT_LOG("⚠️ [OBOX] database {} tidak dapat dibuat: {}", reporting_db, e.what());
  }
  // Asked on the job's own connection, never from a cache: the answer decides whether the
  // probe caches must be told of a new table.
  const db::ResultSet rs = conn.Query(
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
      {std::string(reporting_db), std::string(target)});
  if (!rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0") return;
  // LIKE copies columns and indexes but no rows. IF NOT EXISTS covers another connection creating
  // the table after the count above.
  conn.Exec("CREATE TABLE IF NOT EXISTS " + qualified + " LIKE " + like);
  // Earlier probes may have remembered the table as missing, and that answer is now out of date.
  utils::ClearSchemaProbeCaches();
}

}  // namespace rovalt::obox
