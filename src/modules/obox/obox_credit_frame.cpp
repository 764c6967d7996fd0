/*
 * Carries one credit form from an empty second table to its published table, with the shared rules
 * that turn a loan's raw cells into report columns. A form builds a CreditFrame, calls Prepare for
 * the connection, tables, dates and settings, reads loans through Candidates, hands finished rows
 * to Add and ends with Publish. Rows gather in memory, go in batches into T, the second table, and
 * only Publish replaces the content of W, the table the form is read from. The free functions hold
 * no state of their own. A stop request is checked between the steps, so it ends as a cancellation
 * and not as a data error.
 */
#include "modules/obox/obox_credit_frame.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

using namespace std::chrono;

constexpr size_t kBatchRows = 2000;
constexpr size_t kAgunanChunk = 1000;

// Tells a query killed on the server from one it refused. Callers must not log the former as bad
// data or retry it row by row, since it means the run is being ended.
bool Interrupted(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d && d->code() == 1317;  // ER_QUERY_INTERRUPTED
}


// `first` is the position of the first collateral column: 1 when the account leads the row, 0 when
// the query was for one account. A NULL or absent amount leaves nilai unset.
AgunanRow AgunanFrom(const db::Row& r, size_t first) {
  AgunanRow a;
  a.jenis = Cell(r, first);
  a.ikatan = Cell(r, first + 1);
  a.sandi_ojk = Cell(r, first + 2);
  if (first + 3 < r.size() && r[first + 3])
    a.nilai = FloatVal(utils::DbValue::Bytes(*r[first + 3]));
  return a;
}

}  // namespace

// Only plain digits count, so " 50", "-5" and "5.0" all give 100, as does "0". The limit of nine
// digits keeps the largest value, 999999999, inside an int.
int ParseJumlahData(std::string_view value) {
  if (value.empty() || value.size() > 9) return 100;
  for (char c : value)
    if (c < '0' || c > '9') return 100;
  int n = 0;
  std::from_chars(value.data(), value.data() + value.size(), n);
  return n >= 1 ? n : 100;
}

// Gives the collateral code and amount of one loan; `x` is the collateral amount counted for it.
// Without a collateral row the code keeps its default and the amount is x rounded.
AgunanResult ApplyAgunanRule(const std::optional<AgunanRow>& row, double x, bool value_from_agunan,
                             bool type5_unbound_213) {
  AgunanResult out;
  if (!row) {
    out.value = static_cast<int64_t>(RoundHalfAway(x));
    return out;
  }
  // The row's own code is the starting point and stays for every jenis the switch does not name,
  // and for jenis 5 or 9 with an ikatan it does not list.
  out.code = row->sandi_ojk;
  const std::string t(utils::TrimSpace(row->jenis));
  const std::string k = utils::Lower(utils::TrimSpace(row->ikatan));
  if (t.size() == 1) {
    switch (t[0]) {
      case '5':
        // With jenis "5", ikatan " Z " is trimmed and lowered to "z" and gives 213 or 299 by the
        // setting, while a blank ikatan gives 299 whatever the setting says.
        if (k == "h") out.code = "212";
        else if (k == "k") out.code = "213";
        else if (k == "z") out.code = type5_unbound_213 ? "213" : "299";
        else if (k.empty()) out.code = "299";
        break;
      case '6':
        // Unlike 5 and 9, this case has no way to keep the row's own code: an ikatan other than c,
        // e, f or g, blank included, ends as 205.
        out.code = k == "c" ? "202" : k == "e" ? "203" : k == "f" ? "204" : k == "g" ? "210" : "205";
        break;
      case '8': out.code = "299"; break;
      case '9':
        if (k == "h") out.code = "212";
        else if (k == "k" || k == "z" || k.empty()) out.code = "213";
        break;
      default: break;
    }
  }
  const bool v_pos = row->nilai && *row->nilai > 0;
  // The setting decides which source is asked first, and the other is used when that one is not
  // above zero. With nilai 1500 and x 2000 the result is 1500 with the setting on and 2000 with it
  // off; with x 0 it is 1500 either way.
  if (value_from_agunan && v_pos) out.value = static_cast<int64_t>(RoundHalfAway(*row->nilai));
  else if (x > 0) out.value = static_cast<int64_t>(RoundHalfAway(x));
  else if (v_pos) out.value = static_cast<int64_t>(RoundHalfAway(*row->nilai));
  else out.value = 0;
  return out;
}

// Reads the collateral of many accounts, up to 1000 per statement. An account with no collateral
// has no entry in the result, which callers must treat differently from an entry with a zero
// amount.
std::unordered_map<std::string, AgunanRow> LookupAgunan(db::Conn& conn, const db::PoolPtr& pool,
                                                        std::string_view schema,
                                                        std::string_view variant,
                                                        std::string_view version,
                                                        const std::vector<std::string>& accounts) {
  std::unordered_map<std::string, AgunanRow> out;
  for (size_t from = 0; from < accounts.size(); from += kAgunanChunk) {
    const size_t to = std::min(accounts.size(), from + kAgunanChunk);
    std::vector<db::Value> args(accounts.begin() + static_cast<std::ptrdiff_t>(from),
                                accounts.begin() + static_cast<std::ptrdiff_t>(to));
    const db::ResultSet rs =
        conn.Query(GetAgunanSetQuery(pool, schema, variant, version, to - from), args);
    // The first row returned for an account wins, so with several collaterals the order of the
    // query decides which one is reported.
    for (const db::Row& r : rs.rows) out.try_emplace(Cell(r, 0), AgunanFrom(r, 1));
  }
  return out;
}

// The lookup for a single account, under the same rule as the set lookup. A database error is
// logged and the loan falls back to x alone, but an interrupted query is passed on so that the run
// ends.
AgunanResult GetAgunan(db::Conn& conn, const db::PoolPtr& pool, std::string_view schema,
                       std::string_view variant, std::string_view version,
                       std::string_view account, double x, bool value_from_agunan,
                       bool type5_unbound_213) {
  std::optional<AgunanRow> row;
  try {
    const db::ResultSet rs =
        conn.Query(GetAgunanQuery(pool, schema, variant, version), {std::string(account)});
    if (!rs.rows.empty()) row = AgunanFrom(rs.rows[0], 0);
  } catch (const db::DbError& e) {
    if (Interrupted(e)) throw;
    ROVALT_LOG("⚠️ [OBOX] agunan rekening {} tidak terbaca: {}", account, e.what());
  }
  return ApplyAgunanRule(row, x, value_from_agunan, type5_unbound_213);
}

// The match is exact in case after trimming: "DPK " gives 2, "dpk" gives 0. "0" marks an unknown
// quality, and CR009 leaves out rows whose old quality is "0" when it publishes.
std::string MapKolekToNum(std::string_view kolek) {
  const std::string_view k = utils::TrimSpace(kolek);
  if (k == "L") return "1";
  if (k == "DP" || k == "DPK") return "2";
  if (k == "KL") return "3";
  if (k == "D") return "4";
  if (k == "M") return "5";
  return "0";
}

// Accepts a date-time cell as it is, or text shaped "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"; other
// kinds and shapes give nullopt.
std::optional<utils::CellDateTime> ParseDateAny(const utils::DbValue& v) {
  using K = utils::DbValue::Kind;
  if (v.kind == K::kDateTime) return v.dt;
  if (v.kind != K::kBytes && v.kind != K::kText) return std::nullopt;
  const std::string& s = v.str;
  auto num = [&](size_t at, size_t len, int& out) {
    if (at + len > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  utils::CellDateTime dt;
  // The length test must stay first, because it is what makes reading s[4] and s[7] valid.
  if (!(s.size() == 10 || s.size() == 19) || s[4] != '-' || s[7] != '-' || !num(0, 4, dt.year) ||
      !num(5, 2, dt.month) || !num(8, 2, dt.day))
    return std::nullopt;
  if (s.size() == 19 && (s[10] != ' ' || s[13] != ':' || s[16] != ':' || !num(11, 2, dt.hour) ||
                         !num(14, 2, dt.minute) || !num(17, 2, dt.second) || dt.hour > 23 ||
                         dt.minute > 59 || dt.second > 59))
    return std::nullopt;
  const year_month_day ymd{year{dt.year}, month{static_cast<unsigned>(dt.month)},
                           day{static_cast<unsigned>(dt.day)}};
  // The digits alone would let 2023-02-30 or month 13 through; the calendar check refuses them.
  if (!ymd.ok()) return std::nullopt;
  return dt;
}

// Returns an already quoted name, ready to be put into a statement. The live kredit table stands
// in for a snapshot only when the day is today in Jakarta; for an earlier day it would report
// today's balances, so a missing snapshot ends the run.
std::string ResolveKreRETable(const db::PoolPtr& pool, std::string_view main,
                              std::string_view metode, sys_days d) {
  const std::string schema =
      utils::EqualFold(utils::TrimSpace(metode), "RE Gabung") ? std::string(main)
                                                              : std::string(main) + "_re";
  const std::string table = "kredit_" + YymmddDate(d);
  if (utils::CheckTableExists(pool, schema, table)) return db::QuoteIdent(schema, table);
  if (d == TodayJakarta()) return db::QuoteIdent(main, "kredit");
  throw Error("tabel snapshot " + schema + "." + table + " tidak ditemukan");
}

// An absent key reads as NULL through one shared static value, so a query may leave out a column.
// The reference to a found cell lives only as long as the row.
const utils::DbValue& RowCell(const utils::RowMap& row, std::string_view key) {
  static const utils::DbValue kNull;
  auto it = row.find(key);
  return it == row.end() ? kNull : it->second;
}

std::string RowText(const utils::RowMap& row, std::string_view key) {
  return StrVal(RowCell(row, key));
}

std::string RowTrimmed(const utils::RowMap& row, std::string_view key) {
  return std::string(utils::TrimSpace(RowText(row, key)));
}

// Builds the select item under the fixed name jaminan_diperhitungkan, which the row code looks up.
// The query must give the loan table the alias b. With both columns present, a snapshot amount of
// 0 or NULL yields to the loan's: 0 and 700 give 700, 500 and 700 give 500.
std::string CountedCollateral(std::string_view alias, bool on_loan, bool on_snapshot) {
  const std::string a(alias);
  if (on_snapshot)
    return on_loan ? "COALESCE(NULLIF(" + a + ".jaminan_diperhitungkan, 0), "
                         "b.jaminan_diperhitungkan, 0) AS jaminan_diperhitungkan"
                   : "IFNULL(" + a + ".jaminan_diperhitungkan, 0) AS jaminan_diperhitungkan";
  return on_loan ? "b.jaminan_diperhitungkan" : "0 AS jaminan_diperhitungkan";
}

// The code itself is compared untrimmed and is returned unchanged unless type_kolek is "004" and
// the code is exactly 11 or 21.
std::string InterestCode(std::string code, std::string_view type_kolek) {
  if (utils::TrimSpace(type_kolek) == "004") {
    if (code == "11") return "12";
    if (code == "21") return "22";
  }
  return code;
}

// Fills the columns that describe the debtor and the account. `r` must come from a query that
// selects the names read here, as a name left out reads as empty text and quietly triggers the
// fallbacks below.
void DebtorColumns(db::Conn& conn, const utils::RowMap& r, const std::string& account,
                   CreditRow& out) {
  out["flag_detail"] = std::string("D");
  out["sandi_kantor"] = GetSandiCabang(conn, RowText(r, "kode_kantor"));
  out["nama_debitur"] = RowText(r, "nama_nasabah");
  out["no_cif"] = ReportingCif(RowText(r, "no_cif_slik"), RowText(r, "nasabah_id"));
  out["no_id"] = CleanIDNumber(RowTrimmed(r, "jenis_debitur") == "1" ? RowText(r, "slik_npwp")
                                                                      : RowText(r, "no_id"));
  // The separate SLIK account number is preferred and the core's own number serves when it is
  // blank, so `account` must be the core number.
  const std::string rek_slik = RowTrimmed(r, "no_rekening_slik");
  out["no_rekening"] = CleanIDNumber(rek_slik.empty() ? account : rek_slik);
  out["jenis_debitur"] = RowText(r, "bi_gol_debitur");
  const std::string sektor = RowTrimmed(r, "slik_kode_sektor_ekonomi");
  out["sektor_ekonomi"] = sektor.empty() ? RowText(r, "sektor_ekonomi") : sektor;
}

void CollateralColumns(const AgunanResult& a, CreditRow& out) {
  out["jenis_agunan"] = a.code;
  // NULL means no collateral at all. A zero amount with a code, such as 0 with "299", stays 0, so
  // that known collateral without value can still be told apart.
  if (a.value == 0 && utils::TrimSpace(a.code).empty()) out["nilai_agunan"] = db::Null{};
  else out["nilai_agunan"] = a.value;
}

// A core without this table gives an empty map, and DebtorGroupOf then hands back the loan's own
// code. A code listed twice keeps its first description.
DebtorGroups ReadDebtorGroups(db::Conn& conn, const db::PoolPtr& pool, std::string_view main) {
  DebtorGroups out;
  if (!utils::CheckTableExists(pool, main, "kre_kode_kelompok_debitur")) return out;
  const db::ResultSet rs = conn.Query(
      "SELECT kode_kelompok_debitur, deskripsi_kelompok_debitur FROM kre_kode_kelompok_debitur "
      "WHERE kode_kelompok_debitur IS NOT NULL AND kode_kelompok_debitur <> '' AND "
      "deskripsi_kelompok_debitur IS NOT NULL");
  for (const db::Row& r : rs.rows) out.try_emplace(Cell(r, 0), Cell(r, 1));
  return out;
}

// The code "9999" and an empty one both give empty text. A code that is unknown, or whose
// description is empty, is reported as it stands.
std::string DebtorGroupOf(const DebtorGroups& groups, const std::string& code) {
  if (code.empty() || code == "9999") return "";
  if (auto it = groups.find(code); it != groups.end() && !it->second.empty()) return it->second;
  return code;
}

// Takes no connection yet; it only makes sure that the form exists and a pool is there, which
// Prepare relies on when it follows job_.target.
CreditFrame::CreditFrame(const ObxJob& job, std::string_view code) : job_(job) {
  form_ = FindByCode(code);
  if (!form_) throw Error("Form code '" + std::string(code) + "' tidak dikenali");
  if (!job.target || !job.target->pool) throw Error("database belum terhubung");
}

CreditFrame::~CreditFrame() = default;

std::string CreditFrame::tag() const { return "[OBOX Form " + std::string(form_->form) + "]"; }

void CreditFrame::Fail(std::string_view context, const std::exception& e) const {
  throw job_.Failure(context, e);
}

// Has to run before the other steps, which use the connection, table names, column list and
// settings filled here.
void CreditFrame::Prepare() {
  job_.CheckStop();
  job_.Report(10, "🔄 Menyiapkan tabel...");
  try {
    conn_ = job_.Acquire();
  } catch (const std::exception& e) {
    Fail("gagal mengambil koneksi database", e);
  }
  const auto& tgt = *job_.target;
  w_name_ = WorkTable(job_.prefix, *form_);
  t_name_ = SecondTable(job_.prefix, *form_);
  w_ = db::QuoteIdent(tgt.reporting_name, w_name_);
  t_ = db::QuoteIdent(tgt.reporting_name, t_name_);
  try {
    for (const std::string* name : {&w_name_, &t_name_})
      EnsureObxTargetTable(conn(), pool(), tgt.main_name, tgt.reporting_name, *name, form_->tmpl);
    // Only T is emptied here. W keeps the rows of the previous run until Publish, so a run that
    // fails midway leaves the last report in place.
    conn().Exec("TRUNCATE TABLE " + t_);
    types_ = utils::ColumnTypes(conn(), t_, true);
  } catch (const std::exception& e) {
    Fail("gagal menyiapkan tabel " + t_name_, e);
  }
  for (const utils::ColumnType& c : types_->columns) {
    // These two columns are not part of an insert, so the table's own definition fills them in.
    if (c.name == "id" || c.name == "status_uns") continue;
    insert_cols_.push_back(c.name);
  }
  // Kept parallel to insert_cols_: Add uses one index for both lists.
  for (const std::string& c : insert_cols_) insert_types_.push_back(types_->Find(c));

  const PeriodeDate p = ParsePeriodeDate(job_.periode);
  if (!p.valid) throw Error("periode tidak valid: " + job_.periode);
  d_ = p.day;
  // The period counts both of its ends: a report day of the 28th starts it on the 15th, 14 days in
  // all.
  s_ = d_ - days(13);

  job_.CheckStop();
  job_.Report(15, "🔄 Membaca parameter sistem...");
  // The values are read by position below, so a new key belongs at the end of the list; one put in
  // the middle would shift every setting after it.
  const std::vector<std::string> v = ReadSettings(
      job_.sysparam, job_.ctx,
      {"LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB", "OBX_VARIAN_QXB", "OBX_JUMLAH_DATA",
       "OBX_CHANELLING_TIDAK_MASUK_LAPORAN", "LBI_METODE_PERHITUNGAN", "LBI_VERSI_AGUNAN",
       "OBX_SETTING_NILAI_AGUNAN_DARI_NILAI_NJOP_HAL_SLIK",
       "APP_SETTING_JENIS_AGUNAN_5_TANPA_IKATAN_213", "OBX_TYPE_500_MASUK_CR006",
       "OBX_CR006_HANYA_REALISASI_AWAL"});
  settings_.gen2 = utils::IsQXBGen2(pool(), tgt.main_name, {v[0], v[1], v[2]});
  settings_.variant = settings_.gen2 ? "QXB Gen 2" : v[0];
  // Set again from the variant text, so that the flag and the name passed to the collateral lookup
  // agree. A first setting of "qxb gen 2" also turns it on, as case is ignored.
  settings_.gen2 = utils::EqualFold(settings_.variant, "QXB Gen 2");
  settings_.n = ParseJumlahData(v[3]);
  settings_.channeling_only = FlagOn(v[4]);
  settings_.metode = v[5];
  settings_.versi_agunan = v[6];
  settings_.value_from_agunan = FlagOn(v[7]);
  settings_.type5_unbound_213 = FlagOn(v[8]);
  settings_.type500 = FlagOn(v[9]);
  settings_.first_realisation_only = FlagOn(v[10]);
  fallback_ = GetCrFallbackColumns(pool(), tgt.main_name);
}

// Streams the rows into maps keyed by column name. `failure_prefix` goes in front of the server's
// own text when the query fails.
std::vector<utils::RowMap> CreditFrame::Candidates(const std::string& sql,
                                                   const std::vector<db::Value>& args,
                                                   std::string_view failure_prefix) {
  job_.CheckStop();
  std::vector<utils::RowMap> rows;
  try {
    std::vector<db::Column> cols;
    conn().Stream(
        sql, args, [&](const std::vector<db::Column>& c) { cols = c; },
        [&](const db::Row& r) {
          // Returning false cuts the read short without an error; the CheckStop after the stream
          // then keeps a partial list from being processed as if it were complete.
          if (job_.Stopped()) return false;
          rows.push_back(utils::MakeRowMap(cols, r));
          return true;
        });
  } catch (const std::exception& e) {
    // A stop can itself make the query fail, so it is tested first and reported as a cancellation.
    if (job_.Stopped()) throw Error("dibatalkan");
    throw Error(std::string(failure_prefix) + e.what());
  }
  job_.CheckStop();
  job_.Report(30, "🔄 Memproses " + std::to_string(rows.size()) + " rekening...");
  return rows;
}

// Collateral is optional here: a failed read is logged and gives an empty map, discarding chunks
// already read, and each loan then uses its counted amount. The CheckStop comes first so that a
// stop is not logged as unreadable collateral.
std::unordered_map<std::string, AgunanRow> CreditFrame::Agunan(
    const std::vector<std::string>& accounts) {
  try {
    return LookupAgunan(conn(), pool(), main(), settings_.variant, settings_.versi_agunan,
                        accounts);
  } catch (const std::exception& e) {
    job_.CheckStop();
    ROVALT_LOG("⚠️ {} agunan tidak terbaca: {}", tag(), e.what());
    return {};
  }
}

void CreditFrame::RowProgress(size_t j, size_t n, int span, size_t every) {
  if (j % every != 0 && j != n) return;
  // The loop's share of the bar starts at 30 and is `span` wide. With span 45, row 50 of 130 gives
  // 30 + 2250 / 130 = 47, and the last row gives 75.
  const int pct = 30 + static_cast<int>(static_cast<size_t>(span) * j / std::max<size_t>(1, n));
  job_.Report(pct, "🔄 Memproses rekening... (" + std::to_string(j) + "/" + std::to_string(n) + ")");
}

// Puts a row's values in the order of insert_cols_. A column the form did not set becomes NULL,
// and a key that is no column of T is dropped without a message, so a misspelt name shows only as
// NULL.
void CreditFrame::Add(CreditRow row, std::string account) {
  job_.CheckStop();
  std::vector<db::Value> values;
  values.reserve(insert_cols_.size());
  for (size_t i = 0; i < insert_cols_.size(); ++i) {
    auto it = row.find(insert_cols_[i]);
    db::Value v = it == row.end() ? db::Value(db::Null{}) : std::move(it->second);
    const utils::ColumnType* type = insert_types_[i];
    if (type && std::holds_alternative<std::string>(v) && type->max_chars > 0) {
      // Only a text too long for its column is cut here; any other misfit is the server's to
      // refuse, which then names the row.
      bool cut = false;
      // The fitting works on v itself, so the original is kept both for the log and to put back
      // when nothing was cut.
      const std::string before = std::get<std::string>(v);
      if (utils::Misfit(*type, v, false, utils::LongText::kCut, &cut); cut) {
        ROVALT_LOG("✂️ {} {} rekening {}: teks dipotong ke {} karakter ({})", tag(),
                   insert_cols_[i], account, type->max_chars, before);
      } else {
        v = before;
      }
    }
    values.push_back(std::move(v));
  }
  staged_.push_back(std::move(values));
  staged_accounts_.push_back(std::move(account));
  // The insert is delayed, so an error thrown here may concern a row added up to 1999 calls
  // earlier; the account staged beside each row is what names it.
  if (staged_.size() >= kBatchRows) Flush();
}

// Inserts the staged rows from `from` up to but not including `to` in one statement. Two rows of
// three columns make two groups of three placeholders and six arguments, in the same column order.
void CreditFrame::InsertBatch(size_t from, size_t to) {
  std::string sql = "INSERT INTO " + t_ + " (";
  for (size_t i = 0; i < insert_cols_.size(); ++i) sql += (i ? ", " : "") + db::QuoteIdent(insert_cols_[i]);
  sql += ") VALUES ";
  const std::string one = "(" + db::Placeholders(insert_cols_.size()) + ")";
  std::vector<db::Value> args;
  args.reserve((to - from) * insert_cols_.size());
  for (size_t r = from; r < to; ++r) {
    sql += (r > from ? ", " : "") + one;
    args.insert(args.end(), staged_[r].begin(), staged_[r].end());
  }
  conn().Exec(sql, args);
}

void CreditFrame::Flush() {
  if (staged_.empty()) return;
  try {
    InsertBatch(0, staged_.size());
  } catch (const db::DbError& e) {
    // Tested before the row-by-row pass, which would otherwise send up to 2000 single inserts for
    // a run that is already ending.
    if (job_.Stopped() || Interrupted(e)) throw Error("dibatalkan");
    // The batch went in whole or not at all; row by row names the one the server refuses.
    for (size_t r = 0; r < staged_.size(); ++r) {
      try {
        InsertBatch(r, r + 1);
      } catch (const db::DbError& one) {
        if (job_.Stopped() || Interrupted(one)) throw Error("dibatalkan");
        utils::FitOptions opts;
        const std::string cause =
            utils::RefusalText(conn(), t_, insert_cols_, staged_[r], opts, one);
        ROVALT_LOG("❌ {} baris {} ditolak: {}", tag(), staged_accounts_[r], one.what());
        throw Error("gagal menyimpan baris " + staged_accounts_[r] + ": " + cause);
      }
    }
  }
  // Reached when the batch went in, or when each row was accepted singly; in the second case the
  // run goes on as normal.
  staged_.clear();
  staged_accounts_.clear();
}

// Needs Prepare first, for the connection and names. Makes count columns of W, and of T on
// request, wide enough for three digits before the point and two after.
void CreditFrame::WidenCounts(const std::vector<std::string>& columns, bool temp_too) {
  job_.CheckStop();
  const std::string& rep = job_.target->reporting_name;
  std::vector<const std::string*> tables{&w_name_};
  if (temp_too) tables.push_back(&t_name_);
  for (const std::string* name : tables) {
    try {
      for (const std::string& col : columns) {
        const db::ResultSet rs = conn().Query(
            "SELECT NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS WHERE "
            "TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME = ?",
            {rep, *name, col});
        if (rs.rows.empty()) continue;
        const auto digits = [&](size_t i) {
          return rs.rows[0][i] ? std::atoi(rs.rows[0][i]->c_str()) : 0;
        };
        // DECIMAL(5,2) has 5 - 2 = 3 whole digits and 2 decimals and is left alone, which spares
        // later runs the ALTER. DECIMAL(4,2) has only two whole digits, and an INT has no
        // decimals, so both are changed.
        if (digits(0) - digits(1) >= 3 && digits(1) >= 2) continue;
        conn().Exec("ALTER TABLE " + db::QuoteIdent(rep, *name) + " MODIFY " +
                    db::QuoteIdent(col) + " DECIMAL(5,2) DEFAULT 0.00");
      }
    } catch (const std::exception& e) {
      Fail("gagal menyiapkan tabel " + *name, e);
    }
  }
}

// Gives `expr` the collation of a core column, so that the two can be compared: MySQL may refuse
// to compare texts of different collations, or do it without the index. If the column is not
// utf8mb4 or its collation cannot be read, `expr` comes back unchanged.
std::string CreditFrame::AsCoreText(std::string_view table, std::string_view column,
                                    const std::string& expr) {
  std::string collation;
  try {
    const db::ResultSet rs = conn().Query(
        "SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ? AND COLUMN_NAME = ? AND CHARACTER_SET_NAME = 'utf8mb4'",
        {main(), std::string(table), std::string(column)});
    if (!rs.rows.empty() && rs.rows[0][0]) collation = *rs.rows[0][0];
  } catch (const std::exception& e) {
    job_.CheckStop();
    ROVALT_LOG("⚠️ {} kolasi {}.{} tidak terbaca: {}", tag(), table, column, e.what());
  }
  // Written into the statement: a name of letters, digits and "_" only.
  if (collation.empty() || !std::all_of(collation.begin(), collation.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
      }))
    return expr;
  return "CONVERT(" + expr + " USING utf8mb4) COLLATE " + collation;
}

void CreditFrame::Publish(std::string_view where, std::string_view order_by,
                          const std::vector<std::string>& closing, std::string_view message) {
  // Fewer than 2000 rows may still be waiting in memory, and without this they would be missing
  // from the copy.
  Flush();
  job_.CheckStop();
  job_.Report(88, std::string(message));
  std::string cols;
  // The copy names every column of T, id and status_uns included, so W receives the ids given in
  // T.
  for (size_t i = 0; i < types_->columns.size(); ++i)
    cols += (i ? ", " : "") + db::QuoteIdent(types_->columns[i].name);
  std::string copy = "INSERT INTO " + w_ + " (" + cols + ") SELECT " + cols + " FROM " + t_;
  if (!where.empty()) copy += " WHERE " + std::string(where);
  if (!order_by.empty()) copy += " ORDER BY " + std::string(order_by);
  // The limit applies after the filter and the sort, so a form should stage more candidates than n
  // if its filter can drop some.
  copy += " LIMIT " + std::to_string(settings_.n);
  try {
    db::Tx tx(conn());
    // DELETE and not TRUNCATE, which in MySQL commits at once and would empty W outside the
    // transaction.
    conn().Exec("DELETE FROM " + w_);
    conn().Exec(copy);
    for (std::string stmt : closing) {
      // Works on a copy of the statement and replaces each "{W}" in it; the count statement of
      // CR009 holds more than one.
      for (size_t at; (at = stmt.find("{W}")) != std::string::npos;) stmt.replace(at, 3, w_);
      conn().Exec(stmt);
    }
    // The last chance to stop: once the commit is made, the new rows, with the closing updates
    // applied, replace the old ones together.
    job_.CheckStop();
    tx.Commit();
  } catch (const std::exception& e) {
    if (job_.Stopped()) throw Error("dibatalkan");
    throw Wrap("gagal menyimpan Form " + std::string(form_->form), e);
  }
}

}  // namespace rovalt::obox
