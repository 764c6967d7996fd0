#include "modules/lapbul/forms_ledger.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/ledger_date.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

constexpr size_t kChunkRows = 1000;
constexpr int kOfficeTasks = 4;
// Starting a task costs more than this many lookups in memory (a computed position is a few).
constexpr size_t kLookupsPerTask = 20000;

// A template position, read once per run and shared read-only by the office tasks.
struct RowPos {
  int64_t id = 0;
  std::string sandi_pos, deskripsi, kode_perk;
  std::vector<AccountItem> items;
  bool deduction = false;  // "-/-" in deskripsi
};

// A row to write.
struct OutRow {
  std::string kantor, sandi_pos, deskripsi;
  int64_t jumlah = 0, saldo_real = 0;
  std::string kode_perk;  // the list the value came from
};

struct FormDef {
  const char* key;    // progress key
  const char* table;  // template and report table name
  const char* label;  // "Form 01" in messages
};
constexpr FormDef k01{"01", "lbi_2018_01", "Form 01"};
constexpr FormDef k02{"02", "lbi_2018_02", "Form 02"};
constexpr FormDef k011{"011", "lbi_2018_01_1", "Form 01_1"};

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(std::llround(v)); }

std::string Trimmed(const std::optional<std::string>& v) {
  return v ? std::string(utils::TrimSpace(*v)) : std::string();
}

// The template of a form: the reporting database's copy when it has rows, else the core's.
std::string TemplateTable(const Job& job, const FormDef& f) {
  const Target& t = *job.target;
  const std::string rep = db::QuoteIdent(t.reporting_name, f.table);
  try {
    BoundConn c = job.Acquire();
    auto rs = c->Query("SELECT COUNT(*) FROM " + rep);
    if (!rs.rows.empty() && rs.rows[0][0] && std::atoll(rs.rows[0][0]->c_str()) > 0) return rep;
  } catch (const std::exception&) {
    job.ctx.Check();
  }
  return db::QuoteIdent(t.main_name, f.table);
}

// The grouped positions of one template table; `also` narrows its rows further.
std::string TemplateGroups(const std::string& tpl, const std::string& also = "") {
  return "SELECT 1, MIN(id), TRIM(sandi_pos), MAX(deskripsi), MAX(kode_perk) FROM " + tpl +
         " WHERE IFNULL(TRIM(sandi_pos), '') <> '' AND IFNULL(sandi_kantor, '') IN ('', '000')" +
         also + " GROUP BY TRIM(sandi_pos)";
}

// One row per position of the template's rows of office '', NULL or "000": smallest id,
// greatest description; the report table's own non-empty account list wins over the template's.
// Read in full before the table is rewritten: the report's own lists, the template choice and
// the template in one statement. When that fails because the reporting copy does not exist, the
// report's lists and the core's template in one statement; else, or when that fails, one by one.
std::vector<RowPos> ReadPositions(const Job& job, const FormDef& f, const std::string& report) {
  const Target& t = *job.target;
  const std::string own_sql = "SELECT 0, id, TRIM(sandi_pos), NULL, kode_perk FROM " + report +
                              " WHERE IFNULL(sandi_kantor, '') IN ('', '000') AND "
                              "IFNULL(kode_perk, '') <> ''";
  db::ResultSet rs;
  {
    const std::string rep_tpl = db::QuoteIdent(t.reporting_name, f.table);
    const std::string main_tpl = db::QuoteIdent(t.main_name, f.table);
    BoundConn c = job.Acquire();
    try {
      rs = c->Query("(" + own_sql + ") UNION ALL (" + TemplateGroups(rep_tpl) + ") UNION ALL (" +
                    TemplateGroups(main_tpl, " AND NOT EXISTS (SELECT 1 FROM " + rep_tpl + ")") +
                    ") ORDER BY 1, 2");
    } catch (const std::exception& e) {
      job.ctx.Check();
      bool together = IsMissingTable(e, t.reporting_name, f.table);
      if (together) {
        try {
          rs = c->Query("(" + own_sql + ") UNION ALL (" + TemplateGroups(main_tpl) +
                        ") ORDER BY 1, 2");
        } catch (const std::exception&) {
          job.ctx.Check();
          together = false;
        }
      }
      if (!together) {
        rs = c->Query(own_sql + " ORDER BY id");
        db::ResultSet tpl = c->Query(TemplateGroups(TemplateTable(job, f)) + " ORDER BY MIN(id)");
        for (db::Row& row : tpl.rows) rs.rows.push_back(std::move(row));
      }
    }
  }
  std::unordered_map<std::string, std::string> own;  // the report's own lists by position
  std::vector<RowPos> out;
  for (const db::Row& row : rs.rows) {
    if (row[0] && *row[0] == "0") {
      if (row[2] && row[4]) own.emplace(*row[2], *row[4]);
      continue;
    }
    RowPos p;
    p.id = row[1] ? std::atoll(row[1]->c_str()) : 0;
    p.sandi_pos = Trimmed(row[2]);
    p.deskripsi = row[3].value_or("");
    auto it = own.find(p.sandi_pos);
    p.kode_perk = it != own.end() ? it->second : row[4].value_or("");
    p.items = ParseAccountList(p.kode_perk);
    p.deduction = p.deskripsi.find("-/-") != std::string::npos;
    out.push_back(std::move(p));
  }
  return out;
}

// The report's offices, ascending, without '' and "000".
std::vector<std::string> Branches(const Job& job) {
  std::set<std::string> s;
  for (const std::string& k : GetKantorList(job)) {
    std::string t(utils::TrimSpace(k));
    if (!t.empty() && t != "000") s.insert(std::move(t));
  }
  return {s.begin(), s.end()};
}

bool Writable(const RowPos& p) {
  return !p.sandi_pos.empty() && !utils::TrimSpace(p.deskripsi).empty();
}

using SignRule = std::function<int64_t(const RowPos&, int64_t)>;

OutRow MakeRow(const std::string& kantor, const RowPos& p, int64_t v, const SignRule& rule) {
  return OutRow{kantor, p.sandi_pos, p.deskripsi, rule(p, v), v, p.kode_perk};
}

// Computes the rows of every branch, at most kOfficeTasks at once (fewer for a small form);
// `each` is told after each computed position (with the office), `done` after each office.
// Results in branch order.
std::vector<std::vector<OutRow>> ComputeBranches(
    const Job& job, const std::vector<std::string>& branches, const std::vector<RowPos>& positions,
    const LedgerDate& ledger, const SignRule& rule,
    const std::function<void(const std::string&)>& each,
    const std::function<void(const std::string&)>& done) {
  std::vector<std::vector<OutRow>> out(branches.size());
  std::atomic<size_t> next{0};
  std::mutex err_mu;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (size_t i; (i = next++) < branches.size();) {
        const std::string& k = branches[i];
        for (const RowPos& p : positions) {
          if (!Writable(p)) continue;
          job.ctx.Check();
          out[i].push_back(MakeRow(k, p, ledger.Value(k, p.items), rule));
          if (each) each(k);
        }
        if (done) done(k);
      }
    } catch (...) {
      std::lock_guard lk(err_mu);
      if (!failure) failure = std::current_exception();
      next = branches.size();
    }
  };
  // The job's own thread is one of the tasks; a task more only for every kLookupsPerTask
  // positions to compute.
  const size_t lookups = branches.size() * positions.size();
  const size_t n = std::min<size_t>(
      {static_cast<size_t>(kOfficeTasks), branches.size(), lookups / kLookupsPerTask + 1});
  std::vector<std::thread> tasks;
  for (size_t t = 1; t < n; ++t) tasks.emplace_back(work);
  work();
  for (std::thread& t : tasks) t.join();
  if (failure) std::rethrow_exception(failure);
  return out;
}

// Branch progress: a percentage is reported once, and only when it is above every one reported
// so far; the test and the report are one step, so the entry never steps back.
class Rising {
 public:
  Rising(const Job& job, std::string key, int start)
      : job_(job), key_(std::move(key)), max_(start) {}
  void Offer(const std::string& office, int pct) {
    std::lock_guard lk(mu_);
    if (pct <= max_) return;
    max_ = pct;
    job_.Report(key_, "processing", pct, "Cabang " + office + " (" + std::to_string(pct) + "%)");
  }

 private:
  const Job& job_;
  const std::string key_;
  std::mutex mu_;
  int max_;
};

// Rewrites the report table in one transaction: DELETE, the rows with running numbers from 1,
// then `after` (totals or recap) on the same connection.
void Rewrite(const Job& job, const std::string& table, const std::vector<OutRow>& rows,
             bool saldo_real, const std::function<void(db::Conn&)>& after) {
  BoundConn c = job.Acquire();
  db::Tx tx(*c);
  c->Exec("DELETE FROM " + table);
  const std::string head = "INSERT INTO " + table +
                           " (id, flag_detail, sandi_kantor, sandi_pos, deskripsi, kode_perk, "
                           "jumlah, saldo_nomin" +
                           (saldo_real ? ", saldo_real" : "") + ") VALUES ";
  const std::string group =
      saldo_real ? "(?, 'D01', ?, ?, ?, ?, ?, 0, ?)" : "(?, 'D01', ?, ?, ?, ?, ?, 0)";
  const std::string tail = std::string(" ON DUPLICATE KEY UPDATE jumlah = VALUES(jumlah)") +
                           (saldo_real ? ", saldo_real = VALUES(saldo_real)" : "");
  for (size_t from = 0; from < rows.size(); from += kChunkRows) {
    const size_t to = std::min(rows.size(), from + kChunkRows);
    std::string sql = head;
    std::vector<db::Value> args;
    args.reserve((to - from) * 7);
    for (size_t i = from; i < to; ++i) {
      const OutRow& r = rows[i];
      if (i > from) sql += ", ";
      sql += group;
      args.emplace_back(static_cast<int64_t>(i + 1));
      args.emplace_back(r.kantor);
      args.emplace_back(r.sandi_pos);
      args.emplace_back(r.deskripsi);
      args.emplace_back(r.kode_perk);
      args.emplace_back(r.jumlah);
      if (saldo_real) args.emplace_back(r.saldo_real);
    }
    c->Exec(sql + tail, args);
  }
  if (after) after(*c);
  tx.Commit();
}

// Form 01's three totals per office, in memory: a missing total row is added with 0, then its
// amount is the sum of its class's other positions, "-/-" rows subtracted. An office with no
// row to sum keeps its total row as it is.
void AddTotals(std::vector<OutRow>& rows) {
  struct Total {
    char digit;
    const char* pos;
    const char* desc;
  };
  static constexpr Total kTotals[] = {{'1', "1000000000", "JUMLAH ASET"},
                                      {'2', "2000000000", "JUMLAH LIABILITAS"},
                                      {'3', "3000000000", "JUMLAH EKUITAS"}};
  std::vector<std::string> offices;
  for (const OutRow& r : rows)
    if (!r.kantor.empty() && std::find(offices.begin(), offices.end(), r.kantor) == offices.end())
      offices.push_back(r.kantor);
  for (const Total& t : kTotals) {
    for (const std::string& k : offices) {
      bool has = false;
      for (const OutRow& r : rows) has = has || (r.kantor == k && r.sandi_pos == t.pos);
      if (!has) rows.push_back(OutRow{k, t.pos, t.desc, 0, 0, ""});
    }
    for (const std::string& k : offices) {
      int64_t sum = 0;
      bool any = false;
      for (const OutRow& r : rows) {
        if (r.kantor != k || r.sandi_pos.empty() || r.sandi_pos[0] != t.digit ||
            r.sandi_pos == t.pos)
          continue;
        any = true;
        sum += r.deskripsi.find("-/-") != std::string::npos ? -r.jumlah : r.jumlah;
      }
      if (!any) continue;
      for (OutRow& r : rows)
        if (r.kantor == k && r.sandi_pos == t.pos) r.jumlah = sum;
    }
  }
}

int64_t AbsIf(bool cond, int64_t v) { return cond && v < 0 ? -v : v; }

// Form 02's recap of the offices in `order` on its rows in memory; the profits for Form 01.
std::vector<std::pair<std::string, service::Amount>> RecapRows(
    const Context& ctx, std::vector<OutRow>& rows, const std::vector<std::string>& order) {
  std::vector<RecapRow> recap;
  recap.reserve(rows.size());
  for (const OutRow& r : rows)
    recap.push_back({r.kantor, r.sandi_pos, r.jumlah * service::kAmountPerRupiah});
  auto profits = Lbi201802ComplexRekapRows(ctx, recap, order);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].jumlah = LedgerDate::Whole(recap[i].jumlah);
  return profits;
}

// The cache loads on a connection of its own, which a stop cannot cut. So the job first waits
// for the ledger tables' locks on a connection of its own: a stop while another session holds
// them cuts that wait. Tables the core does not have are passed over.
void WaitLedgerTables(const Job& job, const EndOfMonth& eom) {
  const Target& t = *job.target;
  const std::string snapshot = "acc_" + eom.yymmdd;
  const std::pair<std::string, std::string> tables[] = {
      {t.main_name, "acc_history"},      {t.main_name, snapshot},
      {t.main_name + "_re", snapshot},   {t.main_name, "transaksi_master"},
      {t.main_name, "transaksi_detail"}, {t.main_name, "app_kode_kantor"},
      {t.main_name, "perkiraan"},
  };
  BoundConn c = job.Acquire();
  // The tables that exist (their names alone open none of them, so this waits on no lock), then
  // one statement over all of them; should that fail (a table dropped meanwhile), one by one.
  try {
    std::string where;
    std::vector<db::Value> args;
    for (const auto& [schema, table] : tables) {
      where += where.empty() ? "(TABLE_SCHEMA = ? AND TABLE_NAME = ?)"
                             : " OR (TABLE_SCHEMA = ? AND TABLE_NAME = ?)";
      args.emplace_back(schema);
      args.emplace_back(table);
    }
    std::set<std::pair<std::string, std::string>> present;
    for (const auto& row :
         c->Query("SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE " + where,
                  args)
             .rows)
      if (row[0] && row[1]) present.emplace(utils::Lower(*row[0]), utils::Lower(*row[1]));
    std::string all;
    for (const auto& st : tables) {
      // A server that keeps names in lower case answers them so.
      if (!present.count({utils::Lower(st.first), utils::Lower(st.second)})) continue;
      all += (all.empty() ? "(SELECT 1 FROM " : " UNION ALL (SELECT 1 FROM ") +
             db::QuoteIdent(st.first, st.second) + " LIMIT 0)";
    }
    if (!all.empty()) c->Query(all);
    return;
  } catch (const std::exception&) {
    job.ctx.Check();
  }
  for (const auto& [schema, table] : tables) {
    try {
      c->Query("SELECT 1 FROM " + db::QuoteIdent(schema, table) + " LIMIT 0");
    } catch (const std::exception&) {
      job.ctx.Check();
    }
  }
}

// The month-end ledger; a date the cache does not hold yet is first waited for (above).
LedgerDate LoadLedger(const Job& job, const EndOfMonth& eom) {
  const std::vector<std::string> cached = job.acc->CachedDates();
  if (std::find(cached.begin(), cached.end(), eom.iso) == cached.end()) WaitLedgerTables(job, eom);
  return LedgerDate::Load(job, eom.iso, true);
}

// Forms 01 and 02: the same run, Form 01 closing with its totals, Form 02 with its recap.
void LedgerPositionForm(const Job& job, const FormDef& f, const SignRule& rule,
                        const char* done_message) {
  const std::string key = f.key;
  const EndOfMonth eom = PeriodEnd(job, key, "Format periode salah: ");
  if (!job.acc) throw Error("layanan saldo buku besar tidak tersedia");
  const Target& t = *job.target;
  const std::string report = db::QuoteIdent(t.reporting_name, job.prefix + "_" + f.table);
  job.Report(key, "processing", 5, std::string("Inisialisasi template ") + f.label + "...");
  std::vector<RowPos> positions;
  try {
    positions = ReadPositions(job, f, report);
  } catch (const std::exception& e) {
    job.ctx.Check();
    job.Report(key, "error", 100,
               std::string("Gagal membaca template ") + f.label + ": " + e.what());
    throw Error(std::string("Gagal membaca template ") + f.label + ": " + e.what());
  }
  const std::vector<std::string> branches = Branches(job);
  const bool saldo_real = CheckColumnExists(job.ctx, *t.pool, t.reporting_name,
                                            job.prefix + "_" + f.table, "saldo_real");
  job.Report(key, "processing", 15, "Preload saldo buku besar...");
  const LedgerDate ledger = LoadLedger(job, eom);
  if (positions.empty()) {
    Rewrite(job, report, {}, saldo_real, {});
    job.Report(key, "done", 100,
               std::string("✅ ") + f.label + " selesai (tidak ada data konfigurasi).");
    return;
  }

  job.Report(key, "processing", 20, "Memproses kantor Pusat (000)...");
  std::vector<OutRow> rows;
  for (const RowPos& p : positions)
    if (Writable(p)) rows.push_back(MakeRow("000", p, ledger.Value("000", p.items), rule));

  const int64_t total =
      static_cast<int64_t>(positions.size()) * static_cast<int64_t>(branches.size() + 1);
  std::atomic<int64_t> count{static_cast<int64_t>(positions.size())};
  Rising rising(job, key, 40);
  auto each = [&](const std::string& k) {
    const int64_t c = ++count;
    rising.Offer(k, 40 + static_cast<int>(RoundHalfAway(static_cast<double>(c) * 55.0 /
                                                        static_cast<double>(total))));
  };
  for (auto& office_rows : ComputeBranches(job, branches, positions, ledger, rule, each, {}))
    for (OutRow& r : office_rows) rows.push_back(std::move(r));

  std::function<void(db::Conn&)> after;
  if (key == "01") {
    AddTotals(rows);
  } else {
    // The recap runs on the rows before they are written (a few dozen statements per office
    // otherwise); only Form 01's profits are statements, in the rewrite's transaction.
    std::vector<std::string> order = branches;
    order.push_back("000");
    auto profits = RecapRows(job.ctx, rows, order);
    after = [&job, profits = std::move(profits),
             stem = FormTableStem(t.reporting_name, job.prefix)](db::Conn& c) {
      CarryProfitsIntoForm01(c, job.ctx, stem, profits);
    };
  }
  try {
    Rewrite(job, report, rows, saldo_real, after);
  } catch (const std::exception& e) {
    job.ctx.Check();
    throw Wrap(std::string("Gagal menyimpan ") + f.label, e);
  }
  job.Report(key, "done", 100, done_message);
}

}  // namespace

void HitungForm01(const Job& job) {
  LedgerPositionForm(
      job, k01, [](const RowPos& p, int64_t v) { return AbsIf(p.deduction, v); },
      "✅ Form 01 (Neraca) selesai dihitung.");
}

void HitungForm02(const Job& job) {
  LedgerPositionForm(
      job, k02,
      [](const RowPos& p, int64_t v) {
        return AbsIf(p.deduction || p.sandi_pos == "4101030201" || p.sandi_pos == "4101030202" ||
                         p.sandi_pos == "4101040000",
                     v);
      },
      "✅ Form 02 (Laba Rugi) selesai dihitung.");
}

void HitungForm011(const Job& job) {
  const std::string key = k011.key;
  const EndOfMonth eom = PeriodEnd(job, key);
  if (!job.acc) throw Error("layanan saldo buku besar tidak tersedia");
  const Target& t = *job.target;
  const std::string report = db::QuoteIdent(t.reporting_name, job.prefix + "_" + k011.table);
  job.Report(key, "processing", 10, "Inisialisasi template Form 01_1...");
  const LedgerDate ledger = LoadLedger(job, eom);
  std::vector<RowPos> positions;
  try {
    positions = ReadPositions(job, k011, report);
  } catch (const std::exception& e) {
    job.ctx.Check();
    throw Wrap("Gagal membaca template Form 01_1", e);
  }
  const std::vector<std::string> branches = Branches(job);
  const bool saldo_real = CheckColumnExists(job.ctx, *t.pool, t.reporting_name,
                                            job.prefix + "_" + k011.table, "saldo_real");
  job.Report(key, "processing", 30, "Menghitung posisi saldo Form 01_1...");
  const SignRule plain = [](const RowPos&, int64_t v) { return v; };
  std::vector<OutRow> rows;
  for (const RowPos& p : positions)
    if (Writable(p)) rows.push_back(MakeRow("000", p, ledger.Value("000", p.items), plain));
  std::atomic<int64_t> count{0};
  Rising rising(job, key, 40);
  const double total = static_cast<double>(branches.size());
  auto done = [&](const std::string& k) {
    const int64_t c = ++count;
    rising.Offer(k, 40 + static_cast<int>(RoundHalfAway(static_cast<double>(c) * 55.0 / total)));
  };
  for (auto& office_rows : ComputeBranches(job, branches, positions, ledger, plain, {}, done))
    for (OutRow& r : office_rows) rows.push_back(std::move(r));
  try {
    Rewrite(job, report, rows, saldo_real, {});
  } catch (const std::exception& e) {
    job.ctx.Check();
    throw Wrap("Gagal menyimpan Form 01_1", e);
  }
  job.Report(key, "done", 100, "✅ Form 01_1 selesai dihitung.");
}

}  // namespace rovalt::lapbul
