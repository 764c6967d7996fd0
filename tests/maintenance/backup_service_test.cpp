// Backups and restores against the real MariaDB: round trips keep every value, refusals change
// nothing, a failing table keeps its rows.
#include <regex>

#include "backup_fixture.h"
#include "pkg/tablemap/table_map.h"

namespace rovalt::testing {
namespace {

using service::BackupService;

// Every helper takes its own lease and gives it back on return, so a test must not hold a lease of
// its own while it calls one: the second Begin() would throw BackupBusy.
class BackupServiceTest : public BackupBank {
 protected:
  // Hands back the path of a copy, not of the spooled file, so the result can still be read after
  // the lease and the handle have ended.
  std::string BackupSlik(const std::string& type = "SLIK") {
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupByType(lease, type, "202401_0");
    return WriteFile(ReadAll(f.path()));  // the handle goes: its file with it
  }
  // The restore's failure text, "" on success.
  std::string RestoreType(const std::string& type, const std::string& path, const std::string& prefix) {
    // Begin() stands outside the try, so a busy service escapes as an exception and cannot pass
    // for a restore's refusal text.
    auto lease = svc_->Begin();
    try {
      svc_->RestoreByType(lease, type, path, prefix);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // Same contract as RestoreType: "" means that the restore returned normally, and otherwise the
  // text is the exception's what().
  std::string RestoreFull(const std::string& path) {
    auto lease = svc_->Begin();
    try {
      svc_->RestoreFullPelaporan(lease, path);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
};

TEST_F(BackupServiceTest, TypeBackupStreamsEveryValueAndTheRestoreBringsItBack) {
  MakeSlikTables("202401_0");
  const auto before = SlikChecksums("202401_0");
  std::string name;
  std::string text;
  {
    // The block ends the file handle and the lease together. Both must be gone before the spool is
    // checked for emptiness and before RestoreType takes its own lease.
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupByType(lease, "SLIK", "202401_0");
    name = f.name();
    text = ReadAll(f.path());
    // While the handle lives, the spool holds exactly this one file, listed under the same name
    // that the handle reports.
    EXPECT_EQ(Spooled(), std::vector<std::string>{name});
  }
  EXPECT_TRUE(Spooled().empty());
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(SLIK-backup-\d{13}\.zo4vezeve)"))) << name;

  const json::Json doc = json::Json::parse(text);
  EXPECT_EQ(text, json::Encode(doc, 2));  // sorted keys, two spaces, the system's escapes
  // The keys are bare table names: 202401_0_slik_d01 is stored as slik_d01, and the restore puts
  // the prefix back from its argument.
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  auto sorted = kSlikTables;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  const auto& r = doc["slik_d01"];
  // ASSERT rather than EXPECT, because the lines below index into the rows and must not run on a
  // shorter array.
  ASSERT_EQ(r.size(), 3u);
  // An empty string and NULL have to stay apart in the file, or the restore could not tell which
  // of the two to write.
  EXPECT_EQ(r[0]["nama"], "");
  EXPECT_TRUE(r[1]["nama"].is_null());
  EXPECT_EQ(r[0]["tgl"], "2024-01-31");
  // The decimal travels as text, which keeps its trailing zero; as a JSON number 1234.50 would
  // come back as 1234.5.
  EXPECT_EQ(r[0]["nilai"], "1234.50");
  EXPECT_EQ(r[0]["waktu"], "2024-01-31 13:45:10");
  // The same column gives a full timestamp in row 0 and a bare date in row 1, so the restore has
  // to accept both forms.
  EXPECT_EQ(r[1]["waktu"], "2024-02-01");
  // This is the largest signed 64-bit value, 2^63 - 1. A detour through double, exact only up to
  // 2^53, would change it.
  EXPECT_EQ(r[0]["jumlah"], 9223372036854775807LL);
  EXPECT_TRUE(r[0]["rasio"].is_number());

  // Changed rows, a lost row, an extra row: the restore puts the backup back exactly.
  for (const auto& t : kSlikTables) {
    const std::string q = "`" + rep_ + "`.`202401_0_" + t + "`";
    // Three kinds of damage, so that a restore that merely inserts or updates is caught: inserting
    // only missing ids would keep 'diubah', and an upsert would keep row 99.
    Exec("UPDATE " + q + " SET nama = 'diubah', waktu = '2030-01-01 00:00:01', jumlah = 1");
    Exec("DELETE FROM " + q + " WHERE id = 3");
    Exec("INSERT INTO " + q + " (id) VALUES (99)");
  }
  const std::string path = WriteFile(text);
  // The backup was taken as "SLIK" and is restored as "slik": the letter case of the type does not
  // matter.
  EXPECT_EQ(RestoreType("slik", path, "202401_0"), "");
  EXPECT_EQ(SlikChecksums("202401_0"), before);
  // These counts look at '' and NULL directly, so the difference is tested even apart from the
  // checksums.
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.`202401_0_slik_d01` WHERE nama = ''"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.`202401_0_slik_d01` WHERE nama IS NULL"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.`202401_0_slik_d01` WHERE catatan = ''"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.`202401_0_slik_d01` WHERE kode = ''"), "1");
  // The progress outlives the operation: RestoreType has already given its lease back when this
  // reads the final state, with the table name cleared and 100 percent.
  EXPECT_EQ(svc_->tracker().Get().ToJson().dump(),
            R"({"phase":"Restore","table":"","percent":100,"message":"Restore selesai"})");
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(BackupServiceTest, RefusalsChangeNothing) {
  MakeSlikTables("202401_0");
  const std::string good = ReadAll(BackupSlik());
  json::Json doc = json::Json::parse(good);
  // A row the table refuses (too long for VARCHAR(40)) in a table the file holds after others.
  json::Json rejected = doc;
  rejected["slik_d01"][1]["nama"] = std::string(50, 'x');
  // Assigning a Json copies it deeply, so each variant carries just its own defect and doc stays
  // intact for the next one.
  json::Json foreign = doc;
  foreign["nasabah"] = json::Json::array({json::Json{{"id", 1}}});
  json::Json bad_column = doc;
  bad_column["slik_f01"][2]["tidak_ada"] = 1;
  // The content is unchanged here; the defect is on the database side, where the table is dropped
  // on the next line.
  json::Json missing_table = doc;
  // The table stays missing for all the cases. The expected texts show that a foreign table or an
  // unknown column is still reported ahead of it.
  Exec("DROP TABLE `" + rep_ + "`.`202401_0_slik_m01`");

  // Moves the database away from the file's content. Without this, a restore that wrongly went
  // through would write the same values back and the checksums would not notice.
  for (const auto& t : kSlikTables)
    if (t != "slik_m01") Exec("UPDATE `" + rep_ + "`.`202401_0_" + t + "` SET jumlah = 7 WHERE id = 1");
  std::map<std::string, std::string> before;
  // Taken after the update, so the reference is the changed state. slik_m01 is left out because it
  // no longer exists.
  for (const auto& t : kSlikTables)
    if (t != "slik_m01") before[t] = Checksum(rep_, "202401_0_" + t);

  // file holds the content itself; the loop writes it to disk and passes the path on.
  struct Case {
    std::string type, prefix, file, error;
  };
  // The error is compared as a prefix. The truncated file needs this, since only the part up to
  // "format backup tidak valid: " is fixed and the rest varies with the parse error.
  const std::vector<Case> cases = {
      {"lapbul", "202401_0", good, "tipe backup tidak dikenal: lapbul"},
      {"slik", "2024`01_0", good, "prefix tabel '2024`01_0' tidak valid untuk tipe slik"},
      {"slik", "202402_0", good, "prefix tabel '202402_0' tidak terdaftar untuk tipe slik"},
      {"slik", "", good, "prefix tabel wajib diisi untuk tipe slik"},
      {"pokok", "202401_0", good, "prefix tabel tidak dipakai untuk tipe pokok"},
      {"slik", "202401_0", foreign.dump(), "tabel nasabah bukan bagian dari backup slik"},
      {"slik", "202401_0", bad_column.dump(), "kolom tidak_ada tidak ada di tabel 202401_0_slik_f01"},
      {"slik", "202401_0", missing_table.dump(), "tabel 202401_0_slik_m01 tidak ditemukan"},
      {"slik", "202401_0", "[1]", "format backup tidak valid: isi berkas harus berupa objek JSON"},
      {"slik", "202401_0", good.substr(0, good.size() / 2), "format backup tidak valid: "},
  };
  for (const auto& c : cases) {
    const std::string err = RestoreType(c.type, WriteFile(c.file), c.prefix);
    EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.type << " " << c.prefix;
    // Checked after every case and not once at the end, so a failure names the case that wrote
    // something.
    for (const auto& [t, sum] : before) EXPECT_EQ(Checksum(rep_, "202401_0_" + t), sum) << c.error << " " << t;
  }
  // The prefix is checked for backups too.
  auto lease = svc_->Begin();
  // This lease lasts until the end of the test, so RestoreType cannot be called from here on.
  EXPECT_THROW(svc_->BackupByType(lease, "slik", "202402_0"), Error);
  EXPECT_THROW(svc_->BackupByType(lease, "lapbul", ""), Error);
}

TEST_F(BackupServiceTest, AFailingTableKeepsItsRowsAndTheTablesBeforeItStayRestored) {
  MakeSlikTables("202401_0");
  json::Json doc = json::Json::parse(ReadAll(BackupSlik()));
  // Only the value is bad: the table and its columns are known, so the checks made up front pass
  // and the error comes after slik_a01 has already been restored.
  doc["slik_d01"][1]["nama"] = std::string(50, 'x');  // the table refuses it at INSERT
  // The backtick is left open on purpose; each use appends the table name and the closing one.
  const std::string q = "`" + rep_ + "`.`202401_0_";
  // One table before the failing one, the failing one itself and one after it, all set to a value
  // that the file does not hold, so each outcome can be told apart.
  for (const auto& t : {"slik_a01", "slik_d01", "slik_f01"}) Exec("UPDATE " + q + t + "` SET jumlah = 7");
  const std::string d01 = Checksum(rep_, "202401_0_slik_d01");
  const std::string f01 = Checksum(rep_, "202401_0_slik_f01");

  const std::string err = RestoreType("slik", WriteFile(doc.dump()), "202401_0");
  // 37 characters: 30 for "gagal restore tabel slik_d01: " and 7 for the start of the server's own
  // message, which is not pinned further.
  EXPECT_EQ(err.substr(0, 37), "gagal restore tabel slik_d01: Data to") << err;
  EXPECT_EQ(Checksum(rep_, "202401_0_slik_d01"), d01);  // rolled back: old rows, all of them
  EXPECT_EQ(Checksum(rep_, "202401_0_slik_f01"), f01);  // after the failure: untouched
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + q + "slik_a01` WHERE jumlah = 7"), "0");  // before it: restored
  // After a failure the tracker still names the table at which the restore stopped.
  EXPECT_EQ(svc_->tracker().Get().table, "slik_d01");
}

TEST_F(BackupServiceTest, CoreTablesWithoutTransactionsAreSwappedInWhole) {
  // MyISAM ignores ROLLBACK, so deleting and reinserting inside a transaction could not bring the
  // old rows back after an error. The old content must survive in another way.
  Exec("CREATE TABLE lbi_2018_00 (id INT PRIMARY KEY, nama_bpr VARCHAR(20) NOT NULL, tgl DATE) "
       "ENGINE=MyISAM");
  Exec("INSERT INTO lbi_2018_00 VALUES (1, 'BPR Maju', '2024-01-31'), (2, 'Cabang', NULL)");
  const std::string before = Checksum(main_, "lbi_2018_00");
  std::string text;
  {
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupByType(lease, "pokok", "");
    text = ReadAll(f.path());
  }
  const json::Json doc = json::Json::parse(text);
  // The count follows the type's table list and not what exists, because a missing table still
  // gets an entry.
  EXPECT_EQ(doc.size(), 21u);
  EXPECT_EQ(doc["lbi_2018_00"][0]["nama_bpr"], "BPR Maju");
  EXPECT_EQ(doc["lbi_2018_00_1"], json::Json::array());  // missing tables: []

  // Makes the current rows differ from the file, so that the check after the failed restore can
  // tell kept rows from restored ones.
  Exec("UPDATE lbi_2018_00 SET nama_bpr = 'Lain'");
  json::Json broken = doc;
  // The rows have ids 1 and 2; giving the second one id 1 breaks the primary key only after the
  // first row was acceptable.
  broken["lbi_2018_00"][1]["id"] = 1;  // a second row with the same key: refused by the table
  EXPECT_EQ(RestoreType("pokok", WriteFile(broken.dump()), "").substr(0, 33),
            "gagal restore tabel lbi_2018_00: ");
  // Both old rows are still there. Had the table been emptied and filled in place, the list would
  // be empty or start with 'BPR Maju'.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(nama_bpr) FROM lbi_2018_00"), "Lain,Lain");
  // The failed attempt must also clear away its scratch table, whose name starts with rvrs.
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_ +
                "' AND TABLE_NAME LIKE 'rvrs%'"),
            "0");

  EXPECT_EQ(RestoreType("POKOK", WriteFile(text), ""), "");
  EXPECT_EQ(Checksum(main_, "lbi_2018_00"), before);
  // The swap puts another physical table under this name, so the engine has to be carried over and
  // is checked separately from the rows.
  EXPECT_EQ(One("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_ +
                "' AND TABLE_NAME = 'lbi_2018_00'"),
            "MyISAM");
  EXPECT_EQ(RestoreType("pokok", WriteFile(text), "202401_0"), "prefix tabel tidak dipakai untuk tipe pokok");
}

TEST_F(BackupServiceTest, ManyRowsAndRowsNearThePacketBoundRoundTrip) {
  // 1,203 rows: three INSERT batches of at most 500, and three rows of 6 MiB that share no
  // statement (half the 16 MiB packet holds one).
  Exec("CREATE TABLE `" + rep_ + "`.big_t (id INT PRIMARY KEY, isi LONGTEXT) ENGINE=InnoDB");
  // seq_1_to_1200 is a virtual table of MariaDB's Sequence engine, which yields the numbers 1 to
  // 1200 without a loop of inserts.
  Exec("INSERT INTO `" + rep_ + "`.big_t SELECT seq, CONCAT('baris ', seq) FROM seq_1_to_1200");
  for (int i = 0; i < 3; ++i) {
    // REPEAT builds the 6 MiB on the server, so this statement stays small. The ids are 2000 to
    // 2002, filled with a, b and c, so a mixed-up row would show in the checksum.
    Exec("INSERT INTO `" + rep_ + "`.big_t VALUES (" + std::to_string(2000 + i) + ", REPEAT('" +
         std::string(1, static_cast<char>('a' + i)) + "', 6 * 1024 * 1024))");
  }
  const std::string before = Checksum(rep_, "big_t");
  std::string path;
  {
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupFullPelaporan(lease);
    path = WriteFile(ReadAll(f.path()));
  }
  // Removes ids 601 to 1200 and the three large rows, 603 in all; the restore has to go from 600
  // rows back to 1,203.
  Exec("DELETE FROM `" + rep_ + "`.big_t WHERE id > 600");
  EXPECT_EQ(RestoreFull(path), "");
  EXPECT_EQ(Checksum(rep_, "big_t"), before);
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.big_t"), "1203");
}

TEST_F(BackupServiceTest, DemoBankMasterDataComesBackAfterItWasChanged) {
  LoadDemoBank();
  std::map<std::string, std::string> before;
  // Records every table of the type, not just the one changed below, so that side effects on the
  // others show up at the end.
  for (const auto& t : tablemap::BackupTablesByType("pokok")) before[t] = Checksum(main_, t);
  std::string text;
  {
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupByType(lease, "pokok", "");
    text = ReadAll(f.path());
  }
  const json::Json doc = json::Json::parse(text);
  // An empty table would make the count comparison pass as 0 against 0 and leave no row 0 to read.
  ASSERT_FALSE(doc["lbi_2018_00"].empty());
  EXPECT_EQ(std::to_string(doc["lbi_2018_00"].size()), One("SELECT COUNT(*) FROM lbi_2018_00"));
  // Matching row 0 of the file with the lowest id also ties the start of the backup to id order.
  const std::string name = One("SELECT nama_bpr FROM lbi_2018_00 ORDER BY id LIMIT 1");
  EXPECT_EQ(doc["lbi_2018_00"][0]["nama_bpr"], name);

  Exec("UPDATE lbi_2018_00 SET nama_bpr = 'BPR Lain'");
  // A superfluous prefix is refused rather than ignored, and the next line shows that the changed
  // name was left alone.
  EXPECT_EQ(RestoreType("pokok", WriteFile(text), "202401_0"), "prefix tabel tidak dipakai untuk tipe pokok");
  EXPECT_EQ(One("SELECT nama_bpr FROM lbi_2018_00 ORDER BY id LIMIT 1"), "BPR Lain");
  EXPECT_EQ(RestoreType("pokok", WriteFile(text), ""), "");
  EXPECT_EQ(One("SELECT nama_bpr FROM lbi_2018_00 ORDER BY id LIMIT 1"), name);
  for (const auto& [t, sum] : before) EXPECT_EQ(Checksum(main_, t), sum) << t;
}

TEST_F(BackupServiceTest, OneOperationAtATime) {
  auto lease = svc_->Begin();
  EXPECT_THROW(svc_->Begin(), service::BackupBusy);
  { auto moved = std::move(lease); }
  // The lease was moved into a block that has ended, which freed the service. The moved-from
  // variable is still in scope, so this also shows that it no longer holds anything.
  EXPECT_NO_THROW(svc_->Begin());
}

// The reporting database of the full round trip: tables of both engines, a view, a name whose
// letter case a backup from elsewhere may have lost.
class FullBackupTest : public BackupServiceTest {
 protected:
  void SetUp() override {
    BackupServiceTest::SetUp();
    Exec("CREATE TABLE `" + rep_ + "`.t_a (id INT PRIMARY KEY, nama VARCHAR(20), waktu DATETIME, "
         "catatan TEXT) ENGINE=InnoDB");
    Exec("INSERT INTO `" + rep_ + "`.t_a VALUES (1, '', '2024-03-05 13:45:10', NULL), (2, NULL, "
         "'2024-03-06 00:00:00', '')");
    Exec("CREATE TABLE `" + rep_ + "`.t_b (id INT PRIMARY KEY, kode CHAR(2) NOT NULL) ENGINE=MyISAM");
    Exec("INSERT INTO `" + rep_ + "`.t_b VALUES (1, 'AB'), (2, 'CD')");
    // No ENGINE clause, so the server's default applies. The capital A matters to the test about
    // lost letter case.
    Exec("CREATE TABLE `" + rep_ + "`.`202401_0_ltbpr_A0301` (id INT PRIMARY KEY, v INT)");
    Exec("INSERT INTO `" + rep_ + "`.`202401_0_ltbpr_A0301` VALUES (1, 10)");
    Exec("CREATE VIEW `" + rep_ + "`.v_a AS SELECT id, waktu FROM `" + rep_ + "`.t_a");
    // Reads a view that comes after it in the file.
    Exec("CREATE VIEW `" + rep_ + "`.v_0 AS SELECT id FROM `" + rep_ + "`.v_a");
  }
  // Covers the tables only; the views hold no rows of their own. Comparing the maps checks all
  // three tables in one expectation.
  std::map<std::string, std::string> Sums() {
    return {{"t_a", Checksum(rep_, "t_a")}, {"t_b", Checksum(rep_, "t_b")},
            {"ltbpr", Checksum(rep_, "202401_0_ltbpr_A0301")}};
  }
  // Returns the text and not a path. Lease and spooled file are gone by then, so callers can edit
  // the JSON and start a restore at once.
  std::string Backup() {
    auto lease = svc_->Begin();
    service::TempFile f = svc_->BackupFullPelaporan(lease);
    EXPECT_TRUE(std::regex_match(f.name(), std::regex(R"(dbpelaporan-full-\d{13}\.zo4vezeve)")));
    return ReadAll(f.path());
  }
  // Lists views as well as tables. BINARY sorts by bytes, which gives a fixed order and keeps the
  // letter case visible, and any leftover scratch table would appear as an extra name.
  std::string Objects() {
    return One("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY BINARY TABLE_NAME) FROM "
               "information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ + "'");
  }
};

TEST_F(FullBackupTest, RoundTripBringsBackDroppedTablesChangedRowsAndTheView) {
  const auto before = Sums();
  const std::string text = Backup();
  const json::Json doc = json::Json::parse(text);
  EXPECT_EQ(text, json::Encode(doc, 2));
  // Three tables and two views.
  EXPECT_EQ(doc.size(), 5u);
  // The statement names the table without its database, in line with the restore's refusal of
  // qualified object names.
  EXPECT_TRUE(doc["t_a"]["ddl"].get<std::string>().starts_with("CREATE TABLE `t_a`"));
  EXPECT_EQ(doc["t_a"]["rows"][0]["waktu"], "2024-03-05 13:45:10");
  EXPECT_FALSE(doc["v_a"].contains("rows"));
  // Searched for rather than matched from the start, because the server puts clauses such as
  // ALGORITHM and DEFINER ahead of VIEW.
  EXPECT_NE(doc["v_a"]["ddl"].get<std::string>().find("VIEW `v_a` AS select `t_a`.`id`"), std::string::npos);

  // Covers objects that are gone, rows that were changed and a table that was emptied, so the
  // restore must both create and replace.
  Exec("DROP VIEW `" + rep_ + "`.v_0, `" + rep_ + "`.v_a");
  Exec("DROP TABLE `" + rep_ + "`.t_a");
  Exec("UPDATE `" + rep_ + "`.t_b SET kode = 'ZZ'");
  Exec("DELETE FROM `" + rep_ + "`.`202401_0_ltbpr_A0301`");
  EXPECT_EQ(RestoreFull(WriteFile(text)), "");
  EXPECT_EQ(Sums(), before);
  EXPECT_EQ(One("SELECT waktu FROM `" + rep_ + "`.v_a WHERE id = 1"), "2024-03-05 13:45:10");
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.t_a WHERE nama = ''"), "1");
  EXPECT_EQ(One("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                "' AND TABLE_NAME = 't_b'"),
            "MyISAM");
  // v_0 sorts before the v_a it reads, so creating the views strictly in file order would fail.
  // The 2 are the rows of t_a seen through both views.
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.v_0"), "2");
  EXPECT_EQ(Objects(), "202401_0_ltbpr_A0301,t_a,t_b,v_0,v_a");  // no scratch copy left
  EXPECT_EQ(svc_->tracker().Get().message, "Restore selesai");
}

// What cut-off restores and calculations leave behind: a backup carries none of it, and the
// start-up drops the restore's scratch copies (strictly those names) from both databases.
TEST_F(FullBackupTest, LeftoversOfCutOffRunsAreNeitherBackedUpNorKept) {
  const std::vector<std::string> work = {"rvrs_0123456789ab_n", "rvrs_0123456789ab_o",
                                         "202512_0_slik_temp_debius", "202512_0_kalk_lbi_2018_06",
                                         "sys_job_run"};
  for (const std::string& t : work) Exec("CREATE TABLE `" + rep_ + "`.`" + t + "` (id INT)");
  // Shares only the rvrs_ start with the scratch names, so it counts as an ordinary table: it is
  // backed up and must survive the clean-up.
  Exec("CREATE TABLE `" + rep_ + "`.rvrs_catatan (id INT)");
  Exec("CREATE TABLE `" + main_ + "`.rvrs_a1b2c3d4e5f6_o (id INT)");
  const json::Json doc = json::Json::parse(Backup());
  for (const std::string& t : work) EXPECT_FALSE(doc.contains(t)) << t;
  EXPECT_TRUE(doc.contains("rvrs_catatan"));
  EXPECT_TRUE(doc.contains("t_a"));

  // Two scratch tables in the reporting database and one in the main one. The other three work
  // tables are kept out of backups but are not counted here.
  EXPECT_EQ(svc_->RemoveScratchTables(), 3);
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_NAME LIKE 'rvrs%' AND "
                "TABLE_SCHEMA IN ('" + rep_ + "', '" + main_ + "')"),
            "1");
  EXPECT_EQ(svc_->RemoveScratchTables(), 0);
}

TEST_F(FullBackupTest, CraftedStatementsAreRefusedBeforeAnythingChanges) {
  const json::Json doc = json::Json::parse(Backup());
  // With t_b gone, a crafted CREATE TABLE that slipped through would show up as a new object.
  Exec("DROP TABLE `" + rep_ + "`.t_b");
  // The file's entry for t_a is valid and sorts before t_b. If entries were checked one at a time
  // during the restore, 'diubah' would be overwritten before t_b is refused, and Sums() would show
  // it.
  Exec("UPDATE `" + rep_ + "`.t_a SET nama = 'diubah'");
  const auto before = Sums();
  const std::string objects = Objects();
  // One statement for each rule, with the whole message compared, so a case refused for a
  // different reason fails too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CREATE TABLE `" + main_ + "`.`t_b` (id int)", "ddl entri t_b ditolak: nama objek tidak boleh memuat nama database"},
      {"DROP TABLE `t_a`", "ddl entri t_b ditolak: harus berupa CREATE TABLE atau CREATE VIEW"},
      {"CREATE TABLE `t_b` (id int); DROP TABLE `t_a`", "ddl entri t_b ditolak: berisi lebih dari satu pernyataan"},
      {"CREATE TABLE `t_b` (id int) DATA DIRECTORY = '/tmp'", "ddl entri t_b ditolak: memuat DATA DIRECTORY"},
      {"CREATE TABLE `t_b` (id int REFERENCES " + main_ + ".kredit (id))", "ddl entri t_b ditolak: memuat REFERENCES"},
  };
  for (const auto& [ddl, error] : cases) {
    json::Json crafted = doc;
    crafted["t_b"]["ddl"] = ddl;
    EXPECT_EQ(RestoreFull(WriteFile(crafted.dump())), error);
    EXPECT_EQ(Sums(), before) << ddl;
    EXPECT_EQ(Objects(), objects) << ddl;
  }
  json::Json bad_name = doc;
  // A backtick in the name would end the quoted identifier early in any statement built from it.
  bad_name["t`x"] = {{"rows", json::Json::array()}};
  EXPECT_EQ(RestoreFull(WriteFile(bad_name.dump())), "entri t`x ditolak: nama tidak valid");
  json::Json view_rows = doc;
  view_rows["v_a"]["rows"] = json::Json::array({json::Json{{"id", 1}}});
  EXPECT_EQ(RestoreFull(WriteFile(view_rows.dump())), "entri v_a ditolak: view tidak memiliki rows");
  json::Json no_ddl = doc;
  // Without a ddl the structure could only come from an existing table, and t_b was dropped above,
  // so nothing tells how to build it.
  no_ddl["t_b"].erase("ddl");
  EXPECT_EQ(RestoreFull(WriteFile(no_ddl.dump())),
            "entri t_b ditolak: tanpa ddl dan tabel t_b tidak ditemukan");
  EXPECT_EQ(Sums(), before);
}

TEST_F(FullBackupTest, AFailedEntryFailsTheReplyAndKeepsItsContentWhileTheOthersAreRestored) {
  json::Json doc = json::Json::parse(Backup());
  doc["t_b"]["rows"][0]["kode"] = "terlalu panjang";  // CHAR(2): refused in the transaction
  Exec("UPDATE `" + rep_ + "`.t_a SET nama = 'diubah'");
  Exec("UPDATE `" + rep_ + "`.t_b SET kode = 'ZZ'");
  const std::string t_b = Checksum(rep_, "t_b");
  const std::string objects = Objects();
  // The reply gives the number of failed entries and then their names, while t_a, checked below,
  // is restored all the same.
  EXPECT_EQ(RestoreFull(WriteFile(doc.dump())), "1 entri gagal: t_b");
  EXPECT_EQ(Checksum(rep_, "t_b"), t_b);
  EXPECT_EQ(One("SELECT COUNT(*) FROM `" + rep_ + "`.t_a WHERE nama = 'diubah'"), "0");
  // The same list as before the run: the failed entry left no scratch table behind.
  EXPECT_EQ(Objects(), objects);
}

TEST_F(FullBackupTest, ANameWhoseCaseWasLostIsRestoredUnderTheTablesOwnName) {
  json::Json doc = json::Json::parse(Backup());
  json::Json folded;
  // Builds a new document because a JSON key cannot be renamed in place; the other entries are
  // copied over unchanged.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    std::string key = it.key();
    json::Json entry = it.value();
    if (key == "202401_0_ltbpr_A0301") {
      key = "202401_0_ltbpr_a0301";
      std::string ddl = entry["ddl"];
      // The name is lowered in the ddl as well as in the key, so that the entry agrees with
      // itself. A0301 and a0301 are both 5 characters long.
      ddl.replace(ddl.find("A0301"), 5, "a0301");
      entry["ddl"] = ddl;
    }
    folded[key] = entry;
  }
  const std::string before = Checksum(rep_, "202401_0_ltbpr_A0301");
  Exec("UPDATE `" + rep_ + "`.`202401_0_ltbpr_A0301` SET v = 99");
  EXPECT_EQ(RestoreFull(WriteFile(folded.dump())), "");
  EXPECT_EQ(Checksum(rep_, "202401_0_ltbpr_A0301"), before);
  // A restore that took the name from the file would leave ltbpr_a0301 in this list.
  EXPECT_EQ(Objects(), "202401_0_ltbpr_A0301,t_a,t_b,v_0,v_a");

  // With the table gone, the known LTBPR spelling still decides the name.
  Exec("DROP TABLE `" + rep_ + "`.`202401_0_ltbpr_A0301`");
  EXPECT_EQ(RestoreFull(WriteFile(folded.dump())), "");
  EXPECT_EQ(Objects(), "202401_0_ltbpr_A0301,t_a,t_b,v_0,v_a");
}

}  // namespace
}  // namespace rovalt::testing
