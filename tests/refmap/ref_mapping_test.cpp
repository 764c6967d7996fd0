#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

using Map = RefMappingManager::CodeMap;

constexpr const char* kRefColumns =
    "(id INT AUTO_INCREMENT PRIMARY KEY, kode VARCHAR(10), deskripsi VARCHAR(50), "
    "value_qxb VARCHAR(100), tabel_qxb VARCHAR(100), field_qxb VARCHAR(100), "
    "key_value_qxb VARCHAR(100))";

// A core-banking database with a customer table and reference tables of every shape.
class RefMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Exec("CREATE TABLE nasabah (nasabah_id VARCHAR(10), slik_kode_gol_debitur VARCHAR(10))");
    db_.Exec(
        "INSERT INTO nasabah VALUES ('N1', 'S122'), ('N2', ' s123 '), (' N3', 'S122'), "
        "('N4', 'ZZZ'), ('N5', NULL), (NULL, 'S122')");
    db_.Exec(std::string("CREATE TABLE scv_ref_gol_nasabah ") + kRefColumns);
    db_.Exec(
        "INSERT INTO scv_ref_gol_nasabah (kode, deskripsi, value_qxb, tabel_qxb, field_qxb, "
        "key_value_qxb) VALUES "
        "('0700', 'Lain', 'X1', NULL, NULL, NULL), "
        "('0600', 'Perorangan', 'S122, s123,', 'nasabah', 'slik_kode_gol_debitur', "
        "'nasabah_id'), "
        "('0900', 'Ganda', 'x1', 'lain', 'lain', 'lain'), "
        "(NULL, 'Tanpa kode', 'Q9', NULL, NULL, NULL)");
    db_.Exec(
        "CREATE TABLE scv_ref_jenis_identitas (id INT, kode VARCHAR(10), value_qxb VARCHAR(50))");
    db_.Exec("INSERT INTO scv_ref_jenis_identitas VALUES (1, '1', 'KTP,E-KTP'), (2, '2', NULL)");
    db_.Exec(std::string("CREATE TABLE scv_ref_kosong ") + kRefColumns);
    db_.Exec("INSERT INTO scv_ref_kosong (kode, value_qxb) VALUES ('1', NULL), ('2', ' , ')");
    db_.Exec("CREATE TABLE scv_ref_tanpa_kode (id INT, value_qxb VARCHAR(50))");
    db_.Exec("INSERT INTO scv_ref_tanpa_kode VALUES (1, 'A')");
    db_.Exec(std::string("CREATE TABLE lain_ref ") + kRefColumns);
    db_.Exec("INSERT INTO lain_ref (kode, value_qxb) VALUES ('1', 'A')");
  }

  testing::PooledScratchDb db_;
};

TEST_F(RefMapping, ValueMapsIgnoreCaseBlanksAndEmptyParts) {
  RefMappingManager m(db_.pool());
  struct Case {
    const char* table;
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      {"scv_ref_gol_nasabah", "S122", "0600"},
      {"scv_ref_gol_nasabah", "s122", "0600"},
      {"scv_ref_gol_nasabah", " S123 ", "0600"},
      {"scv_ref_gol_nasabah", "x1", "0900"},  // the row read last wins
      {"scv_ref_gol_nasabah", "", ""},
      {"scv_ref_gol_nasabah", "Q9", ""},      // a row without a code maps nothing
      {"scv_ref_jenis_identitas", "e-ktp", "1"},
      {"scv_ref_jenis_identitas", "KTP", "1"},
      {"scv_ref_kosong", "", ""},
      {"scv_ref_tanpa_kode", "A", ""},
      {"lain_ref", "A", ""},
      {"tidak_ada", "S122", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m.GetKodeByVal(c.table, c.value), c.want) << c.table << " " << c.value;
  }
  EXPECT_EQ(m.LoadAllValueOnly("scv_ref_gol_nasabah"),
            (Map{{"s122", "0600"}, {"s123", "0600"}, {"x1", "0900"}}));
  EXPECT_EQ(m.LoadAllValueOnly("scv_ref_kosong"), Map{});
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_gol_nasabah", "s122"), "0600");
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_gol_nasabah", "nope"), std::nullopt);
}

TEST_F(RefMapping, TableMapsKeyTheSourceRecordsAsStored) {
  RefMappingManager m(db_.pool());
  struct Case {
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"N1", "0600"},  {" N1 ", "0600"},  // the lookup trims
      {"N2", "0600"},                     // the stored value is trimmed and lower-cased
      {"n1", ""},                         // keys keep their letter case
      {"N3", ""},      {" N3", ""},       // a stored key with blanks is never found
      {"N4", ""},      {"N5", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m.GetKodeFromRef("scv_ref_gol_nasabah", c.key), c.want) << "'" << c.key << "'";
  }
  EXPECT_EQ(m.LoadAll("scv_ref_gol_nasabah"), (Map{{"N1", "0600"}, {"N2", "0600"}, {" N3", "0600"}}));
  // Without the mapping columns a table has a value map only; without values, neither.
  EXPECT_EQ(m.LoadAll("scv_ref_jenis_identitas"), Map{});
  EXPECT_EQ(m.LoadAll("scv_ref_kosong"), Map{});
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_jenis_identitas", "1"), std::nullopt);
}

TEST_F(RefMapping, ARecordKeyReadTwiceTakesTheCodeOfTheLastRowThatMaps) {
  // Read in this order: N6 maps to 0600, then to 0900; N7 maps, then its second row maps nothing
  // and leaves it; the keys come in no order of their own.
  db_.Exec("INSERT INTO nasabah VALUES ('N6', 'S122'), ('N7', 'x1'), ('N6', 'X1'), ('N7', 'ZZZ'), "
           "('A0', 'S123'), ('N10', 'x1')");
  RefMappingManager m(db_.pool());
  struct Case {
    const char* key;
    const char* want;
  };
  const Case cases[] = {{"N6", "0900"}, {"N7", "0900"}, {"A0", "0600"}, {"N10", "0900"},
                        {"N1", "0600"}, {"N", ""},      {"N100", ""},   {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(m.GetKodeFromRef("scv_ref_gol_nasabah", c.key), c.want) << "'" << c.key << "'";
  }
  EXPECT_EQ(m.LoadAll("scv_ref_gol_nasabah"),
            (Map{{"N1", "0600"}, {"N2", "0600"}, {" N3", "0600"}, {"N6", "0900"}, {"N7", "0900"},
                 {"A0", "0600"}, {"N10", "0900"}}));
}

TEST_F(RefMapping, StoredNamesThatAreNoIdentifiersAreRefused) {
  db_.Exec(std::string("CREATE TABLE scv_ref_serang ") + kRefColumns);
  db_.Exec("CREATE TABLE korban (id INT)");
  const char* attacks[][3] = {
      {"nasabah` WHERE 1; DROP TABLE korban; -- ", "slik_kode_gol_debitur", "nasabah_id"},
      {"nasabah", "slik_kode_gol_debitur`, (SELECT 1) AS `x", "nasabah_id"},
      {"nasabah", "slik_kode_gol_debitur", "nasabah_id` FROM korban; --"},
      {"korban.nasabah", "slik_kode_gol_debitur", "nasabah_id"},
      {"", "slik_kode_gol_debitur", "nasabah_id"},
  };
  for (const auto& a : attacks) {
    db_.Exec("DELETE FROM scv_ref_serang");
    db_.pool()->Exec(
        "INSERT INTO scv_ref_serang (kode, value_qxb, tabel_qxb, field_qxb, key_value_qxb) "
        "VALUES ('9', 'S122', ?, ?, ?)",
        {std::string(a[0]), std::string(a[1]), std::string(a[2])});
    RefMappingManager m(db_.pool());
    m.Reload();
    // The value map stays; the table map of the attacked table is never built.
    EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_serang", "s122"), "9") << a[0];
    EXPECT_EQ(m.LoadAll("scv_ref_serang"), Map{}) << a[0] << " " << a[1] << " " << a[2];
    EXPECT_EQ(m.GetKodeFromRef("scv_ref_gol_nasabah", "N1"), "0600");
  }
  ClearSchemaProbeCaches();
  EXPECT_TRUE(CheckTableExists(db_.pool(), db_.name(), "korban"));
}

TEST_F(RefMapping, LoadsOnceAndReloadsOnRequestOrAfterSetDB) {
  RefMappingManager m(db_.pool());
  ASSERT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "1");
  db_.Exec("UPDATE scv_ref_jenis_identitas SET kode = '7' WHERE id = 1");
  EXPECT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "1");
  m.Reload();
  EXPECT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "7");

  testing::PooledScratchDb other;
  other.Exec("CREATE TABLE scv_ref_jenis_identitas (id INT, kode VARCHAR(10), value_qxb TEXT)");
  other.Exec("INSERT INTO scv_ref_jenis_identitas VALUES (1, '3', 'ktp')");
  m.SetDB(other.pool());
  // The loaded maps answer direct lookups until the next load...
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_jenis_identitas", "ktp"), "7");
  // ...which the next lazy lookup makes from the new pool.
  EXPECT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "3");
  EXPECT_EQ(m.GetKodeByVal("scv_ref_gol_nasabah", "s122"), "");
}

// A reload of named tables reads those afresh, both kinds of map, drops one that no longer
// yields a map, and leaves every other table as it was loaded, its source not read again.
TEST_F(RefMapping, AReloadOfNamedTablesLeavesTheOthersAsLoaded) {
  RefMappingManager m(db_.pool());
  m.Reload();
  ASSERT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N1"), "0600");
  db_.Exec("UPDATE scv_ref_gol_nasabah SET kode = '0601' WHERE kode = '0600'");
  db_.Exec("UPDATE nasabah SET slik_kode_gol_debitur = 'X1' WHERE nasabah_id = 'N2'");
  db_.Exec("UPDATE scv_ref_jenis_identitas SET kode = '7' WHERE id = 1");
  db_.Exec("UPDATE scv_ref_tanpa_kode SET value_qxb = 'B'");

  m.Reload({"scv_ref_jenis_identitas"});
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_jenis_identitas", "ktp"), "7");
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_gol_nasabah", "s122"), "0600");
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N1"), "0600");
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N2"), "0600");

  m.Reload({"scv_ref_gol_nasabah", "scv_ref_hilang"});
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_gol_nasabah", "s122"), "0601");
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N1"), "0601");
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N2"), "0900");  // x1: the last row

  db_.Exec("DROP TABLE scv_ref_jenis_identitas");
  m.Reload({"scv_ref_jenis_identitas"});
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_jenis_identitas", "ktp"), std::nullopt);
  EXPECT_EQ(m.GetKodeFromTableRef("scv_ref_gol_nasabah", "N1"), "0601");
}

// Before any whole load, the lookups of a table reloaded alone answer from that load; a lookup
// of any other table loads them all.
TEST_F(RefMapping, LookupsOfATableReloadedAloneDoNotLoadTheOthers) {
  RefMappingManager m(db_.pool());
  m.Reload({"scv_ref_jenis_identitas"});
  db_.Exec("UPDATE scv_ref_jenis_identitas SET kode = '7' WHERE id = 1");
  EXPECT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "1");
  EXPECT_EQ(m.LoadAllValueOnly("scv_ref_jenis_identitas").at("e-ktp"), "1");
  EXPECT_EQ(m.GetKodeFromRef("scv_ref_gol_nasabah", "N1"), "0600");
  EXPECT_EQ(m.GetKodeByVal("scv_ref_jenis_identitas", "ktp"), "7");
}

TEST_F(RefMapping, ConcurrentFirstLookupsAllSeeTheLoadedMaps) {
  RefMappingManager m(db_.pool());
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < got.size(); ++k) {
    threads.emplace_back([&, k] { got[k] = m.GetKodeFromRef("scv_ref_gol_nasabah", "N2"); });
  }
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, "0600");
}

TEST(RefMappingFailure, OnlyAFailedListingIsReported) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE scv_ref_a (kode VARCHAR(5), value_qxb VARCHAR(5))");
  db.Exec("INSERT INTO scv_ref_a VALUES ('1', 'x')");
  RefMappingManager m(db.pool());
  ASSERT_EQ(m.GetKodeByVal("scv_ref_a", "x"), "1");

  m.SetDB(db::Pool::Create(testing::TestDatabase(db.name() + "_hilang")));
  try {
    m.Reload();
    FAIL() << "Reload should fail";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Gagal memuat mapping referensi: ", 0), 0u) << e.what();
  }
  // The failed load emptied the maps; lookups answer nothing instead of failing.
  EXPECT_EQ(m.GetKodeByVal("scv_ref_a", "x"), "");
  EXPECT_THROW(m.EnsureInitialized(), Error);

  m.SetDB(nullptr);
  EXPECT_THROW(m.Reload(), Error);
  m.SetDB(db.pool());
  EXPECT_NO_THROW(m.EnsureInitialized());
  EXPECT_EQ(m.GetKodeByValueOnly("scv_ref_a", "X"), "1");
}

}  // namespace
}  // namespace rovalt::utils
