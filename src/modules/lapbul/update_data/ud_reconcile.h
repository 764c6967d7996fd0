#pragma once
// The update-data steps that rebuild the combined office "000", eliminate the inter-office
// positions, reconcile Forms 01 and 09 with the detail forms and close the balance sheet. Each
// is a UdOperation of the step table (ud_steps.cpp).
//
// Amounts are compared in exact cents. A statement whose table or column the template lacks is
// passed over with a "⚠️" line; any other failure ends the step. Each correction (a plug, a
// booking, a drain or a spread) runs in one transaction with its audit entries; the row it
// changes is addressed by `id`, and its entry is written only when exactly that row changed.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modules/lapbul/update_data/ud_context.h"

namespace rovalt::lapbul::update_data {

// "Perbaikan Data Selisih": the 29 reconciliations of Forms 01 and 09 with the detail forms,
// the five updates that always run between them, and Form 06's collateral totals. Never fails
// for a missing table or column; ends on any other database failure or a stop.
void PerbaikanDataSelisih(UdStep& s);
// "LBI_2018_02 Aggregate & Elimination": acts only when `s.office` is "000" (the pipeline's
// call); re-sums "000" of Form 02 and zeroes its inter-office income and expense when they match
// to under 1 and the income rounds to non-zero.
void Lbi201802AggregateElimination(UdStep& s);
// "Set Kantor Gabungan (Form 01_1 & 02)": the combined office of Forms 01, 01_1 and 02 rebuilt
// from the offices (the oldest "000" row of a position stays, missing ones are added, matched
// ones re-summed). A failed re-sum ends the operation, the later forms not rebuilt.
void SetKantorGabungan(UdStep& s);
// "Eliminasi Pendapatan & Beban (Form 02)": "000"'s inter-office income and expense zeroed when
// either rounds to non-zero; its non-operating heads and profit recomputed.
void EliminasiPendapatanBeban(UdStep& s);
// "Rekap & Eliminasi LBI_2018_01": Form 01's combined office rebuilt, its inter-office positions
// eliminated, 1299000000's saldo_nomin from Form 09, the three group heads rolled up.
void RekapEliminasiLbi01(UdStep& s);
// "Cek Selisih Neraca": a gap between assets and liabilities plus equity of an office is booked
// on its Form 02 position 4102990000 with an audit entry; a gap of 1 or more adds a "⚠️" line.
// Fails when the head totals cannot be read.
void CekSelisihNeraca(UdStep& s);
// "Update Selisih dan Saldo Temp": "000"'s control balances of Form 01 first, then the
// difference columns and working copies of the position forms and Form 06's net balance.
void UpdateSelisihSaldoTemp(UdStep& s);

// The reconciliation table by rule ("position", "head-office", "largest", "guarded", "loan",
// "spread", "capital", "update"), and the reconciliations' numbers in run order (a transcription
// check).
std::map<std::string, int> ReconciliationCensus();
std::vector<int> ReconciliationOrder();

// Shared by the corrections above.

// Runs one correction through InTransaction. When an update of it would change more than the
// one row it addresses (a table whose ids are not unique), the whole correction is taken back
// and reported with a "⚠️" line naming `form`. True when the correction was committed.
bool Correction(UdStep& s, std::string_view form, const std::function<void(AuditEntries&)>& work);
// Inside Correction: adds `diff_cents` to `column` of the row `id` of `table` (NULL counts as 0).
// True when exactly that row changed; false when none did or the statement was passed over.
bool AddToRow(UdStep& s, std::string_view form, const std::string& table, std::string_view column,
              const std::string& id, int64_t diff_cents);

}  // namespace rovalt::lapbul::update_data
