#pragma once
// The row rules of the table preparation step and the streamed copy that applies them: one
// query read row by row on one connection, rows turned into 500-row multi-row INSERTs on a
// second connection, all of one table inside one transaction.
//
// Nothing here keeps state between calls; a NominativeRules object belongs to one stream.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/slik/pipeline/lunas_exclusion.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::slik::pipeline::tableprep {

// Rows at most per INSERT.
inline constexpr size_t kBatchRows = 500;

// One source row read by column name; a column the query does not have reads as NULL.
class SourceRow {
 public:
  using Index = std::unordered_map<std::string, size_t>;
  SourceRow(const std::vector<db::Column>& columns, const db::Row& row, const Index& index)
      : columns_(columns), row_(row), index_(index) {}

  utils::DbValue Get(std::string_view name) const;
  // Trimmed text ("" for NULL or a missing column).
  std::string Text(std::string_view name) const;
  // ToFloat64 of the value (0 for NULL, a missing column or no number).
  double Number(std::string_view name) const;
  // The number truncated toward zero.
  int64_t Whole(std::string_view name) const;

  static Index IndexOf(const std::vector<db::Column>& columns);

 private:
  const std::vector<db::Column>& columns_;
  const db::Row& row_;
  const Index& index_;
};

// Multi-row INSERTs of `width` values per row, written every kBatchRows rows on `conn`.
class BatchWriter {
 public:
  // `head`: "INSERT INTO <table> (<columns>) VALUES ".
  BatchWriter(db::Conn& conn, std::string head, size_t width);
  // Throws the failed INSERT's error.
  void Add(std::vector<db::Value>&& row);
  void Flush();

 private:
  std::string Statement(size_t rows) const;
  db::Conn& conn_;
  std::string head_;
  size_t width_;
  std::string full_;  // the statement of a full batch, made once
  std::vector<db::Value> params_;
  size_t rows_ = 0;
};

// Turns a source row into the values of one INSERT row; false skips it.
using RowConverter = std::function<bool(const SourceRow&, std::vector<db::Value>&)>;

// Streams `select` and writes each converted row into the table of `insert_head`, every row in
// one transaction (committed only when all are written). A failure of the query throws
// "<read_context>: <cause>", of an INSERT or the commit "<write_context>: <cause>"; either
// leaves the table as it was. Once `ctx` is done the reading stops and ctx's error is thrown.
void StreamInto(const Context& ctx, const db::PoolPtr& pool, const std::string& select,
                const std::vector<db::Value>& params, const std::string& insert_head,
                size_t width, const RowConverter& convert, const std::string& read_context,
                const std::string& write_context);

struct RowCounters {
  int64_t read = 0, inserted = 0, excluded = 0, not_positive = 0, scan_err = 0;
  // Seconds spent, for the benchmark: the nominative copy and the write-off table.
  double stream_seconds = 0, debius_seconds = 0;
};

// The nominative row rules of the monthly build: which loans are kept (positive balance; on the
// history source also balance 0 of types 500–599 not flagged paid off; never a paid-off
// report's account at balance ≤ 0) and the 17 values written for each.
class NominativeRules {
 public:
  NominativeRules(bool history_source, const ExclusionSet& exclusion)
      : history_(history_source), exclusion_(exclusion) {}
  // Fills `out` (17 values in the nominative insert's column order) and counts.
  bool Convert(const SourceRow& row, std::vector<db::Value>& out, RowCounters& counters) const;

 private:
  bool history_;
  const ExclusionSet& exclusion_;
};

// The collectibility number of a code ("L" 1 … "M" 5, letter case ignored), or nullopt.
std::optional<int> KolekNumber(const std::string& code);

// The bad-status date written for a row: only for collectibility exactly "M"; a date value as
// YYYY-MM-DD (the zero date: NULL), a text by its first ten characters when they read as a
// date, anything else NULL.
db::Value MacetDate(const std::string& kolektibilitas, const utils::DbValue& value);

// One write-off row (6 values); false for an account that is a key of `exclusion`.
bool DebiusRow(const SourceRow& row, const ExclusionSet* exclusion, std::vector<db::Value>& out);

// One paid-off nominative row: the loan's identity, ceiling and office, everything else the
// constants of a settled loan (balance 0, "L", 1, no arrears, no bad-status date).
void LunasRow(const SourceRow& row, std::vector<db::Value>& out);

struct SnapshotName {
  std::string wanted;  // kredit_YYMMDD
};
// "kredit_" + the first four characters of the period modulo 100, the rest of the period and
// the month end's day (1 without one), two digits each. REQUIRES: periode.size() >= 4.
SnapshotName SnapshotNameOf(const std::string& periode, const std::optional<utils::DateTime>& end);
// Whether `name` has the shape SnapshotNameOf gives: "kredit_" and six digits.
bool IsShortSnapshotName(std::string_view name);

}  // namespace rovalt::slik::pipeline::tableprep
