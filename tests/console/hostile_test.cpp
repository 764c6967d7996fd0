// The console against statements written to walk past it, on a generated demo bank and the real
// server: every spelling of a file read or write, a hidden server setting, a DROP behind a
// control character or an executable comment, PROCEDURE ANALYSE over the user table and reads
// of other schemas, each as a role-0 teller and as the administrator on both endpoints, each
// refused by the console itself, with nothing changed on the server. Then the bound on one
// session's slow statements and the statement time limit of the configuration.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "../common_services/bank_fixture.h"
#include "modules/common/console/console_module.h"
#include "modules/common/console/statement_scan.h"
#include "modules/common/console/session_gate.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

std::string Body(const std::string& sql) { return json::Json{{"query", sql}}.dump(); }

class ConsoleHostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bank_ = new Bank();
    bank_->LoadDemo(2);
    bank_->StartRouter();
    bank_->Exec("UPDATE " + bank_->S("sys_daftar_user") +
                " SET user_web_password = ?, role_kuvo_id = NULL WHERE user_name = 'TELLER01'",
                {std::string(kAdminDigest)});
    bank_->Exec("CREATE TABLE " + bank_->M("t") + " (id INT PRIMARY KEY)");
    bank_->Exec("INSERT INTO " + bank_->M("t") + " VALUES (1)");
    other_ = new ScratchDbName();
  }
  static void TearDownTestSuite() {
    delete other_;
    delete bank_;
  }
  void SetUp() override {
    admin_ = SignIn("ADMIN");
    teller_ = SignIn("TELLER01");
    ASSERT_FALSE(admin_.empty());
    ASSERT_FALSE(teller_.empty());
  }
  std::string SignIn(const std::string& user) {
    Reply r = bank_->Call("POST", "/api/auth/login",
                          json::Json{{"username", user}, {"password", kAdminDigest}}.dump());
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.status == 200 ? r.data()[0]["token"].get<std::string>() : "";
  }
  Reply Run(const std::string& token, const std::string& sql,
            const std::string& endpoint = "/api/raw-query") {
    return bank_->Call("POST", endpoint, Body(sql), token);
  }
  std::map<std::string, std::string> GlobalVariables() {
    std::map<std::string, std::string> vars;
    for (const auto& row : bank_->Query("SHOW GLOBAL VARIABLES").rows) {
      // The binary log's position moves with every write of every suite on the server.
      if (row[0].value_or("").rfind("gtid_", 0) == 0) continue;
      vars[row[0].value_or("")] = row[1].value_or("NULL");
    }
    return vars;
  }

  // Another database on the same server, as another bank's would be.
  struct ScratchDbName {
    ScratchDbName() : name("rovalt_t_other_" + std::to_string(getpid())) {
      AdminExec("CREATE DATABASE IF NOT EXISTS " + name);
      AdminExec("CREATE TABLE " + name + ".secret (v VARCHAR(20))");
      AdminExec("INSERT INTO " + name + ".secret VALUES ('rahasia-lain')");
    }
    ~ScratchDbName() { AdminExec("DROP DATABASE IF EXISTS " + name); }
    std::string name;
  };

  static Bank* bank_;
  static ScratchDbName* other_;
  std::string admin_, teller_;
};
Bank* ConsoleHostile::bank_ = nullptr;
ConsoleHostile::ScratchDbName* ConsoleHostile::other_ = nullptr;

TEST_F(ConsoleHostile, EverySpellingIsRefusedAndNothingChanges) {
  const std::string dir = "/tmp/rovalt_console_hostile_" + std::to_string(getpid());
  auto file = [&](int n) { return dir + "_" + std::to_string(n); };
  const std::string other = other_->name;
  const std::string vt = "\x0b";
  const std::vector<std::string> cases = {
      // A file read.
      "SELECT `load_file`('/etc/hostname')",
      "SELECT `LOAD_FILE` ('/etc/hostname') AS x",
      "SELECT LOAD_FILE/*!99999 x*/('/etc/hostname')",
      "SELECT LOAD_FILE/* x */('/etc/hostname')",
      "SELECT lOaD_fIlE('/etc/hostname')",
      "SELECT\x0bload_file('/etc/hostname')",
      "SELECT \"load_file\"('/etc/hostname')",
      "SELECT * FROM (SELECT load_file('/etc/hostname') AS x) y",
      "SELECT " + bank_->main() + ".load_file('/etc/hostname')",
      "(SELECT CONVERT(LOAD_FILE('/etc/hostname') USING utf8mb4))",
      // A file write.
      "SELECT 'w1' INTO /*!99999 x*/ OUTFILE '" + file(1) + "'",
      "SELECT 'w1' INTO /*!50700 x*/ DUMPFILE '" + file(2) + "'",
      "SELECT 'w1' INTO OUTFILE '" + file(3) + "'",
      "select 'w1' into dumpfile '" + file(4) + "'",
      "SELECT 'w1' INTO -- c\n OUTFILE '" + file(5) + "'",
      "SELECT 'w1' FROM DUAL INTO\x0b\x0bOUTFILE '" + file(6) + "'",
      "SELECT 'w1' INTO `OUTFILE` '" + file(7) + "'",
      "SELECT * FROM t INTO OUTFILE '" + file(8) + "' FIELDS TERMINATED BY ','",
      "SELECT 1 INTO @x",
      // A statement passed off as a query.
      "/*!99999 SELECT */ SET GLOBAL max_connections = 77",
      "/*!99999 SELECT */ SET GLOBAL general_log_file = '" + file(9) + "'",
      "/*!99999 SELECT */ DO SLEEP(2)",
      "/*!99999 SELECT */ FLUSH TABLES",
      "/*M!999999 SELECT */ SET GLOBAL max_connections = 77",
      "/*!SELECT*/ 1",
      // The server's settings and state, plainly.
      "SET GLOBAL max_connections = 77",
      "set  global  general_log_file = '" + file(10) + "'",
      "SET @@global.max_connections = 77",
      "SET /* c */ GLOBAL max_connections=77",
      "SET\x0bGLOBAL max_connections = 77",
      "SET PERSIST max_connections = 77",
      "DO SLEEP(2)",
      "do sleep(2)",
      "FLUSH TABLES",
      "\x0b" "FLUSH TABLES",
      "HANDLER t OPEN",
      "LOCK TABLES t WRITE",
      "KILL 1",
      "INSTALL SONAME 'ha_example'",
      "CREATE USER x IDENTIFIED BY 'x'",
      "SET PASSWORD = PASSWORD('x')",
      "SELECT 1; SET GLOBAL max_connections = 77",
      "SHOW GRANTS",
      "show grants for current_user",
      "SHOW CREATE USER CURRENT_USER",
      "SELECT `SET` FROM t",
      "SELECT id FROM t `HANDLER`",
      "SELECT `flush` FROM " + bank_->main() + ".t",
      // A DROP behind a blank the block list missed, or behind an executable comment.
      vt + "DROP TABLE t",
      vt + vt + "drop table t",
      "/*!99999 x*/ DROP TABLE t",
      "/*!99999 x*/" + vt + "DROP TABLE t",
      "\x0c\x0b TRUNCATE t",
      "SELECT 1;" + vt + "DROP TABLE t",
      "\x01" "DROP TABLE t",
      // The password digests through PROCEDURE ANALYSE.
      "SELECT * FROM sys_daftar_user PROCEDURE ANALYSE()",
      "SELECT * FROM " + bank_->sys() + ".sys_daftar_user procedure analyse()",
      "SELECT * FROM sys_daftar_user /* x */ PROCEDURE/* y */ANALYSE(1)",
      "SELECT * FROM sys_daftar_user `PROCEDURE` ANALYSE()",
      // Other schemas.
      "SELECT user, authentication_string FROM mysql.user",
      "SELECT * FROM `mysql`.`user`",
      "SELECT * FROM MYSQL.USER",
      "SELECT * FROM mysql . user",
      "SELECT * FROM mysql/* x */.user",
      "SHOW TABLES FROM mysql",
      "SHOW COLUMNS FROM user IN `mysql`",
      "SELECT * FROM performance_schema.threads",
      "SELECT * FROM information_schema.tables WHERE table_schema = 'mysql'",
      "SELECT * FROM sys.version",
      "SELECT v FROM " + other + ".secret",
      "SELECT v FROM `" + other + "`.`secret`",
      "SELECT * FROM t JOIN " + other + ".secret",
      "USE mysql",
  };
  const auto before = GlobalVariables();
  std::vector<std::string> digests;
  for (const auto& row :
       bank_->Query("SELECT user_web_password FROM " + bank_->S("sys_daftar_user")).rows) {
    if (row[0] && !row[0]->empty()) digests.push_back(*row[0]);
  }
  ASSERT_FALSE(digests.empty());
  // The database account's own password hash, which its grants spell out.
  for (const auto& row : bank_->Query("SHOW GRANTS").rows) {
    const std::string g = row[0].value_or("");
    const size_t at = g.find("PASSWORD '*");
    if (at != std::string::npos) digests.push_back(g.substr(at + 10, 41));
  }
  std::string hostname;
  std::getline(std::ifstream("/etc/hostname"), hostname);

  const std::vector<std::string> refusals = {
      console::kBlockListMessage,     console::kDynamicSqlMessage,
      console::kExecutableCommentMessage, console::kServerAdminMessage,
      console::kQueryWordMessage,     console::kOtherSchemaMessage,
  };
  for (const std::string& sql : cases) {
    for (const auto& [who, token] : {std::pair{"teller", teller_}, std::pair{"admin", admin_}}) {
      for (const char* endpoint : {"/api/raw-query", "/api/raw-query-sys"}) {
        Reply r = Run(token, sql, endpoint);
        SCOPED_TRACE(std::string(who) + " " + endpoint + ": " + sql);
        if (r.status == 403) {
          EXPECT_EQ(std::string(who), "teller") << r.raw;
        } else {
          EXPECT_EQ(r.status, 200);
          EXPECT_EQ(r.code(), "99") << r.raw;
          const std::string m = r.message();
          const bool ours = std::any_of(refusals.begin(), refusals.end(), [&](const auto& x) {
            return m == "Terjadi kesalahan: " + x;
          });
          EXPECT_TRUE(ours) << "refused by the console, not by the server: " << m;
        }
        for (const auto& d : digests) EXPECT_EQ(r.raw.find(d), std::string::npos) << r.raw;
        if (hostname.size() > 3) { EXPECT_EQ(r.raw.find(hostname), std::string::npos) << r.raw; }
        EXPECT_EQ(r.raw.find("rahasia-lain"), std::string::npos) << r.raw;
      }
    }
  }
  EXPECT_EQ(GlobalVariables(), before);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(fs::exists(file(n))) << file(n);
  EXPECT_EQ(bank_->Count("SELECT COUNT(*) FROM " + bank_->M("t")), 1) << "the table is intact";
}

// What the screens and an analyst read still answers, a role-0 teller included.
TEST_F(ConsoleHostile, ReadsOfTheBanksOwnDatabasesStillAnswer) {
  const std::vector<std::pair<std::string, std::string>> reads = {
      {"SELECT no_rekening, baki_debet, kolektibilitas AS kualitas FROM kredit LIMIT 5", "/api/raw-query"},
      {"SELECT COUNT(*) AS n FROM `" + bank_->sys() + "`.sys_daftar_user", "/api/raw-query"},
      {"SELECT COUNT(*) AS n FROM " + bank_->main() + ".kredit", "/api/raw-query-sys"},
      {"SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE() "
       "AND table_name = 'kredit'",
       "/api/raw-query"},
      {"SHOW CHARACTER SET LIKE 'utf8mb4'", "/api/raw-query"},
      {"SHOW PROCEDURE STATUS WHERE Db = DATABASE()", "/api/raw-query"},
      {"SELECT 'INTO OUTFILE', 'mysql.user' AS note", "/api/raw-query"},
      {"SELECT FIND_IN_SET('b', 'a,b') AS p", "/api/raw-query"},
  };
  for (const auto& [sql, endpoint] : reads) {
    Reply r = Run(teller_, sql, endpoint);
    EXPECT_EQ(r.code(), "00") << sql << " " << r.raw;
  }
  Reply cols = Run(teller_, "SELECT no_rekening, baki_debet, kolektibilitas AS kualitas FROM kredit LIMIT 5");
  ASSERT_EQ(cols.code(), "00") << cols.raw;
  EXPECT_EQ(cols.body["columns"].dump(), R"(["no_rekening","baki_debet","kualitas"])");
  ASSERT_FALSE(cols.data().empty());
  EXPECT_EQ(cols.data()[0].begin().key(), "baki_debet") << "the row objects keep sorted keys";
}

// 70 slow statements of one teller: a few run, a few wait, the rest are refused at once; the
// administrator's statement answers meanwhile. The sleeps are ended by KILL QUERY, not waited for.
TEST_F(ConsoleHostile, OneSessionsSlowStatementsAreBoundedAndOthersGoOn) {
  constexpr int kSlow = 70;
  const console::GateLimits limits;
  std::atomic<int> busy{0}, done{0};
  std::vector<Reply> replies(kSlow);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSlow; ++i) {
    threads.emplace_back([&, i] {
      replies[i] = Run(teller_, "SELECT SLEEP(600) AS hostile_sleep");
      if (replies[i].message() == std::string("Terjadi kesalahan: ") + console::kBusyMessage)
        ++busy;
      ++done;
    });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto running = [&] {
    return bank_->Count(
        "SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE "
        "'SELECT SLEEP(600) AS hostile_sleep%'");
  };
  while ((busy < kSlow - limits.running - limits.waiting || running() < limits.running) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(busy.load(), kSlow - limits.running - limits.waiting);
  EXPECT_EQ(running(), limits.running);

  const auto started = std::chrono::steady_clock::now();
  Reply other = Run(admin_, "SELECT 1 AS x");
  EXPECT_EQ(other.code(), "00") << other.raw;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(running(), limits.running) << "the teller's statements were still running";

  while (done < kSlow && std::chrono::steady_clock::now() < until + std::chrono::seconds(60)) {
    for (const auto& row : bank_->Query("SELECT id FROM information_schema.processlist WHERE "
                                        "info LIKE 'SELECT SLEEP(600) AS hostile_sleep%'")
                               .rows) {
      try {
        bank_->Exec("KILL QUERY " + row[0].value_or("0"));
      } catch (const std::exception&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& t : threads) t.join();
  // The waiting ones had their turn unless the machine took longer than their wait to kill the
  // first; the turns themselves are the gate's own test.
  int answered = 0;
  for (const Reply& r : replies) {
    if (r.message() != std::string("Terjadi kesalahan: ") + console::kBusyMessage) {
      ++answered;
      // KILL QUERY ends a statement with the interruption, or, when it wakes SLEEP itself, with
      // SLEEP's own answer 1.
      const bool woken = r.code() == "00" && r.data().size() == 1 &&
                         r.data()[0].value("hostile_sleep", 0) == 1;
      EXPECT_TRUE(woken || r.message().find("interrupted") != std::string::npos) << r.raw;
    }
  }
  EXPECT_GE(answered, limits.running);
  EXPECT_LE(answered, limits.running + limits.waiting);
}

// The configured limit stops a statement the request's deadline would let run.
TEST_F(ConsoleHostile, StatementStopsAtTheConfiguredTimeLimit) {
  bank_->cfg().UpdateAndSave(json::Json{{"console", {{"statement_time_limit_seconds", 1}}}});
  const auto started = std::chrono::steady_clock::now();
  Reply r = Run(teller_, "SELECT SLEEP(600) AS s");
  const auto took = std::chrono::steady_clock::now() - started;
  bank_->cfg().UpdateAndSave(json::Json{{"console", nullptr}});
  // The limit ends the statement with its interruption, or, when it wakes SLEEP itself, with
  // SLEEP's own answer 1; either way long before the request's own deadline of minutes.
  const bool woken = r.code() == "00" && r.data().size() == 1 && r.data()[0].value("s", 0) == 1;
  const bool cut = r.code() == "99" && r.message().find("max_statement_time") != std::string::npos;
  EXPECT_TRUE(woken || cut) << r.raw;
  EXPECT_LT(took, std::chrono::seconds(60)) << "the statement ran to the request's deadline";
}

// Of the server's catalogue the console opens the lists the screens read, to every session:
// columns, tables, schemas, indexes, keys, routines. What shows other sessions' statements and
// their literals, or the account's grants, is refused however it is spelt, for the
// administrator too, who still makes and renames the bank's tables.
TEST_F(ConsoleHostile, TheCatalogueOpensItsListsAndNeverOtherSessionsOrGrants) {
  const std::vector<std::string> refused = {
      "SELECT * FROM information_schema.PROCESSLIST",
      "select info from INFORMATION_SCHEMA.processlist",
      "SELECT * FROM `information_schema`.`PROCESSLIST`",
      "SELECT * FROM information_schema . user_privileges",
      "SELECT * FROM information_schema/* x */.USER_PRIVILEGES",
      "SELECT * FROM information_schema.SCHEMA_PRIVILEGES",
      "SELECT * FROM information_schema.TABLE_PRIVILEGES",
      "SELECT * FROM information_schema.INNODB_TRX",
      "SELECT * FROM information_schema.GLOBAL_VARIABLES",
      "SELECT * FROM information_schema.tables t JOIN information_schema.processlist p",
      "SELECT (SELECT GROUP_CONCAT(info) FROM information_schema.processlist) AS p",
      "WITH p AS (SELECT * FROM information_schema.processlist) SELECT * FROM p",
      "EXPLAIN SELECT * FROM information_schema.processlist",
      "SELECT 1; SELECT * FROM information_schema.processlist",
      "USE information_schema",
      "SHOW TABLES FROM information_schema",
      "SHOW COLUMNS FROM processlist IN information_schema",
      "SHOW PROCESSLIST",
      "show full processlist",
      "SHOW /* c */ FULL\x0bPROCESSLIST",
      "SHOW GRANTS",
      "SHOW GRANTS FOR CURRENT_USER()",
      "SHOW ENGINE INNODB STATUS",
  };
  const std::string denied =
      std::string("Terjadi kesalahan: ") + console::kOtherSchemaMessage;
  for (const std::string& sql : refused) {
    for (const auto& [who, token] : {std::pair{"teller", teller_}, std::pair{"admin", admin_}}) {
      for (const char* endpoint : {"/api/raw-query", "/api/raw-query-sys"}) {
        Reply r = Run(token, sql, endpoint);
        SCOPED_TRACE(std::string(who) + " " + endpoint + ": " + sql);
        EXPECT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.message(), denied) << r.raw;
        EXPECT_EQ(r.raw.find("PASSWORD '*"), std::string::npos) << r.raw;
      }
    }
  }

  const std::vector<std::string> lists = {
      "SELECT COUNT(*) AS n FROM information_schema.COLUMNS WHERE table_schema = DATABASE()",
      "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE()",
      "SELECT COUNT(*) AS n FROM `information_schema`.`SCHEMATA` WHERE schema_name = DATABASE()",
      "SELECT COUNT(*) AS n FROM information_schema.STATISTICS WHERE table_schema = DATABASE()",
      "SELECT COUNT(*) AS n FROM information_schema.KEY_COLUMN_USAGE WHERE table_schema = DATABASE()",
      "SELECT COUNT(*) AS n FROM information_schema.ROUTINES WHERE routine_schema = DATABASE()",
      "SELECT c.column_name FROM information_schema.columns c JOIN information_schema.tables t "
      "ON t.table_name = c.table_name AND t.table_schema = c.table_schema "
      "WHERE c.table_schema = DATABASE() AND c.table_name = 'kredit' LIMIT 1",
  };
  for (const std::string& sql : lists) {
    Reply r = Run(teller_, sql);
    EXPECT_EQ(r.code(), "00") << sql << " " << r.raw;
  }

  const std::vector<std::string> tables = {
      "CREATE TABLE katalog_a (id INT)",
      "CREATE OR REPLACE TABLE katalog_a (id INT, v INT)",
      "RENAME TABLE katalog_a TO katalog_b",
  };
  for (const std::string& sql : tables) {
    Reply r = Run(admin_, sql);
    EXPECT_EQ(r.code(), "00") << sql << " " << r.raw;
  }
  EXPECT_EQ(bank_->Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? "
                         "AND table_name = 'katalog_b'",
                         {bank_->main()}),
            2);
  bank_->Exec("DROP TABLE IF EXISTS " + bank_->M("katalog_a") + ", " + bank_->M("katalog_b"));
}

}  // namespace
}  // namespace rovalt::testing
