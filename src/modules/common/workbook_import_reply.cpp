/*
 * Runs a workbook import in a single pool transaction and folds its failures into one JSON reply.
 * The caller gets either the sheet results, with the success reply still to be written, or an
 * empty optional with the refusal already in `res`. Control leaves through `refuse` on every
 * handled failure, so one call writes at most one reply.
 */
#include "modules/common/workbook_import_reply.h"

#include <string>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "pkg/logger/logger.h"

namespace rovalt::service {

std::optional<std::vector<SheetResult>> ImportWorkbookReplying(http::Response& res,
                                                               std::string_view tag,
                                                               const ReportTarget& target,
                                                               utils::XlsxReader& reader,
                                                               const WorkbookImportRules& rules) {
  const auto refuse = [&](int status, const std::string& message) {
    WriteModuleJson(res, status, ModuleErrorResponse(tag, "99", message, std::nullopt));
    return std::nullopt;
  };
  std::vector<SheetResult> sheets;
  try {
    if (!target.pool) throw Error("koneksi database tidak tersedia");
    // `sheets` is filled inside the callback but returned only once WithTx has come back without
    // throwing, so results of a transaction that failed are not reported.
    target.pool->WithTx([&](db::Conn& conn) { sheets = ImportWorkbookSheets(conn, reader, rules); });
  } catch (const WorkbookRefused& e) {
    return refuse(400, e.what());
  } catch (const utils::WorkbookTooLarge& e) {
    return refuse(400, std::string("Gagal import excel: ") + e.what());
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ {} {}", rules.log_tag, e.what());
    return refuse(500, "Gagal import excel: database gagal (kode " + std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    return refuse(http::FailureStatus(e), std::string("Gagal import excel: ") + e.what());
  }
  return sheets;
}

}  // namespace rovalt::service
