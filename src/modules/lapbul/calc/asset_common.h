#pragma once
// Small pieces the asset, borrowing, count and counterparty forms share on top of the frame and
// the deposit forms' readers: streaming a read inside the caller's transaction, a probed column
// or a constant, and exact cent texts.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/lapbul/calc/deposit_forms.h"  // Cell, ReadRows, IsoPrefixDate
#include "pkg/database/database.h"

namespace rovalt::lapbul::calc {

// Streams `sql` on `conn` (the caller's transaction), handing every row to `f`.
void EachRow(db::Conn& conn, const std::string& sql, const std::vector<db::Value>& args,
             const std::function<void(const db::Row&)>& f);

// "<qual>.`col`" of the first of `columns` that `schema`.`table` has (probes cached for the
// process), else the SQL constant `fallback`.
std::string ColumnOrConst(const Job& job, const std::string& schema, const std::string& table,
                          std::string_view qual, const std::vector<std::string>& columns,
                          std::string_view fallback);

// Cents as a plain decimal text ("-1234" → "-12.34"), bound where exact amounts are written.
std::string CentsText(int64_t cents);
// Whole rupiah of cents, halves away from zero.
int64_t RupiahOfCents(int64_t cents);

}  // namespace rovalt::lapbul::calc
