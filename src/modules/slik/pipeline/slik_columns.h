#pragma once
// What the eight segment writers store: for each segment its table, its columns in write order,
// which of them carry a builder's value, which are written as constants, where an empty text is
// stored as NULL and which columns a duplicate row leaves as they are. The builders produce
// exactly `values` values per row, in the order of the value columns.
//
// Immutable once built (on first use, thread-safe).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::slik::pipeline {

enum class Segment { kD01, kD02, kF01, kF06, kP01, kA01, kM01, kK01 };
// FlushAll's order, which is also the order writers are opened, committed and rolled back in.
inline constexpr Segment kSegments[] = {Segment::kD01, Segment::kD02, Segment::kF01,
                                        Segment::kF06, Segment::kP01, Segment::kA01,
                                        Segment::kM01, Segment::kK01};
inline constexpr std::size_t kSegmentCount = 8;

struct SegmentColumn {
  std::string name;
  bool value = true;           // carries a builder value (else `constant`)
  std::string constant;        // SQL literal of a constant column ("'D'", "0", "NULL")
  bool null_if_empty = false;  // an empty text is stored as NULL
  bool kept = false;           // a duplicate row leaves it unchanged
  bool written = true;         // false: a value slot the table has no column for
};

struct SegmentLayout {
  Segment segment;
  std::string code;    // "D01"
  std::string suffix;  // "slik_d01"
  std::vector<SegmentColumn> columns;
  std::size_t values = 0;  // value columns (written or not)
  // The index of a value column among the values, or -1.
  int ValueIndex(std::string_view column) const;
};

const SegmentLayout& LayoutOf(Segment s);
std::size_t IndexOf(Segment s);

}  // namespace rovalt::slik::pipeline
