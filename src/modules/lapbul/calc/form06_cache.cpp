/*
 * Loads and holds the lookup data of the loan forms. Most getters hand a LoadOnce member a key,
 * empty for run-wide maps and the office for the others, with a lambda that builds SQL, streams it
 * through ReadRows and folds the rows into a map. Neither the date nor the variant is part of a
 * key, so Reset has to come between runs that differ in them. The end-of-contract dates take
 * another path: PreloadAkad fills them under a mutex before Akad is asked, and Reset leaves them
 * alone. CollateralRow packs the texts of one collateral record into a single buffer.
 */
#include "modules/lapbul/calc/form06_cache.h"

#include <mutex>

#include "modules/lapbul/calc/form061.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

using Rows = std::function<void(const db::Row&)>;

// Streams the rows of `sql` on a connection of the job; a missing table or database reads as
// no rows, any other failure is thrown. Returns false for a missing source.
bool ReadRows(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
              const Rows& on_row) {
  try {
    // Acquired inside the try, so a failure to connect is sorted by the same rules as a failing
    // query.
    BoundConn c = job.Acquire();
    c->Stream(sql, args, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                on_row(r);
                return true;
              });
    return true;
  } catch (const std::exception& e) {
    // Comes before the missing-source test, so a stopped job surfaces as a stop and is not taken
    // for an empty table.
    job.ctx.Check();
    if (IsMissingSource(e)) return false;
    throw;
  }
}

// NULL and a missing column both become empty text, so an aggregate that matched no row reads as
// an empty date or code.
std::string Txt(const db::Row& r, size_t i) { return i < r.size() && r[i] ? *r[i] : std::string(); }

// "SUM(CASE WHEN FLOOR(t.my_kode_trans/100)=<a> THEN t.<col> ELSE 0 END) - …=<b>…"
std::string Balance(const std::string& col, int a, int b) {
  // The hundreds digit of the code picks the side. With a = 1 and b = 2, a row of code 150 holding
  // 500 and one of code 210 holding 120 give 500 - 120 = 380.
  const std::string c = "t." + db::QuoteIdent(col);
  return "(SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = " + std::to_string(a) + " THEN " + c +
         " ELSE 0 END) - SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = " + std::to_string(b) +
         " THEN " + c + " ELSE 0 END))";
}

// FROM <table> t joined with the loan master and the office, restricted to the office and
// the month end.
std::string OfficeFrom(const Job& job, const std::string& table) {
  // The placeholders are the date first, then the office, so callers pass {iso, office}. The text
  // ends inside the WHERE clause, and callers go on with "AND ...". There is no lower date bound,
  // because a running balance needs the movements from the start. The alias k is also used by the
  // Kretrans select list.
  const std::string& m = job.target->main_name;
  return " FROM " + db::QuoteIdent(m, table) + " t JOIN " + db::QuoteIdent(m, "kredit") +
         " k ON t.no_rekening = k.no_rekening JOIN " + db::QuoteIdent(m, "app_kode_kantor") +
         " d ON k.kode_kantor = d.kode_kantor WHERE t.tgl_trans <= ? AND d.sandi_cabang = ? ";
}

}  // namespace

bool IsMissingSource(const std::exception& e) {
  // The pointer cast gives null for exceptions that are not database errors, which therefore count
  // as real failures. So does an unknown column, whose server code is neither of these two.
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d && (d->code() == 1146 || d->code() == 1049);
}

std::shared_ptr<const AccountMap<std::string>> Form06Cache::Kelompok(const Job& job) {
  return kelompok_.Get("", [&] {
    AccountMap<std::string> m;
    auto take = [&](const db::Row& r) {
      if (r.size() < 2 || !r[0] || !r[1] || r[0]->empty()) return;
      // emplace keeps the first row of a repeated code, where the other loaders let the last one
      // stand.
      m.emplace(*r[0], *r[1]);
    };
    const std::string& db = job.target->main_name;
    ReadRows(job,
             "SELECT t.kode_kelompok_debitur, t.deskripsi_kelompok_debitur FROM " +
                 db::QuoteIdent(db, "kre_kode_kelompok_debitur") + " t",
             {}, take);
    // Tests the map and not the result of ReadRows, so the second table is read both when the
    // first is missing and when it has no usable row.
    if (m.empty())
      ReadRows(job,
               "SELECT t.kode_kelompok, t.sandi_ojk FROM " +
                   db::QuoteIdent(db, "kre_kode_kelompok") + " t",
               {}, take);
    return m;
  });
}

std::shared_ptr<const AccountMap<int64_t>> Form06Cache::CkpnDetail(const Job& job,
                                                                   const std::string& iso) {
  return ckpn_.Get("", [&] {
    AccountMap<int64_t> m;
    auto take = [&](const db::Row& r) {
      if (r.size() < 2 || !r[0] || !r[1] || r[0]->empty()) return;
      m.insert_or_assign(*r[0], RupiahOf(*r[1]));  // the row read last stands
    };
    const std::string& main = job.target->main_name;
    // The first source that yields a usable row wins. The next is tried only while the map is
    // empty, so the flags of two databases are never mixed.
    for (const std::string& db : {main + "_ckpn", std::string("qxb_ckpn")}) {
      ReadRows(job,
               "SELECT t.no_rekening, t.is_individu FROM " + db::QuoteIdent(db, "ckpn_detail") +
                   " t WHERE t.tanggal_periode = ? AND t.is_individu IS NOT NULL",
               {iso}, take);
      if (!m.empty()) return m;
    }
    // The last resort has no period condition, so `iso` plays no part in it.
    ReadRows(job,
             "SELECT t.no_rekening, t.is_individu FROM " + db::QuoteIdent(main, "ckpn_detail") +
                 " t WHERE t.is_individu IS NOT NULL",
             {}, take);
    return m;
  });
}

std::shared_ptr<const AccountMap<double>> Form06Cache::PersenAgunan(const Job& job) {
  return persen_.Get("", [&] {
    AccountMap<double> m;
    ReadRows(job,
             "SELECT t.kode_ikatan_hukum, t.persen_default FROM " +
                 db::QuoteIdent(job.target->main_name, "kre_kode_ikatan_hukum_agunan") + " t",
             {}, [&](const db::Row& r) {
               if (r.empty() || !r[0] || r[0]->empty()) return;
               std::string k = *r[0];
               // Keys are stored in lower case, so a lookup must lower its code as well. The cast
               // to unsigned char is needed because tolower is undefined for negative char values.
               for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
               m.insert_or_assign(k, ParseFloat(Txt(r, 1)));
             });
    // Set after the read so that it overrides whatever the table holds for this code. It also
    // means the map has this one entry when the table is missing.
    m["k"] = 0;
    return m;
  });
}

std::shared_ptr<const AccountMap<int64_t>> Form06Cache::SelisihFlat(const Job& job) {
  return selisih_.Get("", [&] {
    AccountMap<int64_t> m;
    const std::string& main = job.target->main_name;
    // Here the first table that exists decides, even if it has no rows, unlike CkpnDetail, which
    // goes on until it finds data. The sums cover the whole table, with no cut at the month end.
    for (const std::string& db : {main + "_sakep", main}) {
      m.clear();
      const bool found = ReadRows(
          job,
          "SELECT TRIM(t.no_rekening), " + Balance("selisih", 1, 2) + " FROM " +
              db::QuoteIdent(db, "kre_selisih_flat") + " t GROUP BY TRIM(t.no_rekening)",
          {}, [&](const db::Row& r) {
            if (r.size() < 2 || !r[0] || r[0]->empty()) return;
            // The amount is kept in cents, so "1250.75" becomes 125075. Text that does not parse
            // counts as zero, and zeros are not stored: an account absent from the map has no
            // difference.
            const int64_t cents = DecimalCents(Txt(r, 1)).value_or(0);
            if (cents != 0) m.insert_or_assign(*r[0], cents);
          });
      if (found) {
        ROVALT_LOG("✅ [LAPBUL Form 06] Berhasil memuat {} data selisih flat dari {}", m.size(),
                   db + ".kre_selisih_flat");
        return m;
      }
    }
    // Reached only when neither database has the table, since a table without rows has already
    // returned its empty map above.
    ROVALT_LOG("ℹ️ [LAPBUL Form 06] Tabel kre_selisih_flat tidak ditemukan atau kosong");
    return AccountMap<int64_t>{};
  });
}

std::shared_ptr<const SnapshotRows> Form06Cache::Snapshot(const std::function<SnapshotRows()>& load) {
  return snapshot_.Get("", load);
}

std::shared_ptr<const AccountMap<AccrualData>> Form06Cache::Accrual(const Job& job,
                                                                    const std::string& iso,
                                                                    const std::string& office) {
  // The first sum adds three fee balances into `provisi`, the second is the cost balance. The
  // range 100 to 299 spans just the two hundreds that Balance counts, so it changes no amount but
  // keeps out accounts with other codes only.
  return accrual_.Get(office, [&] {
    AccountMap<AccrualData> m;
    ReadRows(job,
             "SELECT t.no_rekening, " + Balance("provisi", 1, 2) + " + " +
                 Balance("adm_lainnya", 1, 2) + " + " + Balance("adm_lainnya1", 1, 2) + ", " +
                 Balance("biaya", 1, 2) + OfficeFrom(job, "kre_accru_kyd") +
                 "AND t.my_kode_trans BETWEEN 100 AND 299 GROUP BY t.no_rekening",
             {iso, office}, [&](const db::Row& r) {
               if (r.empty() || !r[0] || r[0]->empty()) return;
               m[*r[0]] = AccrualData{RupiahOf(Txt(r, 1)), RupiahOf(Txt(r, 2))};
             });
    return m;
  });
}

std::shared_ptr<const AccountMap<RestrukData>> Form06Cache::Restruk(const Job& job,
                                                                    const std::string& variant,
                                                                    const std::string& iso,
                                                                    const std::string& office) {
  return restruk_.Get(office, [&] {
    AccountMap<RestrukData> m;
    // The variant decides which column is read, but either one lands in `bunga_ditangguhkan`.
    const char* deferred = IsGen2Variant(variant) ? "bunga_ditangguhkan" : "bunga_kapitalisasi";
    ReadRows(job,
             "SELECT t.no_rekening, " + Balance("cad_restruk", 1, 2) + ", " +
                 Balance(deferred, 1, 2) + OfficeFrom(job, "kre_accru_kyd_cad_restruk") +
                 "AND t.my_kode_trans BETWEEN 100 AND 299 GROUP BY t.no_rekening",
             {iso, office}, [&](const db::Row& r) {
               if (r.empty() || !r[0] || r[0]->empty()) return;
               m[*r[0]] = RestrukData{RupiahOf(Txt(r, 1)), RupiahOf(Txt(r, 2))};
             });
    return m;
  });
}

std::shared_ptr<const AccountMap<int64_t>> Form06Cache::Pyad(const Job& job,
                                                             const std::string& variant,
                                                             const std::string& iso,
                                                             const std::string& office) {
  return pyad_.Get(office, [&] {
    AccountMap<int64_t> m;
    std::string table = "kretrans", col = "bunga_yad";
    // The range must span both the `plus` and the `minus` hundreds, or one side of the balance is
    // never read; change the four together. By default, 900 under code 450 and 250 under code 310
    // give 900 - 250 = 650. The last branch below subtracts the 500s instead, hence its range of
    // 400 to 599.
    int lo = 300, hi = 499, plus = 4, minus = 3;
    if (IsGen2Variant(variant)) {
      table = "ph_kredit_pyad";
      col = "bunga";
    } else if (EqualFold(variant, "QXB Umum")) {
      col = "bunga";
      lo = 400;
      hi = 599;
      minus = 5;
    }
    ReadRows(job,
             "SELECT t.no_rekening, " + Balance(col, plus, minus) + OfficeFrom(job, table) +
                 "AND t.my_kode_trans BETWEEN " + std::to_string(lo) + " AND " +
                 std::to_string(hi) + " GROUP BY t.no_rekening",
             {iso, office}, [&](const db::Row& r) {
               if (r.empty() || !r[0] || r[0]->empty()) return;
               m[*r[0]] = RupiahOf(Txt(r, 1));
             });
    return m;
  });
}

std::shared_ptr<const AccountMap<KretransSummary>> Form06Cache::Kretrans(const Job& job,
                                                                         const std::string& iso,
                                                                         const std::string& office) {
  return kretrans_.Get(office, [&] {
    AccountMap<KretransSummary> m;
    // One pass over the transactions gives five values per loan, each aggregate picking its rows
    // by code group. A row with `kode_trans` '069' still moves the dates but is left out of the
    // count and the last code; COALESCE keeps rows with a NULL there counted. The WHERE ranges
    // list the groups the aggregates use, so an aggregate on a further group needs its range added
    // there.
    const std::string tens = "FLOOR(t.my_kode_trans/10)";
    ReadRows(job,
             "SELECT t.no_rekening, MAX(CASE WHEN " + tens + " = 6 THEN t.tgl_trans END), "
             "SUM(CASE WHEN " + tens + " = 6 AND COALESCE(t.kode_trans, '') <> '069' THEN 1 ELSE 0 END), "
             "MAX(CASE WHEN " + tens + " IN (6, 9) AND COALESCE(t.kode_trans, '') <> '069' THEN "
             "t.my_kode_trans END), "
             "MAX(CASE WHEN " + tens + " IN (8, 6) THEN t.tgl_trans END), "
             "MIN(CASE WHEN FLOOR(t.my_kode_trans/100) = 2 AND t.pokok > 0 AND t.tgl_trans > "
             "k.tgl_realisasi THEN t.tgl_trans END)" +
                 OfficeFrom(job, "kretrans") +
                 "AND (t.my_kode_trans BETWEEN 60 AND 69 OR t.my_kode_trans BETWEEN 80 AND 99 OR "
                 "t.my_kode_trans BETWEEN 200 AND 299) GROUP BY t.no_rekening",
             {iso, office}, [&](const db::Row& r) {
               if (r.empty() || !r[0] || r[0]->empty()) return;
               KretransSummary s;
               // Fields are taken by position, so these indexes must follow the order of the
               // select list.
               s.last_reschedule_date = Txt(r, 1);
               s.restruk_count = RupiahOf(Txt(r, 2));
               s.last_restruk_kode_trans = Txt(r, 3);
               s.last_top_up_date = Txt(r, 4);
               s.first_angsuran_date = Txt(r, 5);
               m[*r[0]] = std::move(s);
             });
    return m;
  });
}

const char* CollateralRow::Name(Field f) {
  // Indexed by Field, so the order must match the enum. A field added without a name here would
  // leave a null pointer at the end, which the comparison in FieldOf cannot take.
  static constexpr const char* kNames[kFieldCount] = {
      "agunan_id", "agunan_id_slik", "sandi_ojk", "alamat_agunan", "slik_alamat_agunan",
      "deskripsi_ringkas", "ikatan_agunan_detail", "nilai_taksasi_detail", "nilai_pasar_detail",
      "nilai_apht_detail", "nilai_njop_detail", "nilai_fidusia_detail", "nilai_agunan_penilai",
      "slik_tgl_penilaian_independen", "tgl_penilaian", "jenis_agunan_detail",
      "slik_nilai_agunan_independen", "slik_nilai_agunan_pelapor", "saldo_blokir_dep_agunan",
      "saldo_blokir_tab_agunan", "tanah_desa", "tanah_kelurahan", "tanah_kabupaten", "kend_alamat",
      "slik_tgl_penilian_ljk", "tgl_register"};
  return kNames[f];
}

std::optional<CollateralRow::Field> CollateralRow::FieldOf(std::string_view name) {
  for (int f = 0; f < kFieldCount; ++f)
    if (name == Name(static_cast<Field>(f))) return static_cast<Field>(f);
  return std::nullopt;
}

CollateralRow::CollateralRow(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  // Fields not named in the list stay empty, the order of the pairs does not matter, and a name
  // given twice keeps its last value.
  std::array<std::string_view, kFieldCount> all{};
  for (const auto& [name, value] : values) {
    const auto f = FieldOf(name);
    if (!f) throw Error("kolom agunan tidak dikenal: " + std::string(name));
    all[*f] = value;
  }
  Assign(all);
}

CollateralRow::CollateralRow(const std::array<std::string_view, kFieldCount>& values) {
  Assign(values);
}

void CollateralRow::Assign(const std::array<std::string_view, kFieldCount>& values) {
  size_t size = 0;
  for (std::string_view v : values) size += v.size();
  // The offsets are 32-bit, so the total is checked before anything is written; past this point no
  // offset can wrap.
  if (size > UINT32_MAX) throw Error("data agunan terlalu besar");
  text_.reserve(size);
  for (int f = 0; f < kFieldCount; ++f) {
    text_.append(values[f]);
    // Stores where each text ends; Get takes the previous end as the start. Texts "A1", "" and
    // "101" give ends 2, 2 and 5, so the third field is characters 2 to 4. Assign appends without
    // clearing, so it may run only once per object, as the constructors do.
    end_[f] = static_cast<uint32_t>(text_.size());
  }
}

std::shared_ptr<const AccountMap<std::vector<CollateralRow>>> Form06Cache::Agunan(
    const Job& job, const std::string& office) {
  return agunan_.Get(office, [&] {
    return LoadAgunanMap061(job, office);
  });
}

void Form06Cache::PreloadAkad(const Job& job) {
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_06");
  // The column is looked up first because a query naming a column the table lacks would fail.
  const bool cbs =
      CheckColumnExists(job.ctx, *t.pool, t.reporting_name, job.prefix + "_lbi_2018_06",
                        "no_rekening_cbs");
  const std::string key =
      cbs ? "COALESCE(NULLIF(f.no_rekening_cbs, ''), f.no_rekening)" : "f.no_rekening";
  // Filled locally and swapped in at the end, so a failed read leaves the earlier dates in place
  // and the lock is not held during the query. The read does not go through ReadRows, so a missing
  // table is thrown too.
  std::unordered_map<std::string, std::string> dates;
  BoundConn c = job.Acquire();
  c->Stream("SELECT " + key + ", f.tanggal_akad_akhir FROM " + table +
                " f WHERE f.tanggal_akad_akhir IS NOT NULL ORDER BY f.id",
            {}, [](const std::vector<db::Column>&) {},
            [&](const db::Row& r) {
              if (r.size() == 2 && r[0] && r[1] && !r[1]->empty())
                dates.insert_or_assign(*r[0], *r[1]);
              return true;
            });
  std::unique_lock lk(mu_akad_);
  akad_ = std::move(dates);
}

// Returns a copy, which stays valid after the lock is released even if the dates are replaced or
// cleared.
std::optional<std::string> Form06Cache::Akad(const std::string& no_rekening) const {
  std::shared_lock lk(mu_akad_);
  auto it = akad_.find(no_rekening);
  if (it == akad_.end()) return std::nullopt;
  return it->second;
}

// A new LoadOnce member must be cleared here too, or its data would carry over into the next run.
// Callers that still hold a map keep it alive through their shared pointer.
void Form06Cache::Reset() {
  kelompok_.Clear();
  ckpn_.Clear();
  persen_.Clear();
  selisih_.Clear();
  snapshot_.Clear();
  accrual_.Clear();
  restruk_.Clear();
  pyad_.Clear();
  kretrans_.Clear();
  agunan_.Clear();
}

void Form06Cache::ClearAkad() {
  std::unique_lock lk(mu_akad_);
  akad_.clear();
}

}  // namespace rovalt::lapbul::calc
