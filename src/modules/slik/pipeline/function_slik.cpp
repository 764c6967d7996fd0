// FunctionSlik's state: pool and names, the log hook, the previous month's fingerprints and the
// clearing between runs.

#include "modules/slik/pipeline/function_slik.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "modules/common/sysparam_service.h"
#include "modules/slik/slik_sanitize.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

// clang-format off
constexpr std::string_view kD01Fingerprint[] = {
    "jenis_identitas", "nik", "nama_identitas", "nama_lengkap", "kode_status_gelar",
    "jenis_kelamin", "tempat_lahir_ktp", "tanggal_lahir", "npwp", "alamat", "kelurahan",
    "kecamatan", "kode_kab", "kode_pos", "no_telepon", "no_telepon_genggam", "alamat_email",
    "kode_negara", "kode_pekerjaan", "tempat_bekerja", "kode_bidang_usaha",
    "alamat_tempat_bekerja", "penghasilan_kotor", "kode_sumber_penghasilan", "jumlah_tanggungan",
    "kode_hubungan_ljk", "kode_golongan_debitur", "status_perkawinan_debitur", "nik_pasangan",
    "nama_pasangan", "tanggal_lahir_pasangan", "perjanjian_pisah_harta", "melanggar_bmpk",
    "melampaui_bmpk", "nama_gadis_ibu_kandung", "kode_kantor_cabang"};
// The order is part of the fingerprint. Stored and newly built rows both walk this list, so a
// change here affects both sides alike.
constexpr std::string_view kD02Fingerprint[] = {
    "no_identitas_badan_usaha", "nama_badan_usaha", "kode_jenis_badan_usaha", "tempat_pendirian",
    "no_akte_pendirian", "tanggal_akte_pendirian", "no_akte_perubahan_terakhir",
    "tanggal_akte_perubahan_terakhir", "no_telepon", "no_telepon_genggam", "alamat_email",
    "alamat", "kelurahan", "kecamatan", "kode_kab", "kode_pos", "kode_negara",
    "kode_bidang_usaha", "kode_hubungan_ljk", "melanggar_bmpk", "melampaui_bmpk", "go_public",
    "kode_golongan_debitur", "peringkat_debitur", "lembaga_pemeringkat", "tanggal_pemeringkat",
    "nama_group_debitur", "kode_kantor_cabang"};
// clang-format on

template <std::size_t N>
std::string StoredFingerprint(const SlikRow& row, const std::string_view (&cols)[N]) {
  // Joins the normalised values of the listed columns with NUL bytes, in list order.
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    // Written before the lookup, so a missing column still takes its place. Without separators,
    // "ab" followed by "" would look the same as "a" followed by "b".
    if (i) out += '\0';
    auto it = row.find(cols[i]);
    if (it == row.end()) continue;
    ColumnValue cv;
    const utils::DbValue& v = it->second;
    // A NULL leaves the text unset, so normVal can tell it from an empty string.
    if (v.kind != utils::DbValue::Kind::kNull) cv.text = utils::ToString(v);
    if (v.kind == utils::DbValue::Kind::kDateTime) cv.kind = db::ColumnKind::kDateTime;
    out += normVal(cv);
  }
  return out;
}

// Expects lower-case names, which LoadPrev gets by applying LOWER to DATA_TYPE.
bool IsIntegerType(const std::string& t) {
  return t == "tinyint" || t == "smallint" || t == "mediumint" || t == "int" ||
         t == "integer" || t == "bigint" || t == "year";
}

std::string Shortest(double d) {
  char buf[32];
  // Seventeen significant digits identify a double exactly: 2.5 stays "2.5", while 0.1 becomes
  // "0.10000000000000001".
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
  return std::string(buf, res.ptr);
}

std::string Fixed(double d, int scale) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", scale, d);
  return buf;
}

}  // namespace

void FunctionSlik::SetDB(db::PoolPtr pool) {
  std::unique_lock lk(mu_);
  db_ = std::move(pool);
}

void FunctionSlik::SetDBName(const std::string& name) {
  // An empty name changes nothing; otherwise both names are set under one lock, so they stay a
  // matching pair.
  if (name.empty()) return;
  std::unique_lock lk(mu_);
  db_utama_ = name;
  db_pelaporan_ = name + "_pelaporan";
}

void FunctionSlik::SetLogFunc(LogFn fn) {
  std::unique_lock lk(mu_);
  log_fn_ = std::move(fn);
}

void FunctionSlik::emitLog(const std::string& text) const {
  LogFn fn;
  {
    std::shared_lock lk(mu_);
    // Copied under the lock and called outside it, so a slow hook does not hold up the setters,
    // and a hook that calls one of them does not deadlock.
    fn = log_fn_;
  }
  if (fn) fn(text);
}

db::PoolPtr FunctionSlik::Pool() const {
  std::shared_lock lk(mu_);
  return db_;
}
std::string FunctionSlik::DbUtama() const {
  std::shared_lock lk(mu_);
  return db_utama_;
}
std::string FunctionSlik::DbPelaporan() const {
  std::shared_lock lk(mu_);
  return db_pelaporan_;
}

std::string FunctionSlik::Setting(const std::string& key) const {
  if (!sys_param_) return "";
  // Read once per run: the settings service keeps no answer for an absent key, so a builder
  // asking per row would send a query per row.
  {
    std::shared_lock lk(settings_mu_);
    if (auto it = settings_.find(key); it != settings_.end()) return it->second;
  }
  // Read without the lock, so a slow query blocks nobody. Two threads may both ask for the same
  // key; try_emplace keeps the first answer and both return that one.
  std::string value = sys_param_->Get(key);
  std::unique_lock lk(settings_mu_);
  return settings_.try_emplace(key, std::move(value)).first->second;
}

std::string FunctionSlik::d01Fingerprint(const SlikRow& row) {
  return StoredFingerprint(row, kD01Fingerprint);
}
std::string FunctionSlik::d02Fingerprint(const SlikRow& row) {
  return StoredFingerprint(row, kD02Fingerprint);
}

void FunctionSlik::LoadPrevD01Cache(const Context& ctx, const std::string& qualified_table) {
  LoadPrev(ctx, qualified_table, Segment::kD01, prev_d01_);
}
void FunctionSlik::LoadPrevD02Cache(const Context& ctx, const std::string& qualified_table) {
  LoadPrev(ctx, qualified_table, Segment::kD02, prev_d02_);
}

// Reads the types of the table's columns, then streams its rows and keeps one fingerprint per cif.
// mu_ is held exclusively throughout, so BuiltFingerprint waits for the load to end, and nothing
// called from here may lock mu_ again, as emitLog and Pool do.
void FunctionSlik::LoadPrev(const Context& ctx, const std::string& table, Segment s,
                            FingerprintSet& out) {
  const std::string name = s == Segment::kD01 ? "LoadPrevD01Cache" : "LoadPrevD02Cache";
  const std::string code = LayoutOf(s).code;
  std::unique_lock lk(mu_);
  // Emptied before the first early return, so without a pool no fingerprints of an earlier load
  // remain.
  out = FingerprintSet{};
  if (!db_) return;
  try {
    ctx.Check();
    // The stored columns' types, so a new value is formatted as the column keeps it.
    std::string schema = db_pelaporan_, tbl = table;
    // Backticks are dropped and the name split at its first dot, because information_schema is
    // queried with bare names. A name without a dot is looked up in db_pelaporan_.
    std::string bare;
    for (char c : table)
      if (c != '`') bare += c;
    if (auto dot = bare.find('.'); dot != std::string::npos) {
      schema = bare.substr(0, dot);
      tbl = bare.substr(dot + 1);
    } else {
      tbl = bare;
    }
    auto types = db_->Query(
        "SELECT LOWER(COLUMN_NAME), LOWER(DATA_TYPE), COALESCE(NUMERIC_SCALE, 0) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {schema, tbl});
    for (const auto& r : types.rows)
      out.types[r[0].value_or("")] = ColumnType{r[1].value_or(""), std::atoi(r[2].value_or("0").c_str())};
    db::Conn conn = db_->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
    std::vector<db::Column> cols;
    conn.Stream(
        "SELECT * FROM " + resolveSLIKTable(table, ""), {},
        [&](const std::vector<db::Column>& c) { cols = c; },
        [&](const db::Row& r) {
          const SlikRow row = utils::MakeRowMap(cols, r);
          // Rows whose cleaned cif is empty are skipped; if several rows share a cif, the last one
          // read wins.
          const std::string cif = cleanCode(utils::GetString(row, "cif"));
          if (!cif.empty())
            out.by_cif[cif] = s == Segment::kD01 ? d01Fingerprint(row) : d02Fingerprint(row);
          return !ctx.Stopped();
        });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] {} gagal membaca tabel {}: {}", name, table, e.what());
    // A failed read is logged and not passed on. The set is emptied so that a partly read table is
    // not taken for the whole month.
    out = FingerprintSet{};
    return;
  }
  // A table that yields no fingerprint counts as not loaded, just like a failed read.
  out.loaded = !out.by_cif.empty();
  ROVALT_LOG("📦 [SLIK] {} selesai: {} fingerprint {} dimuat dari {} (loaded={})", name,
             out.by_cif.size(), code, table, out.loaded);
}

// Builds from values not yet stored the text StoredFingerprint would give for the stored row. Each
// value is therefore first written the way its column type keeps it; a difference in format alone
// would make an unchanged row look changed.
std::string FunctionSlik::BuiltFingerprint(Segment s, const RowValues& values) const {
  const SegmentLayout& layout = LayoutOf(s);
  std::shared_lock lk(mu_);
  const FingerprintSet& set = s == Segment::kD01 ? prev_d01_ : prev_d02_;
  auto format = [&](std::string_view column) -> std::string {
    const SegmentColumn* col = nullptr;
    // `values` has entries for bound columns only, so constants are not counted. With a bound, a
    // constant and another bound column, the third one is at index 1.
    int vi = -1, i = 0;
    for (const SegmentColumn& c : layout.columns) {
      if (c.name == column) {
        col = &c;
        if (c.value) vi = i;
        break;
      }
      if (c.value) ++i;
    }
    // Gives an empty part, as StoredFingerprint does for a column missing from its row.
    if (!col) return "";
    if (!col->value) {
      // The constant is written as an SQL literal: its quotes come off, so '1' compares as 1, and
      // NULL becomes an empty part.
      std::string lit = col->constant;
      if (lit.size() >= 2 && lit.front() == '\'') lit = lit.substr(1, lit.size() - 2);
      return lit == "NULL" ? "" : lit;
    }
    if (vi < 0 || vi >= static_cast<int>(values.size())) return "";
    const db::Value& v = values[vi];
    ColumnType type;
    // A column without a known type keeps the empty default, and its value is then formatted by
    // its own kind alone.
    if (auto it = set.types.find(std::string(column)); it != set.types.end()) type = it->second;
    const bool decimal = type.data_type == "decimal" || type.data_type == "numeric";
    const bool integer = IsIntegerType(type.data_type);
    const bool date = type.data_type == "date" || type.data_type == "datetime" ||
                      type.data_type == "timestamp";
    if (std::holds_alternative<db::Null>(v)) return "";
    if (const auto* d = std::get_if<double>(&v)) {
      // With a scale of 2, 1250.5 becomes "1250.50".
      if (decimal) return Fixed(*d, type.scale);
      // llround rounds halves away from zero, so 2.5 becomes "3".
      if (integer) return std::to_string(std::llround(*d));
      return Shortest(*d);
    }
    if (const auto* n = std::get_if<int64_t>(&v)) {
      // A decimal column shows its fraction even for whole numbers: 1500 with scale 2 is
      // "1500.00".
      if (decimal && type.scale > 0) return std::to_string(*n) + "." + std::string(type.scale, '0');
      return std::to_string(*n);
    }
    const std::string str = std::get_if<std::string>(&v) ? std::get<std::string>(v) : "";
    ColumnValue cv;
    // For a null_if_empty column an empty string counts as NULL, so the text stays unset, as it
    // does for a stored NULL.
    if (!(col->null_if_empty && str.empty())) cv.text = str;
    // The kind follows the column's type, since the value itself arrives as plain text.
    if (date) cv.kind = db::ColumnKind::kDate;
    return normVal(cv);
  };
  std::string out;
  bool first = true;
  // Generic because the two lists are arrays of different lengths. `first` puts a separator
  // between columns but none at the front, matching StoredFingerprint.
  auto add = [&](auto& cols) {
    for (std::string_view c : cols) {
      if (!first) out += '\0';
      first = false;
      out += format(c);
    }
  };
  if (s == Segment::kD01) add(kD01Fingerprint);
  else add(kD02Fingerprint);
  return out;
}

void FunctionSlik::ClearCaches() {
  // The run's caches hold millions of small nodes: taken out here and freed on a thread of
  // their own, so that the end of a run does not wait for their frees.
  auto dropped = std::make_unique<Dropped>();
  {
    // Swapping takes constant time for the usual containers, so the lock is held briefly whatever
    // the caches' size. cache_mu_ is taken before the buffer mutexes; code that needs both must
    // keep that order to avoid a deadlock.
    std::unique_lock lk(cache_mu_);
    std::swap(dropped->agunan, agunan_cache_);
    std::swap(dropped->agunan_trans, agunan_trans_cache_);
    std::swap(dropped->k01, k01_cache_);
    std::swap(dropped->m01, m01_cache_);
    std::swap(dropped->pemilik_keys, pemilik_keys_);
    dropped->realisasi.swap(realisasi_cache_);
    kantor_cache_.clear();
    // Reset under the same lock as the caches, so no reader holding cache_mu_ sees a loaded flag
    // beside an emptied cache.
    agunan_loaded_ = k01_loaded_ = m01_loaded_ = pemilik_keys_loaded_ = realisasi_loaded_ =
        kantor_loaded_ = false;
    {
      std::lock_guard bl(BufMu(Segment::kA01));
      seen_a01_.clear();
    }
    std::lock_guard bl(BufMu(Segment::kM01));
    seen_m01_.clear();
  }
  {
    std::lock_guard bl(BufMu(Segment::kF01));
    seen_f01_.clear();
  }
  for (Segment s : kSegments) {
    std::lock_guard bl(BufMu(s));
    // The swap gives the buffer's capacity back; clear() would keep it until the next run.
    std::vector<RowValues>().swap(bufs_[IndexOf(s)]);
  }
  {
    std::unique_lock sl(settings_mu_);
    // Makes the next run read its settings afresh, so changes made between runs take effect.
    settings_.clear();
  }
  {
    std::unique_lock lk(mu_);
    // The maps move out first, leaving the resets below little to free while mu_ is held.
    dropped->prev_d01.swap(prev_d01_.by_cif);
    dropped->prev_d02.swap(prev_d02_.by_cif);
    prev_d01_ = FingerprintSet{};
    prev_d02_ = FingerprintSet{};
  }
  std::lock_guard lk(release_mu_);
  // Assigning to a thread that is still joinable terminates the program. This waits only if the
  // previous release is still freeing its caches.
  if (release_.joinable()) release_.join();
  // The thread owns the dropped caches and touches no member, so a new run can fill its caches
  // meanwhile.
  release_ = std::thread([d = std::move(dropped)]() mutable { d.reset(); });
}

// The spans view constant arrays with static lifetime, so callers may keep them.
std::span<const std::string_view> D01FingerprintColumns() { return kD01Fingerprint; }
std::span<const std::string_view> D02FingerprintColumns() { return kD02Fingerprint; }

}  // namespace rovalt::slik::pipeline
