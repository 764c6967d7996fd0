// The calculation's account query sent ahead of its stream, and the writers' statements, against
// the real MariaDB: a query never streamed is cut and its connection freed; rows streamed after
// a wait arrive whole and in order; an empty date is stored as NULL, a date as itself.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/slik_worker_pool.h"
#include "scratch_db.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

namespace sp = slik::pipeline;
using sp::Segment;
using utils::DbValue;

// Statements of this test's own that are still on the server.
int Running(const db::PoolPtr& pool, const std::string& marker) {
  return std::stoi(*pool->Query("SELECT COUNT(*) FROM information_schema.processlist WHERE "
                                "info LIKE ? AND id <> CONNECTION_ID()",
                                {"%" + marker + "%"})
                        .rows[0][0]);
}

template <class Pred>
bool WaitFor(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(SlikPerhitunganStream, AQueryNeverStreamedIsCutAndItsConnectionFreed) {
  PooledScratchDb db;
  // Far more than the socket holds, so the server is still sending when it is given up.
  const std::string sql =
      "SELECT seq AS nasabah_id, REPEAT('x', 500) AS pad /* never_streamed */ FROM "
      "seq_1_to_2000000";
  Context ctx;
  {
    sp::AccountStream stream(ctx, db.pool(), sql);
    ASSERT_TRUE(WaitFor([&] { return Running(db.pool(), "never_streamed") == 1; }));
  }
  EXPECT_TRUE(WaitFor([&] { return Running(db.pool(), "never_streamed */ FROM") == 0; }));
  EXPECT_EQ(*db.pool()->Query("SELECT COUNT(*) FROM seq_1_to_3").rows[0][0], "3");
}

TEST(SlikPerhitunganStream, RowsStreamedAfterAWaitArriveWholeAndInOrder) {
  PooledScratchDb db;
  FixedSysParam sysparam;
  sp::FunctionSlik fs(db.pool(), db.name(), &sysparam);
  // Accounts without a balance of a kind that is never reported: counted and passed over.
  // Wide enough that the server is still sending when the stream starts.
  const std::string sql =
      "SELECT seq AS nasabah_id, CONCAT('R', seq) AS no_rekening, 0 AS baki_debet, '100' AS "
      "type_kredit, REPEAT('x', 50000) AS pad /* waits_first */ FROM seq_1_to_5000 ORDER BY seq";
  Context ctx;
  sp::AccountStream stream(ctx, db.pool(), sql);
  ASSERT_TRUE(WaitFor([&] { return Running(db.pool(), "waits_first") == 1; }));
  sp::StreamConfig cfg;
  cfg.table_head = db.name() + ".202512_0_";
  cfg.period_end = utils::ParseFlexibleDate("2025-12-31");
  cfg.workers = 4;
  int64_t expected = 1;
  bool in_order = true;
  cfg.after_row = [&](int64_t n) { in_order = in_order && n == expected++; };
  const auto c = stream.Run(fs, cfg);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(c.read, 5000);
  EXPECT_EQ(c.scan_err, 0);
  EXPECT_EQ(c.processed, 5000);
  EXPECT_EQ(c.zero_skip, 5000);
  EXPECT_EQ(c.f01 + c.f06 + c.excluded, 0);
}

// A segment's table of the layout's columns, dates where an empty text is stored as NULL.
std::string SegmentDdl(const std::string& db_name, Segment s) {
  const auto& layout = sp::LayoutOf(s);
  std::string sql = "CREATE TABLE `" + db_name + "`.`202512_0_" + layout.suffix +
                    "` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY";
  for (const auto& c : layout.columns)
    if (c.written)
      sql += ", `" + c.name + "` " + (c.null_if_empty ? "DATE" : "VARCHAR(255)") + " NULL";
  return sql + (s == Segment::kF01 ? ", UNIQUE KEY uk (no_rekening)" : "") + ") ENGINE=InnoDB";
}

TEST(SlikPerhitunganStream, EmptyDatesAreStoredAsNullAndDatesAsThemselves) {
  PooledScratchDb db;
  const std::string table = "`" + db.name() + "`.`202512_0_slik_f01`";
  for (Segment s : sp::kSegments) db.Exec(SegmentDdl(db.name(), s));
  FixedSysParam sysparam;
  sp::FunctionSlik fs(db.pool(), db.name(), &sysparam);
  const utils::DateTime period = utils::ParseFlexibleDate("2025-12-31");
  struct Case {
    const char* rek;
    std::optional<std::string> due;  // the loan's due date as read; nullopt: no such column
    const char* stored;              // "<null>" for NULL
  };
  const Case cases[] = {
      {"R1", "2027-01-31", "2027-01-31"},
      {"R2", "", "<null>"},
      {"R3", "   ", "<null>"},
      {"R4", std::nullopt, "<null>"},
      {"R5", "2026-02-01 00:00:00", "2026-02-01"},
  };
  Context ctx;
  fs.OpenWriters(ctx, db.name() + ".202512_0_");
  for (const Case& c : cases) {
    sp::SlikRow r;
    r["no_rekening"] = DbValue::Bytes(c.rek);
    r["nasabah_id"] = DbValue::Bytes(std::string("N") + c.rek);
    r["baki_debet"] = DbValue::Bytes("1000");
    r["tgl_realisasi"] = DbValue::Bytes("2024-02-03");
    if (c.due) r["tgl_jatuh_tempo"] = DbValue::Bytes(*c.due);
    fs.InsertDataF01(ctx, r, "Aktif", db.name() + ".202512_0_", false, 1000, "", period);
  }
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  EXPECT_TRUE(fs.SkipMessage().empty()) << fs.SkipMessage();
  for (const Case& c : cases) {
    const auto rs = db.pool()->Query(
        "SELECT tanggal_jatuh_tempo, tanggal_akad_awal FROM " + table + " WHERE no_rekening = ?",
        {std::string(c.rek)});
    ASSERT_EQ(rs.rows.size(), 1u) << c.rek;
    EXPECT_EQ(rs.rows[0][0].value_or("<null>"), c.stored) << c.rek;
    EXPECT_EQ(rs.rows[0][1].value_or("<null>"), "2024-02-03") << c.rek;
  }
}

}  // namespace
}  // namespace rovalt::testing
