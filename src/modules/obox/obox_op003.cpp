// OP003, the stock of blank passbooks and deposit certificates: the staff's latest hand entry of
// each office, kind and day of the fortnight, with the office turned into its branch code.
//
// The rows are gathered in memory (at most one per office, kind and day) and the form is
// replaced in one transaction, so a stop or a failure before the commit leaves the form as the
// previous run left it.

#include <chrono>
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

constexpr const char* kAmounts[] = {"jml_stok_awal", "tambahan_stok", "jml_digunakan",
                                    "jml_rusak",     "jml_hilang",    "jml_stok_akhir"};

struct StockRow {
  std::string office, jenis, tanggal;
  double amounts[6] = {};
};

}  // namespace

void RunOp003(const ObxJob& job) {
  const ObxForm& form = *FindByCode("op003");
  if (!job.target || !job.target->pool) throw Error("database utama belum terhubung");
  const service::ReportTarget& t = *job.target;
  const std::string work_name = WorkTable(job.prefix, form);
  const std::string work = db::QuoteIdent(t.reporting_name, work_name);
  const std::unique_ptr<db::CancellableConn> conn = job.Connect();
  db::Conn& c = **conn;

  job.Report(10, "🔄 Menyiapkan tabel...");
  try {
    EnsureObxTargetTable(c, t.pool, t.main_name, t.reporting_name, work_name, form.tmpl);
  } catch (const std::exception& e) {
    throw job.Failure("gagal menyiapkan tabel Form OP003", e);
  }

  const std::chrono::sys_days day = ParsePeriodeDate(job.periode).day;
  const std::string from = IsoDate(day - std::chrono::days(14)), to = IsoDate(day);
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
          for (size_t i = 0; i < std::size(kAmounts); ++i)
            s.amounts[i] = FloatVal(utils::DbValue::Bytes(r[3 + i].value_or("")));
          offices.insert(s.office);
          rows.push_back(std::move(s));
          return true;
        });
  } catch (const std::exception& e) {
    throw job.Failure("gagal membaca " + std::string(kEntryBukuTable), e);
  }
  job.CheckStop();

  std::map<std::string, std::string> branch;
  try {
    branch = GetSandiCabangSet(c, offices);
  } catch (const std::exception& e) {
    throw job.Failure("gagal membaca app_kode_kantor", e);
  }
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
      for (double a : s.amounts) row.push_back(WholeValue(a));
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
    throw job.Failure("gagal menyimpan Form OP003", e);
  }
  job.Report(100, n == 0 ? kNoData : "✅ Form OP003 selesai.");
}

}  // namespace rovalt::obox
