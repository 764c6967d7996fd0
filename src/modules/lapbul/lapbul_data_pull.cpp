// The data service's readers of one report for the business plan's pulls (lapbul_data_service.h).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>

#include "modules/lapbul/lapbul_data_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbulsync {
namespace {

// Reads the figures of one report straight from its form tables, mostly as SQL aggregates.
// FindPositionReport picks a report from the register, and the prefix it returns is what the other
// readers take to build their table names. Each reader resolves the database names and tests the
// prefix before it queries a form. A form that is missing or cannot be read gives an empty
// optional, which callers must keep apart from a real zero or an empty list. Some readers first
// ask which columns the form has and put constants in place of absent ones.
std::string Text(const std::optional<std::string>& v) { return v ? std::string(utils::TrimSpace(*v)) : ""; }

double Amount(const std::optional<std::string>& v) {
  if (!v) return 0;
  const std::string s(utils::TrimSpace(*v));
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0 : d;
}

// Prefixes become part of table names, which cannot be bound as values, so just letters, digits
// and underscores pass: "202401_1" does, "2024-01" does not. The cast matters because isalnum is
// undefined for negative char values.
bool PlainName(std::string_view p) {
  if (p.empty() || p.size() > 64) return false;
  return std::all_of(p.begin(), p.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A column of a form that an older template may lack: the column itself, else a constant, so
// that one statement serves every version of the form.
struct FormColumns {
  std::set<std::string> names;
  // The absent text goes into the statement as it stands, so it must be a valid SQL expression
  // such as 0, '' or NULL.
  std::string operator()(const char* name, const char* absent) const {
    return names.count(name) ? db::QuoteIdent(name) : std::string(absent);
  }
};

// Must begin with the column name, because the query puts the alias "r." directly in front of it.
constexpr const char* kRegisterCodes = "kode_laporan IN ('LAPBUL', 'LAPBULBPR')";

// The first usable row of a register read in its order: a plain prefix (the SQL asked that its
// balance sheet exists).
std::optional<Service::ReportRef> FirstUsable(const db::ResultSet& rs) {
  // The rows arrive best first, so the first plain prefix wins and an unusable one just passes the
  // turn to the next row.
  for (const auto& r : rs.rows) {
    const std::string prefix = r[0].value_or("");
    if (PlainName(prefix)) return Service::ReportRef{prefix, r[1].value_or("")};
  }
  return std::nullopt;
}

}  // namespace

// The result is the place in the list, so " car " gives 2. Another code that contains KPMM gives
// 6, behind the six listed ones, and anything else gives -1. Test for -1 before comparing ranks,
// since it is smaller than every real one.
int KpmmCodeRank(std::string_view code) {
  const std::string c = Upper(std::string(utils::TrimSpace(code)));
  static const char* const kCodes[] = {"0101", "KPMM", "CAR", "0421110", "1100", "01"};
  for (size_t i = 0; i < std::size(kCodes); ++i)
    if (c == kCodes[i]) return static_cast<int>(i);
  return c.find("KPMM") != std::string::npos ? static_cast<int>(std::size(kCodes)) : -1;
}

// An exact search accepts the asked period alone. Otherwise the latest report up to that period is
// taken, and failing that the newest of all. With reports for March and June, asking for May finds
// March and asking for January finds June. This relies on periode values that sort in time order.
std::optional<Service::ReportRef> Service::FindPositionReport(const Context&, const std::string& periode,
                                                              PositionSearch search) {
  const Names n = Resolve();
  std::string reg;
  try {
    reg = db::QuoteIdent(n.core, "status_pelaporan");
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Usability is part of the statement: a register row whose balance sheet is missing is passed
  // over without a look-up of its own.
  const std::string base =
      "SELECT r.prefix_table, r.periode FROM " + reg + " r WHERE r." + kRegisterCodes +
      " AND r.prefix_table IS NOT NULL AND r.prefix_table <> '' AND EXISTS (SELECT 1 FROM "
      "information_schema.tables t WHERE t.table_schema = ? AND t.table_name = CONCAT(r.prefix_table, "
      "'_lbi_2018_01'))";
  // Decides between several reports of one period: the highest jenis_pelaporan, then the newest
  // row. The cast makes the order numeric, so '10' comes before '9'.
  const std::string kind = "CAST(IFNULL(r.jenis_pelaporan, '0') AS UNSIGNED) DESC, r.id DESC";
  const auto read = [&](const std::string& where, std::vector<db::Value> args,
                        const std::string& order) -> std::optional<ReportRef> {
    try {
      // The schema name belongs to the first placeholder, inside base, so it must precede the
      // values of the added condition.
      args.insert(args.begin(), db::Value(n.reporting));
      return FirstUsable(n.pool->Query(base + where + " ORDER BY " + order, args));
    } catch (const std::exception&) {
      // A failing query counts as nothing found, so a search that is not exact still goes on to
      // its next step.
      return std::nullopt;
    }
  };
  if (search == PositionSearch::Exact) return read(" AND r.periode = ?", {periode}, kind);
  if (auto found = read(" AND r.periode <= ?", {periode}, "r.periode DESC, " + kind)) return found;
  return read("", {}, "r.periode DESC, " + kind);
}

// Gives the bank's total per position code. An empty map means that the form was read but holds no
// coded rows.
std::optional<std::map<std::string, double>> Service::SumPositions(const Context&, const std::string& prefix,
                                                                   const std::string& form) {
  // The form name becomes part of the table name, so just these three are accepted.
  if (form != "01" && form != "02" && form != "01_1") return std::nullopt;
  const Names n = Resolve();
  const std::string name = prefix + "_lbi_2018_" + form;
  if (!PlainName(prefix) || !Exists(n, n.reporting, name)) return std::nullopt;
  const std::string t = db::QuoteIdent(n.reporting, name);
  const std::string sum = "SELECT TRIM(sandi_pos), SUM(IFNULL(jumlah, 0)) FROM " + t;
  const std::string group = " GROUP BY TRIM(sandi_pos)";
  db::ResultSet rs;
  // With '000' rows present just those are summed, otherwise the rows of all offices. For '000' =
  // 100, '001' = 60 and '002' = 40 the result is 100; adding them all would count the bank twice.
  try {
    // The office test is uncorrelated, so the server answers it once for the whole statement.
    rs = n.pool->Query(sum + " WHERE sandi_kantor = '000' OR NOT EXISTS (SELECT 1 FROM " + t +
                       " WHERE sandi_kantor = '000')" + group);
  } catch (const std::exception&) {
    // A form without an office column is the bank's total as a whole.
    try {
      rs = n.pool->Query(sum + group);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  std::map<std::string, double> out;
  for (const auto& r : rs.rows) {
    std::string code = Text(r[0]);
    if (!code.empty()) out[std::move(code)] = Amount(r[1]);
  }
  return out;
}

// Each bit in parts asks for one figure with a query of its own. A failed query leaves its own
// field empty and the other figures intact.
std::optional<Service::Loans06> Service::AggregateLoans06(const Context&, const std::string& prefix, unsigned parts) {
  const Names n = Resolve();
  if (!PlainName(prefix)) return std::nullopt;
  const std::string name = prefix + "_lbi_2018_06";
  const FormColumns col{ColumnsOf(n, n.reporting, name)};
  // An empty column set also stands for a missing table, so no separate existence check is needed.
  if (col.names.empty()) return std::nullopt;
  const std::string t = db::QuoteIdent(n.reporting, name);
  const std::string baki = "IFNULL(" + col("baki_debet", "0") + ", 0)";
  // Compared as a number, so ' 3' counts as 3. Without the column the value is NULL, which meets
  // no comparison, so no loan counts as low quality by this test.
  const std::string kualitas = "CAST(TRIM(" + col("kualitas", "NULL") + ") AS UNSIGNED)";
  // A part not asked for is not read.
  const auto query = [&](unsigned part, const std::string& sql) -> std::optional<db::ResultSet> {
    if (!(parts & part)) return std::nullopt;
    try {
      return n.pool->Query(sql);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  Loans06 out;
  const std::string sektor = "TRIM(" + col("sektor_ekonomi", "''") + ")";
  if (auto rs = query(kSectors, "SELECT " + sektor + " s, SUM(" + baki + ") v FROM " + t + " WHERE IFNULL(" + sektor +
                                    ", '') <> '' GROUP BY s ORDER BY v DESC, s")) {
    // Created before the rows are added, so that a form without sectors gives an empty list and
    // not a missing one.
    out.sectors.emplace();
    for (const auto& r : rs->rows) out.sectors->push_back({Text(r[0]), Amount(r[1])});
  }
  // Form rows by a code column: every row of the form present, its total the sum of the others.
  const auto by_row = [&](unsigned part, const std::string& row_of, std::initializer_list<const char*> rows,
                          const char* total) -> std::optional<std::map<std::string, double>> {
    auto rs = query(part, "SELECT " + row_of + " k, SUM(" + baki + ") FROM " + t + " GROUP BY k");
    if (!rs) return std::nullopt;
    std::map<std::string, double> m;
    // Rows without loans stay in the result as 0. With 70 in "0621" and 30 in "0627", the other
    // four purpose rows are 0 and "0620" becomes 100.
    for (const char* r : rows) m[r] = 0;
    double sum = 0;
    for (const auto& r : rs->rows) {
      const double v = Amount(r[1]);
      m[Text(r[0])] += v;
      sum += v;
    }
    m[total] = sum;
    return m;
  };
  const std::string purpose = "TRIM(" + col("jenis_penggunaan", "''") + ")";
  // ELSE takes unknown, blank and NULL codes, so the rows still add up to the whole form. If the
  // column is absent, everything falls into "0627".
  out.by_purpose = by_row(kByPurpose,
                          "CASE " + purpose +
                              " WHEN '10' THEN '0621' WHEN '20' THEN '0622' WHEN '31' THEN '0624' "
                              "WHEN '32' THEN '0625' WHEN '33' THEN '0626' ELSE '0627' END",
                          {"0621", "0622", "0624", "0625", "0626", "0627"}, "0620");
  const std::string size = "TRIM(" + col("kategori_usaha", "''") + ")";
  out.by_size = by_row(kBySize,
                       "CASE WHEN " + size + " IN ('1', '01') THEN '0631' WHEN " + size +
                           " IN ('2', '02') THEN '0632' WHEN " + size + " IN ('3', '03') THEN '0633' ELSE '0634' END",
                       {"0631", "0632", "0633", "0634"}, "0630");
  const std::string cad = "IFNULL(" + col("cad_kerugian_penurunan", "0") + ", 0)";
  // The allowance is chosen loan by loan: the two ckpn columns are added up when cad is 0, else
  // cad is used alone, so nothing counts twice. With 30 and 20 in those columns, a cad of 0 gives
  // 50 and a cad of 40 gives 40.
  if (auto rs =
          query(kNpl, "SELECT IFNULL(SUM(" + baki + "), 0), IFNULL(SUM(IF(" + cad + " = 0, IFNULL(" +
                          col("ckpn_aset_kurang_baik", "0") + ", 0) + IFNULL(" + col("ckpn_aset_tidak_baik", "0") +
                          ", 0), " + cad + ")), 0) FROM " + t + " WHERE " + kualitas + " >= 3");
      rs && !rs->rows.empty()) {
    Loans06::Npl npl;
    npl.npl = Amount(rs->rows[0][0]);
    npl.npl_allowance = Amount(rs->rows[0][1]);
    // An allowance above the balance must not make the net figure negative: 100 less 120 gives 0.
    npl.npl_net = std::max(0.0, npl.npl - npl.npl_allowance);
    out.npl = npl;
  }
  // One OR condition counts a loan once even if both tests hold. A loan of quality 1 is included
  // when its restructuring status is in the list.
  if (auto rs = query(kLowQuality, "SELECT IFNULL(SUM(" + baki + "), 0) FROM " + t + " WHERE " + kualitas +
                                       " >= 2 OR TRIM(" + col("status_restrukturisasi", "''") +
                                       ") IN ('20', '21', '22', '23', '2', '02', 'Y', 'YA', 'T', 'TRUE')");
      rs && !rs->rows.empty())
    out.low_quality = Amount(rs->rows[0][0]);
  const std::string cif = "TRIM(" + col("nomor_cif", "''") + ")";
  // Loans are added up per customer number before the 25 largest are cut off. A loan without a
  // number is keyed by its row id, so that such loans do not merge into one large debtor.
  if (auto rs = query(kTopDebtors, "SELECT IFNULL(SUM(v), 0) FROM (SELECT SUM(" + baki + ") v FROM " + t + " WHERE " +
                                       baki + " > 0 GROUP BY IF(IFNULL(" + cif + ", '') = '', CONCAT('ROW_', " +
                                       col("id", "''") + "), " + cif + ") ORDER BY v DESC LIMIT 25) d");
      rs && !rs->rows.empty())
    out.top25_debtors = Amount(rs->rows[0][0]);
  return out;
}

// Savings and deposits are ranked together: a customer with 60 in one form and 50 in the other
// counts as 110. One of the two forms is enough for a result.
std::optional<double> Service::TopDepositors(const Context&, const std::string& prefix, int top) {
  const Names n = Resolve();
  if (!PlainName(prefix)) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& [form, tag] : {std::pair<const char*, const char*>{"11", "TAB_"}, {"12", "DEP_"}}) {
    const std::string name = prefix + "_lbi_2018_" + form;
    const FormColumns col{ColumnsOf(n, n.reporting, name)};
    if (col.names.empty()) continue;
    const std::string cif = "TRIM(" + col("nomor_cif", "''") + ")";
    const std::string nominal = "IFNULL(" + col("nominal", "0") + ", 0)";
    // Rows without a customer number are keyed by form tag and id, so row 5 of one form stays
    // apart from row 5 of the other. The amount falls back to jumlah when nominal is 0.
    parts.push_back("SELECT IF(IFNULL(" + cif + ", '') = '', CONCAT('" + tag + "', " + col("id", "''") + "), " + cif +
                    ") k, IF(" + nominal + " <> 0, " + nominal + ", IFNULL(" + col("jumlah", "0") + ", 0)) a FROM " +
                    db::QuoteIdent(n.reporting, name));
  }
  if (parts.empty()) return std::nullopt;
  std::string rows = parts[0];
  // ALL is needed: a plain UNION would drop rows with the same customer and amount, and their
  // money with them.
  for (size_t i = 1; i < parts.size(); ++i) rows += " UNION ALL " + parts[i];
  try {
    // A top of 0 or less is raised to 1. The limit sits in the inner query, so the outer sum
    // covers just the largest depositors.
    auto rs =
        n.pool->Query("SELECT IFNULL(SUM(v), 0) FROM (SELECT SUM(a) v FROM (" + rows +
                      ") u WHERE a > 0 GROUP BY k ORDER BY v DESC LIMIT " + std::to_string(std::max(1, top)) + ") d");
    if (rs.rows.empty()) return std::nullopt;
    return Amount(rs.rows[0][0]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Lines that share both jenis_modal and jenis are added into one, with NULL read as blank, and
// come sorted by that pair.
std::optional<std::vector<Service::CapitalLine>> Service::ReadCapital0006(const Context&, const std::string& prefix) {
  const Names n = Resolve();
  const std::string name = prefix + "_lbi_2018_00_6";
  if (!PlainName(prefix) || !Exists(n, n.reporting, name)) return std::nullopt;
  try {
    auto rs = n.pool->Query(
        "SELECT IFNULL(TRIM(jenis_modal), '') m, IFNULL(TRIM(jenis), '') j, "
        "SUM(IFNULL(jumlah, 0)) FROM " +
        db::QuoteIdent(n.reporting, name) + " GROUP BY m, j ORDER BY m, j");
    std::vector<CapitalLine> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows) out.push_back({Text(r[0]), Text(r[1]), Amount(r[2])});
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Rows are returned singly, so a repeated code stays repeated. They follow id when the form has
// that column; without it their order is up to the server.
std::optional<std::vector<Service::RatioRow>> Service::ReadRatioRows0008(const Context&, const std::string& prefix) {
  const Names n = Resolve();
  if (!PlainName(prefix)) return std::nullopt;
  const std::string name = prefix + "_lbi_2018_00_8";
  const std::set<std::string> cols = ColumnsOf(n, n.reporting, name);
  if (cols.empty()) return std::nullopt;
  try {
    auto rs = n.pool->Query("SELECT sandi_pos, nilai_rasio FROM " + db::QuoteIdent(n.reporting, name) +
                            (cols.count("id") ? " ORDER BY id" : ""));
    std::vector<RatioRow> out;
    out.reserve(rs.rows.size());
    // Codes are trimmed and put in upper case, the same form KpmmCodeRank compares in. A NULL
    // ratio becomes 0.
    for (const auto& r : rs.rows) out.push_back({Upper(Text(r[0])), Amount(r[1])});
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace rovalt::lapbulsync
