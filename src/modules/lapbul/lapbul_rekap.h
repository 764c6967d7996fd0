#pragma once
// The Form 02 recap: the income statement's heads and profit lines of an office, derived from
// its positions, and the current-year profit carried into Form 01 (3105020000). Form 02's
// calculation runs the one-office recap for every branch and last for "000"; the update-data
// pipeline runs both operations between its rebuilds of the combined office.
//
// Every figure is its own UPDATE and every value used afterwards is read back with its own
// query, so a missing row is simply not written and reads as 0. Amounts are exact (1/10,000
// rupiah). A failed statement is passed over, except that a stopped job ends the recap with
// the cancellation (rovalt::Error "proses dibatalkan"). The statements run on the caller's
// connection, inside the caller's transaction when it has one.

#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

// The form table stem of a report: "`<reporting db>`.`<prefix>", to which a form's table name
// and the closing back-quote are appended ("_lbi_2018_02`"). Throws rovalt::Error
// "prefix tabel tidak valid: <prefix>" for a prefix other than letters, digits and "_", and
// QuoteDatabase's error for a bad database name.
std::string FormTableStem(std::string_view reporting_db, std::string_view prefix);

// The recap of one office (every office, "000" included). Heads 4100000000, 4200000000,
// 5100000000, 5200000000 from the office's positions; profit lines 3104040100 to 3104040600,
// unrounded; Form 01 3105020000 (for "000": the sum of the other offices' Form 01 rows); for
// "000" also six positions as sums over the other offices. Throws rovalt::Error for a stem not
// made by FormTableStem, and the cancellation.
void Lbi201802ComplexRekap(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::string& office);

// The recap of a list of offices in the given order ("000" last): the heads as above; for an
// office its profit lines from its heads, for "000" the sums of the other offices' lines; the
// current-year profit rounded to whole rupiah (halves away from zero) and carried into Form 01.
// Throws the cancellation when the job is stopped before an office; offices done keep their
// values.
void RekapKonsolidasiLbi02(db::Conn& conn, const Context& ctx, const std::string& stem,
                           const std::vector<std::string>& offices);

}  // namespace rovalt::lapbul
