// The PKAP/EKAP store: its six tables and what a save checks and fills before they are written.
#include "modules/events/pkap_store.h"

namespace rovalt::events {

const ReportSchema& PkapSchema() {
  static const ReportSchema s = {kPkapReportTable, kPkapDocTable, "jenis_laporan", "periode",
                                 PkapHeaderColumns(), PkapRowForms(), PkapForm0101(), DocColumns()};
  return s;
}

void PreparePkap(Row& report) {
  report["jenis_laporan"] = CheckKind(Text(report, "jenis_laporan"), {"PKAP", "EKAP"}, "jenis_laporan");
  CheckPeriod("periode", Text(report, "periode"));
  FillBlank(report, "sektor_ljk", "010201");
  FillBlank(report, "jenis_penyampaian", "R");
  FillBlank(report, "flag_emiten", "0");
  FillBlank(report, "tujuan_penunjukan", "1");
  NormalizeSubmission(report);
  CheckDigits("sektor_ljk", Text(report, "sektor_ljk"), 6);
}

void PreparePkapRow(std::string_view key, Row& row) {
  if (!Trim(Text(row, "kode_komponen")).empty()) return;
  for (const auto& f : PkapRowForms())
    if (f.key == key) {
      // The component code the portal expects for the form (the table's own default).
      row["kode_komponen"] = key == "pkap_form_0103" ? "0301" : std::string(f.form);
    }
}

BuiltFiles BuildPkapFiles(const Row& report, const std::string& bank) {
  const PkapNames n = PkapNamesOf(report, bank);
  return {PkapPreviews(report, n), PkapZipName(n),
          [n](const std::string& kode_form, const std::string& ext) { return PkapDocEntryName(n, kode_form, ext); }};
}

}  // namespace rovalt::events
