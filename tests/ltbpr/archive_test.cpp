// The regulator's upload archive over the real server: the entries by name, a text file byte for
// byte against the test's own SQL, field formatting, the uploaded PDF's own bytes, a missing
// table and a missing PDF named in the reply, the refusals, and no work folder left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ltbpr_host.h"
#include "upload_body.h"
#include "modules/ltbpr/ltbpr_archive.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;
using utils::DbValue;

// FormatByType turns one database value into the text of one field, chosen by the name of the
// field's type; it is called here directly, without a request.
TEST(LtbprArchiveFormat, FieldsByType) {
  struct Case {
    DbValue value;
    std::string type, want;
  };
  // NULL gives a blank field, while text that cannot be read as its type falls back to zero or
  // blank: "x" as decimal gives 0.00, "01/05/2010" as date gives nothing. A .00 tail still counts
  // as a whole number, so "1500.00" gives 1500 but "12.50" gives 0; a float is cut, 7.9 to 7.
  // Plain strings lose such a tail too, unless what precedes it is not an integer, as in
  // "2.50.00".
  const std::vector<Case> cases = {
      {DbValue::Null(), "string", ""},
      {DbValue::Null(), "decimal", ""},
      {DbValue::Bytes("12.50"), "number", "0"},
      {DbValue::Bytes("1500.00"), "number", "1500"},
      {DbValue::Bytes(""), "number", "0"},
      {DbValue::Int(3), "number", "3"},
      {DbValue::Float(7.9), "number", "7"},
      {DbValue::Int(1500000), "decimal", "1500000.00"},
      {DbValue::Float(4.5), "decimal", "4.50"},
      {DbValue::Bytes("x"), "decimal", "0.00"},
      {DbValue::Bytes("20100501"), "date", "20100501"},
      {DbValue::Bytes("2010-05-01"), "date", "20100501"},
      {DbValue::Bytes("2010-05-01 10:00:00"), "date", ""},
      {DbValue::Bytes("01/05/2010"), "date", ""},
      {DbValue::Bytes("2010-05-01"), "string", "2010-05-01"},
      {DbValue::Bytes("Jl. Merdeka/No. 5|x\r\n  baru"), "string", "Jl. Merdeka No. 5 x baru"},
      {DbValue::Bytes("250.00"), "string", "250"},
      {DbValue::Bytes("-250.00"), "string", "-250"},
      {DbValue::Bytes("2.50.00"), "string", "2.50.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value.str);
    EXPECT_EQ(ltbpr::FormatByType(c.value, c.type), c.want);
  }
  // The footer keeps its "/" and blanks; separators and line breaks cannot split the record.
  EXPECT_EQ(ltbpr::FooterText("  Jl. Merdeka/No. 5|x\r\n\tbaru  "), "Jl. Merdeka/No. 5 x baru");
  // 2024 is a leap year. Month 0 must be accepted and gives 31, the length of the December before
  // it.
  EXPECT_EQ(utils::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(utils::DaysInMonth(2024, 0), 31);
  EXPECT_EQ(utils::DaysInMonth(2025, 12), 31);
}

class LtbprArchive : public LtbprServer {
 protected:
  static constexpr const char* kPdf = "%PDF-1.4\n% archive test\n%%EOF\n";

  // The server's temporary folder holds no work folder of this module, waited for with a bound.
  static bool NoWorkFolderLeft() {
    // At most 100 looks 50 ms apart, about five seconds, so a folder removed just after the reply
    // was sent does not fail the test.
    for (int i = 0; i < 100; ++i) {
      bool any = false;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec))
        if (e.path().filename().string().rfind("ltbpr_gen_", 0) == 0) any = true;
      if (!any) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The stored path of a PDF uploaded as the page uploads it.
  std::string UploadPdf() {
    auto r = Post("/api/upload-pdf", UploadBody("t-akta.pdf", kPdf));
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot stand in a function that
    // returns a value. The caller checks for an empty path instead.
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    return Body(r).value("path", "");
  }
};

TEST_F(LtbprArchive, ArchiveHoldsEveryFormByNameWithItsRowsAndThePdf) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  const std::string pdf_path = UploadPdf();
  ASSERT_FALSE(pdf_path.empty());
  // The row holds the path of the upload; the archive has to fetch the PDF's bytes from there.
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_C0100") + " (path) VALUES (?)", {pdf_path});
  // This sets up the line checked below: 3 stays 3, 1500000 becomes 1500000.00, and the two NULLs
  // become blanks, giving D01|611|3|1500000.00||.
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0500") +
                    " SET jml_direksi = 3, nom_direksi = 1500000, jml_komisaris = NULL, "
                    "nom_komisaris = NULL WHERE kode_komponen = '611'");
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0500") +
                    " SET keterangan = ? ORDER BY id LIMIT 1", {std::string("Jl. Merdeka/No. 5|x\r\nbaru")});
  // With no rows the detail part of the expected E0201 file would be NULL, so the comparison below
  // needs at least one.
  ASSERT_GT(std::stoll(Scalar("SELECT COUNT(*) FROM " + Table("202512_0", "ltbpr_E0201"))), 0);

  auto r = Post("/api/ltbpr/generate-txt-folder",
                R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/zip");
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="LTBPR_202512_\d{8}_\d{6}\.zip")")))
      << r->get_header_value("Content-Disposition");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  EXPECT_FALSE(r->has_header("X-Ltbpr-Tabel-Hilang"));
  EXPECT_FALSE(r->has_header("X-Ltbpr-Pdf-Hilang"));

  auto zip = utils::ZipReader::FromBytes(r->body);
  std::map<std::string, std::string> files;
  for (size_t i = 0; i < zip.entries().size(); ++i) files[zip.entries()[i].name] = zip.Read(i);
  std::vector<std::string> want;
  // 22 text entries plus the one PDF: the other six PDF forms have no row here and must add no
  // entry. R goes with kind 0, and 20251231 is the last day of period 202512.
  for (const ltbpr::LtbprForm& f : ltbpr::kForms)
    if (!f.pdf) want.push_back("LTBPRK-" + std::string(f.code) + "-R-A-20251231-600123-01.txt");
  want.push_back("LTBPRK-C0100-R-A-20251231-600123-01.pdf");
  std::sort(want.begin(), want.end());
  std::vector<std::string> got;
  for (const auto& [name, _] : files) got.push_back(name);
  EXPECT_EQ(got, want);
  EXPECT_EQ(files["LTBPRK-C0100-R-A-20251231-600123-01.pdf"], kPdf);

  // The whole file is compared, so E0201 must hold its header and one D01 line per row in id order
  // and nothing more, each ended by CR LF.
  const std::string e0201 =
      "H01|010201|600123|2025-12-31|LTBPRK|E0201|0|\r\n" +
      Scalar("SELECT GROUP_CONCAT(CONCAT('D01|011000000000|', nik, '|', tugas, '\r\n') ORDER BY id "
             "SEPARATOR '') FROM " + Table("202512_0", "ltbpr_E0201"));
  EXPECT_EQ(files["LTBPRK-E0201-R-A-20251231-600123-01.txt"], e0201);
  const std::string e0500 = files["LTBPRK-E0500-R-A-20251231-600123-01.txt"];
  EXPECT_EQ(e0500.rfind("H01|010201|600123|2025-12-31|LTBPRK|E0500|0|\r\n", 0), 0u) << e0500;
  EXPECT_NE(e0500.find("\r\nD01|611|3|1500000.00||\r\n"), std::string::npos) << e0500;
  const std::string footer = "\r\nF01|Jl. Merdeka/No. 5 x baru\r\n";
  // A shorter file would make the subtraction below wrap round, as sizes are unsigned, and substr
  // would throw.
  ASSERT_GE(e0500.size(), footer.size());
  EXPECT_EQ(e0500.substr(e0500.size() - footer.size()), footer);
  EXPECT_TRUE(NoWorkFolderLeft());
}

TEST_F(LtbprArchive, MissingTablesAndPdfsAreNamedAndTheLetterFollowsTheKind) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  // Dropping one table must not stop the archive: E0600 is named in a header of the reply and
  // still gets a file with its H01 line alone.
  host_->pool->Exec("DROP TABLE " + Table("202512_0", "ltbpr_E0600"));
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_D0000") + " (path) VALUES "
                    "('/uploads/pdf/../../etc/none-such.pdf')");
  // Kind 1 changes the letter in the file names from R to K. In the H01 line the / of kodeSurat
  // stays and the | becomes a blank, otherwise the record would gain a field.
  auto r = Post("/api/ltbpr/generate-txt-folder",
                R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"1","kodeSurat":"S-12/2025|a"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("X-Ltbpr-Tabel-Hilang"), "E0600");
  EXPECT_EQ(r->get_header_value("X-Ltbpr-Pdf-Hilang"), "D0000");
  auto zip = utils::ZipReader::FromBytes(r->body);
  ASSERT_EQ(zip.entries().size(), 22u);
  std::string e0600;
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    EXPECT_NE(zip.entries()[i].name.find("-K-A-20251231-600123-01.txt"), std::string::npos)
        << zip.entries()[i].name;
    if (zip.entries()[i].name.find("E0600") != std::string::npos) e0600 = zip.Read(i);
  }
  EXPECT_EQ(e0600, "H01|010201|600123|2025-12-31|LTBPRK|E0600|1|S-12/2025 a|\r\n");
  EXPECT_TRUE(NoWorkFolderLeft());
}

TEST_F(LtbprArchive, BadInputIsRefusedBeforeAnyFile) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  struct Case {
    std::string body, message;
  };
  // The cases cover presence, shape and existence: "2025" is too short, 202513 has no such month,
  // and 202412_0 is well formed but belongs to no report. Text that is not JSON is answered as a
  // missing periode.
  const std::vector<Case> cases = {
      {R"({"prefixTable":"202512_0"})", "Periode wajib disertakan"},
      {R"(not json)", "Periode wajib disertakan"},
      {R"({"periode":"2025","prefixTable":"202512_0"})", "Periode tidak valid: 2025"},
      {R"({"periode":"202513","prefixTable":"202512_0"})", "Periode tidak valid: 202513"},
      {R"({"periode":"../../x","prefixTable":"202512_0"})", "Periode tidak valid: ../../x"},
      {R"({"periode":"202512","prefixTable":"x`y"})", "prefixTable tidak valid: x`y"},
      {R"({"periode":"202512","prefixTable":"202412_0"})", "Laporan LTBPR dengan prefix 202412_0 tidak ditemukan"},
      {R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"3"})", "jenisLaporan tidak valid: 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = Post("/api/ltbpr/generate-txt-folder", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["message"], c.message);
  }
  // A signed-in caller who sends no periode gets 400; the 401 here shows that the sign-in check
  // comes first.
  auto r = host_->Send("POST", "/api/ltbpr/generate-txt-folder", "{}", false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
}

}  // namespace
}  // namespace rovalt::testing
