#pragma once
// A report's submission status in the shared register: the core row and its mirror in the
// reporting database, chosen by one identifier so that a request naming one report never marks
// its neighbours, and only among the calling module's rows.

#include <optional>
#include <string>
#include <string_view>

#include "modules/common/report_target.h"
#include "pkg/database/database.h"

namespace rovalt::service {

// The one identifier that decides: the id when above 0, else the prefix, else the period.
struct RegisterKey {
  std::string where;  // "id = ?", "prefix_table = ?" or "periode = ?"
  db::Value value;
};

// nullopt when every identifier is empty (the caller refuses the request).
std::optional<RegisterKey> StatusKey(int64_t id, const std::string& prefix,
                                     const std::string& periode);

// Sets `status` (and the update time) on the rows of `code` matching `key`: the core register
// first (a failure throws rovalt::Error "gagal memperbarui status laporan: <cause>"), then the
// mirror (a failure is logged under `module`, the core change stands).
void ApplyRegisterStatus(const ReportTarget& target, std::string_view code,
                         const std::string& status, const RegisterKey& key,
                         std::string_view module);

}  // namespace rovalt::service
