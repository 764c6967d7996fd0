/*
 * Carries one ratio form from its settings to its stored rows. Prepare has to come first, since it
 * takes the connection and fills the working table name, generation flag, schemas and dates that
 * later calls read. For each entry of dates(), BeginDate checks the snapshot tables and reloads
 * the ledger, after which Saldo, SumBalances and NetSums deliver that date's figures. Publish then
 * numbers the finished rows and hands them, with the closing SQL that RatioUpdate helps to write,
 * to obox::Publish.
 */
#include "modules/obox/obox_lq_ratio.h"

#include <cmath>
#include <set>

#include "modules/common/acc_service.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_publish.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

using namespace std::chrono;


// The table name goes in unquoted, unlike the columns, so it may be the "{W}" mark that Publish
// swaps for the working table. For 1 over 3 the result is 33.33; 50 over 0.1 would be 50000 and is
// stored as 9999.99. A NULL divisor fails the comparison and so gives 0 as well.
std::string RatioUpdate(std::string_view table, std::string_view col, std::string_view num,
                        std::string_view den) {
  const std::string c = db::QuoteIdent(col), n = db::QuoteIdent(num), d = db::QuoteIdent(den);
  return "UPDATE " + std::string(table) + " SET " + c + " = CASE WHEN " + d +
         " > 0 THEN LEAST(9999.99, GREATEST(-9999.99, ROUND(" + n + " / " + d +
         " * 100, 2))) ELSE 0 END";
}

// The job is kept by reference and must outlive the run.
RatioRun::RatioRun(const ObxJob& job, std::string_view code) : job_(job) {
  form_ = FindByCode(code);
  if (!form_) throw Error("Form code '" + std::string(code) + "' tidak dikenali");
  if (!job.target || !job.target->pool) throw Error("database utama belum terhubung");
  if (!job.acc) throw Error("layanan saldo buku besar belum tersedia");
}

RatioRun::~RatioRun() = default;

// Since this never returns, callers such as Query can end their catch block without a return
// value.
void RatioRun::Fail(std::string_view what, const std::exception& e) const {
  throw job_.Failure(what, e);
}

std::string RatioRun::Core(std::string_view table) const {
  return db::QuoteIdent(job_.target->main_name, table);
}

void RatioRun::Prepare(int settings_percent, const std::vector<std::string_view>& extra) {
  job_.CheckStop();
  job_.Report(10, "🔄 Menyiapkan tabel...");
  const service::ReportTarget& t = *job_.target;
  try {
    conn_ = job_.Acquire();
  } catch (const std::exception& e) {
    Fail("gagal mengambil koneksi database", e);
  }
  const std::string name = WorkTable(job_.prefix, *form_);
  // Quoted once here; later SQL splices work_ in as it stands.
  work_ = db::QuoteIdent(t.reporting_name, name);
  try {
    EnsureObxTargetTable(**conn_, t.pool, t.main_name, t.reporting_name, name, form_->tmpl);
  } catch (const std::exception& e) {
    Fail("gagal menyiapkan tabel " + name, e);
  }

  const PeriodeDate p = ParsePeriodeDate(job_.periode);
  if (!p.valid) throw Error("periode tidak valid: " + job_.periode);

  job_.CheckStop();
  job_.Report(settings_percent, "🔄 Membaca parameter sistem...");
  // The values are read back by position: v[0] is the dates flag, v[1] to v[3] the variant
  // settings, v[4] the method, and the caller's extras start at 5. A key added to this list must
  // move that offset too.
  std::vector<std::string_view> keys = {"OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN", "LBI_VARIAN_QXB",
                                        "SYS_KODE_VARIAN_QXB", "OBX_VARIAN_QXB",
                                        "LBI_METODE_PERHITUNGAN"};
  keys.insert(keys.end(), extra.begin(), extra.end());
  const std::vector<std::string> v = ReadSettings(job_.sysparam, job_.ctx, keys);
  job_.CheckStop();
  const std::string_view variant = utils::TrimSpace(v[1]);
  gen2_ = utils::IsQXBGen2(t.pool, t.main_name, {v[1], v[2], v[3]}) ||
          utils::EqualFold(variant, "QXB Gen 2");
  const std::string_view metode = utils::TrimSpace(v[4]);
  // Here whatever is not "RE Gabung", even an empty setting, selects the "_re" schema. The ledger
  // rule below is stricter: a method it does not know leaves its schema empty, which turns the
  // ledger check in BeginDate off.
  snapshot_schema_ = utils::EqualFold(metode, "RE Gabung") ? t.main_name : t.main_name + "_re";
  // Where the balance service reads this bank's ledger from (its own rule over the same two
  // settings): only a dated snapshot can be missing for a day.
  if (utils::EqualFold(variant, "QXB Gen 2"))
    ledger_snapshot_schema_.clear();
  else if (utils::EqualFold(metode, "RE Gabung"))
    ledger_snapshot_schema_ = t.main_name;
  else if (utils::EqualFold(metode, "RE Folder"))
    ledger_snapshot_schema_ = t.main_name + "_re";
  extra_.assign(v.begin() + 5, v.end());

  // Calendar-day arithmetic crosses months and years: a report date of 3 January is followed by 27
  // December.
  dates_ = {p.day};
  if (!FlagOn(v[0])) dates_.push_back(p.day - days(7));
}

std::string RatioRun::FirstMissing(const std::string& schema,
                                   const std::vector<std::string>& tables) {
  std::set<std::string> present;
  try {
    present = PresentTables(**conn_, schema, tables);
  } catch (const std::exception& e) {
    Fail("gagal memeriksa tabel snapshot", e);
  }
  std::set<std::string> found;
  // Both sides are lower-cased because a server may list table names in another case than the one
  // asked for. The name returned keeps the caller's spelling.
  for (const std::string& name : present) found.insert(utils::Lower(name));
  for (const std::string& t : tables)
    if (!found.count(utils::Lower(t))) return t;
  return "";
}

void RatioRun::BeginDate(size_t i, int base_percent, const std::vector<std::string_view>& tables) {
  job_.CheckStop();
  // Prepare must have filled dates_, as n is the divisor below. Two dates report base_percent and
  // base_percent + 25; a single date reports base_percent alone.
  const size_t n = dates_.size();
  job_.Report(
      static_cast<int>(i * 50 / n) + base_percent,
      "🔄 Menghitung periode " + std::to_string(i + 1) + " dari " + std::to_string(n) + "...");
  const sys_days d = dates_.at(i);
  const std::string yymmdd = YymmddDate(d);
  if (!ledger_snapshot_schema_.empty()) {
    const std::string missing = FirstMissing(ledger_snapshot_schema_, {"acc_" + yymmdd});
    if (!missing.empty())
      throw Error("tabel snapshot " + ledger_snapshot_schema_ + "." + missing + " tidak ditemukan");
  }
  // Tested apart from the ledger: gen2_ can be true through IsQXBGen2 while the variant text says
  // otherwise, so a run may need the ledger snapshot but none of the dated balance tables.
  if (!gen2_) {
    std::vector<std::string> names;
    for (std::string_view b : tables) names.push_back(std::string(b) + "_" + yymmdd);
    const std::string missing = FirstMissing(snapshot_schema_, names);
    if (!missing.empty())
      throw Error("tabel snapshot " + snapshot_schema_ + "." + missing + " tidak ditemukan");
  }
  // Loaded afresh, not taken from the cache: a run after the ledger was corrected must see the
  // correction, and a failed load must end the run (a lookup would answer 0 without a word).
  try {
    job_.acc->ReloadSaldo(job_.ctx, YmdDate(d));
  } catch (const std::exception& e) {
    Fail("gagal memuat saldo buku besar", e);
  }
  job_.CheckStop();
}

// Ask only for a date that BeginDate has started, because the reload there is what turns an
// unreadable ledger into an error.
double RatioRun::Saldo(std::string_view code, sys_days d) const {
  return job_.acc->GetSaldo(job_.ctx, code, YmdDate(d), "000");
}

// Needs Prepare to have run, as conn_ is empty until then.
db::ResultSet RatioRun::Query(const std::string& what, const std::string& sql,
                              const std::vector<db::Value>& args) {
  try {
    return (*conn_)->Query(sql, args);
  } catch (const std::exception& e) {
    Fail(what, e);
  }
}

// The second generation picks the day with a WHERE on the history table; in the first the day is
// part of the table name, so no filter is needed.
double RatioRun::SumBalances(std::string_view base, std::string_view column, sys_days d) {
  const std::string b(base);
  const std::string col = db::QuoteIdent(column);
  const db::ResultSet rs =
      gen2_ ? Query("gagal membaca " + b + "_history",
                    "SELECT SUM(" + col + ") FROM " + Core(b + "_history") + " WHERE tanggal = ?",
                    {IsoDate(d)})
            : Query("gagal membaca " + b + "_" + YymmddDate(d),
                    "SELECT SUM(" + col + ") FROM " +
                        db::QuoteIdent(snapshot_schema_, b + "_" + YymmddDate(d)));
  // SUM over no matching rows still yields one row holding NULL, so a day without balances passes
  // through value_or, not through this test.
  if (rs.rows.empty()) return 0;
  return RoundHalfAway(FloatVal(utils::DbValue::Bytes(rs.rows[0][0].value_or(""))));
}

// All sums come from one pass over the join, each as its own pair of conditional SUMs. Codes 100
// to 199 add and 200 to 299 subtract: 500 under code 150 and 200 under code 210 net to 300. `sums`
// must hold at least one entry, or the SELECT has no columns.
std::vector<double> RatioRun::NetSums(std::string_view trans, std::string_view accounts,
                                      const std::vector<NetSum>& sums, sys_days d) {
  std::string select;
  for (const NetSum& s : sums) {
    std::string col = "t.";
    col += db::QuoteIdent(s.column);
    // The parentheses keep an OR inside the form's condition from escaping the AND that follows.
    std::string cond = "(";
    cond.append(s.where).append(")");
    if (!select.empty()) select += ", ";
    select += "SUM(CASE WHEN " + cond + " AND FLOOR(t.my_kode_trans / 100) = 1 THEN " + col +
              " ELSE 0 END) - SUM(CASE WHEN " + cond +
              " AND FLOOR(t.my_kode_trans / 100) = 2 THEN " + col + " ELSE 0 END)";
  }
  const std::string tr(trans);
  // "Up to d" holds for a date and for a date with a time alike.
  const db::ResultSet rs =
      Query("gagal membaca " + tr,
            "SELECT " + select + " FROM " + Core(trans) + " t JOIN " + Core(accounts) +
                " b ON b.no_rekening = t.no_rekening WHERE t.tgl_trans < ?",
            {IsoDate(d + days(1))});
  std::vector<double> out(sums.size(), 0);
  if (rs.rows.empty()) return out;
  for (size_t i = 0; i < sums.size(); ++i)
    out[i] = RoundHalfAway(FloatVal(utils::DbValue::Bytes(rs.rows[0][i].value_or(""))));
  return out;
}

std::vector<MappingRow> RatioRun::Mapping(std::string_view group) {
  try {
    return ReadMappingGroup(**conn_, *job_.target, group);
  } catch (const std::exception& e) {
    // ReadMappingGroup already puts its own context in the message, so the error passes on
    // unchanged unless the job was stopped; Fail would add a second prefix.
    if (job_.Stopped()) throw Error("dibatalkan");
    throw;
  }
}

// Each row must carry its values in the order of `columns`, without an id, which is put in front
// here.
void RatioRun::Publish(const std::vector<std::string>& columns,
                       std::vector<std::vector<db::Value>> rows, const std::vector<Step>& closing) {
  job_.CheckStop();
  PublishRows pub;
  pub.work = work_;
  pub.columns = {"id"};
  pub.columns.insert(pub.columns.end(), columns.begin(), columns.end());
  int64_t id = 0;
  pub.rows.reserve(rows.size());
  for (auto& r : rows) {
    std::vector<db::Value>& out = pub.rows.emplace_back();
    out.reserve(r.size() + 1);
    out.emplace_back(++id);
    for (db::Value& v : r) out.push_back(std::move(v));
  }
  for (const Step& s : closing)
    for (std::string stmt : s.statements) {
      // The search restarts from the beginning after each replacement, so repeated marks are all
      // filled. It ends only because the table name does not itself contain "{W}".
      for (size_t p; (p = stmt.find("{W}")) != std::string::npos;) stmt.replace(p, 3, work_);
      pub.closing.push_back(std::move(stmt));
    }
  // The closing statements run straight after the last batch, inside the transaction.
  pub.progress = [&](size_t done, size_t total) {
    // Earlier batches report nothing; when the last one is done, the messages of all steps go out
    // together, in order.
    if (done != total) return;
    for (const Step& s : closing) job_.Report(s.percent, s.message);
  };
  try {
    obox::Publish(**conn_, job_, pub);
  } catch (const std::exception& e) {
    Fail("gagal menyimpan Form " + std::string(form_->form), e);
  }
}

}  // namespace rovalt::obox
