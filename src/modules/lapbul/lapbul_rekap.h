#pragma once
// The Form 02 recap: the income statement's heads and profit lines of an office, derived from
// its positions, and the current-year profit carried into Form 01 (3105020000). Form 02's
// calculation runs the one-office recap for every branch and last for "000" on the rows it is
// about to write, in memory, and carries the profits over with a few set statements; the
// update-data pipeline runs both operations on the tables between its rebuilds of the combined
// office.
//
// An office's figures are worked out on its Form 02 rows read once and its changed rows written
// back with one statement, then its profit goes into Form 01; each figure is what a statement per
// figure would leave, so a missing row is simply not written and reads as 0. Amounts are exact
// (1/10,000 rupiah). A failed statement is passed over with a "⚠️" line, except that a stopped
// job ends the recap with the cancellation (rovalt::Error "proses dibatalkan") and a deadlock or
// lock-wait time-out (db::DbError 1213, 1205) is thrown on: the caller's transaction is lost or
// half done, and its remaining statements must not commit on their own. The statements run on
// the caller's connection, inside the caller's transaction when it has one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/common/saldo_amount.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

// The form table stem of a report: "`<reporting db>`.`<prefix>", to which a form's table name
// and the closing back-quote are appended ("_lbi_2018_02`"). Throws rovalt::InvalidInput
// "prefix tabel tidak valid: <prefix>" for a prefix other than letters, digits and "_", and
// QuoteDatabase's error for a bad database name.
std::string FormTableStem(std::string_view reporting_db, std::string_view prefix);

// The recap of one office (every office, "000" included). Heads 4100000000, 4200000000,
// 5100000000, 5200000000 from the office's positions; profit lines 3104040100 to 3104040600,
// unrounded; Form 01 3105020000 (for "000": the sum of the other offices' Form 01 rows); for
// "000" also six positions as sums over the other offices. Throws rovalt::Error for a stem not
// made by FormTableStem, the cancellation and the lock failures.
void Lbi201802ComplexRekap(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::string& office);

// A Form 02 row as the recap reads and writes it.
struct RecapRow {
  std::string kantor, sandi_pos;
  service::Amount jumlah = 0;
};

// Lbi201802ComplexRekap of each office in `offices`, in order, on rows held in memory: the rows
// end with the amounts the statements would leave in a table holding exactly them. Form 01 is
// not touched; the profits to carry are returned in order (office, amount; "000" stands for
// the other offices' sum) for CarryProfitsIntoForm01. Throws the cancellation before an office.
std::vector<std::pair<std::string, service::Amount>> Lbi201802ComplexRekapRows(
    const Context& ctx, std::vector<RecapRow>& rows, const std::vector<std::string>& offices);

// Writes the profits of Lbi201802ComplexRekapRows into Form 01's 3105020000 rows: the offices
// before a "000" with one statement per 500 offices, then "000" as the sum of the other
// offices' Form 01 rows, as the one-office recap does. Failures as the recap's.
void CarryProfitsIntoForm01(db::Conn& conn, const Context& ctx, const std::string& stem,
                            const std::vector<std::pair<std::string, service::Amount>>& profits);

// The recap of a list of offices in the given order ("000" last): the heads as above; for an
// office its profit lines from its heads, for "000" the sums of the other offices' lines; the
// current-year profit rounded to whole rupiah (halves away from zero) and carried into Form 01.
// Throws the cancellation when the job is stopped before an office, and the lock failures;
// offices done keep their values.
void RekapKonsolidasiLbi02(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::vector<std::string>& offices);

}  // namespace rovalt::lapbul
