// The report list over the real server on a fresh bank: empty at first, then exactly the
// register's LTBPR rows, newest period first and the later id first within a period.

#include <gtest/gtest.h>

#include <string>

#include "ltbpr_host.h"

namespace rovalt::testing {
namespace {

class LtbprList : public LtbprServer {
 protected:
  httplib::Result List(bool signed_in = true) {
    return host_->Send("GET", "/api/ltbpr/list-laporan", "", signed_in);
  }
};

TEST_F(LtbprList, ListsOnlyLtbprRowsNewestFirstWithTheirFields) {
  auto r = List(false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);

  r = List();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseMessage"], "Sukses mengambil daftar laporan LTBPR");
  EXPECT_EQ(j["responseData"], json::Json::array()) << r->body;

  const std::string created = CreateOk(R"({"tahun":2025,"bulan":12,"jenisPelaporan":"0"})");
  // Rows the register may hold beside it: an older period, a correction of the same period
  // written later by an earlier release without a prefix (listed as stored), and another
  // module's report that must stay out.
  const std::string core = db::QuoteIdent(host_->Main(), "status_pelaporan");
  const std::string insert =
      "INSERT INTO " + core + " (kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
      "tanggal_dibuat, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table) VALUES "
      "(?, ?, ?, ?, 12, ?, '2024-03-05 10:11:12', 'Budi', ?, ?, ?)";
  host_->pool->Exec(insert, {"LTBPR", "Pelaporan 2024", "202412", 2024, "Sudah Lapor", "0", db::Null{}, "202412_0"});
  const std::string correction = std::to_string(
      host_->pool->Exec(insert, {"LTBPR", "Pelaporan 2025", "202512", 2025, "", "2", "S-12/OJK", ""})
          .last_insert_id);
  host_->pool->Exec(insert, {"RBBPRK27", "Rencana 2026", "202612", 2026, "Draft", "0", db::Null{}, "202612_0"});

  r = List();
  ASSERT_TRUE(r);
  j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  const auto& list = j["responseData"];
  ASSERT_TRUE(list.is_array()) << r->body;
  ASSERT_EQ(list.size(), 3u) << r->body;
  const std::string today = Scalar("SELECT DATE_FORMAT(NOW(), '%Y-%m-%d')");
  struct Want {
    std::string id, periode, dibuat, status, jenis;
    json::Json no_surat;
    std::string prefix;
  };
  const Want want[] = {
      {correction, "202512", "2024-03-05", "", "2", "S-12/OJK", ""},
      {created, "202512", today, "Draft", "0", "", "202512_0"},
      {"", "202412", "2024-03-05", "Sudah Lapor", "0", nullptr, "202412_0"},
  };
  for (size_t i = 0; i < 3; ++i) {
    const auto& row = list[i];
    const Want& w = want[i];
    if (!w.id.empty()) { EXPECT_EQ(std::to_string(row["id"].get<int64_t>()), w.id) << i; }
    EXPECT_EQ(row["kode_laporan"], "LTBPR") << i;
    EXPECT_EQ(row["periode"], w.periode) << i;
    EXPECT_EQ(row["dibuat"], w.dibuat) << i;
    EXPECT_EQ(row["status_lapor"], w.status) << i;
    EXPECT_EQ(row["jenis_pelaporan"], w.jenis) << i;
    EXPECT_EQ(row["no_surat"], w.no_surat) << i;
    EXPECT_EQ(row["prefix_table"], w.prefix) << i;
    EXPECT_TRUE(row.contains("nama_laporan") && row.contains("dibuat_oleh")) << i;
  }
  EXPECT_EQ(list[1]["nama_laporan"], "Pelaporan 2025");
  EXPECT_EQ(list[1]["dibuat_oleh"], host_->writer);
  EXPECT_EQ(list[2]["dibuat_oleh"], "Budi");
}

}  // namespace
}  // namespace rovalt::testing
