#pragma once
// The one place an RBB table name is built. A prefix or kind from a request or a stored register
// row passes its check before it names anything; a form's table is the catalogue's master name
// under the report's prefix, quoted, in the reporting database.

#include <string>
#include <string_view>

namespace rovalt::rbb {

// ^[A-Za-z0-9_]{1,40}$
bool IsValidPrefix(std::string_view prefix);
// ^[A-Za-z0-9]{1,8}$ (a report kind: "0", "1", "2")
bool IsValidKind(std::string_view kind);
// Throw rovalt::InvalidInput "prefixTable tidak valid: <value>" / "jenis pelaporan tidak valid:
// <value>" when the check fails; return the value otherwise.
std::string_view CheckPrefix(std::string_view prefix);
std::string_view CheckKind(std::string_view kind);

// "<prefix>_<master>" unquoted, the prefix checked; `master` must be a master table name.
std::string ReportTableName(std::string_view prefix, std::string_view master);

// `reporting`.`<prefix>_<master>` of the form `form` ("0310", or a master name "rbb_0310") in the
// catalogue `kode_laporan` selects. Throws rovalt::InvalidInput "prefixTable tidak valid: …" for a
// bad prefix, "form <form> tidak dikenal" for a form not in that catalogue.
std::string FormTable(std::string_view reporting, std::string_view prefix, std::string_view form,
                      std::string_view kode_laporan);
// The same for the footer table (plans only).
std::string FooterTable(std::string_view reporting, std::string_view prefix);

}  // namespace rovalt::rbb
