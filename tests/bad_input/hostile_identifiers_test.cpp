// Hostile identifiers against the real server on a generated bank: every route that takes a
// report prefix, period, table, column, form code or id refuses each spelling with a 4xx and a
// message (or, where its module answers so, an error envelope), never a 5xx, and no table of the
// core, system or reporting database changes. The bank is generated once for the whole walk.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

std::string UrlEncode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Every `$` of `text` replaced by `with`.
std::string Fill(const std::string& text, const std::string& with) {
  std::string out;
  for (char c : text) {
    if (c == '$') out += with;
    else out += c;
  }
  return out;
}

// The identifiers an attacker tries: SQL and path metacharacters, sizes and numbers out of range.
const std::vector<std::string> kHostile = {
    "202512_0`;DROP TABLE x;--",
    "202512_0' OR '1'='1",
    "\"; SELECT 1; --",
    "../../etc/passwd",
    "..",
    std::string(300, 'a'),
    "2025\xD9\xA1\xD9\xA2_0",  // Arabic-Indic digits
    "laporan\xE2\x80\xAE",      // a right-to-left override
    "",
    "-1",
    "99999999999999999999",
    "209901_0",  // well formed, but no report has it
};

// How a route may answer a hostile value besides a 4xx refusal.
enum Leeway {
  kNone = 0,
  kEmpty = 1,         // an empty value names nothing in particular and is served
  kEnvelope = 2,      // its module answers refusals with 200 and an error envelope
  kNamesNothing = 4,  // a well-formed value that names no row is bound and no failure
  kBoundText = 8,     // any text is a bound key or filter (one that names no row is no
                      // failure), or only its leading part counts
};

// Letters, digits, "_" and "-": the shape of every key the routes take.
bool WellFormed(const std::string& v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

// One route: `$` in the path or query takes the identifier URL-encoded, `$` in the body takes it
// as a JSON string.
struct Route {
  const char* method;
  const char* path;
  const char* body;
  int leeway = kNone;
};

const std::vector<Route> kRoutes = {
    // SLIK
    {"GET", "/api/slik/f01?prefixTable=$", nullptr, kEmpty},
    {"GET", "/api/slik/f01?periode=$", nullptr, kEmpty},
    {"GET", "/api/slik/d01/distinct?prefixTable=$&column=cif", nullptr, kEmpty},
    {"GET", "/api/slik/d01/distinct?prefixTable=202512_0&column=$", nullptr},
    {"GET", "/api/slik/f01/export?prefixTable=$", nullptr, kEmpty},
    {"POST", "/api/slik/f01", R"({"prefixTable":$,"data":{"cif":"X"}})"},
    {"DELETE", "/api/slik/f01", R"({"prefixTable":$,"body":{"id":1}})"},
    // A report without its table sums to zeros.
    {"GET", "/api/slik/resume?prefixTable=$", nullptr, kEmpty | kNamesNothing},
    {"GET", "/api/slik/resume-lapbul?prefixTable=$", nullptr, kBoundText},
    {"GET", "/api/slik/history?segmen=$", nullptr, kEmpty | kNamesNothing},
    {"GET", "/api/slik/raw-select?table=$", nullptr, kEnvelope},
    {"GET", "/api/slik/raw-select?table=slik_f01&prefixTable=$", nullptr, kEnvelope},
    {"POST", "/api/slik/raw-update", R"({"table":$,"set":{"cif":"X"},"where":{"id":-7}})",
     kEnvelope},
    {"POST", "/api/slik/raw-update",
     R"({"table":"slik_f01","prefixTable":$,"set":{"cif":"X"},"where":{"id":-7}})", kEnvelope},
    {"POST", "/api/slik/raw-delete", R"({"table":$,"where":{"id":-7}})", kEnvelope},
    {"POST", "/api/slik/raw-insert", R"({"table":$,"data":{"cif":"X"}})", kEnvelope},
    {"POST", "/api/slik/delete-laporan", R"({"id":$})", kNamesNothing},
    {"POST", "/api/slik/update-status-laporan", R"({"id":$,"status":"Final"})", kNamesNothing},
    {"POST", "/api/slik/update-status-kirim-table", R"({"prefixTable":$,"table":"f01","status":1})"},
    {"POST", "/api/slik/update-status-kirim-all", R"({"prefixTable":$,"status":1})", kNamesNothing},
    {"POST", "/api/slik/generate-txt-folder", R"({"periode":$})"},
    // Only the period's first six characters count there: a real month followed by anything
    // names the file of that month.
    {"POST", "/api/slik/generate-txt-folder", R"({"periode":$,"prefixTable":"202512_0"})",
     kBoundText},
    {"POST", "/api/slik/generate-excel-folder", R"({"periode":$,"prefixTable":"202512_0"})",
     kBoundText},
    {"POST", "/api/slik/generate-txt-folder", R"({"periode":"202512","prefixTable":$})"},
    {"POST", "/api/slik/generate-excel-folder", R"({"periode":"202512","prefixTable":$})"},
    // LAPBUL
    // The summaries of a report without its tables are zeros.
    {"GET", "/api/lapbul/resume?prefixTable=$", nullptr, kEmpty | kNamesNothing},
    {"GET", "/api/lapbul/validasi-silang?prefixTable=$", nullptr, kEmpty | kEnvelope | kNamesNothing},
    {"GET", "/api/lapbul/komparasi?prefix_ini=$", nullptr, kEmpty | kEnvelope | kNamesNothing},
    {"GET", "/api/lapbul/$?prefixTable=202512_0", nullptr, kEnvelope},
    {"GET", "/api/lapbul/form0100?prefixTable=$", nullptr, kEmpty | kEnvelope},
    {"GET", "/api/lapbul/$/columns", nullptr, kEnvelope},
    {"GET", "/api/lapbul/form0100/distinct?prefixTable=202512_0&column=$", nullptr},
    {"GET", "/api/lapbul/form0100/distinct?prefixTable=$&column=sandi_kantor", nullptr, kEmpty},
    {"GET", "/api/lapbul/form0100/export?prefixTable=$", nullptr, kEmpty},
    {"GET", "/api/lapbul/$/export?prefixTable=202512_0", nullptr},
    {"POST", "/api/lapbul/form0100", R"({"prefixTable":$,"keterangan":"X"})", kEnvelope},
    {"DELETE", "/api/lapbul/form0100", R"({"prefixTable":$,"id":1})", kEnvelope},
    {"GET", "/api/lapbul/raw-select?table=$", nullptr, kEnvelope},
    {"POST", "/api/lapbul/raw-update", R"({"table":$,"set":{"sandi":"X"},"where":{"id":-7}})",
     kEnvelope},
    {"POST", "/api/lapbul/raw-delete", R"({"table":$,"where":{"id":-7}})", kEnvelope},
    {"POST", "/api/lapbul/delete-laporan", R"({"id":$})", kEnvelope},
    {"POST", "/api/lapbul/generate-txt-folder", R"({"periode":"202512","prefixTable":$})", kEmpty},
    {"POST", "/api/lapbul/generate-txt-folder", R"({"periode":$,"prefixTable":"202512_0"})"},
    {"POST", "/api/lapbul/generate-excel-folder", R"({"prefixTable":$})", kEmpty},
    // An id that is no number is 0 there, which names no report.
    {"POST", "/api/lapbul/update-laporan", R"({"id":$,"nomor_surat":"X"})", kBoundText},
    {"GET", "/api/v1/lapbul-sync/profile?periode=$", nullptr, kBoundText},
    {"GET", "/api/v1/lapbul-sync/keuangan?periode=$", nullptr, kBoundText},
    // OBOX: a date part that is no number is no date; an id that is none names no report.
    {"POST", "/api/obox/create-laporan", R"({"tahun":$,"bulan":12,"tanggal":31})"},
    {"POST", "/api/obox/delete-laporan", R"({"id":$})", kEnvelope},
    {"POST", "/api/obox/update-status-laporan", R"({"id":$,"status":"Final"})"},
    {"POST", "/api/obox/update-status-laporan", R"({"prefix_table":$,"status":"Final"})",
     kBoundText},
    // A well-formed prefix of no report reads its template's columns and no rows.
    {"GET", "/api/obox/raw-select?table=$", nullptr, kEnvelope},
    {"GET", "/api/obox/raw-select?table=obx_cr_006&prefixTable=$", nullptr,
     kEmpty | kEnvelope | kNamesNothing},
    {"POST", "/api/obox/raw-insert", R"({"table":$,"row":{"id":-7}})"},
    {"POST", "/api/obox/raw-update",
     R"({"table":"obx_cr_006","prefixTable":$,"set":{"jenis":"X"},"where":{"id":-7}})", kEmpty},
    {"POST", "/api/obox/raw-delete", R"({"table":$,"id":-7})"},
    {"POST", "/api/obox/raw-delete-all", R"({"table":"obx_cr_006","prefixTable":$})", kEmpty},
    // Attachments: a prefix of no report lists nothing and stores nothing.
    {"GET", "/api/obox/uns/list?prefixTable=$&no_referensi=R1&form=CR006-A", nullptr, kBoundText},
    {"POST", "/api/obox/uns/upload",
     R"({"prefixTable":$,"no_referensi":"R1","form":"CR006-A","filename":"a.pdf","content":"JVBERi0xLjQK"})"},
    {"POST", "/api/obox/uns/delete",
     R"({"prefixTable":$,"no_referensi":"R1","form":"CR006-A","filename":"a.pdf"})", kEnvelope},
    // RBB: the plan's failure shape; no form table, footer table or attachment for a prefix of
    // no plan.
    {"POST", "/api/rbb/footer", R"({"prefixTable":$,"formCode":"0310","alasan":"X","strategi":"Y"})",
     kEnvelope},
    {"POST", "/api/rbb/0310", R"({"prefixTable":$,"row":{"sandi":"1101010000"}})", kEnvelope},
    {"POST", "/api/rbb/batch-save",
     R"({"prefixTable":$,"formCode":"0310","rows":[{"sandi":"1101010000"}]})", kEnvelope},
    {"POST", "/api/rbb/upload-pdf",
     R"({"prefixTable":$,"formCode":"0910","filename":"a.pdf","content":"JVBERi0xLjQK"})", kEnvelope},
    {"DELETE", "/api/rbb/0310?prefixTable=$&id=1", nullptr, kEnvelope},
    {"POST", "/api/rbb/recalculate", R"({"prefixTable":$,"formCode":"0310"})", kEnvelope},
    {"POST", "/api/rbb/auto-project", R"({"prefixTable":$})", kEnvelope},
    {"POST", "/api/rbb/auto-balance", R"({"prefixTable":$})", kEnvelope},
    // A pull or a narrative into a plan that does not exist finds and writes nothing.
    {"POST", "/api/rbb/tarik-lapbul", R"({"prefixTable":$,"tahunRbb":2026})", kEnvelope | kNamesNothing},
    {"POST", "/api/rbb/sync-tks-rasio", R"({"prefixTable":$,"periode":"202512"})", kEnvelope},
    {"POST", "/api/rbb/apply-smart-narrative", R"({"prefixTable":$,"formCode":"0100","gaya":"formal"})",
     kEnvelope | kNamesNothing},
    // Form rows of the modules whose tables are made per report.
    {"POST", "/api/obox/cr006", R"({"prefixTable":$,"no_rekening":"X"})"},
    {"POST", "/api/scv/nasabah", R"({"prefixTable":$,"cif":"X"})"},
    {"POST", "/api/ltbpr/forme0100", R"({"prefixTable":$,"keterangan":"X"})"},
    // TKS
    {"GET", "/api/tks/laporan/$", nullptr},
    {"GET", "/api/tks/laporan/$/31", nullptr},
    {"POST", "/api/tks/tarik-lapbul", R"({"periode":$})", kEmpty},
    {"DELETE", "/api/tks/laporan/$", nullptr},
    {"GET", "/api/tks/rasio-workpaper?periode=$", nullptr},
    {"POST", "/api/tks/generate-txt", R"({"periode":$})"},
    {"GET", "/api/tks/download-zip?file=$", nullptr},
    // maintenance
    {"POST", "/api/scheduler/config/$/run", nullptr},
    {"GET", "/api/backup/slik-backup-file?prefixTable=$", nullptr},
    // administration
    {"PUT", "/api/users/$", R"({"role_id":1})"},
    {"PUT", "/api/roles/$", R"({"role_name":"X"})", kNamesNothing},
    {"DELETE", "/api/roles/$", nullptr, kNamesNothing},
    {"GET", "/api/roles/$/permissions", nullptr, kNamesNothing},
    {"PUT", "/api/menus/$", R"({"menu_name":"X"})", kBoundText},
    {"DELETE", "/api/menus/$", nullptr, kBoundText},
    // shared
    {"GET", "/api/setting-parameter/$", nullptr, kEmpty},
    {"DELETE", "/api/setting-parameter/$", nullptr},
    {"DELETE", "/api/dashboard/pelaporan/custom/$", nullptr, kEnvelope | kNamesNothing},
    // The audit log's filters are bound values.
    {"GET", "/api/audit?modul=$&prefixTable=202512_0", nullptr, kBoundText},
    {"GET", "/api/audit?prefixTable=$", nullptr, kBoundText},
    {"GET", "/api/audit?formCode=$", nullptr, kBoundText},
    {"GET", "/api/audit?periode=$", nullptr, kBoundText},
};

// The reply's message: the envelope's text, or a plain body.
std::string MessageOf(const std::string& body) {
  json::Json j = json::Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return body;
  for (const char* k : {"responseMessage", "responseDesc", "message", "error"}) {
    auto it = j.find(k);
    if (it != j.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  }
  return {};
}

class HostileIdentifiers : public DemoServer {
 protected:
  HostileIdentifiers() : DemoServer("hostile") {}

  void SetUp() override {
    DemoServer::SetUp();
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"].get<std::string>();
    for (const char* module : {"slik", "lapbul"}) {
      auto made = Send("POST", std::string("/api/") + module + "/create-laporan",
                       R"({"tahun":2025,"bulan":12})");
      ASSERT_TRUE(made && made->status == 200) << module << ": " << (made ? made->body : "");
    }
  }

  httplib::Result Send(const std::string& method, const std::string& path,
                       const std::string& body = "") {
    return SendRequest(method, path, body, token_);
  }

  // Table → checksum of every base table of the three databases.
  std::map<std::string, std::string> Checksums() {
    auto pool = db::Pool::Create(TestDatabase());
    std::map<std::string, std::string> out;
    for (const std::string& schema :
         {target_.main_db, target_.sys_db, target_.main_db + "_pelaporan"}) {
      auto tables = pool->Query(
          "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
          "TABLE_TYPE = 'BASE TABLE'",
          {schema});
      for (const auto& t : tables.rows) {
        const std::string full = db::QuoteIdent(schema, *t[0]);
        auto rs = pool->Query("CHECKSUM TABLE " + full);
        out[schema + "." + *t[0]] = rs.rows.at(0)[1].value_or("<null>");
      }
    }
    return out;
  }

  std::string token_;
};

// A reply that refuses: "00", success true or a download would claim the request was served.
bool Refuses(const httplib::Response& res) {
  json::Json j = json::Json::parse(res.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  if (auto it = j.find("responseCode"); it != j.end()) return *it != "00";
  if (auto it = j.find("success"); it != j.end()) return *it == false;
  return false;
}

// The files of the server's upload folders, by folder and name.
std::set<std::string> StoredFiles(const fs::path& home) {
  std::set<std::string> out;
  std::error_code ec;
  const fs::path uploads = home / ".rovalt-backend" / "storage" / "uploads";
  for (auto it = fs::recursive_directory_iterator(uploads, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), uploads).string());
  }
  return out;
}

TEST_F(HostileIdentifiers, EveryRouteRefusesEachWithA4xxAndNothingChangesExportsOfNoReport404) {
  const auto before = Checksums();
  const auto files_before = StoredFiles(proc_->dir().path());
  ASSERT_GT(before.size(), 10u);
  for (const Route& r : kRoutes) {
    for (const std::string& v : kHostile) {
      if (v.empty() && (r.leeway & kEmpty)) continue;
      const std::string path = Fill(r.path, UrlEncode(v));
      const std::string body = r.body ? Fill(r.body, json::Json(v).dump()) : "";
      auto res = Send(r.method, path, body);
      const std::string shown = std::string(r.method) + " " + r.path + " with " +
                                json::Json(v).dump().substr(0, 40);
      ASSERT_TRUE(res) << shown << ": no reply";
      EXPECT_LT(res->status, 500) << shown << ": " << res->status << " " << res->body.substr(0, 200);
      const bool refused = (res->status >= 400 && res->status < 500) ||
                           (res->status == 200 && (r.leeway & kEnvelope) && Refuses(*res));
      const bool may_serve =
          (r.leeway & kBoundText) || ((r.leeway & kNamesNothing) && WellFormed(v));
      if (!may_serve) {
        EXPECT_TRUE(refused) << shown << ": " << res->status << " " << res->body.substr(0, 200);
      }
      // The router's refusal of a path without its last segment has no body.
      if (refused && res->status != 405) {
        EXPECT_FALSE(MessageOf(res->body).empty()) << shown << ": " << res->status;
      }
    }
  }
  // Named table by table: a whole-map mismatch would not say which write slipped through.
  const auto after = Checksums();
  for (const auto& [table, sum] : before) {
    const auto it = after.find(table);
    EXPECT_TRUE(it != after.end() && it->second == sum) << table << " changed or was dropped";
  }
  for (const auto& entry : after)
    EXPECT_EQ(before.count(entry.first), 1u) << entry.first << " appeared";
  // No upload is kept for a report that does not exist.
  for (const auto& file : StoredFiles(proc_->dir().path()))
    EXPECT_EQ(files_before.count(file), 1u) << file << " was stored";

  // Exports of a report the register lacks are not found, not packages of empty files; on the
  // same bank, since one is generated per test.
  struct Case {
    const char* path;
    const char* body;
    const char* message;
  } cases[] = {
      {"/api/lapbul/generate-txt-folder", R"({"periode":"209901","prefixTable":"209901_0"})",
       "Gagal generate TXT folder: Laporan 209901_0 tidak ditemukan"},
      {"/api/slik/generate-txt-folder", R"({"periode":"209901","prefixTable":"209901_0"})",
       "Laporan 209901_0 tidak ditemukan"},
      {"/api/lapbul/generate-excel-folder", R"({"prefixTable":"209901_0"})",
       "Gagal generate Excel folder: Laporan 209901_0 tidak ditemukan"},
      {"/api/slik/generate-excel-folder", R"({"periode":"209901","prefixTable":"209901_0"})",
       "Laporan 209901_0 tidak ditemukan"},
  };
  for (const Case& c : cases) {
    auto res = Send("POST", c.path, c.body);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 404) << c.path << " " << res->body.substr(0, 200);
    EXPECT_EQ(MessageOf(res->body), c.message) << c.path;
  }
  // The registered reports still export.
  for (const char* path : {"/api/lapbul/generate-txt-folder", "/api/slik/generate-txt-folder"}) {
    auto res = Send("POST", path, R"({"periode":"202512","prefixTable":"202512_0"})");
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path << " " << res->body.substr(0, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/zip") << path;
  }
}

}  // namespace
}  // namespace rovalt::testing
