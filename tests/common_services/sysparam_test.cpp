// The settings cache on the real MariaDB: trimming and letter case, this bank's column, what is
// cached and what is not, the schema rule, the refresh endpoint; and the two-bank demo bank.

#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "log_capture.h"
#include "modules/common/sysparam_service.h"

namespace rovalt::testing {
namespace {

using service::SysParamService;

class SysParamCache : public ::testing::Test {
 protected:
  void SetUp() override {
    bank_.Exec("CREATE TABLE " + bank_.S("sys_mysysid") +
               " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KEYVALUE2 "
               "VARCHAR(255), KETERANGAN VARCHAR(255)) DEFAULT CHARSET=utf8mb4");
    Set("LBI_SANDI_BANK", "600123", "  ");
    Set("APP_NAMA_LEMBAGA", "PT BPR UJI", std::nullopt);
    Set("LBI_KOSONG", std::nullopt, std::nullopt);
  }

  void Set(const std::string& key, std::optional<std::string> v, std::optional<std::string> v2) {
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
                   " (KEYNAME, KEYVALUE, KEYVALUE2) VALUES (?, ?, ?)",
               {key, v ? db::Value(*v) : db::Value(db::Null{}),
                v2 ? db::Value(*v2) : db::Value(db::Null{})});
  }
  void Index(const std::optional<std::string>& v) {
    bank_.Exec("DELETE FROM " + bank_.S("sys_mysysid") + " WHERE KEYNAME = 'SYS_INDEX_MY_ID'");
    if (v) Set("SYS_INDEX_MY_ID", *v, std::nullopt);
  }

  Bank bank_;
  SysParamService svc_{bank_.cfg(), bank_.pools()};
  Context ctx_;
};

TEST_F(SysParamCache, KeysAreTrimmedButKeepTheirCase) {
  EXPECT_EQ(svc_.GetVal(ctx_, " LBI_SANDI_BANK "), "600123");
  Set("LBI_SANDI_BANK", "600777", std::nullopt);
  // One entry for both spellings; the lower-case key is an entry of its own, which the
  // case-insensitive collation fills from the same (changed) row.
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600123");
  EXPECT_EQ(svc_.Get("\tLBI_SANDI_BANK\n"), "600123");
  EXPECT_EQ(svc_.GetVal(ctx_, "lbi_sandi_bank"), "600777");
  EXPECT_EQ(svc_.GetVal(ctx_, "   "), "");
  svc_.Refresh("  LBI_SANDI_BANK ");
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600777");
}

TEST_F(SysParamCache, ThisBanksColumnWinsOnlyWhenNotBlank) {
  struct Case {
    std::optional<std::string> index;
    std::optional<std::string> own;  // KEYVALUE2 of the key
    std::string expected;
  };
  const Case cases[] = {
      {"2", "  ", "600123"},          // blank: the shared value
      {"2", std::nullopt, "600123"},  // NULL: the shared value
      {"2", " 600999 ", " 600999 "},  // with its blanks
      {" +2 ", "600555", "600555"},
      {"0", "600555", "600123"},
      {"-1", "600555", "600123"},
      {"abc", "600555", "600123"},
      {"2.0", "600555", "600123"},
      {"", "600555", "600123"},
      {std::nullopt, "600555", "600123"},  // no index row
  };
  for (const Case& c : cases) {
    Index(c.index);
    Set("LBI_SANDI_BANK", "600123", c.own);
    svc_.ClearCache();
    EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), c.expected)
        << "index " << c.index.value_or("<none>") << ", own " << c.own.value_or("NULL");
  }
}

TEST_F(SysParamCache, EmptyValuesAreCachedAbsentRowsAreNot) {
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_KOSONG"), "");
  Set("LBI_KOSONG", "ISI", std::nullopt);
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_KOSONG"), "") << "an empty value is a cached answer";

  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_BARU"), "");
  Set("LBI_BARU", "1", std::nullopt);
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_BARU"), "1") << "an absent key is read again";

  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_KOSONG"), "ISI");
}

TEST_F(SysParamCache, AMissingBankColumnReadsEmptyAndWarnsOncePerGeneration) {
  LogCapture log;
  Index("3");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "");
    EXPECT_EQ(svc_.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "");
  }
  const std::string warning = "⚠️ [SYSPARAM] Kolom keyvalue3 (SYS_INDEX_MY_ID) tidak ada di " +
                              bank_.sys() + ".sys_mysysid; semua parameter terbaca kosong";
  EXPECT_EQ(log.Starting(warning).size(), 1u);
  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "");
  EXPECT_EQ(log.Starting(warning).size(), 2u) << "a new cache generation warns again";

  // Nothing was cached: once the column exists the next lookups succeed.
  bank_.Exec("ALTER TABLE " + bank_.S("sys_mysysid") + " ADD KEYVALUE3 VARCHAR(255)");
  bank_.Exec("UPDATE " + bank_.S("sys_mysysid") +
             " SET KEYVALUE3 = '600333' WHERE KEYNAME = 'LBI_SANDI_BANK'");
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600333");
  EXPECT_EQ(svc_.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "PT BPR UJI");
  EXPECT_EQ(log.Starting(warning).size(), 2u);
}

TEST_F(SysParamCache, SchemaFollowsTheConfiguredNamesAndTheSysSuffix) {
  // The system database is <main>_sys: an empty system name falls back to the core name, whose
  // schema lacks the table, so the "_sys" schema is taken.
  bank_.WriteConfig("");
  EXPECT_EQ(svc_.ActualDbSys(ctx_), bank_.sys());
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600123");
  bank_.WriteConfig(bank_.main());
  EXPECT_EQ(svc_.ActualDbSys(ctx_), bank_.sys());
  bank_.WriteConfig(bank_.sys());
  EXPECT_EQ(svc_.ActualDbSys(ctx_), bank_.sys());
  // A name that already ends in "_sys" is not extended; without the table it stays as named.
  bank_.WriteConfig(bank_.main() + "_x_sys");
  EXPECT_EQ(svc_.ActualDbSys(ctx_), bank_.main() + "_x_sys");
  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "");
  // A table in the core database itself wins over the "_sys" one.
  bank_.WriteConfig(bank_.main());
  bank_.Exec("CREATE TABLE " + bank_.M("sys_mysysid") + " LIKE " + bank_.S("sys_mysysid"));
  bank_.Exec("INSERT INTO " + bank_.M("sys_mysysid") +
             " (KEYNAME, KEYVALUE) VALUES ('LBI_SANDI_BANK', 'INTI')");
  EXPECT_EQ(svc_.ActualDbSys(ctx_), bank_.main());
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "INTI");
}

TEST_F(SysParamCache, ManyKeysAtOnceAnswerAsOneByOne) {
  Index("2");
  Set("APP_NAMA_LEMBAGA", "PT BPR UJI", "PT BPR DUA");
  const std::vector<std::string_view> keys = {" LBI_SANDI_BANK ", "APP_NAMA_LEMBAGA", "LBI_KOSONG",
                                              "LBI_TIDAK_ADA", "", "lbi_sandi_bank",
                                              "APP_NAMA_LEMBAGA"};
  const std::vector<std::string> expected = {"600123", "PT BPR DUA", "", "", "", "600123",
                                             "PT BPR DUA"};
  EXPECT_EQ(svc_.GetVals(ctx_, keys), expected);
  // What was read is cached as GetVal caches it: present rows, empty values included; an absent
  // key is read again.
  Set("LBI_SANDI_BANK", "600777", std::nullopt);
  Set("LBI_KOSONG", "ISI", std::nullopt);
  Set("LBI_TIDAK_ADA", "BARU", std::nullopt);
  EXPECT_EQ(svc_.GetVals(ctx_, {"LBI_SANDI_BANK", "LBI_KOSONG", "LBI_TIDAK_ADA"}),
            (std::vector<std::string>{"600123", "", "BARU"}));
  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVals(ctx_, {"LBI_SANDI_BANK", "LBI_KOSONG"}),
            (std::vector<std::string>{"600777", "ISI"}));

  // A missing bank column: every answer empty, warned once, nothing kept.
  LogCapture log;
  Index("3");
  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVals(ctx_, {"LBI_SANDI_BANK", "APP_NAMA_LEMBAGA"}),
            (std::vector<std::string>{"", ""}));
  EXPECT_EQ(log.Starting("⚠️ [SYSPARAM] Kolom keyvalue3 (SYS_INDEX_MY_ID)").size(), 1u);
  Index("2");
  svc_.ClearCache();
  EXPECT_EQ(svc_.GetVals(ctx_, {"APP_NAMA_LEMBAGA"}), (std::vector<std::string>{"PT BPR DUA"}));
}

TEST_F(SysParamCache, ABanksIndexChangedInTheTableIsSeenAtTheNextMiss) {
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600123");
  Index("2");
  Set("APP_NAMA_LEMBAGA", "PT BPR UJI", "PT BPR DUA");
  EXPECT_EQ(svc_.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "PT BPR DUA");
  Index(std::nullopt);
  Set("LBI_BARU", "SATU", "DUA");
  EXPECT_EQ(svc_.GetVals(ctx_, {"LBI_BARU", "LBI_KOSONG"}), (std::vector<std::string>{"SATU", ""}));
  // What was cached stays until it is cleared.
  EXPECT_EQ(svc_.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "PT BPR DUA");
}

TEST_F(SysParamCache, WithoutASystemPoolNothingIsReadOrCached) {
  bank_.pools().SetPools(bank_.pools().GetMain(), nullptr, nullptr);
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "");
  bank_.pools().SetPools(bank_.pools().GetMain(), db::Pool::Create(TestDatabase(bank_.sys())),
                         nullptr);
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600123");
}

TEST_F(SysParamCache, AStoppedContextReadsNothing) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(svc_.GetVal(Context(stop.get_token()), "LBI_SANDI_BANK"), "");
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600123");
}

TEST_F(SysParamCache, ConcurrentLookupsAndClearsEndOnTheNewValue) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      while (!stop) svc_.GetVal(ctx_, "LBI_SANDI_BANK");
    });
  }
  for (int i = 0; i < 20; ++i) {
    Set("LBI_SANDI_BANK", "6000" + std::to_string(i), std::nullopt);
    svc_.ClearCache();
  }
  stop = true;
  for (auto& r : readers) r.join();
  // Whatever the interleaving, a lookup after the last clear reads the last value.
  EXPECT_EQ(svc_.GetVal(ctx_, "LBI_SANDI_BANK"), "600019");
}

// Acceptance on the two-bank demo bank, the refresh going through its endpoint.
TEST(SysParamDemoBank, TwoBankInstallationAndTheRefreshEndpoint) {
  Bank bank;
  bank.LoadDemo(2, {"bank_ganda"});
  service::SysParamService& svc = bank.Module().sysparam;
  Context ctx;
  EXPECT_EQ(svc.GetVal(ctx, "LBI_SANDI_BANK"), "600123") << "KEYVALUE2 is blank";
  EXPECT_EQ(svc.GetVal(ctx, " APP_NAMA_LEMBAGA "), "PT BPR DEMO SEJAHTERA") << "KEYVALUE2 is NULL";
  bank.Exec("UPDATE " + bank.S("sys_mysysid") +
            " SET KEYVALUE2 = ' 600999 ' WHERE KEYNAME = 'LBI_SANDI_BANK'");
  EXPECT_EQ(svc.GetVal(ctx, "LBI_SANDI_BANK"), "600123");
  Reply r = bank.Api("POST", "/api/admin/refresh-sysparam");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.raw, "SysParam & CkpnParam cache cleared");
  EXPECT_EQ(r.content_type.rfind("text/plain", 0), 0u) << r.content_type;
  EXPECT_EQ(svc.GetVal(ctx, "LBI_SANDI_BANK"), " 600999 ");

  {
    LogCapture log;
    bank.Exec("UPDATE " + bank.S("sys_mysysid") +
              " SET KEYVALUE = '3' WHERE KEYNAME = 'SYS_INDEX_MY_ID'");
    svc.ClearCache();
    for (const char* key :
         {"LBI_SANDI_BANK", "APP_NAMA_LEMBAGA", "LBI_VARIAN_QXB", "SLIK_INSERT_M01"}) {
      EXPECT_EQ(svc.GetVal(ctx, key), "") << key;
    }
    EXPECT_EQ(log.Starting("⚠️ [SYSPARAM] Kolom keyvalue3 (SYS_INDEX_MY_ID)").size(), 1u);
    bank.Exec("UPDATE " + bank.S("sys_mysysid") +
              " SET KEYVALUE = '2' WHERE KEYNAME = 'SYS_INDEX_MY_ID'");
  }

  // The system database named like the core one: the settings come from <core>_sys.
  bank.WriteConfig(bank.main());
  svc.ClearCache();
  EXPECT_EQ(svc.ActualDbSys(ctx), bank.main() + "_sys");
  EXPECT_EQ(svc.GetVal(ctx, "LBI_SANDI_BANK"), " 600999 ");
}

}  // namespace
}  // namespace rovalt::testing
