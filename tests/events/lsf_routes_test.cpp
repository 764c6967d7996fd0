// The LSF routes on a generated bank: the files of a yearly plan and of an empty quarterly
// report, kinds and period codes as stored, a refused save that leaves every row as it was,
// and a document's way into the archive and out again.
#include <gtest/gtest.h>

#include "report_host.h"

namespace rovalt::testing {
namespace {

// All tests here share one server and its rows, so they look reports up by the id their own save
// returned. The LAKB list below can expect one entry because a single LAKB report is saved in this
// suite.
class LsfRoutes : public HostSuite<ReportHost> {
 protected:
  static httplib::Result Post(const json::Json& body) { return host_->Send("POST", "/api/v1/lsf/save", body.dump()); }
  // For saves that must succeed; cases that expect a refusal use Post and look at the raw reply.
  static json::Json Save(const json::Json& body) {
    auto r = Post(body);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    return Body(r)["responseData"];
  }
  // The codes are deliberately out of order, so any sorting on the way to the file would show. The
  // amount ends in .5 to make the rounding visible.
  static json::Json Rakb() {
    json::Json rows = json::Json::array();
    for (const char* code : {"C3", "C1", "C2"}) rows.push_back({{"kode_komponen", code}, {"posisi_tahun1", 1500000.5}});
    return {{"kode_laporan", "RAKB"}, {"periode_data", "2025-12-31"}, {"items_r01", rows}};
  }
  static std::map<std::string, std::string> Checksums() {
    std::map<std::string, std::string> out;
    // An underscore is a wildcard in LIKE, so it is escaped to match literally. Keeping the
    // checksums by table name makes a mismatch point to the table, and a table that appears or
    // vanishes also counts as a difference.
    for (const auto& row : host_->pool->Query("SHOW TABLES LIKE 'rovalt\\_lsf\\_%'").rows)
      out[*row[0]] = host_->pool->Query("CHECKSUM TABLE `" + *row[0] + "`").rows[0][1].value_or("");
    return out;
  }
};

TEST_F(LsfRoutes, YearlyPlanFileInSavedOrder) {
  const json::Json saved = Save(Rakb());
  // The request sends no period code; the server derives A from the kind.
  EXPECT_EQ(saved["period_code"], "A");
  EXPECT_EQ(saved["sandi_ljk"], host_->SettingBankCode());
  auto txt = Body(host_->Send("GET", "/api/v1/lsf/generate-txt?id=" + saved["id"].get<std::string>(), ""));
  ASSERT_EQ(txt["responseCode"], "00") << txt.dump();
  ASSERT_EQ(txt["responseData"].size(), 1u);
  const auto& f = txt["responseData"][0];
  EXPECT_EQ(f["expected_file"], "RAKBA-R01-R-A-20251231-600123-01.txt");
  // The header counts as a line: one H01 and three D01.
  EXPECT_EQ(f["jumlah_baris"], 4);
  // Lines are joined by CR LF with none after the last. The header keeps the dashed date while the
  // file name uses the compact one. 1500000.5 becomes 1500000, the even neighbour, and amounts
  // that were not sent are written as 0.
  EXPECT_EQ(f["file_content"],
            "H01|010201|600123|2025-12-31|RAKBA|R01|0|\r\n"
            "D01|C3|1500000|0|0|0\r\nD01|C1|1500000|0|0|0\r\nD01|C2|1500000|0|0|0");
}

TEST_F(LsfRoutes, KindsPeriodCodesAndQuarterlyFiles) {
  struct Case {
    const char* kode;
    const char* period;
    const char* stored_kind;
    const char* stored_code;
    std::vector<std::string> files;
  } cases[] = {
      {" lsfq ", "2025-09-30", "LSFQ", "Q",
       {"LSFQ-T1-R-Q-20250930-600123-01.txt", "LSFQ-T2-R-Q-20250930-600123-01.txt"}},
      {"lakb", "20251231", "LAKB", "A", {}},
  };
  // Kinds are trimmed and upper-cased before they are stored, and either date form is accepted. A
  // quarterly report without rows still yields both of its files, each holding just the header
  // line, whereas LAKB yields no text file.
  for (const auto& c : cases) {
    const json::Json saved = Save({{"kode_laporan", c.kode}, {"periode_data", c.period}});
    EXPECT_EQ(saved["kode_laporan"], c.stored_kind);
    EXPECT_EQ(saved["period_code"], c.stored_code);
    auto txt = Body(host_->Send("GET", "/api/v1/lsf/generate-txt?id=" + saved["id"].get<std::string>(), ""));
    std::vector<std::string> files;
    // A report without text files may answer null instead of an empty array; both count as no
    // files.
    if (!txt["responseData"].is_null())
      for (const auto& p : txt["responseData"]) {
        files.push_back(p["expected_file"]);
        EXPECT_EQ(p["jumlah_baris"], 1);
      }
    EXPECT_EQ(files, c.files) << c.kode;
  }
  // The filter is padded and in lower case (%20 is a space), so it must be normalised in the same
  // way as the kind in a save.
  auto list = Body(host_->Send("GET", "/api/v1/lsf/list?kode_laporan=%20lakb%20", ""));
  ASSERT_EQ(list["responseData"].size(), 1u);
  EXPECT_EQ(list["responseData"][0]["kode_laporan"], "LAKB");
  // The list leaves the form rows out of its entries.
  EXPECT_FALSE(list["responseData"][0].contains("items_r01"));
}

TEST_F(LsfRoutes, RefusedAndFailedSavesLeaveEveryRow) {
  // Gives the tables rows that could be lost, and the last case an existing id to overwrite.
  const json::Json saved = Save(Rakb());
  const auto before = Checksums();
  // The first three cases are refused as bad requests: an unknown kind, a number sent as a string,
  // a business code that is too short. The last gets as far as storing and fails on a 40-character
  // component code, next to a good row for another form. A null desc means that just the start of
  // the message is compared.
  struct Case {
    json::Json body;
    int status;
    const char* desc;
  } cases[] = {
      {{{"kode_laporan", "RAKX"}, {"periode_data", "2025-12-31"}}, 400, "kode_laporan tidak valid: RAKX"},
      {{{"kode_laporan", "LSFQ"}, {"periode_data", "2025-12-31"},
        {"items_t1", {{{"nomor_rekening", "1"}, {"plafon", "100"}}}}},
       400, "Format JSON tidak valid: plafon harus berupa angka"},
      {{{"kode_laporan", "RAKB"}, {"periode_data", "2025-12-31"}, {"kode_jenis_usaha", "1"}}, 400,
       "kode_jenis_usaha tidak valid: 1"},
      {{{"id", saved["id"]}, {"kode_laporan", "RAKB"}, {"periode_data", "2025-12-31"},
        {"items_l01", {{{"kode_komponen", "L"}}}},
        {"items_r01", {{{"kode_komponen", std::string(40, 'K')}}}}},
       500, nullptr},
  };
  for (const auto& c : cases) {
    auto r = Post(c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.body.dump();
    if (c.desc) EXPECT_EQ(Body(r)["responseDesc"], c.desc);
    else EXPECT_TRUE(Body(r)["responseDesc"].get<std::string>().starts_with("Gagal menyimpan laporan LSF: "));
  }
  // Equality after the failed overwrite shows that the earlier rows were not deleted and that the
  // good items_l01 row was not kept.
  EXPECT_EQ(Checksums(), before);
}

TEST_F(LsfRoutes, NameComponentsOutsideLettersAndDigitsStopTheFiles) {
  json::Json body = Rakb();
  // The save accepts this code. The slash is caught when a file name is built from it, so both
  // file routes have to refuse it on their own.
  body["period_code"] = "A/1";
  const std::string id = Save(body)["id"];
  auto txt = host_->Send("GET", "/api/v1/lsf/generate-txt?id=" + id, "");
  EXPECT_EQ(txt->status, 500);
  EXPECT_EQ(Body(txt)["responseDesc"], "nama berkas tidak valid: period_code A/1");
  auto zip = host_->Send("GET", "/api/v1/lsf/download-zip?id=" + id, "");
  EXPECT_EQ(zip->status, 500);
  // Without this header the error text is not offered as a file to download.
  EXPECT_EQ(zip->get_header_value("Content-Disposition"), "");
  EXPECT_EQ(zip->body, "nama berkas tidak valid: period_code A/1\n");
}

TEST_F(LsfRoutes, DocumentIntoTheArchiveAndOut) {
  json::Json body = Rakb();
  // A day-first period must lead to the same 20251231 in the archive and entry names as the dashed
  // form.
  body["periode_data"] = "31/12/2025";
  const std::string id = Save(body)["id"];
  auto up = Body(host_->Upload("/api/v1/lsf/upload-doc", {{"laporan_id", id, "", ""}, {"kode_form", "R06", "", ""},
                                                          {"file", kPdf, "Laporan.PDF", "application/pdf"}}));
  ASSERT_EQ(up["responseCode"], "00") << up.dump();
  // The stored name puts the form code in front and keeps the upper-case extension; the archive
  // entry below is named from the report and the form, with a lower-case one.
  EXPECT_EQ(up["responseData"]["file_path"], "vozav/lsf/" + id + "/R06_Laporan.PDF");
  const std::string file = host_->StoredFile(up["responseData"]["file_path"]);
  ASSERT_FALSE(file.empty());
  // Masking with perms::all leaves the nine access bits and the special bits out of the
  // comparison's way of other flags; the result must be read and write for the owner alone.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto zip = host_->Send("GET", "/api/v1/lsf/download-zip?id=" + id, "");
  ASSERT_TRUE(zip && zip->status == 200) << (zip ? zip->body : "no reply");
  EXPECT_EQ(zip->get_header_value("Content-Disposition"), "attachment; filename=\"RAKBA_600123_20251231.zip\"");
  const auto entries = ZipEntriesOf(zip->body);
  ASSERT_EQ(entries.size(), 2u);
  // The form text comes first and the document after it.
  EXPECT_EQ(entries[0].first, "RAKBA-R01-R-A-20251231-600123-01.txt");
  EXPECT_EQ(entries[1].first, "RAKBA-R06-R-A-20251231-600123-01.pdf");
  EXPECT_EQ(entries[1].second, kPdf);

  auto del = Body(host_->Send("POST", "/api/v1/lsf/delete-doc?id=" + up["responseData"]["id"].get<std::string>(), ""));
  EXPECT_EQ(del["responseCode"], "00");
  EXPECT_FALSE(std::filesystem::exists(file));
  zip = host_->Send("GET", "/api/v1/lsf/download-zip?id=" + id, "");
  // The text file remains, so deleting a document leaves the report itself downloadable.
  EXPECT_EQ(ZipEntriesOf(zip->body).size(), 1u);

  // One byte over the bound is refused in the route's own words, and nothing is kept.
  std::string big = kPdf;
  // 20971521 bytes, with the PDF header still in front, so that size is what gets refused.
  big.resize((20u << 20) + 1, 'x');
  auto over = Body(host_->Upload("/api/v1/lsf/upload-doc", {{"laporan_id", id, "", ""}, {"kode_form", "R06", "", ""},
                                                            {"file", big, "Besar.pdf", "application/pdf"}}));
  EXPECT_EQ(over["responseCode"], "40");
  EXPECT_EQ(over["responseDesc"], "berkas PDF melebihi batas 20 MiB");
  // Zero covers two things: the document deleted earlier lost its row, and the oversized one
  // gained none.
  EXPECT_EQ(host_->pool->Query("SELECT COUNT(*) FROM rovalt_lsf_docs WHERE laporan_id = ?", {id}).rows[0][0], "0");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// A bank whose form table predates the saved row order.
class OldTablesHost : public ReportHost {
 public:
  // Puts the table in place before the server runs, without an order_num column, so that start-up
  // meets an existing table it has to extend. The row 'lama' is there to reveal a table that was
  // dropped and made anew.
  void BeforeStart() override {
    AdminExec("CREATE TABLE `" + target_.main_db +
              "`.`rovalt_lsf_items_r01` (`id` VARCHAR(64) PRIMARY KEY, `laporan_id` VARCHAR(64) NOT NULL, "
              "`kode_komponen` VARCHAR(32) NOT NULL, `nama_komponen` VARCHAR(255), `posisi_tahun1` DOUBLE DEFAULT 0, "
              "`realisasi_thn2` DOUBLE DEFAULT 0, `target_thn2` DOUBLE DEFAULT 0, `target_thn3` DOUBLE DEFAULT 0)");
    AdminExec("INSERT INTO `" + target_.main_db + "`.`rovalt_lsf_items_r01` (id, laporan_id, kode_komponen) VALUES ('lama', 'x', 'K')");
  }
};

class LsfOldTables : public HostSuite<OldTablesHost> {};

TEST_F(LsfOldTables, StartUpGivesOlderFormTablesTheirRowOrder) {
  auto cols = host_->pool->Query(
      "SELECT COLUMN_DEFAULT, IS_NULLABLE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = 'rovalt_lsf_items_r01' AND COLUMN_NAME = 'order_num'",
      {host_->Main()});
  // One row means that the column now exists. Being NOT NULL with default 0, it gives rows stored
  // earlier a valid order too.
  ASSERT_EQ(cols.rows.size(), 1u);
  EXPECT_EQ(cols.rows[0][0].value_or(""), "0");
  EXPECT_EQ(cols.rows[0][1].value_or(""), "NO");
  EXPECT_EQ(host_->pool->Query("SELECT COUNT(*) FROM rovalt_lsf_items_r01 WHERE id = 'lama'").rows[0][0], "1");
  // B is sent before A, so getting them back in that order shows that the added column is filled
  // and used, and that the rows are not sorted by code.
  auto r = host_->Send("POST", "/api/v1/lsf/save",
                       json::Json{{"kode_laporan", "RAKB"}, {"periode_data", "2025-12-31"},
                                  {"items_r01", {{{"kode_komponen", "B"}}, {{"kode_komponen", "A"}}}}}.dump());
  const auto rows = Body(r)["responseData"]["items_r01"];
  ASSERT_EQ(rows.size(), 2u) << r->body;
  EXPECT_EQ(rows[0]["kode_komponen"], "B");
  EXPECT_EQ(rows[1]["kode_komponen"], "A");
}

}  // namespace
}  // namespace rovalt::testing
