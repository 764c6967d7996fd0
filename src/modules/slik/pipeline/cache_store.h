#pragma once
// Compact stores for the calculation's preload caches. A core table's rows are read once per run
// and looked up under several forms of their key (debtor ids and account numbers are not written
// alike across core tables); holding a record once, its texts side by side in one arena, and
// every key form as a small entry pointing at it keeps a large bank's caches at a few bytes per
// key instead of a copy of the record per key form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::slik::pipeline {

// Records of a fixed number of nullable texts (at most 64), all in one arena.
class TextRecords {
 public:
  explicit TextRecords(std::size_t fields = 0);
  // Appends `fields` values of `row` from `at`; returns the record's number.
  std::uint32_t Add(const db::Row& row, std::size_t at);
  std::optional<std::string_view> Get(std::uint32_t record, std::size_t field) const;
  std::size_t size() const { return nulls_.size(); }
  std::size_t fields() const { return fields_; }
  // Gives back what the arena reserved beyond its texts.
  void Shrink();

 private:
  std::size_t fields_;
  std::string arena_;
  std::vector<std::uint32_t> ends_;  // per record, the arena offset where each field ends
  std::vector<std::uint64_t> nulls_;  // per record, bit i set when field i is NULL
};

// Keys to record numbers. Filled with Add, then Finish; a key may name several records, which
// Find gives in the order they were added (the same record filed twice under one key counts
// once).
class KeyIndex {
 public:
  void Add(std::string_view key, std::uint32_t record);  // an empty key files nothing
  void Finish();
  std::span<const std::uint32_t> Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return !Find(key).empty(); }
  std::size_t Keys() const { return key_ends_.size(); }

 private:
  std::string_view KeyAt(std::size_t k) const;

  // While filling: every (key, record) pair as added.
  struct Pending {
    std::uint32_t off, len, record;
  };
  std::string pending_text_;
  std::vector<Pending> pending_;
  // After Finish: the distinct keys sorted, each once in `keys_`, and their records.
  std::string keys_;
  std::vector<std::uint32_t> key_ends_;    // end of key k in keys_
  std::vector<std::uint32_t> first_;       // records of key k: first_[k] … first_[k + 1]
  std::vector<std::uint32_t> records_;
};

}  // namespace rovalt::slik::pipeline
