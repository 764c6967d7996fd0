#pragma once
// One server and bank for the form data, raw-table and settings suites: two SCV reports made
// through the register route (202512_0 for reads and form writes, 202511_0 for the raw writes)
// and their working tables filled by the suite's own statements.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "scv_host.h"

namespace rovalt::testing {

class ScvApi : public ScvSuite {
 public:
  // Customers in 202512_0: more than one page of the largest size.
  static constexpr int kCustomers = 5100;

 protected:
  static void SetUpTestSuite() {
    ScvSuite::SetUpTestSuite();
    if (!host_->ready) return;
    for (const char* month : {"12", "11"}) {
      auto r = host_->Send("POST", "/api/scv/create-laporan",
                           std::string(R"({"tahun":"2025","bulan":")") + month +
                               R"(","jenis_pelaporan":"0","periode_pengiriman":"M"})");
      if (!r || r->status != 200) host_->ready = false;
    }
    const std::string rep = host_->Rep();
    auto& p = *host_->pool;
    p.Exec("INSERT INTO `" + rep + "`.`202512_0_scv_nasabah` (detail, cif, nama, tgl_lahir) SELECT "
           "'D', CONCAT('C', LPAD(seq, 7, '0')), CONCAT('Nasabah ', seq), '1980-01-01' FROM seq_1_to_" +
           std::to_string(kCustomers));
    p.Exec("INSERT INTO `" + rep + "`.`202512_0_scv_kewajiban` (detail, cif, no_rekening, kolek, plafon) "
           "SELECT 'D', CONCAT('C', LPAD(seq, 7, '0')), CONCAT('K', seq), '1', 1000 * seq FROM seq_1_to_20");
    p.Exec("INSERT INTO `" + rep + "`.`202512_0_scv_simpanan` (detail, cif, no_rekening, jenis_simpanan) "
           "SELECT 'D', CONCAT('C', LPAD(seq, 7, '0')), CONCAT('S', seq), "
           "ELT(1 + seq % 3, 'TAB', 'DEP', '') FROM seq_1_to_30");
    p.Exec("INSERT INTO `" + rep + "`.`202512_0_scv_simpanan_joint` (detail, cif, no_rekening, "
           "persen_kepemilikan) VALUES ('D','C0000001','J1',50),('D','C0000001','J1',50),"
           "('D','C0000002','J1',50)");
  }
  static httplib::Result Send(const std::string& method, const std::string& path,
                              const std::string& body = "") {
    return host_->Send(method, path, body);
  }
  static std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // `<reporting>`.`<name>`
  static std::string Rep(const std::string& name) { return db::QuoteIdent(host_->Rep(), name); }
  static std::string Checksum(const std::string& name) {
    return host_->pool->Query("CHECKSUM TABLE " + Rep(name)).rows[0][1].value_or("<null>");
  }
};

}  // namespace rovalt::testing
