// The whole update-data job on the filled demo month, judged by what the combined office, the
// eliminations, the reconciliation and the balance check promise together.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "modules/lapbul/update_data/update_data.h"
#include "modules/lapbul/worker_service.h"
#include "update_data_fixture.h"

namespace rovalt::testing {
namespace {

class UdBankMonth : public UpdateDataMonth {
 protected:
  // The job runs in the test's own task, its progress in the test's own store.
  progress::ProgressState Run() {
    lapbul::Job job;
    job.code = "updatedata";
    job.periode = "202512";
    job.prefix = "202512_0";
    job.target = target_->Get();
    job.store = &store_;
    job.conns = std::make_shared<lapbul::JobConns>();
    job.audit_service = audit_.get();
    lapbul::update_data::HitungUpdateDataTask(job);
    return store_.Get("updatedata");
  }

  progress::Store store_;
};

TEST_F(UdBankMonth, EveryOfficeBalancesAndTheCombinedOfficeHoldsNoInterOfficePosition) {
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  // Not a vacuous check: the month has offices with assets and savings to reconcile.
  ASSERT_GT(
      Num("SELECT COUNT(DISTINCT sandi_kantor) FROM " + F("01") +
          " WHERE sandi_pos = '1000000000' AND jumlah <> 0 AND sandi_kantor NOT IN ('000', '')"),
      1);
  ASSERT_GT(
      Num("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_pos = '2102010100' AND jumlah <> 0"),
      1);
  ASSERT_GT(Num("SELECT COUNT(*) FROM " + F("11")), 10);
  // Assets = liabilities + equity at every office, "000" included.
  EXPECT_EQ(
      Column("SELECT sandi_kantor FROM " + F("01") +
             " WHERE sandi_kantor <> '' GROUP BY sandi_kantor HAVING "
             "SUM(CASE WHEN sandi_pos = '1000000000' THEN jumlah ELSE 0 END) <> "
             "SUM(CASE WHEN sandi_pos IN ('2000000000', '3000000000') THEN jumlah ELSE 0 END)"),
      std::vector<std::string>{});
  EXPECT_EQ(Column("SELECT CONCAT(sandi_pos, ':', jumlah) FROM " + F("01") +
                   " WHERE sandi_kantor = '000' AND sandi_pos IN ('1204000000', '2203000000') AND "
                   "jumlah <> 0"),
            std::vector<std::string>{});
  // The combined office of Form 01_1 is the offices' sum.
  EXPECT_EQ(
      Column("SELECT o.sandi_pos FROM (SELECT sandi_pos, SUM(jumlah) s FROM " + F("01_1") +
             " WHERE sandi_kantor NOT IN ('000', '') GROUP BY sandi_pos) o JOIN " + F("01_1") +
             " c ON c.sandi_pos = o.sandi_pos AND c.sandi_kantor = '000' WHERE c.jumlah <> o.s"),
      std::vector<std::string>{});
  // Every reconciled office's detail total equals its reference (savings, deposits, loans).
  for (const auto& [pos, form, column] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"2102010100", "11", "nominal"},
           {"2102020100", "12", "nominal"},
           {"1104010100", "06", "baki_debet"}})
    EXPECT_EQ(
        Column("SELECT r.sandi_kantor FROM (SELECT sandi_kantor, SUM(jumlah) s FROM " + F("01") +
               " WHERE sandi_pos = '" + pos +
               "' AND sandi_kantor NOT IN ('000', '') GROUP BY sandi_kantor) r LEFT JOIN (SELECT "
               "sandi_kantor, SUM(" +
               column + ") s FROM " + F(form) +
               " GROUP BY sandi_kantor) d USING (sandi_kantor) WHERE NOT r.s <=> IFNULL(d.s, 0)"),
        std::vector<std::string>{})
        << pos;
}

TEST_F(UdBankMonth, AnAdjustedAssetIsClosedByTheBalanceBookingAtItsOfficeAndTheCombinedOffice) {
  // A cash row of office 002 that the manual adjustment lowers by 250.
  Exec("INSERT INTO " + F("01") +
       " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_real, "
       "penyesuaian) VALUES ('D01', '002', '1101019999', 'Kas uji', 0, 0, -250)");
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(
      Column(
          "SELECT CONCAT_WS('|', record_id, nilai_awal, nilai_baru, RIGHT(keterangan, 9)) FROM " +
          rep_ +
          ".sys_audit_adjustment WHERE form_code = 'form0200' AND tipe_penyesuaian = "
          "'PENYESUAIAN_SELISIH' ORDER BY record_id"),
      (std::vector<std::string>{"pos:4102990000, ktr:000|0.00|-250.00|(-250.00)",
                                "pos:4102990000, ktr:002|0.00|-250.00|(-250.00)"}));
  EXPECT_EQ(
      Column("SELECT sandi_kantor FROM " + F("01") +
             " WHERE sandi_kantor IN ('000', '002') GROUP BY sandi_kantor HAVING "
             "SUM(CASE WHEN sandi_pos = '1000000000' THEN jumlah ELSE 0 END) <> "
             "SUM(CASE WHEN sandi_pos IN ('2000000000', '3000000000') THEN jumlah ELSE 0 END)"),
      std::vector<std::string>{});
}

}  // namespace
}  // namespace rovalt::testing
