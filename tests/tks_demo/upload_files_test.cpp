// The upload files of the demo bank's second-semester report, the way the reporting staff reach
// them: the report opened (the default one built from the bank's profile) and saved, its ratio
// work paper saved, then every mode generated and the archive fetched through the whole router.
// The rules of each line are the module suites' (tests/tks); here the bank's own values must
// reach the files: its code 600123, its name, the official's number and the training city.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../common_services/bank_fixture.h"
#include "modules/tks/tks_vozav.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPeriode = "20251231";
constexpr long long kTotalAset = 48250000000LL;

class TksDemoUploadFiles : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& variants = {}) {
    bank_.LoadDemo(2, variants);
    bank_.StartRouter();
    token_ = bank_.Login();
    ASSERT_FALSE(token_.empty());
  }
  Reply Post(const std::string& path, const std::string& body) { return bank_.Call("POST", path, body, token_); }
  Reply Generate(const std::string& mode) {
    return Post("/api/tks/generate-txt", json::Json{{"periode", kPeriode}, {"targetModule", mode}}.dump());
  }
  // The default report of the period, saved as the page saves it, with an asset figure of its own.
  json::OrderedJson SaveReport() {
    Reply opened = bank_.Call("GET", std::string("/api/tks/laporan/") + kPeriode, "", token_);
    EXPECT_EQ(opened.status, 200) << opened.raw;
    json::OrderedJson report = opened.body["data"];
    report["header"]["totalAset"] = kTotalAset;
    Reply saved = Post("/api/tks/laporan", report.dump());
    EXPECT_EQ(saved.status, 200) << saved.raw;
    return saved.body["data"];
  }
  std::string Checksum() {
    return bank_.Query("CHECKSUM TABLE " + bank_.M("tks_laporan")).rows.at(0).at(1).value_or("<null>");
  }
  std::vector<fs::path> RunFolders() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp_.path()))
      if (e.path().filename().string().starts_with("tks_vozav_")) out.push_back(e.path());
    return out;
  }
  http::Response Download(const std::string& file) {
    return bank_.Get("/api/tks/download-zip", "file=" + file, token_);
  }
  // The file of `files` whose name holds `part` (null when none does).
  static const json::OrderedJson* File(const json::OrderedJson& files, const std::string& part) {
    for (const auto& f : files)
      if (f["filename"].get<std::string>().find(part) != std::string::npos) return &f;
    return nullptr;
  }

  TempDir tmp_;
  EnvGuard tmpdir_{"TMPDIR", tmp_.str()};
  Bank bank_;
  std::string token_;
};

// Every line ends CR LF (the last too), no bare CR or LF, no byte-order mark; `size` is the bytes.
void ExpectPortalBytes(const json::OrderedJson& f) {
  const std::string name = f["filename"];
  const std::string text = f["preview"];
  EXPECT_EQ(f["size"].get<size_t>(), text.size()) << name;
  ASSERT_GE(text.size(), 2u) << name;
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << name;
  EXPECT_TRUE(text.ends_with("\r\n")) << name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') { EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " bare CR at " << i; }
    if (text[i] == '\n') { EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << name << " bare LF at " << i; }
  }
}

TEST_F(TksDemoUploadFiles, EveryModeOnTheDemoBank) {
  Open();
  const json::OrderedJson report = SaveReport();
  EXPECT_EQ(report["header"]["sandiBank"], "600123");
  EXPECT_EQ(report["header"]["namaBank"], "PT BPR DEMO SEJAHTERA");

  // Bad period: nothing made. No stored paper: the combined module is refused, the older ones run.
  Reply bad = Post("/api/tks/generate-txt", R"({"periode":"2025-12-3x"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body.value("message", ""), "Format request tidak valid: periode tidak valid: 2025-12-3x (harus YYYYMMDD)");
  EXPECT_TRUE(RunFolders().empty());
  for (const char* mode : {"", "TKSBPRKS"}) {
    Reply r = Generate(mode);
    EXPECT_EQ(r.status, 400) << mode;
    EXPECT_EQ(r.body.value("message", ""), "Gagal membuat berkas TXT VOZAV: kertas kerja rasio periode 20251231 belum disimpan");
  }
  EXPECT_TRUE(RunFolders().empty());

  Reply legacy = Generate("LEGACY");
  ASSERT_EQ(legacy.status, 200) << legacy.raw;
  EXPECT_EQ(legacy.body["data"]["totalFiles"], 33);
  for (const auto& f : legacy.body["data"]["files"]) ExpectPortalBytes(f);

  // GCG without transparency rows: the 13 TKSAS files and the fixed A0000 last.
  Reply gcg = Generate("GCG");
  ASSERT_EQ(gcg.status, 200) << gcg.raw;
  const auto& g = gcg.body["data"];
  EXPECT_EQ(g["zipFilename"], "VOZAV_TKS_600123_20251231.zip");
  ASSERT_EQ(g["totalFiles"], 14);
  EXPECT_EQ(g["files"][0]["filename"], "TKSAS-B0000-R-TA-20251231-600123-01.txt");
  EXPECT_EQ(g["files"][13]["filename"], "TKBPRKA-A0000-R-A-20251231-600123-01.txt");
  EXPECT_TRUE(g["files"][13]["preview"].get<std::string>().starts_with("H01|010201|600123|2025-12-31|TKBPRKA|A0000||\r\n"));
  for (const auto& f : g["files"]) ExpectPortalBytes(f);

  // The work paper saved through its route: the combined module now runs.
  Reply paper = Post("/api/tks/rasio-workpaper/save",
                     R"({"periode":"20251231","kpmm":{"modalDisetor":9000000000},"atmr":{"rows":[{"kode":"012","nominal":30000000000}]},)"
                     R"("rentabilitas":{"roa":1.3,"bopo":88,"nim":5.1}})");
  ASSERT_EQ(paper.status, 200) << paper.raw;
  const std::string stored = Checksum();

  Reply all = Generate("");
  ASSERT_EQ(all.status, 200) << all.raw;
  EXPECT_EQ(all.body["message"], "Berkas TXT VOZAV berhasil digenerate");
  const auto& d = all.body["data"];
  ASSERT_EQ(d["totalFiles"], 43);
  ASSERT_EQ(d["files"].size(), 43u);
  EXPECT_EQ(d["zipFilename"], "TKSBPRKS_600123_20251231.zip");
  EXPECT_EQ(d["downloadUrl"], "/api/v1/tks/download-zip?file=TKSBPRKS_600123_20251231.zip");
  EXPECT_EQ(d["files"][0]["filename"], "TKSBPRKS-0000-R-S-20251231-600123-01.txt");
  const std::string first = d["files"][0]["preview"];
  EXPECT_TRUE(first.starts_with("H01|010201|600123|2025-12-31|TKSBPRKS|0000|48250000000|B||0\r\n")) << first.substr(0, 120);
  for (const auto& f : d["files"]) {
    ExpectPortalBytes(f);
    EXPECT_TRUE(f["filename"].get<std::string>().starts_with("TKSBPRKS-")) << f["filename"];
    EXPECT_NE(f["filename"].get<std::string>().find("-20251231-600123-01.txt"), std::string::npos) << f["filename"];
  }
  // The demo bank's run settings reach forms 2000 and 2002; its name the official's line.
  const auto* f2000 = File(d["files"], "-2000-");
  const auto* f2002 = File(d["files"], "-2002-");
  ASSERT_TRUE(f2000 && f2002);
  EXPECT_NE((*f2000)["preview"].get<std::string>().find("\r\nD01|K1300|3201019912310001|PT BPR DEMO SEJAHTERA|110|04|04|"), std::string::npos)
      << (*f2000)["preview"];
  EXPECT_TRUE((*f2002)["preview"].get<std::string>().ends_with("|Kota Demo\r\n")) << (*f2002)["preview"];
  // Form 0700 carries the stored paper's ratios as stored.
  const auto* f0700 = File(d["files"], "-0700-");
  ASSERT_TRUE(f0700);
  const auto& rent = paper.body["data"]["rentabilitas"];
  char roa[96];
  std::snprintf(roa, sizeof roa, "\r\nD01|7310|%.2f|%d|||%.2f|%d||\r\n", rent["roa"].get<double>(), rent["peringkatRoa"].get<int>(),
                rent["roa"].get<double>(), rent["peringkatRoa"].get<int>());
  EXPECT_NE((*f0700)["preview"].get<std::string>().find(roa), std::string::npos) << (*f0700)["preview"];

  // The archive served back: 43 entries, the previews byte for byte in list order.
  http::Response zip = Download("TKSBPRKS_600123_20251231.zip");
  ASSERT_EQ(zip.status(), 200);
  EXPECT_EQ(zip.headers().Get("Content-Type"), "application/zip");
  EXPECT_EQ(zip.headers().Get("Content-Disposition"), "attachment; filename=\"TKSBPRKS_600123_20251231.zip\"");
  ASSERT_TRUE(zip.file().has_value());
  utils::ZipReader z = utils::ZipReader::FromFile(zip.file()->path);
  ASSERT_EQ(z.entries().size(), 43u);
  for (size_t i = 0; i < 43; ++i) {
    EXPECT_EQ(z.entries()[i].name, d["files"][i]["filename"].get<std::string>());
    EXPECT_EQ(z.Read(i), d["files"][i]["preview"].get<std::string>()) << i;
  }
  std::ifstream in(zip.file()->path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  size_t deflated = 0;
  for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4) deflated += bytes[at + 8] == 8;
  EXPECT_EQ(deflated, 43u);
  struct stat st {};
  ASSERT_EQ(::stat(fs::path(zip.file()->path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Download("TKSBPRKS_600123_20240630.zip").status(), 404);
  EXPECT_EQ(Checksum(), stored);

  // The older modes: risk without pillar 3 (taken out of the stored report by SQL) writes its
  // zero line; the lower-case name of the combined module writes nothing.
  auto raw = json::OrderedJson::parse(*bank_.Query("SELECT raw_data_json FROM " + bank_.M("tks_laporan") + " WHERE periode = ?", {std::string(kPeriode)}).rows.at(0).at(0));
  auto& pillars = raw["riskPillars"];
  ASSERT_TRUE(pillars.is_array());
  for (auto it = pillars.begin(); it != pillars.end(); ++it)
    if ((*it)["pillarNum"] == 3) {
      pillars.erase(it);
      break;
    }
  bank_.Exec("UPDATE " + bank_.M("tks_laporan") + " SET raw_data_json = ? WHERE periode = ?", {raw.dump(), std::string(kPeriode)});
  const std::string edited = Checksum();
  Reply risk = Generate("RISK");
  ASSERT_EQ(risk.status, 200) << risk.raw;
  ASSERT_EQ(risk.body["data"]["totalFiles"], 19);
  EXPECT_EQ(risk.body["data"]["files"][0]["filename"], "PRBPRKS-0000-R-SE-20251231-600123-01.txt");
  bool zero_line = false;
  for (const auto& f : risk.body["data"]["files"]) {
    ExpectPortalBytes(f);
    zero_line = zero_line || f["preview"].get<std::string>().find("\r\nD01|+ |0003|0|0|0|0|0|0\r\n") != std::string::npos;
  }
  EXPECT_TRUE(zero_line);
  Reply none = Generate("tksbprks");
  ASSERT_EQ(none.status, 200) << none.raw;
  EXPECT_EQ(none.body["data"]["totalFiles"], 0);
  EXPECT_TRUE(none.body["data"]["files"].is_null());
  EXPECT_EQ(none.body["data"]["zipFilename"], "VOZAV_TKS_600123_20251231.zip");
  // Generation only reads the stored report.
  EXPECT_EQ(Checksum(), edited);
}

// The twin-bank install keeps neither the official's number nor the city: empty fields, never an
// invented value.
TEST_F(TksDemoUploadFiles, TwinBankLeavesTheRunSettingsEmpty) {
  Open({"bank_ganda"});
  SaveReport();
  ASSERT_EQ(Post("/api/tks/rasio-workpaper/save", R"({"periode":"20251231","rentabilitas":{"roa":1.3,"bopo":88}})").status, 200);
  Reply all = Generate("TKSBPRKS");
  ASSERT_EQ(all.status, 200) << all.raw;
  const auto* f2000 = File(all.body["data"]["files"], "-2000-");
  const auto* f2002 = File(all.body["data"]["files"], "-2002-");
  ASSERT_TRUE(f2000 && f2002);
  EXPECT_NE((*f2000)["preview"].get<std::string>().find("\r\nD01|K1300||"), std::string::npos) << (*f2000)["preview"];
  EXPECT_TRUE((*f2002)["preview"].get<std::string>().ends_with("|10|\r\n")) << (*f2002)["preview"];
}

}  // namespace
}  // namespace rovalt::testing
