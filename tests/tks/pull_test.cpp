// The LAPBUL pull through the route: the report that serves the period, what each form fills,
// and nothing stored.
#include "../admin/auth_fixture.h"

namespace rovalt::testing {
namespace {

// Builds small hand-made reports with fixed amounts, so the tests can state exact ratios and
// messages. A report is visible to the pull through two things: its tables, made by Report(), and
// its row in status_pelaporan, which a test inserts itself.
class TksPull : public AuthBank {
 protected:
  // The operator works on the health rating.
  std::vector<std::string> OperatorMenus() const override { return kTksMenus; }
  // The register is left empty here; the first test depends on that to see the refusal.
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ +
              ".status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, "
              "kode_laporan VARCHAR(20), periode VARCHAR(20), jenis_pelaporan VARCHAR(50), prefix_table "
              "VARCHAR(100))");
  }
  // Runs on the main pool, so statements name the database of each table they touch, including
  // those in the reporting database.
  void Exec(const std::string& sql) { pools_.GetMain()->Exec(sql); }
  std::string Checksum() {
    auto rs = pools_.GetMain()->Query("CHECKSUM TABLE " + main_db_ + ".tks_laporan");
    return rs.rows.at(0).at(1).value_or("<null>");
  }
  // A filled report under `prefix` in the reporting database.
  void Report(const std::string& prefix, const std::string& nama) {
    // The prefix becomes the start of each table name, so two reports can stand side by side in
    // one database.
    const std::string t = main_db_ + "_pelaporan." + prefix;
    Exec("CREATE TABLE " + t +
         "_lbi_2018_00 (sandi_bpr VARCHAR(255), nama_bpr VARCHAR(255), alamat_bpr TEXT, "
         "no_telepon VARCHAR(50))");
    // The blanks around the address are test data: the pull has to hand them on untouched.
    Exec("INSERT INTO " + t + "_lbi_2018_00 VALUES ('600123', '" + nama + "', ' Jl. Demo 1 ', '')");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_01 (id INT AUTO_INCREMENT PRIMARY KEY, sandi_kantor VARCHAR(3), "
         "sandi_pos VARCHAR(10), jumlah DECIMAL(20,2))");
    // Office 001 repeats the asset and capital positions with tiny amounts after the bank's rows.
    // A read that ignored the office and took the last row would report 7 and 9.
    Exec("INSERT INTO " + t +
         "_lbi_2018_01 (sandi_kantor, sandi_pos, jumlah) VALUES "
         "('000', '1000000000', 1000000000), ('000', '1100000000', 1100000000), ('000', '1104000000', "
         "500000000), "
         "('000', '1105000000', 1), ('000', '3000000000', 800000000), ('001', '1000000000', 7), "
         "('001', '3000000000', 9)");
    Exec("CREATE TABLE " + t + "_lbi_2018_00_8 (sandi_pos VARCHAR(20), nilai_rasio DECIMAL(10,3))");
    // The net NPL appears under two keys with different values, 3.5 and 9, so the result shows
    // which key was used.
    Exec("INSERT INTO " + t +
         "_lbi_2018_00_8 VALUES ('0203', 3.5), ('NPL_NET', 9), ('0402', 85), "
         "('0502', 12.5), ('0501', 80)");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_00_2 (id INT PRIMARY KEY, nama VARCHAR(100), nik VARCHAR(20), "
         "jabatan VARCHAR(10), keterangan VARCHAR(100))");
    // Rows 1 and 5 are directors. Row 2 is a commissioner by its position 201, and row 4 by its
    // remark, although its position starts with 3. Row 3 has no name and is left out, which makes
    // two of each.
    Exec("INSERT INTO " + t +
         "_lbi_2018_00_2 VALUES (1, 'Dir Satu', '1', '101', 'Direktur Utama'), "
         "(2, 'Kom Satu', '2', '201', NULL), (3, '', '3', '102', NULL), (4, 'Kom Dua', '4', '301', "
         "'Komisaris Independen'), (5, 'Dir Dua', '5', '102', NULL)");
    Exec("CREATE TABLE " + t +
         "_lbi_2018_00_3 (id INT PRIMARY KEY, nama VARCHAR(100), nik VARCHAR(20), "
         "jabatan VARCHAR(10))");
    Exec("INSERT INTO " + t +
         "_lbi_2018_00_3 VALUES (1, 'Organ Satu', '7', '301'), (2, 'Organ Dua', '8', '302')");
  }
};

TEST_F(TksPull, NothingProcessedIsRefused) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  struct Case {
    std::string body, message;
  } cases[] = {
      {R"({"periode":"20251231"})",
       "Gagal sinkronisasi data Lapbul: tidak ditemukan data Lapbul yang sudah diproses di database "
       "pelaporan"},
      {R"({"periode":"2025"})", "Gagal sinkronisasi data Lapbul: periode tidak valid: 2025 (harus YYYYMMDD)"},
      {"xx", "Gagal sinkronisasi data Lapbul: periode tidak valid:  (harus YYYYMMDD)"},
  };
  for (const auto& c : cases) {
    Reply r = Call("POST", "/api/tks/tarik-lapbul", c.body, token);
    EXPECT_EQ(r.status, 400) << r.body.dump();
    EXPECT_EQ(r.body.value("message", ""), c.message);
  }
  // Sent without a token, and on the versioned path, so this also shows that the alias asks for a
  // login.
  EXPECT_EQ(Call("POST", "/api/v1/tks/tarik-lapbul", R"({"periode":"20251231"})").status, 401);
}

TEST_F(TksPull, TheCorrectionFillsTheReportAndNothingIsStored) {
  // The two reports differ in the bank's name alone; that name in the answer tells which of them
  // was read.
  Report("202512_0", "PT BPR RUTIN");
  Report("202512_1", "PT BPR DEMO SEJAHTERA");
  // Both kinds are registered for the same period. With the routine report alone the pull would
  // use it, as the Form 13 test does; here the correction has to take precedence.
  Exec("INSERT INTO " + main_db_ +
       ".status_pelaporan (kode_laporan, periode, jenis_pelaporan, prefix_table) "
       "VALUES ('LAPBUL', '202512', '0', '202512_0'), ('LAPBUL', '202512', '1', '202512_1')");
  const std::string token = Login("OPERATOR", kOperatorDigest);
  // Saves a report under another bank name first. The answer must carry the pulled name while the
  // checksum of the stored row stays the same.
  ASSERT_EQ(
      Call("POST", "/api/tks/laporan", R"({"header":{"periode":"20251231","namaBank":"Tersimpan"}})", token)
          .status,
      200);
  const std::string before = Checksum();

  Reply r = Call("POST", "/api/tks/tarik-lapbul", R"({"periode":"2025-12-31"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(
      r.body["message"],
      "Berhasil menarik realisasi Lapbul periode 202512 (Prefix: 202512_1) meliputi: Data Pokok (Form 0000), "
      "Neraca & Modal Inti (Form 0100), Direksi (2 orang), Dewan Komisaris (2 orang), Komite/Organ Pelaksana "
      "(2 orang)");
  const auto& d = r.body["data"];
  const auto& h = d["header"];
  EXPECT_EQ(h["namaBank"], "PT BPR DEMO SEJAHTERA");
  EXPECT_EQ(h["alamatBank"], " Jl. Demo 1 ");  // as stored
  EXPECT_EQ(h["sandiBank"], "600123");
  EXPECT_EQ(h["totalAset"], 1000000000);  // the bank total, not office 001's
  EXPECT_EQ(h["modalInti"], 800000000);
  EXPECT_EQ(h["bobotBpr"], "A");
  const auto& inh = d["riskPillars"][0]["inherenScores"];
  // 1100000000 over 1000000000 is 110 percent; a ratio above 100 is passed on and not capped.
  EXPECT_EQ(inh["1211"]["rasio"], 110.0);
  EXPECT_EQ(inh["1211"]["skor"], 2);
  EXPECT_EQ(inh["1211"]["keterangan"], "Aset Produktif Rp 1100000000 dari Total Aset Rp 1000000000");
  // 500000000 over 1100000000 is 45.4545 percent, rounded to two decimals.
  EXPECT_EQ(inh["1212"]["rasio"], 45.45);
  EXPECT_EQ(inh["1222"]["rasio"], 3.5);  // the system's own position, not the older key
  EXPECT_EQ(inh["1222"]["skor"], 4);
  EXPECT_EQ(inh["1222"]["keterangan"], "NPL Netto realisasi Lapbul posisi 202512");
  EXPECT_FALSE(inh.contains("1213"));
  EXPECT_EQ(d["riskPillars"][1]["inherenScores"]["2211"]["skor"], 3);
  // The cash ratio comes from position 0502 and the LDR in the remark from 0501; swapping the two
  // would show in both checks.
  EXPECT_EQ(d["riskPillars"][3]["inherenScores"]["4211"]["rasio"], 12.5);
  EXPECT_EQ(d["riskPillars"][3]["inherenScores"]["4211"]["keterangan"],
            "Cash Ratio: 12.50%, LDR: 80.00% posisi 202512");
  // A pillar for which the forms supply no figure keeps null instead of getting an empty object.
  EXPECT_TRUE(d["riskPillars"][2]["inherenScores"].is_null());
  EXPECT_EQ(d["riskPillars"][0]["tingkatRisikoInheren"], 2);  // levels already set stay
  EXPECT_EQ(h["peringkatKompositRisiko"], 2);

  const auto& t = d["transparansi"];
  // The sizes are asserted before the rows are indexed, here and for the two lists below.
  ASSERT_EQ(t["A0110"].size(), 2u);
  EXPECT_EQ(t["A0110"][0]["nama"], "Dir Satu");
  EXPECT_EQ(t["A0110"][0]["tugas"], "Direktur Utama");
  // The code is the digits of the section name filled up with zeros to twelve places: A0110 gives
  // 0110 and eight zeros.
  EXPECT_EQ(t["A0110"][0]["kode_komponen"], "011000000000");
  ASSERT_EQ(t["A0120"].size(), 2u);
  EXPECT_EQ(t["A0120"][1]["nama"], "Kom Dua");
  EXPECT_EQ(t["A0120"][1]["kode_komponen"], "012000000000");
  ASSERT_EQ(t["A0132"].size(), 2u);
  EXPECT_EQ(t["A0132"][0]["komite"], "Komite Tata Kelola");
  EXPECT_EQ(t["A0132"][0]["independensi"], "1");
  // Ids are gathered from the three lists together, because they have to be unique across the
  // sections and not just within one.
  std::vector<std::string> ids;
  for (const char* k : {"A0110", "A0120", "A0132"})
    for (const auto& row : t[k]) ids.push_back(row["id"].get<std::string>());
  // Taken in pull order: directors and commissioners interleave as the board lists them.
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    // Shorter strings sort first, then equal lengths compare by character. For plain digits this
    // is numeric order, so "9" comes before "10".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // adjacent_find sees only neighbours, so it proves uniqueness just because the list is sorted.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // The first id is the shortest after this sort, so the bound of at least 16 characters holds for
  // the others too.
  EXPECT_GT(ids.front().size(), 15u);

  EXPECT_EQ(Checksum(), before);
  Reply v1 = Call("POST", "/api/v1/tks/tarik-lapbul", R"({"periode":"20251231"})", token);
  EXPECT_EQ(v1.body["message"], r.body["message"]);
}

TEST_F(TksPull, Form13AttestsFactor9OnlyWhenItRecordsNoExcess) {
  Report("202512_0", "PT BPR RUTIN");
  Exec("INSERT INTO " + main_db_ +
       ".status_pelaporan (kode_laporan, periode, jenis_pelaporan, prefix_table) "
       "VALUES ('LAPBUL', '202512', '0', '202512_0')");
  const std::string token = Login("OPERATOR", kOperatorDigest);
  // The user's own scores and conclusion are saved first. S0901 and the conclusion show whether
  // the pull overwrites them, and P0902 shows that the neighbouring indicator is left alone.
  ASSERT_EQ(Call("POST", "/api/tks/laporan",
                 R"({"header":{"periode":"20251231"},"gcgFactors":[{"factorNum":9,"kesimpulan":"Milik pengguna",)"
                 R"("scores":{"S0901":{"code":"S0901","skor":4},"P0902":{"code":"P0902","skor":4}}}]})",
                 token)
                .status,
            200);
  const std::string t13 = main_db_ + "_pelaporan.202512_0_lbi_2018_13";
  // One shape of Form 13: the column list for its table, the rows to insert, and whether factor 9
  // should be filled from it.
  struct Case {
    const char* columns;  // "" for no Form 13 at all
    const char* rows;
    bool attested;
  } cases[] = {
      {"", "", false},
      {"(sandi_pos VARCHAR(10), jumlah DECIMAL(20,2))", "('1300', 5)", false},  // the form's own layout
      {"(sandi_pos VARCHAR(10), pelampauan DECIMAL(20,2))", "('1300', 0), ('1301', NULL)", true},
      {"(sandi_pos VARCHAR(10), pelampauan DECIMAL(20,2))", "", true},
      {"(sandi_pos VARCHAR(10), pelampauan DECIMAL(20,2))", "('1300', 0), ('1301', 0.5)", false},
  };
  // The leading comma belongs to the text, since this source follows others in the list. Its
  // absence at the end of the message means the form did not attest.
  const std::string source = ", Faktor 9 BMPK (Skor 1 - Bebas Pelanggaran)";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.columns) + " " + c.rows);
    // Each round starts without the form. The saved report needs no reset because the pull stores
    // nothing: the last case finds the user's score of 4 again after two attested rounds.
    Exec("DROP TABLE IF EXISTS " + t13);
    // An empty column list skips the table altogether, and an empty row list leaves the table
    // without rows. The second counts as no excess, the first does not.
    if (*c.columns) Exec("CREATE TABLE " + t13 + " " + c.columns);
    if (*c.rows) Exec("INSERT INTO " + t13 + " VALUES " + c.rows);
    Reply r = Call("POST", "/api/tks/tarik-lapbul", R"({"periode":"20251231"})", token);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const std::string msg = r.body["message"];
    // The length is tested first because the sizes are unsigned: for a message shorter than the
    // source the subtraction would wrap around.
    EXPECT_EQ(msg.size() >= source.size() && msg.compare(msg.size() - source.size(), source.size(), source) == 0,
              c.attested)
        << msg;
    // Factors are in order of their number, counted from 0, so factor 9 is at index 8; the next
    // line confirms it before the scores are read.
    const auto& f9 = r.body["data"]["gcgFactors"][8];
    ASSERT_EQ(f9["factorNum"], 9);
    EXPECT_EQ(f9["scores"]["P0902"]["skor"], 4);  // the other indicators keep the user's scores
    if (c.attested) {
      EXPECT_EQ(f9["scores"]["S0901"]["skor"], 1);
      EXPECT_EQ(f9["scores"]["S0901"]["keterangan"], "Tidak terdapat pelampauan BMPK pada laporan Lapbul");
      EXPECT_EQ(f9["scores"]["P0901"]["keterangan"], "SOP dan limit BMPK dipatuhi secara konsisten");
      EXPECT_EQ(f9["scores"]["H0901"]["keterangan"], "Hasil pengawasan menunjukkan 0 pelanggaran BMPK");
      EXPECT_EQ(f9["scores"]["H0901"]["rasio"], 0);
      EXPECT_EQ(f9["kesimpulan"],
                "Tidak terdapat pelampauan maupun pelanggaran terhadap batas maksimum pemberian kredit (BMPK).");
    } else {
      // Without attestation the factor stays as the user saved it, and H0901 is not even added
      // with an empty score.
      EXPECT_EQ(f9["scores"]["S0901"]["skor"], 4);
      EXPECT_FALSE(f9["scores"].contains("H0901"));
      EXPECT_EQ(f9["kesimpulan"], "Milik pengguna");
    }
  }
}

}  // namespace
}  // namespace rovalt::testing
