#pragma once
// A demo bank of the test's own, made by the generator (small scale unless told otherwise), with
// the register in both databases and the SLIK module on top; every database of it is dropped at
// scope end. Also the calls of a handler with a body or a query, the streamed replies read whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "modules/slik/pipeline/slik_step.h"
#include "slik_fixture.h"

namespace rovalt::testing {

class DemoBank {
 public:
  // `args`: the generator's options for the bank (scale, generation, variants).
  explicit DemoBank(const std::string& args = "--scale small") : main_(ScratchName()) {
    Drop();
    const DatabaseConfig c = TestDatabase();
    server_ = " --host " + c.host + " --port " + std::to_string(c.port) + " --user " + c.user +
              " --password '" + c.password + "' --main-db " + main_ + " --sys-db " + main_ + "_sys";
    Run(args + " --rebuild");
    pool_ = db::Pool::Create(TestDatabase(main_));
    pool_->Exec("CREATE TABLE status_pelaporan" + std::string(kRegisterDdl));
    pool_->Exec("CREATE DATABASE `" + main_ + "_pelaporan`");
    pool_->Exec("CREATE TABLE `" + main_ + "_pelaporan`.status_pelaporan" + std::string(kRegisterDdl));
    module_ = std::make_unique<slik::SlikModule>(pool_, sysparam, main_,
                                                 [](const http::Request&) { return "Uji"; });
  }
  ~DemoBank() {
    module_.reset();
    pool_.reset();
    Drop();
  }
  DemoBank(const DemoBank&) = delete;
  DemoBank& operator=(const DemoBank&) = delete;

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
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  db::ResultSet Query(const std::string& sql) { return pool_->Query(sql); }
  // The bank's own settings into `sysparam`, as the running system would read them.
  void LoadSettings() {
    for (const auto& row : Query("SELECT keyname, keyvalue FROM `" + main_ + "_sys`.sys_mysysid").rows)
      if (row[0]) sysparam.values[*row[0]] = row[1].value_or("");
  }
  slik::SlikHandler& handler() { return module_->handler; }
  const std::string& main() const { return main_; }

  // The settings the module reads (empty unless a test sets one).
  FixedSysParam sysparam;

 private:
  void Drop() {
    for (const char* suffix : {"", "_sys", "_re", "_pelaporan"})
      AdminExec("DROP DATABASE IF EXISTS `" + main_ + suffix + "`");
  }
  TempDir dir_;
  std::string main_, server_;
  db::PoolPtr pool_;
  std::unique_ptr<slik::SlikModule> module_;
};

// The step arguments a run on `bank` gets (its reporting database, its settings).
inline slik::pipeline::StepArgs BankStepArgs(DemoBank& bank, const db::PoolPtr& pool,
                                             const std::string& periode, const std::string& prefix,
                                             const std::string& debius, progress::Store* store) {
  slik::pipeline::StepArgs a;
  a.pool = pool;
  a.db_pelaporan = bank.main() + "_pelaporan";
  a.periode = periode;
  a.prefix_table = prefix;
  a.hitung_debius = debius;
  a.sys_param = &bank.sysparam;
  a.store = store;
  return a;
}

inline SlikBank::Reply Call(slik::SlikHandler& h,
                            void (slik::SlikHandler::*fn)(http::Request&, http::Response&),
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

struct Collect : http::StreamSink {
  std::string out;
  bool Write(std::string_view d) override {
    out.append(d);
    return true;
  }
};

// A GET handler's reply (streamed or not), parsed.
inline json::Json GetJson(const std::function<void(http::Request&, http::Response&)>& fn,
                          std::multimap<std::string, std::string> query) {
  http::Request q;
  q.method = "GET";
  q.query_params = std::move(query);
  http::Response s;
  fn(q, s);
  std::string body = s.body();
  if (s.stream()) {
    Collect c;
    (*s.stream())(c);
    body = c.out;
  }
  return json::Json::parse(body);
}

}  // namespace rovalt::testing
