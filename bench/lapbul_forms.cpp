// LAPBUL form routes benchmark (driven by lapbul_forms.sh): the Form 11 listing of a filled
// report with customer names, unpaged and at 5000 rows a page, and a 100,000-row bulk insert.
// Each mode runs in a process of its own so that its peak memory is its own.
//   setup            register + report 202512_0 of the bench bank, Form 11 filled from `tabung`
//   list [limit]     GET /api/lapbul/form1100?prefixTable=202512_0[&limit=N]
//   bulk             POST /api/lapbul/raw-bulk-insert of 100,000 rows (replace) into Form 12
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_env.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string main_db = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul");
  auto pool = db::Pool::Create(Account(main_db));
  auto target = std::make_shared<lapbul::TargetHolder>(pool, main_db);
  lapbul::LapbulService service(target);
  lapbul::LapbulHandler handler(target, service, [](const http::Request&) { return "Bench"; });
  http::Router api;
  handler.RegisterRoutes(api);
  const std::string rep = main_db + "_pelaporan";

  if (mode == "setup") {
    pool->Exec("CREATE DATABASE IF NOT EXISTS `" + rep + "`");
    pool->Exec(std::string("CREATE TABLE IF NOT EXISTS status_pelaporan ") + kRegisterTable);
    auto old = pool->Query("SELECT id FROM status_pelaporan WHERE prefix_table='202512_0'");
    for (const auto& r : old.rows) service.DeleteLaporan(std::stoll(*r[0]));
    auto res = service.CreateLaporan(json::Json{{"tahun", "2025"}, {"bulan", "12"}});
    pool->Exec("INSERT INTO `" + rep + "`.`202512_0_lbi_2018_11` (flag_detail, sandi_kantor, "
               "nomor_cif, no_rekening) SELECT 'D01', '001', nasabah_id, no_rekening FROM tabung");
    auto n = pool->Query("SELECT COUNT(*) FROM `" + rep + "`.`202512_0_lbi_2018_11`");
    std::cout << "setup: laporan " << res.data["id"] << ", Form 11 " << *n.rows[0][0]
              << " baris\n";
    return 0;
  }
  if (mode == "list") {
    http::Request q;
    q.method = "GET";
    q.path = "/lapbul/form1100";
    q.query_params.emplace("prefixTable", "202512_0");
    if (argc > 2) q.query_params.emplace("limit", argv[2]);
    const long before = RssKiB();
    const auto start = Clock::now();
    http::Response r;
    api.Serve(q, r);
    CountingSink sink;
    if (r.stream()) (*r.stream())(sink);
    sink.bytes += r.body().size();
    std::cout << "list" << (argc > 2 ? std::string(" limit=") + argv[2] : std::string(" semua"))
              << ": " << Seconds(start) << " s, " << sink.bytes << " byte, puncak "
              << PeakRssKiB() / 1024 << " MiB (pertumbuhan " << (PeakRssKiB() - before) / 1024
              << " MiB)\n";
    return r.status() == 200 ? 0 : 1;
  }
  if (mode == "bulk") {
    std::string body = R"({"table":"lbi_2018_12","prefixTable":"202512_0","replace":true,"rows":[)";
    for (int i = 0; i < 100000; ++i) {
      if (i) body += ',';
      body += R"({"flag_detail":"D01","sandi_kantor":"001","nomor_cif":"C)" + std::to_string(i) +
              R"(","no_rekening":"R)" + std::to_string(i) + R"("})";
    }
    body += "]}";
    http::Request q;
    q.method = "POST";
    q.path = "/lapbul/raw-bulk-insert";
    q.body = std::move(body);
    const auto start = Clock::now();
    http::Response r;
    api.Serve(q, r);
    const double s = Seconds(start);
    std::cout << "bulk: " << r.body().substr(0, 120) << "\n"
              << "bulk: 100000 baris dalam " << s << " s = " << static_cast<long>(100000 / s)
              << " baris/s\n";
    return 0;
  }
  std::cerr << "mode: setup | list [limit] | bulk\n";
  return 2;
}
