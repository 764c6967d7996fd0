// The calculation step: the debtor-kind test and the query's fragments as tables, then the whole
// step on a demo bank after the table preparation (segment counts against independent queries
// of the same selection, the same rows again with 4 and 16 workers, a stop that leaves the
// previous calculation as it was).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <thread>
#include <tuple>

#include "demo_bank_fixture.h"
#include "log_capture.h"
#include "modules/common/core_indexes.h"
#include "pkg/utils/file_util.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/update_data_worker.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "modules/slik/pipeline/worker_service.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::FunctionSlik;
using slik::pipeline::PerhitunganWorker;
using slik::pipeline::SlikRow;
using slik::pipeline::StepArgs;
using slik::pipeline::WorkerService;
using utils::DbValue;

// Several rows come in pairs that differ in one field, so the order of the tests inside the
// function is checked and not just its answers. PT ABC with sex P and identity 1 is a person, and
// the same row with the deed number 12/2001 is a business. Group code 9200 against 8700 flips the
// answer in the same way.
TEST(SlikMainQuery, DebtorKind) {
  // Fields not listed for a case are absent from the row, not empty texts, so the function has to
  // cope with columns that were never read.
  struct Case {
    const char* what;
    std::map<std::string, std::string> fields;
    bool business;
  } cases[] = {
      {"PT. prefix", {{"nama_nasabah", "PT. SUMBER"}}, true},
      {"KOPERASI before the sex",
       {{"nama_nasabah", "KOPERASI TANI"}, {"jenis_kelamin", "L"}},
       true},
      {"plain person",
       {{"nama_nasabah", "BUDI"}, {"jenis_kelamin", "L"}, {"jenis_id", "1"}},
       false},
      {"suffix , CV", {{"nama_nasabah", "ANEKA, CV"}}, true},
      {"group code 9200",
       {{"nama_nasabah", "ANEKA"},
        {"jenis_id", "3"},
        {"slik_kode_badan_usaha", "00"},
        {"slik_kode_gol_debitur", "9200"}},
       true},
      {"group code 8700",
       {{"nama_nasabah", "ANEKA"},
        {"jenis_id", "3"},
        {"slik_kode_badan_usaha", "00"},
        {"slik_kode_gol_debitur", "8700"}},
       false},
      {"PT on a plain person",
       {{"nama_nasabah", "PT ABC"}, {"jenis_kelamin", "P"}, {"jenis_id", "1"}},
       false},
      {"PT with a deed",
       {{"nama_nasabah", "PT ABC"},
        {"jenis_kelamin", "P"},
        {"jenis_id", "1"},
        {"no_akte_awal", "12/2001"}},
       true},
      {"a dash is no deed",
       {{"nama_nasabah", "SITI"}, {"no_akta_pendirian_awal", "-"}, {"jenis_kelamin", "P"}},
       false},
      {"place of establishment",
       {{"nama_nasabah", "SITI"}, {"tempat_badan_usaha", "Bogor"}, {"jenis_kelamin", "P"}},
       true},
      {"kind code 2", {{"nama_nasabah", "X"}, {"jenis_debitur", "2"}}, true},
      {"kind code 0 before the form",
       {{"nama_nasabah", "X"}, {"jenis_debitur", "0"}, {"slik_kode_badan_usaha", "05"}},
       false},
      {"legal form", {{"nama_nasabah", "X"}, {"slik_kode_badan_usaha", "05"}}, true},
      {"identity from slik_jenis_id",
       {{"nama_nasabah", "X"}, {"slik_jenis_id", "1"}, {"slik_kode_badan_usaha", "05"}},
       false},
      {"ends with TBK", {{"nama_nasabah", "ABADI TBK"}}, true},
      {"nothing at all", {{"nama_nasabah", "ANEKA"}}, false},
  };
  for (const Case& c : cases) {
    // A new row for each case, since a field left over from the case before could decide the
    // answer.
    SlikRow row;
    for (const auto& [k, v] : c.fields) row[k] = DbValue::Bytes(v);
    EXPECT_EQ(slik::pipeline::isDebiturBadanUsaha(row), c.business) << c.what;
  }
}

// Three plain functions and the date resolution of the worker, checked without a database.
TEST(SlikMainQuery, QueryShapeDatesAndWorkers) {
  // The fragments carry their own commas: the third argument ends with one, the fifth starts with
  // one and the fourth has none. A caller that drops or doubles a comma gets a broken select list,
  // which is why the expected texts below span the joints.
  const std::string sql = slik::pipeline::buildMainSQL(
      "bank", "`bank_pelaporan`.`x_slik_nomi`", "D, ", "'' AS no_spk_akhir", ", 0 AS nilai_proyek");
  EXPECT_NE(sql.find("SELECT k.no_rekening, k.no_rekening_slik, k.no_spk, '' AS no_spk_akhir, "),
            std::string::npos);
  EXPECT_NE(sql.find("n.tempat_badan_usaha, D, n.go_public"), std::string::npos);
  // The order by debtor and then account is part of the contract: it puts the loans of one debtor
  // next to each other in the stream.
  EXPECT_NE(sql.find("k.slik_kode_jenis_suku_bunga, 0 AS nilai_proyek\nFROM `bank`.kredit k\n"
                     "JOIN `bank`.nasabah n ON k.nasabah_id = n.nasabah_id\nJOIN "
                     "`bank_pelaporan`.`x_slik_nomi` t ON k.no_rekening = t.no_rekening\n"
                     "ORDER BY n.nasabah_id, k.no_rekening"),
            std::string::npos)
      << sql;
  // The count is held between 4 and 16: 1 is raised to 4, 64 is cut to 16, and 7 lies inside the
  // range and stays.
  EXPECT_EQ(slik::pipeline::WorkerCount(1), 4);
  EXPECT_EQ(slik::pipeline::WorkerCount(64), 16);
  EXPECT_EQ(slik::pipeline::WorkerCount(7), 7);

  // Without a pool the dates come from the request or the prefix alone.
  FunctionSlik fs(nullptr, "bank", nullptr);
  // One date in the prefix serves as both ends, and a year and month become the first and last
  // day, so 202502 gives 2025-02-01 to 2025-02-28. Dates from the request win over the prefix and
  // lose their surrounding blanks. A prefix without LUNAS gives two empty dates, joined here as a
  // bare bar.
  struct Case {
    const char* prefix;
    const char* mulai;
    const char* selesai;
    const char* want;
    bool lunas;
  } cases[] = {
      {"20250101_20250131_LUNAS", "", "", "2025-01-01|2025-01-31", true},
      {"20250115_LUNAS", "", "", "2025-01-15|2025-01-15", true},
      {"202502_LUNAS", "", "", "2025-02-01|2025-02-28", true},
      {"20250101_20250131_LUNAS", "2025-01-05", " 2025-01-06 ", "2025-01-05|2025-01-06", true},
      {"202501_0", "", "", "|", false},
  };
  for (const Case& c : cases) {
    StepArgs a;
    a.db_pelaporan = "bank_pelaporan";
    a.prefix_table = c.prefix;
    PerhitunganWorker w(a, fs);
    // Set just for the case that has request dates; the others must reach the branch that reads
    // the prefix.
    if (*c.mulai) w.SetLunasDates(c.mulai, c.selesai);
    const auto [m, s] = w.ResolveLunasDates();
    EXPECT_EQ(m + "|" + s, c.want) << c.prefix;
    EXPECT_EQ(w.IsLunasReport(), c.lunas) << c.prefix;
  }
}

// --- The step on a demo bank ------------------------------------------------------------------

class CalcRun {
 public:
  // Sets up the pool, the settings and the four steps of one bank. The step factory below captures
  // this object, so it must stay where it is for as long as the runner can start a step.
  explicit CalcRun(DemoBank& bank)
      : bank_(bank),
        pool_(db::Pool::Create(TestDatabase(bank.main()))),
        worker_(pool_, bank.sysparam, bank.main()) {
    // One test process builds many banks, and a table or column known from an earlier one may not
    // exist here, so the caches are emptied before a step can ask.
    utils::ClearSchemaProbeCaches();
    bank.LoadSettings();
    worker_.AddStep("TablePrep", slik::pipeline::NewTablePrepWorker, true);
    worker_.AddStep("UpdateDefault", slik::pipeline::NewUpdateDefaultWorker, false);
    worker_.AddStep("UpdateData", slik::pipeline::NewUpdateDataWorker, false);
    // The factory reads workers and after_row when a step is started, not when it is registered. A
    // test can therefore change both fields between two runs on the same object.
    worker_.AddStep(
        "PerhitunganSlik",
        [this](const StepArgs& a) {
          auto w = std::make_unique<PerhitunganWorker>(a, worker_.function_slik());
          w->SetWorkers(workers);
          w->SetAfterRow(after_row);
          return w;
        },
        true);
  }
  // Starts a step and polls every 20 ms until the runner no longer counts it as running. After ten
  // minutes it gives up and returns the state as it stands without failing the test, so callers
  // have to check the status themselves.
  progress::ProgressState Run(const std::string& code, const std::string& periode,
                              const std::string& prefix) {
    worker_.Start(code, periode, prefix, debius, {});
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (worker_.IsRunning(code) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return worker_.store().Get(code);
  }
  // Arguments for a worker that a test builds itself, outside the runner but with the runner's
  // progress store. They carry a fixed "YA" and do not follow the debius field.
  StepArgs Args(const std::string& periode, const std::string& prefix) {
    return BankStepArgs(bank_, pool_, periode, prefix, "YA", &worker_.store());
  }
  slik::pipeline::FunctionSlik& fs() { return worker_.function_slik(); }
  const db::PoolPtr& pool() const { return pool_; }
  // Quoted name of a table in the reporting schema, which is the main schema's name with
  // _pelaporan added; M gives the same for the main schema.
  std::string Q(const std::string& t) const {
    return "`" + bank_.main() + "_pelaporan`.`" + t + "`";
  }
  std::string M(const std::string& t) const { return "`" + bank_.main() + "`.`" + t + "`"; }
  static std::string Line(const progress::ProgressState& st, const std::string& start) {
    for (const auto& l : st.logs)
      if (l.find(start) != std::string::npos) return l;
    return "<none>";
  }
  // Every row of the eight tables, all columns but `id`, as sorted texts per table.
  std::map<std::string, std::multiset<std::string>> Rows(const std::string& prefix) {
    // A multiset keeps equal rows apart, so a row written twice is noticed. It also keeps them
    // sorted, which Diff and Digests rely on.
    std::map<std::string, std::multiset<std::string>> out;
    for (const char* seg : {"d01", "d02", "f01", "f06", "p01", "a01", "m01", "k01"}) {
      auto rs = bank_.Query("SELECT * FROM " + Q(prefix + "_slik_" + seg));
      // The id follows the order of insertion, which changes with the number of workers, so it has
      // to stay out of the comparison.
      const int id = rs.ColumnIndex("id");
      // Looking the segment up creates its entry even when the table is empty, so Diff can use
      // at() on both readings.
      auto& set = out[seg];
      for (const auto& r : rs.rows) {
        std::string line;
        // NULL is written as a word and an empty text as nothing, each followed by a bar, so a
        // column that turns from NULL to empty shows up as a difference.
        for (int i = 0; i < static_cast<int>(r.size()); ++i)
          if (i != id) line += r[i].value_or("NULL") + "|";
        set.insert(line);
      }
    }
    return out;
  }
  // Stricter than Rows: the checksum covers the id column too, so a table that was emptied and
  // filled again with equal rows under new ids would differ. That makes it the right test for a
  // table nobody touched.
  std::string Checksums(const std::string& prefix) {
    std::string out;
    for (const char* seg : {"d01", "d02", "f01", "f06", "p01", "a01", "m01", "k01"}) {
      auto rs = bank_.Query("CHECKSUM TABLE " + Q(prefix + "_slik_" + seg));
      out += seg + std::string("=") + rs.rows[0][1].value_or("NULL") + " ";
    }
    return out;
  }
  // What differs between two readings of Rows (empty when they agree).
  static std::string Diff(const std::map<std::string, std::multiset<std::string>>& a,
                          const std::map<std::string, std::multiset<std::string>>& b) {
    std::string out;
    for (const auto& [seg, rows] : a) {
      const auto& other = b.at(seg);
      std::vector<std::string> only_a, only_b;
      // Both ranges must be sorted, as a multiset is. Copies are counted: three equal rows on one
      // side and one on the other leave two in the difference.
      std::set_difference(rows.begin(), rows.end(), other.begin(), other.end(),
                          std::back_inserter(only_a));
      std::set_difference(other.begin(), other.end(), rows.begin(), rows.end(),
                          std::back_inserter(only_b));
      // Two rows per side are enough to see what kind of difference it is; the line after them has
      // the full counts, such as "f01: 5 / 3".
      for (std::size_t i = 0; i < only_a.size() && i < 2; ++i)
        out += seg + " - " + only_a[i] + "\n";
      for (std::size_t i = 0; i < only_b.size() && i < 2; ++i)
        out += seg + " + " + only_b[i] + "\n";
      if (!only_a.empty() || !only_b.empty())
        out += seg + ": " + std::to_string(only_a.size()) + " / " + std::to_string(only_b.size()) +
               "\n";
    }
    return out;
  }
  // The runner's end state once its task wrote it (a stop frees the code before that).
  progress::ProgressState WaitFor(const std::string& code, const std::string& message) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // The message is compared whole, because the stopped state is known by its final text. On a
    // timeout the last state is returned and the caller's checks on it fail.
    while (worker_.store().Get(code).message != message && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return worker_.store().Get(code);
  }
  WorkerService& runner() { return worker_; }
  // Taken up by the next start of the calculation step; a run already under way keeps the number
  // it was given.
  int workers = 4;
  std::string debius = "YA";  // the start request's write-off flag
  // Handed to the worker at its start and called with the number of the row just read. A test that
  // sets it to something that captures its own locals must clear it before it uses the runner for
  // an undisturbed run.
  std::function<void(int64_t)> after_row;

 private:
  DemoBank& bank_;
  db::PoolPtr pool_;
  // Declared after the pool because it is built from it, and so destroyed before it. The public
  // fields the factory reads outlive it as well.
  WorkerService worker_;
};

// Report 202512_0 made and its working tables prepared.
void MakeAndPrepare(DemoBank& bank, CalcRun& run) {
  // A failed ASSERT leaves just this function, not the test that called it. Wrapping the call in
  // ASSERT_NO_FATAL_FAILURE is what ends the test as well.
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  ASSERT_EQ(run.Run("TablePrep", "202512", "202512_0").status, "done");
}

// The parts build on each other: the first run's rows and upload files are the reference for the
// reruns, the state after the last rerun is the reference for the two stopped runs, and the
// closing run is held against the first again.
TEST(SlikPerhitunganDemoBank, SegmentsMatchTheSelectionRerunsAgreeAndAStopKeepsThePrevious) {
  DemoBank bank;
  CalcRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  auto st = run.Run("TablePrep", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  st = run.Run("UpdateDefault", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  // A previous calculation's row, which the run replaces.
  bank.Exec("INSERT INTO " + run.Q("202512_0_slik_f01") +
            " (no_rekening, cif) VALUES ('LAMA', 'LAMA')");
  // The side phases add nothing here (no write-offs, waivers or last month's loans), so the
  // tables hold the main stream alone.
  run.debius = "TIDAK";
  bank.sysparam.values["SYS_SETTING_PERHITUNGGAN_SLIK_DENGAN_HAPUS_TAGIH"] = "TIDAK";
  bank.Exec("DELETE FROM " + run.Q("202511_0_slik_nomi"));

  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(st.message, "✅ Selesai. Proses PerhitunganSlik selesai diproses.");

  // The same selection, written independently of the routing code.
  const std::string base = " FROM " + run.Q("202512_0_slik_nomi") + " t JOIN " + run.M("kredit") +
                           " k ON k.no_rekening = t.no_rekening JOIN " + run.M("nasabah") +
                           " n ON n.nasabah_id = k.nasabah_id WHERE ";
  // Integer division picks the pay-off codes by their leading digit: 25 DIV 10 is 2 and 300 DIV
  // 100 is 3, while 1000 gives 100 and 10 and does not count. Code 90 counts here, although the
  // date lookup tested further down passes over it.
  const std::string paid =
      "EXISTS (SELECT 1 FROM " + run.M("kretrans") +
      " p WHERE p.no_rekening = t.no_rekening AND "
      "(p.my_kode_trans DIV 10 IN (2, 3, 9) OR p.my_kode_trans DIV 100 IN (2, 3, 9) OR "
      "UPPER(p.keterangan) LIKE '%LUNAS%' OR UPPER(p.keterangan) LIKE '%PLNS%'))";
  // A loan at balance 0 is still reported when its type is 500, 510 or 520 and no pay-off was
  // booked for it.
  const std::string zero_kept =
      "(t.baki_debet = 0 AND TRIM(k.type_kredit) IN ('500', '510', '520') AND NOT " + paid + ")";
  // The COALESCE matters for the negated use below. With a NULL kind the comparison would be NULL,
  // its negation NULL too, and the loan would drop out of the expected F01 count.
  const std::string p01 = "TRIM(COALESCE(k.slik_kode_jenis_kredit, '')) = 'P01'";
  const int64_t nomi = bank.Count("SELECT COUNT(*)" + base + "1");
  // The test is "not zero" and not "above zero", so negative balances belong here. A kept zero
  // balance goes to F01 whatever its kind, as the kind is looked at just for the first half.
  const int64_t f01 = bank.Count("SELECT COUNT(*)" + base + "(t.baki_debet <> 0 AND NOT " + p01 +
                                 ") OR " + zero_kept);
  const int64_t f06 = bank.Count("SELECT COUNT(*)" + base + "t.baki_debet <> 0 AND " + p01);
  // A debtor's row is keyed by its cleaned SLIK customer number, else (none, or zeros only, as
  // the bank's '0') its cleaned id.
  auto clean = [](const std::string& col) {
    // Takes out dots, dashes, slashes and blanks, so 01.02-3/4 5 becomes 0102345. NULL becomes an
    // empty text, which the check for zeros treats like a number of zeros.
    return "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(COALESCE(" + col +
           ", '')), '.', ''), '-', ''), "
           "'/', ''), ' ', '')";
  };
  // Stripping leading zeros turns '0' and '000' into an empty text, and then the customer id is
  // the key instead. DISTINCT counts a debtor with several loans once. Negative balances are left
  // out, since such a loan alone brings no debtor row.
  const int64_t debtors = bank.Count(
      "SELECT COUNT(DISTINCT IF(TRIM(LEADING '0' FROM " + clean("n.no_cif_slik") + ") = '', " +
      clean("n.nasabah_id") + ", " + clean("n.no_cif_slik") + "))" + base +
      "t.baki_debet > 0 OR " + zero_kept);
  // The fallback is tested only if several loans carry '0' as the SLIK number: keyed by it, their
  // debtors would fall together into one and the count below would be too low.
  ASSERT_GT(bank.Count("SELECT COUNT(*)" + base + "n.no_cif_slik = '0'"), 1);
  const int64_t guarantors = bank.Count(
      "SELECT COUNT(*)" + base + "t.baki_debet > 0 AND TRIM(COALESCE(k.penjamin, '')) <> ''");
  // Guards against a bank so empty that the comparisons would hold by having nothing to compare.
  // The lower bound also keeps the row numbers at which the stops are set well above 0.
  ASSERT_GT(nomi, 50);
  ASSERT_GT(f01, 0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f01")), f01);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f01") +
                       " WHERE no_rekening = 'LAMA'"),
            0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f06")), f06);
  // The two tables are added up, so a debtor written to both D01 and D02 makes the sum too large
  // and the check fails.
  EXPECT_EQ(bank.Count("SELECT (SELECT COUNT(*) FROM " + run.Q("202512_0_slik_d01") +
                       ") + (SELECT COUNT(*) FROM " + run.Q("202512_0_slik_d02") + ")"),
            debtors);
  // Every facility's debtor has its debtor line, and no debtor goes out as "0".
  EXPECT_EQ(bank.Count("SELECT COUNT(DISTINCT cif) FROM (SELECT cif FROM " + run.Q("202512_0_slik_f01") +
                       " UNION SELECT cif FROM " + run.Q("202512_0_slik_f06") + ") x"),
            debtors);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM (SELECT cif FROM " + run.Q("202512_0_slik_f01") +
                       " UNION SELECT cif FROM " + run.Q("202512_0_slik_f06") + ") x WHERE cif NOT IN "
                       "(SELECT cif FROM " + run.Q("202512_0_slik_d01") + " UNION SELECT cif FROM " +
                       run.Q("202512_0_slik_d02") + ")"),
            0);
  // Stripping zeros leaves an empty text for a debtor number that is empty, '0' or a run of zeros,
  // so one condition finds all three.
  for (const char* seg : {"f01", "f06", "d01", "d02", "a01", "p01", "m01", "k01"})
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q(std::string("202512_0_slik_") + seg) +
                         " WHERE TRIM(LEADING '0' FROM cif) = ''"),
              0) << seg;
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_p01")), guarantors);
  // Positive balances reach F01 ∪ F06 in full; a facility with a merge code carries its
  // group's total instead (one debtor, purpose and code), so those are compared group-wise.
  EXPECT_EQ(
      bank.Scalar("SELECT SUM(b) FROM (SELECT baki_debet b FROM " + run.Q("202512_0_slik_f01") +
                  " WHERE baki_debet > 0 AND COALESCE(kode_gabung, '') = '' UNION ALL SELECT "
                  "baki_debet FROM " +
                  run.Q("202512_0_slik_f06") + " WHERE baki_debet > 0) x"),
      bank.Scalar("SELECT SUM(t.baki_debet)" + base +
                  "t.baki_debet > 0 AND COALESCE(k.slik_kode_gabung, '') = ''"));
  // Joined by no_rekening_cbs, the number as the core has it, because no_rekening in the segment
  // may be the cleaned or SLIK form.
  const std::string merged = " FROM " + run.Q("202512_0_slik_f01") + " f JOIN " + run.M("kredit") +
                             " k ON k.no_rekening = f.no_rekening_cbs WHERE COALESCE(f.kode_gabung, "
                             "'') <> ''";
  // At least two merged rows have to exist, or the check after this one would pass without looking
  // at anything.
  EXPECT_GE(bank.Count("SELECT COUNT(*)" + merged), 2);
  // Counts merged rows whose balance is not the sum over their group. Two loans of 100 and 50 with
  // the same debtor, code and purpose must both show 150.
  EXPECT_EQ(bank.Count("SELECT COUNT(*)" + merged + " AND f.baki_debet <> (SELECT SUM(t2.baki_debet) FROM " +
                       run.Q("202512_0_slik_nomi") + " t2 JOIN " + run.M("kredit") +
                       " k2 ON k2.no_rekening = t2.no_rekening WHERE k2.nasabah_id = k.nasabah_id "
                       "AND k2.slik_kode_gabung = k.slik_kode_gabung AND "
                       "k2.slik_kode_jenis_penggunaan = k.slik_kode_jenis_penggunaan)"),
            0);
  EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_a01")), 0);
  // With these settings nothing is excluded and no row fails to be read, so the rows read and the
  // rows processed must both equal the nominative's count.
  const std::string summary = CalcRun::Line(st, "📊 MainQuery");
  EXPECT_NE(summary.find("dibaca=" + std::to_string(nomi) + " (scanErr=0), Diproses=" +
                         std::to_string(nomi) + ", Excluded(SLIK_LUNAS)=0,"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Queued F01=" + std::to_string(f01) + " F06=" + std::to_string(f06)),
            std::string::npos)
      << summary;
  // The summary gives what was queued, this line what was stored after the flush; equal numbers
  // mean no F01 row was lost between the two.
  EXPECT_NE(CalcRun::Line(st, "📥 Tersimpan setelah FlushAll: F01=" + std::to_string(f01)),
            "<none>");

  // The same rows with 16 workers, and with 4 once more; and the same upload files, byte for
  // byte, whichever worker wrote which row first.
  const auto first = run.Rows("202512_0");
  const std::string body = R"({"periode":"202512","prefixTable":"202512_0"})";
  // Made from the first run's tables, before a rerun replaces them.
  const auto upload = Call(bank.handler(), &slik::SlikHandler::GenerateTxtFolder, body);
  ASSERT_EQ(upload.status, 200) << upload.body;
  // 16 and 4 are the two ends of the range that WorkerCount allows. Ending on 4 leaves the later
  // runs with the worker count of the first.
  for (int n : {16, 4}) {
    run.workers = n;
    st = run.Run("PerhitunganSlik", "202512", "202512_0");
    ASSERT_EQ(st.status, "done") << st.message;
    EXPECT_EQ(CalcRun::Diff(first, run.Rows("202512_0")), "") << n << " workers";
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary archives into
    // the test output.
    EXPECT_TRUE(Call(bank.handler(), &slik::SlikHandler::GenerateTxtFolder, body).body == upload.body)
        << n << " workers";
  }

  // A stop after some rows were read: every table as it was before the run.
  const std::string before = run.Checksums("202512_0");
  std::stop_source stop;
  // Built directly and not through the runner, so that the error of a stopped run reaches the test
  // as an exception.
  PerhitunganWorker w(run.Args("202512", "202512_0"), run.fs());
  // Stops halfway through the stream: with 100 loans at row 50. By then rows have been handed on,
  // so the unchanged tables show that they were taken back.
  w.SetAfterRow([&](int64_t n) {
    if (n == nomi / 2) stop.request_stop();
  });
  EXPECT_THROW(w.Run(Context(stop.get_token())), Error);
  EXPECT_EQ(run.Checksums("202512_0"), before);
  // The FunctionSlik is shared with the runner, so writers left open by a stopped run would get in
  // the way of the next one.
  EXPECT_FALSE(run.fs().WritersOpen());
  // The same through the runner's stop.
  run.after_row = [&](int64_t n) {
    if (n == nomi / 3) run.runner().Stop("PerhitunganSlik");
  };
  // Started without CalcRun::Run, which returns as soon as the code is free and could read the
  // state before the stopped message is written.
  run.runner().Start("PerhitunganSlik", "202512", "202512_0", "YA", {});
  st = run.WaitFor("PerhitunganSlik", "🛑 Proses PerhitunganSlik dihentikan.");
  EXPECT_EQ(st.status, "stopped");
  EXPECT_EQ(st.message, "🛑 Proses PerhitunganSlik dihentikan.");
  EXPECT_EQ(run.Checksums("202512_0"), before);
  // The hook would stop the next run at the same row.
  run.after_row = nullptr;

  // And a new run afterwards ends as the first did.
  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  // The write-off flag and the setting are still "TIDAK" as they were for the first run; only
  // under equal settings can the rows be the same.
  EXPECT_EQ(CalcRun::Diff(first, run.Rows("202512_0")), "");
}

TEST(SlikPerhitunganDemoBank, AFailedQueryKeepsThePreviousSkippedRowsAreCountedPaidOffWaits) {
  DemoBank bank;
  CalcRun run(bank);
  ASSERT_NO_FATAL_FAILURE(MakeAndPrepare(bank, run));
  auto st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  const auto previous = run.Rows("202512_0");
  // The lookups by account and debtor got their indexes.
  EXPECT_EQ(
      bank.Count("SELECT COUNT(DISTINCT index_name) FROM information_schema.statistics "
                 "WHERE table_schema = '" +
                 bank.main() +
                 "' AND index_name IN "
                 "('idx_kuvo_kre_nasabah', 'idx_kuvo_trans_rek_kode', 'idx_kuvo_relasi_rek')"),
      3);

  // Without the nominative table the query cannot run: the tables keep the calculation.
  bank.Exec("RENAME TABLE " + run.Q("202512_0_slik_nomi") + " TO " + run.Q("202512_0_nomi_x"));
  // The rename leaves the selection without its driving table, so the run fails at its query,
  // before there is anything to store.
  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  EXPECT_EQ(st.status, "error");
  // Only the beginning is compared; what follows is the text of the failure itself.
  EXPECT_EQ(st.message.rfind("Gagal mengeksekusi query SLIK: ", 0), 0u) << st.message;
  EXPECT_EQ(CalcRun::Diff(previous, run.Rows("202512_0")), "");
  bank.Exec("RENAME TABLE " + run.Q("202512_0_nomi_x") + " TO " + run.Q("202512_0_slik_nomi"));

  // A loan whose office code the tables cannot hold: its rows are skipped and counted, all
  // others stored.
  const std::string rek = bank.Scalar(
      "SELECT t.no_rekening FROM " + run.Q("202512_0_slik_nomi") + " t JOIN " + run.M("kredit") +
      " k ON k.no_rekening = t.no_rekening WHERE t.baki_debet > 0 ORDER BY t.no_rekening LIMIT 1");
  ASSERT_NE(rek, "<null>");
  bank.Exec("UPDATE " + run.M("kredit") + " SET kode_kantor = '12345' WHERE no_rekening = '" + rek +
            "'");
  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  // Unlike the failed query, this run replaces the previous rows: the status is an error so that
  // the loss is seen, but the rows that could be stored are there, as the count one below the
  // previous shows.
  EXPECT_EQ(st.status, "error");
  EXPECT_NE(st.message.find(" baris segmen SLIK tidak dapat disimpan (lihat log): "),
            std::string::npos)
      << st.message;
  EXPECT_NE(st.message.find("F01=1"), std::string::npos) << st.message;
  EXPECT_NE(CalcRun::Line(st, "⚠️ Skip F01 rek="), "<none>");
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f01")),
            static_cast<int64_t>(previous.at("f01").size()) - 1);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f01") +
                       " WHERE no_rekening_cbs = '" + rek + "' OR no_rekening = '" + rek + "'"),
            0);

  // A paid-off report commits its rows and ends with the data update step.
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan,
                R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11,)"
                R"("tgl_lunas_mulai":"2025-11-01","tgl_lunas_selesai":"2025-11-30"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // The prefix is made of the two request dates without dashes, the form that ResolveLunasDates
  // reads back when no dates are set.
  const std::string lunas = "20251101_20251130_LUNAS";
  // A row of an earlier calculation, which must be gone even though the new one finds nothing to
  // put in its place.
  bank.Exec("INSERT INTO " + run.Q(lunas + "_slik_f01") + " (no_rekening) VALUES ('LAMA')");
  st = run.Run("PerhitunganSlik", "202511", lunas);
  EXPECT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(st.message, "✅ Selesai. Proses PerhitunganSlik selesai diproses.");
  // The test never starts UpdateData here; its state exists because the paid-off calculation runs
  // it as its last part. It has to be finished by the time the calculation counts as ended, since
  // the state is read right after that.
  const auto ud = run.runner().store().Get("UpdateData");
  EXPECT_EQ(ud.status, "done") << ud.message;
  EXPECT_EQ(ud.progress, 100);
  EXPECT_NE(CalcRun::Line(ud, "📊 Hasil Akhir UpdateData: F01=0 "), "<none>");
  EXPECT_NE(CalcRun::Line(st, "⏳ Memproses Perhitungan Lunas (2025-11-01 sd 2025-11-30)..."),
            "<none>");
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + run.Q(lunas + "_slik_f01")), 0);

  // Accounts that paid-off report has reported: one now at balance 0 (written there with
  // dashes) stays out of the month and is counted, one with a balance is reported as always.
  auto positive = [&](int skip) {
    // Leaves out the loan with the unstorable office code, and asks for more than eight characters
    // without a dash so that the number can be cut into three parts below.
    return bank.Scalar("SELECT t.no_rekening FROM " + run.Q("202512_0_slik_nomi") + " t JOIN " +
                       run.M("kredit") +
                       " k ON k.no_rekening = t.no_rekening WHERE t.baki_debet > "
                       "0 AND t.no_rekening <> '" +
                       rek +
                       "' AND LENGTH(t.no_rekening) > 8 AND "
                       "t.no_rekening NOT LIKE '%-%' ORDER BY t.no_rekening LIMIT 1 OFFSET " +
                       std::to_string(skip));
  };
  // Both are picked before a balance is changed; once the first is at 0 it no longer matches and
  // the offsets would point to other loans.
  const std::string gone = positive(0), owing = positive(1);
  ASSERT_NE(gone, "<null>");
  ASSERT_NE(owing, "<null>");
  bank.Exec("UPDATE " + run.Q("202512_0_slik_nomi") + " SET baki_debet = 0 WHERE no_rekening = '" +
            gone + "'");
  // Puts dashes after the third and the seventh character, so 001234567 becomes 001-2345-67. The
  // calculation must still recognise the account.
  const std::string dashed = gone.substr(0, 3) + "-" + gone.substr(3, 4) + "-" + gone.substr(7);
  bank.Exec("INSERT INTO " + run.Q(lunas + "_slik_f01") + " (no_rekening) VALUES ('" + dashed +
            "'), ('" + owing + "')");
  // Gives the loan an office code that fits again; otherwise this run would also end in an error
  // over its skipped rows.
  bank.Exec("UPDATE " + run.M("kredit") + " SET kode_kantor = '001' WHERE no_rekening = '" + rek +
            "'");
  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  // Exactly one: the account at balance 0 is excluded, while the one that still owes is not,
  // though the paid-off report lists both.
  EXPECT_NE(CalcRun::Line(st, "📊 MainQuery").find("Excluded(SLIK_LUNAS)=1,"), std::string::npos)
      << CalcRun::Line(st, "📊 MainQuery");
  auto in_f01 = [&](const std::string& account) {
    // Looks under both numbers, since the segment may hold the account in another form than the
    // nominative.
    return bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_f01") +
                      " WHERE no_rekening_cbs = '" + account + "' OR no_rekening = '" + account +
                      "'");
  };
  EXPECT_EQ(in_f01(gone), 0);
  EXPECT_EQ(in_f01(owing), 1);
}

// The counterpart of the worker comparison above for the other generation of bank, this time with
// 16 workers first and 4 after.
TEST(SlikPerhitunganDemoBank, FirstGenerationRerunsGiveTheSameRows) {
  DemoBank bank("--scale small --generation 1");
  CalcRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  ASSERT_EQ(run.Run("TablePrep", "202512", "202512_0").status, "done");
  run.workers = 16;
  auto st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  const auto first = run.Rows("202512_0");
  EXPECT_GT(first.at("f01").size(), 10u);
  EXPECT_GT(first.at("d01").size() + first.at("d02").size(), 10u);
  run.workers = 4;
  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(CalcRun::Diff(first, run.Rows("202512_0")), "");
}

// The whole month as the staff run it (side phases on): the active facilities ("00" with a
// balance) against the core's month-end history, with no nominative in between.
TEST(SlikPerhitunganDemoBank, ActiveFacilitiesMatchTheMonthEndHistory) {
  DemoBank bank;
  CalcRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // The order is fixed, as each step works on what the one before left. The write-off flag keeps
  // its default "YA", which is what turns the side phases on.
  for (const char* step : {"TablePrep", "UpdateDefault", "PerhitunganSlik"}) {
    const auto st = run.Run(step, "202512", "202512_0");
    ASSERT_EQ(st.status, "done") << step << ": " << st.message;
  }
  // Own book (no channelling partner), positive month-end balance, collectability letters as
  // their grades; a merged facility carries its group's total, so merge codes stay out.
  const std::string history =
      " FROM " + run.M("kredit_history") + " h JOIN " + run.M("kredit") +
      " k ON k.no_rekening = h.no_rekening JOIN " + run.M("nasabah") +
      " n ON n.nasabah_id = k.nasabah_id WHERE h.tanggal = '2025-12-31' AND h.baki_debet > 0 AND "
      "(k.kode_chanelling IS NULL OR TRIM(k.kode_chanelling) IN ('', '000')) AND "
      "COALESCE(k.slik_kode_gabung, '') = ''";
  // DPK becomes 2 and M becomes 5. A letter outside the list gives NULL, which per_grade prints as
  // a group of its own, so it cannot vanish from the comparison unnoticed.
  const std::string grade =
      "CASE TRIM(h.kolektibilitas) WHEN 'L' THEN '1' WHEN 'DPK' THEN '2' WHEN 'KL' THEN '3' "
      "WHEN 'D' THEN '4' WHEN 'M' THEN '5' END";
  // UNION ALL and not UNION: two facilities of one debtor with the same grade and balance are
  // equal rows, and UNION would count them once and lower the sum.
  const std::string active =
      "(SELECT cif, kode_kolektibilitas, baki_debet FROM " + run.Q("202512_0_slik_f01") +
      " WHERE kode_kondisi = '00' AND baki_debet > 0 AND COALESCE(kode_gabung, '') = '' UNION "
      "ALL SELECT cif, kode_kolektibilitas, baki_debet FROM " + run.Q("202512_0_slik_f06") +
      " WHERE kode_kondisi = '00' AND baki_debet > 0) a";
  // Writes the groups as one text of grade, count and sum, for example "1:40/1500.00 ". Both sides
  // sort by grade, so equal groups give equal texts and a failure shows the whole distribution.
  auto per_grade = [&](const std::string& sql) {
    std::string out;
    for (const auto& row : bank.Query(sql).rows)
      out += row[0].value_or("NULL") + ":" + row[1].value_or("") + "/" + row[2].value_or("") + " ";
    return out;
  };
  const std::string want = per_grade("SELECT " + grade + " g, COUNT(*), SUM(h.baki_debet)" +
                                     history + " GROUP BY g ORDER BY g");
  // Grades 1 and 2 must both occur, so that the comparison is not made on a single group.
  EXPECT_NE(want.find("1:"), std::string::npos) << want;
  EXPECT_NE(want.find("2:"), std::string::npos) << want;
  EXPECT_EQ(per_grade("SELECT kode_kolektibilitas, COUNT(*), SUM(baki_debet) FROM " + active +
                      " GROUP BY kode_kolektibilitas ORDER BY kode_kolektibilitas"),
            want);
  // One debtor row for each debtor of those facilities.
  auto clean = [](const std::string& col) {
    return "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(COALESCE(" + col +
           ", '')), '.', ''), '-', ''), '/', ''), ' ', '')";
  };
  const int64_t debtors = bank.Count("SELECT COUNT(DISTINCT IF(TRIM(LEADING '0' FROM " +
                                     clean("n.no_cif_slik") + ") = '', " + clean("n.nasabah_id") +
                                     ", " + clean("n.no_cif_slik") + "))" + history);
  // UNION ALL keeps a debtor that stands in both tables as two rows, which then exceeds the
  // expected number.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM (SELECT cif FROM " + run.Q("202512_0_slik_d01") +
                       " UNION ALL SELECT cif FROM " + run.Q("202512_0_slik_d02") +
                       ") d WHERE d.cif IN (SELECT cif FROM " + active + ")"),
            debtors);
}

// Five loans are picked by an ordinary run, changed in the core and the nominative, and followed
// through a second run. Changing one thing per loan ties the outcome to that change.
TEST(SlikPerhitunganDemoBank, EachAccountGoesWhereItsBalanceKindAndFlagsSay) {
  DemoBank bank;
  CalcRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  ASSERT_EQ(run.Run("TablePrep", "202512", "202512_0").status, "done");
  // This first run is needed for its collateral table, which the picks below read to find loans
  // that have collateral.
  auto st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  const std::string nomi = run.Q("202512_0_slik_nomi"), kredit = run.M("kredit");
  auto T = [&](const char* seg) { return run.Q(std::string("202512_0_slik_") + seg); };
  // Positive loans whose number is already clean, of debtors with one loan in the month; `with`
  // narrows them further. The n-th of them.
  auto pick = [&](const std::string& with, int n) {
    // A debtor with a single loan has a debtor row because of that loan alone, so its presence or
    // absence can be put down to the change. An account number that is already clean, with no SLIK
    // number of its own, appears in the segments unchanged and can be searched for directly.
    return bank.Scalar(
        "SELECT t.no_rekening FROM " + nomi + " t JOIN " + kredit +
        " k ON k.no_rekening = t.no_rekening WHERE t.baki_debet > 0 AND "
        "COALESCE(k.no_rekening_slik, "
        "'') = '' AND t.no_rekening REGEXP '^[0-9A-Za-z]+$' AND (SELECT COUNT(*) FROM " +
        nomi + " o JOIN " + kredit +
        " ko ON ko.no_rekening = o.no_rekening WHERE ko.nasabah_id = "
        "k.nasabah_id) = 1" +
        with + " ORDER BY t.no_rekening LIMIT 1 OFFSET " + std::to_string(n));
  };
  const std::string with_collateral =
      " AND EXISTS (SELECT 1 FROM " + T("a01") + " a WHERE a.no_rekening = t.no_rekening)";
  // Collateral holders first, so that the plain picks cannot take them.
  const std::string f06 = pick(with_collateral, 0), debius = pick(with_collateral, 1);
  // Without this the plain picks could return one of the two collateral loans, and two cases would
  // change the same account.
  const std::string taken = " AND t.no_rekening NOT IN ('" + f06 + "', '" + debius + "')";
  const std::string zero_open = pick(taken, 0), zero_paid = pick(taken, 1),
                    negative = pick(taken, 2);
  // Checked before the updates, which would otherwise match no row and leave the cases
  // meaningless.
  for (const std::string& a : {zero_open, zero_paid, negative, f06, debius}) ASSERT_NE(a, "<null>");
  // Written without a table alias so that it fits the DELETE as well as the subquery further down.
  const std::string paid_codes =
      "(my_kode_trans DIV 10 IN (2, 3, 9) OR my_kode_trans DIV 100 IN (2, 3, 9) OR "
      "UPPER(keterangan) LIKE '%LUNAS%' OR UPPER(keterangan) LIKE '%PLNS%')";
  bank.Exec("UPDATE " + nomi + " SET baki_debet = 0 WHERE no_rekening IN ('" + zero_open + "', '" +
            zero_paid + "')");
  bank.Exec("UPDATE " + kredit + " SET type_kredit = '510' WHERE no_rekening IN ('" + zero_open +
            "', '" + zero_paid + "')");
  // The loan may have pay-off bookings in the generated data; with one left it would count as paid
  // off and not be kept.
  bank.Exec("DELETE FROM " + run.M("kretrans") + " WHERE no_rekening = '" + zero_open + "' AND " +
            paid_codes);
  // Code 300 is a pay-off because 300 DIV 100 is 3, while the text ANGSURAN is not a pay-off word,
  // so the code alone must decide. The id is one above the highest in use.
  bank.Exec("INSERT INTO " + run.M("kretrans") +
            " (kretrans_id, no_rekening, tgl_trans, "
            "my_kode_trans, kode_trans, pokok, bunga, denda, keterangan) SELECT MAX(kretrans_id) + "
            "1, '" +
            zero_paid + "', '2025-12-20', 300, '300', 1, 0, 0, 'ANGSURAN' FROM " +
            run.M("kretrans"));
  bank.Exec("UPDATE " + nomi + " SET baki_debet = -5 WHERE no_rekening = '" + negative + "'");
  // Last month's table without the two zero-balance loans, so that the month's pay-off phase
  // leaves them to the routing under test.
  bank.Exec("DELETE FROM " + run.Q("202511_0_slik_nomi") + " WHERE no_rekening IN ('" + zero_open +
            "', '" + zero_paid + "')");
  bank.Exec("UPDATE " + kredit + " SET slik_kode_jenis_kredit = 'P01' WHERE no_rekening = '" + f06 +
            "'");
  // This loan had collateral rows in the first run, so their absence after the second can only
  // come from the flag.
  bank.Exec("UPDATE " + kredit + " SET debius = 1 WHERE no_rekening = '" + debius + "'");

  st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  auto count = [&](const char* seg, const std::string& account, const std::string& extra = "") {
    return bank.Count("SELECT COUNT(*) FROM " + T(seg) + " WHERE no_rekening = '" + account + "'" +
                      extra);
  };
  // Works out the debtor number as the calculation should have written it, falling back to the
  // customer id for a number of zeros, and adds up its rows in both debtor tables.
  auto debtor_rows = [&](const std::string& account) {
    const std::string cif =
        "(SELECT IF(TRIM(LEADING '0' FROM REPLACE(REPLACE(TRIM(COALESCE(n.no_cif_slik, "
        "'')), '.', ''), '-', '')) = '', REPLACE(REPLACE(TRIM(n.nasabah_id), '.', ''), '-', ''), "
        "REPLACE(REPLACE(TRIM(n.no_cif_slik), '.', ''), '-', '')) FROM " +
        kredit + " k JOIN " + run.M("nasabah") +
        " n ON n.nasabah_id = k.nasabah_id WHERE k.no_rekening = '" + account + "')";
    return bank.Count("SELECT (SELECT COUNT(*) FROM " + T("d01") + " WHERE cif = " + cif +
                      ") + (SELECT COUNT(*) FROM " + T("d02") + " WHERE cif = " + cif + ")");
  };
  // The last column is compared only when it is 0; -1 marks a case whose guarantor and collateral
  // rows are not checked in the loop.
  struct Case {
    const char* what;
    std::string account;
    int f01, f06, debtor, p01_or_a01;
  } cases[] = {
      {"balance 0, type 510, no pay-off", zero_open, 1, 0, 1, 0},
      {"balance 0, type 510, paid off", zero_paid, 0, 0, 0, 0},
      {"negative balance", negative, 1, 0, 0, 0},
      {"P01 kind", f06, 0, 1, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count("f01", c.account), c.f01) << c.what;
    EXPECT_EQ(count("f06", c.account), c.f06) << c.what;
    EXPECT_EQ(debtor_rows(c.account), c.debtor) << c.what;
    if (c.p01_or_a01 == 0) {
      EXPECT_EQ(count("p01", c.account) + count("a01", c.account), 0) << c.what;
    }
  }
  // Compared as text, so the two decimals of the column are part of the expected value.
  EXPECT_EQ(bank.Scalar("SELECT baki_debet FROM " + T("f01") + " WHERE no_rekening = '" +
                        zero_open + "'"),
            "0.00");
  EXPECT_EQ(
      bank.Scalar("SELECT baki_debet FROM " + T("f01") + " WHERE no_rekening = '" + negative + "'"),
      "-5.00");
  // The P01 loan's collateral follows its facility into F06; a written-off loan has none.
  EXPECT_GT(count("a01", f06), 0);
  EXPECT_EQ(count("a01", f06, " AND kode_jenis_fasilitas <> 'F06'"), 0);
  EXPECT_EQ(count("f01", debius), 1);
  EXPECT_EQ(count("a01", debius), 0);
  // Zero balances that are not kept are counted as skipped.
  const std::string skipped = std::to_string(bank.Count(
      "SELECT COUNT(*) FROM " + nomi + " t JOIN " + kredit +
      " k ON k.no_rekening = t.no_rekening "
      "WHERE t.baki_debet = 0 AND NOT (TRIM(k.type_kredit) IN ('500', '510', '520') AND NOT EXISTS "
      "(SELECT 1 FROM " +
      run.M("kretrans") + " p WHERE p.no_rekening = t.no_rekening AND " + paid_codes + "))"));
  // The comma after the number belongs to the search: without it a count of 12 would also be found
  // in 120.
  EXPECT_NE(CalcRun::Line(st, "📊 MainQuery").find("Baki=0 skip=" + skipped + ","),
            std::string::npos)
      << CalcRun::Line(st, "📊 MainQuery") << " want " << skipped;
}

// A firm whose owner rows carry its number in another form gets its owners all the same; a firm
// without owner rows is still a business by its name: its D02 row without M01 rows.
TEST(SlikPerhitunganDemoBank, OwnersInAnotherFormAndFirmsWithoutOwners) {
  DemoBank bank;
  CalcRun run(bank);
  ASSERT_NO_FATAL_FAILURE(MakeAndPrepare(bank, run));
  const auto st = run.Run("PerhitunganSlik", "202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  auto clean = [](const std::string& col) {
    return "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(COALESCE(" + col +
           ", '')), '.', ''), '-', ''), '/', ''), ' ', '')";
  };
  // The debtor number as the segment tables carry it: the cleaned SLIK number, or the cleaned
  // customer id when the former is empty or zeros.
  const std::string cif =
      "IF(TRIM(LEADING '0' FROM " + clean("n.no_cif_slik") + ") = '', " + clean("n.nasabah_id") +
      ", " + clean("n.no_cif_slik") + ")";
  // Compares the ids without separators and without leading zeros, so 00.12-3 and 123 are the same
  // debtor.
  const std::string same_debtor = "TRIM(LEADING '0' FROM " + clean("p.nasabah_id") +
                                  ") = TRIM(LEADING '0' FROM " + clean("n.nasabah_id") + ")";
  // The month's firms with a positive balance and a CIF of their own, with their owner rows as
  // stored (`exact`) and as the cleaning rules match them (`any`).
  const std::string firms =
      "(SELECT n.nasabah_id, " + cif + " AS cif, (SELECT COUNT(*) FROM " + run.M("slik_pemilik") +
      " p WHERE p.nasabah_id = n.nasabah_id) AS exact, (SELECT COUNT(*) FROM " +
      run.M("slik_pemilik") + " p WHERE " + same_debtor + ") AS `any` FROM " + run.M("nasabah") +
      " n WHERE n.slik_kode_badan_usaha <> '00' AND " + cif + " <> '0' AND n.nasabah_id IN "
      "(SELECT k.nasabah_id FROM " + run.Q("202512_0_slik_nomi") + " t JOIN " + run.M("kredit") +
      " k ON k.no_rekening = t.no_rekening WHERE t.baki_debet > 0)) f";
  // Refers to the outer query's f.cif, so it counts the segment's rows for the firm at hand and
  // works just inside a query over the firms.
  auto in_segment = [&](const char* seg) {
    return "(SELECT COUNT(*) FROM " + run.Q(std::string("202512_0_slik_") + seg) +
           " s WHERE s.cif = f.cif)";
  };
  // The expected values are pieces of SQL and not numbers, so a firm's M01 rows can be compared
  // with its own number of owners. ANY is a reserved word, hence the backticks around that column.
  struct Case {
    const char* what;
    std::string firms;  // condition on f
    std::string d02, d01, m01;
  } cases[] = {
      {"owners under another form", "f.exact = 0 AND f.`any` > 0", "1", "0", "f.`any`"},
      {"no owners", "f.`any` = 0", "1", "0", "0"},
      {"owners under its own number", "f.exact > 0", "1", "0", "f.exact"},
  };
  for (const Case& c : cases) {
    const std::string where = " FROM " + firms + " WHERE " + c.firms;
    // Each kind of firm has to occur in the generated bank; otherwise the count of violations
    // below would be 0 for want of firms.
    ASSERT_GT(bank.Count("SELECT COUNT(*)" + where), 0) << c.what;
    // Counts the firms for which one of the three numbers is off. The message lists the D02 and
    // M01 counts of the whole group to show which one it is.
    EXPECT_EQ(bank.Count("SELECT COUNT(*)" + where + " AND NOT (" + in_segment("d02") + " = " +
                         c.d02 + " AND " + in_segment("d01") + " = " + c.d01 + " AND " +
                         in_segment("m01") + " = " + c.m01 + ")"),
              0)
        << c.what << ": "
        << bank.Scalar("SELECT GROUP_CONCAT(CONCAT(f.nasabah_id, ' d02=', " + in_segment("d02") +
                       ", ' m01=', " + in_segment("m01") + "))" + where);
  }
}

TEST(SlikPerhitunganDemoBank, WriteOffPayOffDatesAndCoreIndexes) {
  DemoBank bank;
  CalcRun run(bank);
  const std::string kretrans = run.M("kretrans");
  int id = 900000;
  // A booking counts when its code starts with 9 in the tens or hundreds, other than 90, when it
  // has principal and when it is not after the given day. For ZZ1 that leaves the 10th and the
  // 15th, and the later one is the answer.
  for (const auto& [rek, day, code, pokok] :
       std::vector<std::tuple<std::string, std::string, int, int>>{
           {"ZZ1", "2025-12-10", 95, 10},    // tens 9
           {"ZZ1", "2025-12-15", 920, 10},   // hundreds 9: the latest that counts
           {"ZZ1", "2025-12-20", 90, 10},    // 90 is no pay-off
           {"ZZ1", "2025-12-25", 950, 0},    // no principal
           {"ZZ1", "2026-01-05", 960, 10},   // after the day
           {"ZZ2", "2025-12-12", 1000, 10},  // outside the range
       })
    bank.Exec("INSERT INTO " + kretrans +
              " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, bunga, "
              "denda, keterangan) VALUES (" +
              std::to_string(++id) + ", '" + rek + "', '" + day + "', " + std::to_string(code) +
              ", '" + std::to_string(code) + "', " + std::to_string(pokok) + ", 0, 0, '')");
  PerhitunganWorker w(run.Args("202512", "202512_0"), run.fs());
  const Context ctx;
  const auto one = w.getTglLunasDebius(ctx, "ZZ1", "2025-12-31");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(utils::YYYYMMDDStrip(*one), "2025-12-15");
  EXPECT_FALSE(w.getTglLunasDebius(ctx, "ZZ2", "2025-12-31").has_value());
  // With the day set to the 12th the booking of the 15th lies in the future, and the answer moves
  // back to the 10th.
  const auto earlier = w.getTglLunasDebius(ctx, "ZZ1", "2025-12-12");
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(utils::YYYYMMDDStrip(*earlier), "2025-12-10");
  bank.Exec("CREATE TABLE " + run.Q("accounts") + " (no_rekening VARCHAR(20))");
  // ZZ1 is listed twice and must still give one entry. ZZ2 has no pay-off and must be absent from
  // the result, not present with an empty date.
  bank.Exec("INSERT INTO " + run.Q("accounts") + " VALUES ('ZZ1'), ('ZZ2'), ('ZZ1')");
  const auto all = w.getTglLunasDebiusAll(ctx, run.Q("accounts"), "2025-12-31");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(utils::YYYYMMDDStrip(all.at("ZZ1")), "2025-12-15");

  // Indexes: none on a missing table or column, one where both exist, never twice.
  auto indexes = [&](const std::string& name) {
    // The statistics view has one row per column of an index, so the tables are counted and not
    // the rows.
    return bank.Count(
        "SELECT COUNT(DISTINCT table_name) FROM information_schema.statistics "
        "WHERE table_schema = '" +
        bank.main() + "' AND index_name = '" + name + "'");
  };
  // The last entry is repeated on purpose, so that a single call already meets an index it has
  // just made.
  static constexpr service::CoreIndex kTrial[] = {
      {"tidak_ada", "idx_kuvo_uji_a", "no_rekening"},
      {"kretrans", "idx_kuvo_uji_b", "no_rekening, kolom_tidak_ada"},
      {"kretrans", "idx_kuvo_uji_c", "no_rekening, tgl_trans"},
      {"kretrans", "idx_kuvo_uji_c", "no_rekening, tgl_trans"},
  };
  // The second call finds the index from the first and must neither fail nor add another. The
  // entries for the unknown table and column have to be passed over without stopping the rest.
  service::EnsureCoreIndexes(ctx, run.pool(), bank.main(), kTrial, "SLIK");
  service::EnsureCoreIndexes(ctx, run.pool(), bank.main(), kTrial, "SLIK");
  EXPECT_EQ(indexes("idx_kuvo_uji_a"), 0);
  EXPECT_EQ(indexes("idx_kuvo_uji_b"), 0);
  EXPECT_EQ(indexes("idx_kuvo_uji_c"), 1);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = '" +
                       bank.main() + "' AND index_name = 'idx_kuvo_uji_c'"),
            2);  // its two columns
}

// The reading tries a statement that names an index first and falls back to one that leaves the
// choice to the server. Both ways must give the same accounts.
TEST(SlikPerhitunganDemoBank, PaidOffAccountsAreTheSameWithAndWithoutTheStepsIndex) {
  DemoBank bank;
  CalcRun run(bank);
  const std::string kretrans = run.M("kretrans");
  int id = 910000;
  for (const auto& [rek, code, note] : std::vector<std::tuple<std::string, int, std::string>>{
           {"PL1", 25, ""},                 // a pay-off code
           {"PL2", 10, "pelunasan akhir"},  // a pay-off word, any case
           {"PL3", 10, "angsuran"},         // neither
           {"PL4", 950, ""},                // a pay-off code, but not in the nominative
       })
    bank.Exec("INSERT INTO " + kretrans +
              " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, bunga, "
              "denda, keterangan) VALUES (" +
              std::to_string(++id) + ", '" + rek + "', '2025-12-10', " + std::to_string(code) +
              ", '" + std::to_string(code) + "', 10, 0, 0, '" + note + "')");
  const std::string nominative = run.Q("pl_nomi");
  bank.Exec("CREATE TABLE " + nominative +
            " (no_rekening CHAR(50) NOT NULL PRIMARY KEY) DEFAULT CHARSET=utf8mb4");
  bank.Exec("INSERT INTO " + nominative + " VALUES ('PL1'), ('PL2'), ('PL3')");
  const Context ctx;
  PerhitunganWorker w(run.Args("202512", "202512_0"), run.fs());
  // The accounts, and how many statements failed before one answered.
  auto paid_off = [&] {
    // Opened inside the function so that it holds the log of this one reading, and the failures
    // counted below cannot come from an earlier call.
    LogCapture log;
    const auto got = slik::pipeline::LoadPelunasanSet(ctx, run.pool(), bank.main(), nominative);
    std::set<std::string> ours;
    for (const char* rek : {"PL1", "PL2", "PL3", "PL4"})
      if (got.count(rek)) ours.insert(rek);
    const auto lines = log.Lines();
    const auto failed = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("Gagal membaca rekening pelunasan") != std::string::npos;
    });
    return std::make_pair(ours, failed);
  };
  const std::set<std::string> want{"PL1", "PL2"};
  // Creates the index that the first statement names; without it the first reading would already
  // need the fallback.
  w.EnsureSlikIndexes(ctx);
  EXPECT_EQ(paid_off(), std::make_pair(want, 0L));  // the forced plan answers itself
  // Taken away under the constant's name, so the test follows if the index is renamed.
  bank.Exec("ALTER TABLE " + kretrans + " DROP INDEX `" +
            std::string(slik::pipeline::kKretransAccountIndex) + "`");
  // The forced plan fails on the missing index; the optimizer's own plan answers.
  EXPECT_EQ(paid_off(), std::make_pair(want, 1L));
}

// A fresh bank's first complete month (four steps, then the upload files) writes what its rerun
// writes, byte for byte: no step leaves a value that only the next run fills. The paid-off read
// answers with its first statement all along.
TEST(SlikPerhitunganDemoBank, AFreshBanksFirstFullRunGivesTheFilesOfItsRerun) {
  // Opened before the bank is built, so the check at the end covers both months from their first
  // statement.
  LogCapture log;
  DemoBank bank;
  CalcRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // The collateral whose binding date the loan it names decides, not the loan's own date.
  ASSERT_GT(bank.Count("SELECT COUNT(*) FROM " + run.M("kre_agunan") +
                       " WHERE slik_kode_jenis_pengikatan IS NULL AND slik_tgl_pengikatan IS NULL"),
            0);
  // Uses EXPECT because a function that returns a value cannot contain an ASSERT. The caller looks
  // at HasFailure after each call and ends the test there.
  auto month = [&] {
    for (const char* step : {"TablePrep", "UpdateDefault", "PerhitunganSlik", "UpdateData"}) {
      const auto st = run.Run(step, "202512", "202512_0");
      EXPECT_EQ(st.status, "done") << step << ": " << st.message;
    }
    const auto upload = Call(bank.handler(), &slik::SlikHandler::GenerateTxtFolder,
                             R"({"periode":"202512","prefixTable":"202512_0"})");
    EXPECT_EQ(upload.status, 200) << upload.body;
    return upload.body;
  };
  const std::string first = month();
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_a01")), 0);
  const std::string second = month();
  ASSERT_FALSE(HasFailure());
  // The archives are opened only when they differ, to name the file and the line instead of
  // reporting two unequal blobs.
  if (first != second) {
    auto a = utils::ZipReader::FromBytes(first), b = utils::ZipReader::FromBytes(second);
    ASSERT_EQ(a.entries().size(), b.entries().size());
    for (size_t i = 0; i < a.entries().size(); ++i) {
      const std::string x = a.Read(i), y = b.Read(i);
      // Position of the first byte that differs, from which the line around it is cut. For
      // "AA\nBCD" and "AA\nBXD" it is 4, the line starts at 3, and the message shows BCD / BXD.
      size_t at = 0;
      while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
      const size_t line = x.rfind('\n', at) == std::string::npos ? 0 : x.rfind('\n', at) + 1;
      EXPECT_TRUE(x == y) << a.entries()[i].name << " first differs in: "
                      << x.substr(line, x.find('\n', at) - line) << " / "
                      << y.substr(line, y.find('\n', at) - line);
    }
    // Fails the test even when the unpacked files are all equal and the difference lies in the
    // archive itself.
    ADD_FAILURE() << "the archives differ";
  }
  for (const std::string& line : log.Lines())
    EXPECT_EQ(line.find("Gagal membaca rekening pelunasan"), std::string::npos) << line;
}


// What a run writes, held as one digest per table: the rows (all columns but `id`) sorted, so
// that the order the writers stored them in does not count.
std::map<std::string, std::string> Digests(CalcRun& run, const std::string& prefix) {
  std::map<std::string, std::string> out;
  // Relies on the sorted order that Rows gives; the digest depends on the order of the rows it is
  // fed.
  for (const auto& [seg, rows] : run.Rows(prefix)) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the sorted rows
    for (const std::string& row : rows) {
      // Read as unsigned char because a plain char may be negative, and a byte above 127 would
      // then flip the upper bits of the digest as well. The multiplication wraps around at 64
      // bits, which is defined for unsigned numbers.
      for (unsigned char c : row) h = (h ^ c) * 1099511628211ull;
      // Ends each row in the digest, so that text moved from the end of one row to the start of
      // the next changes the result.
      h = (h ^ '\n') * 1099511628211ull;
    }
    // Room for the longest case: 20 digits, the colon, 16 hex digits and the end mark make 38.
    char text[40];
    // The row count comes first, so a failure tells at once whether rows were gained or lost or
    // whether only their content changed.
    std::snprintf(text, sizeof text, "%zu:%016llx", rows.size(),
                  static_cast<unsigned long long>(h));
    out[seg] = text;
  }
  return out;
}

// The rows of every segment table as the calculation wrote them before its caches were held in
// compact stores (digests taken then on these generated banks): collateral linked under padded
// account numbers (second generation) or named by the collateral row itself (first), owners under
// several forms of their debtor's id.
TEST(SlikPerhitunganDemoBank, EverySegmentTableHoldsTheRowsItAlwaysHeld) {
  // A digest covers the text of the columns other than id, so a deliberate change to a single
  // column, or to the generated bank, calls for new values here.
  const struct {
    const char* bank;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"--scale small",
       {{"a01", "79:f3573f676c7355b0"}, {"d01", "58:a0c99542ff684225"},
        {"d02", "8:c35ba0dd95b9d5f1"}, {"f01", "95:396ffb3e741f78f5"},
        {"f06", "1:55ca51e68dd74c09"}, {"k01", "8:be81bb477d2330e2"},
        {"m01", "17:dc5b025255b553bc"}, {"p01", "19:62b8a98500878b7c"}}},
      {"--scale small --generation 1",
       {{"a01", "79:bd807c73d8212877"}, {"d01", "59:c46bb64bc440d733"},
        {"d02", "9:710b84ece37bf563"}, {"f01", "97:8ed753f1066d3a35"},
        {"f06", "1:55ca51e68dd74c09"}, {"k01", "9:f2db41f8f79400f5"},
        {"m01", "18:43b0e97118204ff1"}, {"p01", "20:414404dd39a459c4"}}},
  };
  for (const auto& c : cases) {
    DemoBank bank(c.bank);
    CalcRun run(bank);
    MakeAndPrepare(bank, run);
    // Part of the recipe behind the expected digests: with another sequence of steps before the
    // calculation they need not match.
    ASSERT_EQ(run.Run("UpdateDefault", "202512", "202512_0").status, "done") << c.bank;
    const auto st = run.Run("PerhitunganSlik", "202512", "202512_0");
    ASSERT_EQ(st.status, "done") << c.bank << ": " << st.message;
    EXPECT_GT(bank.Count("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_a01")), 0) << c.bank;
    // The maps are compared whole, so a failure lists the digests of the eight tables side by side
    // and shows which segments moved.
    EXPECT_EQ(Digests(run, "202512_0"), c.want) << c.bank;
  }
}

}  // namespace
}  // namespace rovalt::testing
