#pragma once
// The form tables of the PKAP/EKAP and LSF reports as data: each table's columns with their
// SQL types and JSON kinds, so that one piece of code checks a request row, writes it and reads it
// back for every form, and the text builders read the same JSON rows the routes answer with.
//
// A row travels as a JSON object whose keys are the column names, in column order; "order_num"
// is a storage column only (the request order of the row) and never appears in the JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/events/event_common.h"
#include "pkg/response/json.h"

namespace rovalt::events {

enum class ColKind { Text, Int, Double, BigInt };

struct Column {
  std::string_view name;
  ColKind kind;
  std::string_view sql;  // the column's type and default as CREATE TABLE writes it
};

struct RowTable {
  std::string_view key;    // the report's JSON member holding the rows ("items_r01")
  std::string_view table;  // the table's bare name
  std::string_view form;   // the form code ("R01", "0103")
  std::vector<Column> columns;  // after `id` and `laporan_id`
};

using Row = json::OrderedJson;

// The document table's columns after `id` (PKAP/EKAP and LSF keep the same shape).
const std::vector<Column>& DocColumns();

// The text of `row[key]`: "" when missing or null; numbers in their JSON text.
std::string Text(const Row& row, std::string_view key);
// The number of `row[key]`: 0 when missing, null or not a number.
double Number(const Row& row, std::string_view key);
int64_t Integer(const Row& row, std::string_view key);

// Refuses a member whose JSON kind does not fit its column (a number sent as text, a fraction
// for a count, a text sent as number; `form_key` names a row that is no object). Members the
// table does not know are ignored. Throws
// rovalt::InvalidInput "<key> harus berupa <teks|angka|bilangan bulat>".
void CheckRowKinds(const Row& row, std::string_view form_key, const std::vector<Column>& columns);

// CREATE TABLE IF NOT EXISTS of a form table: `id`, `laporan_id`, the columns, `order_num`.
std::string CreateFormTable(const RowTable& t);

// Two decimals, no grouping (whole amounts: Amount0 of event_common.h).
std::string Amount2(double v);

// A value of a PKAP/EKAP or LSF line: "|", CR and LF each become a blank, then the ends are
// trimmed (their portal forms keep a CR as a blank, where insidental and SAFT drop it; dates go
// through CleanDate of event_common.h).
std::string CleanPipe(std::string_view s);

// One text file of a report as the preview route answers it.
struct FormPreview {
  std::string kode_form;
  std::string nama_form;
  std::string expected_file;
  std::string file_content;
  int jumlah_baris = 0;
};

json::OrderedJson PreviewJson(const FormPreview& p);

// Lines joined with CR LF, no line end after the last.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace rovalt::events
