// Form DS run as the job frame runs it, on a generated demo bank of each core generation: the
// accounts and amounts it writes against the test's own SQL over the same month, the shares of
// joint accounts, and a stop, a failed statement or a failed reference load leaving both tables
// as the last complete run left them.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "modules/scv/scv_batch.h"
#include "scv_run_bank.h"

namespace rovalt::scv {
namespace {

struct DsBank : RunBank {
  explicit DsBank(int generation)
      : RunBank(generation, {"scv_nasabah", "scv_simpanan", "scv_simpanan_joint"}) {
    if (!main) return;
    ShapeDepositCore();
    bank.Exec("UPDATE " + bank.M("deptrans") + " SET BUNGA_TRANS_BMHD = ROUND(bunga_trans / 3), my_kode_trans = "
              "IF(my_kode_trans = 300, 110, my_kode_trans)");
    MakeServices();
    deposits = std::make_unique<DepositoHelper>(main, sysparam.get(), bank.main());
  }

  std::string Accounts() const { return Form("scv_simpanan"); }
  std::string Shares() const { return Form("scv_simpanan_joint"); }
  std::string Customers() const { return Form("scv_nasabah"); }

  void SetJoint(const std::string& account, const std::string& list) {
    bank.Exec("UPDATE " + bank.M("tabung") + " SET " + joint + " = ? WHERE no_rekening = ?",
              {list, account});
  }

  // "<saving source> h" of the month end, joined on t.no_rekening, by generation.
  std::string MonthEnd(const char* kind) const {
    if (gen == 2)
      return bank.M(std::string(kind) + "_history") +
             " h ON h.no_rekening = t.no_rekening AND h.tanggal = '2025-12-31'";
    return db::QuoteIdent(bank.main() + "_re", std::string(kind) + "_251231") +
           " h ON h.no_rekening = t.no_rekening";
  }

  // Per kind: "<count>|<sum of rounded balances>", by the test's own reading of the core.
  std::map<std::string, std::string> ExpectedTotals() {
    std::map<std::string, std::string> out;
    for (const auto& [kind, code] : {std::pair{"tabung", "TAB"}, std::pair{"deposito", "DEP"}})
      out[code] = bank.One("SELECT CONCAT(COUNT(*), '|', SUM(ROUND(h.saldo_akhir))) FROM " +
                           bank.M(kind) + " t JOIN " + bank.M("nasabah") +
                           " n ON n.nasabah_id = t.nasabah_id JOIN " + MonthEnd(kind) +
                           " WHERE h.saldo_akhir > 0");
    return out;
  }
  std::map<std::string, std::string> WrittenTotals() {
    std::map<std::string, std::string> out;
    for (const auto& r : bank.Query("SELECT jenis_simpanan, CONCAT(COUNT(*), '|', SUM(saldo)) FROM " +
                                    Accounts() + " GROUP BY jenis_simpanan")
                             .rows)
      out[r[0].value_or("")] = r[1].value_or("");
    return out;
  }

  std::string Checksums() { return Checksum(Accounts()) + "/" + Checksum(Shares()); }
};

class ScvDsRun : public PerGeneration<DsBank> {};

TEST_P(ScvDsRun, DepositsAndJointSharesAsTheCoreHasThem) {
  DsBank& b = B();
  ASSERT_TRUE(b.main);
  ASSERT_FALSE(b.joint.empty());
  ASSERT_EQ(b.Run(b.Job("DN")).rfind("✅", 0), 0u);

  // Owners: savings of the month whose holder DN wrote under the same key; co-holders: other
  // customers DN wrote.
  const auto owners = b.bank.Query(
      "SELECT t.no_rekening, t.nasabah_id FROM " + b.bank.M("tabung") + " t JOIN " +
      b.MonthEnd("tabung") + " JOIN " + b.Customers() +
      " c ON c.cif = t.nasabah_id WHERE h.saldo_akhir > 0 ORDER BY t.no_rekening LIMIT 4");
  ASSERT_EQ(owners.rows.size(), 4u);
  std::vector<std::string> others;
  for (const auto& r : b.bank.Query("SELECT cif FROM " + b.Customers() +
                                    " WHERE cif REGEXP '^[A-Za-z0-9]+$' ORDER BY cif DESC LIMIT 8")
                           .rows) {
    bool owner = false;
    for (const auto& o : owners.rows) owner |= o[1] == r[0];
    if (!owner) others.push_back(*r[0]);
  }
  ASSERT_GE(others.size(), 2u);
  const std::string c1 = others[0], c2 = others[1];
  struct Case {
    std::string list;  // with "@" for the owner
    const char* klass;
    int holders;
    std::map<std::string, std::string> shares;  // by holder, "@" the owner
  } cases[] = {
      {"@;" + c1 + ";" + c2, "J", 3, {{"@", "34.00"}, {c1, "33.00"}, {c2, "33.00"}}},
      {"@;" + c1 + ";" + c1, "J", 2, {{"@", "50.00"}, {c1, "50.00"}}},
      {"X;@", "R", 1, {}},
      // A co-holder no customer has: counted among the holders, its share removed.
      {"@;" + c1 + ";NOSUCH99", "J", 3, {{"@", "34.00"}, {c1, "33.00"}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string list = cases[i].list;
    list.replace(list.find('@'), 1, *owners.rows[i][1]);
    b.SetJoint(*owners.rows[i][0], list);
  }

  const auto want = b.ExpectedTotals();
  const std::string summary = b.Run(b.Job("DS"));
  size_t n = 0;
  for (const auto& [_, v] : want) n += std::stoul(v.substr(0, v.find('|')));
  ASSERT_GT(n, 0u);
  EXPECT_EQ(summary, "✅ Selesai! " + std::to_string(n) + " simpanan disimpan.");
  EXPECT_EQ(b.WrittenTotals(), want);
  EXPECT_TRUE(b.Logged("processing|3|🔄 Memuat referensi suku bunga LPS & data pendukung..."));
  EXPECT_TRUE(b.Logged("processing|10|🔄 Memulai streaming data simpanan..."));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string account = *owners.rows[i][0], owner = *owners.rows[i][1];
    EXPECT_EQ(b.bank.One("SELECT CONCAT(klasifikasi_rekening, jml_pemilik, cif) FROM " +
                             b.Accounts() + " WHERE no_rekening = ?",
                         {account}),
              cases[i].klass + std::to_string(cases[i].holders) + owner)
        << cases[i].list;
    std::map<std::string, std::string> got;
    for (const auto& r : b.bank.Query("SELECT cif, persen_kepemilikan FROM " + b.Shares() +
                                          " WHERE no_rekening = ?",
                                      {account})
                             .rows)
      got[*r[0] == owner ? "@" : *r[0]] = r[1].value_or("");
    EXPECT_EQ(got, cases[i].shares) << cases[i].list;
  }
  // Time deposits: the accrual by the test's own sum of the generation's amount, and the rate
  // and start of the last rollover on or before the month end.
  const std::string amount =
      b.gen == 2 ? "IFNULL(BUNGA_TRANS_BMHD, 0)" : "(IFNULL(bunga_trans, 0) - IFNULL(BUNGA_TRANS_BMHD, 0))";
  const std::string deposits = " FROM " + b.Accounts() + " s LEFT JOIN (SELECT no_rekening, "
      "ROUND(SUM(CASE FLOOR(my_kode_trans / 100) WHEN 1 THEN " + amount + " WHEN 2 THEN -" +
      amount + " ELSE 0 END)) AS acc FROM " + b.bank.M("deptrans") +
      " WHERE tgl_trans <= '2025-12-31' GROUP BY no_rekening) x ON x.no_rekening = s.no_rekening "
      "WHERE s.jenis_simpanan = 'DEP'";
  EXPECT_GT(b.bank.Count("SELECT COUNT(*)" + deposits + " AND x.acc <> 0"), 0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*)" + deposits + " AND s.bunga_accrual <> IFNULL(x.acc, 0)"), 0);
  const std::string rolled = " FROM " + b.Accounts() + " s JOIN (SELECT no_rekening, "
      "MAX(tgl_perpanjangan) AS k FROM " + b.bank.M("dep_history_perpanjangan") +
      " WHERE tgl_perpanjangan <= '2025-12-31' GROUP BY no_rekening) r ON r.no_rekening = "
      "s.no_rekening WHERE s.jenis_simpanan = 'DEP'";
  EXPECT_GT(b.bank.Count("SELECT COUNT(*)" + rolled), 0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*)" + rolled + " AND (s.tingkat_bunga <> 7 OR "
                         "s.tgl_mulai <> r.k)"), 0);
  // Every share: a known holder, and the shares of an account add up to 100 unless a holder
  // went for being unknown.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Shares() + " j WHERE j.cif NOT IN (SELECT "
                         "cif FROM " + b.Customers() + ")"),
            0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM (SELECT no_rekening FROM " + b.Shares() +
                         " GROUP BY no_rekening HAVING SUM(persen_kepemilikan) <> 100) x"),
            1);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Accounts() +
                         " WHERE detail <> 'D' OR kategori_bunga_simpanan NOT IN ('1', '2.B') OR "
                         "nominal_blokir > saldo OR tingkat_bunga_lps <= 0 OR "
                         "(jenis_simpanan = 'TAB' AND (bunga_accrual <> 0 OR "
                         "tgl_accrual_terakhir IS NOT NULL))"),
            0);
}

INSTANTIATE_TEST_SUITE_P(Generations, ScvDsRun, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

// A stop after the second batch, a failed statement in either table, and a reference load that
// fails or finds no rate leave both tables as the last complete run wrote them.
TEST(ScvDsRewrite, StopOrFailureKeepsTheLastRun) {
  DsBank b(2);
  ASSERT_TRUE(b.main);
  // Enough savings for two full batches and an open one, each held by nine (the first eight by
  // eight): a batch of accounts has more shares than one statement could bind.
  const std::string kCoHolders = ";ZZ00001;ZZ00002;ZZ00003;ZZ00004;ZZ00005;ZZ00006;ZZ00007;ZZ00008";
  b.bank.Exec("INSERT INTO " + b.bank.M("nasabah") +
              " (nasabah_id, nama_nasabah, jenis_debitur, no_id) SELECT CONCAT('ZZ', "
              "LPAD(seq, 5, '0')), CONCAT('NASABAH ', seq), '0', '3471' FROM " +
              b.bank.M("seq_1_to_4500"));
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung") + " (no_rekening, nasabah_id, " + b.joint +
              ") SELECT CONCAT('TZ', LPAD(seq, 5, '0')), CONCAT('ZZ', LPAD(seq, 5, '0')), "
              "CONCAT('ZZ', LPAD(seq, 5, '0'), ?) FROM " + b.bank.M("seq_1_to_4500"),
              {kCoHolders});
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung_history") +
              " (no_rekening, tanggal, saldo_akhir) SELECT CONCAT('TZ', LPAD(seq, 5, '0')), "
              "'2025-12-31', 1000 FROM " + b.bank.M("seq_1_to_4500"));
  ASSERT_EQ(b.Run(b.Job("DN")).rfind("✅", 0), 0u);
  const std::string done = b.Run(b.Job("DS"));
  ASSERT_EQ(done.rfind("✅ Selesai! ", 0), 0u) << done;
  EXPECT_TRUE(b.Logged("processing|50|Diproses: 4000 simpanan..."));
  EXPECT_EQ(b.bank.One("SELECT GROUP_CONCAT(DISTINCT CONCAT(jml_pemilik, ':', c) ORDER BY "
                       "jml_pemilik) FROM (SELECT s.jml_pemilik, COUNT(*) AS c FROM " +
                       b.Accounts() + " s JOIN " + b.Shares() +
                       " j ON j.no_rekening = s.no_rekening WHERE s.no_rekening LIKE 'TZ%' "
                       "GROUP BY s.no_rekening, s.jml_pemilik HAVING SUM(j.persen_kepemilikan) = "
                       "100) x"),
            "8:8,9:9");
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Shares() + " WHERE no_rekening LIKE 'TZ%'"),
            8 * 8 + 4492 * 9);
  const std::string before = b.Checksums();

  {
    std::stop_source stop;
    std::vector<int> seen;
    SetDsBatchHookForTest([&](int batch) {
      seen.push_back(batch);
      if (batch == 2) stop.request_stop();
    });
    EXPECT_EQ(b.Run(b.Job("DS", stop.get_token())), "!dibatalkan");
    SetDsBatchHookForTest(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.Checksums(), before);
  }

  const std::string rates = b.bank.M("scv_ref_tingkat_bunga_lps");
  const std::string deptrans = b.bank.M("deptrans");
  struct Case {
    std::function<void()> break_it, mend;
    const char* want;  // the start of the error thrown
    std::vector<std::string> lines;  // the step's own line: one of these; none for a failed load
  } cases[] = {
      // A reported deposit number longer than its column fails the account statement that
      // holds it (no deposit here is joint).
      {[&] { b.Setting("SCV_PREFIX_REKENING_DEP", std::string(30, 'P')); },
       [&] { b.Setting("SCV_PREFIX_REKENING_DEP", ""); }, "!",
       {"error|100|Error insert batch simpanan: ", "error|100|Error insert sisa batch simpanan: "}},
      // A holder key longer than its column fails the share statement that holds it.
      {[&] { b.SetJoint("TZ04500", "ZZ04500;ABCDEFGHIJKLMNOPQRSTUVWXYZ"); },
       [&] { b.SetJoint("TZ04500", "ZZ04500" + kCoHolders); }, "!",
       {"error|100|Error insert batch joint: ", "error|100|Error insert sisa batch joint: "}},
      {[&] {
         b.bank.Exec("CREATE TABLE " + b.bank.M("rates_kept") + " AS SELECT * FROM " + rates);
         b.bank.Exec("DELETE FROM " + rates);
       },
       [&] {
         b.bank.Exec("INSERT INTO " + rates + " SELECT * FROM " + b.bank.M("rates_kept"));
         b.bank.Exec("DROP TABLE " + b.bank.M("rates_kept"));
       },
       "!Tabel scv_ref_tingkat_bunga_lps kosong", {}},
      {[&] { b.bank.Exec("ALTER TABLE " + deptrans + " RENAME COLUMN BUNGA_TRANS_BMHD TO bmhd"); },
       [&] { b.bank.Exec("ALTER TABLE " + deptrans + " RENAME COLUMN bmhd TO BUNGA_TRANS_BMHD"); },
       "!Gagal memuat data pendukung simpanan (accrual): ", {}},
  };
  for (const auto& c : cases) {
    c.break_it();
    const std::string got = b.Run(b.Job("DS"));
    c.mend();
    EXPECT_EQ(got.rfind(c.want, 0), 0u) << got;
    bool logged = c.lines.empty();
    for (const auto& line : c.lines) logged |= b.Logged(line);
    EXPECT_TRUE(logged) << (c.lines.empty() ? "" : c.lines.front());
    EXPECT_EQ(b.Checksums(), before) << c.want;
  }
  // Mended, the same run again (new ids, so no checksum to compare).
  EXPECT_EQ(b.Run(b.Job("DS")), done);
}

}  // namespace
}  // namespace rovalt::scv
