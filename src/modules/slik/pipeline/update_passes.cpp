/*
 * Works out from the SQL text which columns each statement reads and writes, and uses those sets
 * to decide which statements can share an UPDATE. PlanPasses builds the sets once per statement,
 * then searches the passes from the latest back, with Commute checking every statement that would
 * be jumped over. ComposePass works apart from the planner, on one pass's members, and keeps the
 * argument lists in step with the text it builds. Nothing is kept between calls.
 */
#include "modules/slik/pipeline/update_passes.h"

#include <cctype>
#include <set>
#include <string_view>
#include <utility>

#include "pkg/utils/cat.h"

namespace rovalt::slik::pipeline {
namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A word of `text` from `at` on (letters, digits, '_').
std::string WordAt(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  return std::string(text.substr(at, end - at));
}

// The columns a statement reads and writes, as "table.column".
struct Touches {
  std::set<std::string> reads, writes;
};

// Maps aliases to tables, then records each alias.column outside string literals. For table a, the
// assignment "t.x = k.y" with k declared for b gives reads a.x and b.y and write a.x. The assigned
// column counts as read too, which adds no conflict beyond write against write.
Touches TouchesOf(const PassStatement& s) {
  const std::string q = "`x`";
  std::vector<std::pair<std::string, std::string>> aliases = {{"t", s.table}};
  for (size_t at = s.join.find(q + "."); at != std::string::npos; at = s.join.find(q + ".", at + 1)) {
    const std::string table = WordAt(s.join, at + q.size() + 1);
    const size_t as = s.join.find(" AS ", at);
    if (as != std::string::npos) aliases.emplace_back(WordAt(s.join, as + 4), table);
  }
  auto table_of = [&](const std::string& alias) -> const std::string* {
    for (const auto& [a, t] : aliases)
      if (a == alias) return &t;
    return nullptr;
  };
  Touches out;
  const std::string text = s.join + " " + s.assignment + " " + s.condition;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // A doubled quote inside a literal flips this twice, so the scan stays inside the literal.
    if (text[i] == '\'') quoted = !quoted;
    if (quoted || !IsWordChar(text[i]) || (i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '.' ||
                                                      text[i - 1] == '`')))
      continue;
    const std::string alias = WordAt(text, i);
    const size_t dot = i + alias.size();
    if (dot + 1 >= text.size() || text[dot] != '.' || !IsWordChar(text[dot + 1])) continue;
    if (const std::string* table = table_of(alias))
      out.reads.insert(*table + "." + WordAt(text, dot + 1));
  }
  for (const db::Assignment& a : db::SplitSet(s.assignment))
    if (a.column.size() > 2 && a.column.substr(0, 2) == "t.")
      out.writes.insert(s.table + "." + a.column.substr(2));
  out.reads.insert(s.reads.begin(), s.reads.end());
  return out;
}

bool Meets(const std::set<std::string>& a, const std::set<std::string>& b) {
  for (const std::string& x : a)
    if (b.count(x)) return true;
  return false;
}

// Whether `moved` may run before `passed` without either seeing the other's writes.
bool Commute(const Touches& moved, const Touches& passed) {
  return !Meets(moved.writes, passed.reads) && !Meets(moved.writes, passed.writes) &&
         !Meets(passed.writes, moved.reads);
}

}  // namespace

std::vector<std::vector<size_t>> PlanPasses(const std::vector<PassStatement>& run) {
  std::vector<Touches> touches;
  touches.reserve(run.size());
  for (const PassStatement& s : run) touches.push_back(TouchesOf(s));
  std::vector<std::vector<size_t>> passes;
  std::vector<bool> shared;  // whether the pass may take further statements
  for (size_t i = 0; i < run.size(); ++i) {
    const bool joins = run[i].joins;
    bool placed = false;
    // For tables A, B, A the third statement joins the first when it commutes with the second,
    // giving {0,2},{1}. It is appended last, so it never runs ahead of the members already in that
    // pass.
    for (size_t u = passes.size(); joins && u-- > 0;) {
      if (shared[u] && run[passes[u].front()].table == run[i].table) {
        passes[u].push_back(i);
        placed = true;
        break;
      }
      bool past = true;
      for (const size_t p : passes[u]) past = past && !run[p].pinned && Commute(touches[i], touches[p]);
      if (!past) break;
    }
    if (!placed) {
      passes.push_back({i});
      shared.push_back(joins);
    }
  }
  return passes;
}

PassUpdate ComposePass(const std::vector<PassMember>& members) {
  PassUpdate out;
  for (const PassMember& m : members) {
    if (!out.where.empty()) {
      out.set += ", ";
      out.where += " OR ";
      out.label += "+";
    }
    const db::Assignment& a = m.assignment;
    out.set += utils::Cat({a.column, " = IF(", m.takes, ", ", a.expr, ", ", a.column, ")"});
    out.where += utils::Cat({"(", m.takes, ")"});
    out.label += m.label;
    // The values must follow the order of the "?" marks: condition then expression in each IF. The
    // condition's text appears again in WHERE, so its values are added a second time there.
    out.set_args.insert(out.set_args.end(), m.takes_args.begin(), m.takes_args.end());
    out.set_args.insert(out.set_args.end(), m.expr_args.begin(), m.expr_args.end());
    out.where_args.insert(out.where_args.end(), m.takes_args.begin(), m.takes_args.end());
  }
  return out;
}

}  // namespace rovalt::slik::pipeline
