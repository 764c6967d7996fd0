// The ratio work-paper routes through the composition root: the session requirement, the
// refusal texts, a read that never writes, the save round trip, the fill from a small LAPBUL
// report and the push into the same month's Form 00_8.
#include "../admin/auth_fixture.h"

namespace rovalt::testing {
namespace {

// What both fixtures read back: one value of the main database, one ATMR row of a paper.
class WorkpaperBank : public AuthBank {
 protected:
  // The operator works on the health rating.
  std::vector<std::string> OperatorMenus() const override { return kTksMenus; }
  // Gives the first column of the first row as text, so expectations are strings. No row and SQL
  // NULL both read "<null>".
  std::string Scalar(const std::string& sql) {
    auto rs = pools_.GetMain()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // The pointer refers into the given paper and is valid only while that JSON lives. It is null
  // for an unknown code, and callers dereference it at once, so they must ask for a code the paper
  // holds.
  static const json::Json* Row(const json::Json& paper, const std::string& kode) {
    for (const auto& r : paper["atmr"]["rows"])
      if (r["kode"] == kode) return &r;
    return nullptr;
  }
};

// Every test starts with an empty status_pelaporan and no report tables. Only a test that calls
// December() gets a month's report, which lets the others show how the routes behave without one.
class TksWorkpaperRoutes : public WorkpaperBank {
 protected:
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ +
              ".status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, "
              "kode_laporan VARCHAR(20), periode VARCHAR(20), jenis_pelaporan VARCHAR(50), prefix_table "
              "VARCHAR(100))");
  }
  void Exec(const std::string& sql) { pools_.GetMain()->Exec(sql); }
  // The stored row includes the paper with its time of change, so even a save that rewrote the
  // same figures with a new time would alter this value.
  std::string Checksum() {
    auto rs = pools_.GetMain()->Query("CHECKSUM TABLE " + main_db_ + ".tks_laporan");
    return rs.rows.at(0).at(1).value_or("<null>");
  }
  // A small December report: bank totals, three loans (collectibility 1, 3 with a vehicle, 5),
  // a profit and loss statement and a ratio form without row "0403".
  void December() {
    // The common prefix of the month's tables. Its last part, 202512_0, is also stored in
    // status_pelaporan below, and the two must agree for the report to be found.
    const std::string t = main_db_ + "_pelaporan.202512_0";
    Exec("CREATE TABLE " + t + "_lbi_2018_00 (sandi_bpr VARCHAR(255), nama_bpr VARCHAR(255))");
    Exec("INSERT INTO " + t + "_lbi_2018_00 VALUES ('600123', 'PT BPR UJI')");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_01 (id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), "
         "jumlah DECIMAL(20,2))");
    // The two 1101 rows of office 000 make up the cash of 150,000. The 999 of office 001 would
    // show in that sum if offices were not filtered. The 2,000,000 is the denominator of the
    // return on assets, and 600,000 + 400,000 that of the loan-to-deposit ratio.
    Exec("INSERT INTO " + t +
         "_lbi_2018_01 (sandi_kantor, sandi_pos, jumlah) VALUES ('000', '1000000000', 2000000), "
         "('000', '1101000000', 100000), ('000', '1101010000', 50000), ('000', '3100000000', 400000), "
         "('000', '2102010100', 600000), ('000', '2102020100', 400000), ('000', '2101000000', 10000), "
         "('001', '1101000000', 999)");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_02 (id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), "
         "jumlah DECIMAL(20,2))");
    // Chosen for round results: 240,000 / 300,000 gives a bopo of 80, and the remaining 60,000 is
    // the profit behind the roa. December needs no annualising, as 12 / 12 is 1.
    Exec("INSERT INTO " + t +
         "_lbi_2018_02 (sandi_kantor, sandi_pos, jumlah) VALUES ('000', '4100000000', 300000), "
         "('000', '5100000000', 240000), ('000', '6000000000', 60000)");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_06 (no_rekening VARCHAR(30), baki_debet DECIMAL(20,2), kualitas INT, kategori_usaha "
         "VARCHAR(5), gol_penjamin VARCHAR(5), nilai_agun_liquid DECIMAL(20,2), nilai_agun_non_liquid "
         "DECIMAL(20,2), ppap_dibentuk DECIMAL(20,2), cad_kerugian_penurunan DECIMAL(20,2))");
    // Outstanding balances add up to 950,000, of which collectibility 3 and 5 make 150,000. The
    // last column is the impairment allowance: 5,000 + 7,000 belong to the bad loans, and the
    // 1,000 of A1 must stay out of ckpnNpl. A3 carries collateral of its full balance and is still
    // expected in the loss row.
    Exec("INSERT INTO " + t +
         "_lbi_2018_06 VALUES ('A1', 800000, 1, '3', '', 0, 0, 4000, 1000), "
         "('A2', 100000, 3, '1', '', 0, 0, 20000, 5000), ('A3', 50000, 5, '1', '', 50000, 0, 0, 7000)");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_06_1 (no_rekening VARCHAR(30), jenis_agunan VARCHAR(5), ikatan_agunan_detail VARCHAR(255))");
    // The account is stored as ' A2 ' here but as 'A2' in the loan table, so tying the vehicle to
    // its loan means ignoring the surrounding spaces.
    Exec("INSERT INTO " + t + "_lbi_2018_06_1 VALUES (' A2 ', '212', 'F'), ('A3', '101', 'a')");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_00_8 (id INT AUTO_INCREMENT PRIMARY KEY, flag_detail VARCHAR(5), sandi_pos VARCHAR(10), "
         "nilai_rasio DECIMAL(10,2))");
    // All ratios start at zero so that a pushed value is visible. Code 0403 is left out on
    // purpose, which makes the push insert one row as well as update the others.
    Exec("INSERT INTO " + t +
         "_lbi_2018_00_8 (flag_detail, sandi_pos, nilai_rasio) VALUES ('D01', '0101', 0), ('D01', '0202', 0), "
         "('D01', '0203', 0), ('D01', '0204', 0), ('D01', '0401', 0), ('D01', '0402', 0), ('D01', '0501', 0), "
         "('D01', '0502', 0)");
    // This row makes the tables above the LAPBUL report of 202512; the fill and the push depend on
    // it to learn the table prefix.
    Exec("INSERT INTO " + main_db_ +
         ".status_pelaporan (kode_laporan, periode, jenis_pelaporan, prefix_table) VALUES ('LAPBUL', '202512', "
         "'0', '202512_0')");
    // The unique key allows one value per date and ratio, so a repeated push has to replace the
    // earlier entry instead of adding a second.
    Exec("CREATE TABLE " + main_db_ +
         ".ratio_history (tanggal DATE, kode_ratio VARCHAR(10), nilai_ratio DOUBLE, UNIQUE KEY (tanggal, "
         "kode_ratio))");
  }
};

// Login comes only after the loop, so all eighteen calls, nine routes under two mounts, run
// without a session. The body is well formed, which leaves the missing token as the reason for the
// 401.
TEST_F(TksWorkpaperRoutes, EveryRouteNeedsASession) {
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/rasio-formula"},
      {"GET", "/rasio-workpaper?periode=20251231"},
      {"POST", "/rasio-workpaper/save"},
      {"POST", "/rasio-workpaper/calculate"},
      {"POST", "/rasio-workpaper/sync-lapbul"},
      {"POST", "/rasio-workpaper/sync-core"},
      {"GET", "/rasio-workpaper/mapping"},
      {"POST", "/rasio-workpaper/mapping"},
      {"POST", "/rasio-workpaper/sync-to-lapbul"}};
  for (const char* mount : {"/api/tks", "/api/v1/tks"})
    for (const auto& [method, path] : routes)
      EXPECT_EQ(Call(method, mount + path, R"({"periode":"20251231"})").status, 401) << method << mount << path;
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply f = Call("GET", "/api/v1/tks/rasio-formula", "", token);
  ASSERT_EQ(f.status, 200);
  EXPECT_EQ(f.body["data"].size(), 9u);
  EXPECT_EQ(f.body["data"][0]["kodeRasio"], "KPMM");
}

TEST_F(TksWorkpaperRoutes, BadInputIsRefusedAndAReadNeverWrites) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply saved = Call("POST", "/api/tks/rasio-workpaper/save",
                     R"({"periode":"20251231","namaBpr":"PT BPR SIMPAN","atmr":{"rows":[{"kode":"012","nominal":1000000}]}})",
                     token);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  EXPECT_EQ(saved.body["message"], "Kertas kerja rasio berhasil disimpan");
  // The request sends only the amount. The answer is already calculated, with the weight taken
  // from the paper's own table: 30 percent of 1,000,000.
  EXPECT_EQ((*Row(saved.body["data"], "012"))["atmr"], 300000.0);
  // Taken after the one successful save; every refusal, read and calculation below must leave the
  // table at this value.
  const std::string before = Checksum();

  struct Case {
    std::string method, path, body;
    int status;
    std::string message;  // a trailing "*" matches a prefix
  } cases[] = {
      {"POST", "/api/tks/rasio-workpaper/save", R"({"periode":"2025)", 400, "Payload JSON tidak valid: *"},
      {"POST", "/api/tks/rasio-workpaper/save", R"({"periode":"20251231;x"})", 400,
       "Payload JSON tidak valid: periode tidak valid: 20251231;x (harus YYYYMM atau YYYYMMDD)"},
      {"POST", "/api/tks/rasio-workpaper/save", R"({"periode":"20251231","kpmm":{"modalDisetor":"x"}})", 400,
       "Payload JSON tidak valid: nilai modalDisetor harus berupa angka"},
      {"POST", "/api/tks/rasio-workpaper/calculate", R"({"periode":"202513"})", 400,
       "Payload JSON tidak valid: periode tidak valid: 202513 (harus YYYYMM atau YYYYMMDD)"},
      {"GET", "/api/tks/rasio-workpaper", "", 400, "periode wajib diisi"},
      {"GET", "/api/tks/rasio-workpaper?periode=2025", "", 400,
       "periode tidak valid: 2025 (harus YYYYMM atau YYYYMMDD)"},
      {"POST", "/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":"x"})", 400,
       "Gagal sinkronisasi data: periode tidak valid: x (harus YYYYMM atau YYYYMMDD)"},
      {"POST", "/api/tks/rasio-workpaper/sync-core", "{}", 400,
       "Gagal sinkronisasi data Core: periode tidak valid:  (harus YYYYMM atau YYYYMMDD)"},
      {"POST", "/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20250231"})", 400,
       "Gagal menyambungkan rasio TKS ke Lapbul Form 0008: periode tidak valid: 20250231 (harus YYYYMM atau "
       "YYYYMMDD)"},
      {"POST", "/api/tks/rasio-workpaper/mapping", "[", 400, "Payload JSON tidak valid: *"},
  };
  // The same bad period gets a different opening phrase on each route, so the full text is
  // compared. An empty object counts as an empty period, which explains the two spaces in the
  // sync-core message, while a GET without the parameter has a message of its own.
  for (const Case& c : cases) {
    Reply r = Call(c.method, c.path, c.body, token);
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body;
    const std::string m = r.body.value("message", "");
    // The wording after the star comes from the JSON parser, so only the text before it is fixed.
    // A search with rfind at position 0 succeeds only when the message begins with that text.
    if (!c.message.empty() && c.message.back() == '*')
      EXPECT_EQ(m.rfind(c.message.substr(0, c.message.size() - 1), 0), 0u) << m;
    else
      EXPECT_EQ(m, c.message) << c.path;
    EXPECT_FALSE(r.body.value("success", true));
  }
  // A period with nothing stored answers a paper and stores nothing.
  Reply none = Call("GET", "/api/tks/rasio-workpaper?periode=20250630", "", token);
  ASSERT_EQ(none.status, 200);
  EXPECT_EQ(none.body["data"]["periode"], "20250630");
  EXPECT_EQ(none.body["data"]["atmr"]["rows"].size(), 36u);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan WHERE periode = '20250630'"), "0");
  Reply calc = Call("POST", "/api/tks/rasio-workpaper/calculate", R"({"periode":"20250630","kpmm":{"ppapUmum":1}})",
                    token);
  // The calculate route returns a full paper from a few posted fields, yet neither it nor the read
  // above adds a row.
  ASSERT_EQ(calc.status, 200);
  EXPECT_EQ(calc.body["data"]["ppka"]["rasioPpka"], 100.0);
  EXPECT_EQ(Checksum(), before);

  // The stored paper comes back as it was saved; an empty bank name keeps the stored one.
  Reply got = Call("GET", "/api/tks/rasio-workpaper?periode=2025-12-31", "", token);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ((*Row(got.body["data"], "012"))["nominal"], 1000000.0);
  EXPECT_EQ(got.body["data"]["namaBpr"], "PT BPR SIMPAN");
  EXPECT_EQ(Checksum(), before);
  // Saved with the dashed period, which must update the row of 20251231 and not create a second
  // one.
  ASSERT_EQ(Call("POST", "/api/tks/rasio-workpaper/save",
                 R"({"periode":"2025-12-31","namaBpr":"","atmr":{"rows":[{"kode":"012","nominal":5}]}})", token)
                .status,
            200);
  EXPECT_EQ(Scalar("SELECT nama_bank FROM " + main_db_ + ".tks_laporan WHERE periode = '20251231'"),
            "PT BPR SIMPAN");
  // The row's key is normalised to 20251231, but the paper inside keeps the period as typed.
  // Checking the start of the raw text also proves that the column preserves key order, which a
  // native MySQL JSON column would not.
  const std::string stored =
      Scalar("SELECT rasio_workpaper FROM " + main_db_ + ".tks_laporan WHERE periode = '20251231'");
  EXPECT_EQ(stored.rfind(R"({"periode":"2025-12-31","tanggalPerhitungan":)", 0), 0u)
      << stored.substr(0, 120);
}

// Each over-long value is one character past its limit, 21 against 20 and 256 against 255. The
// length test must come before any write, as the equal checksum shows.
TEST_F(TksWorkpaperRoutes, BadBankFieldsAreRefusedAndAnUnchangedSaveSaysSo) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  // Members without the outer braces, so each request can append its own bank fields to the same
  // paper.
  const std::string paper = R"("periode":"20251231","atmr":{"rows":[{"kode":"012","nominal":1000000}]})";
  Reply r = Call("POST", "/api/tks/rasio-workpaper/save",
                 "{" + paper + R"(,"sandiBpr":"600123","namaBpr":"PT BPR SIMPAN"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const std::string before = Checksum();
  struct Case {
    std::string members;
    const char* field;
    const char* message;
  } bad[] = {
      {R"("sandiBpr":")" + std::string(21, '6') + R"(")", "sandi_bank",
       "Sandi BPR: paling banyak 20 karakter (diisi 21)"},
      {R"("sandiBpr":"600123","namaBpr":")" + std::string(256, 'N') + R"(")", "nama_bank",
       "Nama BPR: paling banyak 255 karakter (diisi 256)"},
  };
  for (const Case& c : bad) {
    r = Call("POST", "/api/tks/rasio-workpaper/save", "{" + paper + "," + c.members + "}", token);
    EXPECT_EQ(r.status, 400) << r.body.dump();
    EXPECT_FALSE(r.body.value("success", true));
    EXPECT_EQ(r.body.value("message", ""), c.message);
    // The field is named after the table column, sandi_bank or nama_bank, and not after the JSON
    // key that was sent.
    EXPECT_EQ(r.body.value("field", ""), c.field);
    EXPECT_EQ(Checksum(), before) << c.members;
  }
  // The paper as stored, posted again: nothing written (its time of change kept).
  r = Call("POST", "/api/tks/rasio-workpaper/save",
           "{" + paper + R"(,"sandiBpr":"600123","namaBpr":"PT BPR SIMPAN"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Tidak ada perubahan");
  // A rewrite would have stored a new time of change and so a different checksum. The comparison
  // with the stored paper therefore has to ignore that time.
  EXPECT_EQ(Checksum(), before);
  // A changed value is saved.
  r = Call("POST", "/api/tks/rasio-workpaper/save", "{" + paper + R"(,"namaBpr":"PT BPR BARU"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Kertas kerja rasio berhasil disimpan");
  EXPECT_EQ(Scalar("SELECT nama_bank FROM " + main_db_ + ".tks_laporan WHERE periode = '20251231'"),
            "PT BPR BARU");
}

// Follows one month through both directions: the fill reads the forms created by December() and
// stores a paper, then the push takes the ratios of that stored paper into the month's form. The
// push would have no filled figures if it ran first.
TEST_F(TksWorkpaperRoutes, TheFillReadsTheMonthsReportAndThePushWritesItsForm) {
  December();
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":"20251231"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Berhasil sinkronisasi kertas kerja rasio");
  const json::Json& d = r.body["data"];
  // The reply and the stored paper must be the same document, including the time of change, so a
  // client can go on working with what it received.
  EXPECT_EQ(json::Json::parse(Scalar("SELECT rasio_workpaper FROM " + main_db_ +
                                     ".tks_laporan WHERE periode = '20251231'")),
            d);
  EXPECT_EQ(d["namaBpr"], "PT BPR UJI");
  EXPECT_EQ(d["cashRatio"]["kas"], 150000.0);  // office 001 left out
  EXPECT_EQ(d["cashRatio"]["depositoJatuhTempo1Bln"], 100000.0);
  EXPECT_EQ(d["kap"]["lancar"], 800000.0);
  EXPECT_EQ(d["kap"]["kurangLancar"], 100000.0);
  EXPECT_EQ(d["kap"]["macet"], 50000.0);
  EXPECT_EQ((*Row(d, "022"))["nominal"], 50000.0);  // collectibility 5 whatever its collateral
  EXPECT_EQ((*Row(d, "019"))["nominal"], 100000.0);  // a vehicle
  EXPECT_EQ((*Row(d, "021"))["nominal"], 800000.0);
  EXPECT_EQ(d["npl"]["rasioNplGross"], 15.79);  // 150,000 / 950,000
  // Only loans of collectibility 3 to 5 count: 5,000 + 7,000, without the 1,000 held against A1.
  EXPECT_EQ(d["npl"]["ckpnNpl"], 12000.0);
  EXPECT_EQ(d["rentabilitas"]["roa"], 3.0);     // 60,000 / 2,000,000
  EXPECT_EQ(d["rentabilitas"]["bopo"], 80.0);
  EXPECT_EQ(d["ldr"]["ldr"], 95.0);             // 950,000 / 1,000,000
  // 95.0 lies just above 94.75, the upper bound of the best band, and so rates 2.
  EXPECT_EQ(d["ldr"]["peringkatLdr"], 2);

  Reply push = Call("POST", "/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20251231"})", token);
  ASSERT_EQ(push.status, 200) << push.body.dump();
  // The exact number is left open; nine is the eight rows seeded in the form plus the absent 0403.
  // The value is kept because the second push must report the same one.
  const int n = push.body["data"]["totalUpdated"].get<int>();
  EXPECT_GE(n, 9);
  EXPECT_EQ(push.body["message"], "Berhasil menyambungkan " + std::to_string(n) +
                                      " rasio keuangan TKS ke Pelaporan Lapbul Form 0008 (202512_0_lbi_2018_00_8)");
  const std::string form = main_db_ + "_pelaporan.202512_0_lbi_2018_00_8";
  EXPECT_EQ(Scalar("SELECT nilai_rasio FROM " + form + " WHERE sandi_pos = '0204'"), "15.79");
  // The row added by the push carries the same flag as its seeded neighbours.
  EXPECT_EQ(Scalar("SELECT flag_detail FROM " + form + " WHERE sandi_pos = '0403'"), "D01");
  // History is dated with the last day of the month. The column is a DOUBLE, so the value reads
  // "95", without the two decimals of the form's DECIMAL column.
  EXPECT_EQ(Scalar("SELECT nilai_ratio FROM " + main_db_ +
                   ".ratio_history WHERE tanggal = '2025-12-31' AND kode_ratio = '0501'"),
            "95");
  // Pushing again must be harmless: the same count is reported, and 0403, inserted the first time,
  // is now updated, so there is still one row.
  Reply again = Call("POST", "/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20251231"})", token);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["data"]["totalUpdated"], n);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + form + " WHERE sandi_pos = '0403'"), "1");

  // June has no report of its own: nothing is written into December's.
  const std::string sum = Scalar("SELECT SUM(nilai_rasio) FROM " + form);
  Reply june = Call("POST", "/api/tks/rasio-workpaper/sync-to-lapbul", R"({"periode":"20250630"})", token);
  // The period itself is valid, so this is answered 500 instead of the 400 used for bad input. The
  // failed push also leaves no paper behind for June.
  EXPECT_EQ(june.status, 500);
  EXPECT_EQ(june.body["message"],
            "Gagal menyambungkan rasio TKS ke Lapbul Form 0008: tabel Lapbul Form 0008 (_lbi_2018_00_8) belum "
            "ditemukan di database " +
                main_db_ + "_pelaporan");
  EXPECT_EQ(Scalar("SELECT SUM(nilai_rasio) FROM " + form), sum);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan WHERE periode = '20250630'"), "0");
}

// With nothing saved, the first read already returns the 31 default positions. Saving then works
// by posKey: KAS is updated with its list trimmed, the entry with an empty key is skipped, and
// positions not mentioned keep their rows, so the count stays 31.
TEST_F(TksWorkpaperRoutes, MappingSeedsAndSaves) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply m = Call("GET", "/api/tks/rasio-workpaper/mapping", "", token);
  ASSERT_EQ(m.status, 200) << m.body.dump();
  ASSERT_EQ(m.body["data"].size(), 31u);
  EXPECT_EQ(m.body["data"][0]["posKey"], "KAS");
  EXPECT_EQ(m.body["data"][0]["prefixKodePerk"], "101");
  Reply s = Call("POST", "/api/tks/rasio-workpaper/mapping",
                 R"({"mappings":[{"posKey":"KAS","namaPos":"Kas","kategori":"LIKUIDITAS","prefixKodePerk":" 101;-10199 "},{"posKey":""}]})",
                 token);
  ASSERT_EQ(s.status, 200) << s.body.dump();
  EXPECT_EQ(s.body["message"], "Mapping pos perkiraan GL berhasil diperbarui");
  EXPECT_EQ(Scalar("SELECT prefix_kode_perk FROM " + main_db_ + ".tks_mapping_pos WHERE pos_key = 'KAS'"),
            "101;-10199");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_mapping_pos"), "31");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// A small generation-2 ledger and loan book of 2025-12-31, and a later day that must not count.
class TksWorkpaperCore : public WorkpaperBank {
 protected:
  // Statements run in list order: the column is added before it is filled, and each table is
  // created before its rows. REPLACE works whether or not the setting already exists, because
  // KEYNAME is the primary key. K1 has only the class code, K4 only the number, and K3 has both in
  // conflict, code 1 against number 5.
  void BeforeRouter() override {
    for (const std::string& sql : {
             "ALTER TABLE " + main_db_ + ".app_kode_kantor ADD COLUMN sandi_cabang VARCHAR(5)",
             "UPDATE " + main_db_ + ".app_kode_kantor SET sandi_cabang = '001'",
             "CREATE TABLE IF NOT EXISTS " + sys_db_ +
                 ".sys_mysysid (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN VARCHAR(255))",
             "REPLACE INTO " + sys_db_ + ".sys_mysysid (KEYNAME, KEYVALUE) VALUES ('LBI_VARIAN_QXB', 'QXB Gen 2')",
             "CREATE TABLE " + main_db_ +
                 ".acc_history (tanggal DATE, kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir "
                 "DECIMAL(24,2))",
             "INSERT INTO " + main_db_ +
                 ".acc_history VALUES ('2025-12-31', '001', '10101', 700), ('2025-12-31', '001', '10199', 50), "
                 "('2025-12-31', '001', '20101', 1000), ('2026-01-31', '001', '10101', 99999)",
             "CREATE TABLE " + main_db_ +
                 ".kredit_history (no_rekening VARCHAR(25), tanggal DATE, baki_debet DECIMAL(20,2), "
                 "kolektibilitas CHAR(3), my_kolek_number INT, nilai_ckpn DECIMAL(20,2))",
             "INSERT INTO " + main_db_ +
                 ".kredit_history VALUES ('K1', '2025-12-31', 400000000, '1', NULL, 10), "
                 "('K2', '2025-12-31', 600000000, '1', 1, 0), ('K3', '2025-12-31', 5000, '1', 5, 100), "
                 "('K4', '2025-12-31', 3000, NULL, 4, 0), ('K1', '2026-01-31', 1, '1', 1, 0)",
             "CREATE TABLE " + main_db_ +
                 ".tabung_history (no_rekening VARCHAR(25), tanggal DATE, saldo_akhir DECIMAL(20,2))",
             "INSERT INTO " + main_db_ +
                 ".tabung_history VALUES ('T1', '2025-12-31', 250), ('T1', '2026-01-31', 9)",
         })
      AdminExec(sql);
  }
};

// The six-digit period stands for its month end, 2025-12-31. Rows dated 2026-01-31 carry
// conspicuous amounts, such as 99,999 in cash, so reading the latest day instead would break the
// sums.
TEST_F(TksWorkpaperCore, TheMonthEndLedgerAndLoansFillThePaper) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  // The mapping is saved before the fill because the fill reads it. Cash becomes 700 + 50 - 50 =
  // 700, where the default prefix 101 alone would give 750.
  ASSERT_EQ(Call("POST", "/api/tks/rasio-workpaper/mapping",
                 R"({"mappings":[{"posKey":"KAS","namaPos":"Kas","kategori":"LIKUIDITAS","prefixKodePerk":"101;-10199"}]})",
                 token)
                .status,
            200);
  Reply r = Call("POST", "/api/tks/rasio-workpaper/sync-core", R"({"periode":"202512"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Berhasil menghitung kertas kerja rasio dari data Core (RE/History)");
  const json::Json& d = r.body["data"];
  EXPECT_EQ(d["sumberData"], "core");
  EXPECT_EQ(d["cashRatio"]["kas"], 700.0);
  // Comes from account 20101 through a default mapping, so saving KAS alone did not remove the
  // other positions.
  EXPECT_EQ(d["cashRatio"]["kewajibanSegeraLain"], 1000.0);
  EXPECT_EQ(d["ldr"]["tabungan"], 250.0);
  EXPECT_EQ(d["kap"]["lancar"], 1000000000.0);
  EXPECT_EQ(d["kap"]["diragukan"], 3000.0);
  // K3 has class code 1 but number 5 and lands among the losses, so the number decides.
  EXPECT_EQ(d["kap"]["macet"], 5000.0);
  EXPECT_EQ((*Row(d, "015"))["nominal"], 400000000.0);  // up to 500,000,000
  EXPECT_EQ((*Row(d, "018"))["nominal"], 600000000.0);
  EXPECT_EQ((*Row(d, "019"))["nominal"], 3000.0);
  EXPECT_EQ((*Row(d, "022"))["nominal"], 5000.0);  // loss loans in their own row
  // A six-digit period stays the row's key as given and is not widened to 20251231.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan WHERE periode = '202512'"), "1");
}

// A core that keeps the class only as its letter code: each loan counts in its own class, the
// number (when present) still wins, and an unknown code counts as current.
TEST_F(TksWorkpaperCore, LetterCollectibilityCodesCountInTheirClass) {
  // Dated a month earlier than the fixture's loans, so only these ten count for 202511. The
  // amounts differ in size, so a loan in the wrong class can be recognised from the sum. Lower
  // case, a leading space and the short form DP are included because codes are not stored
  // uniformly.
  AdminExec("INSERT INTO " + main_db_ +
            ".kredit_history VALUES ('L1', '2025-11-30', 1000, 'L', NULL, 0), "
            "('L2', '2025-11-30', 20000, 'dpk', NULL, 0), ('L3', '2025-11-30', 300000, 'KL', NULL, 0), "
            "('L4', '2025-11-30', 4000000, 'D', NULL, 0), ('L5', '2025-11-30', 50000000, ' M', NULL, 0), "
            "('L6', '2025-11-30', 200, 'DP', NULL, 0), ('L7', '2025-11-30', 7, '4', NULL, 0), "
            "('L8', '2025-11-30', 80, NULL, NULL, 0), ('L9', '2025-11-30', 900, 'XYZ', NULL, 0), "
            "('L10', '2025-11-30', 6, 'M', 2, 0)");
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/tks/rasio-workpaper/sync-core", R"({"periode":"202511"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const json::Json& d = r.body["data"];
  // Current is 1,000 plus the missing code's 80 and the unknown code's 900. The dpk class is
  // 20,000 + 200 + 6, the 6 being L10, whose number 2 overrides its letter M. The digit code '4'
  // adds 7 to the doubtful 4,000,000.
  const std::pair<const char*, double> expected[] = {{"lancar", 1980},        {"dpk", 20206},
                                                     {"kurangLancar", 300000}, {"diragukan", 4000007},
                                                     {"macet", 50000000}};
  for (const auto& [key, sum] : expected) EXPECT_EQ(d["kap"][key], sum) << key;
  // Substandard and doubtful loans share this row, 300,000 + 4,000,007, while the loss loan goes
  // to row 022 alone.
  EXPECT_EQ((*Row(d, "019"))["nominal"], 4300007.0);
  EXPECT_EQ((*Row(d, "022"))["nominal"], 50000000.0);
}

}  // namespace
}  // namespace rovalt::testing
