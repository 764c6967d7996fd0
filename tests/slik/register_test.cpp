// The report register through its endpoints on a real MariaDB.

#include <gtest/gtest.h>

#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

// Follows one monthly report from creation through a refused repeat to the copy into the next
// month. The steps build on each other: the row put into the December table is what the refusal
// must keep and what January must receive.
TEST(SlikRegister, CreatesMonthlyReportWithTablesAndBothRows) {
  SlikBank bank;
  // This row takes an id in the core register first, so the report's id differs from the one an
  // otherwise empty reporting copy would hand out. The lookup by the same id in both tables
  // further down therefore shows that the id is carried over.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode) "
            "VALUES ('LAPBUL', 'x', '202511')");  // ids of the register are shared
  auto r = bank.Call(&H::CreateLaporan,
                     R"({"tahun":2025,"bulan":"12","duplikasi_data":"YA","dibuat_oleh":"Mallory"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["responseCode"], "00");
  EXPECT_EQ(r.json["responseMessage"], "Laporan baru berhasil dibuat");
  const auto& d = r.json["responseData"];
  // Year and month join to 202512 and the suffix _0 follows. The response carries the value under
  // two spellings, and both must agree.
  EXPECT_EQ(d["prefix_table"], "202512_0");
  EXPECT_EQ(d["prefixTable"], "202512_0");
  EXPECT_EQ(d["nama_laporan"], "PELAPORAN SLIK DESEMBER 2025");
  EXPECT_EQ(d["bulan"], "12");
  // A monthly report leaves the key out altogether; a null value would still count as contained
  // and fail here.
  EXPECT_FALSE(d.contains("tgl_lunas_mulai"));
  const std::string id = std::to_string(d["id"].get<int64_t>());
  for (const auto& t : slik::kSegmentTemplates) {
    EXPECT_TRUE(bank.TableExists("202512_0_" + t)) << t;
    // The copied table must keep the attribute, not just the column. CREATE TABLE ... SELECT would
    // lose it, and inserts that give no id, like the one into slik_f01 below, rely on it.
    EXPECT_EQ(bank.Scalar("SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                          bank.Reporting() + "' AND TABLE_NAME='202512_0_" + t +
                          "' AND COLUMN_NAME='id'"),
              "auto_increment");
  }
  // The unqualified name reads the core register, bank.Q the copy in the reporting schema; both
  // must hold the same row under the same id.
  for (const std::string& table : {std::string("status_pelaporan"), bank.Q("status_pelaporan")}) {
    // The creator stored is not the dibuat_oleh of the request body, so a caller cannot choose it.
    // CONCAT yields NULL if one part is NULL, so an unset column fails the comparison too.
    EXPECT_EQ(bank.Scalar("SELECT CONCAT(dibuat_oleh,'|',status_lapor,'|',kode_laporan,'|',"
                          "duplikasi_data) FROM " + table + " WHERE id = " + id),
              "Budi Santoso|Draft|SLIK|YA")
        << table;
  }

  // Same period, another kind: refused, the tables keep their rows.
  bank.Exec("INSERT INTO " + bank.Q("202512_0_slik_f01") + " (no_rekening) VALUES ('A1')");
  // Year and month swap JSON types against the first call, and both forms are accepted. A
  // different jenis_pelaporan does not open a second report for 202512.
  r = bank.Call(&H::CreateLaporan, R"({"tahun":"2025","bulan":12,"jenis_pelaporan":"1"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseMessage"], "Laporan periode 202512 dengan jenis tersebut sudah ada");
  // A count of 0 would mean that the refused call had recreated or emptied the existing table.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Q("202512_0_slik_f01")), "1");

  // The next month copies the rows.
  r = bank.Call(&H::CreateLaporan, R"({"tahun":2026,"bulan":1,"duplikasi_data":"ya"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // The month before 202601 is 202512, so the source has to be found across the year boundary;
  // plain subtraction would give 202600. The lower-case "ya" switches copying on as well.
  EXPECT_EQ(bank.Scalar("SELECT no_rekening FROM " + bank.Q("202601_0_slik_f01")), "A1");
}

TEST(SlikRegister, RefusesBadYearsAndMonths) {
  SlikBank bank;
  struct Case {
    const char* body;
    const char* message;
  };
  // The message repeats the offending value as sent, and 3.5 is refused as number and as string
  // instead of being cut to 3. A null year counts as missing, while "24" is present but invalid. A
  // wrong JSON type for force or kode_laporan, or a body that is no object, refuses the whole
  // payload. February 2024 has 29 days, so the 30th fails although it has the right shape.
  const Case cases[] = {
      {R"({"tahun":2024,"bulan":"3.5"})", "Bulan tidak valid: 3.5"},
      {R"({"tahun":2024,"bulan":3.5})", "Bulan tidak valid: 3.5"},
      {R"({"tahun":2024,"bulan":0})", "Bulan tidak valid: 0"},
      {R"({"tahun":2024,"bulan":"13"})", "Bulan tidak valid: 13"},
      {R"({"tahun":null,"bulan":"3"})", "Tahun dan bulan wajib diisi"},
      {R"({"tahun":"24","bulan":"3"})", "Tahun tidak valid: 24"},
      {R"({"tahun":2024,"bulan":3,"force":"yes"})", "Payload JSON tidak valid"},
      {R"({"tahun":2024,"bulan":3,"kode_laporan":5})", "Payload JSON tidak valid"},
      {R"([])", "Payload JSON tidak valid"},
      {R"({"kode_laporan":"SLIK_LUNAS","tahun":2024,"bulan":1,"tgl_lunas_mulai":"2024-02-30"})",
       "Tanggal lunas tidak valid (harus YYYY-MM-DD): 2024-02-30"},
      {R"({"kode_laporan":"SLIK_LUNAS","tahun":2024,"bulan":1,"tgl_lunas_mulai":"2024-02-10",)"
       R"("tgl_lunas_selesai":"2024-02-01"})",
       "Tanggal mulai lunas melewati tanggal selesai: 2024-02-10 s.d 2024-02-01"},
  };
  for (const auto& c : cases) {
    auto r = bank.Call(&H::CreateLaporan, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.json["responseCode"], "99") << c.body;
    EXPECT_EQ(r.json["responseMessage"], c.message) << c.body;
  }
  // All cases ran against the same database, so a single row written by one of them would show
  // here.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM status_pelaporan"), "0");
  // "3" is March; lower-case "slik_lunas" is a monthly report.
  auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2024,"bulan":" 3","kode_laporan":"slik_lunas"})");
  // The leading blank is dropped and the month padded to two digits: " 3" becomes 03 and the
  // prefix 202403_0.
  EXPECT_EQ(r.json["responseData"]["prefix_table"], "202403_0") << r.body;
  EXPECT_EQ(r.json["responseData"]["kode_laporan"], "SLIK");
  EXPECT_EQ(r.json["responseData"]["nama_laporan"], "PELAPORAN SLIK MARET 2024");
}

// Takes paid-off reports through the default range, the overlap warning, the forced replacement
// and deletion. Each step needs the rows and tables left by the one before.
TEST(SlikRegister, PaidOffOverlapForceAndDelete) {
  SlikBank bank;
  auto r = bank.Call(&H::CreateLaporan,
                     R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11,"duplikasi_data":"ya"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // With no dates in the request the range is the whole month: 2025 and 11 give 20251101 to
  // 20251130.
  EXPECT_EQ(r.json["responseData"]["prefix_table"], "20251101_20251130_LUNAS");
  EXPECT_EQ(r.json["responseData"]["tgl_lunas_selesai"], "2025-11-30");
  EXPECT_EQ(r.json["responseData"]["nama_laporan"],
            "PELAPORAN SLIK LUNAS (2025-11-01 s.d 2025-11-30)");
  const int64_t old_id = r.json["responseData"]["id"];
  // The request said "ya", but a paid-off report is stored with "tidak".
  EXPECT_EQ(bank.Scalar("SELECT duplikasi_data FROM status_pelaporan"), "tidak");

  // The closing brace is left off so that the same request can be finished plainly or with the
  // force flag added.
  const std::string overlapping =
      R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":12,)"
      R"("tgl_lunas_mulai":"2025-11-30","tgl_lunas_selesai":"2025-12-15")";
  // Both ends of a range are inclusive: the old report ends on 2025-11-30 and this one starts that
  // day, so one shared day is enough.
  r = bank.Call(&H::CreateLaporan, overlapping + "}");
  EXPECT_EQ(r.status, 200);
  // The warning comes with HTTP 200, so a client has to read responseCode to see that nothing was
  // created.
  EXPECT_EQ(r.json["responseCode"], "01");
  EXPECT_EQ(r.json["responseMessage"], "OVERLAP_WARNING");
  ASSERT_EQ(r.json["overlapping"].size(), 1u) << r.body;
  EXPECT_EQ(r.json["overlapping"][0]["prefix_table"], "20251101_20251130_LUNAS");
  EXPECT_EQ(r.json["overlapping"][0]["tgl_akhir"], "2025-11-30");
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM status_pelaporan"), "1");
  // A range that starts the day after does not overlap.
  r = bank.Call(&H::CreateLaporan, R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":12,)"
                                   R"("tgl_lunas_mulai":"2025-12-01","tgl_lunas_selesai":"2025-12-02"})");
  EXPECT_EQ(r.json["responseCode"], "00") << r.body;

  // The requested range now meets two reports, 1 to 30 November and 1 to 2 December, and force has
  // to replace both.
  r = bank.Call(&H::CreateLaporan, overlapping + R"(,"force":true})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  const int64_t new_id = r.json["responseData"]["id"];
  EXPECT_FALSE(bank.TableExists("20251101_20251130_LUNAS_slik_f01"));
  EXPECT_FALSE(bank.TableExists("20251201_20251202_LUNAS_slik_f01"));
  EXPECT_TRUE(bank.TableExists("20251130_20251215_LUNAS_slik_a01"));
  // GROUP_CONCAT lists all ids, so equality with the new one proves that no other row is left in
  // either register.
  for (const std::string& table : {std::string("status_pelaporan"), bank.Q("status_pelaporan")})
    EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(id) FROM " + table), std::to_string(new_id)) << table;
  EXPECT_NE(old_id, new_id);

  // Delete: the nine tables, the auxiliary ones and both rows.
  bank.Exec("CREATE TABLE " + bank.Q("20251130_20251215_LUNAS_slik_nomi") + " (x INT)");
  // Text, a missing id and zero are treated alike, as no id given.
  for (const char* bad : {R"({"id":"abc"})", R"({})", R"({"id":0})"}) {
    r = bank.Call(&H::DeleteLaporan, bad);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json["responseMessage"], "ID laporan wajib disertakan");
  }
  // An id that matches no report still answers 00, so repeating a delete does no harm.
  r = bank.Call(&H::DeleteLaporan, R"({"id":987654})");
  EXPECT_EQ(r.json["responseCode"], "00");
  // A fractional id is cut, not rounded: with an id of 3 the request says 3.7 and must remove
  // report 3, not look for 4.
  r = bank.Call(&H::DeleteLaporan, "{\"id\":" + std::to_string(new_id) + ".7}");
  EXPECT_EQ(r.json["responseMessage"], "Laporan berhasil dihapus") << r.body;
  // Matching on the start of the name also catches the extra slik_nomi table created above.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                        bank.Reporting() + "' AND TABLE_NAME LIKE '20251130%'"),
            "0");
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Q("status_pelaporan")), "0");
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM status_pelaporan"), "0");
}

TEST(SlikRegister, TemplateFailuresAndMissingTemplates) {
  SlikBank bank;
  // A template that exists but cannot be copied refuses the report and leaves nothing.
  bank.Exec("RENAME TABLE slik_k01 TO slik_k01_base");
  // The view keeps the name slik_k01 present, so the handler meets a template it fails to copy,
  // not one that is absent.
  bank.Exec("CREATE VIEW slik_k01 AS SELECT * FROM slik_k01_base");
  auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
  EXPECT_EQ(r.status, 400);
  // rfind with position 0 returns 0 only if the text starts with the phrase; the rest is left open
  // because the reason for the failure follows it.
  EXPECT_EQ(r.json["responseMessage"].get<std::string>().rfind(
                "gagal membuat tabel 202511_0_slik_k01: ", 0),
            0u)
      << r.body;
  // Segment tables made before the failing one must be gone too. MariaDB commits on CREATE TABLE,
  // so a transaction rollback alone would not remove them.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                        bank.Reporting() + "' AND TABLE_NAME LIKE '202511%'"),
            "0");
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM status_pelaporan"), "0");

  // A template the core lacks leaves its table absent and is named.
  bank.Exec("DROP VIEW slik_k01");
  bank.Exec("RENAME TABLE slik_k01_base TO slik_k01");
  bank.Exec("DROP TABLE slik_f02");
  r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
  // The period is the one refused above, so success also shows that the failed attempt left
  // nothing that blocks a retry.
  EXPECT_EQ(r.json["responseCode"], "00");
  EXPECT_EQ(r.json["responseMessage"], "Laporan baru berhasil dibuat; tanpa template: slik_f02");
  EXPECT_EQ(r.json["responseData"]["tanpa_template"], json::Json::array({"slik_f02"}));
  EXPECT_FALSE(bank.TableExists("202511_0_slik_f02"));
  EXPECT_TRUE(bank.TableExists("202511_0_slik_k01"));
}

// Three rows share the period 202401: a monthly report, a paid-off one and one of another module.
// Each update may touch just one of them.
TEST(SlikRegister, StatusUpdateChoosesByFirstIdentifier) {
  SlikBank bank;
  bank.Call(&H::CreateLaporan, R"({"tahun":2024,"bulan":1})");
  auto lunas = bank.Call(&H::CreateLaporan, R"({"kode_laporan":"SLIK_LUNAS","tahun":2024,"bulan":1})");
  const int64_t lunas_id = lunas.json["responseData"]["id"];
  // This row matches the monthly report in period and prefix and differs in kode_laporan, so a
  // search without that code would change it as well.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES ('LAPBUL', 'x', '202401', '202401_0')");

  auto r = bank.Call(&H::UpdateStatusLaporan, R"({"periode":"202401","status_lapor":"Belum Lapor"})");
  EXPECT_EQ(r.json["responseMessage"], "Status laporan berhasil diperbarui");
  // The period alone selects the monthly report; the paid-off one and the other module's row stay
  // at Draft.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT(kode_laporan,'=',status_lapor) ORDER BY id) "
                        "FROM status_pelaporan"),
            "SLIK=Belum Lapor,SLIK_LUNAS=Draft,LAPBUL=Draft");
  // All three identifiers are sent, and the id wins: the period would have led to the monthly
  // report. Empty status_lapor and status fall back to "Sudah Lapor".
  r = bank.Call(&H::UpdateStatusLaporan,
                "{\"id\":" + std::to_string(lunas_id) +
                    R"(,"prefix_table":"20240101_20240131_LUNAS","periode":"202401","status_lapor":"","status":""})");
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(status_lapor ORDER BY id) FROM status_pelaporan"),
            "Belum Lapor,Sudah Lapor,Draft");
  EXPECT_EQ(bank.Scalar("SELECT status_lapor FROM " + bank.Q("status_pelaporan") +
                        " WHERE id = " + std::to_string(lunas_id)),
            "Sudah Lapor");
  r = bank.Call(&H::UpdateStatusLaporan, R"({"status_lapor":"Draft"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseMessage"], "Identitas laporan (ID/Prefix/Periode) wajib diisi");
}

TEST(SlikRegister, RepairsLegacyMonthlyNames) {
  SlikBank bank;
  // The first name has a doubled blank and a bare period, the second belongs to a month 13 that
  // does not exist.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) VALUES "
            "('SLIK','PELAPORAN SLIK  202403','202403','202403_0'),"
            "('SLIK','PELAPORAN SLIK','202413','202413_0')");
  // Creating an unrelated report is what sets off the repair of the older names.
  bank.Call(&H::CreateLaporan, R"({"tahun":2024,"bulan":5})");
  // 202403 becomes MARET 2024; for 202413 there is no month name, so that row keeps its text.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(nama_laporan ORDER BY id) FROM status_pelaporan"),
            "PELAPORAN SLIK MARET 2024,PELAPORAN SLIK,PELAPORAN SLIK MEI 2024");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

TEST(SlikRegister, ForceKeepsNewReportWhenOldCannotGo) {
  SlikBank bank;
  // A stored prefix that no table name may carry is never dropped.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table,"
            " tgl_lunas_mulai, tgl_lunas_selesai) VALUES ('SLIK_LUNAS','old','202511','bad-prefix',"
            " '2025-11-01','2025-11-30')");
  // 10 to 20 November lies inside the stored range, so force tries to remove the old report and
  // fails on its hyphenated prefix.
  auto r = bank.Call(&slik::SlikHandler::CreateLaporan,
                     R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11,"force":true,)"
                     R"("tgl_lunas_mulai":"2025-11-10","tgl_lunas_selesai":"2025-11-20"})");
  // A failed removal does not undo the new report: the call succeeds, and the message names the
  // old prefix and the reason.
  EXPECT_EQ(r.json["responseCode"], "00") << r.body;
  EXPECT_EQ(r.json["responseMessage"],
            "Laporan baru berhasil dibuat; laporan lama gagal dihapus: bad-prefix: "
            "prefix laporan tidak valid: bad-prefix");
  // The old row stays beside the new one, since its removal failed.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM status_pelaporan"), "2");
  EXPECT_TRUE(bank.TableExists("20251110_20251120_LUNAS_slik_f01"));
}

TEST(SlikRegister, MirrorRowOfAnotherModuleIsLeftAlone) {
  SlikBank bank;
  // Id 1 is taken in the reporting copy while the core register is still empty, so the first
  // report created runs into it.
  bank.Exec("INSERT INTO " + bank.Q("status_pelaporan") +
            " (id, kode_laporan, nama_laporan, periode) VALUES (1, 'LAPBUL', 'lapbul', '202401')");
  auto r = bank.Call(&slik::SlikHandler::CreateLaporan, R"({"tahun":2024,"bulan":1})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  EXPECT_EQ(r.json["responseData"]["id"], 1);
  // The foreign row keeps its code and name, and no second row is added, yet creation still
  // reports success.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT(id,kode_laporan,nama_laporan)) FROM " +
                        bank.Q("status_pelaporan")),
            "1LAPBULlapbul");
}

TEST(SlikRegister, FailedOverlapSearchWritesNothing) {
  SlikBank bank;
  // Without this column the search for overlapping ranges cannot run, which differs from a search
  // that finds nothing.
  bank.Exec("ALTER TABLE status_pelaporan DROP COLUMN tgl_lunas_mulai");
  auto r = bank.Call(&slik::SlikHandler::CreateLaporan,
                     R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseMessage"].get<std::string>().rfind(
                "gagal memeriksa laporan lunas yang tumpang tindih: ", 0),
            0u)
      << r.body;
  // Tables must not exist after the error: going on without the search could create a report that
  // overlaps another.
  EXPECT_FALSE(bank.TableExists("20251101_20251130_LUNAS_slik_f01"));
}

TEST(SlikRegister, CopiesPreviousMonthByCommonColumns) {
  SlikBank bank;
  ASSERT_EQ(bank.Call(&slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":10})")
                .json["responseCode"],
            "00");
  // The new month's table lacks this column, so copying whole rows would fail on the differing
  // column count.
  bank.Exec("ALTER TABLE " + bank.Q("202510_0_slik_d01") + " ADD COLUMN extra INT");
  bank.Exec("INSERT INTO " + bank.Q("202510_0_slik_d01") + " (cif, extra) VALUES ('C1', 7)");
  auto r = bank.Call(&slik::SlikHandler::CreateLaporan,
                     R"({"tahun":2025,"bulan":11,"duplikasi_data":"Ya"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // The exact text shows that the dropped column adds no warning to the message.
  EXPECT_EQ(r.json["responseMessage"], "Laporan baru berhasil dibuat");
  EXPECT_EQ(bank.Scalar("SELECT cif FROM " + bank.Q("202511_0_slik_d01")), "C1");
}

}  // namespace
}  // namespace rovalt::testing
