// The send-flag cascade over a thousand accounts (several chunks a statement, one transaction)
// checked row by row against independent queries, and the core summary of a first-generation
// demo bank, whose month-end snapshots live in <main>_re.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "demo_bank_fixture.h"
#include "modules/slik/slik_segments.h"
#include "slik_fixture.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

const std::vector<std::string> kAll = {"f01", "f02", "f06", "d01", "d02",
                                       "p01", "m01", "k01", "a01"};
const std::vector<std::string> kCounted = {"f01", "f06", "a01", "p01",
                                           "d01", "d02", "m01", "k01"};

std::string Code(const char* head, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%04d", head, i);
  return buf;
}

// 1,200 customers: each with a credit account (every tenth stored with a dash), some with a
// second facility in F01 or F06 that keeps them sendable, collateral, guarantors, debtor, owner
// and financial rows; a few flags NULL or already 0.
class SlikCascadeScale : public ::testing::Test {
 protected:
  static constexpr int kCustomers = 1200;

  void SetUp() override {
    auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
    ASSERT_EQ(r.json["responseCode"], "00") << r.body;
    std::map<std::string, std::vector<std::string>> rows;
    auto flag = [](bool null, bool zero) { return null ? "NULL" : zero ? "0" : "1"; };
    for (int i = 1; i <= kCustomers; ++i) {
      const std::string cif = utils::Cat({"'", Code("C", i), "'"});
      const std::string spaced = i % 25 == 0 ? "' " + Code("C", i) + " '" : cif;
      const std::string acc = i % 10 == 0 ? "R-" + Code("", i) : Code("R", i);
      rows["f01"].push_back("('" + acc + "'," + cif + "," + flag(i % 17 == 0, false) + ")");
      if (i % 7 == 0)
        rows["f01"].push_back("('" + Code("S", i) + "'," + cif + "," + flag(false, i % 21 == 0) + ")");
      if (i % 11 == 0) rows["f06"].push_back("('" + Code("X", i) + "'," + cif + ",1)");
      if (i % 9 == 0) rows["f02"].push_back("('" + Code("R", i) + "'," + cif + ",1)");
      if (i % 2 == 0)
        rows["a01"].push_back("('" + Code("G", i) + "','" + acc + "'," + flag(false, i % 19 == 0) + ")");
      if (i % 3 == 0) rows["p01"].push_back("('" + Code("P", i) + "','" + acc + "',1)");
      rows[i % 3 == 0 ? "d02" : "d01"].push_back("(" + spaced + "," + flag(i % 13 == 0, false) + ")");
      if (i % 5 == 0)
        for (const char* k : {"a", "b"})
          rows["m01"].push_back("('" + Code("M", i) + k + "'," + cif + ",1)");
      if (i % 4 == 0) rows["k01"].push_back("(" + cif + ",1)");
    }
    const std::map<std::string, std::string> cols = {
        {"f01", "no_rekening, cif, status_kirim"}, {"f06", "no_rekening, cif, status_kirim"},
        {"f02", "no_rekening, cif, status_kirim"}, {"a01", "kode_register_agunan, no_rekening, status_kirim"},
        {"p01", "no_identitas_penjamin, no_rekening, status_kirim"}, {"d01", "cif, status_kirim"},
        {"d02", "cif, status_kirim"}, {"m01", "no_identitas, cif, status_kirim"},
        {"k01", "cif, status_kirim"}};
    for (const auto& [seg, values] : rows) {
      std::string sql = "INSERT INTO " + T(seg) + " (" + cols.at(seg) + ") VALUES ";
      for (size_t i = 0; i < values.size(); ++i) sql += (i ? "," : "") + values[i];
      bank.Exec(sql);
    }
    // The thousand accounts held back: R0001..R0950 (given without the stored dash) and fifty
    // F06 accounts, with a blank and a repeat that do not count.
    for (int i = 1; i <= 950; ++i) given.push_back(Code("R", i));
    for (int i = 11; given.size() < 1000; i += 11) given.push_back(Code("X", i));
    accounts = given;
    accounts.push_back(" " + given[0] + " ");
    accounts.push_back(" ");
    bank.Exec("CREATE TABLE given_accounts (v VARCHAR(30) PRIMARY KEY)");
    std::string sql = "INSERT INTO given_accounts VALUES ";
    for (size_t i = 0; i < given.size(); ++i) sql += (i ? ",('" : "('") + given[i] + "')";
    bank.Exec(sql);
  }

  std::string T(const std::string& seg) { return bank.Q("202511_0_slik_" + seg); }

  using Flags = std::map<std::string, std::map<int64_t, std::string>>;
  Flags Snapshot() {
    Flags f;
    for (const auto& seg : kAll)
      for (const auto& r : bank.Query("SELECT id, status_kirim FROM " + T(seg)).rows)
        f[seg][std::stoll(*r[0])] = r[1].value_or("NULL");
    return f;
  }
  static std::set<int64_t> Changed(const Flags& before, const Flags& after, const std::string& seg) {
    std::set<int64_t> out;
    for (const auto& [id, v] : after.at(seg))
      if (before.at(seg).at(id) != v) out.insert(id);
    return out;
  }
  std::set<int64_t> Ids(const std::string& sql) {
    std::set<int64_t> out;
    for (const auto& r : bank.Query(sql).rows) out.insert(std::stoll(*r[0]));
    return out;
  }

  // Independently of the cascade: the facility rows of the given accounts (a stored dash aside),
  // their customers, and the rows each segment must change to reach `value`.
  std::string Hit(const std::string& seg) {
    return "SELECT * FROM " + T(seg) +
           " WHERE REPLACE(no_rekening, '-', '') IN (SELECT v FROM given_accounts)";
  }
  std::string HeldCifs() {
    return "SELECT TRIM(cif) FROM (" + Hit("f01") + ") h1 UNION SELECT TRIM(cif) FROM (" +
           Hit("f06") + ") h6";
  }
  std::map<std::string, std::set<int64_t>> Expected(int value) {
    const std::string differs = " AND NOT (status_kirim <=> " + std::to_string(value) + ")";
    std::map<std::string, std::set<int64_t>> e;
    for (const char* seg : {"f01", "f06", "a01", "p01"})
      e[seg] = Ids("SELECT id FROM " + T(seg) +
                   " WHERE REPLACE(no_rekening, '-', '') IN (SELECT v FROM given_accounts)" + differs);
    // Holding back spares a customer with another facility still sent (NULL or 1).
    const std::string keep =
        value == 1 ? ""
                   : " AND TRIM(cif) NOT IN (SELECT TRIM(cif) FROM " + T("f01") +
                         " WHERE COALESCE(status_kirim, 1) = 1 AND REPLACE(no_rekening, '-', '')"
                         " NOT IN (SELECT v FROM given_accounts) UNION SELECT TRIM(cif) FROM " +
                         T("f06") + " WHERE COALESCE(status_kirim, 1) = 1 AND no_rekening NOT IN"
                         " (SELECT v FROM given_accounts))";
    for (const char* seg : {"d01", "d02", "m01", "k01"})
      e[seg] = Ids("SELECT id FROM " + T(seg) + " WHERE TRIM(cif) IN (" + HeldCifs() + ")" + keep +
                   differs);
    return e;
  }

  SlikBank::Reply Cascade(int value) {
    json::Json body = {{"prefixTable", "202511_0"}, {"statusKirim", value}, {"noRekenings", accounts}};
    return bank.Call(&H::UpdateStatusKirimCascade, body.dump());
  }

  // Every changed row is an expected one and the counts are the changed rows.
  void ExpectChanges(const SlikBank::Reply& r, const Flags& before,
                     const std::map<std::string, std::set<int64_t>>& expected) {
    ASSERT_EQ(r.status, 200) << r.body;
    const Flags after = Snapshot();
    for (const auto& seg : kCounted) {
      const auto changed = Changed(before, after, seg);
      EXPECT_EQ(changed, expected.at(seg)) << seg;
      EXPECT_EQ(r.json["data"]["counts"][seg], int64_t(expected.at(seg).size())) << seg;
    }
    EXPECT_TRUE(Changed(before, after, "f02").empty());
  }

  SlikBank bank;
  std::vector<std::string> given, accounts;
};

TEST_F(SlikCascadeScale, ThousandAccountsHeldBackAndReleasedAsIndependentQueriesSay) {
  const auto hold = Expected(0);
  // The figures are not trivial: every segment changes and the guard spares some customers.
  for (const auto& seg : kCounted) EXPECT_GT(hold.at(seg).size(), 0u) << seg;
  EXPECT_GT(Ids("SELECT id FROM " + T("d01") + " WHERE TRIM(cif) IN (" + HeldCifs() + ")").size(),
            hold.at("d01").size());
  const int64_t stored = std::stoll(bank.Scalar(
      "SELECT COUNT(*) FROM (SELECT TRIM(no_rekening) a FROM (" + Hit("f01") +
      ") h1 UNION SELECT TRIM(no_rekening) FROM (" + Hit("f06") +
      ") h6 UNION SELECT v FROM given_accounts) a"));
  const int64_t cifs = std::stoll(bank.Scalar("SELECT COUNT(*) FROM (" + HeldCifs() + ") h"));

  auto before = Snapshot();
  auto r = Cascade(0);
  EXPECT_EQ(r.json["responseMessage"], "Status kirim (0) tersinkron ke seluruh segmen terkait");
  ExpectChanges(r, before, hold);
  EXPECT_EQ(r.json["data"]["totalRekening"], stored);
  EXPECT_EQ(r.json["data"]["totalCif"], cifs);

  before = Snapshot();
  r = Cascade(0);
  ASSERT_EQ(r.status, 200) << r.body;
  for (const auto& seg : kCounted) EXPECT_EQ(r.json["data"]["counts"][seg], 0) << seg;
  EXPECT_EQ(Snapshot(), before);

  // Releasing has no guard: every row of the customers reached is sent again.
  const auto release = Expected(1);
  r = Cascade(1);
  ExpectChanges(r, before, release);
  EXPECT_EQ(r.json["responseMessage"], "Status kirim (1) tersinkron ke seluruh segmen terkait");
}

TEST_F(SlikCascadeScale, AFailureInTheLastSegmentLeavesEveryFlagAsItWas) {
  const auto hold = Expected(0);
  ASSERT_FALSE(hold.at("k01").empty());
  std::string ids;
  for (int64_t id : hold.at("k01")) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  const std::string last =
      bank.Scalar("SELECT MAX(TRIM(cif)) FROM " + T("k01") + " WHERE id IN (" + ids + ")");
  bank.Exec("CREATE TRIGGER " + bank.Q("k01_fail") + " BEFORE UPDATE ON " + T("k01") +
            " FOR EACH ROW IF TRIM(OLD.cif) = '" + last +
            "' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ditolak'; END IF");
  const auto before = Snapshot();
  auto r = Cascade(0);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseCode"], "99");
  EXPECT_EQ(r.json["responseMessage"], "202511_0_slik_k01: ditolak");
  EXPECT_EQ(Snapshot(), before);

  bank.Exec("DROP TRIGGER " + bank.Q("k01_fail"));
  ExpectChanges(Cascade(0), before, hold);
}

// ── A first-generation bank: month-end snapshots in <main>_re ──

int ClassOf(std::string k) {
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::map<std::string, int> m = {
      {"1", 1}, {"L", 1}, {"LANCAR", 1}, {"2", 2}, {"DP", 2}, {"DPK", 2}, {"3", 3}, {"KL", 3},
      {"4", 4}, {"D", 4}, {"5", 5}, {"M", 5}, {"MACET", 5}};
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

TEST(SlikGenerationOne, CoreSummaryReadsTheMonthEndSnapshotOfTheReFolder) {
  DemoBank bank("--scale small --generation 1");
  // The module reads the bank's own settings.
  for (const char* key : {"LBI_METODE_PERHITUNGAN", "LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB",
                          "OBX_VARIAN_QXB"})
    bank.sysparam.values[key] = bank.Scalar("SELECT KEYVALUE FROM `" + bank.main() +
                                            "_sys`.sys_mysysid WHERE KEYNAME = '" + key + "'");
  ASSERT_EQ(bank.sysparam.values["LBI_METODE_PERHITUNGAN"], "RE Folder");
  const std::string core = "`" + bank.main() + "`";
  const std::string office = bank.Scalar("SELECT MAX(sandi_cabang) FROM " + core + ".app_kode_kantor");

  // The snapshot's figures: the sum over every joined account, the classes over amounts above 0.
  struct Figures {
    double kredit = 0;
    int64_t aktif = 0;
    std::map<int, std::pair<int64_t, double>> kolek;
  };
  auto figures = [&](const std::string& src, const std::string& sandi) {
    const std::string from = " FROM " + src + " a JOIN " + core + ".kredit b ON a.no_rekening = "
                             "b.no_rekening JOIN " + core + ".app_kode_kantor c ON b.kode_kantor = "
                             "c.kode_kantor" + (sandi.empty() ? "" : " WHERE c.sandi_cabang = '" + sandi + "'");
    Figures f;
    f.kredit = std::stod(bank.Scalar("SELECT COALESCE(SUM(a.baki_debet), 0)" + from));
    for (const auto& r : bank.Query("SELECT TRIM(a.kolektibilitas), COUNT(*), SUM(a.baki_debet)" +
                                    from + (sandi.empty() ? " WHERE" : " AND") +
                                    " a.baki_debet > 0 GROUP BY 1").rows) {
      const int k = ClassOf(r[0].value_or(""));
      if (k == 0) continue;
      f.kolek[k].first += std::stoll(*r[1]);
      f.kolek[k].second += std::stod(*r[2]);
      f.aktif += std::stoll(*r[1]);
    }
    return f;
  };
  auto resume = [&](const std::string& periode, const std::string& kantor) {
    return GetJson([&](http::Request& a, http::Response& b) { bank.handler().GetResumeCore(a, b); },
                   {{"periode", periode}, {"kodeKantor", kantor}});
  };
  auto expect = [&](const json::Json& got, const Figures& want, const std::string& what) {
    EXPECT_NEAR(got["kredit"].get<double>(), want.kredit, 0.005) << what;
    EXPECT_EQ(got["jumlah_aktif"], want.aktif) << what;
    ASSERT_EQ(got["per_kolek"].size(), 5u) << what;
    for (int k = 1; k <= 5; ++k) {
      const auto& c = got["per_kolek"][k - 1];
      EXPECT_EQ(c["kolek"], k) << what;
      const auto it = want.kolek.find(k);
      EXPECT_EQ(c["jumlah_rek"], it == want.kolek.end() ? 0 : it->second.first) << what << " " << k;
      EXPECT_NEAR(c["baki_debet"].get<double>(), it == want.kolek.end() ? 0 : it->second.second, 0.005)
          << what << " " << k;
    }
  };

  const std::string re = "`" + bank.main() + "_re`.";
  const Figures nov = figures(re + "kredit_251130", ""), oct = figures(re + "kredit_251031", "");
  // Today's loans, as the summary reads them when no snapshot can be read.
  const Figures current = figures(core + ".kredit", "");
  ASSERT_GT(nov.aktif, 0);
  // The month-end snapshots differ from each other and from today's loans, so each is told apart.
  ASSERT_NE(nov.kredit, current.kredit);
  ASSERT_NE(nov.kredit, oct.kredit);
  const Figures one_office = figures(re + "kredit_251130", office);
  ASSERT_NE(one_office.kredit, nov.kredit);

  struct Case {
    std::string periode, kantor;
    Figures want;
  };
  const std::vector<Case> cases = {
      {"2025-11-30", "", nov},
      {"202511", "", nov},
      {"20251130", "000", nov},
      {"2025-11-30", "ALL", nov},
      {"2025-11-30", office, one_office},
      {"2025-10-31", "", oct},
  };
  for (const auto& c : cases) expect(resume(c.periode, c.kantor), c.want, c.periode + "/" + c.kantor);

  // Without "RE Folder" the snapshot is looked for in <main>, where this bank has none: the
  // figures come from the current loans.
  bank.sysparam.values["LBI_METODE_PERHITUNGAN"] = "RE Gabung";
  expect(resume("2025-11-30", ""), current, "RE Gabung");
}

}  // namespace
}  // namespace rovalt::testing
