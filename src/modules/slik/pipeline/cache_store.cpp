/*
 * Packs nullable texts into one arena and finds record numbers by key through binary search.
 * TextRecords hands out a number for each added row, and callers file that number in a KeyIndex
 * under one or more keys. KeyIndex collects pairs until Finish sorts them into flat arrays;
 * lookups see nothing before that. Offsets are 32-bit and overflow ends in an Error.
 */
#include "modules/slik/pipeline/cache_store.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "pkg/utils/error.h"

namespace rovalt::slik::pipeline {

namespace {

// The stores address their texts with 32-bit offsets: a cache past 4 GiB fails its load, and
// the builders then query the core tables per account as they do without a cache.
std::uint32_t Offset(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max())
    throw Error("cache SLIK melebihi 4 GiB");
  return static_cast<std::uint32_t>(n);
}

}  // namespace

TextRecords::TextRecords(std::size_t fields) : fields_(fields) {
  // The NULL flags of a record share one 64-bit word.
  if (fields_ > 64) throw Error("cache SLIK: terlalu banyak kolom");
}

// With three fields, the texts "ab", NULL and "c" extend an empty arena to "abc", store the ends
// 2, 2, 3 and set bit 1 in the NULL word.
std::uint32_t TextRecords::Add(const db::Row& row, std::size_t at) {
  if (row.size() < at + fields_) throw Error("cache SLIK: baris terlalu pendek");
  std::uint64_t nulls = 0;
  for (std::size_t i = 0; i < fields_; ++i) {
    const auto& v = row[at + i];
    if (v) arena_ += *v;
    else nulls |= std::uint64_t{1} << i;
    // Stored for a NULL as well, so that record * fields_ + field keeps finding the right end.
    ends_.push_back(Offset(arena_.size()));
  }
  nulls_.push_back(nulls);
  return Offset(nulls_.size() - 1);
}

// The view points into the arena, so a later Add or Shrink can invalidate it. The record number is
// not range-checked.
std::optional<std::string_view> TextRecords::Get(std::uint32_t record, std::size_t field) const {
  if (nulls_[record] >> field & 1) return std::nullopt;
  const std::size_t i = std::size_t{record} * fields_ + field;
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(arena_).substr(begin, ends_[i] - begin);
}

void TextRecords::Shrink() {
  arena_.shrink_to_fit();
  ends_.shrink_to_fit();
  nulls_.shrink_to_fit();
}

void KeyIndex::Add(std::string_view key, std::uint32_t record) {
  if (key.empty()) return;
  const std::uint32_t off = Offset(pending_text_.size());
  pending_text_ += key;
  pending_.push_back({off, Offset(key.size()), record});
}

void KeyIndex::Finish() {
  const std::string_view text = pending_text_;
  auto key = [&](const Pending& p) { return text.substr(p.off, p.len); };
  // Stable: the records of one key stay in the order they were added.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [&](const Pending& a, const Pending& b) { return key(a) < key(b); });
  keys_.clear();
  key_ends_.clear();
  // The pairs b:5, a:3, b:5, b:7 end as keys_ "ab", key_ends_ 1, 2, records_ 3, 5, 7 and first_ 0,
  // 1, 3.
  first_.assign(1, 0);
  records_.clear();
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const bool same_key = i > 0 && key(pending_[i]) == key(pending_[i - 1]);
    if (!same_key) {
      if (i > 0) first_.push_back(Offset(records_.size()));
      keys_ += key(pending_[i]);
      key_ends_.push_back(Offset(keys_.size()));
    } else if (pending_[i].record == records_.back()) {
      continue;
    }
    records_.push_back(pending_[i].record);
  }
  if (!pending_.empty()) first_.push_back(Offset(records_.size()));
  // Swapping with an empty object releases the memory, which clear() would keep.
  std::string().swap(pending_text_);
  std::vector<Pending>().swap(pending_);
  keys_.shrink_to_fit();
  key_ends_.shrink_to_fit();
  first_.shrink_to_fit();
  records_.shrink_to_fit();
}

std::string_view KeyIndex::KeyAt(std::size_t k) const {
  const std::size_t begin = k == 0 ? 0 : key_ends_[k - 1];
  return std::string_view(keys_).substr(begin, key_ends_[k] - begin);
}

std::span<const std::uint32_t> KeyIndex::Find(std::string_view key) const {
  if (key.empty()) return {};
  std::size_t lo = 0, hi = key_ends_.size();
  // Keys before lo are smaller than the wanted one; those from hi on are not.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (KeyAt(mid) < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo == key_ends_.size() || KeyAt(lo) != key) return {};
  // The closing entry Finish adds to first_ makes lo + 1 valid for the last key too.
  return {records_.data() + first_[lo], first_[lo + 1] - first_[lo]};
}

}  // namespace rovalt::slik::pipeline
