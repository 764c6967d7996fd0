#pragma once
// The paid-off range report: every loan of the instance's nominative table that is neither
// written off nor still carrying a balance in the range's last-day snapshot is reported as a
// closed facility (status "Lunas", "02", balance and arrears 0, ceiling the loan's amount), with
// its debtor, guarantor and collateral rows. An empty nominative table is prepared first.

#include <string>

#include "modules/slik/pipeline/side_common.h"

namespace rovalt::slik::pipeline {

// `mulai`, `selesai`: the range, YYYY-MM-DD. Throws rovalt::Error "Gagal memproses SLIK Lunas:
// …" when the selection cannot be read (a paid-off report is never "done" without its rows).
void processLunasSaja(const Context& ctx, const SideArgs& a, const std::string& mulai,
                      const std::string& selesai);

}  // namespace rovalt::slik::pipeline
