// The update step run as the job frame runs it, after DN, DK and DS on a generated demo bank:
// the holders it adds and the rows it removes against the test's own anti-joins, one audit entry
// per change, and a stop or a failed statement leaving the four tables and the log as they were.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "scv_worker_bank.h"

namespace rovalt::scv {
namespace {

constexpr const auto& kForms = kWorkerForms;

struct UpdateBank : WorkerBank {
  std::string T(int form) const { return Form(kForms[form]); }
};

class ScvUpdateRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    b_ = std::make_unique<UpdateBank>();
    if (!b_->main) return;
    UpdateBank& b = *b_;
    for (const char* code : {"DN", "DK"}) ASSERT_EQ(b.Run(b.Job(code)).rfind("✅", 0), 0u) << code;
    // A few savings held with another customer of the report, so DS writes shares.
    const std::string co = b.bank.One("SELECT MAX(cif) FROM " + b.T(0) +
                                      " WHERE cif REGEXP '^[A-Za-z0-9]+$'");
    b.bank.Exec("UPDATE " + b.bank.M("tabung") + " SET " + b.joint + " = CONCAT(nasabah_id, ';', ?) "
                "WHERE nasabah_id <> ? AND nasabah_id IN (SELECT cif FROM " + b.T(0) +
                ") ORDER BY no_rekening LIMIT 6",
                {co, co});
    ASSERT_EQ(b.Run(b.Job("DS")).rfind("✅", 0), 0u);
    ASSERT_GE(b.bank.Count("SELECT COUNT(*) FROM " + b.T(3)), 4);
  }
  static void TearDownTestSuite() { b_.reset(); }

  // Rows whose holder the report will not hold: a share of a core customer DN did not write
  // (whose telephone is longer than its column), unknown holders in the three other tables, and
  // more than 200 deposit accounts moved to keys of their own. Returns the added holder's key.
  static std::string Spoil() {
    UpdateBank& b = *b_;
    const std::string holder = b.bank.One(
        "SELECT c.nasabah_id FROM " + b.bank.M("nasabah") + " c WHERE c.nasabah_id REGEXP "
        "'^[A-Za-z0-9]+$' AND c.nasabah_id NOT IN (SELECT cif FROM " + b.T(0) +
        ") ORDER BY c.nasabah_id LIMIT 1");
    b.bank.Exec("UPDATE " + b.bank.M("nasabah") + " SET hp = '1234567890123456' WHERE nasabah_id = ?",
                {holder});
    b.bank.Exec("UPDATE " + b.T(3) + " SET cif = ? ORDER BY no_rekening LIMIT 1", {holder});
    b.bank.Exec("UPDATE " + b.T(3) + " SET cif = 'NOSUCH99' ORDER BY no_rekening DESC LIMIT 1");
    b.bank.Exec("UPDATE " + b.T(1) + " SET cif = 'NOSUCH98' LIMIT 2");
    b.bank.Exec("UPDATE " + b.T(2) + " SET cif = CONCAT('ZQ', LEFT(MD5(no_rekening), 10)) "
                "WHERE jenis_simpanan = 'TAB' ORDER BY no_rekening LIMIT 250");
    return holder;
  }

  static std::unique_ptr<UpdateBank> b_;
};
std::unique_ptr<UpdateBank> ScvUpdateRun::b_;

TEST_F(ScvUpdateRun, AddsTheMissingHoldersAndRemovesTheOrphansEachWithItsEntry) {
  ASSERT_TRUE(b_ && b_->main);
  UpdateBank& b = *b_;
  const std::string holder = Spoil();
  ASSERT_FALSE(holder.empty());

  // The customers after the run: DN's and the joint holders the core knows.
  const std::string known = "(SELECT cif FROM " + b.T(0) + " UNION SELECT j.cif FROM " + b.T(3) +
                            " j JOIN " + b.bank.M("nasabah") + " c ON c.nasabah_id = j.cif)";
  const std::string no_deposit = " AND cif NOT IN (SELECT cif FROM " + b.T(2) +
                                 ") AND cif NOT IN (SELECT cif FROM " + b.T(3) + ")";
  struct Case {
    const char* tipe;
    std::string table, where;
    long long rows = 0, keys = 0;
  } cases[] = {
      {"CLEANUP_ORPHAN_SIMPANAN_JOINT", b.T(3), "cif NOT IN " + known},
      {"CLEANUP_ORPHAN_KEWAJIBAN", b.T(1), "cif NOT IN " + known},
      {"CLEANUP_ORPHAN_SIMPANAN", b.T(2), "cif NOT IN " + known},
      {"CLEANUP_NASABAH_TANPA_SIMPANAN", known + " k", "1" + no_deposit},
      {"CLEANUP_KEWAJIBAN_TANPA_SIMPANAN", b.T(1), "cif IN " + known + no_deposit},
  };
  for (auto& c : cases) {
    c.rows = b.bank.Count("SELECT COUNT(*) FROM " + c.table + " WHERE " + c.where);
    c.keys = b.bank.Count("SELECT COUNT(DISTINCT cif) FROM " + c.table + " WHERE " + c.where);
    EXPECT_GT(c.rows, 0) << c.tipe;
  }
  EXPECT_GT(cases[2].keys, 200);

  const std::string summary = b.Run(b.Job("updateData"));
  EXPECT_EQ(summary, "✅ Selesai! Missing CIF: 1 | Hapus: Joint=" + std::to_string(cases[0].rows) +
                         ", Kewajiban=" + std::to_string(cases[1].rows) +
                         ", Simpanan=" + std::to_string(cases[2].rows) +
                         ", Nasabah=" + std::to_string(cases[3].rows) +
                         ", Kewajiban Tanpa Simpanan=" + std::to_string(cases[4].rows));
  EXPECT_TRUE(b.Logged("processing|20|📦 Total missing CIF: 1"));
  EXPECT_TRUE(b.Logged("processing|50|💾 Insert missing CIF 1/1"));
  EXPECT_TRUE(b.Logged("processing|55|🗑️ Membersihkan orphan records..."));

  // The added holder, its telephone cut to its column, and its entry.
  EXPECT_EQ(b.bank.One("SELECT CONCAT(detail, '|', no_telp, '|', flag_fraud) FROM " + b.T(0) +
                       " WHERE cif = ?", {holder}),
            "D|123456789012345|1");
  const std::string entries = "SELECT COUNT(*) FROM " + b.Audit() +
                              " WHERE modul = 'SCV' AND periode = '202512' AND prefix_table = "
                              "'202512_0' AND form_code = 'updateData' AND field_name = 'cif' ";
  EXPECT_EQ(b.bank.Count(entries + "AND tipe_penyesuaian = 'INSERT_MISSING_CIF' AND record_id = ? "
                         "AND nilai_baru = ? AND table_name = '202512_0_scv_nasabah' AND "
                         "keterangan LIKE CONCAT('Auto-insert CIF ', ?, ' (%) dari joint account')",
                         {holder, holder, holder}),
            1);
  for (const auto& c : cases) {
    EXPECT_EQ(b.bank.Count(entries + "AND tipe_penyesuaian = ? AND record_id = nilai_awal AND "
                           "keterangan LIKE CONCAT('Hapus % CIF ', record_id, ' (%')",
                           {std::string(c.tipe)}),
              c.keys)
        << c.tipe;
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM information_schema.statistics WHERE "
                           "table_schema = ? AND table_name = ? AND column_name = 'cif'",
                           {b.bank.main() + "_pelaporan", std::string("202512_0_") + kForms[i]}) > 0,
              true)
        << kForms[i];

  // Again: nothing to mend, and the log holds the latest run's corrections only.
  EXPECT_EQ(b.Run(b.Job("updateData")),
            "✅ Selesai! Missing CIF: 0 | Hapus: Joint=0, Kewajiban=0, Simpanan=0, Nasabah=0, "
            "Kewajiban Tanpa Simpanan=0");
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Audit() +
                         " WHERE modul = 'SCV' AND periode = '202512' AND prefix_table = '202512_0'"),
            0);
}

// A delete that fails counts no row and takes its entries back; the other clean-ups go on.
TEST_F(ScvUpdateRun, AFailedDeleteCountsNoneAndLeavesNoEntry) {
  ASSERT_TRUE(b_ && b_->main);
  UpdateBank& b = *b_;
  ASSERT_FALSE(Spoil().empty());
  const std::string trigger = db::QuoteIdent(b.bank.main() + "_pelaporan", "loans_kept");
  b.bank.Exec("CREATE TRIGGER " + trigger + " BEFORE DELETE ON " + b.T(1) +
              " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'hapus ditolak'");
  const long long loans = b.bank.Count("SELECT COUNT(*) FROM " + b.T(1));
  const std::string got = b.Run(b.Job("updateData"));
  b.bank.Exec("DROP TRIGGER " + trigger);
  EXPECT_NE(got.find("Kewajiban=0, Simpanan=250,"), std::string::npos) << got;
  EXPECT_NE(got.find("Kewajiban Tanpa Simpanan=0"), std::string::npos) << got;
  EXPECT_TRUE(b.Logged("processing|70|🗑️ Hapus orphan kewajiban: 0"));
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.T(1)), loans);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Audit() + " WHERE modul = 'SCV' AND "
                         "tipe_penyesuaian LIKE 'CLEANUP%KEWAJIBAN%'"),
            0);
  EXPECT_EQ(b.bank.Count("SELECT COUNT(*) FROM " + b.Audit() + " WHERE modul = 'SCV' AND "
                         "tipe_penyesuaian = 'CLEANUP_ORPHAN_SIMPANAN'"),
            250);
}

// A stop after the first clean-up and a statement failing after the inserts and a clean-up leave
// the four tables and the log, an older entry of the step included, as they were.
TEST_F(ScvUpdateRun, StopOrFailureKeepsTheTablesAndTheLog) {
  ASSERT_TRUE(b_ && b_->main);
  UpdateBank& b = *b_;
  ASSERT_FALSE(Spoil().empty());
  b.bank.Exec("INSERT INTO " + b.Audit() + " (modul, periode, prefix_table, form_code, table_name, "
              "record_id, field_name, tipe_penyesuaian, nilai_awal, nilai_baru, keterangan) VALUES "
              "('SCV', '202512', '202512_0', 'updateData', '202512_0_scv_nasabah', 'OLD1', 'cif', "
              "'INSERT_MISSING_CIF', '', 'OLD1', 'dari run sebelumnya')");
  const std::string before = b.Checksums();
  const std::string trigger = db::QuoteIdent(b.bank.main() + "_pelaporan", "audit_refuses");

  struct Case {
    const char* name;
    std::function<void()> break_it, mend;
    int stop_after;    // clean-up after which the run is stopped; 0: none
    const char* want;  // in the error the run throws
    const char* line;  // the step's own line; "" for none
  } cases[] = {
      {"stop", [] {}, [] {}, 1, "dibatalkan", ""},
      {"failed entry write",
       [&] {
         b.bank.Exec("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + b.Audit() +
                     " FOR EACH ROW BEGIN IF NEW.tipe_penyesuaian = 'CLEANUP_ORPHAN_KEWAJIBAN' "
                     "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'audit ditolak'; END IF; END");
       },
       [&] { b.bank.Exec("DROP TRIGGER " + trigger); }, 0, "audit ditolak",
       "error|100|Error audit orphan kewajiban: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.break_it();
    std::stop_source stop;
    std::vector<int> seen;
    SetUpdateDataHookForTest([&](int cleanup) {
      seen.push_back(cleanup);
      if (cleanup == c.stop_after) stop.request_stop();
    });
    const std::string got = b.Run(b.Job("updateData", stop.get_token()));
    SetUpdateDataHookForTest(nullptr);
    c.mend();
    EXPECT_EQ(got.rfind("!", 0), 0u) << got;
    EXPECT_NE(got.find(c.want), std::string::npos) << got;
    if (*c.line) {
      EXPECT_TRUE(b.Logged(c.line)) << c.line;
    }
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(b.Checksums(), before);
  }
  // Mended, the run goes through.
  EXPECT_EQ(b.Run(b.Job("updateData")).rfind("✅ Selesai! Missing CIF: 1 |", 0), 0u);
}

}  // namespace
}  // namespace rovalt::scv
