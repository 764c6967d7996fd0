// OP003, the stock of blank passbooks and deposit certificates: the staff's latest hand entry of
// each office, kind and day of the fortnight, with the office turned into its branch code.
//
// The rows are gathered in memory (at most one per office, kind and day) and the form is
// replaced in one transaction, so a stop or a failure before the commit leaves the form as the
// previous run left it.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_publish.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

constexpr const char* kNoData = "✅ Form OP003 selesai (tidak ada data).";

struct ReportDay {
  std::chrono::sys_days day;
  std::string Iso(int days_back) const {
    const std::chrono::year_month_day d{day - std::chrono::days(days_back)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
  }
};

// The report date from its text: eight digits as a date, six as the last day of that month,
// anything else (or no real date) today.
ReportDay ParseReportDay(const std::string& periode) {
  using namespace std::chrono;
  std::string digits;
  for (char c : periode)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() == 8 || digits.size() == 6) {
    const int y = std::stoi(digits.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(digits.substr(4, 2)));
    year_month_day ymd =
        digits.size() == 8 ? year_month_day{year{y}, month{m},
                                            day{static_cast<unsigned>(std::stoi(digits.substr(6)))}}
                           : year_month_day{year_month_day_last{year{y}, month_day_last{month{m}}}};
    if (month{m}.ok() && ymd.ok()) return {sys_days{ymd}};
  }
  const std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  return {sys_days{year{lt.tm_year + 1900} / month{static_cast<unsigned>(lt.tm_mon + 1)} /
                   day{static_cast<unsigned>(lt.tm_mday)}}};
}

// Office codes to branch codes in one read of app_kode_kantor: the trimmed branch code when it
// is not blank, else the office code itself; a blank office is "000". A failed read leaves
// every office as it was entered.
std::map<std::string, std::string> BranchCodes(db::Conn& c, const std::set<std::string>& offices) {
  std::map<std::string, std::string> out;
  std::vector<db::Value> args;
  for (const auto& o : offices) {
    out[o] = o.empty() ? "000" : o;
    if (!o.empty()) args.emplace_back(o);
  }
  if (args.empty()) return out;
  try {
    const auto rs = c.Query(
        "SELECT kode_kantor, sandi_cabang FROM app_kode_kantor WHERE "
        "kode_kantor IN (" +
            db::Placeholders(args.size()) + ") ORDER BY kode_kantor",
        args);
    std::set<std::string> seen;
    for (const auto& row : rs.rows) {
      const std::string office(utils::TrimSpace(row[0].value_or("")));
      const std::string branch(utils::TrimSpace(row[1].value_or("")));
      // The first row of an office decides, as a lookup of one row would.
      if (!seen.insert(office).second || branch.empty()) continue;
      if (out.count(office)) out[office] = branch;
    }
  } catch (const db::DbError&) {
  }
  return out;
}

constexpr const char* kAmounts[] = {"jml_stok_awal", "tambahan_stok", "jml_digunakan",
                                    "jml_rusak",     "jml_hilang",    "jml_stok_akhir"};

struct StockRow {
  std::string office, jenis, tanggal;
  int64_t amounts[6] = {};
};

// A stored amount as a whole number cut toward zero (12.75 → 12, -0.5 → 0).
int64_t WholeTowardZero(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  const double v = utils::ToFloat64(utils::DbValue::Bytes(*cell));
  return std::isfinite(v) ? static_cast<int64_t>(std::trunc(v)) : 0;
}

}  // namespace

void RunOp003(const ObxJob& job) {
  const ObxForm& form = *FindByCode("op003");
  if (!job.target || !job.target->pool) throw Error("database utama belum terhubung");
  const service::ReportTarget& t = *job.target;
  const std::string work = db::QuoteIdent(t.reporting_name, WorkTable(job.prefix, form));
  // A statement cut by the stop ends in a server error; the stop is what the run reports.
  const auto failed = [&](const std::string& what, const std::exception& e) -> Error {
    if (job.Stopped()) return Error("dibatalkan");
    return Error(what + ": " + e.what());
  };
  std::unique_ptr<db::CancellableConn> conn;
  try {
    conn = job.Acquire();
  } catch (const std::exception& e) {
    throw failed("gagal mengambil koneksi database", e);
  }
  db::Conn& c = **conn;

  job.Report(10, "🔄 Menyiapkan tabel...");
  try {
    c.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(t.reporting_name));
    c.Exec("CREATE TABLE IF NOT EXISTS " + work + " LIKE " +
           ResolveObxTable(t.pool, t.main_name, form.tmpl));
  } catch (const std::exception& e) {
    throw failed("gagal menyiapkan tabel Form OP003", e);
  }

  const ReportDay d = ParseReportDay(job.periode);
  const std::string from = d.Iso(14), to = d.Iso(0);
  job.Report(20, "🔄 Mengambil data dari obx_entry_buku (14 hari)...");
  const std::string entries = ResolveObxTable(t.pool, t.main_name, kEntryBukuTable);
  std::vector<StockRow> rows;
  std::set<std::string> offices;
  try {
    // The highest id of an office, kind and day is the entry in force; a NULL office or kind is
    // a key of its own, as in a GROUP BY.
    c.Stream(
        "SELECT e.sandi_kantor, e.jenis, e.tanggal, e.jml_stok_awal, e.tambahan_stok, "
        "e.jml_digunakan, e.jml_rusak, e.jml_hilang, e.jml_stok_akhir FROM " +
            entries + " e JOIN (SELECT MAX(id) AS id FROM " + entries +
            " WHERE tanggal > ? AND tanggal <= ? GROUP BY sandi_kantor, jenis, tanggal) m "
            "ON m.id = e.id ORDER BY e.tanggal, e.sandi_kantor, e.jenis, e.id",
        {from, to}, [](const std::vector<db::Column>&) {},
        [&](const db::Row& r) {
          if (job.Stopped()) return false;
          StockRow s;
          s.office = std::string(utils::TrimSpace(r[0].value_or("")));
          s.jenis = r[1].value_or("");
          s.tanggal = r[2].value_or("");
          for (size_t i = 0; i < std::size(kAmounts); ++i) s.amounts[i] = WholeTowardZero(r[3 + i]);
          offices.insert(s.office);
          rows.push_back(std::move(s));
          return true;
        });
  } catch (const std::exception& e) {
    throw failed("gagal membaca " + std::string(kEntryBukuTable), e);
  }
  job.CheckStop();

  const auto branch = BranchCodes(c, offices);
  const size_t n = rows.size();
  if (n > 0) job.Report(40, "🔄 Memproses " + std::to_string(n) + " data stok warkat...");
  try {
    PublishRows pub;
    pub.work = work;
    pub.columns = {"flag_detail", "sandi_kantor", "jenis", "tanggal"};
    for (const char* a : kAmounts) pub.columns.emplace_back(a);
    pub.rows.reserve(n);
    for (const StockRow& s : rows) {
      std::vector<db::Value> row{std::string("D"), branch.at(s.office), s.jenis, s.tanggal};
      for (int64_t a : s.amounts) row.emplace_back(a);
      pub.rows.push_back(std::move(row));
    }
    pub.progress = [&job](size_t done, size_t total) {
      if (done % 10 == 0 || done == total)
        job.Report(40 + static_cast<int>(done * 55 / total),
                   "🔄 Diproses " + std::to_string(done) + " dari " + std::to_string(total) +
                       " baris...");
    };
    Publish(c, job, pub);
  } catch (const std::exception& e) {
    throw failed("gagal menyimpan Form OP003", e);
  }
  job.Report(100, n == 0 ? kNoData : "✅ Form OP003 selesai.");
}

}  // namespace rovalt::obox
