// The data service's readers of one report for the soundness rating (lapbul_data_service.h).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <set>

#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbulsync {
namespace {

using utils::EqualFold;

// Gives back an owned copy, so the result does not depend on the text it was cut from.
std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
// SQL NULL and an empty cell both come out as "", so code that must tell them apart has to test
// the optional itself.
std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }

// strtod's value of the trimmed text, 0 when it reads no number. The plain decimal a report
// column holds is read in place by from_chars (the same correctly rounded value, without a copy
// or the locale): the loan form is read this way per cell. Anything else goes to strtod.
double Number(const std::optional<std::string>& v) {
  if (!v) return 0;
  const std::string_view t = utils::TrimSpace(*v);
  double d = 0;
  const auto [end_of, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  // Only a reading that uses up the whole text counts here. "12abc" stops after two characters and
  // goes on to strtod, which gives 12; "+5" also goes there, because from_chars takes no leading
  // plus.
  if (ec == std::errc() && end_of == t.data() + t.size()) return d;
  // strtod needs a terminating NUL, which a string_view does not promise, hence the copy on this
  // slower path.
  const std::string s(t);
  char* end = nullptr;
  d = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0 : d;
}

// The trimmed text into `out`, whose buffer is kept from row to row.
void AssignTrimmed(std::string& out, const std::optional<std::string>& v) {
  if (v)
    out.assign(utils::TrimSpace(*v));
  else
    out.clear();
}

bool PlainPrefix(std::string_view p) {
  // The prefix becomes part of a table name inside the SQL text, where no placeholder can stand.
  // Restricting it to letters, digits and underscores keeps quotes, dots and spaces out of that
  // name. An empty prefix is refused as well.
  if (p.empty() || p.size() > 64) return false;
  return std::all_of(p.begin(), p.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The month by the machine's local time zone, as six digits: any day in March 2024 gives "202403".
std::string CurrentMonth() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m", &tm);
  return buf;
}


// The first row of a Form 00 table (`quoted` names it); a column the template lacks reads "".
// The row is read whole and its columns found by name, so that no schema look-up precedes it:
// the soundness rating reads this on every load of a report.
std::optional<Service::Form00Row> FirstForm00(db::Pool& pool, const std::string& quoted) {
  // An empty table, a missing table and a failed query all give nullopt, so a caller learns only
  // that there is no row to use.
  try {
    auto rs = pool.Query("SELECT * FROM " + quoted + " LIMIT 1");
    if (rs.rows.empty()) return std::nullopt;
    // Letter case is ignored in the column names, and a NULL cell reads "" just like a missing
    // column.
    auto col = [&](std::string_view name) {
      for (size_t i = 0; i < rs.columns.size(); ++i)
        if (EqualFold(rs.columns[i].name, name)) return Text(rs.rows[0][i]);
      return std::string();
    };
    return Service::Form00Row{col("sandi_bpr"), col("nama_bpr"), col("alamat_bpr"), col("no_telepon")};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The bank-total rows of a balance-sheet table; every row when the office filter fails.
std::optional<std::vector<Service::PositionRow>> BankTotals(db::Pool& pool, const std::string& quoted) {
  // Declared outside the try so that the second, unfiltered query can fill it when the first one
  // throws, for instance on a table without an office column. A filtered query that succeeds with
  // no rows is not a failure: the result is then an empty list.
  db::ResultSet rs;
  try {
    rs = pool.Query("SELECT sandi_pos, jumlah FROM " + quoted +
                    " WHERE sandi_kantor IS NULL OR TRIM(sandi_kantor) IN ('', '000')");
  } catch (const std::exception&) {
    try {
      rs = pool.Query("SELECT sandi_pos, jumlah FROM " + quoted);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  std::vector<Service::PositionRow> out;
  out.reserve(rs.rows.size());
  // Rows are copied one for one. A position code that occurs twice stays twice, and any summing is
  // left to the caller.
  for (const auto& r : rs.rows) out.push_back({Trim(Text(r[0])), Number(r[1])});
  return out;
}

constexpr const char* kRegisterCodes = "kode_laporan IN ('LAPBUL', 'LAPBULBPR')";
constexpr std::string_view kForm00Suffix = "_lbi_2018_00";
constexpr std::string_view kForm01Suffix = "_lbi_2018_01";

}  // namespace

// Looks in three places, each tried only when the one before gave nothing usable: the register for
// the asked month, the register's latest entry, then the table names themselves. A failed query
// counts as nothing found. An empty ReportRef means no report, while a missing database pool
// throws from Resolve.
Service::ReportRef Service::FindReportForPeriod(const Context&, const std::string& periode,
                                                ReportScope scope) {
  const Names n = Resolve();
  std::string p;
  // Hyphens are dropped before the month is cut: "2024-03-31" becomes "20240331" and then
  // "202403". Fewer than six characters, such as "2024" or an empty text, select the current month
  // instead.
  for (char c : utils::TrimSpace(periode))
    if (c != '-') p += c;
  const std::string p6 = p.size() >= 6 ? p.substr(0, 6) : CurrentMonth();
  std::string reg;
  try {
    reg = db::QuoteIdent(n.core, "status_pelaporan");
  } catch (const std::exception&) {
    return {};
  }
  try {
    // Both the full text and its six-character month are bound, so a register row written either
    // way matches. The CAST ranks jenis_pelaporan as a number, which puts '10' above '9', with
    // NULL counted as 0; the higher id settles ties.
    auto rs = n.pool->Query("SELECT prefix_table FROM " + reg + " WHERE " + kRegisterCodes +
                                " AND prefix_table IS NOT NULL AND prefix_table <> '' AND periode IN (?, ?) "
                                "ORDER BY CAST(IFNULL(jenis_pelaporan, '0') AS UNSIGNED) DESC, id DESC",
                            {p, p6});
    // A row whose prefix is not a plain name is passed over and the next best is tried. The month
    // handed back is the normalised one, even when the row matched on the longer text.
    for (const auto& r : rs.rows)
      if (r[0] && PlainPrefix(*r[0])) return {*r[0], p6};
  } catch (const std::exception&) {
  }
  // A caller that asked for this month alone must not be given another month's report, so the
  // search ends here.
  if (scope == ReportScope::SameMonth) return {};
  try {
    // This may find a different month than the one asked for, so the period comes from the
    // register row and is returned as stored there.
    auto rs = n.pool->Query("SELECT prefix_table, periode FROM " + reg + " WHERE " + kRegisterCodes +
                            " AND prefix_table IS NOT NULL AND prefix_table <> '' ORDER BY id DESC");
    for (const auto& r : rs.rows)
      if (r[0] && PlainPrefix(*r[0])) return {*r[0], Text(r[1])};
  } catch (const std::exception&) {
  }
  try {
    // RIGHT compares the suffix literally, where LIKE would treat each underscore as a wildcard.
    // The length test leaves at least one character in front of the suffix, so the subtraction
    // below cannot wrap round. Binary descending order puts "202403_lbi_2018_00" ahead of
    // "202402_lbi_2018_00".
    auto rs = n.pool->Query(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
        "CHAR_LENGTH(table_name) > ? AND RIGHT(table_name, ?) = ? ORDER BY CAST(table_name AS BINARY) DESC",
        {n.reporting, static_cast<int64_t>(kForm00Suffix.size()), static_cast<int64_t>(kForm00Suffix.size()),
         std::string(kForm00Suffix)});
    for (const auto& r : rs.rows) {
      const std::string name = Text(r[0]);
      // "202403_lbi_2018_00" has 18 characters and the suffix 12, which leaves "202403".
      const std::string prefix = name.substr(0, name.size() - kForm00Suffix.size());
      if (!PlainPrefix(prefix)) continue;
      // The period is the part before the first underscore: prefix "202403_1" gives "202403".
      // Without an underscore, find returns npos and the whole prefix is the period.
      return {prefix, prefix.substr(0, prefix.find('_'))};
    }
  } catch (const std::exception&) {
  }
  return {};
}

std::optional<Service::Form00Row> Service::ReadForm00(const Context&, const std::string& prefix) {
  const Names n = Resolve();
  try {
    if (!Exists(n, n.reporting, prefix + "_lbi_2018_00")) return std::nullopt;
    return FirstForm00(*n.pool, lapbul::ReportTable(n.reporting, prefix, "lbi_2018_00"));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<Service::PositionRow>> Service::ReadPositions(const Context&,
                                                                        const std::string& prefix,
                                                                        const std::string& form) {
  // The form number is joined into the table name, so just the two balance-sheet forms served here
  // are let through.
  if (form != "01" && form != "02") return std::nullopt;
  const Names n = Resolve();
  const std::string base = "lbi_2018_" + form;
  try {
    if (!Exists(n, n.reporting, prefix + "_" + base)) return std::nullopt;
    return BankTotals(*n.pool, lapbul::ReportTable(n.reporting, prefix, base));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Chooses a Form 00 table first, then a Form 01 table that fits it, and reads both. The two
// results are independent: either can be absent while the other is filled, and a table name can be
// set although its read gave nothing.
Service::ProfileForms Service::ReadProfileForms(const Context&, const std::string& periode) {
  const Names n = Resolve();
  ProfileForms f;
  std::string p;
  for (char c : utils::TrimSpace(periode))
    if (c != '-') p += c;
  // Every candidate table in one listing (the rating reads this on every load of a report): the
  // exact names are then looked up in it as the server's own name look-up would, and the newest
  // "<prefix>_lbi_2018_00" is taken in the server's letter-blind suffix match.
  std::set<std::string> tables;
  std::vector<std::string> form00_by_suffix;
  try {
    // The second column is a comparison, which the server returns as 1 or 0; Number(r[1]) > 0
    // below reads it as a flag. Both suffixes have the same length, so a single RIGHT(table_name,
    // ?) can be tested against the two of them.
    auto rs = n.pool->Query(
        "SELECT table_name, RIGHT(table_name, ?) = ? AND CHAR_LENGTH(table_name) > ? FROM information_schema.tables "
        "WHERE table_schema = ? AND (RIGHT(table_name, ?) IN (?, ?) OR table_name IN (?, ?)) "
        "ORDER BY CAST(table_name AS BINARY) DESC",
        {static_cast<int64_t>(kForm00Suffix.size()), std::string(kForm00Suffix),
         static_cast<int64_t>(kForm00Suffix.size()), n.reporting, static_cast<int64_t>(kForm00Suffix.size()),
         std::string(kForm00Suffix), std::string(kForm01Suffix), std::string("lbi_2018_00"),
         std::string("lbi_2018_01")});
    for (const auto& r : rs.rows) {
      const std::string name = Text(r[0]);
      tables.insert(name);
      if (Number(r[1]) > 0) form00_by_suffix.push_back(name);
    }
  } catch (const std::exception&) {
  }
  // After a failed listing the set is empty, so no table is found and both forms stay unset.
  auto exists = [&](const std::string& t) { return PlainPrefix(t) && tables.count(t) > 0; };
  // Six characters are needed for a month. A shorter period skips the dated candidates and goes to
  // the newest report below.
  if (p.size() > 5) {
    // From the most exact name to the least: "20240331" tries 20240331_lbi_2018_00, then
    // 202403_lbi_2018_00, then the bare lbi_2018_00. The empty() test makes the first hit stick.
    for (const std::string& c :
         {p + "_lbi_2018_00", p.substr(0, 6) + "_lbi_2018_00", std::string("lbi_2018_00")})
      if (f.form00_table.empty() && exists(c)) f.form00_table = c;
    for (const std::string& c :
         {p + "_lbi_2018_01", p.substr(0, 6) + "_lbi_2018_01", std::string("lbi_2018_01")})
      if (f.form01_table.empty() && exists(c)) f.form01_table = c;
  }
  if (f.form00_table.empty()) {
    // The listing is already in descending order, so the first plain name is the newest. It can
    // belong to another month than the one asked for.
    for (const std::string& t : form00_by_suffix)
      if (PlainPrefix(t)) {
        f.form00_table = t;
        break;
      }
    // Matters for periods under six characters, since longer ones have already tried the bare name
    // above.
    if (f.form00_table.empty() && exists("lbi_2018_00")) f.form00_table = "lbi_2018_00";
  }
  if (!f.form00_table.empty()) f.form00 = FirstForm00(*n.pool, db::QuoteIdent(n.reporting, f.form00_table));
  const std::string& f00 = f.form00_table;
  // Prefers the Form 01 of the same report, so that both forms describe one month:
  // "202403_lbi_2018_00" loses its last two characters and gains "01". The bare "lbi_2018_00"
  // lacks the leading underscore of the suffix, fails this test and is served by the line after
  // the block.
  if (f.form01_table.empty() && f00.size() >= kForm00Suffix.size() &&
      f00.compare(f00.size() - kForm00Suffix.size(), kForm00Suffix.size(), kForm00Suffix) == 0) {
    const std::string beside = f00.substr(0, f00.size() - 2) + "01";
    if (exists(beside)) f.form01_table = beside;
  }
  if (f.form01_table.empty() && exists("lbi_2018_01")) f.form01_table = "lbi_2018_01";
  if (!f.form01_table.empty()) f.form01 = BankTotals(*n.pool, db::QuoteIdent(n.reporting, f.form01_table));
  return f;
}

std::optional<std::map<std::string, double>> Service::ReadRatios0008(const Context&,
                                                                     const std::string& prefix) {
  const Names n = Resolve();
  try {
    if (!Exists(n, n.reporting, prefix + "_lbi_2018_00_8")) return std::nullopt;
    auto rs = n.pool->Query("SELECT sandi_pos, nilai_rasio FROM " +
                            lapbul::ReportTable(n.reporting, prefix, "lbi_2018_00_8"));
    std::map<std::string, double> out;
    for (const auto& r : rs.rows) {
      std::string key = Trim(Text(r[0]));
      // Keys are stored in upper case, so look-ups in the map must use upper case too. When two
      // rows share a code after trimming, the later row replaces the earlier one.
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out[key] = Number(r[1]);
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<long long> Service::CountLendingLimitExcess(const Context&, const std::string& prefix) {
  const Names n = Resolve();
  const std::string base = "lbi_2018_13";
  try {
    if (!Exists(n, n.reporting, prefix + "_" + base)) return std::nullopt;
    // Without the column the excess is unknown, which is reported as nullopt; 0 is kept for a form
    // that was counted and has none. ColumnsOf returns lower-case names, so the name tested must
    // be lower case.
    if (!ColumnsOf(n, n.reporting, prefix + "_" + base).count("pelampauan")) return std::nullopt;
    auto rs = n.pool->Query("SELECT COUNT(*) FROM " + lapbul::ReportTable(n.reporting, prefix, base) +
                            " WHERE COALESCE(pelampauan, 0) > 0");
    if (rs.rows.empty()) return std::nullopt;
    return static_cast<long long>(Number(rs.rows[0][0]));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<Service::OfficerRow>> Service::ReadOfficers(const Context&,
                                                                      const std::string& prefix,
                                                                      const std::string& form) {
  if (form != "00_2" && form != "00_3") return std::nullopt;
  const Names n = Resolve();
  const std::string base = "lbi_2018_" + form;
  try {
    if (!Exists(n, n.reporting, prefix + "_" + base)) return std::nullopt;
    const std::string table = lapbul::ReportTable(n.reporting, prefix, base);
    const std::set<std::string> cols = ColumnsOf(n, n.reporting, prefix + "_" + base);
    auto col = [&](std::initializer_list<const char*> names) -> std::string {
      // The first name the table has is used. When it has none of them, the literal '' takes the
      // place, so the nine values keep their positions and r[0] to r[8] below stay valid for every
      // template.
      for (const char* c : names)
        if (cols.count(c)) return "COALESCE(" + db::QuoteIdent(c) + ", '')";
      return "''";
    };
    auto rs = n.pool->Query("SELECT " + col({"nama", "nama_organ_pelaksana"}) + ", " + col({"nik"}) + ", " +
                            col({"jabatan"}) + ", " + col({"keterangan"}) + ", " +
                            col({"komite_audit"}) + ", " + col({"komite_pemantauan"}) + ", " +
                            col({"komite_renum_dan_nominasi"}) + ", " +
                            col({"komite_manajemen_resiko"}) + ", " + col({"komisaris_independen"}) +
                            " FROM " + table + (cols.count("id") ? " ORDER BY id" : ""));
    std::vector<OfficerRow> out;
    out.reserve(rs.rows.size());
    for (const auto& r : rs.rows)
      out.push_back({Text(r[0]), Text(r[1]), Text(r[2]), Text(r[3]), Text(r[4]), Text(r[5]),
                     Text(r[6]), Text(r[7]), Text(r[8])});
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace rovalt::lapbulsync

namespace rovalt::lapbulsync {

// Feeds the loan rows to on_row one at a time instead of collecting them. False can also come
// after some rows were delivered, if the stream breaks midway, so a caller must then discard what
// it has gathered.
bool Service::StreamLoans06(const Context&, const std::string& prefix,
                            const std::function<void(const LoanRow06&)>& on_row) {
  const Names n = Resolve();
  const std::string base = "lbi_2018_06";
  try {
    if (!PlainPrefix(prefix)) return false;
    // The column listing alone tells a missing table (no columns): one look-up, not two.
    const std::set<std::string> cols = ColumnsOf(n, n.reporting, prefix + "_" + base);
    if (cols.empty()) return false;
    // A column the template lacks reads as a constant, so one statement serves every version.
    auto col = [&](const char* name, const char* absent) {
      return cols.count(name) ? db::QuoteIdent(name) : std::string(absent);
    };
    const std::string sql = "SELECT " + col("no_rekening", "''") + ", " + col("baki_debet", "0") + ", " +
                            col("kualitas", "NULL") + ", " + col("kategori_usaha", "''") + ", " +
                            col("gol_penjamin", "''") + ", " + col("nilai_agun_liquid", "0") + ", " +
                            col("nilai_agun_non_liquid", "0") + ", " + col("ppap_dibentuk", "0") + ", " +
                            col("cad_kerugian_penurunan", "0") + " FROM " +
                            lapbul::ReportTable(n.reporting, prefix, base);
    auto conn = n.pool->Acquire();
    // One row object for the whole pass: its texts keep their buffers, so a row costs no
    // allocation here.
    LoanRow06 row;
    // on_row receives the same object each time, overwritten by the next row. A callback that
    // keeps anything must copy it, not hold a reference or pointer. The cells are read by
    // position, in the order of the SELECT above.
    conn.Stream(sql, {}, [](const std::vector<db::Column>&) {},
                [&](const db::Row& r) {
                  AssignTrimmed(row.no_rekening, r[0]);
                  row.baki_debet = Number(r[1]);
                  // NULL, or a form without the column, counts as quality 1. An empty text is not
                  // NULL and reads as 0.
                  row.kualitas = r[2] ? static_cast<int>(Number(r[2])) : 1;
                  AssignTrimmed(row.kategori_usaha, r[3]);
                  AssignTrimmed(row.gol_penjamin, r[4]);
                  row.nilai_agun_liquid = Number(r[5]);
                  row.nilai_agun_non_liquid = Number(r[6]);
                  row.ppap_dibentuk = Number(r[7]);
                  row.cad_kerugian_penurunan = Number(r[8]);
                  on_row(row);
                  return true;
                });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Service::StreamCollateral061(const Context&, const std::string& prefix,
                                  const std::function<void(const Collateral061&)>& on_row) {
  const Names n = Resolve();
  const std::string base = "lbi_2018_06_1";
  try {
    if (!PlainPrefix(prefix)) return false;
    const std::set<std::string> cols = ColumnsOf(n, n.reporting, prefix + "_" + base);
    if (cols.empty()) return false;
    // Without an account number no collateral can be tied to a loan. The form exists, though, so
    // this is a successful read with no rows, not a failure.
    if (!cols.count("no_rekening")) return true;
    const std::string sql =
        "SELECT `no_rekening`, " + std::string(cols.count("jenis_agunan") ? "`jenis_agunan`" : "''") + ", " +
        std::string(cols.count("ikatan_agunan_detail") ? "`ikatan_agunan_detail`" : "''") + " FROM " +
        lapbul::ReportTable(n.reporting, prefix, base);
    auto conn = n.pool->Acquire();
    // Reused for each row as in StreamLoans06, so on_row must copy what it wants to keep.
    Collateral061 row;
    conn.Stream(sql, {}, [](const std::vector<db::Column>&) {},
                [&](const db::Row& r) {
                  AssignTrimmed(row.no_rekening, r[0]);
                  // The account number is checked before the other cells are copied, as a row
                  // without one is not passed on.
                  if (row.no_rekening.empty()) return true;
                  AssignTrimmed(row.jenis_agunan, r[1]);
                  AssignTrimmed(row.ikatan, r[2]);
                  // Lower-cased here so that callers can search the text without regard to letter
                  // case; their search words must be lower case.
                  for (char& c : row.ikatan) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                  on_row(row);
                  return true;
                });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace rovalt::lapbulsync
