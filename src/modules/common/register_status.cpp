/*
 * Turns one identifier into a WHERE condition and runs the same update on the core register and
 * then on the reporting copy. The condition's text is pasted into the SQL and only its value is
 * bound, so it must come from fixed text as in StatusKey. The target must hold a pool.
 */
#include "modules/common/register_status.h"

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

std::optional<RegisterKey> StatusKey(int64_t id, const std::string& prefix,
                                     const std::string& periode) {
  // Id 7 with prefix "abc" selects by id alone; a zero or negative id falls through to the prefix.
  if (id > 0) return RegisterKey{"id = ?", id};
  if (!prefix.empty()) return RegisterKey{"prefix_table = ?", prefix};
  if (!periode.empty()) return RegisterKey{"periode = ?", periode};
  return std::nullopt;
}

void ApplyRegisterStatus(const ReportTarget& target, std::string_view code,
                         const std::string& status, const RegisterKey& key,
                         std::string_view module) {
  auto apply = [&](const std::string& schema) {
    // key.where comes last and holds one mark, so key.value must stay last in the bound list.
    target.pool->Exec("UPDATE " + db::QuoteIdent(schema, "status_pelaporan") +
                          " SET status_lapor = ?, tanggal_update = NOW() WHERE kode_laporan = ? "
                          "AND " + key.where,
                      {status, std::string(code), key.value});
  };
  try {
    apply(target.main_name);
  } catch (const std::exception& e) {
    throw Wrap("gagal memperbarui status laporan", e);
  }
  try {
    apply(target.reporting_name);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Gagal memperbarui status_pelaporan cermin: {}", module, e.what());
  }
}

}  // namespace rovalt::service
