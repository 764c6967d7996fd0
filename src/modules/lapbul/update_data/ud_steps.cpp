// The step table of the update-data pipeline and its three inline steps.
#include "modules/lapbul/update_data/ud_steps.h"

#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/update_data/ud_reconcile.h"
#include "modules/lapbul/update_data/update_data.h"

namespace rovalt::lapbul::update_data {

namespace {

// Each office's recap commits as a whole: a stop leaves every office either recapped or as it
// was, and a deadlock or lock-wait time-out inside it rolls the office back and fails the step
// (the recap throws those on instead of passing them over).
void ComplexRekap(UdStep& s) {
  InTransaction(s,
                [&](AuditEntries&) { Lbi201802ComplexRekap(s.conn, s.ctx(), s.stem, s.office); });
}
void KonsolidasiLbi02(UdStep& s) {
  // One office at a time gives what the whole list in one call gives: an office reads only the
  // rows the offices before it left.
  for (const std::string& k : s.kantor01) {
    InTransaction(s, [&](AuditEntries&) { RekapKonsolidasiLbi02(s.conn, s.ctx(), s.stem, {k}); });
    if (StatementTrace* t = StatementTrace::Current()) t->Flush(s.name);
  }
}

// 000's saldo_nomin of `pos` from the Form 01 rows of every other office (neither "000" nor the
// template rows, which would otherwise count the combined office into itself on every run).
void CombinedFromOffices(UdStep& s, const char* pos) {
  const std::string t = s.Table("01");
  int64_t sum = 0;
  if (auto rs = Query(s, "lbi_2018_01",
                      "SELECT SUM(jumlah) FROM " + t +
                          " WHERE sandi_pos = ? AND sandi_kantor <> '000' AND sandi_kantor <> ''",
                      {db::V(pos)});
      rs && !rs->rows.empty())
    sum = Cents(rs->rows[0][0]);
  Exec(s, "lbi_2018_01",
       "UPDATE " + t + " SET saldo_nomin = ? WHERE sandi_pos = ? AND sandi_kantor = '000'",
       {CentsValue(sum), db::V(pos)});
}

}  // namespace

void AggregatePusat2101(UdStep& s) { CombinedFromOffices(s, "2101000000"); }
void Update3105010000(UdStep& s) { CombinedFromOffices(s, "3105010000"); }

void EnsureFlagDetail(UdStep& s) {
  for (const char* form : {"06_2", "19"})
    Exec(s, std::string("lbi_2018_") + form,
         "UPDATE " + s.Table(form) +
             " SET flag_detail = 'D01' WHERE flag_detail IS NULL OR flag_detail = ''");
}

const std::vector<UdStepDef>& Steps() {
  // name, operation, per office of Form 02, the office a once-step is handed
  static const std::vector<UdStepDef> kSteps = {
      {"Update saldo nomin lbi_2018_01_1 (Multi Kantor Optimized)", UpdateSaldoNominLbi201801_1, false, ""},
      {"Apply Penyesuaian (jumlah += penyesuaian)",                   ApplyPenyesuaian,              false, ""},
      {"Perbaikan Data Selisih",                                      PerbaikanDataSelisih,          false, ""},
      {"Eliminasi Lainnya",                                           EliminasiLainnya,              false, ""},
      {"Bulk Update saldo_nomin ke Form 01",                          BulkUpdateSaldoNominForm01All, false, ""},
      {"Aggregate Pusat (000) untuk 2101000000",                      AggregatePusat2101,            false, ""},
      {"Update Aset Tetap (lbi_2018_08 → lbi_2018_01)",               UpdateAsetTetap,               false, ""},
      {"Update 3105010000",                                           Update3105010000,              false, ""},
      {"Rekap Head Group 1/2/3 (SUM & UPDATE)",                       RekapHeadGroup123,             false, ""},
      {"LBI_2018_02 Aggregate & Elimination",                         Lbi201802AggregateElimination, false, "000"},
      {"Set Kantor Gabungan (Form 01_1 & 02) — Optimized",            SetKantorGabungan,             false, ""},
      {"LBI_2018_02 Complex Rekap",                                   ComplexRekap,                  true,  ""},
      {"Set Kantor Gabungan (Form 01_1 & 02) — Optimized (Repeat)",   SetKantorGabungan,             false, ""},
      {"Eliminasi Pendapatan & Beban (Form 02)",                      EliminasiPendapatanBeban,      false, ""},
      {"Rekap & Eliminasi LBI_2018_01 (Optimized)",                   RekapEliminasiLbi01,           false, ""},
      {"Rekap Head Group 1/2/3 (SUM & UPDATE) (Repeat 1)",            RekapHeadGroup123,             false, ""},
      {"Rekap & Konsolidasi LBI_2018_02 (Integrasi ke LBI_2018_01)",  KonsolidasiLbi02,              false, ""},
      {"Rekap Head Group 1/2/3 (SUM & UPDATE) (Repeat 2)",            RekapHeadGroup123,             false, ""},
      {"Rekap & Eliminasi LBI_2018_01 (Optimized) (Repeat 2)",        RekapEliminasiLbi01,           false, ""},
      {"Rekap Head Group 1/2/3 (SUM & UPDATE) - Optimized (Repeat 3)", RekapHeadGroup123,            false, ""},
      {"Cek Selisih Neraca",                                          CekSelisihNeraca,              false, ""},
      {"Rekap Head Group 1/2/3 (SUM & UPDATE) - Optimized (Job 22)",  RekapHeadGroup123,             false, ""},
      {"LBI_2018_02 Complex Rekap (Final)",                           ComplexRekap,                  true,  ""},
      {"Set Kantor Gabungan (Final)",                                 SetKantorGabungan,             false, ""},
      {"Rekap & Konsolidasi LBI_2018_02 (Final)",                     KonsolidasiLbi02,              false, ""},
      {"Eliminasi Final LBI_2018_01 (1204/2203)",                     RekapEliminasiLbi01,           false, ""},
      {"Eliminasi Final LBI_2018_02 (Pendapatan/Beban)",              EliminasiPendapatanBeban,      false, ""},
      {"Update Selisih dan Saldo Temp",                               UpdateSelisihSaldoTemp,        false, ""},
      {"Ensure flag_detail is 'D01' for Form 06_2 and Form 19",       EnsureFlagDetail,              false, ""},
      {"Final Rollup Aset & Liabilitas Neraca (Form 01)",             RekapHeadGroup123,             false, ""},
  };
  return kSteps;
}

}  // namespace rovalt::lapbul::update_data
