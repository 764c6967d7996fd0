// The PKAP/EKAP routes on a generated bank: the portal files byte for byte, a second save that
// keeps the creation time and the row order, uploads in both shapes with their refusals, the
// archive entry for entry, and documents that cannot go into it.
#include <gtest/gtest.h>

#include "crlf_lines.h"
#include "report_host.h"

namespace rovalt::testing {
namespace {

using Suite = HostSuite<ReportHost>;
// The helpers are static and still use `host_`, so the host belongs to the suite and not to a
// single test. Rows stored by one test may therefore be there for the next, and checks should
// select by report id.
class PkapRoutes : public Suite {
 protected:
  // Uses a non-fatal check because ASSERT macros need a function returning void. After a refused
  // save the caller still goes on with whatever the body holds.
  static json::Json Save(const json::Json& body) {
    auto r = host_->Send("POST", "/api/v1/pkap/save", body.dump());
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    return Body(r)["responseData"];
  }
  // Row ids are keys of their whole table, so only one report of the suite names its own.
  static json::Json Report(bool own_ids = false) {
    // The day-first date and the fee of 2.5 are there to be converted: the portal file must show
    // 20241231 and 2.
    json::Json form = {{"posisi_audit", "31/12/2024"}, {"imbalan_jasa_audit", 2.5}, {"nama_kap", "KAP Satu"}};
    // Sector, bank code and kind of submission are left out on purpose. The files expected below
    // carry 010201, 600123 and R, so these values have to be filled in on the way. The two product
    // rows run from z to a, which makes any sorting by id or product code visible.
    return {{"jenis_laporan", "PKAP"}, {"periode", "2024-12-31"}, {"total_aset", 150000000000.0},
            {"pkap_form_0101", form},
            {"pkap_form_0103", json::Json::array({{{"id", own_ids ? "z_prod" : ""}, {"kode_produk", "P2"}},
                                                  {{"id", own_ids ? "a_prod" : ""}, {"kode_produk", "P1"}}})}};
  }
  // Sends the file as a data URL, so the route has to drop the prefix before decoding. The
  // multipart shape is tested separately with host_->Upload.
  static json::Json UploadJson(const std::string& id, const std::string& name, const std::string& bytes) {
    json::Json b = {{"laporan_id", id}, {"kode_form", "0102"}, {"filename", name},
                    {"file_base64", "data:application/pdf;base64," + Base64(bytes)}};
    return Body(host_->Send("POST", "/api/v1/pkap/upload-doc", b.dump()));
  }
};

TEST_F(PkapRoutes, FilesByteForByteAndSecondSaveKeepsCreationAndOrder) {
  const json::Json saved = Save(Report(true));
  const std::string id = saved["id"];
  // 36 characters is the length of a UUID in text form; the report was sent without an id and gets
  // one from the save.
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(saved["sandi_ljk"], host_->SettingBankCode());
  EXPECT_EQ(saved["sandi_ljk"], "600123");

  auto txt = Body(host_->Send("GET", "/api/v1/pkap/generate-txt?id=" + id, ""));
  ASSERT_EQ(txt["responseCode"], "00") << txt.dump();
  const auto& files = txt["responseData"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["expected_file"], "PKAP-0101-R-I-20241231-600123-01.txt");
  // One header line plus the 22 components of form 0101, whether or not they were filled in.
  EXPECT_EQ(files[0]["jumlah_baris"], 23);
  const auto lines = CrLfLines(files[0]["file_content"]);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "H01|010201|600123|20241231|PKAP|0101||0||150000000000");
  EXPECT_EQ(lines[3], "D01|0102|20241231");
  EXPECT_EQ(lines[21], "D01|0118|2");
  // Only the first 12 characters are compared, which is exactly `D01|0301|P2|`. That is enough to
  // show that P2, the first row sent, is also the first row written.
  EXPECT_EQ(CrLfLines(files[1]["file_content"]).at(1).substr(0, 12), "D01|0301|P2|");

  // A stored report keeps its creation time whatever a later save sends.
  host_->pool->Exec("UPDATE rovalt_pkap_laporan SET created_at = '2020-01-01 00:00:00' WHERE id = ?", {id});
  // Runs twice: null stands for a request without a creation time, the second value for one that
  // tries to set its own. Neither may replace the backdated value.
  for (const json::Json& created : {json::Json(nullptr), json::Json("2099-01-01 00:00:00")}) {
    json::Json again = Report(true);
    // Sending the id makes this an update of the stored report; the row count at the end confirms
    // that no second report appears.
    again["id"] = id;
    if (!created.is_null()) again["created_at"] = created;
    // The report is built afresh on each pass, so both passes send the same three rows and the
    // list does not grow. By id, m_prod would fall between the other two, yet it must stay last.
    again["pkap_form_0103"].push_back({{"id", "m_prod"}, {"kode_produk", "P3"}});
    const json::Json back = Save(again);
    EXPECT_EQ(back["created_at"], "2020-01-01 00:00:00");
    std::vector<std::string> ids;
    for (const auto& row : back["pkap_form_0103"]) ids.push_back(row["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"z_prod", "a_prod", "m_prod"}));
    // The component code was never sent, so it has to come from the server.
    EXPECT_EQ(back["pkap_form_0103"][0]["kode_komponen"], "0301");
    // The answer does not show the column name order_num to the client.
    EXPECT_FALSE(back["pkap_form_0103"][0].contains("order_num"));
  }
  auto count = host_->pool->Query("SELECT COUNT(*) FROM rovalt_pkap_laporan WHERE id = ?", {id});
  EXPECT_EQ(count.rows[0][0].value_or(""), "1");
}

TEST_F(PkapRoutes, RefusedSavesChangeNothing) {
  struct Case {
    const char* key;
    json::Json value;
    const char* desc;
  } cases[] = {
      {"jenis_laporan", "xkap", "jenis_laporan tidak valid: XKAP"},
      {"periode", "2024-02-30", "periode tidak valid: 2024-02-30"},
      {"jenis_penyampaian", "X", "jenis_penyampaian tidak valid: X"},
      {"sektor_ljk", "0102", "sektor_ljk tidak valid: 0102"},
      {"total_aset", "150", "Format JSON tidak valid: total_aset harus berupa angka"},
  };
  // Column 1 of the reply is the checksum, after the table name. Unlike a row count it also
  // notices a changed value, so a refused save that altered an existing report would show.
  const auto before = host_->pool->Query("CHECKSUM TABLE rovalt_pkap_laporan").rows[0][1];
  for (const auto& c : cases) {
    json::Json body = Report();
    // Spoils one field of an otherwise good report, so the message can only come from that field.
    // The date 2024-02-30 has the right shape but is no real day, and `150` is refused for being
    // text although it reads as a number.
    body[c.key] = c.value;
    auto r = host_->Send("POST", "/api/v1/pkap/save", body.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.key;
    EXPECT_EQ(Body(r)["responseDesc"], c.desc);
  }
  json::Json frac = Report();
  // A fault inside a form row has to stop the save too, not just one in the report's own fields.
  frac["pkap_form_0103"][0]["tahun_penugasan_kap"] = 1.5;
  auto r = host_->Send("POST", "/api/v1/pkap/save", frac.dump());
  EXPECT_EQ(Body(r)["responseDesc"], "Format JSON tidak valid: tahun_penugasan_kap harus berupa bilangan bulat");
  r = host_->Send("POST", "/api/v1/pkap/save", "{bukan json");
  EXPECT_EQ(Body(r)["responseCode"], "40");
  // Only the start of the message is compared, so the wording after the colon is left open.
  EXPECT_TRUE(Body(r)["responseDesc"].get<std::string>().starts_with("Format JSON tidak valid: "));
  EXPECT_EQ(host_->pool->Query("CHECKSUM TABLE rovalt_pkap_laporan").rows[0][1], before);
}

TEST_F(PkapRoutes, UploadsInBothShapesAndTheArchive) {
  const std::string id = Save(Report())["id"];
  // The text after the PDF opening differs from upload to upload, so reading a file back shows
  // which one was stored.
  const std::string pdf = kPdf + "multipart";
  auto multi = Body(host_->Upload("/api/v1/pkap/upload-doc",
                                  {{"laporan_id", id, "", ""}, {"kode_form", "0102", "", ""},
                                   {"file", pdf, "Surat.PDF", "application/pdf"}}));
  ASSERT_EQ(multi["responseCode"], "00") << multi.dump();
  // The extension is stored in lower case, while the document keeps the name it was uploaded with.
  EXPECT_EQ(multi["responseData"]["file_ext"], ".pdf");
  EXPECT_EQ(multi["responseData"]["nama_dokumen"], "Surat.PDF");
  EXPECT_EQ(ReadAll(host_->StoredFile(multi["responseData"]["file_path"])), pdf);

  // Refusals leave no file and no row.
  struct Case {
    const char* name;
    std::string bytes;
    const char* desc;
  } refused[] = {
      {"surat.pdf.exe", kPdf, "Hanya dokumen dengan ekstensi .pdf yang diperbolehkan"},
      {"hello.pdf", "hello", "berkas bukan dokumen PDF"},
  };
  for (const auto& c : refused) {
    // In the first case only the last extension counts, so `surat.pdf.exe` is refused. The second
    // has a good name but bytes that are not a PDF, so the content is looked at as well.
    auto r = UploadJson(id, c.name, c.bytes);
    EXPECT_EQ(r["responseCode"], "40");
    EXPECT_EQ(r["responseDesc"], c.desc);
  }
  // The one row left is the multipart upload from above.
  EXPECT_EQ(host_->pool->Query("SELECT COUNT(*) FROM rovalt_pkap_dokumen WHERE laporan_id = ?", {id}).rows[0][0], "1");

  auto zip = host_->Send("GET", "/api/v1/pkap/download-zip?id=" + id, "");
  ASSERT_TRUE(zip && zip->status == 200) << (zip ? zip->body : "no reply");
  EXPECT_EQ(zip->get_header_value("Content-Disposition"), "attachment; filename=\"PKAP_600123_20241231.zip\"");
  EXPECT_EQ(zip->get_header_value("Content-Length"), std::to_string(zip->body.size()));
  const auto entries = ZipEntriesOf(zip->body);
  ASSERT_EQ(entries.size(), 3u);
  // The text files come first and the uploaded documents after them. A document's entry is named
  // from the report and its form code, so `Surat.PDF` does not appear in the archive.
  EXPECT_EQ(entries[0].first, "PKAP-0101-R-I-20241231-600123-01.txt");
  EXPECT_EQ(entries[1].first, "PKAP-0103-R-I-20241231-600123-01.txt");
  EXPECT_EQ(entries[2].first, "PKAP-0102-R-I-20241231-600123-01.pdf");
  EXPECT_EQ(entries[2].second, pdf);

  // A second document of the same form would share its entry name: both routes say so.
  auto json_up = UploadJson(id, "Surat.PDF", kPdf + "json");
  ASSERT_EQ(json_up["responseCode"], "00") << json_up.dump();
  // The same file name is uploaded a second time for the same form. It must get a path of its own,
  // or it would overwrite the first document.
  EXPECT_NE(json_up["responseData"]["file_path"], multi["responseData"]["file_path"]);
  EXPECT_EQ(ReadAll(host_->StoredFile(json_up["responseData"]["file_path"])), kPdf + "json");
  zip = host_->Send("GET", "/api/v1/pkap/download-zip?id=" + id, "");
  // The clash fails the whole archive; no ZIP is sent with one of the two documents missing.
  EXPECT_EQ(zip->status, 500);
  EXPECT_EQ(zip->body, "Gagal membuat berkas ZIP: nama berkas ganda PKAP-0102-R-I-20241231-600123-01.pdf\n");
  auto txt = Body(host_->Send("GET", "/api/v1/pkap/generate-txt?id=" + id, ""));
  EXPECT_EQ(txt["duplicate_docs"], json::Json::array({"PKAP-0102-R-I-20241231-600123-01.pdf"}));

  // Deleting the report takes its rows and both its files.
  const std::string first = host_->StoredFile(multi["responseData"]["file_path"]);
  // Both paths are looked up before the delete and asserted non-empty. An empty path would not
  // exist either, and the checks after the delete would then pass without proving anything.
  const std::string second = host_->StoredFile(json_up["responseData"]["file_path"]);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Counts the entries of the report's folder. Two means that both uploads share it and that
  // neither refused upload left a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(first).parent_path()),
                          std::filesystem::directory_iterator()),
            2);
  auto del = Body(host_->Send("POST", "/api/v1/pkap/delete?id=" + id, ""));
  EXPECT_EQ(del["responseCode"], "00");
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  for (const char* t : {"rovalt_pkap_laporan", "rovalt_pkap_form_0101", "rovalt_pkap_form_0103", "rovalt_pkap_dokumen"}) {
    // The report table is keyed by its own id, the others point to it through laporan_id. Table
    // and column names cannot be bound as parameters, so they are joined into the statement.
    const std::string col = std::string(t) == "rovalt_pkap_laporan" ? "id" : "laporan_id";
    EXPECT_EQ(host_->pool->Query("SELECT COUNT(*) FROM " + std::string(t) + " WHERE " + col + " = ?", {id}).rows[0][0], "0") << t;
  }
}

TEST_F(PkapRoutes, DocumentWhoseFileWentMissingIsNamed) {
  const std::string id = Save(Report())["id"];
  auto up = UploadJson(id, "Surat.PDF", kPdf);
  ASSERT_EQ(up["responseCode"], "00") << up.dump();
  // Removes the file behind the store's back, leaving its row in place.
  std::filesystem::remove(host_->StoredFile(up["responseData"]["file_path"]));
  auto zip = host_->Send("GET", "/api/v1/pkap/download-zip?id=" + id, "");
  EXPECT_EQ(zip->status, 500);
  EXPECT_EQ(zip->body, "Gagal membuat berkas ZIP: dokumen Surat.PDF tidak dapat dibaca\n");
  // The text files do not depend on the document, so this route still succeeds and names the
  // missing one in a list, where the archive fails.
  auto txt = Body(host_->Send("GET", "/api/v1/pkap/generate-txt?id=" + id, ""));
  EXPECT_EQ(txt["responseCode"], "00");
  EXPECT_EQ(txt["missing_docs"], json::Json::array({"Surat.PDF"}));
}

TEST_F(PkapRoutes, PathsFromTheRequestStayInTheirFolder) {
  // Both the report id and the file name try to climb out of the folder. They are cut down to `x`
  // and `surat.pdf`, and the form code is put in front of the name.
  auto up = UploadJson("../x", "../../surat.pdf", kPdf);
  ASSERT_EQ(up["responseCode"], "00") << up.dump();
  const std::string path = up["responseData"]["file_path"];
  EXPECT_EQ(path, "vozav/pkap/x/0102_surat.pdf");
  EXPECT_FALSE(host_->StoredFile(path).empty());
  // A stored path outside the folder is refused when the archive reads it.
  const std::string id = Save(Report())["id"];
  // Moves the document row to a saved report as well, since the archive is requested by report id
  // and would otherwise not meet this row.
  host_->pool->Exec("UPDATE rovalt_pkap_dokumen SET laporan_id = ?, file_path = '../../config.json' WHERE id = ?",
                    {id, up["responseData"]["id"].get<std::string>()});
  auto zip = host_->Send("GET", "/api/v1/pkap/download-zip?id=" + id, "");
  EXPECT_EQ(zip->status, 500);
  // The message names the document only and is the same as for a file that has gone missing, so
  // the stored path does not reach the client.
  EXPECT_EQ(zip->body, "Gagal membuat berkas ZIP: dokumen surat.pdf tidak dapat dibaca\n");
  // Nothing usable remains of an id that is just `..`, so it is answered like an id that was not
  // given.
  auto bad = Body(host_->Send("POST", "/api/v1/pkap/upload-doc", json::Json{{"laporan_id", ".."}, {"kode_form", "0102"}, {"filename", "a.pdf"}, {"file_base64", Base64(kPdf)}}.dump()));
  EXPECT_EQ(bad["responseDesc"], "laporan_id dan kode_form wajib diisi");
}

TEST_F(PkapRoutes, MissingIdsAndUnknownReports) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* code;
  } cases[] = {
      {"GET", "/api/v1/pkap/detail", 400, "40"},
      {"GET", "/api/v1/pkap/detail?id=tidak-ada", 404, "04"},
      {"GET", "/api/v1/pkap/generate-txt?id=tidak-ada", 500, "50"},
      {"POST", "/api/v1/pkap/delete?id=tidak-ada", 200, "00"},
      {"POST", "/api/v1/pkap/delete-doc?id=tidak-ada", 200, "00"},
  };
  // An unknown id gets a different answer from each kind of route: 404 from the detail, 500 from
  // the text files, and 200 from both deletes, so repeating a delete does no harm.
  for (const auto& c : cases) {
    auto r = host_->Send(c.method, c.path, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_EQ(Body(r)["responseCode"], c.code) << c.path;
  }
  auto txt = Body(host_->Send("GET", "/api/v1/pkap/generate-txt?id=tidak-ada", ""));
  EXPECT_TRUE(txt["responseDesc"].get<std::string>().starts_with("laporan tidak ditemukan: "));
  auto zip = host_->Send("GET", "/api/v1/pkap/download-zip", "");
  EXPECT_EQ(zip->status, 400);
  // The download route reports its errors as plain text ending in a newline, not as the JSON body
  // the other routes use.
  EXPECT_EQ(zip->body, "Parameter id wajib diisi\n");
  // The path exists but takes POST, so another method gets 405 and not 404.
  auto wrong = host_->Send("DELETE", "/api/v1/pkap/delete?id=x", "");
  EXPECT_EQ(wrong->status, 405);
  // The last argument sends the request without a session.
  auto anon = host_->Send("GET", "/api/v1/pkap/config", "", false);
  EXPECT_EQ(anon->status, 401);
  auto cfg = Body(host_->Send("GET", "/api/v1/pkap/config", ""));
  EXPECT_EQ(cfg["responseData"]["sandi_ljk"], "600123");
}

}  // namespace
}  // namespace rovalt::testing
