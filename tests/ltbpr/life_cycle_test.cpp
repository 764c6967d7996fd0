// The register's life cycle over the real server on a generated bank: creation with its 29
// tables and initial content, the refusals that change nothing, the correction, the status in
// both registers, deletion of exactly the report's own tables, and the routes still to come.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ltbpr_host.h"
#include "modules/ltbpr/ltbpr_catalogue.h"

namespace rovalt::testing {
namespace {

// Expected duty text for board members whose Form 00_2 row has no keterangan. The test holds its
// own copy, so a changed wording in the module fails here.
constexpr const char* kDirectorDuty = "Memimpin dan mengelola kegiatan usaha operasional BPR";
constexpr const char* kCommissionerDuty = "Melakukan pengawasan dan pemberian nasihat kepada Direksi";

TEST_F(LtbprServer, CreatingAReportMakesItsTablesFillsItsFormsAndRefusesWhatWouldHarm) {
  // The year's newest assessment wins over one saved later for an earlier period.
  host_->pool->Exec("INSERT INTO tks_laporan (periode, tahun, semester, peringkat_komposit_gcg, "
                    "analisis_umum_gcg) VALUES ('20251231', 2025, 2, 3, 'Tata kelola cukup baik.')");
  host_->pool->Exec("INSERT INTO tks_laporan (periode, tahun, semester, peringkat_komposit_gcg, "
                    "analisis_umum_gcg) VALUES ('20250630', 2025, 1, 1, 'Lama.')");
  // dibuat_oleh is sent as X to show that the author is not taken from the body: the register row
  // below must name the host's writer.
  const std::string body = R"({"tahun":2025,"bulan":12,"dibuat_oleh":"X","kodeLaporan":""})";
  // The same body without a session must leave no table behind, so the sign-in check has to come
  // before any table is made.
  auto r = Post("/api/ltbpr/create-laporan", body, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(TablesOf("202512_0_ltbpr"), 0);

  r = Post("/api/ltbpr/create-laporan", body);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseMessage"], "Laporan baru berhasil dibuat") << r->body;
  const auto& d = j["responseData"];
  EXPECT_EQ(d["kodeLaporan"], "LTBPR");
  EXPECT_EQ(d["namaLaporan"], "Pelaporan 2025");
  EXPECT_EQ(d["periode"], "202512");
  EXPECT_EQ(d["jenisPelaporan"], "0");
  EXPECT_EQ(d["nomorSurat"], "");
  const std::string id = std::to_string(d["id"].get<int64_t>());
  // Row joins the register's fields with bars, in the order status, report code, author, prefix,
  // kind and letter number.
  EXPECT_EQ(Row(host_->Main(), id), "Draft|LTBPR|" + host_->writer + "|202512_0|0|");
  EXPECT_NE(host_->writer, "X");
  EXPECT_EQ(TablesOf("202512_0_ltbpr"), 29);
  // The count of 29 cannot tell a wrong name from a right one, so each catalogue table is also
  // looked up by its full name.
  for (const auto& f : ltbpr::kForms)
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                     "TABLE_NAME = ?",
                     {host_->Rep(), ltbpr::WorkingTable("202512_0", f.tmpl)}),
              "1")
        << f.tmpl;

  // Seeds keep their ids and carry the report's kind.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM " + Table("202512_0", "ltbpr_E0500")),
            "1,2,3,4,5,6,7,8,9,10,11,12,13");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", "ltbpr_E0500") + " WHERE jenis = '0' "
                   "AND flag_detail = 'D01' AND periode IS NULL"),
            "13");
  // Forms differ in what a new report puts in them: E0600 has five rows, A0301 and E0100 have one,
  // E0203 and the PDF form C0100 have none.
  for (const auto& [tmpl, n] : std::vector<std::pair<std::string, std::string>>{
           {"ltbpr_A0304", "2"}, {"ltbpr_E0600", "5"}, {"ltbpr_E0800", "5"}, {"ltbpr_E0900", "3"},
           {"ltbpr_A0301", "1"}, {"ltbpr_E0100", "1"}, {"ltbpr_E0203", "0"}, {"ltbpr_C0100", "0"}})
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", tmpl)), n) << tmpl;

  // The board forms equal the test's own reading of LAPBUL's Form 00_2, row for row.
  const std::string f002 = db::QuoteIdent(host_->Rep(), "202512_0_lbi_2018_00_2");
  // Position codes decide the form: 110 and 120 go to E0201, 210 and 220 to E0202. The last item
  // is the duty used when a row's keterangan is blank or NULL.
  for (const auto& [tmpl, positions, duty] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"ltbpr_E0201", "'110','120'", kDirectorDuty}, {"ltbpr_E0202", "'210','220'", kCommissionerDuty}}) {
    const std::string want = Rows("SELECT nik, IFNULL(NULLIF(keterangan, ''), ?) FROM " + f002 +
                                      " WHERE TRIM(jabatan) IN (" + positions + ") ORDER BY id",
                                  {duty});
    // Two empty results would also be equal, so the source must yield rows for the comparison to
    // mean anything.
    EXPECT_NE(want, "") << tmpl;
    EXPECT_EQ(Rows("SELECT nik, tugas FROM " + Table("202512_0", tmpl) + " ORDER BY id"), want) << tmpl;
  }
  // The demo bank's committee codes reach the committee form; the others default to "00".
  EXPECT_EQ(Rows("SELECT nik, komite_audit, komite_pemantau_risiko FROM " +
                 Table("202512_0", "ltbpr_E0204") + " ORDER BY id"),
            "3404010202680003|00|00\n3404015503720004|01|00\n3404010707600005|00|00\n"
            "3404016612700006|00|02\n");
  const std::string f00 = db::QuoteIdent(host_->Rep(), "202512_0_lbi_2018_00");
  // Address and phone come from Form 00, rating and explanation from tks_laporan. The 3 belongs to
  // the row for 20251231; a 1 with 'Lama.' would mean that the row inserted last was taken.
  EXPECT_EQ(Rows("SELECT alamat, telepon, peringkat, penjelasan, kode_komponen FROM " +
                 Table("202512_0", "ltbpr_E0100")),
            Rows("SELECT IFNULL(alamat_bpr, ''), IFNULL(no_telepon, ''), '3', "
                 "'Tata kelola cukup baik.', '000100000000' FROM " + f00 + " LIMIT 1"));
  EXPECT_EQ(Rows("SELECT flag_detail, kode_komponen, no_akta_pendirian, opini_akuntan_publik FROM " +
                 Table("202512_0", "ltbpr_A0301")),
            "D01|03001|-|01\n");

  // Refusals: nothing is written.
  struct Case {
    std::string body, message;
  };
  // The second case asks for kind 1 while the stored report is kind 0 and is still refused, so a
  // second kind does not make room for another report of the period. For 202412 the monthly report
  // is absent. A fractional year is a bad payload, but bulan 13 is a readable number out of range
  // and gets its own message.
  const std::vector<Case> refused = {
      {body, "Laporan dengan periode 202512 dan jenis pelaporan 0 sudah ada."},
      {R"({"tahun":2025,"bulan":12,"jenisPelaporan":"1"})",
       "Laporan dengan periode 202512 dan jenis pelaporan 1 sudah ada."},
      {R"({"tahun":2024,"bulan":12})",
       "Laporan Tahunan untuk periode 202412 tidak dapat dibuat karena laporan bulanan bulan "
       "12-2024 belum ada. Harap lakukan proses laporan bulanan terlebih dahulu."},
      {R"({"tahun":2025,"bulan":11,"kode_laporan":"LAPBUL"})", "kode_laporan tidak valid: LAPBUL"},
      {R"({"tahun":2025,"bulan":13})", "bulan tidak valid: 13"},
      {R"({"tahun":2025,"bulan":11,"jenis_pelaporan":"7"})", "jenis_pelaporan tidak valid: 7"},
      {R"({"tahun":"","bulan":12})", "Tahun dan bulan wajib diisi"},
      {R"({"tahun":2025.5,"bulan":12})", "Payload JSON tidak valid"},
      {R"([1])", "Payload JSON tidak valid"},
  };
  // One set of checksums covers the whole loop: a single refusal that wrote to a table they
  // include would make the comparison after it fail.
  const auto before = Checksums();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    r = Post("/api/ltbpr/create-laporan", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
    EXPECT_EQ(Body(r)["message"], c.message);
  }
  EXPECT_EQ(Checksums(), before);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM status_pelaporan WHERE kode_laporan = 'LTBPR'"), "1");
}

TEST_F(LtbprServer, ATableThatCannotBeMadeDropsThoseMadeAndWritesNoRow) {
  // With its template renamed away, E0100 cannot be made and the creation fails. The checksums are
  // taken after the rename, so the rename itself does not count as a change.
  host_->pool->Exec("RENAME TABLE ltbpr_E0100 TO ltbpr_E0100_away");
  const auto before = Checksums();
  auto r = Post("/api/ltbpr/create-laporan", R"({"tahun":2025,"bulan":12})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseCode"], "99");
  EXPECT_TRUE(Body(r)["responseMessage"].get<std::string>().starts_with(
      "gagal membuat tabel 202512_0_ltbpr_E0100: template ltbpr_E0100 belum ada"))
      << r->body;
  // In MySQL a CREATE TABLE commits by itself and cannot be rolled back, so tables already made
  // have to be dropped explicitly.
  EXPECT_EQ(TablesOf("202512_0_ltbpr"), 0);
  EXPECT_EQ(Checksums(), before);
  host_->pool->Exec("RENAME TABLE ltbpr_E0100_away TO ltbpr_E0100");

  // Last year's copy takes the rows with their ids; a source that is missing leaves it empty.
  host_->pool->Exec("CREATE TABLE " + Table("202412_0", "ltbpr_E0701") + " LIKE ltbpr_E0701");
  // Id 41 could not come from numbering that starts afresh at 1, so finding it again proves that
  // the id was copied with the row.
  host_->pool->Exec("INSERT INTO " + Table("202412_0", "ltbpr_E0701") +
                    " (id, flag_detail, kode_komponen, tgl_rapat, jml_peserta, topik) VALUES "
                    "(41, 'D01', '080100000000', '2024-11-30', 7, 'Rapat direksi')");
  const std::string id = CreateOk(R"({"tahun":2025,"bulan":12,"duplikasi_data":"YA"})");
  EXPECT_EQ(Rows("SELECT id, tgl_rapat, jml_peserta, topik FROM " + Table("202512_0", "ltbpr_E0701")),
            "41|2024-11-30|7|Rapat direksi\n");
  // A plain creation puts 13 rows in E0500; with duplikasi_data set to YA the seeds are left out,
  // even where there is no source to copy.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", "ltbpr_E0500")), "0");
  EXPECT_NE(id, "0");
}

TEST_F(LtbprServer, CorrectionStatusAndDeleteTouchOnlyTheLtbprReport) {
  const std::string id = CreateOk(R"({"tahun":2025,"bulan":12})");
  const std::string lapbul = Scalar(
      "SELECT id FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' AND prefix_table = '202512_0'");
  // "<null>" is how Scalar reports a missing row; without this check it would be put into the JSON
  // bodies below as if it were an id.
  ASSERT_NE(lapbul, "<null>");
  // The mirror holds the report under an id of its own.
  host_->pool->Exec("INSERT INTO " + db::QuoteIdent(host_->Rep(), "status_pelaporan") +
                    " (id, kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
                    "prefix_table) VALUES (?, 'LTBPR', 'Pelaporan 2025', '202512', 2025, 12, "
                    "'Draft', '202512_0')",
                    {std::stoll(id) + 500});
  const std::string mirror_id = std::to_string(std::stoll(id) + 500);

  auto r = Post("/api/ltbpr/update-laporan", R"({"id":)" + id + R"(,"jenisPelaporan":"2","nomorSurat":"S-1/OJK"})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan berhasil diperbarui untuk koreksi");
  EXPECT_EQ(Row(host_->Main(), id), "Draft|LTBPR|" + host_->writer + "|202512_0|2|S-1/OJK");
  // This call uses the other spelling, jenis_pelaporan, and moves the same row from kind 2 to kind
  // 1; the earlier letter number goes as well.
  r = Post("/api/ltbpr/update-laporan", R"({"id":)" + id + R"(,"jenis_pelaporan":"1","nomorSurat":""})");
  EXPECT_EQ(Row(host_->Main(), id), "Draft|LTBPR|" + host_->writer + "|202512_0|1|");

  struct Case {
    std::string path, body;
    int status;
    std::string code, message;
  };
  // Two kinds of failure: a well-formed request that finds no LTBPR report gets 200 with code 01,
  // a malformed one 400 with code 99. The id of the LAPBUL report exists, yet counts as not found.
  // update-laporan refuses an id sent as text, whereas the status and delete routes take one, as
  // the calls after this table show.
  const std::vector<Case> cases = {
      {"update-laporan", R"({"id":)" + lapbul + R"(,"jenisPelaporan":"1"})", 200, "01", "Laporan tidak ditemukan"},
      {"update-laporan", R"({"id":99999,"jenisPelaporan":"1"})", 200, "01", "Laporan tidak ditemukan"},
      {"update-laporan", R"({"id":")" + id + R"(","jenisPelaporan":"1"})", 400, "99", "Payload JSON tidak valid"},
      {"update-laporan", R"({"id":)" + id + R"(,"jenisPelaporan":"5"})", 400, "99", "jenis_pelaporan tidak valid: 5"},
      {"update-status-laporan", R"({"id":)" + lapbul + R"(,"status":"Sudah Lapor"})", 200, "01", "Laporan tidak ditemukan"},
      {"update-status-laporan", R"({"periode":"202511","status":"Sudah Lapor"})", 200, "01", "Laporan tidak ditemukan"},
      {"update-status-laporan", R"({"prefix_table":"x`y","status":"Sudah Lapor"})", 400, "99", "prefixTable tidak valid: x`y"},
      {"update-status-laporan", R"({"periode":"2025-12","status":"Sudah Lapor"})", 400, "99", "periode tidak valid: 2025-12"},
      {"update-status-laporan", R"({"id":)" + id + R"(})", 400, "99", "Status laporan wajib diisi"},
      {"update-status-laporan", R"({"status":"Draft"})", 400, "99", "ID atau Prefix laporan wajib disertakan"},
      {"delete-laporan", R"({"id":)" + lapbul + R"(})", 200, "01", "Laporan tidak ditemukan"},
      {"delete-laporan", R"({"id":"x"})", 400, "99", "ID laporan wajib disertakan"},
      {"delete-laporan", R"({})", 400, "99", "ID laporan wajib disertakan"},
      {"delete-laporan", R"("7")", 400, "99", "Payload JSON tidak valid"},
  };
  const auto before = Checksums();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body);
    r = Post("/api/ltbpr/" + c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseCode"], c.code);
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
  }
  EXPECT_EQ(Checksums(), before);

  // The status by id reaches the mirror through the report's prefix, never the id.
  r = Post("/api/ltbpr/update-status-laporan", R"({"id":")" + id + R"(","statusLapor":"Sudah Lapor"})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["responseMessage"], "Status Laporan berhasil diperbarui");
  // "Sudah Lapor|" has 12 characters and "Draft|" has 6, so just the status at the front of the
  // row is compared.
  EXPECT_EQ(Row(host_->Main(), id).substr(0, 12), "Sudah Lapor|");
  EXPECT_EQ(Row(host_->Rep(), mirror_id).substr(0, 12), "Sudah Lapor|");
  EXPECT_EQ(Row(host_->Main(), lapbul).substr(0, 6), "Draft|");
  // The LAPBUL report shares the prefix 202512_0, so an update by period must also be limited to
  // the LTBPR report code.
  r = Post("/api/ltbpr/update-status-laporan", R"({"periode":"202512","status_lapor":"Belum Lapor"})");
  EXPECT_EQ(Body(r)["responseCode"], "00");
  EXPECT_EQ(Row(host_->Rep(), mirror_id).substr(0, 12), "Belum Lapor|");
  EXPECT_EQ(Row(host_->Main(), lapbul).substr(0, 6), "Draft|");

  // Deletion drops the 29 tables and both LTBPR rows; LAPBUL's tables of the prefix stay.
  const int64_t lapbul_tables = TablesOf("202512_0_lbi");
  ASSERT_GT(lapbul_tables, 0);
  // This name starts like the report's tables but matches no catalogue entry; a deletion by name
  // pattern would take it as well.
  host_->pool->Exec("CREATE TABLE " + Table("202512_0", "ltbpr_other") + " (x INT)");
  r = Post("/api/ltbpr/delete-laporan", R"({"id":")" + id + R"("})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan dan tabel terkait berhasil dihapus");
  EXPECT_EQ(TablesOf("202512_0_ltbpr_"), 1);  // not a catalogue table
  EXPECT_EQ(TablesOf("202512_0_lbi"), lapbul_tables);
  EXPECT_EQ(Row(host_->Main(), id), "<null>");
  EXPECT_EQ(Row(host_->Rep(), mirror_id), "<null>");
  EXPECT_EQ(Row(host_->Main(), lapbul).substr(0, 6), "Draft|");
  r = Post("/api/ltbpr/delete-laporan", R"({"id":)" + id + R"(})");
  EXPECT_EQ(Body(r)["responseCode"], "01");
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan tidak ditemukan");
}

// A fixed path asked with another method, or a form route without what it needs, is refused by
// the form routes with their own message; without a session, by the sign-in check first.
TEST_F(LtbprServer, FormRoutesRefuseWhatTheyCannotServeAndNeedASession) {
  struct Case {
    std::string method, path, message;
    int status;
  };
  // GET on sync-lapbul is read as a request for a form of that name, hence the message about an
  // unknown form. forme0701 is a known form, but the body {} has no id to delete by.
  const std::vector<Case> cases = {
      // A fixed path of another method falls to the form route.
      {"GET", "/api/ltbpr/sync-lapbul", "Form tidak dikenal: sync-lapbul", 400},
      {"DELETE", "/api/ltbpr/forme0701", "Field PK 'id' harus disertakan untuk menghapus data", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    auto r = host_->Send(c.method, c.path, "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
    // The same request without a session must give 401 instead of 400, whatever else is wrong with
    // it.
    r = host_->Send(c.method, c.path, "{}", false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
  }
}

}  // namespace
}  // namespace rovalt::testing
