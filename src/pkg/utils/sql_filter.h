#pragma once
// The table-filter language of the data tables, and the distinct values that fill a column's
// filter checklist.
//
// ─── The wire convention (the page's parameter builder mirrors this block) ───────────────────
// Every active column filter travels as one query parameter: key = the column's key as the
// table knows it, value = the filter expression, URL-encoded. The control keys `sortBy`,
// `sortDir` ("asc"/"desc"), `onlySelisih` ("true") and the route's own paging and scope keys
// (`page`, `limit`, `prefixTable`, `periode`, `withTotal`, …) are never filters. A route takes
// every other parameter whose trimmed value is not empty (first value of a repeated key), runs
// it through BuildSQLFilter, drops empty conditions, and joins the rest with " AND " after its
// fixed conditions; arguments are concatenated in the same order.
//
// Expressions (white space around the whole text never counts):
//   "[empty]", "(blanks)", "blanks" (any case)   blank: NULL or ''
//   "[not_empty]" (any case)                     not blank
//   "BETWEEN:a..b" (capitals exactly)            a <= col <= b
//   "!:text" / "^:text" / "$:text"               not contains / begins with / ends with
//                                                (text untrimmed; NULL counts as not containing)
//   ">=v" "<=v" "<>v" "!=v" ">v" "<v" "=v"       comparison with the whole rest (commas
//                                                included); "=" alone or "=[empty]" / "=(blanks)"
//                                                is blank, "<>" / "!=" alone is not blank
//   "a,b,(Blanks)"                               one of the values; an empty item, "(blanks)" or
//                                                "[empty]" (any case) adds blank
//   anything else                                contains the text
// "%" and "_" typed by the user keep their LIKE meaning.
//
// The page builds one expression per column from its filter box (the trimmed text as typed) or,
// when the column's popover yields one, from the popover instead:
//   operator "empty" → "[empty]"; "not_empty" → "[not_empty]";
//   with a non-empty trimmed value: "gt" ">v", "gte" ">=v", "lt" "<v", "lte" "<=v", "neq" "<>v",
//   "equals" "=v", "not_contains" "!:v", "starts_with" "^:v", "ends_with" "$:v", "contains" "v";
//   "between" with both bounds "BETWEEN:v..to", with only one the open range ">=v" or "<=to";
//   otherwise ticked values (only sent when fewer than all are ticked; "" stands for blanks):
//   each "" becomes "[empty]"; one item gives "[empty]" or "=item", several are joined with ","
//   (no spaces); an operator without a value and without ticked values yields nothing.
// A sort column adds `sortBy` and `sortDir` (default "asc").
// The checklist asks GET <form data path>/distinct?column=<key> (plus the route's scope keys).
// ─────────────────────────────────────────────────────────────────────────────────────────────

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::utils {

// One SQL condition with "?" placeholders and its arguments in placeholder order. An empty
// condition adds nothing to the WHERE clause.
struct SQLFilter {
  std::string condition;
  std::vector<db::Value> args;  // always texts
};

// The column reduced to ASCII letters, digits, "_" and "." and back-quoted: two non-empty parts
// around one dot give "`a`.`b`" (the routes' own "t.`col`" form), anything else loses its dots
// and gives "`ab`"; "" when nothing is left. Quotes, blanks, semicolons and back-quotes vanish:
// "t.`x`; drop" → "`t`.`xdrop`".
std::string formatSafeColExpr(std::string_view column);

// The condition for one column filter in the language above. Never fails: every text has a
// meaning (the last resort being "contains"); values are bound, never part of the text.
SQLFilter BuildSQLFilter(std::string_view column, std::string_view expression);

// One group of equal values of a column. NULL and '' both give value "" and label "(Blanks)",
// each as its own entry.
struct DistinctValue {
  std::string value;
  std::string label;
  int64_t count = 0;
  json::OrderedJson ToJson() const;  // value, label, count
};

// Lists the column's distinct values of `table` with their row counts, in the column's ascending
// order, at most `limit` entries (0 or less means 100000, capped at 200000).
// `column` keeps only ASCII letters, digits and "_" (nothing left: InvalidInput "nama kolom
// tidak valid").
// `table` must be one table or db.table, each part `back-quoted` without a back-quote inside or
// bare [A-Za-z0-9_]+; anything else is refused before any SQL runs ("ekspresi tabel tidak
// valid: <table>"). A query failure is logged with its statement and thrown with its context.
std::vector<DistinctValue> FetchDistinctValues(db::Pool& pool, std::string_view table,
                                               std::string_view column, int64_t limit);

}  // namespace rovalt::utils
