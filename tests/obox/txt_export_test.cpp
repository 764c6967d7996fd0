// The OBOX upload package through POST /api/obox/generate-txt-folder on a report of the test's
// own (its tables made LIKE the schema patcher's templates, rows inserted directly): files byte
// for byte, attachment archives and their names, refusals before anything is made, the same
// bytes from the same rows, and no work folder left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/router.h"
#include "modules/common/report_target.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_txt_export.h"
#include "modules/obox/obox_unstructured_handler.h"
#include "modules/obox/obox_txt_handler.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/file_util.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {
namespace {
namespace fs = std::filesystem;

// SetUp makes the report's tables under this prefix, so a request must send the same prefixTable
// to reach the rows a case inserts.
constexpr const char* kPrefix = "20251231_0";

// An answer copied out of the response, so that it outlives it. raw is the body followed by
// whatever was streamed; body stays null unless the content type names JSON.
struct Reply {
  int status = 0;
  std::string content_type, disposition, raw;
  json::Json body;
};

struct Entry {
  std::string bytes;
  bool stored = false;  // declared size equals compressed size: no deflate
};

// Reads every entry into memory, keyed by name. The map sorts the names and folds duplicates into
// one, so a case that cares about sequence or repeated names passes order, which keeps them as the
// archive lists them.
std::map<std::string, Entry> Unzip(const std::string& bytes, std::vector<std::string>* order = nullptr) {
  auto zr = utils::ZipReader::FromBytes(bytes);
  std::map<std::string, Entry> out;
  for (size_t i = 0; i < zr.entries().size(); ++i) {
    const auto& e = zr.entries()[i];
    out[e.name] = {zr.Read(i), e.size == e.compressed};
    if (order) order->push_back(e.name);
  }
  return out;
}

// Each case gets two databases of its own, one for the templates and one for the report's tables,
// plus a folder for uploads and temporary files. Requests go through the router to the handler and
// the export, with no server in between.
class OboxTxtExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    rep_ = main_ + "_pelaporan";
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    // The pool is opened on the main database; tables of the reporting database are reached by the
    // qualified names that Rep builds.
    pool_ = db::Pool::Create(TestDatabase(main_));
    // The templates exactly as the schema patcher makes them.
    for (const std::string& sql : service::patch::BuildMasterQueries(main_, false, false)) {
      // Static, so the pattern is compiled once and not for each statement. It captures the table
      // name, and only statements that create a form's template or the unstructured one are run;
      // the rest of the patcher's list is passed over.
      static const std::regex create(R"(^CREATE TABLE IF NOT EXISTS (obx_[a-z_0-9]+) \()");
      std::smatch m;
      if (!std::regex_search(sql, m, create)) continue;
      bool wanted = m[1] == std::string(obox::kUnstructuredTemplate);
      for (const auto& f : obox::Forms()) wanted = wanted || m[1] == std::string(f.tmpl);
      if (wanted) pool_->Exec(sql);
    }
    // LIKE copies the columns and indexes but no rows, so each form starts empty. The templates
    // above have to exist first.
    for (const auto& f : obox::Forms())
      pool_->Exec("CREATE TABLE " + Rep(obox::WorkTable(kPrefix, f)) + " LIKE " + main_ + "." +
                  std::string(f.tmpl));
    pool_->Exec("CREATE TABLE " + Rep(obox::UnstructuredTable(kPrefix)) + " LIKE " + main_ + "." +
                std::string(obox::kUnstructuredTemplate));

    // The temp folder of the case's own, so that "no work folder left" is exact.
    fs::create_directories(root_.path() / "tmp");
    fs::create_directories(root_.path() / "uploads" / "unstructured");
    tmpdir_.emplace("TMPDIR", (root_.path() / "tmp").string());
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, main_);
    export_ = std::make_unique<obox::OboxTxtExport>(
        target_,
        [this](const std::string& key) { return key == "LBI_SANDI_BANK" ? bank_ : std::string(); },
        Uploads().string());
    handler_ = std::make_unique<obox::OboxTxtHandler>(*export_);
    router_.Group("/api", [&](http::Router& api) {
      api.Group("/obox", [&](http::Router& r) {
        // The route looks handler_ up when a request comes in, so nothing may be served once
        // TearDown has reset it.
        r.Post("/generate-txt-folder",
               [&](http::Request& q, http::Response& s) { handler_->GenerateTxtFolder(q, s); });
      });
    });
  }

  // Users go before what they use: the handler, the export, the target, then the pool, and the
  // databases last. IF EXISTS lets this pass also when SetUp stopped before creating them, since
  // the framework still runs TearDown then.
  void TearDown() override {
    handler_.reset();
    export_.reset();
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + rep_);
    AdminExec("DROP DATABASE IF EXISTS " + main_);
  }

  std::string Rep(const std::string& table) { return rep_ + ".`" + table + "`"; }
  fs::path Uploads() const { return root_.path() / "uploads" / "unstructured"; }
  // Looks only at the top level of the case's own temporary folder, for names that start with
  // obox_gen_.
  bool WorkLeft() const {
    for (const auto& e : fs::directory_iterator(root_.path() / "tmp"))
      if (e.path().filename().string().starts_with("obox_gen_")) return true;
    return false;
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the next export reads them.
  void Upload(const std::string& name, const std::string& bytes) {
    std::ofstream(Uploads() / name, std::ios::binary) << bytes;
  }

  Reply Export(const std::string& body) {
    http::Request q;
    q.method = "POST";
    q.path = q.raw_path = "/api/obox/generate-txt-folder";
    q.session_user = "ADMIN";
    q.body = body;
    Reply out;
    {
      // The response lives only in this inner block. It is destroyed before Export returns, so a
      // WorkLeft call afterwards tells whether the work folder went away together with the reply.
      http::Response r;
      router_.Serve(q, r);
      out.status = r.status();
      out.content_type = r.headers().Get("Content-Type");
      out.disposition = r.headers().Get("Content-Disposition");
      out.raw = r.body();
      // A streamed reply produces its bytes only when its function is run, so it is run here into
      // a sink that appends to raw. Without this the package would look empty.
      if (r.stream()) {
        struct Sink : http::StreamSink {
          std::string* to;
          bool Write(std::string_view d) override {
            to->append(d);
            return true;
          }
        } sink;
        sink.to = &out.raw;
        (*r.stream())(sink);
      }
    }
    // Parsing is told not to throw, so a malformed JSON reply reaches the checks of the case
    // instead of ending it here.
    if (out.content_type.find("json") != std::string::npos)
      out.body = json::Json::parse(out.raw, nullptr, false);
    return out;
  }

  // The reporting database's tables, every row of the report's, and the attachment folder's
  // files: what a refusal must leave as it was.
  std::string Snapshot() {
    // Sorting by id gives the rows a fixed sequence, and NULL is written as a word of its own so
    // that a change between NULL and empty text shows up.
    std::string all;
    for (const auto& row : pool_->Query("SHOW TABLES FROM " + rep_).rows) all += *row[0] + ";";
    for (const auto& e : fs::directory_iterator(Uploads())) all += e.path().filename().string() + ";";
    for (const std::string& t : obox::ReportTables(kPrefix))
      for (const auto& row : pool_->Query("SELECT * FROM " + Rep(t) + " ORDER BY id").rows)
        for (const auto& c : row) all += (c ? *c : "<null>") + "|";
    return all;
  }

  // Declared before tmpdir_ and therefore destroyed after it: the guard on TMPDIR ends while the
  // folder is still there.
  TempDir root_;
  std::optional<EnvGuard> tmpdir_;  // TMPDIR inside root_ for the case
  // The blanks around the bank code are deliberate input: file names and headers must show 600123
  // without them.
  std::string main_, rep_, bank_ = " 600123 ";
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::unique_ptr<obox::OboxTxtExport> export_;
  std::unique_ptr<obox::OboxTxtHandler> handler_;
  http::Router router_;
};

TEST_F(OboxTxtExportTest, PackageByteForByte) {
  const std::string cr006 = Rep(obox::WorkTable(kPrefix, *obox::FindByCode("cr006")));
  // The first row is plain; the second holds the edge cases. Its name has a slash, a tab, a line
  // break and double blanks, which must come out as single blanks. 9.875 becomes 9.88, 2.50
  // becomes 2, -0.40 becomes 0 without a sign, 1234567.50 becomes 1234568, and NULLs become empty
  // fields. status_uns is set but has no field in the text file.
  pool_->Exec(
      "INSERT INTO " + cr006 +
      " (flag_detail, sandi_kantor, nama_debitur, no_cif, no_id, kode_kelompok_kredit, no_rekening, "
      "jenis, tgl_mulai, tgl_jt, jenis_debitur, sektor_ekonomi, kategori_usaha, persen_suku_bunga, "
      "perhitungan_suku_bunga, plafon_awal, plafon_efektif, baki_debet, jenis_agunan, nilai_agunan, "
      "status_uns) VALUES "
      "('D', '001', 'BUDI SANTOSO', 'C001', '3201010101800001', '01', 'R001', '1', '2025-12-20', "
      "'2028-12-20', '9000', '004190', '1', 12.50, '1', 150000000.00, 150000000.00, 148000000.00, "
      "'212', 175000000.00, '1'), "
      "('D', '002', ' Ani/ Wati\t|  CV\r\nMaju ', 'C002', '3201', '02', 'R002', '2', '2025-12-22', "
      "NULL, '9000', '004190', '2', 9.875, '2', 2.50, -0.40, 1234567.50, NULL, NULL, '0')");
  const std::string cr007 = Rep(obox::WorkTable(kPrefix, *obox::FindByCode("cr007")));
  pool_->Exec("INSERT INTO " + cr007 + " (flag_detail, no_rekening, tgl_topup, plafon_sebelum, jml_rek) "
              "VALUES ('D', 'ACC1', '2025-12-24', 1000.00, 1.00)");
  // Long runs of one letter shrink well, so a deflated entry is sure to differ from its declared
  // size, which the check on ACC1-1.pdf below relies on.
  const std::string pdf(2000, 'p'), jpg(3000, 'j');
  Upload("1766000000001_Surat_Kuasa.pdf", pdf);
  Upload("1766000000003_foto.jpg", jpg);
  Upload("1766000000004_kas.pdf", "kas-17");
  Upload("1766000000005_kas.PDF", "kas-18");
  // A file the stored name "../../config.json" would reach: it must stay out, and stay.
  std::ofstream(root_.path() / "config.json") << "{\"secret\":1}";
  // A plain name inside the folder that links out of it is no attachment either.
  fs::create_symlink(root_.path() / "config.json", Uploads() / "1766000000006_tautan.pdf");
  // ' ACC1 ' and 'ACC1' count as one reference and share an archive. The two OP001-A references
  // also share one, named by the part after the dash, 20251231. R404 has only a file that isn't
  // there and still gets an archive, with no entries.
  pool_->Exec("INSERT INTO " + Rep(obox::UnstructuredTable(kPrefix)) +
              " (no_referensi, form, filename) VALUES "
              "(' ACC1 ', 'CR007-A', '1766000000001_Surat_Kuasa.pdf'), "
              "('ACC1', 'CR007-A', '1766000000002_hilang.pdf'), "
              "('ACC1', 'CR007-A', '1766000000003_foto.jpg'), "
              "('ACC1', 'CR007-A', '../../config.json'), "
              "('ACC1', 'CR007-A', '1766000000006_tautan.pdf'), "
              "('ACC1', 'CR007-A', ''), "
              "('17-20251231', 'OP001-A', '1766000000004_kas.pdf'), "
              "('18-20251231', 'OP001-A', '1766000000005_kas.PDF'), "
              "('R404', 'CR006-A', '1766000000009_tidak_ada.pdf')");

  const Reply r = Export(R"({"periode":"20251231","prefixTable":"20251231_0","jenisLaporan":"0"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/zip");
  // The period is checked literally; the eight and six digits after it differ from run to run and
  // are matched by shape.
  EXPECT_TRUE(std::regex_match(r.disposition,
                               std::regex(R"(attachment; filename="OBOX_20251231_\d{8}_\d{6}\.zip")")))
      << r.disposition;
  EXPECT_FALSE(WorkLeft()) << "the work folder goes with the reply";

  std::vector<std::string> order;
  const auto files = Unzip(r.raw, &order);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "entries in name order";
  const std::string txt = "01020101.600123.";
  std::vector<std::string> expected;
  // Every form gives a .txt and a .ready, also the forms that have no rows in this case.
  for (const auto& f : obox::Forms()) {
    expected.push_back(txt + std::string(f.form_ojk) + ".20251231.ready");
    expected.push_back(txt + std::string(f.form_ojk) + ".20251231.txt");
  }
  for (const std::string archive : {"CR007UN-A.20251231.ACC1", "OP001UN-A.20251231.20251231",
                                    "CR006UN-A.20251231.R404"}) {
    expected.push_back(txt + archive + ".ZIP");
    expected.push_back(txt + archive + ".ready");
  }
  // The whole list is compared, so a missing, an extra or a repeated entry fails here; the map
  // alone would hide a repeated one.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(order, expected);

  const std::string cr006_txt = txt + "CR006-A.20251231.txt";
  // The header ends with the number of detail lines, here 2. Lines end in CR LF, the last one too,
  // and dates lose their dashes. Row 002 has no tgl_jt, hence the two bars after 20251222, and
  // neither jenis_agunan nor nilai_agunan, hence the two bars at its end.
  const std::string want =
      "H|01020101|600123|A|20251231|2\r\n"
      "D|001|BUDI SANTOSO|C001|3201010101800001|01|R001|1|20251220|20281220|9000|004190|1|12.50|1|"
      "150000000|150000000|148000000|212|175000000\r\n"
      "D|002|Ani Wati | CV Maju|C002|3201|02|R002|2|20251222||9000|004190|2|9.88|2|2|0|1234568||\r\n";
  EXPECT_EQ(files.at(cr006_txt).bytes, want);
  EXPECT_FALSE(files.at(cr006_txt).stored) << "text files are deflated";
  // The plain row's line as the database itself joins its stored values.
  const std::string joined = pool_->Query(
      "SELECT CONCAT_WS('|', flag_detail, sandi_kantor, nama_debitur, no_cif, no_id, "
      "kode_kelompok_kredit, no_rekening, jenis, DATE_FORMAT(tgl_mulai, '%Y%m%d'), "
      "DATE_FORMAT(tgl_jt, '%Y%m%d'), jenis_debitur, sektor_ekonomi, kategori_usaha, "
      "persen_suku_bunga, perhitungan_suku_bunga, ROUND(plafon_awal), ROUND(plafon_efektif), "
      "ROUND(baki_debet), jenis_agunan, ROUND(nilai_agunan)) FROM " + cr006 +
      " WHERE no_rekening = 'R001'").rows.at(0).at(0).value();
  // Skips the header line with its CR LF, then compares exactly the first detail line with its
  // line end.
  EXPECT_EQ(files.at(cr006_txt).bytes.substr(want.find("\r\n") + 2, joined.size() + 2), joined + "\r\n");

  // Columns the insert left out stay as empty fields, so the positions hold: 1000.00 is written as
  // 1000 and jml_rek closes the line as 1.
  EXPECT_EQ(files.at(txt + "CR007-A.20251231.txt").bytes,
            "H|01020101|600123|A|20251231|1\r\nD||||||ACC1||20251224|1000|||||||1\r\n");
  // A form without rows is still a file, with just its header and a count of 0.
  EXPECT_EQ(files.at(txt + "OP003-A.20251231.txt").bytes, "H|01020101|600123|A|20251231|0\r\n");
  for (const auto& f : obox::Forms()) {
    const std::string base = txt + std::string(f.form_ojk) + ".20251231.";
    EXPECT_EQ(files.at(base + "ready").bytes, files.at(base + "txt").bytes) << base;
  }

  struct ArchiveCase {
    std::string name;
    std::map<std::string, std::string> entries;
  } archives[] = {
      // The missing second file does not count: the photo is the second entry.
      {txt + "CR007UN-A.20251231.ACC1", {{"ACC1-1.pdf", pdf}, {"ACC1-2.jpg", jpg}}},
      {txt + "OP001UN-A.20251231.20251231",
       {{"17-20251231-1.pdf", "kas-17"}, {"18-20251231-1.PDF", "kas-18"}}},
      {txt + "CR006UN-A.20251231.R404", {}},
  };
  for (const auto& a : archives) {
    // The archives are already compressed, so the package stores them as they are. Their .ready
    // twins are stored too and carry the same bytes.
    const Entry& zip = files.at(a.name + ".ZIP");
    EXPECT_TRUE(zip.stored) << a.name;
    EXPECT_TRUE(files.at(a.name + ".ready").stored) << a.name;
    EXPECT_EQ(files.at(a.name + ".ready").bytes, zip.bytes) << a.name;
    // Numbers run per reference and follow the rows: ACC1 gets 1 and 2, while 17-20251231 and
    // 18-20251231 each start at 1 inside their shared archive. The extension keeps its letter
    // case, as in .PDF.
    std::map<std::string, std::string> got;
    for (const auto& [n, e] : Unzip(zip.bytes)) got[n] = e.bytes;
    EXPECT_EQ(got, a.entries) << a.name;
  }
  EXPECT_FALSE(Unzip(files.at(txt + "CR007UN-A.20251231.ACC1.ZIP").bytes).at("ACC1-1.pdf").stored)
      << "attachments are deflated inside their archive";
  // Finds the text only where it stands uncompressed. For the attachment archives, the exact
  // comparison of entries above is what rules the file out.
  for (const auto& [name, e] : files) EXPECT_EQ(e.bytes.find("secret"), std::string::npos) << name;
  std::ifstream config(root_.path() / "config.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config), {}), "{\"secret\":1}");
}

// Entries are compared after unpacking, not the two packages as a whole. The inner archives are
// compared as raw bytes, so they may not carry anything that depends on the moment of the run.
TEST_F(OboxTxtExportTest, SameRowsSameBytes) {
  pool_->Exec("INSERT INTO " + Rep(obox::WorkTable(kPrefix, *obox::FindByCode("lq003"))) +
              " (flag_detail, no_cif, nama_nasabah, nominal) VALUES ('D', 'C9', 'X', 10.5), "
              "('D', 'C8', 'Y', 11.5)");
  Upload("1_a.pdf", std::string(500, 'a'));
  pool_->Exec("INSERT INTO " + Rep(obox::UnstructuredTable(kPrefix)) +
              " (no_referensi, form, filename) VALUES ('C9', 'LQ003-A', '1_a.pdf')");
  const std::string body = R"({"periode":"20251231","prefixTable":"20251231_0"})";
  const Reply a = Export(body);
  const Reply b = Export(body);
  ASSERT_EQ(a.status, 200) << a.raw;
  ASSERT_EQ(b.status, 200) << b.raw;
  const auto fa = Unzip(a.raw), fb = Unzip(b.raw);
  // 22 files come from the forms, a .txt and a .ready for each of the 11, and 2 from the one
  // attachment: its .ZIP and .ready.
  ASSERT_EQ(fa.size(), 24u);
  for (const auto& [name, e] : fa) {
    ASSERT_TRUE(fb.count(name)) << name;
    EXPECT_EQ(fb.at(name).bytes, e.bytes) << name;
  }
  // Halves go to the even neighbour: 10.5 gives 10 and 11.5 gives 12. C9 stays before C8, so rows
  // keep the sequence of their insertion and aren't sorted by no_cif.
  EXPECT_EQ(fa.at("01020101.600123.LQ003-A.20251231.txt").bytes,
            "H|01020101|600123|A|20251231|2\r\nD|C9|X|||10\r\nD|C8|Y|||12\r\n");
}

// Holds the export at its last table, adds an attachment row meanwhile, and expects the package
// without it. The test drives export_ directly from a second thread, because the main thread has
// to hold and release the lock.
TEST_F(OboxTxtExportTest, OneSnapshotForTheWholePackage) {
  const std::string uns = Rep(obox::UnstructuredTable(kPrefix));
  Upload("1_a.pdf", "a");
  Upload("2_b.pdf", "b");
  pool_->Exec("INSERT INTO " + uns + " (no_referensi, form, filename) VALUES ('R1', 'CR006-A', '1_a.pdf')");
  auto archives = [](const std::string& zip_bytes) {
    std::set<std::string> out;
    for (const auto& [name, e] : Unzip(zip_bytes))
      if (name.ends_with(".ZIP")) out.insert(name);
    return out;
  };
  // The attachments are read last: held there, the export has read its forms, and what is
  // written meanwhile must not reach it.
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + uns + " WRITE");
  std::optional<service::ExportWork> work;
  std::string error;
  std::thread run([&] {
    // An exception that leaves a thread's function ends the whole process, so its text is kept for
    // the assertion after the join.
    try {
      work = export_->Generate(Context::Background(), "20251231", kPrefix, "0");
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  bool waiting = false;
  // Polls every 20 ms, for at most 30 seconds, until the server lists a statement waiting for this
  // table. The database name in the pattern keeps other runs on the same server from matching, and
  // the polling query isn't itself waiting for a table.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !waiting && std::chrono::steady_clock::now() < until;) {
    waiting = pool_->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE "
                           "'Waiting for table%' AND INFO LIKE ?",
                           {"%" + rep_ + "%obx_unstructured%"})
                  .rows.at(0).at(0) != "0";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The connection that holds the write lock may still write. R2 is therefore in the table before
  // the export gets to read it, and only the export's earlier snapshot can keep it out.
  locker.Exec("INSERT INTO " + uns + " (no_referensi, form, filename) VALUES ('R2', 'CR006-A', '2_b.pdf')");
  locker.Exec("UNLOCK TABLES");
  // The unlock has to come first, or the export would wait for the table and this join for the
  // export. The assertions come after the join because a failed ASSERT leaves the function, and
  // destroying a thread that hasn't been joined ends the process.
  run.join();
  ASSERT_TRUE(waiting) << "the export never reached the attachments";
  ASSERT_TRUE(work) << error;
  std::ifstream in(work->zip(), std::ios::binary);
  const std::string held(std::istreambuf_iterator<char>(in), {});
  const std::string r1 = "01020101.600123.CR006UN-A.20251231.R1.ZIP";
  const std::string r2 = "01020101.600123.CR006UN-A.20251231.R2.ZIP";
  EXPECT_EQ(archives(held), std::set<std::string>{r1});
  // A new export sees both rows. This shows that R2 was a valid attachment row and was missing
  // above only because of when it was written.
  const Reply after = Export(R"({"periode":"20251231","prefixTable":"20251231_0"})");
  ASSERT_EQ(after.status, 200) << after.raw;
  EXPECT_EQ(archives(after.raw), (std::set<std::string>{r1, r2}));
}

TEST_F(OboxTxtExportTest, PeriodPrefixAndBankCode) {
  // The row is dated 2025-12-31, yet the case for 20240229 below counts it too: the prefix chooses
  // the rows, while the period only goes into names and headers.
  pool_->Exec("INSERT INTO " + Rep(obox::WorkTable(kPrefix, *obox::FindByCode("op003"))) +
              " (flag_detail, tanggal) VALUES ('D', '2025-12-31')");
  // name is the file name without its extension, and header is only the first line, compared as
  // the beginning of the .txt file.
  struct Case {
    std::string body, bank, name, header;
  } cases[] = {
      // A month stands for its last day in names and headers, never in the outer name.
      {R"({"periode":"202512","prefixTable":"20251231_0"})", "600123",
       "01020101.600123.OP003-A.20251231", "H|01020101|600123|A|20251231|1\r\n"},
      {R"({"periode":"20240229","prefixTable":"20251231_0"})", "600123",
       "01020101.600123.OP003-A.20240229", "H|01020101|600123|A|20240229|1\r\n"},
      // No prefix: a report without tables.
      {R"({"periode":"20251231"})", "600123", "01020101.600123.OP003-A.20251231",
       "H|01020101|600123|A|20251231|0\r\n"},
      // No bank code: no default stands in.
      {R"({"periode":"20251231","prefixTable":"20251231_0"})", "  ", "01020101..OP003-A.20251231",
       "H|01020101||A|20251231|1\r\n"},
  };
  for (const auto& c : cases) {
    bank_ = c.bank;
    const Reply r = Export(c.body);
    ASSERT_EQ(r.status, 200) << c.body << r.raw;
    // The outer name repeats the period as it was sent, so 202512 stays 202512 there while the
    // files inside say 20251231.
    const std::string periode = json::Json::parse(c.body).value("periode", "");
    EXPECT_TRUE(r.disposition.starts_with("attachment; filename=\"OBOX_" + periode + "_")) << r.disposition;
    const auto files = Unzip(r.raw);
    ASSERT_TRUE(files.count(c.name + ".txt")) << c.body;
    EXPECT_EQ(files.at(c.name + ".txt").bytes.substr(0, c.header.size()), c.header) << c.body;
    EXPECT_EQ(files.at(c.name + ".ready").bytes, files.at(c.name + ".txt").bytes);
    EXPECT_EQ(files.size(), 22u) << "no attachment, no archive: " << c.body;
  }
}

// The report has a row and an attachment, so an export that wrongly went ahead would have
// something to pack. The snapshots before and after must be equal.
TEST_F(OboxTxtExportTest, RefusedBeforeAnythingIsMade) {
  pool_->Exec("INSERT INTO " + Rep(obox::WorkTable(kPrefix, *obox::FindByCode("cr006"))) +
              " (flag_detail, no_rekening) VALUES ('D', 'R1')");
  Upload("1_a.pdf", "a");
  pool_->Exec("INSERT INTO " + Rep(obox::UnstructuredTable(kPrefix)) +
              " (no_referensi, form, filename) VALUES ('R1', 'CR006-A', '1_a.pdf')");
  const std::string before = Snapshot();
  // The periods fail for different reasons: letters, a missing value, a day 32, a 29 February
  // outside a leap year, a month 13, dashes and path characters. The message repeats a refused
  // period but not a refused prefix.
  struct Case {
    std::string body, message;
  } cases[] = {
      {R"({"periode":"2025ab","prefixTable":"20251231_0"})", "periode tidak valid: 2025ab"},
      {"periode=20251231", "Payload JSON tidak valid"},
      {"[1]", "Payload JSON tidak valid"},
      {R"({"prefixTable":"20251231_0"})", "periode tidak valid: "},
      {R"({"periode":"20251232","prefixTable":"20251231_0"})", "periode tidak valid: 20251232"},
      {R"({"periode":"20250229","prefixTable":"20251231_0"})", "periode tidak valid: 20250229"},
      {R"({"periode":"202513"})", "periode tidak valid: 202513"},
      {R"({"periode":"2025-12-31"})", "periode tidak valid: 2025-12-31"},
      {R"({"periode":"../../x1"})", "periode tidak valid: ../../x1"},
      {R"({"periode":"20251231","prefixTable":"20251231_0` x"})", "prefixTable tidak valid"},
  };
  for (const auto& c : cases) {
    const Reply r = Export(c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.body.value("responseCode", ""), "99") << c.body;
    EXPECT_EQ(r.body.value("responseMessage", ""), c.message) << c.body;
    EXPECT_FALSE(WorkLeft()) << c.body;
  }
  // The code becomes part of file names, so one with path characters is refused. Period and prefix
  // are valid here, which leaves the bank code as the only cause; a blank code is accepted, as the
  // case above shows.
  bank_ = "../600123";
  const Reply r = Export(R"({"periode":"20251231","prefixTable":"20251231_0"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.value("responseMessage", ""), "kode bank LBI_SANDI_BANK tidak valid: ../600123");
  EXPECT_FALSE(WorkLeft());
  EXPECT_EQ(Snapshot(), before);
}

// number rounds halves to even and never writes a minus before zero: 2.5 gives 2, 3.5 gives 4,
// -0.5 gives 0, -1.5 gives -2. decimal keeps two places, and decimalkoma does so with a comma. An
// incomplete or zero date gives empty text. string drops one trailing .00, so 5.00.00 becomes
// 5.00, while 12.50 stays.
TEST(OboxFormatVal, ValuesByType) {
  using utils::DbValue;
  // FromCell takes the column's kind along with the text, so the same date is tried as plain bytes
  // and as a typed cell. A datetime at midnight prints as the date alone, even as a string.
  const db::Column date_col{"tgl", db::ColumnKind::kDate};
  const db::Column datetime_col{"tgl", db::ColumnKind::kDateTime};
  struct Case {
    DbValue value;
    std::string type, want;
  } cases[] = {
      {DbValue::Bytes("1234567.5"), "number", "1234568"},
      {DbValue::Bytes("2.5"), "number", "2"},
      {DbValue::Bytes("3.5"), "number", "4"},
      {DbValue::Bytes("-0.4"), "number", "0"},
      {DbValue::Bytes("-0.5"), "number", "0"},
      {DbValue::Float(-0.0), "number", "0"},
      {DbValue::Bytes("-1.5"), "number", "-2"},
      {DbValue::Bytes(" 1,234.4 "), "number", "1234"},
      {DbValue::Bytes("abc"), "number", "0"},
      {DbValue::Int(7), "number", "7"},
      {DbValue::Null(), "number", ""},
      {DbValue::Bytes("12.3456"), "decimal", "12.35"},
      {DbValue::Bytes("-0.001"), "decimal", "0.00"},
      {DbValue::Bytes("-1.5"), "decimal", "-1.50"},
      {DbValue::Bytes("12.3456"), "decimalkoma", "12,35"},
      {DbValue::Bytes("2024-01-15"), "date", "20240115"},
      {DbValue::FromCell(date_col, "2024-01-15"), "date", "20240115"},
      {DbValue::FromCell(datetime_col, "2024-01-15 10:11:12"), "date", "20240115"},
      {DbValue::FromCell(date_col, "0000-00-00"), "date", ""},
      {DbValue::Bytes("2024-01"), "date", ""},
      {DbValue::Null(), "date", ""},
      {DbValue::Bytes("ACC/123  X.00"), "string", "ACC 123 X"},
      {DbValue::Bytes("/"), "string", ""},
      {DbValue::Bytes(" a\r\n\t b "), "string", "a b"},
      {DbValue::Bytes("5.00.00"), "string", "5.00"},
      {DbValue::Bytes("12.50"), "string", "12.50"},
      {DbValue::Bytes("a|b"), "string", "a|b"},
      {DbValue::Bytes(std::string("a\0b", 3)), "string", "ab"},
      {DbValue::Bytes("1.00"), "decimal2", "1"},
      {DbValue::FromCell(datetime_col, "2024-01-15 00:00:00"), "string", "2024-01-15"},
      {DbValue::Null(), "string", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(obox::formatOboxVal(c.value, c.type), c.want) << c.type << " " << c.value.str;
}

// Only the name is judged here, not the disk; the link inside the uploads folder is covered by
// PackageByteForByte. Two dots in a row are refused even without a slash, as in a..pdf, while
// single dots are fine. The length 3 is given because a plain literal would end at the zero byte.
TEST(OboxFormatVal, AttachmentNames) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"1766000000001_Surat_Kuasa.PDF", true}, {"a.b.c", true},     {"", false},
      {"../../config.json", false},            {"a/b.pdf", false},  {"a\\b.pdf", false},
      {"C:x.pdf", false},                      {"a..pdf", false},   {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(obox::IsPlainAttachmentName(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace rovalt::testing
