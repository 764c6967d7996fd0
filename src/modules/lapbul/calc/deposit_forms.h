#pragma once
// Wires the interbank and funding-form calculators (Forms 05, 13, 11, 12) into the engine, and
// the rules those forms share: reading rows with the missing-source rule, the renewed-term date
// shift, and the customer codes of the savings and deposit rows.
//
// Everything here is stateless and thread-safe.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/audit_service.h"
#include "pkg/database/database.h"

namespace rovalt::lapbul {
class WorkerService;
struct Job;
}  // namespace rovalt::lapbul

namespace rovalt::lapbul::calc {

// Start-up only (from the engine's constructor, after InstallLoanForms): the Form 11 cost cache
// it creates lives as long as `w`.
void InstallDepositForms(WorkerService& w);

// The text of column `i` ("" for NULL or a short row).
std::string Cell(const db::Row& r, size_t i);

// Streams every row of `sql` on a connection of the job to `f`. With `missing_ok` a missing
// table or database (1146, 1049) reads as no rows; every other failure, a stop included, is
// thrown with `context` before the cause.
void ReadRows(const Job& job, const std::string& sql, const std::vector<db::Value>& args,
              const std::function<void(const db::Row&)>& f, bool missing_ok,
              const std::string& context);

// Reads rows in pieces of at most `chunk` bound ids: `head` + "(?,…,?)" + `tail` per piece,
// as ReadRows does. Nothing is read for an empty list.
void ReadRowsIn(const Job& job, const std::string& head, const std::vector<std::string>& ids,
                const std::string& tail, const std::vector<db::Value>& tail_args,
                const std::function<void(const db::Row&)>& f, bool missing_ok,
                const std::string& context, size_t chunk = 1000);

// The first ten characters of `text` as a real calendar date YYYY-MM-DD, given as YYYYMMDD.
std::optional<std::string> IsoPrefixDate(std::string_view text);
// `ymd` (YYYYMMDD) moved back `months` calendar months, the day of month kept but never past
// the target month's last day (2024-03-31 back one month is 2024-02-29).
std::string ShiftMonthsBack(std::string_view ymd, int months);
// A term renewed after the period end is reported as the one in force at it: when `start`
// lies after `eom` and the term spans t > 0 calendar months, both dates move back t months.
// REQUIRES: all three are real dates as YYYYMMDD.
void ShiftRenewedTerm(std::string& start, std::string& due, std::string_view eom);

// The relationship code: "1"/"12" → "12"; "3" → "11" when `three_is_own` (else "20"); "20".
std::string RelationCode(std::string_view keterkaitan, bool three_is_own);
// The customer group: the bank's code, or the customer master's when `from_master` and it is
// set; empty → "875", "871" → "870".
std::string CustomerGroup(std::string_view bank_group, std::string_view master_group,
                          bool from_master);
// The identity number: `no_id`; the tax number for a customer of type "1"; the business
// holder's number (when selected) for any type but "0"; cleaned, `zeros` zeros when empty.
std::string IdentityNumber(std::string_view no_id, std::string_view npwp, std::string_view type,
                           const std::optional<std::string>& business, size_t zeros);
// The customer's risk level: empty or "RENDAH" → "1", "SEDANG" → "2", "TINGGI" → "3" (any
// letter case); other codes as they are.
std::string RiskLevel(std::string_view level);

// The first of `columns` that `schema`.`table` has, as "<qual>.`col`", else nullopt.
std::optional<std::string> FirstColumn(const Job& job, const std::string& schema,
                                       const std::string& table, std::string_view qual,
                                       const std::vector<std::string>& columns);
// One optional column of a select: its core table, the table's alias in the query, the column.
struct ColumnChoice {
  std::string table, alias, column;
};
// The first choice whose column exists in the core database, as "<alias>.`column`", else
// `otherwise`.
std::string PickColumn(const Job& job, const std::vector<ColumnChoice>& choices,
                       const std::string& otherwise);

// A single form numbers its rows 1…n itself where its table has an `id` column: a DELETE keeps
// the table's counter running, and a rerun over the same core should give the same table.
// Returns `columns` with "id" in front when the report's `<prefix>_lbi_2018_<suffix>` has one.
std::vector<std::string> NumberedColumns(const Job& job, const std::string& suffix,
                                         const std::vector<std::string>& columns);

// Inside the caller's transaction: the report's earlier automatic entries of `form_code` go,
// `entries` come in (nothing without an audit service).
void ReplaceAuditEntries(const Job& job, db::Conn& conn, const std::string& form_code,
                         const std::vector<service::AuditAdjustmentEntry>& entries);

}  // namespace rovalt::lapbul::calc
