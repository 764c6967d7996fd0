// The preload caches: each filled with one ordered query per run, so building a row costs
// lookups only. Every cache files its rows under several forms of their key (debtor ids and
// account numbers are not written alike across core tables) and every lookup tries several
// forms; a row is held once, whatever the number of its forms.

#include <algorithm>
#include <future>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/slik_sanitize.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

// Owner keys of an id as stored: cleaned, as read, trimmed, then (when the cleaned id has more
// than zeros) unpadded and padded to 6…10. Repeats kept, as the owner list holds them.
std::vector<std::string> OwnerKeys(const std::string& raw) {
  const std::string clean = cleanCode(raw), trimmed = TrimUnicode(raw);
  std::vector<std::string> keys{clean, raw, trimmed};
  // An id made up of zeros alone unpads to nothing and keeps just the three forms above. Otherwise
  // a cleaned 00123 unpads to 123 and is also filed as 000123, 0000123 and so on up to 0000000123,
  // so a lookup finds the row whichever of those widths the other table uses.
  if (const std::string u = Unpadded(clean); !u.empty()) {
    keys.push_back(u);
    for (std::size_t n = 6; n <= 10; ++n) keys.push_back(Padded(u, n));
  }
  return keys;
}

// The candidate keys HasPemilik tries for a debtor id or CIF.
void LookupForms(const std::string& v, std::vector<std::string>& out) {
  // A missing id or CIF contributes no key at all, so the other of the two decides the lookup
  // alone.
  if (v.empty()) return;
  const std::string clean = cleanCode(v);
  out.push_back(clean);
  out.push_back(TrimUnicode(v));
  // No padded widths are needed here, because OwnerKeys files the unpadded form of each stored id:
  // a lookup of 00000123 still meets a stored 123 through 123.
  if (const std::string u = Unpadded(clean); !u.empty()) out.push_back(u);
}

// A stored record as the row it was read from.
db::Row RowOf(const TextRecords& items, std::uint32_t record) {
  // The row has one slot for each stored field, and a field without a value stays null instead of
  // turning into empty text. Callers rely on that to tell a null amount from a zero.
  db::Row row(items.fields());
  for (std::size_t i = 0; i < row.size(); ++i)
    if (auto v = items.Get(record, i)) row[i].emplace(*v);
  return row;
}

// The first of `keys` under which `index` files anything.
std::span<const std::uint32_t> FirstFiled(const KeyIndex& index,
                                          std::span<const std::string> keys) {
  // The order of the keys is a ranking: the first form with records decides the result, and
  // records filed under later forms are not merged in. The span refers to the index's own storage,
  // so callers keep holding the cache lock while they use it.
  for (const std::string& k : keys)
    if (auto found = index.Find(k); !found.empty()) return found;
  return {};
}

// Arguments for HasPemilik's direct query, in the order of its placeholders: five values for the
// plain comparison with nasabah_id, then two for the comparison with its leading zeros removed.
// Changing the order here means changing that SQL too.
std::vector<db::Value> IdArgs(const std::string& id, const std::string& cif) {
  const std::string ci = cleanCode(id), cc = cleanCode(cif);
  // Unpadding an all-zero code leaves nothing, so the cleaned code stands in for it in the last
  // two arguments.
  const std::string ui = Unpadded(ci), uc = Unpadded(cc);
  return {ci, id, TrimUnicode(id), cc, cif, ui.empty() ? ci : ui, uc.empty() ? cc : uc};
}

}  // namespace

// Finds out which account column and which link table the core schema has, as LoadAgunanCache
// needs both to compose its query. The exclusive lock is held while the schema is queried, so
// concurrent callers wait here and then leave at the schema_done_ test without querying again.
void FunctionSlik::initSchemaMetadata(const Context& ctx) {
  std::unique_lock lk(schema_mu_);
  if (schema_done_) return;
  const db::PoolPtr pool = Pool();
  const std::string core = DbUtama();
  // A missing pool, a stop request or a failed query counts as zero, so detection does not throw
  // for these; the defaults below then apply.
  auto count = [&](const std::string& sql, const std::vector<db::Value>& args) -> long {
    if (!pool) return 0;
    try {
      ctx.Check();
      auto rs = pool->Query(sql, args);
      return rs.rows.empty() ? 0 : std::atol(rs.rows[0][0].value_or("0").c_str());
    } catch (const std::exception&) {
      return 0;
    }
  };
  const char* kCol =
      "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? AND "
      "LOWER(table_name) = 'kre_agunan' AND LOWER(column_name) = ?";
  col_rek_agunan_ = "ka.no_rekening_agunan";
  // The default column gives way just when it is absent and no_rekening is present. If neither is
  // reported, the default stays.
  if (count(kCol, {core, std::string("no_rekening_agunan")}) == 0 &&
      count(kCol, {core, std::string("no_rekening")}) > 0)
    col_rek_agunan_ = "ka.no_rekening";
  has_relasi_table_ = count(
                          "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                          "AND LOWER(table_name) = 'kre_agunan_relasi'",
                          {core}) > 0;
  schema_done_ = true;
}

// Returns a copy made under the shared lock, so the caller can go on using the text after the lock
// is released.
std::string FunctionSlik::colRekAgunan() const {
  std::shared_lock lk(schema_mu_);
  return col_rek_agunan_;
}
bool FunctionSlik::hasRelasiTable() const {
  std::shared_lock lk(schema_mu_);
  return has_relasi_table_;
}

// The columns come out in A01Columns order, and LoadAgunanCache reads them by position from offset
// 2, so the list and the kA01 positions have to change together. The ka prefix is the alias both
// of its queries give to kre_agunan.
std::string A01SelectList() {
  std::string out;
  for (std::string_view c : A01Columns()) {
    if (!out.empty()) out += ", ";
    out += "ka." + db::QuoteIdent(c);
  }
  return out;
}

// Builds the collateral cache and the transaction cache in locals and swaps both in under one
// lock, so readers see either the old pair or the new pair. A failure of the collateral read is
// thrown and leaves the old caches in place, whereas a failed transaction query is logged and
// yields an empty transaction cache.
void FunctionSlik::LoadAgunanCache(const Context& ctx) {
  // Has to come before the two getters below, which return what it detected.
  initSchemaMetadata(ctx);
  const std::string col = colRekAgunan();
  const bool relasi = hasRelasiTable();
  const db::PoolPtr pool = Pool();
  const std::string core = DbUtama();
  if (!pool) throw Error("Gagal memuat cache agunan: database belum terhubung");
  const std::string ka = db::QuoteIdent(core, "kre_agunan");
  const std::string filter =
      " (COALESCE(ka.slik_kode_jenis_agunan, '') <> '' OR COALESCE(ka.kode_jenis_agunan, '') <> "
      "'' OR COALESCE(ka.jenis_agunan_detail, '') <> '' OR ka.agunan_id IS NOT NULL)";
  // Both queries return the same shape, rek1, rek2 and then the A01 columns, with the unused
  // account column left empty. One row handler can therefore serve either schema.
  std::string sql;
  if (relasi)
    sql = "SELECT '' AS rek1, COALESCE(kar.no_rekening, '') AS rek2, " + A01SelectList() +
          " FROM " + db::QuoteIdent(core, "kre_agunan_relasi") + " kar JOIN " + ka +
          " ka ON kar.agunan_id = ka.agunan_id WHERE TRIM(COALESCE(kar.no_rekening, '')) <> '' "
          "AND" + filter + " ORDER BY kar.no_rekening, ka.agunan_id";
  else
    sql = "SELECT COALESCE(" + col + ", '') AS rek1, '' AS rek2, " + A01SelectList() + " FROM " +
          ka + " ka WHERE" + filter + " ORDER BY " + col + ", ka.agunan_id";

  // The collateral transactions, read side by side with the collateral on a connection of
  // their own.
  // Each transaction held once as (trimmed code, date's first ten characters).
  auto trans_read = std::async(std::launch::async, [&] {
    // This runs on its own thread and uses pool, core and ctx by reference. If the collateral read
    // throws, the destructor of the future waits for this thread before those locals are
    // destroyed, so trans_read has to stay declared after them.
    CacheStore trans{TextRecords(2), {}};
    if (utils::CheckTableExists(pool, core, "kre_data_agunan_trans")) {
      const std::string base =
          "SELECT COALESCE(no_rekening, ''), COALESCE(agunan_id, ''), COALESCE(kode_trans, ''), "
          "COALESCE(tgl_trans, '') FROM " + db::QuoteIdent(core, "kre_data_agunan_trans");
      // Rows must arrive oldest first, since getLatestKodeTrans treats the end of each list as the
      // newest. The first ordering settles ties on a date by id_trans; if that query fails, the
      // second does without the column, and just a failure of the second is logged.
      for (const char* order : {" ORDER BY tgl_trans, id_trans", " ORDER BY tgl_trans"}) {
        // Each attempt starts empty, so rows streamed before a failure are not filed twice by the
        // retry.
        trans = CacheStore{TextRecords(2), {}};
        try {
          db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
          conn.Stream(
              base + order, {}, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                if (r.size() < 4) return true;
                const std::string acc = r[0].value_or(""), id = r[1].value_or("");
                const std::string cid = cleanCode(id);
                // The collateral id is part of the key, so a transaction without one could not be
                // looked up.
                if (cid.empty()) return true;
                std::string date = r[3].value_or("");
                // Cutting 2024-03-15 10:20:00 down to 2024-03-15 lets the date be compared as
                // plain text with the cutoff, without a time of day making it sort after the same
                // date.
                if (date.size() > 10) date.resize(10);
                const std::uint32_t t =
                    trans.items.Add(db::Row{TrimUnicode(r[2].value_or("")), std::move(date)}, 0);
                // A transaction with no account gets a key that begins with the colon, such as
                // :77, which is the form getLatestKodeTrans falls back on last.
                const std::string k1 = cleanCode(acc) + ":" + cid;
                const std::string k2 = TrimUnicode(acc) + ":" + TrimUnicode(id);
                trans.index.Add(k1, t);
                if (k2 != k1) trans.index.Add(k2, t);
                return !ctx.Stopped();
              });
          break;
        } catch (const std::exception& e) {
          trans = CacheStore{TextRecords(2), {}};
          if (std::string_view(order).find("id_trans") == std::string_view::npos)
            ROVALT_LOG("⚠️ [SLIK] Gagal memuat kre_data_agunan_trans: {}", e.what());
        }
      }
      // Finish follows the last Add and precedes the first lookup, here as in the other loaders.
      trans.items.Shrink();
      trans.index.Finish();
    }
    return trans;
  });

  CacheStore cache{TextRecords(kA01ColCount), {}};
  std::unordered_set<std::string> taken;
  std::size_t counted = 0;
  try {
    ctx.Check();
    db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
    conn.Stream(
        sql, {}, [](const std::vector<db::Column>&) {},
        [&](const db::Row& r) {
          // The handler reads by fixed position, so a short row is logged and skipped while the
          // load carries on.
          if (r.size() < 2 + kA01ColCount) {
            ROVALT_LOG("⚠️ [SLIK] LoadAgunanCache scan error: {} kolom", r.size());
            return true;
          }
          ++counted;
          std::string id = TrimUnicode(r[2 + kSlikAgunanId].value_or(""));
          if (id.empty()) id = TrimUnicode(r[2 + kAgunanId].value_or(""));
          const std::string rek2 = r[1].value_or("");
          // rek2 is filled by the link table query and rek1 by the other, so the account comes
          // from whichever one the schema provided.
          const std::string account = rek2.empty() ? r[0].value_or("") : rek2;
          const std::string clean = cleanCode(account);
          if (clean.empty()) return true;
          // A repeated pair of account and collateral keeps its first row in query order. The
          // account is part of the key, so one collateral that secures two accounts is stored for
          // both.
          if (!taken.insert(clean + "|" + cleanCode(id)).second) return true;
          // The offset 2 leaves out the two account columns, so stored field 0 is the first A01
          // column, as CachedCollateralLocked expects.
          const std::uint32_t item = cache.items.Add(r, 2);
          cache.index.Add(clean, item);
          if (account != clean) cache.index.Add(account, item);
          // The form the direct query matches too, so a loaded cache never needs it.
          if (const std::string u = Unpadded(clean); !u.empty() && u != clean)
            cache.index.Add(u, item);
          return !ctx.Stopped();
        });
    cache.items.Shrink();
    cache.index.Finish();
  } catch (const std::exception& e) {
    throw Wrap("Gagal memuat cache agunan", e);
  }
  // A stop request can end the stream early without an exception. Checking here keeps a partial
  // read from replacing the cache.
  ctx.Check();

  // Waits for the transaction thread and rethrows whatever escaped it, before the lock is taken,
  // so readers are not held up by the wait.
  auto trans = trans_read.get();

  std::unique_lock lk(cache_mu_);
  agunan_cache_ = std::move(cache);
  agunan_trans_cache_ = std::move(trans);
  agunan_loaded_ = true;
  {
    // The buffer lock is taken while cache_mu_ is held, and LoadPemilikCache nests its locks the
    // same way. Code that needs both has to keep this order to avoid a deadlock. The seen set is
    // cleared along with the swap because it belongs to the run on the previous cache.
    std::lock_guard bl(BufMu(Segment::kA01));
    seen_a01_.clear();
  }
  ROVALT_LOG("📦 [SLIK] LoadAgunanCache selesai: {} agunan dimuat, {} unik rekening terpetakan",
             counted, agunan_cache_.index.Keys());
}

// Picks the code of the newest transaction dated on or before the cutoff. Keys are ranked: the
// given account with each form of the collateral id, then the second account, then transactions
// filed without an account. The first argument goes into the keys as passed, while the second is
// cleaned here, so callers should pass the first in a filed form.
std::string FunctionSlik::getLatestKodeTrans(const std::string& account,
                                             const std::string& second_account,
                                             const std::string& agunan_id,
                                             const std::string& cutoff) const {
  std::shared_lock lk(cache_mu_);
  const std::string forms[] = {cleanCode(agunan_id), TrimUnicode(agunan_id),
                               Upper(TrimUnicode(agunan_id))};
  const std::string second = cleanCode(second_account);
  std::vector<std::string> keys;
  for (const auto& f : forms) keys.push_back(account + ":" + f);
  if (!second.empty() && second != account)
    for (const auto& f : forms) keys.push_back(second + ":" + f);
  for (const auto& f : forms) keys.push_back(":" + f);
  const auto list = FirstFiled(agunan_trans_cache_.index, keys);
  // With no transaction under any key the answer is 01.
  if (list.empty()) return "01";
  const TextRecords& items = agunan_trans_cache_.items;
  auto code = [&](std::uint32_t t) { return std::string(items.Get(t, 0).value_or("")); };
  if (cutoff.empty()) return code(list.back());
  // With dates 2024-01-10, 2024-03-05 and 2024-04-02 and a cutoff of 2024-03-31, the walk from the
  // end skips April and returns the March code. If all of them lie after the cutoff, the earliest
  // one is used.
  for (auto r = list.rbegin(); r != list.rend(); ++r)
    if (items.Get(*r, 1).value_or("") <= cutoff) return code(*r);
  return code(list.front());
}

// Fills the financial statement cache. A failure is logged and not thrown; the previous cache and
// its loaded flag are then left as they were.
void FunctionSlik::LoadKeuanganCache(const Context& ctx) {
  const db::PoolPtr pool = Pool();
  const std::string core = DbUtama();
  // Twenty fields follow the debtor id: eighteen amounts, the report date and the office. The
  // constant 0.00 in the query holds the place of the seventh amount, so the positions match those
  // CachedFinancialLocked reads.
  CacheStore cache{TextRecords(20), {}};
  try {
    if (!pool) throw Error("database belum terhubung");
    ctx.Check();
    // Ordered by date, so a debtor's latest statement is filed last and wins.
    db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
    conn.Stream(
        "SELECT COALESCE(nasabah_id, ''), aset, aset_lancar, kas, piutang_lancar, "
        "investasi_lancar, aset_tidak_lancar, 0.00, liabilitas, liabilitas_jnk_pendek, "
        "pinjaman_jnk_pendek, utang_jnk_pendek, liabilitas_jnk_panjang, pinjaman_jnk_panjang, "
        "ekuitas, pendapatan_operasional, beban_operasional, laba_rugi_sebelum_pajak, "
        "laba_rugi_tahun_berjalan, DATE_FORMAT(tgl_laporan, '%Y-%m-%d'), kode_kantor FROM " +
            db::QuoteIdent(core, "slik_keuangan") + " ORDER BY tgl_laporan, nasabah_id, id",
        {}, [](const std::vector<db::Column>&) {},
        [&](const db::Row& r) {
          const std::string id = r.size() < 21 ? std::string() : r[0].value_or("");
          if (id.empty()) return true;
          const std::uint32_t item = cache.items.Add(r, 1);
          const std::string trimmed = TrimUnicode(id);
          cache.index.Add(cleanCode(id), item);
          cache.index.Add(trimmed, item);
          cache.index.Add(id, item);
          // An id of 1234 is also filed as 00001234 and 000001234. One of eight digits needs just
          // the nine-digit form, because its eight-digit form is the unpadded one.
          if (const std::string u = Unpadded(trimmed); !u.empty()) {
            cache.index.Add(u, item);
            if (u.size() < 8) cache.index.Add(Padded(u, 8), item);
            if (u.size() <= 8) cache.index.Add(Padded(u, 9), item);
          }
          return !ctx.Stopped();
        });
    ctx.Check();
    cache.items.Shrink();
    cache.index.Finish();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] LoadKeuanganCache query notice: {}", e.what());
    return;
  }
  std::unique_lock lk(cache_mu_);
  k01_cache_ = std::move(cache);
  k01_loaded_ = true;
}

// The caller must already hold cache_mu_, as this takes no lock itself. Records under a key are in
// date order, so the last one is the latest statement; an amount that is null keeps the item's
// default.
std::optional<FinancialItem> FunctionSlik::CachedFinancialLocked(
    std::span<const std::string> keys) const {
  const auto found = FirstFiled(k01_cache_.index, keys);
  if (found.empty()) return std::nullopt;
  const db::Row r = RowOf(k01_cache_.items, found.back());
  FinancialItem f;
  for (std::size_t i = 0; i < 18; ++i)
    if (r[i]) f.amounts[i] = utils::ToFloat64(utils::DbValue::Bytes(*r[i]));
  f.posisi = r[18].value_or("");
  f.kantor = r[19].value_or("");
  return f;
}

// Also expects cache_mu_ to be held. It returns copies of all records under the first matching
// key, so the result stays usable after the lock is released.
std::vector<CollateralItem> FunctionSlik::CachedCollateralLocked(
    std::span<const std::string> keys) const {
  std::vector<CollateralItem> out;
  for (std::uint32_t record : FirstFiled(agunan_cache_.index, keys)) {
    CollateralItem& item = out.emplace_back();
    for (std::size_t i = 0; i < kA01ColCount; ++i)
      if (auto v = agunan_cache_.items.Get(record, i)) item[i].emplace(*v);
  }
  return out;
}

namespace {

// Reads twelve values starting at position at, in the order of kOwnerColumns; the row must be at
// least that long. Null text becomes empty and a null share becomes 0.
OwnerItem OwnerFrom(const db::Row& r, std::size_t at) {
  OwnerItem o;
  std::string* fields[] = {&o.no_id, &o.jns_id, &o.nama, &o.jk, &o.alamat,
                           &o.kel,   &o.kec,    &o.kab,  &o.jab};
  for (std::size_t i = 0; i < 9; ++i) *fields[i] = r[at + i].value_or("");
  o.pangsa = r[at + 9] ? utils::ToFloat64(utils::DbValue::Bytes(*r[at + 9])) : 0;
  o.status = r[at + 10].value_or("");
  o.kantor = r[at + 11].value_or("");
  return o;
}

// OwnerFrom picks these up by position, so a column moved or added here has to be moved or added
// there.
const char* kOwnerColumns =
    "no_identitas_pemilik, jenis_identitas_pemilik, nama_pemilik, jenis_kelamin_pemilik, "
    "alamat_pemilik, kelurahan_pemilik, kecamatan_pemilik, kota_kab_pemilik, "
    "kode_jabatan_pemilik, pangsa_kepemilikan, status_pemilik, kode_kantor";

}  // namespace

// The debtor id was dropped when the rows were stored, hence the offset 0. The caller holds
// cache_mu_.
std::vector<OwnerItem> FunctionSlik::CachedOwnersLocked(std::span<const std::string> keys) const {
  std::vector<OwnerItem> out;
  for (std::uint32_t record : FirstFiled(m01_cache_.index, keys))
    out.push_back(OwnerFrom(RowOf(m01_cache_.items, record), 0));
  return out;
}

// Loads complete owner rows. Unlike the financial cache, a failure here is thrown to the caller
// after it is logged, and the previous cache stays in place.
void FunctionSlik::LoadPemilikCache(const Context& ctx) {
  const db::PoolPtr pool = Pool();
  const std::string core = DbUtama();
  CacheStore cache{TextRecords(12), {}};
  try {
    if (!pool) throw Error("database belum terhubung");
    ctx.Check();
    db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
    conn.Stream("SELECT COALESCE(nasabah_id, ''), " + std::string(kOwnerColumns) + " FROM " +
                    db::QuoteIdent(core, "slik_pemilik") +
                    " ORDER BY nasabah_id, no_identitas_pemilik, nama_pemilik",
                {}, [](const std::vector<db::Column>&) {},
                [&](const db::Row& r) {
                  const std::string id = r.size() < 13 ? std::string() : r[0].value_or("");
                  if (id.empty()) return true;
                  const std::uint32_t item = cache.items.Add(r, 1);
                  for (const std::string& k : OwnerKeys(id)) cache.index.Add(k, item);
                  return !ctx.Stopped();
                });
    ctx.Check();
    cache.items.Shrink();
    cache.index.Finish();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] LoadPemilikCache gagal query slik_pemilik: {}", e.what());
    throw Wrap("Gagal memuat cache pemilik", e);
  }
  std::unique_lock lk(cache_mu_);
  m01_cache_ = std::move(cache);
  m01_loaded_ = true;
  {
    std::lock_guard bl(BufMu(Segment::kM01));
    seen_m01_.clear();
  }
  ROVALT_LOG("📦 [SLIK] LoadPemilikCache selesai: {} nasabah memiliki data pengurus/pemilik M01",
             m01_cache_.index.Keys());
}

// A lighter alternative to LoadPemilikCache that records which debtors have owners without storing
// the owners. On failure it returns without setting the loaded flag, and HasPemilik can then still
// ask the database if the full cache is not loaded either.
void FunctionSlik::LoadPemilikKeys(const Context& ctx) {
  const db::PoolPtr pool = Pool();
  KeyIndex keys;
  try {
    if (!pool) throw Error("database belum terhubung");
    ctx.Check();
    db::Conn conn = pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(1)));
    conn.Stream("SELECT DISTINCT COALESCE(nasabah_id, '') FROM " +
                    db::QuoteIdent(DbUtama(), "slik_pemilik") + " ORDER BY 1",
                {}, [](const std::vector<db::Column>&) {},
                [&](const db::Row& r) {
                  const std::string id = r.empty() ? std::string() : r[0].value_or("");
                  if (id.empty()) return true;
                  // The record number 0 is a mere placeholder: HasPemilik asks this index whether
                  // a key exists and does not read a record.
                  for (const std::string& k : OwnerKeys(id)) keys.Add(k, 0);
                  return !ctx.Stopped();
                });
    ctx.Check();
    keys.Finish();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] LoadPemilikCache gagal query slik_pemilik: {}", e.what());
    return;
  }
  std::unique_lock lk(cache_mu_);
  pemilik_keys_ = std::move(keys);
  pemilik_keys_loaded_ = true;
}

// Answers from memory once either owner index is loaded, preferring the full cache, and a miss
// there is final. The database is asked just when neither is loaded, after the inner block has
// released the shared lock.
bool FunctionSlik::HasPemilik(const Context& ctx, const std::string& nasabah_id,
                              const std::string& cif) {
  {
    std::shared_lock lk(cache_mu_);
    if (m01_loaded_ || pemilik_keys_loaded_) {
      std::vector<std::string> keys;
      LookupForms(nasabah_id, keys);
      LookupForms(cif, keys);
      for (const std::string& k : keys) {
        // An id can be non-empty and still clean or trim to nothing; such a key identifies no
        // debtor.
        if (k.empty()) continue;
        if (m01_loaded_ ? m01_cache_.index.Contains(k) : pemilik_keys_.Contains(k)) return true;
      }
      return false;
    }
  }
  // From here on a missing pool, a stop request or a failed query is answered with false, the same
  // as a debtor without owners.
  const db::PoolPtr pool = Pool();
  if (!pool) return false;
  try {
    ctx.Check();
    auto rs = pool->Query("SELECT 1 FROM " + db::QuoteIdent(DbUtama(), "slik_pemilik") +
                              " WHERE nasabah_id IN (?, ?, ?, ?, ?) OR TRIM(LEADING '0' FROM "
                              "nasabah_id) IN (?, ?) LIMIT 1",
                          IdArgs(nasabah_id, cif));
    return !rs.rows.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// Sums each account's disbursements from the first of the report month through the report date.
// For a report of 31 March 2024 the range runs from 2024-03-01 up to but excluding 2024-04-01, so
// transactions with a time of day on the last day are counted.
void FunctionSlik::LoadRealisasiBulanCache(const Context& ctx, const utils::DateTime& report) {
  char start[16];
  std::snprintf(start, sizeof start, "%04d-%02d-01", report.year, report.month);
  const std::string end = utils::YYYYMMDDStrip(report);
  const db::PoolPtr pool = Pool();
  const std::string core = DbUtama();
  // Read with no lock held (the other caches load meanwhile); a failed read leaves the cache
  // loaded and empty.
  std::unordered_map<std::string, double> sums;
  try {
    if (!pool) throw Error("database belum terhubung");
    ctx.Check();
    // Disbursement codes 100…199 as a range, so an index on the code can serve it; grouped
    // after one pass over the table (SQL_BIG_RESULT), not by walking an account index with a
    // row lookup per transaction.
    auto rs = pool->Query(
        "SELECT SQL_BIG_RESULT TRIM(no_rekening), COALESCE(SUM(pokok), 0) FROM " +
            db::QuoteIdent(core, "kretrans") +
            " WHERE my_kode_trans >= 100 AND my_kode_trans < 200 AND pokok > 0 AND tgl_trans >= ?"
            " AND tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) GROUP BY TRIM(no_rekening)"
            " ORDER BY 1",
        {std::string(start), end});
    for (const db::Row& r : rs.rows) {
      const std::string acc = r[0].value_or("");
      const double sum = utils::ToFloat64(utils::DbValue::Bytes(r[1].value_or("0")));
      if (acc.empty() || sum <= 0) continue;
      sums[acc] = sum;
      // The same sum is stored again under the cleaned account number, so either spelling finds
      // it. It is assigned and not added, so the two entries do not inflate each other.
      if (const std::string c = cleanCode(acc); !c.empty() && c != acc) sums[c] = sum;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] LoadRealisasiBulanCache gagal membaca {}.kretrans: {}", core, e.what());
    // Drops sums gathered before the failure, so a partial month is not taken for a complete one.
    sums.clear();
  }
  // The count is taken before the move, after which sums can no longer be relied on for the log
  // line.
  const std::size_t n = sums.size();
  {
    std::unique_lock lk(cache_mu_);
    realisasi_cache_ = std::move(sums);
    realisasi_loaded_ = true;
  }
  ROVALT_LOG("📦 [SLIK] LoadRealisasiBulanCache selesai: {} rekening melakukan realisasi pada {} "
             "sd {}",
             n, start, end);
}

// Maps trimmed office codes to their bank codes. A failed read is logged and the cache is still
// marked loaded, so lookups then work with whatever was gathered, possibly nothing.
void FunctionSlik::LoadKantorCache(const Context& ctx) {
  const db::PoolPtr pool = Pool();
  std::map<std::string, std::string> offices;
  try {
    if (!pool) throw Error("database belum terhubung");
    ctx.Check();
    auto rs = pool->Query("SELECT COALESCE(kode_kantor, ''), COALESCE(sandi_bank, '') FROM " +
                          db::QuoteIdent(DbUtama(), "app_kode_kantor") + " ORDER BY kode_kantor");
    for (const db::Row& r : rs.rows) {
      const std::string sandi = TrimUnicode(r[1].value_or(""));
      // An office without a bank code is still entered, with empty text, which keeps it distinct
      // from an office the table lacks. The fallback below skips such offices, so it takes the
      // first non-empty code in kode_kantor order.
      offices[TrimUnicode(r[0].value_or(""))] = sandi;
      // "\x01" (no office code looks like it) holds the first office's code: the fallback
      // for an office the table lacks.
      if (!sandi.empty() && !offices.count("\x01")) offices["\x01"] = sandi;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] Gagal membaca app_kode_kantor: {}", e.what());
  }
  std::unique_lock lk(cache_mu_);
  kantor_cache_ = std::move(offices);
  kantor_loaded_ = true;
}

}  // namespace rovalt::slik::pipeline
