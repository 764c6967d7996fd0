// The LSF store: its thirteen tables and what a save checks and fills before they are written.
#include "modules/events/lsf_store.h"

namespace rovalt::events {

// Built on first call, which also builds the column and form lists it copies from, so no static
// initialization order is involved.
const ReportSchema& LsfSchema() {
  static const ReportSchema s = {kLsfReportTable, kLsfDocTable, "kode_laporan", "periode_data",
                                 LsfHeaderColumns(), LsfForms(), std::nullopt, DocColumns()};
  return s;
}

void PrepareLsf(Row& report) {
  const std::string kind = CheckKind(Text(report, "kode_laporan"), {"RAKB", "LAKB", "LSFQ"});
  report["kode_laporan"] = kind;
  // Uses the kind as returned by CheckKind, so this must follow the kind check.
  if (Trim(Text(report, "period_code")).empty()) report["period_code"] = kind == "LSFQ" ? "Q" : "A";
  CheckPeriod("periode_data", Text(report, "periode_data"));
  // Defaults go in before the digit checks: a blank sector becomes 010201 and passes as six
  // digits.
  FillBlank(report, "kode_sektor", "010201");
  FillBlank(report, "kode_jenis_usaha", "01");
  FillBlank(report, "jenis_penyampaian", "R");
  NormalizeSubmission(report);
  CheckDigits("kode_sektor", Text(report, "kode_sektor"), 6);
  CheckDigits("kode_jenis_usaha", Text(report, "kode_jenis_usaha"), 2);
}

BuiltFiles BuildLsfFiles(const Row& report, const std::string& bank) {
  const LsfNames n = LsfNamesOf(report, bank);
  // The lambda captures n by value, because it is called after this function has returned.
  return {LsfPreviews(report, n), LsfZipName(n),
          [n](const std::string& kode_form, const std::string& ext) { return LsfDocEntryName(n, kode_form, ext); }};
}

}  // namespace rovalt::events
