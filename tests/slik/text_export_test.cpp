// The upload files through the endpoint: names, headers, filters and the field rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "modules/slik/slik_text_export.h"
#include "pkg/utils/file_util.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

// Stores report rows in a SlikBank, calls GenerateTxtFolder and checks the returned zip down to
// single fields; CleanFieldText is also tested directly. A response goes through Unzip, which keys
// the files by segment code, then Lines, which uses Split to cut a file into records and named
// fields. The fixture creates report 202511_0 before its tests run, and Fill adds rows linked
// across segments: an account held back in F01 also loses its A01 and P01 rows. Changing one row
// in Fill can therefore shift counts, shares and positions in several checks.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      // The rest after the last separator is kept even when empty, so "a||" split on "|" gives
      // "a", "" and "". Lines relies on this to count empty fields and to see the final line end.
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
}

// The files of the archive by segment code, and the entry names in archive order.
struct Archive {
  std::vector<std::string> names;
  std::map<std::string, std::string> files;
};
Archive Unzip(const std::string& bytes) {
  Archive a;
  auto zip = utils::ZipReader::FromBytes(bytes);
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string& name = zip.entries()[i].name;
    a.names.push_back(name);
    // Counts back from the end, so the bank code's length does not matter: the last nine
    // characters of "0103.600123.2025.11.A01.1.txt" are "A01.1.txt", and the first three of those
    // are the key. A name shorter than nine characters would make substr throw.
    a.files[name.substr(name.size() - 9, 3)] = zip.Read(i);
  }
  return a;
}

// The data lines of a file as field maps keyed by column name.
std::vector<std::map<std::string, std::string>> Lines(const std::string& file,
                                                       const std::string& code) {
  const auto& def = tablemap::SlikTableRegistry().at(code);
  std::vector<std::map<std::string, std::string>> out;
  auto lines = Split(file, "\r\n");
  EXPECT_EQ(lines.back(), "");  // the last line ends too
  // Starts at 1 to skip the header and stops before the last piece, which is the empty text after
  // the final line end. A header-only file gives no records.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    auto fields = Split(lines[i], "|");
    EXPECT_EQ(fields.size(), def.Columns.size()) << code << " line " << i << ": " << lines[i];
    std::map<std::string, std::string> m;
    // Bounded by both sizes, because the EXPECT above records a wrong field count but does not
    // stop the loop.
    for (size_t c = 0; c < fields.size() && c < def.Columns.size(); ++c)
      m[def.Columns[c].Name] = fields[c];
    out.push_back(m);
  }
  return out;
}

class SlikTextExport : public ::testing::Test {
 protected:
  void SetUp() override {
    bank.sysparam.values["LBI_SANDI_BANK"] = "600123";
    // The export answers 404 for a report that is not registered, so the report must exist before
    // any test calls it.
    auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
    ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  }
  // The F01 rows cover the status_kirim cases: 1 and NULL are exported, 0 is held back. ACC1 and
  // ACC2 hold contrasting values for the same columns, so most rules are seen both changing a
  // value and leaving it alone.
  void Fill() {
    const std::string f01 = bank.Q("202511_0_slik_f01");
    bank.Exec("INSERT INTO " + f01 +
              " (status_kirim, no_rekening, kode_kondisi, tanggal_kondisi, kode_sifat_kredit,"
              " frekuensi_restrukturisasi, kode_jenis_kredit, tanggal_jatuh_tempo, kode_valuta,"
              " nilai_dalam_mata_uang_asal, suku_bunga, kode_kolektibilitas, kode_sebab_macet,"
              " nilai_proyek, plafon, kode_jenis_penggunaan, sumber_dana, operasi_data,"
              " kode_kategori_debitur, kredit_program_pemerintah, no_akad_awal, keterangan,"
              " tunggakan_pokok) VALUES"
              " (1,'ACC1','00','2025-11-15','09',5,'N99','2026-01-01','XYZ',1000,NULL,'5',NULL,"
              "  NULL,50000000.00,'1','01','c','um','22','No. 12/PK\xE2\x80\x98" "A\xE2\x80\x99 #5','a|b',-250.50),"
              " (1,'ACC2','02','2025-11-15','1',5,'P01','2026-01-01','usd',1000,8.125,'3','04',"
              "  100,0,'3','02','U','um','22',NULL,NULL,NULL),"
              " (NULL,' ACC3 ',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,8.5,NULL,NULL,NULL,NULL,"
              "  NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
              " (0,'HELD',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
              "  NULL,NULL,NULL,NULL,NULL,NULL,NULL)");
    const std::string a01 = bank.Q("202511_0_slik_a01");
    // R1 is tied to four accounts, one of them HELD, and R2 to one. This separates sharing among
    // exported accounts from sharing among stored ones.
    bank.Exec("INSERT INTO " + a01 +
              " (status_kirim, kode_register_agunan, no_rekening, status_paripasu,"
              " prosentase_paripasu, bukti_kepemilikan, alamat_agunan, operasi_data,"
              " kode_jenis_agunan, nilai_agunan_penilai_independen, nama_penilai_independen)"
              " VALUES (1,'R1','ACC1','Y',0,'SHM','Jl. Melati 1','U','f4159',500,'TIDAK ADA'),"
              " (1,'R1','ACC2','Y',0,'SHM 123','-','U','A01',500,'Kjpp 1'),"
              " (1,'R1','ACC3','Y',0,'SHM','x','U','A01',0,'Kjpp 1'),"
              " (1,'R1','HELD','Y',0,'SHM','x','U','A01',0,NULL),"
              " (1,'R2','ACC1','Y',0,'SHM','x','U','A01',0,NULL)");
    bank.Exec("INSERT INTO " + bank.Q("202511_0_slik_d01") + " (status_kirim, cif) VALUES (0,'C1'),"
              " ('0','C2')");
    bank.Exec("INSERT INTO " + bank.Q("202511_0_slik_d02") +
              " (status_kirim, cif, no_telepon, no_telepon_genggam, kode_bidang_usaha, alamat)"
              " VALUES (1,'C3',NULL,'12345','452114','Jl. Mawar #5; RT 01'),"
              " (1,'C4','777','777','12','<nil>')");
    // Both rows are marked for sending themselves; the HELD one drops out only because its account
    // is held back in F01.
    bank.Exec("INSERT INTO " + bank.Q("202511_0_slik_p01") +
              " (status_kirim, no_rekening, operasi_data) VALUES (1,'HELD','U'),(1,'ACC1','U')");
  }
  SlikBank bank;
};

// A field's text as a line carries it: each byte that would break the line or its fields is
// replaced or dropped wherever it stands, every other byte kept, the ends trimmed.
TEST(SlikFieldText, EveryBreakingByteIsReplacedAndNoOtherIs) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a|b", "a b"},
      {"a`b", "a'b"},
      {"a\rb", "a b"},
      {"a\nb", "a b"},
      {std::string("a\0b", 3), "ab"},
      {"|lead", "lead"},
      {"tail|", "tail"},
      {"  x\t ", "x"},
      {"caf\xc3\xa9 ~{}\\\"'", "caf\xc3\xa9 ~{}\\\"'"},
  };
  for (const Case& c : cases) EXPECT_EQ(slik::CleanFieldText(c.in), c.out) << c.in;
  // Every byte alone: only the five are changed.
  for (int b = 1; b < 256; ++b) {
    // The byte stands between two letters so that trimming the ends cannot touch it. The loop
    // starts at 1 because NUL is dropped rather than replaced, which the table above covers.
    std::string in = "x";
    in += static_cast<char>(b);
    in += 'y';
    const bool breaking = b == '|' || b == '`' || b == '\r' || b == '\n';
    if (breaking) {
      EXPECT_EQ(slik::CleanFieldText(in), b == '`' ? "x'y" : "x y") << b;
    } else if (b != ' ' && b != '\t' && b != '\v' && b != '\f') {
      EXPECT_EQ(slik::CleanFieldText(in), in) << b;
    }
  }
}

TEST_F(SlikTextExport, WritesNineFilesWithRules) {
  Fill();
  auto r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/zip");
  EXPECT_EQ(r.disposition, "attachment; filename=\"slik_kirim_20251130.zip\"");
  Archive a = Unzip(r.body);
  const std::vector<std::string> want_names = {
      "0103.600123.2025.11.A01.1.txt", "0103.600123.2025.11.D01.1.txt",
      "0103.600123.2025.11.D02.1.txt", "0103.600123.2025.11.F01.1.txt",
      "0103.600123.2025.11.F02.1.txt", "0103.600123.2025.11.F06.1.txt",
      "0103.600123.2025.11.K01.1.txt", "0103.600123.2025.11.M01.1.txt",
      "0103.600123.2025.11.P01.1.txt"};
  EXPECT_EQ(a.names, want_names);
  EXPECT_EQ(a.files["D01"], "H|0103|600123|2025|11|D01|0|0\r\n");
  EXPECT_EQ(a.files["F02"], "H|0103|600123|2025|11|F02|0|0\r\n");
  // Lines in key order as stored: ' ACC3 ' (a leading blank) before 'ACC1'.
  EXPECT_EQ(a.files["F01"].substr(0, 37), "H|0103|600123|2025|11|F01|3|3\r\n|ACC3|");

  auto f01 = Lines(a.files["F01"], "F01");
  ASSERT_EQ(f01.size(), 3u);
  std::rotate(f01.begin(), f01.begin() + 1, f01.end());  // ACC1, ACC2, ACC3 as below
  auto& l1 = f01[0];
  // The stored date 2025-11-15 is blanked on ACC1, whose kode_kondisi is 00, while ACC2 with 02
  // keeps it as 20251115.
  EXPECT_EQ(l1["tanggal_kondisi"], "");
  EXPECT_EQ(l1["frekuensi_restrukturisasi"], "0");
  EXPECT_EQ(l1["tanggal_jatuh_tempo"], "");
  // The unknown currency XYZ becomes IDR and the original-currency amount 1000 is emptied;
  // lower-case usd on ACC2 becomes USD and keeps its 1000.
  EXPECT_EQ(l1["kode_valuta"], "IDR");
  EXPECT_EQ(l1["nilai_dalam_mata_uang_asal"], "");
  EXPECT_EQ(l1["suku_bunga"], "");
  EXPECT_EQ(l1["kode_sebab_macet"], "99");
  // nilai_proyek is NULL in this row, so the figure comes from plafon, 50000000.00, written
  // without decimals.
  EXPECT_EQ(l1["nilai_proyek"], "50000000");
  // Source 01 is replaced by the bank's own code from the setting, while 02 on ACC2 passes
  // through.
  EXPECT_EQ(l1["sumber_dana"], "600123");
  EXPECT_EQ(l1["kode_kategori_debitur"], "UM");
  EXPECT_EQ(l1["kredit_program_pemerintah"], "22");
  EXPECT_EQ(l1["no_akad_awal"], "No. 12/PK'A' 5");
  EXPECT_EQ(l1["keterangan"], "a b");
  // Amounts lose their fraction by cutting: -250.50 gives -250, not -251.
  EXPECT_EQ(l1["tunggakan_pokok"], "-250");
  EXPECT_EQ(l1["operasi_data"], "c");
  auto& l2 = f01[1];
  EXPECT_EQ(l2["tanggal_kondisi"], "20251115");
  EXPECT_EQ(l2["tanggal_jatuh_tempo"], "20260101");
  EXPECT_EQ(l2["kode_valuta"], "USD");
  EXPECT_EQ(l2["nilai_dalam_mata_uang_asal"], "1000");
  // Rates, unlike amounts, are rounded to two places and written with a decimal comma: 8.125 gives
  // 8,13, and 8.5 gives 8,50.
  EXPECT_EQ(l2["suku_bunga"], "8,13");
  EXPECT_EQ(l2["kode_sebab_macet"], "");
  EXPECT_EQ(l2["nilai_proyek"], "");
  EXPECT_EQ(l2["sumber_dana"], "02");
  EXPECT_EQ(l2["kode_kategori_debitur"], "NU");
  EXPECT_EQ(l2["kredit_program_pemerintah"], "10");
  EXPECT_EQ(f01[2]["suku_bunga"], "8,50");
  EXPECT_EQ(f01[2]["no_rekening"], "ACC3");

  // A01: the held-back account is absent; R1 secures three sent accounts.
  auto a01 = Lines(a.files["A01"], "A01");
  EXPECT_EQ(a.files["A01"].substr(0, 31), "H|0103|600123|2025|11|A01|4|4\r\n");
  ASSERT_EQ(a01.size(), 4u);
  EXPECT_EQ(a01[0]["status_paripasu"], "Y");
  // Three exported accounts share R1, so each gets 100 / 3 cut to 33; counting HELD as well would
  // give 25. The stored 0 is not used.
  EXPECT_EQ(a01[0]["prosentase_paripasu"], "33");
  EXPECT_EQ(a01[0]["bukti_kepemilikan"], "SURAT PERNYATAAN");
  EXPECT_EQ(a01[0]["alamat_agunan"], "Jl. Melati 1");
  // The row is stored with U, but ACC1's own F01 row holds c. The ACC2 row below keeps U, as its
  // F01 row does, and P01 follows ACC1 in the same way.
  EXPECT_EQ(a01[0]["operasi_data"], "C");
  EXPECT_EQ(a01[0]["kode_jenis_agunan"], "AN0299");
  EXPECT_EQ(a01[0]["status_kredit_join"], "T");
  // The name TIDAK ADA counts as no appraiser, so the stored value 500 is dropped with it; the
  // next row names one and keeps both.
  EXPECT_EQ(a01[0]["nilai_agunan_penilai_independen"], "");
  EXPECT_EQ(a01[0]["nama_penilai_independen"], "");
  EXPECT_EQ(a01[1]["bukti_kepemilikan"], "SHM 123");
  EXPECT_EQ(a01[1]["alamat_agunan"], "KANTOR CABANG");
  EXPECT_EQ(a01[1]["operasi_data"], "U");
  EXPECT_EQ(a01[1]["nilai_agunan_penilai_independen"], "500");
  EXPECT_EQ(a01[1]["nama_penilai_independen"], "Kjpp 1");
  EXPECT_EQ(a01[3]["kode_register_agunan"], "R2");
  // R2 secures a single account, so the stored Y turns into T and the share stays empty.
  EXPECT_EQ(a01[3]["status_paripasu"], "T");
  EXPECT_EQ(a01[3]["prosentase_paripasu"], "");

  auto d02 = Lines(a.files["D02"], "D02");
  ASSERT_EQ(d02.size(), 2u);
  // The mobile number moves into the empty landline field and is not repeated. Customer C4, with
  // 777 in both, likewise ends up with it once.
  EXPECT_EQ(d02[0]["no_telepon"], "12345");
  EXPECT_EQ(d02[0]["no_telepon_genggam"], "");
  EXPECT_EQ(d02[0]["kode_bidang_usaha"], "410114");
  EXPECT_EQ(d02[0]["alamat"], "Jl. Mawar 5 RT 01");
  EXPECT_EQ(d02[1]["no_telepon"], "777");
  EXPECT_EQ(d02[1]["no_telepon_genggam"], "");
  EXPECT_EQ(d02[1]["kode_bidang_usaha"], "009000");

  auto p01 = Lines(a.files["P01"], "P01");
  ASSERT_EQ(p01.size(), 1u);
  EXPECT_EQ(p01[0]["no_rekening"], "ACC1");
  EXPECT_EQ(p01[0]["operasi_data"], "C");
}

// The same rows give the same bytes: every segment in its key order (then `id`), whatever order
// the rows were written in, and an archive without time stamps of its own.
TEST_F(SlikTextExport, TheSameRowsGiveTheSameBytes) {
  Fill();
  const std::string body = R"({"periode":"202511","prefixTable":"202511_0"})";
  auto first = bank.Call(&H::GenerateTxtFolder, body);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(bank.Call(&H::GenerateTxtFolder, body).body, first.body);
  size_t entries = 0;
  for (size_t at = 0; (at = first.body.find("PK\x03\x04", at)) != std::string::npos; at += 4, ++entries) {
    // Offset 10 of a zip local header holds the time, then the date, both little-endian. Date
    // 0x0021 is year 0 after 1980, month 1, day 1. The explicit length 4 is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(first.body.substr(at + 10, 4), std::string("\0\0\x21\0", 4));  // 1980-01-01 00:00
    EXPECT_EQ(first.body.substr(at + 28, 2), std::string(2, '\0'));  // no extra field
  }
  // Guards the loop against passing without finding any header.
  EXPECT_EQ(entries, 9u);

  // The rows written again in the reverse order (new ids, reversed against the keys), as two
  // calculations' writers racing each other leave them.
  for (const char* seg : {"f01", "d02", "a01"}) {
    const std::string t = bank.Q(std::string("202511_0_slik_") + seg);
    bank.Exec("CREATE TABLE " + bank.Q("kopi") + " AS SELECT * FROM " + t);
    bank.Exec("DELETE FROM " + t);
    // Ids 1, 2, 3 become 999, 998, 997, so inserting by id writes the last row first. Ids must
    // stay below 1000 to remain positive.
    bank.Exec("UPDATE " + bank.Q("kopi") + " SET id = 1000 - id");
    bank.Exec("INSERT INTO " + t + " SELECT * FROM " + bank.Q("kopi") + " ORDER BY id");
    bank.Exec("DROP TABLE " + bank.Q("kopi"));
  }
  auto again = bank.Call(&H::GenerateTxtFolder, body);
  ASSERT_EQ(again.status, 200) << again.body;
  Archive a = Unzip(first.body), b = Unzip(again.body);
  // Comparing by segment first lets a failure name the file that differs; the whole-archive check
  // after it also covers entry names and order.
  for (const auto& [code, file] : a.files) EXPECT_EQ(b.files[code], file) << code;
  EXPECT_EQ(again.body, first.body);
}

TEST_F(SlikTextExport, BadInputAndUnreadableSegments) {
  TempDir tmp;
  // Temporary files are directed to a directory of the test's own, so the is_empty checks can show
  // that nothing is left behind after refusals and successes alike.
  EnvGuard env("TMPDIR", tmp.str());
  auto r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"2025ab","prefixTable":"202511_0"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseMessage"], "periode tidak valid: 2025ab");
  for (const char* body : {R"({"periode":"202511","prefixTable":"2025;x"})",
                           R"({"periode":"","prefixTable":"202511_0"})", R"([])"}) {
    r = bank.Call(&H::GenerateTxtFolder, body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.json["responseMessage"], "Periode wajib disertakan") << body;
  }
  // A report the register does not hold is not found, though its tables would read as empty.
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"209901","prefixTable":"209901_0"})");
  EXPECT_EQ(r.status, 404) << r.body;
  EXPECT_EQ(r.json["responseMessage"], "Laporan 209901_0 tidak ditemukan");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  // The code becomes part of the entry names, so one containing a slash is refused.
  bank.sysparam.values["LBI_SANDI_BANK"] = "60/01";
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  EXPECT_EQ(r.json["responseMessage"], "sandi bank tidak valid untuk nama berkas: 60/01");

  // No setting: the office table's code, else 000000.
  bank.sysparam.values.clear();
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  EXPECT_EQ(Unzip(r.body).names[0], "0103.000000.2025.11.A01.1.txt");
  bank.Exec("INSERT INTO app_kode_kantor VALUES ('001', ' 600999 ')");
  // Only the first six characters of periode need to be digits: 202502xx reads as February 2025,
  // ending on the 28th, whereas 2025ab fails. The tables still come from prefixTable, and the
  // blanks around 600999 are trimmed.
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202502xx","prefixTable":"202511_0"})");
  EXPECT_EQ(r.disposition, "attachment; filename=\"slik_kirim_20250228.zip\"");
  EXPECT_EQ(Unzip(r.body).files["K01"], "H|0103|600999|2025|02|K01|0|0\r\n");

  // A missing table is a header-only file; an unreadable one refuses the export.
  bank.Exec("DROP TABLE " + bank.Q("202511_0_slik_m01"));
  bank.Exec("CREATE TABLE " + bank.Q("gone") + " (x INT)");
  bank.Exec("DROP TABLE " + bank.Q("202511_0_slik_f02"));
  // The view needs its base table to be created; dropping that table afterwards leaves an F02 that
  // exists but cannot be read, unlike M01, which is simply absent.
  bank.Exec("CREATE VIEW " + bank.Q("202511_0_slik_f02") + " AS SELECT * FROM " + bank.Q("gone"));
  bank.Exec("DROP TABLE " + bank.Q("gone"));
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  EXPECT_EQ(r.status, 500);
  // rfind from position 0 tests for a prefix, leaving the rest of the message, the reason for the
  // failure, open.
  EXPECT_EQ(r.json["responseMessage"].get<std::string>().rfind(
                "gagal membaca segmen F02 (202511_0_slik_f02): ", 0),
            0u)
      << r.body;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  // With the view gone F02 is merely missing, like M01, so the same request now succeeds.
  bank.Exec("DROP VIEW " + bank.Q("202511_0_slik_f02"));
  r = bank.Call(&H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(Unzip(r.body).files["M01"], "H|0103|600999|2025|11|M01|0|0\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace rovalt::testing
