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
    FindJointColumn();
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
  const std::string history = b.bank.M("dep_history_perpanjangan");
  const std::string rolled = " FROM " + b.Accounts() + " s JOIN (SELECT no_rekening, "
      "MAX(tgl_perpanjangan) AS k FROM " + history +
      " WHERE tgl_perpanjangan <= '2025-12-31' GROUP BY no_rekening) r ON r.no_rekening = "
      "s.no_rekening JOIN " + history + " p ON p.no_rekening = r.no_rekening AND "
      "p.tgl_perpanjangan = r.k WHERE s.jenis_simpanan = 'DEP'";
  EXPECT_GT(b.bank.Count("SELECT COUNT(*)" + rolled), 0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*)" + rolled + " AND (s.tingkat_bunga <> "
                         "p.suku_bunga_lama OR s.tgl_mulai <> r.k)"), 0);
  // Every share: a known holder, and the shares of an account add up to 100 exactly when none of
  // its holders went for being unknown (the list above with NOSUCH99 among them).
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Shares() + " j WHERE j.cif NOT IN (SELECT "
                         "cif FROM " + b.Customers() + ")"),
            0);
  const std::string short_of = "SELECT j.no_rekening FROM " + b.Shares() + " j JOIN " +
                               b.Accounts() + " s ON s.no_rekening = j.no_rekening GROUP BY "
                               "j.no_rekening, s.jml_pemilik HAVING ";
  EXPECT_EQ(b.bank.One("SELECT GROUP_CONCAT(no_rekening ORDER BY no_rekening) FROM (" + short_of +
                       "SUM(j.persen_kepemilikan) <> 100) x"),
            b.bank.One("SELECT GROUP_CONCAT(no_rekening ORDER BY no_rekening) FROM (" + short_of +
                       "COUNT(*) < s.jml_pemilik) x"));
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM (" + short_of + "SUM(j.persen_kepemilikan) <> 100) x "
                         "WHERE x.no_rekening = ?", {*owners.rows[3][0]}),
            1);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Accounts() +
                         " WHERE detail <> 'D' OR kategori_bunga_simpanan NOT IN ('1', '2.B') OR "
                         "nominal_blokir > saldo OR tingkat_bunga_lps <= 0 OR "
                         "(jenis_simpanan = 'TAB' AND (bunga_accrual <> 0 OR "
                         "tgl_accrual_terakhir IS NOT NULL))"),
            0);
}

// The rate, maturity, rollover and accrual cases the generated bank carries, each account picked
// by the test's own SQL over the core and its row read column by column.
TEST_P(ScvDsRun, RateRolloverAndAccrualCasesColumnByColumn) {
  DsBank& b = B();
  ASSERT_TRUE(b.main);
  ASSERT_EQ(b.Run(b.Job("DN")).rfind("✅", 0), 0u);
  const std::string done = b.Run(b.Job("DS"));
  ASSERT_EQ(done.rfind("✅ Selesai! ", 0), 0u) << done;

  const std::string tabung = b.bank.M("tabung"), deposito = b.bank.M("deposito");
  const std::string history = b.bank.M("dep_history_perpanjangan");
  const std::string deptrans = b.bank.M("deptrans");
  // The insured rate of a day, as the reference list has it (its latest period first).
  auto rate_at = [&](const std::string& day) {
    return b.bank.One("SELECT bpr FROM " + b.bank.M("scv_ref_tingkat_bunga_lps") +
                      " WHERE ? BETWEEN periode_awal AND periode_akhir ORDER BY periode_awal "
                      "DESC, id DESC LIMIT 1",
                      {day});
  };
  // Live at the month end, with its holder in the core.
  auto live = [&](const char* kind) {
    return " JOIN " + b.bank.M("nasabah") + " n ON n.nasabah_id = t.nasabah_id JOIN " +
           b.MonthEnd(kind) + " WHERE h.saldo_akhir > 0";
  };
  const std::string accrual_amount =
      b.gen == 2 ? "IFNULL(BUNGA_TRANS_BMHD, 0)" : "(IFNULL(bunga_trans, 0) - IFNULL(BUNGA_TRANS_BMHD, 0))";
  auto accrual_of = [&](const std::string& account) {
    return b.bank.One("SELECT IFNULL(ROUND(SUM(CASE FLOOR(my_kode_trans / 100) WHEN 1 THEN " +
                          accrual_amount + " WHEN 2 THEN -" + accrual_amount +
                          " ELSE 0 END)), 0) FROM " + deptrans +
                          " WHERE no_rekening = ? AND tgl_trans <= '2025-12-31'",
                      {account});
  };

  struct Case {
    std::string name, pick;  // the pick answers the account number, then any values it needs
    std::string columns;     // of the written row, '|'-joined
    std::function<std::string(const std::vector<std::string>&)> want;
  };
  const std::string last_roll =
      "(SELECT no_rekening, MAX(tgl_perpanjangan) AS k FROM " + history +
      " WHERE tgl_perpanjangan <= '2025-12-31' GROUP BY no_rekening) r";
  const std::vector<Case> cases = {
      {"current savings at 6.50",
       "SELECT t.no_rekening FROM " + tabung + " t" + live("tabung") +
           " AND t.kode_jenis = '10' AND t.suku_bunga = 6.5 ORDER BY t.no_rekening LIMIT 1",
       "status_dana|tingkat_bunga|tingkat_bunga_lps|kategori_bunga_simpanan|tgl_jt",
       [](const auto&) { return std::string("S|6.50|6.00|2.B|2025-12-31"); }},
      {"current savings at 2.00",
       "SELECT t.no_rekening FROM " + tabung + " t" + live("tabung") +
           " AND t.kode_jenis = '10' AND t.suku_bunga = 2 ORDER BY t.no_rekening LIMIT 1",
       "status_dana|tingkat_bunga|tingkat_bunga_lps|kategori_bunga_simpanan",
       [](const auto&) { return std::string("S|2.00|6.00|1"); }},
      {"term savings without maturity",
       "SELECT t.no_rekening FROM " + tabung + " t" + live("tabung") +
           " AND t.kode_jenis = '20' AND t.tgl_jt = '1899-12-31' LIMIT 1",
       "status_dana|tgl_jt|bunga_accrual", [](const auto&) { return std::string("B|2025-12-31|0"); }},
      {"blocked above the balance",
       "SELECT t.no_rekening, ROUND(h.saldo_akhir) FROM " + tabung + " t" + live("tabung") +
           " AND t." + b.bank.One("SELECT IF(COUNT(*), 'saldo_blokir', 'nominal_blokir') FROM "
                                  "information_schema.columns WHERE table_schema = ? AND "
                                  "table_name = 'tabung' AND column_name = 'saldo_blokir'",
                                  {b.bank.main()}) +
           " > h.saldo_akhir LIMIT 1",
       "saldo|nominal_blokir|alasan_blokir", [](const auto& v) { return v[1] + "|" + v[1] + "|99"; }},
      {"deposit rolled over at 7.00",
       "SELECT t.no_rekening, r.k FROM " + deposito + " t JOIN " + last_roll +
           " ON r.no_rekening = t.no_rekening JOIN " + history +
           " p ON p.no_rekening = r.no_rekening AND p.tgl_perpanjangan = r.k" + live("deposito") +
           " AND p.suku_bunga_lama = 7 AND YEAR(r.k) = 2025 ORDER BY r.k BETWEEN '2025-02-01' AND "
           "'2025-05-31' DESC, t.no_rekening LIMIT 1",
       "status_dana|tingkat_bunga|tingkat_bunga_lps|kategori_bunga_simpanan|tgl_mulai",
       [&](const auto& v) { return "B|7.00|" + rate_at(v[1]) + "|2.B|" + v[1]; }},
      {"deposit registered after the month end",
       "SELECT t.no_rekening FROM " + deposito + " t" + live("deposito") +
           " AND t.tgl_mulai > '2025-12-31' AND NOT EXISTS (SELECT 1 FROM " + history +
           " p WHERE p.no_rekening = t.no_rekening) LIMIT 1",
       "tgl_mulai|tingkat_bunga_lps", [](const auto&) { return std::string("2025-12-31|6.00"); }},
      {"deposit rolled over after the month end only",
       "SELECT t.no_rekening, p.tgl_registrasi_lama, p.tgl_jt_lama, p.suku_bunga_lama FROM " +
           deposito + " t JOIN " + history + " p ON p.no_rekening = t.no_rekening" +
           live("deposito") + " AND NOT EXISTS (SELECT 1 FROM " + history +
           " q WHERE q.no_rekening = t.no_rekening AND q.tgl_perpanjangan <= '2025-12-31') "
           "ORDER BY t.no_rekening, p.tgl_perpanjangan LIMIT 1",
       "tgl_mulai|tgl_jt|tingkat_bunga|tingkat_bunga_lps",
       [&](const auto& v) {
         return v[1] + "|" + v[2] + "|" + b.bank.One("SELECT ROUND(?, 2)", {v[3]}) + "|" + rate_at(v[1]);
       }},
      {"deposit paid out on the month end",
       "SELECT t.no_rekening FROM " + deposito + " t" + live("deposito") +
           " AND EXISTS (SELECT 1 FROM " + deptrans + " x WHERE x.no_rekening = t.no_rekening AND "
           "x.tgl_trans = '2025-12-31' AND x.my_kode_trans = 110) AND (SELECT COUNT(*) FROM " +
           deptrans + " x WHERE x.no_rekening = t.no_rekening AND x.tgl_trans = '2025-12-31' AND "
           "x.my_kode_trans = 210) = 2 LIMIT 1",
       "bunga_accrual|tgl_accrual_terakhir", [](const auto&) { return std::string("0|2025-12-31"); }},
      {"deposit accruing its month",
       "SELECT t.no_rekening FROM " + deposito + " t" + live("deposito") +
           " AND EXISTS (SELECT 1 FROM " + deptrans + " x WHERE x.no_rekening = t.no_rekening AND "
           "x.tgl_trans = '2025-12-31' AND x.my_kode_trans = 110) ORDER BY t.no_rekening LIMIT 1",
       "bunga_accrual", [&](const auto& v) { return accrual_of(v[0]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picked = b.bank.Query(c.pick);
    ASSERT_EQ(picked.rows.size(), 1u) << c.pick;
    std::vector<std::string> v;
    for (const auto& cell : picked.rows[0]) v.push_back(cell.value_or(""));
    std::string cols = c.columns;
    for (size_t at; (at = cols.find('|')) != std::string::npos;) cols.replace(at, 1, ", ");
    EXPECT_EQ(b.bank.One("SELECT CONCAT_WS('|', " + cols + ") FROM " + b.Accounts() +
                             " WHERE no_rekening = ?",
                         {v[0]}),
              c.want(v))
        << v[0];
  }
  // The accruing deposit's figure is a real amount, not a zero both readings would agree on.
  EXPECT_NE(accrual_of(b.bank.One(cases.back().pick)), "0");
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
