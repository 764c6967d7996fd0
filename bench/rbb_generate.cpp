// Business-plan package benchmark: a plan with four 20 MiB PDF attachments, its package written
// by the module's generation (17 text files from the tables, the attachments copied, the archive
// streamed from disk), beside writing the same files and zipping them with libzip directly.
//
//   bench_rbb_generate setup <dir>    scratch databases, the plan, four uploaded attachments
//   bench_rbb_generate ours <dir>     GenerateTxtFolder once
//   bench_rbb_generate libzip <dir>   the same files written and zipped with libzip, once
//   bench_rbb_generate drop <dir>     the scratch databases dropped
//
// A run prints its seconds and how far the process's peak memory grew over it, in a process of
// its own so the peak is the run's; bench/rbb_generate.sh alternates the two.

#include <zip.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_env.h"
#include "modules/rbb/rbb_package.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/run_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace rovalt;
using namespace rovalt::bench;

constexpr size_t kPdfBytes = 20 * 1024 * 1024;
const std::string kDb = "rovalt_bench_rbbpkg";

std::unique_ptr<rbb::RbbService> Service() {
  auto svc = std::make_unique<rbb::RbbService>(db::Pool::Create(Account(kDb)), kDb);
  return svc;
}

rbb::GenerateTxtRequest Request() {
  rbb::GenerateTxtRequest r;
  r.prefix_table = "202612_0";
  r.periode = "202612";
  r.kode_laporan = "RBBPRK27";
  r.sandi_bank = "600123";
  return r;
}

void Setup(const fs::path& dir) {
  auto admin = db::Pool::Create(Account(""));
  for (const auto& d : {kDb, kDb + "_pelaporan"}) {
    admin->Exec("DROP DATABASE IF EXISTS " + db::QuoteDatabase(d));
    admin->Exec("CREATE DATABASE " + db::QuoteDatabase(d));
  }
  admin->Exec("CREATE TABLE " + db::QuoteIdent(kDb, "status_pelaporan") + " " + kRegisterTable);
  admin->Exec("CREATE TABLE " + db::QuoteIdent(kDb, "app_kode_kantor") +
              " (kode_kantor varchar(10), nama_kantor varchar(100), sandi_bank varchar(20))");
  auto svc = Service();
  const Context ctx;
  svc->EnsureMasterTables(ctx);
  rbb::CreateLaporanRequest plan;
  plan.tahun = 2026;
  rbb::CreateLaporan(*svc, ctx, plan);
  std::mt19937 rng(7);
  int i = 0;
  for (const char* form : {"0910", "0920", "9900", "9901"}) {
    // Attachments compress poorly: half random bytes, half repeated text.
    std::string pdf = "%PDF-1.4\n";
    while (pdf.size() < kPdfBytes) {
      for (int k = 0; k < 512; ++k) pdf += static_cast<char>(rng());
      pdf += std::string(512, static_cast<char>('a' + i));
    }
    pdf.resize(kPdfBytes);
    rbb::UploadPdf(*svc, ctx, "202612_0", form, "RBBPRK27", "lampiran.pdf", pdf);
    ++i;
  }
  // The package's files once, for the direct run to write the same bytes.
  const rbb::GenerateTxtResult r = rbb::GenerateTxtFolder(*svc, ctx, Request());
  const fs::path package = fs::path(r.zip_path).parent_path();
  fs::path folder;
  for (const auto& e : fs::directory_iterator(package))
    if (e.is_directory()) folder = e.path();
  fs::remove_all(dir / "same");
  fs::copy(folder, dir / "same");
  fs::remove_all(package);
  std::printf("setup: plan 202612_0 with 4 attachments of 20 MiB; %d text files, %d PDFs\n", r.total_txt,
              r.total_pdf);
}

void Ours(const fs::path&) {
  auto svc = Service();
  const Context ctx;
  const long before = PeakRssKiB();
  const auto start = Clock::now();
  const rbb::GenerateTxtResult r = rbb::GenerateTxtFolder(*svc, ctx, Request());
  std::printf("ours   %.2f s, peak memory +%ld MiB, archive %.1f MiB, %zu files\n", Seconds(start),
              (PeakRssKiB() - before) / 1024, fs::file_size(r.zip_path) / 1048576.0, r.file_names.size());
  fs::remove_all(r.temp_base_dir);
}

// Writes the text files from memory and copies the attachments, then zips the folder: the
// least any generation of the same package does.
void Direct(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::string> pdfs;
  for (const auto& e : fs::directory_iterator(dir / "same")) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".txt")) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      texts.emplace_back(n, s.str());
    } else {
      pdfs.push_back(n);
    }
  }
  const fs::path out = dir / "direct";
  fs::remove_all(out);
  const long before = PeakRssKiB();
  const auto start = Clock::now();
  fs::create_directories(out / "pkg");
  for (const auto& [n, bytes] : texts) std::ofstream(out / "pkg" / n, std::ios::binary) << bytes;
  for (const auto& n : pdfs) fs::copy_file(dir / "same" / n, out / "pkg" / n);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out / "pkg")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  int err = 0;
  const fs::path zip = out / "direct.zip";
  zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open");
  for (const auto& n : names) {
    zip_source_t* src = zip_source_file(za, (out / "pkg" / n).c_str(), 0, -1);
    const zip_int64_t i = zip_file_add(za, n.c_str(), src, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
  std::printf("libzip %.2f s, peak memory +%ld MiB, archive %.1f MiB, %zu files\n", Seconds(start),
              (PeakRssKiB() - before) / 1024, fs::file_size(zip) / 1048576.0, names.size());
  fs::remove_all(dir / "direct");
}

void Drop() {
  auto admin = db::Pool::Create(Account(""));
  for (const auto& d : {kDb, kDb + "_pelaporan"}) admin->Exec("DROP DATABASE IF EXISTS " + db::QuoteDatabase(d));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s setup|ours|libzip|drop <dir>\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path dir = fs::absolute(argv[2]);
  // The attachments go to <dir>/storage/uploads/pdf.
  fs::create_directories(dir / "storage");
  if (::chdir(dir.c_str()) != 0) return 1;
  try {
    if (mode == "setup") Setup(dir);
    else if (mode == "ours") Ours(dir);
    else if (mode == "libzip") Direct(dir);
    else if (mode == "drop") Drop();
    else return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", mode.c_str(), e.what());
    return 1;
  }
  return 0;
}
