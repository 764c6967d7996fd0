// Form DN run as the job frame runs it, on a generated demo bank of each core generation: the
// customers it writes against the test's own SQL over the same month, the picked customers
// column by column, and a stop or a failed statement leaving the table as the last complete
// run left it.

#include <gtest/gtest.h>

#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "scv_dn_expect.h"
#include "scv_run_bank.h"

namespace rovalt::scv {
namespace {

struct DnBank : RunBank {
  explicit DnBank(int generation) : RunBank(generation, {"scv_nasabah"}) {
    if (main) MakeServices();
  }

  std::string Table() const { return Form("scv_nasabah"); }
  ScvJob Job(std::stop_token stop = {}) { return RunBank::Job("DN", stop); }
  void SetChannelling(const std::string& value) { Setting("SCV_USE_REK_CHANNELING", value); }

  // The customers of the month by the test's own reading of the core, keys cleaned.
  std::set<std::string> ExpectedKeys(bool with_channelled) {
    std::set<std::string> out;
    for (const auto& r :
         bank.Query(testing::DnExpectedKeysSql(gen, bank.main(), with_channelled)).rows)
      if (r[0] && !r[0]->empty()) out.insert(*r[0]);
    return out;
  }

  std::set<std::string> WrittenKeys() {
    std::set<std::string> out;
    for (const auto& r : bank.Query("SELECT cif FROM " + Table()).rows) out.insert(r[0].value_or(""));
    return out;
  }

  std::string Checksum() { return RunBank::Checksum(Table()); }
};

class ScvDnRun : public PerGeneration<DnBank> {};

TEST_P(ScvDnRun, CustomersAsTheCoreHasThem) {
  DnBank& b = B();
  ASSERT_TRUE(b.main);
  for (bool with_channelled : {false, true}) {
    b.SetChannelling(with_channelled ? "tidak" : "");
    const std::set<std::string> want = b.ExpectedKeys(with_channelled);
    ASSERT_FALSE(want.empty());
    const std::string summary = b.Run(b.Job());
    EXPECT_EQ(summary, "✅ Selesai! " + std::to_string(want.size()) + " nasabah disimpan.");
    EXPECT_EQ(b.WrittenKeys(), want) << "channelled " << with_channelled;
    EXPECT_TRUE(b.Logged("processing|5|🔄 Memulai streaming data nasabah..."));
  }
  EXPECT_GT(b.ExpectedKeys(true).size(), b.ExpectedKeys(false).size())
      << "the bank has customers with only a channelled loan";
  b.SetChannelling("");
  ASSERT_EQ(b.Run(b.Job()).rfind("✅", 0), 0u);

  // Picked customers, each column against the core row it came from.
  const std::string from = " FROM " + b.Table() + " t JOIN " + b.bank.M("nasabah") +
                           " c ON c.nasabah_id = t.cif WHERE ";
  struct Pick {
    const char* what;
    std::string where;  // on c (core) and t (form)
    std::string check;  // true for every picked row
  } picks[] = {
      {"entity of kind 1", "c.jenis_debitur = '1'",
       "t.tgl_lahir IS NULL AND t.kewarganegaraan = '' AND t.jenis_id = '' AND t.no_identitas = "
       "'' AND t.jenis_id_pemegang_kuasa = 'KTP' AND t.no_id_usaha = IF(REGEXP_REPLACE(IFNULL("
       "c.no_id_badan_hukum_usaha, ''), '[^a-zA-Z0-9]', '') IN ('', '0'), '000000000000', LEFT("
       "REGEXP_REPLACE(c.no_id_badan_hukum_usaha, '[^a-zA-Z0-9]', ''), 30)) AND "
       "t.nama_pemegang_kuasa = IF(IFNULL(c.nama_lengkap_pemegang_usaha, '') = '', 'PENGURUS', "
       "c.nama_lengkap_pemegang_usaha) AND t.gol_nasabah NOT IN ('', '9001', '9002', '9700')"},
      {"person of debtor group 874", "c.jenis_debitur = '0' AND c.gol_debitur = '874'",
       "t.gol_nasabah = '9001' AND t.kewarganegaraan = 'WNI' AND t.no_id_usaha = ''"},
      {"person without a birth date",
       "c.jenis_debitur = '0' AND (c.tgllahir IS NULL OR c.tgllahir = '0000-00-00')",
       "t.tgl_lahir = '1970-01-01'"},
      {"person with a birth date", "c.jenis_debitur = '0' AND c.tgllahir > '1901-01-01'",
       "t.tgl_lahir = c.tgllahir"},
      {"bracketed telephone", "IFNULL(c.hp, '') = '' AND c.kode_area IS NOT NULL AND c.telpon LIKE '(%'",
       "t.no_telp = LEFT(REGEXP_REPLACE(CONCAT(c.kode_area, c.telpon), '[^0-9]', ''), 15)"},
      {"telephone of 20 digits", "IFNULL(c.hp, '') = '' AND c.telpon = '(5512) 3456-7890 1234'",
       "t.no_telp = '027455123456789'"},
      {"no telephone", "IFNULL(c.hp, '') = '' AND c.kode_area IS NULL", "t.no_telp = '9999999'"},
      {"relation T7", "c.slik_kode_hubungan_ljk = 'T7'", "t.hub_dgn_bank = 'T7'"},
      {"relation the seed maps to n", "c.slik_kode_hubungan_ljk = 'N'", "t.hub_dgn_bank = 'N'"},
      {"unmapped region",
       "NOT EXISTS (SELECT 1 FROM " + b.bank.M("scv_ref_kotakab") +
           " r WHERE FIND_IN_SET(LOWER(TRIM(c.kota_kab)), REPLACE(LOWER(r.value_qxb), ' ', '')))",
       "t.kota_kab = '0000'"},
  };
  for (const auto& p : picks) {
    const int64_t picked = b.bank.Count("SELECT COUNT(*)" + from + p.where);
    EXPECT_GT(picked, 0) << p.what;
    const auto wrong = b.bank.Query("SELECT t.cif, t.no_id_usaha, t.nama_pemegang_kuasa, t.gol_nasabah, "
                                    "t.no_telp, t.kota_kab" + from + p.where + " AND NOT (" + p.check + ")");
    std::string shown;
    for (const auto& r : wrong.rows) {
      for (const auto& v : r) shown += v.value_or("NULL") + "|";
      shown += "\n";
    }
    EXPECT_EQ(wrong.rows.size(), 0u) << p.what << "\n" << shown;
  }
  // The core id with a stray "#": its cleaned key names no customer, so every mapping gives
  // its default.
  const std::string lone = b.bank.One("SELECT nasabah_id FROM " + b.bank.M("nasabah") +
                                      " WHERE nasabah_id LIKE '%#'");
  ASSERT_NE(lone, "<none>");
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Table() +
                             " WHERE cif = ? AND hub_dgn_bank = 'N' AND hub_pihak_terkait = '20' "
                             "AND jenis_id = 'KTP'",
                         {lone.substr(0, lone.size() - 1)}),
            1);

  // Every row: the fixed columns and the rule-bound lengths.
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Table() +
                         " WHERE detail <> 'D' OR flag_fraud <> '1' OR hub_dgn_bank NOT REGEXP "
                         "'^(N|T[1-7])$' OR no_telp = '' OR nama = '' OR alamat = ''"),
            0);
}

INSTANTIATE_TEST_SUITE_P(Generations, ScvDnRun, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

// A stop after the second batch and a failed statement in either kind of batch leave the
// table as the last complete run wrote it; the run says why it ended.
TEST(ScvDnRewrite, StopOrFailureKeepsTheLastRun) {
  DnBank b(2);
  ASSERT_TRUE(b.main);
  // Enough customers for two full batches and an open one: savings with a month-end balance.
  b.bank.Exec("INSERT INTO " + b.bank.M("nasabah") +
              " (nasabah_id, nama_nasabah, jenis_debitur, no_id) SELECT CONCAT('ZZ', "
              "LPAD(seq, 5, '0')), CONCAT('NASABAH ', seq), '0', '3471' FROM " + b.bank.M("seq_1_to_4500"));
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung") +
              " (no_rekening, nasabah_id) SELECT CONCAT('TZ', LPAD(seq, 5, '0')), "
              "CONCAT('ZZ', LPAD(seq, 5, '0')) FROM " + b.bank.M("seq_1_to_4500"));
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung_history") +
              " (no_rekening, tanggal, saldo_akhir) SELECT CONCAT('TZ', LPAD(seq, 5, '0')), "
              "'2025-12-31', 1000 FROM " + b.bank.M("seq_1_to_4500"));
  // A second id that cleans to the first's key: the first row of the key wins.
  b.bank.Exec("INSERT INTO " + b.bank.M("nasabah") +
              " (nasabah_id, nama_nasabah, jenis_debitur, no_id) VALUES ('ZZ00001#', 'KEMBAR', "
              "'0', '3471')");
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung") + " (no_rekening, nasabah_id) VALUES "
              "('TZ99999', 'ZZ00001#')");
  b.bank.Exec("INSERT INTO " + b.bank.M("tabung_history") +
              " (no_rekening, tanggal, saldo_akhir) VALUES ('TZ99999', '2025-12-31', 1000)");
  const std::string done = b.Run(b.Job());
  ASSERT_EQ(done.rfind("✅ Selesai! ", 0), 0u) << done;
  EXPECT_EQ(b.bank.One("SELECT GROUP_CONCAT(nama) FROM " + b.Table() + " WHERE cif = 'ZZ00001'"),
            "NASABAH 1");
  const std::string before = b.Checksum();
  ASSERT_TRUE(b.Logged("processing|50|Diproses: 4000 nasabah..."));

  {
    std::stop_source stop;
    std::vector<int> seen;
    SetDnBatchHookForTest([&](int batch) {
      seen.push_back(batch);
      if (batch == 2) stop.request_stop();
    });
    EXPECT_EQ(b.Run(b.Job(stop.get_token())), "!dibatalkan");
    SetDnBatchHookForTest(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.Checksum(), before);
  }

  // An identity number longer than its column fails the batch that holds it.
  struct Case {
    const char* id;
    const char* line;
  } cases[] = {{"ZZ00100", "error|100|Error insert batch nasabah: "},
               {"ZZ04400", "error|100|Error insert sisa batch nasabah: "}};
  for (const auto& c : cases) {
    b.bank.Exec("UPDATE " + b.bank.M("nasabah") + " SET no_id = REPEAT('9', 40) WHERE nasabah_id = ?",
                {std::string(c.id)});
    const std::string got = b.Run(b.Job());
    EXPECT_EQ(got.rfind("!", 0), 0u) << c.id << ": " << got;
    EXPECT_TRUE(b.Logged(c.line)) << c.id;
    EXPECT_EQ(b.Checksum(), before) << c.id;
    b.bank.Exec("UPDATE " + b.bank.M("nasabah") + " SET no_id = '3471' WHERE nasabah_id = ?",
                {std::string(c.id)});
  }
  // Undisturbed, the same run again (new ids, so no checksum to compare).
  EXPECT_EQ(b.Run(b.Job()), done);
}

}  // namespace
}  // namespace rovalt::scv
