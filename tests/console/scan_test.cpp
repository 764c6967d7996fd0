// What the console reads of a statement before it runs it: kind and write target from the
// tokens (comments out, executable comments in), the refusals, and who may run what.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "modules/common/console/global_service.h"
#include "modules/common/console/session_gate.h"
#include "modules/common/console/statement_scan.h"
#include "pkg/utils/error.h"

namespace rovalt::console {
namespace {

// The expected target shows two rules. A bare table name comes back in upper case, while a name in
// backticks keeps its spelling, so `slik_ref31` stays lower case. A write whose target is not one
// plain table gives an empty target: several tables, a schema prefix, an alias before FROM, or
// USING.
TEST(ConsoleScan, KindAndWriteTarget) {
  struct Case {
    const char* sql;
    StatementKind kind;
    const char* target;
  };
  const Case cases[] = {
      {"\n\n  select 1", StatementKind::kQuery, ""},
      {"((SELECT 1))", StatementKind::kQuery, ""},
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM x", StatementKind::kQuery, ""},
      {"show tables like 'slik_ref%'", StatementKind::kQuery, ""},
      {"DESCRIBE nasabah", StatementKind::kQuery, ""},
      {"explain select 1", StatementKind::kQuery, ""},
      {"/* a */ -- b\n# c\n SELECT 1", StatementKind::kQuery, ""},
      {"", StatementKind::kEmpty, ""},
      {"  -- only a comment", StatementKind::kEmpty, ""},
      {"/*!UPDATE slik_ref31_jenis_agunan SET deskripsi='x' */", StatementKind::kWrite,
       "SLIK_REF31_JENIS_AGUNAN"},
      {"/* SELECT */ UPDATE slik_ref31_jenis_agunan SET deskripsi = 'x' WHERE sandi = 'F4159'",
       StatementKind::kWrite, "SLIK_REF31_JENIS_AGUNAN"},
      {"UPDATE `slik_ref31` AS r SET r.deskripsi = 'x'", StatementKind::kWrite, "slik_ref31"},
      {"UPDATE slik_ref31 r, sys_role s SET r.deskripsi = s.role_name", StatementKind::kWrite, ""},
      {"UPDATE core.slik_ref31 SET deskripsi = 'x'", StatementKind::kWrite, ""},
      {"INSERT IGNORE INTO lbi_ref_x (sandi) VALUES ('1')", StatementKind::kWrite, "LBI_REF_X"},
      {"REPLACE INTO scv_ref_tingkat_bunga_lps VALUES (1)", StatementKind::kWrite,
       "SCV_REF_TINGKAT_BUNGA_LPS"},
      {"DELETE FROM scv_ref_x WHERE id = 3", StatementKind::kWrite, "SCV_REF_X"},
      {"DELETE t FROM scv_ref_x t JOIN sys_role r", StatementKind::kWrite, ""},
      {"DELETE FROM scv_ref_x USING scv_ref_x JOIN sys_role", StatementKind::kWrite, ""},
      {"CALL p()", StatementKind::kOther, ""},
      {"SET @a = 1", StatementKind::kOther, ""},
      {"SELECT 'open", StatementKind::kUnreadable, ""},
      {"SELECT 1 /* open", StatementKind::kUnreadable, ""},
  };
  for (const Case& c : cases) {
    const StatementShape s = ScanStatement(c.sql);
    EXPECT_EQ(s.kind, c.kind) << c.sql;
    EXPECT_EQ(s.write_table, c.target) << c.sql;
  }
}

// A name counts as a whole token, whatever its case and quoting: `SYS_ROLE` in backticks and
// `db.sys_role` both match, `sys_roles` does not.
TEST(ConsoleScan, NamesComeFromTokensNotFromStringsOrComments) {
  EXPECT_TRUE(NamesObject(ScanStatement("UPDATE `SYS_ROLE` SET x = 1"), "sys_role"));
  EXPECT_TRUE(NamesObject(ScanStatement("UPDATE db.sys_role SET x = 1"), "sys_role"));
  EXPECT_TRUE(NamesObject(ScanStatement("UPDATE \"sys_role\" SET x = 1"), "sys_role"))
      << "a name under ANSI_QUOTES";
  EXPECT_TRUE(NamesObject(ScanStatement("/*!50000 UPDATE sys_role */ SET x = 1"), "sys_role"));
  EXPECT_FALSE(NamesObject(ScanStatement("UPDATE t SET note = 'sys_role' -- sys_role"), "sys_role"));
  EXPECT_FALSE(NamesObject(ScanStatement("UPDATE sys_roles SET x = 1"), "sys_role"));
  // Without backslash escapes the string ends at the backslash and the name is code.
  const char* tricky = "UPDATE t SET a = '\\', b = (SELECT 1 FROM sys_role) -- '";
  // The SQL reads a = '\', b = (SELECT 1 FROM sys_role) -- '. With escapes on, \' is a quote
  // inside the string, which then runs to the last quote and swallows the table name. With escapes
  // off, the string is one backslash and the subquery is code.
  EXPECT_FALSE(NamesObject(ScanStatement(tricky, {.backslash_escapes = true}), "sys_role"));
  EXPECT_TRUE(NamesObject(ScanStatement(tricky, {.backslash_escapes = false}), "sys_role"));
  // Under ANSI_QUOTES a double-quoted text is a name, in which a backslash is a plain character.
  const char* ansi = "SELECT \"a\\\" , (SELECT 1 FROM sys_role) -- \"";
  // By default the backslash escapes the second double quote, so the string lasts to the final one
  // and hides the subquery. Under ANSI_QUOTES the name ends at the second quote, and sys_role is
  // read as a table.
  EXPECT_FALSE(NamesObject(ScanStatement(ansi), "sys_role"));
  EXPECT_TRUE(NamesObject(ScanStatement(ansi, {.ansi_quotes = true}), "sys_role"));
}

TEST(ConsoleScan, Refusals) {
  struct Case {
    const char* sql;
    const char* message;  // nullptr: not refused
  };
  // Words are matched whole: DROP is refused but `dropdate` passes. A star over sys_daftar_user
  // passes as the outer select list, yet is refused inside a UNION, a WITH or a subquery; the
  // stars of COUNT(*) and `2 * user_id` are not select lists. The literals after \x0b are split
  // because D and a are hex digits and would otherwise join the escape.
  const Case cases[] = {
      {"DROP TABLE nasabah", kBlockListMessage},
      {"  \n\ttruncate nasabah", kBlockListMessage},
      {"select 1;\n GRANT ALL ON *.* TO x", kBlockListMessage},
      {"SELECT 1; drop table x", kBlockListMessage},
      {"-- x\nDROP TABLE nasabah", kBlockListMessage},
      {"/* x */ ALTER TABLE nasabah ADD c INT", kBlockListMessage},
      {"/*!DROP TABLE nasabah*/", kBlockListMessage},
      {"/*M!100100 SHUTDOWN */", kBlockListMessage},
      {"SELECT dropdate FROM t", nullptr},
      {"DELETE FROM t", nullptr},
      {"CREATE TABLE t (event INT, function_x INT)", nullptr},
      {"RENAME TABLE a TO b", nullptr},
      {"SELECT user_name FROM sys_daftar_user WHERE user_web_password LIKE 'a%'",
       kPasswordColumnMessage},
      {"SELECT `USER_WEB_PASSWORD` FROM sys_daftar_user", kPasswordColumnMessage},
      {"UPDATE sys_daftar_user SET User_Web_Password = 'x'", kPasswordColumnMessage},
      {"SELECT * FROM sys_daftar_user", nullptr},
      {"SELECT * FROM sys_daftar_user WHERE user_id > 1 ORDER BY user_id", nullptr},
      {"SELECT COUNT(*) FROM sys_daftar_user WHERE 2 * user_id > 1", nullptr},
      {"SELECT 1,2,3,4,5,6 UNION SELECT * FROM sys_daftar_user", kPasswordColumnMessage},
      {"WITH x(a,b,c,d,e,f) AS (SELECT * FROM sys_daftar_user) SELECT * FROM x",
       kPasswordColumnMessage},
      {"SELECT * FROM sys_daftar_user WHERE (1,2,3,4,5,6) < (SELECT * FROM sys_daftar_user)",
       kPasswordColumnMessage},
      {"PREPARE s FROM 'SELECT 1'", kDynamicSqlMessage},
      {"execute s", kDynamicSqlMessage},
      {"EXECUTE IMMEDIATE 'SELECT 1'", kDynamicSqlMessage},
      {"DEALLOCATE PREPARE s", kDynamicSqlMessage},
      {"CREATE DEFINER = CURRENT_USER PROCEDURE p() SELECT 1", kDynamicSqlMessage},
      {"create or replace function f() returns int return 1", kDynamicSqlMessage},
      {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET @a = 1", kDynamicSqlMessage},
      {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO SELECT 1", kDynamicSqlMessage},
      {"SELECT * FROM nasabah INTO OUTFILE '/tmp/x'", kDynamicSqlMessage},
      {"SELECT 1 INTO /* c */ DUMPFILE '/tmp/x'", kDynamicSqlMessage},
      {"SELECT LOAD_FILE ('/etc/passwd')", kDynamicSqlMessage},
      {"/*!SELECT load_file('/etc/passwd')*/", kExecutableCommentMessage},
      {"LOAD DATA INFILE '/etc/passwd' INTO TABLE t", kDynamicSqlMessage},
      {"load xml infile 'x' into table t", kDynamicSqlMessage},
      {"SELECT 'LOAD DATA', 'into outfile' FROM t", nullptr},
      // Executable comments are refused whatever they hold; a blank is every control character.
      {"SELECT 1 /*!99999 x*/", kExecutableCommentMessage},
      {"SELECT /*M! 1 */", kExecutableCommentMessage},
      {"SELECT '/*!99999 x*/' AS a", nullptr},
      {"SELECT 1 /* /*! */", nullptr},
      {"\x0b" "DROP TABLE t", kBlockListMessage},
      {"SELECT 1;\x0b" "alter table t add c int", kBlockListMessage},
      {"\x1f" "GRANT ALL ON *.* TO x", kBlockListMessage},
      {"SELECT 'open", kUnreadableMessage},
      {"UPDATE t SET a = 'open", kUnreadableMessage},
      // In a query, the words of a write, a call, a file or a setting wherever they stand.
      {"SELECT * FROM t PROCEDURE ANALYSE()", kQueryWordMessage},
      {"SELECT a FROM t INTO @v", kQueryWordMessage},
      {"SELECT `set` FROM t", kQueryWordMessage},
      {"WITH x AS (SELECT 1) SELECT * FROM x INTO @v", kQueryWordMessage},
      {"SHOW CHARACTER SET", nullptr},
      {"SHOW CREATE PROCEDURE p", nullptr},
      {"SHOW PROCEDURE STATUS", nullptr},
      {"SELECT CAST('a' AS CHAR CHARACTER SET utf8mb4) AS a", nullptr},
      {"SELECT FIND_IN_SET('a', 'a,b') AS x, dodol FROM settings", nullptr},
      {"SELECT `load_file`('/etc/hostname')", kDynamicSqlMessage},
      {"UPDATE t SET a = LOAD_FILE('/etc/hostname')", kDynamicSqlMessage},
      {"INSERT INTO t SELECT * FROM u INTO OUTFILE '/tmp/x'", kDynamicSqlMessage},
      // The server's administration, for every caller.
      {"SET GLOBAL max_connections = 77", kServerAdminMessage},
      {"SET @@global.max_connections = 77", kServerAdminMessage},
      {"SET @a = 1, GLOBAL general_log = 1", kServerAdminMessage},
      {"SET SESSION sql_mode = ''", nullptr},
      {"SET @a = 'GLOBAL'", nullptr},
      {"FLUSH PRIVILEGES", kServerAdminMessage},
      {"(DO 1)", kServerAdminMessage},
      {"HANDLER t READ FIRST", kServerAdminMessage},
      {"KILL QUERY 5", kServerAdminMessage},
      {"CREATE OR REPLACE USER x", kServerAdminMessage},
      {"RENAME USER a TO b", kServerAdminMessage},
      {"CREATE TABLE user (id INT)", nullptr},
      {"START TRANSACTION", nullptr},
      {"STOP SLAVE", kServerAdminMessage},
      {"UNINSTALL PLUGIN x", kServerAdminMessage},
      {"SHOW GRANTS FOR CURRENT_USER", kOtherSchemaMessage},
      {"SHOW FULL PROCESSLIST", kOtherSchemaMessage},
      {"SELECT * FROM information_schema.processlist", kOtherSchemaMessage},
      {"SELECT * FROM information_schema.key_column_usage", nullptr},
      {"SHOW CREATE USER x", kServerAdminMessage},
      {"SHOW CREATE TABLE user", nullptr},
  };
  for (const Case& c : cases) {
    // The scan uses the default options; RefusalOf receives the raw text along with it.
    const auto r = RefusalOf(c.sql, ScanStatement(c.sql));
    if (!c.message) {
      EXPECT_FALSE(r.has_value()) << c.sql << " → " << (r ? r->message : "");
    } else {
      // Fatal, because the next lines dereference the optional.
      ASSERT_TRUE(r.has_value()) << c.sql;
      EXPECT_EQ(r->message, c.message) << c.sql;
      // In these cases the password-column refusal alone asks for the statement to be hidden.
      // Building a std::string compares the texts; comparing two char pointers would compare
      // addresses.
      EXPECT_EQ(r->hide_statement, std::string(c.message) == kPasswordColumnMessage) << c.sql;
    }
  }
}

// The denied names are in upper case and still match `MySQL` or `other_bank`, so the comparison
// ignores case.
TEST(ConsoleScan, OtherSchemasWhereverTheyStand) {
  const std::set<std::string> denied = {"MYSQL", "PERFORMANCE_SCHEMA", "OTHER_BANK"};
  struct Case {
    const char* sql;
    bool names;
  };
  // A string that is exactly a schema name counts, because information_schema queries name schemas
  // that way: table_schema = 'other_bank'. The string 'mysql.user' is longer than the name and
  // does not match, nor do `mysqlx` or a comment.
  const Case cases[] = {
      {"SELECT * FROM mysql.user", true},
      {"SELECT * FROM `MySQL`.`user`", true},
      {"SHOW TABLES FROM mysql", true},
      {"SELECT * FROM information_schema.tables WHERE table_schema = 'other_bank'", true},
      {"SELECT * FROM t JOIN other_bank . x", true},
      {"SELECT * FROM performance_schema.threads", true},
      {"SELECT 'mysql.user' AS a, mysqlx FROM t -- mysql", false},
      {"SELECT * FROM bank.t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesSchema(ScanStatement(c.sql), denied), c.names) << c.sql;
}

// One session's turns: a bounded number run, a bounded number wait and get the turn a finished
// one leaves, the rest are refused at once; another session is never held by it.
TEST(ConsoleGate, TurnsPerSession) {
  // One statement may run and one may wait. The 60 seconds are far longer than the test should
  // take, so the waiter leaves the queue because `first` is released, not because time ran out.
  SessionGate gate({.running = 1, .waiting = 1, .wait = std::chrono::seconds(60)});
  const Context none;
  // A turn is given back when its object is destroyed; the optional lets the test choose that
  // moment with reset().
  std::optional<SessionGate::Turn> first(gate.Enter(none, "s"));
  std::atomic<bool> second_in{false};
  std::thread waiter([&] {
    SessionGate::Turn t = gate.Enter(none, "s");
    second_in = true;
  });
  while (gate.Load("s") != std::pair{1, 1}) std::this_thread::yield();
  // The line above spins until the second statement is counted as waiting; without that, this call
  // could take the waiting place itself and block.
  try {
    gate.Enter(none, "s");
    ADD_FAILURE() << "a third statement must be refused";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), kBusyMessage);
  }
  { SessionGate::Turn other = gate.Enter(none, "other"); }  // at once
  EXPECT_FALSE(second_in.load());
  // The release has to come before join(), since the waiter needs this turn to finish.
  first.reset();
  waiter.join();
  EXPECT_TRUE(second_in.load());
  // The pair is running, then waiting. Both are back at zero, so the waiter's own turn was
  // returned at the end of its thread.
  EXPECT_EQ(gate.Load("s"), (std::pair{0, 0}));

  // A wait ends at the request's deadline.
  std::optional<SessionGate::Turn> held(gate.Enter(none, "s"));
  // Fifty milliseconds against the gate's 60 seconds: it is the request's deadline that ends this
  // wait.
  const Context soon(Context::Clock::now() + std::chrono::milliseconds(50));
  EXPECT_THROW(gate.Enter(soon, "s"), Error);
  // The failed wait gives up its place in the queue; the 1 is `held`, which still runs.
  EXPECT_EQ(gate.Load("s"), (std::pair{1, 0}));
}

// Every sign-in of one user draws on the user's turns as well: however many sessions it opens,
// no more than the user's bound run, the user's waiting bound waits, and another user is not
// held by them.
TEST(ConsoleGate, TurnsPerUserAcrossItsSessions) {
  // The session bounds are too wide to matter here, so each refusal comes from the user's bounds
  // of 2 running and 1 waiting.
  SessionGate gate({.running = 4, .waiting = 12, .user_running = 2, .user_waiting = 1,
                    .wait = std::chrono::seconds(60)});
  const Context none;
  std::vector<SessionGate::Turn> held;
  held.push_back(gate.Enter(none, "s1", "u"));
  held.push_back(gate.Enter(none, "s2", "u"));
  std::atomic<bool> third_in{false};
  std::thread waiter([&] {
    SessionGate::Turn t = gate.Enter(none, "s3", "u");
    third_in = true;
  });
  while (gate.UserLoad("u") != std::pair{2, 1}) std::this_thread::yield();
  // A new session and one that already runs a statement are refused alike, because the user's
  // single waiting place is taken by s3.
  for (const char* session : {"s4", "s1"}) {
    try {
      gate.Enter(none, session, "u");
      ADD_FAILURE() << session << ": beyond the user's waiting bound";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kBusyMessage);
    }
  }
  { SessionGate::Turn other = gate.Enter(none, "s9", "v"); }  // at once
  EXPECT_FALSE(third_in.load());
  // A statement held back by the user's bound still counts as waiting in its own session.
  EXPECT_EQ(gate.Load("s3"), (std::pair{0, 1}));
  // Destroys the turn of s2; the user then has one running, and the waiter can take the second
  // place.
  held.pop_back();
  waiter.join();
  EXPECT_TRUE(third_in.load());
  held.clear();
  EXPECT_EQ(gate.UserLoad("u"), (std::pair{0, 0}));
  EXPECT_EQ(gate.Load("s1"), (std::pair{0, 0}));
}

// The rights table with grants held in memory; the console's decision for each case.
TEST(ConsoleScan, WhoMayRunWhat) {
  std::set<std::pair<int64_t, std::string>> grants = {
      {2, "99-2"}, {3, "3-6"}, {4, "2-4"}, {5, "4-3"}};
  int checks = 0;
  // Plays the part of the menu table: role 1 may do everything, another role needs a grant on at
  // least one of the listed menus. `checks` counts the calls.
  service::MenuRightCheck can_view = [&](int64_t role, const std::vector<std::string>& menus) {
    ++checks;
    if (role == 1) return true;
    for (const auto& m : menus)
      if (grants.count({role, m})) return true;
    return false;
  };
  using service::ConsoleEndpoint;
  struct Case {
    const char* sql;
    int64_t role;
    ConsoleEndpoint endpoint;
    int outcome;  // 0 refused, 1 read-only, 2 writable
  };
  const char* slik_update = "UPDATE slik_ref31_jenis_agunan SET deskripsi = 'x' WHERE sandi = 'F4159'";
  // Role 3 may write the slik_ref tables through 3-6, role 4 the lbi_ref and role 5 the scv_ref
  // tables. The same slik update by role 3 is writable on kMain and kScv and refused on kSys. A
  // write that names sys_role even in a subquery is refused for roles 2 and 3, but not for role 1.
  // An unclosed string is let through for role 1 here; RefusalOf is what refuses it.
  const Case cases[] = {
      {"SELECT * FROM sys_role", 0, ConsoleEndpoint::kMain, 1},
      {"(SELECT 1)", 0, ConsoleEndpoint::kSys, 1},
      {"SHOW COLUMNS FROM slik_ref31_jenis_agunan", 0, ConsoleEndpoint::kMain, 1},
      {"SELECT 1", 1, ConsoleEndpoint::kMain, 1},
      {"", 0, ConsoleEndpoint::kMain, 1},
      {slik_update, 0, ConsoleEndpoint::kMain, 0},
      {slik_update, 3, ConsoleEndpoint::kMain, 2},
      {slik_update, 3, ConsoleEndpoint::kScv, 2},
      {slik_update, 3, ConsoleEndpoint::kSys, 0},
      {slik_update, 4, ConsoleEndpoint::kMain, 0},
      {"UPDATE other.slik_ref31_jenis_agunan SET deskripsi = 'x'", 3, ConsoleEndpoint::kMain, 0},
      {"INSERT INTO lbi_ref_18_x (sandi) VALUES ('1')", 4, ConsoleEndpoint::kMain, 2},
      {"DELETE FROM scv_ref_x WHERE id = 1", 5, ConsoleEndpoint::kMain, 2},
      {"DELETE FROM scv_ref_x WHERE id = 1", 3, ConsoleEndpoint::kMain, 0},
      {"UPDATE slik_ref_x r JOIN nasabah n SET n.nama = 'x'", 3, ConsoleEndpoint::kMain, 0},
      {"UPDATE nasabah SET nama = 'x'", 2, ConsoleEndpoint::kMain, 2},
      {"CALL p()", 2, ConsoleEndpoint::kMain, 2},
      {"CALL p()", 0, ConsoleEndpoint::kMain, 0},
      {"UPDATE sys_role SET role_name = 'x'", 2, ConsoleEndpoint::kSys, 0},
      {"INSERT INTO sys_kuvo_role_menu VALUES (2, '99-4', 1, 1, 1, 1)", 2, ConsoleEndpoint::kSys, 0},
      {"UPDATE slik_ref_x SET a = (SELECT role_id FROM sys_role)", 3, ConsoleEndpoint::kMain, 0},
      {"UPDATE sys_role SET role_name = 'x'", 1, ConsoleEndpoint::kSys, 2},
      {"UPDATE t SET a = 'open", 2, ConsoleEndpoint::kMain, 0},
      {"UPDATE t SET a = 'open", 1, ConsoleEndpoint::kMain, 2},
  };
  for (const Case& c : cases) {
    int got = 0;
    try {
      // Decide throws Forbidden for a refusal; otherwise its read_only flag separates outcome 1
      // from 2.
      got = service::GlobalService::Decide(c.endpoint, ScanStatement(c.sql), c.role, can_view)
                    .read_only ? 1 : 2;
    } catch (const Forbidden&) {
      got = 0;
    }
    EXPECT_EQ(got, c.outcome) << "role " << c.role << ": " << c.sql;
  }
  // Shows that the decisions went through the given callback.
  EXPECT_GT(checks, 0);
}

}  // namespace
}  // namespace rovalt::console
