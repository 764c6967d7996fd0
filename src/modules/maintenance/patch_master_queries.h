#pragma once
// The fixed statement lists of the schema patcher and the rules that turn a listed statement
// into the text that runs. The statements themselves are data (patch_data/*.inc, compiled into
// the executable); nothing here touches a database. Thread-safe (constant data only).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::service::patch {

// The eighteen core statements, trimmed, with the reporting database name in place.
// REQUIRES: reporting_db passed IsValidDatabaseName (it lands back-quoted in the text).
std::vector<std::string> CoreQueries(const std::string& reporting_db);

// The master list for `<main>`: lists 1 to 5 in order, the stock-book list left out when
// obx_entry_buku exists and the mapping list when obx_mapping exists; every "__TARGET_DB__"
// replaced by main_db, each statement trimmed, empty ones dropped (1,260 with both tables
// absent, 1,229 with both present).
// REQUIRES: main_db passed IsValidDatabaseName.
std::vector<std::string> BuildMasterQueries(const std::string& main_db, bool has_entry_buku,
                                            bool has_mapping);

// Every run of white space replaced by one blank, then upper-cased (ASCII).
std::string NormalizeQuery(std::string_view sql);

// The text to execute for a listed statement, or nullopt when it must be skipped (a drop of an
// OBOX table or SCV reference list, which keeps their rows). Otherwise: OBOX/SCV list creations
// gain "IF NOT EXISTS", MyISAM becomes InnoDB, latin1 and utf8mb4 table charsets become utf8.
std::optional<std::string> PrepareMasterQuery(std::string_view sql);

}  // namespace rovalt::service::patch
