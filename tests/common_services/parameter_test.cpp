// The settings endpoints on the real MariaDB: the lists and their prefixes, insert and update
// by PUT and POST, the description kept, values as text, the failures (nothing written), this
// bank's column; and the two-bank demo bank.

#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace rovalt::testing {
namespace {

// Sends requests to the settings endpoints through a Bank and then reads the table with plain SQL,
// so a right answer cannot hide a wrong write. The fixture tests share one seeded table layout
// with a single value column, and each runs on its own Bank, so a test may delete rows, rewrite
// the config or drop pools without touching the next. The paths with and without "-slik" work on
// the same rows and differ in which keys they list. The last test leaves the fixture aside and
// loads a demo bank with several value columns, where it matters which column is read and written.
class SettingsEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    bank_.Exec("CREATE TABLE " + bank_.S("sys_mysysid") +
               " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN "
               "VARCHAR(255)) DEFAULT CHARSET=utf8mb4");
    // The keys are picked for the edges of the prefix rules: SLIKX has no underscore, slik_kecil
    // is in small letters, and SLI is one letter short of SLIK. KRE_A, CRS_A and SLI belong to
    // neither list, so a filter that lets too much through shows up.
    for (const char* key : {"SLIK_A", "SLIKX", "slik_kecil", "APP_NAMA", "SYS_X", "LBI_A", "OBX_A",
                            "SCV_A", "KRE_A", "CRS_A", "SLI"}) {
      bank_.Exec("INSERT INTO " + bank_.S("sys_mysysid") + " VALUES (?, ?, 'ket')",
                 {std::string(key), "v_" + std::string(key)});
    }
  }

  // KEYNAME, KEYVALUE, KETERANGAN of one row ("NULL" for SQL NULL, "<none>" without a row).
  std::vector<std::string> Row(const std::string& key, const std::string& value_col = "KEYVALUE") {
    // The column name is joined into the statement because a placeholder can only stand for a
    // value; the key is bound.
    auto rs = bank_.Query("SELECT KEYNAME, " + value_col + ", KETERANGAN FROM " +
                              bank_.S("sys_mysysid") + " WHERE KEYNAME = ?",
                          {key});
    // A missing row gives one element and a found row three, so a caller that indexes the result
    // needs the row to exist.
    if (rs.rows.empty()) return {"<none>"};
    return {rs.rows[0][0].value_or("NULL"), rs.rows[0][1].value_or("NULL"),
            rs.rows[0][2].value_or("NULL")};
  }
  // The whole table as one text, for comparing before and after a call. Ordering by the key makes
  // equal contents give equal texts.
  std::string Table() {
    std::string all;
    for (const auto& r :
         bank_.Query("SELECT * FROM " + bank_.S("sys_mysysid") + " ORDER BY KEYNAME").rows) {
      for (const auto& c : r) all += c.value_or("NULL") + "|";
      all += "\n";
    }
    return all;
  }
  // Keeps the order of the reply, so comparing the result checks the sorting as well as the choice
  // of keys.
  static std::vector<std::string> Keys(const Reply& r) {
    std::vector<std::string> keys;
    for (const auto& item : r.data()) keys.push_back(item["KEYNAME"].get<std::string>());
    return keys;
  }

  Bank bank_;
};

TEST_F(SettingsEndpoints, ListsHoldTheirPrefixesByKeyDescending) {
  Reply all = bank_.Api("GET", "/api/setting-parameter");
  ASSERT_EQ(all.status, 200) << all.raw;
  EXPECT_EQ(all.code(), "00");
  EXPECT_EQ(all.message(), "Daftar setting parameter");
  // The order ignores case: by bytes slik_kecil would come before SYS_X, since small letters sort
  // after capitals. SLIK_A stands before SLIKX because the underscore sorts above X here.
  EXPECT_EQ(Keys(all), (std::vector<std::string>{"SYS_X", "slik_kecil", "SLIK_A", "SLIKX", "SCV_A",
                                                 "OBX_A", "LBI_A", "APP_NAMA"}));
  // Called with a trailing slash here and without one further down; both forms must reach the
  // list.
  Reply slik = bank_.Api("GET", "/api/setting-parameter-slik/");
  ASSERT_EQ(slik.status, 200) << slik.raw;
  EXPECT_EQ(Keys(slik),
            (std::vector<std::string>{"SYS_X", "slik_kecil", "SLIK_A", "SLIKX", "APP_NAMA"}));
  const auto& item = slik.data()[0];
  // Comparing the dumped text fixes the order of the fields too, not just their values.
  EXPECT_EQ(item.dump(), R"({"KEYNAME":"SYS_X","KEYVALUE":"v_SYS_X","KETERANGAN":"ket"})");
  // Removes the keys the slik list can show but leaves LBI_A, OBX_A, KRE_A and CRS_A, so the empty
  // array below comes from the filter and not from an empty table.
  bank_.Exec("DELETE FROM " + bank_.S("sys_mysysid") +
             " WHERE KEYNAME LIKE 'S%' OR KEYNAME LIKE 'A%'");
  Reply none = bank_.Api("GET", "/api/setting-parameter-slik");
  EXPECT_EQ(none.data().dump(), "[]");
}

TEST_F(SettingsEndpoints, PutInsertsThenUpdatesAndRenamesKeepingTheDescription) {
  // The key is not seeded, so this PUT takes the insert path; the same request path a second time
  // finds the row and updates it. The "mode" field tells the two apart.
  Reply ins = bank_.Api("PUT", "/api/setting-parameter/LBI_VERSI_AGUNAN",
                        R"({"keyname":"LBI_VERSI_AGUNAN","keyvalue":"2","keterangan":"versi"})");
  ASSERT_EQ(ins.status, 200) << ins.raw;
  EXPECT_EQ(ins.message(), "🆕 Parameter baru berhasil ditambahkan");
  EXPECT_EQ(ins.data().dump(), R"({"mode":"insert","param_key":"LBI_VERSI_AGUNAN"})");
  EXPECT_EQ(Row("LBI_VERSI_AGUNAN"), (std::vector<std::string>{"LBI_VERSI_AGUNAN", "2", "versi"}));

  // The page sends no description as "": the stored one stays.
  Reply upd = bank_.Api("PUT", "/api/setting-parameter/LBI_VERSI_AGUNAN",
                        R"({"keyname":"LBI_VERSI_AGUNAN","keyvalue":"3","keterangan":""})");
  EXPECT_EQ(upd.message(), "✅ Berhasil update setting parameter");
  EXPECT_EQ(upd.data().dump(),
            R"({"mode":"update","id":"LBI_VERSI_AGUNAN","param_key":"LBI_VERSI_AGUNAN"})");
  EXPECT_EQ(Row("LBI_VERSI_AGUNAN"), (std::vector<std::string>{"LBI_VERSI_AGUNAN", "3", "versi"}));

  // The path names the row to change and the body gives its new key, so the old key must be gone
  // afterwards. Value and description differ when left out: a missing keyvalue overwrites the
  // stored "3" with NULL, whereas an empty description keeps the old one. The unknown field
  // "keyterangan" has no effect.
  Reply ren = bank_.Api("PUT", "/api/setting-parameter-slik/LBI_VERSI_AGUNAN",
                        R"({"keyname":"LBI_AGUNAN","keyterangan":"x","keterangan":"baru"})");
  EXPECT_EQ(ren.data().dump(),
            R"({"mode":"update","id":"LBI_VERSI_AGUNAN","param_key":"LBI_AGUNAN"})");
  EXPECT_EQ(Row("LBI_VERSI_AGUNAN"), (std::vector<std::string>{"<none>"}));
  EXPECT_EQ(Row("LBI_AGUNAN"), (std::vector<std::string>{"LBI_AGUNAN", "NULL", "baru"}))
      << "no keyvalue writes NULL";

  // PUT to a missing key inserts the body's key.
  Reply other = bank_.Api("PUT", "/api/setting-parameter/LBI_TIDAK_ADA", R"({"keyname":"LBI_B"})");
  // The reply and the row carry LBI_B from the body; LBI_TIDAK_ADA from the path is only used to
  // look for an existing row.
  EXPECT_EQ(other.data().dump(), R"({"mode":"insert","param_key":"LBI_B"})");
  EXPECT_EQ(Row("LBI_B"), (std::vector<std::string>{"LBI_B", "NULL", ""})) << "insert writes \"\"";
}

TEST_F(SettingsEndpoints, PostOverwritesAndTakesValuesAsText) {
  // SLIK_A is already seeded, so this POST replaces its value and description instead of failing
  // on the primary key. The emoji need four bytes each in UTF-8 or are otherwise outside Latin
  // text, so they also check the character set from request to table.
  Reply r = bank_.Api("POST", "/api/setting-parameter",
                      R"({"keyname":"SLIK_A","keyvalue":"baru 🚀","keterangan":"ket ✅"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.message(), "Berhasil simpan setting parameter");
  EXPECT_EQ(r.data().dump(), R"({"param_key":"SLIK_A"})");
  EXPECT_EQ(Row("SLIK_A"), (std::vector<std::string>{"SLIK_A", "baru 🚀", "ket ✅"}));

  // Number and boolean become their JSON text, 5 to "5" and true to "true". Field names are
  // case-sensitive: the small-letter keyvalue wins and "KEYVALUE":"x" is ignored.
  bank_.Api("POST", "/api/setting-parameter-slik",
            R"({"keyname":5,"keyvalue":true,"KEYVALUE":"x"})");
  EXPECT_EQ(Row("5"), (std::vector<std::string>{"5", "true", ""}));
  // Blanks around a key are kept, although a key made of blanks alone is refused as empty in the
  // failure test.
  bank_.Api("POST", "/api/setting-parameter", R"({"keyname":" LBI_SPASI ","keyvalue":12.5})");
  EXPECT_EQ(Row(" LBI_SPASI "), (std::vector<std::string>{" LBI_SPASI ", "12.5", ""}));
  // The brackets make the blanks at both ends part of the compared text.
  EXPECT_EQ(bank_.One("SELECT CONCAT('[', KEYNAME, ']') FROM " + bank_.S("sys_mysysid") +
                      " WHERE KEYNAME LIKE '%SPASI%'"),
            "[ LBI_SPASI ]")
      << "stored as sent, blanks included";

  Reply one = bank_.Api("GET", "/api/setting-parameter/SLIK_A");
  EXPECT_EQ(one.message(), "Data ditemukan");
  EXPECT_EQ(one.data().dump(), R"({"KEYNAME":"SLIK_A","KEYVALUE":"baru 🚀","KETERANGAN":"ket ✅"})");
  // Deletes through the slik path a row that was saved through the general path.
  Reply del = bank_.Api("DELETE", "/api/setting-parameter-slik/SLIK_A");
  EXPECT_EQ(del.message(), "Berhasil hapus");
  EXPECT_EQ(del.data().dump(), R"({"deleted":{"id":"SLIK_A"}})");
  EXPECT_EQ(Row("SLIK_A"), (std::vector<std::string>{"<none>"}));
}

TEST_F(SettingsEndpoints, UnknownKeysAnswer400FailuresAnswer500AndNothingIsWritten) {
  const std::string before = Table();
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    const char* message;
  };
  // A key that names no setting is the caller's: 400.
  for (const char* method : {"DELETE", "GET"}) {
    // Only GET and DELETE treat an unknown key as an error; PUT would insert it.
    Reply r = bank_.Api(method, "/api/setting-parameter-slik/TIDAK_ADA", "");
    EXPECT_EQ(r.status, 400) << method;
    EXPECT_EQ(r.code(), "02") << method;
    EXPECT_EQ(r.message(), "Data tidak ditemukan") << method;
  }
  const Case cases[] = {
      {"POST", "/api/setting-parameter", "[1]", "Format request tidak valid"},
      {"POST", "/api/setting-parameter", "{bukan json", "Format request tidak valid"},
      {"PUT", "/api/setting-parameter/SLIK_A", "\"teks\"", "Format request tidak valid"},
      {"POST", "/api/setting-parameter", R"({"keyname":"  "})",
       "Gagal simpan: keyname wajib diisi"},
      {"POST", "/api/setting-parameter-slik", R"({"keyname":null,"keyvalue":"1"})",
       "Gagal simpan: keyname wajib diisi"},
      {"PUT", "/api/setting-parameter/SLIK_A", R"({"keyvalue":"1"})",
       "Gagal update atau insert: keyname wajib diisi"},
  };
  // An unreadable or non-object body gives the bare format message, while a missing, null or blank
  // keyname gets a prefix that depends on the method: "Gagal simpan" for POST, "Gagal update atau
  // insert" for PUT.
  for (const Case& c : cases) {
    Reply r = bank_.Api(c.method, c.path, c.body);
    EXPECT_EQ(r.status, 500) << c.method << " " << c.path << " " << c.body;
    EXPECT_EQ(r.code(), "99") << c.path;
    EXPECT_EQ(r.message(), c.message) << c.method << " " << c.path << " " << c.body;
  }
  EXPECT_EQ(Table(), before);

  // The main pool stays and the other two are taken away, so the failure comes from the missing
  // system database alone. This stands last because the bank is not restored afterwards.
  bank_.pools().SetPools(bank_.pools().GetMain(), nullptr, nullptr);
  Reply r = bank_.Api("GET", "/api/setting-parameter");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.message(), "Gagal ambil daftar: database sistem tidak terhubung");
}

TEST_F(SettingsEndpoints, EndpointsFindTheTableByTheCachesRule) {
  // An empty system name: the core name, whose "_sys" schema holds the table (as the cache
  // reads it); before, the screens would have failed while the calculations read settings.
  bank_.WriteConfig("");
  Reply r = bank_.Api("GET", "/api/setting-parameter-slik");
  ASSERT_EQ(r.status, 200) << r.raw;
  // The five seeded keys of the slik list: SYS_X, slik_kecil, SLIK_A, SLIKX and APP_NAMA.
  EXPECT_EQ(r.data().size(), 5u);
  bank_.Api("PUT", "/api/setting-parameter/LBI_A", R"({"keyname":"LBI_A","keyvalue":"baru"})");
  EXPECT_EQ(Row("LBI_A")[1], "baru");
}

TEST_F(SettingsEndpoints, SavingLeavesTheCacheUntilTheRefresh) {
  service::SysParamService& cache = bank_.Module().sysparam;
  // Reading before the save matters: it shows the old value in the cache, so the same answer after
  // the PUT means the save left the cache alone.
  EXPECT_EQ(cache.GetVal(Context(), "LBI_A"), "v_LBI_A");
  bank_.Api("PUT", "/api/setting-parameter/LBI_A", R"({"keyname":"LBI_A","keyvalue":"baru"})");
  EXPECT_EQ(cache.GetVal(Context(), "LBI_A"), "v_LBI_A");
  EXPECT_EQ(bank_.Api("POST", "/api/admin/refresh-sysparam").status, 200);
  EXPECT_EQ(cache.GetVal(Context(), "LBI_A"), "baru");
}

// Acceptance on the two-bank demo bank: this bank's column is listed without fallback and the
// only one written.
TEST(SettingsDemoBank, TwoBankInstallation) {
  Bank bank;
  bank.LoadDemo(2, {"bank_ganda"});
  const std::string t = bank.S("sys_mysysid");
  Reply list = bank.Api("GET", "/api/setting-parameter-slik");
  ASSERT_EQ(list.status, 200) << list.raw;
  EXPECT_EQ(list.code(), "00");
  EXPECT_EQ(list.message(), "Daftar setting parameter");
  std::vector<std::string> keys;
  for (const auto& item : list.data()) {
    const std::string k = item["KEYNAME"].get<std::string>();
    keys.push_back(k);
    // rfind with position 0 is a starts-with test.
    EXPECT_TRUE(k.rfind("SLIK", 0) == 0 || k.rfind("APP_", 0) == 0 || k.rfind("SYS_", 0) == 0) << k;
    // The null shows that an empty column of this bank is passed on as it is, not filled from
    // another value column.
    if (k == "APP_NAMA_LEMBAGA") {
      EXPECT_TRUE(item["KEYVALUE"].is_null()) << item.dump();
    }
  }
  // Walking backwards must be ascending, which means the list itself is descending; equal
  // neighbours would pass, so the count below checks for a repeated key.
  EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend())) << "descending";
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "APP_NAMA_LEMBAGA"), 1);
  // The size must match the table's own count, so no matching key is left out. The backslash makes
  // the underscore literal; a bare one in LIKE would match any character.
  EXPECT_EQ(std::to_string(keys.size()), bank.One("SELECT COUNT(*) FROM " + t +
                                                  " WHERE KEYNAME LIKE 'SLIK%' OR KEYNAME LIKE "
                                                  "'APP\\_%' OR KEYNAME LIKE 'SYS\\_%'"));

  Reply ins = bank.Api("PUT", "/api/setting-parameter/LBI_UJI",
                       R"({"keyname":"LBI_UJI","keyvalue":"1","keterangan":"uji"})");
  EXPECT_EQ(ins.message(), "🆕 Parameter baru berhasil ditambahkan");
  EXPECT_EQ(ins.data().dump(), R"({"mode":"insert","param_key":"LBI_UJI"})");
  // Joins the three value columns and the description with bars, so one comparison also shows the
  // columns that must stay NULL. A missing key makes at(0) throw.
  auto row = [&](const std::string& key) {
    auto rs = bank.Query(
        "SELECT KEYVALUE, KEYVALUE1, KEYVALUE2, KETERANGAN FROM " + t + " WHERE KEYNAME = ?",
        {key});
    std::string s;
    for (const auto& c : rs.rows.at(0)) s += c.value_or("NULL") + "|";
    return s;
  };
  EXPECT_EQ(row("LBI_UJI"), "NULL|NULL|1|uji|") << "this bank's column only";

  // Renames and changes the value without sending a description, so "uji" must survive the move to
  // LBI_UJI2.
  Reply upd =
      bank.Api("PUT", "/api/setting-parameter/LBI_UJI", R"({"keyname":"LBI_UJI2","keyvalue":"2"})");
  EXPECT_EQ(upd.message(), "✅ Berhasil update setting parameter");
  EXPECT_EQ(upd.data().dump(), R"({"mode":"update","id":"LBI_UJI","param_key":"LBI_UJI2"})");
  EXPECT_EQ(row("LBI_UJI2"), "NULL|NULL|2|uji|");

  // Taken after the insert and the rename, so the comparison at the end covers only the refused
  // calls.
  std::string before;
  for (const auto& r : bank.Query("SELECT * FROM " + t + " ORDER BY KEYNAME").rows) {
    for (const auto& c : r) before += c.value_or("NULL") + "|";
  }
  EXPECT_EQ(bank.Api("DELETE", "/api/setting-parameter/LBI_TIDAK_ADA").status, 400);
  // The requests run while this array is built; the loop only looks at their replies.
  const std::pair<Reply, const char*> failures[] = {
      {bank.Api("POST", "/api/setting-parameter", "[1]"), "Format request tidak valid"},
      {bank.Api("POST", "/api/setting-parameter", R"({"keyname":"  "})"),
       "Gagal simpan: keyname wajib diisi"},
  };
  for (const auto& [r, message] : failures) {
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.code(), "99");
    EXPECT_EQ(r.message(), message);
  }
  std::string after;
  for (const auto& r : bank.Query("SELECT * FROM " + t + " ORDER BY KEYNAME").rows) {
    for (const auto& c : r) after += c.value_or("NULL") + "|";
  }
  EXPECT_EQ(after, before) << "nothing written";
}

}  // namespace
}  // namespace rovalt::testing
