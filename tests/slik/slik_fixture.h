#pragma once
// A small bank for the SLIK tests: a scratch core database with the register, the office table
// and the nine segment templates (columns from the report-table registry plus `id` and
// `status_kirim`), its reporting database dropped at scope end, and the module on top.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/slik/slik_module.h"
#include "pkg/tablemap/table_map.h"
#include "scratch_db.h"
#include "test_support.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {

// Serves one request with a plain query on `root`; `body` gets the reply's body without its
// closing newlines.
inline http::Response ServeQuery(const http::Router& root, const std::string& method,
                                 const std::string& path,
                                 const std::multimap<std::string, std::string>& query,
                                 std::string& body) {
  http::Request q;
  q.method = method;
  q.path = q.raw_path = path;
  q.query_params = query;
  http::Response s;
  root.Serve(q, s);
  body = s.body();
  while (!body.empty() && body.back() == '\n') body.pop_back();
  return s;
}

class FixedSysParam : public service::SysParamGetter {
 public:
  std::string Get(const std::string& key) override {
    auto it = values.find(key);
    return it == values.end() ? "" : it->second;
  }
  std::map<std::string, std::string> values;
};

inline const char* kRegisterDdl =
    " (id int(11) NOT NULL AUTO_INCREMENT, kode_laporan varchar(20) NOT NULL,"
    " nama_laporan varchar(100) NOT NULL, periode varchar(20) NOT NULL, tahun char(4),"
    " bulan char(2), tanggal char(2), status_lapor varchar(50) DEFAULT 'Draft',"
    " tanggal_dibuat datetime, tanggal_update datetime, dibuat_oleh varchar(50),"
    " keterangan text, jenis_pelaporan varchar(50), periode_pengiriman varchar(50),"
    " no_surat text, prefix_table varchar(100), tgl_lunas_mulai date, tgl_lunas_selesai date,"
    " duplikasi_data varchar(10) DEFAULT 'tidak', PRIMARY KEY (id),"
    " UNIQUE KEY uk_laporan_prefix (kode_laporan, prefix_table)) ENGINE=InnoDB";

// The DDL of a template: the registry's columns by declared type.
inline std::string TemplateDdl(const tablemap::TableDef& def) {
  std::string sql = "CREATE TABLE `" + def.Table +
                    "` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, status_kirim TINYINT NULL";
  for (const auto& c : def.Columns) {
    std::string type = "VARCHAR(255)";
    if (c.Type == "date") type = "DATE";
    else if (c.Type == "number") type = "DECIMAL(20,2)";
    else if (c.Type == "decimalkoma") type = "DECIMAL(10,3)";
    sql += ", `" + c.Name + "` " + type + " NULL";
  }
  return sql + ") ENGINE=InnoDB";
}

class SlikBank {
 public:
  SlikBank() : pool_(db::Pool::Create(core_.config())) {
    AdminExec("DROP DATABASE IF EXISTS `" + Reporting() + "`");
    Exec("CREATE TABLE status_pelaporan" + std::string(kRegisterDdl));
    Exec("CREATE TABLE app_kode_kantor (kode_kantor VARCHAR(5), sandi_bank VARCHAR(10))");
    for (const auto& [code, def] : tablemap::SlikTableRegistry()) Exec(TemplateDdl(def));
    module_ = std::make_unique<slik::SlikModule>(pool_, sysparam, core_.name(),
                                                 [this](const http::Request&) { return writer; });
    // The mirror register lives in the reporting database, as the patcher leaves it.
    AdminExec("CREATE DATABASE `" + Reporting() + "`");
    Exec("CREATE TABLE " + Q("status_pelaporan") + kRegisterDdl);
  }
  ~SlikBank() {
    module_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS `" + Reporting() + "`");
  }

  std::string Reporting() const { return core_.name() + "_pelaporan"; }
  std::string Q(const std::string& table) const { return utils::Cat({"`", Reporting(), "`.`", table, "`"}); }
  void Exec(const std::string& sql) { pool_->Exec(sql); }
  db::ResultSet Query(const std::string& sql) { return pool_->Query(sql); }
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  bool TableExists(const std::string& table) {
    return Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                  Reporting() + "' AND TABLE_NAME = '" + table + "'") == "1";
  }
  slik::SlikModule& module() { return *module_; }
  slik::SlikHandler& handler() { return module_->handler; }
  slik::SlikService& service() { return module_->service; }
  const std::string& core() const { return core_.name(); }

  // Calls a handler with a JSON body; the reply's body parsed when it is JSON.
  struct Reply {
    int status = 0;
    std::string content_type, disposition, body;
    json::Json json;
  };
  Reply Call(void (slik::SlikHandler::*fn)(http::Request&, http::Response&),
             const std::string& body) {
    http::Request q;
    q.method = "POST";
    q.body = body;
    http::Response s;
    (handler().*fn)(q, s);
    Reply r;
    r.status = s.status();
    r.content_type = s.headers().Get("Content-Type");
    r.disposition = s.headers().Get("Content-Disposition");
    r.body = s.body();
    if (r.content_type == "application/json") r.json = json::Json::parse(r.body);
    return r;
  }

  FixedSysParam sysparam;
  std::string writer = "Budi Santoso";

 private:
  ScratchDb core_;
  db::PoolPtr pool_;
  std::unique_ptr<slik::SlikModule> module_;
};

}  // namespace rovalt::testing
