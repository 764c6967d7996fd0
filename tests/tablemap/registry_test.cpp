/*
 * Pins the contents of the table registries and the backup lists to hand-written figures, so that
 * a change in the declarations has to be made here too. The registry tests walk a map from key to
 * TableDef and compare counts, key-to-table naming rules, chosen column positions and chosen
 * declared types. The backup tests ask for a list by type name and check its order and its
 * agreement with those registries. The last test resolves one name from several threads at once
 * and expects pointers into the same shared registry, so the registries act as process-wide data
 * here.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pkg/tablemap/table_map.h"
#include "pkg/utils/error.h"

namespace rovalt::tablemap {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keeps declaration order, so comparing two results checks the order of columns as well as their
// names.
std::vector<std::string> Names(const TableDef& def) {
  std::vector<std::string> names;
  for (const ColumnDef& col : def.Columns) names.push_back(col.Name);
  return names;
}

// Expected figures for one registry. The getter is held as a function pointer, so the registry is
// fetched inside the loop, under the trace that names it.
struct Totals {
  const char* registry;
  const Registry& (*get)();
  size_t tables;
  size_t columns;
  std::map<std::string, size_t> by_type;
};

// The totals are counted independently of the per-table lists, so a slipped column or a mistyped
// declaration shows up here.
TEST(TableRegistry, TablesColumnsAndTypesAddUp) {
  // In each row the type counts sum to the column total, for example 37 + 10 + 6 + 2 = 55 for scv.
  // Adding a column therefore means changing two figures in its row.
  const Totals cases[] = {
      {"lapbul", LapbulTableRegistry, 45, 613,
       {{"string", 373}, {"decimal", 133}, {"date", 54}, {"number", 42}, {"decimal2", 11}}},
      {"slik", SlikTableRegistry, 9, 273,
       {{"string", 186}, {"number", 53}, {"date", 31}, {"decimalkoma", 3}}},
      {"scv", ScvTableRegistry, 4, 55,
       {{"string", 37}, {"number", 10}, {"date", 6}, {"decimal", 2}}},
      {"obox", OboxTableRegistry, 11, 144,
       {{"string", 70}, {"number", 62}, {"date", 8}, {"decimal", 4}}},
      {"ltbpr", LtbprTableRegistry, 22, 150,
       {{"string", 117}, {"number", 18}, {"decimal", 8}, {"date", 7}}},
  };
  for (const Totals& c : cases) {
    SCOPED_TRACE(c.registry);
    const Registry& registry = c.get();
    size_t columns = 0;
    std::map<std::string, size_t> by_type;
    std::set<std::string> keys, tables;
    for (const auto& [key, def] : registry) {
      columns += def.Columns.size();
      for (const ColumnDef& col : def.Columns) ++by_type[col.Type];
      // Lower-casing first makes two keys that differ only in case collapse into one, which leaves
      // the set smaller than the expected table count. Table names get the same treatment on the
      // next line.
      keys.insert(Lower(key));
      tables.insert(Lower(def.Table));
      const std::vector<std::string> names = Names(def);
      // A column name declared twice in one table shrinks the set below the list. This comparison
      // is case-sensitive, unlike the one for keys and tables.
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << key;
    }
    EXPECT_EQ(registry.size(), c.tables);
    EXPECT_EQ(columns, c.columns);
    // Whole maps are compared, so a misspelt type fails twice over: it adds an entry of its own
    // and lowers the count of the type it was meant to be.
    EXPECT_EQ(by_type, c.by_type);
    EXPECT_EQ(keys.size(), c.tables);
    EXPECT_EQ(tables.size(), c.tables);
  }
}

TEST(TableRegistry, KeysAndTableNamesFollowEachFamilysRule) {
  const std::map<std::string, std::string> scv = {{"DN", "scv_nasabah"},
                                                  {"DK", "scv_kewajiban"},
                                                  {"DSN", "scv_simpanan"},
                                                  {"DSJ", "scv_simpanan_joint"}};
  for (const auto& [key, def] : ScvTableRegistry()) {
    // at() throws for a key outside the four listed, so an unexpected segment fails the test
    // rather than being skipped.
    EXPECT_EQ(def.Table, scv.at(key));
    EXPECT_EQ(def.Columns.front().Name, "detail");
  }
  const std::set<std::string> slik = {"A01", "D01", "D02", "F01", "F02",
                                      "F06", "P01", "K01", "M01"};
  for (const auto& [key, def] : SlikTableRegistry()) {
    EXPECT_TRUE(slik.count(key)) << key;
    EXPECT_EQ(def.Table, "slik_" + Lower(key));
    EXPECT_EQ(def.Columns.front().Name, "flag_detail") << key;
  }
  for (const auto& [key, def] : OboxTableRegistry()) {
    // The fixed length is asserted before the key is cut into pieces, since substr throws when its
    // start lies beyond the end.
    ASSERT_EQ(key.size(), 7u);
    EXPECT_EQ(key.substr(5), "-A");
    // "CR006-A" splits into "CR" and "006" and gives "obx_cr_006"; only the two letters need
    // lowering.
    EXPECT_EQ(def.Table, "obx_" + Lower(key.substr(0, 2)) + "_" + key.substr(2, 3));
    EXPECT_EQ(def.Columns.front().Name, "flag_detail") << key;
  }
  for (const auto& [key, def] : LtbprTableRegistry()) {
    EXPECT_EQ(def.Table, key);
    // The prefix is six characters long, so key[6] is the first one after it. The && reads it only
    // once the prefix has matched.
    EXPECT_TRUE(key.starts_with("ltbpr_") && std::isupper(static_cast<unsigned char>(key[6])));
    ASSERT_GE(def.Columns.size(), 3u) << key;
    EXPECT_EQ(def.Columns[0].Name, "flag_detail") << key;
    EXPECT_EQ(def.Columns[1].Name, "kode_komponen") << key;
  }
  // These four tables begin with a path column instead of flag_detail; the loop below picks the
  // expected first column by membership in this set.
  const std::set<std::string> documents = {"lbi_2018_00_13", "lbi_2018_00_19", "lbi_2018_00_20",
                                           "lbi_2018_00_21"};
  for (const auto& [key, def] : LapbulTableRegistry()) {
    EXPECT_EQ(def.Table, key);
    const char* first = documents.count(key) ? "path" : "flag_detail";
    EXPECT_EQ(def.Columns.front().Name, first) << key;
  }
  EXPECT_FALSE(LapbulTableRegistry().count("lbi_2018_00_14"));
}

// Spot checks at the start, middle and end are enough to notice a shift: with the size fixed at
// 58, a column moved across one of these positions changes the name found there.
TEST(TableRegistry, LoansFormCarriesItsFiftyEightColumnsInFileOrder) {
  const TableDef& loans = LapbulTableRegistry().at("lbi_2018_06");
  ASSERT_EQ(loans.Columns.size(), 58u);
  EXPECT_EQ(loans.Columns[0].Name, "flag_detail");
  EXPECT_EQ(loans.Columns[1].Name, "sandi_kantor");
  EXPECT_EQ(loans.Columns[2].Name, "nomor_cif");
  EXPECT_EQ(loans.Columns[15].Name, "angsuran_pokok_pertama");
  EXPECT_EQ(loans.Columns[15].Type, "date");
  EXPECT_EQ(loans.Columns[30].Name, "bagian_dijamin");
  EXPECT_EQ(loans.Columns[30].Type, "decimal2");
  EXPECT_EQ(loans.Columns[57].Name, "jenis_ckpn");
  EXPECT_EQ(LapbulTableRegistry().at("lbi_2018_00_8").Columns.size(), 3u);
}

TEST(TableRegistry, SecuritiesSegmentIsFacilitiesWithJointAccountSequence) {
  const TableDef& f01 = SlikTableRegistry().at("F01");
  const TableDef& f02 = SlikTableRegistry().at("F02");
  ASSERT_EQ(f01.Columns.size(), 48u);
  ASSERT_EQ(f02.Columns.size(), 49u);
  std::vector<std::string> expected = Names(f01);
  // Index 3 is the place right after "cif", which stands at index 2. The rest of F02 must repeat
  // F01 name for name in the same order.
  expected.insert(expected.begin() + 3, "sequence_joint_account");
  EXPECT_EQ(Names(f02), expected);
  EXPECT_EQ(f01.Columns[2].Name, "cif");

  // Where the two declare a column differently: the two frequencies are whole numbers in F01 only.
  std::vector<std::string> differing;
  // Columns are paired by name, not by position, because the extra column shifts F02 by one from
  // index 3 on. The result follows F01's order, which the expected list relies on.
  for (const ColumnDef& col : f01.Columns) {
    for (const ColumnDef& other : f02.Columns) {
      if (other.Name == col.Name && other.Type != col.Type) differing.push_back(col.Name);
    }
  }
  EXPECT_EQ(differing,
            (std::vector<std::string>{"frekuensi_tunggakan", "frekuensi_restrukturisasi"}));
}

struct DeclaredType {
  const Registry& (*get)();
  const char* key;
  const char* column;
  const char* type;
};

TEST(TableRegistry, DeclaredTypesThatAreEasyToSlip) {
  const DeclaredType cases[] = {
      {LapbulTableRegistry, "lbi_2018_00_1", "jumlah_nominal", "string"},
      {LapbulTableRegistry, "lbi_2018_00_1", "persentase_kepemilikan", "decimal2"},
      {LapbulTableRegistry, "lbi_2018_00", "dati_II_bpr", "string"},
      {LapbulTableRegistry, "lbi_2018_00", "TI_NPWP", "string"},
      {LapbulTableRegistry, "lbi_2018_00", "deviden_nominal", "decimal"},
      {SlikTableRegistry, "F01", "suku_bunga", "decimalkoma"},
      {SlikTableRegistry, "F06", "suku_bunga", "decimalkoma"},
      {SlikTableRegistry, "F01", "jumlah_hari_tunggakan", "string"},
      {ScvTableRegistry, "DSJ", "persen_kepemilikan", "number"},
      {ScvTableRegistry, "DSN", "tingkat_bunga", "decimal"},
      {ScvTableRegistry, "DSN", "tingkat_bunga_lps", "decimal"},
      {OboxTableRegistry, "LQ005-A", "cash_ratio", "decimal"},
      {LtbprTableRegistry, "ltbpr_A0301", "tgl_akta_pendirian", "string"},
      {LtbprTableRegistry, "ltbpr_A0301", "tgl_perubahan_anggaran", "date"},
      {LtbprTableRegistry, "ltbpr_E1100", "jumlah", "decimal"},
  };
  for (const DeclaredType& c : cases) {
    // The placeholder survives when no column has the wanted name, so a renamed column shows up as
    // "<missing>" in the failure text instead of as an empty type.
    std::string type = "<missing>";
    for (const ColumnDef& col : c.get().at(c.key).Columns) {
      if (col.Name == c.column) type = col.Type;
    }
    EXPECT_EQ(type, c.type) << c.key << "." << c.column;
  }
  EXPECT_EQ(OboxTableRegistry().at("LQ005-A").Columns.size(), 14u);
  EXPECT_EQ(OboxTableRegistry().at("LQ003-A").Columns.size(), 6u);
  EXPECT_EQ(Names(LtbprTableRegistry().at("ltbpr_E0201")),
            Names(LtbprTableRegistry().at("ltbpr_E0202")));
  EXPECT_EQ(LtbprTableRegistry().at("ltbpr_E0600").Columns.size(), 3u);
}

// Expected size and both ends of one backup list; the ends catch a reordering that the size alone
// would let through.
struct BackupCase {
  const char* type;
  size_t count;
  const char* first;
  const char* last;
};

TEST(BackupTablesByType, ListsEachTypeInBackupOrder) {
  // The mixed spellings "SLIK" and "Scv" are deliberate input: the lookup has to ignore case.
  const BackupCase cases[] = {
      {"full", 45, "lbi_2018_00", "lbi_2018_19"},
      {"pokok", 21, "lbi_2018_00", "lbi_2018_00_21"},
      {"mapping", 7, "lbi_2018_01", "lbi_2018_00_15"},
      {"SLIK", 9, "slik_d01", "slik_a01"},
      {"Scv", 4, "scv_nasabah", "scv_simpanan_joint"},
      {"obox", 11, "obx_cr_006", "obx_op_003"},
      {"ltbpr", 29, "ltbpr_A0301", "ltbpr_F0000"},
  };
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<std::string>& tables = BackupTablesByType(c.type);
    ASSERT_EQ(tables.size(), c.count);
    EXPECT_EQ(tables.front(), c.first);
    EXPECT_EQ(tables.back(), c.last);
    EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()).size(), tables.size());
  }
  // Addresses are compared, so both spellings must return a reference to one shared list and not
  // to two equal ones.
  EXPECT_EQ(&BackupTablesByType("slik"), &BackupTablesByType("SLIK"));

  const std::vector<std::string>& full = BackupTablesByType("full");
  // Index 20 is the end of the "pokok" part: that list has 21 entries and the same last table. The
  // following entry opens the next group.
  EXPECT_EQ(full[20], "lbi_2018_00_21");
  EXPECT_EQ(full[21], "lbi_2018_01");
  EXPECT_EQ(full[27], "lbi_2018_06");
  // Together with the 45 distinct names checked above, membership here means the full backup
  // covers the whole LAPBUL registry, which also has 45 tables.
  for (const std::string& table : full) EXPECT_TRUE(LapbulTableRegistry().count(table)) << table;
  for (const char* type : {"pokok", "mapping"}) {
    for (const std::string& table : BackupTablesByType(type)) {
      EXPECT_TRUE(LapbulTableRegistry().count(table)) << type << " " << table;
    }
  }

  // A backup covers the annual report's tables that are never written as text files as well.
  std::vector<std::string> not_in_registry;
  // The list has 29 names and 7 are expected to be left over, which matches the 22 tables of the
  // registry.
  for (const std::string& table : BackupTablesByType("ltbpr")) {
    if (!LtbprTableRegistry().count(table)) not_in_registry.push_back(table);
  }
  EXPECT_EQ(not_in_registry, (std::vector<std::string>{"ltbpr_A0305", "ltbpr_A0400", "ltbpr_A0503",
                                                       "ltbpr_A0504", "ltbpr_C0100", "ltbpr_D0000",
                                                       "ltbpr_F0000"}));
}

TEST(BackupTablesByType, UnknownTypeIsAnErrorNamingTheTypeAsGiven) {
  // "lapbul" names a registry but no backup type, and " full" shows that blanks are not trimmed.
  // "Lapbul" checks that the message keeps the caller's capitals.
  for (const char* type : {"lapbul", "Lapbul", "", " full"}) {
    try {
      BackupTablesByType(type);
      ADD_FAILURE() << "no error for '" << type << "'";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("tipe backup tidak dikenal: ") + type);
    }
  }
}

// The first use builds the registries; threads racing for it must all see the same finished data.
TEST(TableRegistry, FirstUseFromManyThreadsSeesOneRegistry) {
  // Sized up front so that each thread writes its own element and the vector never reallocates; no
  // lock is needed.
  std::vector<const TableDef*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop goes on changing i while the threads run.
    threads.emplace_back([&seen, i] { seen[i] = ResolveTableDef("202401_0_lbi_2018_06"); });
  }
  // Joining comes before reading: it makes the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (const TableDef* def : seen) EXPECT_EQ(def, &LapbulTableRegistry().at("lbi_2018_06"));
}

}  // namespace
}  // namespace rovalt::tablemap
