// Dynamic form reads and writes, raw tables and the ledger mapping on a real MariaDB.
#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

// A bank with one created month, 202512_0, whose form 0600 table holds 45 loans. The loans'
// customer keys are chosen so that a listing has to find names in different ways, and some loans
// find none. Tests derive their expected names, counts and ids from the formula in SetUp, so a
// change to it has to be carried into them.
class LapbulForms : public LapbulBank {
 protected:
  // The base SetUp must run first, since it provides the schema names used here, and CreateReport
  // must come before the INSERT, which writes into the month's own table. The CASE takes its first
  // match: loan 35 divides by both 5 and 7 and gets C1, while loan 22 gets CIF "0" and so can be
  // named only by its account R4. The grade is 1 + n%5, giving nine loans for each of the grades 1
  // to 5.
  void SetUp() override {
    LapbulBank::SetUp();
    CreateReport("2025", "12", "0");
    f06_ = rep_ + ".`202512_0_lbi_2018_06`";
    // 45 loans: every fifth found by CIF, every seventh by SLIK CIF, R4 only by its account;
    // "0" matches no SLIK CIF.
    Exec("INSERT INTO " + f06_ + " (flag_detail, nomor_cif, no_rekening, kualitas, tgl_mulai) "
         "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM s WHERE n<45) "
         "SELECT 'D01', CASE WHEN n%5=0 THEN 'C1' WHEN n%7=0 THEN 'S1' WHEN n%11=0 THEN '0' ELSE "
         "CONCAT('X', n) END, CASE WHEN n=22 THEN 'R4' ELSE '' END, CAST(1 + n%5 AS CHAR), "
         "'2024-01-31' FROM s");
  }
  // Schema-qualified name of the month's form 0600 table with its backticks already in place,
  // ready to be joined into SQL without further quoting.
  std::string f06_;
};

// Checks paging, name lookup and filters on form 0600. The customer table is dropped only at the
// end, because the earlier steps need its names.
TEST_F(LapbulForms, ListingPagesWithNames) {
  // Page 2 at 20 rows a page skips loans 1 to 20, so ids 21 to 40 are expected. The total stays at
  // 45, while count is the number of rows on this page.
  auto r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&page=2&limit=20");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw;
  EXPECT_EQ(r.body["total"], 45);
  EXPECT_EQ(r.body["count"], 20);
  EXPECT_EQ(r.body["limit"], 20);
  const auto& rows = r.body["rows"];
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0]["id"], "21");
  EXPECT_EQ(rows[19]["id"], "40");
  EXPECT_EQ(rows[0]["tgl_mulai"], "2024-01-31");
  for (const auto& row : rows) {
    const int n = std::stoi(row["id"].get<std::string>());
    // Repeats the fixture's CASE in the same order. On this page 25 is Budi by CIF, 28 is Budi by
    // SLIK CIF, 22 is named through its account, and 33 has CIF "0" without an account and so
    // shows "-".
    std::string want = n % 5 == 0 ? "Budi" : n % 7 == 0 ? "Budi" : n == 22 ? "Rekening Saja" : "-";
    EXPECT_EQ(row["nama_nasabah"], want) << n;
  }
  EXPECT_EQ(r.body["data"], rows);
  const auto& cols = r.body["columns"];
  // The name column has to stand directly after nomor_cif. The loop starts at 1 so that cols[i -
  // 1] exists.
  for (size_t i = 1; i < cols.size(); ++i) {
    if (cols[i]["name"] == "nama_nasabah") {
      EXPECT_EQ(cols[i - 1]["name"], "nomor_cif");
    }
  }

  // Grades 3, 4 and 5 belong to loans with n%5 of 2, 3 and 4, which makes 27 rows. No limit is
  // given, so they all come at once and total equals count.
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&kualitas=3,4,5");
  EXPECT_EQ(r.body["count"], Count("SELECT COUNT(*) FROM " + f06_ + " WHERE kualitas IN ('3','4','5')"));
  EXPECT_EQ(r.body["total"], r.body["count"]);

  // The name filter ignores letter case and matches part of the name: "rekening" finds "Rekening
  // Saja", which only loan 22 has. The total is counted with the filter applied.
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&nama_nasabah=rekening&limit=10");
  ASSERT_EQ(r.body["rows"].size(), 1u) << r.raw;
  EXPECT_EQ(r.body["rows"][0]["id"], "22");
  EXPECT_EQ(r.body["total"], 1);

  // With noJoin the name key is absent from the row, not merely null or "-".
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&noJoin=true&limit=5");
  EXPECT_FALSE(r.body["rows"][0].contains("nama_nasabah"));

  // Without the customer table the rows still come, without names.
  Exec("DROP TABLE " + main_ + ".nasabah");
  // Grade 2 belongs to the nine loans with n%5 = 1, more than the limit of 5, so the total has to
  // come from a real count that works without the customer table.
  r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&limit=5&kualitas=2");
  ASSERT_TRUE(r.body.value("success", false)) << r.raw;
  EXPECT_EQ(r.body["total"], Count("SELECT COUNT(*) FROM " + f06_ + " WHERE kualitas='2'"));
  EXPECT_FALSE(r.body["rows"][0].contains("nama_nasabah"));
}

// A page's names come from keyed reads of its own keys; they must be the names the whole listing
// (one lookup per row) gives, blank names and the key's letter case and trailing spaces included.
TEST_F(LapbulForms, PagedNamesAgreeWithTheWholeListingAndTheCountComesApart) {
  // C6 has a blank name and its number is also the SLIK CIF of C7, so a lookup of C6 goes on to
  // "Tujuh". S8 belongs to two customers, the first without a name. C9 has a blank SLIK CIF, which
  // must not give its name to loans with a blank CIF.
  Exec("INSERT INTO " + main_ + ".nasabah VALUES ('C6', 'S6', ''), ('C7', 'C6', 'Tujuh'), "
       "('C8a', 'S8', ''), ('C8b', 'S8', 'Kedua'), ('C9', ' ', 'Spasi')");
  // The ids start at 146 to stay clear of the fixture's 1 to 45. The keys cover another letter
  // case with a trailing space, a missing CIF, a blank CIF and a lower-case account number.
  Exec("INSERT INTO " + f06_ + " (id, flag_detail, nomor_cif, no_rekening, kualitas) VALUES "
       "(146, 'D01', 'c1 ', '', '1'), (147, 'D01', 'C6', '', '1'), (148, 'D01', 'S8', '', '1'), "
       "(149, 'D01', '0', 'R4', '1'), (150, 'D01', NULL, 'r4', '1'), (151, 'D01', ' ', '', '1')");
  // Names fixed by hand for the special rows. Without them the whole listing and the pages could
  // agree on the same wrong name and the test would still pass.
  struct Case {
    int id;
    const char* name;
  } cases[] = {
      {146, "Budi"}, {147, "Tujuh"}, {148, "-"}, {149, "Rekening Saja"}, {150, "Rekening Saja"}, {151, "-"},
  };
  // Without a limit the reply holds every row at once; its names are the reference for the paged
  // reads below.
  auto whole = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0");
  ASSERT_TRUE(whole.body.value("success", false)) << whole.raw;
  std::map<std::string, json::Json> expected;
  for (const auto& row : whole.body["rows"]) expected[row["id"].get<std::string>()] = row["nama_nasabah"];
  // The fixture's 45 loans plus the 6 added here. The map is keyed by id, so a repeated row would
  // make it smaller.
  ASSERT_EQ(expected.size(), 51u);
  for (const auto& c : cases) {
    ASSERT_TRUE(expected.count(std::to_string(c.id))) << c.id;
    EXPECT_EQ(expected.at(std::to_string(c.id)), c.name) << c.id;
  }
  // With namesLater the names a bureau-number read decides come on a second line; merged, the
  // page is the same.
  size_t waited = 0;
  // Both name modes run with both page sizes. At 7 rows a page the 51 loans take eight pages, the
  // last with 2 rows; at 100 they fit on one.
  for (const bool later : {false, true}) {
    for (const int limit : {7, 100}) {
      size_t seen = 0;
      // The loop ends by rows seen and not by a total, as the pages come without one. The check
      // for empty rows below stops the test if paging runs dry early, which would otherwise loop
      // forever.
      for (int page = 1; seen < expected.size(); ++page) {
        auto r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&noCount=true&limit=" +
                                 std::to_string(limit) + "&page=" + std::to_string(page) +
                                 (later ? "&namesLater=true" : ""));
        // The raw text is split by hand because the reply may be two JSON documents, each ended by
        // a newline, which one parse would refuse.
        const size_t eol = r.raw.find('\n');
        ASSERT_NE(eol, std::string::npos) << r.raw;
        json::Json body = json::Json::parse(r.raw.substr(0, eol), nullptr, false);
        ASSERT_TRUE(body.value("success", false)) << r.raw;
        EXPECT_FALSE(body.contains("total")) << "a page asked without its count was counted";
        json::Json& rows = body["rows"];
        ASSERT_FALSE(rows.empty()) << page;
        const std::string rest = r.raw.substr(eol + 1);
        // Even with namesLater a page may have nothing to wait for. It then has no namesPending
        // key and nothing follows its first line.
        if (!later || !body.contains("namesPending")) {
          EXPECT_EQ(rest, "") << "a second line without waiting names";
        } else {
          ASSERT_TRUE(body["namesPending"].is_array() && !body["namesPending"].empty()) << r.raw;
          json::Json second = json::Json::parse(rest, nullptr, false);
          ASSERT_TRUE(second.contains("names")) << rest;
          EXPECT_EQ(rest.back(), '\n');
          EXPECT_EQ(second["names"].size(), body["namesPending"].size()) << rest;
          // namesPending lists zero-based positions within this page's rows, not loan ids. The
          // second line's names are keyed by the same positions written as text, so position 3 is
          // found under "3".
          for (const auto& at : body["namesPending"]) {
            const size_t i = at.get<size_t>();
            ASSERT_LT(i, rows.size());
            EXPECT_TRUE(rows[i]["nama_nasabah"].is_null()) << "a waiting row came with a name";
            // Puts the late name into its row, so the comparison below is the same for both modes.
            rows[i]["nama_nasabah"] = second["names"][std::to_string(i)];
            ++waited;
          }
        }
        for (const auto& row : rows) {
          ASSERT_TRUE(expected.count(row["id"].get<std::string>())) << row["id"];
          EXPECT_EQ(row["nama_nasabah"], expected.at(row["id"].get<std::string>()))
              << "id " << row["id"] << (later ? " (names later)" : "");
          ++seen;
        }
      }
      // The loop stops once enough rows are seen, so this catches the other direction: a row
      // repeated on two pages would push the count past 51.
      EXPECT_EQ(seen, expected.size());
    }
  }
  // Unknown numbers ("X…"), bureau numbers ("S1", "S8") and a customer without a name ("C6")
  // make rows wait.
  EXPECT_GT(waited, 0u);

  // The last filter expects 3: loan 22 and the added loans 149 and 150, all named through account
  // R4.
  struct CountCase {
    std::string filter;
    int64_t want;
  } counts[] = {
      {"", Count("SELECT COUNT(*) FROM " + f06_)},
      {"&kualitas=3", Count("SELECT COUNT(*) FROM " + f06_ + " WHERE kualitas='3'")},
      {"&nama_nasabah=rekening", 3},
  };
  for (const auto& c : counts) {
    // countOnly takes precedence over page and limit: the reply has the total and no rows key. The
    // same filter read as an ordinary page must give the same total.
    auto r = Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&countOnly=true&page=1&limit=1" + c.filter);
    ASSERT_TRUE(r.body.value("success", false)) << r.raw;
    EXPECT_EQ(r.body["total"], c.want) << c.filter;
    EXPECT_FALSE(r.body.contains("rows")) << c.filter;
    EXPECT_EQ(Call("GET", "/api/lapbul/form0600?prefixTable=202512_0&limit=5" + c.filter).body["total"], c.want)
        << c.filter;
  }
}

// Covers the row cap of a page, the order and template rows of a position form, the reply shapes,
// and the column and distinct-value routes.
TEST_F(LapbulForms, PageIsCappedAndPositionFormsSkipTemplates) {
  const std::string f11 = rep_ + ".`202512_0_lbi_2018_11`";
  // The sequence recurses 5001 levels, so the server's recursion limit is raised for this one
  // statement; a lower limit could end it early. 5001 is one row more than a page may hold, the
  // smallest number that shows the cap.
  Exec("SET STATEMENT max_recursive_iterations=100000 FOR INSERT INTO " + f11 +
       " (flag_detail, nomor_cif) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL "
       "SELECT n+1 FROM s WHERE n<5001) SELECT 'D01', CONCAT('N', n) FROM s");
  auto r = Call("GET", "/api/lapbul/form1100?prefixTable=202512_0&limit=10000");
  // The cap applies to the rows only. The reply repeats the limit that was asked for, 10000, and
  // still counts all 5001 rows.
  EXPECT_EQ(r.body["rows"].size(), 5000u);
  EXPECT_EQ(r.body["limit"], 10000);
  EXPECT_EQ(r.body["total"], 5001);

  // Office 002 is inserted before 001, so finding 001 first shows that the listing sorts by office
  // and not by insertion.
  Exec("INSERT INTO " + rep_ + ".`202512_0_lbi_2018_01` (flag_detail, sandi_kantor, sandi_pos) "
       "VALUES ('D01','002','1'),('D01','001','2')");
  r = Call("GET", "/api/lapbul/form0100?prefixTable=202512_0");
  // The table also holds rows with a NULL or empty office code, as the distinct values further
  // down show. The listing leaves them out and gives only the two rows inserted here.
  ASSERT_EQ(r.body["rows"].size(), 2u) << r.raw;
  EXPECT_EQ(r.body["rows"][0]["sandi_kantor"], "001");

  // The bare list without prefix, limit or withTotal; the one-row form's object on periode.
  r = Call("GET", "/api/lapbul/form0100?db=core");
  ASSERT_TRUE(r.body.is_array()) << r.raw;
  EXPECT_EQ(r.body.size(), 1u);
  r = Call("GET", "/api/lapbul/form00?prefixTable=202512_0");
  EXPECT_TRUE(r.body.is_array());
  // The same form answers with a bare array when periode is absent and with an object carrying a
  // total when it is given.
  r = Call("GET", "/api/lapbul/form00?prefixTable=202512_0&periode=202512");
  EXPECT_EQ(r.body["total"], 0);

  r = Call("GET", "/api/lapbul/form0100/columns?prefixTable=202512_0");
  EXPECT_EQ(r.body["table"], "lbi_2018_01");
  EXPECT_EQ(r.body["columns"].size(), 9u);
  // The four values are 001, 002, NULL and the empty code. They come from the whole table,
  // including the rows that the listing leaves out.
  r = Call("GET", "/api/lapbul/form0100/distinct?prefixTable=202512_0&column=sandi_kantor");
  ASSERT_EQ(r.status, 200) << r.raw;
  // NULL and the empty code are two "(Blanks)" entries.
  EXPECT_EQ(r.body["values"].size(), 4u);
  // A column the form does not have is refused before any SQL, whatever its spelling; the
  // column's name in another letter case is the column.
  r = Call("GET", "/api/lapbul/form0100/distinct?prefixTable=202512_0&column=SANDI_KANTOR");
  EXPECT_EQ(r.status, 200) << r.raw;
  // An unknown plain name, a name that breaks out of its backticks, one with a trailing semicolon
  // and one outside ASCII all end in the same refusal.
  for (const std::string column : {"nope", "sandi_kantor`,(SELECT 1)", "id;", "\xE2\x80\xAE"}) {
    r = Call("GET", "/api/lapbul/form0100/distinct?prefixTable=202512_0&column=" + column);
    EXPECT_EQ(r.status, 400) << column << " " << r.raw;
    EXPECT_EQ(r.body["success"], false) << column;
    EXPECT_EQ(r.body["error"].get<std::string>().rfind("kolom tidak dikenal: ", 0), 0u) << r.raw;
  }
}

// Table names that are not report forms, and a malformed prefix, must be refused for reads and
// writes alike. The status depends on the route: the distinct and export routes answer 400, the
// others answer 200 with success false.
TEST_F(LapbulForms, UnknownFormsAndPrefixesAreRefusedBeforeSql) {
  struct Case {
    std::string method, target;
    int status;
  } cases[] = {
      {"GET", "/api/lapbul/nasabah?db=main", 200},
      {"DELETE", "/api/lapbul/status_pelaporan", 200},
      {"POST", "/api/lapbul/status_pelaporan", 200},
      {"GET", "/api/lapbul/sys_daftar_user/columns", 200},
      {"GET", "/api/lapbul/nasabah/distinct?column=nama_nasabah", 400},
      {"GET", "/api/lapbul/nasabah/export", 400},
      {"GET", "/api/lapbul/form0600?prefixTable=202512_0`;x", 200},
  };
  for (const auto& c : cases) {
    // The same body goes with every method, so the DELETE and POST cases carry a usable id and
    // their refusal cannot be put down to a missing one.
    auto r = Call(c.method, c.target, R"({"id":1})");
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.status == 200) {
      EXPECT_FALSE(r.body.value("success", true)) << c.target;
      const std::string err = r.body.value("error", "");
      // Either refusal will do: the unknown form or, for the last case, the prefix with a stray
      // backtick.
      EXPECT_TRUE(err.rfind("Form Lapbul tidak dikenal: ", 0) == 0 ||
                  err.rfind("prefix tabel tidak valid: ", 0) == 0)
          << err;
    }
  }
  // The DELETE and POST above named this table with id 1, so its single row must still be there
  // and no second one may have been added.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + ".status_pelaporan"), 1);
}

// The file is named after the plain table, without the month prefix. An xlsx file is a ZIP
// archive, hence the "PK" at its start.
TEST_F(LapbulForms, ExportIsAWorkbook) {
  auto r = Call("GET", "/api/lapbul/form0600/export?prefixTable=202512_0&kualitas=5");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(disposition_, "attachment; filename=\"lbi_2018_06.xlsx\"");
  EXPECT_EQ(r.raw.substr(0, 2), "PK");
}

// Walks the one-row save and delete through their rules: when a save inserts or updates, which
// names are accepted, and what is refused.
TEST_F(LapbulForms, WritesInsertUpdateAndRefuseJunk) {
  // An empty id counts as no id, so this inserts. The prefix in the address wins over the one in
  // the body, as the reads from the 202512_0 table below show. The row gets flag_detail "D01" by
  // default, and jumlah is stored in saldo_real.
  auto r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0",
                R"({"id":"","sandi_kantor":"001","sandi_pos":"1000000000","jumlah":"1500.5","prefixTable":"202501_0"})");
  ASSERT_EQ(r.body.value("mode", ""), "insert") << r.raw;
  const std::string f01 = rep_ + ".`202512_0_lbi_2018_01`";
  const std::string id = Scalar("SELECT id FROM " + f01 + " WHERE sandi_kantor='001'");
  EXPECT_EQ(Scalar("SELECT flag_detail FROM " + f01 + " WHERE id=" + id), "D01");
  EXPECT_EQ(Scalar("SELECT saldo_real FROM " + f01 + " WHERE id=" + id), "1500.50");
  // Both names of the same column are sent with different values; jumlah wins, so 2000.00 is
  // stored and not 5.
  r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0",
           R"({"id":)" + id + R"(,"jumlah":2000,"saldo_real":5})");
  EXPECT_EQ(r.body.value("mode", ""), "update") << r.raw;
  EXPECT_EQ(Scalar("SELECT saldo_real FROM " + f01 + " WHERE id=" + id), "2000.00");

  const std::string before = Scalar("SELECT COUNT(*) FROM " + f01);
  r = Call("POST", "/api/lapbul/form0100?prefixTable=202512_0", R"({"foo":"x"})");
  EXPECT_EQ(r.message(), "Tidak ada kolom yang valid untuk disimpan");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + f01), before);

  // A document form keeps a single row: the second post replaces the first. GROUP_CONCAT would
  // show "a.pdf,b.pdf" if both had stayed.
  for (const char* path : {"a.pdf", "b.pdf"}) {
    r = Call("POST", "/api/lapbul/form0019?prefixTable=202512_0", std::string(R"({"path":")") + path + "\"}");
    EXPECT_EQ(r.code(), "00") << r.raw;
  }
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(path) FROM " + rep_ + ".`202512_0_lbi_2018_00_19`"), "b.pdf");

  // The one-row form needs no id: the first save inserts and the second updates that same row.
  for (int i = 0; i < 2; ++i) {
    r = Call("POST", "/api/lapbul/form00?prefixTable=202512_0", R"({"keterangan":"v)" + std::to_string(i) + "\"}");
    EXPECT_EQ(r.body.value("mode", ""), i == 0 ? "insert" : "update") << r.raw;
  }
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(keterangan) FROM " + rep_ + ".`202512_0_lbi_2018_00`"), "v1");

  // An id that matches no row leads to an insert under that very id. nama_nasabah, which the
  // listing adds from the customer table, does not stop the save.
  r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0", R"({"id":9999,"nomor_cif":"Z","nama_nasabah":"x"})");
  EXPECT_EQ(r.body.value("mode", ""), "insert") << r.raw;
  EXPECT_EQ(Scalar("SELECT nomor_cif FROM " + f06_ + " WHERE id=9999"), "Z");

  // Text that is no number, zero and a missing id are all refused; the delete after them shows
  // that a number sent as text is accepted.
  for (const char* bad : {R"({"id":"abc"})", R"({"id":0})", "{}"}) {
    r = Call("DELETE", "/api/lapbul/form0600?prefixTable=202512_0", bad);
    EXPECT_EQ(r.message(), "ID tidak valid") << bad;
  }
  r = Call("DELETE", "/api/lapbul/form0600?prefixTable=202512_0", R"({"id":"9999"})");
  EXPECT_EQ(r.message(), "Record berhasil dihapus");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f06_ + " WHERE id=9999"), 0);
  r = Call("POST", "/api/lapbul/form0600", "[]");
  EXPECT_EQ(r.message(), "Payload JSON tidak valid");
}

// A value that does not fit its column is refused with the field, before anything is written;
// an import cuts a long text and says so.
TEST_F(LapbulForms, BadEditsAreRefusedWithTheFieldAndWriteNothing) {
  const std::string id = Scalar("SELECT MIN(id) FROM " + f06_);
  // A checksum over the table's contents shows a changed value in an existing row, which a row
  // count would miss.
  const auto checksum = [&] {
    return pool_->Query("CHECKSUM TABLE " + f06_).rows[0][1].value_or("NULL");
  };
  const std::string before = checksum();
  // Each case has one bad value in an update or, in the last, an insert. The kualitas case adds a
  // valid baki_debet, which must not be saved on its own. Lengths are reported as allowed and
  // given: "Cek UI 1" has 8 characters for a column of 3.
  struct Case {
    std::string body;
    const char* field;
    const char* message;
  } bad[] = {
      {R"({"id":)" + id + R"(,"tgl_mulai":"kemarin"})", "tgl_mulai", "tanggal tidak valid (kemarin)"},
      {R"({"id":)" + id + R"(,"tgl_mulai":"2028-13-45"})", "tgl_mulai", "tanggal tidak valid (2028-13-45)"},
      {R"({"id":)" + id + R"(,"baki_debet":"satu juta"})", "baki_debet", "bukan angka (satu juta)"},
      {R"({"id":)" + id + R"(,"flag_detail":"Cek UI 1"})", "flag_detail",
       "paling banyak 3 karakter (diisi 8)"},
      {R"({"id":)" + id + R"(,"kualitas":"XYZ","baki_debet":5})", "kualitas",
       "paling banyak 2 karakter (diisi 3)"},
      {R"({"nomor_cif":"N1","baki_debet":1e30})", "baki_debet",
       "paling banyak 18 angka sebelum koma (1e+30)"},
  };
  for (const auto& c : bad) {
    auto r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0", c.body);
    EXPECT_EQ(r.status, 400) << c.body << " " << r.raw;
    EXPECT_FALSE(r.body.value("success", true)) << r.raw;
    EXPECT_EQ(r.code(), "99") << r.raw;
    EXPECT_EQ(r.body.value("field", ""), c.field) << r.raw;
    const std::string m = r.message();
    // "<label>: <reason>", the label the form's screen shows.
    EXPECT_NE(m.find(": "), std::string::npos) << m;
    // Only the reason after the first ": " is compared here; the labels before it differ by field
    // and are checked after the loop.
    EXPECT_EQ(m.substr(m.find(": ") + 2), c.message) << m;
    EXPECT_EQ(checksum(), before) << c.body;
  }
  // The form's label where it has one (its registered columns), else the column.
  auto r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0",
                R"({"id":)" + id + R"(,"baki_debet":"satu juta"})");
  EXPECT_EQ(r.message(), "Baki Debet: bukan angka (satu juta)");
  r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0",
           R"({"id":)" + id + R"(,"flag_detail":"Cek UI 1"})");
  EXPECT_EQ(r.message(), "Detail: paling banyak 3 karakter (diisi 8)");
  r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0",
           R"({"id":)" + id + R"(,"tgl_mulai":"kemarin"})");
  EXPECT_EQ(r.message(), "tgl_mulai: tanggal tidak valid (kemarin)");

  // Good edits are saved, an empty date as NULL; the same edit again changes nothing.
  r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0",
           R"({"id":)" + id + R"(,"tgl_mulai":"","baki_debet":"12.5","kualitas":"2"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Record berhasil disimpan");
  EXPECT_EQ(Scalar("SELECT CONCAT(IFNULL(tgl_mulai,'null'),'|',baki_debet,'|',kualitas) FROM " + f06_ +
                   " WHERE id=" + id),
            "null|12.50|2");
  const std::string saved = checksum();
  // The same values in other forms, null for the empty date and the number 12.5 for the text, must
  // compare equal to what is stored, so nothing is written and the reply says changed is false.
  r = Call("POST", "/api/lapbul/form0600?prefixTable=202512_0",
           R"({"id":)" + id + R"(,"tgl_mulai":null,"baki_debet":12.5,"kualitas":"2"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Tidak ada perubahan");
  EXPECT_EQ(r.body.value("changed", true), false);
  EXPECT_EQ(r.body.value("mode", ""), "update");
  EXPECT_EQ(checksum(), saved);

  // An import keeps cutting a long text to its column, and names the columns it cut.
  r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=202512_0",
           R"({"rows":[{"nomor_cif":"K1","flag_detail":"Cek UI 1"},{"nomor_cif":"K2","kualitas":"123"},)"
           R"({"nomor_cif":"K3"}]})");
  // "Cek UI 1" is cut to "Cek" and "123" to "12". The third row needs no cut, so cutRows is 2
  // while the two column names are listed once each.
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.body["cutColumns"], json::Json::parse(R"(["flag_detail","kualitas"])")) << r.raw;
  EXPECT_EQ(r.body["cutRows"], 2);
  EXPECT_NE(r.message().find("flag_detail, kualitas"), std::string::npos) << r.message();
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(flag_detail,'|',IFNULL(kualitas,'')) ORDER BY nomor_cif) FROM " +
                   f06_ + " WHERE nomor_cif LIKE 'K_'"),
            "Cek|,D01|12,D01|");
  // Any other misfit refuses the import's batch with its row and field.
  const std::string imported = checksum();
  r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=202512_0",
           R"({"rows":[{"nomor_cif":"K4"},{"nomor_cif":"K5","tgl_mulai":"kemarin"}]})");
  EXPECT_EQ(r.code(), "99") << r.raw;
  // Rows are numbered from 1, so the bad date in the second row gives 2. The valid row K4 before
  // it must not remain, which the checksum confirms.
  EXPECT_EQ(r.body.value("row", 0), 2);
  EXPECT_EQ(r.body.value("field", ""), "tgl_mulai");
  EXPECT_EQ(checksum(), imported);
}

// The raw routes' edits (the batch-update dialog, the one-row insert) follow the form's rule.
TEST_F(LapbulForms, RawEditsAreRefusedWithTheFieldAndWriteNothing) {
  const std::string id = Scalar("SELECT MIN(id) FROM " + f06_);
  const auto checksum = [&] {
    return pool_->Query("CHECKSUM TABLE " + f06_).rows[0][1].value_or("NULL");
  };
  const std::string before = checksum();
  // Bodies come in two shapes, set with where and id with data. Several have an empty or absent
  // where, and the reply expected is still the one about the value. In the last case the day-first
  // date 31-02-2025 is quoted as 2025-02-31, so it is turned to year-first order before being
  // refused.
  struct Case {
    const char* path;
    std::string body;  // members besides the table
    const char* field;
    const char* message;
  } bad[] = {
      {"raw-update", R"("set":{"tgl_mulai":"kemarin"},"where":{"nomor_cif":"C1"})", "tgl_mulai",
       "tgl_mulai: tanggal tidak valid (kemarin)"},
      {"raw-update", R"("set":{"tgl_mulai":"2028-13-45"},"where":{})", "tgl_mulai",
       "tgl_mulai: tanggal tidak valid (2028-13-45)"},
      {"raw-update", R"("set":{"kualitas":"2","baki_debet":"satu juta"},"where":{"nomor_cif":"C1"})",
       "baki_debet", "Baki Debet: bukan angka (satu juta)"},
      {"raw-update", R"("id":)" + id + R"(,"data":{"flag_detail":"Cek UI 1"})", "flag_detail",
       "Detail: paling banyak 3 karakter (diisi 8)"},
      {"raw-update", R"("set":{"kualitas":"XYZ"})", "kualitas", "Kualitas: paling banyak 2 karakter (diisi 3)"},
      {"raw-insert", R"("data":{"nomor_cif":"N1","baki_debet":"1e30"})", "baki_debet",
       "Baki Debet: paling banyak 18 angka sebelum koma (1e30)"},
      {"raw-insert", R"("data":{"nomor_cif":"N1","tgl_mulai":"31-02-2025"})", "tgl_mulai",
       "tgl_mulai: tanggal tidak valid (2025-02-31)"},
  };
  for (const auto& c : bad) {
    auto r = Call("POST", std::string("/api/lapbul/") + c.path,
                  R"({"table":"lbi_2018_06","prefixTable":"202512_0",)" + c.body + "}");
    EXPECT_EQ(r.status, 400) << c.body << " " << r.raw;
    EXPECT_EQ(r.code(), "99") << r.raw;
    EXPECT_EQ(r.body.value("field", ""), c.field) << r.raw;
    EXPECT_EQ(r.message(), c.message) << c.body;
    EXPECT_EQ(checksum(), before) << c.body;
  }

  // Good values are written as a form edit writes them; the same values again change nothing.
  auto r = Call("POST", "/api/lapbul/raw-update",
                R"({"table":"202512_0_lbi_2018_06","db":"pelaporan","set":{"tgl_mulai":"31/12/2025",)"
                R"("baki_debet":"12.5","kualitas":"2"},"where":{"nomor_cif":"C1"}})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Data berhasil diperbarui");
  // Nine loans have CIF C1. DISTINCT folds them into one value only if every one of them got the
  // same new values, with 31/12/2025 stored as 2025-12-31.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(DISTINCT CONCAT(tgl_mulai,'|',baki_debet,'|',kualitas)) FROM " + f06_ +
                   " WHERE nomor_cif='C1'"),
            "2025-12-31|12.50|2");
  const std::string saved = checksum();
  // Names the same table the other way, as a plain name plus prefix instead of the full name plus
  // db. The date and amount now match the stored text, so nothing is left to change.
  r = Call("POST", "/api/lapbul/raw-update",
           R"({"table":"lbi_2018_06","prefixTable":"202512_0","set":{"tgl_mulai":"2025-12-31",)"
           R"("baki_debet":"12.50"},"where":{"nomor_cif":"C1"}})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Tidak ada perubahan");
  EXPECT_EQ(checksum(), saved);
  r = Call("POST", "/api/lapbul/raw-insert",
           R"({"table":"lbi_2018_06","prefixTable":"202512_0","data":{"nomor_cif":"N2","tgl_mulai":"",)"
           R"("baki_debet":""}})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  // An empty date becomes NULL, while an empty amount becomes zero.
  EXPECT_EQ(Scalar("SELECT CONCAT(IFNULL(tgl_mulai,'null'),'|',baki_debet) FROM " + f06_ +
                   " WHERE nomor_cif='N2'"),
            "null|0.00");
}

// A form's batch write: every row as the one-row save writes it, the request one unit.
TEST_F(LapbulForms, FormBulkWritesEachRowAsASaveAndUndoesAFailedBatch) {
  const std::string id = Scalar("SELECT MIN(id) FROM " + f06_);
  auto r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=202512_0",
                R"({"prefixTable":"202501_0","rows":[{"id":"","NOMOR_CIF":"B1","baki_debet":"","tgl_mulai":""},)"
                R"({"nomor_cif":"B2","baki_debet":"1500.5","nama_nasabah":"x"},{"id":")" + id + R"(","kualitas":"9"}]})");
  // The batch mixes both kinds of row: B1 with an empty id and B2 without one are inserted, and
  // the row with an existing id is updated. The upper-case NOMOR_CIF is accepted, and the
  // address's prefix again wins over the body's.
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.body["saved"], 3);
  EXPECT_EQ(r.body["inserted"], 2);
  EXPECT_EQ(r.body["updated"], 1);
  EXPECT_EQ(Scalar("SELECT CONCAT(flag_detail,'|',baki_debet,'|',IFNULL(tgl_mulai,'null')) FROM " + f06_ +
                   " WHERE nomor_cif='B1'"),
            "D01|0.00|null");
  EXPECT_EQ(Scalar("SELECT baki_debet FROM " + f06_ + " WHERE nomor_cif='B2'"), "1500.50");
  // Loan 1 keeps its CIF X1, as an update touches only the columns that were sent.
  EXPECT_EQ(Scalar("SELECT CONCAT(kualitas,'|',nomor_cif) FROM " + f06_ + " WHERE id=" + id), "9|X1");

  const int64_t before = Count("SELECT COUNT(*) FROM " + f06_);
  struct Case {
    const char* body;
    const char* message;
    // One-based number of the refused row. Zero means the payload's shape is wrong and no row is
    // to blame, so the reply's row is not checked.
    int row;
  } cases[] = {
      {R"({"rows":[{"nomor_cif":"C1"},{"baki_debet":"bukan angka"},{"nomor_cif":"C3"}]})", "Baris 2: ", 2},
      {R"({"rows":[{"nomor_cif":"C1"},{"foo":"x"}]})", "Baris 2: Tidak ada kolom yang valid untuk disimpan", 2},
      {R"({"rows":{"nomor_cif":"C1"}})", "Payload JSON tidak valid", 0},
      {R"({"rows":[{"nomor_cif":"C1"},"C2"]})", "Payload JSON tidak valid", 0},
  };
  for (const auto& c : cases) {
    r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=202512_0", c.body);
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_FALSE(r.body.value("success", true)) << c.body;
    EXPECT_EQ(r.message().rfind(c.message, 0), 0u) << r.raw;
    if (c.row > 0) { EXPECT_EQ(r.body.value("row", 0), c.row) << r.raw; }
    // In the first two cases row 1 is valid and comes before the bad row, so an unchanged count
    // means it was undone with the rest.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f06_), before) << c.body;
  }

  std::string many = R"({"rows":[)";
  // Each of the 2001 rows would be valid alone; the request is refused for its size and none of
  // them is written.
  for (int i = 0; i < 2001; ++i) many += std::string(i ? "," : "") + R"({"nomor_cif":"M"})";
  r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=202512_0", many + "]}");
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f06_), before);
  r = Call("POST", "/api/lapbul/form0600/bulk?prefixTable=2025_0", R"({"rows":[{"nomor_cif":"C1"}]})");
  EXPECT_EQ(r.code(), "99");

  // The one-row form keeps its one row; a document form keeps the last posted path.
  r = Call("POST", "/api/lapbul/form00/bulk?prefixTable=202512_0", R"({"rows":[{"keterangan":"a"},{"keterangan":"b"}]})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(keterangan) FROM " + rep_ + ".`202512_0_lbi_2018_00`"), "b");
  r = Call("POST", "/api/lapbul/form0019/bulk?prefixTable=202512_0", R"({"rows":[{"path":"a.pdf"},{"path":"b.pdf"}]})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(path) FROM " + rep_ + ".`202512_0_lbi_2018_00_19`"), "b.pdf");
}

TEST_F(LapbulForms, BulkInsertReplaceIsAllOrNothing) {
  const std::string f11 = rep_ + ".`202512_0_lbi_2018_11`";
  // A row to be replaced. If it survives a failed replace, the deletion was undone together with
  // the inserts.
  Exec("INSERT INTO " + f11 + " (flag_detail, nomor_cif) VALUES ('D01','OLD')");
  // Row 2 leaves out flag_detail and row 3 has an impossible date, so the same rows serve both the
  // replacing and the adding request.
  const std::string rows =
      R"([{"flag_detail":"D01","nomor_cif":"A","tgl_mulai":"2024-01-01"},{"nomor_cif":"B"},)"
      R"({"flag_detail":"D01","nomor_cif":"C","tgl_mulai":"x"}])";
  auto r = Call("POST", "/api/lapbul/raw-bulk-insert",
                R"({"table":"lbi_2018_11","prefixTable":"202512_0","replace":true,"rows":)" + rows + "}");
  EXPECT_EQ(r.code(), "99") << r.raw;
  // The refused row in the user's words, never the server's own text.
  EXPECT_EQ(r.message(), "Gagal bulk insert baris 3: Tgl Mulai: tanggal tidak valid (x)");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(nomor_cif) FROM " + f11), "OLD");

  // Without replace, a bad row does not stop the others: A and B are added, row 3 is counted as
  // failed and described, and the table holds OLD, A and B.
  r = Call("POST", "/api/lapbul/raw-bulk-insert",
           R"({"table":"lbi_2018_11","prefixTable":"202512_0","rows":)" + rows + "}");
  EXPECT_EQ(r.message(), "Berhasil bulk insert 2 baris") << r.raw;
  EXPECT_EQ(r.body["data"]["failed"], 1);
  EXPECT_EQ(r.body["data"]["first_error"], "baris 3: Tgl Mulai: tanggal tidak valid (x)");
  EXPECT_EQ(r.body["data"]["total"], 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f11), 3);
  // The raw insert stores what it is given. A missing flag_detail stays NULL here, where a form
  // save would fill in "D01".
  EXPECT_EQ(Scalar("SELECT flag_detail FROM " + f11 + " WHERE nomor_cif='B'"), "<null>");

  r = Call("POST", "/api/lapbul/raw-bulk-insert",
           R"({"table":"202512_0_lbi_2018_11","db":"pelaporan","replace":true,"rows":[{"nomor_cif":"N"}]})");
  EXPECT_EQ(r.message(), "Berhasil bulk insert 1 baris") << r.raw;
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(nomor_cif) FROM " + f11), "N");

  // One refusal for each rule: a table that is not open to raw writes, a malformed prefix, a
  // column name with a space, an empty list of rows, and an update whose only member is the id,
  // recognised in any letter case.
  struct Case {
    std::string path, body, message_start;
  } refusals[] = {
      {"/api/lapbul/raw-delete-all", R"({"table":"status_pelaporan"})", "Tabel tidak diizinkan: "},
      {"/api/lapbul/raw-delete-all", R"({"table":"lbi_2018_11","prefixTable":"2025_0"})", "prefix tabel tidak valid: "},
      {"/api/lapbul/raw-insert", R"({"table":"lbi_2018_11","prefixTable":"202512_0","data":{"a b":1}})", "Nama kolom tidak valid: "},
      {"/api/lapbul/raw-bulk-insert", R"({"table":"lbi_2018_11","rows":[]})", "Tidak ada data untuk diinsert"},
      {"/api/lapbul/raw-update", R"({"table":"lbi_2018_11","prefixTable":"202512_0","data":{"ID":1}})", "Tidak ada kolom yang diupdate"},
  };
  for (const auto& c : refusals) {
    r = Call("POST", c.path, c.body);
    EXPECT_EQ(r.message().rfind(c.message_start, 0), 0u) << c.body << " → " << r.message();
  }
  // Two of the refused requests asked to empty a table; the single row N must still be there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f11), 1);
  r = Call("GET", "/api/lapbul/raw-select?table=lbi_2018_11&prefixTable=202512_0");
  EXPECT_EQ(r.body["responseData"].size(), 1u) << r.raw;
}

TEST_F(LapbulForms, MappingSavesBothCopies) {
  // The reporting copy has to be made here for tab 01. It takes over the core rows with their ids,
  // so one id in the request addresses the same row in both schemas.
  Exec("CREATE TABLE " + rep_ + ".lbi_2018_01 LIKE " + main_ + ".lbi_2018_01");
  Exec("INSERT INTO " + rep_ + ".lbi_2018_01 SELECT * FROM " + main_ + ".lbi_2018_01");
  const std::string id = Scalar("SELECT MIN(id) FROM " + main_ + ".lbi_2018_01");
  auto r = Call("POST", "/api/lapbul/mapping",
                R"({"tab":"01","rows":[{"id":)" + id + R"(,"kode_perk":"101;102"}]})");
  // Compares the whole reply as text, so the order of its keys and the closing newline count too.
  EXPECT_EQ(r.raw, R"({"responseCode":"00","responseMessage":"Mapping berhasil disimpan","success":true})"
                   "\n");
  for (const std::string& d : {main_, rep_})
    EXPECT_EQ(Scalar("SELECT kode_perk FROM " + d + ".lbi_2018_01 WHERE id=" + id), "101;102");

  // Tab 09 has no reporting copy: passed over, the core copy changes.
  r = Call("POST", "/api/lapbul/mapping", R"({"TAB":"09","rows":[{"id":1,"kode_perk":"9"},{"kode_perk":"x"}]})");
  EXPECT_EQ(r.code(), "00") << r.raw;
  // The upper-case TAB is accepted, and the second row, which has no id, does not keep the first
  // from being saved.
  EXPECT_EQ(Scalar("SELECT kode_perk FROM " + main_ + ".lbi_2018_09 WHERE id=1"), "9");
  // A core copy that cannot take the update fails the save.
  Exec("ALTER TABLE " + main_ + ".lbi_2018_10 DROP COLUMN kode_perk");
  r = Call("POST", "/api/lapbul/mapping", R"({"tab":"10","rows":[{"id":1,"kode_perk":"9"}]})");
  // The two copies are not treated alike: a missing reporting table is passed over, but a failure
  // on the core table makes the whole save fail.
  EXPECT_EQ(r.code(), "99") << r.raw;
  EXPECT_FALSE(r.body["success"].get<bool>());
  r = Call("POST", "/api/lapbul/mapping", R"({"tab":"nasabah","rows":[{"id":1}]})");
  EXPECT_EQ(r.code(), "99");
  // A single row given beside the table name is not a mapping request; tab and a rows list are
  // expected.
  r = Call("POST", "/api/lapbul/mapping", R"({"table":"lbi_2018_01","id":"5","kode_perk":"1"})");
  EXPECT_EQ(r.message(), "Payload JSON tidak valid");

  r = Call("GET", "/api/lapbul/mapping");
  ASSERT_TRUE(r.body.is_object()) << r.raw;
  // Without a table the reply is one object keyed by tab, and a tab without a mapping to show,
  // such as 00_19, is null instead of being left out.
  EXPECT_EQ(r.body.size(), 10u);
  EXPECT_EQ(r.body["01"].size(), 2u);
  EXPECT_EQ(r.body["09"].size(), 1u);
  EXPECT_TRUE(r.body["00_19"].is_null());
  r = Call("GET", "/api/lapbul/mapping?table=lbi_2018_01");
  // Reading the table by name gives 3 rows where the grouped reply gave 2 for the same tab, so the
  // grouped view leaves one row out.
  EXPECT_EQ(r.body["responseData"].size(), 3u) << r.raw;
}

}  // namespace
}  // namespace rovalt::testing
