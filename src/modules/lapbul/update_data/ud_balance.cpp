// The balance check of Form 01 and the review columns of the position forms.

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "modules/lapbul/update_data/ud_reconcile.h"
#include "pkg/logger/logger.h"

namespace rovalt::lapbul::update_data {
namespace {

// The head totals of one office, in cents.
struct KantorSaldo {
  // Cents keep the comparison of the heads exact. A head the office has no row for stays 0 and
  // still counts in the gap.
  int64_t aset = 0;     // 1000000000
  int64_t liab = 0;     // 2000000000
  int64_t ekuitas = 0;  // 3000000000
};

// The Form 02 position that takes up an office's gap; an office without a row for it gets a
// warning instead of a booking.
constexpr const char* kBookingPos = "4102990000";
constexpr const char* kBookingText =
    "Penyesuaian Selisih Pembulatan Neraca Aset vs (Liabilitas+Ekuitas) pada Laba Rugi Pos "
    "4102990000";

// The review statements after "000"'s control balances, in order; Form 06's net balance
// (kNettoLoans) follows them. `{t}` is the form's table.
struct ReviewStatement {
  const char* suffix;
  const char* label;
  // May hold `{t}` more than once; WithTable fills in every occurrence before the statement runs.
  const char* sql;
};
// Order matters: the signed difference is stored first, then negatives are flipped, so jumlah 100
// against saldo_nomin 130 gives -30 and ends as 30. Positions excluded in Forms 01 and 01_1 are
// not recomputed and keep the size of their stored selisih, while those excluded in Form 09 are
// set to 0. Forms 02, 10 and 14 get no comparison, just 0.
constexpr ReviewStatement kReview[] = {
    {"01", "Form 01",
     "UPDATE {t} SET selisih = jumlah - saldo_nomin WHERE sandi_pos NOT IN ('1000000000', "
     "'2000000000', '3105010000', '3105020000', '3000000000', '1101010000', '1101020000', "
     "'1204000000', '2202000000', '2203000000', '3101020000', '3104010000', '3104020000', "
     "'3103020000', '3101010000')"},
    {"01", "Form 01", "UPDATE {t} SET selisih = -selisih WHERE selisih < 0"},
    {"01_1", "Form 01_1",
     "UPDATE {t} SET selisih = jumlah - saldo_nomin WHERE sandi_pos NOT IN ('6202000000', "
     "'6101010000', '6201990000')"},
    {"01_1", "Form 01_1", "UPDATE {t} SET selisih = -selisih WHERE selisih < 0"},
    {"09", "Form 09",
     "UPDATE {t} SET selisih = jumlah - saldo_nomin WHERE sandi_pos NOT IN ('1299990000', "
     "'1299020000', '1299030000', '1299040000', '1299050000', '1299060000', '1299070000')"},
    {"09", "Form 09",
     "UPDATE {t} SET selisih = 0 WHERE sandi_pos IN ('1299990000', '1299020000', '1299030000', "
     "'1299040000', '1299050000', '1299060000', '1299070000')"},
    {"09", "Form 09", "UPDATE {t} SET selisih = -selisih WHERE selisih < 0"},
    {"01", "Form 01", "UPDATE {t} SET saldo_temp = jumlah"},
    {"02", "Form 02", "UPDATE {t} SET saldo_temp = jumlah"},
    {"09", "Form 09", "UPDATE {t} SET saldo_temp = jumlah"},
    {"10", "Form 10", "UPDATE {t} SET saldo_temp = jumlah"},
    {"14", "Form 14", "UPDATE {t} SET saldo_temp = jumlah"},
    {"01_1", "Form 01_1", "UPDATE {t} SET saldo_temp = jumlah"},
    {"02", "Form 02", "UPDATE {t} SET selisih = 0"},
    {"10", "Form 10", "UPDATE {t} SET selisih = 0"},
    {"14", "Form 14", "UPDATE {t} SET selisih = 0"},
};

// Each search starts again from the beginning, so `table` must not itself contain "{t}" or the
// loop would not end.
std::string WithTable(std::string sql, const std::string& table) {
  for (size_t p; (p = sql.find("{t}")) != std::string::npos;) sql.replace(p, 3, table);
  return sql;
}

}  // namespace

// Compares assets with liabilities plus equity for each office, "000" included, and books the
// difference to that office's Form 02 row. The Form 01 heads are only read.
void CekSelisihNeraca(UdStep& s) {
  const std::string t01 = s.Table("01");
  const std::string t02 = s.Table("02");
  db::ResultSet heads;
  s.Check();
  // A failed read of the heads ends the check, since no gap can be worked out without them; a
  // booking read that yields no result just leaves every gap unbooked with a warning.
  try {
    heads = s.conn.Query("SELECT sandi_kantor, sandi_pos, SUM(jumlah) FROM " + t01 +
                         " WHERE sandi_pos IN ('1000000000', '2000000000', '3000000000') AND "
                         "sandi_kantor <> '' GROUP BY sandi_kantor, sandi_pos");
  } catch (const std::exception&) {
    s.Check();
    throw;
  }
  std::map<std::string, KantorSaldo> offices;
  for (const db::Row& r : heads.rows) {
    if (!r[0] || !r[1]) continue;
    KantorSaldo& k = offices[*r[0]];
    const int64_t v = Cents(r[2]);
    // The query groups by office and position, so a plain assignment is enough: repeated rows are
    // already summed.
    if (*r[1] == "1000000000") k.aset = v;
    if (*r[1] == "2000000000") k.liab = v;
    if (*r[1] == "3000000000") k.ekuitas = v;
  }

  // The booking row of each office, the oldest when a position repeats.
  std::map<std::string, std::string> booking;
  if (const auto rs = Query(s, "Form 02",
                            "SELECT sandi_kantor, MIN(id) FROM " + t02 +
                                " WHERE sandi_pos = ? AND id IS NOT NULL GROUP BY sandi_kantor",
                            {db::V(kBookingPos)}))
    for (const db::Row& r : rs->rows)
      if (r[0] && r[1]) booking[*r[0]] = *r[1];

  for (const auto& [kantor, k] : offices) {
    // Positive when assets are larger: 1000.00 against 600.00 + 399.50 gives 100000 - 99950 = 50
    // cents.
    const int64_t gap = k.aset - (k.liab + k.ekuitas);
    if (gap == 0) continue;
    // Only a gap of one rupiah (100 cents) or more is reported as a finding; a smaller one, such
    // as 50 cents, is still booked below.
    if (gap >= 100 || gap <= -100)
      s.Finding("selisih neraca kantor " + kantor + ": " + SignedAmount(gap));
    const auto row = booking.find(kantor);
    if (row == booking.end()) {
      s.Warn("Form 02", "kantor " + kantor + " tidak punya pos 4102990000, selisih " +
                            SignedAmount(gap) + " tidak dibukukan");
      continue;
    }
    Correction(s, "Form 02", [&](AuditEntries& entries) {
      // The audit entry is written only after the amount was added, so no entry names a change
      // that did not happen.
      if (!AddToRow(s, "Form 02", t02, "jumlah", row->second, gap)) return;
      LogAuditSelisih(s, entries, "form0200", 0, gap, gap, "lbi_2018_02",
                      "pos:4102990000, ktr:" + kantor, "jumlah", kBookingText);
    });
  }
}

void UpdateSelisihSaldoTemp(UdStep& s) {
  // "000"'s control balances come first, so that its selisih below compares its jumlah with the
  // offices' sum; template rows ('') are no office.
  const std::string t01 = s.Table("01");
  // The inner join leaves a "000" row untouched when no office has its position or when all their
  // balances are NULL, instead of clearing it.
  Exec(s, "Form 01",
       "UPDATE " + t01 + " c JOIN (SELECT sandi_pos, SUM(saldo_nomin) AS total FROM " + t01 +
           " WHERE sandi_kantor IS NOT NULL AND sandi_kantor NOT IN ('000', '') GROUP BY "
           "sandi_pos) o ON o.sandi_pos = c.sandi_pos AND o.total IS NOT NULL SET c.saldo_nomin "
           "= o.total WHERE c.sandi_kantor = '000'");
  for (const ReviewStatement& r : kReview) Exec(s, r.label, WithTable(r.sql, s.Table(r.suffix)));
  // Restricted to the rows whose values the formula changes; the others are not rewritten.
  Exec(s, "Form 06",
       "UPDATE " + s.Table("06") + " SET " + kNettoLoans + " WHERE " + ChangesAny(kNettoLoans));
}

}  // namespace rovalt::lapbul::update_data
