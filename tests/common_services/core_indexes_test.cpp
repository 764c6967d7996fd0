// The application's own indexes on core tables: the missing ones of a table come in one ALTER,
// other tables build beside a table that is held up, a refused index leaves the others made,
// and two runs asking at once make each index once.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "modules/common/core_indexes.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::service {
namespace {

// "table.index" -> its columns in order, for the idx_kuvo_* indexes of `schema`.
std::map<std::string, std::string> Indexes(db::Pool& pool, const std::string& schema) {
  std::map<std::string, std::string> out;
  for (const db::Row& r :
       pool.Query("SELECT CONCAT(table_name, '.', index_name), GROUP_CONCAT(column_name ORDER BY "
                  "seq_in_index) FROM information_schema.statistics WHERE table_schema = ? AND "
                  "index_name LIKE 'idx_kuvo%' GROUP BY table_name, index_name",
                  {schema})
           .rows)
    out[r[0].value_or("")] = r[1].value_or("");
  return out;
}

std::vector<std::string> Containing(const testing::LogCapture& log, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& l : log.Lines())
    if (l.find(word) != std::string::npos) out.push_back(l);
  return out;
}

TEST(CoreIndexes, TheMissingIndexesOfATableComeInOneStatement) {
  testing::ScratchDb scratch;
  // One connection: the session's own count of ALTERs is the count of this call's statements.
  db::PoolOptions one;
  one.max_open = 1;
  const db::PoolPtr pool = db::Pool::Create(scratch.config(), one);
  pool->Exec("CREATE TABLE riwayat (no_rekening VARCHAR(25) NOT NULL, tanggal DATE NOT NULL, "
             "saldo DECIMAL(20,2), sisa DECIMAL(20,2), PRIMARY KEY (no_rekening, tanggal))");
  static constexpr CoreIndex kWanted[] = {
      {"riwayat", "idx_kuvo_uji_tgl", "tanggal, saldo"},
      // Carries the optional columns the table has, leaves out the one it lacks.
      {"riwayat", "idx_kuvo_uji_sisa", "sisa", "tidak_ada, tanggal"},
  };
  testing::LogCapture log;
  EnsureCoreIndexes(Context(), pool, scratch.name(), kWanted, "UJI");
  EXPECT_EQ(Indexes(*pool, scratch.name()),
            (std::map<std::string, std::string>{{"riwayat.idx_kuvo_uji_tgl", "tanggal,saldo"},
                                                {"riwayat.idx_kuvo_uji_sisa", "sisa,tanggal"}}));
  const auto alters = [&] {
    return pool->Query("SHOW SESSION STATUS LIKE 'Com_alter_table'").rows.at(0).at(1).value_or("");
  };
  EXPECT_EQ(alters(), "1");
  const auto made = Containing(log, "ditambahkan");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(made[0].find("idx_kuvo_uji_tgl, idx_kuvo_uji_sisa"), std::string::npos) << made[0];

  // In place: neither checked nor made again in this process.
  EnsureCoreIndexes(Context(), pool, scratch.name(), kWanted, "UJI");
  EXPECT_EQ(alters(), "1");
}

// The server refuses an index that names a column twice: the combined statement fails,
// and the table's other index is still made one by one; an index over a missing column is never
// tried.
TEST(CoreIndexes, AnIndexTheServerRefusesLeavesTheOthersMade) {
  testing::PooledScratchDb scratch;
  scratch.Exec("CREATE TABLE catatan (id INT PRIMARY KEY, kode INT, isi INT)");
  scratch.Exec("CREATE TABLE lain (id INT PRIMARY KEY, kode INT)");
  static constexpr CoreIndex kWanted[] = {
      {"catatan", "idx_kuvo_uji_isi", "isi, isi"},
      {"catatan", "idx_kuvo_uji_kode", "kode"},
      {"catatan", "idx_kuvo_uji_hilang", "kode, kolom_tidak_ada"},
      {"lain", "idx_kuvo_uji_lain", "kode"},
  };
  testing::LogCapture log;
  EnsureCoreIndexes(Context(), scratch.pool(), scratch.name(), kWanted, "UJI");
  const std::map<std::string, std::string> want{{"catatan.idx_kuvo_uji_kode", "kode"},
                                                {"lain.idx_kuvo_uji_lain", "kode"}};
  EXPECT_EQ(Indexes(*scratch.pool(), scratch.name()), want);
  EXPECT_FALSE(Containing(log, "Gagal menambah indeks idx_kuvo_uji_isi, idx_kuvo_uji_kode").empty());
  EXPECT_FALSE(Containing(log, "Gagal menambah indeks idx_kuvo_uji_isi pada").empty());
  EXPECT_TRUE(Containing(log, "idx_kuvo_uji_hilang").empty()) << "a missing column is not tried";

  // The refused one is tried again by a later run, the made ones are not.
  const std::size_t before = Containing(log, "ditambahkan").size();
  EnsureCoreIndexes(Context(), scratch.pool(), scratch.name(), kWanted, "UJI");
  EXPECT_EQ(Containing(log, "ditambahkan").size(), before);
  EXPECT_EQ(Indexes(*scratch.pool(), scratch.name()), want);
}

// A table held by another session's open transaction cannot take its index until that ends; the
// other tables of the same call are made meanwhile, and the held one after.
TEST(CoreIndexes, OtherTablesBuildWhileOneIsHeldUp) {
  testing::PooledScratchDb scratch;
  for (const char* t : {"satu", "dua", "tiga"})
    scratch.Exec(std::string("CREATE TABLE ") + t + " (id INT PRIMARY KEY, kode INT)");
  static constexpr CoreIndex kWanted[] = {
      {"satu", "idx_kuvo_uji_satu", "kode"},
      {"dua", "idx_kuvo_uji_dua", "kode"},
      {"tiga", "idx_kuvo_uji_tiga", "kode"},
  };
  const db::PoolPtr other = db::Pool::Create(scratch.config());
  db::Conn holder = other->Acquire();
  holder.Begin();
  holder.Query("SELECT * FROM satu");  // holds the table's metadata until the commit

  std::thread call(
      [&] { EnsureCoreIndexes(Context(), scratch.pool(), scratch.name(), kWanted, "UJI"); });
  const std::map<std::string, std::string> others{{"dua.idx_kuvo_uji_dua", "kode"},
                                                  {"tiga.idx_kuvo_uji_tiga", "kode"}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (Indexes(*other, scratch.name()) != others &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(Indexes(*other, scratch.name()), others) << "the other tables waited for the held one";
  holder.Commit();
  call.join();
  EXPECT_EQ(Indexes(*other, scratch.name()),
            (std::map<std::string, std::string>{{"satu.idx_kuvo_uji_satu", "kode"},
                                                {"dua.idx_kuvo_uji_dua", "kode"},
                                                {"tiga.idx_kuvo_uji_tiga", "kode"}}));
}

// Two runs asking for overlapping lists at once, over more tables than build side by side: every
// index is made, once, and neither run's ALTER meets the other's index.
TEST(CoreIndexes, TwoRunsAtOnceMakeEachIndexOnce) {
  testing::PooledScratchDb scratch;
  std::vector<CoreIndex> first, second;
  std::vector<std::string> names;  // CoreIndex holds pointers: the texts live here
  names.reserve(24);
  std::map<std::string, std::string> want;
  for (int t = 0; t < 6; ++t) {
    const std::string table = "tabel" + std::to_string(t);
    scratch.Exec("CREATE TABLE " + table + " (id INT PRIMARY KEY, a INT, b INT)");
    for (const char* col : {"a", "b"}) {
      names.push_back(table);
      const char* tname = names.back().c_str();
      names.push_back("idx_kuvo_uji_" + table + "_" + col);
      const CoreIndex ix{tname, names.back().c_str(), col};
      first.push_back(ix);
      if (t >= 2) second.insert(second.begin(), ix);  // the other way round
      want[table + "." + names.back()] = col;
    }
  }
  testing::LogCapture log;
  std::thread a([&] { EnsureCoreIndexes(Context(), scratch.pool(), scratch.name(), first, "UJI"); });
  std::thread b(
      [&] { EnsureCoreIndexes(Context(), scratch.pool(), scratch.name(), second, "UJI"); });
  a.join();
  b.join();
  EXPECT_EQ(Indexes(*scratch.pool(), scratch.name()), want);
  EXPECT_TRUE(Containing(log, "Gagal").empty());
  for (const auto& [where, col] : want) {
    const std::string index = where.substr(where.find('.') + 1);
    std::size_t mentions = 0;
    for (const std::string& l : Containing(log, "ditambahkan"))
      if (l.find(index + ",") != std::string::npos || l.find(index + " ") != std::string::npos)
        ++mentions;
    EXPECT_EQ(mentions, 1u) << index;
  }
}

// A stop before the call makes nothing and is thrown.
TEST(CoreIndexes, AStopIsThrownAndMakesNothing) {
  testing::PooledScratchDb scratch;
  scratch.Exec("CREATE TABLE satu (id INT PRIMARY KEY, kode INT)");
  scratch.Exec("CREATE TABLE dua (id INT PRIMARY KEY, kode INT)");
  static constexpr CoreIndex kWanted[] = {{"satu", "idx_kuvo_uji_satu", "kode"},
                                          {"dua", "idx_kuvo_uji_dua", "kode"}};
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(EnsureCoreIndexes(Context(stop.get_token()), scratch.pool(), scratch.name(),
                                 kWanted, "UJI"),
               Error);
  EXPECT_TRUE(Indexes(*scratch.pool(), scratch.name()).empty());
}

}  // namespace
}  // namespace rovalt::service
