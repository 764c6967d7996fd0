// The dynamic form routes: /{formCode}, /{formCode}/columns, /distinct and /export.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "http/distinct_handler.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_rows.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/sql_filter.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul {
namespace {

constexpr int64_t kMaxPage = 5000;

using utils::Lower;

int64_t QueryInt(const Request& q, const std::string& key) {
  const std::string s(utils::TrimSpace(q.Query(key)));
  try {
    size_t pos = 0;
    const long long v = std::stoll(s, &pos);
    return pos == s.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

bool IsNameForm(const std::string& t) {
  return t == "lbi_2018_06" || t == "lbi_2018_11" || t == "lbi_2018_12" || t == "lbi_2018_15";
}

std::string AccountTable(const std::string& t) {
  if (t == "lbi_2018_11") return "tabung";
  if (t == "lbi_2018_12") return "deposito";
  return "kredit";
}

// What every dynamic route checks before any SQL: the form and the prefix.
struct FormScope {
  FormMeta meta;
  std::string prefix;
  std::string selector;
  std::shared_ptr<const Target> target;
  std::string qualified;
};

std::optional<FormScope> Admit(const Request& q, const std::shared_ptr<TargetHolder>& holder,
                               const std::string& prefix, const std::string& selector,
                               std::string& refusal) {
  const std::string code = q.Param("formCode");
  auto meta = LapbulHandler::AdmitForm(code);
  if (!meta) {
    refusal = "Form Lapbul tidak dikenal: " + code;
    return std::nullopt;
  }
  if (!prefix.empty() && !IsReportPrefix(prefix)) {
    refusal = "prefix tabel tidak valid: " + prefix;
    return std::nullopt;
  }
  FormScope s;
  s.meta = *meta;
  s.prefix = prefix;
  s.selector = selector;
  s.target = holder->Get();
  if (!s.target->pool) {
    refusal = "database utama belum terhubung";
    return std::nullopt;
  }
  s.qualified = LapbulHandler::resolveTable(*s.target, s.meta.TableName, prefix, selector);
  return s;
}

void Failure(Response& r, const std::string& message) {
  json::OrderedJson o;
  o["success"] = false;
  o["responseCode"] = "99";
  o["responseMessage"] = message;
  o["error"] = message;
  writeJSON(r, 200, o);
}

// The column of the type map a parameter names (any letter case), or "".
std::string ColumnOf(const ColumnTypes& types, const std::string& name) {
  if (types.count(name)) return name;
  const std::string lower = Lower(name);
  if (types.count(lower)) return lower;
  return {};
}

const std::set<std::string> kControl = {"page",        "limit", "prefixTable", "periode",
                                        "withTotal",   "db",    "onlySelisih", "noJoin",
                                        "noCount",     "countOnly", "namesLater"};

struct Conds {
  std::string where;  // " WHERE …" or ""
  std::vector<db::Value> args;
};

// The listing's conditions. `alias` "t." on joined listings; the name filter only when
// `name_filter` is given.
Conds BuildConds(const Request& q, const ColumnTypes& types, const std::string& alias,
                 bool position_form, bool only_selisih, const std::string& main_db,
                 const std::string& table, const std::string* name_filter) {
  std::vector<std::string> parts;
  Conds c;
  if (position_form) parts.push_back("sandi_kantor<>''");
  if (only_selisih && types.count("selisih")) parts.push_back("COALESCE(" + alias + "`selisih`, 0) <> 0");
  std::set<std::string> seen;
  for (const auto& [key, raw] : q.query_params) {
    if (kControl.count(key) || !seen.insert(key).second) continue;
    const std::string value(utils::TrimSpace(raw));
    if (value.empty()) continue;
    if (name_filter && Lower(key) == "nama_nasabah") continue;
    const std::string col = ColumnOf(types, key);
    if (col.empty()) continue;
    auto f = utils::BuildSQLFilter(alias.empty() ? col : "t." + col, value);
    if (f.condition.empty()) continue;
    parts.push_back(f.condition);
    c.args.insert(c.args.end(), f.args.begin(), f.args.end());
  }
  if (name_filter) {
    const std::string nas = db::QuoteIdent(main_db, "nasabah");
    const std::string acc = db::QuoteIdent(main_db, AccountTable(table));
    parts.push_back(
        "(EXISTS (SELECT 1 FROM " + nas + " n WHERE n.nama_nasabah LIKE ? AND "
        "(n.nasabah_id = t.nomor_cif OR (n.no_cif_slik = t.nomor_cif AND n.no_cif_slik <> ''))) "
        "OR EXISTS (SELECT 1 FROM " + acc + " a JOIN " + nas + " n ON n.nasabah_id = a.nasabah_id "
        "WHERE n.nama_nasabah LIKE ? AND t.no_rekening <> '' AND a.no_rekening = t.no_rekening))");
    c.args.push_back("%" + *name_filter + "%");
    c.args.push_back("%" + *name_filter + "%");
  }
  for (size_t i = 0; i < parts.size(); ++i) c.where += (i ? " AND " : " WHERE ") + parts[i];
  return c;
}

std::string NameExpr(const std::string& main_db, const std::string& table) {
  const std::string nas = db::QuoteIdent(main_db, "nasabah");
  const std::string acc = db::QuoteIdent(main_db, AccountTable(table));
  return "COALESCE("
         "NULLIF((SELECT n.nama_nasabah FROM " + nas + " n WHERE n.nasabah_id = t.nomor_cif LIMIT 1), ''), "
         // The bureau number has no index in the core: the scan is not even started for a row
         // whose number could never match.
         "CASE WHEN t.nomor_cif NOT IN ('', '0') THEN NULLIF((SELECT n.nama_nasabah FROM " + nas +
         " n WHERE n.no_cif_slik = t.nomor_cif AND n.no_cif_slik NOT IN ('', '0') LIMIT 1), '') END, "
         "NULLIF((SELECT n.nama_nasabah FROM " + acc + " a JOIN " + nas + " n ON n.nasabah_id = "
         "a.nasabah_id WHERE a.no_rekening = t.no_rekening AND t.no_rekening <> '' LIMIT 1), ''), "
         "'-') AS nama_nasabah";
}

int64_t CountWithin10s(db::Pool& pool, const std::string& from_where,
                       const std::vector<db::Value>& args) {
  try {
    auto rs = pool.Query("SET STATEMENT max_statement_time=10 FOR SELECT COUNT(*) FROM " + from_where,
                         args);
    if (!rs.rows.empty() && rs.rows[0][0]) return std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
  }
  return 0;
}

// The count on a connection of its own while the rows stream on another: a listing costs the
// longer of the two, not their sum. Never fails (0, as CountWithin10s).
std::future<int64_t> CountAlongside(db::Pool& pool, const std::string& from_where,
                                    const std::vector<db::Value>& args) {
  try {
    return std::async(std::launch::async,
                      [&pool, from_where, args] { return CountWithin10s(pool, from_where, args); });
  } catch (const std::system_error&) {
    // No thread to spare: count here, before the rows.
    std::promise<int64_t> done;
    done.set_value(CountWithin10s(pool, from_where, args));
    return done.get_future();
  }
}

// A text as the listing's comparisons see it: trailing spaces and ASCII letter case do not count
// (the core's keys are compared under a case-blind, space-padded collation).
std::string Folded(const std::string& s) {
  std::string out = Lower(s);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Per key of `keys` (under its folded form), the name of its first match in `from` (`n` the
// customer table) unless that name is blank. One statement for the whole page: FIELD() tells
// which key a row matched, under the table's own collation.
void LookUpNames(db::Pool& pool, const std::vector<std::string>& keys, const std::string& key_col,
                 const std::string& from, const std::string& extra_where,
                 std::map<std::string, std::string>& found) {
  if (keys.empty()) return;
  std::string marks;
  std::vector<db::Value> args;
  for (size_t i = 0; i < keys.size(); ++i) {
    marks += i ? ",?" : "?";
    args.push_back(keys[i]);
  }
  std::vector<db::Value> all = args;
  all.insert(all.end(), args.begin(), args.end());
  auto rs = pool.Query("SELECT FIELD(" + key_col + "," + marks + "), n.nama_nasabah FROM " + from +
                           " WHERE " + key_col + " IN (" + marks + ")" + extra_where,
                       all);
  for (const auto& row : rs.rows) {
    if (row.size() < 2 || !row[0]) continue;
    const long long at = std::stoll(*row[0]);
    if (at < 1 || static_cast<size_t>(at) > keys.size()) continue;
    // The first match decides, even a blank one (which then counts as no name).
    found.emplace(Folded(keys[at - 1]), row[1].value_or(""));
  }
  for (auto it = found.begin(); it != found.end();)
    it = Folded(it->second).empty() ? found.erase(it) : std::next(it);
}

// The customer names of one page's rows, as NameExpr gives them: the core customer by number,
// else by bureau number (never for "" or "0"), else the account's customer, else "-". Three
// keyed reads of the page's own keys. The bureau number has no index in the core: its read costs
// one scan of the customer table for the page, and only for numbers the first read left
// unknown; `Settle` runs it. A page may go out before it with the rows it cannot change
// (`accounts_first` then reads the accounts of the waiting rows too, so that `Settle` is one
// statement).
class PageNames {
 public:
  PageNames(db::Pool& pool, const std::string& main_db, const std::string& table,
            const std::vector<db::Column>& cols, const std::vector<db::Row>& rows, bool accounts_first)
      : pool_(pool),
        nas_(db::QuoteIdent(main_db, "nasabah")),
        accounts_(db::QuoteIdent(main_db, AccountTable(table)) + " a JOIN " + nas_ +
                  " n ON n.nasabah_id = a.nasabah_id") {
    int cif_at = -1, acc_at = -1;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i].name == "nomor_cif") cif_at = static_cast<int>(i);
      if (cols[i].name == "no_rekening") acc_at = static_cast<int>(i);
    }
    // As the joined statement would fail on a form without them.
    if (cif_at < 0 || acc_at < 0) throw Error("kolom nomor_cif atau no_rekening tidak ada");
    auto cell = [](const db::Row& r, int at) {
      return static_cast<size_t>(at) < r.size() ? r[at] : std::optional<std::string>();
    };
    for (const auto& r : rows) {
      cif_.push_back(cell(r, cif_at));
      acc_.push_back(cell(r, acc_at));
    }
    names_.assign(rows.size(), "");
    decided_.assign(rows.size(), false);
    std::vector<std::string> cifs;
    for (const auto& c : cif_)
      if (c) cifs.push_back(*c);
    std::map<std::string, std::string> by_id;
    LookUpNames(pool_, Distinct(cifs), "n.nasabah_id", nas_ + " n", "", by_id);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!cif_[i]) continue;
      const std::string f = Folded(*cif_[i]);
      if (auto it = by_id.find(f); it != by_id.end()) Decide(i, it->second);
      else if (f != "" && f != "0") waiting_.push_back(i);
    }
    if (accounts_first || waiting_.empty()) ReadAccounts();
  }

  // Rows (positions in the page) whose name waits for the bureau read.
  const std::vector<size_t>& Waiting() const { return waiting_; }
  // The name of row `i`; "" while it waits.
  const std::string& Name(size_t i) const { return names_[i]; }

  void Settle() {
    if (waiting_.empty()) return;
    std::vector<std::string> bureau;
    for (size_t i : waiting_) bureau.push_back(*cif_[i]);
    std::map<std::string, std::string> by_bureau;
    // No order asked: the first match is the one a row-by-row lookup would meet first.
    LookUpNames(pool_, Distinct(bureau), "n.no_cif_slik", nas_ + " n",
                " AND n.no_cif_slik NOT IN ('', '0')", by_bureau);
    for (size_t i : waiting_)
      if (auto it = by_bureau.find(Folded(*cif_[i])); it != by_bureau.end()) Decide(i, it->second);
    waiting_.clear();
    if (!accounts_read_) ReadAccounts();
    for (size_t i = 0; i < names_.size(); ++i)
      if (!decided_[i]) Decide(i, ByAccount(i));
  }

 private:
  static std::vector<std::string> Distinct(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }

  void Decide(size_t i, const std::string& name) {
    names_[i] = name;
    decided_[i] = true;
  }

  std::string ByAccount(size_t i) const {
    if (!acc_[i]) return "-";
    auto it = by_account_.find(Folded(*acc_[i]));
    return it == by_account_.end() ? "-" : it->second;
  }

  // The accounts of the rows still without a name; those not waiting for the bureau read are
  // decided by them.
  void ReadAccounts() {
    accounts_read_ = true;
    std::vector<std::string> accounts;
    for (size_t i = 0; i < names_.size(); ++i)
      if (!decided_[i] && acc_[i] && !Folded(*acc_[i]).empty()) accounts.push_back(*acc_[i]);
    LookUpNames(pool_, Distinct(accounts), "a.no_rekening", accounts_, "", by_account_);
    std::vector<bool> waits(names_.size(), false);
    for (size_t i : waiting_) waits[i] = true;
    for (size_t i = 0; i < names_.size(); ++i)
      if (!decided_[i] && !waits[i]) Decide(i, ByAccount(i));
  }

  db::Pool& pool_;
  const std::string nas_, accounts_;
  std::vector<std::optional<std::string>> cif_, acc_;
  std::vector<std::string> names_;
  std::vector<bool> decided_;
  std::vector<size_t> waiting_;
  std::map<std::string, std::string> by_account_;
  bool accounts_read_ = false;
};

struct Listing {
  std::vector<db::Column> columns;
  std::string rows_json;  // "[…]"
  int64_t count = 0;
  // With names to follow: the page's names, waiting for PageNames::Settle.
  std::shared_ptr<PageNames> names_later;
};

Listing StreamRows(db::Pool& pool, const std::string& sql, const std::vector<db::Value>& args) {
  Listing l;
  l.rows_json = "[";
  auto conn = pool.Acquire();
  conn.Stream(
      sql, args, [&](const std::vector<db::Column>& cols) { l.columns = cols; },
      [&](const db::Row& row) {
        if (l.count++) l.rows_json += ',';
        AppendRowJson(l.rows_json, l.columns, row);
        return true;
      });
  l.rows_json += ']';
  return l;
}

// One page with its customer names (see PageNames); without them when a lookup fails, as the
// joined listing falls back. `later`: the names the bureau read decides are left null and follow
// the page (Listing::names_later) when some row waits for them.
Listing PageWithNames(db::Pool& pool, const std::string& sql, const std::vector<db::Value>& args,
                      const std::string& main_db, const std::string& table,
                      const std::string& qualified, bool later) {
  auto rs = pool.Query(sql, args);
  Listing l;
  l.columns = std::move(rs.columns);
  try {
    auto names = std::make_shared<PageNames>(pool, main_db, table, l.columns, rs.rows, later);
    if (!later) names->Settle();
    std::vector<bool> waits(rs.rows.size(), false);
    for (size_t i : names->Waiting()) waits[i] = true;
    l.columns.push_back(db::Column{"nama_nasabah", db::ColumnKind::kText});
    for (size_t i = 0; i < rs.rows.size(); ++i)
      rs.rows[i].push_back(waits[i] ? std::nullopt : std::optional<std::string>(names->Name(i)));
    if (!names->Waiting().empty()) l.names_later = std::move(names);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL] Nama nasabah {} tidak dapat digabung, data tanpa nama: {}", qualified,
               e.what());
  }
  l.rows_json = "[";
  for (const auto& row : rs.rows) {
    if (l.count++) l.rows_json += ',';
    AppendRowJson(l.rows_json, l.columns, row);
  }
  l.rows_json += ']';
  return l;
}

// The second line of a reply whose names follow its page: {"names":{"<row>":"<name>",…}} for the
// rows `namesPending` named. A failed read leaves them without a name, as a failed lookup leaves
// a listing.
std::string LaterNamesLine(PageNames& names, const std::string& qualified) {
  const std::vector<size_t> rows = names.Waiting();
  std::string out = "{\"names\":{";
  try {
    names.Settle();
    for (size_t k = 0; k < rows.size(); ++k) {
      if (k) out += ',';
      json::AppendQuoted(out, std::to_string(rows[k]));
      out += ':';
      json::AppendQuoted(out, names.Name(rows[k]));
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL] Nama nasabah {} tidak dapat digabung, data tanpa nama: {}", qualified,
               e.what());
    out.resize(std::string("{\"names\":{").size());
  }
  out += "}}\n";
  return out;
}

std::vector<std::string> Names(const std::vector<db::Column>& cols) {
  std::vector<std::string> out;
  for (const auto& c : cols) out.push_back(c.name);
  return out;
}

void AppendMember(std::string& out, const char* key, const std::string& raw_json) {
  if (out.size() > 1) out += ',';
  json::AppendQuoted(out, key);
  out += ':';
  out += raw_json;
}

std::string Quoted(const std::string& s) {
  std::string out;
  json::AppendQuoted(out, s);
  return out;
}

}  // namespace

void LapbulHandler::GetFormColumns(Request& q, Response& r) {
  std::string refusal;
  auto s = Admit(q, target_, q.Query("prefixTable"), q.Query("db"), refusal);
  if (!s) {
    json::OrderedJson o;
    o["success"] = false;
    o["error"] = refusal;
    return writeJSON(r, 200, o);
  }
  json::OrderedJson o;
  o["success"] = true;
  o["table"] = s->meta.TableName;
  o["columns"] = getFormColumnMetadata(s->target->pool.get(), s->meta.TableName, s->qualified, {});
  writeJSON(r, 200, o);
}

void LapbulHandler::GetFormDistinctValues(Request& q, Response& r) {
  std::string refusal;
  auto s = Admit(q, target_, q.Query("prefixTable"), q.Query("db"), refusal);
  if (!s) {
    json::OrderedJson o;
    o["success"] = false;
    o["error"] = refusal;
    return writeJSON(r, 400, o);
  }
  // The column goes into the statement back-quoted; one the form does not have would answer
  // with the database's text.
  const std::string column = q.Query("column");
  if (!column.empty()) {
    const ColumnTypes types = loadColumnTypes(*s->target->pool, s->qualified);
    json::OrderedJson o;
    o["success"] = false;
    if (types.empty()) {
      o["error"] = "Tabel " + s->qualified + " tidak ditemukan";
      return writeJSON(r, 404, o);
    }
    if (!types.count(column) && !types.count(Lower(column))) {
      o["error"] = "kolom tidak dikenal: " + column;
      return writeJSON(r, 400, o);
    }
  }
  http::AnswerDistinct(q, r, *s->target->pool, s->qualified, true);
}

void LapbulHandler::DynamicGet(Request& q, Response& r) {
  std::string refusal;
  auto s = Admit(q, target_, q.Query("prefixTable"), q.Query("db"), refusal);
  if (!s) return Failure(r, refusal);
  db::Pool& pool = *s->target->pool;
  const std::string code = Lower(q.Param("formCode"));
  const std::string& T = s->meta.TableName;
  const std::string periode = q.Query("periode");
  const bool with_total = q.Query("withTotal") == "true";
  const bool only_selisih = q.Query("onlySelisih") == "true";
  const bool position = code == "form0100" || code == "form0101" || code == "form0200";
  const std::string order = position ? " ORDER BY sandi_kantor, id" : " ORDER BY id";
  bool joined = IsNameForm(T) && q.Query("noJoin") != "true";
  const ColumnTypes types = loadColumnTypes(pool, s->qualified);
  const std::string& main_db = s->target->main_name;

  try {
    if (s->meta.Single) {
      Conds c = BuildConds(q, types, "", false, only_selisih, main_db, T, nullptr);
      Listing l = StreamRows(pool, "SELECT * FROM " + s->qualified + c.where + " LIMIT 1", c.args);
      if (with_total || !periode.empty()) {
        std::string out = "{";
        AppendMember(out, "success", "true");
        AppendMember(out, "periode", Quoted(periode));
        AppendMember(out, "table", Quoted(s->qualified));
        AppendMember(out, "rows", l.rows_json);
        AppendMember(out, "data", l.rows_json);
        AppendMember(out, "count", std::to_string(l.count));
        AppendMember(out, "total", std::to_string(l.count));
        AppendMember(out, "columns",
                     json::Encode(FormColumnMetadata(T, &types, Names(l.columns))));
        out += "}\n";
        return r.Send(200, "application/json", std::move(out));
      }
      return r.Send(200, "application/json", l.rows_json + "\n");
    }

    const int64_t limit_in = QueryInt(q, "limit");
    const int64_t page_in = QueryInt(q, "page");
    const int64_t size = limit_in > 0 ? std::min(limit_in, kMaxPage) : 0;
    const int64_t offset = size > 0 ? std::max<int64_t>(0, (page_in - 1) * size) : 0;
    const std::string paging =
        size > 0 ? " LIMIT " + std::to_string(size) + " OFFSET " + std::to_string(offset) : "";
    const bool object_reply = size > 0 || with_total || !q.Query("prefixTable").empty();
    // A pager that already knows the total of this filter asks for the rows alone, and asks for
    // the count on its own (countOnly) so that a first page never waits for it.
    const bool count_only = q.Query("countOnly") == "true";
    const bool counted = object_reply && q.Query("noCount") != "true";
    // A screen that shows a page before all its names: the rows whose name waits for the bureau
    // number's scan go out with a null name and their names follow on a second line.
    const bool names_later = object_reply && q.Query("namesLater") == "true";
    std::optional<std::string> name_value;
    if (joined) {
      for (const auto& [key, raw] : q.query_params)
        if (Lower(key) == "nama_nasabah") {
          const std::string v(utils::TrimSpace(raw));
          if (!v.empty()) name_value = v;
          break;
        }
    }

    if (count_only) {
      Conds c = BuildConds(q, types, "t.", position, only_selisih, main_db, T,
                           joined && name_value ? &*name_value : nullptr);
      std::string out = "{";
      AppendMember(out, "success", "true");
      AppendMember(out, "periode", Quoted(periode));
      AppendMember(out, "total", std::to_string(CountWithin10s(pool, s->qualified + " t" + c.where, c.args)));
      out += "}\n";
      return r.Send(200, "application/json", std::move(out));
    }

    int64_t total = 0;
    Listing l;
    bool done = false;
    if (joined) {
      try {
        Conds c = BuildConds(q, types, "t.", position, only_selisih, main_db, T,
                             name_value ? &*name_value : nullptr);
        std::future<int64_t> counting;
        if (counted) counting = CountAlongside(pool, s->qualified + " t" + c.where, c.args);
        if (name_value || size == 0) {
          l = StreamRows(pool,
                         "SELECT t.*, " + NameExpr(main_db, T) + " FROM " + s->qualified + " t" +
                             c.where + " ORDER BY t.id" + paging,
                         c.args);
        } else {
          // Names are looked up for the page only, not for the whole table.
          l = PageWithNames(pool,
                            "SELECT t.* FROM " + s->qualified + " t" + c.where + " ORDER BY t.id" + paging,
                            c.args, main_db, T, s->qualified, names_later);
        }
        if (counting.valid()) total = counting.get();
        done = true;
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [LAPBUL] Nama nasabah {} tidak dapat digabung, data tanpa nama: {}",
                   s->qualified, e.what());
      }
    }
    if (!done) {
      Conds c = BuildConds(q, types, "", position, only_selisih, main_db, T, nullptr);
      std::future<int64_t> counting;
      if (counted) counting = CountAlongside(pool, s->qualified + c.where, c.args);
      l = StreamRows(pool, "SELECT * FROM " + s->qualified + c.where + order + paging, c.args);
      if (counting.valid()) total = counting.get();
    }
    if (!object_reply) {
      l.rows_json += '\n';
      return r.Send(200, "application/json", std::move(l.rows_json));
    }
    std::string head = "{";
    AppendMember(head, "success", "true");
    AppendMember(head, "periode", Quoted(periode));
    if (counted) AppendMember(head, "total", std::to_string(total));
    AppendMember(head, "count", std::to_string(l.count));
    AppendMember(head, "page", std::to_string(page_in));
    AppendMember(head, "limit", std::to_string(limit_in));
    if (l.names_later) {
      std::string pending;
      for (size_t i : l.names_later->Waiting()) pending += (pending.empty() ? "" : ",") + std::to_string(i);
      AppendMember(head, "namesPending", "[" + pending + "]");
    }
    head += ",\"rows\":";
    std::string tail = ",\"table\":" + Quoted(s->qualified) + ",\"columns\":" +
                       json::Encode(FormColumnMetadata(T, &types, Names(l.columns))) +
                       "}\n";
    // `rows` and `data` carry the same list: it is held once and written twice.
    auto rows = std::make_shared<std::string>(std::move(l.rows_json));
    r.Stream(200, "application/json",
             [head = std::move(head), tail = std::move(tail), rows, names = l.names_later,
              target = s->target, qualified = s->qualified](http::StreamSink& sink) {
               if (sink.Write(head) && sink.Write(*rows) && sink.Write(",\"data\":") &&
                   sink.Write(*rows) && sink.Write(tail) && names)
                 sink.Write(LaterNamesLine(*names, qualified));
             });
  } catch (const std::exception& e) {
    Failure(r, e.what());
  }
}

void LapbulHandler::ExportExcel(Request& q, Response& r) {
  std::string refusal;
  auto s = Admit(q, target_, q.Query("prefixTable"), q.Query("db"), refusal);
  if (!s) return r.Send(400, "text/plain; charset=utf-8", refusal);
  db::Pool& pool = *s->target->pool;
  const std::string& T = s->meta.TableName;
  const bool joined = IsNameForm(T);
  const ColumnTypes types = loadColumnTypes(pool, s->qualified);
  if (types.empty())
    return r.Send(404, "text/plain; charset=utf-8", "Tabel " + s->qualified + " tidak ditemukan");
  std::optional<std::string> name_value;
  if (joined)
    for (const auto& [key, raw] : q.query_params)
      if (Lower(key) == "nama_nasabah") {
        const std::string v(utils::TrimSpace(raw));
        if (!v.empty()) name_value = v;
        break;
      }
  const std::string main_db = s->target->main_name;
  std::string sql;
  Conds c;
  if (joined) {
    c = BuildConds(q, types, "t.", false, false, main_db, T, name_value ? &*name_value : nullptr);
    sql = "SELECT t.*, " + NameExpr(main_db, T) + " FROM " + s->qualified + " t" + c.where +
          " ORDER BY t.id";
  } else {
    c = BuildConds(q, types, "", false, false, main_db, T, nullptr);
    sql = "SELECT * FROM " + s->qualified + c.where + " ORDER BY id";
  }
  static std::mt19937_64 rng{std::random_device{}()};
  static std::mutex rng_mu;
  std::string suffix;
  {
    std::lock_guard lk(rng_mu);
    suffix = std::to_string(rng());
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("rovalt_lapbul_" + suffix + ".xlsx");
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  } remove{path};
  try {
    {
      utils::XlsxWorkbook wb(path.string());
      auto conn = pool.Acquire();
      utils::BuildStyledSheetFromSqlRows(wb, "Data", T, conn, sql, c.args);
      wb.Save();
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    r.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", bytes.str());
    r.SetHeader("Content-Disposition", "attachment; filename=\"" + T + ".xlsx\"");
  } catch (const std::exception& e) {
    r.Send(500, "text/plain; charset=utf-8", e.what());
  }
}

namespace {

// One row's write as DynamicPost makes it: the written columns (the body members that name a
// column, each normalised by its type, the default flag, the `jumlah` mirror) and the row id.
struct RowWrite {
  std::vector<std::string> cols;
  std::vector<db::Value> vals;
  std::vector<std::string> types;  // each column's type as SHOW COLUMNS gave it
  std::optional<int64_t> id;
};

// Null when the row names no column of the table.
std::optional<RowWrite> BuildRowWrite(const ColumnTypes& types, json::Json body) {
  RowWrite w;
  auto id_it = body.find("id");
  w.id = LapbulHandler::parseId(id_it == body.end() ? nullptr : &*id_it);
  body.erase("id");
  body.erase("prefixTable");
  body.erase("db");
  std::optional<json::Json> jumlah;
  bool has_flag = false;
  for (const auto& [name, value] : body.items()) {
    const std::string col = ColumnOf(types, name);
    if (col.empty()) continue;
    json::Json v = LapbulHandler::normalizeValue(name, value, types.at(col), true);
    if (Lower(name) == "flag_detail") {
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) continue;
      has_flag = true;
    }
    if (Lower(name) == "jumlah") jumlah = v;
    w.cols.push_back(col);
    w.vals.push_back(ToDbValue(v));
    w.types.push_back(types.at(col));
  }
  // A row of nothing but the default flag is junk (an import whose headers name no column).
  if (w.cols.empty()) return std::nullopt;
  if (!has_flag && types.count("flag_detail")) {
    w.cols.push_back("flag_detail");
    w.vals.push_back(std::string("D01"));
    w.types.push_back(types.at("flag_detail"));
  }
  if (jumlah && types.count("saldo_real")) {
    auto it = std::find_if(w.cols.begin(), w.cols.end(), [](const std::string& c) { return Lower(c) == "saldo_real"; });
    if (it != w.cols.end())
      w.vals[it - w.cols.begin()] = ToDbValue(*jumlah);
    else {
      w.cols.push_back("saldo_real");
      w.vals.push_back(ToDbValue(*jumlah));
      w.types.push_back(types.at("saldo_real"));
    }
  }
  return w;
}


// Checks the row's values against the columns of the form's table on `c` (see utils::FitRow);
// throws utils::FieldMisfit. Returns the columns whose texts were cut (LongText::kCut only).
std::vector<std::string> FitRowWrite(db::Conn& c, const FormScope& s, RowWrite& w,
                                     utils::LongText long_text) {
  utils::FitOptions fit;
  fit.long_text = long_text;
  fit.dates_by_name = true;
  const std::string form = s.meta.TableName;
  fit.label = [&form](const std::string& column) {
    return LapbulHandler::FormFieldLabel(form, column);
  };
  return utils::FitRow(c, s.qualified, w.cols, w.vals, fit, &w.types);
}


int64_t CountOf(db::Conn& c, const std::string& sql, const std::vector<db::Value>& args) {
  try {
    auto rs = c.Query(sql, args);
    return !rs.rows.empty() && rs.rows[0][0] ? std::stoll(*rs.rows[0][0]) : 0;
  } catch (const std::exception&) {
    return 0;  // a failed count reads as no row
  }
}

struct Applied {
  const char* mode;  // "update" or "insert"
  bool changed;      // false: an update that found the row already holding every value
};

// Writes one row on `c` (inside the caller's transaction): by id when that row exists, the one
// row of a one-row form, else a new row; a document form is emptied before its new row.
Applied ApplyRowWrite(db::Conn& c, const FormScope& s, const ColumnTypes& types, const RowWrite& w) {
  const std::string& q = s.qualified;
  std::string set;
  for (size_t i = 0; i < w.cols.size(); ++i) set += utils::Cat({i ? "," : "", db::QuoteIdent(w.cols[i]), "=?"});
  const bool has_id_col = types.count("id") > 0;
  if (w.id && has_id_col && CountOf(c, "SELECT COUNT(*) FROM " + q + " WHERE id=?", {*w.id}) > 0) {
    std::vector<db::Value> args = w.vals;
    args.push_back(*w.id);
    // The pool's connections count changed rows (no CLIENT_FOUND_ROWS).
    return {"update", c.Exec("UPDATE " + q + " SET " + set + " WHERE id=?", args).affected_rows > 0};
  }
  if (s.meta.Single && CountOf(c, "SELECT COUNT(*) FROM " + q, {}) > 0)
    return {"update", c.Exec("UPDATE " + q + " SET " + set, w.vals).affected_rows > 0};
  std::vector<std::string> ins = w.cols;
  std::vector<db::Value> args = w.vals;
  if (w.id && has_id_col) {
    ins.push_back("id");
    args.push_back(*w.id);
  }
  std::string names, marks;
  for (size_t i = 0; i < ins.size(); ++i) {
    names += (i ? "," : "") + db::QuoteIdent(ins[i]);
    marks += i ? ",?" : "?";
  }
  // The form's one document row is replaced as a unit: a failed insert keeps the old row.
  if (s.meta.DeleteFirst) c.Exec("DELETE FROM " + q);
  c.Exec("INSERT INTO " + q + " (" + names + ") VALUES (" + marks + ")", args);
  return {"insert", true};
}

// The prefix and selector of a write: the query's, else the body's text members.
std::string WriteParam(const Request& q, const json::Json& body, const char* key) {
  std::string v = q.Query(key);
  if (v.empty() && body.contains(key) && body[key].is_string()) v = body[key].get<std::string>();
  return v;
}

constexpr size_t kMaxBulkRows = 2000;

// A refused batch; `row` (from 1) is the request's row that stopped it, 0 for none.
void BatchFailure(Response& r, const std::string& message, size_t row) {
  json::OrderedJson o;
  o["success"] = false;
  o["responseCode"] = "99";
  o["responseMessage"] = row ? "Baris " + std::to_string(row) + ": " + message : message;
  o["error"] = o["responseMessage"];
  if (row) o["row"] = row;
  writeJSON(r, 200, o);
}

}  // namespace

void LapbulHandler::DynamicPost(Request& q, Response& r) {
  json::Json body = json::Json::parse(q.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return Failure(r, "Payload JSON tidak valid");
  std::string refusal;
  auto s = Admit(q, target_, WriteParam(q, body, "prefixTable"), WriteParam(q, body, "db"), refusal);
  if (!s) return Failure(r, refusal);
  db::Pool& pool = *s->target->pool;
  const ColumnTypes types = loadColumnTypes(pool, s->qualified);
  auto w = BuildRowWrite(types, std::move(body));
  if (!w) return Failure(r, "Tidak ada kolom yang valid untuk disimpan");
  try {
    Applied done{"insert", true};
    // The check, the existence test and the write see the same rows.
    pool.WithTx([&](db::Conn& c) {
      FitRowWrite(c, *s, *w, utils::LongText::kRefuse);
      done = ApplyRowWrite(c, *s, types, *w);
    });
    json::OrderedJson o;
    o["success"] = true;
    o["responseCode"] = "00";
    o["responseMessage"] = done.changed ? "Record berhasil disimpan" : "Tidak ada perubahan";
    o["mode"] = done.mode;
    o["changed"] = done.changed;
    writeJSON(r, 200, o);
  } catch (const utils::FieldMisfit& e) {
    MisfitReply(r, e.what(), e.field);
  } catch (const std::exception& e) {
    Failure(r, e.what());
  }
}

// Many rows of one form, each written as DynamicPost writes it, all in one transaction: a row
// that cannot be written undoes the whole request, and the reply names that row, so an importer
// sending batches knows exactly which rows are stored.
void LapbulHandler::DynamicBulkPost(Request& q, Response& r) {
  json::Json body = json::Json::parse(q.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("rows") || !body["rows"].is_array())
    return Failure(r, "Payload JSON tidak valid");
  const json::Json& rows = body["rows"];
  for (const auto& row : rows)
    if (!row.is_object()) return Failure(r, "Payload JSON tidak valid");
  if (rows.size() > kMaxBulkRows)
    return Failure(r, "Terlalu banyak baris dalam satu permintaan (maksimal " + std::to_string(kMaxBulkRows) + ")");
  std::string refusal;
  auto s = Admit(q, target_, WriteParam(q, body, "prefixTable"), WriteParam(q, body, "db"), refusal);
  if (!s) return Failure(r, refusal);
  db::Pool& pool = *s->target->pool;
  const ColumnTypes types = loadColumnTypes(pool, s->qualified);
  std::vector<RowWrite> writes;
  writes.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto w = BuildRowWrite(types, rows[i]);
    if (!w) return BatchFailure(r, "Tidak ada kolom yang valid untuk disimpan", i + 1);
    writes.push_back(std::move(*w));
  }
  size_t at = 0, inserted = 0, updated = 0, unchanged = 0;
  // An import cuts a text longer than its column, as the form's import always has, and says
  // which columns it cut; any other value that does not fit refuses the batch with its row.
  std::vector<std::string> cut_columns;
  size_t cut_rows = 0;
  try {
    pool.WithTx([&](db::Conn& c) {
      inserted = updated = unchanged = cut_rows = 0;
      cut_columns.clear();
      for (at = 0; at < writes.size(); ++at) {
        RowWrite w = writes[at];
        const auto cut = FitRowWrite(c, *s, w, utils::LongText::kCut);
        if (!cut.empty()) ++cut_rows;
        for (const auto& col : cut)
          if (std::find(cut_columns.begin(), cut_columns.end(), col) == cut_columns.end())
            cut_columns.push_back(col);
        const Applied a = ApplyRowWrite(c, *s, types, w);
        (std::string_view(a.mode) == "insert" ? inserted : updated)++;
        if (!a.changed) ++unchanged;
      }
    });
  } catch (const utils::FieldMisfit& e) {
    json::OrderedJson o;
    o["success"] = false;
    o["responseCode"] = "99";
    o["responseMessage"] = "Baris " + std::to_string(at + 1) + ": " + e.what();
    o["error"] = o["responseMessage"];
    o["row"] = at + 1;
    o["field"] = e.field;
    return writeJSON(r, 200, o);
  } catch (const std::exception& e) {
    // Past the last row it was the commit that failed: no row to name.
    return BatchFailure(r, e.what(), at < writes.size() ? at + 1 : 0);
  }
  json::OrderedJson o;
  o["success"] = true;
  o["responseCode"] = "00";
  std::string message = "Berhasil menyimpan " + std::to_string(writes.size()) + " baris";
  if (!cut_columns.empty()) {
    std::string list;
    for (const auto& col : cut_columns) list += (list.empty() ? "" : ", ") + col;
    message += " (teks dipotong sesuai panjang kolom pada " + std::to_string(cut_rows) +
               " baris: " + list + ")";
  }
  o["responseMessage"] = message;
  o["saved"] = writes.size();
  o["inserted"] = inserted;
  o["updated"] = updated;
  o["unchanged"] = unchanged;
  o["cutColumns"] = cut_columns;
  o["cutRows"] = cut_rows;
  writeJSON(r, 200, o);
}

void LapbulHandler::DynamicDelete(Request& q, Response& r) {
  json::Json body = json::Json::parse(q.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) body = json::Json::object();
  std::string prefix = q.Query("prefixTable");
  if (prefix.empty() && body.contains("prefixTable") && body["prefixTable"].is_string())
    prefix = body["prefixTable"].get<std::string>();
  std::string selector = q.Query("db");
  if (selector.empty() && body.contains("db") && body["db"].is_string())
    selector = body["db"].get<std::string>();
  std::string refusal;
  auto s = Admit(q, target_, prefix, selector, refusal);
  if (!s) return Failure(r, refusal);
  auto id_it = body.find("id");
  const std::optional<int64_t> id = parseId(id_it == body.end() ? nullptr : &*id_it);
  if (!id) return Failure(r, "ID tidak valid");
  try {
    s->target->pool->Exec("DELETE FROM " + s->qualified + " WHERE id=?", {*id});
    json::OrderedJson o;
    o["success"] = true;
    o["responseCode"] = "00";
    o["responseMessage"] = "Record berhasil dihapus";
    writeJSON(r, 200, o);
  } catch (const std::exception& e) {
    Failure(r, e.what());
  }
}

std::string LapbulHandler::FormFieldLabel(const std::string& form, const std::string& column) {
  static std::mutex mu;
  static std::map<std::string, json::OrderedJson> lists;
  json::OrderedJson list;
  {
    std::lock_guard lk(mu);
    auto it = lists.find(form);
    if (it == lists.end())
      it = lists.emplace(form, LapbulHandler::FormColumnMetadata(form, nullptr, {})).first;
    list = it->second;
  }
  for (const auto& e : list)
    if (e.contains("name") && e["name"].is_string() && utils::EqualFold(e["name"].get<std::string>(), column) &&
        e.contains("label") && e["label"].is_string())
      return utils::TitleLabel(e["label"].get<std::string>());
  return column;
}

// The form routes' failure reply, with HTTP 400 and the column.
void LapbulHandler::MisfitReply(Response& r, const std::string& message, const std::string& field) {
  json::OrderedJson o;
  o["success"] = false;
  o["responseCode"] = "99";
  o["responseMessage"] = message;
  o["error"] = message;
  o["field"] = field;
  writeJSON(r, 400, o);
}

}  // namespace rovalt::lapbul
