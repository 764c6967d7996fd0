// The upload package on the real server over a generated bank: the text files byte for byte,
// the archive and its download, the PDF attachments, and the checks' findings.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/file_util.h"
#include "signed_in_host.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// Server host for the suites below. The flag has to be known at construction, because BeforeStart
// reads it to decide whether to blank the bank codes.
class PkgHost : public SignedInHost {
 public:
  // `no_bank_code`: the bank is started with no bank code in its settings nor its offices.
  explicit PkgHost(bool no_bank_code) : SignedInHost("rbbpkg"), no_bank_code_(no_bank_code) {}
  int Port() const { return port_; }

 protected:
  // Clears both places a bank code can come from, the two settings and the office table. Leaving
  // either one filled would keep the last-resort code 600000 from being used.
  void BeforeStart() override {
    if (!no_bank_code_) return;
    AdminExec("UPDATE `" + target_.sys_db +
              "`.sys_mysysid SET KEYVALUE = '' WHERE KEYNAME IN ('LBI_SANDI_BANK', 'APP_SANDI_BANK')");
    AdminExec("UPDATE `" + target_.main_db + "`.app_kode_kantor SET sandi_bank = NULL");
  }

 private:
  bool no_bank_code_;
};

std::string Slurp(const std::string& path) {
  // Binary mode keeps the bytes unchanged, which the byte comparison with the downloaded body
  // depends on.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Local headers of every entry: method and the time and date fields.
struct LocalHeader {
  int method;
  std::string time_date;
};
// Finds each entry by the local header signature of the ZIP format. Counted from there, the
// compression method starts at byte 8, of which the low byte is read, and time and date fill bytes
// 10 to 13.
std::vector<LocalHeader> LocalHeaders(const std::string& bytes) {
  std::vector<LocalHeader> out;
  for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4)
    out.push_back({bytes[at + 8], bytes.substr(at + 10, 4)});
  return out;
}

// Small PDF text that the upload accepts. Tests append a word to it to get files with different
// contents.
const std::string kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

// The flag is a template parameter so that each value yields its own class with its own static
// host_. The two suites therefore run against separate servers and databases.
template <bool kNoBankCode>
class PackageSuite : public ::testing::Test {
 protected:
  // Runs once per suite, so all its tests share one server and its data. A test that changes rows
  // others depend on has to put them back.
  static void SetUpTestSuite() {
    host_ = new PkgHost(kNoBankCode);
    host_->Up();
    // Only leaves early here; SetUp then fails each test with a clear message. The two reports
    // created below are the ones tests address as 202612_0 and 202606_0.
    if (!host_->ready) return;
    // The plan of the checks: core capital 0 in its register row.
    auto r = host_->Send("POST", "/api/rbb/create-laporan", R"({"tahun":2026,"bulan":0,"modal_inti":0})");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "");
    auto reb = host_->Send("POST", "/api/rbb/create-laporan", R"({"tahun":2026,"bulan":6,"kodeLaporan":"REBPRK27"})");
    ASSERT_TRUE(reb && reb->status == 200) << (reb ? reb->body : "");
  }
  static void TearDownTestSuite() {
    host_->Down();
    delete host_;
    host_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(host_ && host_->ready) << "server did not start"; }

  // Parses without exceptions: a body that is not JSON gives a discarded value, and a missing
  // reply gives a null one.
  static json::Json Body(const httplib::Result& r) {
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  // Posts the request and returns the data part of the reply. Status and success flag are checked
  // with EXPECT, so the calling test goes on after a failure and can still restore what it
  // changed.
  json::Json Generate(const std::string& body) {
    auto r = host_->Send("POST", "/api/rbb/generate-txt-folder", body);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    json::Json j = Body(r);
    EXPECT_TRUE(j.value("success", false)) << (r ? r->body : "");
    return j["data"];
  }
  // Sends a core capital of 50000000000 on purpose different from the register's 0, so the file
  // header shows which of the two was used.
  json::Json GeneratePlan() {
    return Generate(
        R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27","jenisLaporan":"0","modalInti":50000000000})");
  }
  httplib::Result Get(const std::string& path) { return host_->Send("GET", path, ""); }
  // Builds its own client because the request is multipart; the bearer token is taken from the
  // signed-in host. prefixTable is fixed, so each upload belongs to the plan report.
  httplib::Result UploadPdf(const std::string& bytes, const std::string& name, const std::string& form) {
    httplib::Client c("127.0.0.1", host_->Port());
    c.set_read_timeout(60, 0);
    httplib::Headers h{{"Authorization", "Bearer " + host_->token}};
    // Only the first item has a file name and content type; the others leave both empty and travel
    // as plain form fields.
    httplib::MultipartFormDataItems items = {{"file", bytes, name, "application/pdf"},
                                             {"prefixTable", "202612_0", "", ""},
                                             {"formCode", form, "", ""}};
    return c.Post("/api/rbb/upload-pdf", h, items);
  }
  std::string Scalar(const std::string& sql) {
    auto rs = host_->pool->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  void Exec(const std::string& sql) { host_->pool->Exec(sql); }
  std::string Tab(const std::string& t) const { return db::QuoteIdent(host_->Rep(), t); }
  // The entries of an archive by name, with their contents.
  static std::map<std::string, std::string> Entries(const std::string& zip, std::vector<std::string>* order = nullptr) {
    std::map<std::string, std::string> out;
    utils::ZipReader z = utils::ZipReader::FromFile(zip);
    for (size_t i = 0; i < z.entries().size(); ++i) {
      if (order) order->push_back(z.entries()[i].name);
      out[z.entries()[i].name] = z.Read(i);
    }
    return out;
  }
  // Picks the findings of one rule, reading the name from "rule" or, if that is absent, from
  // "code". Each is returned as JSON text so that tests can search its message. Validations that
  // are not an array give an empty list.
  static std::vector<std::string> Rules(const json::Json& data, const std::string& rule) {
    std::vector<std::string> out;
    if (!data["validations"].is_array()) return out;
    for (const auto& v : data["validations"])
      if (v.value("rule", v.value("code", "")) == rule) out.push_back(v.dump());
    return out;
  }

  inline static PkgHost* host_ = nullptr;
};

using RbbPackage = PackageSuite<false>;
using RbbPackageNoBankCode = PackageSuite<true>;

TEST_F(RbbPackage, TextFilesCarryTheRegistersCapitalAndEveryRecordEndsCrLf) {
  // The pulled sums of position 1104010100 (office 000) of November and December, set on the row
  // as the pull leaves them, fractions included.
  Exec("UPDATE " + Tab("202612_0_rbb_0310") +
       " SET saldo_nov = 1234567890.6, proyeksi_des_prev = 987654321.4, proyeksi_jun = 0, proyeksi_des = 0 "
       "WHERE sandi = '1104010100'");
  // The database does the rounding for the expected record: 1234567890.6 becomes 1234567891 and
  // 987654321.4 becomes 987654321, so the line reads D01|1104010100|1234567891|987654321|0|0||.
  const std::string n = Scalar("SELECT ROUND(saldo_nov) FROM " + Tab("202612_0_rbb_0310") + " WHERE sandi = '1104010100'");
  const std::string d =
      Scalar("SELECT ROUND(proyeksi_des_prev) FROM " + Tab("202612_0_rbb_0310") + " WHERE sandi = '1104010100'");
  const json::Json data = GeneratePlan();
  EXPECT_EQ(data["totalTxt"], 17);
  EXPECT_EQ(data["zipFilename"], data["zipFileName"]);
  EXPECT_EQ(data["downloadUrl"], "/rbb/download-zip?file=" + data["zipFilename"].get<std::string>());
  const auto files = Entries(data["zipPath"].get<std::string>());
  const std::string f = files.at("RBBPRK27-0310-R-A-20261231-600123-01.txt");
  // After the form number come capital, kind and letter number. The capital is 0 from the register
  // although the request sent 50000000000, and the letter number is empty.
  EXPECT_TRUE(f.starts_with("H01|010201|600123|2026-12-31|RBBPRK27|0310|0|0|\r\n")) << f.substr(0, 80);
  EXPECT_NE(f.find("\r\nD01|1104010100|" + n + "|" + d + "|0|0||\r\n"), std::string::npos) << n << " " << d;
  EXPECT_TRUE(f.ends_with("F01|Tidak ada pertimbangan khusus\r\n"));
  for (const auto& [name, bytes] : files) {
    if (!name.ends_with(".txt")) continue;
    // A text file must not start with a UTF-8 byte order mark; its first bytes are the record
    // itself.
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << name;
    // Checks both directions: a carriage return without a line feed after it fails, and so does a
    // line feed without a carriage return before it.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << name << " at " << i;
      if (bytes[i] == '\n') EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " at " << i;
    }
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
  }
  // The preview shows the same records line by line.
  for (const auto& p : data["files"])
    if (p["filename"] == "RBBPRK27-0310-R-A-20261231-600123-01.txt")
      EXPECT_TRUE(p["preview"].get<std::string>().starts_with("H01|010201|600123|2026-12-31|RBBPRK27|0310|0|0|\nD01|"));
}

TEST_F(RbbPackage, RegisterKindLetterAndCapitalWinOverTheRequest) {
  const std::string where = " WHERE prefix_table = '202612_0' AND kode_laporan = 'RBBPRK27'";
  // Saves kind and letter number joined by '#', since the register row is shared with the other
  // tests. The restore splits at the first '#'.
  const std::string kept = Scalar("SELECT CONCAT(jenis_pelaporan, '#', IFNULL(no_surat, '')) FROM status_pelaporan" + where);
  // no_surat holds two values split by a bar: the letter number S-12/PB.1 and the core capital
  // 60000000000. Both appear as separate fields in the header checked below.
  Exec("UPDATE status_pelaporan SET jenis_pelaporan = '1', no_surat = 'S-12/PB.1|60000000000'" + where);
  const json::Json data = Generate(
      R"({"prefixTable":"202612_0","jenisLaporan":"0","noSurat":"X","modalInti":1,"sandiBank":"600123"})");
  // Restores the row before the assertions, because a failing ASSERT would leave the test at once
  // and pass the changed register on to others.
  Exec("UPDATE status_pelaporan SET jenis_pelaporan = '" + kept.substr(0, kept.find('#')) + "', no_surat = '" +
       kept.substr(kept.find('#') + 1) + "'" + where);
  const auto files = Entries(data["zipPath"].get<std::string>());
  // Kind 1 from the register turns the R in the file name into K, although the request asked for
  // kind 0.
  ASSERT_TRUE(files.count("RBBPRK27-0310-K-A-20261231-600123-01.txt")) << data["fileNames"].dump();
  EXPECT_TRUE(files.at("RBBPRK27-0310-K-A-20261231-600123-01.txt")
                  .starts_with("H01|010201|600123|2026-12-31|RBBPRK27|0310|60000000000|1|S-12/PB.1\r\n"));
}

TEST_F(RbbPackage, LongFormPreviewIsCutWhileItsFileIsWhole) {
  // 80 descriptions of 2000 characters: about 160 KB of records.
  Exec("INSERT INTO " + Tab("202612_0_rbb_0500") +
       " (sandi, uraian) SELECT '0510', REPEAT('u', 2000) FROM seq_1_to_80");
  const json::Json data = GeneratePlan();
  const auto files = Entries(data["zipPath"].get<std::string>());
  const std::string name = "RBBPRK27-0500-R-A-20261231-600123-01.txt";
  const std::string& file = files.at(name);
  // The descriptions alone make 80 x 2000 = 160000 characters, so a file cut short anywhere in
  // them could not pass this.
  EXPECT_GT(file.size(), 160000u);
  for (const auto& p : data["files"]) {
    if (p["filename"] != name) continue;
    const std::string preview = p["preview"].get<std::string>();
    EXPECT_TRUE(preview.ends_with("\n... (pratinjau dipotong, unduh ZIP untuk isi lengkap)")) << preview.size();
    // The preview may pass 131072 bytes by less than 2100, which is room for one more record of
    // 2000 characters and the closing notice.
    EXPECT_LT(preview.size(), 131072u + 2100u);
    EXPECT_EQ(preview.substr(0, preview.find('\n')), file.substr(0, file.find("\r\n")));
  }
  // Takes the long rows out again, so later packages of the shared report are not swollen by them.
  Exec("DELETE FROM " + Tab("202612_0_rbb_0500") + " WHERE uraian = REPEAT('u', 2000)");
}

TEST_F(RbbPackage, ArchiveIsStreamedInNameOrderAndDownloadFindsOnlyOwnRealFolders) {
  const fs::path tmp = fs::temp_directory_path();
  // A planted link under a run folder's name, holding a well-formed archive name.
  const fs::path decoy = tmp / ("rbbpkg_decoy_" + std::to_string(::getpid()));
  fs::create_directories(decoy);
  const std::string planted = "RBBPRK27_20261231_19990101_000000.zip";
  std::ofstream(decoy / planted) << "not ours";
  std::error_code ec;
  // Removes a link left over from an earlier run. symlink_status looks at the link itself, so one
  // whose target is gone is still found.
  if (fs::is_symlink(fs::symlink_status(tmp / "rbb_gen_1", ec))) fs::remove(tmp / "rbb_gen_1", ec);
  // Plants the link only if nothing has that name, and remembers it, so the cleanup at the end
  // removes nothing this test did not create.
  const bool linked = !fs::exists(fs::symlink_status(tmp / "rbb_gen_1", ec));
  if (linked) fs::create_directory_symlink(decoy, tmp / "rbb_gen_1");
  // A run folder of yesterday's day and more.
  const fs::path old = tmp / ("rbb_gen_" + std::to_string(1000 + ::getpid()));
  fs::create_directories(old);
  // Sets the folder's age to 25 hours. This has to happen before the package is generated, because
  // generating is what clears old run folders, as the check after it shows.
  const std::time_t then = std::time(nullptr) - 25 * 3600;
  const struct utimbuf times {then, then};
  ASSERT_EQ(::utime(old.c_str(), &times), 0);

  const json::Json data = GeneratePlan();
  EXPECT_FALSE(fs::exists(old));
  const std::string zip = data["zipPath"].get<std::string>();
  std::vector<std::string> order;
  Entries(zip, &order);
  EXPECT_EQ(order.size(), data["fileNames"].size());
  // Uses the names in stored order; the keys of the returned map would be sorted whatever the
  // archive looked like.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  const std::string bytes = Slurp(zip);
  // Method 8 is deflate. Time and date are four zero bytes in every entry, so these fields hold
  // nothing of when the package was made.
  for (const auto& h : LocalHeaders(bytes)) {
    EXPECT_EQ(h.method, 8);
    EXPECT_EQ(h.time_date, std::string(4, '\0'));
  }

  const std::string name = data["zipFilename"].get<std::string>();
  auto r = Get("/api/rbb/download-zip?file=" + name);
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/zip");
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"" + name + "\"");
  // Compared inside EXPECT_TRUE, so a mismatch does not print two binary archives into the test
  // log.
  EXPECT_TRUE(r->body == bytes);
  // Looks the archive up by report code and period instead of by name; a lowercase code and a
  // period written with a dash are accepted.
  auto by_code = Get("/api/rbb/download-zip?kodeLaporan=rbbprk27&periode=2026-12");
  ASSERT_TRUE(by_code && by_code->status == 200);

  struct Case {
    std::string query;
    int status;
    std::string text;
  };
  // A name with a path or a wrong extension is refused with 400, while a well-formed name that is
  // not found gives 404. The planted archive also gives 404, although it can be reached through
  // the link.
  for (const Case& c : {Case{"file=../x.zip", 400, "File name tidak valid"},
                        Case{"file=x.txt", 400, "File name tidak valid"},
                        Case{"file=RBBPRK27_20261231_20000101_000000.zip", 404,
                             "File ZIP tidak ditemukan atau sudah kedaluwarsa"},
                        Case{"file=" + planted, 404, "File ZIP tidak ditemukan atau sudah kedaluwarsa"},
                        Case{"kodeLaporan=LAPBUL", 404, "File ZIP tidak ditemukan atau sudah kedaluwarsa"},
                        Case{"", 400, "Parameter file atau kodeLaporan wajib disertakan"}}) {
    auto bad = Get("/api/rbb/download-zip?" + c.query);
    ASSERT_TRUE(bad) << c.query;
    EXPECT_EQ(bad->status, c.status) << c.query;
    EXPECT_EQ(bad->body, c.text) << c.query;
  }
  // Values that name files are checked before any folder is made.
  for (const char* body : {R"({"prefixTable":"202612_0","sandiBank":"../600"})",
                           R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBB/X"})"}) {
    auto bad = host_->Send("POST", "/api/rbb/generate-txt-folder", body);
    ASSERT_TRUE(bad) << body;
    EXPECT_EQ(bad->status, 400) << body;
    // The default is true, so a reply without a success field fails the check instead of passing
    // unnoticed.
    EXPECT_FALSE(Body(bad).value("success", true)) << body;
  }
  auto bad_bank = host_->Send("POST", "/api/rbb/generate-txt-folder", R"({"prefixTable":"202612_0","sandiBank":"../600"})");
  EXPECT_EQ(Body(bad_bank).value("error", ""), "sandi bank tidak valid: ../600");
  // Removes the link itself, not the folder it points to; the decoy folder is deleted on the next
  // line.
  if (linked) fs::remove(tmp / "rbb_gen_1", ec);
  fs::remove_all(decoy, ec);
}

TEST_F(RbbPackage, PdfAttachmentIsOneRowAndTravelsInThePackage) {
  auto first = UploadPdf(kPdf + "first", "a.pdf", "0910");
  ASSERT_TRUE(first && first->status == 200) << (first ? first->body : "");
  const std::string second_bytes = kPdf + "second";
  // Same file name and form as the first upload but other bytes, so the later checks can tell
  // which of the two was kept.
  auto second = UploadPdf(second_bytes, "a.pdf", "0910");
  ASSERT_TRUE(second && second->status == 200) << (second ? second->body : "");
  const json::Json j = Body(second);
  EXPECT_EQ(j["message"], "Dokumen PDF berhasil diunggah");
  const std::string path = j["filePath"].get<std::string>();
  // The stored name is built from the prefix, the form and a number; nothing of the uploaded name
  // a.pdf is in it.
  EXPECT_TRUE(std::regex_match(path, std::regex("/uploads/pdf/202612_0_form0910_[0-9]+\\.pdf"))) << path;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Tab("202612_0_rbb_0910")), "1");
  EXPECT_EQ(Scalar("SELECT path FROM " + Tab("202612_0_rbb_0910")), path);

  auto shown = Get("/api" + path);
  ASSERT_TRUE(shown && shown->status == 200);
  EXPECT_EQ(shown->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(shown->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(shown->body, second_bytes);

  const json::Json data = GeneratePlan();
  EXPECT_EQ(data["totalPdf"], 1);
  const auto files = Entries(data["zipPath"].get<std::string>());
  ASSERT_TRUE(files.count("RBBPRK27-0910-R-A-20261231-600123-01.pdf"));
  EXPECT_EQ(files.at("RBBPRK27-0910-R-A-20261231-600123-01.pdf"), second_bytes);

  const std::string before = Scalar("SELECT COUNT(*) FROM " + Tab("202612_0_rbb_0310"));
  // CHECKSUM TABLE returns the table name and then the checksum, hence column 1. It catches a
  // changed cell that the row count of 55 would miss.
  const std::string sum = host_->pool->Query("CHECKSUM TABLE " + Tab("202612_0_rbb_0310")).rows[0][1].value_or("");
  EXPECT_EQ(before, "55");
  struct Case {
    std::string bytes, name, form, error;
  };
  // The five bytes of "%PDF-" are part of the total, which comes to 20971521: one byte more than
  // 20 x 1024 x 1024, the smallest size that must be refused.
  const std::string big = "%PDF-" + std::string(20971521 - 5, 'x');
  // Each case breaks one condition: size, content, file extension, then form. The last one names
  // 0310, a data form, and the checks after the loop show its table was not touched.
  for (const Case& c : {Case{big, "a.pdf", "0910", "Ukuran file PDF maksimal 20 MB sesuai ketentuan VOZAV OJK"},
                        Case{"just text\n", "x.pdf", "0910", "Hanya file format PDF yang diperbolehkan"},
                        Case{kPdf, "a.txt", "0910", "Hanya file format PDF yang diperbolehkan"},
                        Case{kPdf, "a.pdf", "0310", "formCode bukan form lampiran PDF"}}) {
    auto r = UploadPdf(c.bytes, c.name, c.form);
    ASSERT_TRUE(r) << c.name << " " << c.form;
    EXPECT_EQ(r->status, 400) << c.name << " " << c.form;
    EXPECT_EQ(Body(r).value("error", ""), c.error) << c.name << " " << c.form;
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Tab("202612_0_rbb_0310")), before);
  EXPECT_EQ(host_->pool->Query("CHECKSUM TABLE " + Tab("202612_0_rbb_0310")).rows[0][1].value_or(""), sum);
  // The refused uploads for 0910 also leave the earlier attachment's row pointing at the same
  // path.
  EXPECT_EQ(Scalar("SELECT path FROM " + Tab("202612_0_rbb_0910")), path);
}

TEST_F(RbbPackage, ChecksReportBalanceSectorBankCodeAndMissingAttachments) {
  const std::string t310 = Tab("202612_0_rbb_0310");
  struct Balance {
    const char* pasiva;
    size_t findings;
  };
  // Against assets of 4000000000 the first case is off by 1.01 and is reported, while the second
  // is off by exactly 1 and is not.
  for (const Balance& b : {Balance{"4000000001.01", 1}, Balance{"4000000001", 0}}) {
    Exec("UPDATE " + t310 + " SET proyeksi_jun = 4000000000 WHERE sandi = '1000000000'");
    Exec("UPDATE " + t310 + " SET proyeksi_jun = " + b.pasiva + " WHERE sandi = '4000000000'");
    const auto found = Rules(GeneratePlan(), "NERACA_UNBALANCED");
    std::vector<std::string> jun;
    // Other columns may have findings of the same rule, so only those that name proyeksi_jun are
    // counted.
    for (const auto& f : found)
      if (f.find("Kolom proyeksi_jun Form 0310 tidak seimbang: ") != std::string::npos) jun.push_back(f);
    EXPECT_EQ(jun.size(), b.findings) << b.pasiva;
  }

  Exec("INSERT INTO " + Tab("202612_0_rbb_0610") + " (sektor_ekonomi) VALUES ('561010')");
  const auto sector = Rules(GeneratePlan(), "INVALID_SEKTOR_EKONOMI");
  ASSERT_EQ(sector.size(), 1u);
  EXPECT_NE(sector[0].find("Baris 1 Form 0610 memiliki kode Sektor Ekonomi tidak valid: '561010'."), std::string::npos);

  // The June report gets S and 20260630 in its file name where the plan has A and 20261231. It has
  // one text form, and its two attachment forms are reported as missing in form order.
  const json::Json reb = Generate(R"({"prefixTable":"202606_0","kodeLaporan":"REBPRK27"})");
  EXPECT_EQ(reb["fileNames"], json::Json::array({"REBPRK27-0200-R-S-20260630-600123-01.txt"}));
  const auto missing = Rules(reb, "PDF_MISSING");
  ASSERT_EQ(missing.size(), 2u) << reb["validations"].dump();
  EXPECT_NE(missing[0].find("0100"), std::string::npos);
  EXPECT_NE(missing[1].find("0210"), std::string::npos);
}

// No bank code anywhere: the last resort names the files and is warned about.
TEST_F(RbbPackageNoBankCode, LastResortBankCodeIsWarnedAbout) {
  // Only the prefix is sent; the report code in the file name is filled in by the server.
  const json::Json data = Generate(R"({"prefixTable":"202612_0"})");
  EXPECT_EQ(data["fileNames"][0], "RBBPRK27-0100-R-A-20261231-600000-01.txt");
  const auto bank = Rules(data, "SANDI_BANK");
  // The package is still produced, as Generate checks for success, and the missing code shows up
  // as a single finding that quotes the value used.
  ASSERT_EQ(bank.size(), 1u) << data["validations"].dump();
  EXPECT_NE(bank[0].find("'600000'"), std::string::npos);
}

}  // namespace
}  // namespace rovalt::testing
