// The OBOX report register through its handler on a real MariaDB, over the templates the schema
// patcher makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "modules/obox/obox_forms.h"
#include "obox_bank.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::testing {
namespace {

using H = obox::OboxHandler;

// The shared request for the report of 31 December 2025, kind 0, whose tables start with
// 20251231_0_. Its null nomor_surat is answered as empty text, and the dibuat_oleh it sends is not
// the value the stored row carries.
const char* kCreate1231 =
    R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0","nomor_surat":null,)"
    R"("dibuat_oleh":"X","duplikasi_data":"ya"})";

// Builds the text that TablesOf is compared with: names in ascending byte order, joined by commas,
// and empty text for no names. The list is copied before sorting, so the order in which
// ReportTables names its tables does not matter. Byte order puts 2025123100obx before
// 20251231_0xobx before 20251231x0_obx, because 0 sorts before the underscore and the underscore
// before x.
std::string Joined(const std::vector<std::string>& names) {
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::string out;
  for (const auto& n : sorted) out += (out.empty() ? "" : ",") + n;
  return out;
}

// Takes one report through its whole life. Each block builds on the rows and tables left by the
// block before, so the order of the steps matters, and so do the row counts that follow from it.
TEST(OboxRegister, CreateRefuseTwiceDeleteAndDeleteAgain) {
  ObxBank bank;
  // Register ids are shared with the other modules.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES ('LAPBUL', 'x', '202512', '202512_0')");
  auto r = bank.Call(&H::CreateLaporan, kCreate1231);
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(r.message(), "Laporan baru berhasil dibuat");
  const auto& d = r.json["responseData"];
  const int64_t id = d["id"].get<int64_t>();
  // Comparing the whole dump catches a missing or extra field as well as a wrong value, and also a
  // changed type, such as the id sent as text.
  EXPECT_EQ(d.dump(), json::Json({{"id", id},
                                  {"kode_laporan", "OBOX"},
                                  {"nama_laporan", "Pelaporan 31 Desember 2025"},
                                  {"periode", "20251231"},
                                  {"jenis_pelaporan", "0"},
                                  {"nomor_surat", ""}})
                          .dump());
  // The full list is compared, so one table too many fails just as one too few does.
  EXPECT_EQ(bank.TablesOf("20251231_0_"), Joined(obox::ReportTables("20251231_0")));
  // The doubled backslash reaches SQL as \_, which LIKE takes as a real underscore; a bare one
  // would match any single character.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                       bank.Reporting() + "' AND TABLE_NAME LIKE '20251231\\_0\\_%' AND "
                       "ENGINE = 'InnoDB'"),
            12);
  // Each table is its template's copy: the same columns in the same order.
  for (const char* tmpl : {"obx_cr_006", "obx_unstructured"}) {
    const std::string cols =
        "SELECT GROUP_CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE ORDER BY ORDINAL_POSITION) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = '";
    // The copy lives in the reporting database and its template in the core one. The copy's name
    // is the report prefix, an underscore and the template name.
    EXPECT_EQ(bank.Scalar(cols + bank.Reporting() + "' AND TABLE_NAME = '20251231_0_" + tmpl + "'"),
              bank.Scalar(cols + bank.Core() + "' AND TABLE_NAME = '" + tmpl + "'"))
        << tmpl;
  }
  // CONCAT_WS leaves out NULL values together with their separator. The two bars in a row in the
  // expected text therefore show that no_surat is stored as empty text and not as NULL. The
  // creation time cannot be predicted, so only its presence is checked, as 1.
  const std::string row =
      "SELECT CONCAT_WS('|', kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
      "dibuat_oleh, jenis_pelaporan, no_surat, prefix_table, tanggal_dibuat IS NOT NULL) FROM ";
  EXPECT_EQ(bank.Scalar(row + "status_pelaporan WHERE id = " + std::to_string(id)),
            "OBOX|Pelaporan 31 Desember 2025|20251231|2025|12|Draft|Budi Santoso|0||20251231_0|1");
  // Creation writes the core register alone.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.Q("status_pelaporan")), 0);

  // A second creation is refused and rebuilds nothing.
  bank.Exec("INSERT INTO " + bank.Q("20251231_0_obx_cr_006") + " (no_rekening) VALUES ('A1')");
  // Three spellings of the same report: kind 0 as text, kind left out with numbers for the date,
  // and kind empty. Both missing and empty kinds fall back to 0, so each body arrives at
  // 20251231_0 and must meet the row already there.
  for (const char* again :
       {kCreate1231, R"({"tahun":2025,"bulan":12,"tanggal":31})", R"({"tahun":"2025","bulan":"12",)"
                                                                  R"("tanggal":"31","jenis_pelaporan":""})"}) {
    r = bank.Call(&H::CreateLaporan, again);
    EXPECT_EQ(r.status, 400) << again;
    EXPECT_EQ(r.code(), "99");
    EXPECT_EQ(r.message(), "Laporan dengan periode 20251231 dan jenis pelaporan 0 sudah ada.");
  }
  // The marker row put in above is still there, which it would not be had the refused calls
  // dropped and remade the table.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.Q("20251231_0_obx_cr_006")), 1);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan WHERE kode_laporan = 'OBOX'"), 1);

  // Another report of the fortnight before, and tables a wildcard "_" would also take.
  r = bank.Call(&H::CreateLaporan, R"({"tahun":"2025","bulan":"12","tanggal":"15"})");
  ASSERT_EQ(r.code(), "00") << r.json.dump();
  // These names start with the report's prefix but are not in ReportTables. They are gone after
  // the delete below, so deletion must go by prefix and not by the fixed list of tables.
  for (const char* t : {"20251231_0_obx_cr_006_temp", "20251231_0_obx_lq_003_temp"})
    bank.Exec("CREATE TABLE " + bank.Q(t) + " LIKE " + bank.Q("20251231_0_obx_cr_006"));
  // Each name fits the pattern 20251231_0_% if its underscores are left as wildcards. In
  // 2025123100obx_cr_006 the first wildcard would take a 0 and the second the letter o. All three
  // tables must outlive the delete.
  for (const char* t : {"20251231x0_obx_cr_006", "2025123100obx_cr_006", "20251231_0xobx_cr_006"})
    bank.Exec("CREATE TABLE " + bank.Q(t) + " (a INT)");
  // A LAPBUL id deletes nothing.
  r = bank.Call(&H::DeleteLaporan, R"({"id":1})");
  EXPECT_EQ(r.code(), "01");
  EXPECT_EQ(r.message(), "Laporan tidak ditemukan");
  // The three rows are the LAPBUL one and the two OBOX reports, of 31 and 15 December.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan"), 3);

  // The id is sent as text here and as a number in the other deletes; both forms are accepted.
  r = bank.Call(&H::DeleteLaporan, "{\"id\":\"" + std::to_string(id) + "\"}");
  ASSERT_EQ(r.status, 200) << r.json.dump();
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(r.message(), "Laporan dan tabel terkait berhasil dihapus");
  // Only the lookalikes remain: the report's own tables and the two _temp tables went with it.
  EXPECT_EQ(bank.TablesOf("20251231"), "2025123100obx_cr_006,20251231_0xobx_cr_006,20251231x0_obx_cr_006");
  EXPECT_EQ(bank.TablesOf("20251215_0_"), Joined(obox::ReportTables("20251215_0")));
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan WHERE id = " + std::to_string(id)), 0);

  // The fraction is cut off, not rounded: with id 2, the body 2.9 means the row 2 just deleted,
  // while rounding to 3 could hit the next report. Deleting a report that is gone is answered with
  // status 200 and code 01, not as a failed request.
  r = bank.Call(&H::DeleteLaporan, "{\"id\":" + std::to_string(id) + ".9}");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.code(), "01");
  EXPECT_EQ(r.message(), "Laporan tidak ditemukan");
  // The prefix is free again.
  r = bank.Call(&H::CreateLaporan, kCreate1231);
  EXPECT_EQ(r.code(), "00") << r.json.dump();
}

// Checks how loosely written input is normalised. The period and the title are built from the
// parsed date, while the tahun and bulan columns keep the text as it was sent, apart from
// surrounding spaces.
TEST(OboxRegister, DatesAsTextOrNumberAndKindsMakeTheirPrefix) {
  ObxBank bank;
  struct Case {
    const char* body;
    const char* periode;
    const char* nama;
    const char* stored;  // tahun|bulan|jenis_pelaporan|prefix_table|no_surat
  };
  // Month "1" and day "5" give the padded period 20240105, yet the bulan column stays 1; sent as
  // "01" it stays 01. The first and third cases share a date and differ only in kind, so they make
  // separate reports, 20240105_0 and 20240105_1. The last case shows that key names ignore case,
  // that " 2023 " is trimmed, and that a numeric kind or letter number is stored as text.
  const Case cases[] = {
      {R"({"tahun":"2024","bulan":"1","tanggal":"5"})", "20240105", "Pelaporan 5 Januari 2024",
       "2024|1|0|20240105_0|"},
      {R"({"tahun":2024,"bulan":2,"tanggal":29,"nomor_surat":"S-1/OJK"})", "20240229",
       "Pelaporan 29 Februari 2024", "2024|2|0|20240229_0|S-1/OJK"},
      {R"({"tahun":2024,"bulan":"01","tanggal":"05","jenis_pelaporan":"1","kode_laporan":"OBOX"})",
       "20240105", "Pelaporan 5 Januari 2024", "2024|01|1|20240105_1|"},
      {R"({"TAHUN":" 2023 ","Bulan":"9","tanggal":30,"jenis_pelaporan":2,"nomor_surat":7})",
       "20230930", "Pelaporan 30 September 2023", "2023|9|2|20230930_2|7"},
  };
  for (const auto& c : cases) {
    auto r = bank.Call(&H::CreateLaporan, c.body);
    ASSERT_EQ(r.status, 200) << c.body << " " << r.json.dump();
    EXPECT_EQ(r.json["responseData"]["periode"], c.periode) << c.body;
    EXPECT_EQ(r.json["responseData"]["nama_laporan"], c.nama) << c.body;
    EXPECT_EQ(bank.Scalar("SELECT CONCAT_WS('|', tahun, bulan, jenis_pelaporan, prefix_table, "
                          "no_surat) FROM status_pelaporan WHERE id = " +
                          std::to_string(r.json["responseData"]["id"].get<int64_t>())),
              c.stored)
        << c.body;
  }
  // Four reports of twelve tables each, plus one, make 49. The date shared by two cases did not
  // make them share tables.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                       bank.Reporting() + "'"),
            4 * 12 + 1);  // and the mirror register
}

TEST(OboxRegister, BadInputIsRefusedBeforeAnythingIsWritten) {
  ObxBank bank;
  struct Case {
    std::string body;
    std::string message;
  };
  // The date in the message is put together from the parsed numbers, not from the raw input. Text
  // that is not a whole number counts as 0, so "dua ribu" shows as 0000 and "12.5" as 00, while -1
  // keeps its sign and gives 2025--1-31. A kode_laporan that is sent must be OBOX in capitals. The
  // kind becomes part of table names: with fifty letters, the name ending in obx_unstructured
  // would have 76 characters, and MariaDB allows 64.
  const Case cases[] = {
      {"not json", "Payload JSON tidak valid"},
      {"[1,2]", "Payload JSON tidak valid"},
      {"", "Payload JSON tidak valid"},
      {R"({"tahun":"2025","bulan":"12"})", "Tahun, bulan, dan tanggal wajib diisi"},
      {R"({"tahun":null,"bulan":"12","tanggal":"31"})", "Tahun, bulan, dan tanggal wajib diisi"},
      {R"({"tahun":"2025","bulan":" ","tanggal":"31"})", "Tahun, bulan, dan tanggal wajib diisi"},
      {R"({"tahun":"2025","bulan":"13","tanggal":"1"})", "Tanggal laporan tidak valid: 2025-13-01"},
      {R"({"tahun":"2025","bulan":0,"tanggal":15})", "Tanggal laporan tidak valid: 2025-00-15"},
      {R"({"tahun":2024,"bulan":2,"tanggal":31})", "Tanggal laporan tidak valid: 2024-02-31"},
      {R"({"tahun":2025,"bulan":2,"tanggal":29})", "Tanggal laporan tidak valid: 2025-02-29"},
      {R"({"tahun":2025,"bulan":4,"tanggal":31})", "Tanggal laporan tidak valid: 2025-04-31"},
      {R"({"tahun":2025,"bulan":12,"tanggal":0})", "Tanggal laporan tidak valid: 2025-12-00"},
      {R"({"tahun":"dua ribu","bulan":12,"tanggal":31})", "Tanggal laporan tidak valid: 0000-12-31"},
      {R"({"tahun":2025,"bulan":"12.5","tanggal":31})", "Tanggal laporan tidak valid: 2025-00-31"},
      {R"({"tahun":2025,"bulan":-1,"tanggal":31})", "Tanggal laporan tidak valid: 2025--1-31"},
      {R"({"tahun":12025,"bulan":1,"tanggal":31})", "Tanggal laporan tidak valid: 12025-01-31"},
      {R"({"tahun":2025,"bulan":12,"tanggal":31,"kode_laporan":"SLIK"})", "kode_laporan harus OBOX"},
      {R"({"tahun":2025,"bulan":12,"tanggal":31,"kode_laporan":"obox"})", "kode_laporan harus OBOX"},
      {R"({"tahun":2025,"bulan":12,"tanggal":31,"jenis_pelaporan":"0`; DROP TABLE x; --"})",
       "jenis_pelaporan tidak valid untuk nama tabel: 0`; DROP TABLE x; --"},
      {R"({"tahun":2025,"bulan":12,"tanggal":31,"jenis_pelaporan":"../0"})",
       "jenis_pelaporan tidak valid untuk nama tabel: ../0"},
      {R"({"tahun":2025,"bulan":12,"tanggal":31,"jenis_pelaporan":")" + std::string(50, 'a') +
           "\"}",
       "jenis_pelaporan tidak valid untuk nama tabel: " + std::string(50, 'a')},
  };
  for (const auto& c : cases) {
    auto r = bank.Call(&H::CreateLaporan, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
    EXPECT_FALSE(r.json.contains("responseData")) << c.body;
  }
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan"), 0);
  // The one table counted is the mirror register, which is there before any report is made.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                       bank.Reporting() + "'"),
            1);

  // A missing id and a null id are both refused as not given, unlike the ids in the next loop.
  const Case deletes[] = {
      {"not json", "Payload JSON tidak valid"},
      {"{}", "ID laporan wajib diisi"},
      {R"({"id":null})", "ID laporan wajib diisi"},
  };
  for (const auto& c : deletes) {
    auto r = bank.Call(&H::DeleteLaporan, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
  }
  // These ids are given but cannot match a row, so they pass the required check and end as "not
  // found", with status 200 and code 01.
  for (const char* none : {R"({"id":"abc"})", R"({"id":-4})", R"({"id":0})"}) {
    auto r = bank.Call(&H::DeleteLaporan, none);
    EXPECT_EQ(r.status, 200) << none;
    EXPECT_EQ(r.code(), "01") << none;
  }
  // The new status may come under status_lapor or status, and blank text counts as missing. Blank
  // prefix and period values, and an id that is not a number, count as no identity at all, so
  // nothing is left to select a row by.
  const Case statuses[] = {
      {"[]", "Payload JSON tidak valid"},
      {R"({"id":1,"status_lapor":"  "})", "status_lapor pelaporan wajib diisi"},
      {R"({"status":"Draft","prefix_table":" ","periode":""})",
       "Identitas laporan (ID/Prefix/Periode) wajib diisi"},
      {R"({"status_lapor":"Draft","id":"x"})", "Identitas laporan (ID/Prefix/Periode) wajib diisi"},
  };
  for (const auto& c : statuses) {
    auto r = bank.Call(&H::UpdateStatusLaporan, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
  }
}

// The identities are tried in the order id, prefix, period, and the first usable one decides
// alone. A later one neither narrows the choice nor steps in when the first finds no row.
TEST(OboxRegister, StatusTouchesOnlyOboxRowsAndTheFirstIdentityDecides) {
  ObxBank bank;
  // Rows in both copies under the same ids: two OBOX reports and one of another module that
  // shares the date and the prefix.
  for (const std::string& reg : {std::string("status_pelaporan"), bank.Q("status_pelaporan")})
    bank.Exec("INSERT INTO " + reg + " (id, kode_laporan, nama_laporan, periode, prefix_table) "
              "VALUES (11, 'OBOX', 'a', '20251231', '20251231_0'), "
              "(12, 'OBOX', 'b', '20251215', '20251215_0'), "
              "(13, 'LAPBUL', 'c', '20251231', '20251231_0')");
  struct Case {
    std::string body;
    std::string changed;  // ids whose status became "Sudah Lapor"
  };
  // Id 13 belongs to the other module, so nothing changes, although the prefix and period beside
  // it would find row 11. Id 12.7 is cut to 12. Id 0 counts as not given, so the trimmed prefix
  // picks row 11 and the period of row 12 is not used. When both status keys are sent,
  // status_lapor wins. An id or prefix without a row is still answered as a success.
  const Case cases[] = {
      {R"({"id":13,"status_lapor":"Sudah Lapor","prefix_table":"20251231_0","periode":"20251231"})",
       ""},
      {R"({"id":"12","status_lapor":"Sudah Lapor","prefix_table":"20251231_0"})", "12"},
      {R"({"id":12.7,"status":"Sudah Lapor","periode":"20251231"})", "12"},
      {R"({"id":0,"status_lapor":"Sudah Lapor","prefix_table":" 20251231_0 ","periode":"20251215"})",
       "11"},
      {R"({"status_lapor":"Sudah Lapor","periode":"20251231"})", "11"},
      {R"({"status_lapor":"Sudah Lapor","status":"Draft","periode":"20251215"})", "12"},
      {R"({"id":999,"status_lapor":"Sudah Lapor"})", ""},
      {R"({"status_lapor":"Sudah Lapor","prefix_table":"20991231_0"})", ""},
  };
  // GROUP_CONCAT over no rows gives NULL; IFNULL turns that into the empty text the cases use for
  // "nothing changed".
  const std::string changed =
      "SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM %s WHERE status_lapor = 'Sudah Lapor'";
  // Fills the table name into a copy of the query, so that the same text serves both the core
  // register and its mirror.
  auto changed_in = [&](const std::string& reg) {
    std::string sql = changed;
    sql.replace(sql.find("%s"), 2, reg);
    return bank.Scalar(sql);
  };
  // Both copies are reset before each call. Otherwise ids marked by an earlier case would show up
  // in the next one, and an old tanggal_update would be counted again.
  for (const auto& c : cases) {
    for (const std::string& reg : {std::string("status_pelaporan"), bank.Q("status_pelaporan")})
      bank.Exec("UPDATE " + reg + " SET status_lapor = 'Draft', tanggal_update = NULL");
    auto r = bank.Call(&H::UpdateStatusLaporan, c.body);
    ASSERT_EQ(r.status, 200) << c.body << " " << r.json.dump();
    EXPECT_EQ(r.code(), "00");
    EXPECT_EQ(r.message(), "Status Laporan berhasil diperbarui");
    EXPECT_EQ(changed_in("status_pelaporan"), c.changed) << c.body;
    EXPECT_EQ(changed_in(bank.Q("status_pelaporan")), c.changed) << c.body;
    // The update time is set on the changed row alone, and not at all when no row matched.
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan WHERE tanggal_update IS NOT NULL"),
              c.changed.empty() ? 0 : 1)
        << c.body;
  }
  // Without the mirror the core register is still set.
  bank.Exec("DROP TABLE " + bank.Q("status_pelaporan"));
  auto r = bank.Call(&H::UpdateStatusLaporan, R"({"id":11,"status_lapor":"Belum Lapor"})");
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(bank.Scalar("SELECT status_lapor FROM status_pelaporan WHERE id = 11"), "Belum Lapor");
}

TEST(OboxRegister, FailuresLeaveNeitherRowNorTables) {
  ObxBank bank;
  // A template missing everywhere: the staff are told what makes it, and nothing is made.
  bank.Exec("RENAME TABLE obx_op_003 TO obx_op_003_hilang");
  // Table lookups are cached, and the rename was done directly in SQL. Without clearing, an
  // earlier answer could still say that the template exists.
  utils::ClearSchemaProbeCaches();
  auto r = bank.Call(&H::CreateLaporan, kCreate1231);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message(), "Tabel template obx_op_003 belum ada di database " + bank.Core() +
                             "; jalankan Patch Master terlebih dahulu (ribbon \"Pengaturan\" › "
                             "\"Patch Master\", atau menu \"Pengaturan Aplikasi\" › \"Patch "
                             "Aplikasi\")");
  EXPECT_EQ(bank.TablesOf("20251231"), "");
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan"), 0);
  // A template that cannot be copied: the tables made before it go again, and no row is written.
  bank.Exec("CREATE VIEW obx_op_003 AS SELECT 1 AS id");
  // A view under the template's name passes the check that the template exists, so creation starts
  // this time. It then fails at this table, because CREATE TABLE ... LIKE accepts only base
  // tables. That is why the status is 500 here and 400 above.
  utils::ClearSchemaProbeCaches();
  r = bank.Call(&H::CreateLaporan, kCreate1231);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.code(), "99");
  EXPECT_TRUE(r.message().starts_with("gagal membuat tabel 20251231_0_obx_op_003: ")) << r.message();
  EXPECT_EQ(bank.TablesOf("20251231"), "");
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan"), 0);
  // The view has to go first, since the rename back needs its name.
  bank.Exec("DROP VIEW obx_op_003");
  bank.Exec("RENAME TABLE obx_op_003_hilang TO obx_op_003");
  utils::ClearSchemaProbeCaches();

  // The duplicate check fails: tables of a report that may exist are never rebuilt on a guess.
  r = bank.Call(&H::CreateLaporan, kCreate1231);
  ASSERT_EQ(r.code(), "00") << r.json.dump();
  bank.Exec("INSERT INTO " + bank.Q("20251231_0_obx_cr_006") + " (no_rekening) VALUES ('A1')");
  bank.Exec("RENAME TABLE status_pelaporan TO status_pelaporan_lama");
  // The first body is a report that exists, the second one that does not. With the register
  // renamed the check cannot tell them apart, so both must stop with an error before any table is
  // touched.
  for (const char* body : {kCreate1231, R"({"tahun":2025,"bulan":12,"tanggal":15})"}) {
    r = bank.Call(&H::CreateLaporan, body);
    EXPECT_EQ(r.status, 500) << body;
    EXPECT_EQ(r.code(), "99");
    EXPECT_TRUE(r.message().starts_with("gagal memeriksa laporan yang sudah ada: ")) << r.message();
  }
  // The marker row proves the existing table was not rebuilt, and the next line that no table was
  // made for 15 December.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.Q("20251231_0_obx_cr_006")), 1);
  EXPECT_EQ(bank.TablesOf("20251215"), "");
  // Neither delete nor status answer success without the register.
  EXPECT_EQ(bank.Call(&H::DeleteLaporan, R"({"id":1})").status, 500);
  EXPECT_EQ(bank.Call(&H::UpdateStatusLaporan, R"({"id":1,"status":"Draft"})").status, 500);
  EXPECT_EQ(bank.TablesOf("20251231_0_"), Joined(obox::ReportTables("20251231_0")));
}

// All three added rows carry the period of a real report, so a delete that fell back from the
// prefix to the period would drop that report's tables.
TEST(OboxRegister, ARowWithoutAUsablePrefixDropsNothing) {
  ObxBank bank;
  ASSERT_EQ(bank.Call(&H::CreateLaporan, kCreate1231).code(), "00");
  bank.Exec("INSERT INTO status_pelaporan (id, kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES (21, 'OBOX', 'a', '20251231', NULL), (22, 'OBOX', 'b', '20251231', ' '), "
            "(23, 'OBOX', 'c', '20251231', '20251231_0`; --')");
  // A NULL or blank prefix is answered like a report that was not found. A prefix with characters
  // that do not belong in a table name, here a backtick, is an error instead.
  struct Case {
    int id;
    int status;
    std::string code;
  } cases[] = {{21, 200, "01"}, {22, 200, "01"}, {23, 500, "99"}};
  for (const auto& c : cases) {
    auto r = bank.Call(&H::DeleteLaporan, "{\"id\":" + std::to_string(c.id) + "}");
    EXPECT_EQ(r.status, c.status) << c.id;
    EXPECT_EQ(r.code(), c.code) << c.id;
  }
  // The rows stay as well: a delete that cannot name its tables does not remove the register entry
  // either.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan WHERE id IN (21, 22, 23)"), 3);
  EXPECT_EQ(bank.TablesOf("20251231_0_"), Joined(obox::ReportTables("20251231_0")));
}

TEST(OboxRegister, TheReportOfAPrefixIsFoundByItsOboxRowOnly) {
  ObxBank bank;
  ASSERT_EQ(bank.Call(&H::CreateLaporan, kCreate1231).code(), "00");
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES ('LAPBUL', 'x', '202512', '202512_0')");
  // The prefix is trimmed before the lookup, and an empty optional means that no OBOX report has
  // it. The same date with kind 1 does not match the report of kind 0.
  struct Case {
    std::string prefix;
    std::optional<std::string> periode;
  } cases[] = {
      {"20251231_0", "20251231"},
      {" 20251231_0 ", "20251231"},
      {"20251231_1", std::nullopt},
      {"202512_0", std::nullopt},  // another module's report
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bank.service().FindReportPeriode({}, c.prefix), c.periode) << c.prefix;
  bank.Exec("RENAME TABLE status_pelaporan TO status_pelaporan_lama");
  // A failed query throws instead of returning an empty optional, so a caller can tell "no such
  // report" from "could not look".
  EXPECT_THROW(bank.service().FindReportPeriode({}, "20251231_0"), Error);
}

// Sends the same creation from several threads at once. Checking for a duplicate and then creating
// must act as one step; if two callers both passed the check, there would be two rows, or one
// caller would work on the other's tables.
TEST(OboxRegister, SimultaneousCreationsMakeOneReport) {
  ObxBank bank;
  constexpr int kCallers = 4;
  // Sized before the threads start, so each thread writes only its own element and the vector
  // never moves. No lock is needed.
  std::vector<ObxBank::Reply> replies(kCallers);
  {
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
      callers.emplace_back([&, i] { replies[i] = bank.Call(&H::CreateLaporan, kCreate1231); });
    // The replies may be read only after every thread has been joined.
    for (auto& t : callers) t.join();
  }
  // A reply that is neither the success nor the exact duplicate message raises neither counter.
  // One made and three refused thus account for all four callers, and a stray database error would
  // fail the test.
  int made = 0, refused = 0;
  for (const auto& r : replies) {
    if (r.status == 200 && r.code() == "00") ++made;
    if (r.status == 400 &&
        r.message() == "Laporan dengan periode 20251231 dan jenis pelaporan 0 sudah ada.")
      ++refused;
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(refused, kCallers - 1);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM status_pelaporan"), 1);
  EXPECT_EQ(bank.TablesOf("20251231_0_"), Joined(obox::ReportTables("20251231_0")));
}

TEST(OboxRegister, AReconnectRepointsTheNextRequest) {
  ObxBank first, second;
  // Points the first bank's target at the second bank's pool and core database. The handler must
  // read the target on each request; had it kept the old pool or name, the row or the tables would
  // land in the first bank.
  first.target().Set(second.pool(), second.Core());
  auto r = first.Call(&H::CreateLaporan, kCreate1231);
  ASSERT_EQ(r.code(), "00") << r.json.dump();
  EXPECT_EQ(second.Count("SELECT COUNT(*) FROM status_pelaporan WHERE kode_laporan = 'OBOX'"), 1);
  EXPECT_EQ(second.TablesOf("20251231_0_"), Joined(obox::ReportTables("20251231_0")));
  // Neither the row nor any table may end up in the old databases.
  EXPECT_EQ(first.Count("SELECT COUNT(*) FROM status_pelaporan"), 0);
  EXPECT_EQ(first.TablesOf("20251231"), "");
}

TEST(OboxTables, ResolveLooksInObxThenCoreThenReporting) {
  ObxBank bank;
  const std::string main = bank.Core(), obx = main + "_obx", rep = bank.Reporting();
  AdminExec("CREATE DATABASE `" + obx + "`");
  struct Case {
    std::vector<std::string> holders;  // schemas that hold the table
    std::string want;
  };
  // The result is a quoted, schema-qualified name from the first schema that has the table. When
  // none has it, the bare quoted name comes back instead of an error.
  const Case cases[] = {
      {{rep}, "`" + rep + "`.`obx_probe`"},
      {{main, rep}, "`" + main + "`.`obx_probe`"},
      {{obx, main}, "`" + obx + "`.`obx_probe`"},
      {{obx, main, rep}, "`" + obx + "`.`obx_probe`"},
      {{}, "`obx_probe`"},
  };
  for (const auto& c : cases) {
    // Removes the table from all three schemas, so that each case starts with only the holders it
    // lists.
    for (const auto& s : {obx, main, rep}) bank.Exec("DROP TABLE IF EXISTS `" + s + "`.obx_probe");
    for (const auto& s : c.holders) bank.Exec("CREATE TABLE `" + s + "`.obx_probe (a INT)");
    // Without this, lookups cached in the round before would decide the answer instead of the
    // tables just made.
    utils::ClearSchemaProbeCaches();
    EXPECT_EQ(obox::ResolveObxTable(bank.pool(), main, "obx_probe"), c.want) << c.want;
  }
  EXPECT_EQ(obox::ResolveObxTable(nullptr, main, "obx_probe"), "`obx_probe`");

  // A working table is made like the template found, once; an existing one is left alone.
  bank.Exec("CREATE TABLE `" + obx + "`.obx_probe (a INT, b VARCHAR(3))");
  utils::ClearSchemaProbeCaches();
  // With the reporting database gone, the next call has to create the database as well as the
  // table.
  AdminExec("DROP DATABASE `" + rep + "`");
  obox::EnsureObxTargetTable({}, bank.pool(), main, rep, "x_obx_probe", "obx_probe");
  const std::string cols = "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                           "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + rep +
                           "' AND TABLE_NAME = 'x_obx_probe'";
  EXPECT_EQ(bank.Scalar(cols), "a,b");
  // Dropping a column marks the table. If the second call rebuilt it from the template, the
  // columns would read a,b again instead of a.
  bank.Exec("ALTER TABLE `" + rep + "`.x_obx_probe DROP COLUMN b");
  obox::EnsureObxTargetTable({}, bank.pool(), main, rep, "x_obx_probe", "obx_probe");
  EXPECT_EQ(bank.Scalar(cols), "a");
  // The table it made is seen at once by the cached probe.
  EXPECT_TRUE(utils::CheckTableExists(bank.pool(), rep, "y_obx_probe") == false);
  // The probe just above has answered "absent" for this name, and that answer may be cached. The
  // check after this call passes without clearing the caches, so making the table must also
  // refresh what the probe knows.
  obox::EnsureObxTargetTable({}, bank.pool(), main, rep, "y_obx_probe", "obx_probe");
  EXPECT_TRUE(utils::CheckTableExists(bank.pool(), rep, "y_obx_probe"));
  try {
    // The template is in none of the schemas, so the copy fails, and the error names the table
    // that was to be made.
    obox::EnsureObxTargetTable({}, bank.pool(), main, rep, "z_obx", "obx_tidak_ada");
    ADD_FAILURE() << "a missing template is an error";
  } catch (const std::exception& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("gagal membuat tabel z_obx: ")) << e.what();
  }
  obox::EnsureObxTargetTable({}, nullptr, main, rep, "z_obx", "obx_probe");  // no pool: nothing
}

}  // namespace
}  // namespace rovalt::testing
