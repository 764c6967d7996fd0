// The segment writers and caches against the real MariaDB: one transaction per writer for the
// run, all eight committed or none, 500-row batches in fill order, row-by-row fallback.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stop_token>
#include <thread>

#include "modules/slik/pipeline/function_slik.h"
#include "pkg/tablemap/table_map.h"
#include "scratch_db.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::FunctionSlik;
using slik::pipeline::Segment;
using slik::pipeline::SlikRow;
using utils::DbValue;

// A segment table as the templates make it: the registry's columns plus the ones the system
// keeps beside them, the offices' code three characters wide, and the templates' unique keys.
std::string SegmentDdl(const std::string& table, const std::string& code) {
  // The code has to be one the registry knows, since the definition is used straight away to list
  // the columns.
  const auto* def = tablemap::ResolveTableDef(code);
  std::string sql = "CREATE TABLE " + table +
                    " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, status_kirim TINYINT NULL, "
                    "kode_kantor_temp VARCHAR(3) NULL";
  for (const auto& c : def->Columns) {
    // The type is settled in two passes: first by the registry's type, then by column name, where
    // the later assignment wins. So penghasilan_kotor is DECIMAL(20,2) whatever the registry calls
    // it, and 1500000.5 reads back as "1500000.50".
    std::string type = "VARCHAR(255)";
    if (c.Type == "date") type = "DATE";
    else if (c.Type == "number") type = "DECIMAL(20,2)";
    else if (c.Type == "decimalkoma") type = "DECIMAL(10,4)";
    // The width matters to the fallback test: a five-character office code such as "00001" does
    // not fit, and that is how a row gets refused.
    if (c.Name == "kode_kantor_cabang") type = "VARCHAR(3)";
    if (c.Name == "cif") type = "VARCHAR(20)";
    if (c.Name == "penghasilan_kotor") type = "DECIMAL(20,2)";
    if (c.Name == "jumlah_tanggungan") type = "INT";
    sql += ", `" + c.Name + "` " + type + " NULL";
  }
  if (code == "F01") sql += ", no_rekening_cbs VARCHAR(40) NULL, kode_gabung VARCHAR(10) NULL";
  // The composite keys say what may repeat: a debtor can have several owners in M01 and a
  // collateral can back several accounts in A01, but the same pair is stored once. A code added to
  // kCodes needs an entry here too, because at() throws for an unlisted one.
  static const std::map<std::string, std::string> kKeys = {
      {"D01", "cif"},         {"D02", "cif"},
      {"F01", "no_rekening"}, {"F06", "no_rekening"},
      {"K01", "cif"},         {"M01", "cif, no_identitas"},
      {"P01", "no_rekening, no_identitas_penjamin"},
      {"A01", "kode_register_agunan, no_rekening"}};
  // InnoDB is required, not a preference: the tests roll back emptied and refilled tables, which a
  // non-transactional engine could not undo.
  return sql + ", UNIQUE KEY uk (" + kKeys.at(code) + ")) ENGINE=InnoDB";
}

const char* kCodes[] = {"D01", "D02", "F01", "F06", "P01", "A01", "M01", "K01"};

class SlikWriters : public ::testing::Test {
 protected:
  // fs takes pointers into db and sysparam, so both are declared before it; members are built in
  // declaration order and destroyed in reverse. The log function is set in the body, when log_mu
  // and log exist already. It locks because the builders may run on several threads.
  SlikWriters() : fs(db.pool(), db.name(), &sysparam) {
    fs.SetLogFunc([this](const std::string& t) {
      std::lock_guard lk(log_mu);
      log += t + "\n";
    });
  }
  // The unquoted form the pipeline takes, ending in an underscore so that a table's own name can
  // be appended. T spells the same table out in full with backticks: prefix 202512_0 and code F01
  // give 202512_0_slik_f01 in both.
  std::string Head(const std::string& prefix) const { return db.name() + "." + prefix + "_"; }
  std::string T(const std::string& prefix, const char* code) const {
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    return "`" + db.name() + "`.`" + prefix + "_slik_" + lower + "`";
  }
  void MakeTables(const std::string& prefix) {
    for (const char* c : kCodes) db.Exec(SegmentDdl(T(prefix, c), c));
  }
  // Runs on a connection from the pool, outside the writers' transactions, so it sees committed
  // data only. No row and a NULL value both come back as "<null>".
  std::string Scalar(const std::string& sql) {
    auto rs = db.pool()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  int Count(const std::string& prefix, const char* code) {
    return std::stoi(Scalar("SELECT COUNT(*) FROM " + T(prefix, code)));
  }
  // One previous calculation's row in every table.
  void PreviousRows(const std::string& prefix) {
    // Only cif is filled. The other key columns stay NULL, which a unique key accepts, and LAMA
    // marks the row as the old calculation's.
    for (const char* c : kCodes) db.Exec("INSERT INTO " + T(prefix, c) + " (cif) VALUES ('LAMA')");
  }
  // Everything that identifies a loan follows from i: Loan(7) is account R0007 of debtor N7.
  // Different numbers therefore cannot collide on a unique key, and equal numbers give the same
  // debtor data in two calculations.
  static SlikRow Loan(int i, const char* kantor = "001") {
    char rek[16];
    std::snprintf(rek, sizeof rek, "R%04d", i);
    SlikRow r;
    r["no_rekening"] = DbValue::Bytes(rek);
    r["nasabah_id"] = DbValue::Bytes("N" + std::to_string(i));
    r["nama_nasabah"] = DbValue::Bytes("Debitur " + std::to_string(i));
    r["baki_debet"] = DbValue::Bytes("1000");
    r["plafond"] = DbValue::Bytes("5000");
    r["tgl_realisasi"] = DbValue::Bytes("2024-02-03");
    r["kode_kantor_kredit"] = DbValue::Bytes(kantor);
    r["kodepos"] = DbValue::Bytes("12345");
    r["penghasilan_utama"] = DbValue::Bytes("1500000.5");
    r["jumlah_tanggungan"] = DbValue::Bytes("2");
    r["tgllahir"] = DbValue::Bytes("1980-05-06");
    return r;
  }
  void F01(const Context& ctx, const std::string& prefix, int i, const char* kantor = "001") {
    fs.InsertDataF01(ctx, Loan(i, kantor), "Aktif", Head(prefix), false, 1000, "", period);
  }

  PooledScratchDb db;
  FixedSysParam sysparam;
  FunctionSlik fs;
  utils::DateTime period = utils::ParseFlexibleDate("2025-12-31");
  std::mutex log_mu;
  std::string log;
};

// 501 rows make one full batch and a remainder of one, so the test sees both the handover at 500
// and the final flush.
TEST_F(SlikWriters, BatchBoundariesInFillOrderInsideOneTransaction) {
  MakeTables("202512_0");
  PreviousRows("202512_0");
  Context ctx;
  fs.OpenWriters(ctx, Head("202512_0"));
  for (int i = 0; i < 499; ++i) F01(ctx, "202512_0", i);
  EXPECT_EQ(fs.Buffered(Segment::kF01), 499u);  // the 499th hands nothing over
  F01(ctx, "202512_0", 499);
  EXPECT_EQ(fs.Buffered(Segment::kF01), 0u);  // the 500th hands all 500 over
  F01(ctx, "202512_0", 500);
  EXPECT_EQ(fs.Buffered(Segment::kF01), 1u);
  // Inside the writer's transaction the table was emptied and holds the first batch; outside
  // it the previous calculation is all there is until the commit.
  std::string inside;
  // Asked on the writer's own connection, which sees its uncommitted work. 500 rather than 501
  // shows that the LAMA row was deleted before the batch went in, while Count, on another
  // connection, still finds that one row.
  fs.WithWriterConn(Segment::kF01, [&](db::Conn& c) {
    inside = *c.Query("SELECT COUNT(*) FROM " + T("202512_0", "F01")).rows[0][0];
  });
  EXPECT_EQ(inside, "500");
  EXPECT_EQ(Count("202512_0", "F01"), 1);
  // Flushing sends the last buffered row but commits nothing, so the outside count stays at 1
  // until CommitWriters.
  fs.FlushAll(ctx, "");
  EXPECT_EQ(Count("202512_0", "F01"), 1);
  fs.CommitWriters();
  EXPECT_EQ(Count("202512_0", "F01"), 501);
  EXPECT_EQ(Count("202512_0", "D01"), 0);  // emptied with the run even without new rows
  // Fill order is id order, so a later duplicate would win.
  auto rs = db.pool()->Query("SELECT no_rekening, cif, flag_detail, baru_perpanjangan, denda FROM " +
                             T("202512_0", "F01") + " ORDER BY id");
  ASSERT_EQ(rs.rows.size(), 501u);
  // Read by id, the accounts must run R0000 to R0500 without a gap; rows reordered within a batch
  // or between the batch and the remainder would show up here.
  for (int i = 0; i < 501; ++i) {
    char rek[16];
    std::snprintf(rek, sizeof rek, "R%04d", i);
    EXPECT_EQ(*rs.rows[i][0], rek);
  }
  EXPECT_EQ(*rs.rows[0][2], "D");
  EXPECT_EQ(*rs.rows[0][3], "0");
  EXPECT_EQ(*rs.rows[0][4], "0.00");
  EXPECT_TRUE(fs.SkipMessage().empty());
  // The same account again in the same calculation is not appended twice.
  fs.ClearCaches();
}

TEST_F(SlikWriters, AllEightOrNoneOnAFailedOpenAndOnAStop) {
  MakeTables("202512_0");
  PreviousRows("202512_0");
  // A missing table: no writer keeps its DELETE.
  db.Exec("DROP TABLE " + T("202512_0", "K01"));
  try {
    fs.OpenWriters(Context(), Head("202512_0"));
    FAIL() << "no error";
  } catch (const Error& e) {
    // The error has to name the segment that failed, so that the missing table can be found from
    // the message alone.
    EXPECT_NE(std::string(e.what()).find("Gagal membuka penulis segmen SLIK K01"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs.WritersOpen());
  // K01 is left out because its table is gone and counting it would fail. The other seven must
  // still hold their LAMA row, whether their writer was opened before K01's or not.
  for (const char* c : kCodes) {
    if (std::string(c) != "K01") {
      EXPECT_EQ(Count("202512_0", c), 1) << c;
    }
  }
  // Puts K01 back with its old row, so the second half starts with all eight tables alike and can
  // check them in one loop.
  db.Exec(SegmentDdl(T("202512_0", "K01"), "K01"));
  db.Exec("INSERT INTO " + T("202512_0", "K01") + " (cif) VALUES ('LAMA')");

  // A stop in the middle: batches already written are rolled back with the rest.
  std::stop_source stop;
  Context ctx(stop.get_token());
  fs.OpenWriters(ctx, Head("202512_0"));
  // 1200 rows are two batches written and 200 still buffered, hence the 1000 seen inside the
  // transaction below. The single D01 row stays in its buffer.
  for (int i = 0; i < 1200; ++i) F01(ctx, "202512_0", i);
  fs.InsertDataD01(ctx, Loan(1), Head("202512_0"), false, 1000, period);
  std::string inside;
  fs.WithWriterConn(Segment::kF01, [&](db::Conn& c) {
    inside = *c.Query("SELECT COUNT(*) FROM " + T("202512_0", "F01")).rows[0][0];
  });
  EXPECT_EQ(inside, "1000");
  stop.request_stop();
  // After the stop both the flush and the commit must refuse, so a caller that carries on past the
  // first error still cannot commit half a calculation. The rollback is then the caller's explicit
  // step.
  EXPECT_THROW(fs.FlushAll(ctx, ""), Error);
  EXPECT_THROW(fs.CommitWriters(), Error);
  fs.RollbackWriters();
  fs.ClearCaches();
  for (const char* c : kCodes) {
    EXPECT_EQ(Count("202512_0", c), 1) << c;
    // The count alone would not do: D01 was given exactly one new row, so it would also be 1 had
    // the new row replaced the old. The cif tells them apart.
    EXPECT_EQ(Scalar("SELECT cif FROM " + T("202512_0", c)), "LAMA") << c;
  }
  // No writer connection is left inside a transaction.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.INNODB_TRX t JOIN "
                   "information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id WHERE p.DB = '" +
                   db.name() + "'"),
            "0");

  // A new run replaces the previous calculation.
  Context fresh;
  fs.OpenWriters(fresh, Head("202512_0"));
  F01(fresh, "202512_0", 7);
  fs.FlushAll(fresh, "");
  fs.CommitWriters();
  // GROUP_CONCAT leaves out NULL, and the old row has no account, so this shows which new rows
  // arrived; the D01 count of 0 shows that the old ones went.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(no_rekening) FROM " + T("202512_0", "F01")), "R0007");
  EXPECT_EQ(Count("202512_0", "D01"), 0);
}

// The writers read committed for their own transactions only: the pool's connections, theirs
// among them, go on at the server's level.
TEST_F(SlikWriters, PooledConnectionsKeepTheirIsolationLevel) {
  MakeTables("202512_0");
  Context ctx;
  fs.OpenWriters(ctx, Head("202512_0"));
  F01(ctx, "202512_0", 1);
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  // The connections are held together so that the pool cannot hand out the same one twice. Twelve
  // is more than the eight writers, so connections they have used can be among them.
  std::vector<db::Conn> held;
  for (int i = 0; i < 12; ++i) held.push_back(db.pool()->Acquire());
  // The server compares the two levels itself and returns 1 when they agree, so the test does not
  // depend on which level the server is set to.
  for (auto& c : held)
    EXPECT_EQ(c.Query("SELECT @@session.tx_isolation = @@global.tx_isolation").rows.at(0).at(0).value_or(""), "1");
}

TEST_F(SlikWriters, RefusedRowsAreSkippedOneByOneInEverySegment) {
  MakeTables("202512_0");
  Context ctx;
  fs.OpenWriters(ctx, Head("202512_0"));
  // Rows 3 and 7 carry an office code too wide for its column. The ten rows fail as one batch and
  // are then tried singly, which leaves eight.
  for (int i = 0; i < 10; ++i) F01(ctx, "202512_0", i, i == 3 || i == 7 ? "00001" : "001");
  // The first D02 row is refused and the second is good, so the fallback must carry on after a
  // failure at the very start.
  fs.InsertDataD02(ctx, Loan(1, "00009"), Head("202512_0"), period, 1000, false);
  fs.InsertDataD02(ctx, Loan(2), Head("202512_0"), period, 1000, false);
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  EXPECT_EQ(Count("202512_0", "F01"), 8);
  EXPECT_EQ(Count("202512_0", "D02"), 1);
  // The total is the sum over the segments, 1 + 2 = 3, and segments without a refusal are not
  // mentioned.
  EXPECT_EQ(fs.SkipMessage(),
            "3 baris segmen SLIK tidak dapat disimpan (lihat log): D02=1, F01=2");
  // Taken because the log function writes the same string under this mutex.
  std::lock_guard lk(log_mu);
  EXPECT_NE(log.find("⚠️ Skip F01 rek=R0003 cif=N3:"), std::string::npos) << log;
  EXPECT_NE(log.find("📥 Fallback F01 selesai: 8/10 baris tersimpan"), std::string::npos) << log;
  EXPECT_NE(log.find("📥 Fallback D02 selesai: 1/2 baris tersimpan"), std::string::npos) << log;
}

TEST_F(SlikWriters, AnUnchangedDebtorGetsTAndAChangedOneU) {
  MakeTables("202511_0");
  MakeTables("202512_0");
  Context ctx;
  // The comparison needs a committed previous calculation, so November is built first with the
  // same writers and then read back from its table.
  fs.OpenWriters(ctx, Head("202511_0"));
  for (int i = 0; i < 3; ++i) fs.InsertDataD01(ctx, Loan(i), Head("202511_0"), false, 1000, period);
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  fs.ClearCaches();

  // Loaded after ClearCaches and before the first December row, since each D01 row is compared
  // with this cache when it is built. The name is complete here, unlike the prefix Head returns.
  fs.LoadPrevD01Cache(ctx, db.name() + ".202511_0_slik_d01");
  fs.OpenWriters(ctx, Head("202512_0"));
  SlikRow changed = Loan(1);
  changed["kodepos"] = DbValue::Bytes("54321");
  // Loan(2) is the same debtor as in November; only the amount passed with it differs, 0 instead
  // of 1000, and that alone must give U.
  SlikRow zero = Loan(2);
  fs.InsertDataD01(ctx, Loan(0), Head("202512_0"), false, 1000, period);
  fs.InsertDataD01(ctx, changed, Head("202512_0"), false, 1000, period);
  fs.InsertDataD01(ctx, zero, Head("202512_0"), false, 0, period);
  fs.InsertDataD01(ctx, Loan(3), Head("202512_0"), false, 1000, period);  // new: by its date
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  auto rs = db.pool()->Query("SELECT cif, operasi_data, penghasilan_kotor FROM " +
                             T("202512_0", "D01") + " ORDER BY id");
  // Id order is insert order, so the four rows are the unchanged debtor, the changed postcode, the
  // zero amount and the debtor November did not have.
  ASSERT_EQ(rs.rows.size(), 4u);
  EXPECT_EQ(*rs.rows[0][1], "T");
  EXPECT_EQ(*rs.rows[1][1], "U");
  EXPECT_EQ(*rs.rows[2][1], "U");
  EXPECT_EQ(*rs.rows[3][1], "U");
  EXPECT_EQ(*rs.rows[0][2], "1500000.50");

  // A missing previous table loads nothing, so the date alone decides.
  fs.ClearCaches();
  // No October table was created, and the load must put up with that. Loan(0), which gave T
  // against November, now gives U.
  fs.LoadPrevD01Cache(ctx, db.name() + ".202510_0_slik_d01");
  // Reopening empties December's tables again, so the query below finds just the one row inserted
  // here.
  fs.OpenWriters(ctx, Head("202512_0"));
  fs.InsertDataD01(ctx, Loan(0), Head("202512_0"), false, 1000, period);
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  EXPECT_EQ(Scalar("SELECT operasi_data FROM " + T("202512_0", "D01")), "U");
}

TEST_F(SlikWriters, ConcurrentBuildersLoseNoRow) {
  MakeTables("202512_0");
  Context ctx;
  fs.OpenWriters(ctx, Head("202512_0"));
  std::vector<std::thread> workers;
  // Each thread gets its own range, w * 800 + i, from 0 to 3199 overall, so no two rows share a
  // key and a missing row can only be a lost one. w is captured by value because the loop changes
  // it while the threads run.
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < 800; ++i) {
        const int n = w * 800 + i;
        F01(ctx, "202512_0", n);
        fs.InsertDataF06(ctx, Loan(n), "Aktif", Head("202512_0"), false, 1000, "", period);
        fs.InsertDataP01(ctx, Loan(n), Head("202512_0"), period, 1000);  // no guarantor
      }
    });
  // All builders must be finished before the flush, or rows appended later would miss the commit.
  // 3200 rows are six full batches and 200 left for FlushAll.
  for (auto& t : workers) t.join();
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  EXPECT_EQ(Count("202512_0", "F01"), 3200);
  EXPECT_EQ(Count("202512_0", "F06"), 3200);
  EXPECT_EQ(Count("202512_0", "P01"), 0);
  EXPECT_TRUE(fs.SkipMessage().empty());
}

// The core tables the caches read, with rows whose keys are written in other forms.
void MakeCore(PooledScratchDb& db, bool relasi) {
  // The collateral's account column changes its name with the layout: no_rekening_agunan when a
  // link table holds the accounts, no_rekening when the collateral row does.
  db.Exec(std::string("CREATE TABLE kre_agunan (agunan_id VARCHAR(25) PRIMARY KEY, ") +
          (relasi ? "no_rekening_agunan" : "no_rekening") +
          " VARCHAR(25), slik_agunan_id VARCHAR(25), kode_kantor VARCHAR(5), tgl_register DATE,"
          " kode_jenis_agunan VARCHAR(10), jenis_agunan_detail VARCHAR(10),"
          " slik_kode_jenis_agunan VARCHAR(10), ikatan_agunan_detail VARCHAR(5),"
          " slik_kode_jenis_pengikatan VARCHAR(5), slik_tgl_pengikatan DATE,"
          " slik_status_agunan VARCHAR(5), slik_peringkat VARCHAR(10),"
          " slik_kode_lembaga_pemeringkat VARCHAR(10), pemilik_agunan VARCHAR(100),"
          " slik_nama_pemilik VARCHAR(100), bukti_milik VARCHAR(60),"
          " slik_bukti_kepemilikan VARCHAR(60), alamat_agunan VARCHAR(200),"
          " slik_alamat_agunan VARCHAR(200), slik_kode_kab_lokasi VARCHAR(10),"
          " nilai_njop_detail DECIMAL(20,2), nilai_taksasi_detail DECIMAL(20,2),"
          " nilai_agunan_bank DECIMAL(20,2), nilai_agunan DECIMAL(20,2),"
          " slik_nilai_agunan_pelapor DECIMAL(20,2), slik_nilai_agunan_independen DECIMAL(20,2),"
          " tgl_penilaian DATE, slik_tgl_penilian_ljk DATE,"
          " slik_nama_penilai_independen VARCHAR(100), slik_tgl_penilaian_independen DATE,"
          " slik_status_paripasu VARCHAR(1), slik_persentase_paripasu DECIMAL(7,2),"
          " asuransi VARCHAR(60), slik_diasuransikan VARCHAR(1), slik_keterangan VARCHAR(200))");
  const std::string rek = relasi ? "NULL" : "'1234'";
  // AG1 has its reporting fields filled and AG2 has them blank, so one read exercises both the
  // stored values and the fallbacks. With the link table the account here is NULL and can only
  // come from the links.
  db.Exec("INSERT INTO kre_agunan (agunan_id, " +
          std::string(relasi ? "no_rekening_agunan" : "no_rekening") +
          ", slik_agunan_id, slik_kode_jenis_agunan, slik_tgl_pengikatan, nilai_agunan,"
          " slik_alamat_agunan, kode_kantor) VALUES"
          " ('AG1', " + rek + ", 'SL-1', 'A01', '2024-01-02', 750000, 'Jl. Mawar 1', '002'),"
          " ('AG2', " + rek + ", '', '', NULL, NULL, NULL, NULL),"
          " ('AG3', " + rek + ", '', '', NULL, NULL, NULL, NULL)");
  if (relasi) {
    db.Exec("CREATE TABLE kre_agunan_relasi (agunan_id VARCHAR(25), no_rekening VARCHAR(25))");
    // '1234' and '001-234' are two spellings of the account the tests ask for. AG3 belongs to 999
    // and must stay out of the result.
    db.Exec("INSERT INTO kre_agunan_relasi VALUES ('AG1', '1234'), ('AG2', '001-234'),"
            " ('AG3', '999')");
  } else {
    // Gives AG3 the same foreign account as in the link table, so both layouts must yield the same
    // two collaterals.
    db.Exec("UPDATE kre_agunan SET no_rekening = '999' WHERE agunan_id = 'AG3'");
  }
  db.Exec("CREATE TABLE kre_data_agunan_trans (id_trans INT PRIMARY KEY, no_rekening VARCHAR(25),"
          " agunan_id VARCHAR(25), kode_trans VARCHAR(5), tgl_trans DATE)");
  // One transaction lies before December, one within it and one after, so each cutoff picks a
  // different code.
  db.Exec("INSERT INTO kre_data_agunan_trans VALUES (1, '001234', 'AG1', '05', '2025-10-01'),"
          " (2, '001234', 'AG1', '02', '2025-12-15'), (3, '001234', 'AG1', '03', '2026-01-05')");
  db.Exec("CREATE TABLE slik_keuangan (id INT AUTO_INCREMENT PRIMARY KEY, nasabah_id VARCHAR(20),"
          " tgl_laporan DATE, kode_kantor VARCHAR(5), aset DECIMAL(20,2), aset_lancar DECIMAL(20,2),"
          " kas DECIMAL(20,2), piutang_lancar DECIMAL(20,2), investasi_lancar DECIMAL(20,2),"
          " aset_tidak_lancar DECIMAL(20,2), piutang_tidak_lancar DECIMAL(20,2),"
          " liabilitas DECIMAL(20,2), liabilitas_jnk_pendek DECIMAL(20,2),"
          " pinjaman_jnk_pendek DECIMAL(20,2), utang_jnk_pendek DECIMAL(20,2),"
          " liabilitas_jnk_panjang DECIMAL(20,2), pinjaman_jnk_panjang DECIMAL(20,2),"
          " ekuitas DECIMAL(20,2), pendapatan_operasional DECIMAL(20,2),"
          " beban_operasional DECIMAL(20,2), laba_rugi_sebelum_pajak DECIMAL(20,2),"
          " laba_rugi_tahun_berjalan DECIMAL(20,2))");
  // The later statement stored first: the order of the read decides, not the insert.
  db.Exec("INSERT INTO slik_keuangan (nasabah_id, tgl_laporan, kode_kantor, aset, kas) VALUES"
          " ('000123', '2025-06-30', '001', 2, 7), ('000123', '2024-12-31', '001', 1, NULL),"
          " ('12345678', '2025-06-30', '001', 3, 3)");
  db.Exec("CREATE TABLE slik_pemilik (id INT AUTO_INCREMENT PRIMARY KEY, nasabah_id VARCHAR(20),"
          " no_identitas_pemilik VARCHAR(40), jenis_identitas_pemilik VARCHAR(5),"
          " nama_pemilik VARCHAR(100), jenis_kelamin_pemilik VARCHAR(1), alamat_pemilik VARCHAR(200),"
          " kelurahan_pemilik VARCHAR(60), kecamatan_pemilik VARCHAR(60), kota_kab_pemilik VARCHAR(10),"
          " kode_jabatan_pemilik VARCHAR(5), pangsa_kepemilikan DECIMAL(5,2), status_pemilik VARCHAR(5),"
          " kode_kantor VARCHAR(5))");
  // The same owner twice, under two spellings of the debtor and of the identity number; the M01
  // checks expect them to merge into one.
  db.Exec("INSERT INTO slik_pemilik (nasabah_id, no_identitas_pemilik, nama_pemilik,"
          " pangsa_kepemilikan) VALUES ('000123', '31-01', 'Ani', 33.5), ('123', '3101', 'Ani', 33.5)");
  db.Exec("CREATE TABLE kretrans (kretrans_id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(25),"
          " tgl_trans DATE, my_kode_trans INT, pokok DECIMAL(20,2))");
  // Only the first two rows count, 40 + 2 = 42: the third has code 200, just past the range, and
  // the fourth falls on the last day of November. The account is stored with spaces and a hyphen,
  // which the lookup has to see through.
  db.Exec("INSERT INTO kretrans (no_rekening, tgl_trans, my_kode_trans, pokok) VALUES"
          " (' 001-234 ', '2025-12-01', 100, 40), (' 001-234 ', '2025-12-31', 199, 2),"
          " (' 001-234 ', '2025-12-31', 200, 9), (' 001-234 ', '2025-11-30', 100, 9)");
  db.Exec("CREATE TABLE app_kode_kantor (kode_kantor VARCHAR(5), sandi_bank VARCHAR(10))");
  db.Exec("INSERT INTO app_kode_kantor VALUES ('001', '602001'), ('002', '602002')");
}

SlikRow Debtor(const char* id) {
  SlikRow r;
  r["nasabah_id"] = DbValue::Bytes(id);
  r["no_rekening"] = DbValue::Bytes("001-234");
  r["tgl_realisasi"] = DbValue::Bytes("2024-02-03");
  r["kode_kantor"] = DbValue::Bytes("002");
  return r;
}

TEST_F(SlikWriters, FinancialOwnerDisbursementAndTransactionCachesMatchEveryKeyForm) {
  MakeCore(db, true);
  MakeTables("202512_0");
  Context ctx;
  // The caches are filled while the core tables still exist; two of those tables are dropped
  // further down, and the answers must then come from memory.
  fs.LoadKeuanganCache(ctx);
  fs.LoadPemilikCache(ctx);
  fs.LoadRealisasiBulanCache(ctx, period);
  fs.LoadAgunanCache(ctx);
  fs.LoadKantorCache(ctx);
  {
    // Without the owner cache: one query a debtor, or (SLIK_INSERT_M01 "TIDAK") the owner keys
    // read once, which answer after the table is gone.
    FunctionSlik direct(db.pool(), db.name(), &sysparam), keys(db.pool(), db.name(), &sysparam);
    // Only keys gets the owner keys loaded, while direct has to query, so the two objects show
    // both ways to the same answer.
    keys.LoadPemilikKeys(ctx);
    EXPECT_TRUE(direct.HasPemilik(ctx, "0123", ""));
    EXPECT_TRUE(direct.HasPemilik(ctx, "", "00-0123"));
    EXPECT_FALSE(direct.HasPemilik(ctx, "999", ""));
    // With the table renamed away, keys still answers from what it read, and direct has nothing to
    // query.
    db.Exec("RENAME TABLE slik_pemilik TO slik_pemilik_x");
    EXPECT_TRUE(keys.HasPemilik(ctx, "0000000123", ""));
    EXPECT_FALSE(keys.HasPemilik(ctx, "999", ""));
    EXPECT_FALSE(direct.HasPemilik(ctx, "0123", ""));  // a failed query answers no
    db.Exec("RENAME TABLE slik_pemilik_x TO slik_pemilik");
  }
  // Once loaded a miss is final: the core tables are not read again.
  db.Exec("DROP TABLE slik_keuangan");
  db.Exec("DROP TABLE slik_pemilik");
  fs.OpenWriters(ctx, Head("202512_0"));
  for (const char* id : {"000123", "123", "00000123", "000000123", " 000123 "})
    EXPECT_EQ(fs.InsertDataK01(ctx, Debtor(id), Head("202512_0"), period, 1), 1) << id;
  // The statement is stored under '12345678'; one or two leading zeros in the debtor's number must
  // still find it.
  EXPECT_EQ(fs.InsertDataK01(ctx, Debtor("012345678"), Head("202512_0"), period, 1), 1);
  EXPECT_EQ(fs.InsertDataK01(ctx, Debtor("0012345678"), Head("202512_0"), period, 1), 1);
  // A debtor without a statement adds no row and returns 0, even though the table is gone by now.
  EXPECT_EQ(fs.InsertDataK01(ctx, Debtor("999"), Head("202512_0"), period, 1), 0);
  for (const char* id : {"000123", "123", "0000123", "00000123", "000000123", "0000000123"})
    EXPECT_TRUE(fs.HasPemilik(ctx, id, "")) << id;
  EXPECT_FALSE(fs.HasPemilik(ctx, "999", "000"));
  // One owner under every key form, and its twin stored as "3101": written once a CIF.
  EXPECT_EQ(fs.InsertDataM01(ctx, Debtor("000123"), Head("202512_0"), period, 1), 1);
  // The second call for the same CIF adds nothing. "0000123" finds the same owner but is written
  // as a CIF of its own, which makes the two M01 rows counted below.
  EXPECT_EQ(fs.InsertDataM01(ctx, Debtor("000123"), Head("202512_0"), period, 1), 0);
  EXPECT_EQ(fs.InsertDataM01(ctx, Debtor("0000123"), Head("202512_0"), period, 1), 1);
  fs.InsertDataF01(ctx, Debtor("77"), "Aktif", Head("202512_0"), false, 0, "", period);
  fs.FlushAll(ctx, "");
  fs.CommitWriters();
  // Of the two statements for this debtor the one of 2025-06-30 is used, with assets 2 and cash 7,
  // although it was stored before the older one.
  EXPECT_EQ(Scalar("SELECT CONCAT(aset, '/', kas_dan_setara_kas, '/', posisi_laporan_keuangan) FROM " +
                   T("202512_0", "K01") + " WHERE cif = '000123'"),
            "2.00/7.00/2025-06-30");
  // The identity number loses its hyphen, 31-01 to 3101, and the share of 33.5 is stored as the
  // whole number 34.
  EXPECT_EQ(Scalar("SELECT CONCAT(no_identitas, '/', pangsa_kepemilikan) FROM " + T("202512_0", "M01") +
                   " WHERE cif = '000123'"),
            "3101/34.00");
  EXPECT_EQ(Count("202512_0", "M01"), 2);
  // December's disbursements (codes 100…199) only; the office's bank code as source of funds.
  EXPECT_EQ(Scalar("SELECT CONCAT(realisasi, '/', sumber_dana) FROM " + T("202512_0", "F01")),
            "42.00/602002");

  // The cutoff of 2025-12-31 leaves out January's 03 and gives 02; an empty cutoff takes the
  // latest of all, 03. A cutoff before every transaction gives the earliest one's code, 05, and a
  // collateral without transactions gives 01. The lower-case "ag1" must match AG1.
  struct Trans {
    const char* id;
    const char* cutoff;
    const char* code;
  } trans[] = {{"AG1", "2025-12-31", "02"}, {"AG1", "", "03"}, {"ag1", "2025-01-01", "05"},
               {"AG9", "2025-12-31", "01"}};
  for (const Trans& t : trans)
    EXPECT_EQ(fs.getLatestKodeTrans("001234", "", t.id, t.cutoff), t.code) << t.id << t.cutoff;
}

// Cached and queried collateral give the same rows, with and without the link table.
void BothCollateralPaths(PooledScratchDb& db, bool relasi) {
  MakeCore(db, relasi);
  FixedSysParam sp;
  // Each run has its own FunctionSlik and its own tables, so nothing cached in the first can
  // answer for the second. Loading the collateral cache is the only difference between them.
  auto run = [&](const std::string& prefix, bool cached) {
    FunctionSlik f(db.pool(), db.name(), &sp);
    for (const char* c : kCodes) {
      std::string lower = c;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
      db.Exec(SegmentDdl("`" + db.name() + "`.`" + prefix + "_slik_" + lower + "`", c));
    }
    Context ctx;
    if (cached) f.LoadAgunanCache(ctx);
    const std::string head = db.name() + "." + prefix + "_";
    f.OpenWriters(ctx, head);
    SlikRow row = Debtor("N1");
    // Two rows, AG1 and AG2; AG3 hangs on another account.
    EXPECT_EQ(f.InsertDataA01(ctx, row, "Aktif", "F01", false, 500, head,
                              utils::ParseFlexibleDate("2025-12-31")),
              2);
    f.FlushAll(ctx, "");
    f.CommitWriters();
    auto rs = db.pool()->Query(
        "SELECT kode_register_agunan, no_rekening, cif, kode_jenis_agunan, tanggal_pengikatan,"
        " nilai_agunan, nilai_agunan_menurut_ljk, alamat_agunan, kode_kantor_cabang, operasi_data"
        " FROM `" + db.name() + "`.`" + prefix + "_slik_a01` ORDER BY kode_register_agunan");
    std::string out;
    for (const auto& r : rs.rows) {
      // NULL is printed as "<null>" so that it cannot pass for an empty string when the two texts
      // are compared.
      for (const auto& c : r) out += c.value_or("<null>") + "|";
      out += "\n";
    }
    return out;
  };
  const std::string cached = run("c", true);
  const std::string queried = run("q", false);
  EXPECT_EQ(cached, queried);
  // Equal outputs could still be equally wrong, so one is also checked against fixed text. AG2,
  // with blank fields, takes its own id, the loan's date 2024-02-03, the amount 500 passed in and
  // the debtor's office 002; AG1 keeps its stored values, with SL-1 written as SL1.
  EXPECT_EQ(cached,
            "AG2|001234|N1|AN0299|2024-02-03|0.00|500.00|KANTOR CABANG|002|U|\n"
            "SL1|001234|N1|A01|2024-01-02|0.00|750000.00|Jl. Mawar 1|002|U|\n");
}

TEST(SlikCollateralPaths, WithTheLinkTable) {
  PooledScratchDb db;
  BothCollateralPaths(db, true);
}

TEST(SlikCollateralPaths, WithTheAccountColumn) {
  PooledScratchDb db;
  BothCollateralPaths(db, false);
}

TEST(SlikResolveTable, QualifiedUnqualifiedAndQuoted) {
  using slik::pipeline::resolveSLIKTable;
  EXPECT_EQ(resolveSLIKTable("bpr_pelaporan.202501_0_", "slik_f01"),
            "`bpr_pelaporan`.`202501_0_slik_f01`");
  // Quotes already present are taken off before the name is joined and quoted again; otherwise the
  // suffix would land outside them.
  EXPECT_EQ(resolveSLIKTable("`bpr_pelaporan`.`202501_0_`", "slik_f01"),
            "`bpr_pelaporan`.`202501_0_slik_f01`");
  // Without a dot there is no database part, and the table is left to the connection's current
  // database.
  EXPECT_EQ(resolveSLIKTable("202501_0_", "slik_d01"), "`202501_0_slik_d01`");
  // A backtick within a name would end the quoting early, so such a name is refused rather than
  // escaped; the semicolon below is refused as well.
  EXPECT_THROW(resolveSLIKTable("x.a`b_", "slik_d01"), Error);
  EXPECT_THROW(resolveSLIKTable("x.a;DROP_", "slik_d01"), Error);
}

}  // namespace
}  // namespace rovalt::testing
