/*
 * Covers what happens on one connection: Exec, Query, Stream, Cursor, column kinds and
 * transactions, all on a small table of five customers. Many tests end with a plain query on the
 * same connection or pool, because unread results or an open transaction would otherwise show up
 * as a failure in some later, unrelated statement. Values are compared as the text the server
 * sent, with an empty optional for NULL.
 */
#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool::Create(db_.config());
    pool_->Exec(
        "CREATE TABLE nasabah (id INT AUTO_INCREMENT PRIMARY KEY, nama VARCHAR(50), "
        "catatan TEXT NULL)");
    // The rows get ids 1 to 5 in this order, which the tests rely on. Budi's note is NULL and the
    // others are empty strings, so a mix-up of the two is noticed.
    for (const char* nama : {"Ani", "Budi", "Citra", "Dewi", "Eko"}) {
      pool_->Exec("INSERT INTO nasabah (nama, catatan) VALUES (?, ?)",
                  {V(nama), nama[0] == 'B' ? Value(Null{}) : Value(std::string())});
    }
  }

  ScratchDb db_;
  PoolPtr pool_;
};

TEST_F(QueryTest, ExecReportsAffectedRowsAndInsertId) {
  const ExecResult ins = pool_->Exec("INSERT INTO nasabah (nama) VALUES (?)", {V("Fajar")});
  EXPECT_EQ(ins.affected_rows, 1u);
  EXPECT_EQ(ins.last_insert_id, 6u);
  // Ids above 3 are Dewi, Eko and the new Fajar. Each gets a changed note, hence 3 affected rows.
  EXPECT_EQ(pool_->Exec("UPDATE nasabah SET catatan = ? WHERE id > ?", {V("x"), int64_t{3}})
                .affected_rows,
            3u);
}

TEST_F(QueryTest, StreamHandsOverTheSameColumnsAndRowsAsQuery) {
  const char* sql = "SELECT id, nama, catatan FROM nasabah WHERE id >= ? ORDER BY id";
  const ResultSet rs = pool_->Query(sql, {int64_t{2}});
  ASSERT_EQ(rs.rows.size(), 4u);
  EXPECT_EQ(rs.rows[0], (Row{"2", "Budi", std::nullopt}));
  EXPECT_EQ(rs.rows[1], (Row{"3", "Citra", ""}));
  EXPECT_EQ(rs.ColumnIndex("nama"), 1);
  // Column lookup is case-sensitive and answers -1 for an unknown name.
  EXPECT_EQ(rs.ColumnIndex("Nama"), -1);

  Conn conn = pool_->Acquire();
  std::vector<std::string> events;
  std::vector<Column> columns;
  std::vector<Row> rows;
  conn.Stream(
      sql, {int64_t{2}},
      [&](const std::vector<Column>& cols) {
        events.push_back("columns");
        columns = cols;
      },
      [&](const Row& row) {
        events.push_back("row");
        rows.push_back(row);
        return true;
      });
  EXPECT_EQ(rows, rs.rows);
  ASSERT_EQ(columns.size(), rs.columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].name, rs.columns[i].name);
    EXPECT_EQ(columns[i].kind, rs.columns[i].kind);
  }
  // The column callback runs once, before the first row.
  EXPECT_EQ(events, (std::vector<std::string>{"columns", "row", "row", "row", "row"}));
}

TEST_F(QueryTest, StoppedOrFailedStreamLeavesTheConnectionUsable) {
  Conn conn = pool_->Acquire();
  const auto no_columns = [](const std::vector<Column>&) {};
  int seen = 0;
  // The callback returns true for rows 1 and 2 and false for row 3, which ends the stream. The seq
  // table is produced by MariaDB's Sequence engine and is long enough that many rows remain; they
  // must be cleared before the connection can take the next statement.
  conn.Stream("SELECT seq FROM seq_1_to_200000", {}, no_columns,
              [&](const Row&) { return ++seen < 3; });
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(Scalar(conn.Query("SELECT COUNT(*) FROM nasabah")), "5");

  // An exception from the callback reaches the caller, and the connection still has to be left
  // ready for use.
  EXPECT_THROW(conn.Stream("SELECT seq FROM seq_1_to_200000", {}, no_columns,
                           [](const Row&) -> bool { throw Error("berhenti"); }),
               Error);
  EXPECT_EQ(Scalar(conn.Query("SELECT ?", {V("masih bisa")})), "masih bisa");

  EXPECT_THROW(
      conn.Stream("SELECT * FROM tidak_ada", {}, no_columns, [](const Row&) { return true; }),
      Error);
  EXPECT_EQ(Scalar(conn.Query("SELECT 1")), "1");
}

// A cursor has run its query when made (a failure throws then), reads the rows Query gives, and
// gives its connection back to the pool usable whether it was read to the end or dropped early.
TEST_F(QueryTest, CursorRunsAtOnceReadsLaterAndGivesBackAUsableConnection) {
  const char* sql = "SELECT id, nama, catatan FROM nasabah WHERE id >= ? ORDER BY id";
  const ResultSet rs = pool_->Query(sql, {int64_t{2}});
  {
    // The cursor takes over the connection, which goes back to the pool when the block ends.
    Conn::Cursor cursor(pool_->Acquire(), sql, {int64_t{2}});
    ASSERT_EQ(cursor.columns().size(), rs.columns.size());
    for (size_t i = 0; i < rs.columns.size(); ++i) EXPECT_EQ(cursor.columns()[i].name, rs.columns[i].name);
    std::vector<Row> rows;
    for (Row row; cursor.Next(row);) rows.push_back(row);
    EXPECT_EQ(rows, rs.rows);
    // Asking again after the last row is allowed and gives false again.
    Row after;
    EXPECT_FALSE(cursor.Next(after));
  }
  {
    // Dropped after one row, with 199,999 still unread.
    Conn::Cursor cursor(pool_->Acquire(), "SELECT seq FROM seq_1_to_200000", {});
    Row row;
    ASSERT_TRUE(cursor.Next(row));
    EXPECT_EQ(row, (Row{"1"}));
  }
  EXPECT_THROW(Conn::Cursor(pool_->Acquire(), "SELECT * FROM tidak_ada", {}), Error);
  // Every connection went back idle and answers the next statement.
  EXPECT_EQ(pool_->OpenCount(), pool_->IdleCount());
  // With the equality above, this one connection is idle, so the cursor whose constructor threw
  // gave its connection back too.
  EXPECT_EQ(pool_->OpenCount(), 1);
  EXPECT_EQ(Scalar(pool_->Query("SELECT COUNT(*) FROM nasabah")), "5");
}

TEST_F(QueryTest, ServerErrorsCarryTheServersMessageAndKeepTheConnection) {
  try {
    pool_->Query("SELECT * FROM tidak_ada");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("tidak_ada' doesn't exist"), std::string::npos)
        << e.what();
  }
  // A statement the server rejects does not make the connection unusable, so it returns to the
  // pool idle instead of being closed.
  EXPECT_EQ(pool_->OpenCount(), 1);
  EXPECT_EQ(pool_->IdleCount(), 1);
}

TEST_F(QueryTest, ProcedureCallResultsDoNotUnsettleTheConnection) {
  pool_->Exec(
      "CREATE PROCEDURE jumlah() BEGIN SELECT COUNT(*) AS n FROM nasabah; "
      "SELECT 'kedua'; END");
  Conn conn = pool_->Acquire();
  // The procedure yields two result sets. Query hands back the first, the count of 5; the second
  // must be consumed as well, or the next statement would fail as out of sync.
  EXPECT_EQ(Scalar(conn.Query("CALL jumlah()")), "5");
  conn.Exec("CALL jumlah()");
  EXPECT_EQ(Scalar(conn.Query("SELECT 2")), "2");
}

TEST_F(QueryTest, ColumnKindsFollowTheServerTypes) {
  pool_->Exec(
      "CREATE TABLE jenis (i INT, bi BIGINT UNSIGNED, ti TINYINT, y YEAR, de DECIMAL(10,2), "
      "f FLOAT, d DOUBLE, tgl DATE, dtm DATETIME, ts TIMESTAMP NULL, jam TIME, vc VARCHAR(10), "
      "tx TEXT, bl BLOB, lb LONGBLOB, js JSON)");
  pool_->Exec(
      "INSERT INTO jenis VALUES (1, 2, 3, 2024, 1.50, 1.5, 2.5, '2024-01-31', "
      "'2024-01-31 10:11:12', NULL, '10:11:12', 'a', 'b', 'c', 'd', '{}')");
  const ResultSet rs = pool_->Query("SELECT *, NULL AS kosong FROM jenis");
  using K = ColumnKind;
  // Listed in the column order of the table, with the extra NULL column last. The ts value is NULL
  // but its kind is still date-time: the kind follows the column's type, not the value in the row.
  const std::vector<K> want = {K::kInteger, K::kInteger, K::kInteger, K::kInteger,  K::kDecimal,
                               K::kFloat,   K::kFloat,   K::kDate,    K::kDateTime, K::kDateTime,
                               K::kTime,    K::kText,    K::kText,    K::kBinary,   K::kBinary,
                               K::kText,    K::kNull};
  ASSERT_EQ(rs.columns.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rs.columns[i].kind, want[i]) << rs.columns[i].name;
  }
  // Values stay in the server's text form, so the decimal keeps its trailing zero.
  EXPECT_EQ(rs.rows[0][4], "1.50");
  EXPECT_EQ(rs.rows[0][8], "2024-01-31 10:11:12");
}

TEST_F(QueryTest, TransactionRollsBackUnlessCommitted) {
  Conn conn = pool_->Acquire();
  {
    // Leaving the block without Commit rolls the delete back, so all five rows are there again.
    Tx tx(conn);
    conn.Exec("DELETE FROM nasabah");
  }
  EXPECT_EQ(Scalar(conn.Query("SELECT COUNT(*) FROM nasabah")), "5");
  {
    Tx tx(conn);
    conn.Exec("DELETE FROM nasabah WHERE id <= ?", {int64_t{2}});
    tx.Commit();
  }
  EXPECT_EQ(Scalar(conn.Query("SELECT COUNT(*) FROM nasabah")), "3");
}

TEST_F(QueryTest, ConnectionLeftInsideATransactionIsNotReused) {
  {
    Conn conn = pool_->Acquire();
    // Begin without a Tx means nothing ends the transaction when the Conn is returned. The pool
    // closes such a connection instead of keeping it, and the server then discards the delete, so
    // the next user sees all five rows.
    conn.Begin();
    conn.Exec("DELETE FROM nasabah");
  }
  EXPECT_EQ(pool_->OpenCount(), 0);
  Conn next = pool_->Acquire();
  EXPECT_EQ(Scalar(next.Query("SELECT @@in_transaction")), "0");
  EXPECT_EQ(Scalar(next.Query("SELECT COUNT(*) FROM nasabah")), "5");
}

}  // namespace
}  // namespace rovalt::db
