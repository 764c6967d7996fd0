#pragma once
// Whether a request's prefix names a report of the calling module. A table or file made for a
// prefix no report has would be found by a report created later on that prefix (its creation
// keeps what it finds), so every route that makes something for a prefix asks this first.

#include <initializer_list>
#include <string>
#include <string_view>

#include "modules/common/report_target.h"

namespace rovalt::service {

// True when the core register holds a row of one of `codes` whose prefix_table is `prefix`
// exactly (a bound value). Needs a pool. Throws rovalt::Error "gagal membaca register laporan:
// <cause>" when the register cannot be read: no answer is no licence to make tables.
bool PrefixRegistered(const ReportTarget& t, std::initializer_list<std::string_view> codes,
                      const std::string& prefix);

}  // namespace rovalt::service
