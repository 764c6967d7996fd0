// A report of the demo bank, made by the endpoint and filled by the generator, exported: each
// header counts what an independent query counts.

#include <gtest/gtest.h>

#include <cstdlib>

#include "pkg/utils/file_util.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

class DemoBank {
 public:
  DemoBank() : main_(ScratchName()) {
    Drop();
    const DatabaseConfig c = TestDatabase();
    server_ = " --host " + c.host + " --port " + std::to_string(c.port) + " --user " + c.user +
              " --password '" + c.password + "' --main-db " + main_ + " --sys-db " + main_ + "_sys";
    Run("--scale small --rebuild");
    pool_ = db::Pool::Create(TestDatabase(main_));
    pool_->Exec("CREATE TABLE status_pelaporan" + std::string(kRegisterDdl));
    pool_->Exec("CREATE DATABASE `" + main_ + "_pelaporan`");
    pool_->Exec("CREATE TABLE `" + main_ + "_pelaporan`.status_pelaporan" + std::string(kRegisterDdl));
    module_ = std::make_unique<slik::SlikModule>(pool_, sysparam_, main_,
                                                 [](const http::Request&) { return "Uji"; });
  }
  ~DemoBank() {
    module_.reset();
    pool_.reset();
    Drop();
  }
  void Run(const std::string& args) {
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) + " " +
                            args + server_ + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "demo-bank " << args;
  }
  std::string T(const std::string& seg) const {
    return "`" + main_ + "_pelaporan`.`202511_0_slik_" + seg + "`";
  }
  int64_t Count(const std::string& sql) { return std::stoll(*pool_->Query(sql).rows[0][0]); }
  void Exec(const std::string& sql) { pool_->Exec(sql); }
  slik::SlikHandler& handler() { return module_->handler; }

 private:
  void Drop() {
    for (const char* suffix : {"", "_sys", "_re", "_pelaporan"})
      AdminExec("DROP DATABASE IF EXISTS `" + main_ + suffix + "`");
  }
  TempDir dir_;
  std::string main_, server_;
  db::PoolPtr pool_;
  FixedSysParam sysparam_;
  std::unique_ptr<slik::SlikModule> module_;
};

SlikBank::Reply Call(slik::SlikHandler& h, void (slik::SlikHandler::*fn)(http::Request&, http::Response&),
                     const std::string& body) {
  http::Request q;
  q.method = "POST";
  q.body = body;
  http::Response s;
  (h.*fn)(q, s);
  SlikBank::Reply r;
  r.status = s.status();
  r.body = s.body();
  r.disposition = s.headers().Get("Content-Disposition");
  if (s.headers().Get("Content-Type") == "application/json") r.json = json::Json::parse(r.body);
  return r;
}

TEST(SlikDemoBank, HeadersCountTheSentRows) {
  DemoBank bank;
  auto r = Call(bank.handler(), &H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  bank.Run("--fill-slik 202511_0 --seed 7");
  ASSERT_GT(bank.Count("SELECT COUNT(*) FROM " + bank.T("f01")), 0);

  r = Call(bank.handler(), &H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.disposition, "attachment; filename=\"slik_kirim_20251130.zip\"");
  auto zip = utils::ZipReader::FromBytes(r.body);
  ASSERT_EQ(zip.entries().size(), 9u);
  const std::string sendable = " (status_kirim IS NULL OR status_kirim <> 0)";
  const std::string accounts = "SELECT TRIM(no_rekening) FROM " + bank.T("f01") + " WHERE" +
                               sendable + " UNION SELECT TRIM(no_rekening) FROM " + bank.T("f06") +
                               " WHERE" + sendable;
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string name = zip.entries()[i].name;
    const std::string code = name.substr(name.size() - 9, 3);
    std::string seg = code;
    for (char& c : seg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string sql = "SELECT COUNT(*) FROM " + bank.T(seg) + " WHERE" + sendable;
    if (code == "A01" || code == "P01") sql += " AND TRIM(no_rekening) IN (" + accounts + ")";
    const int64_t n = bank.Count(sql);
    const std::string file = zip.Read(i);
    const std::string header = "H|0103|600123|2025|11|" + code + "|" + std::to_string(n) + "|" +
                               std::to_string(n) + "\r\n";
    EXPECT_EQ(file.substr(0, header.size()), header) << name;
    // One line per row, each with the layout's field count.
    const size_t fields = tablemap::SlikTableRegistry().at(code).Columns.size();
    size_t lines = 0;
    for (size_t at = header.size(); at < file.size();) {
      const size_t end = file.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << name;
      const std::string line = file.substr(at, end - at);
      EXPECT_EQ(size_t(std::count(line.begin(), line.end(), '|')) + 1, fields) << name << ": " << line;
      ++lines;
      at = end + 2;
    }
    EXPECT_EQ(lines, size_t(n)) << name;
  }

  bank.Exec("UPDATE " + bank.T("d01") + " SET status_kirim = 0");
  r = Call(bank.handler(), &H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  auto again = utils::ZipReader::FromBytes(r.body);
  EXPECT_EQ(again.entries()[1].name, "0103.600123.2025.11.D01.1.txt");
  EXPECT_EQ(again.Read(1), "H|0103|600123|2025|11|D01|0|0\r\n");
}

}  // namespace
}  // namespace rovalt::testing
