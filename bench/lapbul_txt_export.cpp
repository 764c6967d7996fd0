// LAPBUL upload-file benchmark (driven by lapbul_txt_export.sh), on report 202512_0 of the bench
// bank. Each mode runs in a process of its own so that its peak memory is its own.
//   setup          register + report 202512_0 of the bench bank (recreated, empty)
//   export ZIP     POST /api/lapbul/generate-txt-folder once (the archive streamed into ZIP; wall
//                  time, peak memory growth), then the exporter alone once more with its archive
//                  made again apart, so that the 41 text files and the zipping are timed apart
//   sql DIR        per text form: SELECT <registry columns> FROM <table> <row rules> INTO
//                  OUTFILE 'DIR/<code>.txt' ..., one statement a line
//   load DIR       per text form written by `sql`: an empty copy of its table and LOAD DATA
//                  INFILE of the file into it, one statement a line; `drop` removes the copies
//   import ZIP     report 202512_0 deleted and made anew (timed apart), then ImportTxtFilesOrZip
//                  of ZIP into it; then the same archive once more over the filled report
// Figures are printed as "key=value" lines beside the readable ones, for the script.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "bench_env.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_exchange_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "modules/lapbul/lapbul_txt_format.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/file_util.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;
namespace fs = std::filesystem;

constexpr const char* kPrefix = "202512_0";
constexpr int kMonth = 12;

struct FileSink : http::StreamSink {
  explicit FileSink(const std::string& path) : out(path, std::ios::binary | std::ios::trunc) {}
  bool Write(std::string_view d) override {
    out.write(d.data(), static_cast<std::streamsize>(d.size()));
    bytes += d.size();
    return static_cast<bool>(out);
  }
  std::ofstream out;
  size_t bytes = 0;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The columns of a working table as the server spells them, in table order.
std::vector<std::string> ColumnsOf(db::Pool& pool, const std::string& schema, const std::string& table) {
  std::vector<std::string> out;
  for (const auto& r : pool.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                  "TABLE_SCHEMA=? AND TABLE_NAME=? ORDER BY ORDINAL_POSITION",
                                  {schema, table})
                           .rows)
    out.push_back(r[0].value_or(""));
  return out;
}

// The fields a text file carries, as select expressions: the registry's columns (NULL where the
// table lacks one), else the table's own less id, deskripsi and the core-link columns.
std::vector<std::string> FieldExprs(db::Pool& pool, const std::string& schema, const std::string& master) {
  const auto cols = ColumnsOf(pool, schema, std::string(kPrefix) + "_" + master);
  std::vector<std::string> out;
  const auto& reg = tablemap::LapbulTableRegistry();
  auto it = reg.find(master);
  if (it != reg.end() && !it->second.Columns.empty()) {
    for (const auto& c : it->second.Columns) {
      std::string found;
      for (const auto& have : cols)
        if (Lower(have) == Lower(c.Name)) found = have;
      out.push_back(found.empty() ? "NULL" : db::QuoteIdent(found));
    }
    return out;
  }
  for (const auto& have : cols) {
    const std::string l = Lower(have);
    if (l == "id" || l == "deskripsi" || l.find("cbs") != std::string::npos) continue;
    out.push_back(db::QuoteIdent(have));
  }
  return out;
}

// The text forms whose rows go into their file this month (the others carry a header alone).
std::vector<const lapbul::CatalogueEntry*> WrittenTextForms() {
  std::vector<const lapbul::CatalogueEntry*> out;
  for (const auto& e : lapbul::Catalogue())
    if (e.exported && !e.pdf && lapbul::txt::SelectRows(e.table, kMonth).write) out.push_back(&e);
  return out;
}

int TextFormCount() {
  int n = 0;
  for (const auto& e : lapbul::Catalogue())
    if (e.exported && !e.pdf) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  const std::string main_db = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul_txt");
  auto pool = db::Pool::Create(Account(main_db));
  auto target = std::make_shared<lapbul::TargetHolder>(pool, main_db);
  lapbul::LapbulService service(target);
  lapbul::LapbulTxtExport txt(target);
  const std::string bank = Env("ROVALT_BENCH_SANDI_BANK", "600123");
  txt.SetSettings([bank](const std::string& k) { return k == "LBI_SANDI_BANK" ? bank : std::string(); });
  service.SetSettings([bank](const std::string& k) { return k == "LBI_SANDI_BANK" ? bank : std::string(); });
  lapbul::LapbulExchangeHandler exchange(target, txt);
  http::Router api;
  api.Group("/lapbul", [&](http::Router& l) { exchange.RegisterRoutes(l); });
  const std::string rep = main_db + "_pelaporan";
  auto drop_report = [&] {
    auto old = pool->Query("SELECT id FROM status_pelaporan WHERE prefix_table=? AND kode_laporan "
                           "IN ('LAPBUL','LAPBULBPR')",
                           {std::string(kPrefix)});
    for (const auto& r : old.rows) service.DeleteLaporan(std::stoll(*r[0]));
  };

  if (mode == "setup") {
    pool->Exec("CREATE DATABASE IF NOT EXISTS `" + rep + "`");
    pool->Exec(std::string("CREATE TABLE IF NOT EXISTS status_pelaporan ") + kRegisterTable);
    pool->Exec("CREATE TABLE IF NOT EXISTS `" + rep + "`.status_pelaporan " + kRegisterTable);
    drop_report();
    auto res = service.CreateLaporan(json::Json{{"tahun", "2025"}, {"bulan", "12"}, {"jenis_pelaporan", "0"}});
    std::cout << "setup: laporan " << res.data["id"] << " (" << kPrefix << ")\n";
    return 0;
  }
  if (mode == "export" && !arg.empty()) {
    const std::string body = R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"})";
    http::Request q;
    q.method = "POST";
    q.path = q.raw_path = "/lapbul/generate-txt-folder";
    q.body = body;
    const long before = RssKiB();
    auto start = Clock::now();
    size_t zip_bytes = 0;
    {
      http::Response r;
      api.Serve(q, r);
      if (r.status() != 200 || !r.stream()) {
        std::cerr << "export: " << r.status() << " " << r.body() << "\n";
        return 1;
      }
      FileSink sink(arg);
      (*r.stream())(sink);
      zip_bytes = sink.bytes;
    }  // the response, and with it the work folder, goes here
    const double request_s = Seconds(start);
    const long growth_kib = PeakRssKiB() - before;

    // The exporter alone, its archive made again apart: the text files' time is the rest.
    start = Clock::now();
    lapbul::ExportWork work = txt.GenerateTxtFolder(Context(), kPrefix, "202512", "0", "");
    const double generate_s = Seconds(start);
    fs::path folder;
    for (const auto& e : fs::recursive_directory_iterator(work.dir()))
      if (e.is_regular_file() && e.path().extension() == ".txt") {
        folder = e.path().parent_path();
        break;
      }
    uint64_t txt_bytes = 0;
    int txt_files = 0, pdf_files = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() == ".txt") ++txt_files, txt_bytes += e.file_size();
      if (e.path().extension() == ".pdf") ++pdf_files;
    }
    const std::string again = (fs::path(work.dir()) / "again.zip").string();
    start = Clock::now();
    utils::ZipFolder(folder.string(), again, 1);  // as the exporter zips
    const double zip_s = Seconds(start);
    const double files_s = generate_s - zip_s;
    std::cout << "export: permintaan " << request_s << " s (arsip " << zip_bytes / 1024
              << " KiB), pertumbuhan memori puncak " << growth_kib / 1024 << " MiB\n"
              << "export: " << txt_files << " file TXT (" << txt_bytes / 1024 << " KiB) + "
              << pdf_files << " PDF: pembuatan " << generate_s << " s = file " << files_s
              << " s + zip " << zip_s << " s\n";
    std::cout << "request_s=" << request_s << "\ngrowth_kib=" << growth_kib << "\nfiles_s=" << files_s
              << "\nzip_s=" << zip_s << "\ntxt_files=" << txt_files << "\ntxt_bytes=" << txt_bytes << "\n";
    return txt_files == TextFormCount() ? 0 : 1;
  }
  if ((mode == "sql" || mode == "load") && !arg.empty()) {
    // The directory is the script's own folder under the server's secure_file_priv; it is
    // quoted as a string literal only after a strict check.
    for (char c : arg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.')) {
        std::cerr << "folder tidak valid: " << arg << "\n";
        return 2;
      }
    const char* tail = " FIELDS TERMINATED BY '|' LINES TERMINATED BY '\\r\\n'";
    for (const auto* e : WrittenTextForms()) {
      const std::string master(e->table);
      const std::string table = std::string(kPrefix) + "_" + master;
      const auto exprs = FieldExprs(*pool, rep, master);
      if (exprs.empty()) continue;  // no such table: the module writes the header alone too
      const std::string file = "'" + arg + "/" + std::string(e->text_code) + ".txt'";
      if (mode == "sql") {
        std::string list;
        for (const auto& x : exprs) list += (list.empty() ? "" : ", ") + x;
        std::cout << "SELECT " << list << " FROM " << db::QuoteIdent(rep, table)
                  << lapbul::txt::SelectRows(master, kMonth).clause << " INTO OUTFILE " << file << tail
                  << ";\n";
      } else {
        // Into an empty copy, in the file's columns (a registry column the table lacks is read
        // into a variable and dropped).
        const std::string copy = db::QuoteIdent(rep, "bench_load_" + master);
        std::string list;
        for (const auto& x : exprs) list += (list.empty() ? "" : ", ") + (x == "NULL" ? std::string("@skip") : x);
        std::cout << "DROP TABLE IF EXISTS " << copy << "; CREATE TABLE " << copy << " LIKE "
                  << db::QuoteIdent(rep, table) << "; LOAD DATA INFILE " << file << " INTO TABLE "
                  << copy << tail << " (" << list << ");\n";
      }
    }
    return 0;
  }
  if (mode == "drop") {
    for (const auto* e : WrittenTextForms())
      pool->Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(rep, "bench_load_" + std::string(e->table)));
    return 0;
  }
  if (mode == "import" && !arg.empty()) {
    std::vector<utils::UploadedFile> files(1);
    files[0].Filename = "LAPBUL_202512.zip";
    {
      std::ifstream in(arg, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      files[0].Bytes = s.str();
    }
    // The report is made first and timed apart: its 45 tables come from the templates whatever
    // the files hold. The import then finds it by period and kind.
    drop_report();
    auto start = Clock::now();
    service.CreateLaporan(json::Json{{"tahun", "2025"}, {"bulan", "12"}, {"jenis_pelaporan", "0"}});
    const double create_s = Seconds(start);
    std::cout << "import: laporan dibuat lebih dulu dalam " << create_s << " s\ncreate_s=" << create_s << "\n";
    const long before = RssKiB();
    for (int run = 1; run <= 2; ++run) {
      start = Clock::now();
      const auto sum = service.ImportTxtFilesOrZip(Context(), files);
      const double s = Seconds(start);
      const std::string last = sum.Messages.empty() ? "" : sum.Messages.back();
      std::cout << "import " << (run == 1 ? "(ke laporan kosong)" : "(sekali lagi, atas laporan terisi)") << ": "
                << sum.TotalRows << " baris dari " << sum.TotalFiles << " file dalam " << s << " s = "
                << static_cast<long>(sum.TotalRows / s) << " baris/s; " << sum.Messages.size()
                << " pesan, terakhir: " << last << "\n";
      if (run == 1) std::cout << "import_s=" << s << "\nimport_rows=" << sum.TotalRows << "\n";
      if (sum.Messages.size() != 1) {
        for (const auto& m : sum.Messages) std::cerr << "  " << m << "\n";
        return 1;
      }
    }
    std::cout << "import: pertumbuhan memori puncak " << (PeakRssKiB() - before) / 1024
              << " MiB (termasuk arsip " << files[0].Bytes.size() / 1024 << " KiB)\n";
    return 0;
  }
  std::cerr << "mode: setup | export ZIP | sql DIR | load DIR | drop | import ZIP\n";
  return 2;
}
