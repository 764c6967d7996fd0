// The calculation's side phases on a demo bank of their own: write-offs and waivers, the loans
// that left the books, the paid-off range report, the e-commerce merge and the restructuring
// extension, each against independent SQL over the rows it adds or changes; a stop during a
// side phase and a failing one, both leaving the previous calculation as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "demo_bank_fixture.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/side_f01_corrections.h"
#include "modules/slik/pipeline/tableprep_worker.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::FunctionSlik;
using slik::pipeline::PerhitunganWorker;
using slik::pipeline::StepArgs;

// A demo bank with December prepared (November too, as every preparation of a month does), and
// the calculation run straight on the step, outside the runner.
class SideBank {
 public:
  // The tables of both months exist once this constructor returns, since the tests edit them
  // before they run a calculation. A failed request is reported with EXPECT, because gtest's
  // ASSERT macros return from the function and so can't be used in a constructor.
  explicit SideBank(const std::string& args = "--scale small")
      : bank(args), pool_(db::Pool::Create(TestDatabase(bank.main()))),
        fs_(pool_, bank.main(), &bank.sysparam) {
    utils::ClearSchemaProbeCaches();
    bank.LoadSettings();
    auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
    EXPECT_EQ(r.json["responseCode"], "00") << r.body;
    slik::pipeline::NewTablePrepWorker(Args("202512", "202512_0"))->Run(Context());
  }
  // Reads `debius` at the time of the call, so a test may change it between two calculations. The
  // store goes in by pointer, and that is how the tests later read the step's log lines and
  // progress message.
  StepArgs Args(const std::string& periode, const std::string& prefix) {
    return BankStepArgs(bank, pool_, periode, prefix, debius, &store);
  }
  // "" when the step ended done, else its error.
  std::string Calc(const std::string& periode = "202512", const std::string& prefix = "202512_0",
                   const Context& ctx = Context()) {
    // A new worker is made per call, while `fs_` is shared by all runs of this bank. That lets a
    // test ask after a run whether writers are still open.
    PerhitunganWorker w(Args(periode, prefix), fs_);
    w.SetWorkers(workers);
    // The error comes back as text so that tests can compare it. It also matters when Calc runs on
    // a thread of its own, as an exception leaving a thread function would end the whole process.
    try {
      w.Run(ctx);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::string Q(const std::string& t) const {
    return "`" + bank.main() + "_pelaporan`.`" + t + "`";
  }
  std::string M(const std::string& t) const { return "`" + bank.main() + "`.`" + t + "`"; }
  // Seg("f01") gives `<main>_pelaporan`.`202512_0_slik_f01`, quoted and ready for SQL. Code that
  // needs the bare table name, such as a lookup in information_schema, has to build it itself.
  std::string Seg(const std::string& seg, const std::string& prefix = "202512_0") const {
    return Q(prefix + "_slik_" + seg);
  }
  // Whether the step's log holds a line containing `text`.
  bool Logged(const std::string& text) const {
    for (const auto& l : store.Get("PerhitunganSlik").logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Row count and an order-free hash of every column but `id`, per segment table.
  std::string Content(const std::string& prefix = "202512_0") {
    std::string out;
    for (const char* seg : {"d01", "d02", "f01", "f06", "p01", "a01", "m01", "k01"}) {
      // Each column is wrapped in COALESCE because CONCAT_WS skips NULLs: without the '~', the
      // rows (a, NULL, b) and (a, b, NULL) would both read "a|b" and hash alike.
      std::string cols;
      for (const auto& r : bank.Query("SELECT column_name FROM information_schema.columns WHERE "
                                      "table_schema = '" + bank.main() +
                                      "_pelaporan' AND table_name = '" + prefix + "_slik_" + seg +
                                      "' AND column_name <> 'id' ORDER BY ordinal_position")
                               .rows)
        cols += (cols.empty() ? "" : ", ") + std::string("COALESCE(`") + *r[0] + "`, '~')";
      // XOR gives the same result in whatever order the rows were inserted, but two identical rows
      // cancel each other out. The row count in front is there to show such a pair; an empty table
      // reads "0/0".
      out += std::string(seg) + "=" +
             bank.Scalar("SELECT CONCAT(COUNT(*), '/', BIT_XOR(CRC32(CONCAT_WS('|', " + cols +
                         ")))) FROM " + Seg(seg, prefix)) +
             " ";
    }
    return out;
  }
  // Stricter than Content: CHECKSUM TABLE covers `id` too, so a table filled again with equal rows
  // under new ids can differ. Use it to show that a run left the rows alone, and Content to show
  // that two runs agree. Column 1 is the checksum, which is NULL for a table that doesn't exist.
  std::string Checksums(const std::string& prefix = "202512_0") {
    std::string out;
    for (const char* seg : {"d01", "d02", "f01", "f06", "p01", "a01", "m01", "k01"})
      out += bank.Query("CHECKSUM TABLE " + Seg(seg, prefix)).rows[0][1].value_or("NULL") + " ";
    return out;
  }
  // The n-th clean-numbered loan of December's nominative table with a balance that November's
  // lists too; `with` narrows the pick.
  std::string Pick(int n, const std::string& with = "") {
    // The offset counts through the tables as they are now. Tests therefore pick all their
    // accounts before they delete or change any, or a later pick could shift to a loan already
    // taken. When too few loans match there is no row, which the tests look for as "<null>".
    return bank.Scalar("SELECT t.no_rekening FROM " + Seg("nomi") + " t JOIN " +
                       Q("202511_0_slik_nomi") + " p ON p.no_rekening = t.no_rekening JOIN " +
                       M("kredit") +
                       " k ON k.no_rekening = t.no_rekening WHERE t.baki_debet > 0 AND "
                       "COALESCE(k.no_rekening_slik, '') = '' AND t.no_rekening REGEXP "
                       "'^[0-9A-Za-z]+$'" + with + " ORDER BY t.no_rekening LIMIT 1 OFFSET " +
                       std::to_string(n));
  }
  // Takes loans out of both months' nominative tables, so only a side phase can report them.
  void Unlist(const std::vector<std::string>& accounts) {
    // November's list has to lose them as well: a loan listed in November but not in December
    // counts as one that left the books, and would come back as paid off with condition "02".
    for (const std::string& a : accounts)
      for (const char* t : {"202512_0_slik_nomi", "202511_0_slik_nomi"})
        bank.Exec("DELETE FROM " + Q(t) + " WHERE no_rekening = '" + a + "'");
  }
  // `code` goes to my_kode_trans and `kode_trans` to the text column of that name. They are
  // separate parameters because a waiver is known by both, for example 950 with "930". The id is
  // the highest one plus 1; the aggregate yields a row even for an empty table, so the first id
  // would be 1.
  void Trans(const std::string& account, const std::string& day, int code,
             const std::string& kode_trans, int pokok) {
    bank.Exec("INSERT INTO " + M("kretrans") +
              " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, bunga, "
              "denda, keterangan) SELECT COALESCE(MAX(kretrans_id), 0) + 1, '" + account + "', '" +
              day + "', " + std::to_string(code) + ", '" + kode_trans + "', " +
              std::to_string(pokok) + ", 0, 0, 'UJI' FROM " + M("kretrans"));
  }
  // One F01 column of an account's row (raw number), "<none>" without a row.
  std::string F01(const std::string& account, const std::string& col) {
    // `col` may be any SQL expression over the row, and most callers pass a CONCAT_WS of several
    // columns. Two rows for one account give "<twice>", so a double report fails the comparison
    // instead of passing on its first row.
    const auto rs = bank.Query("SELECT " + col + " FROM " + Seg("f01") +
                               " WHERE no_rekening_cbs = '" + account + "'");
    if (rs.rows.empty()) return "<none>";
    return rs.rows.size() > 1 ? "<twice>" : rs.rows[0][0].value_or("NULL");
  }
  db::PoolPtr pool() { return pool_; }
  FunctionSlik& fs() { return fs_; }

  // Declared ahead of `pool_` and `fs_`, which are built from it. Members are initialized in
  // declaration order and destroyed in reverse, so the bank and its `sysparam` outlive both;
  // moving it below them would break that.
  DemoBank bank;
  progress::Store store;
  int workers = 4;
  std::string debius = "YA";

 private:
  db::PoolPtr pool_;
  FunctionSlik fs_;
};

// An account's F01 row as "kondisi|kolektibilitas|baki_debet|tanggal_kondisi", or "<none>".
struct AccountCase {
  const char* what;
  std::string account;
  std::string want;
};
// CONCAT_WS drops NULL columns, so a missing date or collectibility shortens the text and the case
// fails. EXPECT lets the remaining cases run after a mismatch.
void ExpectFacilities(SideBank& b, const std::vector<AccountCase>& cases) {
  for (const AccountCase& c : cases)
    EXPECT_EQ(b.F01(c.account, "CONCAT_WS('|', kode_kondisi, kode_kolektibilitas, baki_debet, "
                               "tanggal_kondisi)"),
              c.want)
        << c.what;
}

// The number is limited to 50 bytes, not characters. A given last contract number is trimmed and
// used alone; otherwise the first one gets " Rest n", and it is the contract number that is
// shortened, not the suffix. A cut must not split a two-byte é: 49 D's and an é make 51 bytes, and
// since byte 50 is the first half of the é, 49 D's remain.
TEST(SlikSidePhases, ContractNumberOfAnExtension) {
  using slik::pipeline::NoAkadAkhirRestruk;
  const std::string sixty(60, 'A');
  // The suffix " Rest 12" takes 8 of the 50 bytes and leaves 42, so the cut falls among the B's
  // and both é go. With " Rest 3", 7 bytes long, 43 are left, which is just what the 43 C's of the
  // other case fill.
  const std::string wide = std::string(44, 'B') + "\xC3\xA9\xC3\xA9";  // 48 bytes, two é
  struct Case {
    std::string akhir, spk;
    int64_t n;
    std::string want;
  } cases[] = {
      {"", "PK/001", 2, "PK/001 Rest 2"},
      {"  PK/009-A ", "PK/001", 2, "PK/009-A"},
      {sixty, "PK/001", 2, std::string(50, 'A')},
      {"", std::string(43, 'C') + "\xC3\xA9", 3, std::string(43, 'C') + " Rest 3"},
      {std::string(49, 'D') + "\xC3\xA9", "X", 1, std::string(49, 'D')},
      {"", wide, 12, std::string(42, 'B') + " Rest 12"},
  };
  for (const Case& c : cases) {
    const std::string got = NoAkadAkhirRestruk(c.akhir, c.spk, c.n);
    EXPECT_EQ(got, c.want) << c.spk;
    EXPECT_LE(got.size(), 50u);
  }
}

// Nine loans are taken off both lists, then given a write-off (0 to 5) or a waiver (6 to 8), each
// with one reason to be reported or left out. The counts after that compare the whole bank with
// separate SQL, so the demo data's own write-offs and waivers are checked too.
TEST(SlikSidePhases, WriteOffsAndWaiversAreReportedAsTheirSourcesSay) {
  SideBank b;
  const std::string hist = b.M("kredit_history"), kredit = b.M("kredit");
  // An empty channelling code or '000' marks the bank's own book. Every pick starts there, so
  // acc[4], moved to '012' below, is left out for its new code alone.
  const std::string own = " AND COALESCE(TRIM(k.kode_chanelling), '') IN ('', '000')";
  std::vector<std::string> acc;
  for (int i = 0; i < 9; ++i) acc.push_back(b.Pick(i, own));
  for (const auto& a : acc) ASSERT_NE(a, "<null>");
  b.Unlist(acc);
  // Edits the snapshot row of 2025-12-31 and keeps its three amounts consistent: 1000 written off
  // with 500 outstanding sets 500 as repaid. `tgl` goes into the SQL as it is, so the caller
  // supplies the quotes.
  auto set_hist = [&](const std::string& a, int jml, int saldo, const std::string& tgl) {
    b.bank.Exec("UPDATE " + hist + " SET jml_debius = " + std::to_string(jml) +
                ", angs_debius = " + std::to_string(jml - saldo) + ", saldo_debius = " +
                std::to_string(saldo) + ", tgl_debius = " + tgl +
                " WHERE tanggal = '2025-12-31' AND no_rekening = '" + a + "'");
  };
  // History mode (the demo's) with the from-date 2020-01-01.
  set_hist(acc[0], 1000, 500, "'2024-05-10'");         // outstanding
  // With nothing outstanding, the repayment date decides. A repayment in December gives a closed
  // row dated 2025-12-15, while acc[5], also at 0 but repaid in June, isn't reported.
  set_hist(acc[1], 800, 0, "'2023-01-01'");            // repaid this month
  b.Trans(acc[1], "2025-12-15", 910, "910", 800);
  set_hist(acc[2], 300, 300, "'2019-06-01'");          // before the from-date
  set_hist(acc[3], 200, 200, "'2024-01-01'");          // left out by the register
  set_hist(acc[4], 200, 200, "'2024-01-01'");          // another book
  set_hist(acc[5], 400, 0, "'2022-02-02'");            // repaid in an earlier month
  b.Trans(acc[5], "2025-06-01", 910, "910", 400);
  b.bank.Exec("UPDATE " + kredit + " SET kode_chanelling = '012' WHERE no_rekening = '" + acc[4] +
              "'");
  b.bank.Exec("CREATE TABLE " + b.Q("slik_debius_registered") +
              " (no_rekening VARCHAR(50) PRIMARY KEY, is_registered TINYINT(1) DEFAULT 0)");
  // A loan is left out just where the register holds 0 for it. acc[0] with 1 is kept, and so is
  // acc[1], which has no row at all; the SQL below says the same with COALESCE(is_registered, 1).
  b.bank.Exec("INSERT INTO " + b.Q("slik_debius_registered") + " VALUES ('" + acc[3] + "', 0), ('" +
              acc[0] + "', 1)");
  // Waivers: outstanding, settled this month, settled earlier.
  b.Trans(acc[6], "2024-02-01", 950, "930", 700);
  // Waived principal is the sum of the '930' postings less the sum of code 93. Here 400 - 400
  // leaves 0 and the settlement falls in December, so the loan is shown as closed on that day. For
  // acc[8], 100 - 100 was reached in 2024 and nothing is reported.
  b.Trans(acc[7], "2024-01-01", 950, "930", 400);
  b.Trans(acc[7], "2025-12-10", 93, "93", 400);
  b.Trans(acc[8], "2023-01-01", 950, "930", 100);
  b.Trans(acc[8], "2024-06-01", 93, "93", 100);

  ASSERT_EQ(b.Calc(), "");
  EXPECT_FALSE(b.bank.Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                             b.bank.main() + "_pelaporan' AND table_name LIKE '%slik_temp_%'") !=
               "0");
  ExpectFacilities(b, {
      {"written off, outstanding", acc[0], "03|5|500.00|2024-05-10"},
      {"written off, repaid this month", acc[1], "02|1|0.00|2025-12-15"},
      {"written off before the from-date", acc[2], "<none>"},
      {"registered as left out", acc[3], "<none>"},
      {"another book", acc[4], "<none>"},
      {"repaid in an earlier month", acc[5], "<none>"},
      {"waived, outstanding", acc[6], "04|5|700.00|2024-02-01"},
      // "04" in the row map; the facility builder reports a paid-off row as "02".
      {"waived, settled this month", acc[7], "02|1|0.00|2025-12-10"},
      {"waived, settled earlier", acc[8], "<none>"},
  });
  // Every outstanding own-book, registered write-off of the day that the month's list lacks,
  // written independently of the phase.
  const std::string outstanding =
      " FROM " + hist + " h JOIN " + kredit + " k ON k.no_rekening = h.no_rekening LEFT JOIN " +
      b.Q("slik_debius_registered") +
      " r ON r.no_rekening = h.no_rekening WHERE h.tanggal = '2025-12-31' AND h.jml_debius > 0 AND "
      "h.saldo_debius > 0 AND h.tgl_debius >= '2020-01-01' AND COALESCE(r.is_registered, 1) = 1" +
      own + " AND h.no_rekening NOT IN (SELECT no_rekening FROM " + b.Seg("nomi") + ")";
  const int64_t want = b.bank.Count("SELECT COUNT(*)" + outstanding);
  // acc[0] alone meets the condition, so the count can't be 0 and the comparison below can't pass
  // on two empty sets.
  EXPECT_GE(want, 1);
  // The join also asks for the balance and the date, so a facility with the right account but a
  // wrong amount lowers the count and fails.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("f01") + " f JOIN (SELECT h.no_rekening, "
                         "h.saldo_debius, h.tgl_debius" + outstanding +
                         ") w ON w.no_rekening = f.no_rekening_cbs WHERE f.kode_kondisi = '03' AND "
                         "f.baki_debet = w.saldo_debius AND f.tanggal_kondisi = w.tgl_debius"),
            want);
  // Waived principal still owed, per account, the same way.
  const std::string owed =
      "SELECT kr.no_rekening, SUM(IF(kr.my_kode_trans BETWEEN 900 AND 999 AND kr.kode_trans = "
      "'930', kr.pokok, 0)) - SUM(IF(kr.my_kode_trans = 93, kr.pokok, 0)) AS saldo FROM " +
      b.M("kretrans") + " kr JOIN " + kredit +
      " k ON k.no_rekening = kr.no_rekening WHERE kr.tgl_trans <= '2025-12-31'" + own +
      " AND kr.no_rekening NOT IN (SELECT no_rekening FROM " + b.Seg("nomi") +
      ") GROUP BY kr.no_rekening HAVING saldo > 0";
  // Both sides count the same set, on the left only where F01 has the row with that balance. Code
  // 93 lies outside 900 to 999, so a settlement can't be added as a waiver and taken off again.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("f01") + " f JOIN (" + owed +
                         ") w ON w.no_rekening = f.no_rekening_cbs WHERE f.kode_kondisi = '04' AND "
                         "f.baki_debet = w.saldo"),
            b.bank.Count("SELECT COUNT(*) FROM (" + owed + ") x"));
  // Their debtors are reported with them.
  for (const std::string& a : {acc[0], acc[6]})
    EXPECT_EQ(b.bank.Count("SELECT (SELECT COUNT(*) FROM " + b.Seg("d01") + " WHERE cif = f.cif) + "
                           "(SELECT COUNT(*) FROM " + b.Seg("d02") + " WHERE cif = f.cif) FROM " +
                           b.Seg("f01") + " f WHERE f.no_rekening_cbs = '" + a + "'") >= 1,
              true)
        << a;

  // The same rows with 16 workers.
  const std::string first = b.Content();
  // Content is compared, not Checksums, because more workers may insert the rows in another order
  // and so give them other ids.
  b.workers = 16;
  ASSERT_EQ(b.Calc(), "");
  EXPECT_EQ(b.Content(), first);
}

// Without history, the balance has to come from the transactions themselves: write-off postings
// less repayments, dated by the write-off while something is owed and by the repayment once it
// reaches 0.
TEST(SlikSidePhases, WriteOffsFromTransactionsWithoutHistory) {
  SideBank b("--scale small --generation 1");
  // Makes sure this bank really runs outside history mode; otherwise the postings below would test
  // the other source.
  ASSERT_NE(b.bank.sysparam.values["SYS_SETTING_PERHITUNGGAN_SLIK_DARI_HISTORY"], "YA");
  const std::string own = " AND COALESCE(TRIM(k.kode_chanelling), '') IN ('', '000')";
  std::vector<std::string> acc;
  for (int i = 0; i < 4; ++i) acc.push_back(b.Pick(i, own));
  for (const auto& a : acc) ASSERT_NE(a, "<null>");
  b.Unlist(acc);
  // 1000 - 300 leaves 700 outstanding, and the row keeps the write-off's date, 2024-05-10, not
  // that of the later repayment.
  b.Trans(acc[0], "2024-05-10", 810, "810", 1000);  // written off, partly repaid
  b.Trans(acc[0], "2024-08-01", 910, "910", 300);
  // The two-digit code 85 counts as a write-off here, though the paid-off comparison in the next
  // test doesn't take it as one. 500 - 500 is 0, and the repayment on 2025-12-05 makes it a closed
  // row of this month.
  b.Trans(acc[1], "2023-03-03", 85, "85", 500);     // written off, repaid this month
  b.Trans(acc[1], "2025-12-05", 920, "920", 500);
  b.Trans(acc[2], "2019-01-01", 850, "850", 400);   // before the from-date only
  b.Trans(acc[3], "2024-01-01", 80, "80", 100);     // 80 is no write-off

  ASSERT_EQ(b.Calc(), "");
  ExpectFacilities(b, {
      {"outstanding", acc[0], "03|5|700.00|2024-05-10"},
      {"repaid this month", acc[1], "02|1|0.00|2025-12-05"},
      {"before the from-date", acc[2], "<none>"},
      {"code 80", acc[3], "<none>"},
  });
}

// A loan has left the books when November lists it and December doesn't, or shows it at balance 0.
// Two things keep it from being reported: a write-off posted in December, or a paid-off range
// report that already holds it.
TEST(SlikSidePhases, LoansThatLeftTheBooksComeBackOnceAsPaidOff) {
  SideBank b;
  // Write-offs and waivers are switched off, so that the "02" rows below come from comparing the
  // two months.
  b.debius = "TIDAK";
  b.bank.sysparam.values["SYS_SETTING_PERHITUNGGAN_SLIK_DENGAN_HAPUS_TAGIH"] = "TIDAK";
  const std::string cur = b.Seg("nomi"), prev = b.Q("202511_0_slik_nomi");
  // Facilities of type '0600' are reported in F06, where the F01 lookups of this test wouldn't
  // find them.
  const std::string plain = " AND COALESCE(TRIM(k.jenis_fasilitas), '') <> '0600' AND "
                            "TRIM(k.type_kredit) NOT IN ('500', '510', '520')";
  std::vector<std::string> acc;
  for (int i = 0; i < 6; ++i) acc.push_back(b.Pick(i, plain));
  for (const auto& a : acc) ASSERT_NE(a, "<null>");
  // Unlike Unlist, this leaves November's row in place, as the difference between the two lists is
  // what the phase works from.
  auto gone = [&](const std::string& a) {
    b.bank.Exec("DELETE FROM " + cur + " WHERE no_rekening = '" + a + "'");
  };
  gone(acc[0]);                                                         // left
  b.bank.Exec("UPDATE " + cur + " SET baki_debet = 0 WHERE no_rekening = '" + acc[1] + "'");
  gone(acc[2]);
  // The write-off test is my_kode_trans DIV 100 = 8, so 820 gives 8 and keeps the loan out. The 85
  // posted for acc[3] gives 0, and that loan comes back as paid off.
  b.Trans(acc[2], "2025-12-05", 820, "820", 10);                        // written off in December
  gone(acc[3]);
  b.Trans(acc[3], "2025-12-05", 85, "85", 10);                          // not a write-off here
  gone(acc[4]);                                                         // a range report has it
  b.bank.Exec("INSERT INTO " + b.Q("status_pelaporan") +
              " (kode_laporan, nama_laporan, periode, prefix_table) VALUES ('SLIK_LUNAS', 'x', "
              "'202511', '20251101_20251130_LUNAS')");
  b.bank.Exec("CREATE TABLE " + b.Seg("f01", "20251101_20251130_LUNAS") +
              " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(50), no_rekening_cbs "
              "VARCHAR(50))");
  // The contract number is 'X' on purpose: the loan can be recognized just by no_rekening_cbs.
  b.bank.Exec("INSERT INTO " + b.Seg("f01", "20251101_20251130_LUNAS") +
              " (no_rekening, no_rekening_cbs) VALUES ('X', '" + acc[4] + "')");
  // Changed in November's list, as December has no row left for this loan. The 'D' is expected as
  // collectibility 4 in the report.
  b.bank.Exec("UPDATE " + prev + " SET kolektibilitas = 'D' WHERE no_rekening = '" + acc[0] + "'");

  ASSERT_EQ(b.Calc(), "");
  struct Case {
    const char* what;
    std::string account;
    std::string want;  // kondisi|baki|tunggakan_pokok|kolektibilitas, or <none>
  } cases[] = {
      {"left, last month's collectibility", acc[0], "02|0.00|0.00|4"},
      {"listed at balance 0", acc[1], "02|0.00|0.00|"},
      {"written off in December", acc[2], "<none>"},
      {"code 85 is no write-off", acc[3], "02|0.00|0.00|"},
      {"in a paid-off range report", acc[4], "<none>"},
      {"still listed with a balance", acc[5], "00|"},
  };
  for (const Case& c : cases) {
    std::string got = b.F01(c.account, "CONCAT_WS('|', kode_kondisi, baki_debet, tunggakan_pokok, "
                                       "kode_kolektibilitas)");
    const std::string want = c.want;
    // Only the given prefix of the row matters where the case ends with "|".
    if (!want.empty() && want.back() == '|' && got.rfind(want, 0) == 0) got = want;
    EXPECT_EQ(got, want) << c.what;
  }
  // Every loan of November's list missing from December's (or at 0 there), not written off in
  // December and not in a range report, has one facility row.
  const std::string left =
      "SELECT DISTINCT t.no_rekening FROM " + prev + " t JOIN " + b.M("kredit") +
      " k ON k.no_rekening = t.no_rekening JOIN " + b.M("nasabah") +
      " n ON n.nasabah_id = k.nasabah_id LEFT JOIN " + cur +
      " l ON l.no_rekening = t.no_rekening WHERE (l.no_rekening IS NULL OR l.baki_debet = 0) AND "
      "NOT EXISTS (SELECT 1 FROM " + b.M("kretrans") +
      " w WHERE w.no_rekening = t.no_rekening AND w.my_kode_trans DIV 100 = 8 AND w.tgl_trans "
      "BETWEEN '2025-12-01' AND '2025-12-31') AND t.no_rekening <> '" + acc[4] + "'";
  const int64_t want = b.bank.Count("SELECT COUNT(*) FROM (" + left + ") x");
  // acc[0], acc[1] and acc[3] belong to this set, hence at least 3.
  EXPECT_GE(want, 3);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("f01") + " WHERE no_rekening_cbs IN (" +
                         left + ")"),
            want);
  EXPECT_TRUE(b.Logged("✅ [SLIK Bulanan Lunas] Sukses memproses total "));

  // Without November's table the phase builds it, registers November and compares as before.
  const int64_t reported = b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("f01") +
                                        " WHERE kode_kondisi = '02' AND baki_debet = 0");
  b.bank.Exec("DROP TABLE " + prev);
  // The registration goes together with the table, so the check below sees an entry that this run
  // wrote to the reporting database.
  b.bank.Exec("DELETE FROM " + b.Q("status_pelaporan") + " WHERE kode_laporan = 'SLIK' AND "
              "periode = '202511'");
  ASSERT_EQ(b.Calc(), "");
  EXPECT_TRUE(b.Logged("✅ [SLIK Bulanan Lunas] Berhasil membangun tabel nominatif bulan lalu: " +
                       prev));
  for (const std::string& reg : {b.Q("status_pelaporan"), b.M("status_pelaporan")})
    EXPECT_EQ(b.bank.Scalar("SELECT CONCAT_WS('|', jenis_pelaporan, prefix_table, status_lapor) "
                            "FROM " + reg + " WHERE kode_laporan = 'SLIK' AND periode = '202511'"),
              "0|202511_0|SELESAI")
        << reg;
  // The rebuilt list holds the loans taken out above again, so more come back.
  EXPECT_GE(b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("f01") +
                         " WHERE kode_kondisi = '02' AND baki_debet = 0"),
            reported);
  // Still absent with the rebuilt list, because what keeps it out is the December posting in the
  // transactions, not anything in November's table.
  EXPECT_EQ(b.F01(acc[2], "kode_kondisi"), "<none>");
}

// Loans of one debtor and purpose that share a merge code each carry the group's whole balance and
// ceiling. With balances of 100 and 250, both rows would show 350.
TEST(SlikSidePhases, MergedFacilitiesShareTheirTotalAndRestructuringsExtendF01) {
  SideBank b;
  const std::string kredit = b.M("kredit"), nomi = b.Seg("nomi");
  const std::string a = b.Pick(0), c = b.Pick(1), w = b.Pick(2), r1 = b.Pick(3), r2 = b.Pick(4);
  for (const auto& x : {a, c, w, r1, r2}) ASSERT_NE(x, "<null>");
  // Two facilities of one debtor and purpose with a merge code, and a third with the code on
  // the written-off side.
  b.bank.Exec("UPDATE " + kredit + " k JOIN " + kredit +
              " src ON src.no_rekening = '" + a + "' SET k.nasabah_id = src.nasabah_id, "
              "k.slik_kode_jenis_penggunaan = src.slik_kode_jenis_penggunaan, k.slik_kode_gabung = "
              "'E1' WHERE k.no_rekening IN ('" + a + "', '" + c + "', '" + w + "')");
  // This loan has the same debtor, purpose and code 'E1', but its condition '03' keeps it out of
  // the group: it retains its own balance and adds nothing to the others.
  b.bank.Exec("UPDATE " + kredit + " SET slik_kode_kondisi = '03' WHERE no_rekening = '" + w + "'");
  // Restructured on 2024-03-10 and 2024-09-01; a '096' transaction before (r1) and after (r2).
  for (const std::string& x : {r1, r2}) {
    b.bank.Exec("UPDATE " + kredit + " SET no_spk = 'PK/" + x + "' WHERE no_rekening = '" + x + "'");
    b.bank.Exec("DELETE FROM " + b.Seg("rest") + " WHERE no_rekening = '" + x + "'");
    // Three rows per loan, two of them on 2024-09-01, and the expected frequency is 2:
    // restructurings are counted by day, not by row. The start values keep the ids apart, 9000001
    // to 9000003 and 9000011 to 9000013.
    int id = x == r1 ? 9000001 : 9000011;
    for (const char* day : {"2024-03-10", "2024-09-01", "2024-09-01"})
      b.bank.Exec("INSERT INTO " + b.Seg("rest") + " (kretrans_id, no_rekening, tgl_trans) VALUES (" +
                  std::to_string(id++) + ", '" + x + "', '" + day + "')");
  }
  b.Trans(r1, "2024-05-01", 96, "096", 0);
  b.Trans(r2, "2024-10-01", 96, "096", 0);
  // Banks differ in whether they store a last contract number and under which name. Where such a
  // column is found it is emptied, because a stored number would be used as it is and no " Rest 2"
  // would appear.
  const std::string spk_col = b.bank.Scalar(
      "SELECT column_name FROM information_schema.columns WHERE table_schema = '" + b.bank.main() +
      "' AND table_name = 'kredit' AND column_name IN ('no_spk_terakhir', 'no_spk_akhir', "
      "'spk_akhir', 'no_akad_akhir', 'slik_no_akad_akhir', 'no_spk_addendum', 'no_spk_adendum', "
      "'no_spk_baru') LIMIT 1");
  if (spk_col != "<null>")
    b.bank.Exec("UPDATE " + kredit + " SET `" + spk_col + "` = NULL WHERE no_rekening IN ('" + r1 +
                "', '" + r2 + "')");

  ASSERT_EQ(b.Calc(), "");
  const std::string total = b.bank.Scalar("SELECT SUM(baki_debet) FROM " + nomi +
                                          " WHERE no_rekening IN ('" + a + "', '" + c + "')");
  // The shared ceiling is the sum of the original ceilings, or the group's balance where that is
  // larger. The SUM(...) * 0 term adds nothing to the amount. FORMAT on both sides turns the
  // figures into text with two decimals, so a different scale can't make equal amounts differ.
  const std::string ceiling = b.bank.Scalar(
      "SELECT FORMAT(GREATEST(SUM(f.plafon_awal), SUM(f.baki_debet) * 0 + " + total +
      "), 2, 'en_US') FROM " + b.Seg("f01") + " f WHERE f.no_rekening_cbs IN ('" + a + "', '" + c +
      "')");
  for (const std::string& x : {a, c}) {
    EXPECT_EQ(b.F01(x, "baki_debet"), total) << x;
    EXPECT_EQ(b.F01(x, "FORMAT(plafon, 2, 'en_US')"), ceiling) << x;
  }
  EXPECT_EQ(b.F01(w, "baki_debet"),
            b.bank.Scalar("SELECT baki_debet FROM " + nomi + " WHERE no_rekening = '" + w + "'"));

  // The '096' posting of May lies before the last restructuring, so the extension applies: first
  // and last day, the last day again as the contract's date, and the number built from no_spk. For
  // r2 the posting comes a month after the last one, and that number must not appear.
  EXPECT_EQ(b.F01(r1, "CONCAT_WS('|', kode_sifat_kredit, CAST(frekuensi_restrukturisasi AS SIGNED), "
                      "tanggal_restrukturisasi_awal, tanggal_restrukturisasi_akhir, "
                      "tanggal_akad_akhir, no_akad_akhir)"),
            "1|2|2024-03-10|2024-09-01|2024-09-01|PK/" + r1 + " Rest 2");
  EXPECT_NE(b.F01(r1, "cara_restrukturisasi"), "");
  EXPECT_NE(b.F01(r2, "no_akad_akhir"), "PK/" + r2 + " Rest 2");
}

// The range report has its own prefix, list and write-off table. Four loans are put on the list: p
// ends in F01, q in F06, and the written-off and the still owing one in neither.
TEST(SlikSidePhases, PaidOffRangeReportsItsLoansAsClosed) {
  SideBank b;
  auto r = Call(b.bank.handler(), &slik::SlikHandler::CreateLaporan,
                R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11,)"
                R"("tgl_lunas_mulai":"2025-11-01","tgl_lunas_selesai":"2025-11-30"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  const std::string lunas = "20251101_20251130_LUNAS";
  const std::string nomi = b.Seg("nomi", lunas), hist = b.M("kredit_history");
  slik::pipeline::NewTablePrepWorker(b.Args("202511", lunas))->Run(Context());
  // Three of November's loans paid off on the 20th (the snapshot shows them at 0); one of them
  // written off, one still owing in the snapshot.
  const std::string p = b.Pick(0), q = b.Pick(1), wo = b.Pick(2), owing = b.Pick(3);
  // The snapshot's balance columns (the bank's variant has some of them).
  std::vector<std::string> balance;
  for (const char* col : {"pokok_saldo_akhir", "baki_debet", "saldo_bank"})
    if (b.bank.Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" +
                     b.bank.main() + "' AND table_name = 'kredit_history' AND column_name = '" +
                     col + "'"))
      balance.push_back(col);
  // With no balance column, `owes` would stay empty and the query below would contain "AND ()",
  // which isn't valid SQL.
  ASSERT_FALSE(balance.empty());
  std::string owes;
  // Builds, for example, "h.baki_debet > 0 OR h.saldo_bank > 0", so one positive column is enough
  // to count as still owing.
  for (const std::string& col : balance) owes += (owes.empty() ? "h." : " OR h.") + col + " > 0";
  for (const std::string& x : {p, q, wo, owing}) {
    // IGNORE covers a loan that the range's own preparation has already listed. SELECT * relies on
    // both nominative tables having the same columns in the same order.
    b.bank.Exec("INSERT IGNORE INTO " + nomi + " SELECT * FROM " + b.Q("202511_0_slik_nomi") +
                " WHERE no_rekening = '" + x + "'");
    // The posting's day is what p's row must show as its condition date, 2025-11-20, and not the
    // end of the month.
    b.Trans(x, "2025-11-20", 300, "300", 1000000000);
    if (x != owing)
      for (const std::string& col : balance)
        b.bank.Exec("UPDATE " + hist + " SET " + col + " = 0 WHERE tanggal = '2025-11-30' AND "
                    "no_rekening = '" + x + "'");
  }
  b.bank.Exec("INSERT INTO " + b.Seg("debius", lunas) + " (no_rekening) VALUES ('" + wo + "')");
  // A facility of type "0600" goes to F06.
  b.bank.Exec("UPDATE " + b.M("kredit") + " SET jenis_fasilitas = '0600' WHERE no_rekening = '" + q +
              "'");
  const int64_t listed = b.bank.Count("SELECT COUNT(*) FROM " + nomi);

  ASSERT_EQ(b.Calc("202511", lunas), "");
  // Written independently: the list less write-offs and loans the snapshot still shows owing.
  const int64_t want = b.bank.Count(
      "SELECT COUNT(*) FROM " + nomi + " l WHERE l.no_rekening NOT IN (SELECT no_rekening FROM " +
      b.Seg("debius", lunas) + ") AND NOT EXISTS (SELECT 1 FROM " + hist +
      " h WHERE h.tanggal = '2025-11-30' AND h.no_rekening = l.no_rekening AND (" + owes + "))");
  EXPECT_GE(listed, 4);
  EXPECT_TRUE(b.Logged("✅ [SLIK Lunas Saja] Sukses memproses " + std::to_string(want) +
                       " rekening lunas"));
  const std::string f01 = b.Seg("f01", lunas), f06 = b.Seg("f06", lunas);
  EXPECT_EQ(b.bank.Count("SELECT (SELECT COUNT(*) FROM " + f01 + ") + (SELECT COUNT(*) FROM " +
                         f06 + ")"),
            want);
  // Equal counts mean that every F01 row passes: closed, at balance 0, and with the loan's own
  // amount as its original ceiling.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + f01 + " f JOIN " + b.M("kredit") +
                         " k ON k.no_rekening = f.no_rekening_cbs WHERE f.kode_kondisi = '02' AND "
                         "f.baki_debet = 0 AND f.plafon_awal = k.jml_pinjaman"),
            b.bank.Count("SELECT COUNT(*) FROM " + f01));
  auto rows_of = [&](const std::string& x) {
    return b.bank.Count("SELECT COUNT(*) FROM " + f01 + " WHERE no_rekening_cbs = '" + x + "'");
  };
  EXPECT_EQ(rows_of(p), 1);
  EXPECT_EQ(rows_of(q), 0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + f06 + " WHERE no_rekening = '" + q +
                         "' AND kode_kondisi = '02' AND baki_debet = 0"),
            1);
  // The collateral rows must follow the loan to its other segment, so none of q's may still name a
  // facility type other than F06.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Seg("a01", lunas) + " WHERE no_rekening = '" +
                         q + "' AND kode_jenis_fasilitas <> 'F06'"),
            0);
  EXPECT_EQ(rows_of(wo), 0);
  EXPECT_EQ(rows_of(owing), 0);
  EXPECT_EQ(b.bank.Scalar("SELECT tanggal_kondisi FROM " + f01 + " WHERE no_rekening_cbs = '" + p +
                          "'"),
            "2025-11-20");
}

TEST(SlikSidePhases, AStopOrAFailureInASidePhaseKeepsThePreviousCalculation) {
  SideBank b;
  ASSERT_EQ(b.Calc(), "");
  // Both are kept for different ends: the checksums must hold after a run that didn't finish, ids
  // included, while the content is for the last, complete run, which may number its rows anew.
  const std::string before = b.Checksums(), content = b.Content();

  // The write-off phase waits on its register, held by another session, when the stop comes.
  b.bank.Exec("CREATE TABLE IF NOT EXISTS " + b.Q("slik_debius_registered") +
              " (no_rekening VARCHAR(50) PRIMARY KEY, is_registered TINYINT(1) DEFAULT 0)");
  db::Conn lock = b.pool()->Acquire();
  // A WRITE lock makes other sessions wait even to read, which holds the phase at a known point.
  // The lock belongs to this connection, so the same one has to release it.
  lock.Exec("LOCK TABLES " + b.Q("slik_debius_registered") + " WRITE");
  std::stop_source stop;
  std::string result = "<running>";
  std::thread run([&] { result = b.Calc("202512", "202512_0", Context(stop.get_token())); });
  // The deadline keeps the test from hanging when the phase isn't reached; the check after the
  // loop then shows which message was there instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (b.store.Get("PerhitunganSlik").message != "⏳ Memproses DEBIUS..." &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Not an ASSERT: returning here would destroy a thread that hasn't been joined, which ends the
  // process.
  EXPECT_EQ(b.store.Get("PerhitunganSlik").message, "⏳ Memproses DEBIUS...");
  // The stop is requested before the lock is released, so it is already set when the phase gets
  // its table and goes on. `result` belongs to the thread until join and is read after it.
  stop.request_stop();
  lock.Exec("UNLOCK TABLES");
  run.join();
  EXPECT_NE(result, "");
  EXPECT_EQ(b.Checksums(), before);
  EXPECT_FALSE(b.fs().WritersOpen());

  // A side phase whose source is gone ends in an error, never done.
  b.bank.Exec("RENAME TABLE " + b.M("kredit_history") + " TO " + b.M("kredit_history_x"));
  const std::string failed = b.Calc();
  // Renamed back before anything is checked, since the last calculation needs the table.
  b.bank.Exec("RENAME TABLE " + b.M("kredit_history_x") + " TO " + b.M("kredit_history"));
  EXPECT_EQ(failed.rfind("Gagal memproses DEBIUS: ", 0), 0u) << failed;
  EXPECT_EQ(b.Checksums(), before);
  EXPECT_EQ(b.Calc(), "");
  // After a stopped and a failed run, a normal one gives the first result again. The register
  // created above is empty and so leaves no loan out.
  EXPECT_EQ(b.Content(), content);
}

}  // namespace
}  // namespace rovalt::testing
