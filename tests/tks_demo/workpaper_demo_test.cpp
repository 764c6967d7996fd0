// The ratio work paper on the demo bank through the whole router, signed in: December 2025
// registered and filled by the generator, the fill from LAPBUL recomputed here by SQL of the
// test's own over Forms 01, 02, 06 and 06_1 and then pushed into Form 00_8 and `ratio_history`;
// the fill from the core against the month end's ledger, savings, placements and loans (their
// class, collateral and allowances) in both generations, a later day's rows left out.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "../common_services/bank_fixture.h"
#include "../lapbul/lapbul_fixture.h"
#include "modules/tks/tks_workpaper_service.h"

namespace rovalt::testing {
namespace {

constexpr const char* kPeriode = "20251231";
constexpr const char* kPrefix = "202512_0";

// a / b in percent, halves away from zero, as the rating reads it; 0 when b is not above 0.
double Pct(double a, double b) { return b > 0 ? std::round(a / b * 10000) / 100 : 0; }
// An amount to the cent.
double Cents(double v) { return std::round(v * 100) / 100; }

// Rating bands tried from 1 down, bounds inclusive; a ratio that fits none rates 5.
int AtLeast(double v, std::initializer_list<double> bounds) {
  int r = 1;
  for (double b : bounds) {
    if (v >= b) return r;
    ++r;
  }
  return 5;
}
int AtMost(double v, std::initializer_list<double> bounds) {
  int r = 1;
  for (double b : bounds) {
    if (v <= b) return r;
    ++r;
  }
  return 5;
}

class TksWorkpaperDemo : public ::testing::Test {
 protected:
  // The demo bank of `generation` with its December 2025 report registered and filled.
  void Open(int generation, const std::vector<std::string>& variants = {}) {
    bank_.LoadDemo(generation, variants);
    if (HasFatalFailure()) return;
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + bank_.main() + "_pelaporan");
    bank_.Exec("CREATE TABLE IF NOT EXISTS " + bank_.M("status_pelaporan") + " " + kRegister);
    bank_.Exec("CREATE TABLE IF NOT EXISTS " + R("status_pelaporan") + " " + kRegister);
    bank_.StartRouter();
    token_ = bank_.Login();
    ASSERT_FALSE(token_.empty());
    Reply r = Post("/api/lapbul/create-laporan",
                   R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"0","nomor_surat":"S-1","duplikasi_data":"tidak"})");
    ASSERT_EQ(r.body.value("responseCode", ""), "00") << r.raw;
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) + " --fill-lapbul " + kPrefix +
                            " --host " + c.host + " --port " + std::to_string(c.port) + " --user " + c.user +
                            " --password '" + c.password + "' --main-db " + bank_.main() + " --sys-db " +
                            bank_.sys() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "demo-bank --fill-lapbul failed";
  }
  Reply Post(const std::string& path, const std::string& body) { return bank_.Call("POST", path, body, token_); }
  std::string R(const std::string& table) const { return "`" + bank_.main() + "_pelaporan`.`" + table + "`"; }
  std::string F(const std::string& form) const { return R(std::string(kPrefix) + "_lbi_2018_" + form); }
  double Num(const std::string& sql, const std::vector<db::Value>& args = {}) {
    const std::string v = bank_.One("SELECT IFNULL((" + sql + "), 0)", args);
    return std::stod(v);
  }
  // The bank-total rows of Form 01 or 02 whose position is one of `codes` (each at most once).
  double Pos(const std::string& form, std::initializer_list<const char*> codes) {
    std::string in;
    for (const char* c : codes) in += std::string(in.empty() ? "'" : ", '") + c + "'";
    EXPECT_LE(Num("SELECT MAX(n) FROM (SELECT COUNT(*) n FROM " + F(form) + " WHERE " + kTotal +
                  " AND TRIM(sandi_pos) IN (" + in + ") GROUP BY TRIM(sandi_pos)) x"),
              1)
        << in;
    // The first listed code that has a row (the rules read one of them).
    for (const char* c : codes) {
      const std::string v = bank_.One("SELECT jumlah FROM " + F(form) + " WHERE " + kTotal + " AND TRIM(sandi_pos) = ?",
                                      {std::string(c)});
      if (v != "<none>" && v != "NULL" && std::stod(v) != 0) return std::stod(v);
    }
    return 0;
  }
  // The bank-total rows of a form whose position matches the SQL condition on `p`.
  double PosWhere(const std::string& form, const std::string& cond) {
    return Num("SELECT SUM(jumlah) FROM (SELECT TRIM(sandi_pos) p, jumlah FROM " + F(form) + " WHERE " + kTotal +
               ") x WHERE " + cond);
  }

  static constexpr const char* kTotal = "(sandi_kantor = '000' OR sandi_kantor IS NULL OR sandi_kantor = '')";

  TempDir dir_;
  Bank bank_;
  std::string token_;
};

TEST_F(TksWorkpaperDemo, TheLapbulFillAgreesWithTheFormsAndIsPushedIntoForm0008) {
  Open(2);
  if (HasFatalFailure()) return;
  Reply r = Post("/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":"20251231"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["message"], "Berhasil sinkronisasi kertas kerja rasio");
  const json::Json& d = r.body["data"];
  EXPECT_EQ(json::Json::parse(bank_.One("SELECT rasio_workpaper FROM " + bank_.M("tks_laporan") + " WHERE periode = ?",
                                        {std::string(kPeriode)})),
            d);

  // Loans by quality (NULL counts as 1), their impairment and the collectibility-5 row.
  double kol[6] = {0, 0, 0, 0, 0, 0}, ckpn_npl = 0, formed = 0;
  for (const auto& row : bank_.Query("SELECT CAST(IFNULL(kualitas, '1') AS SIGNED) k, SUM(IFNULL(baki_debet, 0)), "
                                     "SUM(IFNULL(cad_kerugian_penurunan, 0)) FROM " + F("06") + " GROUP BY k").rows) {
    const int k = std::stoi(*row[0]);
    if (k < 1 || k > 5) continue;
    kol[k] = std::stod(*row[1]);
    if (k >= 3) ckpn_npl += std::stod(*row[2]);
  }
  formed = Num("SELECT SUM(ppap_dibentuk) FROM " + F("06"));
  ASSERT_GT(kol[1], 0);
  ASSERT_GT(kol[3] + kol[4] + kol[5], 0) << "the filled month holds no non-performing loan";
  const char* kap_keys[] = {"", "lancar", "dpk", "kurangLancar", "diragukan", "macet"};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(d["kap"][kap_keys[k]].get<double>(), kol[k], 0.005) << kap_keys[k];
  const double loans = kol[1] + kol[2] + kol[3] + kol[4] + kol[5];
  const double npl_gross = kol[3] + kol[4] + kol[5];
  EXPECT_NEAR(d["npl"]["rasioNplGross"].get<double>(), Pct(npl_gross, loans), 1e-9);
  EXPECT_EQ(d["npl"]["peringkatNplGross"], AtMost(Pct(npl_gross, loans), {2, 5, 8, 12}));
  const double umum = 0.005 * kol[1];
  const double npl_ckpn = ckpn_npl > 0 ? ckpn_npl : formed > umum ? formed - umum : 0.1 * kol[3] + 0.15 * kol[4] + 0.2 * kol[5];
  const double npl_net = npl_gross > npl_ckpn ? npl_gross - npl_ckpn : 0;
  EXPECT_NEAR(d["npl"]["rasioNplNet"].get<double>(), Pct(npl_net, loans), 1e-9);
  EXPECT_EQ(d["npl"]["peringkatNplNet"], AtMost(Pct(npl_net, loans), {2, 5, 7, 10}));

  // Each loan's ATMR row by its quality, collateral, guarantor and business category.
  const std::string coll = "SELECT 1 FROM " + F("06_1") + " c WHERE TRIM(c.no_rekening) = TRIM(l.no_rekening) AND ";
  const std::string row_of =
      "CASE WHEN CAST(IFNULL(l.kualitas, '1') AS SIGNED) = 5 THEN '022' "
      "WHEN IFNULL(l.baki_debet, 0) <= IFNULL(l.nilai_agun_liquid, 0) OR EXISTS (" + coll +
      "TRIM(c.jenis_agunan) IN ('101', '102', '103', '104')) THEN '005' "
      "WHEN EXISTS (" + coll + "TRIM(c.jenis_agunan) = '105') THEN '008' "
      "WHEN TRIM(l.gol_penjamin) IN ('875', '876') THEN '011' "
      "WHEN EXISTS (" + coll + "TRIM(c.jenis_agunan) IN ('201', '202') AND LOWER(TRIM(c.ikatan_agunan_detail)) IN "
      "('c', 'd')) OR IFNULL(l.baki_debet, 0) <= IFNULL(l.nilai_agun_non_liquid, 0) THEN '012' "
      "WHEN TRIM(l.gol_penjamin) IN ('880', '881', '882') THEN '015' "
      "WHEN EXISTS (" + coll + "((TRIM(c.jenis_agunan) IN ('201', '202') AND IFNULL(LOWER(TRIM(c.ikatan_agunan_detail)), "
      "'') NOT IN ('c', 'd')) OR TRIM(c.jenis_agunan) = '203')) THEN '017' "
      "WHEN EXISTS (" + coll + "(TRIM(c.jenis_agunan) = '212' OR (TRIM(c.jenis_agunan) = '211' AND "
      "LOWER(TRIM(c.ikatan_agunan_detail)) = 'h'))) THEN '019' "
      "WHEN TRIM(l.kategori_usaha) IN ('1', '2') THEN '018' ELSE '021' END";
  std::map<std::string, std::pair<double, double>> atmr;  // row → nominal, allowance
  for (const auto& row : bank_.Query("SELECT " + row_of + " r, SUM(IFNULL(l.baki_debet, 0)), "
                                     "SUM(IFNULL(l.cad_kerugian_penurunan, 0)) FROM " + F("06") + " l GROUP BY r").rows)
    atmr[*row[0]] = {std::stod(*row[1]), std::stod(*row[2])};
  ASSERT_FALSE(atmr.empty());
  // The month carries every kind of loan the rules tell apart, so none of the rows below is a
  // comparison of two zeros.
  for (const char* code : {"005", "008", "011", "012", "015", "017", "018", "019", "021", "022"})
    EXPECT_GT(atmr[code].first, 0) << "no loan of the demo month falls in ATMR row " << code;
  EXPECT_GT(kol[4], 0);
  EXPECT_GT(kol[5], 0);
  EXPECT_GT(formed, 0);
  EXPECT_NEAR(d["ppka"]["ppapTelahDibentuk"].get<double>(), formed, 0.005);
  // The allowance required: 0.5 % of current loans, the others' share of what their counted
  // collateral leaves uncovered.
  const double required = Num(
      "SELECT SUM(IF(k = 1, 0.005 * b, ELT(k - 1, 0.10, 0.50, 0.75, 1.0) * GREATEST(0, b - LEAST(c, b)))) FROM "
      "(SELECT CAST(IFNULL(kualitas, '1') AS SIGNED) k, IFNULL(baki_debet, 0) b, IFNULL(nilai_agun_liquid, 0) + "
      "IFNULL(nilai_agun_non_liquid, 0) c FROM " + F("06") + ") x WHERE k BETWEEN 1 AND 5");
  EXPECT_NEAR(d["ppka"]["ppapKhususWajib"].get<double>(), std::max(0.0, required - 0.005 * kol[1]), 0.01);
  std::map<std::string, const json::Json*> rows;
  for (const json::Json& row : d["atmr"]["rows"]) rows[row["kode"].get<std::string>()] = &row;
  ASSERT_EQ(rows.size(), 36u);
  EXPECT_NEAR((*rows["022"])["nominal"].get<double>(), kol[5], 0.005);
  for (const char* code : {"005", "008", "011", "012", "015", "017", "018", "019", "021", "022"}) {
    EXPECT_NEAR((*rows[code])["nominal"].get<double>(), atmr[code].first, 0.005) << code;
    EXPECT_NEAR((*rows[code])["ckpn"].get<double>(), atmr[code].second, 0.005) << code;
  }

  // Balance sheet (bank totals).
  const double cash = PosWhere("01", "p LIKE '1101%' OR p = '1001'");
  const double placements = PosWhere("01", "p IN ('1103010000', '1102000000', '1103000000') OR p LIKE '110301%'");
  const double placement_ckpn = PosWhere("01", "p = '1103020000'");
  const double savings = Pos("01", {"2102010100"});
  const double deposits = Pos("01", {"2102020100", "2102000000"});
  const double other_liab = Pos("01", {"2101000000", "2100000000"});
  const double total_assets = Pos("01", {"1000000000"});
  ASSERT_GT(cash, 0);
  ASSERT_GT(savings + deposits, 0);
  ASSERT_GT(total_assets, 0);
  const auto pos = [](double v) { return v > 0 ? v : 0.0; };
  const double cash_ratio = Pct(pos(cash) + pos(placements), pos(savings) + 0.25 * pos(deposits) + pos(other_liab));
  EXPECT_NEAR(d["cashRatio"]["cashRatio"].get<double>(), cash_ratio, 1e-9);
  EXPECT_EQ(d["cashRatio"]["peringkatCashRatio"], AtLeast(cash_ratio, {10, 4.05, 3, 2}));
  const double ldr = Pct(loans, pos(savings) + pos(deposits));
  EXPECT_NEAR(d["ldr"]["ldr"].get<double>(), ldr, 1e-9);
  const int ldr_band = ldr >= 80 && ldr <= 94.75                       ? 1
                       : (ldr >= 70 && ldr < 80) || (ldr > 94.75 && ldr <= 100) ? 2
                       : (ldr >= 60 && ldr < 70) || (ldr > 100 && ldr <= 110)   ? 3
                       : (ldr >= 50 && ldr < 60) || (ldr > 110 && ldr <= 120)   ? 4
                                                                                : 5;
  EXPECT_EQ(d["ldr"]["peringkatLdr"], ldr_band);

  // Profit and loss: December, so twelve months of twelve.
  const double op_in = Pos("02", {"4100000000", "4000000000"});
  const double op_ex = Pos("02", {"5100000000", "5000000000"});
  const double profit = Pos("02", {"6000000000", "6100000000", "3105020000"});
  ASSERT_GT(op_in, 0);
  const double bopo = Pct(pos(op_ex), op_in);
  EXPECT_NEAR(d["rentabilitas"]["bopo"].get<double>(), bopo, 1e-9);
  EXPECT_EQ(d["rentabilitas"]["peringkatBopo"], AtMost(bopo, {85, 93.52, 96, 100}));
  // Without a profit line, the year's profit of the balance sheet.
  const double berjalan01 = Pos("01", {"3105020000", "3107000000"});
  const double laba = profit != 0 ? profit : berjalan01 > 0 ? berjalan01 : 0;
  ASSERT_NE(laba, 0);
  const double roa = Pct(laba * 12 / 12, total_assets);
  EXPECT_NEAR(d["rentabilitas"]["roa"].get<double>(), roa, 1e-9);
  EXPECT_EQ(d["rentabilitas"]["peringkatRoa"], roa >= 1.5 ? 1 : roa >= 1.215 ? 2 : roa >= 0.5 ? 3 : roa > 0 ? 4 : 5);

  // Capital, from the positions the demo's balance sheet carries.
  const auto p10 = [&](const char* code) { return Pos("01", {code}); };
  double disetor = p10("3101000000");
  if (const double authorised = p10("3101010000"); authorised > 0) disetor = std::max(0.0, authorised - p10("3101020000"));
  const double equity = Pos("01", {"3000000000", "3100000000"});
  if (disetor == 0) disetor = pos(equity);
  const double lalu = Pos("01", {"3105010000", "3106000000"}), berjalan = berjalan01;
  const double rugi = (lalu < 0 ? -lalu : 0) + (berjalan < 0 ? -berjalan : 0) + p10("3108000000") + p10("3109000000") +
                      p10("3110000000") + p10("3111000000");
  const double surplus = Pos("01", {"3201000000", "3103020000"});
  const double inti = std::max(0.0, pos(surplus) + disetor + Pos("01", {"3102010000", "3102000000"}) +
                                        Pos("01", {"3102020000", "3103000000"}) + Pos("01", {"3104010000", "3104000000"}) +
                                        Pos("01", {"3104020000", "3105000000"}) + pos(lalu) + Cents(pos(berjalan)) - rugi);
  // Risk-weighted assets: cash 0 %, placements 20 % net of their allowance, the loans' rows,
  // fixed, foreclosed, abandoned and other assets 100 %.
  double fixed = Pos("01", {"1200000000", "1201000000", "1202000000", "1201", "1202"}) +
                 PosWhere("01", "p LIKE '120101%' OR p LIKE '120103%' OR p LIKE '120105%'") -
                 Num("SELECT SUM(ABS(jumlah)) FROM " + F("01") + " WHERE " + kTotal +
                     " AND (TRIM(sandi_pos) LIKE '120102%' OR TRIM(sandi_pos) LIKE '120104%' OR TRIM(sandi_pos) LIKE '120106%')");
  const double liquid_base = loans + pos(placements) + pos(cash);
  if (fixed == 0 && total_assets > std::trunc(liquid_base)) fixed = total_assets - liquid_base;
  const std::map<std::string, double> weight = {{"005", 0},  {"008", 15}, {"011", 20},  {"012", 30}, {"015", 50},
                                                {"017", 50}, {"018", 70}, {"019", 70},  {"021", 100}, {"022", 100}};
  const auto weighted = [](double bobot, double nominal, double ckpn) {
    return Cents(bobot / 100 * std::max(0.0, nominal - ckpn));
  };
  double gross = weighted(20, pos(placements), pos(placements) > 0 ? placement_ckpn : 0) + weighted(100, pos(fixed), 0) +
                 weighted(100, pos(PosWhere("01", "p LIKE '1205%'")), 0) +
                 weighted(100, pos(PosWhere("01", "p LIKE '1206%'")), 0) +
                 weighted(100, pos(PosWhere("01", "p = '1208000000' OR p LIKE '1207%'")), 0);
  for (const auto& [code, w] : weight) gross += weighted(w, atmr[code].first, atmr[code].second);
  EXPECT_NEAR(d["atmr"]["totalAtmrGross"].get<double>(), gross, 0.5);
  const double cap = Cents(0.0125 * gross);
  const double net = std::max(0.0, gross - std::max(0.0, umum - cap));
  const double sub = std::min(p10("3203000000"), 0.5 * inti);
  double pelengkap = std::max(0.0, p10("3202000000") + sub + std::min(umum, cap));
  if (inti > 0) pelengkap = std::min(pelengkap, inti);
  const double modal = std::max(0.0, inti + pelengkap - p10("3301000000") - p10("3302000000"));
  EXPECT_NEAR(d["kpmm"]["rasioKpmm"].get<double>(), Pct(modal, net), 1e-9);
  EXPECT_NEAR(d["kpmm"]["rasioModalInti"].get<double>(), Pct(inti, net), 1e-9);
  EXPECT_EQ(d["kpmm"]["peringkatKpmm"], AtLeast(Pct(modal, net), {14, 12, 9, 6}));
  // The generator's Form 00_8 carries the month's own capital ratios, the ones just derived.
  EXPECT_GT(Pct(modal, net), 0);
  EXPECT_NEAR(Num("SELECT nilai_rasio FROM " + F("00_8") + " WHERE TRIM(sandi_pos) = '0101'"), Pct(modal, net), 1e-9);
  EXPECT_NEAR(Num("SELECT nilai_rasio FROM " + F("00_8") + " WHERE TRIM(sandi_pos) = '0102'"), Pct(inti, net), 1e-9);

  // The push of the paper just filled: the ratios to two decimals in the month's Form 00_8 and
  // unrounded in the history; a removed row comes back; a second push counts the same; a month
  // without a report writes nothing.
  ASSERT_EQ(bank_.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = "
                        "'ratio_history'",
                        {bank_.main()}),
            1);
  bank_.Exec("DELETE FROM " + F("00_8") + " WHERE TRIM(sandi_pos) = '0403'");
  Reply pushed = Post("/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20251231"})");
  ASSERT_EQ(pushed.status, 200) << pushed.raw;
  const int n = pushed.body["data"]["totalUpdated"].get<int>();
  ASSERT_GT(n, 0);
  EXPECT_EQ(pushed.body["message"], "Berhasil menyambungkan " + std::to_string(n) +
                                   " rasio keuangan TKS ke Pelaporan Lapbul Form 0008 (202512_0_lbi_2018_00_8)");
  EXPECT_EQ(bank_.One("SELECT flag_detail FROM " + F("00_8") + " WHERE TRIM(sandi_pos) = '0403'"), "D01");
  const json::Json paper = json::Json::parse(
      bank_.One("SELECT rasio_workpaper FROM " + bank_.M("tks_laporan") + " WHERE periode = '20251231'"));
  for (const auto& [code, value] : pushed.body["data"]["rasioDetails"].items()) {
    const double v = value.get<double>();
    EXPECT_NEAR(Num("SELECT nilai_rasio FROM " + F("00_8") + " WHERE TRIM(sandi_pos) = ?", {code}),
                std::round(v * 100) / 100, 1e-9)
        << code;
    EXPECT_NEAR(Num("SELECT nilai_ratio FROM " + bank_.M("ratio_history") +
                        " WHERE tanggal = '2025-12-31' AND kode_ratio = ?",
                    {code}),
                v, 1e-6)
        << code;
  }
  EXPECT_NEAR(pushed.body["data"]["rasioDetails"]["0403"].get<double>(), paper["rentabilitas"]["nim"].get<double>(), 1e-9);
  EXPECT_NEAR(pushed.body["data"]["rasioDetails"]["0502"].get<double>(), paper["cashRatio"]["cashRatio"].get<double>(),
              1e-9);
  Reply second = Post("/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20251231"})");
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_EQ(second.body["data"]["totalUpdated"], n);

  const auto checksum = [&] { return bank_.Query("CHECKSUM TABLE " + F("00_8")).rows.at(0).at(1); };
  const auto before = checksum();
  Reply june = Post("/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20250630"})");
  EXPECT_EQ(june.status, 500);
  EXPECT_EQ(june.body["message"],
            "Gagal menyambungkan rasio TKS ke Lapbul Form 0008: tabel Lapbul Form 0008 (_lbi_2018_00_8) belum "
            "ditemukan di database " + bank_.main() + "_pelaporan");
  EXPECT_EQ(checksum(), before);
}

// The core fill of the month end: cash under the mapped "KAS" prefixes of the ledger's balances,
// savings and loans of that date; a later day's rows change nothing.
class TksWorkpaperCoreDemo : public TksWorkpaperDemo, public ::testing::WithParamInterface<int> {};

TEST_P(TksWorkpaperCoreDemo, TheCoreFillReadsTheMonthEnd) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  Reply first = Post("/api/tks/rasio-workpaper/sync-core", R"({"periode":"20251231"})");
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["message"], "Berhasil menghitung kertas kerja rasio dari data Core (RE/History)");
  const json::Json& d = first.body["data"];
  EXPECT_EQ(d["sumberData"], "core");
  ASSERT_EQ(bank_.One("SELECT prefix_kode_perk FROM " + bank_.M("tks_mapping_pos") + " WHERE pos_key = 'KAS'"), "101");

  // The ledger's month-end balances under "101", over every office.
  const std::string ledger = GetParam() == 2 ? bank_.M("acc_history") + " WHERE tanggal = '2025-12-31' AND"
                                             : "`" + bank_.main() + "_re`.`acc_251231` WHERE";
  const double kas = Num("SELECT SUM(saldo_akhir) FROM " + ledger + " kode_perk LIKE '101%'");
  ASSERT_GT(kas, 0);
  EXPECT_NEAR(d["cashRatio"]["kas"].get<double>(), kas, 0.005);
  EXPECT_FALSE(d.contains("catatan")) << d.value("catatan", "");

  // Savings and loans of the date, in the snapshot of generation 1 or the histories of 2.
  const std::string tabung = GetParam() == 2 ? bank_.M("tabung_history") + " WHERE tanggal = '2025-12-31'"
                                             : "`" + bank_.main() + "_re`.`tabung_251231`";
  EXPECT_NEAR(d["ldr"]["tabungan"].get<double>(), Num("SELECT SUM(saldo_akhir) FROM " + tabung), 0.005);
  const std::string kredit = GetParam() == 2 ? bank_.M("kredit_history") + " h WHERE tanggal = '2025-12-31' AND"
                                             : "`" + bank_.main() + "_re`.`kredit_251231` h WHERE";
  const std::string kolek =
      "IFNULL(h.my_kolek_number, CASE UPPER(TRIM(h.kolektibilitas)) WHEN 'L' THEN 1 WHEN 'DPK' THEN 2 WHEN 'DP' THEN 2 "
      "WHEN 'KL' THEN 3 WHEN 'D' THEN 4 WHEN 'M' THEN 5 ELSE CAST(IFNULL(h.kolektibilitas, '1') AS SIGNED) END)";
  double kol[6] = {0, 0, 0, 0, 0, 0};
  for (const auto& row : bank_.Query("SELECT LEAST(5, GREATEST(1, " + kolek + ")) k, SUM(h.baki_debet) FROM " + kredit +
                                     " h.baki_debet > 0 GROUP BY k").rows)
    kol[std::stoi(*row[0])] = std::stod(*row[1]);
  ASSERT_GT(kol[1], 0);
  const char* kap_keys[] = {"", "lancar", "dpk", "kurangLancar", "diragukan", "macet"};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(d["kap"][kap_keys[k]].get<double>(), kol[k], 0.005) << kap_keys[k];

  // Each loan's ATMR row by its class, collateral kind and binding and its size, with the
  // allowance required and the collateral counted. Generation 1's snapshot carries those
  // columns; generation 2's history only the collateral kind, the others then read "" and 0.
  const bool carried = GetParam() == 1;
  const std::string loan_rows =
      "SELECT LEAST(5, GREATEST(1, " + kolek + ")) k, IFNULL(TRIM(h.jenis_agunan), '') j, IFNULL(" +
      std::string(carried ? "LOWER(TRIM(h.ikatan_agunan))" : "''") + ", '') i, LOWER(h.no_rekening) n, h.baki_debet b, "
      "IFNULL(h.nilai_ckpn, 0) c, " + (carried ? "IFNULL(h.nilai_ppapwd, 0)" : "0") + " w, " +
      (carried ? "IFNULL(h.jaminan_diperhitungkan, 0)" : "0") + " g FROM " + kredit + " h.baki_debet > 0";
  const std::string row_of =
      "CASE WHEN k = 5 THEN '022' WHEN k >= 3 THEN '019' "
      "WHEN j IN ('01', '1') OR i LIKE '%deposito%' OR i LIKE '%tunai%' THEN '005' "
      "WHEN j = '02' OR i LIKE '%emas%' THEN '008' WHEN i LIKE '%kpr%' OR n LIKE '%kpr%' THEN '012' "
      "WHEN b <= 500000000 THEN '015' ELSE '018' END";
  std::map<std::string, std::pair<double, double>> atmr;  // row → nominal, allowance
  for (const auto& row : bank_.Query("SELECT " + row_of + " r, SUM(b), SUM(c) FROM (" + loan_rows + ") x GROUP BY r").rows)
    atmr[*row[0]] = {std::stod(*row[1]), std::stod(*row[2])};
  std::map<std::string, const json::Json*> rows;
  for (const json::Json& row : d["atmr"]["rows"]) rows[row["kode"].get<std::string>()] = &row;
  for (const char* code : {"005", "008", "012", "015", "018", "019", "022"}) {
    ASSERT_TRUE(rows.count(code)) << code;
    EXPECT_NEAR((*rows[code])["nominal"].get<double>(), atmr[code].first, 0.005) << code;
    EXPECT_NEAR((*rows[code])["ckpn"].get<double>(), atmr[code].second, 0.005) << code;
  }
  EXPECT_GT(atmr["015"].first, 0);
  EXPECT_GT(atmr["019"].first + atmr["022"].first, 0);
  const double counted = Num("SELECT SUM(g) FROM (" + loan_rows + ") x WHERE k >= 3");
  const double required = Num("SELECT SUM(w) FROM (" + loan_rows + ") x");
  const double formed = Num("SELECT SUM(c) FROM (" + loan_rows + ") x");
  if (carried) {
    // The demo's loans carry every kind of collateral the rules tell apart.
    for (const char* code : {"005", "008", "012"}) EXPECT_GT(atmr[code].first, 0) << code;
    EXPECT_GT(counted, 0);
    EXPECT_GT(required, 0.005 * kol[1]);
  }
  EXPECT_NEAR(d["npl"]["agunanDiperhitungkan"].get<double>(), counted, 0.005);
  EXPECT_NEAR(d["ppka"]["ppapKhususWajib"].get<double>(), std::max(0.0, required - 0.005 * kol[1]), 0.01);
  EXPECT_NEAR(d["ppka"]["ppapTelahDibentuk"].get<double>(), formed, 0.005);

  // Placements with other banks and their allowance, of the same date.
  const std::string aba = GetParam() == 2 ? bank_.M("aba_history") + " WHERE tanggal = '2025-12-31'"
                                          : "`" + bank_.main() + "_re`.`aba_251231`";
  const double placed = Num("SELECT SUM(saldo_akhir) FROM " + aba);
  const double placed_ckpn = Num("SELECT SUM(nilai_ckpn) FROM " + aba);
  ASSERT_GT(placed, 0);
  EXPECT_NEAR(d["cashRatio"]["giroBankLain"].get<double>(), placed, 0.005);
  EXPECT_NEAR(d["ckpn"]["ckpnPenempatan"].get<double>(), placed_ckpn, 0.005);
  EXPECT_NEAR((*rows["009"])["nominal"].get<double>(), placed, 0.005);
  EXPECT_NEAR((*rows["009"])["ckpn"].get<double>(), placed_ckpn, 0.005);

  // A later day's rows: the same paper.
  if (GetParam() == 2) {
    bank_.Exec("INSERT INTO " + bank_.M("acc_history") + " (tanggal, kode_kantor, kode_perk, saldo_akhir) SELECT "
               "'2026-02-27', kode_kantor, kode_perk, saldo_akhir * 3 FROM " + bank_.M("acc_history") +
               " WHERE tanggal = '2025-12-31'");
    bank_.Exec("INSERT INTO " + bank_.M("tabung_history") + " (no_rekening, tanggal, saldo_akhir) SELECT no_rekening, "
               "'2026-02-27', saldo_akhir + 1 FROM " + bank_.M("tabung_history") + " WHERE tanggal = '2025-12-31'");
  }
  Reply again = Post("/api/tks/rasio-workpaper/sync-core", R"({"periode":"2025-12-31"})");
  ASSERT_EQ(again.status, 200) << again.raw;
  json::Json a = again.body["data"], b = d;
  a.erase("updatedAt"), b.erase("updatedAt"), a.erase("periode"), b.erase("periode");
  EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Generations, TksWorkpaperCoreDemo, ::testing::Values(1, 2));

// A bank that keeps its own ratio reference tables beside the core seeds the mapping from them
// (a code without accounts keeps the default), and the core fill's cash follows the mapping.
TEST_F(TksWorkpaperDemo, TheBanksOwnReferenceTablesSeedTheMapping) {
  Open(2, {"tks_ref"});
  if (HasFatalFailure()) return;
  Reply m = bank_.Call("GET", "/api/tks/rasio-workpaper/mapping", "", token_);
  ASSERT_EQ(m.status, 200) << m.raw;
  std::map<std::string, std::string> prefix;
  for (const auto& row : m.body["data"]) prefix[row.value("posKey", "")] = row.value("prefixKodePerk", "");
  EXPECT_EQ(prefix["KAS"], "101;11910");
  EXPECT_EQ(prefix["MODAL_DISETOR"], "301;-30103;-30105");
  EXPECT_EQ(prefix["CADANGAN_UMUM"], "30301");
  EXPECT_EQ(prefix["CADANGAN_TUJUAN"], "30302") << "an empty account list replaced the default";
  EXPECT_EQ(prefix["AGIO"], "30103;302") << "a code the bank's table lacks replaced the default";

  Reply r = Post("/api/tks/rasio-workpaper/sync-core", R"({"periode":"20251231"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  const std::string day = "SELECT SUM(saldo_akhir) FROM " + bank_.M("acc_history") + " WHERE tanggal = '2025-12-31' AND ";
  const double kas = Num(day + "(kode_perk LIKE '101%' OR kode_perk LIKE '11910%')");
  ASSERT_GT(kas, Num(day + "kode_perk LIKE '101%'")) << "the wider list shows no difference on this bank";
  EXPECT_NEAR(r.body["data"]["cashRatio"]["kas"].get<double>(), kas, 0.005);
}

// What the business plan reads of the rating on the demo bank: the paper the fill stored, found
// by its period and as the latest, without a write; the capital adequacy ratio of a month end in
// the generator's ratio history (a table without `id`).
TEST_F(TksWorkpaperDemo, ThePlansReadersFindTheStoredPaperAndTheHistory) {
  Open(2);
  if (HasFatalFailure()) return;
  Reply r = Post("/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":"20251231"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  tks::TksService svc(db::Pool::Create(TestDatabase(bank_.main())), bank_.main(), nullptr);
  tks::TksWorkpaperService papers(svc);
  const std::string before = bank_.Query("CHECKSUM TABLE " + bank_.M("tks_laporan")).rows.at(0).at(1).value_or("");
  for (const char* periode : {"2025-12-31", "202512", ""}) {
    const auto found = papers.FindStoredWorkpaper(Context(), periode);
    EXPECT_EQ(found.periode, kPeriode) << periode;
    const double atmr = r.body["data"]["kpmm"]["totalAtmr"].get<double>();
    EXPECT_GT(atmr, 0);
    EXPECT_EQ(found.paper.kpmm.N("totalAtmr"), atmr) << periode;
  }
  EXPECT_EQ(bank_.Query("CHECKSUM TABLE " + bank_.M("tks_laporan")).rows.at(0).at(1).value_or(""), before);

  for (const char* day : {"2025-11-30", "2025-12-31"}) {
    const auto kpmm = papers.HistoricalKpmm(Context(), day);
    ASSERT_TRUE(kpmm) << day;
    EXPECT_EQ(*kpmm, Num("SELECT nilai_ratio FROM " + bank_.M("ratio_history") + " WHERE tanggal = ? AND "
                         "kode_ratio = '0101'",
                         {std::string(day)}))
        << day;
  }
  EXPECT_FALSE(papers.HistoricalKpmm(Context(), "2025-11-31"));
}

// A saved report without a work paper of its own loads with the one its LAPBUL report fills,
// the same the work-paper tab reads, and the load stores nothing.
TEST_F(TksWorkpaperDemo, AReportWithoutAStoredPaperLoadsTheLapbulFill) {
  Open(2);
  if (HasFatalFailure()) return;
  Reply r = Post("/api/tks/laporan", R"({"header":{"periode":"20251231"}})");
  ASSERT_EQ(r.status, 200) << r.raw;
  const std::string stored = "SELECT IFNULL(rasio_workpaper, '<null>') FROM " + bank_.M("tks_laporan") +
                             " WHERE periode = '20251231'";
  ASSERT_EQ(bank_.One(stored), "<null>");

  const Reply loaded = bank_.Call("GET", "/api/tks/laporan/20251231", "", token_);
  ASSERT_EQ(loaded.status, 200) << loaded.raw;
  ASSERT_TRUE(loaded.body["data"].contains("rasioWorkpaper")) << loaded.raw;
  json::Json paper = loaded.body["data"]["rasioWorkpaper"];
  EXPECT_GT(paper["kpmm"]["totalAtmr"].get<double>(), 0);
  const Reply tab = bank_.Call("GET", "/api/tks/rasio-workpaper?periode=20251231", "", token_);
  ASSERT_EQ(tab.status, 200) << tab.raw;
  json::Json want = tab.body["data"];
  // Each fill is stamped when it is made.
  paper.erase("updatedAt");
  want.erase("updatedAt");
  EXPECT_EQ(paper, want);
  EXPECT_EQ(bank_.One(stored), "<null>");
}

}  // namespace
}  // namespace rovalt::testing
