#pragma once
// Statements that each rewrite one column of the same table run as one UPDATE (a pass) when the
// rows end as the statements one after the other would leave them: shared by the steps that
// correct tables with fixed lists of statements.

#include <cstddef>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/database/set_clause.h"

namespace rovalt::slik::pipeline {

// One statement of a run as the planner sees it. Its texts are expanded with every table it may
// read written as "`x`.<table> AS <alias>"; its own table is alias t.
struct PassStatement {
  std::string table;
  std::string join;        // where the aliases of other tables are declared
  std::string assignment;  // its SET list
  std::string condition;
  std::vector<std::string> reads;  // further "table.column" it reads (an audit's key and field)
  bool joins = false;   // it may share a pass (one column, no join)
  bool pinned = false;  // it keeps its place: no statement is moved past it
};

// The statements of one run, in their order, grouped into passes: each pass is one UPDATE of one
// table, its members' indexes into `run` in their order. A statement that joins passes is added
// to the latest pass of its table when every statement it is moved past is not pinned, neither
// writes what it reads or writes, nor reads what it writes. Every other statement is a pass of
// its own.
std::vector<std::vector<size_t>> PlanPasses(const std::vector<PassStatement>& run);

// One member of a pass as it runs: its statement's number, its one assignment, the condition
// under which it takes a row (its own, and that its value changes the column), and the values of
// the "?" of that condition and of the assignment's expression.
struct PassMember {
  std::string label;
  db::Assignment assignment;
  std::string takes;
  std::vector<db::Value> takes_args, expr_args;
};

// The pass as one UPDATE … SET `set` WHERE `where` (set_args before where_args). Each assignment
// takes its statement's value where its condition holds on the row as the assignments before it
// left it, and keeps the column otherwise, so every row ends as the statements one after the
// other would leave it, written once instead of once a statement. A row none of the conditions
// takes as stored is one no statement would change (the first to change it sees it as stored).
struct PassUpdate {
  std::string set, where, label;  // label: the members' numbers joined by "+"
  std::vector<db::Value> set_args, where_args;
};
PassUpdate ComposePass(const std::vector<PassMember>& members);

// "1" when the session evaluates an UPDATE's assignments one after the other. A pass reads, in
// each assignment, what the assignments before it wrote into the row; under
// SIMULTANEOUS_ASSIGNMENT every one would read the row as stored, so each statement runs alone.
inline constexpr const char* kLeftToRightSql =
    "SELECT @@SESSION.sql_mode NOT LIKE '%SIMULTANEOUS_ASSIGNMENT%'";

}  // namespace rovalt::slik::pipeline
