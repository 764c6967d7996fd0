// The four forms' data routes on the real server: paged and unpaged reads with filters and sort,
// refused column names, the distinct list, writes that shape their values, deletes by key and
// the workbook export that leaves no folder behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scv_api_fixture.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// Drives the form routes over HTTP with tables of cases and compares the replies, and after many
// of the writes the stored values, with fixed expectations. A read case holds a query and what its
// reply should carry; a write case holds a request and, optionally, a scalar query run straight
// after it. The expectations lean on the seeded bank, such as nasabah rows running up to C0005100,
// so a change of seed moves page bounds and counts. The export test also watches the temporary
// directory, before and after the request.
struct ReadCase {
  std::string query;   // after /api/scv/nasabah?
  int status;
  int rows;            // -1: the reply is an error
  std::string table;   // the table named, "" when not checked
  std::string expect;  // `error`, or `message` of an unpaged read, or the first cif
};

// Pages count from 0: with limit 50, page 101 skips 5050 rows and starts at C0005051, while page
// 102 skips all 5100 and is an empty success, not an error. The `=` (%3D) ahead of a filter value
// is an operator and not part of the value, and a blank filter such as nama=%20 narrows nothing.
TEST_F(ScvApi, FormReadsPageFilterSortAndRefuseUnknownColumns) {
  const std::string dec = host_->Rep() + ".202512_0_scv_nasabah";
  // Sort names match in any letter case, as sortBy=CIF shows. A well-formed prefix without a table
  // (202510_0) reads as zero rows, whereas a malformed one (2025_0) is a 400; periode 202512 with
  // prefix 202512_3 is answered from the 202512_0 table.
  const std::vector<ReadCase> cases = {
      {"prefixTable=202512_0&limit=50&page=0", 200, 50, dec, "C0000001"},
      {"prefixTable=202512_0&limit=10000", 200, 5000, dec, "C0000001"},
      {"prefixTable=202512_0&limit=50&page=101", 200, 50, dec, "C0005051"},
      {"prefixTable=202512_0&limit=50&page=102", 200, 0, dec, ""},
      {"prefixTable=202512_0&limit=50&page=999999999999999", 200, 0, dec, ""},
      {"prefixTable=202512_0&limit=5&sortBy=CIF&sortDir=desc", 200, 5, dec, "C0005100"},
      {"prefixTable=202512_0&limit=5&cif=%3DC0000007&nama=%20", 200, 1, dec, "C0000007"},
      {"periode=202512&prefixTable=202512_3&limit=1", 200, 1, dec, "C0000001"},
      {"prefixTable=202511_0&limit=10", 200, 0, host_->Rep() + ".202511_0_scv_nasabah", ""},
      {"prefixTable=202510_0&limit=10", 200, 0, "", ""},
      {"prefixTable=202512_0&cif=%3DC0000009", 200, 1, dec,
       "Berhasil mengambil 1 data dari " + dec},
      {"prefixTable=202512_0&cif=%3DX", 200, 0, dec, "Tidak ada data ditemukan di " + dec},
      {"prefixTable=202512_0&nama%3Bdrop=x", 400, -1, "", "kolom tidak dikenal: nama;drop"},
      {"prefixTable=202512_0&limit=5&sortBy=nama%3Bdrop", 400, -1, "",
       "kolom tidak dikenal: nama;drop"},
      {"prefixTable=2025_0&limit=5", 400, -1, "", "prefixTable tidak valid: 2025_0"},
  };
  // Asked of the database so that `total` on the first page is held against the whole table and
  // not against the 50 rows of the page.
  const std::string count = Scalar("SELECT COUNT(*) FROM " + Rep("202512_0_scv_nasabah"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = Send("GET", "/api/scv/nasabah?" + c.query);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, c.status) << r->body;
    const auto j = Body(r);
    // The keyed lookups below need an object; a bare array, which the unscoped read at the end
    // returns, would stop the test here with its text shown.
    ASSERT_TRUE(j.is_object()) << r->body;
    if (c.rows < 0) {
      EXPECT_EQ(j["success"], false);
      EXPECT_EQ(j["error"], c.expect);
      continue;
    }
    EXPECT_EQ(j["success"], true);
    // Must end the test on a mismatch, because rows[0] is indexed further down. Cases that expect
    // no rows skip that lookup.
    ASSERT_EQ(j["rows"].size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(j["count"], c.rows);
    if (!c.table.empty()) {
      EXPECT_EQ(j["table"], c.table);
    }
    const bool paged = c.query.find("limit=") != std::string::npos;
    // The limit is echoed as asked even when the row cap is lower: limit=10000 brings 5000 rows
    // but still reports 10000. stoll stops at the first non-digit, so "50&page=0" reads as 50.
    if (paged) {
      EXPECT_EQ(j["limit"].get<int64_t>(),
                std::stoll(c.query.substr(c.query.find("limit=") + 6)));
      if (c.query == cases[0].query) {
        EXPECT_EQ(std::to_string(j["total"].get<int64_t>()), count);
        EXPECT_EQ(j["page"], 0);
        const auto& cols = j["columns"];
        ASSERT_EQ(cols.size(), 20u);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        EXPECT_EQ(cols[0], (json::Json{{"type", "string"}, {"name", "detail"}, {"key", "detail"},
                                       {"label", "DETAIL"}}));
        // A header label is in capitals with a space where a column name has an underscore.
        EXPECT_EQ(cols[6]["label"], "TGL LAHIR");
        EXPECT_EQ(cols[19]["label"], "ID");
        EXPECT_EQ(j["rows"][0]["tgl_lahir"], "1980-01-01");
        EXPECT_TRUE(j["rows"][0]["id"].is_number());
      }
      if (!c.expect.empty()) {
        EXPECT_EQ(j["rows"][0]["cif"], c.expect);
      }
    } else {
      // Without a limit nothing is cut off, so the total equals the rows sent.
      EXPECT_EQ(j["total"], c.rows);
      EXPECT_EQ(j["message"], c.expect);
    }
  }
  // Without a table scope and a limit the reply is the bare list of the core template's rows.
  auto r = Send("GET", "/api/scv/kewajiban");
  ASSERT_TRUE(r);
  EXPECT_EQ(Body(r), json::Json::array());
  // A single read of nothing is the envelope's 404.
  r = Send("GET", "/api/scv/nasabah?prefixTable=202512_0&single=true&cif=%3DX");
  ASSERT_TRUE(r);
  // The same filter without `single` is a 200 with zero rows, as in the cases above; asking for
  // one row turns its absence into a 404.
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Body(r)["responseMessage"], "Data tidak ditemukan");
}

TEST_F(ScvApi, DistinctListsEachValueWithItsCount) {
  auto j = Body(Send("GET", "/api/scv/simpanan/distinct?prefixTable=202512_0&column=jenis_simpanan"));
  ASSERT_EQ(j["success"], true) << j.dump();
  // Blank values are a group of their own, listed first with value "" and a readable label. The J
  // delimiter is needed because `(Blanks)"` contains the two characters that would end a plain raw
  // string.
  EXPECT_EQ(j["values"], (json::Json::parse(
                             R"J([{"value":"","label":"(Blanks)","count":10},)J"
                             R"J({"value":"DEP","label":"DEP","count":10},)J"
                             R"J({"value":"TAB","label":"TAB","count":10}])J")));
  // %60 decodes to a backtick, MySQL's quote for names; the refusal repeats the name in decoded
  // form.
  for (const auto& [query, error] : std::vector<std::pair<std::string, std::string>>{
           {"prefixTable=202512_0", "Parameter column wajib disertakan"},
           {"prefixTable=202512_0&column=x%60y", "kolom tidak dikenal: x`y"}}) {
    auto r = Send("GET", "/api/scv/simpanan/distinct?" + query);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["error"], error);
  }
}

// An empty `message` means that the reply text is matched by its prefix, and an empty `check_sql`
// that nothing is read back.
struct WriteCase {
  std::string method, path, body;
  int status;
  std::string code, message, check_sql, check_value;  // check: a scalar after the write
};

// The cases share table state and run in order. Two joint rows carry the key C0000001 and J1: the
// update sets both to 25.00 and leaves the third at 50.00, the delete then removes both so that
// one row remains, and the same delete repeated finds nothing and gets 404.
TEST_F(ScvApi, FormWritesShapeValuesAndTouchEveryRowOfTheKey) {
  const std::string kew = Rep("202512_0_scv_kewajiban"), joint = Rep("202512_0_scv_simpanan_joint"),
                    nas = Rep("202512_0_scv_nasabah");
  // Values are fitted to their columns before storing: kolek "12" becomes "1", an empty plafon 0,
  // an empty date NULL, and 31/01/2025 becomes 2025-01-31. A text that is no date, "abc", fails
  // with 500 and leaves the old value in place.
  const std::vector<WriteCase> cases = {
      {"POST", "kewajiban", R"({"prefixTable":"202512_0","no_rekening":"K3","kolek":"12"})", 200,
       "00", "Berhasil update data", "SELECT kolek FROM " + kew + " WHERE no_rekening = 'K3'", "1"},
      {"POST", "kewajiban",
       R"({"prefixTable":"202512_0","no_rekening":"KBARU","plafon":"","tgl_mulai":"31/01/2025"})",
       200, "00", "Berhasil insert data",
       "SELECT CONCAT(plafon, '|', tgl_mulai, '|', IFNULL(tgl_jt, 'null')) FROM " + kew +
           " WHERE no_rekening = 'KBARU'",
       "0|2025-01-31|null"},
      {"POST", "nasabah", R"({"prefixTable":"202512_0","CIF":"C0000004","tgl_lahir":""})", 200,
       "00", "Berhasil update data",
       "SELECT IFNULL(tgl_lahir, 'null') FROM " + nas + " WHERE cif = 'C0000004'", "null"},
      {"POST", "nasabah", R"({"prefixTable":"202512_0","cif":"C0000006","tgl_lahir":"abc"})",
       500, "500", "", "SELECT tgl_lahir FROM " + nas + " WHERE cif = 'C0000006'", "1980-01-01"},
      {"POST", "nasabah", R"({"prefixTable":"202512_0","cif":"C0000005"})", 200, "00",
       "Data sudah ada, tidak ada kolom untuk diupdate", "", ""},
      {"POST", "simpananjoint",
       R"({"prefixTable":"202512_0","cif":"C0000001","no_rekening":"J1","persen_kepemilikan":25})",
       200, "00", "Berhasil update data",
       "SELECT GROUP_CONCAT(persen_kepemilikan ORDER BY id) FROM " + joint, "25.00,25.00,50.00"},
      {"POST", "nasabah", R"({"prefixTable":"202512_0"})", 400, "400",
       "Tidak ada data untuk disimpan", "", ""},
      {"POST", "nasabah", R"({"prefixTable":"202512_0","bukan_kolom":1})", 400, "400",
       "Tidak ada kolom valid untuk disimpan", "", ""},
      {"POST", "nasabah", "[1]", 400, "400", "Invalid JSON payload", "", ""},
      {"DELETE", "simpananjoint", R"({"prefixTable":"202512_0","body":{"cif":"C0000001"}})", 400,
       "400", "Field PK no_rekening harus disertakan", "", ""},
      {"DELETE", "simpananjoint", R"({"prefixTable":"202512_0"})", 400, "400",
       "Body data harus disertakan untuk delete", "", ""},
      {"DELETE", "simpananjoint",
       R"({"prefixTable":"202512_0","body":{"cif":"C0000001","no_rekening":"J1"}})", 200, "00",
       "Berhasil menghapus data dari " + host_->Rep() + ".202512_0_scv_simpanan_joint",
       "SELECT COUNT(*) FROM " + joint, "1"},
      {"DELETE", "simpananjoint",
       R"({"prefixTable":"202512_0","body":{"cif":"C0000001","no_rekening":"J1"}})", 404, "404",
       "Data tidak ditemukan atau sudah dihapus", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
    auto r = Send(c.method, "/api/scv/" + c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    const auto j = Body(r);
    EXPECT_EQ(j["responseCode"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(j["responseMessage"], c.message);
    } else {
      // The tail of this message is not fixed, so the prefix alone is compared.
      EXPECT_TRUE(j["responseMessage"].get<std::string>().starts_with("Gagal update data: "))
          << r->body;
    }
    EXPECT_EQ(j["success"], c.code == "00");
    if (!c.check_sql.empty()) {
      EXPECT_EQ(Scalar(c.check_sql), c.check_value);
    }
    // The reply must count both rows of the key, not one.
    if (c.message == "Berhasil update data" && c.path == "simpananjoint") {
      EXPECT_EQ(j["responseData"]["affectedRows"], 2);
    }
  }
}

TEST_F(ScvApi, ExportSendsTheFilteredRowsAndLeavesNoFolder) {
  // Counts the export folders in the temporary directory, /tmp when TMPDIR is unset or empty. The
  // comparison adds 1 or 0 for an entry. The server has to use the same directory for the count to
  // mean anything.
  auto leftovers = [] {
    int n = 0;
    const char* tmp = std::getenv("TMPDIR");
    for (const auto& e : fs::directory_iterator(tmp && *tmp ? tmp : "/tmp"))
      n += e.path().filename().string().starts_with("scv_export_");
    return n;
  };
  // Folders may already lie there from elsewhere, so the test compares with this count and not
  // with zero.
  const int before = leftovers();
  auto r = Send("GET", "/api/scv/nasabah/export?prefixTable=202512_0&cif=%3DC0000003");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  const std::string disposition = r->get_header_value("Content-Disposition");
  // The part between this prefix and the extension is left open.
  EXPECT_TRUE(disposition.starts_with("attachment; filename=\"scv_scv_nasabah_")) << disposition;
  EXPECT_TRUE(disposition.ends_with(".xlsx\"")) << disposition;
  // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
  EXPECT_TRUE(r->body.starts_with("PK"));
  // The folder goes once the server has sent the last byte, just after the client has it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 20 ms for up to 10 seconds; the steady clock keeps the deadline unaffected by
  // changes to the system time. Running out of time is not a failure in itself, the comparison
  // after the loop decides.
  while (leftovers() > before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(leftovers(), before);

  r = Send("GET", "/api/scv/nasabah/export?prefixTable=202512_0&x%3By=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r), (json::Json{{"success", false},
                                 {"error", "Gagal export Excel: kolom tidak dikenal: x;y"}}));
  // No waiting here: a refused export must have no folder left by the time its reply arrives.
  EXPECT_EQ(leftovers(), before);
}

}  // namespace
}  // namespace rovalt::testing
