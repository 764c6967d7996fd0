// OP002, the bank's three largest placements at other banks: every interbank account of a kind
// below 50 with its fortnight's opening balance, increases, decreases and closing balance is
// staged in the form's second table, and the three largest closing balances among the accounts
// the mapping allows become the form.
//
// The staging table is refilled first; the form itself is replaced in one transaction, so a stop
// or a failure before the commit leaves the form as the previous run left it.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_publish.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

constexpr size_t kTop = 3;
constexpr size_t kInsertBatch = 500;

constexpr const char* kAmountColumns[] = {"giro_pokok", "tab_pokok", "dep_pokok"};

// Which of kAmountColumns holds an account kind's movements, by the kind's text; -1 for a kind
// the form does not know (its amounts are all 0).
int AmountColumnOf(std::string_view jenis) {
  static const std::map<std::string, int, std::less<>> kinds = {
      {"10", 0}, {"20", 1}, {"25", 1}, {"30", 2}, {"35", 2}, {"40", 2},
  };
  const auto it = kinds.find(utils::TrimSpace(jenis));
  return it == kinds.end() ? -1 : it->second;
}
double Amount(const std::optional<std::string>& cell) {
  return cell ? utils::ToFloat64(utils::DbValue::Bytes(*cell)) : 0;
}

struct Account {
  std::string bank, lokasi, no_rekening_bank, jenis, no_rekening;
};

// Opening, debits, credits, closing of each amount column.
struct Movements {
  double v[3][4] = {};
};

}  // namespace

void RunOp002(const ObxJob& job) {
  const ObxForm& form = *FindByCode("op002");
  if (!job.target || !job.target->pool) throw Error("database utama belum terhubung");
  const service::ReportTarget& t = *job.target;
  const std::string work_name = WorkTable(job.prefix, form);
  const std::string temp_name = SecondTable(job.prefix, form);
  const std::string work = db::QuoteIdent(t.reporting_name, work_name);
  const std::string temp = db::QuoteIdent(t.reporting_name, temp_name);
  const std::string aba = db::QuoteIdent(t.main_name, "aba");
  job.CheckStop();
  const std::unique_ptr<db::CancellableConn> conn = job.Connect();
  db::Conn& c = **conn;

  job.Report(10, "🔄 Menyiapkan tabel...");
  try {
    for (const std::string* name : {&work_name, &temp_name})
      EnsureObxTargetTable(c, t.pool, t.main_name, t.reporting_name, *name, form.tmpl);
    c.Exec("TRUNCATE TABLE " + temp);
  } catch (const std::exception& e) {
    throw job.Failure("gagal menyiapkan tabel " + temp_name, e);
  }
  const std::vector<std::string> st =
      ReadSettings(job.sysparam, job.ctx,
                   {"OBX_SETTING_NO_REKENING_ABA_QUIB", "OBX_SETTING_ABA_ABP_NON_MODUL"});

  job.CheckStop();
  job.Report(20, "🔄 Mengambil data ABA...");
  const bool has_alternatif = CheckColumnExists(t.pool, t.main_name, "aba", "no_alternatif");
  const std::string reported =
      FlagOn(st[0]) || !has_alternatif ? "a.no_rekening" : "a.no_alternatif";
  std::vector<Account> accounts;
  try {
    c.Stream("SELECT a.sandi_bank, a.sandi_bpr, a.lokasi_bank, " + reported +
                 ", a.jenis, a.no_rekening FROM " + aba + " a WHERE a.jenis < 50",
             {}, [](const std::vector<db::Column>&) {},
             [&](const db::Row& r) {
               if (job.Stopped()) return false;
               Account a;
               a.bank = r[0].value_or("");
               if (utils::TrimSpace(a.bank).empty()) {
                 const std::string bpr = r[1].value_or("");
                 a.bank = bpr.size() >= 6 ? bpr.substr(0, 6) : "";
               }
               a.lokasi = r[2].value_or("");
               a.no_rekening_bank = r[3].value_or("");
               a.jenis = r[4].value_or("");
               a.no_rekening = r[5].value_or("");
               accounts.push_back(std::move(a));
               return true;
             });
  } catch (const std::exception& e) {
    throw job.Failure("query op_002 failed", e);
  }
  job.CheckStop();

  const PeriodeDate d = ParsePeriodeDate(job.periode);
  const std::string start = IsoDate(d.day - std::chrono::days(13)), end = d.iso;
  const size_t n = accounts.size();
  job.Report(35, "🔄 Menghitung mutasi ABA (" + std::to_string(n) + " rekening)...");

  // The movements of every account in one grouped read; the hundreds of the transaction code
  // are the class (1 adds to the placement, 2 takes from it).
  std::map<std::string, Movements> movements;
  {
    std::string sums;
    for (const char* col : kAmountColumns) {
      const std::string v = "IFNULL(t." + std::string(col) + ", 0)";
      sums += ", SUM(IF(t.k = 1 AND t.d < w.s, " + v + ", 0)) - SUM(IF(t.k = 2 AND t.d < w.s, " +
              v + ", 0))";
      sums += ", SUM(IF(t.k = 1 AND t.d >= w.s, " + v + ", 0))";
      sums += ", SUM(IF(t.k = 2 AND t.d >= w.s, " + v + ", 0))";
      sums += ", SUM(IF(t.k = 1, " + v + ", 0)) - SUM(IF(t.k = 2, " + v + ", 0))";
    }
    try {
      c.Stream("SELECT t.no_rekening" + sums +
                   " FROM (SELECT no_rekening, FLOOR(my_kode_trans / 100) AS k, tgl_trans AS d, "
                   "giro_pokok, tab_pokok, dep_pokok FROM " +
                   db::QuoteIdent(t.main_name, "abatrans") +
                   " WHERE tgl_trans <= ? AND FLOOR(my_kode_trans / 100) IN (1, 2) AND "
                   "no_rekening IN (SELECT no_rekening FROM " + aba +
                   " WHERE jenis < 50)) t CROSS JOIN (SELECT CAST(? AS DATE) AS s) w "
                   "GROUP BY t.no_rekening",
               {end, start}, [](const std::vector<db::Column>&) {},
               [&](const db::Row& r) {
                 if (job.Stopped()) return false;
                 Movements& m = movements[CompareKey(r[0].value_or(""))];
                 for (int a = 0; a < 3; ++a)
                   for (int v = 0; v < 4; ++v) m.v[a][v] += Amount(r[1 + a * 4 + v]);
                 return true;
               });
    } catch (const std::exception& e) {
      throw job.Failure("gagal query mutasi abatrans", e);
    }
  }

  const std::vector<std::string> staged_cols = {"flag_detail", "no_cif",     "sandi_bank",
                                                "lokasi_bank", "no_rekening", "jenis",
                                                "saldo_awal",  "debit",      "kredit",
                                                "saldo_akhir"};
  std::string insert_head = "INSERT INTO " + temp + " (", tuple = "(";
  for (size_t i = 0; i < staged_cols.size(); ++i) {
    insert_head += (i ? ", " : "") + db::QuoteIdent(staged_cols[i]);
    tuple += i ? ", ?" : "?";
  }
  insert_head += ") VALUES ";
  tuple += ")";
  utils::FitOptions cut;
  cut.long_text = utils::LongText::kCut;
  std::string sql;
  std::vector<db::Value> args;
  size_t in_batch = 0;
  const auto flush = [&] {
    if (in_batch == 0) return;
    try {
      c.Exec(insert_head + sql, args);
    } catch (const std::exception& e) {
      throw job.Failure("gagal menyimpan data ABA ke " + temp_name, e);
    }
    sql.clear();
    args.clear();
    in_batch = 0;
  };
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const Account& a = accounts[j];
    double v[4] = {};
    if (const int k = AmountColumnOf(a.jenis); k >= 0)
      if (const auto it = movements.find(CompareKey(a.no_rekening)); it != movements.end())
        std::copy(std::begin(it->second.v[k]), std::end(it->second.v[k]), v);
    // Stored as opening, debits, credits, closing.
    std::vector<db::Value> row{std::string("D"), a.bank, a.bank, a.lokasi, a.no_rekening_bank,
                               a.jenis};
    for (double x : {v[0], v[1], v[2], v[3]})
      row.emplace_back(static_cast<int64_t>(RoundHalfAway(x)));
    try {
      utils::FitRow(c, temp, staged_cols, row, cut);
    } catch (const std::exception& e) {
      throw job.Failure("rekening ABA " + a.no_rekening + " tidak dapat disimpan", e);
    }
    sql += in_batch ? ", " + tuple : tuple;
    args.insert(args.end(), row.begin(), row.end());
    if (++in_batch == kInsertBatch) flush();
    if ((j + 1) % 10 == 0 || j + 1 == n)
      job.Report(35 + static_cast<int>((j + 1) * 50 / std::max<size_t>(1, n)),
                 "🔄 Memproses ABA " + std::to_string(j + 1) + "/" + std::to_string(n) + "...");
  }
  flush();

  // The accounts that may compete: none named means all of them.
  job.CheckStop();
  job.Report(85, "🔄 Menentukan filter rekening ABA...");
  std::vector<MappingRow> mapping;
  try {
    mapping = ReadMappingGroup(c, t, "OP002");
  } catch (const Error&) {
    job.CheckStop();
    throw;
  }
  const bool non_modul = FlagOn(st[1]);
  std::string mapped;
  for (const MappingRow& m : mapping) {
    if (utils::TrimSpace(m.kode_perk).empty()) continue;
    const std::string deskripsi = utils::Lower(m.deskripsi);
    const bool is_non_modul = deskripsi.find("lain non modul") != std::string::npos;
    if (non_modul ? is_non_modul : deskripsi.find("lain modul") != std::string::npos) {
      mapped = std::string(utils::TrimSpace(m.kode_perk));
      break;
    }
  }
  std::vector<std::string> allowed;
  if (non_modul && !mapped.empty()) {
    // The interbank accounts booked under the mapped ledger codes, each code compared whole.
    try {
      c.Stream("SELECT no_rekening_bank, kode_perk FROM " +
                   db::QuoteIdent(t.main_name, "lbi_antarbank") +
                   " WHERE IFNULL(no_rekening_bank, '') <> '' AND IFNULL(kode_perk, '') <> '' "
                   "AND jenis < 50",
               {}, [](const std::vector<db::Column>&) {},
               [&](const db::Row& r) {
                 if (job.Stopped()) return false;
                 if (ListHasCode(mapped, r[1].value_or(""))) allowed.push_back(r[0].value_or(""));
                 return true;
               });
    } catch (const std::exception& e) {
      throw job.Failure("gagal membaca lbi_antarbank", e);
    }
  } else if (!non_modul) {
    for (const SignedCode& sc : ParseKodePerkList(mapped)) allowed.push_back(sc.code);
  }
  job.CheckStop();

  job.Report(90, "🔄 Menyimpan top 3 rekening...");
  std::vector<std::string> cols = {"id"};
  cols.insert(cols.end(), staged_cols.begin(), staged_cols.end());
  std::string select;
  for (size_t i = 0; i < cols.size(); ++i) select += (i ? ", s." : "s.") + db::QuoteIdent(cols[i]);
  std::string top = "SELECT " + select + " FROM " + temp + " s";
  std::vector<db::Value> top_args;
  if (!allowed.empty()) {
    const std::string in = "(" + db::Placeholders(allowed.size()) + ")";
    const std::string alt_match = has_alternatif ? "a.no_alternatif = s.no_rekening OR " : "";
    const std::string alt_allowed = has_alternatif ? " OR a.no_alternatif IN " + in : "";
    top += " WHERE s.no_rekening <> '' AND EXISTS (SELECT 1 FROM " + aba + " a WHERE (" +
           alt_match + "a.no_rekening = s.no_rekening) AND (a.no_rekening IN " + in +
           alt_allowed + "))";
    for (int twice = has_alternatif ? 2 : 1; twice > 0; --twice)
      top_args.insert(top_args.end(), allowed.begin(), allowed.end());
  }
  // Equal closing balances: the account staged first.
  top += " ORDER BY s.saldo_akhir DESC, s.id LIMIT " + std::to_string(kTop);
  PublishRows pub;
  pub.work = work;
  pub.columns = cols;
  try {
    for (const db::Row& r : c.Query(top, top_args).rows) {
      std::vector<db::Value> row;
      for (size_t i = 0; i < r.size(); ++i) {
        if (!r[i]) row.emplace_back(db::Null{});
        else row.emplace_back(*r[i]);
      }
      pub.rows.push_back(std::move(row));
    }
  } catch (const std::exception& e) {
    throw job.Failure("gagal memilih rekening ABA terbesar", e);
  }

  job.Report(95, "🔄 Membersihkan format rekening...");
  const size_t no_rek = 5;  // position of no_rekening in `cols`
  for (auto& row : pub.rows)
    if (const auto* s = std::get_if<std::string>(&row[no_rek])) row[no_rek] = CleanIDNumber(*s);
  try {
    Publish(c, job, pub);
  } catch (const std::exception& e) {
    throw job.Failure("gagal menyimpan Form OP002", e);
  }
  job.Report(100, "✅ Form OP002 selesai.");
}

}  // namespace rovalt::obox
