// Annual-report benchmark driver, run by bench/ltbpr_report.sh on the server it started:
// `bench_ltbpr_report --patch <main_db>` lays the LTBPR templates and seeds into a bank;
// `bench_ltbpr_report crud <main_db> <port> <digest>` times the create and delete routes of
// report 202512 in turn with what they come down to in bare SQL (CREATE TABLE ... LIKE of every
// form template, the seed copies, the drops) sent on one connection of the driver's own, so no
// client start is counted; 20 rounds, and as many against the same statements with the engine
// rebuild the shared table maker runs after each copy;
// `bench_ltbpr_report archive <port> <digest> <dir>` times the upload-archive route in turn with
// writing the text files found in <dir> to a fresh folder and zipping them with libzip, 20 rounds.
// `<digest>` is the administrator's sign-in as the page sends it.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules/ltbpr/ltbpr_catalogue.h"
#include "report_server.h"

namespace fs = std::filesystem;
using namespace rovalt;

namespace {

constexpr const char* kSeeded[] = {"ltbpr_A0304", "ltbpr_E0500", "ltbpr_E0600", "ltbpr_E0800",
                                   "ltbpr_E0900", "ltbpr_A0301"};

// The statements creating then deleting report `prefix`, the engine rebuild after each copy
// when `alter`.
std::vector<std::string> Statements(db::Pool& pool, const std::string& main,
                                    const std::string& prefix, bool alter) {
  const std::string rep = main + "_pelaporan";
  std::vector<std::string> create, drop;
  for (const auto& f : ltbpr::kForms) {
    const std::string table = db::QuoteIdent(rep, prefix + "_" + std::string(f.tmpl));
    create.push_back("CREATE TABLE " + table + " LIKE " + db::QuoteIdent(main, std::string(f.tmpl)));
    if (alter) create.push_back("ALTER TABLE " + table + " ENGINE=InnoDB");
    drop.push_back("DROP TABLE IF EXISTS " + table);
    for (const char* s : kSeeded) {
      if (f.tmpl != s) continue;
      const auto cols = pool.Query(
          "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
          "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME <> 'jenis'",
          {main, std::string(s) + "_ref"});
      if (cols.rows.empty() || !cols.rows[0][0]) continue;
      const std::string& list = *cols.rows[0][0];
      create.push_back("INSERT INTO " + table + " (" + list + ", `jenis`) SELECT " + list +
                       ", '0' FROM " + db::QuoteIdent(main, std::string(s) + "_ref") +
                       " ORDER BY `id`");
    }
  }
  create.insert(create.end(), drop.begin(), drop.end());
  return create;
}

// Creating then deleting the report through the routes beside the bare statements.
int CreateDelete(const std::string& main, int port, const std::string& digest) {
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  db::Conn conn = pool->Acquire();
  bench::Session server(port, digest);
  const auto route = [&] {
    const json::Json made = server.Post("/api/ltbpr/create-laporan", R"({"tahun":2025,"bulan":12})");
    if (made.value("responseCode", "") != "00")
      throw std::runtime_error("create-laporan: " + made.dump());
    const json::Json id = made["responseData"]["id"];
    const json::Json gone = server.Post("/api/ltbpr/delete-laporan", json::Json{{"id", id}}.dump());
    if (gone.value("responseCode", "") != "00")
      throw std::runtime_error("delete-laporan: " + gone.dump());
  };
  const auto bare = [&](const std::vector<std::string>& sql) {
    return [&conn, &sql] {
      for (const std::string& q : sql) conn.Exec(q);
    };
  };
  const std::vector<std::string> plain = Statements(*pool, main, "209912_0", false);
  const std::vector<std::string> altered = Statements(*pool, main, "209912_0", true);
  // Once each untimed, so every round reads warm templates.
  route();
  bare(plain)();
  std::printf("bare: %zu statements on one connection (%zu with the engine rebuilds)\n",
              plain.size(), altered.size());
  bench::PrintVerdict("create + delete routes / bare statements",
                      bench::Alternate(20, route, bare(plain)), 1.5);
  bench::PrintVerdict("create + delete routes / bare with the engine rebuilds",
                      bench::Alternate(20, route, bare(altered)), 1.5);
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

// The upload-archive route beside writing and zipping the text files of `from`.
int Archive(int port, const std::string& digest, const fs::path& from) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(from)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files.emplace_back(e.path().filename().string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  bench::Session server(port, digest);
  const auto route = [&] {
    auto r = server.Send("/api/ltbpr/generate-txt-folder",
                         R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"})");
    if (!r || r->status != 200) throw std::runtime_error("generate-txt-folder failed");
  };
  int round = 0;
  const auto direct = [&] {
    const fs::path dir = fs::temp_directory_path() / ("ltbpr_direct_" + std::to_string(round++));
    WriteAndZip(dir, files);
    fs::remove_all(dir);
  };
  std::printf("reference: %zu text files written and zipped with libzip\n", files.size());
  bench::PrintVerdict("upload-archive route / write + libzip", bench::Alternate(20, route, direct),
                      2.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--patch") {
    bench::PatchTemplates(argv[2], "LTBPR_");
    return 0;
  }
  if (argc == 5 && std::string_view(argv[1]) == "crud")
    return CreateDelete(argv[2], std::atoi(argv[3]), argv[4]);
  if (argc == 5 && std::string_view(argv[1]) == "archive")
    return Archive(std::atoi(argv[2]), argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: %s --patch <main_db> | crud <main_db> <port> <digest> | archive <port> "
               "<digest> <dir>\n",
               argv[0]);
  return 2;
}
