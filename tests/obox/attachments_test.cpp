// Attachments of OBOX form rows: upload, list and delete against the real MariaDB, with the
// report's tables copied from the templates the schema patcher makes, and the attachment flags
// of every form family.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "http/http_types.h"
#include "http/router.h"
#include "loopback_server.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_module.h"
#include "modules/obox/obox_uns_sync.h"
#include "modules/obox/obox_unstructured_handler.h"
#include "pkg/response/json.h"
#include "pkg/utils/upload_util.h"
#include "raw_client.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::obox {
namespace {

namespace fs = std::filesystem;
using testing::AdminExec;

// Registered under OBOX in SetUp, and the prefix PageUpload sends. The raw JSON bodies in the
// delete test spell the same value out, so a change here has to be made there too.
constexpr const char* kPrefix = "20251231_0";
// Also in the register, but under another module's code. With it a test can tell a lookup that
// asks for OBOX reports from one that accepts whatever prefix is registered.
constexpr const char* kOtherModulesPrefix = "20251215_0";

// A core database holding the patcher's OBOX templates and a reporting database with one
// report's twelve tables made like them; the handler on both, its attachment folder a
// temporary one.
class AttachmentsTest : public ::testing::Test {
 protected:
  // The order matters: the templates must exist before the working tables can be copied from them,
  // the register rows come before the holder that resolves the report, and the handler comes last
  // because it needs both the holder and the folder.
  void SetUp() override {
    pool_ = db::Pool::Create(core_.config());
    // The patcher's list covers more than these tables, so only the statements that create OBX_
    // tables are run. PrepareMasterQuery may yield nothing, hence the test of sql first. The
    // comparison is on the normalized text, and rfind with position 0 is a test of its beginning.
    for (const auto& stmt : service::patch::BuildMasterQueries(core_.name(), false, false)) {
      const auto sql = service::patch::PrepareMasterQuery(stmt);
      if (sql && service::patch::NormalizeQuery(*sql).rfind("CREATE TABLE IF NOT EXISTS OBX_", 0) == 0)
        pool_->Exec(*sql);
    }
    // A database of this name left behind by an interrupted run would make the CREATE fail and
    // carry old rows into the test, so it goes first.
    AdminExec("DROP DATABASE IF EXISTS `" + Rep() + "`");
    AdminExec("CREATE DATABASE `" + Rep() + "`");
    // LIKE copies the columns and indexes of a template but none of its rows, so the tests start
    // on empty tables with the template's own column widths.
    for (const auto& f : Forms()) Like(WorkTable(kPrefix, f), f.tmpl);
    Like(UnstructuredTable(kPrefix), kUnstructuredTemplate);
    // The register names the one OBOX report; a report of another module shares a prefix.
    pool_->Exec("CREATE TABLE IF NOT EXISTS `" + core_.name() + "`.status_pelaporan (id INT "
                "AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(30), prefix_table VARCHAR(50))");
    // Both rows are needed. With the OBOX row alone, a lookup that ignores kode_laporan would pass
    // the tests just as well.
    pool_->Exec("INSERT INTO `" + core_.name() + "`.status_pelaporan (kode_laporan, prefix_table) "
                "VALUES ('OBOX', ?), ('SLIK', ?)",
                {std::string(kPrefix), std::string(kOtherModulesPrefix)});
    // The holder finds the reporting database from the pool and the core name, which is why Rep()
    // must follow the naming it expects: the core name plus "_pelaporan".
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, core_.name());
    // Made up front because StoredFiles iterates the folder, which throws when it is missing, and
    // because one test puts a link there without any upload before it.
    fs::create_directories(Dir());
    // The handler gets the folder through a callback that captures the fixture, so it must not
    // outlive the fixture. TearDown releases it before anything else.
    handler_ = std::make_unique<OboxUnstructuredHandler>(target_, [this] { return Dir(); });
  }
  // Users go before what they use: the handler, then the holder, then the pool. The reporting
  // database was created by hand in SetUp beside the core one, so it is dropped by hand here.
  void TearDown() override {
    handler_.reset();
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS `" + Rep() + "`");
  }

  void Like(const std::string& table, std::string_view tmpl) {
    pool_->Exec("CREATE TABLE " + Q(table) + " LIKE `" + core_.name() + "`.`" + std::string(tmpl) + "`");
  }
  std::string Rep() const { return core_.name() + "_pelaporan"; }
  std::string Q(const std::string& table) const { return "`" + Rep() + "`.`" + table + "`"; }
  // The code must be one that FindByCode knows, since the result is dereferenced without a check.
  std::string Work(const char* code) const { return Q(WorkTable(kPrefix, *FindByCode(code))); }
  std::string Uns() const { return Q(UnstructuredTable(kPrefix)); }
  // The attachment folder sits two levels inside the temporary one, so that "../../x" names a
  // file that exists.
  std::string Dir() const { return (tmp_.path() / "storage" / "unstructured").string(); }
  // Gives the first column of the first row as text. No row and an SQL NULL both come back as
  // "<null>", so an expected "0" cannot be met by a missing row or an unset flag.
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  std::set<std::string> StoredFiles() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir())) out.insert(e.path().filename().string());
    return out;
  }
  // A copy of the current target, for the tests that call SyncStatusUns directly instead of going
  // through the handler.
  service::ReportTarget Target() const { return *target_->Get(); }

  struct Reply {
    int status = 0;
    json::Json json;
  };
  // Calls a handler method without router or socket. The request is taken by value because the
  // handlers want a non-const reference, and parse throws on a body that is not JSON, so such a
  // reply fails the test.
  Reply Run(void (OboxUnstructuredHandler::*fn)(http::Request&, http::Response&),
            http::Request q) {
    http::Response s;
    (handler_.get()->*fn)(q, s);
    return {s.status(), json::Json::parse(s.body())};
  }
  // content_length is a claim, not a measurement: a test may pair a small body with a huge length
  // to see that the header alone is enough for a refusal. Left empty, no header is sent.
  Reply Upload(const json::Json& body, const std::string& content_length = "") {
    http::Request q;
    q.method = "POST";
    q.body = body.dump();
    q.headers.Set("Content-Type", "application/json");
    if (!content_length.empty()) q.headers.Set("Content-Length", content_length);
    return Run(&OboxUnstructuredHandler::Upload, std::move(q));
  }
  // Takes the raw text instead of a JSON value so that tests can send bodies that are not JSON at
  // all.
  Reply Delete(const std::string& body) {
    http::Request q;
    q.method = "POST";
    q.body = body;
    return Run(&OboxUnstructuredHandler::Delete, std::move(q));
  }
  // The parameters are set already decoded, so a prefix with a backtick reaches the handler
  // exactly as written.
  Reply List(const std::string& prefix, const std::string& ref, const std::string& form) {
    http::Request q;
    q.method = "GET";
    q.query_params = {{"prefixTable", prefix}, {"no_referensi", ref}, {"form", form}};
    return Run(&OboxUnstructuredHandler::List, std::move(q));
  }
  // The page's upload: JSON with the content; "%" is no Base64, so the text is the content.
  static json::Json PageUpload(const std::string& ref, const std::string& form,
                               const std::string& name, const std::string& content = "%PDF-1.4 x") {
    // A complete, acceptable body for the caller to bend. The tests that upload with it put at
    // most two rows into the form, so row_id 7 fits no row there, and a flag that appears must
    // come from no_referensi.
    return json::Json{{"prefixTable", kPrefix}, {"no_referensi", ref},   {"form", form},
                      {"nama_lampiran", "Surat kuasa debitur"}, {"filename", name},
                      {"content", content},     {"row_id", 7}};
  }

  // Members are destroyed in reverse order, so the core database is declared first to go last,
  // after the pool that works on it.
  testing::ScratchDb core_;
  testing::TempDir tmp_;
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::unique_ptr<OboxUnstructuredHandler> handler_;
};

TEST_F(AttachmentsTest, UploadFlagsTheRowDeleteClearsItAndRemovesTheFile) {
  // The second row is the control: its account differs from the uploaded reference, so its flag
  // has to stay 0 through the upload, the sync and the delete.
  pool_->Exec("INSERT INTO " + Work("cr006") +
              " (no_rekening, no_cif, nama_debitur, status_uns) VALUES "
              "('001-01-000123', 'C100', 'Sari', '0'), ('001-01-000999', 'C999', 'Joko', '0')");
  const auto up = Upload(PageUpload("001-01-000123", "CR006-A", "Surat Kuasa.PDF"));
  ASSERT_EQ(up.status, 200) << up.json.dump();
  EXPECT_EQ(up.json["success"], true);
  EXPECT_EQ(up.json["ekstensi"], "pdf");
  EXPECT_EQ(up.json["status_uns"], "1");
  const std::string stored = up.json["filename"];
  // Thirteen digits of a millisecond time, an underscore, then the sent name with its blank
  // replaced. The stored name keeps the upper case of ".PDF", while the reply's ekstensi is
  // lowered to "pdf".
  EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9]{13}_Surat_Kuasa\\.PDF"))) << stored;
  EXPECT_EQ(up.json["path"], "/uploads/unstructured/" + stored);

  const fs::path file = fs::path(Dir()) / stored;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 x");
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The permission bits are compared exactly, so a file that its owner alone can read, such as
  // 0600, fails here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // The record, without the extension; the template's narrow columns widened.
  auto rs = pool_->Query("SELECT no_referensi, form, nama_lampiran, path, filename, ekstensi FROM " +
                         Uns());
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(*rs.rows[0][1], "CR006-A");
  EXPECT_EQ(*rs.rows[0][3], "/uploads/unstructured/" + stored);
  EXPECT_EQ(*rs.rows[0][4], stored);
  EXPECT_FALSE(rs.rows[0][5].has_value());
  // The widths are the ones the upload's limits rest on: 50 characters of no_referensi and 255 of
  // nama_lampiran are the bounds RefusedUploadWritesNothing tests. The ekstensi column stays
  // narrow.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE) ORDER BY COLUMN_NAME) "
                   "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + Rep() +
                   "' AND TABLE_NAME = '" + UnstructuredTable(kPrefix) + "' AND COLUMN_NAME <> 'id'"),
            "ekstensi char(5),filename varchar(255),form varchar(20),nama_lampiran varchar(255),"
            "no_referensi varchar(50),path varchar(500)");

  const std::string flags = "SELECT GROUP_CONCAT(status_uns ORDER BY id) FROM " + Work("cr006");
  EXPECT_EQ(Scalar(flags), "1,0");
  // A new calculation refills the form without flags; the frame's sync marks the row again.
  pool_->Exec("UPDATE " + Work("cr006") + " SET status_uns = NULL");
  // GROUP_CONCAT skips NULL, so the "1,0" expected next proves two things: the matching row was
  // marked again and the other was written as 0. Had the sync left that row NULL, the result would
  // be just "1".
  SyncStatusUns(Target(), kPrefix, "cr006");
  EXPECT_EQ(Scalar(flags), "1,0");

  const auto listed = List(kPrefix, "001-01-000123", "CR006-A");
  ASSERT_EQ(listed.json.size(), 1u) << listed.json.dump();
  EXPECT_EQ(listed.json[0]["filename"], stored);
  EXPECT_EQ(listed.json[0]["nama_lampiran"], "Surat kuasa debitur");
  EXPECT_EQ(listed.json[0]["path"], "/uploads/unstructured/" + stored);
  // The id is listed as a JSON number, although the result rows of the database hold text.
  EXPECT_TRUE(listed.json[0]["id"].is_number());

  const std::string del = json::Json{{"prefixTable", kPrefix}, {"no_referensi", "001-01-000123"},
                                     {"form", "CR006-A"}, {"filename", stored}}.dump();
  auto gone = Delete(del);
  EXPECT_EQ(gone.status, 200);
  EXPECT_EQ(gone.json, (json::Json{{"success", true}}));
  EXPECT_FALSE(fs::exists(file));
  // The last attachment of the reference is gone, so its row falls back to 0, not to NULL.
  EXPECT_EQ(Scalar(flags), "0,0");
  EXPECT_EQ(List(kPrefix, "001-01-000123", "CR006-A").json, json::Json::array());
  // Deleting twice is no HTTP error: the second reply is 200 as well, and only its success field
  // tells that nothing was there.
  gone = Delete(del);
  EXPECT_EQ(gone.status, 200);
  EXPECT_EQ(gone.json, (json::Json{{"success", false}, {"error", "File not found"}}));
}

TEST_F(AttachmentsTest, RefusedUploadWritesNothing) {
  pool_->Exec("INSERT INTO " + Work("cr006") + " (no_rekening, status_uns) VALUES ('R1', '0')");
  const std::string too_large = "Berkas lampiran melebihi batas 32 MiB";
  // Both helpers start from an acceptable body and change one key, so the refusal of a case built
  // with them can be traced to that key alone.
  auto without = [](const char* key) {
    auto b = PageUpload("R1", "CR006-A", "a.pdf");
    b.erase(key);
    return b;
  };
  auto with = [](const char* key, const std::string& value) {
    auto b = PageUpload("R1", "CR006-A", "a.pdf");
    b[key] = value;
    return b;
  };
  // The error texts also fix the order of the checks. The "no content" body lacks the reference
  // and the form too, yet its error is about the content, so the content is looked for before the
  // parameters. A malformed prefix is answered like a missing one, and "a.pdf/x" counts as the
  // name "x", which has no extension.
  struct Case {
    const char* what;
    json::Json body;
    std::string content_length;
    std::string error;
  } cases[] = {
      {"text file", PageUpload("R1", "CR006-A", "laporan.txt"), "",
       "Tipe file tidak diperbolehkan (.txt)"},
      {"no extension", PageUpload("R1", "CR006-A", "laporan"), "", "Tipe file tidak diperbolehkan ()"},
      {"extension of a folder", PageUpload("R1", "CR006-A", "a.pdf/x"), "",
       "Tipe file tidak diperbolehkan ()"},
      {"no prefix", without("prefixTable"), "", "Missing params"},
      {"prefix against the rule", with("prefixTable", "x`; DROP"), "", "Missing params"},
      {"no reference", without("no_referensi"), "", "Missing params"},
      {"blank reference", with("no_referensi", "  "), "", "Missing params"},
      {"no form", without("form"), "", "Missing params"},
      {"reference too long", with("no_referensi", std::string(51, '7')), "",
       "no_referensi melebihi 50 karakter"},
      {"title too long", with("nama_lampiran", std::string(256, 'j')), "",
       "nama_lampiran melebihi 255 karakter"},
      {"no content", json::Json{{"prefixTable", kPrefix}, {"filename", "a.pdf"}}, "",
       "Gagal membaca berkas lampiran: payload JSON tidak memiliki field file_base64 / content / file"},
      {"length beyond the bound", PageUpload("R1", "CR006-A", "a.pdf"), "100000000", too_large},
      {"content beyond 32 MiB",
       PageUpload("R1", "CR006-A", "a.pdf", std::string(kMaxAttachmentBytes + 1, '%')), "", too_large},
  };
  for (const auto& c : cases) {
    const auto r = Upload(c.body, c.content_length);
    EXPECT_EQ(r.status, 400) << c.what;
    EXPECT_EQ(r.json, (json::Json{{"success", false}, {"error", c.error}})) << c.what;
  }
  // Looked at once after the loop: a file, record or flag left by one of the cases shows up here,
  // whichever case it was.
  EXPECT_TRUE(StoredFiles().empty());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Uns()), "0");
  EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work("cr006")), "0");
  // Exactly at the bounds is taken: the content's bytes, the title's characters.
  auto at_bounds = PageUpload("R1", "CR006", "a.docx", std::string(kMaxAttachmentBytes, '%'));
  std::string title;
  // Each turn adds one character of two UTF-8 bytes, so the title has 255 characters in 510 bytes.
  // A limit that counted bytes would refuse it.
  for (int i = 0; i < 255; ++i) title += "\xc3\xa9";
  at_bounds["nama_lampiran"] = title;
  const auto ok = Upload(at_bounds);
  // This also shows that the refusals above came from their own faults: a body of the same build,
  // at both bounds and with the short form spelling, goes through.
  EXPECT_EQ(ok.status, 200) << ok.json.dump();
  EXPECT_EQ(ok.json["ekstensi"], "docx");
  EXPECT_EQ(Scalar("SELECT nama_lampiran FROM " + Uns()), title);
}

// A prefix no OBOX report has, well formed or another module's: nothing stored, no table made
// (a report created later on the prefix would find it), and each route answers as for a report
// without attachments.
TEST_F(AttachmentsTest, APrefixOfNoReportStoresAndMakesNothing) {
  // Counts the tables of the whole reporting database, so a table made under some unexpected name
  // is noticed as well.
  auto tables = [&] {
    return Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + Rep() + "'");
  };
  const std::string before = tables();
  // The first prefix is in no register row and the second belongs to the other module. The third
  // is the real prefix with one more digit, which a lookup by the beginning of the text would take
  // for the real report.
  for (const std::string prefix : {"20991231_0", kOtherModulesPrefix, "20251231_00"}) {
    SCOPED_TRACE(prefix);
    auto body = PageUpload("R1", "CR006-A", "a.pdf");
    body["prefixTable"] = prefix;
    const auto up = Upload(body);
    EXPECT_EQ(up.status, 404);
    EXPECT_EQ(up.json, (json::Json{{"success", false}, {"error", "Laporan tidak ditemukan"}}));
    const auto listed = List(prefix, "R1", "CR006-A");
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.json, json::Json::array());
    const auto del = Delete(json::Json{{"prefixTable", prefix}, {"no_referensi", "R1"},
                                       {"form", "CR006-A"}, {"filename", "a.pdf"}}
                                .dump());
    EXPECT_EQ(del.status, 200);
    EXPECT_EQ(del.json, (json::Json{{"success", false}, {"error", "File not found"}}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                     Rep() + "' AND TABLE_NAME = '" + UnstructuredTable(prefix) + "'"),
              "0");
  }
  EXPECT_TRUE(StoredFiles().empty());
  EXPECT_EQ(tables(), before);
}

TEST_F(AttachmentsTest, FailedRecordRemovesTheStoredFile) {
  // The trigger lets the upload get as far as its INSERT and makes that fail, when the file should
  // already be in the folder. Its name carries the database because a trigger must live in the
  // same one as its table.
  pool_->Exec("CREATE TRIGGER `" + Rep() + "`.refuse_uns BEFORE INSERT ON " + Uns() +
              " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ditolak'");
  const auto r = Upload(PageUpload("R1", "CR006-A", "a.pdf"));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json["success"], false);
  // The reply has a fixed text. The trigger's own message, "ditolak", must not reach the caller.
  EXPECT_EQ(r.json["error"], "Gagal mencatat lampiran ke database");
  EXPECT_TRUE(StoredFiles().empty());
}

TEST_F(AttachmentsTest, StoredNamesStayPlainAndApart) {
  // What is sent may be a path of either system, of which only the last part counts. Blanks and
  // colons become underscores, and a double dot is broken up: "a..b.pdf" ends as "a_.b.pdf".
  struct Case {
    std::string sent;
    std::string tail;  // the stored name after "<ms>_"
  } cases[] = {
      {"Surat Kuasa.PDF", "Surat_Kuasa.PDF"},
      {"C:\\Users\\ani\\scan ktp.jpg", "scan_ktp.jpg"},
      {"../../etc/a..b.pdf", "a_.b.pdf"},
      {"x:y.xlsx", "x_y.xlsx"},
  };
  for (const auto& c : cases) {
    const auto r = Upload(PageUpload("R1", "CR006-A", c.sent));
    ASSERT_EQ(r.status, 200) << c.sent << r.json.dump();
    const std::string stored = r.json["filename"];
    // The first underscore closes the time stamp, so everything after it is the cleaned name,
    // including underscores of its own.
    EXPECT_EQ(stored.substr(stored.find('_') + 1), c.tail) << c.sent;
    EXPECT_TRUE(IsPlainAttachmentName(stored)) << stored;
  }
  // Two uploads of one name at once never share a file.
  const auto a = Upload(PageUpload("R1", "CR006-A", "same.pdf"));
  // Sent right after the first, often within the same millisecond, so the time stamp by itself
  // would not keep the two names apart.
  const auto b = Upload(PageUpload("R1", "CR006-A", "same.pdf"));
  EXPECT_NE(a.json["filename"], b.json["filename"]);
  // Four files from the table above and two from the pair.
  EXPECT_EQ(StoredFiles().size(), 6u);
}

TEST_F(AttachmentsTest, DeleteRefusesNamesOutsideTheFolder) {
  // Dir() lies two levels below this folder, so "../../config.json" really leads here. The refusal
  // therefore cannot come from a file that does not exist.
  const fs::path outside = tmp_.path() / "config.json";
  std::ofstream(outside) << "{\"secret\":1}";
  std::ofstream(tmp_.path() / "elsewhere.pdf") << "x";
  // The name "link.pdf" is harmless and lies directly in the folder, but the link leads out of it.
  // Looking at the name is not enough to refuse this one.
  fs::create_symlink(tmp_.path() / "elsewhere.pdf", fs::path(Dir()) / "link.pdf");
  // The name with a NUL is built with its length, 7, because a plain literal would end at the NUL
  // and leave just "a".
  struct Case {
    std::string name;
  } names[] = {{"../../config.json"}, {"sub/x.pdf"}, {"sub\\x.pdf"}, {"c:x.pdf"},
               {"x..pdf"},           {".."},        {std::string("a\0b.pdf", 7)}, {"link.pdf"}};
  for (const auto& c : names) {
    // The record is put in first so that the name is known to the database. Without it the answer
    // could be "File not found", and the test would not show that the name itself is refused.
    pool_->Exec("INSERT INTO " + Uns() + " (no_referensi, form, filename) VALUES ('R1', 'CR006-A', ?)",
                {c.name});
    const auto r = Delete(json::Json{{"prefixTable", kPrefix}, {"no_referensi", "R1"},
                                     {"form", "CR006-A"}, {"filename", c.name}}.dump());
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.json, (json::Json{{"success", false}, {"error", "nama berkas lampiran tidak valid"}}))
        << c.name;
  }
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(tmp_.path() / "elsewhere.pdf"));
  EXPECT_TRUE(fs::is_symlink(fs::path(Dir()) / "link.pdf"));
  // One record for each of the eight names: a refused delete must leave the record as well as the
  // file.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Uns()), "8") << "the records stay";

  // Two kinds of refusal. A body that does not parse, is no object or has a number where text
  // belongs is invalid; a field that is absent, an empty prefix or one against the rule counts as
  // missing.
  struct Bad {
    std::string body, error;
  } bodies[] = {
      {"not json", "Invalid request body"},
      {"[1]", "Invalid request body"},
      {R"({"prefixTable":"20251231_0","no_referensi":5,"form":"CR006-A","filename":"a.pdf"})",
       "Invalid request body"},
      {R"({"prefixTable":"20251231_0","no_referensi":"R1","form":"CR006-A"})", "Missing params"},
      {R"({"prefixTable":"","no_referensi":"R1","form":"CR006-A","filename":"a.pdf"})", "Missing params"},
      {R"({"prefixTable":"a-b","no_referensi":"R1","form":"CR006-A","filename":"a.pdf"})",
       "Missing params"},
  };
  for (const auto& b : bodies) {
    const auto r = Delete(b.body);
    EXPECT_EQ(r.status, 400) << b.body;
    EXPECT_EQ(r.json["error"], b.error) << b.body;
  }
}

TEST_F(AttachmentsTest, ListMakesTheTableAndCountsBothFormSpellings) {
  // A prefix that cannot be used gives an empty list here, where upload and delete answer 400.
  EXPECT_EQ(List("", "R1", "CR006-A").json, json::Json::array());
  EXPECT_EQ(List("x`y", "R1", "CR006-A").json, json::Json::array());
  // A report whose attachments table is gone: listed empty, the table made again.
  pool_->Exec("DROP TABLE " + Uns());
  EXPECT_EQ(List(kPrefix, "R1", "CR006-A").json, json::Json::array());
  // This query would throw if the table were still gone, so it proves that listing made it again.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Uns()), "0");
  pool_->Exec("INSERT INTO " + Uns() + " (no_referensi, form, nama_lampiran, filename, path) VALUES "
              "('R1', 'CR006', NULL, 'b.pdf', '/uploads/unstructured/b.pdf'),"
              "('R1', 'CR006-A', 'KTP', 'a.pdf', '/uploads/unstructured/a.pdf'),"
              "('R1', 'CR007-A', 'lain', 'c.pdf', '/uploads/unstructured/c.pdf')");
  // Asking for "CR006-A" also brings the record stored as "CR006", while the one of CR007-A stays
  // out. "b.pdf" was inserted first and comes first, so the order is not that of the file names,
  // and a NULL title is listed as empty text.
  const auto r = List(kPrefix, "R1", "CR006-A");
  ASSERT_EQ(r.json.size(), 2u) << r.json.dump();
  EXPECT_EQ(r.json[0]["filename"], "b.pdf");
  EXPECT_EQ(r.json[0]["nama_lampiran"], "");
  EXPECT_EQ(r.json[1]["filename"], "a.pdf");
}

// Which rows each form family's references mark. `set` fills the row; "{id}" in a reference
// stands for the row's id.
TEST_F(AttachmentsTest, FlagsFollowEachFormsMatchingRule) {
  // The rows with flag 0 draw the limits: a wrong form, a blank reference, "P-20" against "P-2",
  // and a customer name, which is no key for lq004. In the last case id 2 gives "92-2024-01-16",
  // so the id must be compared whole and not by its ending.
  struct Case {
    const char* code;
    std::string set;
    std::string ref;
    std::string form;
    const char* flag;
  } cases[] = {
      {"cr007", "no_rekening = 'A-7'", "A-7", "CR007-A", "1"},
      {"cr007", "no_cif = 'CIF-7'", "CIF-7", "CR007", "1"},
      {"cr007", "no_rekening = 'A-70'", "{id}", "CR007-A", "1"},
      {"cr007", "no_rekening = 'A-71'", " A-71 ", "CR007-A", "1"},
      {"cr007", "no_rekening = 'A-72'", "A-72", "CR008-A", "0"},
      {"cr007", "no_rekening = 'A-73'", "   ", "CR007-A", "0"},
      {"op002", "no_cif = 'CIF-2'", "CIF-2", "OP002-A", "1"},
      {"op002", "no_rekening = 'P-2'", "P-20", "OP002-A", "0"},
      {"lq003", "no_id = '3201'", "3201", "LQ003-A", "1"},
      {"lq003", "no_cif = 'L-3'", "L-3", "LQ003", "1"},
      {"lq004", "nama_nasabah = 'X-4'", "X-4", "LQ004-A", "0"},
      {"lq005", "periode_data = '2024-01-15'", "2024-01-15", "LQ005-A", "1"},
      {"lq005", "periode_data = '2024-01-16'", "20240116", "LQ005-A", "1"},
      {"lq006", "periode_data = '2024-01-17'", "{id}", "LQ006-A", "1"},
      {"lq006", "periode_data = '2024-01-18'", "2024-01-19", "LQ006-A", "0"},
      {"op001", "tanggal = '2024-01-15'", "{id}-2024-01-15", "OP001-A", "1"},
      {"op003", "tanggal = '2024-01-15'", "{id}", "OP003", "1"},
      {"op003", "tanggal = '2024-01-16'", "9{id}-2024-01-16", "OP003-A", "0"},
  };
  // A form table refilled by an older program without the flag column gets it back.
  pool_->Exec("ALTER TABLE " + Work("lq006") + " DROP COLUMN status_uns");
  std::vector<std::pair<std::string, uint64_t>> rows;
  for (const auto& c : cases) {
    // The row goes in before its reference because "{id}" is known only from last_insert_id. For
    // id 1, "{id}-2024-01-15" becomes "1-2024-01-15"; the 4 in the replacement is the length of
    // "{id}".
    const auto ins = pool_->Exec("INSERT INTO " + Work(c.code) + " SET " + c.set);
    std::string ref = c.ref;
    if (auto at = ref.find("{id}"); at != std::string::npos)
      ref.replace(at, 4, std::to_string(ins.last_insert_id));
    // Written straight into the table, past the handler, so no flag is set until the sync below.
    pool_->Exec("INSERT INTO " + Uns() + " (no_referensi, form) VALUES (?, ?)", {ref, c.form});
    rows.emplace_back(c.code, ins.last_insert_id);
  }
  // Run once, after all rows and references are in. Each row is thus tested against the references
  // of the other cases too and must not be marked by one of them.
  SyncStatusUns(Target(), kPrefix, "all");
  // rows and cases run in step: entry i holds the table and id that case i was given.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work(rows[i].first.c_str()) +
                     " WHERE id = " + std::to_string(rows[i].second)),
              cases[i].flag)
        << cases[i].code << " " << cases[i].set << " <- '" << cases[i].ref << "' " << cases[i].form;
  }

  // One form by its regulator code leaves the others; the closing step and unknown codes, none.
  const std::string cr007 = "SELECT GROUP_CONCAT(status_uns ORDER BY id) FROM " + Work("cr007");
  const std::string lq003 = "SELECT GROUP_CONCAT(status_uns ORDER BY id) FROM " + Work("lq003");
  // 9 is neither of the two flag values, so a row that still shows it was not written to, while a
  // 0 or 1 shows that the sync went over it.
  pool_->Exec("UPDATE " + Work("cr007") + " SET status_uns = '9'");
  pool_->Exec("UPDATE " + Work("lq003") + " SET status_uns = '9'");
  // "LQ003-B" looks close to a regulator code, but its ending does not fit, so it must not reach
  // lq003 either. That is confirmed by the "9,9" a few lines below.
  for (const char* code : {"updatedata", "cr010", "LQ003-B"}) SyncStatusUns(Target(), kPrefix, code);
  EXPECT_EQ(Scalar(cr007), "9,9,9,9,9,9");
  // Blanks around the code and its case do not matter. The result has the six cr007 cases in
  // order: four matches, then the wrong form and the blank reference.
  SyncStatusUns(Target(), kPrefix, " cr007-a ");
  EXPECT_EQ(Scalar(cr007), "1,1,1,1,0,0");
  EXPECT_EQ(Scalar(lq003), "9,9");
  SyncStatusUns(Target(), kPrefix, "");
  EXPECT_EQ(Scalar(lq003), "1,1");

  // Without the attachments table the flags stay as they are.
  pool_->Exec("DROP TABLE " + Uns());
  // Dropping the table must neither raise an error nor be taken for "no attachments", which would
  // set the flags to 0.
  pool_->Exec("UPDATE " + Work("cr007") + " SET status_uns = '9'");
  SyncStatusUns(Target(), kPrefix, "cr007");
  EXPECT_EQ(Scalar(cr007), "9,9,9,9,9,9");
}

// The module's own routes over a socket: a multipart upload from a plain browser into the
// attachment folder the program finds itself, and a body too long by its length refused before
// it is sent. The module starts without a pool, as when the first connection failed, and
// follows the reconnect.
TEST_F(AttachmentsTest, ModuleRoutesTakeMultipartAndRefuseALongBodyUnread) {
  pool_->Exec("INSERT INTO " + Work("op002") + " (no_rekening, status_uns) VALUES ('P-1', '0')");
  testing::TempDir home;
  fs::create_directories(home.path() / "storage");
  // The upload folder is found from the working directory, so the test moves into a directory with
  // a "storage" folder of its own. The fixture's Dir() plays no part in this test.
  testing::ChdirGuard in(home.path());
  const fs::path cfg_path = home.path() / "config.json";
  std::ofstream(cfg_path) << json::Json{{"database_main", {{"name", core_.name()}}}}.dump();
  Manager cfg(cfg_path.string());
  // Left empty on purpose: the module is built with no connection and gets its pool through
  // OnReconnect, before the first request arrives.
  db::DBPool pools;
  service::SysParamService sysparam(cfg, pools);
  service::AccService acc(cfg, pools, sysparam);
  OboxModule module(cfg, pools, sysparam, acc, [](const http::Request&) { return "ani"; });
  module.OnReconnect(pool_, core_.name());
  http::Router root;
  root.Group("/api", [&](http::Router& api) { module.RegisterRoutes(api); });
  // Declared after the router and the module, so it is destroyed first and cannot hand a request
  // to something already gone.
  testing::LoopbackServer server([&root](http::Request& q, http::Response& s) { root.Serve(q, s); });

  // The parts are separated by "--" plus this text, and the body ends with the same line followed
  // by another "--". The boundary in the Content-Type header has to be exactly this value.
  const std::string boundary = "----rovaltUns";
  std::string form;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"prefixTable", kPrefix}, {"no_referensi", "P-1"}, {"form", "OP002-A"},
           {"nama_lampiran", "Bukti penempatan"}}) {
    form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  }
  form += "--" + boundary +
          "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"bukti bilyet.jpg\"\r\n"
          "Content-Type: image/jpeg\r\n\r\n\xff\xd8\xff\xe0 jpeg\r\n--" + boundary + "--\r\n";
  // length is passed apart from body so that the head can announce more bytes than are sent, as
  // the refused upload below does.
  auto post = [&](const std::string& path, const std::string& type, size_t length,
                  const std::string& body) {
    testing::RawClient c(server.Port());
    EXPECT_TRUE(c.connected());
    c.Send("POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + body);
    return c.ReadReply();
  };
  const std::string ok =
      post("/api/obox/uns/upload", "multipart/form-data; boundary=" + boundary, form.size(), form);
  ASSERT_NE(ok.find("200 OK"), std::string::npos) << ok;
  // The JSON starts after the blank line that ends the head; the 4 skips its two line ends.
  const auto reply = json::Json::parse(ok.substr(ok.find("\r\n\r\n") + 4));
  const std::string stored = reply["filename"];
  EXPECT_EQ(reply["ekstensi"], "jpg");
  const fs::path file = fs::path(utils::GetUnstructuredUploadDir()) / stored;
  EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(file.parent_path().string(), (home.path() / "storage" / "uploads" / "unstructured").string());
  EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work("op002")), "1");

  // Only the head goes out; the reply comes all the same.
  const std::string refused = post("/api/obox/uns/upload", "multipart/form-data; boundary=" + boundary,
                                   kMaxAttachmentBytes * 2, "");
  EXPECT_NE(refused.find("400 Bad Request"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Berkas lampiran melebihi batas 32 MiB"), std::string::npos) << refused;

  // The file was stored as "OP002-A" and is asked for as "OP002": the two spellings must meet in
  // this direction too.
  testing::RawClient c(server.Port());
  c.Send("GET /api/obox/uns/list?prefixTable=" + std::string(kPrefix) +
         "&no_referensi=P-1&form=OP002 HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string listed = c.ReadReply();
  EXPECT_NE(listed.find("\"filename\":\"" + stored + "\""), std::string::npos) << listed;

  const std::string del = json::Json{{"prefixTable", kPrefix}, {"no_referensi", "P-1"},
                                     {"form", "OP002-A"}, {"filename", stored}}.dump();
  const std::string gone = post("/api/obox/uns/delete", "application/json", del.size(), del);
  // Compared as raw text, so the reply has to be written without blanks.
  EXPECT_NE(gone.find("{\"success\":true}"), std::string::npos) << gone;
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work("op002")), "0");
}

TEST(AttachmentNames, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"1735600000000_Surat_Kuasa.PDF", true}, {"a.b.c.pdf", true}, {"", false}, {".", false},
      {"..", false}, {"a..pdf", false}, {"../x.pdf", false}, {"a/b.pdf", false},
      {"a\\b.pdf", false}, {"c:b.pdf", false}, {std::string("a\0.pdf", 6), false},
  };
  // By these rules "link.pdf" would pass, so its refusal in the delete test has to come from a
  // look at the file itself.
  for (const auto& c : cases) EXPECT_EQ(IsPlainAttachmentName(c.name), c.plain) << c.name;
  // The folder and file need not exist: a plain name is simply joined to the folder, and one that
  // leads out of it gives no path at all.
  EXPECT_EQ(AttachmentPath("/srv/up", "a.pdf"), std::optional<std::string>("/srv/up/a.pdf"));
  EXPECT_EQ(AttachmentPath("/srv/up", "../a.pdf"), std::nullopt);
}

}  // namespace
}  // namespace rovalt::obox
