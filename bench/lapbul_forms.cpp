// LAPBUL form routes benchmark (driven by lapbul_forms.sh): the Form 11 listing of a filled
// report with customer names, unpaged and at 5000 rows a page, and a 100,000-row bulk insert.
// Each mode runs in a process of its own so that its peak memory is its own, and alternates the
// route with its reference for three rounds in that process, both on connections opened before
// the first round (no client is started per round):
//   setup            register + report 202512_0 of the bench bank, Form 11 filled from `tabung`
//   list [limit]     GET /api/lapbul/form1100?prefixTable=202512_0[&limit=N] beside the same rows
//                    with the same name lookup streamed from the server and dropped
//                    (target <= 2x; memory growth <= 256 MiB)
//   bulk             POST /api/lapbul/raw-bulk-insert of 100,000 rows (replace) into a copy of
//                    Form 12 beside the same rows as multi-row INSERTs of 500 in one transaction
//                    (target <= 2x)
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_env.h"
#include "rounds.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

// A call of the report 202512_0's routes: a page `limit` when given, the body as given.
http::Request Call(const char* method, const char* path, const std::string& limit, const std::string& body) {
  http::Request q;
  q.method = method;
  q.path = path;
  if (std::string(method) == "GET") q.query_params.emplace("prefixTable", "202512_0");
  if (!limit.empty()) q.query_params.emplace("limit", limit);
  q.body = body;
  return q;
}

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
    const std::string limit = argc > 2 ? argv[2] : "";
    const std::string f11 = "`" + rep + "`.`202512_0_lbi_2018_11`";
    const std::string m = "`" + main_db + "`";
    const std::string name =
        "COALESCE(NULLIF((SELECT n.nama_nasabah FROM " + m + ".nasabah n WHERE n.nasabah_id = t.nomor_cif "
        "LIMIT 1), ''), NULLIF((SELECT n.nama_nasabah FROM " + m + ".nasabah n WHERE n.no_cif_slik = "
        "t.nomor_cif AND n.no_cif_slik NOT IN ('', '0') LIMIT 1), ''), NULLIF((SELECT n.nama_nasabah FROM " +
        m + ".tabung a JOIN " + m + ".nasabah n ON n.nasabah_id = a.nasabah_id WHERE a.no_rekening = "
        "t.no_rekening AND t.no_rekening <> '' LIMIT 1), ''), '-')";
    const std::string sql = "SELECT t.*, " + name + " AS nama_nasabah FROM " + f11 + " t ORDER BY t.id" +
                            (limit.empty() ? "" : " LIMIT " + std::to_string(std::stol(limit)));
    db::Conn reader = pool->Acquire();
    const long before = RssKiB();
    int64_t bytes = 0, cells = 0;
    bool ok = true;
    const Rounds r = Alternate(
        kMinRounds,
        [&] {
          http::Request q = Call("GET", "/lapbul/form1100", limit, "");
          http::Response res;
          api.Serve(q, res);
          CountingSink sink;
          if (res.stream()) (*res.stream())(sink);
          sink.bytes += res.body().size();
          bytes = static_cast<int64_t>(sink.bytes);
          ok = ok && res.status() == 200;
        },
        [&] {
          cells = 0;
          reader.Stream(sql, {}, [](const std::vector<db::Column>&) {}, [&](const db::Row& row) {
            cells += static_cast<int64_t>(row.size());
            return true;
          });
        });
    const std::string label = "Form 11" + (limit.empty() ? std::string() : " limit=" + limit);
    std::cout << label << ": " << bytes << " byte a reply; the reference read " << cells << " cells a round\n";
    const bool fast = PrintVerdict(label + " / the same SELECT streamed", r, 2);
    const bool small = PrintBound(label + " memory growth", static_cast<double>(PeakRssKiB() - before) / 1024,
                                  "MiB", true, 256);
    return ok && fast && small ? 0 : 1;
  }
  if (mode == "bulk") {
    const std::string bulk = "`" + rep + "`.`bench_bulk`";
    pool->Exec("CREATE TABLE IF NOT EXISTS " + bulk + " LIKE `" + rep + "`.`202512_0_lbi_2018_12`");
    std::string body = R"({"table":"lbi_2018_12","prefixTable":"202512_0","replace":true,"rows":[)";
    for (int i = 0; i < 100000; ++i) {
      if (i) body += ',';
      body += R"({"flag_detail":"D01","sandi_kantor":"001","nomor_cif":"C)" + std::to_string(i) +
              R"(","no_rekening":"R)" + std::to_string(i) + R"("})";
    }
    body += "]}";
    std::vector<std::string> inserts;
    for (int start = 0; start < 100000; start += 500) {
      std::string sql = "INSERT INTO " + bulk + " (flag_detail, sandi_kantor, nomor_cif, no_rekening) VALUES ";
      for (int i = start; i < start + 500; ++i)
        sql += (i > start ? ",('D01','001','C" : "('D01','001','C") + std::to_string(i) + "','R" +
               std::to_string(i) + "')";
      inserts.push_back(std::move(sql));
    }
    db::Conn writer = pool->Acquire();
    std::string reply;
    const Rounds r = Alternate(
        kMinRounds,
        [&] {
          http::Request q = Call("POST", "/lapbul/raw-bulk-insert", "", body);
          http::Response res;
          api.Serve(q, res);
          reply = res.body().substr(0, 120);
        },
        [&] {
          writer.Exec("TRUNCATE " + bulk);
          writer.Exec("START TRANSACTION");
          for (const std::string& sql : inserts) writer.Exec(sql);
          writer.Exec("COMMIT");
        });
    pool->Exec("DROP TABLE " + bulk);
    std::cout << "bulk: " << reply << "\n";
    return PrintVerdict("raw-bulk-insert 100000 / multi-row INSERT of 500 in one transaction", r, 2) ? 0 : 1;
  }
  std::cerr << "mode: setup | list [limit] | bulk\n";
  return 2;
}
