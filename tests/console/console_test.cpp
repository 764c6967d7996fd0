// The SQL console on a bank of the test's own: the exact reply, the statement results, the
// refusals, the caps, the value conversions and that every request runs on a connection of its
// own (behind the whole router); the statement's time limit from the request's deadline and the
// log lines (the module alone).

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "log_capture.h"
#include "modules/common/console/console_module.h"

namespace rovalt::testing {
namespace {

// Drives the SQL console in two ways and checks replies, side effects in the database and log
// lines. The fixture tests wrap a statement as a JSON body, post it through the router with a
// signed-in token and read code, message and data from the reply. The later tests build the
// console module themselves, with lambdas that supply the caller, and call its handler directly,
// which lets them set the deadline, session and user. Throughout, a failed statement is an HTTP
// 200 with responseCode 99, so checking the status alone proves little.
std::string Body(const std::string& sql) { return json::Json{{"query", sql}}.dump(); }

// GoogleTest builds a new fixture object for each test, so tables, pools and token are not shared
// between tests and a test may leave its bank unusable.
class Console : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so a failed sign-in shows up once and
  // not as a string of wrong replies.
  void SetUp() override {
    bank_.StartRouter();
    token_ = bank_.Login();
    ASSERT_FALSE(token_.empty());
  }
  // Only well-formed bodies can be sent this way; the malformed ones in the failure test go to
  // bank_.Call directly.
  Reply Run(const std::string& sql, const std::string& endpoint = "/api/raw-query") {
    return bank_.Call("POST", endpoint, Body(sql), token_);
  }
  Bank bank_;
  std::string token_;
};

TEST_F(Console, AnswersRowsAndStatementsExactly) {
  // The aliases are in reverse alphabetical order on purpose: columns must keep the order of the
  // SELECT (b, a), while the keys inside a row come out sorted (a, b). The raw text is compared,
  // so the closing newline counts too.
  Reply r = Run("SELECT 1 AS b, 2 AS a");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.raw,
            "{\"columns\":[\"b\",\"a\"],\"responseCode\":\"00\",\"responseData\":[{\"a\":2,"
            "\"b\":1}],\"responseMessage\":\"Query berhasil\"}\n");

  bank_.Exec("CREATE TABLE " + bank_.M("t") + " (id INT PRIMARY KEY, v VARCHAR(10))");
  bank_.Exec("CREATE TABLE " + bank_.M("u") + " (id INT PRIMARY KEY)");
  bank_.Exec("INSERT INTO " + bank_.M("t") + " VALUES (1, 'a'), (2, 'b')");
  bank_.Exec("INSERT INTO " + bank_.M("u") + " VALUES (7)");
  struct Case {
    const char* sql;
    const char* data;  // responseData as JSON text
  };
  // The cases run in this order on the same tables. The first UPDATE writes the value already
  // there and counts 0, so updateCount means rows changed, not rows matched. In the join both
  // columns are called id, and the later one, 7 from u, replaces the 1 from t.
  const Case cases[] = {
      {"UPDATE t SET v = 'a' WHERE id = 1", R"([{"updateCount":0}])"},
      {"UPDATE t SET v = 'z' WHERE id = 1", R"([{"updateCount":1}])"},
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM x", R"([{"a":1}])"},
      {"(SELECT 1 AS a)", R"([{"a":1}])"},
      {"\n\n  select v from t where id = 2;", R"([{"v":"b"}])"},
      {"SELECT t.id, u.id FROM t JOIN u WHERE t.id = 1", R"([{"id":7}])"},
      {"SELECT * FROM t WHERE id > 5", "[]"},
      {"DESCRIBE u", R"j([{"Default":null,"Extra":"","Field":"id","Key":"PRI","Null":"NO","Type":"int(11)"}])j"},
      {"INSERT INTO t VALUES (3, 'c'), (4, 'd')", R"([{"updateCount":2}])"},
      {"SET @a = 1", R"([{"updateCount":0}])"},
      {"SELECT @a AS a", R"([{"a":null}])"},  // a session of its own each time
      {"SELECT DATABASE() AS d", nullptr},
  };
  for (const Case& c : cases) {
    Reply x = Run(c.sql);
    EXPECT_EQ(x.code(), "00") << c.sql << " " << x.raw;
    // A null data pointer means that only the code is checked; the database name is known only at
    // run time and is compared below.
    if (c.data) { EXPECT_EQ(x.data().dump(), c.data) << c.sql; }
  }
  EXPECT_EQ(Run("SELECT DATABASE() AS d").data()[0]["d"], bank_.main());
  EXPECT_EQ(Run("SELECT DATABASE() AS d", "/api/raw-query-sys").data()[0]["d"], bank_.sys());
  EXPECT_EQ(Run("SELECT DATABASE() AS d", "/api/raw-query-scv").data()[0]["d"], bank_.main());
  // A USE of one request does not follow the next one.
  EXPECT_EQ(Run("USE " + bank_.sys()).code(), "00");
  EXPECT_EQ(Run("SELECT DATABASE() AS d").data()[0]["d"], bank_.main());

  // A CALL answers its first result only.
  bank_.Exec("CREATE PROCEDURE " + bank_.M("two") + "() BEGIN SELECT 1 AS x; SELECT 2 AS y; END");
  EXPECT_EQ(Run("CALL two()").data().dump(), R"([{"x":1}])");
}

TEST_F(Console, FailuresAnswerNinetyNineWithNoRows) {
  bank_.Exec("CREATE TABLE " + bank_.M("nasabah") + " (id INT)");
  struct Case {
    std::string body;
    std::string message;  // prefix of responseMessage
  };
  const std::string blocked =
      "Terjadi kesalahan: operasi SQL tidak diizinkan: query mengandung perintah DDL/DCL "
      "terlarang (DROP/TRUNCATE/ALTER/GRANT/REVOKE/SHUTDOWN)";
  // A body that does not decode gets the bare format message, while a statement that is refused or
  // fails gets the longer prefix. An extra key with a number or null spoils the body, but {}
  // decodes and fails later as an empty query. The forbidden words must be found behind a comment,
  // inside an executable comment and in a second statement.
  const Case cases[] = {
      {Body("SELECT 1; SELECT 2"), "Terjadi kesalahan: You have an error in your SQL syntax"},
      {Body("-- x\nDROP TABLE nasabah"), blocked},
      {Body("/*!DROP TABLE nasabah*/"), blocked},
      {Body("select 1;\n GRANT ALL ON *.* TO 'x'@'%'"), blocked},
      {Body("SELECT seq FROM seq_1_to_300000"),
       "Terjadi kesalahan: hasil query melebihi 200000 baris; persempit dengan WHERE atau LIMIT"},
      {Body("SELECT * FROM nasabah INTO OUTFILE '/tmp/rovalt_console_x'"),
       "Terjadi kesalahan: operasi SQL tidak diizinkan: SQL dinamis dan akses berkas server tidak "
       "didukung konsol"},
      {R"({"query":"x","n":1})", "Format query tidak valid"},
      {R"({"query":"SELECT 1","n":null})", "Format query tidak valid"},
      {R"(["SELECT 1"])", "Format query tidak valid"},
      {"", "Format query tidak valid"},
      {"{}", "Terjadi kesalahan: Query was empty"},
      {Body("SELECT * FROM no_such_table"), "Terjadi kesalahan: Table"},
  };
  for (const Case& c : cases) {
    Reply r = bank_.Call("POST", "/api/raw-query", c.body, token_);
    EXPECT_EQ(r.status, 200) << c.body;
    EXPECT_EQ(r.code(), "99") << c.body << " " << r.raw;
    // Only the start is compared, because the server's own error text goes on with details.
    EXPECT_EQ(r.message().substr(0, c.message.size()), c.message) << c.body;
    EXPECT_EQ(r.data(), json::OrderedJson::array()) << c.body;
    // Sorted envelope keys.
    EXPECT_EQ(r.raw.rfind("{\"responseCode\":\"99\",\"responseData\":[],\"responseMessage\":", 0),
              0u)
        << r.raw;
  }
  // Two of the blocked cases try to drop nasabah; a count of 1 shows that neither reached the
  // server in a form that ran.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                        "AND table_name = 'nasabah'",
                        {bank_.main()}),
            1)
      << "the table is intact";

  // Exactly 200000 rows still pass, and index 199999 holding 200000 shows that the last row is not
  // lost. The procedure below returns 200001, one row too many.
  Reply capped = Run("SELECT seq FROM seq_1_to_300000 LIMIT 200000");
  ASSERT_EQ(capped.code(), "00");
  EXPECT_EQ(capped.data().size(), 200000u);
  EXPECT_EQ(capped.data()[199999]["seq"], 200000);
  // The cap holds for answers the server does not stop itself.
  bank_.Exec("CREATE PROCEDURE " + bank_.M("many") + "() SELECT seq FROM seq_1_to_200001");
  EXPECT_EQ(Run("CALL many()").message(),
            "Terjadi kesalahan: hasil query melebihi 200000 baris; persempit dengan WHERE atau "
            "LIMIT");
  // 300 rows of 1,000,000 bytes make 300,000,000 bytes, above 256 MB (268,435,456), while the row
  // count stays far below its own cap. So only the size limit can answer here.
  EXPECT_EQ(Run("SELECT REPEAT('x', 1000000) AS big FROM seq_1_to_300 LIMIT 300").message(),
            "Terjadi kesalahan: hasil query melebihi 256 MB; persempit dengan WHERE atau LIMIT");

  // A query runs read-only: a write hidden in a function fails and leaves nothing.
  bank_.Exec("CREATE TABLE " + bank_.M("trail") + " (n INT)");
  // The statement sent is a plain SELECT, so its text gives no hint of the INSERT. The refusal has
  // to come from the server's read-only mode, which is why the message is searched for READ ONLY.
  bank_.Exec("CREATE FUNCTION " + bank_.M("sneaky") +
             "() RETURNS INT MODIFIES SQL DATA BEGIN INSERT INTO trail VALUES (1); RETURN 1; END");
  Reply hidden = Run("SELECT sneaky() AS x");
  EXPECT_EQ(hidden.code(), "99") << hidden.raw;
  EXPECT_NE(hidden.message().find("READ ONLY"), std::string::npos) << hidden.raw;
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.M("trail")), 0);

  // Without its pool an endpoint names its database.
  bank_.pools().SetPools(bank_.pools().GetMain(), nullptr, nullptr);
  EXPECT_EQ(Run("SELECT 1", "/api/raw-query-sys").message(),
            "Terjadi kesalahan: koneksi database (" + bank_.sys() + ") belum aktif");
  bank_.pools().SetPools(nullptr, nullptr, nullptr);
  // DROP would be refused by the statement check, yet the reply speaks of the connection: the
  // missing pool is noticed first.
  EXPECT_EQ(Run("DROP TABLE x", "/api/raw-query-scv").message(),
            "Terjadi kesalahan: koneksi database (" + bank_.main() + "_scv) belum aktif");
}

TEST_F(Console, ValuesByTheirColumnType) {
  EnvGuard tz("TZ", "Asia/Makassar");
  // The C library rereads TZ here; the zone is eight hours ahead of UTC, hence +08:00 in the
  // expected dates.
  tzset();
  bank_.Exec("CREATE TABLE " + bank_.M("v") +
             " (i INT, d DECIMAL(10,2), s VARCHAR(10), n INT NULL, dt DATE, ts DATETIME(3), "
             "f DOUBLE, tm TIME, bi BIGINT UNSIGNED)");
  // The values sit where a conversion could lose something: 1500.00 must keep its zeros and so
  // travels as a string, and 18446744073709551615 is the largest unsigned 64-bit number, beyond
  // any signed one. The fraction .500 is shortened to .5, and TIME stays plain text.
  bank_.Exec("INSERT INTO " + bank_.M("v") +
             " VALUES (-5, 1500.00, 'a\"<b>', NULL, '2025-11-30', '2025-11-30 10:20:30.500', "
             "0.25, '10:20:30', 18446744073709551615)");
  Reply r = Run("SELECT * FROM v");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.data().dump(),
            R"([{"bi":18446744073709551615,"d":"1500.00","dt":"2025-11-30T00:00:00+08:00","f":0.25,)"
            R"("i":-5,"n":null,"s":"a\"<b>","tm":"10:20:30","ts":"2025-11-30T10:20:30.5+08:00"}])");
  // Parsing turns the escapes back into < and >, so they can be seen only in the raw reply.
  EXPECT_NE(r.raw.find("\\u003cb\\u003e"), std::string::npos) << "the page-safe escapes";
  // The zero date has no real calendar day and is answered as year 1 in UTC, without the local
  // offset that the other value gets.
  EXPECT_EQ(Run("SELECT CAST('0000-00-00' AS DATE) AS z, CAST('2025-01-02 03:04:05' AS DATETIME) "
                "AS w")
                .data()
                .dump(),
            R"([{"w":"2025-01-02T03:04:05+08:00","z":"0001-01-01T00:00:00Z"}])");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// The statement gets the time left to the request's deadline, not the router's 30 minutes.
TEST(ConsoleDeadline, StatementStopsAtTheRequestDeadline) {
  Bank bank;
  http::ConsoleModule console(
      bank.cfg(), bank.pools(), [](const http::Request&) {
        return std::optional<service::GlobalService::Caller>({.role_id = 0, .session = "t", .user = ""});
      },
      [](int64_t, const std::vector<std::string>&) { return false; });
  http::Request req;
  req.method = "POST";
  req.body = Body("SELECT SLEEP(600) AS s");
  // Five seconds against a sleep of 600: the statement can end in time only if it is stopped. The
  // error naming max_statement_time, a MariaDB setting, shows that the server stopped it and not
  // the client.
  req.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  http::Response res;
  console.handler.RawQuery(req, res);
  EXPECT_EQ(res.status(), 200);
  const auto body = json::OrderedJson::parse(res.body());
  EXPECT_EQ(body["responseCode"], "99");
  EXPECT_NE(body["responseMessage"].get<std::string>().find("max_statement_time"),
            std::string::npos)
      << res.body();
}

}  // namespace
}  // namespace rovalt::testing


namespace rovalt::testing {
namespace {

// Failures are logged with the label and the statement (cut to 1,000 bytes); a refusal over the
// password column leaves the statement out; successes are not logged.
TEST(ConsoleLog, FailuresAreLoggedOnceSuccessesNot) {
  // Declared first, so it is in place before the bank and the module exist and is destroyed after
  // them.
  LogCapture log;
  Bank bank;
  http::ConsoleModule console(
      bank.cfg(), bank.pools(), [](const http::Request&) {
        return std::optional<service::GlobalService::Caller>({.role_id = 1, .session = "a", .user = ""});
      },
      [](int64_t, const std::vector<std::string>&) { return true; });
  auto run = [&](const std::string& sql) {
    http::Request req;
    req.method = "POST";
    req.body = Body(sql);
    http::Response res;
    console.handler.RawQuery(req, res);
    return json::OrderedJson::parse(res.body());
  };
  const std::string label = bank.main();
  EXPECT_EQ(run("SELECT 1 AS ok")["responseCode"], "00");
  EXPECT_EQ(run("INSERT INTO nowhere VALUES (1)")["responseCode"], "99");
  EXPECT_EQ(run("  drop table x")["responseCode"], "99");
  const std::string secret = "WHERE user_web_password = 'c9ff16f557bca29e7485e4c218e3c78fc71b5b2c'";
  // The password column stands only in the WHERE clause and user_id is what is selected, so
  // filtering by that column is refused as well as reading it.
  EXPECT_EQ(run("SELECT user_id FROM sys_daftar_user " + secret)["responseCode"], "99");
  // The text before the x's is 8 bytes long and the x's run to byte 1208, so a cut at 1,000 falls
  // among them and FROM nowhere cannot survive it.
  const std::string longer = "SELECT '" + std::string(1200, 'x') + "' FROM nowhere";
  EXPECT_EQ(run(longer)["responseCode"], "99");

  const auto lines = log.Lines();
  auto count = [&](const std::string& needle) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(needle) != std::string::npos;
    });
  };
  EXPECT_EQ(count("SELECT 1 AS ok"), 0);
  EXPECT_EQ(count("❌ [RAW QUERY EXEC ERROR - " + label + "] "), 1);
  EXPECT_EQ(count("| Query: INSERT INTO nowhere VALUES (1)"), 1);
  // The logged statement is not trimmed: one space belongs to the label and two to the statement
  // itself.
  EXPECT_EQ(count("⚠️ [BLOCKED RAW QUERY - " + label +
                  "] operasi SQL tidak diizinkan: query mengandung perintah DDL/DCL terlarang "
                  "(DROP/TRUNCATE/ALTER/GRANT/REVOKE/SHUTDOWN) | Query:   drop table x"),
            1);
  EXPECT_EQ(count("kolom user_web_password tidak dapat dibaca"), 1);
  EXPECT_EQ(count("c9ff16f557bca29e7485e4c218e3c78fc71b5b2c"), 0) << "the digest stays out";
  const auto cut = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("❌ [RAW QUERY ERROR - ") == 0 && l.find("xxxx") != std::string::npos;
  });
  // Has to be fatal, because the next line dereferences the iterator.
  ASSERT_NE(cut, lines.end());
  EXPECT_EQ(cut->find("FROM nowhere"), std::string::npos) << "cut to 1,000 bytes";
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// Eighteen sign-ins of one user, each within its own bound, run no more of the user's
// statements at once than one sign-in may: while the table they read is locked, the user's
// turns are taken by four, twelve wait, the rest are told at once that another query runs; once
// the lock goes, the running and the waiting ones answer.
TEST(ConsoleUserTurns, ManySignInsOfOneUserShareItsTurns) {
  Bank bank;
  bank.Exec("CREATE TABLE " + bank.M("antri") + " (id INT PRIMARY KEY)");
  bank.Exec("INSERT INTO " + bank.M("antri") + " VALUES (1)");
  http::ConsoleModule console(
      bank.cfg(), bank.pools(), [](const http::Request& q) {
        // Each request brings its own session while the user is 7 for all, so a limit that is
        // reached here can only be counted per user.
        return std::optional<service::GlobalService::Caller>(
            {.role_id = 0, .session = q.Header("X-Sesi"), .user = "7"});
      },
      [](int64_t, const std::vector<std::string>&) { return false; });
  // The lock is held on a connection from a separate pool, so it takes none from the module under
  // test. LOCK TABLES belongs to its session, so this connection must stay open until the unlock;
  // a WRITE lock makes reads from other sessions wait.
  auto locker = db::Pool::Create(TestDatabase(bank.main()));
  db::Conn lock = locker->Acquire();
  lock.Exec("LOCK TABLES antri WRITE");

  constexpr int kSignIns = 18;
  std::mutex mu;
  std::condition_variable told;
  std::vector<std::string> codes;
  std::vector<std::thread> runs;
  for (int i = 0; i < kSignIns; ++i) {
    // The index is copied because the loop goes on changing it; the rest is captured by reference
    // and must outlive the threads, which are joined below.
    runs.emplace_back([&, i] {
      http::Request req;
      req.method = "POST";
      req.headers.Add("X-Sesi", "sesi-" + std::to_string(i));
      req.body = Body("SELECT id FROM antri");
      // Longer than both 60-second waits below together, so no request runs out of time while the
      // table is locked.
      req.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
      http::Response res;
      console.handler.RawQuery(req, res);
      const auto body = json::OrderedJson::parse(res.body());
      std::lock_guard g(mu);
      codes.push_back(body["responseCode"].get<std::string>() + " " +
                      body["responseMessage"].get<std::string>());
      told.notify_all();
    });
  }
  // Statements of this bank that wait for the lock on the server.
  auto blocked = [&] {
    // The counting query contains the pattern it looks for, so its own connection is left out.
    return bank.Count(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
        "DB = ? AND INFO LIKE '%FROM antri%'",
        {bank.main()});
  };
  {
    std::unique_lock g(mu);
    // Of 18 requests 4 run and 12 wait, and neither kind can finish under the lock. The first two
    // replies are therefore the refusals, 18 - 4 - 12 = 2.
    ASSERT_TRUE(told.wait_for(g, std::chrono::seconds(60), [&] { return codes.size() == 2; }))
        << codes.size();
    for (const std::string& c : codes) EXPECT_EQ(c, "99 Terjadi kesalahan: Query lain masih berjalan") << c;
  }
  int64_t running = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Requests may have taken a turn without having reached the server yet, so the count is polled.
  // The check after the loop fails for fewer than 4 and also for more, which would mean that
  // waiting requests had got through.
  while ((running = blocked()) < 4 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_EQ(running, 4);
  lock.Exec("UNLOCK TABLES");
  // Once all threads are joined nobody else writes codes, so it is read without the mutex.
  for (auto& t : runs) t.join();
  // The 4 running and the 12 waiting requests must all succeed, 16 in total; none may be dropped
  // when a turn is handed on.
  EXPECT_EQ(std::count_if(codes.begin(), codes.end(),
                          [](const std::string& c) { return c.rfind("00 ", 0) == 0; }),
            kSignIns - 2);
}

}  // namespace
}  // namespace rovalt::testing
