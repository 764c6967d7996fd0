// The builders' append half: cache lookups, seen sets, the fingerprint test and the append under
// the buffer lock. With a cache loaded a miss is final; the direct queries run only when the
// cache could not be loaded.

#include <cmath>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/slik_sanitize.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

std::string S(const SlikRow& row, std::string_view key) { return utils::GetString(row, key); }
// Case and surrounding spaces do not matter, so " ya " counts as yes; an empty or unset value is
// no.
bool IsYa(const std::string& v) { return Upper(TrimUnicode(v)) == "YA"; }

}  // namespace

// BuildD01 decides whether there is a row at all; without one nothing is appended. For a
// fingerprinted row the last value is settled here, against the fingerprint held for the same cif,
// before the row enters the buffer.
void FunctionSlik::InsertDataD01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                                 bool lunas, double balance, const utils::DateTime& report_date) {
  (void)ctx;
  auto built = BuildD01(row, report_date, balance, lunas);
  if (!built) return;
  if (built->fingerprinted) {
    // The first built value must be the cif as text: std::get throws on another type.
    const std::string cif = std::get<std::string>(built->values[0]);
    std::string prev;
    bool found = false;
    {
      // The earlier fingerprint is copied out and mu_ released before the comparison, so mu_ and
      // the buffer lock are never held together here.
      std::shared_lock lk(mu_);
      if (prev_d01_.loaded)
        if (auto it = prev_d01_.by_cif.find(cif); it != prev_d01_.by_cif.end()) {
          prev = it->second;
          found = true;
        }
    }
    // An equal fingerprint puts "T" in the last column, a different one "U". A cif without an
    // earlier fingerprint keeps what the builder put there, so the mark has to stay the last value
    // of the row.
    if (found) built->values.back() = db::Value(std::string(
                   BuiltFingerprint(Segment::kD01, built->values) == prev ? "T" : "U"));
  }
  {
    std::lock_guard lk(BufMu(Segment::kD01));
    AppendLocked(Segment::kD01, prefix, std::move(built->values));
  }
  // Called after the buffer lock is released, so other threads can go on appending to this segment
  // in the meantime.
  WaitWriter(Segment::kD01);
}

// Takes the same path as InsertDataD01, with D02's own earlier fingerprints and buffer. Both rely
// on the builder's layout: cif first, mark last.
void FunctionSlik::InsertDataD02(const Context& ctx, const SlikRow& row, const std::string& prefix,
                                 const utils::DateTime& report_date, double balance, bool lunas) {
  (void)ctx;
  auto built = BuildD02(row, report_date, balance, lunas);
  if (!built) return;
  if (built->fingerprinted) {
    const std::string cif = std::get<std::string>(built->values[0]);
    std::string prev;
    bool found = false;
    {
      std::shared_lock lk(mu_);
      if (prev_d02_.loaded)
        if (auto it = prev_d02_.by_cif.find(cif); it != prev_d02_.by_cif.end()) {
          prev = it->second;
          found = true;
        }
    }
    if (found) built->values.back() = db::Value(std::string(
                   BuiltFingerprint(Segment::kD02, built->values) == prev ? "T" : "U"));
  }
  {
    std::lock_guard lk(BufMu(Segment::kD02));
    AppendLocked(Segment::kD02, prefix, std::move(built->values));
  }
  WaitWriter(Segment::kD02);
}

// Returns the number of owner rows appended. That is 0 for an empty nasabah_id, when no pool is
// available, when the direct read fails, when there are no owners, and when all of them were
// appended before.
int FunctionSlik::InsertDataM01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                                const utils::DateTime& report_date, double balance) {
  const std::string id = S(row, "nasabah_id");
  if (id.empty()) return 0;
  const std::string operasi = M01Operasi(row, report_date, balance);
  const std::string cif = CifOf(row);
  std::vector<OwnerItem> owners;
  bool loaded;
  {
    std::shared_lock lk(cache_mu_);
    // Read once under the lock and kept in a local, so the choice between cache and direct query
    // rests on the same state as the lookup.
    loaded = m01_loaded_;
    if (loaded) {
      // Owners may be filed under differently written numbers, so the customer id and the cif are
      // tried cleaned, trimmed and without leading zeros.
      const std::string ci = cleanCode(id);
      const std::string keys[] = {ci, cif, TrimUnicode(id), TrimUnicode(cif), Unpadded(ci),
                                  Unpadded(cif)};
      owners = CachedOwnersLocked(keys);
    }
  }
  if (!loaded) {
    const db::PoolPtr pool = Pool();
    if (!pool) return 0;
    const std::string ci = cleanCode(id);
    // A number made of zeros alone strips to nothing. The unstripped form is then bound instead,
    // because an empty value would match every all-zero nasabah_id after SQL's own TRIM.
    const std::string ui = Unpadded(ci), uc = Unpadded(cif);
    try {
      ctx.Check();
      auto rs = pool->Query(
          "SELECT nasabah_id, no_identitas_pemilik, jenis_identitas_pemilik, nama_pemilik, "
          "jenis_kelamin_pemilik, alamat_pemilik, kelurahan_pemilik, kecamatan_pemilik, "
          "kota_kab_pemilik, kode_jabatan_pemilik, pangsa_kepemilikan, status_pemilik, "
          "kode_kantor FROM " + db::QuoteIdent(DbUtama(), "slik_pemilik") +
              " WHERE nasabah_id IN (?, ?, ?, ?, ?) OR TRIM(LEADING '0' FROM nasabah_id) IN (?, ?)"
              " ORDER BY nasabah_id, no_identitas_pemilik, nama_pemilik",
          {id, ci, cif, TrimUnicode(id), cif, ui.empty() ? ci : ui, uc.empty() ? cif : uc});
      for (const db::Row& r : rs.rows) {
        OwnerItem o;
        std::string* f[] = {&o.no_id, &o.jns_id, &o.nama, &o.jk, &o.alamat,
                            &o.kel,   &o.kec,    &o.kab,  &o.jab};
        // The pointers stand in the order of the SELECT list from its second column on, as column
        // 0 is nasabah_id; a change to one needs the same change to the other. NULL becomes empty
        // text.
        for (std::size_t i = 0; i < 9; ++i) *f[i] = r[1 + i].value_or("");
        // A NULL share counts as 0.
        o.pangsa = r[10] ? utils::ToFloat64(utils::DbValue::Bytes(*r[10])) : 0;
        o.status = r[11].value_or("");
        o.kantor = r[12].value_or("");
        owners.push_back(std::move(o));
      }
    } catch (const std::exception& e) {
      // A failed read is logged and costs this debtor its owner rows; the caller sees 0, not an
      // exception.
      ROVALT_LOG("⚠️ [SLIK] InsertDataM01 gagal membaca slik_pemilik: {}", e.what());
      return 0;
    }
  }
  if (owners.empty()) return 0;
  int n = 0;
  {
    std::lock_guard lk(BufMu(Segment::kM01));
    for (const OwnerItem& o : owners) {
      // The set is tested and filled under the M01 buffer lock, so two threads with the same owner
      // append it once. An owner listed under both '00123' and '123' also goes in once, since the
      // key holds the cif and the owner's cleaned id, not the stored nasabah_id.
      if (!seen_m01_.insert(prefix + "|" + cif + "|" + cleanCode(o.no_id)).second) continue;
      AppendLocked(Segment::kM01, prefix, BuildM01(cif, o, operasi));
      ++n;
    }
  }
  WaitWriter(Segment::kM01);
  return n;
}

// Returns the number of statements appended, 0 when there are none or they cannot be read. Unlike
// InsertDataM01 it consults no seen set.
int FunctionSlik::InsertDataK01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                                const utils::DateTime& report_date, double balance) {
  (void)report_date;
  (void)balance;
  const std::string id = S(row, "nasabah_id");
  if (id.empty()) return 0;
  const std::string cif = CifOf(row);
  const std::string ti = TrimUnicode(id), tc = TrimUnicode(cif);
  // Falls back to the trimmed form when stripping zeros leaves nothing, so neither e nor f turns
  // empty for a number such as "000".
  const std::string e = Unpadded(ti).empty() ? ti : Unpadded(ti);
  const std::string f = Unpadded(tc).empty() ? tc : Unpadded(tc);
  std::vector<FinancialItem> items;
  bool loaded;
  {
    std::shared_lock lk(cache_mu_);
    loaded = k01_loaded_;
    if (loaded) {
      // Besides the plain forms, the stripped numbers are tried at widths 8 and 9.
      const std::string keys[] = {cleanCode(id), cif,          ti,           tc,          e,
                                  f,             Padded(e, 8), Padded(f, 8), Padded(e, 9),
                                  Padded(f, 9)};
      // The cache gives at most one statement, so this path appends a single row; the direct query
      // can give several, and each is appended.
      if (auto found = CachedFinancialLocked(keys)) items.push_back(std::move(*found));
    }
  }
  if (!loaded) {
    const db::PoolPtr pool = Pool();
    if (!pool) return 0;
    try {
      ctx.Check();
      // The latest statement last, as the cache keeps it.
      auto rs = pool->Query(
          "SELECT aset, aset_lancar, kas, piutang_lancar, investasi_lancar, aset_tidak_lancar, "
          "0.00, liabilitas, liabilitas_jnk_pendek, pinjaman_jnk_pendek, utang_jnk_pendek, "
          "liabilitas_jnk_panjang, pinjaman_jnk_panjang, ekuitas, pendapatan_operasional, "
          "beban_operasional, laba_rugi_sebelum_pajak, laba_rugi_tahun_berjalan, "
          "DATE_FORMAT(tgl_laporan, '%Y-%m-%d'), kode_kantor FROM " +
              db::QuoteIdent(DbUtama(), "slik_keuangan") +
              " WHERE nasabah_id IN (?, ?, ?, ?, ?) OR TRIM(LEADING '0' FROM nasabah_id) IN (?, ?)"
              " ORDER BY tgl_laporan, id",
          {id, cleanCode(id), cif, ti, tc, e, f});
      for (const db::Row& r : rs.rows) {
        FinancialItem it;
        // The indexes follow the SELECT list. Its literal 0.00 holds index 6, so liabilitas lands
        // on 7; dropping it would shift the amounts behind it. A NULL column leaves the item's
        // initial amount in place.
        for (std::size_t i = 0; i < 18; ++i)
          if (r[i]) it.amounts[i] = utils::ToFloat64(utils::DbValue::Bytes(*r[i]));
        it.posisi = r[18].value_or("");
        it.kantor = r[19].value_or("");
        items.push_back(std::move(it));
      }
    } catch (const std::exception&) {
      return 0;
    }
  }
  if (items.empty()) return 0;
  {
    std::lock_guard lk(BufMu(Segment::kK01));
    for (const FinancialItem& it : items) AppendLocked(Segment::kK01, prefix, BuildK01(cif, it));
  }
  WaitWriter(Segment::kK01);
  return static_cast<int>(items.size());
}

// The builder alone decides here: no values means no P01 row.
void FunctionSlik::InsertDataP01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                                 const utils::DateTime& report_date, double balance) {
  (void)ctx;
  auto values = BuildP01(row, report_date, balance);
  if (!values) return;
  {
    std::lock_guard lk(BufMu(Segment::kP01));
    AppendLocked(Segment::kP01, prefix, std::move(*values));
  }
  WaitWriter(Segment::kP01);
}

// Gives 0 when the cache is not loaded; there is no direct query behind it.
double FunctionSlik::RealisasiOf(const SlikRow& row) const {
  std::shared_lock lk(cache_mu_);
  if (!realisasi_loaded_) return 0;
  for (const std::string& k : {TrimUnicode(S(row, "no_rekening")), AccountOf(row)}) {
    auto it = realisasi_cache_.find(k);
    // A zero or negative amount does not end the search: with 0 under the raw account and 500
    // under the AccountOf form, the result is 500.
    if (it != realisasi_cache_.end() && it->second > 0) return it->second;
  }
  return 0;
}

// The sources are tried in a fixed order: the setting, the code of the row's own office, the
// cache's common entry, then an empty text. The database is asked only when the office cache is
// not loaded.
std::string FunctionSlik::SandiBankFallback(const SlikRow& row) const {
  const std::string setting = Setting("LBI_SANDI_BANK");
  // Trimming serves the test alone; a setting that is not blank is returned exactly as stored.
  if (!TrimUnicode(setting).empty()) return setting;
  std::shared_lock lk(cache_mu_);
  if (kantor_loaded_) {
    if (auto it = kantor_cache_.find(TrimUnicode(S(row, "kode_kantor")));
        it != kantor_cache_.end() && !it->second.empty())
      return it->second;
    // The entry under the control character \x01 serves offices that are missing from the cache or
    // have an empty code.
    if (auto it = kantor_cache_.find("\x01"); it != kantor_cache_.end()) return it->second;
    return "";
  }
  // Released before the query, so a slow database does not hold up threads that need the cache
  // lock exclusively.
  lk.unlock();
  // Without the office table read for the run: one row of it, in a fixed order.
  const db::PoolPtr pool = Pool();
  if (!pool) return "";
  try {
    auto rs = pool->Query("SELECT COALESCE(sandi_bank, '') FROM " +
                          db::QuoteIdent(DbUtama(), "app_kode_kantor") +
                          " ORDER BY kode_kantor LIMIT 1");
    return rs.rows.empty() ? "" : TrimUnicode(rs.rows[0][0].value_or(""));
  } catch (const std::exception&) {
    return "";
  }
}

// The row is built before the duplicate test, which keeps the building outside the buffer lock;
// for a repeated account the built values are simply dropped.
void FunctionSlik::InsertDataF01(const Context& ctx, const SlikRow& row, const std::string& status,
                                 const std::string& prefix, bool lunas, double balance,
                                 const std::string& f06_ke_f01, const utils::DateTime& period) {
  (void)ctx;
  (void)balance;
  (void)f06_ke_f01;
  F01Inputs in;
  in.status = status;
  in.lunas = lunas;
  in.realisasi = RealisasiOf(row);
  const std::string sumber = S(row, "sumber_dana");
  // The fallback is looked up only for an empty sumber_dana, "0" or "01"; for other values
  // in.sandi_bank stays as it was initialised.
  if (sumber.empty() || sumber == "01" || sumber == "0") in.sandi_bank = SandiBankFallback(row);
  RowValues values = BuildF01(row, in, period);
  const std::string key = Upper(TrimUnicode(AccountOf(row)));
  {
    std::lock_guard lk(BufMu(Segment::kF01));
    // An account is appended once whatever its prefix, as the key does not contain it. A row
    // without an account number skips the test and is appended.
    if (!key.empty() && !seen_f01_.insert(key).second) return;
    AppendLocked(Segment::kF01, prefix, std::move(values));
  }
  WaitWriter(Segment::kF01);
}

// Unlike F01 there is no test for a repeated account here: each call appends a row.
void FunctionSlik::InsertDataF06(const Context& ctx, const SlikRow& row, const std::string& status,
                                 const std::string& prefix, bool lunas, double balance,
                                 const std::string& f06_ke_f01, const utils::DateTime& period) {
  (void)ctx;
  (void)balance;
  (void)f06_ke_f01;
  RowValues values = BuildF06(row, status, lunas, period);
  {
    std::lock_guard lk(BufMu(Segment::kF06));
    AppendLocked(Segment::kF06, prefix, std::move(values));
  }
  WaitWriter(Segment::kF06);
}

// Returns true only when the row was appended. The transaction test comes before the duplicate
// test, so a collateral turned away by its transactions does not occupy its key in the seen set.
bool FunctionSlik::AppendA01(const Context& ctx, const SlikRow& row, const CollateralItem& item,
                             const A01Inputs& in, const utils::DateTime& period, bool cached,
                             const std::string& prefix) {
  auto built = BuildA01(row, item, in, period);
  if (!built) return false;
  const std::string account = cleanCode(AccountOf(row));
  const bool lunas = Upper(in.status) == "LUNAS";
  // Rows from the cache are always tested for duplicates; rows from the direct query are not when
  // the paripasu setting is yes.
  const bool check_dup = cached || !IsYa(Setting("KRE_SETTING_SLIK_PARIPASU_MASUK_SEMUA"));
  // Cached rows carry the prefix in the key, so the same account and register code can appear once
  // under each prefix; the direct query's key leaves it out.
  const std::string key =
      (cached ? prefix + "|" : std::string()) + account + "|" + built->register_code;
  // Paid-off loans skip the transaction test, and so do cached rows whose condition is '02'.
  if (IsYa(Setting("KRE_SETTING_AGUNAN_CEK_TRANSAKSI")) && !lunas &&
      (!cached || S(row, "slik_kode_kondisi") != "02")) {
    const std::string slik_id = TrimUnicode(item[kSlikAgunanId].value_or(""));
    std::string id = TrimUnicode(item[kAgunanId].value_or(""));
    if (id.empty()) id = slik_id;
    const std::string cutoff = utils::YYYYMMDDStrip(period);
    std::string code = getLatestKodeTrans(account, S(row, "no_rekening"), id, cutoff);
    // The second id is asked only when the first gives no code or "01", and it counts only with
    // another code: "01" under the first and "03" under the second leaves "03", and the collateral
    // is left out.
    if ((code.empty() || code == "01") && !slik_id.empty() && slik_id != id) {
      const std::string again = getLatestKodeTrans(account, S(row, "no_rekening"), slik_id, cutoff);
      if (!again.empty() && again != "01") code = again;
    }
    // Just two outcomes keep the collateral: no transaction up to the period date, or "01" as the
    // latest code.
    if (!code.empty() && code != "01") return false;
  }
  (void)ctx;
  {
    std::lock_guard lk(BufMu(Segment::kA01));
    if (check_dup && !seen_a01_.insert(key).second) return false;
    AppendLocked(Segment::kA01, prefix, std::move(built->values));
  }
  WaitWriter(Segment::kA01);
  return true;
}

// The result differs by path: with the cache it is the number of collaterals found, even if
// AppendA01 turned some away; with the direct query it is the number appended.
int FunctionSlik::InsertDataA01(const Context& ctx, const SlikRow& row, const std::string& status,
                                const std::string& fasilitas, bool lunas, double balance,
                                const std::string& prefix, const utils::DateTime& period) {
  (void)lunas;
  const std::string account = AccountOf(row);
  const std::string raw = TrimUnicode(S(row, "no_rekening"));
  const std::string clean_raw = cleanCode(raw);
  // An all-zero account keeps its cleaned form, so the stripped comparison in the query is not
  // made with an empty value.
  const std::string stripped = Unpadded(clean_raw).empty() ? clean_raw : Unpadded(clean_raw);
  A01Inputs in;
  in.status = status;
  in.fasilitas = fasilitas;
  in.balance = balance;

  std::vector<CollateralItem> items;
  bool loaded;
  {
    std::shared_lock lk(cache_mu_);
    loaded = agunan_loaded_;
    if (loaded) {
      const std::string slik_rek = TrimUnicode(S(row, "no_rekening_slik"));
      // The account without leading zeros first: the cache files every form of an account
      // under it too, so its list is what the direct query would find.
      const std::string keys[] = {Unpadded(clean_raw), clean_raw, account, raw,
                                  cleanCode(slik_rek), slik_rek, CifOf(row)};
      items = CachedCollateralLocked(keys);
    }
  }
  if (loaded) {
    int pos = 0;
    for (const CollateralItem& item : items) {
      // Counts the collaterals turned away too: when the second of three is refused, the others
      // carry positions 1 and 3. The direct query advances only after an append and would give 1
      // and 2.
      in.position = ++pos;
      AppendA01(ctx, row, item, in, period, true, prefix);
    }
    return static_cast<int>(items.size());
  }

  // The cache could not be loaded: the account's collateral straight from the core tables.
  initSchemaMetadata(ctx);
  const db::PoolPtr pool = Pool();
  if (!pool) return 0;
  const std::string core = DbUtama();
  const std::string ka = db::QuoteIdent(core, "kre_agunan");
  std::string sql;
  // With the relation table, accounts are linked to collateral through it; without it, the account
  // column of kre_agunan itself is searched.
  if (hasRelasiTable()) {
    sql = "SELECT " + A01SelectList() + " FROM " + db::QuoteIdent(core, "kre_agunan_relasi") +
          " kar JOIN " + ka + " ka ON kar.agunan_id = ka.agunan_id WHERE kar.no_rekening IN "
          "(?, ?, ?, ?) OR TRIM(LEADING '0' FROM kar.no_rekening) = ?"
          " ORDER BY kar.no_rekening, ka.agunan_id";
  } else {
    const std::string col = colRekAgunan();
    sql = "SELECT " + A01SelectList() + " FROM " + ka + " ka WHERE " + col +
          " IN (?, ?, ?, ?) OR TRIM(LEADING '0' FROM " + col + ") = ? ORDER BY " + col +
          ", ka.agunan_id";
  }
  int appended = 0;
  try {
    ctx.Check();
    // Both query texts take the same five values in this order, four for the IN list and the
    // stripped account for the zero-trimmed comparison.
    auto rs = pool->Query(sql, {raw, clean_raw, account, stripped, stripped});
    in.from_query = true;
    for (const db::Row& r : rs.rows) {
      // The copy below reads a fixed number of columns, so a shorter row is passed over rather
      // than read past its end.
      if (r.size() < kA01ColCount) continue;
      CollateralItem item;
      for (std::size_t i = 0; i < kA01ColCount; ++i) item[i] = r[i];
      in.position = appended + 1;
      if (AppendA01(ctx, row, item, in, period, false, prefix)) ++appended;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] InsertDataA01 gagal membaca agunan rek={}: {}", account, e.what());
    return 0;
  }
  return appended;
}

}  // namespace rovalt::slik::pipeline
