// Forms 00_7, 08, 17, 00_15 and 00_16 (borrowings, fixed assets, property, transaction counts,
// counterparties): the row rules as case tables, and whole runs over a small core of the test's
// own, checked against SQL written independently of the calculators.
#include <string>

#include "calc_forms_fixture.h"
#include "modules/lapbul/calc/asset_common.h"
#include "modules/lapbul/calc/form0007.h"
#include "modules/lapbul/calc/form0015.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/calc/form17.h"

namespace rovalt::testing {
namespace {

namespace calc = lapbul::calc;

// Null becomes a word of its own, so a missing value and an empty string stay different in the
// expected texts. A value that is neither null, text nor integer shows as a question mark and
// makes the comparison fail.
std::string Text(const db::Value& v) {
  if (std::holds_alternative<db::Null>(v)) return "<null>";
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  return "?";
}
// Each value is followed by a bar, the last one too. An empty value therefore shows as two bars in
// a row, and a row that is one column short or long cannot compare equal.
std::string Joined(const std::vector<db::Value>& row) {
  std::string out;
  for (const auto& v : row) out += Text(v) + "|";
  return out;
}

TEST(LapbulAssetRules, BorrowingRows) {
  struct Date {
    const char* raw;
    const char* want;
  };
  // Two spellings are read: a date with dashes and two-digit month and day, with or without a time
  // behind it, and eight digits in a row, with blanks around them ignored. The one-digit month in
  // 2024-3-01 gives null rather than a guess.
  for (const Date& d : {Date{"2024-03-01 00:00:00", "2024-03-01"}, Date{"20240301", "2024-03-01"},
                        Date{"2024-3-01", "<null>"}, Date{"", "<null>"}, Date{" 20240301 ", "2024-03-01"}})
    EXPECT_EQ(Text(calc::Form0007Date(d.raw)), d.want) << d.raw;

  calc::AbpItem a;
  a.no_rek = "01.ABP.7";
  a.gol_kred = "600";
  a.s_bpr = "6001234";
  a.lok_bank = "0391";
  a.jns = "55";
  a.hub = "1";
  a.t_mulai = "2024-03-01 00:00:00";
  a.t_jt = "20270301";
  a.sb = "7.50";
  a.sb_cara = "30";
  a.kd_ktr = "001";
  a.bd = "520000000.40";
  a.jml_pinj = "500000000.00";
  a.nom_ag = "250000000.50";
  // Traced by column: dots leave the account number, the BPR code is cut to six characters, kind
  // 55 becomes 32, relation 1 becomes 12 and rate method 30 becomes 21. The limit is the balance
  // of 520000000, because that exceeds the borrowed 500000000. Missing collateral gives 299, the
  // pledged 250000000.50 rounds to 250000001, and 520000000 - 1250000 of costs leaves 518750000.
  // The last argument adds the office code as a nineteenth value.
  EXPECT_EQ(Joined(calc::DeriveForm0007Row(a, false, 1250000, true)),
            "D01|01ABP7|600|600123|0391|32|12|2024-03-01|2027-03-01|7.50|21|520000000|299|250000001|"
            "520000000|1250000|0|518750000|001|");
  struct Code {
    const char* jns;
    const char* cara;
    const char* hub;
    const char* want;  // jenis / cara / hub
  };
  // Kinds 50 and 55 share code 32, kinds 59 and 99 share 99, and a kind without a mapping, such as
  // 70, passes through. An empty rate method gives 11. Only relation 1 gives 12 in these cases;
  // the relation 12 in the first one gives 20, so a code that looks already translated is not
  // taken over.
  for (const Code& c : {Code{"50", "10", "12", "32|11|20"}, Code{"59", "20", "3", "99|12|20"},
                        Code{"99", "40", "1", "99|22|12"}, Code{"70", "", "", "70|11|20"}}) {
    a.jns = c.jns;
    a.sb_cara = c.cara;
    a.hub = c.hub;
    const auto row = calc::DeriveForm0007Row(a, false, 0, false);
    // With the last argument false the office code is left out, so the row has 18 values, and the
    // positions used below are the same in both shapes.
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(Text(row[5]) + "|" + Text(row[10]) + "|" + Text(row[6]), c.want) << c.jns;
  }
  // A smaller balance keeps the borrowed amount as the limit, unless the setting says otherwise.
  a.bd = "100000000";
  EXPECT_EQ(Text(calc::DeriveForm0007Row(a, false, 0, false)[11]), "500000000");
  // The second argument is the setting: with it on, the limit is the balance of 100000000 even
  // though 500000000 was borrowed.
  EXPECT_EQ(Text(calc::DeriveForm0007Row(a, true, 0, false)[11]), "100000000");
  // A bank code takes precedence over the BPR code, which is still set from above, and is not cut.
  a.s_bank = "008";
  EXPECT_EQ(Text(calc::DeriveForm0007Row(a, false, 0, false)[3]), "008");
}

// The six-byte cut of a BPR code ends on a whole UTF-8 character.
TEST(LapbulAssetRules, BorrowingBankCodeCutEndsOnAWholeCharacter) {
  calc::AbpItem a;
  a.no_rek = "P1";
  // The literal is split before the 9 because a hexadecimal escape takes every hexadecimal digit
  // that follows it; joined, the 9 would become part of the letter's second byte. The letter fills
  // bytes six and seven, so the cut falls back to five bytes.
  a.s_bpr = "60012\xC3\xA9" "9";  // "60012é9": six bytes would split the é
  a.bd.assign(1, '1');
  EXPECT_EQ(Text(calc::DeriveForm0007Row(a, false, 0, false)[3]), "60012");
}

TEST(LapbulAssetRules, CodesSharesAddressesAndCents) {
  struct Split {
    const char* list;
    std::vector<std::string> want;
  };
  // Commas, semicolons, blanks and tabs all separate, empty parts vanish, and a code listed twice
  // is kept once, so its transactions cannot be counted twice.
  for (const Split& s : {Split{"101,102", {"101", "102"}}, Split{" 100 ; 101\t200,,", {"100", "101", "200"}},
                         Split{"", {}}, Split{",;  ", {}}, Split{"10,10", {"10"}}})
    EXPECT_EQ(calc::SplitTransCodes(s.list), s.want) << s.list;

  // Each share is proportional to its cost and the last one takes what is left, so the shares add
  // up to the total exactly: 100 over three equal costs gives 33, 33 and 100 - 66 = 34. With costs
  // that sum to zero there is nothing to divide by, and the last entry gets everything. Without
  // any acquisition the result is empty and the amount goes nowhere.
  EXPECT_EQ(calc::Form17Shares(100, {100, 100, 100}), (std::vector<int64_t>{33, 33, 34}));
  EXPECT_EQ(calc::Form17Shares(100000000, {50000000000, 0}), (std::vector<int64_t>{100000000, 0}));
  EXPECT_EQ(calc::Form17Shares(7, {0, 0}), (std::vector<int64_t>{0, 7}));
  EXPECT_EQ(calc::Form17Shares(9, {}), (std::vector<int64_t>{}));

  // An address made of nothing but its labels counts as empty and gets the placeholder. One real
  // part, as in the third case, is enough to keep the text, which is then only trimmed at the
  // ends.
  EXPECT_EQ(calc::Form17Address("Desa/Kel.  Kec. Kab/Kota."), "Alamat");
  EXPECT_EQ(calc::Form17Address("   "), "Alamat");
  EXPECT_EQ(calc::Form17Address(" Desa/Kel. Maju Kec. Kab/Kota. "), "Desa/Kel. Maju Kec. Kab/Kota.");
  // 48 ASCII bytes and a two-byte letter: the letter does not fit whole and goes.
  const std::string cut = calc::Form17Address(std::string(48, 'a') + "x\xC3\xA9");
  // 48 letters and the x make 49 bytes; the two-byte letter would bring the text to 51, over the
  // limit of 50, so the result stays one byte short of the limit.
  EXPECT_EQ(cut, std::string(48, 'a') + "x");

  // Amounts are whole cents, which keeps sums free of floating-point error. The sign has to be
  // handled apart from the digits, and cents below ten need their leading zero: 5 is 0.05.
  EXPECT_EQ(calc::CentsText(-1234), "-12.34");
  EXPECT_EQ(calc::CentsText(5), "0.05");
  // Rounds to the nearest whole amount, with halves away from zero: 30.70 gives 31, -2.50 gives -3
  // and 2.49 gives 2.
  EXPECT_EQ(calc::RupiahOfCents(3070), 31);
  EXPECT_EQ(calc::RupiahOfCents(-250), -3);
  EXPECT_EQ(calc::RupiahOfCents(249), 2);
}

TEST(LapbulAssetRules, CounterpartyRows) {
  // Default settings: no fill-ins, no group code and nothing taken from SLIK. The cases further
  // down copy this customer and switch one setting or field at a time.
  calc::Form0016Settings s;
  calc::Customer0016 c;
  c.nasabah_id = "C-1";
  c.no_id = "3201.0101-X";
  c.jenis_kelamin = "p";
  c.nama = " Budi ";
  c.tgllahir = "1899-12-30";
  c.telpon = "0812-3456-7890-1234-5678";
  c.kota_kab = "";
  c.gol_rekening = "601";
  c.keterkaitan = "12";
  c.tanggal_pemeringkat = "2024-06-15 10:00:00";
  const std::map<std::string, std::string> groups = {{"C-1", "KLP9"}};
  EXPECT_EQ(calc::Form0016Identifier(s, c), "C1");
  // The identity number keeps letters and digits, while the missing tax number is made from its
  // digits alone, 32010101. The birth date 1899-12-30 becomes null, the empty regency takes the
  // bank's 0391, and the telephone loses its dashes and is cut to 15 digits. The two group columns
  // before it stay empty although the customer has the group KLP9, because the setting for them is
  // off.
  EXPECT_EQ(Joined(calc::DeriveForm0016Customer(s, c, "C1", "0391", groups)),
            "D01|C1|alamat|1|32010101X|2|Budi|32010101|ID|ID|1|12|601|9||2024-06-15|<null>|0391|||"
            "081234567890123|");
  struct Id {
    const char* core;
    const char* slik;
    bool konversi;
    bool from_slik;
    const char* want;
  };
  // A core code 6 gives 4 with the conversion on and 1 with it off. A SLIK code outside the
  // accepted ones, here 7, falls back to 1, and so does an unknown core code 9. Codes 3 and 4 give
  // 3 and 2.
  for (const Id& i : {Id{"6", "2", true, true, "4"}, Id{"6", "", false, true, "1"},
                      Id{"1", "7", false, true, "1"}, Id{"4", "", false, false, "2"},
                      Id{"3", "", false, false, "3"}, Id{"9", "", false, false, "1"}}) {
    calc::Form0016Settings x;
    x.konversi_6_4 = i.konversi;
    x.jenis_id_slik = i.from_slik;
    calc::Customer0016 y = c;
    y.jenis_id = i.core;
    y.slik_jenis_id = i.slik;
    EXPECT_EQ(Text(calc::DeriveForm0016Customer(x, y, "C1", "0391", groups)[3]), i.want)
        << i.core << "/" << i.slik;
  }
  // Fill-ins: zeros for an individual's missing identity and a short tax number, group 875;
  // an enterprise keeps an empty identity number, no sex, the placeholder birth date.
  calc::Form0016Settings fill;
  fill.fill_ins = true;
  // Lets the customer's group code fill both group columns, which were empty for the same customer
  // above.
  fill.group_from_kode = true;
  calc::Customer0016 e = c;
  e.no_id = "";
  e.npwp = "123456789012345";
  e.gol_rekening = "";
  e.tgllahir = "";
  auto row = calc::DeriveForm0016Customer(fill, e, "C1", "0391", groups);
  EXPECT_EQ(Text(row[4]) + "|" + Text(row[7]) + "|" + Text(row[12]) + "|" + Text(row[16]) + "|" +
                Text(row[18]) + "|" + Text(row[19]),
            "000000000000|00000000000000000|875|1900-01-01|KLP9|KLP9");
  // Type 1 marks an enterprise. Its identity number stays empty instead of being filled with
  // zeros, and the sex set on the copied customer is dropped.
  e.jenis_debitur = "1";
  row = calc::DeriveForm0016Customer(fill, e, "C1", "0391", groups);
  EXPECT_EQ(Text(row[4]) + "|" + Text(row[5]) + "|" + Text(row[3]) + "|" + Text(row[16]),
            "|<null>|1|1900-01-01");
  // Without fill-ins a 15-digit tax number stays; the identifier may come from SLIK.
  calc::Form0016Settings slik;
  // The identifier now comes from the SLIK customer number, stripped of its dash in the same way
  // as the core's own number.
  slik.id_from_slik = true;
  e.no_cif_slik = "S-77";
  EXPECT_EQ(Text(calc::DeriveForm0016Customer(slik, e, "S77", "0391", groups)[7]), "123456789012345");
  EXPECT_EQ(calc::Form0016Identifier(slik, e), "S77");

  // The month steps back across the year's end, from 202601 to 202512, and the part after the
  // underscore is carried over, so a report of kind 2 looks at last month's kind 2. A prefix
  // without the period in front, such as the last one, falls back to kind 0.
  EXPECT_EQ(calc::Form0016LastMonthTable("202601", "202601_2"), "202512_2_lbi_2018_00_16");
  EXPECT_EQ(calc::Form0016LastMonthTable("202511", "202511_0"), "202510_0_lbi_2018_00_16");
  EXPECT_EQ(calc::Form0016LastMonthTable("202511", "khusus"), "202510_0_lbi_2018_00_16");
}

// The engine over a small core with two offices; each test adds the tables of its form.
class AssetForms : public CalcFormsBank {
 protected:
  // The base class prepares the bank first, since the statements below use its databases. The
  // reports belong to 202511_0, so 2025-11-30 is the month end behind all expected values. Offices
  // 01 and 02 map to 001 and 002; tests use codes such as 03 and 09 for offices the bank does not
  // register.
  void SetUp() override {
    CalcFormsBank::SetUp();
    Exec("CREATE TABLE " + M("app_kode_kantor") + " (kode_kantor VARCHAR(5), sandi_cabang VARCHAR(5))");
    Exec("INSERT INTO " + M("app_kode_kantor") + " VALUES ('01', '001'), ('02', '002')");
    Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_4` (sandi_kantor) VALUES ('001'), ('002')");
  }
  // Form 00 naming the bank's regency and an empty Form 00_16; returns the form's columns.
  std::string Form0016Tables(const std::string& regency) {
    Table(Form("00"), "flag_detail VARCHAR(3), dati_II_bpr VARCHAR(10)");
    Exec("INSERT INTO " + Form("00") + " (dati_II_bpr) VALUES ('" + regency + "')");
    std::string cols;
    // The columns come from the calculator's own list, so the table follows it when a column is
    // added. The type is chosen by name. The identity number gets just 30 characters, which is
    // what later makes an over-long one fail.
    for (const std::string& c : calc::Form0016ColumnNames())
      cols += (cols.empty() ? "" : ", ") + c +
              (c.rfind("tgl_", 0) == 0 ? " DATE" : c == "no_identitas" ? " VARCHAR(30)" : " VARCHAR(255)");
    Table(Form("00_16"), cols);
    return cols;
  }
  // The core's Form 00_15 template of `rows` and an empty report table of its columns (returned).
  std::string Template0015(const std::string& rows) {
    // Both tables are dropped first because one test calls this once per case; each call starts
    // from an unfilled report.
    Exec("DROP TABLE IF EXISTS " + M("lbi_2018_00_15"));
    const std::string cols = "flag_detail VARCHAR(3), sandi VARCHAR(255), nominal DECIMAL(20,2), "
                             "jml_transaksi INT, jenis_transaksi VARCHAR(255), kode_trans_tab "
                             "VARCHAR(255), kode_trans_dep VARCHAR(255)";
    Table(M("lbi_2018_00_15"), cols);
    Exec("INSERT INTO " + M("lbi_2018_00_15") + " (sandi, jenis_transaksi, kode_trans_tab, "
         "kode_trans_dep) VALUES " + rows);
    // The report table starts with the template's columns and no rows; the run has to bring the
    // rows over as well as the amounts.
    const std::string f = Form("00_15");
    Exec("DROP TABLE IF EXISTS " + f);
    Table(f, cols);
    return f;
  }
  // Form 08's core: `assets` (id, type, office, status, cost), `kinds` (type, code) and `moves`
  // (asset, code, amount, date) rows, and an empty form table (returned).
  std::string Form08Bank(const std::string& assets, const std::string& kinds, const std::string& moves) {
    // Created without a drop, so a test can call this only once. The three row lists are pasted
    // without column names and must follow the order of the columns. In the moves, codes in the
    // 100s add to an asset's balance, the 200s depreciate it and the 300s remove it.
    Exec("CREATE TABLE " + M("inventaris") + " (inventaris_id INT, kode_jenis VARCHAR(5), kode_kantor "
         "VARCHAR(5), status INT, nilai_perolehan DECIMAL(20,2))");
    Exec("INSERT INTO " + M("inventaris") + " VALUES " + assets);
    Exec("CREATE TABLE " + M("inv_kode_jenis") + " (kode_jenis VARCHAR(5), sandi_ojk VARCHAR(5))");
    Exec("INSERT INTO " + M("inv_kode_jenis") + " VALUES " + kinds);
    Exec("CREATE TABLE " + M("invtrans") + " (inventaris_id INT, my_kode_trans INT, pokok DECIMAL(20,2), "
         "tgl_trans DATE)");
    Exec("INSERT INTO " + M("invtrans") + " VALUES " + moves);
    const std::string f = Form("08");
    Table(f, "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), jenis_aset VARCHAR(255), sumber_perolehan "
          "VARCHAR(255), status_aset VARCHAR(255), biaya_perolehan DECIMAL(20,2), akum_penyusutan "
          "DECIMAL(20,2), akum_kerugian_penurunan_nilai DECIMAL(20,2), nilai_tercatat DECIMAL(20,2), "
          "inventaris_id_internal VARCHAR(30), metode_pengukuran VARCHAR(255)");
    return f;
  }
  // Form 00_7 over one borrowing P.1 of 1,000,000 with a cost of 1,000 recorded under
  // `cost_account`.
  void Borrowing0007(const std::string& cost_account) {
    // A leaner core than the one in the netting test: there are no columns for the creditor group,
    // the collateral, the provision or the administration cost, and the run is still expected to
    // finish.
    Exec("CREATE TABLE " + M("abp") + " (no_rekening VARCHAR(30), kode_kantor VARCHAR(5), jenis "
         "VARCHAR(5), sandi_bank VARCHAR(10), sandi_bpr VARCHAR(12), lokasi_bank VARCHAR(5), tgl_mulai "
         "DATE, tgl_jt DATE, suku_bunga DECIMAL(7,2), jml_pinjaman DECIMAL(20,2))");
    Exec("INSERT INTO " + M("abp") + " VALUES ('P.1', '01', '50', '008', NULL, '0391', NULL, NULL, 5, "
         "1000000)");
    Exec("CREATE TABLE " + M("abptrans") + " (no_rekening VARCHAR(30), tgl_trans DATE, my_kode_trans INT, "
         "kre_pokok DECIMAL(20,2))");
    Exec("INSERT INTO " + M("abptrans") + " VALUES ('P.1', '2025-01-01', 100, 1000000)");
    Exec("CREATE TABLE " + M("abp_amortisasi") + " (no_rekening VARCHAR(30), tgl_trans DATE, "
         "my_kode_trans INT, biaya_trans DECIMAL(20,2))");
    Exec("INSERT INTO " + M("abp_amortisasi") + " VALUES ('" + cost_account + "', '2025-01-01', 100, 1000)");
    std::string cols;
    // Dates and amounts are recognised by how the column name begins; comparing find with 0 is a
    // prefix test. A new amount column under another prefix would become text here and compare
    // without its two decimals.
    for (const std::string& c : calc::Form0007ColumnNames())
      cols += (cols.empty() ? "" : ", ") + c +
              (c.rfind("tanggal_", 0) == 0 ? " DATE"
               : c == "suku_bunga" ? " DECIMAL(10,2)"
               : c == "plafond" || c.find("baki") == 0 || c.find("nominal") == 0 || c.find("biaya") == 0 ||
                       c.find("diskonto") == 0
                   ? " DECIMAL(20,2)"
                   : " VARCHAR(255)");
    Table(Form("00_7"), cols);
  }
  // Runs `code` twice (the rerun changes nothing), then once more with `breakage` applied: the
  // run ends "error" and the form keeps its rows.
  void RerunAndBreak(const std::string& code, const std::string& form,
                     const std::vector<std::string>& breakage, const std::string& message_part) {
    // The form must already hold the result of a successful run, since this checksum is the
    // measure for both later comparisons.
    const std::string first = Checksum(form);
    // ASSERT leaves just this helper, not the test that called it, so the caller's later lines
    // still run after a failure here.
    ASSERT_EQ(Run(code).value("status", ""), "done");
    EXPECT_EQ(Checksum(form), first);
    // The breakage is not undone, so this helper belongs at the end of a test, after the checks
    // that need a working core.
    for (const std::string& sql : breakage) Exec(sql);
    const json::Json p = Run(code);
    EXPECT_EQ(p.value("status", ""), "error") << p.dump();
    EXPECT_NE(p.value("message", "").find(message_part), std::string::npos) << p.dump();
    EXPECT_EQ(Checksum(form), first);
  }
};

TEST_F(AssetForms, Form0007NetsEachBorrowingOfItsCosts) {
  Exec("CREATE TABLE " + M("abp") + " (no_rekening VARCHAR(30), kode_kantor VARCHAR(5), jenis "
       "VARCHAR(5), gol_kreditur VARCHAR(5), sandi_bank VARCHAR(10), sandi_bpr VARCHAR(12), "
       "lokasi_bank VARCHAR(5), keterkaitan VARCHAR(5), tgl_mulai DATETIME, tgl_jt VARCHAR(20), "
       "suku_bunga DECIMAL(7,2), suku_bunga_cara VARCHAR(5), jenis_agunan VARCHAR(5), "
       "nilai_dijaminkan DECIMAL(20,2), jml_pinjaman DECIMAL(20,2))");
  // P.3 is of a kind outside the four reported and P.4 is fully repaid, so neither gets a row. P.1
  // and P.2 differ in what they leave out: P.1 has only a BPR code and no collateral, P.2 has a
  // bank code, no start date and a due date with one-digit parts, which reads as null.
  Exec("INSERT INTO " + M("abp") + " VALUES "
       "('P.1', '01', '50', '600', '', '6001234', '0391', '1', '2024-03-01 00:00:00', '20270301', 7.5, "
       "'30', '', 100000000, 500000000), "
       "('P.2', '02', '59', '700', '008', NULL, '0392', '2', NULL, '2026-3-1', 9, '20', '201', 0, 100000000), "
       "('P.3', '01', '20', '600', '009', NULL, '0391', '', NULL, NULL, 5, '', '', 0, 900), "
       "('P.4', '01', '55', '600', '010', NULL, '0391', '', NULL, NULL, 5, '', '', 0, 100)");
  Exec("CREATE TABLE " + M("abptrans") + " (no_rekening VARCHAR(30), tgl_trans DATE, my_kode_trans INT, "
       "kre_pokok DECIMAL(20,2))");
  // P.1 stands at 520000000 - 20000000.40 = 499999999.60, reported as 500000000. The repayment of
  // P.2 is dated after the month end, so its 80000000 is still owed.
  Exec("INSERT INTO " + M("abptrans") + " VALUES ('P.1', '2024-03-01', 100, 520000000), "
       "('P.1', '2025-06-01', 200, 20000000.40), ('P.2', '2025-01-01', 100, 80000000), "
       "('P.2', '2025-12-01', 200, 80000000), ('P.3', '2025-01-01', 100, 900), "
       "('P.4', '2025-01-01', 100, 100), ('P.4', '2025-02-01', 200, 100)");
  Exec("CREATE TABLE " + M("abp_amortisasi") + " (no_rekening VARCHAR(30), tgl_trans DATE, my_kode_trans "
       "INT, biaya_trans DECIMAL(20,2), provisi DECIMAL(20,2), administrasi DECIMAL(20,2))");
  // P.1 carries 1000000 + 500000 + 250000 = 1750000 of costs, of which 500000 is amortised by the
  // month end, leaving 1250000; the December line does not count. P.2 has a null provision, which
  // must count as zero and not turn the whole sum into null, and its 3000.5 rounds to 3001.
  Exec("INSERT INTO " + M("abp_amortisasi") + " VALUES ('P.1', '2024-03-01', 100, 1000000, 500000, "
       "250000), ('P.1', '2025-01-01', 200, 500000, 0, 0), ('P.1', '2025-12-01', 200, 250000, 0, 0), "
       "('P.2', '2025-01-01', 100, 3000.5, NULL, 0)");
  const std::string f = Form("00_7");
  std::string cols;
  // The account number gets 20 characters here, unlike in the smaller bank above, so that a longer
  // one can make the insert fail.
  for (const std::string& c : calc::Form0007ColumnNames())
    cols += (cols.empty() ? "" : ", ") + c +
            (c.rfind("tanggal_", 0) == 0 ? " DATE"
             : c == "suku_bunga" ? " DECIMAL(10,2)"
             : c == "nomor_cif" ? " VARCHAR(20)"
             : c == "plafond" || c.find("baki") == 0 || c.find("nominal") == 0 || c.find("biaya") == 0 ||
                     c.find("diskonto") == 0
                 ? " DECIMAL(20,2)"
                 : " VARCHAR(255)");
  Table(f, cols);
  // A row from an earlier run. The result must replace it, and the full comparison below would
  // show it if it stayed.
  Exec("INSERT INTO " + f + " (flag_detail, nomor_cif) VALUES ('D01', 'OLD')");
  json::Json p = Run("0007");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 0007 selesai dihitung.");
  // Independent: per borrowing of the four kinds with a positive balance, balance and costs.
  const std::string want = Rows(
      "SELECT REPLACE(x.no_rekening, '.', ''), CAST(ROUND(x.bd) AS DECIMAL(20,2)), CAST(ROUND(x.bd) - "
      "ROUND(COALESCE(c.cost, 0)) AS DECIMAL(20,2)) "
      "FROM (SELECT t.no_rekening, SUM(IF(t.my_kode_trans < 200, t.kre_pokok, -t.kre_pokok)) bd FROM " +
      M("abptrans") + " t JOIN " + M("abp") + " b USING (no_rekening) WHERE t.tgl_trans <= "
      "'2025-11-30' AND b.jenis IN ('50','55','59','99') GROUP BY t.no_rekening HAVING bd > 0) x "
      "LEFT JOIN (SELECT no_rekening, SUM(IF(my_kode_trans < 200, 1, -1) * (COALESCE(biaya_trans, 0) + "
      "COALESCE(provisi, 0) + COALESCE(administrasi, 0))) cost FROM " + M("abp_amortisasi") +
      " WHERE tgl_trans <= '2025-11-30' GROUP BY no_rekening) c USING (no_rekening) ORDER BY 1");
  // Rounds balance and cost separately before subtracting, as the query above does: P1 is
  // 500000000 - 1250000 = 498750000 and P2 is 80000000 - 3001 = 79996999.
  EXPECT_EQ(Rows("SELECT nomor_cif, baki_debet, baki_debet_netto FROM " + f + " ORDER BY 1"), want);
  // The limit of P1 equals its rounded balance, while P2 keeps the borrowed 100000000 because only
  // 80000000 is still owed.
  EXPECT_EQ(Rows("SELECT nomor_cif, sandi_bank, jenis, hub_dengan_bank, tanggal_mulai, "
                 "tanggal_jatuh_tempo, suku_bunga_cara, plafond, jenis_agunan_dijaminkan, kode_kantor "
                 "FROM " + f + " ORDER BY 1"),
            "P1|600123|32|12|2024-03-01|2027-03-01|21|500000000.00|299|001|;"
            "P2|008|99|20|<null>|<null>|12|100000000.00|201|002|;");
  // An account number too long for the form's column fails the insert.
  RerunAndBreak("0007", f,
                {"UPDATE " + M("abp") + " SET no_rekening = 'P.2-longer-than-twenty' WHERE no_rekening = 'P.2'",
                 "UPDATE " + M("abptrans") + " SET no_rekening = 'P.2-longer-than-twenty' WHERE "
                 "no_rekening = 'P.2'"},
                "nomor_cif");
}

TEST_F(AssetForms, Form08SumsCarryingAmountsPerOfficeAndType) {
  // Each asset stands for one rule: 1 has depreciation on both sides of the month end, 2 is fully
  // depreciated, 4 has status 3, 5 has a type without a report code, 6 is removed on the last day
  // of the month and 7 one day later, so 7 still counts.
  const std::string f = Form08Bank(
      "(1, 'K', '01', 1, 12000000), (2, 'K', '01', 2, 6000000), (3, 'G', '02', 1, 50000000), "
      "(4, 'K', '01', 3, 1000000), (5, 'X', '01', 1, 700000), (6, 'K', '02', 1, 900000.50), "
      "(7, 'K', '01', 1, 300000)",
      "('K', '02'), ('G', '01'), ('X', '')",
      "(1, 100, 12000000, '2024-01-05'), (1, 200, 4000000, '2025-06-30'), (1, 200, 500000, '2025-12-31'), "
      "(2, 100, 6000000, '2024-01-05'), (2, 200, 6000000, '2025-06-30'), "
      "(3, 100, 50000000, '2023-01-01'), (3, 200, 10000000.50, '2025-01-01'), "
      "(4, 100, 1000000, '2023-01-01'), (5, 100, 700000, '2023-01-01'), "
      "(6, 100, 900000.50, '2023-01-01'), (6, 300, 900000.50, '2025-11-30'), "
      "(7, 100, 300000, '2023-01-01'), (7, 300, 300000, '2025-12-01')");
  Exec("INSERT INTO " + f + " (flag_detail, sandi_kantor) VALUES ('D01', 'OLD')");
  json::Json p = Run("08");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 08 selesai dihitung dan disimpan.");
  // Independent: removed (300–399 to the month end) and status-3 assets out, positive balances.
  const std::string want = Rows(
      "SELECT d.sandi_cabang, c.sandi_ojk, CAST(SUM(ROUND(b.nilai_perolehan)) AS DECIMAL(20,2)), "
      "CAST(SUM(ROUND(x.dep)) AS DECIMAL(20,2)), CAST(SUM(ROUND(x.bal)) AS DECIMAL(20,2)) FROM (SELECT inventaris_id, SUM(IF(my_kode_trans BETWEEN 100 AND 199, pokok, "
      "0)) - SUM(IF(my_kode_trans BETWEEN 200 AND 299, pokok, 0)) bal, SUM(IF(my_kode_trans BETWEEN 200 "
      "AND 299, pokok, 0)) dep FROM " + M("invtrans") + " WHERE tgl_trans <= '2025-11-30' GROUP BY "
      "inventaris_id) x JOIN " + M("inventaris") + " b USING (inventaris_id) JOIN " + M("inv_kode_jenis") +
      " c USING (kode_jenis) JOIN " + M("app_kode_kantor") + " d USING (kode_kantor) WHERE x.bal > 0 AND "
      "b.status <> 3 AND c.sandi_ojk <> '' AND x.inventaris_id NOT IN (SELECT inventaris_id FROM " +
      M("invtrans") + " WHERE my_kode_trans BETWEEN 300 AND 399 AND tgl_trans <= '2025-11-30') GROUP "
      "BY 1, 2 ORDER BY 1, 2");
  // The query above knows nothing of rows without an amount, so the zero rows are filtered out
  // here and checked on their own below.
  EXPECT_EQ(Rows("SELECT sandi_kantor, jenis_aset, biaya_perolehan, akum_penyusutan, nilai_tercatat "
                 "FROM " + f + " WHERE nilai_tercatat > 0 ORDER BY 1, 2"),
            want);
  // One skeleton row per office and type; the removed asset's office keeps its zero row.
  EXPECT_EQ(Rows("SELECT sandi_kantor, jenis_aset, status_aset, nilai_tercatat, inventaris_id_internal, "
                 "akum_kerugian_penurunan_nilai FROM " + f + " ORDER BY 1, 2"),
            "001|02|2|8300000.00|1|0.00|;002|01|2|40000000.00|3|0.00|;002|02|2|0.00|6|0.00|;");

  // With the master status, each asset's amounts land on the row of its own status.
  Set("APP_SETTING_INV_STATUS_MENGACU_DATA_MASTER", " ya");
  ASSERT_EQ(Run("08").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT sandi_kantor, jenis_aset, status_aset, biaya_perolehan, nilai_tercatat FROM " + f +
                 " ORDER BY 1, 2, 3"),
            "001|02|1|12300000.00|8300000.00|;001|02|2|0.00|0.00|;002|01|1|50000000.00|40000000.00|;"
            "002|02|1|0.00|0.00|;");
  // Back to the default and computed once more, so that the checksum taken by the helper belongs
  // to the state it reruns.
  Set("APP_SETTING_INV_STATUS_MENGACU_DATA_MASTER", "");
  ASSERT_EQ(Run("08").value("status", ""), "done");
  // A type code too long for the form's column fails the skeleton.
  RerunAndBreak("08", f,
                {"ALTER TABLE " + M("inv_kode_jenis") + " MODIFY sandi_ojk VARCHAR(400)",
                 "UPDATE " + M("inv_kode_jenis") + " SET sandi_ojk = REPEAT('9', 300) WHERE kode_jenis = 'G'"},
                "jenis_aset");
}

// The amounts' edges, with and without zero balances: cents rounded per asset before they are
// summed, a removal after the month end does not count, transactions after it neither, a
// negative balance never shows, an asset of an unregistered office keeps only its zero row, a
// type without transactions its own, an office without assets has none.
TEST_F(AssetForms, Form08AmountsEdgesWithAndWithoutZeroBalances) {
  // Without the setting, assets 1 and 5 make up the amounts. The cost is 1000001 + 900000 =
  // 1900001, depreciation 200000.25 rounds to 200000, and the balances 800000 + 900000 give
  // 1700000. Asset 3 is at -200000 and stays out. Asset 4 was acquired after the month end and
  // adds nothing in either case, although its master cost is 700000.
  const std::string f = Form08Bank(
      "(1, 'K', '01', 1, 1000000.50), (2, 'K', '01', 1, 500000), (3, 'K', '01', 1, 400000), "
      "(4, 'K', '01', 1, 700000), (5, 'K', '01', 1, 900000), (6, 'K', '09', 1, 250000), "
      "(7, 'G', '01', 1, 50)",
      "('K', '02'), ('G', '01')",
      "(1, 100, 1000000.50, '2023-01-01'), (1, 200, 200000.25, '2024-01-01'), "
      "(2, 100, 500000, '2023-01-01'), (2, 200, 500000, '2024-01-01'), "
      "(3, 100, 100000, '2023-01-01'), (3, 200, 300000, '2024-01-01'), "
      "(4, 100, 700000, '2025-12-05'), "
      "(5, 100, 900000, '2023-01-01'), (5, 300, 900000, '2025-12-01'), "
      "(6, 100, 250000, '2023-01-01')");
  struct Case {
    const char* saldo_nol;
    const char* want;
  };
  for (const Case& c :
       {Case{"", "1|<null>|02|0.00|0.00|0.00|6|;2|001|01|0.00|0.00|0.00|7|;"
                 "3|001|02|1900001.00|200000.00|1700000.00|1|;"},
        // Asset 2's zero balance counts: its cost and depreciation are added.
        Case{" Ya ", "1|<null>|02|0.00|0.00|0.00|6|;2|001|01|0.00|0.00|0.00|7|;"
                     "3|001|02|2400001.00|700000.00|1700000.00|1|;"}}) {
    // The same tables serve both cases, so the second run also shows that it replaces the first
    // one's rows. The value is written with blanks and a capital letter to show that neither
    // matters.
    Set("APP_SETTING_INV_SALDO_NOL_MUNCUL", c.saldo_nol);
    const json::Json p = Run("08");
    ASSERT_EQ(p.value("status", ""), "done") << p.dump();
    // Ordered by id, which fixes the order of the rows too: the row without an office comes first.
    // The internal number is that of an asset of the group, 1 where assets 1 to 5 share a row.
    EXPECT_EQ(Rows("SELECT id, sandi_kantor, jenis_aset, biaya_perolehan, akum_penyusutan, nilai_tercatat, "
                   "inventaris_id_internal FROM " + f + " ORDER BY id"),
              c.want)
        << "'" << c.saldo_nol << "'";
  }
}

TEST_F(AssetForms, Form17SharesDepreciationOverAcquisitions) {
  Exec("CREATE TABLE " + M("inventaris") + " (inventaris_id VARCHAR(20), kode_jenis VARCHAR(5), "
       "kode_kantor VARCHAR(5), tanah_desa VARCHAR(60), tanah_kecamatan VARCHAR(60), tanah_kabupaten "
       "VARCHAR(60))");
  // T-2 has no address and a type without a code, T-3 no type at all and an address too long for
  // the form, T-4 an unregistered office and T-5 address parts that are present but empty.
  Exec("INSERT INTO " + M("inventaris") + " VALUES ('T-1', 'L', '01', 'Maju', 'Jaya', 'Sleman'), "
       "('T-2', 'B', '02', NULL, NULL, NULL), ('T-3', NULL, '01', 'Désa', 'Kecamatan Yang Sangat Panjang', "
       "'Kabupaten'), ('T-4', 'L', '09', 'x', 'y', 'z'), ('T-5', 'L', '01', '', '', '')");
  Exec("CREATE TABLE " + M("inv_kode_jenis") + " (kode_jenis VARCHAR(5), sandi_ojk VARCHAR(5))");
  Exec("INSERT INTO " + M("inv_kode_jenis") + " VALUES ('L', '101'), ('B', '')");
  Exec("CREATE TABLE " + M("invtrans") + " (inventaris_id VARCHAR(20), my_kode_trans INT, pokok "
       "DECIMAL(20,2), tgl_trans DATE)");
  // T-1: two acquisitions share 100,000,001 of depreciation; T-2 fully depreciated; T-3 after the
  // month end in part; T-4 has no office.
  Exec("INSERT INTO " + M("invtrans") + " VALUES "
       "('T-1', 400, 500000000, '2020-01-10'), ('T-1', 400, 250000000, '2022-05-01'), "
       "('T-1', 500, 60000000, '2024-12-31'), ('T-1', 500, 40000001, '2025-11-30'), "
       "('T-1', 500, 5000000, '2025-12-01'), "
       "('T-2', 400, 10000000, '2021-01-01'), ('T-2', 500, 10000000, '2025-01-01'), "
       "('T-3', 400, 3000000.50, '2025-02-02'), ('T-3', 400, 1000000, '2025-12-02'), "
       "('T-4', 400, 1000000, '2021-01-01'), ('T-5', 400, 2000000, '2021-01-01')");
  const std::string f = Form("17");
  Table(f, "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), no_register VARCHAR(255), jenis_properti "
        "VARCHAR(255), alamat_properti VARCHAR(255), koordinat VARCHAR(255), tgl_penetapan DATE, "
        "nilai_perolehan DECIMAL(20,2), akumulasi_penyusutan DECIMAL(20,2), jumlah DECIMAL(20,2), "
        "metode_pengukuran VARCHAR(255)");
  // An earlier result that the run must remove; it would add a fifth row to the four the message
  // reports.
  Exec("INSERT INTO " + f + " (flag_detail, no_register) VALUES ('D01', 'OLD')");
  json::Json p = Run("17");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 17 selesai dihitung (4 baris).");
  // Independent: per asset, its acquisitions to the month end and its depreciation (code 500).
  EXPECT_EQ(Rows("SELECT no_register, COUNT(*), SUM(nilai_perolehan), SUM(akumulasi_penyusutan), "
                 "SUM(jumlah) FROM " + f + " GROUP BY 1 ORDER BY 1"),
            Rows("SELECT REPLACE(i.inventaris_id, '-', ''), COUNT(*), CAST(SUM(ROUND(i.pokok)) AS "
                 "DECIMAL(20,2)), CAST(MAX(d.dep) AS DECIMAL(20,2)), CAST(SUM(ROUND(i.pokok)) - MAX(d.dep) AS "
                 "DECIMAL(20,2)) FROM " + M("invtrans") + " i JOIN " + M("inventaris") +
                 " m USING (inventaris_id) JOIN " + M("app_kode_kantor") + " k USING (kode_kantor) "
                 "JOIN (SELECT inventaris_id, COALESCE(ROUND(SUM(IF(my_kode_trans = 500 AND tgl_trans <= "
                 "'2025-11-30', pokok, 0))), 0) dep FROM " + M("invtrans") + " GROUP BY inventaris_id) d "
                 "USING (inventaris_id) WHERE i.my_kode_trans = 400 AND i.tgl_trans <= '2025-11-30' "
                 "GROUP BY 1 HAVING SUM(i.pokok) > MAX(d.dep) ORDER BY 1"));
  // T-1 has 60000000 + 40000001 = 100000001 of depreciation. The first acquisition takes 500 of
  // 750 parts, 66666667, and the second the remaining 33333334, so nothing is lost to rounding.
  // Type code 101 becomes 3, and the property without a type gets 02.
  EXPECT_EQ(Rows("SELECT no_register, sandi_kantor, jenis_properti, tgl_penetapan, nilai_perolehan, "
                 "akumulasi_penyusutan, jumlah, koordinat, metode_pengukuran FROM " + f + " ORDER BY id"),
            "T1|001|3|2020-01-10|500000000.00|66666667.00|433333333.00|-6.1754, 106.8272|1|;"
            "T1|001|3|2022-05-01|250000000.00|33333334.00|216666666.00|-6.1754, 106.8272|1|;"
            "T3|001|02|2025-02-02|3000001.00|0.00|3000001.00|-6.1754, 106.8272|1|;"
            "T5|001|3|2021-01-01|2000000.00|0.00|2000000.00|-6.1754, 106.8272|1|;");
  // The length is counted in bytes. For T-3 the labels and names reach 49 bytes and the blank
  // after them is the fiftieth, so the text ends in that blank and the last label is cut off. The
  // accented letter takes two of those bytes.
  EXPECT_EQ(Rows("SELECT no_register, alamat_properti, LENGTH(alamat_properti) <= 50 FROM " + f +
                 " ORDER BY id"),
            "T1|Desa/Kel. Maju Kec.Jaya Kab/Kota.Sleman|1|;T1|Desa/Kel. Maju Kec.Jaya Kab/Kota.Sleman|1|;"
            "T3|Desa/Kel. Désa Kec.Kecamatan Yang Sangat Panjang |1|;T5|Alamat|1|;");
  // An office code too long for the form's column fails the insert.
  RerunAndBreak("17", f, {"UPDATE " + M("app_kode_kantor") + " SET sandi_cabang = '00001' WHERE kode_kantor = '01'"},
                "insert form 17: ");
}

// Form 00_15's template: the rows the roll-up needs and the code lists mapped onto them.
const char* kTemplate0015 =
    "('5000', 'Total', '', ''), ('5100', 'Tarik', '', ''), ('5110', 'Tarik tunai', '', ''), "
    "('5111', 'Tabungan', '100,101', ''), ('5112', 'Deposito', '', '300'), ('5120', 'Kas', '', ''), "
    "('5200', 'Setor', '', ''), ('5210', 'Setor tunai', '', ''), ('5211', 'Tabungan', ' 200;201 ', ''), "
    "('5212', 'Deposito', '', ''), ('5220', 'Antarbank', '', '')";

TEST_F(AssetForms, Form0015MatchesCodesExactlyAndRollsUp) {
  const std::string f = Template0015(kTemplate0015);
  // The base bank's savings table is replaced by one with just the account and its product, the
  // two columns by which accounts are left out.
  Exec("CREATE TABLE " + M("tabung") + "_p (no_rekening VARCHAR(20), kode_produk VARCHAR(5))");
  Exec("DROP TABLE " + M("tabung"));
  Exec("RENAME TABLE " + M("tabung") + "_p TO " + M("tabung"));
  Exec("INSERT INTO " + M("tabung") + " VALUES ('T1', 'T01'), ('T2', 'AKP'), ('T3', 'KPE')");
  Exec("CREATE TABLE " + M("tabtrans") + " (no_rekening VARCHAR(20), tgl_trans DATE, kode_trans "
       "VARCHAR(5), pokok DECIMAL(20,2))");
  // The rows with 999 must all stay out, and each shows one rule: codes 10, 1 and empty are pieces
  // of 100 and must not match it, T2 and T3 belong to the left-out products, and two rows lie a
  // day outside the month. T9 is unknown to the savings table but still counts, giving 10.20 +
  // 0.20 + 5 = 15.40 in three transactions.
  Exec("INSERT INTO " + M("tabtrans") + " VALUES ('T1', '2025-11-01', '100', 10.20), "
       "('T1', '2025-11-30', '101', 0.20), ('T9', '2025-11-15', '100', 5), ('T1', '2025-11-15', '10', 999), "
       "('T1', '2025-11-15', '1', 999), ('T1', '2025-11-15', '', 999), ('T2', '2025-11-15', '100', 999), "
       "('T3', '2025-11-15', '101', 999), ('T1', '2025-12-01', '100', 999), ('T1', '2025-10-31', '100', 999), "
       "('T1', '2025-11-03', '200', 7.25), ('T1', '2025-11-04', '201', -1), ('T1', '2025-11-05', '1', 3)");
  Exec("CREATE TABLE " + M("deptrans") + " (no_rekening VARCHAR(20), tgl_trans DATE, kode_trans "
       "VARCHAR(5), pokok_trans DECIMAL(20,2), bunga_trans DECIMAL(20,2))");
  // Principal and interest are added together, so the interest-only row counts as a transaction:
  // 20 + 0.10 + 0.05 = 20.15 in two. Code 30 must not match 300.
  Exec("INSERT INTO " + M("deptrans") + " VALUES ('D1', '2025-11-10', '300', 20, 0.10), "
       "('D2', '2025-11-11', '300', 0, 0.05), ('D1', '2025-11-12', '30', 500, 0)");
  Exec("CREATE TABLE " + M("transaksi_master") + " (trans_id INT, kode_kantor VARCHAR(5), tgl_trans DATE, "
       "modul_id_source VARCHAR(5))");
  Exec("INSERT INTO " + M("transaksi_master") + " VALUES (1, '01', '2025-11-02', 'GL'), "
       "(2, '01', '2025-11-03', 'TAB'), (3, '02', '2025-11-04', NULL), (4, '01', '2025-12-01', 'GL')");
  Exec("CREATE TABLE " + M("transaksi_detail") + " (master_id INT, kode_kantor_detail VARCHAR(5), kode_perk "
       "VARCHAR(20), debet DECIMAL(20,2), kredit DECIMAL(20,2))");
  // Cash is what moves on accounts beginning with 101, debit and credit alike: 100 + 50 from entry
  // 1 and 30 from entry 3 make 180. The count is 2, one per entry, not per line. Entry 2 comes
  // from the savings module, the 999 of entry 3 is booked on another office than its entry, and
  // entry 4 is from December.
  Exec("INSERT INTO " + M("transaksi_detail") + " VALUES (1, '01', '101.01', 100, 0), (1, '01', '201', 0, 100), "
       "(1, '01', '101.02', 0, 50), (2, '01', '101.01', 70, 0), (3, '02', '10105', 30, 0), "
       "(3, '01', '101', 999, 0), (4, '01', '101', 999, 0)");
  Exec("CREATE TABLE " + M("abatrans") + " (tgl_trans DATE, kode_trans VARCHAR(5), tab_pokok DECIMAL(20,2), "
       "dep_pokok DECIMAL(20,2), giro_pokok DECIMAL(20,2), trans_id_source INT)");
  // Counted are 1 + 2 + 0.5 = 3.50 and 4, together 7.50, with the null parts taken as zero. Code
  // 100 is left out, and so is the row that names a source transaction.
  Exec("INSERT INTO " + M("abatrans") + " VALUES ('2025-11-05', '300', 1, 2, 0.5, NULL), "
       "('2025-11-06', '100', 9, 9, 9, NULL), ('2025-11-07', '300', 9, 9, 9, 12), "
       "('2025-11-08', '310', NULL, 4, NULL, NULL)");
  json::Json p = Run("0015");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 0015 selesai dihitung.");
  // Independent: exact codes of the month outside the AKP/KPE accounts.
  const std::string tab5111 = Rows(
      "SELECT COUNT(*), SUM(t.pokok) FROM " + M("tabtrans") + " t LEFT JOIN " + M("tabung") +
      " b USING (no_rekening) WHERE t.tgl_trans BETWEEN '2025-11-01' AND '2025-11-30' AND t.kode_trans "
      "IN ('100', '101') AND COALESCE(b.kode_produk, '') NOT IN ('AKP', 'KPE')");
  EXPECT_EQ(Rows("SELECT jml_transaksi, nominal FROM " + f + " WHERE sandi = '5111'"), tab5111);
  EXPECT_EQ(tab5111, "3|15.40|;");
  // The detail rows keep their cents and each level above is rounded before it is passed on: 15.40
  // + 20.15 = 35.55 gives 36, with cash 180 that is 216, and 6 + 7.50 gives 14. The total is 216 +
  // 14 = 230, whereas summing the detail rows directly would give 229.30.
  EXPECT_EQ(Rows("SELECT sandi, jml_transaksi, nominal FROM " + f + " ORDER BY sandi"),
            "5000|11|230.00|;5100|7|216.00|;5110|5|36.00|;5111|3|15.40|;5112|2|20.15|;5120|2|180.00|;"
            "5200|4|14.00|;5210|2|6.00|;5211|2|6.25|;5212|0|0.00|;5220|2|7.50|;");
  // A stop while the savings read waits for a table another session holds keeps the rows.
  const std::string before = Checksum(f);
  StopWhileWaitingOn("0015", "tabtrans");
  EXPECT_EQ(Checksum(f), before);
  // A failing read (a column the core lacks) ends "error" and keeps the rows; so does a report
  // without its form table.
  RerunAndBreak("0015", f, {"ALTER TABLE " + M("tabtrans") + " CHANGE pokok pokok_lain DECIMAL(20,2)"},
                "pokok");
  // Comes last, since nothing can be compared once the form table is gone.
  Exec("DROP TABLE " + f);
  EXPECT_EQ(Run("0015").value("status", ""), "error");
}

// The savings of the AKP and KPE products stay out however many accounts they have (a few are
// bound as a list, many probed per transaction), matched as the server compares account numbers;
// a transaction without an account stays in the amount (not the count), and a core without the
// savings accounts counts no savings.
// A code the server takes as one under two spellings (a trailing blank in some transactions)
// counts all of them, as the server's list matches them; never none.
TEST_F(AssetForms, Form0015CountsACodeHoweverItsTransactionsSpellIt) {
  const std::string f = Template0015(kTemplate0015);
  Exec("DROP TABLE IF EXISTS " + M("tabung"));
  Exec("CREATE TABLE " + M("tabung") + " (no_rekening VARCHAR(20), kode_produk VARCHAR(5))");
  Exec("INSERT INTO " + M("tabung") + " VALUES ('T1', 'T01')");
  Exec("DROP TABLE IF EXISTS " + M("tabtrans"));
  Exec("CREATE TABLE " + M("tabtrans") + " (no_rekening VARCHAR(20), tgl_trans DATE, kode_trans "
       "VARCHAR(5), pokok DECIMAL(20,2))");
  // The two spellings differ by a trailing blank, which the database ignores when it compares.
  // Grouping them in the program by their exact text could lose one; together they must give 2
  // transactions and 5 + 10 = 15.
  Exec("INSERT INTO " + M("tabtrans") + " VALUES ('T1', '2025-11-02', '101 ', 5), "
       "('T1', '2025-11-03', '101', 10)");
  ASSERT_EQ(Run("0015").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT jml_transaksi, nominal FROM " + f + " WHERE sandi = '5111'"), "2|15.00|;");
}

// The costs of a borrowing recorded under its account in another letter case (as the server
// matches the account everywhere else) are netted off.
TEST_F(AssetForms, Form0007NetsCostsRecordedUnderAnotherSpelling) {
  // The borrowing is P.1 and its cost is under p.1. If the two were matched byte by byte, the cost
  // would be missed and the net balance would stay at 1000000 instead of 999000.
  Borrowing0007("p.1");
  ASSERT_EQ(Run("0007").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT nomor_cif, baki_debet, biaya_trans_belum_diamort, baki_debet_netto FROM " +
                 Form("00_7")),
            "P1|1000000.00|1000.00|999000.00|;");
}

TEST_F(AssetForms, Form0015LeavesOutTheExcludedProductsHoweverManyAccounts) {
  struct Case {
    int left_out;  // excluded accounts beside T1; -1: no savings account table at all
    const char* want;  // 5111's count and amount
  };
  // With two accounts left out, K1500 still counts: 10 + 2.50 + 999 = 1011.50. With 1500 it goes
  // too, leaving 12.50. With none, all five rows count, 3009.50. The transaction without an
  // account adds its 2.50 each time but is never in the count. The small and the large number are
  // both needed because they take different ways through the calculator.
  for (const Case& c : {Case{2, "2|1011.50|;"}, Case{1500, "1|12.50|;"}, Case{0, "4|3009.50|;"},
                        Case{-1, "0|0.00|;"}}) {
    SCOPED_TRACE(c.left_out);
    const std::string f = Template0015(kTemplate0015);
    Exec("DROP TABLE IF EXISTS " + M("tabung"));
    Exec("DROP TABLE IF EXISTS " + M("tabtrans"));
    Exec("CREATE TABLE " + M("tabtrans") + " (no_rekening VARCHAR(20), tgl_trans DATE, kode_trans "
         "VARCHAR(5), pokok DECIMAL(20,2))");
    // The account k2 is written in lower case with a trailing blank, yet must be recognised as K2
    // and left out.
    Exec("INSERT INTO " + M("tabtrans") + " VALUES ('T1', '2025-11-02', '100', 10), "
         "(NULL, '2025-11-03', '101', 2.50), ('K1', '2025-11-04', '100', 999), "
         "('k2 ', '2025-11-05', '101', 999), ('K1500', '2025-11-06', '100', 999)");
    if (c.left_out >= 0) {
      Exec("CREATE TABLE " + M("tabung") + " (no_rekening VARCHAR(20), kode_produk VARCHAR(5))");
      // A left-out product with a null account number: in SQL, NOT IN over a list that holds a
      // null is never true, so carrying this row into such a list would drop every transaction.
      std::string values = "('T1', 'T01'), (NULL, 'KPE')";
      for (int i = 1; i <= c.left_out; ++i)
        values += ", ('K" + std::to_string(i) + "', '" + (i % 2 ? "AKP" : "KPE") + "')";
      Exec("INSERT INTO " + M("tabung") + " VALUES " + values);
      // Independent: the month's codes outside the excluded products' accounts.
      const std::string want = Rows(
          "SELECT COUNT(t.no_rekening), SUM(t.pokok) FROM " + M("tabtrans") + " t WHERE t.kode_trans IN ('100', "
          "'101') AND NOT EXISTS (SELECT 1 FROM " + M("tabung") + " b WHERE b.no_rekening = "
          "t.no_rekening AND b.kode_produk IN ('AKP', 'KPE'))");
      // Checks the case table itself against the data, so a wrong expected value is not mistaken
      // for a wrong calculation.
      EXPECT_EQ(want, c.want);
    }
    const json::Json p = Run("0015");
    ASSERT_EQ(p.value("status", ""), "done") << p.dump();
    EXPECT_EQ(Rows("SELECT jml_transaksi, nominal FROM " + f + " WHERE sandi = '5111'"), c.want);
  }
}

TEST_F(AssetForms, Form0016OneRowPerCounterpartyCleanedAfterTheLastOffice) {
  // The regency is given with blanks around it and must arrive trimmed, as C2, who has no regency,
  // shows with 3471.
  const std::string cols = Form0016Tables(" 3471 ");
  const std::string f = Form("00_16");
  Exec("INSERT INTO " + f + " (flag_detail, id_pihak_lawan) VALUES ('D01', 'OLD')");
  // Last month's report of the same kind lends the bank its tax number and telephone.
  Table(Form("00_16", "202510_0"), cols);
  Exec("INSERT INTO " + Form("00_16", "202510_0") + " (id_pihak_lawan, npwp, no_telp) VALUES "
       "('600123', '01.234.567.8-999.000', '0274-55')");
  // The base bank's versions of these tables lack columns this form reads, so they are replaced.
  for (const char* t : {"nasabah", "tabung", "kredit"}) Exec("DROP TABLE " + M(t));
  Exec("CREATE TABLE " + M("nasabah") + " (nasabah_id VARCHAR(20), kode_kantor VARCHAR(5), no_id "
       "VARCHAR(60), jenis_kelamin VARCHAR(2), nama_nasabah VARCHAR(100), npwp VARCHAR(30), tgllahir "
       "VARCHAR(20), alamat VARCHAR(200), telpon VARCHAR(30), hp VARCHAR(30), jenis_id VARCHAR(2), "
       "kota_kab VARCHAR(10), jenis_debitur VARCHAR(2))");
  // C4 has an account without a balance and C5 belongs to an office the bank does not register, so
  // neither may appear. In this core the office stands with the customer; the accounts have no
  // office column.
  Exec("INSERT INTO " + M("nasabah") + " VALUES "
       "('C1', '01', '3201.01', 'P', 'Siti', '', '1980-05-06', 'Jl. A', '', '0812', '1', '0391', '0'), "
       "('C2', '02', 'KTP-9', 'L', ' Budi ', NULL, '', '', '(0274) 512', '', NULL, '', NULL), "
       "('C3', '02', '', NULL, 'PT Maju', '01.234.567.8-901.000', NULL, 'Jl. C', '', '', '1', '0392', '1'), "
       "('C4', '01', '1', 'L', 'Nol', '', '', '', '', '', '1', '0391', '0'), "
       "('C5', '03', '1', 'L', 'Luar', '', '', '', '', '', '1', '0391', '0')");
  Exec("CREATE TABLE " + M("tabung") + " (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), "
       "kode_keterkaitan VARCHAR(5), kode_bi_pemilik VARCHAR(5))");
  Exec("INSERT INTO " + M("tabung") + " VALUES ('T1', 'C1', '1', '874'), ('T4', 'C4', '', ''), "
       "('T5', 'C5', '', '')");
  Exec("CREATE TABLE " + M("tabung_251130") + " (no_rekening VARCHAR(20), saldo_akhir DECIMAL(20,2))");
  Exec("INSERT INTO " + M("tabung_251130") + " VALUES ('T1', 100), ('T4', 0), ('T5', 50)");
  Exec("CREATE TABLE " + M("deposito") + " (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), "
       "kode_keterkaitan VARCHAR(5), kode_bi_pemilik VARCHAR(5))");
  Exec("INSERT INTO " + M("deposito") + " VALUES ('D2', 'C2', NULL, '600')");
  Exec("CREATE TABLE " + M("deposito_251130") + " (no_rekening VARCHAR(20), saldo_akhir DECIMAL(20,2))");
  Exec("INSERT INTO " + M("deposito_251130") + " VALUES ('D2', 1000)");
  Exec("CREATE TABLE " + M("kredit") + " (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), "
       "kode_keterkaitan VARCHAR(5), bi_gol_debitur VARCHAR(5), kode_kelompok_debitur VARCHAR(10))");
  // C1 has savings as well as this loan and must still give one row. The savings come first, so
  // its group is 874 and its relation comes from code 1; the loan's 907 and 3 are not used.
  Exec("INSERT INTO " + M("kredit") + " VALUES ('K1', 'C1', '3', '907', 'G1'), ('K3', 'C3', '12', '', '')");
  Exec("CREATE TABLE " + M("kredit_251130") + " (no_rekening VARCHAR(20), baki_debet DECIMAL(20,2))");
  Exec("INSERT INTO " + M("kredit_251130") + " VALUES ('K1', 10), ('K3', 500)");
  Exec("CREATE TABLE " + M("aba") + " (no_rekening VARCHAR(20), kode_kantor VARCHAR(5), sandi_bank "
       "VARCHAR(10), sandi_bpr VARCHAR(12), nama_bank VARCHAR(100), lokasi_bank VARCHAR(10), alamat "
       "VARCHAR(100), keterkaitan VARCHAR(5), jenis_bank VARCHAR(5), npwp VARCHAR(30), no_tlp VARCHAR(30))");
  Exec("INSERT INTO " + M("aba") + " VALUES ('A1', '01', '', '600123456', 'BPR Satu', '0391', ' ', NULL, "
       "NULL, NULL, ''), ('A2', '02', '008', NULL, 'Bank Dua', '0392', 'Jl. B', '1', '700', '1', '2')");
  Exec("CREATE TABLE " + M("abatrans") + " (no_rekening VARCHAR(20), tgl_trans DATE, my_kode_trans INT, "
       "giro_pokok DECIMAL(20,2), tab_pokok DECIMAL(20,2), dep_pokok DECIMAL(20,2))");
  // A2 was emptied in June and filled again only after the month end, so the bank with the
  // complete master record gets no row, while A1 with its 500 does.
  Exec("INSERT INTO " + M("abatrans") + " VALUES ('A1', '2025-01-01', 100, 0, 0, 500), "
       "('A2', '2025-01-01', 100, 70, 0, 0), ('A2', '2025-06-01', 200, 70, 0, 0), "
       "('A2', '2025-12-01', 100, 0, 9, 0)");
  json::Json p = Run("0016");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  // Independent: distinct customers of the report's offices with a positive position, and banks
  // with a positive balance to the month end.
  const std::string offices = "(SELECT kode_kantor FROM " + M("app_kode_kantor") + ")";
  // Builds the query for one kind of account. Joined by UNION, which removes duplicates, the three
  // of them count C1 once although it has both savings and a loan.
  auto held = [&](const std::string& kind, const std::string& balance) {
    return "SELECT a.nasabah_id FROM " + M(kind + "_251130") + " h JOIN " + M(kind) +
           " a USING (no_rekening) JOIN " + M("nasabah") + " n USING (nasabah_id) WHERE h." + balance +
           " > 0 AND n.kode_kantor IN " + offices;
  };
  const int64_t customers = Count("SELECT COUNT(*) FROM (" + held("tabung", "saldo_akhir") + " UNION " +
                                  held("deposito", "saldo_akhir") + " UNION " +
                                  held("kredit", "baki_debet") + ") x");
  const int64_t banks = Count(
      "SELECT COUNT(DISTINCT COALESCE(NULLIF(b.sandi_bank, ''), LEFT(b.sandi_bpr, 6))) FROM " + M("aba") +
      " b WHERE b.kode_kantor IN " + offices + " AND (SELECT SUM(IF(t.my_kode_trans < 200, 1, -1) * "
      "(t.giro_pokok + t.tab_pokok + t.dep_pokok)) FROM " + M("abatrans") + " t WHERE t.no_rekening = "
      "b.no_rekening AND t.tgl_trans <= '2025-11-30') > 0");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f), customers + banks);
  // Pins the number itself, three customers and one bank, so that an independent query that found
  // nothing could not agree with an empty form.
  EXPECT_EQ(customers + banks, 4);
  // C2 is male in the core and yet has no sex here: rows whose group is neither 874 nor 875 lose
  // sex and birth date at the end. The bank's tax number and telephone are last month's, the first
  // reduced to digits and the second kept as it was. C3 has no telephone and gets 0.
  EXPECT_EQ(Rows("SELECT id_pihak_lawan, jenis_kelamin, tgl_lahir, gol_pihak_lawan, hub_dengan_pelapor, "
                 "npwp, no_telp, kab_kota, jenis_identitas, no_identitas, nama, alamat FROM " + f +
                 " ORDER BY id_pihak_lawan"),
            "600123|<null>|<null>|600|20|012345678999000|0274-55|0391|||BPR Satu|alamat|;"
            "C1|2|1980-05-06|874|12|320101|0812|0391|1|320101|Siti|Jl. A|;"
            "C2|<null>|<null>|600|20|9|0274512|3471|1|KTP9|Budi|alamat|;"
            "C3|<null>|<null>||12|012345678901000|0|0392|1||PT Maju|Jl. C|;");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f + " WHERE tgl_lahir = '1900-01-01' AND "
                  "COALESCE(gol_pihak_lawan, '') NOT IN ('874', '875')"),
            0);
  // A failed batch fails its office: the run ends "error" and the form keeps its rows.
  RerunAndBreak("0016", f,
                {"UPDATE " + M("nasabah") + " SET no_id = REPEAT('7', 40) WHERE nasabah_id = 'C2'"},
                "kombinasi gagal");
}

// A customer's accounts count for every office their office code belongs to: the office of that
// code itself and the office it maps to. Each office keeps its own first account of a customer,
// so one customer read through two offices takes each field from the first office that has it.
TEST_F(AssetForms, Form0016EveryOfficeOfAnAccountKeepsItsOwnRowUntilTheMerge) {
  Form0016Tables("3471");
  const std::string f = Form("00_16");
  // Core office 001 is office 001 by its own code and maps to office 002.
  Exec("INSERT INTO " + M("app_kode_kantor") + " VALUES ('001', '002')");
  for (const char* t : {"nasabah", "tabung", "kredit"}) Exec("DROP TABLE " + M(t));
  Exec("CREATE TABLE " + M("nasabah") + " (nasabah_id VARCHAR(20), no_id VARCHAR(60), nama_nasabah "
       "VARCHAR(100), jenis_debitur VARCHAR(2))");
  Exec("INSERT INTO " + M("nasabah") + " VALUES ('C1', '11', 'Satu', '0'), ('C2', '22', 'Dua', '0'), "
       "('C3', '33', 'Tiga', '0')");
  Exec("CREATE TABLE " + M("tabung") + " (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), kode_kantor "
       "VARCHAR(5), kode_keterkaitan VARCHAR(5), kode_bi_pemilik VARCHAR(5))");
  // Here the office stands with the account and not with the customer, the other way round from
  // the test above. T2 is under 001 and is therefore read for offices 001 and 002, while the 09 of
  // T3 matches neither.
  Exec("INSERT INTO " + M("tabung") + " VALUES ('T1', 'C1', '01', '1', ''), ('T2', 'C2', '001', '', '874'), "
       "('T3', 'C3', '09', '', '874')");
  Exec("CREATE TABLE " + M("tabung_251130") + " (no_rekening VARCHAR(20), saldo_akhir DECIMAL(20,2))");
  Exec("INSERT INTO " + M("tabung_251130") + " VALUES ('T1', 100), ('T2', 5), ('T3', 7)");
  Exec("CREATE TABLE " + M("kredit") + " (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), kode_kantor "
       "VARCHAR(5), kode_keterkaitan VARCHAR(5), bi_gol_debitur VARCHAR(5))");
  // The second account of C1, in another office and with the opposite gap: it has a group and no
  // relation, where the savings have a relation and no group. Keeping only one office's row would
  // leave one of the two fields unset.
  Exec("INSERT INTO " + M("kredit") + " VALUES ('K1', 'C1', '02', '', '907')");
  Exec("CREATE TABLE " + M("kredit_251130") + " (no_rekening VARCHAR(20), baki_debet DECIMAL(20,2))");
  Exec("INSERT INTO " + M("kredit_251130") + " VALUES ('K1', 10)");
  json::Json p = Run("0016");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  // C1: office 001's savings (relation 12, no group) and office 002's loan (group 907); C2 once
  // though both offices read it; C3's office belongs to no office of the report.
  EXPECT_EQ(Rows("SELECT id_pihak_lawan, hub_dengan_pelapor, gol_pihak_lawan, no_identitas FROM " + f +
                 " ORDER BY id_pihak_lawan"),
            "C1|12|907|11|;C2|20|874|22|;");
}

}  // namespace
}  // namespace rovalt::testing
