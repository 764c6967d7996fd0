#pragma once
// The SET list of an UPDATE taken apart, and the condition that a row would really change: an
// UPDATE that rewrites a row with what it already holds still reads and locks it, and a live
// table pays for that on every run.

#include <string>
#include <string_view>
#include <vector>

namespace rovalt::db {

// One assignment of an UPDATE's SET list.
struct Assignment {
  std::string column;
  std::string expr;
};
// The assignments of a SET list ("a = NULL, b = COALESCE(c, 0) - d"), split at the commas outside
// parentheses and quotes, each at its first "="; blanks around both sides trimmed.
std::vector<Assignment> SplitSet(std::string_view set);
// A condition that holds for the rows the SET list would change: some column whose stored bytes
// differ from its expression's ("<=>", so NULL counts as a value). Comparing bytes and not values
// never takes a row for unchanged when the assignment would still rewrite it ('1.0' against 1
// in a text column, 'a' against 'A' under a case-blind collation); at worst a row is rewritten
// with what it holds. Judged on the stored row, which is enough even where one assignment reads
// another's column: the first assignment that changes the row sees it as stored. Without
// parentheses around the whole ("1 = 0" for an empty list).
std::string ChangesAny(std::string_view set);

}  // namespace rovalt::db
