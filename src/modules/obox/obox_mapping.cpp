/*
 * Keeps the table that maps form positions to ledger account codes, for the settings screens and
 * for the form runs. Tabs() ties each tab to its groups and bounds both directions: GetMapping
 * reads just those groups, and SaveEdits changes a row only if it belongs to them. Reading
 * tolerates failure tab by tab, while saving is one transaction that succeeds or fails whole. Form
 * runs read a group through ReadMappingGroup on their own connection, and ParseKodePerkList splits
 * a stored code list into signed codes.
 */
#include "modules/obox/obox_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "http/handler_util.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

struct Tab {
  const char* name;
  std::vector<std::string> groups;
};

// In the order the reply writes them (alphabetical).
const std::vector<Tab>& Tabs() {
  // Built on first use and never changed, so the pointers MappingTabGroups hands out stay valid
  // for the life of the program.
  static const std::vector<Tab> tabs = {
      {"lq005", {"LQ005"}},
      {"lq006", {"LQ00601", "LQ00602"}},
      {"op001", {"OP001"}},
      {"op002", {"OP002"}},
  };
  return tabs;
}

// Gives one bind value per text, matching a placeholder list made from the same vector's size.
std::vector<db::Value> Bound(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// A member read as text: a JSON text as sent, any other value in its printed form, trimmed;
// absent or null gives "".
std::string TextOf(const json::Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return std::string(utils::TrimSpace(it->dump()));
}

// A row id: a JSON number cut to an integer, a text read as a number once its commas are gone
// ("1,234" is 1234). Anything that does not read gives 0, which no row has.
int64_t IdOf(const json::Json& v) {
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else if (v.is_string()) {
    std::string s = v.get<std::string>();
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    const std::string t(utils::TrimSpace(s));
    char* end = nullptr;
    d = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    // The whole text must be consumed: "12abc" stops early and becomes 0, while "12.9" reads fully
    // and is cut to 12 below.
    if (t.empty() || end != t.c_str() + t.size()) d = 0;
  }
  // strtod also accepts "inf" and "nan", and converting a double outside the int64_t range is
  // undefined, so both are turned away before the cast.
  if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return 0;
  return static_cast<int64_t>(std::trunc(d));
}

// The target is fetched once, so all tabs of a reply come from the same database. Rows whose
// kode_sandi is NULL are left out.
void GetMapping(const service::ReportTargetHolder& holder, http::Response& r) {
  const auto t = holder.Get();
  json::Json out = json::Json::object();
  for (const Tab& tab : Tabs()) {
    json::Json list = json::Json::array();
    // The try sits inside the loop so that one failing tab does not cost the others; the reply is
    // still a 200 with that tab empty.
    try {
      if (!t->pool) throw Error("database utama belum terhubung");
      const std::string table = ResolveObxTable(t->pool, t->main_name, kMappingTable);
      const auto rs =
          t->pool->Query("SELECT id, kode_group, kode_sandi, deskripsi, kode_perk FROM " + table +
                             " WHERE kode_group IN (" + db::Placeholders(tab.groups.size()) +
                             ") AND kode_sandi IS NOT NULL ORDER BY id",
                         Bound(tab.groups));
      for (const auto& row : rs.rows) {
        json::Json o = json::Json::object();
        o["id"] = std::stoll(row[0].value_or("0"));
        o["form"] = row[1].value_or("");
        o["sandi_pos"] = row[2].value_or("");
        o["deskripsi"] = row[3].value_or("");
        o["kode_perk"] = row[4].value_or("");
        list.push_back(std::move(o));
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [OBOX] Gagal membaca mapping tab {}: {}", tab.name, e.what());
      // Drops rows gathered before the failure, so a tab is sent complete or empty, never cut
      // short.
      list = json::Json::array();
    }
    out[tab.name] = std::move(list);
  }
  http::WriteJSON(r, 200, out);
}

// A field the request leaves out arrives as "", and that empty text is what gets stored.
struct Edit {
  int64_t id;
  std::string kode_perk, deskripsi;
};

// Writes every edit whose id belongs to the tab's groups in one transaction; gives how many of
// the edits found their row. Throws what the database throws (nothing written then).
int SaveEdits(db::Pool& pool, const std::string& table, const std::vector<std::string>& groups,
              const std::vector<Edit>& edits) {
  // Of two edits of one id the later one is written, as two saves one after the other would.
  std::map<int64_t, const Edit*> last;
  // The map points into `edits`, which must stay unchanged until the transaction ends.
  for (const Edit& e : edits) last[e.id] = &e;
  int found_count = 0;
  pool.WithTx([&](db::Conn& c) {
    // Starts from zero inside the callback, so the count stays right even if the callback is run
    // again.
    found_count = 0;
    std::vector<db::Value> args = Bound(groups);
    for (const auto& [id, e] : last) args.emplace_back(id);
    // FOR UPDATE holds the matching rows until the commit, so none can vanish between this check
    // and the UPDATE. An id from another tab's group does not match and is therefore never
    // written.
    const auto rs = c.Query("SELECT id FROM " + table + " WHERE kode_group IN (" +
                                db::Placeholders(groups.size()) + ") AND id IN (" +
                                db::Placeholders(last.size()) + ") FOR UPDATE",
                            args);
    std::set<int64_t> found;
    for (const auto& row : rs.rows) found.insert(std::stoll(row[0].value_or("0")));
    // Counts edits, not rows: two edits of id 7 and one of id 8 give 3, though two rows are
    // written.
    for (const Edit& e : edits) found_count += found.count(e.id) ? 1 : 0;
    // Without this an empty `found` would build "IN ()", which is not valid SQL.
    if (found.empty()) return;
    std::string perk = "CASE id", desk = "CASE id";
    std::vector<db::Value> perk_args, desk_args, id_args;
    for (int64_t id : found) {
      perk += " WHEN ? THEN ?";
      desk += " WHEN ? THEN ?";
      // Every id in `found` was selected from the keys of `last`, so this lookup cannot insert a
      // null pointer.
      perk_args.insert(perk_args.end(), {id, last[id]->kode_perk});
      desk_args.insert(desk_args.end(), {id, last[id]->deskripsi});
      id_args.emplace_back(id);
    }
    // Values must follow the placeholders as they appear in the statement: the kode_perk pairs,
    // the deskripsi pairs, then the ids. Two rows bind 4 + 4 + 2 = 10 values.
    std::vector<db::Value> all = std::move(perk_args);
    all.insert(all.end(), desk_args.begin(), desk_args.end());
    all.insert(all.end(), id_args.begin(), id_args.end());
    // A CASE without ELSE gives NULL for an id it does not list, so the WHERE has to name exactly
    // the ids in the two CASEs.
    c.Exec("UPDATE " + table + " SET kode_perk = " + perk + " END, deskripsi = " + desk +
               " END WHERE id IN (" + db::Placeholders(id_args.size()) + ")",
           all);
  });
  return found_count;
}

// Bad JSON and an unknown tab are refused before the database is touched. Absent, null or empty
// `rows` is accepted and answers success with 0 rows.
void UpdateMapping(const service::ReportTargetHolder& holder, http::Request& q, http::Response& r) {
  const auto obj = http::ParseObject(q.body);
  const json::Json* rows = obj ? http::Member(*obj, "rows") : nullptr;
  if (!obj || (rows && !rows->is_null() && !rows->is_array()))
    return writeError(r, 400, "99", "Payload JSON tidak valid");
  const std::string tab = TextOf(*obj, "tab");
  const std::vector<std::string>* groups = MappingTabGroups(tab);
  if (!groups) return writeError(r, 400, "99", "Tab '" + tab + "' tidak dikenali");

  std::vector<Edit> edits;
  if (rows && rows->is_array())
    for (const auto& row : *rows) {
      // Entries that are not objects or carry no id are skipped without an error. An unreadable id
      // is kept as 0, finds no row and so is missing from the count.
      if (!row.is_object()) continue;
      auto id = row.find("id");
      if (id == row.end() || id->is_null()) continue;
      edits.push_back({IdOf(*id), TextOf(row, "kode_perk"), TextOf(row, "deskripsi")});
    }

  int count = 0;
  if (!edits.empty()) {
    const auto t = holder.Get();
    try {
      if (!t->pool) throw Error("database utama belum terhubung");
      count = SaveEdits(*t->pool, ResolveObxTable(t->pool, t->main_name, kMappingTable),
                        *groups, edits);
    } catch (const std::exception& e) {
      return writeError(r, 500, "99", "Gagal menyimpan mapping " + tab + ": " + e.what());
    }
  }
  // The ordered type keeps "success" ahead of "message" in the reply.
  json::OrderedJson o;
  o["success"] = true;
  o["message"] = "Berhasil update " + std::to_string(count) + " baris pada " + tab + ".";
  http::WriteJSON(r, 200, o);
}

}  // namespace

// Splits on semicolons and commas alike and drops empty elements: "101; -202,,303" gives 101 with
// +1, 202 with -1 and 303 with +1.
std::vector<SignedCode> ParseKodePerkList(std::string_view list) {
  std::vector<SignedCode> out;
  size_t start = 0;
  // With <=, a list ending in a separator gets one last empty element, which is dropped; the final
  // step sets start to size + 1 and ends the loop.
  while (start <= list.size()) {
    size_t end = list.find_first_of(";,", start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view el = utils::TrimSpace(list.substr(start, end - start));
    int sign = 1;
    // Only one minus is taken as the sign, and spaces after it are allowed, so "- 202" equals
    // "-202".
    if (!el.empty() && el.front() == '-') {
      sign = -1;
      el = utils::TrimSpace(el.substr(1));
    }
    if (!el.empty()) out.push_back({std::string(el), sign});
    start = end + 1;
  }
  return out;
}

// The sign plays no part and codes must match whole: a list with "-202" has "202" but not "20".
bool ListHasCode(std::string_view list, std::string_view code) {
  code = utils::TrimSpace(code);
  if (code.empty()) return false;
  for (const auto& c : ParseKodePerkList(list))
    if (c.code == code) return true;
  return false;
}

std::vector<MappingRow> ReadMappingGroup(db::Conn& conn, const service::ReportTarget& target,
                                         std::string_view group) {
  std::vector<MappingRow> out;
  // The number conversions are inside the try as well, so an unreadable id or bobot is reported as
  // a failure to read the table. A NULL bobot counts as 0.
  try {
    const auto rs =
        conn.Query("SELECT id, kode_sandi, deskripsi, kode_perk, bobot FROM " +
                       ResolveObxTable(target.pool, target.main_name, kMappingTable) +
                       " WHERE kode_group = ? ORDER BY id",
                   {std::string(group)});
    for (const auto& row : rs.rows)
      out.push_back({std::stoll(row[0].value_or("0")), row[1].value_or(""), row[2].value_or(""),
                     row[3].value_or(""), std::stod(row[4].value_or("0"))});
  } catch (const std::exception& e) {
    throw Error("gagal membaca " + std::string(kMappingTable) + ": " + e.what());
  }
  return out;
}

// The name must match exactly, including case; nullptr is how UpdateMapping recognises an unknown
// tab.
const std::vector<std::string>* MappingTabGroups(std::string_view tab) {
  for (const Tab& t : Tabs())
    if (tab == t.name) return &t.groups;
  return nullptr;
}

void HandleGetMapping(const service::ReportTargetHolder& target, http::Response& res) {
  GetMapping(target, res);
}

void HandleUpdateMapping(const service::ReportTargetHolder& target, http::Request& req,
                         http::Response& res) {
  UpdateMapping(target, req, res);
}

}  // namespace rovalt::obox
