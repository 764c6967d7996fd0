// The upload-file routes through the composition root: session, refusals with nothing made,
// a stored paper required for the combined module, the archive served back entry for entry,
// and a failed write answered 500 with its folder gone.
#include <filesystem>
#include <fstream>

#include "../admin/auth_fixture.h"
#include "modules/tks/tks_vozav.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// The two raw literals join into one JSON object. It is spliced between single quotes in an SQL
// UPDATE, so it must contain no single quote or backslash. Its rasioKpmm of 14.2 with rating 1
// comes back in a generated row checked below.
constexpr const char* kPaper =
    R"({"kpmm":{"rasioKpmm":14.2,"peringkatKpmm":1,"rasioModalInti":10.5,"peringkatModalInti":1},)"
    R"("rentabilitas":{"roa":1.3,"peringkatRoa":2,"bopo":88,"peringkatBopo":2,"nim":5.1}})";

// Points TMPDIR at a directory owned by the fixture, so RunFolders counts only what the current
// test's requests left behind. Tests save a report through the route, alter its row directly where
// they need a special state, then compare the table checksum and folder count around each request.
class TksVozavRoutes : public AuthBank {
 protected:
  // The operator works on the health rating.
  std::vector<std::string> OperatorMenus() const override { return kTksMenus; }
  // The writer hook outlives a single test, and the lambda installed below captures that test's
  // locals by reference. Clearing it here, which also happens after a failed ASSERT, keeps a later
  // test from calling into a dead stack frame.
  void TearDown() override {
    tks::SetVozavWriterForTest({});
    AuthBank::TearDown();
  }
  void MainExec(const std::string& sql) { pools_.GetMain()->Exec(sql); }
  // CHECKSUM TABLE answers one row of table name and checksum, hence column 1. Equal values before
  // and after a request show that the stored report was left as it was.
  std::string Checksum() {
    auto rs = pools_.GetMain()->Query("CHECKSUM TABLE " + main_db_ + ".tks_laporan");
    return rs.rows.at(0).at(1).value_or("<null>");
  }
  // Directory order is unspecified, so callers use only the number of names, not their positions.
  std::vector<std::string> RunFolders() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp_.path()))
      if (e.path().filename().string().starts_with("tks_vozav_")) out.push_back(e.path().filename().string());
    return out;
  }
  // These header values reappear in the output: 600777 in the file names and 5000000000 in the
  // first record. An ASSERT inside a helper leaves only the helper, so after a failed save the
  // test body still runs on.
  void SaveReport(const std::string& token) {
    const std::string body =
        json::Json{{"header",
                    {{"periode", "20251231"}, {"tahun", 2025}, {"semester", 2}, {"sandibank", "600777"},
                     {"namabank", "PT BPR UJI"}, {"totalaset", 5000000000LL}, {"jenislaporan", "0"},
                     {"nosurat", "abaikan"}}},
                   {"gcgfactors", ""},
                   {"riskpillars", ""},
                   {"transparansi", ""}}
            .dump();
    ASSERT_EQ(Call("POST", "/api/tks/laporan", body, token).status, 200);
  }
  Reply Generate(const std::string& body, const std::string& token) {
    return Call("POST", "/api/tks/generate-txt", body, token);
  }
  // Calls the router directly because the tests need the response headers and the attached file,
  // not just a status and JSON. The name is passed on without URL encoding, so "../x.zip" and
  // "a\\b.zip" reach the route exactly as written.
  http::Response Download(const std::string& query, const std::string& token) {
    http::Request req;
    req.method = "GET";
    req.path = req.raw_path = "/api/v1/tks/download-zip";
    req.query = "file=" + query;
    req.query_params.emplace("file", query);
    req.headers.Set("Host", "127.0.0.1:44593");
    req.headers.Set("X-Silent", "true");
    if (!token.empty()) req.headers.Set("Authorization", "Bearer " + token);
    req.remote_addr = "127.0.0.1";
    http::Response res;
    router_(req, res);
    return res;
  }

  TempDir tmp_;
  // Must stay below tmp_: members are constructed in declaration order and this initializer reads
  // tmp_.str(). Destruction runs in reverse, so the guard ends while the directory still exists.
  EnvGuard env_{"TMPDIR", tmp_.str()};
};

TEST_F(TksVozavRoutes, SessionRequired) {
  for (const char* mount : {"/api/tks", "/api/v1/tks"}) {
    EXPECT_EQ(Call("POST", std::string(mount) + "/generate-txt", R"({"periode":"20251231"})").status, 401);
    EXPECT_EQ(Call("GET", std::string(mount) + "/download-zip?file=TKSBPRKS_600777_20251231.zip").status, 401);
  }
  EXPECT_TRUE(RunFolders().empty());
}

// The steps build on one stored report and their order matters. Refusals for a missing paper come
// before the UPDATE that stores one, downloads need the archive of the run before them, and the
// bank code is spoiled last because every later run would be refused.
TEST_F(TksVozavRoutes, GenerateAndDownload) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  SaveReport(token);
  const std::string before = Checksum();

  // Refusals: nothing made, nothing lost.
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {R"({"periode":"2025-12-3x"})", "Format request tidak valid: periode tidak valid: 2025-12-3x (harus YYYYMMDD)"},
      {"xx", "Format request tidak valid: isi permintaan bukan JSON yang valid"},
      {R"({"periode":"20251231","targetModule":""})",
       "Gagal membuat berkas TXT VOZAV: kertas kerja rasio periode 20251231 belum disimpan"},
      {R"({"periode":"20251231","targetModule":"TKSBPRKS"})",
       "Gagal membuat berkas TXT VOZAV: kertas kerja rasio periode 20251231 belum disimpan"},
  };
  for (const auto& c : cases) {
    Reply r = Generate(c.body, token);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.body.value("message", ""), c.message);
    // The default of true makes a reply without a success field fail here as well.
    EXPECT_FALSE(r.body.value("success", true));
  }
  EXPECT_TRUE(RunFolders().empty());
  EXPECT_EQ(Checksum(), before);

  // The older modes need no paper.
  Reply risk = Generate(R"({"periode":"20251231","targetModule":"RISK"})", token);
  ASSERT_EQ(risk.status, 200) << risk.body.dump();
  EXPECT_EQ(risk.body["data"]["totalFiles"], 19);
  EXPECT_EQ(risk.body["data"]["files"][0]["filename"], "PRBPRKS-0000-R-SE-20251231-600777-01.txt");

  // Module names are case-sensitive. "TKSBPRKS" was refused above for want of a paper, while the
  // lower-case form selects nothing and answers 200 with no files and the older archive name.
  Reply none = Generate(R"({"periode":"20251231","targetModule":"tksbprks"})", token);
  ASSERT_EQ(none.status, 200);
  EXPECT_EQ(none.body["data"]["totalFiles"], 0);
  EXPECT_TRUE(none.body["data"]["files"].is_null());
  EXPECT_EQ(none.body["data"]["zipFilename"], "VOZAV_TKS_600777_20251231.zip");

  MainExec("UPDATE " + main_db_ + ".tks_laporan SET rasio_workpaper = '" + kPaper + "' WHERE periode = '20251231'");
  // The UPDATE changed the row, so a new baseline is needed to show that generating does not write
  // to it.
  const std::string stored = Checksum();
  // The dashed period finds the row stored as 20251231, and the file names below use the undashed
  // form.
  Reply all = Generate(R"({"periode":"2025-12-31","targetModule":""})", token);
  ASSERT_EQ(all.status, 200) << all.body.dump();
  EXPECT_EQ(all.body["message"], "Berkas TXT VOZAV berhasil digenerate");
  const auto& d = all.body["data"];
  EXPECT_EQ(d["totalFiles"], 43);
  EXPECT_EQ(d["zipFilename"], "TKSBPRKS_600777_20251231.zip");
  EXPECT_EQ(d["downloadUrl"], "/api/v1/tks/download-zip?file=TKSBPRKS_600777_20251231.zip");
  EXPECT_EQ(d["files"][0]["filename"], "TKSBPRKS-0000-R-S-20251231-600777-01.txt");
  const std::string first = d["files"][0]["preview"];
  EXPECT_TRUE(first.starts_with("H01|010201|600777|2025-12-31|TKSBPRKS|0000|5000000000|B||0\r\n")) << first;
  EXPECT_EQ(d["files"][0]["size"], first.size());
  // The stored 14.2 is written with two decimals, and ratio and rating each appear twice. The
  // leading line break in the search ties the match to the start of a record.
  const std::string f0700 = d["files"][31]["preview"];
  EXPECT_NE(f0700.find("\r\nD01|7410|14.20|1|||14.20|1||\r\n"), std::string::npos) << f0700;
  EXPECT_EQ(Checksum(), stored);

  // The archive served back, entry for entry.
  http::Response zip = Download("TKSBPRKS_600777_20251231.zip", token);
  ASSERT_EQ(zip.status(), 200);
  EXPECT_EQ(zip.headers().Get("Content-Type"), "application/zip");
  EXPECT_EQ(zip.headers().Get("Content-Disposition"), "attachment; filename=\"TKSBPRKS_600777_20251231.zip\"");
  ASSERT_TRUE(zip.file().has_value());
  utils::ZipReader z = utils::ZipReader::FromFile(zip.file()->path);
  ASSERT_EQ(z.entries().size(), 43u);
  // Each preview equals the whole archived file, not an excerpt, and the archive keeps the order
  // of the reply.
  for (size_t i = 0; i < 43; ++i) {
    EXPECT_EQ(z.entries()[i].name, d["files"][i]["filename"].get<std::string>());
    EXPECT_EQ(z.Read(i), d["files"][i]["preview"].get<std::string>());
  }
  for (const char* bad : {"../x.zip", "a\\b.zip", "x.txt", ""}) {
    http::Response r = Download(bad, token);
    EXPECT_EQ(r.status(), 400) << bad;
    EXPECT_EQ(r.body(), "Nama file tidak valid\n");
  }
  // A well-formed name without an archive gives 404, distinct from the 400 for a malformed name.
  http::Response missing = Download("TKSBPRKS_600777_20240630.zip", token);
  EXPECT_EQ(missing.status(), 404);
  EXPECT_EQ(missing.body(), "File ZIP tidak ditemukan atau telah kedaluwarsa\n");

  // A stored bank code that would leave the folder is refused before anything is made.
  const size_t folders = RunFolders().size();
  MainExec("UPDATE " + main_db_ + ".tks_laporan SET sandi_bank = '../600' WHERE periode = '20251231'");
  Reply bad = Generate(R"({"periode":"20251231","targetModule":"RISK"})", token);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body.value("message", ""), "Gagal membuat berkas TXT VOZAV: sandi bank tidak valid: ../600");
  EXPECT_EQ(RunFolders().size(), folders);
}

// A stored code of 600000 gives way to the LBI_SANDI_BANK setting, with its surrounding spaces
// trimmed: ' 600888 ' becomes 600888 in both the archive name and the file names.
TEST_F(TksVozavRoutes, PlaceholderBankCodeTakesTheSetting) {
  SysExec("CREATE TABLE IF NOT EXISTS " + sys_db_ + ".sys_mysysid (keyname VARCHAR(100), keyvalue VARCHAR(255))");
  SysExec("INSERT INTO " + sys_db_ + ".sys_mysysid VALUES ('LBI_SANDI_BANK', ' 600888 ')");
  const std::string token = Login("OPERATOR", kOperatorDigest);
  SaveReport(token);
  MainExec("UPDATE " + main_db_ + ".tks_laporan SET sandi_bank = '600000' WHERE periode = '20251231'");
  Reply r = Generate(R"({"periode":"20251231","targetModule":"GCG"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["zipFilename"], "VOZAV_TKS_600888_20251231.zip");
  EXPECT_EQ(r.body["data"]["totalFiles"], 14);
  EXPECT_EQ(r.body["data"]["files"][13]["filename"], "TKBPRKA-A0000-R-A-20251231-600888-01.txt");
}

TEST_F(TksVozavRoutes, FailedWriteAnswers500AndLeavesNoFolder) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  SaveReport(token);
  // With a paper stored, the run cannot be refused for lacking one and gets as far as writing.
  MainExec("UPDATE " + main_db_ + ".tks_laporan SET rasio_workpaper = '" + kPaper + "' WHERE periode = '20251231'");
  const std::string before = Checksum();
  int calls = 0;
  // The first nine calls really write, so there is a partly filled folder to remove. The text
  // returned by the tenth becomes the end of the reply's message.
  tks::SetVozavWriterForTest([&](const std::string& path, std::string_view bytes) -> std::string {
    if (++calls == 10) return "disk penuh";
    return tks::WriteVozavFile(path, bytes);
  });
  Reply r = Generate(R"({"periode":"20251231"})", token);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.value("message", ""), "Gagal membuat berkas TXT VOZAV: disk penuh");
  // Exactly ten calls: the run stops at the first failed write and does not retry.
  EXPECT_EQ(calls, 10);
  EXPECT_TRUE(RunFolders().empty());
  EXPECT_EQ(Checksum(), before);
}

}  // namespace
}  // namespace rovalt::testing
