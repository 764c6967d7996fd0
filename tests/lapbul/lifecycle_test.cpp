// Creating, refusing, duplicating, marking and deleting reports on a real MariaDB.
#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

using LapbulLifecycle = LapbulBank;

// The request names a creator and sends nomor_surat as null, yet the register must show
// Administrator, the session's own user, and NULL. The answer gives the same missing letter number
// as an empty text, so the two forms of "none" are checked separately. Kind 0 of December 2025
// yields the period 202512 and the table prefix 202512_0.
TEST_F(LapbulLifecycle, CreateMakesRowAndFortyFiveTables) {
  auto r = Call("POST", "/api/lapbul/create-laporan",
                R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"0","nomor_surat":null,)"
                R"("dibuat_oleh":"Siapa Saja","duplikasi_data":"tidak"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Laporan baru berhasil dibuat");
  const auto& d = r.body["responseData"];
  EXPECT_EQ(d["nama_laporan"], "Pelaporan Rutin Desember 2025");
  EXPECT_EQ(d["periode"], "202512");
  EXPECT_EQ(d["nomor_surat"], "");
  const std::string id = std::to_string(d["id"].get<int64_t>());
  const std::string reg = main_ + ".status_pelaporan WHERE id=" + id;
  EXPECT_EQ(Scalar("SELECT dibuat_oleh FROM " + reg), "Administrator");
  EXPECT_EQ(Scalar("SELECT status_lapor FROM " + reg), "Draft");
  EXPECT_EQ(Scalar("SELECT prefix_table FROM " + reg), "202512_0");
  EXPECT_EQ(Scalar("SELECT no_surat FROM " + reg), "<null>");
  EXPECT_EQ(Tables("202512_0"), 45);
  const std::string f01 = rep_ + ".`202512_0_lbi_2018_01`";
  // A new report without duplication starts from the master's rows: form 01 gets its two lines
  // with every amount 0, and form 09 one line for office 001.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f01), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f01 + " WHERE jumlah<>0"), 0);
  const std::string f09 = rep_ + ".`202512_0_lbi_2018_09`";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f09), 1);
  EXPECT_EQ(Scalar("SELECT sandi_kantor FROM " + f09), "001");
}

TEST_F(LapbulLifecycle, MissingTemplateIsNamedAndTheRestIsMade) {
  // The template has to go before the report is made. One failed table does not fail the request:
  // the code stays 00, the table is named in the message, and 44 of the 45 are there. The numeric
  // month 1 also has to come out padded, as 202601, and the missing kind as 0.
  Exec("DROP TABLE " + main_ + ".lbi_2018_19");
  auto r = Call("POST", "/api/lapbul/create-laporan", R"({"tahun":2026,"bulan":1})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  // rfind with position 0 tests a prefix only, because the text after the bracket is the server's
  // own error and is not pinned here.
  EXPECT_EQ(r.message().rfind("Laporan baru berhasil dibuat; 1 tabel gagal: 202601_0_lbi_2018_19 (", 0),
            0u)
      << r.message();
  EXPECT_EQ(Tables("202601_0"), 44);
}

TEST_F(LapbulLifecycle, RefusalsChangeNothing) {
  // This one report makes the first case a duplicate, and it is the whole stock that the counts of
  // 1 row and 45 tables at the end are measured against.
  CreateReport("2025", "12", "0");
  const std::string base = R"("tahun":"2025","bulan":"12")";
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {"{" + base + R"(,"jenis_pelaporan":"0"})", "Laporan periode 202512 dengan jenis tersebut sudah ada"},
      {R"({"tahun":"2025","bulan":"13"})", "Format bulan tidak valid"},
      {R"({"tahun":"2025","bulan":"0"})", "Format bulan tidak valid"},
      {R"({"tahun":"25","bulan":"1"})", "Format tahun tidak valid"},
      {"{" + base + R"(,"jenis_pelaporan":"2","nomor_surat":"  "})", "Nomor surat wajib diisi untuk koreksi OJK"},
      {"{" + base + R"(,"jenis_pelaporan":"x_LUNAS"})", "Jenis pelaporan tidak valid: x_LUNAS"},
      {"{" + base + R"(,"kode_laporan":"SLIK"})", "Kode laporan tidak valid untuk Lapbul: SLIK"},
      {"", "Payload JSON tidak valid"},
      {"[1]", "Payload JSON tidak valid"},
      {"null", "Tahun dan bulan wajib diisi"},
  };
  // A refusal is told in the body: the HTTP status stays 200 and the code is 99. The JSON text
  // null parses, so it gets as far as the missing year and month, while an empty body and an array
  // are refused as payload.
  for (const auto& c : cases) {
    auto r = Call("POST", "/api/lapbul/create-laporan", c.body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + ".status_pelaporan"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                  "' AND TABLE_NAME LIKE '%lbi_2018%'"),
            45);
}

TEST_F(LapbulLifecycle, DuplicateStatusAndDelete) {
  const int64_t src = CreateReport("2025", "12", "0");
  Exec("INSERT INTO " + rep_ + ".`202512_0_lbi_2018_06` (flag_detail, nomor_cif) VALUES "
       "('D01','C1'),('D01','C2'),('D01','X')");
  auto r = Call("POST", "/api/lapbul/duplicate-laporan",
                R"({"source_id":)" + std::to_string(src) + R"(,"target_jenis":"1","dibuat_oleh":"Lain"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Laporan berhasil diduplikasi");
  EXPECT_EQ(r.body["responseData"]["prefix_table"], "202512_1");
  EXPECT_EQ(r.body["responseData"]["nama_laporan"], "Koreksi atas Inisiatif BPR Desember 2025");
  const int64_t dup = r.body["responseData"]["id"].get<int64_t>();
  EXPECT_EQ(Tables("202512_1"), 45);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".`202512_1_lbi_2018_06`"), 3);
  // The body asked for the creator "Lain"; as with creation, the register keeps the session's user
  // instead.
  EXPECT_EQ(Scalar("SELECT dibuat_oleh FROM " + main_ + ".status_pelaporan WHERE id=" + std::to_string(dup)),
            "Administrator");

  // Same kind and an existing kind are refused.
  r = Call("POST", "/api/lapbul/duplicate-laporan", R"({"source_id":)" + std::to_string(src) + R"(,"target_jenis":"0"})");
  EXPECT_EQ(r.message(), "Jenis laporan target tidak boleh sama dengan jenis laporan sumber");
  r = Call("POST", "/api/lapbul/duplicate-laporan", R"({"source_id":)" + std::to_string(src) + R"(,"target_jenis":"1"})");
  EXPECT_EQ(r.message(), "Laporan periode 202512 dengan jenis tersebut sudah ada");

  // The mirror holds both reports; only the named one changes in either register.
  Exec("INSERT INTO " + rep_ + ".status_pelaporan SELECT * FROM " + main_ + ".status_pelaporan");
  // status_lapor is sent empty beside a filled status, so this also checks that the filled field
  // is the one stored.
  r = Call("POST", "/api/lapbul/update-status-laporan",
           R"({"id":)" + std::to_string(dup) +
               R"(,"status_lapor":"","status":"Sudah Lapor","prefix_table":"202512_1","periode":"202512"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  for (const std::string& d : {main_, rep_}) {
    EXPECT_EQ(Scalar("SELECT status_lapor FROM " + d + ".status_pelaporan WHERE prefix_table='202512_1'"),
              "Sudah Lapor");
    EXPECT_EQ(Scalar("SELECT status_lapor FROM " + d + ".status_pelaporan WHERE prefix_table='202512_0'"),
              "Draft");
  }
  r = Call("POST", "/api/lapbul/update-status-laporan", R"({"id":0,"prefix_table":"  ","periode":" "})");
  EXPECT_EQ(r.message(), "Identitas laporan (ID/Prefix/Periode) wajib diisi");

  // Another module's row is out of reach, also when it names a LAPBUL prefix.
  Exec("INSERT INTO " + main_ + ".status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
       "VALUES ('SLIK', 'x', '202512', '202512_0')");
  // The foreign row carries the prefix of the living LAPBUL report on purpose: a delete that
  // looked only at the prefix would drop those 45 tables.
  const std::string slik = Scalar("SELECT id FROM " + main_ + ".status_pelaporan WHERE kode_laporan='SLIK'");
  r = Call("POST", "/api/lapbul/delete-laporan", R"({"id":)" + slik + "}");
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message().rfind("laporan tidak ditemukan: ", 0), 0u) << r.message();
  EXPECT_EQ(Tables("202512_0"), 45);
  // Unlike the delete, an update aimed at the foreign row answers 00, so only the untouched
  // no_surat shows that nothing was written.
  r = Call("POST", "/api/lapbul/update-laporan", R"({"ID":)" + slik + R"(,"nomor_surat":"Z"})");
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(Scalar("SELECT no_surat FROM " + main_ + ".status_pelaporan WHERE id=" + slik), "<null>");

  for (const char* bad : {R"({"id":" 12"})", R"({"id":true})", "null"}) {
    r = Call("POST", "/api/lapbul/delete-laporan", bad);
    EXPECT_EQ(r.message(), "ID laporan wajib disertakan") << bad;
  }
  // The body becomes a fraction such as 2.9 for report 2. The fraction is cut, not rounded to the
  // next id, and the delete takes the tables together with the rows in both registers.
  r = Call("POST", "/api/lapbul/delete-laporan", R"({"id":)" + std::to_string(dup) + ".9}");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Tables("202512_1"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + main_ + ".status_pelaporan WHERE prefix_table='202512_1'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".status_pelaporan WHERE prefix_table='202512_1'"), 0);
}

TEST_F(LapbulLifecycle, CorrectionCopiesTheRoutineReport) {
  CreateReport("2025", "12", "0");
  // The two rows give the copy something to show: kind 3 asks for duplication with an upper-case
  // YA and must find them in the kind 0 report of the same period.
  Exec("INSERT INTO " + rep_ + ".`202512_0_lbi_2018_11` (flag_detail, nomor_cif) VALUES ('D01','C1'),('D01','C2')");
  auto r = Call("POST", "/api/lapbul/create-laporan",
                R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"3","duplikasi_data":"YA"})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".`202512_3_lbi_2018_11`"), 2);
  // A table without source falls back to the master.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".`202512_3_lbi_2018_01`"), 2);
}

}  // namespace
}  // namespace rovalt::testing
