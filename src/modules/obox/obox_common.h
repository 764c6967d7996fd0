#pragma once
// Small pieces every OBOX form calculation and export shares: the report date, the branch code
// of an office, the description of a debtor group, cleaned identity numbers, database values as
// text and numbers, and the column expressions and collateral query chosen by the columns the
// bank's core-banking schema carries (installations differ; these let one calculation run on
// all of them).
//
// Thread-safe. The branch and group caches sit behind their own read-write locks, held only
// around lookup and store, never over a query; two callers missing the same key both ask and
// store the same answer. ClearLookupCaches empties both (the module calls it on a reconnect, as
// another database may hold other offices and groups). Column and table answers are those of
// utils::CheckColumnExists / CheckTableExists, with their own caches and clearing.

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::service {
class SysParamService;
}

namespace rovalt::obox {

// A report date read from its text.
struct PeriodeDate {
  std::chrono::sys_days day;  // the date
  std::string ymd;            // yyyymmdd
  std::string iso;            // yyyy-mm-dd
  bool valid = false;         // false: the text named no real date and `day` is today
};

// Every non-digit removed; eight digits of a real date give that date, six digits of a real
// month its last day; anything else gives today (Asia/Jakarta) with valid false, which the job
// frame refuses before a calculation starts.
PeriodeDate ParsePeriodeDate(std::string_view text);
// The date `d` as yyyy-mm-dd, yyyymmdd and yymmdd.
std::string IsoDate(std::chrono::sys_days d);
std::string YmdDate(std::chrono::sys_days d);
std::string YymmddDate(std::chrono::sys_days d);
// Today's date in Asia/Jakarta (UTC+7 all year).
std::chrono::sys_days TodayJakarta();

// The regulator's branch code of an office: "000" for a blank code; else `sandi_cabang` of its
// `app_kode_kantor` row trimmed, or the trimmed office code itself when there is no row, the code
// is blank or the read fails. Cached per trimmed office code (a failed read is not kept). Runs its query on `conn` (the
// unqualified table lands in the connection's core-banking database); never throws except for a
// stopped job's interrupted statement, which it lets through unstored.
std::string GetSandiCabang(db::Conn& conn, std::string_view kode_kantor);
// GetSandiCabang of every office of `offices` (each key as given), all read afresh in one query
// (a run sees a branch code changed since the last) and the answers stored for GetSandiCabang;
// a failed read gives each its trimmed code, unstored.
std::map<std::string, std::string> GetSandiCabangSet(db::Conn& conn,
                                                     const std::set<std::string>& offices);
// The description of a debtor group: "" for a blank code or "9999"; else the trimmed description
// of `kre_kode_kelompok_debitur`, or the code itself when the table lacks it. The table is read
// whole once; a failed read is not kept (the next call tries again) and gives the code itself.
std::string GetDeskripsiKelompok(db::Conn& conn, std::string_view code);
// Empties the branch and group caches.
void ClearLookupCaches();

// A code as the server's default collation compares it (letter case and trailing blanks
// ignored), so that rows read in one statement meet the offices, codes and accounts they belong
// to as a `WHERE kode = ?` of each would.
std::string CompareKey(std::string_view s);

// Commas, full stops, hyphens and slashes removed, blanks trimmed, at most 25 bytes kept.
std::string CleanIDNumber(std::string_view s);
// A customer's number for the regulator: the reporting number `no_cif_slik` cleaned, unless it is
// blank or all zeros (the core's placeholder, shared by many customers), then the customer id.
std::string ReportingCif(std::string_view no_cif_slik, std::string_view nasabah_id);
// NULL → ""; a date-time → yyyy-mm-dd; bytes and texts as they are; numbers in decimal.
std::string StrVal(const utils::DbValue& v);
// NULL → 0; numbers as they are; text and bytes read as a decimal number at their start (0 when
// none can be read).
double FloatVal(const utils::DbValue& v);
// Rounded to a whole number, halves away from zero.
double RoundHalfAway(double v);
// A setting flag: on only when the value, trimmed and upper-cased, is "YA".
bool FlagOn(std::string_view value);
// A setting switch that is on unless turned off: off only when the value, trimmed and
// upper-cased, is "TIDAK".
bool FlagNotOff(std::string_view value);
// An amount as the whole number a form column is given, cut toward zero (12.75 → 12, -0.5 → 0);
// a rounded amount passes as it is.
inline db::Value WholeValue(double v) { return db::Value(static_cast<int64_t>(v)); }

// Column `i` of a read row as text; a NULL or a missing column is "".
inline std::string Cell(const db::Row& r, size_t i) {
  return i < r.size() && r[i] ? *r[i] : std::string();
}

// The settings of `keys` in order, "" for each when there is no settings service.
std::vector<std::string> ReadSettings(service::SysParamService* sysparam, const Context& ctx,
                                      const std::vector<std::string_view>& keys);

// Whether `schema`.`table` has `column` (utils::CheckColumnExists).
bool CheckColumnExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table,
                       std::string_view column);

// The seven optional-column expressions of the credit forms (`kredit` as b, `nasabah` as c),
// yielding no_cif_slik, no_rekening_slik, slik_kode_sektor_ekonomi, slik_kode_jenis_penggunaan,
// slik_npwp, jenis_debitur and kode_kelompok_kredit, in that order.
std::vector<std::string> GetCrFallbackColumns(const db::PoolPtr& pool, std::string_view schema);
// The three of the liquidity forms (`nasabah` named in full): no_cif_slik, slik_npwp,
// jenis_debitur.
std::vector<std::string> GetLqFallbackColumns(const db::PoolPtr& pool, std::string_view schema);

// Whether the collateral is looked up through `kre_agunan_relasi` (the variant "QXB Gen 2" or the
// collateral version "Dengan Transaksi", letter case ignored) or through `kredit`.`agunan_id1`.
bool RelationalCollateral(std::string_view variant, std::string_view version);
// The query giving the first collateral of one account (one "?", the account number), columns
// jenis_agunan_detail, ikatan_agunan_detail, sandi_ojk, slik_nilai_agunan_wajar.
std::string GetAgunanQuery(const db::PoolPtr& pool, std::string_view schema,
                           std::string_view variant, std::string_view version);
// The same lookup for `n` accounts at once (n "?" in an IN list), with the account as its first
// column `no_rekening_key`, ordered so that the first row of each account is the one the single
// query gives first.
std::string GetAgunanSetQuery(const db::PoolPtr& pool, std::string_view schema,
                              std::string_view variant, std::string_view version, size_t n);

// Which of `tables` `schema` holds now, as the server names them, asked on `conn` and never
// from the probe caches: the core makes its dated snapshot tables while the server runs, so a
// run must see the one made since the last. Throws the database's error.
std::set<std::string> PresentTables(db::Conn& conn, std::string_view schema,
                                    const std::vector<std::string>& tables);

// The qualified template table: `<main>_obx`, then `<main>`, then `<main>_pelaporan`, the first
// that holds it; the bare back-quoted name when none does or there is no pool. Throws
// rovalt::Error for a name that fails the identifier rule.
std::string ResolveObxTable(const db::PoolPtr& pool, std::string_view main_db,
                            std::string_view tmpl);
// Makes `reporting_db`.`target` LIKE the template when it is missing (an existing table is kept
// as it is), on `conn`; the reporting database is made first when missing. Throws the database's
// error of the CREATE TABLE. Clears the schema probe caches after making a table.
void EnsureObxTargetTable(db::Conn& conn, const db::PoolPtr& pool, std::string_view main_db,
                          std::string_view reporting_db, std::string_view target,
                          std::string_view tmpl);

}  // namespace rovalt::obox
