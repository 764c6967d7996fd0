/*
 * Gives each test a throwaway pair of databases with a live backup service over them, and the
 * means to fill, damage and compare report tables. SetUp creates the databases before the pool and
 * the pool before the service, and TearDown lets go of them in the opposite order. A typical test
 * calls MakeSlikTables, takes SlikChecksums, changes rows, restores and compares the two maps. The
 * database names all derive from main_, so nothing that touches the databases works before SetUp
 * has run.
 */
#pragma once
// A core-banking database with its report register and a reporting database `<main>_pelaporan`
// (rovalt_b_<unique>), the backup service over them, and a temporary folder of the test's own
// as TMPDIR (so qxb_backups belongs to this test alone).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modules/maintenance/backup_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "test_support.h"

namespace rovalt::testing {

// Names without the report's prefix: with prefix 202401_0 the first table is 202401_0_slik_d01.
inline const std::vector<std::string> kSlikTables = {"slik_d01", "slik_d02", "slik_f01",
                                                     "slik_f02", "slik_f06", "slik_p01",
                                                     "slik_k01", "slik_m01", "slik_a01"};

class BackupBank : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and a random number below 1000000 keep test processes that share one database
    // server apart.
    main_ = "rovalt_b_" + std::to_string(getpid()) + "_" +
            std::to_string(std::random_device()() % 1000000);
    rep_ = main_ + "_pelaporan";
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    Exec("CREATE TABLE status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan "
         "VARCHAR(20) NOT NULL, periode VARCHAR(20) NOT NULL, prefix_table VARCHAR(100))");
    Exec("INSERT INTO status_pelaporan (kode_laporan, periode, prefix_table) VALUES "
         "('SLIK', '202401', '202401_0'), ('LAPBUL', '202402', '202402_0')");
    svc_ = std::make_unique<service::BackupService>(pool_, main_);
  }

  void TearDown() override {
    // The service and the pool go before the databases they work on. IF EXISTS matters because the
    // "_s" database is made just by LoadDemoBank, and because SetUp may have stopped half way.
    svc_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + main_);
    AdminExec("DROP DATABASE IF EXISTS " + rep_);
    AdminExec("DROP DATABASE IF EXISTS " + main_ + "_s");
  }

  // Replaces the core-banking database with a generated demo bank (its LAPBUL master and
  // mapping tables among the core tables); the register is made again.
  void LoadDemoBank() {
    pool_.reset();
    AdminExec("DROP DATABASE " + main_);
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = std::string(ROVALT_DEMO_BANK) + " --scale small --host " + c.host +
                            " --port " + std::to_string(c.port) + " --user " + c.user +
                            " --password " + c.password + " --main-db " + main_ + " --sys-db " +
                            main_ + "_s >/dev/null 2>&1";
    // The generator's output is discarded, so its exit status is the sole sign of failure. A
    // failed ASSERT leaves this method but not the test, and pool_ is then still null.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    pool_ = db::Pool::Create(TestDatabase(main_));
    svc_ = std::make_unique<service::BackupService>(pool_, main_);
  }

  // The nine SLIK segment tables of the report `prefix`, with "", NULL, DATE, DATETIME, DECIMAL,
  // BIGINT and DOUBLE values.
  void MakeSlikTables(const std::string& prefix) {
    for (const auto& t : kSlikTables) {
      const std::string q = "`" + rep_ + "`.`" + prefix + "_" + t + "`";
      Exec("CREATE TABLE " + q +
           " (id INT PRIMARY KEY, nama VARCHAR(40) NULL, catatan TEXT NULL, tgl DATE NULL, nilai "
           "DECIMAL(18,2) NULL, waktu DATETIME NULL, jumlah BIGINT NULL, rasio DOUBLE NULL, "
           "kode ENUM('A','B','') NULL) ENGINE=InnoDB");
      // The rows sit on the edges of their types: the largest BIGINT, a negative fraction, a leap
      // day, a midnight DATETIME, and "" beside NULL in both text columns and in the ENUM. In C++
      // the text 'dua\\nbaris' sends \n to the server, which stores a line break.
      Exec("INSERT INTO " + q +
           " VALUES (1, '', NULL, '2024-01-31', 1234.50, '2024-01-31 13:45:10', "
           "9223372036854775807, 0.1, ''), (2, NULL, '', NULL, NULL, '2024-02-01 00:00:00', -5, "
           "1.2345678901234567e20, NULL), (3, 'Budi <&> \"x\"', 'dua\\nbaris', '2024-02-29', -0.01, "
           "NULL, 0, NULL, 'B')");
    }
  }

  // The reply has the table name first and the checksum second. The server gives NULL for a table
  // that does not exist, and this returns it as "NULL", so a lost table shows up as a difference.
  std::string Checksum(const std::string& db, const std::string& table) {
    const auto rs = pool_->Query("CHECKSUM TABLE `" + db + "`.`" + table + "`");
    return rs.rows.at(0).at(1).value_or("NULL");
  }
  std::map<std::string, std::string> SlikChecksums(const std::string& prefix) {
    std::map<std::string, std::string> out;
    for (const auto& t : kSlikTables) out[t] = Checksum(rep_, prefix + "_" + t);
    return out;
  }

  // No row and a NULL value both come back as "NULL"; a caller cannot tell them apart.
  std::string One(const std::string& sql) {
    const auto rs = pool_->Query(sql);
    if (rs.rows.empty() || !rs.rows[0][0]) return "NULL";
    return *rs.rows[0][0];
  }
  void Exec(const std::string& sql) { pool_->Exec(sql); }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Writes into files_, not TMPDIR, so these inputs do not appear in Spooled(). The stream is a
  // temporary and closes at the end of its statement, so the file is complete when its path is
  // returned.
  std::string WriteFile(const std::string& text) {
    const std::string path = files_.str() + "/f" + std::to_string(++n_) + ".zo4vezeve";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // What qxb_backups holds.
  std::vector<std::string> Spooled() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing folder gives an empty list and no exception, which suits tests
    // where nothing has been spooled yet.
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path() / "qxb_backups", ec))
      out.push_back(e.path().filename().string());
    return out;
  }

  // tmp_ must be declared before tmp_env_, whose initialiser reads its path. Members go in reverse
  // order, so the guard ends before the folder does.
  TempDir tmp_;
  EnvGuard tmp_env_{"TMPDIR", tmp_.str()};
  TempDir files_;
  int n_ = 0;
  std::string main_, rep_;
  db::PoolPtr pool_;
  std::unique_ptr<service::BackupService> svc_;
};

}  // namespace rovalt::testing
