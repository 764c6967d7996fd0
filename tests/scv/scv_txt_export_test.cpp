// The insurer's upload package through the real server: reports made by the register, rows put
// in by the test, the archive's names, headers, line ends and fields, the refusals, and the work
// folder gone once the reply was sent.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pkg/utils/file_util.h"
#include "scv_txt_server.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// Drives the package route over HTTP and checks the ZIP that comes back. The first test makes a
// routine and a correction report for December 2025, fills only the routine one by direct SQL,
// then compares names, headers and lines with what those rows must become. The second sends
// refused periods, prefixes and participant codes, then a form that fails while being read.
// Reports must be made before rows go in, because the inserts target tables named by the report's
// prefix. The participant code is server state: it holds until the next SetParticipant.
TEST_F(ScvTxtServer, PackageNamesHeadersLinesAndFields) {
  Create(R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"0","periode_pengiriman":"M"})");
  Create(R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"1","periode_pengiriman":"S"})");
  const std::string p0 = "202512_0";
  // Each customer carries edge cases: C1 has a separator and a double space in the name,
  // punctuation in the identity number and no birth date; C2 has a line break in the name and is
  // an entity; C3 has an empty group and no identity number. C1 also fills the business id and
  // proxy name, which a person's line must leave blank.
  host_->pool->Exec("INSERT INTO " + Table(p0, "scv_nasabah") +
                    " (cif, nama, jenis_id, no_identitas, tgl_lahir, no_id_usaha, kewarganegaraan, "
                    "nama_pemegang_kuasa, gol_nasabah) VALUES "
                    "('C1', 'A|B  C', '1', '12.345-678', NULL, 'X1', 'ID', 'K', '9001'), "
                    "('C2', 'PT Maju\r\nJaya', '2', '777', '1980-01-02', NULL, 'ID', 'Kuasa', '0010'), "
                    "('C3', 'Tiga', '1', NULL, '1975-03-04', NULL, 'ID', NULL, '')");
  // The stored detail is X, yet the line must still open with D. The 1900-01-01 start date must
  // come out as an empty field.
  host_->pool->Exec("INSERT INTO " + Table(p0, "scv_kewajiban") +
                    " (detail, cif, no_rekening, kolek, plafon, baki_debet, tgl_mulai, tgl_jt) VALUES "
                    "('X', 'C1', 'K-1', '1', 1500000, 12, '1900-01-01', '2026-06-30')");
  host_->pool->Exec("INSERT INTO " + Table(p0, "scv_simpanan") +
                    " (detail, klasifikasi_rekening, jml_pemilik, cif, jenis_simpanan, no_rekening, "
                    "tingkat_bunga, cashback, saldo, tgl_accrual_terakhir, tgl_jt) VALUES "
                    "('D', 'I', 1, 'C1', 'TAB', 'T-1', 3.5, 1.50, 2500000, '2025-12-31', NULL), "
                    "('D', 'J', 2, 'C1', 'DEP', 'D-1', 4.25, NULL, 10000000, '2025-12-31', '2026-03-31')");
  // The two shares add up to 100.00, but each is rounded on its own, half away from zero: 12.50
  // gives 13 and 87.50 gives 88, so the file's shares total 101.
  host_->pool->Exec("INSERT INTO " + Table(p0, "scv_simpanan_joint") +
                    " (detail, cif, no_rekening, persen_kepemilikan) VALUES "
                    "('D', 'C1', 'D-1', 12.50), ('D', 'C2', 'D-1', 87.50)");
  SetParticipant("60012345");

  auto r = Post("/api/scv/generate-txt-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/zip");
  // The archive name ends in a date and a time that change with every run, so only their digit
  // counts can be checked.
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"re(attachment; filename="SCV_202512_\d{8}_\d{6}\.zip")re")))
      << r->get_header_value("Content-Disposition");
  const auto entries = Entries(r->body);
  struct Form {
    std::string code, tmpl;
    size_t fields;
  };
  // Listed in the order the archive must hold its entries, because the loop pairs forms and
  // entries by index. The number is the field count of every data line, the leading D included.
  const std::vector<Form> forms = {{"DK", "scv_kewajiban", 13},
                                   {"DN", "scv_nasabah", 19},
                                   {"DSJ", "scv_simpanan_joint", 4},
                                   {"DSN", "scv_simpanan", 19}};
  // Must stop the test on a mismatch, since the loop reads entries[i] for each form.
  ASSERT_EQ(entries.size(), forms.size());
  std::map<std::string, std::vector<std::string>> lines;
  for (size_t i = 0; i < forms.size(); ++i) {
    const Form& f = forms[i];
    SCOPED_TRACE(f.code);
    const auto& [name, text] = entries[i];
    // A six-digit period is dated by its last day, 202512 giving 20251231. M is the sending period
    // given to Create, and report kind 0 is written as R.
    EXPECT_EQ(name, f.code + "_60012345_20251231_M_R.txt");
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
    // CR LF separates lines and does not end the last one. A trailing pair would make Lines return
    // an extra empty line and upset the row count below.
    EXPECT_FALSE(text.ends_with("\r\n"));
    std::string bare = text;
    // Takes out the proper line ends so that a CR or LF still present is a stray one. The search
    // resumes at the point of removal, so a CR and LF that only became neighbours through the
    // removal are not taken for a pair: CR CR LF LF leaves CR LF behind and fails the check.
    for (size_t at = bare.find("\r\n"); at != std::string::npos; at = bare.find("\r\n", at))
      bare.erase(at, 2);
    EXPECT_EQ(bare.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF";
    // Counted in the table itself, so the header's count and the number of lines are each held
    // against the source and not just against one another.
    const std::string count = Scalar("SELECT COUNT(*) FROM " + Table(p0, f.tmpl));
    auto& l = lines[f.code] = Lines(text);
    EXPECT_EQ(l.at(0), "H|60012345|20251231|M|R|" + count);
    EXPECT_EQ(std::to_string(l.size() - 1), count);
    for (size_t n = 1; n < l.size(); ++n) {
      EXPECT_EQ(Fields(l[n]).size(), f.fields) << l[n];
      EXPECT_TRUE(l[n].starts_with("D|")) << l[n];
    }
  }
  // Rows in id order; a person, an entity of group 0010 and a person of no group.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"DN", "D|C1|A B C|1|12345678||19700101|||||||ID|||||9001"},
      {"DN", "D|C2|PT Maju Jaya|||||000000000000|Kuasa||000000000000||||||||0010"},
      {"DN", "D|C3|Tiga|1|||19750304|||||||ID|||||"},
      {"DK", "D|C1|K-1||1|1500000|12|||||20260630|"},
      {"DSN", "D|I||C1|TAB|T-1||||3.50|2|||2500000|||||"},
      {"DSN", "D|J|2|C1|DEP|D-1||||4.25||||10000000||||20251231|20260331"},
      {"DSJ", "D|C1|D-1|13"},
      {"DSJ", "D|C2|D-1|88"},
  };
  // Counts the lines already compared per form. The increment comes first, so the first expected
  // line of a form meets index 1, past the header; the expected lines of one form must therefore
  // stand in file order.
  std::map<std::string, size_t> seen;
  for (const auto& [code, line] : want) EXPECT_EQ(lines[code].at(++seen[code]), line) << code;
  EXPECT_EQ(Leftovers(), "");

  // The correction's register row gives kind and sending period; a missing table its header.
  host_->pool->Exec("DROP TABLE " + Table("202512_1", "scv_simpanan_joint"));
  // The request names neither kind nor sending period, so S and K1 must come from what Create
  // registered for 202512_1. The other three tables exist but are empty, and all four files end up
  // as a header with count 0.
  r = Post("/api/scv/generate-txt-folder", R"({"periode":"202512","prefixTable":"202512_1"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  std::vector<std::string> names;
  for (const auto& [name, text] : Entries(r->body)) {
    names.push_back(name);
    EXPECT_EQ(text, "H|60012345|20251231|S|K1|0") << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"DK_60012345_20251231_S_K1.txt", "DN_60012345_20251231_S_K1.txt",
                                             "DSJ_60012345_20251231_S_K1.txt", "DSN_60012345_20251231_S_K1.txt"}));
  // The body's kind and sending period win; an eight-digit period is the file date itself.
  r = Post("/api/scv/generate-txt-folder",
           R"({"periode":"20240229","prefixTable":"202512_1","versiLaporan":"2","periodePengiriman":"D"})");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  // K2 and D replace the registered K1 and S, and 20240229 passes as a real leap day.
  EXPECT_EQ(Entries(r->body).at(0).first, "DK_60012345_20240229_D_K2.txt");
  EXPECT_EQ(Leftovers(), "");
}

TEST_F(ScvTxtServer, RefusalsWriteNothing) {
  Create(R"({"tahun":"2025","bulan":"11"})");
  struct Case {
    std::string participant, body;
    int status;
    std::string message;
  };
  // Each case breaks one thing: the first eight pair a valid participant code with a bad body, the
  // last three a valid body with a bad code. A missing period is reported with nothing after the
  // colon, and 20250230 has the right length but is no calendar day.
  const std::vector<Case> cases = {
      {"60012345", R"({"periode":"2025A1","prefixTable":"202511_0"})", 400, "periode tidak valid: 2025A1"},
      {"60012345", R"({"periode":"202513","prefixTable":"202511_0"})", 400, "periode tidak valid: 202513"},
      {"60012345", R"({"periode":"20250230"})", 400, "periode tidak valid: 20250230"},
      {"60012345", R"({"prefixTable":"202511_0"})", 400, "periode tidak valid: "},
      {"60012345", R"({"periode":"202511","prefixTable":"202511_9"})", 400, "prefixTable tidak valid: 202511_9"},
      {"60012345", R"({"periode":"202511","prefixTable":"202511_0","versiLaporan":"4"})", 400,
       "versiLaporan tidak valid: 4"},
      {"60012345", R"({"periode":"202511","prefixTable":"202511_0","periodePengiriman":"X"})", 400,
       "periodePengiriman tidak valid: X"},
      {"60012345", R"([1])", 400, "Invalid JSON payload"},
      {"60-12", R"({"periode":"202511","prefixTable":"202511_0"})", 400,
       "kode kepesertaan LPS tidak valid: 60-12"},
      {"../x", R"({"periode":"202511","prefixTable":"202511_0"})", 400,
       "kode kepesertaan LPS tidak valid: ../x"},
      {"1234567890123", R"({"periode":"202511","prefixTable":"202511_0"})", 400,
       "kode kepesertaan LPS tidak valid: 1234567890123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.participant + " " + c.body);
    // Set anew for each case, because the code of the case before would otherwise still apply.
    SetParticipant(c.participant);
    auto r = Post("/api/scv/generate-txt-folder", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
    EXPECT_EQ(Leftovers(), "");
  }
  // A form that exists but cannot be read fails the whole package: no archive without it.
  SetParticipant("60012345");
  Create(R"({"tahun":"2025","bulan":"10"})");
  // Puts a view under the form's name and then drops the table it selects from. The name still
  // exists, but reading it fails, unlike a dropped form table, which yields a header-only file.
  // The order matters: the form table must go before the view can take its name, and scv_gone must
  // exist while the view is created.
  const std::string broken = db::QuoteIdent(host_->Rep(), "202510_0_scv_kewajiban");
  host_->pool->Exec("CREATE TABLE " + db::QuoteIdent(host_->Rep(), "scv_gone") + " (a INT)");
  host_->pool->Exec("DROP TABLE " + broken);
  host_->pool->Exec("CREATE VIEW " + broken + " AS SELECT a AS cif FROM " +
                    db::QuoteIdent(host_->Rep(), "scv_gone"));
  host_->pool->Exec("DROP TABLE " + db::QuoteIdent(host_->Rep(), "scv_gone"));
  auto failed = Post("/api/scv/generate-txt-folder", R"({"periode":"202510","prefixTable":"202510_0"})");
  ASSERT_TRUE(failed);
  // The request itself is valid, so this is a server error and not one of the 400 refusals.
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(Body(failed)["responseCode"], "99");
  // Only the start is compared, as the database's own error text follows the colon.
  EXPECT_TRUE(Body(failed)["responseMessage"].get<std::string>().starts_with(
      "gagal membaca form DK (202510_0_scv_kewajiban): "))
      << failed->body;
  EXPECT_EQ(Leftovers(), "");

  // An empty code is the placeholder; the session is required.
  SetParticipant("");
  auto r = Post("/api/scv/generate-txt-folder", R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  // Entry 1 is DN, after DK. This report was created without kind or sending period and comes out
  // as R and M; November ends on the 30th.
  EXPECT_EQ(Entries(r->body).at(1).first, "DN_000000_20251130_M_R.txt");
  EXPECT_EQ(Entries(r->body).at(1).second, "H|000000|20251130|M|R|0");
  EXPECT_EQ(Post("/api/scv/generate-txt-folder", R"({"periode":"202511"})", false)->status, 401);
  EXPECT_EQ(Leftovers(), "");
}

}  // namespace
}  // namespace rovalt::testing
