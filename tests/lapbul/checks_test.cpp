// The report's checks on the filled demo months: the twelve cross-form rules, the comparison of
// December with November and the resume of the report and of the books, each against SQL of its
// own.
#include <algorithm>
#include <cmath>

#include "filled_months_fixture.h"

namespace rovalt::testing {
namespace {

// Sends requests to the validation, comparison and resume routes and recomputes the replied
// figures from the same tables, so a wrong filter, join or rounding shows as a difference.
// 202512_0 is the December report and 202511_0 the November one; office 000 holds the combined
// rows and the other codes hold single offices. Several tests edit the tables midway and ask
// again, so their steps build on each other and cannot be reordered. The metric rule is tested
// without a database, and the last fixture starts from generation 1 data, where balances come from
// month-end snapshots.
class LapbulChecks : public LapbulFilledMonths {
 protected:
  // A failed reply does not stop the test here: without data the caller gets a null value, and its
  // own checks fail in turn.
  json::Json Validasi(const std::string& query) {
    auto r = Call("GET", "/api/lapbul/validasi-silang?" + query);
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.body.value("success", false)) << r.raw;
    return r.body.value("data", json::Json());
  }
  // Returns a reference into data, so the reply must stay alive and unassigned for as long as the
  // item is used.
  const json::Json& Item(const json::Json& data, const std::string& id) {
    for (const auto& it : data["items"])
      if (it["id"] == id) return it;
    // Static, so that the reference returned for a missing rule outlives the call.
    static const json::Json none;
    ADD_FAILURE() << "no item " << id;
    return none;
  }
  double Pos(const std::string& pos, const std::string& office, const std::string& prefix = "202512_0") {
    return Num("SELECT SUM(jumlah) FROM " + F("01", prefix) + " WHERE sandi_pos = '" + pos +
               "' AND sandi_kantor = '" + office + "'");
  }
};

TEST_F(LapbulChecks, TwelveRulesPassOnTheFilledMonthAndARaisedLoanShowsInVal03) {
  json::Json d = Validasi("prefixTable=202512_0&sandiKantor=");
  // Stops the test on a wrong count, since the loop indexes twelve items.
  ASSERT_EQ(d["items"].size(), 12u) << d.dump();
  for (size_t i = 0; i < 12; ++i) {
    const auto& it = d["items"][i];
    // The number is padded to two digits: index 0 is VAL-01 and index 9 is VAL-10.
    EXPECT_EQ(it["id"], "VAL-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
    EXPECT_TRUE(it["is_match"].get<bool>()) << it.dump();
  }
  EXPECT_EQ(d["status_keseluruhan"], "PASS");
  EXPECT_EQ(d["total_aturan"], 12);
  EXPECT_EQ(d["total_lolos"], 12);
  EXPECT_EQ(d["total_selisih"], 0);
  // An empty office is answered as 000, the combined rows, while ALL is echoed as sent.
  EXPECT_EQ(d["sandi_kantor"], "000");
  EXPECT_EQ(d["prefix_table"], "202512_0");
  // The two sides as the tables hold them.
  EXPECT_DOUBLE_EQ(Item(d, "VAL-01")["nilai_induk"].get<double>(), Pos("1000000000", "000"));
  EXPECT_DOUBLE_EQ(Item(d, "VAL-01")["nilai_rincian"].get<double>(),
                   Pos("2000000000", "000") + Pos("3000000000", "000"));
  EXPECT_DOUBLE_EQ(Item(d, "VAL-03")["nilai_induk"].get<double>(), Pos("1104010100", "000"));
  // For the whole bank the detail side adds up the loans of all offices without a filter, against
  // the single combined position in the balance sheet.
  EXPECT_DOUBLE_EQ(Item(d, "VAL-03")["nilai_rincian"].get<double>(), Num("SELECT SUM(baki_debet) FROM " + F("06")));
  // Keeps the equality above from passing as zero against zero.
  EXPECT_GT(Item(d, "VAL-03")["nilai_rincian"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(Item(d, "VAL-05")["nilai_rincian"].get<double>(), Num("SELECT SUM(nominal) FROM " + F("11")));
  EXPECT_EQ(Item(d, "VAL-03")["kategori"], "Baki Debet Kredit (0100 vs 0600)");
  EXPECT_EQ(Item(d, "VAL-03")["keterangan"],
            "Total Baki Debet di Form 0600 harus klop dengan pos kredit (1104010100) di Neraca.");

  // "all" is the whole bank; an office is its own rows.
  json::Json all = Validasi("prefixTable=202512_0&sandiKantor=ALL");
  EXPECT_EQ(all["sandi_kantor"], "ALL");
  // The echoed office is the one field allowed to differ, so it is levelled and the whole replies
  // are compared.
  all["sandi_kantor"] = "000";
  EXPECT_EQ(all, d);
  json::Json one = Validasi("prefixTable=202512_0&sandiKantor=001");
  EXPECT_EQ(one["status_keseluruhan"], "PASS") << one.dump();
  EXPECT_DOUBLE_EQ(Item(one, "VAL-03")["nilai_rincian"].get<double>(),
                   Num("SELECT SUM(baki_debet) FROM " + F("06") + " WHERE sandi_kantor = '001'"));

  // Raises a single loan by 11, one more than the tolerance of 10. The exact difference of 11
  // expected below also shows that both sides were equal before. Only VAL-03 may fail, which
  // leaves 11 of 12 rules passed.
  Exec("UPDATE " + F("06") + " SET baki_debet = baki_debet + 11 ORDER BY id LIMIT 1");
  d = Validasi("prefixTable=202512_0&sandiKantor=");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-03")["selisih"].get<double>(), 11);
  EXPECT_FALSE(Item(d, "VAL-03")["is_match"].get<bool>());
  EXPECT_EQ(d["status_keseluruhan"], "WARNING");
  EXPECT_EQ(d["total_selisih"], 1);
  EXPECT_EQ(d["total_lolos"], 11);
  // A difference of exactly 10 still agrees.
  Exec("UPDATE " + F("06") + " SET baki_debet = baki_debet - 1 ORDER BY id LIMIT 1");
  // 11 less 1 leaves 10, the largest difference that still passes.
  d = Validasi("prefixTable=202512_0&sandiKantor=");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-03")["selisih"].get<double>(), 10);
  EXPECT_EQ(d["status_keseluruhan"], "PASS");
}

TEST_F(LapbulChecks, AMissingReportFailsEveryRuleAndABadPrefixIsRefused) {
  // No report exists for this prefix, yet the request succeeds: the missing tables are told rule
  // by rule in keterangan.
  json::Json d = Validasi("prefixTable=209912_0&sandiKantor=");
  ASSERT_EQ(d["items"].size(), 12u);
  for (const auto& it : d["items"]) {
    EXPECT_FALSE(it["is_match"].get<bool>()) << it.dump();
    // Only the start is compared, because the form number after it depends on which table the rule
    // looks for.
    EXPECT_EQ(it["keterangan"].get<std::string>().rfind("Tabel 209912_0_lbi_2018_", 0), 0u) << it.dump();
  }
  EXPECT_EQ(Item(d, "VAL-01")["keterangan"], "Tabel 209912_0_lbi_2018_01 tidak ditemukan");
  EXPECT_EQ(d["status_keseluruhan"], "WARNING");
  EXPECT_EQ(d["total_lolos"], 0);

  // Only the detail form gone: the balance sheet side still reads, the rule fails on the table.
  Exec("DROP TABLE " + F("07"));
  d = Validasi("prefixTable=202512_0");
  EXPECT_EQ(Item(d, "VAL-08")["keterangan"], "Tabel 202512_0_lbi_2018_07 tidak ditemukan");
  EXPECT_FALSE(Item(d, "VAL-08")["is_match"].get<bool>());
  // One failure in total, so no rule other than VAL-08 depends on form 07.
  EXPECT_EQ(d["total_selisih"], 1);
  // A column the rule needs is missing: the read fails and says so.
  Exec("ALTER TABLE " + F("08") + " DROP COLUMN biaya_perolehan");
  d = Validasi("prefixTable=202512_0");
  // The database's own message follows the colon, so only the text before it is fixed.
  EXPECT_EQ(Item(d, "VAL-09")["keterangan"].get<std::string>().rfind("Gagal membaca 202512_0_lbi_2018_08: ", 0), 0u)
      << Item(d, "VAL-09").dump();

  // The second path pairs a valid prefix_ini with a bad prefix_lalu, so the comparison has to
  // check both prefixes and not just the first.
  for (const char* path : {"/api/lapbul/validasi-silang?prefixTable=202512_0`x",
                           "/api/lapbul/komparasi?prefix_ini=202512_0&prefix_lalu=x'--"}) {
    auto r = Call("GET", path);
    EXPECT_EQ(r.status, 200);
    // The default of true makes a reply without the success field fail here. These two routes
    // refuse with status 200 and an error text, where the resume answers 400.
    EXPECT_FALSE(r.body.value("success", true)) << r.raw;
    EXPECT_EQ(r.body.value("error", "").rfind("prefix tabel tidak valid: ", 0), 0u) << r.raw;
  }
}

TEST_F(LapbulChecks, FallbacksOfTheBalanceSheetHeadsTheHeadOfficeRuleAndFixedAssetCodes) {
  // Both figures are read before the deletes below remove the rows they come from.
  const double assets = Pos("1000000000", "000");
  const double branches = Num("SELECT SUM(jumlah) FROM " + F("01") +
                              " WHERE sandi_pos = '1000000000' AND sandi_kantor NOT IN ('000', '')");
  // Without the combined heads, the whole bank's heads are the branches' own.
  Exec("DELETE FROM " + F("01") + " WHERE sandi_kantor = '000' AND sandi_pos IN ('1000000000', '2000000000', '3000000000')");
  json::Json d = Validasi("prefixTable=202512_0");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-01")["nilai_induk"].get<double>(), branches);
  // In the filled month the branches' heads add up to the combined one, so the fallback leads to
  // the same assets and the rule still passes.
  EXPECT_DOUBLE_EQ(branches, assets);
  EXPECT_TRUE(Item(d, "VAL-01")["is_match"].get<bool>());
  // Without any head, the class's detail positions with the "-/-" rows subtracted.
  Exec("DELETE FROM " + F("01") + " WHERE sandi_pos IN ('1000000000', '2000000000', '3000000000')");
  // An office is asked for here, and its head positions are gone too, so the figure has to be
  // built from details. A row marked -/- is a deduction: 100 and a marked 10 make 90.
  d = Validasi("prefixTable=202512_0&sandiKantor=001");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-01")["nilai_induk"].get<double>(),
                   Num("SELECT SUM(IF(deskripsi LIKE '%-/-%', -jumlah, jumlah)) FROM " + F("01") +
                       " WHERE sandi_kantor = '001' AND sandi_pos LIKE '1%'"));
  EXPECT_TRUE(Item(d, "VAL-01")["is_match"].get<bool>()) << Item(d, "VAL-01").dump();

  // Form 1400 kept at the head office only: the whole bank compares it with office 001's position.
  Exec("DELETE FROM " + F("14") + " WHERE sandi_kantor <> '001'");
  // Moves only the combined position, by 1000, and leaves office 001's as it was.
  Exec("UPDATE " + F("01") + " SET jumlah = jumlah + 1000 WHERE sandi_kantor = '000' AND sandi_pos = '2299000000'");
  // Makes sure the ordinary comparison would fail by more than the tolerance, so the pass below
  // can come only from the head office rule.
  ASSERT_GT(std::fabs(Pos("2299000000", "000") - Num("SELECT SUM(jumlah) FROM " + F("14") + " WHERE sandi_pos <> ''")), 10);
  d = Validasi("prefixTable=202512_0");
  // Points into d, so it must not be used after d is assigned again further down.
  const json::Json& v11 = Item(d, "VAL-11");
  EXPECT_TRUE(v11["is_match"].get<bool>()) << v11.dump();
  // The difference shown is the one against office 001, while nilai_induk below still shows the
  // combined position that was moved.
  EXPECT_EQ(v11["selisih"], 0.0);
  EXPECT_DOUBLE_EQ(v11["nilai_induk"].get<double>(), Pos("2299000000", "000"));
  EXPECT_EQ(v11["keterangan"],
            "Form 1400 diadministrasikan di Kantor Pusat (001) dan klop sempurna dengan neraca kantor pusat.");

  // Fixed assets count only the codes 100 to 199.
  const double before = Item(d, "VAL-09")["nilai_rincian"].get<double>();
  // Code 205 lies outside the range, so its 1000 must leave the detail sum where it was; the same
  // amount under code 150 has to be counted.
  Exec("INSERT INTO " + F("08") + " (flag_detail, sandi_kantor, jenis_aset, biaya_perolehan) VALUES ('D01', '001', '205', 1000)");
  d = Validasi("prefixTable=202512_0");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-09")["nilai_rincian"].get<double>(), before);
  Exec("INSERT INTO " + F("08") + " (flag_detail, sandi_kantor, jenis_aset, biaya_perolehan) VALUES ('D01', '001', '150', 1000)");
  d = Validasi("prefixTable=202512_0");
  EXPECT_DOUBLE_EQ(Item(d, "VAL-09")["nilai_rincian"].get<double>(), before + 1000);
  // The balance sheet was not raised along with the asset, so about 1000 stays open, far above the
  // tolerance.
  EXPECT_FALSE(Item(d, "VAL-09")["is_match"].get<bool>());
}

TEST(LapbulMetric, TheMetricRule) {
  struct Case {
    // The percentage is the change over the size of the old value, rounded to two decimals with
    // halves away from zero: 800 to 799 is -0.125 and becomes -0.13.
    double lalu, ini, pct;
    const char* status;
    bool warning;
  };
  // A change of exactly 20 percent does not warn, 20.01 does, in either direction. An old value of
  // 0 or close to it gives 0 percent and no warning, however large the move, but the status still
  // follows the difference: 0 to 500 is up. A move of 0.00005 counts as flat.
  const Case cases[] = {
      {800, 799, -0.13, "down", false},   {80, 96, 20, "up", false},
      {100, 120.5, 20.5, "up", true},     {200, 150, -25, "down", true},
      {0, 500, 0, "up", false},           {0.00005, -9, 0, "down", false},
      {100, 100.00005, 0, "flat", false}, {100, 120.01, 20.01, "up", true},
  };
  for (const Case& c : cases) {
    const auto m = lapbul::BuildMetric("M", false, c.lalu, c.ini);
    EXPECT_DOUBLE_EQ(m.pct_change, c.pct) << c.lalu << " → " << c.ini;
    EXPECT_EQ(m.status, c.status) << c.lalu << " → " << c.ini;
    EXPECT_EQ(m.warning, c.warning) << c.lalu << " → " << c.ini;
    EXPECT_DOUBLE_EQ(m.delta, c.ini - c.lalu);
  }
  // Halves go away from zero on both sides, so a fall and a rise of the same size round alike.
  EXPECT_DOUBLE_EQ(lapbul::Round2(-2.345), -2.35);
  EXPECT_DOUBLE_EQ(lapbul::Round2(2.345), 2.35);
}

TEST_F(LapbulChecks, DecemberAgainstNovemberEqualsSql) {
  auto r = Call("GET", "/api/lapbul/komparasi?prefix_ini=202512_0&prefix_lalu=202511_0&periode_ini=202512"
                       "&periode_lalu=202511&sandiKantor=000");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw;
  const json::Json d = r.body["data"];
  EXPECT_EQ(d["periode_ini"], "202512");
  EXPECT_EQ(d["periode_lalu"], "202511");
  EXPECT_EQ(d["sandi_kantor"], "000");
  struct Side {
    double aset, kredit, tab, dep, ekuitas, laba, npl;
  };
  // Runs the same queries for either month; only the table prefix changes.
  auto side = [&](const std::string& p) {
    Side s{};
    s.aset = Pos("1000000000", "000", p);
    s.kredit = Num("SELECT SUM(baki_debet) FROM " + F("06", p));
    s.tab = Num("SELECT SUM(nominal) FROM " + F("11", p));
    s.dep = Num("SELECT SUM(nominal) FROM " + F("12", p));
    s.ekuitas = Pos("3000000000", "000", p);
    // The comparison takes the profit from form 02, position 3104040400. The resume reports that
    // same position as total_pendapatan and reads laba_rugi from form 01 instead.
    s.laba = Num("SELECT SUM(jumlah) FROM " + F("02", p) + " WHERE sandi_pos = '3104040400' AND sandi_kantor = '000'");
    // Collectibility 3, 4 and 5 together are the non-performing loans.
    s.npl = Num("SELECT SUM(baki_debet) FROM " + F("06", p) + " WHERE kualitas IN ('3', '4', '5')");
    return s;
  };
  const Side ini = side("202512_0"), lalu = side("202511_0");
  // The list stands in the order of the reply, and the loop below compares it index by index. The
  // two ratios are worked out from the unrounded sums: loans of collectibility 3 to 5 over all
  // loans, and loans over savings plus deposits. The last value of a row tells whether the figure
  // is itself a percentage.
  const std::vector<std::tuple<std::string, double, double, bool>> want = {
      {"Total Aset", lalu.aset, ini.aset, false},
      {"Total Baki Debet Kredit", lalu.kredit, ini.kredit, false},
      {"Total Simpanan Tabungan", lalu.tab, ini.tab, false},
      {"Total Simpanan Deposito", lalu.dep, ini.dep, false},
      {"Total DPK (Tabungan + Deposito)", lalu.tab + lalu.dep, ini.tab + ini.dep, false},
      {"Total Ekuitas", lalu.ekuitas, ini.ekuitas, false},
      {"Laba Bersih Tahun Berjalan", lalu.laba, ini.laba, false},
      {"Nominal Kredit NPL (Kol 3,4,5)", lalu.npl, ini.npl, false},
      {"Rasio NPL Gross (%)", lalu.npl / lalu.kredit * 100, ini.npl / ini.kredit * 100, true},
      {"Rasio LDR (%)", lalu.kredit / (lalu.tab + lalu.dep) * 100, ini.kredit / (ini.tab + ini.dep) * 100, true},
  };
  ASSERT_EQ(d["ringkasan"].size(), 10u);
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& m = d["ringkasan"][i];
    const auto& [label, l, c, pct] = want[i];
    SCOPED_TRACE(label);
    EXPECT_EQ(m["label"], label);
    EXPECT_NEAR(m["nilai_lalu"].get<double>(), l, 1e-6);
    EXPECT_NEAR(m["nilai_ini"].get<double>(), c, 1e-6);
    EXPECT_EQ(m["is_percentage"], pct);
    // An old value of practically zero would make the division meaningless, so the change is then
    // 0 percent.
    const double p = std::fabs(l) > 0.0001 ? (c - l) / std::fabs(l) * 100 : 0;
    EXPECT_NEAR(m["pct_change"].get<double>(), std::round(p * 100) / 100, 1e-9);
    // Index 8 is the NPL ratio, which warns on any rise: from 2.0 to 2.1 is just 5 percent and
    // still warns. The other figures warn only beyond 20 percent, up or down.
    EXPECT_EQ(m["warning"], std::fabs(p) > 20 || (i == 8 && c > l));
  }
  // A loan fell into collectibility 3 to 5 between the months.
  EXPECT_GT(ini.npl, lalu.npl);
  EXPECT_TRUE(d["ringkasan"][8]["warning"].get<bool>());

  // All five classes are expected in order, so class k sits at index k - 1.
  ASSERT_EQ(d["matriks_kredit"].size(), 5u);
  for (int k = 1; k <= 5; ++k) {
    const auto& m = d["matriks_kredit"][k - 1];
    const std::string kol = std::to_string(k);
    EXPECT_EQ(m["kolektibilitas"], kol);
    EXPECT_NEAR(m["saldo_ini"].get<double>(), Num("SELECT SUM(baki_debet) FROM " + F("06") + " WHERE kualitas = '" + kol + "'"), 1e-6);
    EXPECT_NEAR(m["saldo_lalu"].get<double>(), Num("SELECT SUM(baki_debet) FROM " + F("06", "202511_0") + " WHERE kualitas = '" + kol + "'"), 1e-6);
  }
  EXPECT_EQ(d["matriks_kredit"][2]["nama_kol"], "Kolek 3 - Kurang Lancar (NPL)");

  // The join keeps loans present in both months, so a loan that is new in December and already bad
  // is no downgrade. Sorting by balance and then by account number settles ties, which the
  // comparison by index needs.
  const auto down = pool_->Query(
      "SELECT c.no_rekening, c.nomor_cif, p.kualitas, c.kualitas, p.baki_debet, c.baki_debet FROM " + F("06") +
      " c JOIN " + F("06", "202511_0") + " p ON p.no_rekening = c.no_rekening WHERE p.kualitas IN ('1', '2') "
      "AND c.kualitas IN ('3', '4', '5') ORDER BY c.baki_debet DESC, c.no_rekening");
  // Without a single downgrade the loop below would check nothing and still pass.
  ASSERT_FALSE(down.rows.empty());
  ASSERT_EQ(d["downgrade_alert"].size(), down.rows.size()) << d["downgrade_alert"].dump();
  for (size_t i = 0; i < down.rows.size(); ++i) {
    const auto& a = d["downgrade_alert"][i];
    EXPECT_EQ(a["no_rekening"], *down.rows[i][0]);
    EXPECT_EQ(a["nama_debitur"], "Debitur " + down.rows[i][1].value_or(""));
    EXPECT_EQ(a["kol_lalu"], *down.rows[i][2]);
    EXPECT_EQ(a["kol_ini"], *down.rows[i][3]);
    EXPECT_NEAR(a["baki_debet_ini"].get<double>(), std::stod(*down.rows[i][5]), 1e-6);
  }

  // Only the combined rows are compared, positions that moved by 50,000,000 or more, the largest
  // move first and 25 at most; the position code settles ties.
  const auto moved = Column("SELECT c.sandi_pos FROM " + F("01") + " c JOIN " + F("01", "202511_0") +
                            " p ON p.sandi_pos = c.sandi_pos AND p.sandi_kantor = c.sandi_kantor WHERE "
                            "c.sandi_kantor = '000' AND ABS(c.jumlah - p.jumlah) >= 50000000 ORDER BY "
                            "ABS(c.jumlah - p.jumlah) DESC, c.sandi_pos LIMIT 25");
  // A list without entries is sent as null, not as an empty array.
  if (moved.empty()) {
    EXPECT_TRUE(d["pos_fluktuatif"].is_null());
  } else {
    ASSERT_EQ(d["pos_fluktuatif"].size(), moved.size());
    for (size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(d["pos_fluktuatif"][i]["sandi_pos"], moved[i]);
  }
  // Exactly 50,000,000 is listed, 49,999,999 is not.
  Exec("UPDATE " + F("01") + " c JOIN " + F("01", "202511_0") + " p ON p.id = c.id SET c.jumlah = p.jumlah");
  // December has just been set to November's amounts, matched by id, so the two raises here stand
  // alone against equal months and the list must have a single entry.
  Exec("UPDATE " + F("01") + " SET jumlah = jumlah + 50000000 WHERE sandi_kantor = '000' AND sandi_pos = '1101010000'");
  Exec("UPDATE " + F("01") + " SET jumlah = jumlah + 49999999 WHERE sandi_kantor = '000' AND sandi_pos = '1102000000'");
  // An empty office means the combined rows here as well, since the position found below was
  // raised at office 000.
  r = Call("GET", "/api/lapbul/komparasi?prefix_ini=202512_0&prefix_lalu=202511_0&sandiKantor=");
  const json::Json& pos = r.body["data"]["pos_fluktuatif"];
  ASSERT_EQ(pos.size(), 1u) << pos.dump();
  EXPECT_EQ(pos[0]["sandi_pos"], "1101010000");
  EXPECT_EQ(pos[0]["delta"], 50000000.0);
  EXPECT_EQ(pos[0]["form"], "Form 0100 (Neraca)");

  // "all" is an office here: nothing is filed under it.
  r = Call("GET", "/api/lapbul/komparasi?prefix_ini=202512_0&prefix_lalu=202511_0&sandiKantor=all");
  // Such an office gives zeros and no error, whereas the validation route reads ALL as the whole
  // bank.
  EXPECT_EQ(r.body["data"]["ringkasan"][0]["nilai_ini"], 0.0);
  EXPECT_TRUE(r.body["data"]["downgrade_alert"].is_null());
  // Reports that do not exist compare as zeros, flat.
  r = Call("GET", "/api/lapbul/komparasi?prefix_ini=209912_0&prefix_lalu=209911_0");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw;
  // With zero on both sides there is no difference to report. The five classes are still sent,
  // while the two lists are null.
  for (const auto& m : r.body["data"]["ringkasan"]) EXPECT_EQ(m["status"], "flat");
  EXPECT_EQ(r.body["data"]["matriks_kredit"].size(), 5u);
  EXPECT_TRUE(r.body["data"]["downgrade_alert"].is_null());
  EXPECT_TRUE(r.body["data"]["pos_fluktuatif"].is_null());
}

TEST_F(LapbulChecks, ResumeOfTheReportEqualsSql) {
  auto r = Call("GET", "/api/lapbul/resume?prefixTable=202512_0&kodeKantor=");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/json");
  // The resume takes the largest amount of a position at an office, not the sum, so a position
  // stored twice with 500 counts as 500 and not 1000.
  auto max_at = [&](const std::string& form, const std::string& pos, const std::string& office) {
    return Num("SELECT MAX(jumlah) FROM " + F(form) + " WHERE sandi_pos = '" + pos + "' AND sandi_kantor = '" + office + "'");
  };
  // A vector of pairs and not a map, because the order of the names is compared as well.
  std::vector<std::pair<std::string, double>> want = {
      {"total_aset", max_at("01", "1000000000", "000")},
      {"total_liabilitas", max_at("01", "2000000000", "000")},
      {"total_ekuitas", max_at("01", "3000000000", "000")},
      {"laba_rugi", max_at("01", "3105020000", "000")},
      {"total_pendapatan", max_at("02", "3104040400", "000")},
      {"kredit", Num("SELECT SUM(baki_debet) FROM " + F("06"))},
      {"ckpn", Num("SELECT SUM(cad_kerugian_penurunan) FROM " + F("06"))},
      {"pyad", Num("SELECT SUM(pbyad) FROM " + F("06"))},
      {"tabungan", Num("SELECT SUM(nominal) FROM " + F("11"))},
      {"deposito", Num("SELECT SUM(nominal) FROM " + F("12"))},
  };
  // The reply keeps the figures' order.
  std::vector<std::string> keys, want_keys;
  // The raw text is parsed again with the type that keeps the order of the keys, as that order is
  // what is being checked.
  const auto ordered = json::OrderedJson::parse(r.raw);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  for (const auto& kv : want) want_keys.push_back(kv.first);
  EXPECT_EQ(keys, want_keys);
  for (const auto& [k, v] : want) EXPECT_NEAR(r.body[k].get<double>(), v, 1e-6) << k;
  EXPECT_GT(r.body["total_aset"].get<double>(), 0);
  // Here "all" is the same as no office, unlike in the comparison.
  EXPECT_EQ(Call("GET", "/api/lapbul/resume?prefixTable=202512_0&kodeKantor=all").body, r.body);

  auto one = Call("GET", "/api/lapbul/resume?prefixTable=202512_0&kodeKantor=002");
  EXPECT_NEAR(one.body["total_aset"].get<double>(), max_at("01", "1000000000", "002"), 1e-6);
  EXPECT_NEAR(one.body["kredit"].get<double>(), Num("SELECT SUM(baki_debet) FROM " + F("06") + " WHERE sandi_kantor = '002'"), 1e-6);

  // Without the combined row, the offices' largest amounts added up.
  Exec("DELETE FROM " + F("01") + " WHERE sandi_kantor = '000' AND sandi_pos = '1000000000'");
  // A second, tiny head for office 001. Taking the largest per office ignores it, while adding up
  // all rows would be off by 1, far beyond the allowed 1e-6.
  Exec("INSERT INTO " + F("01") + " (flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES ('D01', '001', '1000000000', 1)");
  r = Call("GET", "/api/lapbul/resume?prefixTable=202512_0&kodeKantor=000");
  EXPECT_NEAR(r.body["total_aset"].get<double>(),
              Num("SELECT SUM(m) FROM (SELECT MAX(jumlah) m FROM " + F("01") +
                  " WHERE sandi_pos = '1000000000' AND sandi_kantor NOT IN ('000', '') GROUP BY sandi_kantor) x"),
              1e-6);

  r = Call("GET", "/api/lapbul/resume?prefixTable=x`y");
  // A bad prefix ends this route with status 400 and a plain text line, not with a JSON reply.
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.raw, "Gagal mengambil data resume: prefix tabel tidak valid: x`y\n");
}

TEST_F(LapbulChecks, ResumeOfTheBooksFromTheLedgerAndTheLoanHistory) {
  // Header balances on two offices' ledger at the month end, in the history the settings choose.
  const std::string day = "2025-12-31";
  // Each account has its balance at the first and at the second office. The longer codes are parts
  // of the one-digit headers: the 50 and 25 of account 105 are already contained in the 600.25 and
  // 400.50 of account 1.
  const std::vector<std::pair<std::string, std::pair<double, double>>> saldo = {
      {"1", {600.25, 400.50}}, {"105", {50, 25}},  {"2", {300, 200}}, {"207", {10.05, 0}},
      {"3", {150, 205.50}},    {"30402", {20, 0}}, {"4", {90, 10}},   {"5", {30, 10}},
      {"6", {5, 5}},           {"40205", {7, 0}},  {"50209", {3, 0}},
  };
  const auto offices = Column("SELECT kode_kantor FROM " + main_ + ".app_kode_kantor ORDER BY kode_kantor LIMIT 2");
  // Both offices are indexed below, so fewer than two must stop the test.
  ASSERT_EQ(offices.size(), 2u);
  // Clears the day first, so that nothing but the balances inserted below can enter the sums.
  Exec("DELETE FROM " + main_ + ".acc_history WHERE tanggal = '" + day + "'");
  for (const auto& [perk, v] : saldo)
    for (int o = 0; o < 2; ++o)
      Exec("INSERT INTO " + main_ + ".acc_history (tanggal, kode_kantor, kode_perk, saldo_akhir) VALUES ('" + day +
           "', '" + offices[o] + "', '" + perk + "', " + std::to_string(o == 0 ? v.first : v.second) + ")");
  auto r = Call("GET", "/api/lapbul/resume-core?periode=202512&kodeKantor=");
  ASSERT_EQ(r.status, 200) << r.raw;
  const json::Json& b = r.body;
  // The same rounding to two decimals as the replied figures, needed because the sums are built
  // from doubles.
  auto R = [](double x) { return std::round(x * 100) / 100; };
  // The whole bank: interbank assets and liabilities deducted (settings 10501 and 20701 name the
  // accounts 105 and 207); 355.5 − 20 + 50 leaves the balance sheet open by far more than 1, so
  // equity is what closes it.
  EXPECT_DOUBLE_EQ(b["total_aset"].get<double>(), R(1000.75 - 75));
  // 50 and 25 from account 105. The 1000.75 of account 1 less these 75 gives total assets of
  // 925.75.
  EXPECT_DOUBLE_EQ(b["total_aka"].get<double>(), 75);
  EXPECT_DOUBLE_EQ(b["total_akp"].get<double>(), 10.05);
  // 300 and 200 less the 10.05 of account 207 leave 489.95.
  EXPECT_DOUBLE_EQ(b["total_liabilitas"].get<double>(), R(500 - 10.05));
  // Income of 90 + 10, less 30 + 10 under account 5 and 5 + 5 under account 6, leaves 50. The
  // interbank income of 7 and cost of 3 are shown below as figures of their own and are not taken
  // out of it.
  EXPECT_DOUBLE_EQ(b["laba_rugi"].get<double>(), 100 - 40 - 10);
  EXPECT_DOUBLE_EQ(b["total_pend_aka"].get<double>(), 7);
  EXPECT_DOUBLE_EQ(b["total_biaya_aka"].get<double>(), 3);
  // 925.75 less 489.95 is 435.80. The ledger's own equity would be 385.50 and leave 50.30 open.
  EXPECT_DOUBLE_EQ(b["total_ekuitas"].get<double>(), R(R(1000.75 - 75) - R(500 - 10.05)));
  std::vector<std::string> keys;
  const auto ordered = json::OrderedJson::parse(r.raw);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"total_aset", "total_aka", "total_pend_aka", "total_biaya_aka",
                                             "total_akp", "total_liabilitas", "total_ekuitas", "laba_rugi",
                                             "kredit", "ckpn", "pyad", "tabungan", "deposito"}));

  const std::string kh = main_ + ".kredit_history";
  // The table is passed as text so that it can carry an alias, which the loan expression needs for
  // its a. columns.
  auto sum = [&](const std::string& expr, const std::string& table) {
    return R(Num("SELECT SUM(" + expr + ") FROM " + table + " WHERE tanggal = '" + day + "'"));
  };
  // This core's history has no saldo_bank: the loans' sum falls back to baki_debet alone.
  const bool has_saldo_bank = Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" + main_ +
                                    "' AND table_name = 'kredit_history' AND column_name = 'saldo_bank'") > 0;
  // Where the column exists, a loan counts with saldo_bank if that is above zero and otherwise
  // with baki_debet.
  const std::string loan = has_saldo_bank ? "IF(IFNULL(a.saldo_bank, 0) > 0, a.saldo_bank, a.baki_debet)" : "a.baki_debet";
  EXPECT_DOUBLE_EQ(b["kredit"].get<double>(), sum(loan, kh + " a"));
  // Guards against an empty history day, on which both sides would be zero.
  EXPECT_GT(b["kredit"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(b["ckpn"].get<double>(), sum("nilai_ckpn", kh));
  EXPECT_DOUBLE_EQ(b["pyad"].get<double>(), sum("saldo_pyad", kh));
  EXPECT_DOUBLE_EQ(b["tabungan"].get<double>(), sum("saldo_akhir", main_ + ".tabung_history"));
  EXPECT_DOUBLE_EQ(b["deposito"].get<double>(), sum("saldo_akhir", main_ + ".deposito_history"));

  // One office: its own ledger, no interbank deduction, its own loans.
  r = Call("GET", "/api/lapbul/resume-core?periode=20251231&kodeKantor=" +
                      Scalar("SELECT sandi_cabang FROM " + main_ + ".app_kode_kantor WHERE kode_kantor = '" + offices[1] + "'"));
  // Its balance sheet closes (400.5 = 200 + 205.5 − 0 − 5): equity is the ledger's.
  EXPECT_DOUBLE_EQ(r.body["total_aset"].get<double>(), 400.5);
  // The 25 of account 105 are reported but stay inside the 400.50 of assets; the deduction belongs
  // to the whole bank alone.
  EXPECT_DOUBLE_EQ(r.body["total_aka"].get<double>(), 25);
  EXPECT_DOUBLE_EQ(r.body["total_liabilitas"].get<double>(), 200);
  // 205.50 less 0 for account 30402, plus a result of 10 - 10 - 5 = -5, gives 200.50. With
  // liabilities of 200 that meets the assets of 400.50 exactly.
  EXPECT_DOUBLE_EQ(r.body["total_ekuitas"].get<double>(), 205.5 - 0 + (10 - 10 - 5));
  // The loan's office is taken from kredit, joined by account number. The request names the office
  // by its sandi_cabang, while the core's tables are filtered by kode_kantor.
  EXPECT_DOUBLE_EQ(r.body["kredit"].get<double>(),
                   R(Num("SELECT SUM(" + loan + ") FROM " + kh +
                         " a JOIN " + main_ + ".kredit b ON b.no_rekening = a.no_rekening WHERE a.tanggal = '" + day +
                         "' AND b.kode_kantor = '" + offices[1] + "'")));
  // A period without a day reads no snapshot.
  r = Call("GET", "/api/lapbul/resume-core?periode=2025&kodeKantor=");
  // The short period raises no error; the figures that depend on a day are simply zero.
  EXPECT_EQ(r.body["kredit"], 0.0);
  EXPECT_EQ(r.body["tabungan"], 0.0);
}

// Generation 1 keeps month-end snapshots in the snapshot database instead of a history.
class LapbulResumeSnapshot : public LapbulFilledMonths {
 protected:
  // Does not call the base SetUp: the demo is started here with the generation this test needs.
  void SetUp() override { Start("--generation 1", false); }
};

TEST_F(LapbulResumeSnapshot, LoansSavingsAndDepositsFromTheMonthEndSnapshot) {
  const std::string re = main_ + "_re";
  // Checked first because the queries below read this table directly. The name ends in the month's
  // last day as yymmdd, so period 202511 leads to 251130.
  ASSERT_EQ(Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + re +
                  "' AND table_name = 'kredit_251130'"), 1);
  auto r = Call("GET", "/api/lapbul/resume-core?periode=202511&kodeKantor=");
  ASSERT_EQ(r.status, 200) << r.raw;
  auto R = [](double x) { return std::round(x * 100) / 100; };
  // The column is looked up in the snapshot table itself, so the expected sum follows whatever
  // columns that table has.
  const bool has_saldo_bank = Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" + re +
                                    "' AND table_name = 'kredit_251130' AND column_name = 'saldo_bank'") > 0;
  const std::string loan = has_saldo_bank ? "IF(IFNULL(saldo_bank, 0) > 0, saldo_bank, baki_debet)" : "baki_debet";
  EXPECT_DOUBLE_EQ(r.body["kredit"].get<double>(), R(Num("SELECT SUM(" + loan + ") FROM " + re + ".kredit_251130")));
  // Shows that the snapshot really held loans, since an empty one would make zero equal zero.
  EXPECT_GT(r.body["kredit"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(r.body["ckpn"].get<double>(), R(Num("SELECT SUM(nilai_ckpn) FROM " + re + ".kredit_251130")));
  EXPECT_DOUBLE_EQ(r.body["tabungan"].get<double>(), R(Num("SELECT SUM(saldo_akhir) FROM " + re + ".tabung_251130")));
  EXPECT_DOUBLE_EQ(r.body["deposito"].get<double>(), R(Num("SELECT SUM(saldo_akhir) FROM " + re + ".deposito_251130")));
}

}  // namespace
}  // namespace rovalt::testing
