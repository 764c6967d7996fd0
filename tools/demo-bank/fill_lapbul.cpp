#include "fill_lapbul.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "fill_common.h"

namespace rovalt::demobank {
namespace {

// A date column as the forms want it: the core's zero and placeholder dates become NULL.
std::string D(const std::string& column) {
  return "IF(YEAR(" + column + ") < 1901, NULL, " + column + ")";
}

// The month's capital ratios as the soundness rating derives them from the same month's forms:
// core capital from the balance sheet's equity lines, the risk-weighted assets from its
// placements and fixed assets and from the loans of Form 06 by the cover Form 06_1 gives them,
// the general allowance on current loans as supplementary capital up to 1.25 % of the weighted
// assets. Form 00_8 carries these, so its KPMM is the one the work paper of the month computes.
struct CapitalRatios {
  double kpmm = 0, core = 0;
};

CapitalRatios MonthCapitalRatios(db::Conn& conn, const std::string& f01, const std::string& f06,
                                 const std::string& f061) {
  const auto num = [](const std::optional<std::string>& v) { return v ? std::stod(*v) : 0.0; };
  const auto round2 = [](double v) { return std::round(v * 100) / 100; };
  const auto percent = [](double a, double b) { return b > 0 ? std::round(a / b * 10000) / 100 : 0.0; };
  // The balance sheet: each line of the whole bank to its part of capital or weighted assets.
  const auto b = conn.Query(
      "SELECT SUM(IF(p IN ('3101010000'), j, 0)), SUM(IF(p IN ('3101020000'), j, 0)),"
      " SUM(IF(p IN ('3101000000', '3101'), j, 0)), SUM(IF(p IN ('3000000000', '3100000000'), j, 0)),"
      " SUM(IF(p IN ('3102010000', '3102000000', '3102') OR (LENGTH(p) = 10 AND p IN ('3102020000',"
      " '3103000000', '3104010000', '3104000000', '3104020000', '3105000000', '3105010000', '3106000000',"
      " '3105020000', '3107000000', '3201000000', '3103020000')), j, 0)),"
      " SUM(IF(p IN ('3108000000', '3109000000', '3110000000', '3111000000'), j, 0)),"
      " SUM(IF(p IN ('3301000000', '3302000000'), j, 0)), SUM(IF(p = '3202000000', j, 0)),"
      " SUM(IF(p = '3203000000', j, 0)),"
      " SUM(IF(p IN ('1103010000', '1102000000', '1103000000') OR p LIKE '110301%', j, 0)),"
      " SUM(IF(p = '1103020000', j, 0)),"
      " SUM(CASE WHEN p IN ('1200000000', '1201000000', '1202000000', '1201', '1202') OR p LIKE '120101%' OR"
      " p LIKE '120103%' OR p LIKE '120105%' THEN j WHEN p LIKE '120102%' OR p LIKE '120104%' OR p LIKE"
      " '120106%' THEN -ABS(j) ELSE 0 END), SUM(IF(p LIKE '1205%' OR p LIKE '1206%' OR p = '1208000000' OR"
      " p LIKE '1207%', j, 0)) FROM (SELECT TRIM(sandi_pos) p, IFNULL(jumlah, 0) j FROM " + f01 +
      " WHERE IFNULL(sandi_kantor, '') IN ('000', '')) x").rows.at(0);
  const double authorised = num(b[0]), unpaid = num(b[1]);
  double paid = authorised > 0 ? std::max(0.0, authorised - unpaid) : num(b[2]);
  if (paid == 0 && num(b[3]) > 0) paid = num(b[3]);
  const double core = std::max(0.0, paid + num(b[4]) - num(b[5]));
  const double deducted = num(b[6]), loan_capital = num(b[7]), subordinated = num(b[8]);
  double weighted = 0;
  const auto weigh = [&](double nominal, double allowance, double weight) {
    weighted += round2(weight / 100 * std::max(0.0, nominal - allowance));
  };
  if (num(b[9]) > 0) weigh(num(b[9]), num(b[10]), 20);
  if (num(b[11]) > 0) weigh(num(b[11]), 0, 100);
  if (num(b[12]) > 0) weigh(num(b[12]), 0, 100);
  // The loans by the cover that weighs them, the first that holds: cash (0 %), gold (15 %), a
  // state guarantor (20 %), a registered mortgage (30 %), a private guarantor (50 %), land without
  // one (50 %), a vehicle or machine (70 %), a small business (70 %), anything else and every loss
  // loan (100 %); each row of the weighted assets is rounded on its own.
  static const std::map<std::string, double> kLoanWeight = {
      {"005", 0},  {"008", 15}, {"011", 20}, {"012", 30},  {"015", 50},
      {"017", 50}, {"019", 70}, {"018", 70}, {"021", 100}, {"022", 100}};
  const std::string has = "EXISTS (SELECT 1 FROM " + f061 + " c WHERE TRIM(c.no_rekening) = TRIM(l.no_rekening) AND ";
  const std::string home = "TRIM(c.jenis_agunan) IN ('201', '202') AND LOWER(TRIM(c.ikatan_agunan_detail))";
  for (const db::Row& r :
       conn.Query("SELECT w, SUM(baki), SUM(ckpn), SUM(current_loan) FROM (SELECT IFNULL(l.baki_debet, 0) baki,"
                  " IFNULL(l.cad_kerugian_penurunan, 0) ckpn, IF(IFNULL(CAST(l.kualitas AS SIGNED), 1) = 1,"
                  " IFNULL(l.baki_debet, 0), 0) current_loan, CASE WHEN CAST(l.kualitas AS SIGNED) = 5 THEN '022'"
                  " WHEN IFNULL(l.baki_debet, 0) <= IFNULL(l.nilai_agun_liquid, 0) OR " + has +
                  "TRIM(c.jenis_agunan) IN ('101', '102', '103', '104')) THEN '005' WHEN " + has +
                  "TRIM(c.jenis_agunan) = '105') THEN '008' WHEN TRIM(l.gol_penjamin) IN ('875', '876') THEN '011'"
                  " WHEN " + has + home + " IN ('c', 'd')) OR IFNULL(l.baki_debet, 0) <="
                  " IFNULL(l.nilai_agun_non_liquid, 0) THEN '012' WHEN TRIM(l.gol_penjamin) IN ('880', '881', '882')"
                  " THEN '015' WHEN " + has + "((" + home + " NOT IN ('c', 'd')) OR TRIM(c.jenis_agunan) = '203'))"
                  " THEN '017' WHEN " + has + "(TRIM(c.jenis_agunan) = '212' OR (TRIM(c.jenis_agunan) = '211' AND"
                  " LOWER(TRIM(c.ikatan_agunan_detail)) = 'h'))) THEN '019' WHEN TRIM(l.kategori_usaha) IN ('1', '2')"
                  " THEN '018' ELSE '021' END w FROM " + f06 + " l) x GROUP BY w")
           .rows)
    weigh(num(r[1]), num(r[2]), kLoanWeight.at(r[0].value_or("")));
  double general = 0;
  for (const db::Row& r :
       conn.Query("SELECT SUM(IFNULL(baki_debet, 0)) FROM " + f06 +
                  " WHERE IFNULL(CAST(kualitas AS SIGNED), 1) = 1").rows)
    general = 0.005 * num(r[0]);
  // The general allowance counts up to its cap; what lies above it comes off the weighted assets.
  const double cap = round2(0.0125 * weighted);
  const double atmr = std::max(0.0, weighted - std::max(0.0, general - cap));
  double supplementary = std::max(0.0, loan_capital + std::min(subordinated, 0.5 * core) + std::min(general, cap));
  if (core > 0) supplementary = std::min(supplementary, core);
  return {percent(std::max(0.0, core + supplementary - deducted), atmr), percent(core, atmr)};
}

// What the soundness rating's work paper reads off Forms 06 and 06_1 beyond the loans themselves:
// LAPBUL collateral types and legal bindings, the business category, the guarantor group, the
// collateral the loan counts and the allowance formed. Every choice hashes under a key of its own
// ("tks-…") and only columns the fill leaves empty are written, so no other figure moves.
void RatingInputs(const std::function<void(const std::string&)>& exec, const std::string& f06,
                  const std::string& f061, const std::string& agunan, uint64_t seed) {
  const auto pick = [&](const char* salt, const std::string& key, int modulo) {
    return Pick("CONCAT('" + std::string(salt) + "', " + key + ")", seed, modulo);
  };
  // Doubtful and loss loans with a balance in every office: of each office's current loans, the
  // two first by a hash of their own become quality 4 and 5.
  exec("UPDATE " + f06 + " l JOIN (SELECT id, ROW_NUMBER() OVER (PARTITION BY sandi_kantor ORDER BY " +
       pick("tks-kualitas", "no_rekening", 1000003) + ", id) n FROM " + f06 +
       " WHERE kualitas = '1' AND baki_debet > 0) x ON x.id = l.id SET l.kualitas = IF(x.n = 1, '4', '5') WHERE"
       " x.n <= 2");
  // Types by the core's kind (deposit and savings pledges cash "101", gold "105", land "201",
  // "202" or now and then "203", vehicles "211"/"212"); the odd codes the fill copied stay.
  exec("UPDATE " + f061 + " c JOIN " + agunan + " a ON a.agunan_id = c.kode_register_agunan SET c.jenis_agunan ="
       " CASE a.kode_jenis_agunan WHEN '1' THEN '101' WHEN '2' THEN '101' WHEN '3' THEN '105' WHEN '4' THEN IF(" +
       pick("tks-jenis", "c.kode_register_agunan", 8) + " = 0, '203', '201') WHEN '5' THEN '202' WHEN '6' THEN"
       " '212' WHEN '7' THEN '211' ELSE c.jenis_agunan END WHERE IFNULL(c.jenis_agunan, '') = ''");
  // Bindings: a registered mortgage "c", a power to mortgage "d", fiduciary "h", pledge "a";
  // unbound collateral keeps "z".
  exec("UPDATE " + f061 + " c JOIN " + agunan + " a ON a.agunan_id = c.kode_register_agunan SET"
       " c.ikatan_agunan_detail = CASE WHEN a.ikatan_agunan = 'z' THEN 'z' WHEN a.kode_jenis_agunan IN ('4', '5')"
       " THEN IF(a.ikatan_agunan = '6', 'c', 'd') WHEN a.kode_jenis_agunan IN ('6', '7') THEN 'h' ELSE 'a' END"
       " WHERE IFNULL(c.ikatan_agunan_detail, '') = ''");
  exec("UPDATE " + f06 + " SET kategori_usaha = CAST(" + pick("tks-usaha", "no_rekening", 3) +
       " + 1 AS CHAR) WHERE IFNULL(kategori_usaha, '') = ''");
  exec("UPDATE " + f06 + " SET gol_penjamin = ELT(" + pick("tks-penjamin", "no_rekening", 10) +
       " + 1, '875', '880') WHERE IFNULL(gol_penjamin, '') = '' AND " + pick("tks-penjamin", "no_rekening", 10) +
       " < 2");
  // Cash-secured loans: some fully covered, some half; mortgaged ones count their mortgage value.
  // The cash-secured accounts are listed once and joined: a correlated look-up per loan scans the
  // whole collateral form for each loan, which a large bank does not finish.
  exec("UPDATE " + f06 + " l JOIN (SELECT DISTINCT no_rekening FROM " + f061 +
       " WHERE jenis_agunan = '101') c ON c.no_rekening = l.no_rekening SET l.nilai_agun_liquid = CASE " +
       pick("tks-likuid", "l.no_rekening", 3) +
       " WHEN 0 THEN l.baki_debet WHEN 1 THEN ROUND(l.baki_debet / 2) ELSE 0 END WHERE IFNULL(l.nilai_agun_liquid, 0)"
       " = 0 AND l.baki_debet > 0");
  exec("UPDATE " + f06 + " l JOIN (SELECT no_rekening, SUM(IFNULL(nilai_yg_dperhtngkan_non_liq, 0)) v FROM " + f061 +
       " WHERE jenis_agunan IN ('201', '202') AND ikatan_agunan_detail IN ('c', 'd') GROUP BY no_rekening) m ON"
       " m.no_rekening = l.no_rekening SET l.nilai_agun_non_liquid = m.v WHERE IFNULL(l.nilai_agun_non_liquid, 0) = 0"
       " AND " + pick("tks-hipotek", "l.no_rekening", 2) + " = 0");
  // The allowance formed: the required share of the balance by quality, the cash cover deducted
  // from a non-current loan.
  const std::string q = "IFNULL(TRIM(kualitas), '1')";
  exec("UPDATE " + f06 + " SET ppap_dibentuk = ROUND(CASE " + q + " WHEN '2' THEN 0.03 WHEN '3' THEN 0.10 WHEN '4'"
       " THEN 0.50 WHEN '5' THEN 1.00 ELSE 0 END * GREATEST(0, baki_debet - IFNULL(nilai_agun_liquid, 0)) + IF(" + q +
       " IN ('2', '3', '4', '5'), 0, 0.005 * baki_debet), 2) WHERE IFNULL(ppap_dibentuk, 0) = 0 AND baki_debet > 0");
}

// What the business plan's pull reads off Form 06 beyond the rating's inputs: the loan's
// purpose (the core's own code, a few consumer loans split into home, vehicle and other), the
// impairment allowance of the non-current loans (two problem loans carry it in the two
// asset-quality columns instead, as some cores report it) and a few restructured loans. Keys
// "rbb-…" of their own and empty columns only, so that the rating's figures stay as they were.
void PlanInputs(const std::function<void(const std::string&)>& exec, const std::string& f06,
                const std::string& kredit, uint64_t seed) {
  const auto pick = [&](const char* salt, const std::string& key, int modulo) {
    return Pick("CONCAT('" + std::string(salt) + "', " + key + ")", seed, modulo);
  };
  exec("UPDATE " + f06 + " l LEFT JOIN " + kredit + " k ON k.no_rekening = l.no_rekening SET l.jenis_penggunaan ="
       " CASE WHEN TRIM(k.bi_jenis_penggunaan) IN ('10', '20') THEN TRIM(k.bi_jenis_penggunaan) ELSE ELT(" +
       pick("rbb-guna", "l.no_rekening", 8) + " + 1, '31', '32', '33', '39', '39', '39', '39', '39') END"
       " WHERE IFNULL(l.jenis_penggunaan, '') = ''");
  const std::string q = "CAST(TRIM(IFNULL(l.kualitas, '1')) AS UNSIGNED)";
  const std::string empty_allowance =
      "IFNULL(l.cad_kerugian_penurunan, 0) = 0 AND IFNULL(l.ckpn_aset_kurang_baik, 0) = 0 AND"
      " IFNULL(l.ckpn_aset_tidak_baik, 0) = 0 AND IFNULL(l.ppap_dibentuk, 0) > 0";
  exec("UPDATE " + f06 + " l JOIN (SELECT id, ROW_NUMBER() OVER (ORDER BY " + pick("rbb-ckpn", "l.no_rekening", 1000003) +
       ", id) n FROM " + f06 + " l WHERE " + q + " >= 3 AND " + empty_allowance + ") x ON x.id = l.id SET"
       " l.ckpn_aset_kurang_baik = IF(x.n = 1, l.ppap_dibentuk, l.ckpn_aset_kurang_baik), l.ckpn_aset_tidak_baik ="
       " IF(x.n = 2, l.ppap_dibentuk, l.ckpn_aset_tidak_baik) WHERE x.n <= 2");
  exec("UPDATE " + f06 + " l SET l.cad_kerugian_penurunan = l.ppap_dibentuk WHERE " + q + " >= 2 AND " +
       empty_allowance);
  exec("UPDATE " + f06 + " l SET l.status_restrukturisasi = ELT(" + pick("rbb-restruk", "l.no_rekening", 30) +
       " + 1, '10', '20', '21') WHERE IFNULL(l.status_restrukturisasi, '') = '' AND " +
       pick("rbb-restruk", "l.no_rekening", 30) + " < 3");
}

}  // namespace

void FillLapbul(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out) {
  try {
    static const RE2 re("([0-9]{4})([0-9]{2})_[0-9]");
    const FillTarget ft = OpenFill(target, prefix, re);
    const std::string& rep = ft.reporting;
    const std::string& month_end = ft.month_end;
    const std::string& baki = ft.baki;
    const std::string year_before =
        "'" + std::to_string(std::stoi(ft.month_start.substr(0, 4)) - 1) + "-12-31'";
    auto T = [&](const char* form) { return db::QuoteIdent(rep, prefix + "_lbi_2018_" + form); };
    auto C = [&](const char* table) { return ft.Core(table); };
    // The temporary tables below live on this one connection, and the whole refill is one
    // transaction: a failure leaves the report as it was.
    db::Conn conn = ft.pool->Acquire();
    const std::string S = db::QuoteIdent(rep, "demo_lapbul_saldo");
    const std::string K = db::QuoteIdent(rep, "demo_lapbul_kantor");
    auto exec = [&](const std::string& sql, const std::vector<db::Value>& args = {}) {
      conn.Exec(sql, args);
    };
    static const char* const kFilled[] = {
        "00",    "00_1",  "00_2",  "00_3",  "00_4",  "00_5",  "00_6",  "00_7", "00_8", "00_9",
        "00_10", "00_11", "00_12", "00_13", "00_15", "00_16", "00_17", "00_18", "00_19",
        "00_20", "00_21", "01",    "01_1",  "02",    "05",    "06",    "06_1", "07",   "09",
        "10",    "11",    "12",    "14"};

    // Month-end ledger per office (the report's office code) and account, on each account's own
    // side (its class's when the chart lacks it), with "000" the whole bank. The year-end closing
    // journal of the month end itself is left out, so a December report still shows the year's
    // income and expense; the headers without an office net to nothing and are left out too.
    exec("DROP TEMPORARY TABLE IF EXISTS " + S);
    exec("DROP TEMPORARY TABLE IF EXISTS " + K);
    exec("CREATE TEMPORARY TABLE " + S + " (kantor VARCHAR(5) NOT NULL, kode_perk VARCHAR(20) "
         "NOT NULL, nilai DECIMAL(20,2) NOT NULL, nilai_lalu DECIMAL(20,2) NOT NULL, PRIMARY KEY "
         "(kantor, kode_perk))");
    exec("CREATE TEMPORARY TABLE " + K + " (kantor VARCHAR(5) NOT NULL PRIMARY KEY, urut INT "
         "NOT NULL)");
    db::Tx tx(conn);
    const std::string side =
        "IF(IFNULL(p.d_or_k, IF(LEFT(d.kode_perk, 1) IN ('1', '5'), 'D', 'K')) = 'D', 1, -1) * "
        "(d.debet - d.kredit)";
    exec("INSERT INTO " + S + " SELECT IFNULL(x.kantor, '000'), x.kode_perk, x.nilai, "
         "x.nilai_lalu FROM (SELECT d.kode_perk, IFNULL(o.sandi_cabang, m.kode_kantor) AS kantor,"
         " SUM(IF(m.kode_jurnal = 'CLS' AND m.tgl_trans = " + month_end + ", 0, " + side + ")) AS"
         " nilai, SUM(IF(m.tgl_trans <= " + year_before + ", " + side + ", 0)) AS nilai_lalu"
         " FROM " + C("transaksi_detail") + " d JOIN " + C("transaksi_master") +
         " m ON m.trans_id = d.master_id LEFT JOIN " + C("perkiraan") +
         " p ON p.kode_perk = d.kode_perk LEFT JOIN " + C("app_kode_kantor") +
         " o ON o.kode_kantor = m.kode_kantor WHERE m.kode_kantor IS NOT NULL AND m.tgl_trans <= " +
         month_end + " GROUP BY d.kode_perk, kantor WITH ROLLUP) x WHERE x.kode_perk IS NOT NULL");
    exec("INSERT INTO " + K + " SELECT '000', 0 UNION ALL SELECT kantor, ROW_NUMBER() OVER "
         "(ORDER BY kantor) FROM (SELECT DISTINCT IFNULL(sandi_cabang, kode_kantor) AS kantor FROM " +
         C("app_kode_kantor") + " WHERE IFNULL(sandi_cabang, kode_kantor) NOT IN ('', '000')) k");

    for (const char* f : kFilled) exec("DELETE FROM " + T(f));

    // ---- ledger forms: one row per template position and office ------------------------------
    // `amount` is the SQL of the stored amount from the position's value v; `extra` the further
    // columns and their values.
    auto ledger_form = [&](const char* form, bool whole_bank, const std::string& template_office,
                           const std::string& amount, const std::string& extra_cols,
                           const std::string& extra_vals) {
      const std::string tpl = "lbi_2018_" + std::string(form);
      exec("INSERT INTO " + T(form) + " (id, flag_detail, sandi_kantor, sandi_pos, deskripsi,"
           " kode_perk, jumlah" + extra_cols + ") SELECT ROW_NUMBER() OVER (ORDER BY v.urut, v.id),"
           " 'D01', v.kantor, v.sandi_pos, v.deskripsi, v.kode_perk, " + amount + extra_vals +
           " FROM (SELECT t.id, k.kantor, k.urut, t.sandi_pos, t.deskripsi, t.kode_perk,"
           " ROUND(IFNULL(SUM(IF(FIND_IN_SET(s.kode_perk, t.list) > 0, s.nilai, -s.nilai)), 0)) AS v"
           " FROM (SELECT id, sandi_pos, deskripsi, kode_perk, REPLACE(REPLACE(IFNULL(kode_perk, ''),"
           " ' ', ''), ';', ',') AS list FROM " + ft.Core(tpl.c_str()) + " WHERE " + template_office +
           " AND IFNULL(sandi_pos, '') <> '' AND IFNULL(deskripsi, '') <> '') t CROSS JOIN"
           " " + K + " k LEFT JOIN " + S + " s ON s.kantor = k.kantor AND t.list <> '' AND"
           " (FIND_IN_SET(s.kode_perk, t.list) > 0 OR FIND_IN_SET(CONCAT('-', s.kode_perk), t.list) > 0)" +
           (whole_bank ? std::string() : " WHERE k.kantor <> '000'") +
           " GROUP BY t.id, k.kantor, k.urut, t.sandi_pos, t.deskripsi, t.kode_perk) v"
           " ORDER BY v.urut, v.id");
    };
    const std::string no_office = "IFNULL(sandi_kantor, '') IN ('', '000')";
    const std::string head_office = "sandi_kantor = '001'";
    const std::string deduct = "IF(v.deskripsi LIKE '%-/-%', ABS(v.v), v.v)";
    ledger_form("01", true, no_office, deduct, ", saldo_nomin, saldo_real", ", 0, v.v");
    ledger_form("01_1", true, no_office, "v.v", ", saldo_nomin", ", 0");
    ledger_form("02", true, no_office, deduct, ", saldo_nomin, saldo_real", ", 0, v.v");
    for (const char* f : {"09", "10", "14"}) ledger_form(f, false, head_office, deduct, ", saldo_nomin", ", " + deduct);

    // The year's result: class 4 less class 5, the same in the income statement and the equity.
    const std::string result =
        "(SELECT kantor, ROUND(SUM(IF(LEFT(kode_perk, 1) = '4', nilai, -nilai))) AS r FROM " +
        S + " WHERE LEFT(kode_perk, 1) IN ('4', '5') GROUP BY kantor)";
    exec("UPDATE " + T("02") + " t JOIN " + result + " x ON x.kantor = t.sandi_kantor SET"
         " t.jumlah = x.r, t.saldo_real = x.r WHERE t.sandi_pos = '3104040400'");
    exec("UPDATE " + T("01") + " t JOIN " + result + " x ON x.kantor = t.sandi_kantor SET"
         " t.jumlah = x.r, t.saldo_real = x.r WHERE t.sandi_pos = '3105020000'");
    // Form 02's heads and profit lines as its recap derives them from the listed positions.
    exec("UPDATE " + T("02") + " t JOIN (SELECT sandi_kantor, SUM(IF(sandi_pos LIKE '41%', jumlah,"
         " 0)) AS i1, SUM(IF(sandi_pos LIKE '42%', jumlah, 0)) AS i2, SUM(IF(sandi_pos LIKE '51%',"
         " jumlah, 0)) AS e1, SUM(IF(sandi_pos LIKE '52%', jumlah, 0)) AS e2 FROM " + T("02") +
         " WHERE IFNULL(kode_perk, '') <> '' GROUP BY sandi_kantor) x ON x.sandi_kantor ="
         " t.sandi_kantor SET t.jumlah = CASE t.sandi_pos WHEN '4100000000' THEN x.i1 WHEN"
         " '4200000000' THEN x.i2 WHEN '5100000000' THEN x.e1 WHEN '5200000000' THEN x.e2 WHEN"
         " '3104040100' THEN x.i1 - x.e1 WHEN '3104040200' THEN x.i2 - x.e2 WHEN '3104040300' THEN"
         " x.i1 + x.i2 - x.e1 - x.e2 ELSE x.i1 + x.i2 - x.e1 - x.e2 END WHERE t.sandi_pos IN"
         " ('4100000000', '4200000000', '5100000000', '5200000000', '3104040100', '3104040200',"
         " '3104040300', '3104040600')");
    // Heads: their class's positions, deductions subtracted.
    for (const char digit : {'1', '2', '3'}) {
      const std::string head = std::string(1, digit) + "000000000";
      exec("UPDATE " + T("01") + " h JOIN (SELECT sandi_kantor, SUM(IF(IFNULL(deskripsi, '') LIKE"
           " '%-/-%', -jumlah, jumlah)) AS s FROM " + T("01") + " WHERE sandi_pos LIKE '" + digit +
           "%' AND sandi_pos <> '" + head + "' GROUP BY sandi_kantor) x ON x.sandi_kantor ="
           " h.sandi_kantor SET h.jumlah = x.s WHERE h.sandi_pos = '" + head + "'");
    }

    // ---- account forms ------------------------------------------------------------------------
    // One customer in 25 is known only through the account (empty number), one in 40 nowhere:
    // an unknown number on an old account number the core no longer holds.
    auto nowhere = [&](const std::string& a) {
      return Pick(a, seed, 25) + " <> 0 AND " + Pick(a, seed, 40) + " = 0";
    };
    auto cif = [&](const char* acct, const char* owner) {
      const std::string a(acct);
      return "CASE WHEN " + Pick(a, seed, 25) + " = 0 THEN '' WHEN " + nowhere(a) +
             " THEN CONCAT('X', " + a + ") ELSE " + owner + " END";
    };
    auto account = [&](const char* acct) {
      const std::string a(acct);
      return "IF(" + nowhere(a) + ", CONCAT('L', " + a + "), " + a + ")";
    };
    const std::string office = "IFNULL(o.sandi_cabang, '001')";
    // Collectibility and balance as of the month end: the loan history's day (or the month-end
    // snapshot) when the core keeps one, so that an earlier month shows the loans that have
    // since been downgraded, and the balances its ledger holds (a loan paid off since is still
    // reported); the master's own otherwise.
    std::string kol_join, kol = "LEFT(k.kolektibilitas, 3)", balance = baki, still_open;
    {
      const std::string day = conn.Query("SELECT DATE_FORMAT(" + month_end + ", '%y%m%d')").rows[0][0].value_or("");
      auto has_col = [&](const std::string& schema, const std::string& table, const std::string& column) {
        return !conn.Query("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
                           "TABLE_NAME = ? AND COLUMN_NAME = ?",
                           {schema, table, column}).rows.empty();
      };
      const std::string bal_col = baki.substr(baki.find('.') + 1);
      std::string h_bal;
      if (has_col(target.main_db, "kredit_history", "my_kolek_number")) {
        const bool bal = has_col(target.main_db, "kredit_history", bal_col);
        kol_join = " LEFT JOIN (SELECT no_rekening, my_kolek_number" +
                   (bal ? ", " + db::QuoteIdent(bal_col) + " AS saldo_bulan" : std::string()) + " FROM " +
                   C("kredit_history") + " WHERE tanggal = " + month_end + ") h ON h.no_rekening = k.no_rekening";
        if (bal) h_bal = "h.saldo_bulan";
      } else {
        for (const std::string& schema : {target.snapshot_db, target.main_db}) {
          if (schema.empty() || !has_col(schema, "kredit_" + day, "my_kolek_number")) continue;
          kol_join = " LEFT JOIN " + db::QuoteIdent(schema, "kredit_" + day) + " h ON h.no_rekening = k.no_rekening";
          if (has_col(schema, "kredit_" + day, bal_col)) h_bal = "h." + db::QuoteIdent(bal_col);
          break;
        }
      }
      if (!kol_join.empty()) kol = "IFNULL(CAST(h.my_kolek_number AS CHAR), LEFT(k.kolektibilitas, 3))";
      if (!h_bal.empty()) {
        balance = "IFNULL(" + h_bal + ", " + baki + ")";
        still_open = " OR IFNULL(" + h_bal + ", 0) > 0";
      }
    }
    const std::string open_loans = " FROM " + C("kredit") + " k LEFT JOIN " + C("app_kode_kantor") +
                                   " o ON o.kode_kantor = k.kode_kantor WHERE k.tgl_realisasi <= " +
                                   month_end + " AND (IFNULL(k.flag_pelunasan, 0) = 0" + still_open + ")";
    exec("INSERT INTO " + T("06") +
         " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tanggal_mulai, tanggal_jatuh_tempo,"
         " kualitas, sektor_ekonomi, suku_bunga, plafond_awal, plafond_efektif, baki_debet,"
         " cad_kerugian_penurunan, tanggal_akad_awal, tanggal_akad_akhir, gol_debitur,"
         " status_restrukturisasi)"
         " SELECT 'D01', " + office + ", " + cif("k.no_rekening", "k.nasabah_id") + ", " +
         account("k.no_rekening") + ", " +
         D("k.tgl_realisasi") + ", " + D("k.tgl_jatuh_tempo") + ", " + kol + ","
         " k.slik_kode_sektor_ekonomi, k.suku_bunga_per_tahun, k.plafond, k.plafond, " + balance + ","
         " IFNULL(k.nilai_ckpn, 0), " +
         D("k.tgl_realisasi") + ", " + D("k.tgl_realisasi") + ", '', ''" +
         open_loans.substr(0, open_loans.find(" WHERE ")) + kol_join +
         open_loans.substr(open_loans.find(" WHERE ")) + " ORDER BY k.no_rekening");
    exec("UPDATE " + T("06") + " SET gol_debitur = '81', status_restrukturisasi = '22',"
         " tanggal_akad_awal = NULL, tanggal_akad_akhir = NULL, tanggal_mulai = '2021-07-01'"
         " ORDER BY id LIMIT 1");
    // Every class of the green-loan taxonomy once, and one trade loan that is not green, on loans
    // with a balance after the edge row.
    {
      static const char* const kSectors[] = {"011130", "014110", "021100", "031111",
                                             "351001", "410114", "016000", "471100"};
      const auto ids = conn.Query("SELECT id FROM " + T("06") + " WHERE baki_debet > 0 AND id > (SELECT"
                                  " MIN(id) FROM " + T("06") + ") ORDER BY id LIMIT 8");
      for (size_t i = 0; i < ids.rows.size(); ++i)
        exec("UPDATE " + T("06") + " SET sektor_ekonomi = ? WHERE id = ?",
             {std::string(kSectors[i]), std::stoll(ids.rows[i][0].value_or("0"))});
    }
    exec("INSERT INTO " + T("06_1") +
         " (flag_detail, sandi_kantor, kode_register_agunan, no_rekening, jenis_agunan,"
         " alamat_agunan, nilai_diagunkan, nilai_agunan_nominal, nilai_agunan_penilai,"
         " nilai_agunan_tgl_penilaian, nilai_yg_diperhtngkan_liq, nilai_yg_dperhtngkan_non_liq)"
         " SELECT 'D01', " + office + ", a.agunan_id, k.no_rekening, IFNULL(a.slik_kode_jenis_agunan,"
         " ''), IFNULL(a.alamat_agunan, ''), IFNULL(a.nilai_agunan, 0), IFNULL(a.nilai_taksasi_detail,"
         " 0), IFNULL(a.nilai_agunan_penilai, 0), " + D("a.tgl_penilaian") + ", 0, IFNULL(a.nilai_agunan,"
         " 0) FROM " + C("kre_agunan_relasi") + " r JOIN " + C("kre_agunan") +
         " a ON a.agunan_id = r.agunan_id JOIN " + C("kredit") + " k ON k.no_rekening = r.no_rekening"
         " LEFT JOIN " + C("app_kode_kantor") + " o ON o.kode_kantor = k.kode_kantor WHERE"
         " k.tgl_realisasi <= " + month_end + " AND IFNULL(k.flag_pelunasan, 0) = 0"
         " ORDER BY k.no_rekening, a.agunan_id");
    RatingInputs([&](const std::string& sql) { exec(sql); }, T("06"), T("06_1"), C("kre_agunan"), seed);
    PlanInputs([&](const std::string& sql) { exec(sql); }, T("06"), C("kredit"), seed);
    // The core's productive loan in a sector below every productive one ("000500") is
    // reported as consumption in the consumption sector, as the monthly calculation's
    // correction writes it, so the form carries no code outside the regulator's list.
    exec("UPDATE " + T("06") + " SET jenis_penggunaan = '39', sektor_ekonomi = '009000' WHERE"
         " TRIM(jenis_penggunaan) IN ('10', '20') AND TRIM(sektor_ekonomi) REGEXP '^0+[0-9]{1,3}$'"
         " AND CAST(TRIM(sektor_ekonomi) AS UNSIGNED) < 1110");
    exec("INSERT INTO " + T("11") +
         " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tgl_mulai, nominal, jumlah)"
         " SELECT 'D01', " + office + ", " + cif("t.no_rekening", "t.nasabah_id") + ", " +
         account("t.no_rekening") + ", " +
         D("t.tgl_buka") + ", t.saldo_akhir, t.saldo_akhir FROM " + C("tabung") + " t LEFT JOIN " +
         C("app_kode_kantor") + " o ON o.kode_kantor = t.kode_kantor WHERE t.tgl_buka IS NULL OR"
         " t.tgl_buka <= " + month_end + " ORDER BY t.no_rekening");
    // Time deposits still held: a withdrawn one has left the books.
    exec("INSERT INTO " + T("12") +
         " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tgl_mulai, tgl_jatuh_tempo,"
         " suku_bunga, nominal, jumlah) SELECT 'D01', " + office + ", d.nasabah_id, d.no_rekening, " +
         D("d.tgl_buka") + ", " + D("d.tgl_jatuh_tempo") + ", d.suku_bunga, d.saldo_akhir,"
         " d.saldo_akhir FROM " + C("deposito") + " d LEFT JOIN " + C("app_kode_kantor") +
         " o ON o.kode_kantor = d.kode_kantor WHERE (d.tgl_buka IS NULL OR d.tgl_buka <= " +
         month_end + ") AND IFNULL(d.saldo_akhir, 0) <> 0 ORDER BY d.no_rekening");
    // Placements with other banks: each office's ledger balance; the head office's is of doubtful
    // quality with its interest in settlement unknown.
    exec("INSERT INTO " + T("05") +
         " (flag_detail, sandi_kantor, sandi_bank, lokasi_bank, jenis, hub_dengan_bank,"
         " tanggal_mulai, kualitas, suku_bunga, jumlah, pend_bunga_dlm_penyelesaian)"
         " SELECT 'D01', k.kantor, '600456', '0591', '10', '2', '" + ft.month_start + "',"
         " IF(k.kantor = '001', '3', '1'), 4.5, ROUND(IFNULL(SUM(s.nilai), 0)),"
         " IF(k.kantor = '001', NULL, 0) FROM " + K + " k LEFT JOIN " + S + " s ON"
         " s.kantor = k.kantor AND s.kode_perk IN ('10501', '10502', '10503') WHERE k.kantor <> '000'"
         " GROUP BY k.kantor, k.urut ORDER BY k.urut");

    // Foreclosed collateral: each office's ledger balance, as one object taken over at the start
    // of the month.
    exec("INSERT INTO " + T("07") +
         " (flag_detail, sandi_kantor, jenis_agunan, alamat_agunan, tanggal_pengambilalihan,"
         " nilai_pengakuan_awal, akumulasi_kerugian, jumlah, nilai_bersih_yg_direalisasikan)"
         " SELECT 'D01', k.kantor, '02', CONCAT('JL. ANGGREK NO. ', k.urut), '" + ft.month_start + "',"
         " ROUND(s.nilai), 0, ROUND(s.nilai), ROUND(s.nilai) FROM " + K + " k JOIN " + S + " s ON"
         " s.kantor = k.kantor AND s.kode_perk = '10801' WHERE k.kantor <> '000' AND s.nilai <> 0"
         " ORDER BY k.urut");

    // ---- the bank's own data: small fixed sets -------------------------------------------------
    exec("INSERT INTO " + T("00") + " SELECT * FROM " + C("lbi_2018_00"));
    exec("UPDATE " + T("00") + " SET flag_detail = 'D01'");
    exec("INSERT INTO " + T("00_4") + " SELECT * FROM " + C("lbi_2018_00_4"));
    exec("UPDATE " + T("00_4") + " SET flag_detail = 'D01'");
    // A shareholder's name with the characters a text file or a sheet trips over: "/", "|", a
    // tab and a no-break space.
    const std::string odd_name = "PT SUMBER/REJEKI | MAKMUR\tABADI\xC2\xA0TBK";
    exec("INSERT INTO " + T("00_1") + " (flag_detail, nama, alamat, jenis, no_identitas, psp,"
         " jumlah_nominal, persentase_kepemilikan, status_perubahan) VALUES"
         " ('D01', ?, 'JL. MERDEKA NO. 1', '2', '0912345678901000', '1', '1500000000', 60, '0'),"
         " ('D01', 'BUDI SANTOSO', 'JL. SUDIRMAN NO. 5', '1', '3404010101700001', '2', '600000000',"
         " 24, '0'), ('D01', 'SITI RAHAYU', 'JL KALIURANG KM 5', '1', '3404014101750002', '2',"
         " '400000000', 16, '0')",
         {db::Value(odd_name)});
    exec("INSERT INTO " + T("00_2") + " (flag_detail, nama, alamat, nik, jabatan,"
         " tanggal_mulai_menjabat, tanggal_selesai_menjabat, no_sk, tanggal_sk,"
         " pendidikan_terakhir, komisaris_independen, keterangan, komite_audit, komite_pemantauan)"
         " VALUES"
         " ('D01', 'AGUS SETIAWAN', 'JL. PEMUDA NO. 3', '3404010202680003', '110', '2021-03-01',"
         " NULL, 'SK-OJK/01/2021', '2021-02-15', '03', 'T', 'Direktur Utama', NULL, NULL),"
         " ('D01', 'DEWI LESTARI', 'JL. MERDEKA NO. 8', '3404015503720004', '120', '2022-06-01',"
         " NULL, 'SK-OJK/07/2022', '2022-05-20', '04', 'T', 'Direktur yang membawahkan fungsi kepatuhan',"
         " '01', NULL),"
         " ('D01', 'HADI PURNOMO', 'JL. SUDIRMAN NO. 12', '3404010707600005', ' 210 ', '2020-01-02',"
         " NULL, 'SK-OJK/02/2020', NULL, '03', 'T', 'Komisaris Utama', NULL, NULL),"
         " ('D01', 'RATNA SARI', 'JL KALIURANG NO. 20', '3404016612700006', '220', '2023-09-01',"
         " NULL, 'SK-OJK/11/2023', '2023-08-14', '04', 'Y', 'Komisaris Independen', NULL, '02')");
    exec("INSERT INTO " + T("00_3") + " (flag_detail, nama_organ_pelaksana, alamat, nik,"
         " jabatan_kepatuhan, jabatan_manajemen_resiko, jabatan_audit_intern, tanggal_mulai_menjabat,"
         " surat_pengangkatan_no, surat_pengangkatan_tanggal) VALUES"
         " ('D01', 'EKO PRASETYO', 'JL. PEMUDA NO. 9', '3404010303800007', 'Y', 'T', 'T',"
         " '2022-01-03', 'SK/DIR/001/2022', '2022-01-03'),"
         " ('D01', 'FITRI HANDAYANI', 'JL. MERDEKA NO. 21', '3404014404850008', 'T', 'Y', 'T',"
         " '2023-04-01', 'SK/DIR/014/2023', NULL)");
    exec("INSERT INTO " + T("00_5") + " (flag_detail, nama_pihak_terkait, no_identitas,"
         " alamat_pihak_terkait, jenis_pihak_terkait, hub_pihak_terkait) VALUES"
         " ('D01', 'BUDI SANTOSO', '3404010101700001', 'JL. SUDIRMAN NO. 5', '1', '1'),"
         " ('D01', 'CV MITRA USAHA', '0923456789012000', 'JL. PEMUDA NO. 40', '2', '5')");
    exec("INSERT INTO " + T("00_6") + " (flag_detail, jenis, tanggal_persetujuan_ojk, jenis_modal,"
         " jumlah) VALUES ('D01', '1', '2019-05-10', '1', 2500000000)");
    exec("INSERT INTO " + T("00_7") + " (flag_detail, nomor_cif, gol_kreditur, sandi_bank,"
         " lokasi_kreditur, jenis, hub_dengan_bank, tanggal_mulai, tanggal_jatuh_tempo, suku_bunga,"
         " suku_bunga_cara, plafond, baki_debet, baki_debet_netto) VALUES"
         " ('D01', 'KRD001', '1', '008', '0591', '1', '2', '2022-01-10', '2025-01-10', 9.5, '1',"
         " 500000000, 0, 0)");
    // The borrowings the core holds, at their month-end principal: with them the form's total is
    // the ledger's borrowings.
    exec("INSERT INTO " + T("00_7") + " (flag_detail, nomor_cif, gol_kreditur, sandi_bank,"
         " lokasi_kreditur, jenis, hub_dengan_bank, tanggal_mulai, tanggal_jatuh_tempo, suku_bunga,"
         " suku_bunga_cara, plafond, jenis_agunan_dijaminkan, nominal_agunan_dijaminkan, baki_debet,"
         " baki_debet_netto, kode_kantor) SELECT 'D01', b.no_rekening, b.gol_kreditur,"
         " IF(IFNULL(b.sandi_bank, '') <> '', b.sandi_bank, b.sandi_bpr), b.lokasi_bank,"
         " IF(b.jenis = '59', '99', '32'), IF(b.keterkaitan = '1', '12', '20'), " + D("b.tgl_mulai") +
         ", " + D("b.tgl_jt") + ", b.suku_bunga, b.suku_bunga_cara, b.jml_pinjaman, b.jenis_agunan,"
         " b.nilai_dijaminkan, x.s, x.s, IFNULL(o.sandi_cabang, '001') FROM (SELECT no_rekening,"
         " SUM(CASE FLOOR(my_kode_trans / 100) WHEN 1 THEN kre_pokok WHEN 2 THEN -kre_pokok ELSE 0"
         " END) AS s FROM " + C("abptrans") + " WHERE tgl_trans <= " + month_end + " GROUP BY"
         " no_rekening) x JOIN " + C("abp") + " b ON b.no_rekening = x.no_rekening LEFT JOIN " +
         C("app_kode_kantor") + " o ON o.kode_kantor = b.kode_kantor WHERE b.jenis LIKE '5%' AND"
         " x.s > 0 ORDER BY b.no_rekening");
    // The ratios of the soundness rating, in the codes it pushes.
    exec("INSERT INTO " + T("00_8") + " (flag_detail, sandi_pos, nilai_rasio) VALUES"
         " ('D01', '0101', 24.35), ('D01', '0102', 22.10), ('D01', '0201', 3.42),"
         " ('D01', '0202', 100.00), ('D01', '0203', 2.15), ('D01', '0204', 4.87),"
         " ('D01', '0401', 2.31), ('D01', '0402', 81.60), ('D01', '0403', 9.75),"
         " ('D01', '0404', 12.40), ('D01', '0501', 86.20), ('D01', '0502', 11.05)");
    exec("INSERT INTO " + T("00_9") + " (flag_detail, nama, nik, jabatan, tgl_mulai_menjabat,"
         " keterangan_berhenti_menjabat, tgl_berhenti_menjabat, alasan_pemberhentian) VALUES"
         " ('D01', 'BAMBANG HARTONO', '3404010808550009', '210', '2015-04-01', '1', '2025-06-30',"
         " 'Masa jabatan berakhir')");
    exec("INSERT INTO " + T("00_10") + " (flag_detail, nama, nik, jabatan_kepatuhan,"
         " tgl_mulai_menjabat, surat_pengangkatan_no, keterangan_berhenti_menjabat,"
         " alasan_pemberhentian, surat_pemberhentian_no, surat_pemberhentian_tgl) VALUES"
         " ('D01', 'JOKO WIBOWO', '3404010909780010', 'Y', '2018-02-01', 'SK/DIR/003/2018', '2',"
         " 'Mengundurkan diri', 'SK/DIR/031/2025', NULL)");
    exec("INSERT INTO " + T("00_11") + " (flag_detail, jenis, kode_kantor_kas, sandi_kantor_induk,"
         " nama_kantor_kas, alamat, nama_pimpinan, tgl_pelaksanaan, kab_kota) VALUES"
         " ('D01', '1', 'K01', '001', 'KANTOR KAS PASAR', 'JL. PASAR NO. 2', 'SRI ASTUTI',"
         " '2023-02-01', '0591'), ('D01', '1', 'K02', '001', 'KANTOR KAS TERMINAL',"
         " 'JL. TERMINAL NO. 7', 'WAHYU NUGROHO', NULL, '0591')");
    exec("INSERT INTO " + T("00_12") + " (flag_detail, jenis, sandi_kantor, sandi_kantor_induk,"
         " nama_kantor, alamat, tgl_pelaksanaan, kab_kota) VALUES ('D01', '3', 'K09', '001',"
         " 'KANTOR KAS LAMA', 'JL. LAMA NO. 1', '2025-03-31', '0591')");
    // Attachments in the PDF upload folder, under each way a stored path may name it, and one
    // that tries to climb out of the folder.
    const std::string pdf = "lapbul_" + prefix + "_";
    exec("INSERT INTO " + T("00_13") + " (flag_detail, path) VALUES ('D01', '/uploads/pdf/" + pdf +
         "dokumen_pendukung.pdf'), ('D01', '../x.pdf')");
    exec("INSERT INTO " + T("00_19") + " (flag_detail, path) VALUES ('D01', 'pdf/" + pdf +
         "struktur_organisasi.pdf')");
    exec("INSERT INTO " + T("00_20") + " (flag_detail, path) VALUES ('D01', '/uploads/pdf/" + pdf +
         "struktur_kelompok_usaha.pdf')");
    exec("INSERT INTO " + T("00_21") + " (flag_detail, path) VALUES ('D01', 'uploads/pdf/" + pdf +
         "penilaian_risiko_apu_ppt.pdf')");
    // Transaction kinds of the template, with amounts and counts that stay put for a seed; the
    // totals (5000 and up) are the form's own computation and stay out of the stand-in.
    exec("INSERT INTO " + T("00_15") + " (flag_detail, sandi, nominal, jml_transaksi,"
         " jenis_transaksi, kode_trans_tab, kode_trans_dep) SELECT 'D01', sandi, (" +
         Pick("sandi", seed, 90) + " + 10) * 1000000, " + Pick("CONCAT(sandi, 'n')", seed, 400) +
         " + 1, jenis_transaksi, kode_trans_tab, kode_trans_dep FROM " + C("lbi_2018_00_15") +
         " WHERE sandi < '5000' ORDER BY id");
    exec("INSERT INTO " + T("00_16") + " (flag_detail, id_pihak_lawan, jenis_identitas,"
         " no_identitas, jenis_kelamin, nama, npwp, kewarganegaraan, negara, hub_dengan_pelapor,"
         " gol_pihak_lawan, tgl_lahir, kab_kota, alamat) VALUES"
         " ('D01', 'PL0001', '1', '3404010101700001', 'L', 'BUDI SANTOSO', '091234567890100', '1',"
         " 'ID', '1', '9000', '1970-01-01', '0591', 'JL. SUDIRMAN NO. 5'),"
         " ('D01', 'PL0002', '3', '0923456789012000', '', ?, '092345678901200', '1', 'ID', '2',"
         " 'S23', NULL, '0591', '###')",
         {db::Value(odd_name)});
    exec("INSERT INTO " + T("00_17") + " (flag_detail, sandi_pos, modal_disetor, cad_umum,"
         " saldo_laba_blm_ditentukan, jumlah) VALUES ('D01', '0100', 2500000000, 150000000,"
         " 320000000, 2970000000), ('D01', '0200', 0, 25000000, -25000000, 0)");
    // Cash flow: the whole bank's lists at the month end and at the year end before.
    exec("INSERT INTO " + T("00_18") + " (flag_detail, sandi_kantor, sandi_pos, deskripsi,"
         " kode_perk, saldo_tahun_berjalan, saldo_tahun_lalu) SELECT 'D01', '001', t.sandi_pos,"
         " t.deskripsi, t.kode_perk, ROUND(IFNULL(SUM(s.nilai), 0)), ROUND(IFNULL(SUM(s.nilai_lalu),"
         " 0)) FROM " + C("lbi_2018_00_18") + " t LEFT JOIN " + S + " s ON s.kantor = '000' AND"
         " FIND_IN_SET(s.kode_perk, REPLACE(t.kode_perk, ';', ',')) > 0 WHERE t.sandi_kantor = '001'"
         " GROUP BY t.id, t.sandi_pos, t.deskripsi, t.kode_perk ORDER BY t.id");
    // The capital ratios are the month's own, read off the forms just written.
    const CapitalRatios ratios = MonthCapitalRatios(conn, T("01"), T("06"), T("06_1"));
    exec("UPDATE " + T("00_8") + " SET nilai_rasio = CASE sandi_pos WHEN '0101' THEN ? ELSE ? END WHERE sandi_pos"
         " IN ('0101', '0102')",
         {db::Value(ratios.kpmm), db::Value(ratios.core)});
    tx.Commit();
    exec("DROP TEMPORARY TABLE IF EXISTS " + S);
    exec("DROP TEMPORARY TABLE IF EXISTS " + K);

    for (const char* f : kFilled) {
      auto n = conn.Query("SELECT COUNT(*) FROM " + T(f));
      out << "📋 " << prefix << "_lbi_2018_" << f << ": " << n.rows[0][0].value_or("0") << " baris\n";
    }
  } catch (const std::exception& e) {
    throw Wrap("Gagal mengisi laporan LAPBUL", e);
  }
}

}  // namespace rovalt::demobank
