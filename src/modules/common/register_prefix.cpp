/*
 * Answers with one LIMIT 1 probe of the core register; a missing pool and a failed query both
 * throw, so false means that no row matched or that there was nothing to look for.
 */
#include "modules/common/register_prefix.h"

#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

bool PrefixRegistered(const ReportTarget& t, std::initializer_list<std::string_view> codes,
                      const std::string& prefix) {
  if (!t.pool) throw Error("gagal membaca register laporan: koneksi database belum tersedia");
  // An empty code list would leave "IN ()", which MySQL rejects as a syntax error.
  if (prefix.empty() || codes.size() == 0) return false;
  std::string marks;
  std::vector<db::Value> args{prefix};
  for (std::string_view code : codes) {
    // Two codes give "?, ?"; args holds the prefix first and the codes after it, in the order of
    // the statement's marks.
    marks += marks.empty() ? "?" : ", ?";
    args.emplace_back(std::string(code));
  }
  try {
    return !t.pool
                ->Query("SELECT 1 FROM " + db::QuoteIdent(t.main_name, "status_pelaporan") +
                            " WHERE BINARY prefix_table = ? AND kode_laporan IN (" + marks +
                            ") LIMIT 1",
                        args)
                .rows.empty();
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca register laporan", e);
  }
}

}  // namespace rovalt::service
