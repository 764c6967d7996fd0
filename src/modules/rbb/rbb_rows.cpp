/*
 * Reads, saves and deletes the rows of one form in a report's own table, and keeps the footer
 * texts of each form. A request's prefix, form and report code are first resolved to a master name
 * and from it to the table in the reporting database; missing tables are made from the master on
 * saving, never on reading. Incoming JSON cells are matched to the table's real columns and
 * converted by their declared type. After certain forms change, a callback recalculates the
 * dependent totals, and its failure does not undo the change.
 */
#include "modules/rbb/rbb_rows.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "modules/common/audit_handler.h"
#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_sql_util.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/cell_json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

bool OneOf(std::string_view v, std::initializer_list<std::string_view> set) {
  for (std::string_view s : set)
    if (v == s) return true;
  return false;
}

// The catalogue a resolved master belongs to.
std::string_view CodeOfMaster(std::string_view master) {
  // Relies on resolveTableName putting "reb_" or "rbb_" in front of the form.
  return master.substr(0, 4) == "reb_" ? kKodeReb : kKodeRbb;
}

// Null means the form is not a narrative one, which also switches off reseeding for it.
const std::vector<NarrativeSandiMeta>* NarrativeItemsOf(std::string_view master) {
  if (master == "rbb_0100") return &getNarrativeMetaSlice(kKodeRbb, "0100");
  if (master == "rbb_0200") return &getNarrativeMetaSlice(kKodeRbb, "0200");
  if (master == "rbb_0500") return &getNarrativeMetaSlice(kKodeRbb, "0500");
  if (master == "reb_0200") return &getNarrativeMetaSlice(kKodeReb, "0200");
  return nullptr;
}

// A failed read counts as real content, so nothing is reseeded on a doubt.
bool HoldsPlaceholderContent(db::Pool& pool, const std::string& table) {
  try {
    return IsPlaceholderContent(pool.Query("SELECT sandi, uraian FROM " + table));
  } catch (const std::exception&) {
    return false;
  }
}

// One empty row per narrative item, in one transaction: a reader never sees the table half
// rewritten, and a failure leaves the old rows.
void ReseedNarrative(RbbService& svc, db::Pool& pool, const std::string& table,
                     std::string_view master) {
  // The items are looked up before the lock is taken, so a form without any costs no waiting.
  const std::vector<NarrativeSandiMeta>* items = NarrativeItemsOf(master);
  if (!items) return;
  // The mutex orders the threads of this process; FOR UPDATE below holds the rows against other
  // database connections.
  std::lock_guard<std::mutex> lock(svc.SeedMutex());
  try {
    pool.WithTx([&](db::Conn& c) {
      // Checked again under the lock: another request may have reseeded it meanwhile.
      if (!IsPlaceholderContent(c.Query("SELECT sandi, uraian FROM " + table + " FOR UPDATE")))
        return;
      c.Exec("DELETE FROM " + table);
      if (items->empty()) return;
      std::string sql = "INSERT INTO " + table + " (flag_detail, sandi, uraian) VALUES ";
      std::vector<db::Value> args;
      // Each item adds one group of two placeholders and exactly two arguments, in that order;
      // uraian is a literal empty text and takes no argument.
      for (size_t i = 0; i < items->size(); ++i) {
        sql += i ? ", (?, ?, '')" : "(?, ?, '')";
        args.emplace_back(std::string("D01"));
        args.emplace_back((*items)[i].sandi);
      }
      c.Exec(sql, args);
    });
  } catch (const std::exception&) {
    // The rows stay as they were; the read shows them.
  }
}

// "YYYY-MM-DD[ HH:MM:SS]" read as the server's local time, in RFC 3339 with its offset; the
// text as read when it does not parse.
std::string Rfc3339OfCell(const std::string& s) {
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  // Three fields are enough: "2025-01-31" parses as midnight. A zero date such as "0000-00-00" has
  // year 0 and is returned as text, since it names no real day.
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) < 3 || y <= 0)
    return s;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  // Minus one lets mktime work out whether daylight saving applied on that date; a fixed 0 could
  // shift the time by an hour.
  tm.tm_isdst = -1;
  return http::Rfc3339Local(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

// Only date cells with a value are rewritten here; NULL dates and other kinds go through CellJson.
nlohmann::ordered_json RowCell(const db::Column& col, const std::optional<std::string>& v) {
  if (v && (col.kind == db::ColumnKind::kDate || col.kind == db::ColumnKind::kDateTime))
    return Rfc3339OfCell(*v);
  return utils::CellJson(col, v);
}

struct ColumnInfo {
  std::string data_type;
  bool nullable = false;
};

// Names and types are lowered on the way in, so lookups must use lowered names, as SaveFormData
// does.
std::map<std::string, ColumnInfo> ColumnInfoOf(db::Pool& pool, const std::string& schema,
                                               const std::string& table) {
  const db::ResultSet rs = pool.Query(
      "SELECT column_name, data_type, is_nullable FROM information_schema.columns WHERE "
      "table_schema = ? AND table_name = ?",
      {schema, table});
  std::map<std::string, ColumnInfo> out;
  for (const db::Row& r : rs.rows)
    out[utils::Lower(CellText(r, 0))] = {utils::Lower(CellText(r, 1)),
                                         utils::EqualFold(CellText(r, 2), "YES")};
  return out;
}

// The split decides the bound value in normalizeCellForDB: these types get an int64_t, those of
// IsOtherNumberType a double.
bool IsWholeType(std::string_view t) { return OneOf(t, {"int", "bigint", "smallint", "tinyint"}); }
bool IsOtherNumberType(std::string_view t) {
  return OneOf(t, {"decimal", "numeric", "double", "float", "real", "mediumint", "integer"});
}

// Gives text for any JSON value. Null becomes empty, which later counts as "no value", and arrays
// or objects are written out as JSON text.
std::string JsonText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) return ShortestNumberText(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "";
  return v.dump();
}

// The table of a form: names checked, the catalogue's master under the prefix.
struct Target {
  std::string master;     // rbb_0310
  std::string name;       // <prefix>_rbb_0310
  std::string qualified;  // `reporting`.`<prefix>_rbb_0310`
};

// The form must be in at least one of the two catalogues before it goes into a table name. The
// code handed to FormTable is taken from the resolved master, because kode_laporan may be blank.
Target TargetOf(RbbService& svc, const Context& ctx, std::string_view prefix,
                std::string_view form_code, std::string_view kode_laporan) {
  CheckPrefix(prefix);
  const std::string form = Trim(form_code);
  if (!FindForm(kKodeRbb, form) && !FindForm(kKodeReb, form))
    throw InvalidInput("form " + std::string(form_code) + " tidak dikenal");
  Target t;
  t.master = resolveTableName(svc, ctx, prefix, form, kode_laporan);
  t.qualified = FormTable(svc.GetDbNamePelaporan(), prefix, t.master, CodeOfMaster(t.master));
  t.name = ReportTableName(prefix, t.master);
  return t;
}

}  // namespace

// Gives the shortest text that reads back as the same double: plain for exponents -4 to 5,
// scientific beyond. 1500.5 has exponent 3 and stays "1500.5"; 2500000 has 6 and becomes
// "2.5e+06". Infinity and NaN become "0".
std::string ShortestNumberText(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string sci(buf, r.ptr);
  const size_t e = sci.find('e');
  // The text after the 'e' carries a sign, as in "+03" or "-05", which atoi reads.
  const int exp = std::atoi(sci.c_str() + e + 1);
  if (exp < -4 || exp >= 6) return sci;
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Turns an amount as people type it into text for strtod. It strips a leading "Rp" or "rp" and a
// closing percent sign without dividing by 100, then decides which separator is the decimal one.
// It does not check that the rest is a number; normalizeCellForDB does.
std::string cleanNumericString(std::string_view text) {
  std::string s = Trim(text);
  if (s.rfind("Rp", 0) == 0) s.erase(0, 2);
  if (s.rfind("rp", 0) == 0) s.erase(0, 2);
  if (!s.empty() && s.back() == '%') s.pop_back();
  s = Trim(s);
  const size_t dot = s.rfind('.'), comma = s.rfind(',');
  const bool has_dot = dot != std::string::npos, has_comma = comma != std::string::npos;
  auto drop = [](std::string in, char c) {
    std::string out;
    for (char ch : in)
      if (ch != c) out += ch;
    return out;
  };
  if (has_dot && has_comma) {
    // With both separators present the later one is the decimal: "1.250.000,50" and "1,250,000.50"
    // both give "1250000.50".
    if (dot < comma) {
      s = drop(s, '.');
      for (char& ch : s)
        if (ch == ',') ch = '.';
      return s;
    }
    return drop(s, ',');
  }
  if (has_dot) {
    // Several dots can only group thousands: "1.250.000" gives "1250000". A single dot is kept as
    // the decimal point, which is also how JsonText writes JSON numbers, so "1.250" is read as
    // 1.25.
    if (s.find('.') != dot) return drop(s, '.');
    return s;
  }
  if (has_comma) {
    // A single comma with at most two digits after it is a decimal: "12,5" gives "12.5". Otherwise
    // commas group thousands: "1,250" gives "1250".
    if (s.find(',') == comma && s.size() - comma - 1 <= 2) {
      s[comma] = '.';
      return s;
    }
    return drop(s, ',');
  }
  return s;
}

// Returns the id and whether it is positive; SaveFormData updates on true and inserts on false.
// Accepts integers, floats cut to whole and text that is a number throughout.
std::pair<int64_t, bool> parseIDValue(const nlohmann::json& value) {
  int64_t id = 0;
  if (value.is_number_integer()) {
    // An unsigned value above the int64_t range turns negative in the cast and so is reported as
    // not positive.
    id = value.is_number_unsigned() ? static_cast<int64_t>(value.get<uint64_t>())
                                    : value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound lies just below the int64_t maximum; casting a double beyond that range is
    // undefined.
    id = std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
  } else {
    const std::string t = Trim(JsonText(value));
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text has to be used up: "12" gives 12, "12abc" gives 0.
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) id = v;
  }
  return {id, id > 0};
}

// Picks the value to bind from the column's type. JSON null becomes NULL where the column allows
// it, otherwise 0 or empty text. Blank text in a number column is treated like null, but in a text
// column it stays blank.
db::Value normalizeCellForDB(std::string_view column, const nlohmann::json& value,
                             std::string_view data_type, bool nullable) {
  const std::string type = utils::Lower(data_type);
  const bool whole = IsWholeType(type), number = whole || IsOtherNumberType(type);
  if (value.is_null()) {
    if (nullable) return db::Null{};
    if (number) return int64_t{0};
    return std::string();
  }
  std::string text = Trim(JsonText(value));
  // Done before the number test, so a coded column is stripped whatever its type.
  if (IsRefCodedColumn(utils::Lower(column))) text = StripRefCode(text);
  if (!number) return text;
  if (text.empty()) {
    if (nullable) return db::Null{};
    return int64_t{0};
  }
  const std::string clean = cleanNumericString(text);
  char* end = nullptr;
  const double d = std::strtod(clean.c_str(), &end);
  // strtod stops at the first character it cannot use, so the end pointer must reach the end of
  // the text; "12 unit" is therefore not a number and is stored as 0.
  const bool ok = !clean.empty() && end == clean.c_str() + clean.size() && std::isfinite(d);
  if (!ok) return whole ? db::Value(int64_t{0}) : db::Value(0.0);
  // The fraction is cut, not rounded: 12.9 is stored as 12. Values too large for the cast become
  // 0.
  if (whole) return std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : int64_t{0};
  return d;
}

// Chooses between the two masters of a form in falling order of certainty: the code the caller
// gave, the report registered on the prefix, then the tables that exist.
std::string resolveTableName(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view form_code, std::string_view kode_laporan) {
  const std::string form = Trim(form_code);
  const std::string code = utils::Upper(utils::TrimSpace(kode_laporan));
  if (code == kKodeReb) return "reb_" + form;
  if (code == kKodeRbb) return "rbb_" + form;
  // The prefix is shared with other modules' reports: only this module's register rows count,
  // the newest first.
  try {
    if (const auto rep = svc.FindReport(ctx, prefix, "")) {
      if (IsRebCode(rep->kode_laporan)) return "reb_" + form;
      return "rbb_" + form;
    }
  } catch (const std::exception&) {
    // An unreadable register falls back on which table exists.
  }
  const std::string reporting = svc.GetDbNamePelaporan();
  const std::string p(prefix);
  // "reb_" needs proof here: its table exists and the other does not. With both or neither present
  // the answer is "rbb_".
  if (!svc.tableExists(ctx, reporting, p + "_rbb_" + form) &&
      svc.tableExists(ctx, reporting, p + "_reb_" + form))
    return "reb_" + form;
  return "rbb_" + form;
}

nlohmann::ordered_json GetFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                                   std::string_view form_code, std::string_view kode_laporan) {
  const Target t = TargetOf(svc, ctx, prefix, form_code, kode_laporan);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const std::string reporting = svc.GetDbNamePelaporan();
  // A form never saved has no table yet; reading gives an empty list and makes nothing.
  if (!svc.tableExists(ctx, reporting, t.name)) return rows;
  const db::PoolPtr pool = NeedPool(svc);
  svc.ensureTableSchema(ctx, reporting, t.name, t.master);
  // A read may write here: placeholder rows are replaced before the select, so the caller already
  // gets the proper items.
  if (NarrativeItemsOf(t.master) && HoldsPlaceholderContent(*pool, t.qualified))
    ReseedNarrative(svc, *pool, t.qualified, t.master);
  ctx.Check();
  const db::ResultSet rs = pool->Query("SELECT * FROM " + t.qualified + " ORDER BY id");
  for (const db::Row& r : rs.rows) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    // Keys are the lowered column names in table order, which the ordered JSON type keeps.
    for (size_t i = 0; i < rs.columns.size() && i < r.size(); ++i)
      o[utils::Lower(rs.columns[i].name)] = RowCell(rs.columns[i], r[i]);
    rows.push_back(std::move(o));
  }
  return rows;
}

// Inserts or updates one row and returns its id. The order matters: the report is confirmed before
// a table may be made, and the table must exist before its columns can be read.
int64_t SaveFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                     std::string_view form_code, const nlohmann::json& row,
                     std::string_view kode_laporan, const CascadeFn& cascade,
                     std::string* warning) {
  const Target t = TargetOf(svc, ctx, prefix, form_code, kode_laporan);
  const std::string form = Trim(form_code);
  const db::PoolPtr pool = NeedPool(svc);
  const std::string reporting = svc.GetDbNamePelaporan();
  try {
    RequireReportOnPrefix(svc, std::string(prefix));
  } catch (const NotFound&) {
    throw;
  } catch (const std::exception&) {
    // While the register cannot be read, a report's own table still takes the row (the
    // recalculation after it names the cause); nothing is made for a prefix it cannot vouch for.
    if (!svc.tableExists(ctx, reporting, t.name)) throw;
  }
  if (!svc.tableExists(ctx, reporting, t.name)) {
    (void)svc.EnsureMasterTables(ctx);
    try {
      pool->Exec("CREATE TABLE IF NOT EXISTS " + t.qualified + " LIKE " +
                 db::QuoteIdent(svc.MainName(), t.master));
    } catch (const std::exception& e) {
      throw Wrap("tabel " + t.name + " tidak ditemukan dan gagal diinisialisasi", e);
    }
  }
  svc.ensureTableSchema(ctx, reporting, t.name, t.master);

  // Anything but an object becomes an empty one and ends at the "tidak ada kolom valid" error
  // below.
  nlohmann::json cells = row.is_object() ? row : nlohmann::json::object();
  const bool has_id = cells.contains("id");
  const nlohmann::json id_value = has_id ? cells["id"] : nlohmann::json();
  // The id only selects the row; it must not be among the columns written.
  cells.erase("id");
  // Form 1000 keeps kantor_induk only for network codes 21, 23 and 26. With "11" and a parent of
  // "2", the parent is saved blank. A key that was not sent is not added, so an update leaves that
  // column alone.
  if (form == "1000") {
    const std::string kind = StripRefCode(Trim(
        JsonText(cells.contains("jaringan_kantor") ? cells["jaringan_kantor"] : nlohmann::json())));
    if (!OneOf(kind, {"21", "23", "26"}) && cells.contains("kantor_induk"))
      cells["kantor_induk"] = "";
  }

  ctx.Check();
  const std::map<std::string, ColumnInfo> info = ColumnInfoOf(*pool, reporting, t.name);
  // The two lists run in parallel: values[i] belongs to names[i].
  std::vector<std::string> names;
  std::vector<db::Value> values;
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    const std::string col = utils::Lower(it.key());
    const auto c = info.find(col);
    // Two keys differing only in letter case name one column: the first one counts.
    if (col == "id" || c == info.end() || std::find(names.begin(), names.end(), col) != names.end())
      continue;
    names.push_back(col);
    values.push_back(normalizeCellForDB(col, it.value(), c->second.data_type, c->second.nullable));
  }
  if (names.empty()) throw Error("tidak ada kolom valid untuk disimpan");

  const auto [id, positive] = parseIDValue(id_value);
  int64_t saved = 0;
  if (has_id && positive) {
    std::string set;
    for (const std::string& n : names)
      set += (set.empty() ? "" : ", ") + db::QuoteIdent(n) + " = ?";
    // Appended last, to meet the placeholder of WHERE id after those of the SET list.
    values.emplace_back(id);
    pool->Exec("UPDATE " + t.qualified + " SET " + set + " WHERE id = ?", values);
    saved = id;
  } else {
    std::string cols;
    for (const std::string& n : names) cols += (cols.empty() ? "" : ", ") + db::QuoteIdent(n);
    const db::ExecResult r = pool->Exec("INSERT INTO " + t.qualified + " (" + cols + ") VALUES (" +
                                            db::Placeholders(names.size()) + ")",
                                        values);
    saved = static_cast<int64_t>(r.last_insert_id);
  }
  // Only the rbb forms listed here start a recalculation; an empty callback switches it off.
  if (cascade && t.master.rfind("reb_", 0) != 0 &&
      OneOf(form, {"0310", "0320", "0330", "0400", "0610", "0620", "0630", "0700", "0822"})) {
    try {
      cascade(ctx, std::string(prefix), form);
    } catch (const std::exception& e) {
      // The row is saved; the totals are brought up to date by the next recalculation, and
      // the staff are told why they are not yet.
      ROVALT_LOG("⚠️ [RBB] Hitung ulang setelah simpan Form {} gagal: {}", form, e.what());
      if (warning) *warning = e.what();
    }
  }
  return saved;
}

// Does not ask the register or make a table; a missing table surfaces as the database error of the
// DELETE.
void DeleteFormData(RbbService& svc, const Context& ctx, std::string_view prefix,
                    std::string_view form_code, int64_t id, std::string_view kode_laporan,
                    const CascadeFn& cascade) {
  const Target t = TargetOf(svc, ctx, prefix, form_code, kode_laporan);
  const std::string form = Trim(form_code);
  const db::PoolPtr pool = NeedPool(svc);
  ctx.Check();
  pool->Exec("DELETE FROM " + t.qualified + " WHERE id = ?", {id});
  // A shorter list than for saving: deleting a row of 0310, for instance, starts no recalculation.
  if (cascade && t.master.rfind("reb_", 0) != 0 && OneOf(form, {"0610", "0700", "0822"})) {
    try {
      cascade(ctx, std::string(prefix), form);
    } catch (const std::exception&) {
      // As for a save: the delete stands.
    }
  }
}

// A missing database or footer table gives two empty texts, not an error.
FooterTexts GetFooter(RbbService& svc, const Context& ctx, std::string_view prefix,
                      std::string_view form_code) {
  FooterTexts out;
  const db::PoolPtr pool = svc.Pool();
  if (!pool) return out;
  const std::string reporting = svc.GetDbNamePelaporan();
  const std::string name = ReportTableName(prefix, "rbb_footer");
  if (!svc.tableExists(ctx, reporting, name)) return out;
  svc.ensureTableSchema(ctx, reporting, name, "rbb_footer");
  ctx.Check();
  const db::ResultSet rs =
      pool->Query("SELECT COALESCE(flag_footer, 'F01'), COALESCE(alasan, '') FROM " +
                      FooterTable(reporting, prefix) + " WHERE kode_form = ? ORDER BY id",
                  {std::string(form_code)});
  for (const db::Row& r : rs.rows) {
    // Both texts sit in the column alasan and the flag tells them apart: F02 is the strategy, any
    // other flag the reason. If several rows share a meaning, the one with the highest id wins.
    if (utils::EqualFold(utils::TrimSpace(CellText(r, 0)), "F02"))
      out.strategi = CellText(r, 1);
    else
      out.alasan = CellText(r, 1);
  }
  return out;
}

void SaveFooter(RbbService& svc, const Context& ctx, std::string_view prefix,
                std::string_view form_code, const std::string& alasan,
                const std::string& strategi) {
  const std::string table = FooterTable(svc.GetDbNamePelaporan(), prefix);
  const db::PoolPtr pool = NeedPool(svc);
  // Asked before the table is made, so an unregistered prefix leaves nothing behind.
  RequireReportOnPrefix(svc, std::string(prefix));
  const std::string main = svc.MainName();
  const std::string reporting = svc.GetDbNamePelaporan();
  if (!svc.tableExists(ctx, main, "rbb_footer")) {
    try {
      pool->Exec(MasterTableDdl("rbb_footer"));
    } catch (const std::exception&) {
      // The copy below reports what is missing.
    }
  }
  // The report's table is made LIKE this master, so the master's layout is brought up to date
  // before the copy.
  svc.ensureTableSchema(ctx, main, "rbb_footer", "rbb_footer");
  const std::string name = ReportTableName(prefix, "rbb_footer");
  if (!svc.tableExists(ctx, reporting, name)) {
    try {
      pool->Exec("CREATE TABLE IF NOT EXISTS " + table + " LIKE " +
                 db::QuoteIdent(main, "rbb_footer"));
    } catch (const std::exception&) {
      // The upsert below fails with the cause.
    }
  }
  svc.ensureTableSchema(ctx, reporting, name, "rbb_footer");
  ctx.Check();
  // The update branch runs only when the insert hits a unique key, so saving the same form and
  // flag again depends on the table's keys to replace the text.
  const std::string upsert = "INSERT INTO " + table +
                             " (kode_form, flag_footer, alasan) VALUES (?, ?, ?) "
                             "ON DUPLICATE KEY UPDATE alasan = VALUES(alasan)";
  const std::string form(form_code);
  pool->Exec(upsert, {form, std::string("F01"), alasan});
  const FormMeta* meta = GetRbbFormMeta(form);
  // A form marked has_f02 gets its F02 row even when the text is empty, which clears an earlier
  // strategy. For other forms it is written only when there is text.
  if ((meta && meta->has_f02) || !utils::TrimSpace(strategi).empty())
    pool->Exec(upsert, {form, std::string("F02"), strategi});
}

}  // namespace rovalt::rbb
