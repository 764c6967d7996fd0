#pragma once
// A module's workbook import as one request answers it: every sheet in one transaction on the
// report's pool, each way it can fail turned into the module's refusal. Thread-safe.

#include <optional>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "modules/common/report_target.h"
#include "modules/common/workbook_import.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::service {

// ImportWorkbookSheets of `reader` under `rules` in one transaction on `target`'s pool: a
// refused row leaves every table as it was. On a failure writes the refusal (the error envelope
// logged under `tag`, "SCV" or "OBOX") and returns nullopt: 400 "99" for a refused row (its own
// text) or a workbook past the reader's bounds, 500 "99" "Gagal import excel: database gagal
// (kode <n>)" for a database failure (its cause logged under rules.log_tag only), else
// "Gagal import excel: <cause>" with the failure's status. Not bound to the request: once
// started, the import runs to its end.
std::optional<std::vector<SheetResult>> ImportWorkbookReplying(http::Response& res,
                                                               std::string_view tag,
                                                               const ReportTarget& target,
                                                               utils::XlsxReader& reader,
                                                               const WorkbookImportRules& rules);

}  // namespace rovalt::service
