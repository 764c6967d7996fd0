// Annual-report benchmark helper, driven by bench/ltbpr_report.sh:
// `bench_ltbpr_report --patch <main_db>` lays the LTBPR templates and seeds into a bank;
// `bench_ltbpr_report sql <main_db> <prefix> [alter]` prints what creating and deleting a report
// comes down to in bare SQL: CREATE TABLE ... LIKE of every form template, the seed copies, the
// drops; with "alter" also the engine rebuild the shared table maker runs after each copy;
// `bench_ltbpr_report zip <dir>` writes the text files found in <dir> to a fresh folder and zips
// them with libzip, 20 runs, and prints the median as DIRECT_MS.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/ltbpr/ltbpr_catalogue.h"
#include "report_server.h"

namespace fs = std::filesystem;
using namespace rovalt;

namespace {

constexpr const char* kSeeded[] = {"ltbpr_A0304", "ltbpr_E0500", "ltbpr_E0600", "ltbpr_E0800",
                                   "ltbpr_E0900", "ltbpr_A0301"};

int PrintSql(const std::string& main, const std::string& prefix, bool alter) {
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  const std::string rep = main + "_pelaporan";
  std::string create, drop;
  for (const auto& f : ltbpr::kForms) {
    const std::string table = db::QuoteIdent(rep, prefix + "_" + std::string(f.tmpl));
    create += "CREATE TABLE " + table + " LIKE " + db::QuoteIdent(main, std::string(f.tmpl)) + ";\n";
    if (alter) create += "ALTER TABLE " + table + " ENGINE=InnoDB;\n";
    drop += "DROP TABLE IF EXISTS " + table + ";\n";
    for (const char* s : kSeeded) {
      if (f.tmpl != s) continue;
      const auto cols = pool->Query(
          "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
          "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME <> 'jenis'",
          {main, std::string(s) + "_ref"});
      if (cols.rows.empty() || !cols.rows[0][0]) continue;
      const std::string& list = *cols.rows[0][0];
      create += "INSERT INTO " + table + " (" + list + ", `jenis`) SELECT " + list + ", '0' FROM " +
                db::QuoteIdent(main, std::string(s) + "_ref") + " ORDER BY `id`;\n";
    }
  }
  std::printf("%s%s", create.c_str(), drop.c_str());
  return 0;
}

void WriteAndZip(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  fs::create_directory(dir);
  for (const auto& [name, bytes] : files) std::ofstream(dir / name, std::ios::binary) << bytes;
  int err = 0;
  zip_t* za = zip_open((dir / "direct.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, bytes] : files) {
    zip_source_t* s = zip_source_file(za, (dir / name).c_str(), 0, -1);
    const zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  }
  zip_close(za);
}

int ZipDirect(const fs::path& from) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(from)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(e.path().filename().string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  std::vector<double> runs;
  for (int i = 0; i < 20; ++i) {
    const fs::path dir = fs::temp_directory_path() / ("ltbpr_direct_" + std::to_string(i));
    const auto t0 = bench::Clock::now();
    WriteAndZip(dir, files);
    runs.push_back(std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count());
    fs::remove_all(dir);
  }
  std::printf("DIRECT_MS %.3f (%zu files)\n", bench::Median(runs), files.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--patch") {
    bench::PatchTemplates(argv[2], "LTBPR_");
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "sql")
    return PrintSql(argv[2], argv[3], argc == 5 && std::string_view(argv[4]) == "alter");
  if (argc == 3 && std::string_view(argv[1]) == "zip") return ZipDirect(argv[2]);
  std::fprintf(stderr, "usage: %s --patch <main_db> | sql <main_db> <prefix> [alter] | zip <dir>\n", argv[0]);
  return 2;
}
