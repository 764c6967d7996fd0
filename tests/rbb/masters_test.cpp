// The master tables on a scratch core: creation and seeding, a second start, the placeholder
// reseed, the column upgrades of older layouts and the bank code of last resort.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_service.h"
#include "scratch_db.h"

namespace rovalt::testing {
namespace {

using rbb::RbbService;

// Each test gets its own fixture object, so its own scratch database and service. SetUp creates no
// tables, which lets a test plant old or partial ones before it calls EnsureMasterTables.
class RbbMasters : public ::testing::Test {
 protected:
  void SetUp() override { svc_ = std::make_unique<RbbService>(db_.pool(), db_.name()); }

  // Gives the first cell of the first row as text, so numbers are compared in the form the server
  // prints, such as "75.00". No row and a NULL cell both come back as "<null>".
  std::string Scalar(const std::string& sql) {
    auto rs = db_.pool()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  std::string Count(const std::string& table) {
    return Scalar("SELECT COUNT(*) FROM " + db_.name() + "." + table);
  }
  // The names come in table order, so a comparison also checks where an upgrade placed a new
  // column, not just that it exists. For a missing table GROUP_CONCAT yields NULL and this returns
  // "<null>".
  std::string Columns(const std::string& table) {
    return Scalar(
        "SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
        "WHERE table_schema = '" + db_.name() + "' AND table_name = '" + table + "'");
  }
  // The statistics view holds one row per indexed column; DISTINCT makes a key over two columns
  // appear once.
  std::string Indexes(const std::string& table) {
    return Scalar(
        "SELECT GROUP_CONCAT(DISTINCT index_name ORDER BY index_name) FROM "
        "information_schema.statistics WHERE table_schema = '" + db_.name() +
        "' AND table_name = '" + table + "'");
  }

  // Must stay declared before svc_: members are destroyed in reverse order, so the service goes
  // while the pool it was given still exists.
  PooledScratchDb db_;
  std::unique_ptr<RbbService> svc_;
};

TEST_F(RbbMasters, EmptyCoreGetsEveryTableAndItsRowsOnce) {
  EXPECT_EQ(svc_->EnsureMasterTables(Context()), std::nullopt);
  // Counts the whole schema, so it also covers the tables that the 14 cases below do not list. A
  // new master table changes this number.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                   db_.name() + "'"),
            "25");
  struct Case {
    const char* table;
    const char* rows;
  } cases[] = {{"rbb_0100", "10"}, {"rbb_0200", "7"},  {"rbb_0500", "2"},  {"reb_0200", "15"},
               {"rbb_0310", "55"}, {"rbb_0320", "97"}, {"rbb_0330", "17"}, {"rbb_0400", "75"},
               {"rbb_0620", "7"},  {"rbb_0630", "5"},  {"rbb_0610", "0"},  {"rbb_footer", "0"},
               {"rbb_9901", "0"},  {"reb_0210", "0"}};
  for (const auto& c : cases) EXPECT_EQ(Count(c.table), c.rows) << c.table;
  const std::string t = db_.name() + ".rbb_0310";
  EXPECT_EQ(Scalar("SELECT pos_pos FROM " + t + " WHERE id = 1"), "Kas dalam Rupiah");
  // CONCAT turns NULL as soon as one argument is NULL, hence the COALESCE. The last seeded row has
  // 0.00 in its amounts but NULL in proyeksi_des_next2, and its text keeps two spaces before
  // EKUITAS.
  EXPECT_EQ(Scalar("SELECT CONCAT(pos_pos, '|', saldo_nov, '|', proyeksi_des, '|', "
                   "COALESCE(proyeksi_des_next2, 'null')) FROM " + t + " ORDER BY id DESC LIMIT 1"),
            "TOTAL LIABILITAS DAN  EKUITAS|0.00|0.00|null");
  // Seeding order is not code order: 0135 and 0136 come before 0131 and 0133. Ordering by id
  // instead of sandi is what checks this.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(sandi ORDER BY id) FROM " + db_.name() + ".rbb_0100"),
            "0111,0112,0121,0122,0135,0136,0131,0133,0141,0142");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + db_.name() + ".rbb_0400 WHERE sandi = '0441242'"), "1");
  EXPECT_EQ(Indexes("rbb_footer"), "PRIMARY,uk_kode_flag");

  // A second start inserts nothing.
  const std::string before = Scalar("SELECT MAX(id) FROM " + db_.name() + ".rbb_0100");
  EXPECT_EQ(svc_->EnsureMasterTables(Context()), std::nullopt);
  for (const auto& c : cases) EXPECT_EQ(Count(c.table), c.rows) << c.table;
  // Equal counts alone would not reveal rows that were deleted and inserted again; an unchanged
  // highest id does.
  EXPECT_EQ(Scalar("SELECT MAX(id) FROM " + db_.name() + ".rbb_0100"), before);
}

TEST_F(RbbMasters, WithoutPoolReportsNotReady) {
  // With a null pool the calls answer instead of throwing: an error text, false, or the fallback
  // code. The empty name leaves MainName at "bpr_db".
  RbbService none(nullptr, "");
  EXPECT_EQ(none.EnsureMasterTables(Context()), std::string("koneksi database belum siap"));
  EXPECT_EQ(none.MainName(), "bpr_db");
  EXPECT_FALSE(none.tableExists(Context(), db_.name(), "rbb_0100"));
  bool fallback = false;
  EXPECT_EQ(none.lookupSandiBank(Context(), &fallback), "600000");
  EXPECT_TRUE(fallback);
}

TEST_F(RbbMasters, PlaceholderNarrativesAreReseededRealOnesKept) {
  ASSERT_EQ(svc_->EnsureMasterTables(Context()), std::nullopt);
  const std::string n = db_.name();
  // rbb_0100: placeholder words only → reseeded. rbb_0200: one real text among them → kept.
  // rbb_0500: codes with empty texts (the seeded state) → kept. rbb_0310 partial → kept.
  db_.Exec("DELETE FROM " + n + ".rbb_0100");
  // All four rows must count as placeholders for the table to be reseeded. They vary in case, in
  // surrounding spaces and in having a blank code.
  db_.Exec("INSERT INTO " + n + ".rbb_0100 (sandi, uraian) VALUES ('0111', 'Uraian'), "
           "('0112', ' MISI 2 '), ('', 'contoh visi'), ('0121', 'Contoh lain')");
  db_.Exec("DELETE FROM " + n + ".rbb_0200");
  db_.Exec("INSERT INTO " + n + ".rbb_0200 (sandi, uraian) VALUES ('0210', 'uraian 1'), "
           "('0220', 'Arah kebijakan kami')");
  // Leaves one of the two seeded rows. The later count of 1 shows that a partly filled table is
  // not topped up; the same goes for rbb_0310, cut from 55 rows to 1.
  db_.Exec("DELETE FROM " + n + ".rbb_0500 WHERE sandi = '0520'");
  db_.Exec("DELETE FROM " + n + ".rbb_0310 WHERE id > 1");
  db_.Exec("DELETE FROM " + n + ".reb_0200");  // empty: seeded again
  ASSERT_EQ(svc_->EnsureMasterTables(Context()), std::nullopt);
  // Reads as rows / rows with empty text / lowest code. The comparison yields 0 or 1, so SUM
  // counts matches. A surviving planted row with a blank code would sort first and change the last
  // part.
  EXPECT_EQ(Scalar("SELECT CONCAT(COUNT(*), '/', SUM(uraian = ''), '/', MIN(sandi)) FROM " + n +
                   ".rbb_0100"),
            "10/10/0111");
  EXPECT_EQ(Count("rbb_0200"), "2");
  EXPECT_EQ(Count("rbb_0500"), "1");
  EXPECT_EQ(Count("rbb_0310"), "1");
  EXPECT_EQ(Count("reb_0200"), "15");
}

// The verdict is for the table as a whole: no rows counts as placeholder, a single real text makes
// it false, and codes with empty texts are the seeded state and not placeholders. A lone row blank
// in both cells is one.
TEST(RbbPlaceholder, Rule) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    bool placeholder;
  } cases[] = {
      {{}, true},
      {{{"0111", ""}, {"0112", ""}}, false},
      {{{"0111", "uraian"}}, true},
      {{{"0111", "CONTOH isi"}, {"0112", ""}}, true},
      {{{"", ""}}, true},
      {{{"", "Visi kami"}}, false},
      {{{"0111", "uraian"}, {"0112", "Visi kami"}}, false},
      {{{"0111", "misi 3"}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    db::ResultSet rs;
    for (const auto& [s, u] : cases[i].rows) rs.rows.push_back(db::Row{std::string(s), std::string(u)});
    EXPECT_EQ(rbb::IsPlaceholderContent(rs), cases[i].placeholder) << i;
  }
  db::ResultSet nulls;
  // NULL cells are judged like the blank pair in the cases above, so the result is true.
  nulls.rows.push_back(db::Row{std::nullopt, std::nullopt});
  EXPECT_TRUE(rbb::IsPlaceholderContent(nulls));
}

TEST_F(RbbMasters, OlderLayoutsAreUpgraded) {
  const std::string n = db_.name();
  // Footer with a unique index on kode_form alone, 1000 with `lokasi`, 0900 with `manfaat` and
  // `biaya_investasi`, 0630 without its percent column, 0700 without its later columns, 0810
  // with a short target_waktu.
  db_.Exec("CREATE TABLE " + n + ".rbb_footer (id INT AUTO_INCREMENT PRIMARY KEY, "
           "kode_form VARCHAR(10) NOT NULL, flag_footer CHAR(3) NOT NULL DEFAULT 'F01', "
           "alasan TEXT, UNIQUE KEY uk_form (kode_form))");
  // Leaves flag_footer out, so the row takes the default F01. The F02 row added after the upgrade
  // then shares only its kode_form.
  db_.Exec("INSERT INTO " + n + ".rbb_footer (kode_form, alasan) VALUES ('0610', 'lama')");
  db_.Exec("CREATE TABLE " + n + ".x_rbb_1000 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "jenis_rencana VARCHAR(255), biaya_investasi DECIMAL(20,2) DEFAULT 0, lokasi VARCHAR(255))");
  db_.Exec("INSERT INTO " + n + ".x_rbb_1000 (jenis_rencana, lokasi) VALUES ('1', 'Jl. Lama 1'), "
           "('2', NULL)");
  db_.Exec("CREATE TABLE " + n + ".x_rbb_0900 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "waktu_pelaksanaan VARCHAR(50), manfaat TEXT, biaya_investasi DECIMAL(20,2) DEFAULT 0)");
  db_.Exec("INSERT INTO " + n + ".x_rbb_0900 (manfaat, biaya_investasi) VALUES ('Lebih cepat', 75)");
  db_.Exec("CREATE TABLE " + n + ".x_rbb_0630 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "baki_debet_nov DECIMAL(20,2) DEFAULT 0, proyeksi_des DECIMAL(20,2) DEFAULT 0)");
  db_.Exec("CREATE TABLE " + n + ".x_rbb_0700 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "kinerja_proyeksi_des_prev DECIMAL(20,2) DEFAULT 0, proyeksi_des DECIMAL(20,2) DEFAULT 0)");
  db_.Exec("CREATE TABLE " + n + ".x_rbb_0810 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "target_waktu VARCHAR(20))");

  ASSERT_EQ(svc_->EnsureMasterTables(Context()), std::nullopt);
  EXPECT_EQ(Indexes("rbb_footer"), "PRIMARY,uk_kode_flag");
  // The old unique key on kode_form would reject this second 0610 row. It goes in because the key
  // now spans kode_form and flag_footer.
  db_.Exec("INSERT INTO " + n + ".rbb_footer (kode_form, flag_footer, alasan) VALUES ('0610', 'F02', 'b')");
  EXPECT_EQ(Count("rbb_footer"), "2");

  // The base name selects the layout while the prefixed name is the table that gets altered, so
  // both are passed. EnsureMasterTables above took care of the footer, a master table.
  for (const char* base : {"rbb_1000", "rbb_0900", "rbb_0630", "rbb_0700", "rbb_0810"})
    svc_->ensureTableSchema(Context(), n, std::string("x_") + base, base);
  // The old lokasi column stays, and the new columns are placed right after biaya_investasi
  // instead of at the end.
  EXPECT_EQ(Columns("x_rbb_1000"),
            "id,jenis_rencana,biaya_investasi,lokasi_kab_kota,alamat_lengkap,lokasi");
  // GROUP_CONCAT skips NULLs, so COALESCE is needed to see that the row without a lokasi ends up
  // with a NULL address and not an empty one.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(COALESCE(alamat_lengkap, 'null') ORDER BY id) FROM " + n +
                   ".x_rbb_1000"),
            "Jl. Lama 1,null");
  EXPECT_EQ(Columns("x_rbb_0900"),
            "id,waktu_pelaksanaan,manfaat_bpr,manfaat_nasabah,biaya_capex,biaya_opex,manfaat,"
            "biaya_investasi");
  // The old values are carried over: manfaat into manfaat_bpr, and 75 from biaya_investasi into
  // biaya_capex, printed with two decimals.
  EXPECT_EQ(Scalar("SELECT CONCAT(manfaat_bpr, '|', biaya_capex) FROM " + n + ".x_rbb_0900"),
            "Lebih cepat|75.00");
  EXPECT_EQ(Columns("x_rbb_0630"), "id,baki_debet_nov,baki_debet_nov_persen,proyeksi_des");
  EXPECT_EQ(Columns("x_rbb_0700"),
            "id,kinerja_proyeksi_des_prev,proyeksi_jun,proyeksi_des,proyeksi_des_next1,"
            "proyeksi_des_next2");
  EXPECT_EQ(Scalar("SELECT data_type FROM information_schema.columns WHERE table_schema = '" + n +
                   "' AND table_name = 'x_rbb_0810' AND column_name = 'target_waktu'"),
            "text");
}

TEST_F(RbbMasters, SchemaIsCheckedOncePerPoolAndNames) {
  const std::string n = db_.name();
  db_.Exec("CREATE TABLE " + n + ".y_rbb_0630 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "baki_debet_nov DECIMAL(20,2) DEFAULT 0)");
  svc_->ensureTableSchema(Context(), n, "y_rbb_0630", "rbb_0630");
  // Removes the column the first call added, without the service knowing. Whether it comes back
  // then tells if a later call looked at the table again.
  db_.Exec("ALTER TABLE " + n + ".y_rbb_0630 DROP COLUMN baki_debet_nov_persen");
  // Marked: no second look.
  svc_->ensureTableSchema(Context(), n, "y_rbb_0630", "rbb_0630");
  EXPECT_EQ(Columns("y_rbb_0630"), "id,baki_debet_nov");
  // An empty name changes nothing, so the mark stays.
  svc_->SetDBName("");
  EXPECT_EQ(svc_->MainName(), n);
  svc_->ensureTableSchema(Context(), n, "y_rbb_0630", "rbb_0630");
  EXPECT_EQ(Columns("y_rbb_0630"), "id,baki_debet_nov");
  // A reconnect forgets the marks.
  svc_->SetDB(db_.pool());
  svc_->ensureTableSchema(Context(), n, "y_rbb_0630", "rbb_0630");
  EXPECT_EQ(Columns("y_rbb_0630"), "id,baki_debet_nov,baki_debet_nov_persen");
  // Other base tables change nothing; a missing table is marked without harm.
  svc_->ensureTableSchema(Context(), n, "missing_rbb_0630", "rbb_0630");
  EXPECT_TRUE(svc_->tableExists(Context(), n, "y_rbb_0630"));
  EXPECT_FALSE(svc_->tableExists(Context(), n, "missing_rbb_0630"));
}

TEST_F(RbbMasters, BankCodeOfLastResort) {
  const std::string n = db_.name();
  bool fallback = false;
  // No office table yet.
  EXPECT_EQ(svc_->lookupSandiBank(Context(), &fallback), "600000");
  EXPECT_TRUE(fallback);
  db_.Exec("CREATE TABLE " + n + ".app_kode_kantor (kode_kantor VARCHAR(3) PRIMARY KEY, "
           "nama_kantor VARCHAR(100), sandi_bank VARCHAR(10))");
  // Code 000 is NULL and 001 only spaces, so 002 supplies the result with its spaces trimmed.
  // Office 003 also has a usable code and is inserted first, yet does not win.
  db_.Exec("INSERT INTO " + n + ".app_kode_kantor VALUES ('003', 'KC', '601003'), "
           "('000', 'KP', NULL), ('001', 'KC1', '   '), ('002', 'KC2', ' 601002 ')");
  EXPECT_EQ(svc_->lookupSandiBank(Context(), &fallback), "601002");
  EXPECT_FALSE(fallback);
  db_.Exec("UPDATE " + n + ".app_kode_kantor SET sandi_bank = ''");
  EXPECT_EQ(svc_->lookupSandiBank(Context(), &fallback), "600000");
  EXPECT_TRUE(fallback);
}


TEST_F(RbbMasters, OverlappingRunsSeedOnce) {
  // Requests that find the core empty at the same moment still leave each table seeded once.
  std::vector<std::thread> runs;
  // The return values are dropped, as only the final tables are judged: a double seeding of
  // rbb_0310 would show 110 rows instead of 55. The threads use the fixture, so they must be
  // joined before the test returns.
  for (int i = 0; i < 4; ++i) runs.emplace_back([this] { (void)svc_->EnsureMasterTables(Context()); });
  for (auto& t : runs) t.join();
  EXPECT_EQ(Count("rbb_0310"), "55");
  EXPECT_EQ(Count("rbb_0100"), "10");
  EXPECT_EQ(Count("reb_0200"), "15");
  EXPECT_EQ(Count("rbb_0630"), "5");
}

TEST_F(RbbMasters, StoppedRequestLeavesNoMark) {
  const std::string n = db_.name();
  db_.Exec("CREATE TABLE " + n + ".z_rbb_0630 (id INT AUTO_INCREMENT PRIMARY KEY, "
           "baki_debet_nov DECIMAL(20,2) DEFAULT 0)");
  std::stop_source stop;
  stop.request_stop();
  svc_->ensureTableSchema(Context(stop.get_token()), n, "z_rbb_0630", "rbb_0630");
  EXPECT_EQ(Columns("z_rbb_0630"), "id,baki_debet_nov");
  // The same call with a live context now adds the column. Had the stopped call marked the table,
  // this one would skip it and the check below would fail.
  svc_->ensureTableSchema(Context(), n, "z_rbb_0630", "rbb_0630");
  EXPECT_EQ(Columns("z_rbb_0630"), "id,baki_debet_nov,baki_debet_nov_persen");
}

}  // namespace
}  // namespace rovalt::testing
