// The CRS endpoints on the real server over a generated bank of each core generation: settings,
// the domestic calculation checked against the test's own SQL, identities that survive a rerun,
// the review list's order, refusals that leave the tables as they were, the register.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_records.h"
#include "modules/crs/crs_service.h"
#include "crs_tie_rows.h"
#include "pkg/database/database.h"
#include "signed_in_host.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

// The generation is assigned in the constructor body, after SignedInHost's own constructor has
// run, so it reaches only what the base does later with `bank_options_`.
class CrsHost : public SignedInHost {
 public:
  explicit CrsHost(int generation = 2) : SignedInHost("crs") { bank_options_.generation = generation; }
  std::string Sys() const { return target_.sys_db; }
  std::string Re() const { return target_.snapshot_db; }
};

// The suites below select their host by type, so the other generation needs a class whose default
// constructor fixes the number.
class CrsHost1 : public CrsHost {
 public:
  CrsHost1() : CrsHost(1) {}
};

// One set of helpers for both generations: `Expected` computes the answer from the source tables,
// `Stored` reads what the calculation wrote, and both give lines in the same shape so that whole
// vectors can be compared. Tests that move tables, add triggers or change balances put them back
// before they go on.
template <class Host>
class CrsSuite : public HostSuite<Host> {
 protected:
  using Base = HostSuite<Host>;
  // The base depends on the template parameter, so `host_` must be qualified; the bare name would
  // not be looked up there.
  Host& H() { return *Base::host_; }
  // Sends a request and parses the reply. `status` is written only when a reply arrived, so
  // callers start it at 0 and a lost reply cannot pass for a 200. A body that is not JSON gives a
  // discarded value instead of an exception.
  json::Json Call(const std::string& method, const std::string& path, const std::string& body = "",
                  int* status = nullptr) {
    auto r = H().Send(method, path, body);
    EXPECT_TRUE(r) << path;
    if (!r) return json::Json();
    if (status) *status = r->status;
    return json::Json::parse(r->body, nullptr, false);
  }
  // First column of the first row. No row and a NULL value both come back as "<null>", so a
  // comparison with a real value fails in either case.
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = H().pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Each row becomes one string with its columns joined by '|', for example "001|1500.00|1". The
  // separator is not escaped inside values; callers cut at the first and last '|', which works
  // while the columns used hold none.
  std::vector<std::string> Lines(const std::string& sql, const std::vector<db::Value>& args = {}) {
    std::vector<std::string> out;
    for (const auto& row : H().pool->Query(sql, args).rows) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) line += utils::Cat({i ? "|" : "", row[i].value_or("<null>")});
      out.push_back(line);
    }
    return out;
  }
  // The threshold must stay equal to the 100000000 written into the SQL of `Expected`, or the two
  // sides select different individuals. A failed ASSERT here leaves this helper only; the calling
  // test still runs on.
  void Configure() {
    int status = 0;
    auto j = Call("POST", "/api/crs/config",
                  R"({"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":100000000})", &status);
    ASSERT_EQ(status, 200) << j.dump();
  }
  // Runs the calculation. Without `include_all` in the body it stores the accounts that qualify;
  // tests that need excluded rows as well pass a body of their own.
  json::Json Hitung(int* status = nullptr, const std::string& body = R"({"tahun":"2025"})") {
    return Call("POST", "/api/crs/domestik/hitung", body, status);
  }
  // A fingerprint of the five CRS tables, compared before and after a refused request. CHECKSUM
  // TABLE answers the table name and then the checksum, hence column 1. The settings table is not
  // covered.
  std::map<std::string, std::string> Checksums() {
    std::map<std::string, std::string> out;
    for (const char* t : {"rovalt_crs_laporan", "rovalt_crs_nasabah_ext", "rovalt_crs_domestik",
                          "rovalt_crs_controlling_person", "rovalt_crs_internasional"}) {
      out[t] = H().pool->Query(std::string("CHECKSUM TABLE ") + t).rows[0][1].value_or("<null>");
    }
    return out;
  }

  // The year's reportable accounts by the test's own SQL: "account|balance|included" lines for
  // every account with a positive year-end balance in `tab` / `dep` (balance tables with the
  // join condition after ON), entities by the four tests, individuals by their total.
  std::vector<std::string> Expected(const std::string& tab, const std::string& dep) {
    // Amounts are rounded to whole units per account and then summed per customer. With 60,000,000
    // in savings and 50,000,000 in a deposit the total is 110,000,000, so both accounts get flag 1
    // although neither reaches the threshold alone. An entity gets 1 whatever its total.
    const std::string m = db::QuoteIdent(H().Main());
    // The positive-balance filter looks at the unrounded amount, so 0.40 is still listed, as 0.00.
    // For the debtor group, non-digits are stripped first and the one-to-nine-digit check must
    // hold before the value counts: "91-00" becomes 9100 and falls in the range, while a text
    // without digits does not match. UNION ALL matters too, since it never merges rows.
    const std::string sql =
        "WITH acc AS ("
        " SELECT t.nasabah_id cif, t.no_rekening rek, CAST(ROUND(h.saldo_akhir, 0) AS DECIMAL(22,2)) saldo"
        " FROM " + m + ".tabung t JOIN " + tab + " h ON h.no_rekening = t.no_rekening WHERE h.saldo_akhir > 0"
        " UNION ALL"
        " SELECT t.nasabah_id, t.no_rekening, CAST(ROUND(h.saldo_akhir, 0) AS DECIMAL(22,2))"
        " FROM " + m + ".deposito t JOIN " + dep + " h ON h.no_rekening = t.no_rekening WHERE h.saldo_akhir > 0),"
        " tot AS (SELECT cif, SUM(saldo) total FROM acc GROUP BY cif),"
        " ent AS (SELECT nasabah_id FROM " + m + ".nasabah n WHERE n.jenis_debitur IN ('1','2')"
        "  OR TRIM(IFNULL(n.no_id_badan_hukum_usaha, '')) NOT IN ('', '0', '-')"
        "  OR (REGEXP_REPLACE(IFNULL(n.gol_debitur, ''), '[^0-9]', '') REGEXP '^[0-9]{1,9}$'"
        "      AND CAST(REGEXP_REPLACE(n.gol_debitur, '[^0-9]', '') AS UNSIGNED) BETWEEN 9100 AND 9699)"
        "  OR UPPER(TRIM(n.nama_nasabah)) REGEXP '^(PT |PT[.]|CV |CV[.]|UD |UD[.]|KOPERASI |YAYASAN |BPR |BANK |FIRMA )')"
        " SELECT acc.rek, acc.saldo, IF(ent.nasabah_id IS NOT NULL OR tot.total >= 100000000, 1, 0)"
        " FROM acc JOIN tot ON tot.cif = acc.cif LEFT JOIN ent ON ent.nasabah_id = acc.cif"
        " ORDER BY acc.rek";
    return Lines(sql);
  }
  // Same columns, same order and same sorting as `Expected`, so the two vectors can be compared
  // directly. A change to one query's shape has to be made in the other.
  std::vector<std::string> Stored(bool included_only) {
    return Lines(std::string("SELECT nomor_rekening, saldo_atau_nilai, is_included FROM "
                             "rovalt_crs_domestik WHERE tahun_data = '2025'") +
                 (included_only ? " AND is_included = 1" : "") + " ORDER BY nomor_rekening");
  }

  // A calculation matches the test's SQL: accounts, balances, count, summary and movements.
  void ExpectCalculationMatches(const std::string& tab, const std::string& dep) {
    // The flag is the last character of a line, so keeping the lines that end in '1' leaves the
    // accounts that belong in the report.
    std::vector<std::string> want;
    for (const std::string& line : Expected(tab, dep)) {
      if (line.back() == '1') want.push_back(line);
    }
    // An empty expectation would let the comparisons below succeed without having tested anything.
    ASSERT_FALSE(want.empty());
    int status = 0;
    auto j = Hitung(&status);
    ASSERT_EQ(status, 200) << j.dump();
    // Both numbers in the message are the same because a run without `include_all` takes in just
    // the qualifying accounts.
    EXPECT_EQ(j["responseDesc"], "Berhasil tarik " + std::to_string(want.size()) + " rekening (" +
                                     std::to_string(want.size()) + " memenuhi syarat lapor)");
    EXPECT_EQ(Stored(true), want);
    // The summary's total to the cent.
    const std::string sum = Scalar(
        "SELECT SUM(saldo_atau_nilai) FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1");
    // Summed as whole cents in an integer, so no floating-point error builds up over many
    // accounts.
    int64_t want_sen = 0;
    for (const std::string& line : want) {
      // Cuts out the middle column. In "001|1500.00|1" the separators stand at 3 and 11, so seven
      // characters from position 4 give "1500.00".
      const std::string amount = line.substr(line.find('|') + 1, line.rfind('|') - line.find('|') - 1);
      want_sen += crs::parseSen(amount);
    }
    EXPECT_EQ(crs::parseSen(sum), want_sen);
    auto summary = Call("GET", "/api/crs/summary?tahun=2025");
    // The summary sends the total as a JSON number; times 100 and rounded to the nearest integer
    // it is back in cents and can be compared exactly.
    EXPECT_EQ(std::llround(summary["responseData"]["total_saldo_domestik"].template get<double>() * 100), want_sen);
    EXPECT_EQ(summary["responseData"]["included_rek_domestik"], static_cast<int64_t>(want.size()));
  }

  // A taken account's movements equal the SQL sums of the year (`kind` DEP or TAB).
  void ExpectMovements(const std::string& kind) {
    const std::string m = db::QuoteIdent(H().Main());
    const bool dep = kind == "DEP";
    const std::string trans = m + (dep ? ".deptrans" : ".tabtrans");
    const std::string pokok = dep ? "pokok_trans" : "pokok";
    // Deposits carry interest in a column of their own, counted on credit rows only. Savings have
    // no such column here: interest is the principal of rows with code '101', so such a row can
    // count both as a credit and as interest.
    const std::string interest =
        dep ? "CASE WHEN FLOOR(x.my_kode_trans / 100) = 1 THEN IFNULL(x.bunga_trans, 0) ELSE 0 END"
            : "CASE WHEN TRIM(x.kode_trans) = '101' THEN IFNULL(x.pokok, 0) ELSE 0 END";
    // Takes the lowest stored account number that has a positive interest row in the year, so the
    // third figure is worth checking. It reads `rovalt_crs_domestik`, so a calculation must have
    // run before.
    const std::string account = Scalar(
        "SELECT d.nomor_rekening FROM rovalt_crs_domestik d WHERE d.tahun_data = '2025' AND "
        "d.jenis_simpanan = ? AND EXISTS (SELECT 1 FROM " + trans + " x WHERE x.no_rekening = "
        "d.nomor_rekening AND x.tgl_trans BETWEEN '2025-01-01' AND '2025-12-31' AND (" + interest +
        ") > 0) ORDER BY d.nomor_rekening LIMIT 1",
        {kind});
    ASSERT_NE(account, "<null>") << kind;
    // Builds "debit|credit|interest". The hundreds of `my_kode_trans` decide the side: 2xx is
    // debit, 1xx is credit. Rounding comes after the sum: two rows of 0.40 give 0.80 and so 1.00,
    // where rounding each row first would give 0.00.
    const std::string want = Scalar(
        "SELECT CONCAT_WS('|', CAST(ROUND(SUM(CASE WHEN FLOOR(x.my_kode_trans / 100) = 2 THEN "
        "IFNULL(x." + pokok + ", 0) ELSE 0 END), 0) AS DECIMAL(22,2)), CAST(ROUND(SUM(CASE WHEN "
        "FLOOR(x.my_kode_trans / 100) = 1 THEN IFNULL(x." + pokok + ", 0) ELSE 0 END), 0) AS "
        "DECIMAL(22,2)), CAST(ROUND(SUM(" + interest + "), 0) AS DECIMAL(22,2))) FROM " + trans +
        " x WHERE x.no_rekening = ? AND x.tgl_trans BETWEEN '2025-01-01' AND '2025-12-31'",
        {account});
    // CONCAT_WS leaves out NULL arguments, so a column stored as NULL shortens the string and the
    // comparison fails.
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', akumulasi_debit, akumulasi_kredit, bunga) FROM "
                     "rovalt_crs_domestik WHERE tahun_data = '2025' AND nomor_rekening = ?",
                     {account}),
              want)
        << kind << " " << account;
    // One positive row does not guarantee a positive sum after rounding; this makes sure the
    // interest compared above was not simply zero on both sides.
    EXPECT_NE(want.substr(want.rfind('|') + 1), "0.00");
  }
};

using CrsServer = CrsSuite<CrsHost>;
using CrsServerGen1 = CrsSuite<CrsHost1>;

// The cases run in order and build on each other: two refusals first, then the one save whose
// values the rest of the test reads back. Each later refusal must leave exactly those values in
// place.
TEST_F(CrsServer, SettingsRefuseBadInputAndSaveInOneWrite) {
  struct Case {
    const char* body;
    int status;
    const char* desc;
  };
  // The first number has 15 digits once its punctuation is removed, the second has 16. A posted
  // threshold of 0 is accepted, but is stored as 1000000000, as checked after the loop.
  const Case cases[] = {
      {R"({"npwp_lk_pelapor":"01.234.567.8-901.234"})", 400,
       "NPWP LK Pelapor harus 16 digit (saat ini 15 digit)"},
      {R"({"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":"x"})", 400, "JSON tidak valid"},
      {R"({"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":0})", 200,
       "Konfigurasi CRS tersimpan"},
  };
  for (const Case& c : cases) {
    int status = 0;
    auto j = Call("POST", "/api/crs/config", c.body, &status);
    EXPECT_EQ(status, c.status) << c.body;
    EXPECT_EQ(j["responseDesc"], c.desc) << c.body;
    EXPECT_EQ(j["responseCode"], c.status == 200 ? "00" : "40");
  }
  const std::string t = db::QuoteIdent(H().Sys(), "sys_mysysid");
  EXPECT_EQ(Scalar("SELECT CONCAT(keyvalue, '|', KETERANGAN) FROM " + t + " WHERE KEYNAME = 'CRS_NPWP_LK'"),
            "0123456789012345|Konfigurasi CRS PMK-108");
  EXPECT_EQ(Scalar("SELECT keyvalue FROM " + t + " WHERE KEYNAME = 'CRS_THRESHOLD_OP'"), "1000000000");
  // A save whose last key the table refuses leaves every key as it was; a threshold beyond
  // what the value column holds exactly is refused before anything is written.
  const std::string trigger = db::QuoteIdent(H().Sys(), "crs_test_refuse");
  // The trigger refuses the threshold row alone. The request below sends no threshold, yet it must
  // still fail, because the save writes that key too. The tax number sent with it must then be
  // undone, which shows that the keys are saved together.
  H().pool->Exec("CREATE TRIGGER " + trigger + " BEFORE UPDATE ON " + t +
                 " FOR EACH ROW BEGIN IF NEW.KEYNAME = 'CRS_THRESHOLD_OP' THEN "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ditolak'; END IF; END");
  int status = 0;
  auto failed = Call("POST", "/api/crs/config", R"({"npwp_lk_pelapor":"1111222233334444"})", &status);
  // Dropped before the next request, whose refusal has to come from the check of the value and not
  // from the trigger.
  H().pool->Exec("DROP TRIGGER " + trigger);
  EXPECT_EQ(status, 400) << failed.dump();
  // The trigger's own words are the server's: the user reads the kind of failure.
  EXPECT_EQ(failed["responseDesc"], "gagal menyimpan konfigurasi CRS: kesalahan database (kode 1644)");
  EXPECT_EQ(Scalar("SELECT keyvalue FROM " + t + " WHERE KEYNAME = 'CRS_NPWP_LK'"), "0123456789012345");
  auto huge = Call("POST", "/api/crs/config",
                   R"({"npwp_lk_pelapor":"1111222233334444","threshold_op":1e300})", &status);
  EXPECT_EQ(status, 400) << huge.dump();
  EXPECT_EQ(huge["responseDesc"], "threshold_op tidak valid");
  // The request also carried a valid new tax number; the old one still standing shows that no key
  // was written before the threshold was checked.
  EXPECT_EQ(Scalar("SELECT keyvalue FROM " + t + " WHERE KEYNAME = 'CRS_NPWP_LK'"), "0123456789012345");
  auto cfg = Call("GET", "/api/crs/config")["responseData"];
  EXPECT_EQ(cfg["npwp_lk_pelapor"], "0123456789012345");
  EXPECT_EQ(cfg["threshold_op"].template get<double>(), 1000000000.0);
  EXPECT_EQ(cfg["jenis_lk"], "DI");
}

TEST_F(CrsServer, StoredThresholdAndNameAsRead) {
  Configure();
  const std::string t = db::QuoteIdent(H().Sys(), "sys_mysysid");
  // Reading differs from saving here: a stored "0" stays 0, while a posted 0 is replaced by the
  // default. Surrounding blanks are ignored, and text, negative numbers and "nan" fall back to
  // 1e9. "nan" needs its own case because number parsers commonly accept it.
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0}, {" 250000 ", 250000.0}, {"x", 1e9}, {"-5", 1e9}, {"nan", 1e9}, {"", 1e9}};
  for (const auto& [stored, want] : cases) {
    // Written straight into the table, since the settings endpoint would refuse or replace some of
    // these values. The server is then told to refresh its parameters before the setting is read.
    H().pool->Exec("UPDATE " + t + " SET keyvalue = ? WHERE KEYNAME = 'CRS_THRESHOLD_OP'", {std::string(stored)});
    Call("POST", "/api/admin/refresh-sysparam", "{}");
    EXPECT_EQ(Call("GET", "/api/crs/config")["responseData"]["threshold_op"].template get<double>(), want) << stored;
  }
  // No name of its own: the institution's, trimmed.
  H().pool->Exec("UPDATE " + t + " SET keyvalue = '' WHERE KEYNAME = 'CRS_NAMA_LK'");
  // Delete and insert leave one row for the key whether or not the bank came with one.
  H().pool->Exec("DELETE FROM " + t + " WHERE KEYNAME = 'APP_NAMA_LEMBAGA'");
  H().pool->Exec("INSERT INTO " + t + " (KEYNAME, keyvalue) VALUES ('APP_NAMA_LEMBAGA', '  PT BPR MAJU  ')");
  Call("POST", "/api/admin/refresh-sysparam", "{}");
  EXPECT_EQ(Call("GET", "/api/crs/config")["responseData"]["nama_lk_pelapor"], "PT BPR MAJU");
  // The loop leaves the threshold at its last odd value, so the usual settings are written again.
  Configure();
}

TEST_F(CrsServer, CalculationMatchesOwnSqlAndMovements) {
  Configure();
  // Each history table is narrowed to the year-end date before it is handed over. `Expected` joins
  // on the account number alone, so without the date an account would appear once for each day in
  // its history.
  const std::string m = db::QuoteIdent(H().Main());
  // The history tables at the year end.
  ExpectCalculationMatches("(SELECT * FROM " + m + ".tabung_history WHERE tanggal = '2025-12-31')",
                           "(SELECT * FROM " + m + ".deposito_history WHERE tanggal = '2025-12-31')");
  // These read the rows stored by the calculation above and must come after it.
  ExpectMovements("DEP");
  ExpectMovements("TAB");
}

// Runs the calculation three times: untouched, after a hand edit, and with one balance taken away.
// The first run's identities are the reference for the second.
TEST_F(CrsServer, IdentitiesSurviveEditsKeptStaleRowsExcluded) {
  Configure();
  ASSERT_EQ(Hitung()["responseCode"], "00");
  const auto before = Lines("SELECT nomor_rekening, identitas_unik FROM rovalt_crs_domestik WHERE tahun_data = '2025' ORDER BY 1");
  ASSERT_FALSE(before.empty());
  for (const auto& l : before) {
    const std::string id = l.substr(l.find('|') + 1);
    // An identity is 4 digits of year, the 16-digit tax number and a 7-digit running number, 27 in
    // all. For this setup the first 20 are "2025" followed by "0123456789012345".
    EXPECT_EQ(id.size(), 27u) << l;
    EXPECT_EQ(id.substr(0, 20), "20250123456789012345") << l;
  }
  // A hand correction of a column the calculation does not own, and one of a column it owns.
  auto list = Call("GET", "/api/crs/domestik?tahun=2025")["responseData"];
  ASSERT_TRUE(list.is_array());
  json::Json item;
  // An entity is picked because it qualifies whatever its total. Taking away one balance of an
  // individual could pull the customer's other accounts below the threshold and make the excluded
  // count below larger than 1.
  for (const auto& it : list) {
    if (it["jenis_pemegang_rekening"] == "ENTITAS") {
      item = it;
      break;
    }
  }
  ASSERT_TRUE(item.is_object());
  const std::string account = item["nomor_rekening"];
  // Kept before the item is edited, as it is the value the second run has to restore.
  const double saldo = item["saldo_atau_nilai"];
  // "X" must outlast the next calculation, while the balance of 1.0 must be overwritten by the one
  // in the source tables.
  item["tin_pemegang_rek"] = "X";
  item["saldo_atau_nilai"] = 1.0;
  item.erase("pengendali_entitas");
  int status = 0;
  auto put = Call("PUT", "/api/crs/domestik", item.dump(), &status);
  ASSERT_EQ(status, 200) << put.dump();
  auto again = Hitung(nullptr, R"({"tahun":2025})");  // a number counts as its digits
  ASSERT_EQ(again["responseCode"], "00") << again.dump();
  EXPECT_EQ(again["responseData"]["excluded"], 0);
  EXPECT_EQ(Lines("SELECT nomor_rekening, identitas_unik FROM rovalt_crs_domestik WHERE tahun_data = '2025' ORDER BY 1"), before);
  // The balance is compared inside the database as a number, so its text format does not matter;
  // "X|1" means that the edit was kept and the balance restored.
  EXPECT_EQ(Scalar("SELECT CONCAT(tin_pemegang_rek, '|', saldo_atau_nilai + 0 = ?) FROM rovalt_crs_domestik "
                   "WHERE tahun_data = '2025' AND nomor_rekening = ?",
                   {saldo, account}),
            "X|1");
  // The account's year-end balance gone: kept, out of the report.
  const std::string hist = db::QuoteIdent(H().Main(), "tabung_history");
  const std::string dhist = db::QuoteIdent(H().Main(), "deposito_history");
  const std::string table = item["jenis_simpanan"] == "DEP" ? dhist : hist;
  // The original balance is read first and written back right after the third run, ahead of the
  // ASSERT, which would otherwise end the test with the source data still changed.
  const std::string old = Scalar("SELECT saldo_akhir FROM " + table + " WHERE no_rekening = ? AND tanggal = '2025-12-31'", {account});
  H().pool->Exec("UPDATE " + table + " SET saldo_akhir = 0 WHERE no_rekening = ? AND tanggal = '2025-12-31'", {account});
  auto third = Hitung();
  H().pool->Exec("UPDATE " + table + " SET saldo_akhir = ? WHERE no_rekening = ? AND tanggal = '2025-12-31'", {old, account});
  ASSERT_EQ(third["responseCode"], "00") << third.dump();
  EXPECT_EQ(third["responseData"]["excluded"], 1);
  // Checks two things at once: a deleted row would read "<null>", a row still reported "1".
  EXPECT_EQ(Scalar("SELECT is_included FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND nomor_rekening = ?", {account}), "0");
}

TEST_F(CrsServer, NewIdentitiesAreNumberedReproducibly) {
  Configure();
  const std::string sql =
      "SELECT nomor_rekening, identitas_unik FROM rovalt_crs_domestik WHERE tahun_data = '2025' ORDER BY 2";
  std::vector<std::vector<std::string>> runs;
  // The rows are deleted before each run because existing accounts keep their identity; with rows
  // left in place the second run would number nothing.
  for (int i = 0; i < 2; ++i) {
    H().pool->Exec("DELETE FROM rovalt_crs_domestik WHERE tahun_data = '2025'");
    ASSERT_EQ(Hitung()["responseCode"], "00");
    runs.push_back(Lines(sql));
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
  // Numbered from one, savings before deposits.
  EXPECT_EQ(runs[0].front().substr(runs[0].front().size() - 7), "0000001");
  // Comparing the identities as strings works because they have equal length and share their first
  // 20 characters, so text order is number order.
  EXPECT_EQ(Scalar("SELECT (SELECT MAX(identitas_unik) FROM rovalt_crs_domestik WHERE tahun_data = '2025' "
                   "AND jenis_simpanan = 'TAB') < (SELECT MIN(identitas_unik) FROM rovalt_crs_domestik "
                   "WHERE tahun_data = '2025' AND jenis_simpanan = 'DEP')"),
            "1");
}

// `include_all` stores the accounts below the threshold as well; without them the list would have
// no excluded part to put in order.
TEST_F(CrsServer, ReviewOrderPersonsAndComplianceMaster) {
  Configure();
  ASSERT_EQ(Hitung(nullptr, R"({"tahun":"2025","include_all":true})")["responseCode"], "00");
  // The test's own order over the stored rows.
  struct Row {
    std::string cif;
    int64_t saldo, total;
    bool inc;
  };
  std::vector<Row> rows;
  std::map<std::string, int64_t> total;
  for (const auto& l : Lines("SELECT nomor_cif, saldo_atau_nilai, is_included FROM rovalt_crs_domestik WHERE tahun_data = '2025'")) {
    // The customer number stands before the first '|', the flag after the last, and the amount
    // between them, converted to cents.
    const auto a = l.find('|'), b = l.rfind('|');
    Row r{l.substr(0, a), crs::parseSen(l.substr(a + 1, b - a - 1)), 0, l.substr(b + 1) == "1"};
    total[r.cif] += r.saldo;
    rows.push_back(r);
  }
  // Needs a second pass, since a customer's total is complete only once all rows have been read.
  // It includes the customer's excluded accounts.
  for (Row& r : rows) r.total = total[r.cif];
  std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
    // Included rows come first because false sorts before true. Negating the amounts puts larger
    // ones first: totals of 500 and 300 compare as -500 and -300. The customer number separates
    // equal totals and keeps a customer's accounts together; within a customer the larger balance
    // leads.
    return std::make_tuple(!x.inc, -x.total, x.cif, -x.saldo) < std::make_tuple(!y.inc, -y.total, y.cif, -y.saldo);
  });
  auto list = Call("GET", "/api/crs/domestik?tahun=2025")["responseData"];
  // Must be an ASSERT, as the loop indexes the list by the number of stored rows.
  ASSERT_EQ(list.size(), rows.size());
  bool any_excluded = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(list[i]["nomor_cif"], rows[i].cif) << i;
    EXPECT_EQ(std::llround(list[i]["saldo_atau_nilai"].template get<double>() * 100), rows[i].saldo) << i;
    EXPECT_EQ(std::llround(list[i]["total_saldo_cif"].template get<double>() * 100), rows[i].total) << i;
    any_excluded |= !rows[i].inc;
  }
  EXPECT_TRUE(any_excluded);
  // No year: the last completed one.
  EXPECT_EQ(Call("GET", "/api/crs/domestik")["responseData"].dump(),
            Call("GET", "/api/crs/domestik?tahun=" + crs::defaultTahun())["responseData"].dump());

  const std::string entity = Scalar("SELECT nomor_rekening FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'ENTITAS' ORDER BY 1 LIMIT 1");
  int status = 0;
  auto saved = Call("POST", "/api/crs/controlling-person",
                    R"({"id":0,"tahun_data":"2025","no_rekening":")" + entity + R"(","nama_cp":"BUDI SANTOSO"})", &status);
  ASSERT_EQ(status, 200) << saved.dump();
  EXPECT_EQ(saved["responseDesc"], "Pengendali Entitas tersimpan");
  list = Call("GET", "/api/crs/domestik?tahun=2025")["responseData"];
  bool found = false;
  // For the other accounts the key has to be absent altogether, not present with an empty list.
  for (const auto& it : list) {
    if (it["nomor_rekening"] == entity) {
      ASSERT_TRUE(it.contains("pengendali_entitas"));
      EXPECT_EQ(it["pengendali_entitas"][0]["nama_cp"], "BUDI SANTOSO");
      found = true;
    } else {
      EXPECT_FALSE(it.contains("pengendali_entitas"));
    }
  }
  EXPECT_TRUE(found);
  // Both values are trimmed and the country is put in capitals, so " sg " is stored as "SG".
  auto ext = Call("POST", "/api/crs/nasabah-ext", R"({"cif":" C1 ","negara_domisili_pajak":" sg "})", &status);
  ASSERT_EQ(status, 200) << ext.dump();
  auto exts = Call("GET", "/api/crs/nasabah-ext")["responseData"];
  ASSERT_TRUE(exts.is_array());
  EXPECT_EQ(exts[0]["cif"], "C1");
  EXPECT_EQ(exts[0]["negara_domisili_pajak"], "SG");
}

// The list is written row by row as the database sends it; its bytes are those of the list the
// exports read whole, ordered and totalled in memory. Rows made for the order's edges: customer
// numbers that the table's collation would merge ("c9001", "C9001 "), equal balances of one
// customer, one customer with an included and an excluded account, a negative balance, texts
// that JSON escapes.
TEST_F(CrsServer, StreamedListIsTheWholeListByteForByte) {
  Configure();
  ASSERT_EQ(Hitung(nullptr, R"({"tahun":"2025","include_all":true})")["responseCode"], "00");
  // Added after the calculation, because a run takes stored rows without a year-end balance out of
  // the report and would change the flags these rows are made to test.
  InsertTieRows(*H().pool);
  const std::string entity = Scalar("SELECT nomor_rekening FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'ENTITAS' ORDER BY 1 LIMIT 1");
  int status = 0;
  Call("POST", "/api/crs/controlling-person",
       R"({"id":0,"tahun_data":"2025","no_rekening":")" + entity + R"(","nama_cp":"SITI"})", &status);
  ASSERT_EQ(status, 200);

  // A second service inside the test process, on the same pool and schema as the server, gives the
  // whole list to compare the response with. Its other collaborators are null, so it is used for
  // listing only.
  db::DBPool pools;
  pools.SetPools(H().pool, nullptr, nullptr);
  crs::CrsService svc(&pools, nullptr, nullptr, nullptr, H().Main());
  // Built with the ordered type so that the keys keep the order in which they are set; the
  // comparison is on bytes, where another key order would count as a difference.
  auto envelope = [](const std::string& code, const std::string& desc, json::OrderedJson data) {
    json::OrderedJson body = json::OrderedJson::object();
    body["responseCode"] = code;
    body["responseDesc"] = desc;
    body["responseData"] = std::move(data);
    return json::EncodeDocument(body);
  };
  // 2025 holds the rows; 2019 none (answered null, as a whole list answers it).
  for (const char* tahun : {"2025", "2019"}) {
    auto r = H().Send("GET", std::string("/api/crs/domestik?tahun=") + tahun, "");
    ASSERT_TRUE(r) << tahun;
    EXPECT_EQ(r->status, 200) << tahun;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << tahun;
    const std::string want = envelope("00", "Sukses", crs::ListJson(svc.ListDomestik(Context(), tahun)));
    // Equal length is a precondition of the three-iterator `std::mismatch` below, which would
    // otherwise read past the end of a shorter body.
    ASSERT_EQ(r->body.size(), want.size()) << tahun;
    const auto diff = std::mismatch(want.begin(), want.end(), r->body.begin());
    EXPECT_TRUE(diff.first == want.end())
        << tahun << " differs at byte " << (diff.first - want.begin()) << ": "
        << std::string(diff.first, want.end()).substr(0, 200);
    if (std::string(tahun) == "2025") {
      // Written as read: in chunks, never gathered whole first.
      EXPECT_EQ(r->get_header_value("Transfer-Encoding"), "chunked");
      auto list = json::Json::parse(r->body)["responseData"];
      std::vector<std::string> order;
      for (const auto& it : list) {
        const std::string rek = it["nomor_rekening"];
        // `rfind` at position 0 is a prefix test that picks out the added rows. Totals are written
        // in cents, so "X-7=-125" stands for -1.25. X-6 has the same total as X-4 and X-5 yet
        // follows X-1 to X-3, as excluded accounts sort behind included ones.
        if (rek.rfind("X-", 0) == 0) order.push_back(rek + "=" + std::to_string(std::llround(it["total_saldo_cif"].get<double>() * 100)));
      }
      // The customers the collation would merge stay apart, ordered by their numbers' bytes; a
      // customer's total counts its excluded account too; equal balances go by id.
      EXPECT_EQ(order, (std::vector<std::string>{"X-4=90000001500", "X-5=90000001500", "X-1=25000000000",
                                                 "X-3=25000000000", "X-2=25000000000", "X-6=90000001500",
                                                 "X-7=-125"}));
    }
  }

  // A failure before the first byte answers the envelope the whole list answers with, in the
  // system's words.
  H().pool->Exec("RENAME TABLE rovalt_crs_domestik TO rovalt_crs_domestik_away");
  // The same failure is provoked twice while the table is away: directly, to obtain the expected
  // wording, and through the server. The table returns before the assertions, so a failing one
  // cannot leave it renamed. A status of 500 is possible only because no part of the response had
  // been sent.
  std::string cause;
  try {
    svc.ListDomestik(Context(), "2025");
  } catch (const std::exception& e) {
    cause = crs::FailureText(e, "gagal memproses data CRS");
  }
  EXPECT_EQ(cause, "gagal memproses data CRS: tabel tidak ditemukan");
  auto r = H().Send("GET", "/api/crs/domestik?tahun=2025", "");
  H().pool->Exec("RENAME TABLE rovalt_crs_domestik_away TO rovalt_crs_domestik");
  ASSERT_FALSE(cause.empty());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, envelope("50", cause, nullptr));
  // The pool is the host's and stays in use, so it is detached before the local `pools` goes away.
  pools.SetPools(nullptr, nullptr, nullptr);
}

TEST_F(CrsServer, BadInputLeavesTablesAsTheyWere) {
  Configure();
  ASSERT_EQ(Hitung()["responseCode"], "00");
  const std::string m = H().Main();
  // Runs one calculation that must be refused and compares the checksums around it. They are taken
  // anew for each call, so whatever was set up beforehand does not count as a change.
  auto expect_refusal = [&](const std::string& body, int want_status, const std::string& want_desc) {
    const auto before = Checksums();
    int status = 0;
    auto j = Hitung(&status, body);
    EXPECT_EQ(status, want_status) << j.dump();
    EXPECT_EQ(j["responseCode"], want_status == 400 ? "40" : "50");
    const std::string desc = j["responseDesc"].is_string() ? j["responseDesc"].template get<std::string>() : "";
    EXPECT_EQ(desc, want_desc);
    EXPECT_EQ(Checksums(), before) << body;
  };
  expect_refusal(R"({"tahun":"2025x"})", 400, "tahun tidak valid: 2025x");
  expect_refusal("{not json", 400, "JSON tidak valid");

  // Without the institution's tax number.
  const std::string t = db::QuoteIdent(H().Sys(), "sys_mysysid");
  // A missing key and not a malformed one: the settings endpoint refuses a bad number, so the row
  // is removed directly and the server refreshed.
  H().pool->Exec("DELETE FROM " + t + " WHERE KEYNAME = 'CRS_NPWP_LK'");
  Call("POST", "/api/admin/refresh-sysparam", "{}");
  expect_refusal(R"({"tahun":"2025"})", 400, "NPWP LK Pelapor belum diatur");
  Configure();

  // A movement table that cannot be read.
  const std::string tabtrans = db::QuoteIdent(m, "tabtrans");
  // A view over a dropped table keeps the name in the schema but fails with error 1356 when it is
  // read. The order matters: the real table must free its name first, and the base table must
  // exist while the view is created. Afterwards the view has to go before the table can take its
  // name back.
  H().pool->Exec("RENAME TABLE " + tabtrans + " TO " + db::QuoteIdent(m, "tabtrans_keep"));
  H().pool->Exec("CREATE TABLE " + db::QuoteIdent(m, "zz_gone") + " (no_rekening VARCHAR(25), tgl_trans DATE, kode_trans VARCHAR(5), my_kode_trans INT, pokok DECIMAL(20,2))");
  H().pool->Exec("CREATE VIEW " + tabtrans + " AS SELECT * FROM " + db::QuoteIdent(m, "zz_gone"));
  H().pool->Exec("DROP TABLE " + db::QuoteIdent(m, "zz_gone"));
  expect_refusal(R"({"tahun":"2025"})", 500, "gagal membaca mutasi tabtrans: kesalahan database (kode 1356)");
  H().pool->Exec("DROP VIEW " + tabtrans);
  H().pool->Exec("RENAME TABLE " + db::QuoteIdent(m, "tabtrans_keep") + " TO " + tabtrans);

  // A row the table refuses rolls the whole run back and is named.
  const std::string account = Scalar("SELECT nomor_rekening FROM rovalt_crs_domestik WHERE tahun_data = '2025' AND jenis_pemegang_rekening = 'ENTITAS' ORDER BY 1 LIMIT 1 OFFSET 3");
  // The fourth entity is chosen, so rows handled before it may already be written when the refusal
  // comes, and the rollback has something to undo.
  const std::string trigger = db::QuoteIdent(m, "crs_test_refuse_row");
  // A trigger definition takes no placeholders, so the server's own QUOTE makes the literal. The
  // account is already stored, so the expected failure depends on the calculation sending an
  // INSERT for existing accounts too.
  H().pool->Exec("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + db::QuoteIdent(m, "rovalt_crs_domestik") +
                 " FOR EACH ROW BEGIN IF NEW.nomor_rekening = " + H().pool->Query("SELECT QUOTE(?)", {account}).rows[0][0].value_or("''") +
                 " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ditolak'; END IF; END");
  expect_refusal(R"({"tahun":"2025"})", 500, "gagal menyimpan rekening " + account + ": kesalahan database (kode 1644)");
  H().pool->Exec("DROP TRIGGER " + trigger);

  // Another calculation of the year holds the lock.
  {
    // A named lock belongs to the session that took it, so one connection is held for the whole
    // block and also releases it. The name carries schema and year, and must match the one the
    // calculation uses. The timeout of 0 means the test does not wait.
    db::Conn holder = H().pool->Acquire();
    ASSERT_EQ(holder.Query("SELECT GET_LOCK(?, 0)", {"rovalt_crs_" + m + "_2025"}).rows[0][0].value_or(""), "1");
    expect_refusal(R"({"tahun":"2025"})", 500, "perhitungan CRS tahun 2025 sedang berjalan");
    holder.Query("SELECT RELEASE_LOCK(?)", {"rovalt_crs_" + m + "_2025"});
  }
  // Shows that the obstacles set up above are gone and that the refusals left nothing blocking a
  // normal run.
  EXPECT_EQ(Hitung()["responseCode"], "00");
}

TEST_F(CrsServer, RegisterAndSummary) {
  std::string first, second;
  // Two registrations in the same second: retried (bounded) until both land in one second. A
  // pair that straddled a second is removed first, or the next pair's first id would be the
  // taken stamp's suffixed one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // No id is sent, so the server makes one: "CRS-2025-01-" and ten more characters, with "-2"
    // appended when the same second already has an entry.
    first = Call("POST", "/api/crs/laporan", R"({"tahun_data":"2025"})")["responseData"]["id"];
    second = Call("POST", "/api/crs/laporan", R"({"tahun_data":"2025"})")["responseData"]["id"];
    if (second == first + "-2") break;
    H().pool->Exec("DELETE FROM rovalt_crs_laporan WHERE id IN (?, ?)", {first, second});
  }
  ASSERT_EQ(first.size(), std::string("CRS-2025-01-").size() + 10) << first;
  EXPECT_EQ(first.substr(0, 12), "CRS-2025-01-");
  EXPECT_EQ(second, first + "-2");
  // Neither request named a status, so this also checks the default.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(status) FROM rovalt_crs_laporan WHERE id IN (?, ?)", {first, second}), "DRAFT,DRAFT");
  int status = 0;
  // The delete route carries the id as a path segment, which a slash would split.
  auto bad = Call("POST", "/api/crs/laporan", R"({"id":"a/b","tahun_data":"2025"})", &status);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(bad["responseDesc"], "id pelaporan tidak valid: a/b");
  // A given id that exists is updated in place: its creation time stays.
  Call("POST", "/api/crs/laporan", R"({"id":"LAP-1","tahun_data":"2025","status":"DRAFT"})", &status);
  // Moved far into the past, so that a creation time rewritten by the update would show.
  H().pool->Exec("UPDATE rovalt_crs_laporan SET created_at = '2020-01-02 03:04:05' WHERE id = 'LAP-1'");
  auto upd = Call("POST", "/api/crs/laporan", R"({"id":"LAP-1","tahun_data":"2025","status":"FINAL"})", &status);
  EXPECT_EQ(status, 200) << upd.dump();
  EXPECT_EQ(Scalar("SELECT CONCAT(status, '|', created_at) FROM rovalt_crs_laporan WHERE id = 'LAP-1'"),
            "FINAL|2020-01-02 03:04:05");
  // Deleting an id that does not exist counts as success.
  auto del = Call("DELETE", "/api/crs/laporan/unknown");
  EXPECT_EQ(del["responseCode"], "00");
  EXPECT_EQ(del["responseDesc"], "Pelaporan CRS dihapus");
  auto list = Call("GET", "/api/crs/laporan")["responseData"];
  ASSERT_TRUE(list.is_array());
  // Sixteen characters are a date and time to the minute, as in "2020-01-02 03:04".
  EXPECT_EQ(list[0]["created_at"].template get<std::string>().size(), 16u);
  // A year without rows must answer zeros, not nulls, since `get<double>` throws on a null.
  auto s = Call("GET", "/api/crs/summary?tahun=2019")["responseData"];
  for (const char* k : {"total_rek_domestik", "included_rek_domestik", "total_saldo_domestik",
                        "total_bunga_domestik", "total_cp_domestik", "total_rek_internasional",
                        "total_saldo_intl", "total_bunga_intl"}) {
    EXPECT_EQ(s[k].template get<double>(), 0.0) << k;
  }
  // Without a session the routes are closed.
  auto r = H().Send("GET", "/api/crs/config", "", false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
}

TEST_F(CrsServer, ForeignSaversKeepTheirCountry) {
  Configure();
  // Without `include_all`, foreign customers below the threshold would not be stored and the check
  // at the end could miss their countries.
  ASSERT_EQ(Hitung(nullptr, R"({"tahun":"2025","include_all":true})")["responseCode"], "00");
  const std::string m = db::QuoteIdent(H().Main());
  // Makes sure the generated bank holds the customers this test is about. Sorting by the code
  // fixes the lines as MY, SG, WNA, and the counts are read after the prefix: "MY|" is three
  // characters, "WNA|" four.
  const auto found = Lines(
      "SELECT n.kewarganegaraan, COUNT(DISTINCT n.nasabah_id) FROM " + m + ".nasabah n JOIN " + m +
      ".tabung t ON t.nasabah_id = n.nasabah_id JOIN " + m + ".tabung_history h ON h.no_rekening = "
      "t.no_rekening AND h.tanggal = '2025-12-31' WHERE h.saldo_akhir > 0 AND n.kewarganegaraan IN "
      "('WNA', 'MY', 'SG') GROUP BY n.kewarganegaraan ORDER BY 1");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_GE(std::stoi(found[0].substr(3)), 1);  // MY
  EXPECT_GE(std::stoi(found[1].substr(3)), 1);  // SG
  EXPECT_GE(std::stoi(found[2].substr(4)), 2);  // WNA
  // Two letters as read; a foreigner without a tax country in the master reads as "ID".
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(DISTINCT d.kewarganegaraan_pemegang_rek ORDER BY 1) FROM "
                   "rovalt_crs_domestik d JOIN " + m + ".nasabah n ON n.nasabah_id = d.nomor_cif "
                   "WHERE d.tahun_data = '2025' AND n.kewarganegaraan IN ('MY', 'SG')"),
            "MY,SG");
}

// The last argument of `loadMutasiSetahun` switches between two ways of reading the same year's
// movements; the results must agree to the cent for each account.
TEST_F(CrsServer, MovementPathsSumAlike) {
  db::DBPool pools;
  pools.SetPools(H().pool, nullptr, nullptr);
  crs::CrsService svc(&pools, nullptr, nullptr, nullptr, H().Main());
  std::vector<std::string> tab, dep;
  for (const auto& l : Lines("SELECT no_rekening FROM " + db::QuoteIdent(H().Main(), "tabung") + " ORDER BY 1")) tab.push_back(l);
  for (const auto& l : Lines("SELECT no_rekening FROM " + db::QuoteIdent(H().Main(), "deposito") + " ORDER BY 1")) dep.push_back(l);
  const auto batched = svc.loadMutasiSetahun(Context(), "2025", tab, dep, false);
  const auto scanned = svc.loadMutasiSetahun(Context(), "2025", tab, dep, true);
  ASSERT_FALSE(batched.empty());
  // Equal sizes, together with each batched account being found in the other map, prove that both
  // hold the same accounts. The loop alone would miss extra ones in `scanned`.
  ASSERT_EQ(batched.size(), scanned.size());
  for (const auto& [account, m] : batched) {
    const auto it = scanned.find(account);
    ASSERT_NE(it, scanned.end()) << account;
    EXPECT_EQ(std::make_tuple(m.debit_sen, m.kredit_sen, m.bunga_sen),
              std::make_tuple(it->second.debit_sen, it->second.kredit_sen, it->second.bunga_sen))
        << account;
  }
  pools.SetPools(nullptr, nullptr, nullptr);
}

// This generation keeps one table per date, with the date as a yymmdd suffix, in a schema of its
// own. The table already stands for the year end, so it is passed without the date filter used for
// the history tables.
TEST_F(CrsServerGen1, CalculationReadsYearEndSnapshot) {
  Configure();
  const std::string re = H().Re();
  ExpectCalculationMatches(db::QuoteIdent(re, "tabung_251231"), db::QuoteIdent(re, "deposito_251231"));
}

TEST_F(CrsServerGen1, MissingSnapshotNamesWhatThereIs) {
  Configure();
  const std::string re = H().Re();
  const std::string m = H().Main();
  // Leave tabung_241231 as the only savings snapshot: the others are moved aside.
  std::vector<std::pair<std::string, std::string>> moved;
  // The escaped underscore is matched literally, where a bare one in LIKE stands for any
  // character. The pattern then keeps names with exactly six digits. Both schemas are searched,
  // since a snapshot left in either could be found.
  for (const auto& l : Lines("SELECT CONCAT(table_schema, '|', table_name) FROM information_schema.tables "
                             "WHERE table_schema IN (?, ?) AND table_name LIKE 'tabung\\_%' AND table_name <> 'tabung_241231' "
                             "AND table_name REGEXP '^tabung_[0-9]{6}$'",
                             {re, m})) {
    const std::string schema = l.substr(0, l.find('|')), table = l.substr(l.find('|') + 1);
    // The leading "x" takes the table out of the naming pattern; `moved` records the old name for
    // the way back.
    H().pool->Exec("RENAME TABLE " + db::QuoteIdent(schema, table) + " TO " + db::QuoteIdent(schema, "x" + table));
    moved.emplace_back(schema, table);
  }
  const bool made = Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = 'tabung_241231'", {re}) == "0";
  if (made) H().pool->Exec("CREATE TABLE " + db::QuoteIdent(re, "tabung_241231") + " (no_rekening VARCHAR(25), saldo_akhir DECIMAL(20,2))");
  const auto before = Checksums();
  int status = 0;
  auto j = Hitung(&status);
  const auto after = Checksums();
  if (made) H().pool->Exec("DROP TABLE " + db::QuoteIdent(re, "tabung_241231"));
  // Names go back before the checks on the reply, so those run with the snapshots in place again.
  for (const auto& [schema, table] : moved) {
    H().pool->Exec("RENAME TABLE " + db::QuoteIdent(schema, "x" + table) + " TO " + db::QuoteIdent(schema, table));
  }
  EXPECT_EQ(status, 500);
  // The message must name the table for the requested year and list the dates that exist, here
  // just 241231.
  EXPECT_EQ(j["responseDesc"], "tabel snapshot " + re + ".tabung_251231 belum tersedia untuk tahun 2025 (snapshot tersedia di DB: 241231)");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace rovalt::testing
