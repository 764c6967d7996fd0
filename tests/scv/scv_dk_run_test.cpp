// Form DK run as the job frame runs it, on a generated demo bank of each core generation: the
// liabilities it writes against the test's own SQL over the core's loans of the month end, the
// picked loans column by column, and a stop or a failed statement leaving the table as the last
// complete run left it, with no work table behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stop_token>
#include <string>
#include <vector>

#include "modules/scv/scv_query_generator.h"
#include "scv_run_bank.h"

namespace rovalt::scv {
namespace {

// The key cleaning written as the server's own regular expression, apart from the step's.
std::string Clean(const std::string& col) {
  return "TRIM(REGEXP_REPLACE(" + col + ", '[^A-Za-z0-9 ,.\\\\-''/()]', ''))";
}

struct DkBank : RunBank {
  explicit DkBank(int generation) : RunBank(generation, {"scv_kewajiban"}) {
    if (main) MakeServices();
  }

  std::string Table() const { return Form("scv_kewajiban"); }
  std::string Work() const { return "202512_0_scv_kewajiban_work"; }
  ScvJob Job(std::stop_token stop = {}) { return RunBank::Job("DK", stop); }

  // The month-end balance rows of the loans (h) and of the written-off loans (w), joined to the
  // loan k, for this generation.
  std::string Loans() const {
    if (gen == 2)
      return bank.M("kredit") + " k JOIN " + bank.M("kredit_history") +
             " h ON h.no_rekening = k.no_rekening AND h.tanggal = '2025-12-31'";
    return bank.M("kredit") + " k JOIN " + db::QuoteIdent(bank.main() + "_re", "kredit_251231") +
           " h ON h.no_rekening = k.no_rekening";
  }
  std::string WrittenOff() const {
    if (gen == 2) return Loans();
    return bank.M("kredit") + " k JOIN " + db::QuoteIdent(bank.main() + "_re", "debius_251231") +
           " h ON h.no_rekening = k.no_rekening";
  }

  // "cif|account|balance" of every liability by the test's own reading of the core, sorted.
  std::vector<std::string> Expected() {
    const std::string channel =
        " AND (k.kode_chanelling IS NULL OR k.kode_chanelling IN ('', '000'))";
    const std::string customer = " JOIN " + bank.M("nasabah") + " c ON c.nasabah_id = k.nasabah_id";
    const std::string row = "SELECT CONCAT(" + Clean("c.nasabah_id") + ", '|', " +
                            Clean("k.no_rekening") + ", '|', ";
    const std::string sql = "SELECT x FROM (" + row + "ROUND(h.baki_debet)) x FROM " + Loans() +
                            customer + " WHERE h.baki_debet > 0" + channel + " UNION ALL " + row +
                            "ROUND(h.saldo_debius)) FROM " + WrittenOff() + customer +
                            " WHERE h.saldo_debius > 0" + channel + ") u ORDER BY x";
    std::vector<std::string> out;
    for (const auto& r : bank.Query(sql).rows) out.push_back(r[0].value_or("NULL"));
    return out;
  }

  std::vector<std::string> Written() {
    std::vector<std::string> out;
    for (const auto& r : bank.Query("SELECT CONCAT(cif, '|', no_rekening, '|', baki_debet) x FROM " +
                                    Table() + " ORDER BY x")
                             .rows)
      out.push_back(r[0].value_or("NULL"));
    return out;
  }

  std::string Checksum() { return RunBank::Checksum(Table()); }
  int64_t WorkTables() {
    return bank.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                      "TABLE_NAME = ?",
                      {Reporting(), Work()});
  }
};

class ScvDkRun : public PerGeneration<DkBank> {};

TEST_P(ScvDkRun, LiabilitiesAsTheCoreHasThem) {
  DkBank& b = B();
  ASSERT_TRUE(b.main);
  // Two loans given the dates the rules fall back on: no start and no maturity, and a maturity
  // before the start.
  const std::string outstanding = "SELECT k.no_rekening FROM " + b.Loans() +
                                  " WHERE h.baki_debet > 0 ORDER BY k.no_rekening LIMIT 1 OFFSET ";
  const std::string no_dates = b.bank.One(outstanding + "0");
  const std::string reversed = b.bank.One(outstanding + "1");
  b.bank.Exec("UPDATE " + b.bank.M("kredit") +
                  " SET tgl_realisasi = NULL, tgl_jatuh_tempo = NULL WHERE no_rekening = ?",
              {no_dates});
  b.bank.Exec("UPDATE " + b.bank.M("kredit") +
                  " SET tgl_realisasi = '2024-03-05', tgl_jatuh_tempo = '2023-01-01' WHERE "
                  "no_rekening = ?",
              {reversed});

  // The month-end collateral kind as the loan's row of the day has it (generation 1: two loans
  // given a liquid and an illiquid kind beside the work paper's own codes).
  const std::string collateral = "h.jenis_agunan";
  if (b.gen == 1) {
    const std::string snapshot = db::QuoteIdent(b.bank.main() + "_re", "kredit_251231");
    b.bank.Exec("UPDATE " + snapshot + " SET jenis_agunan = '2' WHERE no_rekening = ?", {no_dates});
    b.bank.Exec("UPDATE " + snapshot + " SET jenis_agunan = '5' WHERE no_rekening = ?", {reversed});
  }

  // The history's indexes by date as a month leaves them (DN makes its own before DK runs).
  if (b.gen == 2) QueryGenerator::EnsureHistoryIndexes(b.main, b.bank.main());
  const std::vector<std::string> want = b.Expected();
  ASSERT_GT(want.size(), 0u);
  EXPECT_EQ(b.Run(b.Job()), "✅ Semua kewajiban selesai dihitung dan disimpan: " +
                                std::to_string(want.size()) + " data.");
  EXPECT_EQ(b.Written(), want);
  // Read from the history, the rows are numbered as they come: the outstanding loans in account
  // order, then the written-off ones in account order (the report's files list them by that
  // number), whichever of the history's indexes each part is read through.
  if (b.gen == 2) {
    const std::string out = b.bank.One(
        "SELECT COUNT(*) FROM " + b.Loans() + " JOIN " + b.bank.M("nasabah") +
        " c ON c.nasabah_id = k.nasabah_id WHERE h.baki_debet > 0 AND (k.kode_chanelling IS NULL "
        "OR k.kode_chanelling IN ('', '000'))");
    std::vector<std::string> order;
    for (const auto& r : b.bank.Query("SELECT no_rekening FROM " + b.Table() + " ORDER BY id").rows)
      order.push_back(r[0].value_or(""));
    const size_t split = std::min(order.size(), static_cast<size_t>(std::stoul(out)));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.begin() + split));
    EXPECT_TRUE(std::is_sorted(order.begin() + split, order.end()));
    EXPECT_LT(split, order.size());  // the bank has written-off loans
  }
  EXPECT_TRUE(b.Logged("processing|5|🔄 Memulai streaming data kewajiban..."));
  EXPECT_EQ(b.WorkTables(), 0);

  struct Pick {
    const char* what;
    std::string from;   // t (form) joined to k (loan) and h (its month-end row)
    std::string where;
    std::string check;  // true for every picked row
  } picks[] = {
      {"outstanding loan", b.Loans(), "h.baki_debet > 0 AND t.kolek <> 'H'",
       "t.detail = 'D' AND t.baki_debet = ROUND(h.baki_debet) AND t.plafon = "
       "GREATEST(ROUND(k.jml_pinjaman), ROUND(h.baki_debet)) AND t.tunggakan_pokok = "
       "LEAST(ROUND(h.baki_debet), GREATEST(ROUND(IFNULL(h.tunggakan_pokok, 0)), 0)) AND "
       "t.tunggakan_bunga = GREATEST(ROUND(IFNULL(h.tunggakan_bunga, 0)), 0) AND t.kolek = "
       "IF(h.my_kolek_number BETWEEN 1 AND 5, CAST(h.my_kolek_number AS CHAR), '1') AND t.jenis_agunan = "
       "CASE WHEN " + collateral + " IN ('1','2','3') THEN '100' WHEN " + collateral +
       " IN ('4','5','6','7') THEN '200' ELSE '300' END AND t.jenis_kewajiban <> '' AND t.kategori_usaha <> ''"},
      {"written-off loan", b.WrittenOff(), "h.saldo_debius > 0 AND t.baki_debet = ROUND(h.saldo_debius) "
       "AND t.kolek = 'H'",
       "t.jenis_agunan = '300' AND t.tunggakan_bunga = 0 AND t.tunggakan_pokok = t.baki_debet"},
      {"dated loan", b.Loans(), "k.tgl_realisasi > '1901-01-01' AND k.tgl_jatuh_tempo >= k.tgl_realisasi",
       "t.tgl_mulai = k.tgl_realisasi AND t.tgl_jt = k.tgl_jatuh_tempo"},
      {"no dates", b.Loans(), "k.no_rekening = '" + no_dates + "'",
       "t.tgl_mulai = '1900-01-01' AND t.tgl_jt = '1900-01-01'"},
      {"maturity before start", b.Loans(), "k.no_rekening = '" + reversed + "'",
       "t.tgl_mulai = '2024-03-05' AND t.tgl_jt = '2024-03-05'"},
  };
  for (const auto& p : picks) {
    const std::string from =
        " FROM " + b.Table() + " t JOIN " + p.from + " ON k.no_rekening = t.no_rekening WHERE " + p.where;
    EXPECT_GT(b.bank.Count("SELECT COUNT(*)" + from), 0) << p.what;
    const auto wrong = b.bank.Query("SELECT t.no_rekening, t.kolek, t.plafon, t.baki_debet, "
                                    "t.tunggakan_pokok, t.jenis_agunan, t.tgl_mulai, t.tgl_jt" +
                                    from + " AND NOT (" + p.check + ")");
    std::string shown;
    for (const auto& r : wrong.rows) {
      for (const auto& v : r) shown += v.value_or("NULL") + "|";
      shown += "\n";
    }
    EXPECT_EQ(wrong.rows.size(), 0u) << p.what << "\n" << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, ScvDkRun, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

// A stop after the second batch and a failed statement leave the table as the last complete run
// wrote it and no work table behind; a work table an earlier process left is replaced.
TEST(ScvDkRewrite, StopOrFailureKeepsTheLastRun) {
  DkBank b(2);
  ASSERT_TRUE(b.main);
  // Enough loans for several batches: an existing customer's, each with a month-end balance.
  const std::string owner = b.bank.One("SELECT nasabah_id FROM " + b.bank.M("nasabah") +
                                       " WHERE nasabah_id REGEXP '^[A-Za-z0-9]+$' LIMIT 1");
  b.bank.Exec("INSERT INTO " + b.bank.M("kredit") +
                  " (no_rekening, nasabah_id, jml_pinjaman, tgl_realisasi, tgl_jatuh_tempo) SELECT "
                  "CONCAT('KZ', LPAD(seq, 5, '0')), ?, 5000000, '2024-01-01', '2027-01-01' FROM " +
                  b.bank.M("seq_1_to_40000"),
              {owner});
  b.bank.Exec("INSERT INTO " + b.bank.M("kredit_history") +
              " (no_rekening, tanggal, baki_debet, my_kolek_number) SELECT CONCAT('KZ', LPAD(seq, "
              "5, '0')), '2025-12-31', 1000, 1 FROM " + b.bank.M("seq_1_to_40000"));
  b.bank.Exec("CREATE TABLE " + b.bank.R(b.Work()) + " (junk INT)");
  const std::string done = b.Run(b.Job());
  ASSERT_EQ(done.rfind("✅ Semua kewajiban", 0), 0u) << done;
  EXPECT_EQ(b.WorkTables(), 0);
  {
    // The counts shown while the writers run only grow, batch by batch.
    std::lock_guard lk(b.mu);
    std::vector<long> counts;
    for (const auto& l : b.lines)
      if (l.rfind("processing|50|Diproses: ", 0) == 0) counts.push_back(std::stol(l.substr(24)));
    ASSERT_GE(counts.size(), 20u);
    EXPECT_EQ(counts.front(), 2000);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  }
  const std::string before = b.Checksum();

  {
    std::stop_source stop;
    std::atomic<int> seen{0};
    SetDkBatchHookForTest([&](int batch) {
      seen = std::max(seen.load(), batch);
      if (batch == 2) stop.request_stop();
    });
    EXPECT_EQ(b.Run(b.Job(stop.get_token())), "!dibatalkan");
    SetDkBatchHookForTest(nullptr);
    EXPECT_GE(seen.load(), 2);
    EXPECT_LT(seen.load(), 20) << "the queued batches were dropped";
    EXPECT_EQ(b.Checksum(), before);
    EXPECT_EQ(b.WorkTables(), 0);
  }

  // A collectibility whose code is longer than its column fails the batch that holds it; a
  // source the query cannot read fails the stream.
  b.bank.Exec("INSERT INTO " + b.bank.M("scv_ref_kolektibilitas") +
              " (kode, deskripsi, value_qxb) VALUES ('ZZ', 'uji', '7')");
  const std::string history = b.bank.M("kredit_history");
  const std::string customers = b.bank.M("nasabah");
  struct Case {
    const char* what;
    std::string spoil, mend;
    const char* line;
  } cases[] = {
      {"too long a code",
       "UPDATE " + history + " SET my_kolek_number = 7 WHERE no_rekening = 'KZ04321'",
       "UPDATE " + history + " SET my_kolek_number = 1 WHERE no_rekening = 'KZ04321'",
       "error|100|Error insert batch kewajiban: "},
      {"no customer table", "RENAME TABLE " + customers + " TO " + b.bank.M("nasabah_x"),
       "RENAME TABLE " + b.bank.M("nasabah_x") + " TO " + customers,
       "error|100|Error query kewajiban: "},
  };
  for (const auto& c : cases) {
    b.bank.Exec(c.spoil);
    const std::string got = b.Run(b.Job());
    b.bank.Exec(c.mend);
    EXPECT_EQ(got.rfind("!", 0), 0u) << c.what << ": " << got;
    EXPECT_TRUE(b.Logged(c.line)) << c.what;
    EXPECT_EQ(b.Checksum(), before) << c.what;
    EXPECT_EQ(b.WorkTables(), 0) << c.what;
  }
  EXPECT_EQ(b.Run(b.Job()), done);
}

}  // namespace
}  // namespace rovalt::scv
