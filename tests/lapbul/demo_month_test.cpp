// A fully filled month of the small demo bank: report 202512_0 created through the register and
// filled by `demo-bank --fill-lapbul`, then walked through the register, listing, export, write,
// bulk-insert and mapping routes. Every count and sum is checked against SQL of its own.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "lapbul_demo_fixture.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

// Google Test builds a new fixture object and runs SetUp before each test. The tests rewrite the
// month they get: they insert rows, duplicate the report and change the register.
// ListingNamesCountsAndExport expects exactly one row in status_pelaporan, so a report left over
// from another test would break it.
class LapbulDemoMonth : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenBank("--scale small");
    // A failed ASSERT inside OpenBank returns from OpenBank alone, so without this check SetUp
    // would carry on with a bank that did not open.
    if (HasFatalFailure()) return;
    router_ = std::make_unique<http::Router>();
    // The routes are registered inside the /api group, which is why the paths in the tests start
    // with /api/lapbul.
    router_->Group("/api", [&](http::Router& api) { handler_->RegisterRoutes(api); });
    report_id_ = CreateReport("2025", "12", "0");
    ASSERT_GT(report_id_, 0);
    // The fill names the report by its table prefix, year and month and then the third argument of
    // CreateReport: 2025, 12 and 0 give 202512_0.
    ASSERT_EQ(DemoBank("--fill-lapbul 202512_0"), 0);
  }
  // CHECKSUM TABLE answers with the table name and its checksum, so column 1 is the value wanted.
  // Equal values before and after a call are taken to mean that the call changed no row.
  std::string Checksum(const std::string& table) {
    return pool_->Query("CHECKSUM TABLE " + table).rows.at(0).at(1).value_or("<null>");
  }
  // The rows of a form without their running numbers, which a refill moves on.
  std::string Content(const std::string& form) {
    // The column list is read from the schema, so a column added to a form joins the comparison by
    // itself. The names are quoted and kept in table order.
    const std::string cols = Scalar(
        "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + rep_ + "' AND TABLE_NAME = '202512_0_lbi_2018_" +
        form + "' AND COLUMN_NAME <> 'id'");
    // The result is the row count and the sum of one CRC per row: two rows with CRCs 5 and 7 give
    // "2/12" in whatever order they are stored. CONCAT_WS passes over NULL columns, where CONCAT
    // would turn the whole row into NULL and drop it from the sum.
    return Scalar("SELECT CONCAT(COUNT(*), '/', SUM(CRC32(CONCAT_WS('|', " + cols + ")))) FROM " + F(form));
  }

  // Set by SetUp, which stops the test unless the id is above 0.
  int64_t report_id_ = 0;
};

// The twelve cross-checks of a report and the borrowings, for the whole bank and for every
// office: the balance sheet's position against the detail form, within 10.
TEST_F(LapbulDemoMonth, FilledMonthHoldsTheTwelveCrossChecksAndAgreesWithTheLedger) {
  const std::vector<std::string> offices = Column(
      "SELECT DISTINCT sandi_kantor FROM " + F("01") + " WHERE sandi_kantor <> '000' ORDER BY 1");
  // With a single office the per-office checks would say nothing more than the whole-bank ones.
  ASSERT_GE(offices.size(), 2u);
  // Both lists are sorted by the same column, so the vectors compare office by office, and a
  // missing or extra office fails.
  EXPECT_EQ(offices, Column("SELECT sandi_cabang FROM " + main_ + ".app_kode_kantor ORDER BY 1"));
  struct Rule {
    const char* id;
    const char* position;  // of Form 0100
    std::string detail;    // the other side; %D% the office's rows, %O% the office
  };
  // The table names are fixed here, while %D% and %O% are filled in for each office in the loop
  // below. Form 02 has a '000' row of its own, so VAL-02 asks for the office by name even for the
  // whole bank. VAL-09 keeps asset kinds 100 to 199. In 00_7 the test '000' IN ('000',
  // kode_kantor) holds for each row, while '001' holds just for the rows of office 001.
  const std::vector<Rule> rules = {
      {"VAL-02", "3105020000", "SELECT SUM(jumlah) FROM " + F("02") + " WHERE sandi_pos = '3104040400' AND sandi_kantor = '%O%'"},
      {"VAL-03", "1104010100", "SELECT SUM(baki_debet) FROM " + F("06") + " WHERE %D%"},
      {"VAL-04", "1104020000", "SELECT SUM(cad_kerugian_penurunan) FROM " + F("06") + " WHERE %D%"},
      {"VAL-05", "2102010100", "SELECT SUM(nominal) FROM " + F("11") + " WHERE %D%"},
      {"VAL-06", "2102020100", "SELECT SUM(nominal) FROM " + F("12") + " WHERE %D%"},
      {"VAL-07", "1103010000", "SELECT SUM(jumlah) FROM " + F("05") + " WHERE %D%"},
      {"VAL-08", "1201000000", "SELECT SUM(jumlah) FROM " + F("07") + " WHERE %D%"},
      {"VAL-09", "1202010000", "SELECT SUM(biaya_perolehan) FROM " + F("08") + " WHERE FLOOR(jenis_aset / 100) = 1 AND %D%"},
      {"VAL-10", "2101000000", "SELECT SUM(jumlah) FROM " + F("10") + " WHERE %D%"},
      {"VAL-11", "2299000000", "SELECT SUM(jumlah) FROM " + F("14") + " WHERE sandi_pos <> '' AND %D%"},
      {"VAL-12", "1299000000", "SELECT SUM(jumlah) FROM " + F("09") + " WHERE %D%"},
      // Borrowings: Form 00_7 names its office in kode_kantor.
      {"00_7", "2201010000", "SELECT SUM(baki_debet) FROM " + F("00_7") + " WHERE '%O%' IN ('000', kode_kantor)"},
  };
  std::vector<std::string> all = offices;
  // '000' stands for the whole bank in Form 01 and goes through the same checks as an office.
  all.insert(all.begin(), "000");
  for (const std::string& office : all) {
    SCOPED_TRACE("office " + office);
    // Reads one position of Form 01 for the office of the current pass, as the lambda captures by
    // reference.
    auto pos = [&](const std::string& p) {
      return Num("SELECT SUM(jumlah) FROM " + F("01") + " WHERE sandi_pos = '" + p +
                 "' AND sandi_kantor = '" + office + "'");
    };
    // VAL-01, and each head equal to its class's positions with the deductions subtracted.
    const double assets = pos("1000000000"), liabilities = pos("2000000000"), equity = pos("3000000000");
    EXPECT_LE(std::fabs(assets - (liabilities + equity)), 10.0) << "VAL-01";
    // The first digit of a position code gives its class. A description containing "-/-" marks a
    // deduction: positions of 100 and 50 with a deduction of 20 must give a head of 130. The head
    // itself is left out of the sum, or it would be counted against itself. Unlike the
    // cross-checks, this one allows no difference.
    for (const std::string digit : {"1", "2", "3"}) {
      const double detail = Num("SELECT SUM(IF(deskripsi LIKE '%-/-%', -jumlah, jumlah)) FROM " +
                                F("01") + " WHERE sandi_kantor = '" + office + "' AND sandi_pos LIKE '" +
                                digit + "%' AND sandi_pos <> '" + digit + "000000000'");
      EXPECT_EQ(pos(digit + "000000000"), detail) << digit;
    }
    for (const Rule& r : rules) {
      // Work on a copy, since the rule's text with its placeholders is needed again for the next
      // office.
      std::string sql = r.detail;
      // For the whole bank the condition is 1 = 1 and all rows of the detail form are added up.
      // That works only while those forms hold no '000' total row, which would count the amounts
      // twice.
      const std::string cond = office == "000" ? "1 = 1" : "sandi_kantor = '" + office + "'";
      // Replaces one placeholder per turn until none is found. The loop ends because the
      // replacement text never contains the placeholder itself.
      for (size_t p; (p = sql.find("%D%")) != std::string::npos;) sql.replace(p, 3, cond);
      for (size_t p; (p = sql.find("%O%")) != std::string::npos;) sql.replace(p, 3, office);
      EXPECT_LE(std::fabs(pos(r.position) - Num(sql)), 10.0) << r.id << " " << pos(r.position);
    }
  }
  // Not a month of zeros: loans, savings, deposits, the year's income and the borrowings are
  // there, and the balance sheet is the ledger's (acc_history of the month end, each account on
  // its side).
  for (const char* p : {"1000000000", "1104010100", "2102010100", "2102020100", "3105020000", "2201010000"})
    EXPECT_GT(Num("SELECT jumlah FROM " + F("01") + " WHERE sandi_kantor = '000' AND sandi_pos = '" + p + "'"), 0) << p;
  // Accounts with d_or_k 'D' add their balance and the others subtract it, so a credit account
  // under class 1 lowers the assets: 500 on a D account and 80 on another give 420.
  EXPECT_EQ(Num("SELECT jumlah FROM " + F("01") + " WHERE sandi_kantor = '000' AND sandi_pos = '1000000000'"),
            Num("SELECT SUM(IF(p.d_or_k = 'D', 1, -1) * h.saldo_akhir) FROM " + main_ +
                ".acc_history h JOIN " + main_ + ".perkiraan p ON p.kode_perk = h.kode_perk WHERE "
                "h.tanggal = '2025-12-31' AND h.kode_perk LIKE '1%'"));
  EXPECT_EQ(Num("SELECT jumlah FROM " + F("01") + " WHERE sandi_kantor = '000' AND sandi_pos = '2102010100'"),
            Num("SELECT SUM(saldo_akhir) FROM " + main_ + ".tabung"));
  // The closing journal of 31 December is left out: the year's result shows, and it is what the
  // closing journal moved into last year's profit.
  EXPECT_EQ(Num("SELECT jumlah FROM " + F("02") + " WHERE sandi_kantor = '000' AND sandi_pos = '3104040400'"),
            Num("SELECT SUM(d.kredit - d.debet) FROM " + main_ + ".transaksi_detail d JOIN " + main_ +
                ".transaksi_master m ON m.trans_id = d.master_id WHERE m.kode_jurnal = 'CLS' AND "
                "m.tgl_trans = '2025-12-31' AND d.kode_perk = '3040102'"));
  // Forms 09, 10 and 14 carry the offices, not the whole bank; 01, 01_1 and 02 both.
  for (const char* f : {"09", "10", "14"})
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F(f) + " WHERE sandi_kantor IN ('000', '')"), 0) << f;
  // An empty sandi_kantor belongs to the template rows of the core master, so none may be left in
  // a filled form.
  for (const char* f : {"01", "01_1", "02"}) {
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f) + " WHERE sandi_kantor = '000'"), 0) << f;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F(f) + " WHERE sandi_kantor = ''"), 0) << f;
  }
}

TEST_F(LapbulDemoMonth, EveryFormRowIsD01AndTheEdgeRowsAreThere) {
  int64_t rows = 0;
  for (const std::string& t : lapbul::ExportList()) {
    const std::string table = rep_ + ".`202512_0_" + t + "`";
    rows += Count("SELECT COUNT(*) FROM " + table);
    // A NULL flag must count as wrong. Without IFNULL the comparison would yield NULL and the
    // WHERE would skip that row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table + " WHERE IFNULL(flag_detail, '') <> 'D01'"), 0) << t;
  }
  // Guards the loop above, which would also pass if all the tables were empty.
  EXPECT_GT(rows, 200);
  // These forms need at least one row each. 07 and 08 are not in the list, so this check lets them
  // be empty.
  for (const char* f : {"00", "00_1", "00_2", "00_3", "00_4", "00_5", "00_6", "00_8", "00_13", "00_15",
                        "00_16", "00_18", "00_19", "00_20", "00_21", "01", "01_1", "02", "05", "06",
                        "06_1", "09", "10", "11", "12", "14"})
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f)), 0) << f;
  // TRIM lets the code typed with blanks sort and compare as 210; the next check asks for the
  // stored value with its blanks.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(TRIM(jabatan) ORDER BY TRIM(jabatan)) FROM " + F("00_2")), "110,120,210,220");
  // One position code as typed by hand, blanks around it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_2") + " WHERE jabatan = ' 210 '"), 1);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(sandi_pos ORDER BY sandi_pos) FROM " + F("00_8")),
            "0101,0102,0201,0202,0203,0204,0401,0402,0403,0404,0501,0502");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_15")), 12);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_13") + " WHERE path = '../x.pdf'"), 1);
  // The doubled backslash reaches SQL as \_, a literal underscore; a bare _ in LIKE would match
  // any character.
  for (const char* f : {"00_13", "00_19", "00_20", "00_21"})
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F(f) + " WHERE path LIKE '%pdf/lapbul\\_202512\\_0\\_%.pdf'"), 1) << f;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_16") + " WHERE alamat = '###'"), 1);
  // A single customer name carries four awkward characters at once: a slash, a pipe, a tab
  // (CHAR(9)) and a no-break space, which is C2A0 in UTF-8.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_1") + " WHERE nama LIKE '%/%' AND nama LIKE '%|%' AND "
                  "LOCATE(CHAR(9), nama) > 0 AND HEX(nama) LIKE '%C2A0%'"), 1);
  // CONCAT returns NULL as soon as one part is NULL, so IFNULL turns the missing value into text
  // that can be compared.
  EXPECT_EQ(Scalar("SELECT CONCAT(kualitas, '/', IFNULL(pend_bunga_dlm_penyelesaian, 'NULL')) FROM " +
                   F("05") + " WHERE kualitas = '3'"), "3/NULL");
  EXPECT_EQ(Scalar("SELECT CONCAT(gol_debitur, '/', status_restrukturisasi, '/', tanggal_mulai, '/', "
                   "IFNULL(tanggal_akad_awal, 'NULL'), '/', IFNULL(tanggal_akad_akhir, 'NULL')) FROM " +
                   F("06") + " ORDER BY id LIMIT 1"), "81/22/2021-07-01/NULL/NULL");
  // Loans and savings whose customer is known only by the account, or nowhere.
  for (const char* f : {"06", "11"}) {
    // These rows, and those of the next check, are what the listing test relies on to reach the
    // name lookup by account and the "-" fallback.
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f) + " WHERE nomor_cif = ''"), 0) << f;
    // The number is filled in but matches no customer, neither by nasabah_id nor by no_cif_slik.
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f) + " t WHERE t.nomor_cif <> '' AND NOT EXISTS (SELECT 1 FROM " +
                    main_ + ".nasabah n WHERE n.nasabah_id = t.nomor_cif OR n.no_cif_slik = t.nomor_cif)"), 0) << f;
  }
  // YEAR is 0 for a zero date such as 0000-00-00, so no loan may have one as its start or due
  // date.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("06") + " WHERE YEAR(tanggal_mulai) = 0 OR YEAR(tanggal_jatuh_tempo) = 0"), 0);
  // The customer's bureau number: most have one, a few '' and a few '0'.
  const int64_t customers = Count("SELECT COUNT(*) FROM " + main_ + ".nasabah");
  // More than 80 percent, written without a division: of 50 customers at least 41 need a number,
  // as 410 > 400 while 400 > 400 fails.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + main_ + ".nasabah WHERE no_cif_slik NOT IN ('', '0')") * 10, customers * 8);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + main_ + ".nasabah WHERE no_cif_slik = ''"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + main_ + ".nasabah WHERE no_cif_slik = '0'"), 0);
  // Templates: the position rows of the core masters.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + main_ + ".lbi_2018_01 WHERE sandi_kantor = '' AND kode_perk LIKE '%;%'"), 0);
  // Unlike lbi_2018_01, whose template rows have an empty office, these masters hold rows of
  // office 001 alone.
  for (const char* t : {"lbi_2018_09", "lbi_2018_10", "lbi_2018_14", "lbi_2018_00_18"}) {
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + main_ + "." + t), 0) << t;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + "." + t + " WHERE sandi_kantor <> '001'"), 0) << t;
  }

  // A second fill gives the same month.
  std::map<std::string, std::string> first;
  // Content is used instead of Checksum because the checksum would also cover the ids, which
  // change on a refill.
  for (const char* f : {"00_1", "00_16", "01", "02", "06", "06_1", "09", "11", "12"}) first[f] = Content(f);
  // The tables are already full here, so a fill that appended instead of replacing would change
  // the row count inside Content.
  ASSERT_EQ(DemoBank("--fill-lapbul 202512_0"), 0);
  for (const auto& [f, content] : first) EXPECT_EQ(Content(f), content) << f;
}

TEST_F(LapbulDemoMonth, DuplicateStatusAndDeleteOnTheFilledMonth) {
  auto r = Call("POST", "/api/lapbul/duplicate-laporan",
                R"({"source_id":)" + std::to_string(report_id_) + R"(,"target_jenis":"1"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Laporan berhasil diduplikasi");
  // The copy keeps the period of its source and takes target_jenis as its suffix, so 202512_0
  // becomes 202512_1.
  EXPECT_EQ(r.body["responseData"]["prefix_table"], "202512_1");
  const int64_t dup = r.body["responseData"]["id"].get<int64_t>();
  EXPECT_EQ(Tables("202512_1"), 45);
  // Compares row counts form by form, not the values in the rows.
  for (const std::string& t : lapbul::ExportList())
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".`202512_1_" + t + "`"),
              Count("SELECT COUNT(*) FROM " + rep_ + ".`202512_0_" + t + "`")) << t;
  // Two empty tables would have equal counts too, so one form is checked to hold real data.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("06", "202512_1")), 20);

  // The new status arrives in "status" while "status_lapor" is empty; the empty one must not win.
  r = Call("POST", "/api/lapbul/update-status-laporan",
           R"({"id":)" + std::to_string(dup) +
               R"(,"status_lapor":"","status":"Sudah Lapor","prefix_table":"202512_1","periode":"202512"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Scalar("SELECT status_lapor FROM " + main_ + ".status_pelaporan WHERE id=" + std::to_string(dup)),
            "Sudah Lapor");
  // The source report shares the period, so this shows that the update touched the row of the
  // given id and not the whole month.
  EXPECT_EQ(Scalar("SELECT status_lapor FROM " + main_ + ".status_pelaporan WHERE id=" + std::to_string(report_id_)),
            "Draft");

  // A report of another kind with the same prefix_table as the monthly report. Deleting it through
  // this route must be refused, or the 45 tables of 202512_0 would go with it.
  Exec("INSERT INTO " + main_ + ".status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
       "VALUES ('SLIK', 'SLIK Desember 2025', '202512', '202512_0')");
  const std::string slik = Scalar("SELECT id FROM " + main_ + ".status_pelaporan WHERE kode_laporan='SLIK'");
  // Taken after the SLIK row is inserted, so that the comparison below covers the delete call
  // alone.
  const std::string register_before = Checksum(main_ + ".status_pelaporan");
  r = Call("POST", "/api/lapbul/delete-laporan", R"({"id":)" + slik + "}");
  EXPECT_EQ(r.code(), "99") << r.raw;
  // rfind with start position 0 finds the text only at the very beginning, which makes this a
  // "starts with" test.
  EXPECT_EQ(r.message().rfind("laporan tidak ditemukan: ", 0), 0u) << r.message();
  EXPECT_EQ(Tables("202512_0"), 45);
  EXPECT_EQ(Tables("202512_1"), 45);
  EXPECT_EQ(Checksum(main_ + ".status_pelaporan"), register_before);
}

TEST_F(LapbulDemoMonth, ListingNamesCountsAndExport) {
  const std::string f06 = F("06");
  // Page 2 at 20 rows a page skips the first 20, hence the OFFSET 20 in the query below.
  auto r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&page=2&limit=20");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw.substr(0, 400);
  EXPECT_EQ(r.body["total"], Count("SELECT COUNT(*) FROM " + f06));
  const auto want_ids = Column("SELECT id FROM " + f06 + " ORDER BY id LIMIT 20 OFFSET 20");
  ASSERT_EQ(r.body["rows"].size(), 20u);
  // Column returns strings, so the ids in the JSON must be strings as well, in ascending order of
  // id.
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(r.body["rows"][i]["id"], want_ids[i]) << i;
  const auto& cols = r.body["columns"];
  size_t at = 0;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i]["name"] == "nama_nasabah") at = i;
  // 0 means the column was not found or has none before it; stopping here keeps at - 1 from
  // wrapping round.
  ASSERT_GT(at, 0u);
  EXPECT_EQ(cols[at - 1]["name"], "nomor_cif");

  // Every row's name by the rule, in SQL: the customer number, else the bureau number (not ''
  // nor '0'), else the owner of the account, else "-".
  const std::string name_sql =
      "SELECT t.id, COALESCE((SELECT n.nama_nasabah FROM " + main_ + ".nasabah n WHERE n.nasabah_id "
      "= t.nomor_cif AND n.nama_nasabah <> '' LIMIT 1), (SELECT n.nama_nasabah FROM " + main_ +
      ".nasabah n WHERE t.nomor_cif NOT IN ('', '0') AND n.no_cif_slik = t.nomor_cif AND "
      "n.nama_nasabah <> '' LIMIT 1), (SELECT n.nama_nasabah FROM " + main_ + ".kredit k JOIN " +
      main_ + ".nasabah n ON n.nasabah_id = k.nasabah_id WHERE t.no_rekening <> '' AND k.no_rekening "
      "= t.no_rekening LIMIT 1), '-') FROM " + f06 + " t ORDER BY t.id";
  std::map<std::string, std::string> want;
  for (const auto& row : pool_->Query(name_sql).rows) want[*row[0]] = row[1].value_or("");
  // The limit is set high so that all rows come in one page; the size check that follows would
  // fail if some were cut off.
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&limit=5000");
  ASSERT_EQ(r.body["rows"].size(), want.size());
  // Count the two fallbacks, so that the comparison cannot pass on rows that were all named by
  // customer number.
  int by_account = 0, unnamed = 0;
  for (const auto& row : r.body["rows"]) {
    const std::string id = row["id"];
    EXPECT_EQ(row["nama_nasabah"], want[id]) << id;
    // An empty customer number with a name beside it can only have been resolved through the
    // account.
    if (row["nomor_cif"] == "" && row["nama_nasabah"] != "-") ++by_account;
    if (row["nama_nasabah"] == "-") ++unnamed;
  }
  EXPECT_GT(by_account, 0);
  EXPECT_GT(unnamed, 0);

  // A comma-separated value selects several qualities at once, and both count and total must
  // follow the filter.
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&kualitas=3,4,5");
  const int64_t bad = Count("SELECT COUNT(*) FROM " + f06 + " WHERE kualitas IN ('3','4','5')");
  EXPECT_GT(bad, 0);
  EXPECT_EQ(r.body["count"], bad);
  EXPECT_EQ(r.body["total"], bad);

  r = Call("GET", "/api/lapbul/form0600/export?prefixTable=202512_0&kualitas=5");
  ASSERT_EQ(r.status, 200) << r.raw.substr(0, 300);
  EXPECT_EQ(disposition_, "attachment; filename=\"lbi_2018_06.xlsx\"");
  // The response body is the workbook itself, so the raw text is handed to the reader.
  utils::XlsxReader book(r.raw);
  ASSERT_EQ(book.SheetNames(), std::vector<std::string>{"Data"});
  int64_t sheet_rows = 0;
  book.ReadRows(0, [&](uint32_t, const std::vector<std::string>&) {
    ++sheet_rows;
    return true;
  });
  // The first sheet row holds the headings: 7 loans of quality 5 make 8 rows in the sheet.
  EXPECT_EQ(sheet_rows - 1, Count("SELECT COUNT(*) FROM " + f06 + " WHERE kualitas = '5'"));

  // A page is capped at 5000 rows; the asked limit is echoed.
  const std::string f11 = F("11");
  const int64_t have = Count("SELECT COUNT(*) FROM " + f11);
  // Keeps the number of rows to add, 5001 - have, at 1 or more.
  ASSERT_LT(have, 5001);
  // Tops the form up to exactly 5001 rows, one above the cap: with 40 present, n runs from 1 to
  // 4961. The raised max_recursive_iterations keeps a lower server limit from ending the series
  // early.
  Exec("SET STATEMENT max_recursive_iterations=100000 FOR INSERT INTO " + f11 +
       " (flag_detail, sandi_kantor, nomor_cif, no_rekening, nominal) WITH RECURSIVE s(n) AS (SELECT 1 "
       "UNION ALL SELECT n+1 FROM s WHERE n < " + std::to_string(5001 - have) + ") SELECT 'D01', '001', "
       "CONCAT('T', n), CONCAT('TAB', n), 0 FROM s");
  r = Call("GET", "/api/lapbul/form1100?prefixTable=202512_0&limit=10000");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw.substr(0, 400);
  EXPECT_EQ(r.body["rows"].size(), 5000u);
  EXPECT_EQ(r.body["limit"], 10000);
  EXPECT_EQ(r.body["total"], 5001);

  // Both names are real tables of the core database but not forms, so the form route must refuse
  // them for reading and for deleting.
  for (const auto& [method, path] : {std::pair<std::string, std::string>{"GET", "/api/lapbul/nasabah?db=main"},
                                     {"DELETE", "/api/lapbul/status_pelaporan"}}) {
    r = Call(method, path, R"({"id":1})");
    // The default is true, so an answer without "success" fails the check as well.
    EXPECT_FALSE(r.body.value("success", true)) << path;
    EXPECT_EQ(r.body.value("error", "").rfind("Form Lapbul tidak dikenal: ", 0), 0u) << path << r.raw;
  }
  // The register still holds its one report, so the refused DELETE removed nothing.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + ".status_pelaporan"), 1);
}

TEST_F(LapbulDemoMonth, WritesBulkInsertAndMappingOnTheFilledMonth) {
  const std::string f01 = F("01");
  const int64_t rows01 = Count("SELECT COUNT(*) FROM " + f01);
  // An empty id asks for an insert; the same route with an id further down makes an update.
  auto r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0",
                R"({"id":"","sandi_kantor":"001","sandi_pos":"1000000000","jumlah":"1500.5"})");
  ASSERT_EQ(r.body.value("mode", ""), "insert") << r.raw;
  // The row just inserted has the highest running number.
  const std::string id = Scalar("SELECT MAX(id) FROM " + f01);
  // flag_detail was not sent, yet the row must carry D01 like the filled ones, and 1500.5 is
  // stored with two decimals.
  EXPECT_EQ(Scalar("SELECT CONCAT(sandi_kantor, '/', jumlah, '/', flag_detail) FROM " + f01 + " WHERE id=" + id),
            "001/1500.50/D01");
  r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0", R"({"id":)" + id + R"(,"jumlah":2000})");
  EXPECT_EQ(r.body.value("mode", ""), "update") << r.raw;
  // Only jumlah was sent, so saldo_real has to follow it.
  EXPECT_EQ(Scalar("SELECT saldo_real FROM " + f01 + " WHERE id=" + id), "2000.00");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f01), rows01 + 1);

  for (const char* path : {"/uploads/pdf/satu.pdf", "/uploads/pdf/dua.pdf"}) {
    r = Call("POST", "/api/lapbul/form0019?prefixTable=202512_0", std::string(R"({"path":")") + path + "\"}");
    EXPECT_EQ(r.code(), "00") << r.raw;
  }
  // This form keeps one path. GROUP_CONCAT would list several joined by commas, so the result
  // shows that the second post replaced the first, and the row from the fill as well.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(path) FROM " + F("00_19")), "/uploads/pdf/dua.pdf");

  r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0", R"({"foo":"x"})");
  EXPECT_EQ(r.message(), "Tidak ada kolom yang valid untuk disimpan");
  // Neither this refused write nor the refused delete below may change the row count reached by
  // the one insert.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f01), rows01 + 1);
  r = Call("DELETE", "/api/lapbul/form0100?prefixTable=202512_0", R"({"id":"abc"})");
  EXPECT_EQ(r.message(), "ID tidak valid");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f01), rows01 + 1);

  // Bulk insert into the filled Form 11: all or nothing with `replace`, else row by row.
  const std::string f11 = F("11");
  // Needed for the replace case: a row count alone would miss old rows swapped for the same number
  // of new ones.
  const std::string before = Checksum(f11);
  const int64_t rows11 = Count("SELECT COUNT(*) FROM " + f11);
  ASSERT_GT(rows11, 0);
  // The first two rows are valid and the third has "x" as its date, so the failure comes after
  // good rows have been handled.
  const std::string rows =
      R"([{"flag_detail":"D01","sandi_kantor":"001","nomor_cif":"B1","tgl_mulai":"2025-12-01","nominal":"10"},)"
      R"({"flag_detail":"D01","sandi_kantor":"002","nomor_cif":"B2","tgl_mulai":"2025-12-02","nominal":"20"},)"
      R"({"flag_detail":"D01","sandi_kantor":"001","nomor_cif":"B3","tgl_mulai":"x","nominal":"30"}])";
  r = Call("POST", "/api/lapbul/raw-bulk-insert",
           R"({"table":"lbi_2018_11","prefixTable":"202512_0","replace":true,"rows":)" + rows + "}");
  EXPECT_EQ(r.code(), "99") << r.raw;
  // The message counts rows from 1, so the third row is "baris 3".
  EXPECT_NE(r.message().find("baris 3"), std::string::npos) << r.message();
  // With replace, the old rows must survive the failure and B1 and B2 must not stay behind.
  EXPECT_EQ(Checksum(f11), before);
  r = Call("POST", "/api/lapbul/raw-bulk-insert",
           R"({"table":"lbi_2018_11","prefixTable":"202512_0","rows":)" + rows + "}");
  // Without replace, the same input keeps the two good rows and reports the third as failed.
  EXPECT_EQ(r.message(), "Berhasil bulk insert 2 baris") << r.raw;
  EXPECT_EQ(r.body["data"]["failed"], 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f11), rows11 + 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f11 + " WHERE nomor_cif IN ('B1', 'B2')"), 2);

  // Ledger mapping of Form 01: the core master and a reporting copy both change.
  Exec("CREATE TABLE " + rep_ + ".lbi_2018_01 LIKE " + main_ + ".lbi_2018_01");
  // The copy takes the ids along, so one id points to the same position row in both databases.
  Exec("INSERT INTO " + rep_ + ".lbi_2018_01 SELECT * FROM " + main_ + ".lbi_2018_01");
  // MIN picks one row, as the mapping request addresses a row by its id.
  const std::string pos = Scalar("SELECT MIN(id) FROM " + main_ + ".lbi_2018_01 WHERE sandi_pos = '1101010000'");
  r = Call("POST", "/api/lapbul/mapping", R"({"tab":"01","rows":[{"id":)" + pos + R"(,"kode_perk":"101;102"}]})");
  // The raw text is compared, so the order of the keys and the closing newline count too.
  EXPECT_EQ(r.raw, R"({"responseCode":"00","responseMessage":"Mapping berhasil disimpan","success":true})"
                   "\n");
  for (const std::string& d : {main_, rep_})
    EXPECT_EQ(Scalar("SELECT kode_perk FROM " + d + ".lbi_2018_01 WHERE id=" + pos), "101;102") << d;
  // One row exactly: the mapping must not spread to other rows of the master.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + ".lbi_2018_01 WHERE kode_perk = '101;102'"), 1);
}

}  // namespace
}  // namespace rovalt::testing
