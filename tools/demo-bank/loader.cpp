/*
 * Gathers one table's rows into multi-row INSERT statements and runs them inside a single
 * transaction. The constructor builds the statement head and opens the transaction; then Row()
 * starts each row, the Set calls fill its slots by column name, and Append() turns the slots into
 * SQL text and bound arguments. Finish() must come last: without it, the destructor rolls
 * everything back.
 */
#include "loader.h"

#include "pkg/utils/error.h"

namespace rovalt::demobank {
namespace {

// Rows per statement; well inside the server's packet limit even for the widest tables.
constexpr int kRowsPerStatement = 500;

}  // namespace

BulkInsert::BulkInsert(db::Conn& conn, const std::string& db, const std::string& table,
                       const TableDef& def)
    : conn_(conn), table_(table), def_(def) {
  head_ = "INSERT INTO " + db::QuoteIdent(db, table) + " (";
  for (size_t i = 0; i < def.columns.size(); ++i) {
    if (i > 0) head_ += ",";
    head_ += db::QuoteIdent(def.columns[i].name);
  }
  head_ += ") VALUES ";
  row_.resize(def.columns.size());
  for (size_t i = 0; i < def.columns.size(); ++i) index_.emplace(def.columns[i].name, static_cast<int>(i));
  try {
    conn_.Begin();
  } catch (const std::exception& e) {
    throw Wrap("gagal mengisi tabel " + table_, e);
  }
  open_ = true;
}

BulkInsert::~BulkInsert() {
  if (!open_) return;
  try {
    conn_.Rollback();
  } catch (const std::exception&) {
    // The failure that left the loader unfinished is already on its way to the caller.
  }
}

int BulkInsert::Index(std::string_view column) {
  auto it = index_.find(column);
  return it == index_.end() ? -1 : it->second;
}

BulkInsert& BulkInsert::Row() {
  // A row is closed only by the next Row() or by Finish(), so the call that starts row 501 is the
  // one that sends the first 500.
  if (in_row_) Append();
  if (pending_ >= kRowsPerStatement) Send();
  for (auto& v : row_) v.reset();
  in_row_ = true;
  return *this;
}

BulkInsert& BulkInsert::Set(std::string_view column, std::string value) {
  if (int i = Index(column); i >= 0) row_[i].emplace(std::in_place_type<std::string>, std::move(value));
  return *this;
}

BulkInsert& BulkInsert::Set(std::string_view column, int64_t value) {
  if (int i = Index(column); i >= 0) row_[i].emplace(std::in_place_type<int64_t>, value);
  return *this;
}

BulkInsert& BulkInsert::SetNull(std::string_view column) {
  if (int i = Index(column); i >= 0) row_[i].emplace(std::in_place_type<db::Null>);
  return *this;
}

BulkInsert& BulkInsert::Set(std::string_view column, const std::optional<std::string>& value) {
  return value ? Set(column, *value) : SetNull(column);
}

// Moves the open row into the statement being gathered.
void BulkInsert::Append() {
  in_row_ = false;
  sql_ += pending_ == 0 ? head_ + "(" : ",(";
  for (size_t i = 0; i < row_.size(); ++i) {
    if (i > 0) sql_ += ",";
    // An empty slot becomes DEFAULT, while SetNull fills the slot and binds a NULL, so each row
    // keeps the column list of the head.
    if (row_[i]) {
      sql_ += "?";
      args_.push_back(std::move(*row_[i]));
    } else {
      sql_ += "DEFAULT";
    }
  }
  sql_ += ")";
  ++pending_;
  ++rows_;
}

void BulkInsert::Send() {
  if (pending_ == 0) return;
  try {
    conn_.Exec(sql_, args_);
  } catch (const std::exception& e) {
    throw Wrap("gagal mengisi tabel " + table_, e);
  }
  sql_.clear();
  args_.clear();
  pending_ = 0;
}

void BulkInsert::Finish() {
  if (in_row_) Append();
  Send();
  try {
    conn_.Commit();
  } catch (const std::exception& e) {
    throw Wrap("gagal mengisi tabel " + table_, e);
  }
  // Cleared only after the commit, so a throw from Send() or Commit() leaves the rollback to the
  // destructor.
  open_ = false;
}

}  // namespace rovalt::demobank
