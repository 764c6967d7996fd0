// The combined office "000" of Forms 01, 01_1 and 02, rebuilt from the individual offices, and
// the eliminations of the positions the offices hold against each other.
//
// Every statement is set-based: the rebuild, the re-sums and the head roll-ups each run as one
// statement over the form, whatever the number of offices.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/lapbul/update_data/ud_reconcile.h"

namespace rovalt::lapbul::update_data {
namespace {

// The forms whose combined office is rebuilt, with the columns a new combined row starts at 0.
// Forms 01 and 02 carry saldo_real, Form 01_1 does not.
struct CombinedForm {
  const char* suffix;
  const char* label;
  const char* zero_columns;
  const char* zero_values;
};
constexpr CombinedForm kForm01 = {"01", "Form 01", "jumlah, saldo_nomin, saldo_real", "0, 0, 0"};
constexpr CombinedForm kForm011 = {"01_1", "Form 01_1", "jumlah, saldo_nomin", "0, 0"};
constexpr CombinedForm kForm02 = {"02", "Form 02", "jumlah, saldo_nomin, saldo_real", "0, 0, 0"};

// The rows of the individual offices: neither the combined office nor the template rows.
constexpr const char* kIndividual = "sandi_kantor NOT IN ('000', '')";

// Inter-office positions of Form 02 and the non-operating lines of "000" rebuilt after their
// elimination. 5201020000 and 5202020000 belong to operating expense.
constexpr const char* kIncome02 = "4204000000";
constexpr const char* kExpense02 = "5203000000";
constexpr const char* kNonOperatingIncome =
    "'4201010000', '4202010000', '4204000000', '4205000000', '4299000000'";
constexpr const char* kNotNonOperatingExpense = "'5200000000', '5201020000', '5202020000'";

// A whole amount, halves away from zero, that is not 0: at least half a rupiah either way.
bool RoundsNonZero(int64_t cents) { return cents >= 50 || cents <= -50; }

// The re-sum of step 3: each combined row of a position the offices have takes their sum.
std::string ResumSql(const std::string& t) {
  return "UPDATE " + t + " c JOIN (SELECT sandi_pos, COALESCE(SUM(jumlah), 0) AS total FROM " + t +
         " WHERE " + kIndividual +
         " GROUP BY sandi_pos) o ON o.sandi_pos = c.sandi_pos SET c.jumlah = o.total "
         "WHERE c.sandi_kantor = '000'";
}

// Duplicates of "000" removed (the oldest row of a position stays), then the positions the
// offices have and "000" lacks added at 0. Missing tables or columns are passed over.
void DedupAndAdd(UdStep& s, const CombinedForm& f) {
  const std::string t = s.Table(f.suffix);
  Exec(s, f.label,
       "DELETE a FROM " + t + " a JOIN " + t +
           " b ON b.sandi_kantor = a.sandi_kantor AND b.sandi_pos = a.sandi_pos AND b.id < a.id "
           "WHERE a.sandi_kantor = '000'");
  // NULL positions never match a combined row, so they would be added again on every run.
  Exec(s, f.label,
       "INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, " + f.zero_columns +
           ") SELECT MIN(o.flag_detail), '000', o.sandi_pos, MIN(o.deskripsi), " + f.zero_values +
           " FROM " + t + " o WHERE o." + kIndividual +
           " AND o.sandi_pos IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + t +
           " c WHERE c.sandi_kantor = '000' AND c.sandi_pos = o.sandi_pos) GROUP BY o.sandi_pos");
}

// The combined-office rebuild whose re-sum failure ends the operation (setKantorGabungan).
void RebuildReporting(UdStep& s, const CombinedForm& f) {
  DedupAndAdd(s, f);
  s.Check();
  try {
    s.conn.Exec(ResumSql(s.Table(f.suffix)));
  } catch (const std::exception&) {
    s.Check();
    throw;
  }
}

// SUM(jumlah) of two positions at "000" of a form, in cents; nullopt when passed over.
std::optional<std::pair<int64_t, int64_t>> CombinedPair(UdStep& s, const std::string& t,
                                                        std::string_view label, const char* a,
                                                        const char* b) {
  const auto rs = Query(s, label,
                        "SELECT SUM(CASE WHEN sandi_pos = ? THEN jumlah END), SUM(CASE WHEN "
                        "sandi_pos = ? THEN jumlah END) FROM " +
                            t + " WHERE sandi_kantor = '000' AND sandi_pos IN (?, ?)",
                        {db::V(a), db::V(b), db::V(a), db::V(b)});
  if (!rs || rs->rows.empty()) return std::nullopt;
  return std::make_pair(Cents(rs->rows[0][0]), Cents(rs->rows[0][1]));
}

void ZeroCombined(UdStep& s, const std::string& t, std::string_view label, const char* a,
                  const char* b) {
  Exec(s, label,
       "UPDATE " + t + " SET jumlah = 0 WHERE sandi_kantor = '000' AND sandi_pos IN (?, ?)",
       {db::V(a), db::V(b)});
}

}  // namespace

void SetKantorGabungan(UdStep& s) {
  for (const CombinedForm* f : {&kForm01, &kForm011, &kForm02}) RebuildReporting(s, *f);
}

void RekapEliminasiLbi01(UdStep& s) {
  const std::string t = s.Table("01");
  DedupAndAdd(s, kForm01);
  Exec(s, "Form 01", ResumSql(t));

  if (const auto pair = CombinedPair(s, t, "Form 01", "1204000000", "2203000000");
      pair && (RoundsNonZero(pair->first) || RoundsNonZero(pair->second))) {
    ZeroCombined(s, t, "Form 01", "1204000000", "2203000000");
    Exec(s, "Form 01",
         "UPDATE " + t +
             " SET jumlah = ROUND(jumlah) WHERE sandi_kantor <> '000' AND sandi_pos IN "
             "('1204000000', '2203000000')");
  }

  Exec(s, "Form 09",
       "UPDATE " + t + " f JOIN (SELECT sandi_kantor, COALESCE(SUM(jumlah), 0) AS total FROM " +
           s.Table("09") +
           " WHERE sandi_kantor <> '' GROUP BY sandi_kantor) n ON n.sandi_kantor = f.sandi_kantor "
           "SET f.saldo_nomin = n.total WHERE f.sandi_pos = '1299000000'");

  for (const GroupHead& g : kGroupHeads) {
    Exec(
        s, "Form 01",
        "INSERT INTO " + t +
            " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_nomin, saldo_real) "
            "SELECT 'D01', k.sandi_kantor, ?, ?, 0, 0, 0 FROM (SELECT DISTINCT sandi_kantor FROM " +
            t + " WHERE sandi_kantor <> '') k WHERE NOT EXISTS (SELECT 1 FROM " + t +
            " h WHERE h.sandi_kantor = k.sandi_kantor AND h.sandi_pos = ?)",
        {db::V(g.position), db::V(g.label), db::V(g.position)});
    Exec(s, "Form 01",
         "UPDATE " + t +
             " h JOIN (SELECT sandi_kantor, SUM(CASE WHEN COALESCE(deskripsi, '') LIKE '%-/-%' "
             "THEN -jumlah ELSE jumlah END) AS total FROM " +
             t +
             " WHERE sandi_kantor <> '' AND LEFT(sandi_pos, 1) = ? AND sandi_pos <> ? GROUP BY "
             "sandi_kantor) g ON g.sandi_kantor = h.sandi_kantor SET h.jumlah = "
             "COALESCE(g.total, 0) WHERE h.sandi_pos = ?",
         {db::V(g.digit), db::V(g.position), db::V(g.position)});
  }
}

void Lbi201802AggregateElimination(UdStep& s) {
  if (s.office != "000") return;
  const std::string t = s.Table("02");
  // A correlated sum: a combined position that no office has becomes 0.
  Exec(s, "Form 02",
       "UPDATE " + t + " c LEFT JOIN (SELECT sandi_pos, SUM(jumlah) AS total FROM " + t +
           " WHERE sandi_kantor <> '' AND sandi_kantor <> ? GROUP BY sandi_pos) o ON o.sandi_pos "
           "= c.sandi_pos SET c.jumlah = COALESCE(o.total, 0) WHERE c.sandi_kantor = ?",
       {s.office, s.office});
  const auto pair = CombinedPair(s, t, "Form 02", kIncome02, kExpense02);
  if (!pair) return;
  const int64_t gap = pair->first - pair->second;
  if (gap < 100 && gap > -100 && RoundsNonZero(pair->first))
    ZeroCombined(s, t, "Form 02", kIncome02, kExpense02);
}

void EliminasiPendapatanBeban(UdStep& s) {
  const std::string t = s.Table("02");
  if (const auto pair = CombinedPair(s, t, "Form 02", kIncome02, kExpense02);
      pair && (RoundsNonZero(pair->first) || RoundsNonZero(pair->second)))
    ZeroCombined(s, t, "Form 02", kIncome02, kExpense02);

  const auto rs = Query(s, "Form 02",
                        std::string("SELECT SUM(CASE WHEN sandi_pos IN (") + kNonOperatingIncome +
                            ") THEN jumlah END), SUM(CASE WHEN sandi_pos LIKE '52%' AND "
                            "sandi_pos NOT IN (" +
                            kNotNonOperatingExpense + ") THEN jumlah END) FROM " + t +
                            " WHERE sandi_kantor = '000'");
  if (!rs) return;
  // A sum over no rows reads as 0.
  const int64_t income = rs->rows.empty() ? 0 : Cents(rs->rows[0][0]);
  const int64_t expense = rs->rows.empty() ? 0 : Cents(rs->rows[0][1]);
  const auto write = [&](const char* pos, int64_t cents) {
    Exec(s, "Form 02",
         "UPDATE " + t + " SET jumlah = ? WHERE sandi_kantor = '000' AND sandi_pos = ?",
         {CentsValue(cents), db::V(pos)});
  };
  write("4200000000", income);
  write("5200000000", expense);
  write("3104040200", income - expense);
}

}  // namespace rovalt::lapbul::update_data
