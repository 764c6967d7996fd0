// The refresh of the governance forms from LAPBUL and TKS over the real server: the rows equal
// the test's own reading of the sources, a missing source leaves its forms as they were and is
// named, and a prefix is checked before any statement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ltbpr_host.h"

namespace rovalt::testing {
namespace {

TEST_F(LtbprServer, SyncRebuildsTheGovernanceFormsFromTheSourcesAndKeepsFormsWithoutOne) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  const std::string f002 = db::QuoteIdent(host_->Rep(), "202512_0_lbi_2018_00_2");
  // The demo bank's committee codes sit on one director and one commissioner; the others read
  // as "00", and an empty independence flag as "1".
  host_->pool->Exec("UPDATE " + f002 + " SET komisaris_independen = '' "
                    "WHERE TRIM(jabatan) = '120' ORDER BY id LIMIT 1");
  host_->pool->Exec("INSERT INTO tks_laporan (periode, tahun, semester, peringkat_komposit_gcg, "
                    "analisis_umum_gcg) VALUES ('20251231', 2025, 2, 6, '   ')");
  host_->pool->Exec("DELETE FROM " + Table("202512_0", "ltbpr_E0201"));

  auto r = Post("/api/ltbpr/sync-lapbul", R"({"prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseMessage"], "Data berhasil disinkronisasi dari Lapbul & TKS");
  EXPECT_FALSE(j.contains("skipped"));
  auto count = [&](const std::string& where) {
    return std::stoll(Scalar("SELECT COUNT(*) FROM " + f002 + " WHERE " + where));
  };
  EXPECT_EQ(j["responseData"],
            json::Json({{"E0100", 1},
                        {"E0201", count("TRIM(jabatan) IN ('110','120')")},
                        {"E0202", count("TRIM(jabatan) IN ('210','220')")},
                        {"E0204", count("1")}}))
      << r->body;
  // The demo's board: two directors, two commissioners (one stored as " 210 "), four in all.
  EXPECT_EQ(j["responseData"], json::Json({{"E0100", 1}, {"E0201", 2}, {"E0202", 2}, {"E0204", 4}}));
  EXPECT_EQ(Rows("SELECT nama, nik, komite_audit, komite_pemantau_risiko, komite_remunerasi, "
                 "komite_manrisk, komite_lainnya, pihak_independent, kode_komponen, jenis FROM " +
                 Table("202512_0", "ltbpr_E0204") + " ORDER BY id"),
            Rows("SELECT nama, nik, IFNULL(NULLIF(TRIM(komite_audit), ''), '00'), "
                 "IFNULL(NULLIF(TRIM(komite_pemantauan), ''), '00'), "
                 "IFNULL(NULLIF(TRIM(komite_renum_dan_nominasi), ''), '00'), "
                 "IFNULL(NULLIF(TRIM(komite_manajemen_resiko), ''), '00'), '00', "
                 "IFNULL(NULLIF(TRIM(komisaris_independen), ''), '1'), '013201000000', '0' FROM " +
                 f002 + " ORDER BY id"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", "ltbpr_E0204") +
                   " WHERE komite_audit = '01' OR komite_pemantau_risiko = '02'"),
            "2");
  // A rating outside 1–5 and a blank analysis give the defaults.
  EXPECT_EQ(Rows("SELECT peringkat, penjelasan FROM " + Table("202512_0", "ltbpr_E0100")),
            "2|Penerapan Tata Kelola BPR secara umum telah memadai sesuai dengan regulasi OJK.\n");

  // Without Form 00_2 the board forms keep their rows and are named; A0301, emptied, refills.
  const std::string e0204 = Rows("SELECT * FROM " + Table("202512_0", "ltbpr_E0204") + " ORDER BY id");
  host_->pool->Exec("DELETE FROM " + Table("202512_0", "ltbpr_A0301"));
  host_->pool->Exec("RENAME TABLE " + f002 + " TO " + db::QuoteIdent(host_->Rep(), "away_00_2"));
  r = Post("/api/ltbpr/sync-lapbul", R"({"prefixtable":"202512_0","jenispelaporan":"0"})");
  j = Body(r);
  EXPECT_EQ(j["responseCode"], "00") << r->body;
  EXPECT_EQ(j["responseMessage"], "Sinkronisasi sebagian: E0201, E0202, E0204");
  EXPECT_EQ(j["message"], j["responseMessage"]);
  ASSERT_EQ(j["skipped"].size(), 3u);
  EXPECT_EQ(j["skipped"][0]["form"], "E0201");
  EXPECT_EQ(j["skipped"][0]["reason"], "Form 00_2 LAPBUL tidak ditemukan");
  EXPECT_EQ(j["responseData"]["A0301"], 1);
  EXPECT_EQ(j["responseData"]["E0204"],
            std::stoll(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", "ltbpr_E0204"))));
  EXPECT_EQ(Rows("SELECT * FROM " + Table("202512_0", "ltbpr_E0204") + " ORDER BY id"), e0204);
  host_->pool->Exec("RENAME TABLE " + db::QuoteIdent(host_->Rep(), "away_00_2") + " TO " + f002);

  // Without the rating table the overview keeps its default rating and is refreshed.
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0100") + " SET peringkat = '5'");
  host_->pool->Exec("RENAME TABLE tks_laporan TO tks_laporan_away");
  r = Post("/api/ltbpr/sync-lapbul", R"({"prefixTable":"202512_0"})");
  EXPECT_EQ(Body(r)["responseMessage"], "Data berhasil disinkronisasi dari Lapbul & TKS") << r->body;
  EXPECT_EQ(Scalar("SELECT peringkat FROM " + Table("202512_0", "ltbpr_E0100")), "2");
  host_->pool->Exec("RENAME TABLE tks_laporan_away TO tks_laporan");

  // A prefix without tables answers an empty map.
  r = Post("/api/ltbpr/sync-lapbul", R"({"prefixTable":"209912_0"})");
  EXPECT_EQ(Body(r)["responseCode"], "00");
  EXPECT_EQ(Body(r)["responseData"], json::Json::object());

  struct Case {
    std::string body, message;
  };
  const std::vector<Case> refused = {
      {R"({"prefixTable":""})", "prefixTable wajib diisi"},
      {R"({})", "prefixTable wajib diisi"},
      {R"({"prefixTable":"x`y"})", "prefixTable tidak valid: x`y"},
      {R"({"prefixTable":"202512_0; DROP"})", "prefixTable tidak valid: 202512_0; DROP"},
      {R"({"prefixTable":5})", "Payload tidak valid: prefixTable harus berupa teks"},
      {R"({"prefixTable":"202512_0","jenisPelaporan":"9"})", "jenisPelaporan tidak valid: 9"},
      {R"(nope)", "Payload tidak valid: bukan objek JSON"},
  };
  const auto before = Checksums();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    r = Post("/api/ltbpr/sync-lapbul", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["responseCode"], "400");
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
  }
  EXPECT_EQ(Checksums(), before);
}

}  // namespace
}  // namespace rovalt::testing
