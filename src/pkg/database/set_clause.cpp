/*
 * Cuts a SET list at its top-level commas in one pass, then turns each assignment into a
 * NULL-aware byte comparison, joined by OR.
 */
#include "pkg/database/set_clause.h"

namespace rovalt::db {
namespace {

std::string Trim(std::string_view text) {
  const size_t from = text.find_first_not_of(" \t\n");
  if (from == std::string_view::npos) return "";
  const size_t to = text.find_last_not_of(" \t\n");
  return std::string(text.substr(from, to - from + 1));
}

}  // namespace

std::vector<Assignment> SplitSet(std::string_view set) {
  std::vector<Assignment> out;
  int depth = 0;
  bool quoted = false;
  size_t from = 0;
  const auto take = [&](size_t to) {
    const std::string_view part = set.substr(from, to - from);
    const size_t eq = part.find('=');
    // A part without "=" is dropped, so an empty list or a trailing comma adds nothing.
    if (eq != std::string_view::npos)
      out.push_back({Trim(part.substr(0, eq)), Trim(part.substr(eq + 1))});
    from = to + 1;
  };
  for (size_t i = 0; i < set.size(); ++i) {
    const char c = set[i];
    if (quoted) {
      // A doubled quote closes and reopens at once, so the comma in 'it''s, ok' does not split.
      quoted = c != '\'';
    } else if (c == '\'') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      take(i);
    }
  }
  take(set.size());
  return out;
}

std::string ChangesAny(std::string_view set) {
  std::string out;
  // "a = 1, b = 2" gives two NOT (...) terms with one OR between them.
  for (const Assignment& a : SplitSet(set))
    out += (out.empty() ? "" : " OR ") + std::string("NOT (CAST(") + a.column +
           " AS BINARY) <=> CAST(" + a.expr + " AS BINARY))";
  return out.empty() ? "1 = 0" : out;
}

}  // namespace rovalt::db
