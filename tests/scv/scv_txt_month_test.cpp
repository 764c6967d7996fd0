// A computed month's upload package through the real server on the demo bank: the four steps run
// over their routes, then the archive checked against the test's own reading of the core: a
// written-off loan's line byte for byte from the loan and its month-end row alone, and the
// deposit file's balances adding up to the core's month-end balances.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "scv_txt_server.h"

namespace rovalt::testing {
namespace {

class ScvTxtMonth : public ScvTxtServer {
 protected:
  // One step of December's routine report over its routes, waited for with a bound; its end state.
  json::Json RunStep(const std::string& code) {
    const std::string path = "/api/scv/hitung/" + code;
    const json::Json started = Body(Post(path + "/hitung?periode=202512&prefixTable=202512_0", ""));
    EXPECT_EQ(started.value("success", false), true) << code << " " << started.dump();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    json::Json p = Body(Get(path + "/progress"));
    while (p.value("status", "") == "processing" && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      p = Body(Get(path + "/progress"));
    }
    return p;
  }
  std::string M(const char* table) const { return db::QuoteIdent(host_->Main(), table); }
};

TEST_F(ScvTxtMonth, WrittenOffLoanLineAndDepositBalancesAsTheCoreHasThem) {
  // The core columns DS reads that the generated core lacks: the month-end accrual postings and a
  // rollover's own date and former rate.
  host_->pool->Exec("ALTER TABLE " + M("deptrans") + " ADD COLUMN IF NOT EXISTS BUNGA_TRANS_BMHD DECIMAL(20,2)");
  host_->pool->Exec("ALTER TABLE " + M("dep_history_perpanjangan") +
                    " ADD COLUMN IF NOT EXISTS tgl_perpanjangan DATE, ADD COLUMN IF NOT EXISTS suku_bunga_lama DECIMAL(7,4)");
  host_->pool->Exec("UPDATE " + M("dep_history_perpanjangan") +
                    " SET tgl_perpanjangan = tgl_registrasi_baru, suku_bunga_lama = 7");
  // The generated bank's written-off loans belong to customers without a deposit: the first is
  // given one, moved from another customer, so the pick below finds a depositor.
  const std::string month_end = " h ON h.no_rekening = k.no_rekening AND h.tanggal = '2025-12-31'";
  const std::string debtor =
      Scalar("SELECT k.nasabah_id FROM " + M("kredit") + " k JOIN " + M("kredit_history") +
             month_end + " WHERE h.saldo_debius > 0 ORDER BY k.no_rekening LIMIT 1");
  ASSERT_NE(debtor, "<null>") << "the demo bank has no written-off loan";
  host_->pool->Exec("UPDATE " + M("deposito") + " SET nasabah_id = ? WHERE no_rekening = (SELECT "
                    "no_rekening FROM " + M("deposito_history") + " WHERE tanggal = '2025-12-31' "
                    "AND saldo_akhir > 0 ORDER BY no_rekening LIMIT 1)",
                    {debtor});
  EnsureDecember();
  for (const char* code : {"DN", "DK", "DS", "updateData"}) {
    const json::Json end = RunStep(code);
    ASSERT_EQ(end.value("status", ""), "done") << code << " " << end.dump() << "\n" << host_->Out();
  }
  SetParticipant("60012345");

  // A written-off loan of a customer who also holds a deposit, and its line built from `kredit`
  // and `kredit_history` alone: the kind by the loan's nature code (03 when unmapped), quality H,
  // the limit never below the balance, the arrears the whole balance, no interest arrears, the
  // collateral "none", the loan's own dates and its business category (4 when unmapped).
  const std::string pick =
      "SELECT CONCAT_WS('|', 'D', k.nasabah_id, k.no_rekening, "
      "IFNULL(ELT(FIELD(TRIM(k.bi_sifat), '1', '2', '3'), '01', '02', '03'), '03'), 'H', "
      "GREATEST(ROUND(k.jml_pinjaman), ROUND(h.saldo_debius)), ROUND(h.saldo_debius), "
      "ROUND(h.saldo_debius), '0', '300', DATE_FORMAT(k.tgl_realisasi, '%Y%m%d'), "
      "DATE_FORMAT(k.tgl_jatuh_tempo, '%Y%m%d'), "
      "IF(TRIM(k.kode_jenis_usaha) IN ('1', '2', '3', '4'), TRIM(k.kode_jenis_usaha), '4')) FROM " +
      M("kredit") + " k JOIN " + M("kredit_history") + month_end +
      " WHERE h.saldo_debius > 0 AND (k.kode_chanelling IS NULL OR k.kode_chanelling IN ('', '000'))"
      " AND k.nasabah_id REGEXP '^[A-Za-z0-9]+$' AND k.no_rekening REGEXP '^[A-Za-z0-9]+$'"
      // nature 6 has several codes in the reference table: not a line to build by hand
      " AND IFNULL(TRIM(k.bi_sifat), '') <> '6' AND k.jml_pinjaman IS NOT NULL"
      " AND k.tgl_realisasi > '1901-01-01' AND k.tgl_jatuh_tempo >= k.tgl_realisasi"
      " AND k.nasabah_id IN (SELECT d.nasabah_id FROM " + M("deposito") + " d JOIN " +
      M("deposito_history") + " h ON h.no_rekening = d.no_rekening AND h.tanggal = '2025-12-31'"
      " WHERE h.saldo_akhir > 0) ORDER BY k.no_rekening LIMIT 1";
  const std::string want = Scalar(pick);
  ASSERT_NE(want, "<null>") << "the demo bank has no written-off loan of a depositor";
  const std::vector<std::string> key = Fields(want);

  const std::string savings =
      Scalar("SELECT SUM(s) FROM (SELECT ROUND(h.saldo_akhir) s FROM " + M("tabung") + " k JOIN " +
             M("nasabah") + " n ON n.nasabah_id = k.nasabah_id JOIN " + M("tabung_history") +
             month_end + " WHERE h.saldo_akhir > 0 UNION ALL SELECT ROUND(h.saldo_akhir) FROM " +
             M("deposito") + " k JOIN " + M("nasabah") + " n ON n.nasabah_id = k.nasabah_id JOIN " +
             M("deposito_history") + month_end + " WHERE h.saldo_akhir > 0) u");

  auto r = Post("/api/scv/generate-txt-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const auto entries = Entries(r->body);
  const std::vector<std::pair<std::string, size_t>> forms = {
      {"DK", 13}, {"DN", 19}, {"DSJ", 4}, {"DSN", 19}};
  const std::vector<std::string> tables = {"scv_kewajiban", "scv_nasabah", "scv_simpanan_joint",
                                           "scv_simpanan"};
  ASSERT_EQ(entries.size(), forms.size());
  std::vector<std::string> dk_lines, dsn_lines;
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(forms[i].first);
    EXPECT_EQ(entries[i].first, forms[i].first + "_60012345_20251231_M_R.txt");
    const std::string count = Scalar("SELECT COUNT(*) FROM " + Table("202512_0", tables[i]));
    const std::vector<std::string> l = Lines(entries[i].second);
    EXPECT_EQ(l.at(0), "H|60012345|20251231|M|R|" + count);
    EXPECT_EQ(std::to_string(l.size() - 1), count);
    // The generated bank holds no joint accounts: its joint file is the header alone.
    if (forms[i].first != "DSJ") { EXPECT_GT(l.size(), 1u) << "a computed month has rows"; }
    for (size_t n = 1; n < l.size(); ++n) {
      ASSERT_EQ(Fields(l[n]).size(), forms[i].second) << l[n];
      ASSERT_TRUE(l[n].starts_with("D|")) << l[n];
    }
    if (i == 0) dk_lines = l;
    if (i == 3) dsn_lines = l;
  }

  std::vector<std::string> found;
  for (size_t n = 1; n < dk_lines.size(); ++n) {
    const auto f = Fields(dk_lines[n]);
    if (f[1] == key[1] && f[2] == key[2] && f[4] == "H") found.push_back(dk_lines[n]);
  }
  EXPECT_EQ(found, std::vector<std::string>{want});

  int64_t total = 0;
  for (size_t n = 1; n < dsn_lines.size(); ++n) total += std::stoll(Fields(dsn_lines[n]).at(13));
  EXPECT_EQ(std::to_string(total), savings);
  EXPECT_EQ(Leftovers(), "");
}

}  // namespace
}  // namespace rovalt::testing
