/*
 * Reports the collateral behind one (office, product) pair's loans, one row per loan and item. The
 * loans come from rows already in the Form 06 table, joined to the loan master and the month end's
 * balances, so that form's rows must be there first or nothing is written. Collateral is taken
 * from the run's shared cache by office, with a second read by account for loans booked elsewhere.
 * Each loan and item pass through a derivation that touches no database, and the results are
 * written in one transaction. Audit entries gathered on the way are handed to the job after that
 * transaction has returned.
 */
#include "modules/lapbul/calc/form061.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <set>

#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

using F = CollateralRow::Field;

// Untrimmed copy of a field, used for ids, dates and amounts; T below is the trimmed form, used
// for codes and address text, which are compared or tested for emptiness.
std::string G(const CollateralRow& c, F f) { return std::string(c.Get(f)); }
std::string T(const CollateralRow& c, F f) { return std::string(utils::TrimSpace(c.Get(f))); }
using utils::Lower;
// An amount as whole-number text for the audit entries, without separators: 1234.6 gives "1235".
std::string F0(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Eight leading digits of a date field, unless missing or the core's empty date.
std::optional<std::string> Digits8(const std::string& s) {
  // Only the length and the empty date are tested here; whether the day exists on the calendar is
  // left to ValidYmd.
  std::string d = CleanDigitsOnly(s);
  if (d.size() < 8 || d.compare(0, 8, "18991230") == 0) return std::nullopt;
  return d.substr(0, 8);
}

// Validity is borrowed from AddOneYear: a date counts as valid exactly when that function returns
// a result for it.
bool ValidYmd(const std::string& ymd) { return AddOneYear(ymd).has_value(); }

// The agunan_idN columns the loan master has.
std::vector<std::string> AgunanIdColumns(const Job& job) {
  // Each name is checked against the table first, so the queries built from this list do not name
  // a column the master lacks. The numeric order is kept, and LoanFieldIds ranks items by it.
  std::vector<std::string> out;
  for (int i = 1; i <= 5; ++i) {
    const std::string c = "agunan_id" + std::to_string(i);
    if (CheckColumnExists(job.ctx, *job.target->pool, job.target->main_name, "kredit", c))
      out.push_back(c);
  }
  return out;
}

// Streams collateral rows: column 0 the account, then the record's fields by their labels
// (CollateralSelect). A missing table reads as none.
void ReadCollateral(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
                    const std::function<void(const std::string&, CollateralRow)>& on_row) {
  try {
    BoundConn c = job.Acquire();
    std::vector<std::optional<F>> fields;
    // Labels are resolved to fields once per result set, then reused by position for each row.
    // Column 0 is reset because it holds the account and must not fill a field.
    c->Stream(sql, args,
              [&](const std::vector<db::Column>& cols) {
                for (const auto& col : cols) fields.push_back(CollateralRow::FieldOf(col.name));
                fields.at(0).reset();
              },
              [&](const db::Row& r) {
                // A row whose width differs from the header is skipped, and returning true lets
                // the stream go on.
                if (r.size() != fields.size() || r.empty()) return true;
                // The views point into this row's cells. A NULL cell, or a label that matches no
                // field, leaves its view empty, so the derivation sees NULL and "" alike.
                std::array<std::string_view, CollateralRow::kFieldCount> values{};
                for (size_t i = 1; i < r.size(); ++i)
                  if (fields[i] && r[i]) values[*fields[i]] = *r[i];
                on_row(r[0].value_or(""), CollateralRow(values));
                return true;
              });
  } catch (const std::exception& e) {
    // The job's context is checked before the error is judged, so a job being stopped is not
    // mistaken for one without collateral. Errors other than a missing source are rethrown.
    job.ctx.Check();
    if (!IsMissingSource(e)) throw;
  }
}

// "SELECT k.no_rekening, 1 AS n, k.agunan_id1 AS aid FROM kredit k … UNION ALL …"
std::string LoanFieldIds(const Job& job, const std::vector<std::string>& cols,
                         const std::string& where) {
  const std::string& m = job.target->main_name;
  std::string sql;
  for (size_t i = 0; i < cols.size(); ++i) {
    const std::string c = "k." + db::QuoteIdent(cols[i]);
    if (i) sql += " UNION ALL ";
    // Here n is the position in cols, not the number in the column's name: with only agunan_id1
    // and agunan_id3 present, the latter gets n = 2. The where text is repeated in each arm, so
    // its markers must be bound once per column.
    sql += "SELECT k.no_rekening AS no_rekening, " + std::to_string(i + 1) + " AS n, " + c +
           " AS aid FROM " + db::QuoteIdent(m, "kredit") + " k JOIN " +
           db::QuoteIdent(m, "app_kode_kantor") + " d ON k.kode_kantor = d.kode_kantor WHERE " + c +
           " IS NOT NULL AND " + c + " <> '' AND " + where;
  }
  return sql;
}

// Expects a derived table aliased u with a column aid. The inner join drops ids that have no
// collateral record; the left join keeps items whose type code is unlisted, with sandi_ojk NULL.
std::string CollateralFrom(const Job& job) {
  const std::string& m = job.target->main_name;
  return " JOIN " + db::QuoteIdent(m, "kre_agunan") + " g ON g.agunan_id = u.aid LEFT JOIN " +
         db::QuoteIdent(m, "kre_kode_jenis_agunan") + " j ON g.jenis_agunan_detail = j.kode_jenis_agunan";
}

// Uses the same aliases g and j as CollateralFrom, because CollateralSelect names its columns
// through them and serves both kinds of read.
std::string LinkFrom(const Job& job) {
  const std::string& m = job.target->main_name;
  return " FROM " + db::QuoteIdent(m, "kre_agunan_relasi") + " r JOIN " +
         db::QuoteIdent(m, "kre_agunan") + " g ON g.agunan_id = r.agunan_id LEFT JOIN " +
         db::QuoteIdent(m, "kre_kode_jenis_agunan") + " j ON g.jenis_agunan_detail = j.kode_jenis_agunan";
}

}  // namespace

// The order must match the vector DeriveForm061Row returns, value for value. Note that
// nilai_agunan_penilai receives the flag 1 or 2, not an amount.
const std::vector<std::string>& Form061ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "kode_register_agunan", "no_rekening", "jenis_agunan",
      "alamat_agunan", "nilai_diagunkan", "nilai_agunan_nominal", "nilai_agunan_penilai",
      "nilai_agunan_tgl_penilaian", "nilai_yg_diperhtngkan_liq", "nilai_yg_dperhtngkan_non_liq",
      "ikatan_agunan_detail"};
  return kCols;
}

// Builds the select list shared by the collateral reads. A column the database lacks is replaced
// by NULL under the same label, so ReadCollateral still finds the field and reads it as empty.
std::string CollateralSelect(const Job& job) {
  const Target& t = *job.target;
  db::Pool& pool = *t.pool;
  std::string s = "g.agunan_id AS agunan_id, ";
  s += ColumnOr(job.ctx, pool, t.main_name, "kre_agunan", "g", "slik_agunan_id", "NULL",
                "agunan_id_slik");
  s += ", " + ColumnOr(job.ctx, pool, t.main_name, "kre_kode_jenis_agunan", "j", "sandi_ojk", "NULL",
                       "sandi_ojk");
  // The remaining fields are kre_agunan's columns of the same name.
  for (int f = CollateralRow::kAlamatAgunan; f < CollateralRow::kFieldCount; ++f) {
    // The loop relies on the enum's order: a field placed from kAlamatAgunan onward is looked up
    // in kre_agunan under its own name. A field from another table has to stand before that point
    // and get its own line above.
    const char* c = CollateralRow::Name(static_cast<F>(f));
    s += ", " + ColumnOr(job.ctx, pool, t.main_name, "kre_agunan", "g", c, "NULL", c);
  }
  return s;
}

AccountMap<std::vector<CollateralRow>> LoadAgunanMap061(const Job& job, const std::string& office) {
  AccountMap<std::vector<CollateralRow>> m;
  std::set<std::pair<std::string, std::string>> seen;
  // Keeps the first row seen for an (account, item) pair and drops later ones, as well as rows
  // without an account or id. An item named both in a loan field and in the link table is
  // therefore reported once.
  auto take = [&](const std::string& acc, CollateralRow row) {
    const std::string id = G(row, F::kAgunanId);
    if (acc.empty() || id.empty() || !seen.emplace(acc, id).second) return;
    m[acc].push_back(std::move(row));
  };
  const std::string select = CollateralSelect(job);
  const std::vector<std::string> ids = AgunanIdColumns(job);
  // Each arm of the union has its own office marker, so the office is bound once per column found.
  // Without any such column the union would be empty text and not valid SQL, hence the test.
  if (!ids.empty())
    ReadCollateral(job,
                   "SELECT u.no_rekening, " + select + " FROM (" +
                       LoanFieldIds(job, ids, "d.sandi_cabang = ?") + ") u" + CollateralFrom(job) +
                       " ORDER BY u.no_rekening, u.n",
                   std::vector<db::Value>(ids.size(), office), take);
  const std::string& mdb = job.target->main_name;
  // Runs second, so linked items follow those from the loan's own fields and add just what the
  // fields did not name.
  ReadCollateral(job,
                 "SELECT r.no_rekening, " + select + LinkFrom(job) + " JOIN " +
                     db::QuoteIdent(mdb, "kredit") + " k ON k.no_rekening = r.no_rekening JOIN " +
                     db::QuoteIdent(mdb, "app_kode_kantor") +
                     " d ON k.kode_kantor = d.kode_kantor WHERE d.sandi_cabang = ? ORDER BY "
                     "r.no_rekening, r.agunan_id",
                 {office}, take);
  return m;
}

AccountMap<std::vector<CollateralRow>> GetAgunanRows061(const Job& job,
                                                        const std::vector<std::string>& accounts) {
  // The two sources are collected apart and merged at the end, links before fields, the reverse of
  // the order in LoadAgunanMap061.
  AccountMap<std::vector<CollateralRow>> link, fields, out;
  const std::string select = CollateralSelect(job);
  const std::vector<std::string> ids = AgunanIdColumns(job);
  // Accounts go in batches of 1000 to bound the number of markers: 2500 accounts make batches of
  // 1000, 1000 and 500. With five id columns a full batch's union carries 5000 markers.
  for (size_t from = 0; from < accounts.size(); from += 1000) {
    const size_t to = std::min(accounts.size(), from + 1000);
    std::vector<db::Value> args(accounts.begin() + static_cast<std::ptrdiff_t>(from),
                                accounts.begin() + static_cast<std::ptrdiff_t>(to));
    const std::string marks = db::Placeholders(to - from);
    ReadCollateral(job,
                   "SELECT r.no_rekening, " + select + LinkFrom(job) + " WHERE r.no_rekening IN (" +
                       marks + ") ORDER BY r.no_rekening, r.agunan_id",
                   args, [&](const std::string& acc, CollateralRow row) {
                     link[acc].push_back(std::move(row));
                   });
    if (ids.empty()) continue;
    std::vector<db::Value> all;
    // The account list appears in every arm of the union, so the arguments are repeated once per
    // column, in the same order.
    for (size_t i = 0; i < ids.size(); ++i) all.insert(all.end(), args.begin(), args.end());
    std::string union_sql;
    const std::string& m = job.target->main_name;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string c = "k." + db::QuoteIdent(ids[i]);
      if (i) union_sql += " UNION ";
      union_sql += "SELECT k.no_rekening AS no_rekening, " + c + " AS aid FROM " +
                   db::QuoteIdent(m, "kredit") + " k WHERE k.no_rekening IN (" + marks + ") AND " +
                   c + " IS NOT NULL AND " + c + " <> ''";
    }
    // A set: the same item named in two fields is read once.
    ReadCollateral(job,
                   "SELECT u.no_rekening, " + select + " FROM (" + union_sql + ") u" +
                       CollateralFrom(job) + " ORDER BY u.no_rekening, u.aid",
                   all, [&](const std::string& acc, CollateralRow row) {
                     fields[acc].push_back(std::move(row));
                   });
  }
  for (const std::string& acc : accounts) {
    std::set<std::string> taken;
    std::vector<CollateralRow> rows;
    for (auto* src : {&link, &fields})
      if (auto it = src->find(acc); it != src->end())
        for (CollateralRow& r : it->second) {
          const std::string id = G(r, F::kAgunanId);
          if (id.empty() || !taken.insert(id).second) continue;
          // Copied, not moved, so an account listed twice in accounts is built again from intact
          // rows and ends with the same result.
          rows.push_back(r);
        }
    // An account without items gets no entry at all; the caller treats a failed lookup as no
    // collateral.
    if (!rows.empty()) out[acc] = std::move(rows);
  }
  return out;
}

// Derives one row from values passed in. The result is empty in one case, an item with ikatan "z"
// while the setting drops those; otherwise missing data falls back to defaults.
std::optional<std::vector<db::Value>> DeriveForm061Row(
    const KreItem& loan, const CollateralRow& c, const Form061Settings& s,
    const AccountMap<double>& persen, const std::string& month_end_ymd, const std::string& periode,
    const std::string& prefix, const std::string& office,
    std::vector<service::AuditAdjustmentEntry>* audit) {
  const std::string ikatan = Lower(T(c, F::kIkatanAgunanDetail));
  if (s.ikatan_z_dropped && ikatan == "z") return std::nullopt;
  // The register id is settled first because the audit entries below quote it in their record id.
  std::string reg = G(c, F::kAgunanId);
  if (s.agunan_id_slik && !G(c, F::kAgunanIdSlik).empty()) reg = G(c, F::kAgunanIdSlik);
  reg = CleanTextNum(reg);

  const std::string detail = T(c, F::kJenisAgunanDetail);
  std::string jenis = T(c, F::kSandiOjk);
  // For a one-character type 5, 6 or 9 the ikatan letter overrides the type table's code: type 5
  // with "h" gives 212, type 6 with no letter gives 205. A letter not listed under the type leaves
  // sandi_ojk standing.
  if (detail.size() == 1) {
    const std::string& b = ikatan;
    if (detail == "5") {
      if (b == "h") jenis = "212";
      else if (b == "k" || b == "z" || b.empty()) jenis = "213";
    } else if (detail == "6") {
      if (b == "c") jenis = "202";
      else if (b == "e") jenis = "203";
      else if (b == "f") jenis = "204";
      else if (b == "g") jenis = "210";
      else if (b == "z" || b.empty()) jenis = "205";
    } else if (detail == "9") {
      if (b == "h" || b == "k") jenis = "212";
      else if (b == "z" || b.empty()) jenis = "213";
    }
  }
  // Reached empty when the type table had no code and no rule above supplied one.
  if (jenis.empty()) jenis = "299";

  // Sources are tried in turn: the land or vehicle fields for types 6 and 5, then the general
  // address, then the short description. A filled SLIK address replaces what was found if the
  // setting asks for it.
  std::string alamat;
  if (detail == "6") {
    alamat = std::string(utils::TrimSpace(T(c, F::kTanahDesa) + " " + T(c, F::kTanahKelurahan) + " " +
                                          T(c, F::kTanahKabupaten)));
  } else if (detail == "5") {
    alamat = T(c, F::kKendAlamat);
  }
  if (alamat.empty()) alamat = T(c, F::kAlamatAgunan);
  if (s.alamat_slik && !G(c, F::kSlikAlamatAgunan).empty()) alamat = T(c, F::kSlikAlamatAgunan);
  if (alamat.empty()) alamat = T(c, F::kDeskripsiRingkas);
  alamat = std::string(utils::TrimSpace(alamat));

  auto num = [&](F k) { return ParseFloat(G(c, k)); };
  // The appraised value is the starting basis, and the ikatan letter may swap it for another.
  // Letters not named below keep it, as does "a" when neither blocked balance is above zero. For
  // "j" the basis is the loan's own balance.
  double v = num(F::kNilaiTaksasiDetail);
  if (ikatan == "a") {
    if (num(F::kSaldoBlokirDepAgunan) > 0) v = num(F::kSaldoBlokirDepAgunan);
    else if (num(F::kSaldoBlokirTabAgunan) > 0) v = num(F::kSaldoBlokirTabAgunan);
  } else if (ikatan == "b" || ikatan == "g") {
    v = num(F::kNilaiPasarDetail);
  } else if (ikatan == "h") {
    v = num(F::kNilaiFidusiaDetail) > 0 ? num(F::kNilaiFidusiaDetail) : num(F::kNilaiPasarDetail);
  } else if (ikatan == "c") {
    v = num(F::kNilaiAphtDetail);
  } else if (ikatan == "e" || ikatan == "f") {
    v = num(F::kNilaiNjopDetail);
  } else if (ikatan == "j") {
    v = loan.baki_debet;
  }
  if (v < 0) v = 0;

  // A letter missing from the percentage table counts as 0 percent, so the item still gets a row
  // but adds nothing to the counted value.
  auto pct = [&](const std::string& k) {
    auto it = persen.find(k);
    return it == persen.end() ? 0.0 : it->second;
  };
  // The counted value: with 80 percent for the letter and v = 50,000,000, q is 40,000,000. "j"
  // counts in full, "k" counts for type 7 alone, and an empty or other letter counts as 0.
  double q = 0;
  if (ikatan.size() == 1 && ikatan[0] >= 'a' && ikatan[0] <= 'i') q = pct(ikatan) / 100 * v;
  else if (ikatan == "j") q = v;
  else if (ikatan == "k") q = detail == "7" ? pct("k") / 100 * v : 0;

  auto entry = [&](const std::string& field, const std::string& tipe, const std::string& before,
                   const std::string& after, const std::string& text) {
    if (!audit) return;
    service::AuditAdjustmentEntry e;
    e.modul = "LAPBUL";
    e.periode = periode;
    e.prefix_table = prefix;
    e.form_code = "0601";
    e.table_name = "lbi_2018_06_1";
    e.record_id = "rek:" + loan.norek_lapbul + ", ag:" + reg;
    e.field_name = field;
    e.tipe_penyesuaian = tipe;
    e.nilai_awal = before;
    e.nilai_baru = after;
    e.keterangan = text;
    audit->push_back(std::move(e));
  };

  const bool loss = loan.kolek == "5" || EqualFold(loan.kolek, "M");
  // Takes the date part of a possible date and time. The shape and the calendar day are tested
  // before the stoi calls below, which would throw on text that is not a number; a date that fails
  // skips the reduction.
  const std::string macet = loan.tgl_mulai_macet.substr(0, std::min<size_t>(10, loan.tgl_mulai_macet.size()));
  const bool macet_ok = macet.size() == 10 && macet[4] == '-' && macet[7] == '-' &&
                        ValidYmd(macet.substr(0, 4) + macet.substr(5, 2) + macet.substr(8, 2));
  if (loss && macet_ok) {
    const int py = std::stoi(month_end_ymd.substr(0, 4)), pm = std::stoi(month_end_ymd.substr(4, 2)),
              pd = std::stoi(month_end_ymd.substr(6, 2));
    const int ly = std::stoi(macet.substr(0, 4)), lm = std::stoi(macet.substr(5, 2)),
              ld = std::stoi(macet.substr(8, 2));
    // Counts a started month as a whole one: from 2022-01-15 to 2024-01-31 is 12 * 2 + 0 + 1 = 25,
    // already past the 24-month limit. From 2024-03-31 to 2024-04-30 it is 1, as day 31 is later
    // than day 30.
    const int months = 12 * (py - ly) + (pm - lm) + (ld <= pd ? 1 : 0);
    // An independent appraisal is fresh while the month end is not later than its date plus one
    // year; yyyymmdd text compares in date order. Freshness holds off the halving but not the cut
    // to zero.
    bool fresh = false;
    if (auto d = Digits8(G(c, F::kSlikTglPenilaianIndependen)); d && ValidYmd(*d))
      if (auto until = AddOneYear(*d)) fresh = month_end_ymd <= *until;
    double after = q;
    // For these letters the value stays whole up to 24 months, is halved from 25 to 48, and is
    // zero from 49. For "h" the limits are 12 and 24. Other letters are not reduced.
    if (ikatan == "c" || ikatan == "e" || ikatan == "f" || ikatan == "g") {
      if (months > 48) after = 0;
      else if (months > 24 && !fresh) after = 0.5 * q;
    } else if (ikatan == "h") {
      if (months > 24) after = 0;
      else if (months > 12 && !fresh) after = 0.5 * q;
    }
    // Exact comparison works because after is a copy of q unless a cut applied. An item already
    // counted at 0 stays equal and leaves no audit entry.
    if (after != q) {
      entry("nilai_yg_diperhtngkan", "KOLEK_M", F0(q), F0(after),
            "Penyesuaian jaminan diperhitungkan Kolek M (macet " + std::to_string(months) +
                " bulan, ikatan " + ikatan + ")");
      q = after;
    }
  }

  // The type code decides which of the two counted columns gets the amount; the other is written
  // as 0.
  const bool liquid = jenis == "101" || jenis == "102" || jenis == "103";
  const int64_t counted = RoundAmount(q);
  // A value that rounds to 0 is reported as 1, and this happens before the comparison with nominal
  // below.
  int64_t pledged = RoundAmount(v);
  if (pledged == 0) pledged = 1;
  // The flag starts from the master's appraiser value if the setting allows, but the SLIK values
  // have the last word: an independent value sets 1, and otherwise a reporter's value sets 2, even
  // where the master had given 1.
  int64_t flag = 2;
  if (s.penilai_master) flag = num(F::kNilaiAgunanPenilai) > 0 ? 1 : 2;
  const int64_t indep = RoundAmount(num(F::kSlikNilaiAgunanIndependen));
  const int64_t pelapor = RoundAmount(num(F::kSlikNilaiAgunanPelapor));
  int64_t nominal = RoundAmount(v);
  if (indep > 0) {
    nominal = indep;
    flag = 1;
  } else if (pelapor > 0) {
    nominal = pelapor;
    flag = 2;
  }
  // Compares after the SLIK values have replaced nominal. With v = 0 and no SLIK value, pledged is
  // already 1 and nominal 0, so this raises nominal to 1 and records it; with the setting off, the
  // floor below does so without an entry.
  if (s.manipulasi_nilai && pledged > nominal) {
    entry("nilai_agunan_nominal", "MANIPULASI_NILAI", F0(static_cast<double>(nominal)),
          F0(static_cast<double>(pledged)),
          "Penyesuaian nilai agunan nominal dinaikkan menyamai nilai diagunkan (" +
              F0(static_cast<double>(pledged)) + ")");
    nominal = pledged;
  }
  if (nominal == 0) nominal = 1;
  // The first source with a usable date wins, in the order listed; if none has one, the text stays
  // empty for DateValue.
  std::string tgl;
  for (F k : {F::kSlikTglPenilaianIndependen, F::kSlikTglPenilianLjk, F::kTglRegister,
              F::kTglPenilaian})
    if (auto d = Digits8(G(c, k))) {
      tgl = *d;
      break;
    }

  return std::vector<db::Value>{std::string("D01"), office, reg, loan.norek_lapbul, jenis, alamat,
                                pledged, nominal, flag, DateValue(tgl),
                                liquid ? counted : int64_t{0}, liquid ? int64_t{0} : counted, ikatan};
}

void HitungForm061PerKantorProduk(const Job& job, Form06Cache& cache, const std::string& office,
                                  const std::string& product) {
  // The period, the prefix and the work table are checked before any query, so a badly prepared
  // job fails without touching data.
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 06_1 belum disiapkan");
  const std::string varian = Setting(job, "LBI_VARIAN_QXB");
  const std::string metode = Setting(job, "LBI_METODE_PERHITUNGAN");
  Form061Settings s;
  s.agunan_id_slik = IsYa(Setting(job, "APP_SETTING_AGUNAN_ID_SAMA_DENGAN_SLIK"));
  s.ikatan_z_dropped = EqualFold(Setting(job, "LBI_IKATAN_AGUNAN_Z"), "Tidak Dilaporkan");
  s.alamat_slik = IsYa(Setting(job, "APP_ALAMAT_AGUNAN_DARI_FIELD_SLIK"));
  const bool gen2 = utils::IsQXBGen2(t.pool, t.main_name, {varian}) || EqualFold(varian, kGen2);

  db::Pool& pool = *t.pool;
  const std::string snap_db = gen2 ? t.main_name : SnapshotDb(t, metode);
  const std::string snap_table = gen2 ? std::string("kredit_history") : "kredit_" + eom.yymmdd;
  // Both columns are optional in the snapshot. Without saldo_bank the balance is baki_debet;
  // without tgl_mulai_macet the date reads as empty, and DeriveForm061Row then makes no reduction
  // for bad loans.
  const bool bank = CheckColumnExists(job.ctx, pool, snap_db, snap_table, "saldo_bank");
  const bool macet = CheckColumnExists(job.ctx, pool, snap_db, snap_table, "tgl_mulai_macet");
  // The row callback reads these seven columns by position, so the two must change together. The
  // first is the core account, which keys the collateral maps; the second is the account number
  // the form reports.
  std::string sql =
      "SELECT c.no_rekening, a.no_rekening, " +
      std::string(bank ? "COALESCE(b.saldo_bank, b.baki_debet)" : "b.baki_debet") +
      ", COALESCE(a.provisi_belum_diamor, 0), b.kolektibilitas, " +
      (macet ? "b.tgl_mulai_macet" : "NULL") + ", d.sandi_cabang FROM " +
      FormTable(t, job.prefix, "lbi_2018_06") +
      // The office's rows meet the product's loan before the snapshot: left to itself the
      // server looked up the month end of every loan of the office for each of its products.
      " a STRAIGHT_JOIN " + db::QuoteIdent(t.main_name, "kredit") +
      " c ON a.no_rekening_cbs = c.no_rekening STRAIGHT_JOIN " + db::QuoteIdent(snap_db, snap_table) +
      " b ON a.no_rekening_cbs = b.no_rekening" + (gen2 ? " AND b.tanggal = ?" : "") +
      " LEFT JOIN " + db::QuoteIdent(t.main_name, "app_kode_kantor") +
      " d ON c.kode_kantor = d.kode_kantor WHERE a.sandi_kantor = ? AND c.kode_produk = ? "
      "ORDER BY c.no_rekening";
  // The date marker sits in the join, ahead of the WHERE clause, so it has to be bound first.
  std::vector<db::Value> args;
  if (gen2) args.push_back(eom.iso);
  args.push_back(office);
  args.push_back(product);
  std::vector<KreItem> loans;
  std::vector<bool> own_office;  // per loan: the loan master's office is the pair's
  {
    BoundConn c = job.Acquire();
    c->Stream(sql, args, [](const std::vector<db::Column>&) {},
              [&](const db::Row& r) {
                if (r.size() < 7) return true;
                KreItem k;
                // Spotting a repeated loan by looking at the last one kept depends on the query's
                // ORDER BY c.no_rekening. The skip comes before both push_backs, which keeps
                // own_office and loans the same length.
                k.no_rek = r[0].value_or("");
                // The history may hold a loan twice on one day: its first row stands.
                if (gen2 && !loans.empty() && loans.back().no_rek == k.no_rek) return true;
                k.norek_lapbul = r[1].value_or("");
                k.baki_debet = ParseFloat(r[2].value_or(""));
                k.provisi = ParseFloat(r[3].value_or(""));
                k.kolek = r[4].value_or("");
                k.tgl_mulai_macet = r[5].value_or("");
                // False as well when the left join found no office, so such a loan goes to the
                // account read if the map lacks it.
                own_office.push_back(r[6] && *r[6] == office);
                loans.push_back(std::move(k));
                return true;
              });
  }
  // A pair without loans ends here, before the collateral cache is asked and without opening a
  // transaction.
  if (loans.empty()) return;
  const auto persen = cache.PersenAgunan(job);
  const auto agunan = cache.Agunan(job, office);
  s.manipulasi_nilai = IsYa(Setting(job, "LBI_MANIPULASI_NILAI_AGUNAN"));
  s.penilai_master = IsYa(Setting(job, "APP_SETTING_NILAI_AGUNAN_PENILAI_DATA_MASTER"));

  // Read again by account only where the office's map may lack it: for a loan of the office
  // itself the map already holds every item the account's read would find (both read the same
  // links and fields, keyed alike), so that read found none.
  std::vector<std::string> missing;
  for (size_t i = 0; i < loans.size(); ++i) {
    const KreItem& k = loans[i];
    auto it = agunan->find(k.no_rek);
    if ((it == agunan->end() || it->second.empty()) && !own_office[i]) missing.push_back(k.no_rek);
  }
  const auto fallback = missing.empty() ? AccountMap<std::vector<CollateralRow>>{}
                                        : GetAgunanRows061(job, missing);
  std::vector<service::AuditAdjustmentEntry> entries;
  InJobTransaction(job, [&](db::Conn& conn) {
    // Cleared at the start of the body, so running it again would not leave the entries of an
    // earlier attempt behind.
    entries.clear();
    FormWriter w(conn, job.write_table, Form061ColumnNames(), 500, "flushBatchForm061 error: ");
    for (const KreItem& k : loans) {
      // The office's map comes first, and the account read serves loans it has no items for. A
      // loan found in neither gets no row.
      const std::vector<CollateralRow>* list = nullptr;
      if (auto it = agunan->find(k.no_rek); it != agunan->end() && !it->second.empty())
        list = &it->second;
      else if (auto f = fallback.find(k.no_rek); f != fallback.end())
        list = &f->second;
      if (!list) continue;
      for (const CollateralRow& c : *list)
        if (auto row = DeriveForm061Row(k, c, s, *persen, eom.ymd, job.periode, job.prefix, office,
                                        &entries))
          w.Add(std::move(*row));
    }
    // Writes the last, partly filled batch while the transaction is still open; rows are sent 500
    // at a time.
    w.Flush();
  });
  // Comes after the transaction, so if that throws, no corrections are logged for rows that were
  // not stored.
  if (job.audit) job.audit->Add(std::move(entries));
}

}  // namespace rovalt::lapbul::calc
