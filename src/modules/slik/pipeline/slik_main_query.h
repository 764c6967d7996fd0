#pragma once
// The calculation's account query and what feeds its routing: the column fragments probed once
// per run (latest contract number, deed columns, the inputs only some core databases keep), the
// accounts with a pay-off transaction, and the test that tells a business debtor from a person.
//
// Stateless; every function may run on any thread. Identifiers come from the configured database
// names and a checked prefix and are back-quoted; values are bound.

#include <string>
#include <unordered_set>

#include "modules/common/core_indexes.h"
#include "modules/slik/pipeline/slik_builders.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::slik::pipeline {

// The first latest-contract column `core_db`.kredit has (fixed candidate order), or "".
std::string detectSpkAkhirColName(const Context& ctx, const db::PoolPtr& pool,
                                  const std::string& core_db);
// "COALESCE(<alias>.`<col>`, '') AS no_spk_akhir", or "'' AS no_spk_akhir" without a column.
std::string spkAkhirSelectExpr(const Context& ctx, const db::PoolPtr& pool,
                               const std::string& core_db, const std::string& alias);

// The four deed columns (always followed by ", "): the first probed pair of names `nasabah`
// has, else empty numbers and NULL dates under the first names.
std::string DeedColumns(const Context& ctx, const db::PoolPtr& pool, const std::string& core_db);

// Inputs of the builders that the fixed column list lacks, each selected as itself when its
// table has the column and as an empty literal under its name otherwise (", "-led, appended
// after the closing columns). `nominative` is the back-quoted `db`.`table`, known in the query
// as `nominative_alias`.
std::string ExtraInputColumns(const Context& ctx, const db::PoolPtr& pool,
                              const std::string& core_db, const std::string& nominative,
                              const std::string& nominative_alias = "t");

// The main query's column list up to its deed columns (loan `k`, debtor `n`; ", "-ended) and
// its closing columns (nominative `t`), which the side selections copy with a few columns
// replaced.
std::string MainColumns(const std::string& spk_akhir_expr);
std::string MainClosingColumns();

// The pay-off transaction test on the `kretrans` alias: codes 20–39, 90–99, 200–399, 900–999
// or a pay-off word in `keterangan`.
std::string PelunasanWhere(const std::string& alias);

// The main query: every loan of the nominative table with its loan and customer master rows,
// ordered by debtor and account so that the debtor's first qualifying account is always the
// same one.
std::string buildMainSQL(const std::string& core_db, const std::string& nominative,
                         const std::string& deed_columns, const std::string& spk_akhir_expr,
                         const std::string& extra_columns = "");

// The index on `kretrans` (no_rekening, my_kode_trans) the calculation adds when it is missing.
inline constexpr const char* kKretransAccountIndex = service::kIdxKretransRekKode.name;

// Accounts of the nominative table with a pay-off transaction (codes 20–39, 90–99, 200–399,
// 900–999 or a pay-off word); on a failed read the same over every transaction; empty when that
// fails too. Throws only ctx's error once stopped.
std::unordered_set<std::string> LoadPelunasanSet(const Context& ctx, const db::PoolPtr& pool,
                                                 const std::string& core_db,
                                                 const std::string& nominative);

// The plain business-debtor test of a row (without the owner lookup).
bool isDebiturBadanUsaha(const SlikRow& row);

}  // namespace rovalt::slik::pipeline
