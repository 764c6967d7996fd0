// The SLIK summaries, the history search, the raw table endpoints and the two registers.

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "http/handler_util.h"
#include "modules/slik/slik_handler.h"
#include "modules/slik/slik_segments.h"
#include "modules/slik/slik_stream.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

using utils::EqualFold;

using http::Request;
using http::Response;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }
using utils::Lower;

// The HTTP status and the code in the body are independent. The raw endpoints send most refusals
// as HTTP 200 with code "99", so a client has to read responseCode to know the outcome.
void Envelope(Response& res, int status, const std::string& code, const std::string& message) {
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  writeJSON(res, status, j);
}

// Null and text that does not start with a number give 0. stod reads the leading number, so
// "12abc" gives 12. Counts pass through here too and stay exact up to 2^53.
double Num(const std::optional<std::string>& c) {
  if (!c) return 0;
  try {
    return std::stod(*c);
  } catch (const std::exception&) {
    return 0;
  }
}

// Count and sum per quality class, indexed by the class itself: slot 5 is class 5. Slot 0 stays
// zero because Fill drops rows outside 1 to 5.
struct Kolek {
  int64_t count[6] = {0, 0, 0, 0, 0, 0};
  double sum[6] = {0, 0, 0, 0, 0, 0};
  // Gives five entries in class order, zeros included, so a client gets the same shape even when
  // nothing was filled.
  json::OrderedJson ToJson() const {
    static const char* labels[] = {"", "1 - Lancar", "2 - DPK", "3 - Kurang Lancar",
                                   "4 - Diragukan", "5 - Macet"};
    json::OrderedJson a = json::OrderedJson::array();
    for (int k = 1; k <= 5; ++k)
      a.push_back({{"kolek", k}, {"label", labels[k]}, {"jumlah_rek", count[k]}, {"baki_debet", sum[k]}});
    return a;
  }
  // Expects the columns in the order class, count, sum, which the queries feeding it must keep. It
  // adds to what is there, so filling twice from the same data would double the figures.
  void Fill(const db::ResultSet& rs) {
    for (const auto& r : rs.rows) {
      // A null or non-numeric class becomes 0 through Num and is dropped by the range check below,
      // so the class totals can be lower than a total over the whole table.
      const int64_t k = static_cast<int64_t>(Num(r[0]));
      if (k < 1 || k > 5) continue;
      count[k] += static_cast<int64_t>(Num(r[1]));
      sum[k] += Num(r[2]);
    }
  }
  int64_t Active() const {
    int64_t n = 0;
    for (int k = 1; k <= 5; ++k) n += count[k];
    return n;
  }
};

// A failed lookup also answers false, so callers treat an unreachable schema the same as a missing
// table.
bool TableExists(db::Pool& pool, const std::string& schema, const std::string& table) {
  try {
    auto rs = pool.Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {schema, table});
    // The count arrives as text, hence the comparison with "0" rather than a number.
    return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
  } catch (const std::exception&) {
    return false;
  }
}

// An empty office, "ALL" in any case and "000" mean no office filter. Other codes are compared as
// sent, so "001" selects one office.
bool AllOffices(const std::string& office) {
  return office.empty() || EqualFold(office, "all") || office == "000";
}

// ── Raw tables ──

struct RawRefusal : Error {
  using Error::Error;
};

// One text for a malformed name, a non-SLIK table and a table that does not exist, so the reply
// does not tell these cases apart.
const char* kBadTable = "Nama tabel atau prefix tidak valid";

// The accepted table's full name, or RawRefusal with the reply text.
std::string AcceptTable(db::Pool& pool, const std::string& rep, std::string table,
                        std::string prefix, bool delete_all) {
  static const RE2 ident("^[A-Za-z0-9_]+$");
  // Trimming comes before the pattern check because the pattern allows no blanks. An empty table
  // name fails too, since the pattern needs at least one character.
  table = Trim(table);
  prefix = Trim(prefix);
  if (!RE2::FullMatch(table, ident) || (!prefix.empty() && !RE2::FullMatch(prefix, ident)))
    throw RawRefusal(kBadTable);
  // Prefix "202401_0" with table "slik_f01" gives "202401_0_slik_f01". Without a prefix the table
  // argument must already be the full name.
  const std::string full = prefix.empty() ? table : prefix + "_" + table;
  // The leading ".+" demands text before "_slik_", so a bare "slik_f01" is refused. This list is
  // what confines the raw endpoints to SLIK segment tables; a new segment has to be added here to
  // be reachable.
  static const RE2 seg("^.+_slik_(d01|d02|f01|f02|f06|a01|p01|k01|m01)$");
  // The match runs on a lower-cased copy, while the returned name keeps the caller's case. A mass
  // delete gets its own wording for a table outside the list.
  if (!RE2::FullMatch(Lower(full), seg))
    throw RawRefusal(delete_all
                         ? "Akses ditolak: Operasi hapus massal hanya diizinkan untuk tabel pelaporan SLIK"
                         : kBadTable);
  // MySQL table names hold at most 64 characters, so a longer one is refused without a query. The
  // existence check comes last because it is the step that costs a round trip.
  if (full.size() > 64 || !TableExists(pool, rep, full)) throw RawRefusal(kBadTable);
  return full;
}

std::vector<std::string> TableColumns(db::Pool& pool, const std::string& rep, const std::string& t) {
  std::vector<std::string> out;
  auto rs = pool.Query(
      "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?"
      " ORDER BY ORDINAL_POSITION",
      {rep, t});
  for (const auto& r : rs.rows)
    if (r[0]) out.push_back(*r[0]);
  return out;
}

// The table's spelling of a client column, or RawRefusal "nama kolom tidak valid".
std::string ColumnOf(const std::vector<std::string>& cols, const std::string& name) {
  // Returning the table's own spelling means the SQL text is built from names read out of
  // information_schema, and the client's key serves for comparison alone.
  for (const auto& c : cols)
    if (EqualFold(c, name)) return c;
  throw RawRefusal("nama kolom tidak valid");
}

// A value typed into a raw edit, shaped for its column as a segment save shapes it and checked
// against it the same way (utils::FitRow: a text longer than its column is refused, not cut).
// `conn` in the write's transaction; throws utils::FieldMisfit.
std::vector<db::Value> FitRawValues(db::Conn& conn, const std::string& ref,
                                    const std::vector<std::string>& columns,
                                    const std::vector<const json::Json*>& sent) {
  const auto types = loadColumnTypes(conn, ref);
  std::vector<db::Value> values;
  std::vector<std::string> seen;
  for (size_t i = 0; i < columns.size(); ++i) {
    // An exact comparison is enough because ColumnOf has already replaced the client's spelling. A
    // column without a match gets an empty type.
    auto t = std::find_if(types.begin(), types.end(), [&](const auto& e) { return e.first == columns[i]; });
    seen.push_back(t == types.end() ? "" : t->second);
    // columns, sent, seen and values run in step: index i is the same field in each of them, and
    // FitRow receives three of them together.
    values.push_back(normalizeValue(columns[i], *sent[i], seen.back(), true));
  }
  utils::FitOptions fit;
  fit.label = SegmentFieldLabel;
  fit.dates_by_name = true;
  utils::FitRow(conn, ref, columns, values, fit, &seen);
  return values;
}

// The refusal of a value that does not fit its column: the raw envelope with HTTP 400 and the
// column, as the module's form saves name it.
void RawMisfit(Response& res, const utils::FieldMisfit& e) {
  json::OrderedJson j;
  j["success"] = false;
  j["responseCode"] = "99";
  j["responseMessage"] = e.what();
  j["error"] = e.what();
  j["field"] = e.field;
  writeJSON(res, 400, j);
}

// Null for a missing member and for one of another type alike, so "data": [] is handled as if no
// data had been sent.
const json::Json* ObjectMember(const json::Json& body, std::string_view key) {
  const json::Json* m = http::Member(body, key);
  return m && m->is_object() ? m : nullptr;
}

// A number or null reads as empty text instead of being converted. For a table name that leads to
// AcceptTable's refusal.
std::string TextOf(const json::Json& obj, std::string_view key) {
  const json::Json* m = http::Member(obj, key);
  return m && m->is_string() ? m->get<std::string>() : std::string();
}

}  // namespace

// ── Summaries ──

void SlikHandler::GetResume(Request& req, Response& res) {
  // The prefix may come under either of two parameter names; prefixTable wins when both are
  // filled.
  std::string prefix = Trim(req.Query("prefixTable"));
  if (prefix.empty()) prefix = Trim(req.Query("prefix"));
  // An empty prefix is not refused at this point. The condition ahead of the queries tests the
  // prefix again before a table is read.
  if (!prefix.empty() && !IsValidPrefix(prefix))
    return Envelope(res, 400, "99", "prefix laporan tidak valid: " + prefix);
  const std::string office = Trim(req.Query("kodeKantor"));
  json::OrderedJson r;
  // The zeros are set first so that a missing table or a failed query still returns the same keys
  // with HTTP 200.
  r["baki_debet"] = 0.0;
  r["jumlah_aktif"] = 0;
  r["nominal_lunas"] = 0.0;
  r["jumlah_lunas"] = 0;
  r["nominal_debius"] = 0.0;
  r["jumlah_debius"] = 0;
  r["per_kolek"] = json::OrderedJson::array();
  db::PoolPtr pool = service_.Pool();
  const std::string rep = service_.DbPelaporan();
  const std::string table = prefix + "_slik_f01";
  if (pool && IsValidPrefix(prefix) && TableExists(*pool, rep, table)) {
    const std::string ref = db::QuoteIdent(rep, table);
    std::string filter;
    std::vector<db::Value> args;
    // "000" is every office here as in the other two summaries, so one comparison never mixes
    // office sets.
    if (!AllOffices(office)) {
      filter = " AND kode_kantor_cabang = ?";
      args.emplace_back(office);
    }
    try {
      auto rs = pool->Query("SELECT kode_kondisi, COUNT(*), COALESCE(SUM(baki_debet),0) FROM " +
                                ref + " WHERE 1=1" + filter + " GROUP BY kode_kondisi",
                            args);
      double sums[3] = {0, 0, 0};
      int64_t counts[3] = {0, 0, 0};
      for (const auto& row : rs.rows) {
        // Trimming lets codes stored with blanks land in the same slot, which is why the figures
        // below are added and not assigned. A null or unlisted condition code gets -1 and is left
        // out.
        const std::string code = Trim(row[0].value_or(""));
        const int i = code == "00" ? 0 : code == "02" ? 1 : code == "03" ? 2 : -1;
        if (i < 0) continue;
        counts[i] += static_cast<int64_t>(Num(row[1]));
        sums[i] += Num(row[2]);
      }
      r["baki_debet"] = sums[0];
      r["jumlah_aktif"] = counts[0];
      r["nominal_lunas"] = sums[1];
      r["jumlah_lunas"] = counts[1];
      r["nominal_debius"] = sums[2];
      r["jumlah_debius"] = counts[2];
      Kolek k;
      // The class breakdown has its own try so that its failure keeps the totals already stored
      // above. per_kolek then holds five zero classes, whereas it stays an empty array when the
      // table is missing.
      try {
        // The cast groups "1" and "01" as one class. The office filter and its argument are reused
        // from the first query, so both cover the same offices.
        k.Fill(pool->Query("SELECT CAST(kode_kolektibilitas AS UNSIGNED) k, COUNT(*), "
                           "COALESCE(SUM(baki_debet),0) FROM " + ref +
                               " WHERE kode_kondisi = '00'" + filter + " GROUP BY k",
                           args));
      } catch (const std::exception&) {
      }
      r["per_kolek"] = k.ToJson();
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Resume gagal: {}", e.what());
    }
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["responseMessage"] = "Berhasil mengambil resume";
  j["Response"] = r;
  writeJSON(res, 200, j);
}

// Gives the loan total and class breakdown from the core database for one day. The period becomes
// a full date, the date picks the source table, and each query falls back to the current loan
// table if that source cannot be read. Zeros are returned when nothing can be read.
void SlikHandler::GetResumeCore(Request& req, Response& res) {
  // Keeping digits alone lets "2024-02" and "202402" mean the same period.
  std::string digits;
  for (char c : req.Query("periode"))
    if (c >= '0' && c <= '9') digits += c;
  const std::string office = Trim(req.Query("kodeKantor"));
  // A month without a day becomes its last day. "202402": 2024 divides by 4 and not by 100, so d
  // is 29 and digits becomes "20240229". Month 13 stays at six digits and the queries are then
  // skipped.
  if (digits.size() == 6) {
    const int y = std::stoi(digits.substr(0, 4)), m = std::stoi(digits.substr(4, 2));
    if (m >= 1 && m <= 12) {
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
      const int d = m == 2 && leap ? 29 : kDays[m - 1];
      digits += std::to_string(d);
    }
  }
  json::OrderedJson out;
  Kolek kolek;
  double kredit = 0;
  db::PoolPtr pool = service_.Pool();
  // Digits after the eighth are ignored. A shorter period or a missing pool leaves the zeros and
  // still answers 200.
  if (digits.size() >= 8 && pool) {
    const std::string ymd = digits.substr(0, 8);
    const std::string iso = ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
    const std::string main = service_.DbMainName();
    auto& sp = service_.SysParam();
    // The variant settles where past balances live: one history table filtered by date, or one
    // table per day with the date in its name.
    const bool gen2 = utils::IsQXBGen2(
        pool, main, {sp.Get("LBI_VARIAN_QXB"), sp.Get("SYS_KODE_VARIAN_QXB"), sp.Get("OBX_VARIAN_QXB")});
    std::string src_db = main, src_table;
    if (gen2) {
      src_table = "kredit_history";
    } else {
      // The day table's name drops the century: "20240229" gives "kredit_240229".
      src_table = "kredit_" + ymd.substr(2);
      if (EqualFold(Trim(sp.Get("LBI_METODE_PERHITUNGAN")), "RE Folder")) src_db = main + "_re";
    }
    const std::string src = db::QuoteIdent(src_db, src_table);
    const std::string kredit_t = db::QuoteIdent(main, "kredit");
    const std::string kantor = db::QuoteIdent(main, "app_kode_kantor");
    std::string where;
    std::vector<db::Value> args;
    if (gen2) {
      where = " AND a.tanggal = ?";
      // The date is bound for the history table alone; a day table already holds a single date, so
      // its query has no such placeholder.
      args.emplace_back(iso);
    }
    std::string office_cond;
    std::vector<db::Value> office_args;
    if (!AllOffices(office)) {
      office_cond = " AND c.sandi_cabang = ?";
      office_args.emplace_back(office);
    }
    // The order must follow the placeholders in `joined`: date first, then office. `current` has
    // the office placeholder alone and therefore takes office_args.
    std::vector<db::Value> all_args = args;
    all_args.insert(all_args.end(), office_args.begin(), office_args.end());
    // a is the past balance, b the present loan row and c its office. The office filter therefore
    // uses the office the loan belongs to now, and a past row without a present loan row drops out
    // of the join.
    const std::string joined = " FROM " + src + " a JOIN " + kredit_t +
                               " b ON a.no_rekening = b.no_rekening JOIN " + kantor +
                               " c ON b.kode_kantor = c.kode_kantor WHERE 1=1" + where + office_cond;
    const std::string current =
        " FROM " + kredit_t + " b JOIN " + kantor + " c ON b.kode_kantor = c.kode_kantor WHERE 1=1" +
        office_cond;
    // Falls back to the current table when the query throws, for example because the table or
    // column is missing, not when the sum is zero. The column name goes into the SQL as text, so
    // callers must pass fixed names.
    auto sum = [&](const std::string& col) {
      try {
        // An aggregate without GROUP BY returns exactly one row, so rows[0][0] exists even when no
        // loan matches, and COALESCE turns its null into 0.
        return Num(pool->Query("SELECT COALESCE(SUM(a." + col + "),0)" + joined, all_args).rows[0][0]);
      } catch (const std::exception&) {
        try {
          return Num(pool->Query("SELECT COALESCE(SUM(b." + col + "),0)" + current, office_args)
                         .rows[0][0]);
        } catch (const std::exception&) {
          return 0.0;
        }
      }
    };
    kredit = sum("baki_debet");
    // saldo_bank is tried when the first total is exactly 0, whatever the reason for the zero.
    if (kredit == 0) kredit = sum("saldo_bank");
    // The breakdown needs one column for both its sum and its "> 0" filter. It moves to saldo_bank
    // when a day table lacks baki_debet and does have saldo_bank; the history table keeps
    // baki_debet.
    std::string amount = "baki_debet";
    if (!gen2 && !utils::CheckColumnExists(pool, src_db, src_table, "baki_debet") &&
        utils::CheckColumnExists(pool, src_db, src_table, "saldo_bank"))
      amount = "saldo_bank";
    // Core data stores the class as a digit, a letter or a word; 'DPK' and '2' both give 2.
    // Unknown values give 0, which Fill then drops.
    auto cls = [](const std::string& c) {
      return "CASE WHEN " + c + " IN ('1','L','LANCAR') THEN 1 WHEN " + c +
             " IN ('2','DP','DPK') THEN 2 WHEN " + c + " IN ('3','KL') THEN 3 WHEN " + c +
             " IN ('4','D') THEN 4 WHEN " + c + " IN ('5','M','MACET') THEN 5 ELSE 0 END";
    };
    try {
      kolek.Fill(pool->Query("SELECT " + cls("a.kolektibilitas") + " k, COUNT(*), COALESCE(SUM(a." +
                                 amount + "),0)" + joined + " AND a." + amount + " > 0 GROUP BY k",
                             all_args));
    } catch (const std::exception&) {
      // Filling again here cannot count twice: the failed query threw before Fill had a result to
      // add.
      try {
        kolek.Fill(pool->Query("SELECT " + cls("b.kolektibilitas") +
                                   " k, COUNT(*), COALESCE(SUM(b.baki_debet),0)" + current +
                                   " AND b.baki_debet > 0 GROUP BY k",
                               office_args));
      } catch (const std::exception&) {
      }
    }
  }
  out["kredit"] = kredit;
  // The active count is the sum over the classes, so a loan with an unknown class or without a
  // positive amount is not in it.
  out["jumlah_aktif"] = kolek.Active();
  out["per_kolek"] = kolek.ToJson();
  writeJSON(res, 200, out);
}

// Totals from the monthly report table, which may sit under several prefixes. The search tries the
// given prefix, then those recorded in status_pelaporan, then four built from the period, and
// stops at the first whose table exists.
void SlikHandler::GetResumeLapbul(Request& req, Response& res) {
  std::string prefix = Trim(req.Query("prefixTable"));
  if (prefix.empty()) prefix = Trim(req.Query("prefix"));
  const std::string office = Trim(req.Query("kodeKantor"));
  db::PoolPtr pool = service_.Pool();
  const std::string rep = service_.DbPelaporan();
  std::string found, found_prefix;
  static const RE2 ident("^[A-Za-z0-9_]+$");
  // The first hit wins: once found is set, later calls return without a query. It dereferences
  // pool, so it may be called only inside the pool check below.
  auto try_prefix = [&](const std::string& p) {
    if (!found.empty() || p.empty() || !RE2::FullMatch(p, ident)) return;
    if (TableExists(*pool, rep, p + "_lbi_2018_06")) {
      found = p + "_lbi_2018_06";
      found_prefix = p;
    }
  };
  if (pool) {
    // The six-digit period comes from periode, or from the prefix when periode is empty:
    // "202401_0" yields "2024010", cut to "202401". With fewer than six digits the key is emptied
    // and the two period-based searches are skipped.
    std::string key;
    for (char c : req.Query("periode"))
      if (c >= '0' && c <= '9') key += c;
    if (key.size() < 6)
      for (char c : prefix)
        if (c >= '0' && c <= '9') key += c;
    key = key.size() >= 6 ? key.substr(0, 6) : "";
    try_prefix(prefix);
    if (!key.empty()) {
      try {
        // Rows with jenis_pelaporan '0' come first and the highest id leads within each group.
        // This order decides the result, because try_prefix keeps the first existing table.
        auto rs = pool->Query("SELECT prefix_table FROM " +
                                  db::QuoteIdent(service_.DbMainName(), "status_pelaporan") +
                                  " WHERE kode_laporan IN ('LAPBUL','LAPBUL_BPR') AND (periode = ? "
                                  "OR prefix_table LIKE ?) ORDER BY CASE WHEN jenis_pelaporan = '0'"
                                  " THEN 0 ELSE 1 END, id DESC",
                              {key, key + "_%"});
        for (const auto& r : rs.rows) try_prefix(Trim(r[0].value_or("")));
      } catch (const std::exception&) {
      }
      // Last resort: for "202401" it tries "202401_0" to "202401_3". It also runs when the status
      // query failed, since that error is swallowed above.
      for (const char* k : {"_0", "_1", "_2", "_3"}) try_prefix(key + k);
    }
  }
  json::OrderedJson out;
  Kolek kolek;
  double kredit = 0;
  int64_t active = 0;
  if (!found.empty()) {
    const std::string ref = db::QuoteIdent(rep, found);
    std::string where;
    std::vector<db::Value> args;
    if (!AllOffices(office)) {
      where = " WHERE sandi_kantor = ?";
      args.emplace_back(office);
    }
    // The totals and the breakdown are tried separately so that a failure in one still leaves the
    // other in the reply.
    try {
      auto rs = pool->Query("SELECT COUNT(*), COALESCE(SUM(baki_debet),0) FROM " + ref + where, args);
      active = static_cast<int64_t>(Num(rs.rows[0][0]));
      kredit = Num(rs.rows[0][1]);
    } catch (const std::exception&) {
    }
    try {
      kolek.Fill(pool->Query("SELECT CAST(kualitas AS UNSIGNED) k, COUNT(*), "
                             "COALESCE(SUM(baki_debet),0) FROM " + ref + where + " GROUP BY k",
                             args));
    } catch (const std::exception&) {
    }
  }
  // Lets the client tell a report that was not found from one whose totals are zero; both answer
  // 200.
  out["available"] = !found.empty();
  out["prefix_table"] = found_prefix;
  out["kredit"] = kredit;
  out["jumlah_aktif"] = active;
  out["per_kolek"] = kolek.ToJson();
  writeJSON(res, 200, out);
}

// ── History ──

void SlikHandler::GetHistory(Request& req, Response& res) {
  std::string column, value;
  // The first filled field in this order is used and the rest are ignored: with both cif and nik
  // sent, cif decides. The column name comes from this fixed list, so it can go into the SQL as an
  // identifier.
  for (const char* c : {"no_rekening", "cif", "nik"}) {
    if (!req.Query(c).empty()) {
      column = c;
      value = req.Query(c);
      break;
    }
  }
  if (column.empty()) {
    json::OrderedJson j;
    j["error"] = "Minimal satu field pencarian harus diisi (no_rekening, cif atau nik)";
    return writeJSON(res, 400, j);
  }
  const std::string segmen = Lower(Trim(req.Query("segmen")));
  db::PoolPtr pool = service_.Pool();
  const std::string rep = service_.DbPelaporan();
  std::vector<std::string> tables;
  try {
    if (!pool) throw Error("koneksi database utama belum tersedia");
    // Tables are listed before streaming starts, while a failure can still be answered with a 500.
    auto rs = pool->Query("SELECT table_name FROM information_schema.tables WHERE table_schema = ?"
                          " AND table_name LIKE '%_0_slik_%'",
                          {rep});
    for (const auto& r : rs.rows) {
      if (!r[0]) continue;
      const std::string l = Lower(*r[0]);
      const std::string suffix = "_slik_" + segmen;
      // Compares the end of the name: segmen "f01" keeps "202401_0_slik_f01". compare returns
      // nonzero on a difference, so a true condition means skip. The length test must come first,
      // or the subtraction would wrap around.
      if (!segmen.empty() &&
          (l.size() < suffix.size() || l.compare(l.size() - suffix.size(), suffix.size(), suffix)))
        continue;
      tables.push_back(*r[0]);
    }
  } catch (const std::exception& e) {
    json::OrderedJson j;
    j["error"] = e.what();
    return writeJSON(res, 500, j);
  }
  if (tables.empty()) {
    json::OrderedJson j;
    j["success"] = true;
    j["total"] = 0;
    j["count"] = 0;
    j["rows"] = json::OrderedJson::array();
    j["message"] = "Tidak ada data ditemukan di tabel SLIK";
    return writeJSON(res, 200, j);
  }
  // Newest period first: the tables are read in that order, so the rows need no sorting.
  std::stable_sort(tables.begin(), tables.end(), [](const std::string& a, const std::string& b) {
    // Compares the first six characters as text, largest first, and puts shorter names last. The
    // stable sort keeps the database's order among tables with the same six characters.
    return (a.size() < 6 ? "" : a.substr(0, 6)) > (b.size() < 6 ? "" : b.substr(0, 6));
  });
  // The callback captures copies, so it does not depend on this function's locals. The status is
  // already fixed at 200 here, so later errors cannot change it.
  res.Stream(200, "application/json",
             [pool, rep, tables, column, value](http::StreamSink& sink) {
               ChunkWriter w{sink};
               // The reply is written as text piece by piece so the rows need not be held in
               // memory. tables_checked counts the candidates, including those skipped below;
               // total and count follow the rows because they are known only then.
               w.Add("{\"success\":true,\"tables_checked\":" + std::to_string(tables.size()) +
                     ",\"rows\":[");
               int64_t n = 0;
               for (const auto& t : tables) {
                 if (!w.ok) break;
                 try {
                   // Not every candidate table need have the searched column. Asking first skips
                   // those without it instead of raising and logging an error for them.
                   auto has = pool->Query(
                       "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
                       "TABLE_NAME = ? AND COLUMN_NAME = ?",
                       {rep, t, column});
                   if (has.rows.empty() || !has.rows[0][0] || *has.rows[0][0] == "0") continue;
                   db::Conn conn = pool->Acquire();
                   std::vector<db::Column> cols;
                   // The table name is bound as the value of sumber_tabel so each row tells where
                   // it came from. Its placeholder stands before the WHERE, so t must precede
                   // value.
                   conn.Stream("SELECT *, ? AS sumber_tabel FROM " + db::QuoteIdent(rep, t) +
                                   " WHERE " + db::QuoteIdent(column) + " = ?",
                               {t, value}, [&](const std::vector<db::Column>& c) { cols = c; },
                               [&](const db::Row& row) {
                                 // n runs across the tables, so the comma is right between the
                                 // last row of one table and the first of the next.
                                 if (n++) w.Add(",");
                                 w.Add(json::Encode(RawRow(cols, row)));
                                 // Returning false ends the row stream once the sink no longer
                                 // accepts data; the check at the top of the loop then stops the
                                 // remaining tables.
                                 return w.ok;
                               });
                 } catch (const std::exception& e) {
                   // One unreadable table does not end the search. Rows already written from it
                   // stay in the reply and in n.
                   ROVALT_LOG("⚠️ [SLIK] History {} dilewati: {}", t, e.what());
                 }
               }
               w.Add("],\"total\":" + std::to_string(n) + ",\"count\":" + std::to_string(n) + "}\n");
               w.Flush();
             });
}

// ── Raw tables ──

void SlikHandler::RawSelect(Request& req, Response& res) {
  const std::string table = Trim(req.Query("table"));
  if (table.empty()) return Envelope(res, 200, "99", "Parameter table wajib diisi");
  db::PoolPtr pool = service_.Pool();
  const std::string rep = service_.DbPelaporan();
  std::string full;
  try {
    if (!pool) throw Error("koneksi database utama belum tersedia");
    full = AcceptTable(*pool, rep, table, req.Query("prefixTable"), false);
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  // The quoted name is built here, from the table already accepted, so a refusal has gone out as
  // an ordinary reply before the stream opens.
  res.Stream(200, "application/json", [pool, ref = db::QuoteIdent(rep, full)](http::StreamSink& sink) {
    ChunkWriter w{sink};
    w.Add("{\"responseCode\":\"00\",\"responseMessage\":\"Data berhasil diambil\",\"responseData\":[");
    int64_t n = 0;
    try {
      db::Conn conn = pool->Acquire();
      std::vector<db::Column> cols;
      conn.Stream("SELECT * FROM " + ref, {}, [&](const std::vector<db::Column>& c) { cols = c; },
                  [&](const db::Row& row) {
                    if (n++) w.Add(",");
                    w.Add(json::Encode(RawRow(cols, row)));
                    return w.ok;
                  });
    } catch (const std::exception& e) {
      // The "00" header has been sent by now, so an error can only be logged. The array is still
      // closed below and holds the rows read so far.
      ROVALT_LOG("❌ [SLIK] raw-select terputus: {}", e.what());
    }
    w.Add("]}\n");
    w.Flush();
  });
}

void SlikHandler::RawInsert(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 200, "99", "Payload JSON tidak valid");
  try {
    db::PoolPtr pool = service_.Pool();
    const std::string rep = service_.DbPelaporan();
    const std::string full =
        AcceptTable(*pool, rep, TextOf(*body, "table"), TextOf(*body, "prefixTable"), false);
    const auto cols = TableColumns(*pool, rep, full);
    std::string names;
    std::vector<std::string> columns;
    // These are pointers into body, which must therefore stay alive and unchanged until the
    // transaction has used them.
    std::vector<const json::Json*> sent;
    if (const json::Json* data = ObjectMember(*body, "data"))
      for (const auto& [k, v] : data->items()) {
        // An unknown key throws here, before the transaction opens, so the whole insert is refused
        // and not just that field.
        columns.push_back(ColumnOf(cols, k));
        names += (names.empty() ? "" : ", ") + db::QuoteIdent(columns.back());
        sent.push_back(&v);
      }
    const std::string ref = db::QuoteIdent(rep, full);
    // The fitting runs on the transaction's own connection, so the column checks and the insert
    // share it. Its values come back in the order of `names`.
    pool->WithTx([&](db::Conn& conn) {
      const auto args = FitRawValues(conn, ref, columns, sent);
      conn.Exec("INSERT INTO " + ref + " (" + names + ") VALUES (" + db::Placeholders(args.size()) + ")",
                args);
    });
  } catch (const utils::FieldMisfit& e) {
    // Caught ahead of the general handler, so that the client gets HTTP 400 and the field name
    // instead of the plain "99" envelope.
    return RawMisfit(res, e);
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  Envelope(res, 200, "00", "Data berhasil ditambahkan");
}

// Edits rows of a SLIK table. When an edit by id in an f01 table changes the CIF, the change is
// passed on through CascadeCifChange in the same transaction. The reply tells whether rows changed
// and what was synced.
void SlikHandler::RawUpdate(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 200, "99", "Payload JSON tidak valid");
  std::optional<CifCascadeResult> cascade;
  bool changed = false;
  try {
    db::PoolPtr pool = service_.Pool();
    const std::string rep = service_.DbPelaporan();
    const std::string full =
        AcceptTable(*pool, rep, TextOf(*body, "table"), TextOf(*body, "prefixTable"), false);
    const auto cols = TableColumns(*pool, rep, full);
    const json::Json* data = ObjectMember(*body, "data");
    // "set" is an alternative name for the new values, read when "data" is missing, empty or not
    // an object.
    if (!data || data->empty()) data = ObjectMember(*body, "set");
    std::string set;
    std::vector<std::string> columns;
    std::vector<const json::Json*> sent;
    std::optional<std::string> new_cif;
    if (data)
      for (const auto& [k, v] : data->items()) {
        // The id names the row and is never written, so a client may send a whole row back.
        if (EqualFold(k, "id")) continue;
        const std::string c = ColumnOf(cols, k);
        set += (set.empty() ? "" : ", ") + db::QuoteIdent(c) + " = ?";
        columns.push_back(c);
        sent.push_back(&v);
        // The new CIF is kept as text for the comparison below: a number 123 becomes "123". A null
        // does not count as a new CIF, so it starts no cascade.
        if (EqualFold(c, "cif") && !v.is_null()) new_cif = v.is_string() ? v.get<std::string>() : v.dump();
      }
    if (set.empty()) return Envelope(res, 200, "99", "Tidak ada kolom yang diupdate");
    std::string where;
    std::vector<db::Value> wargs;
    const json::Json* w = ObjectMember(*body, "where");
    const json::Json* id = http::Member(*body, "id");
    bool by_id = false;
    // A non-empty `where` object takes precedence and its conditions are joined with AND; `id` is
    // used otherwise. by_id stays false for `where`, even one that names the id column, so such
    // edits start no cascade.
    if (w && !w->empty()) {
      for (const auto& [k, v] : w->items()) {
        where += (where.empty() ? " WHERE " : " AND ") + db::QuoteIdent(ColumnOf(cols, k)) + " = ?";
        wargs.push_back(JsonToValue(v));
      }
    } else if (id && !id->is_null()) {
      where = " WHERE `id` = ?";
      wargs.push_back(JsonToValue(*id));
      by_id = true;
    }
    const std::string lfull = Lower(full);
    // 9 is the length of "_slik_f01". The strict comparison requires a prefix in front of it,
    // which the cascade call cuts out.
    const bool f01 = lfull.size() > 9 && lfull.compare(lfull.size() - 9, 9, "_slik_f01") == 0;
    const std::string ref = db::QuoteIdent(rep, full);
    pool->WithTx([&](db::Conn& conn) {
      // Clears the outer result first, so a repeated run of this function could not keep one from
      // an earlier attempt.
      cascade.reset();
      std::vector<db::Value> args = FitRawValues(conn, ref, columns, sent);
      // SET placeholders come before those of WHERE in the statement, so the arguments must be
      // joined in that order.
      args.insert(args.end(), wargs.begin(), wargs.end());
      std::string old_acc, old_cif;
      const bool pre = f01 && by_id && new_cif.has_value();
      if (pre) {
        try {
          // The old account and CIF must be read before the UPDATE overwrites them. If the read
          // fails or finds nothing, old_cif stays empty and the update goes on without a cascade.
          auto rs = conn.Query("SELECT no_rekening, cif FROM " + ref + where + " LIMIT 1", wargs);
          if (!rs.rows.empty()) {
            old_acc = rs.rows[0][0].value_or("");
            old_cif = rs.rows[0][1].value_or("");
          }
        } catch (const db::DbError&) {
        }
      }
      // The pool's connections count changed rows (no CLIENT_FOUND_ROWS).
      changed = conn.Exec("UPDATE " + ref + " SET " + set + where, args).affected_rows > 0;
      // Blank or equal CIFs, compared after trimming, need no cascade: "A1 " to "A1" changes the
      // row but syncs nothing. The substr removes the segment ending, so "202401_0_slik_f01"
      // passes "202401_0".
      if (pre && !Trim(*new_cif).empty() && !Trim(old_cif).empty() && Trim(*new_cif) != Trim(old_cif))
        cascade = CascadeCifChange(conn, service_, full.substr(0, full.size() - 9), old_acc,
                                   old_cif, *new_cif);
    });
  } catch (const utils::FieldMisfit& e) {
    return RawMisfit(res, e);
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  // A cascade's summary takes precedence over the plain messages. An update that matched a row but
  // left its values as they were reports no change.
  j["responseMessage"] = cascade ? SummaryMessage(cascade)
                         : changed ? "Data berhasil diperbarui"
                                   : "Tidak ada perubahan";
  j["changed"] = changed;
  j["cifSynced"] = cascade ? cascade->ToJson() : json::OrderedJson(nullptr);
  writeJSON(res, 200, j);
}

void SlikHandler::RawDelete(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 200, "99", "Payload JSON tidak valid");
  try {
    db::PoolPtr pool = service_.Pool();
    const std::string rep = service_.DbPelaporan();
    const std::string full =
        AcceptTable(*pool, rep, TextOf(*body, "table"), TextOf(*body, "prefixTable"), false);
    const json::Json* id = http::Member(*body, "id");
    // Without an id no statement runs, so a missing id cannot widen the delete. The number of
    // deleted rows is not reported, so an id that matches nothing also gets "00".
    if (id && !id->is_null())
      pool->Exec("DELETE FROM " + db::QuoteIdent(rep, full) + " WHERE `id` = ?", {JsonToValue(*id)});
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  Envelope(res, 200, "00", "Data berhasil dihapus");
}

// Empties one segment table and keeps the table itself. The name is required up front, and
// AcceptTable is called with its mass-delete flag so the refusal names that operation.
void SlikHandler::RawDeleteAll(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body || Trim(TextOf(*body, "table")).empty())
    return Envelope(res, 200, "99", "Table required");
  try {
    db::PoolPtr pool = service_.Pool();
    const std::string rep = service_.DbPelaporan();
    const std::string full =
        AcceptTable(*pool, rep, TextOf(*body, "table"), TextOf(*body, "prefixTable"), true);
    pool->Exec("DELETE FROM " + db::QuoteIdent(rep, full));
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  Envelope(res, 200, "00", "All rows deleted");
}

namespace {

// Reads the bulk body event by event: the scalars of the top object by lower-cased key, and each
// element of `rows` as a small document handed to on_row, so the list is never one document.
class BulkBodySax {
 public:
  using RowFn = std::function<bool(json::Json&&)>;
  // on_row gets ownership of each row; returning false from it makes the parser stop.
  explicit BulkBodySax(RowFn on_row) : on_row_(std::move(on_row)) {}

  // Keys are lower-cased, so "Table" and "table" share one entry and the later one wins. Nested
  // containers other than `rows` are read past and not stored.
  std::map<std::string, json::Json> top;
  bool is_object = false;

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(json::Json::number_integer_t v) { return Value(v); }
  bool number_unsigned(json::Json::number_unsigned_t v) { return Value(v); }
  bool number_float(json::Json::number_float_t v, const std::string&) { return Value(v); }
  bool string(std::string& v) { return Value(v); }
  bool binary(json::Json::binary_t&) { return Value(nullptr); }
  bool key(std::string& k) {
    // Inside a row the key keeps its spelling, since rows are later searched by the first row's
    // exact keys. Outside a row, only keys of the top object matter.
    if (in_row_) pending_ = k;
    else if (depth_ == 1) key_ = Lower(k);
    return true;
  }
  bool start_object(size_t) { return Open(json::Json::object()); }
  bool start_array(size_t) {
    // The `rows` array itself is not built as a value; it just raises the depth to 2. A key named
    // "rows" deeper in the body fails the depth test and gets no special handling.
    if (!in_row_ && depth_ == 1 && key_ == "rows") {
      in_rows_ = true;
      ++depth_;
      return true;
    }
    return Open(json::Json::array());
  }
  bool end_object() { return Close(); }
  bool end_array() {
    // Depth 2 outside a row can only be the end of `rows` itself. Arrays inside a row end through
    // Close.
    if (!in_row_ && in_rows_ && depth_ == 2) {
      in_rows_ = false;
      --depth_;
      return true;
    }
    return Close();
  }
  // Returning false makes sax_parse return false instead of throwing, which RawBulkInsert turns
  // into its refusal.
  bool parse_error(size_t, const std::string&, const std::exception&) { return false; }

 private:
  // The first container must be an object; for an array the false return ends the parse at once. A
  // bare scalar body never gets here and leaves is_object false.
  bool Open(json::Json container) {
    if (depth_ == 0) {
      is_object = container.is_object();
      ++depth_;
      return is_object;
    }
    ++depth_;
    if (in_row_) {
      stack_.push_back(Add(std::move(container)));
    } else if (in_rows_ && depth_ == 3) {
      // Depth 3, after the increment, means a direct element of `rows`. It becomes the root of a
      // new row, and stack_ is reset to point at it.
      row_ = std::move(container);
      stack_ = {&row_};
      in_row_ = true;
    }
    return true;
  }
  // Removes the innermost container. When the root of the row goes, the row is complete and is
  // moved to on_row, so memory holds one row here, not the list.
  bool Close() {
    --depth_;
    if (!in_row_) return true;
    stack_.pop_back();
    if (!stack_.empty()) return true;
    in_row_ = false;
    return on_row_(std::move(row_));
  }
  // Returns the address of the stored value so Open can put it on the stack. The address stays
  // good while that container is open, because values are added only to the innermost one and its
  // parents are not touched.
  json::Json* Add(json::Json v) {
    json::Json& parent = *stack_.back();
    if (parent.is_object()) return &(parent[pending_] = std::move(v));
    parent.push_back(std::move(v));
    return &parent.back();
  }
  // A scalar goes to one of three places: the open row, on_row when it stands directly in `rows`,
  // or `top` when it belongs to the outer object. Elsewhere it is dropped.
  template <class T>
  bool Value(T&& v) {
    if (in_row_) {
      Add(json::Json(std::forward<T>(v)));
    } else if (in_rows_ && depth_ == 2) {
      // A scalar element is passed on as a row too, so it counts in the total and keeps the row
      // numbers in step with the client's list.
      return on_row_(json::Json(std::forward<T>(v)));
    } else if (depth_ == 1) {
      top[key_] = json::Json(std::forward<T>(v));
    }
    return true;
  }

  RowFn on_row_;
  // For {"rows":[{"a":1}]} the depth goes 1 at the object, 2 at the array, 3 at the row, then back
  // to 2, 1 and 0. The tests for 1, 2 and 3 rest on this.
  int depth_ = 0;
  bool in_rows_ = false, in_row_ = false;
  std::string key_, pending_;
  json::Json row_;
  // The open containers of the current row, outermost first. They point into row_, which must not
  // be moved before the stack is empty.
  std::vector<json::Json*> stack_;
};

}  // namespace

// Parses the body twice. The first pass proves it well-formed and learns the columns from the
// first row; the second writes. A malformed body is thus refused before the table is touched. With
// `replace` the write is all or nothing, otherwise refused rows are skipped.
void SlikHandler::RawBulkInsert(Request& req, Response& res) {
  // First pass: the request's scalars, the number of rows and the first row's keys.
  size_t total = 0;
  json::Json first;
  BulkBodySax scan([&](json::Json&& row) {
    // The count covers the whole list, but only the first row is kept; the others are dropped to
    // keep memory low.
    if (total++ == 0) first = std::move(row);
    return true;
  });
  const bool parsed = json::Json::sax_parse(req.body, &scan) && scan.is_object;
  auto text = [&](const char* k) {
    auto it = scan.top.find(k);
    return it != scan.top.end() && it->second.is_string() ? it->second.get<std::string>() : "";
  };
  if (!parsed || Trim(text("table")).empty() || total == 0)
    return Envelope(res, 200, "99", "Table & rows required");
  bool replace = false;
  // Replacing needs a real boolean true. A text "true" or a number leaves it false, so rows are
  // added to the table.
  if (auto it = scan.top.find("replace"); it != scan.top.end() && it->second.is_boolean())
    replace = it->second.get<bool>();
  int64_t inserted = 0;
  try {
    db::PoolPtr pool = service_.Pool();
    const std::string rep = service_.DbPelaporan();
    const std::string full = AcceptTable(*pool, rep, text("table"), text("prefixtable"), false);
    const auto cols = TableColumns(*pool, rep, full);
    if (!first.is_object()) throw RawRefusal("Table & rows required");
    // The three lists run in step: the client's key for finding a value in a row, the table's
    // spelling for messages, and the quoted name for the SQL.
    std::vector<std::string> keys, columns, names;
    for (const auto& [k, v] : first.items()) {
      keys.push_back(k);
      columns.push_back(ColumnOf(cols, k));
      names.push_back(db::QuoteIdent(columns.back()));
    }
    const std::string ref = db::QuoteIdent(rep, full);
    std::string head = "INSERT INTO " + ref + " (";
    for (size_t i = 0; i < names.size(); ++i) head += (i ? ", " : "") + names[i];
    head += ") VALUES ";
    const std::string one = "(" + db::Placeholders(names.size()) + ")";
    auto values_of = [&](const json::Json& row, std::vector<db::Value>& args) {
      // The first row fixes the columns for the rest. After {"a":1,"b":2}, a row {"b":3,"c":4}
      // binds null for a and 3 for b, and c is ignored. A row that is not an object binds nulls
      // throughout.
      for (const auto& k : keys) {
        auto it = row.is_object() ? row.find(k) : row.end();
        args.push_back(it == row.end() ? db::Value(db::Null{}) : JsonToValue(*it));
      }
    };
    // Second pass: the rows as they are read.
    auto each_row = [&](const std::function<void(json::Json&&)>& fn) {
      BulkBodySax rows([&](json::Json&& row) {
        fn(std::move(row));
        return true;
      });
      // The result needs no check: the first pass has already read this same body to its end.
      json::Json::sax_parse(req.body, &rows);
    };
    if (replace) {
      // One request refills the table: emptied and filled in one transaction, or left as it was.
      pool->WithTx([&](db::Conn& conn) {
        // Reset together with the DELETE, so the count and the row numbers start at 1 if this
        // function is run again.
        inserted = 0;
        conn.Exec("DELETE FROM " + db::QuoteIdent(rep, full));
        each_row([&](json::Json&& row) {
          // Declared outside the try so the handler can pass the bound values to RefusalText.
          std::vector<db::Value> args;
          const std::string n = std::to_string(inserted + 1);
          try {
            values_of(row, args);
            conn.Exec(head + one, args);
          } catch (const db::DbError& e) {
            // Deadlock and lock-wait errors leave unchanged, so WithTx sees the database error
            // itself. They concern the moment, not the row's content, so a row message would
            // mislead.
            if (e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout) throw;
            // In the user's words; the server's own text goes to the log.
            ROVALT_LOG("❌ [SLIK] raw-bulk-insert {} baris {}: {}", full, n, e.what());
            utils::FitOptions fit;
            fit.label = SegmentFieldLabel;
            // Throwing leaves both the parse and the transaction, so one refused row undoes the
            // delete and the rows before it. The message carries the 1-based row number.
            throw RawRefusal("baris " + n + ": " + utils::RefusalText(conn, ref, columns, args, fit, e));
          } catch (const std::exception& e) {
            throw RawRefusal("baris " + n + ": " + e.what());
          }
          ++inserted;
        });
      });
    } else {
      constexpr size_t kBatch = 200;
      // Plain connection instead of WithTx: this branch keeps the accepted rows when others are
      // refused.
      db::Conn conn = pool->Acquire();
      std::vector<json::Json> batch;
      size_t row_no = 0;
      // Writes the collected rows with one statement and empties the batch. It must run once more
      // after the last row, because a remainder under 200 does not trigger it.
      auto flush = [&] {
        if (batch.empty()) return;
        std::string sql = head;
        std::vector<db::Value> args;
        try {
          for (size_t i = 0; i < batch.size(); ++i) {
            sql += (i ? ", " : "") + one;
            values_of(batch[i], args);
          }
          conn.Exec(sql, args);
          // Counted after Exec has returned, so a refused batch adds nothing and the retry below
          // can count its rows one by one.
          inserted += static_cast<int64_t>(batch.size());
        } catch (const std::exception&) {
          // The batch was refused: row by row, skipping only the refused rows.
          for (size_t i = 0; i < batch.size(); ++i) {
            try {
              std::vector<db::Value> a;
              values_of(batch[i], a);
              conn.Exec(head + one, a);
              ++inserted;
            } catch (const std::exception& e) {
              // row_no already includes the whole batch. With row_no 400, 200 rows in the batch
              // and i at 4, the number is 400 - 200 + 4 + 1 = 205.
              ROVALT_LOG("⚠️ [SLIK] Bulk insert {} baris {} dilewati: {}", full,
                         row_no - batch.size() + i + 1, e.what());
            }
          }
        }
        batch.clear();
      };
      each_row([&](json::Json&& row) {
        ++row_no;
        batch.push_back(std::move(row));
        if (batch.size() >= kBatch) flush();
      });
      flush();
    }
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", e.what());
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["responseMessage"] = "OK";
  // Skipped rows show up only as a total lower than the number sent; their reasons are in the log.
  j["totalInserted"] = inserted;
  writeJSON(res, 200, j);
}

// ── Registers ──

namespace {

// A failure is logged and not thrown, so the caller goes on and its own statement reports the
// error if the table is absent. SaveRegister's upsert depends on the primary key defined here.
void EnsureRegister(db::Pool& pool, const std::string& rep, const char* table) {
  try {
    pool.Exec("CREATE TABLE IF NOT EXISTS " + db::QuoteIdent(rep, table) +
              " (no_rekening VARCHAR(50) PRIMARY KEY, is_registered TINYINT(1) DEFAULT 0)");
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK] Register {} tidak dapat dibuat: {}", table, e.what());
  }
}

void ListRegister(SlikService& svc, Response& res, const char* table, bool hapus_tagih) {
  db::PoolPtr pool = svc.Pool();
  const std::string rep = svc.DbPelaporan(), main = svc.DbMainName();
  json::OrderedJson data = json::OrderedJson::array();
  try {
    if (!pool) throw Error("koneksi database utama belum tersedia");
    EnsureRegister(*pool, rep, table);
    std::string where = " WHERE k.debius = 1";
    // Picks accounts having a transaction with my_kode_trans 93, or one from 900 to 999 whose
    // kode_trans is '930': 950/100 is 9.5, which FLOOR makes 9. IN lists an account once, however
    // many transactions match.
    if (hapus_tagih)
      where = " WHERE k.no_rekening IN (SELECT t.no_rekening FROM " + db::QuoteIdent(main, "kretrans") +
              " t WHERE t.my_kode_trans = 93 OR (FLOOR(t.my_kode_trans/100) = 9 AND t.kode_trans = "
              "'930'))";
    // The LEFT JOIN keeps accounts without a register row, and COALESCE shows them as registered.
    // An account appears as unregistered once a 0 has been saved for it.
    auto rs = pool->Query(
        "SELECT k.no_rekening, COALESCE(n.nama_nasabah, ''), COALESCE(k.jml_pinjaman, 0), "
        "k.tgl_realisasi, COALESCE(r.is_registered, 1) FROM " + db::QuoteIdent(main, "kredit") +
        " k JOIN " + db::QuoteIdent(main, "nasabah") + " n ON k.nasabah_id = n.nasabah_id LEFT JOIN " +
        db::QuoteIdent(rep, table) + " r ON k.no_rekening = r.no_rekening" + where);
    for (const auto& r : rs.rows) {
      std::string tgl = r[3].value_or("");
      // Date columns are cut to the day: "2024-01-31 00:00:00" gives "2024-01-31". Other column
      // kinds keep their text, and a null date is an empty string.
      if (rs.columns[3].kind == db::ColumnKind::kDate || rs.columns[3].kind == db::ColumnKind::kDateTime)
        tgl = tgl.substr(0, 10);
      data.push_back({{"no_rekening", r[0].value_or("")},
                      {"nama_nasabah", r[1].value_or("")},
                      {"jml_pinjaman", Num(r[2])},
                      {"tgl_realisasi", tgl},
                      {"is_registered", static_cast<int64_t>(Num(r[4]))}});
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] Daftar {} gagal: {}", table, e.what());
    json::OrderedJson j;
    j["responseCode"] = "99";
    j["error"] = e.what();
    return writeJSON(res, 500, j);
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["data"] = data;
  writeJSON(res, 200, j);
}

void SaveRegister(SlikService& svc, Request& req, Response& res, const char* table,
                  const char* message) {
  auto body = http::ParseObject(req.body);
  // A missing or null list is accepted as empty. A value that is not an array, or one element that
  // is not a string, refuses the whole request before anything is written.
  auto list = [&](const char* key, std::vector<std::string>& out) {
    const json::Json* m = http::Member(*body, key);
    if (!m || m->is_null()) return true;
    if (!m->is_array()) return false;
    for (const auto& v : *m) {
      if (!v.is_string()) return false;
      out.push_back(v.get<std::string>());
    }
    return true;
  };
  std::vector<std::string> reg, unreg;
  // The body test must stay first: `list` dereferences body, and the short circuit keeps it from
  // running without one.
  if (!body || !list("registered", reg) || !list("unregistered", unreg)) {
    json::OrderedJson j;
    j["responseCode"] = "99";
    j["error"] = "Payload JSON tidak valid";
    return writeJSON(res, 400, j);
  }
  try {
    db::PoolPtr pool = svc.Pool();
    if (!pool) throw Error("koneksi database utama belum tersedia");
    const std::string rep = svc.DbPelaporan();
    EnsureRegister(*pool, rep, table);
    // Inserts the account or overwrites its flag, so saving the same list twice gives the same
    // result.
    const std::string sql = "INSERT INTO " + db::QuoteIdent(rep, table) +
                            " (no_rekening, is_registered) VALUES (?, ?) ON DUPLICATE KEY UPDATE "
                            "is_registered = VALUES(is_registered)";
    pool->WithTx([&](db::Conn& c) {
      // Both lists go into one transaction. The registered ones are written first, so an account
      // named in both ends up unregistered. Blank entries are skipped; the rest are stored
      // untrimmed.
      for (const auto& v : reg)
        if (!Trim(v).empty()) c.Exec(sql, {v, int64_t{1}});
      for (const auto& v : unreg)
        if (!Trim(v).empty()) c.Exec(sql, {v, int64_t{0}});
    });
  } catch (const std::exception& e) {
    json::OrderedJson j;
    j["responseCode"] = "99";
    j["error"] = e.what();
    return writeJSON(res, 500, j);
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["message"] = message;
  writeJSON(res, 200, j);
}

}  // namespace

// The list and save handlers of a register must name the same table, or saved flags would not show
// up in the list.
void SlikHandler::GetDebiusRegistered(Request&, Response& res) {
  ListRegister(service_, res, "slik_debius_registered", false);
}
void SlikHandler::SaveDebiusRegistered(Request& req, Response& res) {
  SaveRegister(service_, req, res, "slik_debius_registered", "Berhasil menyimpan pendaftaran Debius");
}
// The final true selects accounts by their transactions instead of by the debius flag on the loan.
void SlikHandler::GetHapusTagihRegistered(Request&, Response& res) {
  ListRegister(service_, res, "slik_hapus_tagih_registered", true);
}
void SlikHandler::SaveHapusTagihRegistered(Request& req, Response& res) {
  SaveRegister(service_, req, res, "slik_hapus_tagih_registered",
               "Berhasil menyimpan pendaftaran Hapus Tagih");
}

}  // namespace rovalt::slik
