#pragma once
// The steps of the update-data pipeline that clean and adjust the forms (Form 01_1 totals, field
// clean-ups, manual adjustments) and fill Form 01 from the detail forms and its group heads.

#include <cstddef>

#include "modules/lapbul/update_data/ud_context.h"

namespace rovalt::lapbul::update_data {

// Form 01_1's five administrative positions from Forms 06, 05 and 15, per office and for "000"
// (the other offices' totals). Missing rows are not created.
void UpdateSaldoNominLbi201801_1(UdStep& s);
// The field clean-up rules in order, then the manual adjustments of Forms 01, 01_1, 02, 09, 10
// and 14: each table's adjustments and their "APPLY_PENYESUAIAN" entries in one transaction.
// Form 11's clean-up runs beside all that on connections of its own (SideWork), in ranges of its
// ids when its rules share one statement; its "⚠️" lines follow the step's own.
void ApplyPenyesuaian(UdStep& s);

// Form 14_1's "Lainnya" rows from Form 14's 2299990000; "000" gets the other offices' total,
// written last. Throws when Form 14 cannot be read.
void EliminasiLainnya(UdStep& s);
// Form 01 saldo_nomin of 24 positions from the detail forms and the capital data, per office of
// s.kantor01 and for "000"; then the net loan amounts of Forms 06 and 00_7.
void BulkUpdateSaldoNominForm01All(UdStep& s);
// Form 01's four fixed-asset and inventory positions from Form 08, per office of s.kantor01
// ("000": the other offices' total); an office without Form 08 rows gets 0.
void UpdateAsetTetap(UdStep& s);
// Form 01's heads 1000000000, 2000000000, 3000000000 from their groups' positions ("-/-" rows
// subtracted) for s.office, or every office when it is empty; missing heads created with
// flag_detail 'D01'. All offices' heads are written in one transaction.
void RekapHeadGroup123(UdStep& s);

// Forms 06 and 00_7 baki_debet_netto, by the same formulas as the clean-up rules. With the run's
// notes of the Form 06 rows changed since the clean-ups, only those rows are recomputed.
void RecomputeNetLoans(UdStep& s);
// A detail form's grouped read as the roll-up takes it (RunNotes::Pass): the statement's prefix
// giving Form 11's id lists their room, and the two select items that follow sandi_kantor.
std::string RollUpReadPrefix();
// Whether the SQL expression `expr` names one of `columns` (as a whole name, outside quotes).
bool Reads(std::string_view expr, const std::vector<std::string>& columns);
std::string RollUpGroupItems(std::string_view form);
// The number of field clean-up rules (a transcription check).
size_t CleanupRuleCount();

// Inline steps of the pipeline.
void AggregatePusat2101(UdStep& s);   // 000's 2101000000 saldo_nomin from the other offices
void Update3105010000(UdStep& s);     // 000's 3105010000 saldo_nomin from the other offices
void EnsureFlagDetail(UdStep& s);     // flag_detail 'D01' where empty in Forms 06_2 and 19

}  // namespace rovalt::lapbul::update_data
