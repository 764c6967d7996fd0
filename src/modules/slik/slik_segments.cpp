/*
 * Builds and runs the SQL for reading, filtering, saving and deleting rows of the SLIK segment
 * tables, either under their plain names or as prefixed tables of the reporting database. A
 * request's prefix or period is first turned into a quoted table name, client column names are
 * resolved against the table's own columns, and values are bound as arguments. Reads end in a plan
 * of SQL, arguments and total for the caller to run. Saves choose between update and insert inside
 * one transaction, and a changed CIF on an F01 row is carried to the other segments in that same
 * transaction.
 */
#include "modules/slik/slik_segments.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "http/handler_util.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/cell_json.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/sql_filter.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

using utils::EqualFold;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
using utils::Lower;
// True for one or more ASCII letters, digits or underscores; it guards column names that could not
// be looked up in the table.
bool IsIdentChars(const std::string& s) {
  static const RE2 re("^[A-Za-z0-9_]+$");
  return RE2::FullMatch(s, re);
}

// A JSON value as text the way the page means it ("" for null).
std::string Printed(const json::Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  // Numbers and booleans become their JSON text, so an id sent as 12 and one sent as "12" compare
  // alike.
  return v.dump();
}

// A WHERE fragment and its arguments. The arguments stand in the order of the `?` marks, so both
// must grow together.
struct KeyCond {
  std::string sql;
  std::vector<db::Value> args;
};

// A key column missing or empty matches NULL or '' (a joint account without its sequence).
KeyCond KeyCondition(const json::Json& values, const std::vector<std::string>& pks) {
  KeyCond k;
  for (const auto& pk : pks) {
    if (!k.sql.empty()) k.sql += " AND ";
    const json::Json* v = values.is_object() ? http::Member(values, pk) : nullptr;
    const std::string q = db::QuoteIdent(pk);
    // With no_rekening "77" and no sequence_joint_account the result is `no_rekening` = ? AND
    // (`sequence_joint_account` IS NULL OR `sequence_joint_account` = ''), with "77" as the only
    // argument. Comparing with a bound NULL would match nothing, hence the separate form.
    if (!v || v->is_null() || (v->is_string() && v->get<std::string>().empty())) {
      k.sql += "(" + q + " IS NULL OR " + q + " = '')";
    } else {
      k.sql += q + " = ?";
      k.args.push_back(JsonToValue(*v));
    }
  }
  return k;
}

// Reads the first cell of the first row as a number; no row or a NULL gives 0. A failing query
// throws, which leaves each caller to decide whether that ends the request.
int64_t Count(db::Conn& conn, const std::string& sql, const std::vector<db::Value>& args) {
  auto rs = conn.Query(sql, args);
  return rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
}

// A write that would give a unique key a value another row holds (ER_DUP_ENTRY).
constexpr unsigned kErrDupEntry = 1062;

// The `id` the save's body names when a row of `ref` has it (the editor sends the row it opened),
// else nullopt: a missing, empty or zero id names no row.
std::optional<db::Value> ExistingRowId(db::Conn& conn, const std::string& ref, const json::Json& row) {
  const json::Json* id = http::Member(row, "id");
  // Objects and arrays are turned away here because JsonToValue throws on them.
  if (!id || id->is_null() || id->is_object() || id->is_array()) return std::nullopt;
  const std::string text = Trim(Printed(*id));
  if (text.empty() || text == "0") return std::nullopt;
  const db::Value v = JsonToValue(*id);
  // An id that no row holds counts as none, so the save goes on by its key columns instead of
  // updating nothing.
  if (Count(conn, "SELECT COUNT(*) FROM " + ref + " WHERE `id` = ?", {v}) == 0) return std::nullopt;
  return v;
}

}  // namespace

// Maps a segment's short name to its table and the columns that identify a row. Built on the first
// call and constant afterwards, so the returned reference stays valid.
const std::map<std::string, SegmentConfig>& SegmentMap() {
  static const std::map<std::string, SegmentConfig> m = {
      {"slik-keuangan", {"slik_keuangan", {"nasabah_id"}}},
      {"slik-pemilik", {"slik_pemilik", {"id"}}},
      {"d01", {"slik_d01", {"cif"}}},
      {"d02", {"slik_d02", {"cif"}}},
      {"f01", {"slik_f01", {"no_rekening"}}},
      {"f02", {"slik_f02", {"no_rekening", "sequence_joint_account"}}},
      {"f06", {"slik_f06", {"no_rekening"}}},
      // One collateral backs several accounts, a row each (the templates' uk_agunan_rekening).
      {"a01", {"slik_a01", {"kode_register_agunan", "no_rekening"}}},
      {"p01", {"slik_p01", {"no_identitas_penjamin", "no_rekening"}}},
      {"k01", {"slik_k01", {"cif"}}},
      {"m01", {"slik_m01", {"no_identitas", "cif"}}},
  };
  return m;
}

// Lists the columns for display: `id` and `status_kirim` first, then those of the registry's
// definition in its order. A table the registry does not know yields just the first two.
json::OrderedJson getSlikColumnMetadata(const std::string& table) {
  json::OrderedJson out = json::OrderedJson::array();
  auto entry = [&](const std::string& name, const std::string& type, const std::string& label) {
    out.push_back({{"name", name}, {"key", name}, {"type", type}, {"label", label}});
  };
  entry("id", "number", "ID");
  entry("status_kirim", "string", "STATUS KIRIM");
  std::string bare = table;
  // The registry is matched by table name or by short key, so "slik_f01" is also tried as "f01".
  if (Lower(bare).rfind("slik_", 0) == 0) bare = bare.substr(5);
  const tablemap::TableDef* def = nullptr;
  for (const auto& [key, d] : tablemap::SlikTableRegistry())
    if (EqualFold(d.Table, table) || EqualFold(key, bare)) def = &d;
  if (!def) return out;
  const bool f01 = EqualFold(table, "slik_f01");
  for (const auto& c : def->Columns) {
    // Already added at the top; a second entry would repeat the column.
    if (c.Name == "status_kirim") continue;
    std::string label = c.Name == "flag_detail" ? "DETAIL" : c.Name;
    // "no_rekening" becomes "NO REKENING"; `flag_detail` has its fixed label and is left alone.
    if (c.Name != "flag_detail")
      for (char& ch : label) ch = ch == '_' ? ' ' : static_cast<char>(std::toupper(ch));
    entry(c.Name, c.Type, label);
    // The table has no such column: PlanDynamicGet computes it for F01 from the CIF, so it is
    // listed right after it.
    if (f01 && c.Name == "cif") entry("nama_nasabah", "string", "NAMA NASABAH");
  }
  return out;
}

// Builds the quoted name without asking the database whether the table exists. The reporting
// database is named when the selector asks for it or a prefix is given; otherwise the name stays
// unqualified and resolves in the connection's default database.
std::string resolveTable(const std::string& reporting, const std::string& selector,
                         const std::string& prefix, const std::string& table) {
  const std::string name = prefix.empty() ? table : prefix + "_" + table;
  if (EqualFold(selector, "pelaporan") || !prefix.empty()) return db::QuoteIdent(reporting, name);
  return db::QuoteIdent(name);
}

namespace {

// The report table `name` of the reporting database, back-quoted; NotFound when absent, so that
// the reply names the table and not the database's text.
std::string ExistingReportTable(const SlikService& svc, const std::string& name) {
  const std::string ref = db::QuoteIdent(svc.DbPelaporan(), name);
  // Without a pool the check is skipped and the name returned; the callers that go on to query
  // test the pool themselves and report the lost connection.
  if (db::PoolPtr pool = svc.Pool();
      pool && pool->Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                          "TABLE_NAME = ?",
                          {svc.DbPelaporan(), name})
                  .rows.empty())
    throw NotFound("Tabel laporan " + name + " tidak ditemukan");
  return ref;
}

}  // namespace

// Picks the table a request means: a prefix wins over a period, and with neither the plain table
// is used. Only the first two cases are checked for existence.
std::string ResolveTableRef(const SlikService& svc, const std::string& periode,
                            const std::string& prefix, const std::string& tmpl) {
  if (!prefix.empty()) {
    // The prefix becomes part of an identifier, which cannot be bound as an argument, so it is
    // validated before the name is built.
    if (!IsValidPrefix(prefix)) throw SegmentBadRequest("prefix tidak valid: " + prefix);
    return ExistingReportTable(svc, prefix + "_" + tmpl);
  }
  if (!periode.empty()) {
    std::string p;
    for (char c : periode)
      if (c != '-') p += c;
    // Dashes are dropped and the first six digits kept: "2024-01-31" becomes "20240131" and, for
    // slik_f01, the table 202401_0_slik_f01. "2024-1" leaves five digits and is refused.
    if (p.size() < 6 || !std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); }))
      throw SegmentBadRequest("periode tidak valid: " + periode);
    return ExistingReportTable(svc, p.substr(0, 6) + "_0_" + tmpl);
  }
  return db::QuoteIdent(tmpl);
}

// Column names with their lower-cased types, in table order. A failed query gives an empty list,
// which callers read differently: PlanDynamicGet and GetDistinctValues then let the later query
// report the problem, while DynamicPost finds no column to save and throws.
std::vector<std::pair<std::string, std::string>> loadColumnTypes(db::Conn& conn,
                                                                 const std::string& ref) {
  std::vector<std::pair<std::string, std::string>> out;
  try {
    auto rs = conn.Query("SHOW COLUMNS FROM " + ref);
    for (const auto& r : rs.rows)
      if (r.size() > 1 && r[0]) out.emplace_back(*r[0], Lower(r[1].value_or("")));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// Converts a JSON scalar to a bindable value; true and false become 1 and 0. Objects and arrays
// have no column form and throw.
db::Value JsonToValue(const json::Json& v) {
  if (v.is_null()) return db::Null{};
  if (v.is_boolean()) return int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  throw Error("nilai objek atau daftar tidak dapat disimpan");
}

json::OrderedJson SegmentCell(const db::Column& column, const std::optional<std::string>& cell) {
  return utils::CellJson(column, cell);
}

// Prepares a filtered, sorted and optionally paged read and counts its rows, leaving the fetch to
// the caller. For F01 it first tries a query that adds the customer's name; if the server rejects
// that, it falls back to the bare table. A limit below 1 means the whole result.
DynamicGetPlan PlanDynamicGet(const SlikService& svc, const std::string& tmpl,
                              const std::string& periode, const std::string& prefix,
                              const std::vector<std::string>& pks, int64_t page, int64_t limit,
                              const std::map<std::string, std::string>& filters) {
  const std::string ref = ResolveTableRef(svc, periode, prefix, tmpl);
  const bool f01 = EqualFold(tmpl, "slik_f01");
  db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("koneksi database utama belum tersedia");
  db::Conn conn = pool->Acquire();
  const auto columns = loadColumnTypes(conn, ref);
  // The table's own spelling of a client column name, or nullopt.
  auto column_of = [&](const std::string& name) -> std::optional<std::string> {
    // The match ignores case but returns the table's spelling, so the SQL never carries the
    // client's own text when the columns are known.
    for (const auto& [c, t] : columns)
      if (EqualFold(c, name)) return c;
    if (columns.empty() && IsIdentChars(name)) return name;  // the read itself reports the table
    return std::nullopt;
  };
  std::string sort_by, sort_dir, only_selisih, name_filter;
  bool has_name_filter = false;
  std::vector<std::pair<std::string, std::string>> col_filters;
  for (const auto& [k, v] : filters) {
    // These three keys are control settings and match by exact case; every other key has to be a
    // column, or the computed name for F01, or the request is refused.
    if (k == "sortBy") sort_by = v;
    else if (k == "sortDir") sort_dir = v;
    else if (k == "onlySelisih") only_selisih = v;
    else if (f01 && EqualFold(k, "nama_nasabah")) {
      has_name_filter = true;
      name_filter = v;
    } else {
      auto c = column_of(k);
      if (!c) throw SegmentBadRequest("kolom tidak dikenal: " + k);
      col_filters.emplace_back(*c, v);
    }
  }
  bool sort_name = false;
  if (!sort_by.empty()) {
    // The computed name is no table column, so it is flagged apart and later sorted by its alias.
    if (f01 && EqualFold(sort_by, "nama_nasabah")) sort_name = true;
    else if (auto c = column_of(sort_by)) sort_by = *c;
    else throw SegmentBadRequest("kolom tidak dikenal: " + sort_by);
  }
  // Any direction other than "desc", including none, sorts ascending.
  const bool desc = EqualFold(sort_dir, "desc");
  // Pages count from 0: page 2 with limit 50 gives LIMIT 50 OFFSET 100.
  const std::string limit_sql =
      limit >= 1 ? " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(page * limit)
                 : "";

  const std::string rep = svc.DbPelaporan();
  std::string d01ref, d02ref;
  if (f01) {
    // Resolved outside the try block below, so a period or prefix whose D01 or D02 table is absent
    // ends in NotFound and not in the fallback without names.
    d01ref = ResolveTableRef(svc, periode, prefix, "slik_d01");
    d02ref = ResolveTableRef(svc, periode, prefix, "slik_d02");
  }
  const std::string nref = db::QuoteIdent(svc.DbMainName(), "nasabah");
  // Names per row: correlated lookups for a page (only its rows are looked up), grouped joins for
  // a whole read (each lookup table read once).
  const std::string cd1 = "(SELECT MAX(x.nama_lengkap) FROM " + d01ref + " x WHERE x.cif = t.cif)";
  const std::string cd2 =
      "(SELECT MAX(x.nama_badan_usaha) FROM " + d02ref + " x WHERE x.cif = t.cif)";
  const std::string cn =
      "(SELECT MAX(x.nama_nasabah) FROM " + nref + " x WHERE x.nasabah_id = t.cif)";
  const bool paged = limit >= 1;
  // The same expressions serve the name column and the name filter. The unpaged forms refer to the
  // aliases d01, d02 and n, so they work only where those joins are in the FROM part.
  const std::string e1 = paged ? cd1 : "d01.nm", e2 = paged ? cd2 : "d02.nm", e3 = paged ? cn : "n.nm";
  // The first non-empty name wins in the order D01, D02, nasabah. NULLIF turns an empty text into
  // NULL so that COALESCE passes on to the next source; '-' stands when all three are blank.
  const std::string name_expr =
      "COALESCE(NULLIF(" + e1 + ",''), NULLIF(" + e2 + ",''), NULLIF(" + e3 + ",''), '-')";

  // Conditions, qualified by `t` or not.
  auto conditions = [&](bool joined, std::vector<db::Value>& args, bool with_name) {
    std::string where;
    auto add = [&](const std::string& c) { where += (where.empty() ? " WHERE " : " AND ") + c; };
    if (joined && only_selisih == "true") add("COALESCE(t.`selisih`, 0) <> 0");
    if (joined && with_name && has_name_filter) {
      // The filter looks at all three sources and not at the name displayed: a row showing its D01
      // name also matches when only its nasabah name contains the text. The three arguments are
      // added here, ahead of the column filters, to keep the order of the `?` marks.
      add("(" + e1 + " LIKE ? OR " + e2 + " LIKE ? OR " + e3 + " LIKE ?)");
      for (int i = 0; i < 3; ++i) args.emplace_back("%" + name_filter + "%");
    }
    // A filter for which the builder returns no condition is left out, arguments included.
    for (const auto& [c, v] : col_filters) {
      auto f = utils::BuildSQLFilter(joined && f01 ? "t." + c : c, v);
      if (f.condition.empty()) continue;
      add(f.condition);
      args.insert(args.end(), f.args.begin(), f.args.end());
    }
    // F01 is excluded because this unjoined form serves it only as the fallback, which drops the
    // difference filter.
    if (!joined && !f01 && only_selisih == "true") add("COALESCE(`selisih`, 0) <> 0");
    return where;
  };
  auto order = [&](bool joined, bool allow_name) {
    const std::string q = joined && f01 ? "t." : "";
    // A sort by the computed name applies only where the query selects that name.
    if (!sort_by.empty() && (!sort_name || allow_name)) {
      const std::string col = sort_name ? "nama_nasabah" : q + db::QuoteIdent(sort_by);
      return " ORDER BY " + col + (desc ? " DESC" : " ASC");
    }
    // Without a requested sort the key columns fix the order; without any order the server could
    // repeat or miss rows between pages.
    std::string o;
    for (const auto& pk : pks) o += (o.empty() ? " ORDER BY " : ", ") + q + db::QuoteIdent(pk);
    return o;
  };

  DynamicGetPlan plan;
  if (f01) {
    std::vector<db::Value> args;
    const std::string where = conditions(true, args, true);
    std::string from = ref + " t";
    // Grouping by CIF before joining keeps one row per account; joining the raw tables would
    // multiply an account whose CIF occurs more than once.
    if (!paged)
      from += " LEFT JOIN (SELECT cif, MAX(nama_lengkap) nm FROM " + d01ref +
              " GROUP BY cif) d01 ON d01.cif = t.cif LEFT JOIN (SELECT cif, MAX(nama_badan_usaha)"
              " nm FROM " + d02ref + " GROUP BY cif) d02 ON d02.cif = t.cif LEFT JOIN (SELECT "
              "nasabah_id, MAX(nama_nasabah) nm FROM " + nref +
              " GROUP BY nasabah_id) n ON n.nasabah_id = t.cif";
    const std::string sql =
        "SELECT t.*, " + name_expr + " AS nama_nasabah FROM " + from + where + order(true, true);
    bool ok = true;
    try {
      // The count needs the lookups only for the name filter.
      std::vector<db::Value> cargs;
      // Built a second time so that the count has its own argument list beside that of the select.
      const std::string cwhere = conditions(true, cargs, true);
      std::string cfrom = ref + " t";
      // Paged expressions carry their own subqueries and need no join, but the unpaged name filter
      // refers to the join aliases.
      if (has_name_filter && !paged) cfrom = from;
      try {
        plan.total = Count(conn, "SELECT COUNT(*) FROM " + cfrom + cwhere, cargs);
      } catch (const std::exception&) {
        // A failed count does not stop the read; the total is then reported as 0.
        plan.total = 0;
      }
      // LIMIT 0 makes the server check tables, columns and arguments without returning rows, so a
      // bad join shows up here, while the fallback is still possible, and not when the caller runs
      // the plan.
      conn.Query(sql + " LIMIT 0", args);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Baca F01 dengan nama gagal, diulang tanpa join: {}", e.what());
      ok = false;
    }
    if (ok) {
      plan.select_sql = sql + limit_sql;
      plan.args = std::move(args);
      return plan;
    }
    // `conditions` and `order` capture these variables by reference, so clearing them changes what
    // the calls below build. Column filters and a sort by a real column survive; the name filter,
    // the name sort and the difference filter do not, and the rows come without `nama_nasabah`.
    has_name_filter = false;
    only_selisih.clear();
    const bool keep_sort = !sort_by.empty() && !sort_name;
    if (!keep_sort) sort_by.clear();
  }
  // Reached by all tables but F01, and by F01 after its query with names has failed.
  std::vector<db::Value> args;
  const std::string where = conditions(false, args, false);
  const std::string sql = "SELECT * FROM " + ref + where + order(false, false);
  try {
    plan.total = Count(conn, "SELECT COUNT(*) FROM " + ref + where, args);
  } catch (const std::exception&) {
    plan.total = 0;
  }
  try {
    conn.Query(sql + " LIMIT 0", args);
  } catch (const std::exception& e) {
    // No further fallback exists here, so the failure goes to the caller with the table's name.
    throw Error("gagal query " + ref + ": " + e.what());
  }
  plan.select_sql = sql + limit_sql;
  plan.args = std::move(args);
  return plan;
}

// Distinct values of one column, for a table chosen as in PlanDynamicGet. The column is checked
// first; when the columns cannot be listed the name passes through to the query.
std::vector<json::OrderedJson> GetDistinctValues(const SlikService& svc, const std::string& tmpl,
                                                 const std::string& periode,
                                                 const std::string& prefix,
                                                 const std::string& column) {
  const std::string ref = ResolveTableRef(svc, periode, prefix, tmpl);
  db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("koneksi database utama belum tersedia");
  {
    // The inner block gives the connection back before the pool is used again below, so one call
    // does not hold one connection while asking for another.
    db::Conn conn = pool->Acquire();
    const auto cols = loadColumnTypes(conn, ref);
    bool known = cols.empty();
    for (const auto& [c, t] : cols) known = known || EqualFold(c, column);
    if (!known) throw SegmentBadRequest("kolom tidak dikenal: " + column);
  }
  std::vector<json::OrderedJson> out;
  for (const auto& v : utils::FetchDistinctValues(*pool, ref, column, 100000))
    out.push_back(v.ToJson());
  return out;
}

json::OrderedJson CifCascadeResult::ToJson() const {
  json::OrderedJson j;
  j["oldCif"] = OldCif;
  j["newCif"] = NewCif;
  j["mode"] = Mode;
  // Starts as an object, so a result without changed rows prints {} and not null.
  json::OrderedJson a = json::OrderedJson::object();
  for (const auto& [k, v] : Affected) a[k] = v;
  j["affected"] = a;
  return j;
}

// Words the reply to a save, with the rows changed per segment. No cascade result means a plain
// save.
std::string SummaryMessage(const std::optional<CifCascadeResult>& r) {
  if (!r) return "Data berhasil disimpan!";
  std::string list;
  // The fixed list sets the order of the text: two F01 rows and one D01 row read "D01 (1), F01
  // (2)". Segments without changed rows are passed over.
  for (const char* code : {"D01", "D02", "A01", "P01", "F01", "F06", "F02", "M01", "K01"}) {
    auto it = r->Affected.find(code);
    if (it == r->Affected.end() || it->second <= 0) continue;
    list += (list.empty() ? "" : ", ") + std::string(code) + " (" + std::to_string(it->second) + ")";
  }
  if (r->Mode == "merge") {
    if (!list.empty())
      return "Data berhasil disimpan & CIF " + r->OldCif + " → " + r->NewCif + " disinkronkan (" +
             list + "; debitur tujuan sudah ada di D01/D02)";
    return "Data berhasil disimpan & fasilitas dipindahkan ke CIF " + r->NewCif +
           " (debitur sudah ada di D01/D02)";
  }
  if (!list.empty())
    return "Data berhasil disimpan & CIF " + r->OldCif + " → " + r->NewCif +
           " ikut disinkronkan ke: " + list;
  return "Data berhasil disimpan (CIF " + r->OldCif + " → " + r->NewCif + ")";
}

// Carries a changed CIF to the other segments, on the caller's connection so that it belongs to
// the caller's transaction. If neither D01 nor D02 knows the new CIF, the debtor is renamed
// everywhere ("rename"). If one does, only this account's collateral and guarantor rows move
// ("merge"), and the old debtor's rows may be switched off. Returns nullopt when a CIF is blank or
// both are equal after trimming.
std::optional<CifCascadeResult> CascadeCifChange(db::Conn& conn, const SlikService& svc,
                                                 const std::string& prefix_in,
                                                 const std::string& no_rekening,
                                                 const std::string& old_cif_in,
                                                 const std::string& new_cif_in) {
  const std::string old_cif = Trim(old_cif_in), new_cif = Trim(new_cif_in),
                    acc = Trim(no_rekening), prefix = Trim(prefix_in);
  if (old_cif.empty() || new_cif.empty() || old_cif == new_cif) return std::nullopt;
  const std::string rep = svc.DbPelaporan(), main = svc.DbMainName();
  auto table = [&](const std::string& seg) {
    const std::string t = "slik_" + Lower(seg);
    return prefix.empty() ? db::QuoteIdent(t) : db::QuoteIdent(rep, prefix + "_" + t);
  };
  // Tells whether the segment's table has `status_kirim`; statements naming that column are built
  // only where it exists.
  auto has_flag = [&](const std::string& seg) {
    const std::string t = "slik_" + Lower(seg);
    if (prefix.empty()) return utils::CheckColumnExists(svc.Pool(), main, t, "status_kirim");
    return utils::CheckTableExists(svc.Pool(), rep, prefix + "_" + t) &&
           utils::CheckColumnExists(svc.Pool(), rep, prefix + "_" + t, "status_kirim");
  };
  CifCascadeResult r;
  r.OldCif = old_cif;
  r.NewCif = new_cif;
  // A failing statement is logged and the remaining segments still run; its segment is simply
  // absent from `Affected`, as is one where no row changed.
  auto run = [&](const std::string& seg, const std::string& sql, const std::vector<db::Value>& a) {
    try {
      const auto n = conn.Exec(sql, a).affected_rows;
      if (n > 0) r.Affected[seg] += static_cast<int64_t>(n);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Sinkron CIF {} gagal: {}", seg, e.what());
    }
  };
  auto exists_in = [&](const std::string& seg) {
    try {
      return Count(conn, "SELECT COUNT(*) FROM " + table(seg) + " WHERE TRIM(cif) = ?",
                   {new_cif}) > 0;
    } catch (const std::exception&) {
      return false;
    }
  };
  // Has to be asked before any update: the rename itself writes the new CIF into D01 and D02.
  const bool known = exists_in("D01") || exists_in("D02");
  if (!known) {
    r.Mode = "rename";
    for (const char* seg : {"F01", "F02", "F06", "D01", "D02", "M01", "K01"})
      run(seg, "UPDATE " + table(seg) + " SET cif = ? WHERE TRIM(cif) = ?", {new_cif, old_cif});
    for (const char* seg : {"A01", "P01"}) {
      if (acc.empty())
        run(seg, "UPDATE " + table(seg) + " SET cif = ? WHERE TRIM(cif) = ?", {new_cif, old_cif});
      else
        run(seg, "UPDATE " + table(seg) + " SET cif = ? WHERE TRIM(cif) = ? OR TRIM(no_rekening) = ?",
            {new_cif, old_cif, acc});
    }
    return r;
  }
  r.Mode = "merge";
  if (!acc.empty())
    for (const char* seg : {"A01", "P01"})
      run(seg, "UPDATE " + table(seg) + " SET cif = ? WHERE TRIM(no_rekening) = ?", {new_cif, acc});
  // Counts the old CIF's facilities that are still to be sent. DynamicPost has already updated the
  // saved account's row, so that one no longer counts.
  int64_t sendable = 0;
  for (const char* seg : {"F01", "F06"}) {
    const std::string cond =
        has_flag(seg) ? " AND COALESCE(status_kirim, 1) = 1" : std::string();
    try {
      sendable += Count(conn, "SELECT COUNT(*) FROM " + table(seg) + " WHERE TRIM(cif) = ?" + cond,
                        {old_cif});
    } catch (const std::exception&) {
    }
  }
  // The old debtor still has a facility to report, so its master rows must stay switched on.
  if (sendable != 0) return r;
  for (const char* seg : {"D01", "D02", "M01", "K01"})
    if (has_flag(seg))
      run(seg,
          "UPDATE " + table(seg) +
              " SET status_kirim = 0 WHERE TRIM(cif) = ? AND (status_kirim IS NULL OR "
              "status_kirim <> 0)",
          {old_cif});
  return r;
}

std::string SegmentFieldLabel(const std::string& column) {
  return EqualFold(column, "flag_detail") ? "Detail" : utils::TitleLabel(column);
}

// Saves one row: matching its keys, it updates or inserts, except that an A01 row with a known id
// is updated by that id. The result tells the mode ("update", "insert" or "skip"), whether stored
// values changed on an update, and any CIF cascade.
PostResult DynamicPost(const SlikService& svc, const std::string& tmpl, const json::Json& body,
                       const std::vector<std::string>& pks) {
  std::string prefix;
  json::Json row = json::Json::object();
  for (const auto& [k, v] : body.items()) {
    if (EqualFold(k, "prefixTable")) {
      // The prefix chooses the table and is kept out of the row, where it would otherwise count as
      // a field.
      if (v.is_string()) prefix = Trim(v.get<std::string>());
    } else {
      row[k] = v;
    }
  }
  // These two tables may be saved without a prefix; every other one must name its report period's
  // table.
  const bool core = tmpl == "slik_keuangan" || tmpl == "slik_pemilik";
  if (!core && prefix.empty()) throw SegmentBadRequest("prefixTable wajib disertakan");
  if (!prefix.empty() && !IsValidPrefix(prefix))
    throw SegmentBadRequest("prefix tidak valid: " + prefix);
  if (row.empty()) throw Error("tidak ada data untuk disimpan");
  const std::string ref = prefix.empty() ? db::QuoteIdent(tmpl)
                                         : ExistingReportTable(svc, prefix + "_" + tmpl);
  db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("koneksi database utama belum tersedia");
  PostResult out;
  pool->WithTx([&](db::Conn& conn) {
    // Resets the result, so nothing set by an earlier pass through this function could remain.
    out = PostResult{};
    const auto types = loadColumnTypes(conn, ref);
    std::vector<std::pair<std::string, db::Value>> kept;
    json::Json kept_json = json::Json::object();
    // Going through the table's columns and not the body's fields drops unknown fields. The lookup
    // is by exact spelling, so a field in another case is dropped too.
    for (const auto& [c, t] : types) {
      auto it = row.find(c);
      if (it == row.end()) continue;
      kept.emplace_back(c, normalizeValue(c, *it, t, true));
      kept_json[c] = *it;
    }
    if (kept.empty()) throw Error("tidak ada kolom valid untuk disimpan");
    if (tmpl == "slik_d01" || tmpl == "slik_d02") {
      auto text = [&](const std::string& c) -> std::string {
        for (const auto& [k, v] : kept)
          if (k == c && std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
        return "";
      };
      // For D01 and D02 an empty `no_telepon` takes over the mobile number. A filled one stays,
      // and nothing happens when the mobile number is blank too.
      const std::string hp = Trim(text("no_telepon_genggam"));
      bool has_tel = false;
      for (auto& [k, v] : kept)
        if (k == "no_telepon") {
          has_tel = true;
          if (Trim(text("no_telepon")).empty() && !hp.empty()) v = hp;
        }
      if (!has_tel && !hp.empty()) {
        // The body did not send the field, so it is added, but only if the table has that column.
        for (const auto& [c, t] : types)
          if (c == "no_telepon") kept.emplace_back("no_telepon", hp);
      }
    }
    {
      std::vector<std::string> names;
      std::vector<db::Value> values;
      std::vector<std::string> seen;
      for (const auto& [c, v] : kept) {
        names.push_back(c);
        values.push_back(v);
        // The types are lined up with `names` entry by entry; a column without a known type gets
        // an empty text.
        auto t = std::find_if(types.begin(), types.end(), [&](const auto& e) { return e.first == c; });
        seen.push_back(t == types.end() ? "" : t->second);
      }
      utils::FitOptions fit;
      fit.label = SegmentFieldLabel;
      fit.dates_by_name = true;
      utils::FitRow(conn, ref, names, values, fit, &seen);
      // Written as the check leaves them (a number's text trimmed to what the server reads).
      for (size_t i = 0; i < kept.size(); ++i) kept[i].second = std::move(values[i]);
    }
    // A collateral row opened in the editor is saved by its id: the registry code and the account
    // may change with it, and the other accounts' rows of the same collateral stay as they are.
    if (tmpl == "slik_a01")
      if (const auto id = ExistingRowId(conn, ref, row)) {
        std::string set;
        std::vector<db::Value> args;
        for (const auto& [c, v] : kept) {
          // The id selects the row and is never rewritten.
          if (EqualFold(c, "id")) continue;
          set += (set.empty() ? "" : ", ") + db::QuoteIdent(c) + " = ?";
          args.push_back(v);
        }
        // Set before the check below, so a body holding nothing but the id returns as "skip"
        // without touching the database.
        out.mode = "skip";
        out.changed = false;
        if (set.empty()) return;
        args.push_back(*id);
        try {
          out.changed = conn.Exec("UPDATE " + ref + " SET " + set + " WHERE `id` = ?", args)
                            .affected_rows > 0;
        } catch (const db::DbError& e) {
          // The new registry code and account already belong to another row; other database errors
          // pass through unchanged.
          if (e.code() != kErrDupEntry) throw;
          auto text = [&](const char* c) { return row.contains(c) ? Trim(Printed(row[c])) : ""; };
          throw SegmentBadRequest("Agunan " + text("kode_register_agunan") +
                                  " sudah tercatat untuk rekening " + text("no_rekening"));
        }
        out.mode = "update";
        return;
      }
    // Key values as normalised for the row.
    json::Json keys = json::Json::object();
    // A key the body lacks stays out here, and KeyCondition then looks for NULL or '' in that
    // column.
    for (const auto& pk : pks) {
      auto it = row.find(pk);
      if (it != row.end()) keys[pk] = *it;
    }
    KeyCond kc = KeyCondition(keys, pks);
    const int64_t n = Count(conn, "SELECT COUNT(*) FROM " + ref + " WHERE " + kc.sql, kc.args);
    // Key columns and `id` stay out of the SET list: they locate the row and an update leaves them
    // as they are.
    auto is_key = [&](const std::string& c) {
      if (EqualFold(c, "id")) return true;
      for (const auto& pk : pks)
        if (EqualFold(pk, c)) return true;
      return false;
    };
    if (n > 0) {
      std::string old_cif;
      const bool f01 = tmpl == "slik_f01";
      if (f01) {
        try {
          // Read before the update, which overwrites the CIF; afterwards the old value needed for
          // the cascade would be gone.
          auto rs = conn.Query("SELECT cif FROM " + ref + " WHERE " + kc.sql + " LIMIT 1", kc.args);
          if (!rs.rows.empty() && rs.rows[0][0]) old_cif = *rs.rows[0][0];
        } catch (const std::exception&) {
        }
      }
      std::string set;
      std::vector<db::Value> args;
      for (const auto& [c, v] : kept) {
        if (is_key(c)) continue;
        set += (set.empty() ? "" : ", ") + db::QuoteIdent(c) + " = ?";
        args.push_back(v);
      }
      if (set.empty()) {
        out.mode = "skip";
        out.changed = false;
        return;
      }
      // The SET marks come before the WHERE marks in the statement, so the key arguments go last.
      args.insert(args.end(), kc.args.begin(), kc.args.end());
      // The pool's connections count changed rows (no CLIENT_FOUND_ROWS): 0 is a row that
      // already held every value.
      out.changed = conn.Exec("UPDATE " + ref + " SET " + set + " WHERE " + kc.sql, args)
                        .affected_rows > 0;
      out.mode = "update";
      if (f01 && row.contains("cif")) {
        const std::string new_cif = Trim(Printed(row["cif"]));
        const std::string acc = row.contains("no_rekening") ? Trim(Printed(row["no_rekening"])) : "";
        // The cascade runs only if both CIFs are non-blank and differ after trimming, so "123 " to
        // "123" is no change of debtor.
        if (!new_cif.empty() && new_cif != "<nil>" && !Trim(old_cif).empty() &&
            Trim(old_cif) != new_cif)
          out.cascade = CascadeCifChange(conn, svc, prefix, acc, old_cif, new_cif);
      }
      return;
    }
    std::string cols;
    std::vector<db::Value> args;
    for (const auto& [c, v] : kept) {
      if (EqualFold(c, "id")) {
        const json::Json& j = kept_json.contains(c) ? kept_json[c] : json::Json();
        // An id of null, 0, "" or "0" means a new row; leaving the column out lets the database
        // apply its own default.
        if (j.is_null() || (j.is_number() && j.get<double>() == 0) ||
            (j.is_string() && (j.get<std::string>().empty() || j.get<std::string>() == "0")))
          continue;
      }
      cols += (cols.empty() ? "" : ", ") + db::QuoteIdent(c);
      args.push_back(v);
    }
    try {
      conn.Exec("INSERT INTO " + ref + " (" + cols + ") VALUES (" + db::Placeholders(args.size()) + ")",
                args);
    } catch (const db::DbError& e) {
      // A row whose keys were edited in the editor comes back with its old id.
      if (e.code() != kErrDupEntry) throw;
      ROVALT_LOG("⚠️ [SLIK] Simpan {}: {}", ref, e.what());
      throw SegmentBadRequest("data dengan kunci yang sama sudah ada");
    }
    out.mode = "insert";
  });
  return out;
}

// Deletes the rows that match the key columns sent under "body", with the same prefix rules as
// DynamicPost.
void DynamicDelete(const SlikService& svc, const std::string& tmpl, const json::Json& body,
                   const std::vector<std::string>& pks) {
  std::string prefix;
  if (const json::Json* p = http::Member(body, "prefixTable"); p && p->is_string())
    prefix = Trim(p->get<std::string>());
  const bool core = tmpl == "slik_keuangan" || tmpl == "slik_pemilik";
  if (!core && prefix.empty()) throw SegmentBadRequest("prefixTable wajib disertakan");
  if (!prefix.empty() && !IsValidPrefix(prefix))
    throw SegmentBadRequest("prefix tidak valid: " + prefix);
  const json::Json* keys = http::Member(body, "body");
  if (pks.empty() || !keys || !keys->is_object())
    throw SegmentBadRequest("kunci primer tidak disertakan");
  // A delete that names no key at all would empty the table.
  bool any = false;
  for (const auto& pk : pks) {
    const json::Json* v = http::Member(*keys, pk);
    // One filled key is enough. For f02, an account number without a sequence deletes that
    // account's rows whose sequence is NULL or ''.
    if (v && !v->is_null() && !(v->is_string() && v->get<std::string>().empty())) any = true;
  }
  if (!any) throw SegmentBadRequest("kunci primer tidak disertakan");
  const std::string ref = prefix.empty() ? db::QuoteIdent(tmpl)
                                         : ExistingReportTable(svc, prefix + "_" + tmpl);
  KeyCond kc = KeyCondition(*keys, pks);
  db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("koneksi database utama belum tersedia");
  pool->Exec("DELETE FROM " + ref + " WHERE " + kc.sql, kc.args);
}

}  // namespace rovalt::slik
