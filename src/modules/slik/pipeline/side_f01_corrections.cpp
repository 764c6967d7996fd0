/*
 * Rewrites F01 rows that are already in the table, with set-based updates sent through the
 * connection F01's writer uses, so the rows must be stored before either correction runs. The
 * e-commerce merge is one self-joining statement. The extension takes two steps: the read goes
 * through the pool and keeps its groups in memory, then the marking loads them into a temporary
 * table and joins F01 to it. A database failure in either update reaches the caller as an Error
 * that names the correction.
 */
#include "modules/slik/pipeline/side_f01_corrections.h"

#include "modules/slik/pipeline/slik_main_query.h"

namespace rovalt::slik::pipeline {

namespace {
// Counted in bytes, not characters, so a number with multi-byte letters holds fewer than 50 of
// them.
constexpr std::size_t kContractBytes = 50;
// A group binds five values, so a full INSERT carries 2500; 1201 groups go out as 500, 500 and
// 201.
constexpr std::size_t kBatchGroups = 500;
}  // namespace

// Every row of a group receives the group's whole sum, not a share: balances 100 and 200 with
// initial ceilings 150 and 100 leave both rows with balance 300 and ceiling 300, because 250 is
// below the balance. Run it once per class, since a second run would add up the merged balances.
// Groups whose sum is zero or less are left alone.
void prosesPenggabunganEcommerce(const Context& ctx, const SideArgs& a, const std::string& kelas) {
  // Must begin with the bare column name: the subquery uses it as it is, the outer WHERE puts "f."
  // in front. A row with a NULL code fits neither class.
  const std::string cls = kelas == "DEBIUS" ? "kode_kondisi = '03'" : "kode_kondisi <> '03'";
  const std::string f01 = resolveSLIKTable(a.head, "slik_f01");
  // One statement per class: the group totals are read before any row of the group changes.
  const std::string sql =
      "UPDATE " + f01 +
      " f JOIN (SELECT cif, kode_jenis_penggunaan, kode_gabung, SUM(baki_debet) AS baki, "
      "SUM(plafon_awal) AS plafon FROM " + f01 +
      " WHERE kode_gabung <> '' AND kode_gabung IS NOT NULL AND " + cls +
      " GROUP BY cif, kode_jenis_penggunaan, kode_gabung HAVING SUM(baki_debet) > 0) g ON f.cif = "
      "g.cif AND f.kode_jenis_penggunaan = g.kode_jenis_penggunaan AND f.kode_gabung = "
      "g.kode_gabung SET f.baki_debet = g.baki, f.plafon = GREATEST(COALESCE(g.plafon, 0), "
      "g.baki) WHERE f." + cls;
  ctx.Check();
  try {
    a.fs->WithWriterConn(Segment::kF01, [&](db::Conn& c) { c.Exec(sql); });
  } catch (const std::exception& e) {
    // When Check throws here, its own exception leaves in place of the wrapped database error.
    ctx.Check();
    throw Error("Gagal memproses penggabungan e-commerce: " + std::string(e.what()));
  }
}

std::string NoAkadAkhirRestruk(const std::string& no_spk_akhir, const std::string& no_spk,
                               int64_t count) {
  const std::string akhir = Trim(no_spk_akhir);
  if (!akhir.empty()) return CutBytes(akhir, kContractBytes);
  const std::string tail = " Rest " + std::to_string(count);
  if (no_spk.size() + tail.size() <= kContractBytes) return no_spk + tail;
  // For a 48-byte no_spk and count 3 the tail " Rest 3" takes 7 bytes, so at most 43 bytes of the
  // number stay. The comparison keeps the unsigned subtraction from wrapping.
  return CutBytes(no_spk, kContractBytes > tail.size() ? kContractBytes - tail.size() : 0) + tail;
}

// An account stays when its last restructuring is strictly later than its last '096' up to the
// report's end: restructured on days 10 and 50 with a '096' on day 30, it is kept with count 2,
// first 10 and last 50. A '096' on day 50 would drop it.
PerpanjanganGroups readPerpanjanganF01(const Context& ctx, const SideArgs& a) {
  const std::string what = "Gagal memproses perpanjangan F01";
  const db::PoolPtr& pool = a.step.pool;
  const std::string col = detectSpkAkhirColName(ctx, pool, a.db_utama);
  // Without such a column the value is empty, and NoAkadAkhirRestruk falls back to the "Rest"
  // form.
  const std::string akhir = col.empty() ? "''" : "MAX(COALESCE(f.`" + col + "`, ''))";
  const std::string sql =
      "SELECT r.no_rekening, COUNT(DISTINCT r.tgl_trans) AS jml, MIN(r.tgl_trans) AS awal, "
      "MAX(r.tgl_trans) AS akhir, MAX(f.no_spk) AS no_spk, " + akhir +
      " AS no_spk_akhir FROM " + a.Rep("slik_rest") + " r JOIN " + a.Core("kredit") +
      " f ON r.no_rekening = f.no_rekening LEFT JOIN (SELECT no_rekening, MAX(tgl_trans) AS tgl "
      "FROM " + a.Core("kretrans") +
      " WHERE kode_trans = '096' AND tgl_trans <= ? GROUP BY no_rekening) k96 ON k96.no_rekening "
      "= r.no_rekening GROUP BY r.no_rekening HAVING MAX(r.tgl_trans) > COALESCE(MAX(k96.tgl), "
      "'1900-01-01') ORDER BY r.no_rekening";
  PerpanjanganGroups out;
  std::vector<std::vector<db::Value>>& groups = out.groups;
  // A date that cannot be read is bound as NULL, not as empty text.
  auto date = [](const SlikRow& r, const char* k) -> db::Value {
    const auto d = SideDate(utils::GetString(r, k));
    return d ? db::Value(utils::YYYYMMDDStrip(*d)) : db::Value(db::Null{});
  };
  StreamRows(ctx, pool, what, sql, {a.EndText()}, [&](SlikRow& r) {
    const int64_t n = static_cast<int64_t>(utils::GetFloat64(r, "jml"));
    // The order must match the column list of the INSERT that later takes these values.
    groups.push_back({utils::GetString(r, "no_rekening"), n, date(r, "awal"), date(r, "akhir"),
                      NoAkadAkhirRestruk(utils::GetString(r, "no_spk_akhir"),
                                         utils::GetString(r, "no_spk"), n)});
  });
  return out;
}

void prosesPerpanjanganF01(const Context& ctx, const SideArgs& a) {
  prosesPerpanjanganF01(ctx, a, readPerpanjanganF01(ctx, a));
}

// An account may occur once in the groups, as the unique key refuses a second. With no groups,
// both updates join an empty table and change nothing.
void prosesPerpanjanganF01(const Context& ctx, const SideArgs& a, const PerpanjanganGroups& read) {
  const std::string what = "Gagal memproses perpanjangan F01";
  const std::vector<std::vector<db::Value>>& groups = read.groups;
  const std::string f01 = resolveSLIKTable(a.head, "slik_f01");
  // The groups go into a keyed temporary table on F01's writer connection (it does not end the
  // writer's transaction) and F01 is joined on it by equality, once on each account column: a
  // join on "either column" cannot use a key and compared every F01 row with every group. Where
  // the two columns name different groups, the core account number (second statement) wins.
  const std::string tmp = "`tmp_slik_perpanjangan_f01`";
  // A non-blank cara_restrukturisasi is kept; a blank or NULL one becomes '02'.
  const std::string set =
      " SET f.kode_sifat_kredit = '1', f.frekuensi_restrukturisasi = v.jml, "
      "f.tanggal_restrukturisasi_awal = v.awal, f.tanggal_restrukturisasi_akhir = v.akhir, "
      "f.tanggal_akad_akhir = v.akhir, f.cara_restrukturisasi = "
      "COALESCE(NULLIF(TRIM(f.cara_restrukturisasi), ''), '02'), f.no_akad_akhir = v.akad";
  ctx.Check();
  try {
    a.fs->WithWriterConn(Segment::kF01, [&](db::Conn& c) {
      // Dropped however this ends: the writer's connection goes back to the pool.
      struct Dropped {
        db::Conn& c;
        const std::string& tmp;
        ~Dropped() {
          try {
            // An exception must not leave the destructor: during unwinding it would end the
            // process.
            c.Exec("DROP TEMPORARY TABLE IF EXISTS " + tmp);
          } catch (const std::exception&) {
          }
        }
      } dropped{c, tmp};
      // A table of this name left on the session would make the CREATE fail.
      c.Exec("DROP TEMPORARY TABLE IF EXISTS " + tmp);
      // The columns take F01's own types, so a value is converted as F01 itself would.
      c.Exec("CREATE TEMPORARY TABLE " + tmp +
             " (UNIQUE KEY uk_rek (rek)) SELECT no_rekening AS rek, frekuensi_restrukturisasi AS "
             "jml, tanggal_restrukturisasi_awal AS awal, tanggal_restrukturisasi_akhir AS akhir, "
             "no_akad_akhir AS akad FROM " + f01 + " WHERE 0");
      for (std::size_t from = 0; from < groups.size(); from += kBatchGroups) {
        const std::size_t to = std::min(groups.size(), from + kBatchGroups);
        std::string values;
        std::vector<db::Value> params;
        for (std::size_t i = from; i < to; ++i) {
          values += i == from ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
          params.insert(params.end(), groups[i].begin(), groups[i].end());
        }
        ctx.Check();
        c.Exec("INSERT INTO " + tmp + " (rek, jml, awal, akhir, akad) VALUES " + values, params);
      }
      ctx.Check();
      c.Exec("UPDATE " + f01 + " f JOIN " + tmp + " v ON f.no_rekening = v.rek" + set);
      ctx.Check();
      c.Exec("UPDATE " + f01 + " f JOIN " + tmp + " v ON f.no_rekening_cbs = v.rek" + set);
    });
  } catch (const std::exception& e) {
    ctx.Check();
    throw Error(what + ": " + e.what());
  }
}

}  // namespace rovalt::slik::pipeline
