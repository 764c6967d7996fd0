#pragma once
// Where this bank's settings live: the schema that holds `sys_mysysid` and the value column of
// this bank in it. The settings cache and the settings endpoints both go through these two
// functions, so screens and calculations always read and write the same table and column.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

inline constexpr const char* kSettingsTable = "sys_mysysid";
inline constexpr const char* kPlainValueColumn = "keyvalue";

// The schema of the settings table: the configured system database name (trimmed), else the
// core-banking one. With a connected `sys` pool and no `sys_mysysid` in that schema (a failing
// count counts as none), the schema of that name followed by "_sys" when it holds the table and
// the name does not end in "_sys" already. May be empty when neither name is configured.
// Never throws; checks `ctx` before each count.
std::string SettingsSchema(const Context& ctx, const Config& cfg, const db::PoolPtr& sys);

// The bank number held by the row "SYS_INDEX_MY_ID": its value trimmed, an optional sign and
// decimal digits and nothing else, above 0; nullopt otherwise ("0", "-1", "2.0", "abc", "").
std::optional<int64_t> ParseBankIndex(std::string_view keyvalue);

// "keyvalue<N>" for the bank number N of the schema's "SYS_INDEX_MY_ID" row, else "keyvalue"
// (no row, NULL, not a number, a failing read). Read on every call, never cached. Throws only
// for a schema name that is not a valid identifier.
std::string BankValueColumn(db::Pool& sys, const std::string& schema);

// `schema`.`sys_mysysid`, both parts checked and back-quoted (throws rovalt::Error otherwise).
std::string QualifiedSettingsTable(const std::string& schema);

}  // namespace rovalt::service
