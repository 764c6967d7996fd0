// SCV upload-file export benchmark driver (run by scv_text_export.sh):
// `bench_scv_text_export <main_db> <port> <digest> <server_pid>` computes report 202512_0 through
// the server on `port` (DN, DK, DS and the data update, through their progress routes), then
// POSTs /api/scv/generate-txt-folder once to warm and then in turn for three rounds with the
// database writing the same rows itself (the four tables' columns by `SELECT … INTO OUTFILE`,
// or read to the end when the server refuses files) on one connection, each run's server peak
// memory read from /proc/<server_pid>. Prints lines a second, the verdict (the export at most
// twice the database's time) and the memory growth beside the archive (below 64 MiB over it).
// `bench_scv_text_export --patch <main_db>` lays the SCV templates in before the server starts.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "outfile.h"
#include "scv_bench.h"

using namespace rovalt;
using namespace rovalt::bench;

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--patch") {
    PatchScvTemplates(argv[2]);
    return 0;
  }
  if (argc < 5) {
    std::fprintf(stderr, "pemakaian: bench_scv_text_export <main_db> <port> <digest> <server_pid>\n");
    return 2;
  }
  const std::string main = argv[1], pid = argv[4];
  db::PoolPtr pool = db::Pool::Create(Account(main));
  Server server(std::atoi(argv[2]), argv[3]);
  for (const char* code : {"DN", "DK", "DS", "updateData"})
    std::printf("%s: %.3f s\n", code, server.Run(code));

  int64_t lines = 0;
  for (const char* t : {"scv_nasabah", "scv_kewajiban", "scv_simpanan", "scv_simpanan_joint"}) {
    const std::string table = db::QuoteIdent(main + "_pelaporan", std::string(kPrefix) + "_" + t);
    const int64_t n = std::stoll(pool->Query("SELECT COUNT(*) FROM " + table).rows[0][0].value_or("0"));
    std::printf("%s: %lld baris\n", t, static_cast<long long>(n));
    lines += n;
  }

  if (lines == 0) {
    std::fprintf(stderr, "laporan 202512_0 kosong: bank tidak lengkap? (ROVALT_BENCH_FRESH=1 membuatnya lagi)\n");
    return 1;
  }
  // The same rows by the database itself, each table's exported columns in id order.
  const std::string rep = main + "_pelaporan";
  std::vector<std::string> statements;
  for (const char* t : {"scv_kewajiban", "scv_nasabah", "scv_simpanan_joint", "scv_simpanan"}) {
    const auto cols = pool->Query(
        "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME "
        "NOT IN ('id', 'kode_kantor_temp', 'flag', 'status_cabang')",
        {rep, std::string(kPrefix) + "_" + t});
    statements.push_back("SELECT " + cols.rows[0][0].value_or("*") + " FROM " +
                         db::QuoteIdent(rep, std::string(kPrefix) + "_" + t) + " ORDER BY id");
  }
  db::Conn conn = pool->Acquire();
  const DatabaseWrite write(statements, "scv", conn);
  const auto database = [&] {
    for (size_t i = 0; i < write.size(); ++i) write.Run(conn, i);
    write.Clean();
  };

  const std::string body = std::string(R"({"periode":"202512","prefixTable":")") + kPrefix + "\"}";
  const long idle = ProcKiB(pid, "VmRSS:");
  long peak = 0;
  size_t archive = 0;
  const auto route = [&] {
    ResetPeak(pid);
    auto r = server.Send("/api/scv/generate-txt-folder", body);
    if (!r || r->status != 200)
      throw std::runtime_error("generate-txt-folder: " + (r ? r->body : std::string("no reply")));
    peak = std::max(peak, ProcKiB(pid, "VmHWM:"));
    archive = r->body.size();
  };
  // The first export warms the server's caches and is not counted.
  route();
  peak = 0;
  database();
  const Rounds r = Alternate(3, route, database);
  const double txt = Median(r.program), ref = Median(r.reference);
  std::printf("%lld baris: ekspor %.0f baris/s, arsip %zu KiB; server (%s) %.0f baris/s\n",
              static_cast<long long>(lines), lines / std::max(txt, 1e-9), archive / 1024,
              write.how(),
              lines / std::max(ref, 1e-9));
  PrintVerdict("generate-txt-folder / the database writing the same rows", r, 2.0);
  std::printf("memori server %.1f MiB diam, puncak %.1f MiB\n", idle / 1024.0, peak / 1024.0);
  PrintBound("pertumbuhan memori server di atas arsip", (peak - idle - archive / 1024.0) / 1024.0,
             "MiB", true, 64);
  return 0;
}
