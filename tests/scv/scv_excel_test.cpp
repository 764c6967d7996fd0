// The SCV review workbook through the real server: the four tables out and back unchanged, one
// edited cell the only change, a refused cell leaving all four tables as they were.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "modules/scv/scv_excel.h"
#include "raw_client.h"
#include "scv_server.h"
#include "workbook_io.h"

namespace rovalt::testing {
namespace {

// Runs the export and import endpoints over HTTP against a temporary server and judges each
// request by table checksums and cell dumps taken before and after it. The single test is one
// ordered story: rows are inserted, exported, imported unchanged, imported with one edited cell,
// then imported in refused forms, each stage measured against the state the previous one left. The
// workbook parsed from the first export is edited in place and feeds the later imports, so the
// steps cannot be reordered. Dropping a table and sending an oversized request come last.
constexpr const char* kPrefix = "202512_0";
// The order matters: sheets, checksums and the reply's sheet list are all compared by position, so
// index 0 is scv_nasabah and index 3 scv_simpanan_joint throughout.
const std::vector<std::string> kTemplates = {"scv_nasabah", "scv_kewajiban", "scv_simpanan",
                                             "scv_simpanan_joint"};

class ScvExcelServer : public ScvTempServer {
 protected:
  std::string Table(const std::string& tmpl) {
    return db::QuoteIdent(host_->Rep(), std::string(kPrefix) + "_" + tmpl);
  }
  // Each table's checksum, in form order.
  std::vector<std::string> Sums() {
    std::vector<std::string> out;
    // CHECKSUM TABLE answers the table name and then the sum, hence column 1. For a table that
    // does not exist the sum is NULL, so this still works after the test drops the joint table.
    for (const auto& t : kTemplates)
      out.push_back(host_->pool->Query("CHECKSUM TABLE " + Table(t)).rows[0][1].value_or("<null>"));
    return out;
  }
  // Every cell of a table, row by row in id order ("<null>" for NULL).
  std::vector<std::vector<std::string>> Cells(const std::string& tmpl) {
    // The id order fixes each row's place, which lets the test address a row by index. There is no
    // header row here, unlike in a sheet.
    std::vector<std::vector<std::string>> out;
    for (const auto& row : host_->pool->Query("SELECT * FROM " + Table(tmpl) + " ORDER BY id").rows) {
      out.emplace_back();
      for (const auto& c : row) out.back().push_back(c.value_or("<null>"));
    }
    return out;
  }
  httplib::Result Import(const std::string& book) {
    httplib::Client c("127.0.0.1", host_->port());
    c.set_read_timeout(60, 0);
    httplib::MultipartFormDataItems form = {
        {"file", book, "scv.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"prefixTable", kPrefix, "", ""}};
    return c.Post("/api/scv/import-excel-folder", {{"Authorization", "Bearer " + host_->token}}, form);
  }
};

TEST_F(ScvExcelServer, RoundTripKeepsEveryValueAndRefusalsKeepEveryTable) {
  Create(R"({"tahun":"2025","bulan":"12"})");
  // Values a spreadsheet easily spoils: a line break and a tab inside an address, a quote, the
  // leading zeros of '0010', and NULL beside a literal '0'. The doubled backslashes leave the
  // escapes for the SQL server to turn into real control characters.
  host_->pool->Exec("INSERT INTO " + Table("scv_nasabah") +
                    " (cif, nama, jenis_id, no_identitas, tgl_lahir, alamat, gol_nasabah) VALUES "
                    "('C1', 'Ani', '1', '3201', '1980-01-02', 'Jl. Satu, No. 2\\r\\nRT 01\\tRW 02', '9001'), "
                    "('C2', 'PT O''Brien', NULL, NULL, NULL, NULL, '0010'), "
                    "('C3', 'Tiga', '1', '0', '1975-03-04', 'Desa', NULL)");
  host_->pool->Exec("INSERT INTO " + Table("scv_kewajiban") +
                    " (detail, cif, no_rekening, kolek, plafon, baki_debet, tgl_mulai, tgl_jt) VALUES "
                    "('D', 'C1', 'K-1', '1', 1500000, 1250000, '2024-01-15', '2026-06-30')");
  host_->pool->Exec("INSERT INTO " + Table("scv_simpanan") +
                    " (detail, klasifikasi_rekening, jml_pemilik, cif, jenis_simpanan, no_rekening, "
                    "tingkat_bunga, cashback, saldo, tgl_jt) VALUES "
                    "('D', 'I', 1, 'C1', 'TAB', 'T-1', 3.5, 1.25, 2500000, NULL), "
                    "('D', 'J', 2, 'C1', 'DEP', 'D-1', 4.25, NULL, 10000000, '2026-03-31')");
  host_->pool->Exec("INSERT INTO " + Table("scv_simpanan_joint") +
                    " (detail, cif, no_rekening, persen_kepemilikan) VALUES "
                    "('D', 'C1', 'D-1', 12.50), ('D', 'C2', 'D-1', 87.50)");
  // Taken before the export, so the later comparison covers the export as well as the import. The
  // checksum includes the id column, so rows put back under new ids would fail it.
  const auto before = Sums();
  const auto simp = Cells("scv_simpanan");

  for (const char* path : {"/api/scv/generate-excel-folder", "/api/scv/import-excel-folder"})
    EXPECT_EQ(Post(path, R"({"periode":"202512"})", false)->status, 401) << path;
  auto r = Post("/api/scv/generate-excel-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The name carries the last day of the period, so 202512 gives 20251231.
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"re(attachment; filename="scv_20251231_\d{13}\.xlsx")re")))
      << r->get_header_value("Content-Disposition");
  EXPECT_EQ(Leftovers(), "");
  const std::string exported = r->body;
  auto book = ReadBook(exported);
  ASSERT_EQ(book.size(), kTemplates.size());
  for (size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(book[i].name, kTemplates[i]);
    // The header takes one row: three customers make four sheet rows.
    EXPECT_EQ(std::to_string(book[i].rows.size() - 1),
              Scalar("SELECT COUNT(*) FROM " + Table(kTemplates[i])))
        << kTemplates[i];
  }

  // Back unchanged: every table as it was, each sheet reported.
  r = Import(exported);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["message"], "Import Excel berhasil.");
  ASSERT_EQ(j["sheets"].size(), 4u);
  EXPECT_EQ(j["sheets"][0], (json::Json{{"sheet", "scv_nasabah"}, {"table", "202512_0_scv_nasabah"}, {"rows", 3}}));
  EXPECT_EQ(j["sheets"][3]["rows"], 2);
  EXPECT_EQ(Sums(), before);
  EXPECT_EQ(Cells("scv_simpanan"), simp);
  EXPECT_EQ(Scalar("SELECT alamat FROM " + Table("scv_nasabah") + " WHERE cif = 'C1'"),
            "Jl. Satu, No. 2\r\nRT 01\tRW 02");

  // One edited cell, saved as a user's workbook of texts: only that value changes.
  const auto cells = Cells("scv_nasabah");
  size_t nama = 0;
  while (nama < book[0].rows[0].size() && book[0].rows[0][nama] != "NAMA") ++nama;
  // Without this stop a missing header would leave the index past the end of the row, and the
  // write below would go out of bounds.
  ASSERT_LT(nama, book[0].rows[0].size());
  // Sheet row 0 is the header, so row 2 is the second customer, C2; the same customer is index 1
  // in the table dump.
  book[0].rows[2][nama] = "PT O'Brien Baru";
  r = Import(WriteBook(book));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto changed = cells;
  changed[1][2] = "PT O'Brien Baru";  // nama is the third column
  EXPECT_EQ(Cells("scv_nasabah"), changed);
  const auto after_edit = Sums();
  EXPECT_NE(after_edit[0], before[0]);
  // The edited workbook still carries all four sheets, so the other three tables are imported
  // again and must come out identical.
  EXPECT_EQ(std::vector<std::string>(after_edit.begin() + 1, after_edit.end()),
            std::vector<std::string>(before.begin() + 1, before.end()));

  // Refused: nothing of the workbook stays, also of the sheet imported before the bad one.
  size_t lahir = 0;
  while (lahir < book[0].rows[0].size() && book[0].rows[0][lahir] != "TGL LAHIR") ++lahir;
  ASSERT_LT(lahir, book[0].rows[0].size());
  // A copy, so the book itself stays valid.
  auto bad = book;
  // Row index 3 is the fourth row of the sheet, which is why the expected message says "baris 4".
  bad[0].rows[3][lahir] = "abc";
  bad[1].rows[1][1] = "ZZ";
  // Puts the altered but acceptable scv_kewajiban sheet ahead of the failing one. With the bad
  // sheet first, nothing would have been imported yet and the rollback would go untested.
  std::swap(bad[0], bad[1]);
  struct Case {
    std::string name, book;
    int status;
    std::string message;  // the reply's message begins so
  };
  // The last book starts with the zip signature that a real xlsx has, so looking at the first
  // bytes alone would not refuse it.
  const std::vector<Case> cases = {
      {"bad date", WriteBook(bad), 400, "Gagal import excel: sheet scv_nasabah baris 4: "},
      {"no SCV sheet", WriteBook({{"Sheet2", {{"CIF"}, {"X"}}}}), 400, "Tidak ada sheet SCV yang dapat diimpor"},
      {"unknown column", WriteBook({{"scv_nasabah", {{"CIF", "WARNA"}, {"X", "merah"}}}}), 400,
       "Tidak ada sheet SCV yang dapat diimpor"},
      {"not a workbook", "PK\x03\x04 bukan excel", 400, "Gagal membaca excel: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r = Import(c.book);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_TRUE(Body(r)["responseMessage"].get<std::string>().starts_with(c.message)) << r->body;
    // Compared with the sums after the edit, since that import was accepted and stands.
    EXPECT_EQ(Sums(), after_edit);
  }

  // A table that cannot be read is its sheet's A1; the period alone reads the templates.
  host_->pool->Exec("DROP TABLE " + Table("scv_simpanan_joint"));
  r = Post("/api/scv/generate-excel-folder?periode=202512&prefixTable=202512_0", "");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  book = ReadBook(r->body);
  ASSERT_EQ(book.size(), 4u);
  EXPECT_TRUE(book[3].rows.at(0).at(0).starts_with("ERROR: ")) << book[3].rows[0][0];
  // The unreadable table spoils its own sheet only: scv_nasabah still has its header and three
  // rows.
  EXPECT_EQ(book[0].rows.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"{}", "Periode wajib disertakan"},
      {R"({"periode":"202512","prefixTable":"202512_x"})", "prefixTable tidak valid: 202512_x"},
  };
  for (const auto& [body, message] : refused) {
    r = Post("/api/scv/generate-excel-folder", body);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["responseMessage"], message);
  }
  EXPECT_EQ(Leftovers(), "");

  // A workbook past the bound is refused from the request head, before any byte of it is read.
  const std::string form = "multipart/form-data; boundary=b";
  const auto before_bound = Sums();
  // Only the head is sent, announcing one byte more than the bound and no body after it. A server
  // that waited for the body would have nothing to answer, and the prefix has to travel in the
  // query.
  RawClient raw(host_->port());
  ASSERT_TRUE(raw.connected());
  raw.Send("POST /api/scv/import-excel-folder?prefixTable=202512_0 HTTP/1.1\r\nHost: 127.0.0.1:" +
           std::to_string(host_->port()) + "\r\n"
           "Authorization: Bearer " + host_->token + "\r\nContent-Type: " + form +
           "\r\nContent-Length: " +
           std::to_string(http::UploadBodyBound(form, scv::ScvExcelHandler::kMaxWorkbookBytes) + 1) + "\r\n\r\n");
  const std::string reply = raw.ReadReply();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 413")) << reply;
  EXPECT_NE(reply.find(R"("responseMessage":"Berkas Excel melebihi batas 256 MiB")"), std::string::npos)
      << reply;
  EXPECT_EQ(Sums(), before_bound);
}

}  // namespace
}  // namespace rovalt::testing
