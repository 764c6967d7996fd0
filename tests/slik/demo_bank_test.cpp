// A report of the demo bank, made by the endpoint and filled by the generator, exported: each
// header counts what an independent query counts.

#include <gtest/gtest.h>

#include "demo_bank_fixture.h"
#include "modules/slik/slik_segments.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

// Checks the export, the segment reads and the summaries against SQL the tests write themselves,
// so a handler's figure is compared with the tables and not with its own arithmetic. Both tests
// first have CreateLaporan open report 202511_0 and then let the generator fill it. The first
// reads the export zip file by file and compares header, line count and field count with the
// database. The second compares pages, names and totals, then posts the rows it read back through
// the save.
TEST(SlikDemoBank, HeadersCountTheSentRows) {
  DemoBank bank;
  auto r = Call(bank.handler(), &H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  bank.Run("--fill-slik 202511_0 --seed 7");
  // The assertion inside Run returns from Run alone, so a failed fill would not end this test. A
  // positive count does, and it keeps the comparisons below from passing as 0 against 0.
  ASSERT_GT(bank.Count("SELECT COUNT(*) FROM " + bank.T("f01")), 0);

  r = Call(bank.handler(), &H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.disposition, "attachment; filename=\"slik_kirim_20251130.zip\"");
  auto zip = utils::ZipReader::FromBytes(r.body);
  ASSERT_EQ(zip.entries().size(), 9u);
  // A NULL flag counts as sendable and has to be named: NULL <> 0 is NULL in SQL, which would drop
  // the row from the count.
  const std::string sendable = " (status_kirim IS NULL OR status_kirim <> 0)";
  // Accounts with a sendable F01 or F06 row. A01 and P01 rows count only when their account is
  // among these, so collateral or a guarantor of a held-back account is left out. Both sides are
  // trimmed, so padding cannot break the match.
  const std::string accounts = "SELECT TRIM(no_rekening) FROM " + bank.T("f01") + " WHERE" +
                               sendable + " UNION SELECT TRIM(no_rekening) FROM " + bank.T("f06") +
                               " WHERE" + sendable;
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    const std::string name = zip.entries()[i].name;
    // The last nine characters of 0103.600123.2025.11.D01.1.txt are "D01.1.txt", and the first
    // three of them are the code. This holds while the number before .txt has one digit.
    const std::string code = name.substr(name.size() - 9, 3);
    std::string seg = code;
    for (char& c : seg) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string sql = "SELECT COUNT(*) FROM " + bank.T(seg) + " WHERE" + sendable;
    if (code == "A01" || code == "P01") sql += " AND TRIM(no_rekening) IN (" + accounts + ")";
    const int64_t n = bank.Count(sql);
    const std::string file = zip.Read(i);
    // The same count stands twice in the header, and n comes from the query, not from the file.
    const std::string header = "H|0103|600123|2025|11|" + code + "|" + std::to_string(n) + "|" +
                               std::to_string(n) + "\r\n";
    EXPECT_EQ(file.substr(0, header.size()), header) << name;
    // One line per row, each with the layout's field count.
    const size_t fields = tablemap::SlikTableRegistry().at(code).Columns.size();
    size_t lines = 0;
    // The loop has no step of its own: `at` moves past the CRLF at the end of the body, and the
    // walk ends exactly at the file's end. A last line without CRLF fails the assertion.
    for (size_t at = header.size(); at < file.size();) {
      const size_t end = file.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << name;
      const std::string line = file.substr(at, end - at);
      // Separators plus one are the fields, so a row of three columns has two bars. A bar inside a
      // value would show here as one field too many.
      EXPECT_EQ(size_t(std::count(line.begin(), line.end(), '|')) + 1, fields) << name << ": " << line;
      ++lines;
      at = end + 2;
    }
    EXPECT_EQ(lines, size_t(n)) << name;
  }

  // With every D01 row held back the segment still has its file. Comparing the whole text shows
  // that nothing follows the zero header.
  bank.Exec("UPDATE " + bank.T("d01") + " SET status_kirim = 0");
  r = Call(bank.handler(), &H::GenerateTxtFolder, R"({"periode":"202511","prefixTable":"202511_0"})");
  auto again = utils::ZipReader::FromBytes(r.body);
  EXPECT_EQ(again.entries()[1].name, "0103.600123.2025.11.D01.1.txt");
  EXPECT_EQ(again.Read(1), "H|0103|600123|2025|11|D01|0|0\r\n");
}

TEST(SlikDemoBank, SegmentReadsAndSummariesMatchIndependentQueries) {
  DemoBank bank;
  auto r = Call(bank.handler(), &H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  bank.Run("--fill-slik 202511_0 --seed 7");
  const auto& seg = slik::SegmentMap().at("f01");
  auto f01 = [&](std::multimap<std::string, std::string> q) {
    return GetJson([&](http::Request& a, http::Response& b) {
      bank.handler().handleSegmentGet(a, b, seg.Table, seg.PKs);
    }, std::move(q));
  };
  // Pages count from zero: page 2 at ten rows a page skips 20, so its first row is the 21st
  // account, the one at OFFSET 20.
  const int64_t rows = bank.Count("SELECT COUNT(*) FROM " + bank.T("f01"));
  auto page = f01({{"prefixTable", "202511_0"}, {"limit", "10"}, {"page", "2"}});
  ASSERT_EQ(page["rows"].size(), 10u) << page.dump().substr(0, 300);
  EXPECT_EQ(page["total"], rows);
  const std::string acc21 = bank.Scalar("SELECT no_rekening FROM " + bank.T("f01") +
                                        " ORDER BY no_rekening LIMIT 1 OFFSET 20");
  EXPECT_EQ(page["rows"][0]["no_rekening"], acc21);
  // The name is the debtor's (D01, D02, else the core's).
  const std::string cif = page["rows"][0]["cif"];
  // NULLIF turns an empty name into NULL so that COALESCE goes on to the next source; '-' is left
  // when none has a name.
  const std::string name = bank.Scalar(
      "SELECT COALESCE(NULLIF((SELECT MAX(nama_lengkap) FROM " + bank.T("d01") + " WHERE cif = '" +
      cif + "'),''), NULLIF((SELECT MAX(nama_badan_usaha) FROM " + bank.T("d02") +
      " WHERE cif = '" + cif + "'),''), NULLIF((SELECT MAX(nama_nasabah) FROM `" + bank.main() +
      "`.nasabah WHERE nasabah_id = '" + cif + "'),''), '-')");
  EXPECT_EQ(page["rows"][0]["nama_nasabah"], name);
  auto all = f01({{"prefixTable", "202511_0"}});
  EXPECT_EQ(all["count"], rows);
  EXPECT_EQ(all["rows"][0]["nama_nasabah"].is_string(), true);

  auto resume = GetJson([&](http::Request& a, http::Response& b) { bank.handler().GetResume(a, b); },
                        {{"prefixTable", "202511_0"}});
  EXPECT_EQ(resume["Response"]["jumlah_aktif"],
            bank.Count("SELECT COUNT(*) FROM " + bank.T("f01") + " WHERE TRIM(kode_kondisi) = '00'"));
  auto core = GetJson([&](http::Request& a, http::Response& b) { bank.handler().GetResumeCore(a, b); },
                      {{"periode", "2025-11-30"}});
  EXPECT_EQ(core["per_kolek"].size(), 5u);
  EXPECT_GT(core["jumlah_aktif"].get<int64_t>(), 0) << core.dump();
  // The same figures by an independent query over the source the bank's generation uses.
  const bool gen2 = bank.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA"
                                " = '" + bank.main() + "' AND TABLE_NAME IN ('ph_kredit_pyad',"
                                "'tabung_history')") != "0";
  // A bank with either of the two tables keeps its balances in kredit_history, which needs the
  // date condition; otherwise the day has a table of its own, kredit_251130, and no condition.
  const std::string src = gen2 ? "`" + bank.main() + "`.kredit_history a"
                               : "`" + bank.main() + "`.kredit_251130 a";
  const std::string cond = gen2 ? " WHERE a.tanggal = '2025-11-30'" : "";
  const std::string sum = bank.Scalar(
      "SELECT COALESCE(SUM(a.baki_debet),0) FROM " + src + " JOIN `" + bank.main() +
      "`.kredit b ON a.no_rekening = b.no_rekening JOIN `" + bank.main() +
      "`.app_kode_kantor c ON b.kode_kantor = c.kode_kantor" + cond);
  if (sum != "<null>") { EXPECT_NEAR(core["kredit"].get<double>(), std::stod(sum), 0.01) << src; }

  // The bank's own rows pass the save's fit check as the screens send them back: each segment's
  // first rows, read as the page reads them, saved again unchanged.
  for (const auto& [key, cfg] : slik::SegmentMap()) {
    if (cfg.Table == "slik_keuangan" || cfg.Table == "slik_pemilik") continue;
    // `cfg` is a structured binding, which C++17 does not let a lambda capture directly; the
    // init-capture gives it a reference under the same name.
    auto got = GetJson([&, &cfg = cfg](http::Request& a, http::Response& b) {
      bank.handler().handleSegmentGet(a, b, cfg.Table, cfg.PKs);
    }, {{"prefixTable", "202511_0"}, {"limit", "20"}, {"page", "0"}});
    // The row is copied because the save needs prefixTable in the body, which has to be added to
    // what the read returned.
    for (json::Json row : got["rows"]) {
      row["prefixTable"] = "202511_0";
      http::Request q;
      q.method = "POST";
      q.body = row.dump();
      http::Response s;
      bank.handler().handleSegmentPost(q, s, cfg.Table, cfg.PKs);
      // A01 rows are addressed by the registry code alone, which a shared collateral's rows
      // have in common: such a save meets the table's unique key, never the fit check.
      if (key == "a01") EXPECT_NE(s.status(), 400) << s.body() << " " << row.dump().substr(0, 400);
      else EXPECT_EQ(s.status(), 200) << key << " " << s.body() << " " << row.dump().substr(0, 400);
    }
  }

  // The account is looked up across reports; this bank has one report, so one row comes back, with
  // the table it was found in.
  auto hist = GetJson([&](http::Request& a, http::Response& b) { bank.handler().GetHistory(a, b); },
                      {{"segmen", "F01"}, {"no_rekening", acc21}});
  EXPECT_EQ(hist["total"], 1) << hist.dump().substr(0, 300);
  EXPECT_EQ(hist["rows"][0]["sumber_tabel"], "202511_0_slik_f01");
}

}  // namespace
}  // namespace rovalt::testing
