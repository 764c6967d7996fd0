// SLIK upload-file and workbook export benchmark (driven by slik_text_export.sh), on report
// 202512_0 of the bench bank. Each mode runs in a process of its own so that its peak memory is
// its own.
//   setup   the register and report 202512_0 (recreated)
//   txt     POST /api/slik/generate-txt-folder in turn for three rounds with the database
//           writing the same columns of the nine tables in the export's line order, as the
//           export reads them (the nine statements at once, each on a connection of its own):
//           `SELECT … INTO OUTFILE`, or read to the end where the server refuses files; each
//           side warmed once. Lines a second, the verdict (the export at most twice the
//           database's time), the memory growth (below 64 MiB over the archive)
//   xlsx    POST /api/slik/generate-excel-folder once: rows a second, memory growth
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "outfile.h"
#include "slik_bench.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  SlikBench b;
  auto& pool = b.pool;
  const std::string& rep = b.rep;
  auto post = [&](const std::string& path, const std::string& body) {
    return b.Serve("POST", path, {}, body);
  };

  if (mode == "setup") return b.CreateReport("202512_0", R"({"tahun":2025,"bulan":12})");
  const std::string body = R"({"periode":"202512","prefixTable":"202512_0"})";
  if (mode == "txt") {
    const std::pair<const char*, const char*> segments[] = {
        {"f01", "no_rekening"}, {"f02", "no_rekening, sequence_joint_account"},
        {"f06", "no_rekening"}, {"d01", "cif"}, {"d02", "cif"},
        {"p01", "no_rekening, no_identitas_penjamin"}, {"m01", "cif, no_identitas"},
        {"k01", "cif, posisi_laporan_keuangan"}, {"a01", "kode_register_agunan, no_rekening"}};
    int64_t lines = 0;
    std::vector<std::string> statements;
    for (const auto& [seg, order] : segments) {
      const std::string table = "202512_0_slik_" + std::string(seg);
      lines += std::stoll(*pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(rep, table)).rows[0][0]);
      const auto cols = pool->Query(
          "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
          "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME "
          "NOT IN ('id', 'status_kirim')",
          {rep, table});
      statements.push_back("SELECT " + cols.rows[0][0].value_or("*") + " FROM " +
                           db::QuoteIdent(rep, table) + " ORDER BY " + order + ", id");
    }
    std::vector<db::Conn> conns;
    for (size_t i = 0; i < statements.size(); ++i) conns.push_back(pool->Acquire());
    const DatabaseWrite write(statements, "slik", conns[0]);
    const auto database = [&] {
      std::vector<std::thread> at_once;
      for (size_t i = 0; i < write.size(); ++i) at_once.emplace_back([&, i] { write.Run(conns[i], i); });
      for (auto& t : at_once) t.join();
      write.Clean();
    };
    size_t archive = 0;
    const auto route = [&] {
      auto r = post("/api/slik/generate-txt-folder", body);
      if (r.status() != 200) throw std::runtime_error(r.body());
      archive = r.body().size();
    };
    const long before = StatusKiB("VmRSS:");
    route();
    database();
    const Rounds r = Alternate(3, route, database);
    const double txt = Median(r.program), ref = Median(r.reference);
    std::printf("%lld baris: ekspor %.0f baris/s, arsip %zu KiB; server (%s, 9 sekaligus) %.0f baris/s\n",
                static_cast<long long>(lines), lines / std::max(txt, 1e-9), archive / 1024,
                write.how(),
                lines / std::max(ref, 1e-9));
    PrintVerdict("generate-txt-folder / the database writing the same rows", r, 2.0);
    PrintBound("txt: pertumbuhan memori puncak di atas arsip",
               (StatusKiB("VmHWM:") - before - archive / 1024.0) / 1024.0, "MiB", true, 64);
    return 0;
  }
  if (mode == "xlsx") {
    const long before = StatusKiB("VmRSS:");
    const auto start = Clock::now();
    auto r = post("/api/slik/generate-excel-folder", body);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "xlsx: " << s << " s, " << r.body().size() / 1024 << " KiB, pertumbuhan memori "
              << "puncak " << (StatusKiB("VmHWM:") - before) / 1024 << " MiB (termasuk berkas)\n";
    return r.status() == 200 ? 0 : 1;
  }
  std::cerr << "mode: setup | txt | xlsx\n";
  return 2;
}
