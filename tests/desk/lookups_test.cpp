// The reference lookups behind the whole router: bare lists in declared key order, NULL names as
// "", keyless rows left out, the inter-bank list on either layout, failures as 500 {error, detail}.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank_fixture.h"
#include "log_capture.h"

namespace rovalt::testing {
namespace {

std::vector<std::string> Keys(const json::OrderedJson& o) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : o.items()) keys.push_back(k);
  return keys;
}

// The item of `list` whose `key` is `value`, or null.
json::OrderedJson Find(const json::OrderedJson& list, const std::string& key,
                       const std::string& value) {
  for (const auto& it : list) {
    if (it.at(key) == value) return it;
  }
  return nullptr;
}

TEST(Lookups, DemoBankListsInFull) {
  Bank bank;
  bank.LoadDemo(2);
  bank.StartRouter();
  const std::string token = bank.Login();
  for (const char* path : {"/api/perkiraan", "/api/nasabah", "/api/aba"}) {
    EXPECT_EQ(bank.Call("GET", path).status, 401) << path;
  }

  Reply perk = bank.Call("GET", "/api/perkiraan?limit=1", "", token);
  ASSERT_EQ(perk.status, 200) << perk.raw;
  EXPECT_EQ(perk.content_type, "application/json");
  ASSERT_TRUE(perk.body.is_array());
  EXPECT_EQ(static_cast<int64_t>(perk.body.size()),
            bank.Count("SELECT COUNT(*) FROM " + bank.M("perkiraan")))
      << "query parameters are ignored";
  EXPECT_EQ(Keys(perk.body[0]),
            (std::vector<std::string>{"kode_perk", "kode_induk", "nama_perk", "type_perk",
                                      "g_or_d"}));
  EXPECT_TRUE(Find(perk.body, "kode_perk", "1")["kode_induk"].is_null());
  EXPECT_EQ(Find(perk.body, "kode_perk", "201")["kode_induk"], "");
  EXPECT_EQ(Find(perk.body, "kode_perk", "201")["nama_perk"], "Kewajiban segera");
  for (size_t i = 1; i < perk.body.size(); ++i) {
    ASSERT_LE(perk.body[i - 1]["kode_perk"].get<std::string>(),
              perk.body[i]["kode_perk"].get<std::string>())
        << "by kode_perk";
  }

  Reply nas = bank.Call("GET", "/api/nasabah", "", token);
  ASSERT_EQ(nas.status, 200) << nas.raw.substr(0, 300);
  EXPECT_EQ(static_cast<int64_t>(nas.body.size()),
            bank.Count("SELECT COUNT(*) FROM " + bank.M("nasabah")));
  ASSERT_FALSE(nas.body.empty());
  EXPECT_EQ(Keys(nas.body[0]),
            (std::vector<std::string>{"nasabah_id", "nama_nasabah", "alamat", "jenis_debitur"}));
  const std::string first_id = bank.One("SELECT MIN(nasabah_id) FROM " + bank.M("nasabah"));
  EXPECT_EQ(nas.body[0]["nasabah_id"], first_id);
  EXPECT_EQ(nas.body[0]["nama_nasabah"],
            bank.One("SELECT nama_nasabah FROM " + bank.M("nasabah") + " WHERE nasabah_id = ?",
                     {first_id}));

  Reply aba = bank.Call("GET", "/api/aba", "", token);
  ASSERT_EQ(aba.status, 200) << aba.raw;
  EXPECT_EQ(static_cast<int64_t>(aba.body.size()),
            bank.Count("SELECT COUNT(*) FROM " + bank.M("aba")));
  if (!aba.body.empty()) {
    EXPECT_EQ(Keys(aba.body[0]), (std::vector<std::string>{"no_rekening", "nama_bank",
                                                            "no_alternatif", "no_rekening_bank"}));
  }
}

TEST(Lookups, NullNamesAnswerEmptyKeylessRowsAreLeftOut) {
  Bank bank;
  bank.Exec("CREATE TABLE " + bank.M("perkiraan") +
            " (kode_perk VARCHAR(20), kode_induk VARCHAR(20), nama_perk VARCHAR(100), type_perk "
            "VARCHAR(20), g_or_d CHAR(1))");
  bank.Exec("INSERT INTO " + bank.M("perkiraan") +
            " VALUES ('2', NULL, NULL, NULL, NULL), ('1', '', 'Kas \"<&>\"', 'NERACA', 'G'), "
            "(NULL, '1', 'tanpa kode', NULL, NULL)");
  bank.Exec("CREATE TABLE " + bank.M("nasabah") +
            " (nasabah_id VARCHAR(20), nama_nasabah VARCHAR(100), alamat VARCHAR(200), "
            "jenis_debitur VARCHAR(5))");
  bank.StartRouter();
  const std::string token = bank.Login();

  LogCapture log;
  Reply perk = bank.Call("GET", "/api/perkiraan", "", token);
  ASSERT_EQ(perk.status, 200) << perk.raw;
  EXPECT_EQ(perk.raw,
            "[{\"kode_perk\":\"1\",\"kode_induk\":\"\",\"nama_perk\":\"Kas "
            "\\\"\\u003c\\u0026\\u003e\\\"\",\"type_perk\":\"NERACA\",\"g_or_d\":\"G\"},"
            "{\"kode_perk\":\"2\",\"kode_induk\":null,\"nama_perk\":\"\",\"type_perk\":null,"
            "\"g_or_d\":null}]\n");
  EXPECT_EQ(log.Starting("⚠️ [REFERENSI] 1 baris perkiraan tanpa kode_perk dilewati").size(), 1u);

  EXPECT_EQ(bank.Call("GET", "/api/nasabah", "", token).raw, "[]\n");
  bank.Exec("INSERT INTO " + bank.M("nasabah") + " VALUES ('N1', NULL, NULL, 'P')");
  EXPECT_EQ(bank.Call("GET", "/api/nasabah", "", token).raw,
            "[{\"nasabah_id\":\"N1\",\"nama_nasabah\":\"\",\"alamat\":null,"
            "\"jenis_debitur\":\"P\"}]\n");
}

TEST(Lookups, AbaOnEitherLayoutAndFailuresAnswerErrorAndDetail) {
  Bank bank;
  bank.StartRouter();
  const std::string token = bank.Login();

  struct Failure {
    const char* path;
    const char* error;
  };
  const Failure failures[] = {{"/api/perkiraan", "Gagal mengambil data perkiraan"},
                              {"/api/nasabah", "Gagal mengambil data nasabah"},
                              {"/api/aba", "Gagal mengambil data aba"}};
  for (const Failure& f : failures) {
    Reply r = bank.Call("GET", f.path, "", token);
    EXPECT_EQ(r.status, 500) << f.path;
    EXPECT_EQ(r.content_type, "application/json");
    EXPECT_EQ(Keys(r.body), (std::vector<std::string>{"error", "detail"})) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), f.error);
    EXPECT_NE(r.body.value("detail", "").find("doesn't exist"), std::string::npos) << r.raw;
  }

  bank.Exec("CREATE TABLE " + bank.M("aba") +
            " (no_rekening VARCHAR(30), nama_bank VARCHAR(100), no_alternatif VARCHAR(30))");
  bank.Exec("INSERT INTO " + bank.M("aba") + " VALUES ('B2', NULL, 'ALT2'), ('B1', 'Bank A', NULL)");
  EXPECT_EQ(bank.Call("GET", "/api/aba", "", token).raw,
            "[{\"no_rekening\":\"B1\",\"nama_bank\":\"Bank A\",\"no_alternatif\":null,"
            "\"no_rekening_bank\":null},{\"no_rekening\":\"B2\",\"nama_bank\":null,"
            "\"no_alternatif\":\"ALT2\",\"no_rekening_bank\":\"ALT2\"}]\n");
  bank.Exec("ALTER TABLE " + bank.M("aba") + " ADD no_rekening_bank VARCHAR(30)");
  bank.Exec("UPDATE " + bank.M("aba") + " SET no_rekening_bank = 'RB1' WHERE no_rekening = 'B1'");
  Reply aba = bank.Call("GET", "/api/aba", "", token);
  EXPECT_EQ(aba.body[0]["no_rekening_bank"], "RB1");
  EXPECT_TRUE(aba.body[1]["no_rekening_bank"].is_null());

  bank.pools().SetPools(nullptr, bank.pools().GetSys(), nullptr);
  Reply none = bank.Call("GET", "/api/perkiraan", "", token);
  EXPECT_EQ(none.status, 500);
  EXPECT_EQ(none.body.value("detail", ""), "koneksi database utama (core banking) belum aktif");
}

}  // namespace
}  // namespace rovalt::testing
