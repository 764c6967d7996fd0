// The dashboard endpoints behind the whole router: custom reports, and status changes that write
// the core register only where a report may be made from the dashboard.

#include <gtest/gtest.h>

#include <string>

#include "bank_fixture.h"

namespace rovalt::testing {
namespace {

// The core register by its one definition (the schema patcher's), so the dashboard's inserts
// meet the real defaults and keys.
void MakeRegister(Bank& bank) {
  // Two rows may share a code and a period as long as their prefix_table differs, because the
  // unique key covers kode_laporan and prefix_table, not periode.
  bank.Exec("CREATE TABLE " + bank.M("status_pelaporan") +
            " (id INT(11) NOT NULL AUTO_INCREMENT, kode_laporan VARCHAR(20) NOT NULL, "
            "nama_laporan VARCHAR(100) NOT NULL, periode VARCHAR(20) NOT NULL, tahun CHAR(4), "
            "bulan CHAR(2), status_lapor VARCHAR(50) DEFAULT 'Draft', tanggal_dibuat DATETIME, "
            "tanggal_update DATETIME, dibuat_oleh VARCHAR(50), keterangan TEXT, jenis_pelaporan "
            "VARCHAR(50), no_surat TEXT, prefix_table VARCHAR(100), tgl_lunas_mulai DATE, "
            "tgl_lunas_selesai DATE, duplikasi_data VARCHAR(10) DEFAULT 'tidak', PRIMARY KEY (id), "
            "UNIQUE KEY uk_laporan_prefix (kode_laporan, prefix_table))");
}

// One bank per test, with the register created before the router starts, so start-up code meets a
// core that already has it. The session is opened last, and its token goes with every Post; a test
// that wants a call without a session has to go through bank.Call and leave the token out.
struct Dash {
  Dash() {
    MakeRegister(bank);
    bank.StartRouter();
    token = bank.Login();
  }
  Reply Post(const std::string& path, const std::string& body) {
    return bank.Call("POST", "/api/dashboard/pelaporan" + path, body, token);
  }
  Reply Status(const std::string& body) { return Post("/status", body); }
  // Gives one row as "code|period|status", for example "SLIK|202510|Draft". CONCAT returns NULL as
  // soon as one argument is NULL, so the status, the only nullable column of the three, is
  // replaced by the text NULL to keep the other two readable.
  std::string Register(int id) {
    return bank.One("SELECT CONCAT(kode_laporan, '|', periode, '|', IFNULL(status_lapor, 'NULL')) "
                    "FROM " + bank.M("status_pelaporan") + " WHERE id = " + std::to_string(id));
  }
  int64_t Rows() { return bank.Count("SELECT COUNT(*) FROM " + bank.M("status_pelaporan")); }

  Bank bank;
  std::string token;
};

// "+07:00" style offset of the machine's zone at that local date, "Z" for UTC.
std::string LocalOffsetAt(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // With -1 mktime works out itself whether daylight saving applies on that date; a fixed 0 would
  // give a time an hour off in zones where it does.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  std::tm lt{};
  // The offset is read back from the computed instant, so it is the one in force on the requested
  // date, which can differ from today's.
  localtime_r(&t, &lt);
  const long off = lt.tm_gmtoff;
  if (off == 0) return "Z";
  char buf[48];
  // The sign is printed apart and the digits come from the absolute value, so a negative offset
  // carries one minus only: 25200 seconds give "+07:00", -12600 give "-03:30".
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600,
                (std::labs(off) % 3600) / 60);
  return buf;
}

TEST(Dashboard, TableMadeAtStartAndRoutesNeedASession) {
  Dash d;
  // MakeRegister creates only status_pelaporan, so a pelaporan_custom table found here comes from
  // the start of the router.
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                         "AND table_name = 'pelaporan_custom'",
                         {d.bank.main()}),
            1);
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                         "AND table_name = 'status_pelaporan'",
                         {d.bank.main() + "_pelaporan"}),
            1)
      << "the fixture's mirror";
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/dashboard/pelaporan"},
      {"POST", "/api/dashboard/pelaporan/custom"},
      {"DELETE", "/api/dashboard/pelaporan/custom/1"},
      {"POST", "/api/dashboard/pelaporan/status"}};
  // No token is passed, so each route has to answer 401. The one body used for all of them is a
  // status change that would insert an RBB row if it got through, which is what the row count
  // after the loop checks.
  for (const auto& [method, path] : routes) {
    EXPECT_EQ(d.bank.Call(method, path, R"({"kode":"RBB","status":"x","periodeCode":"202512"})")
                  .status,
              401)
        << method << " " << path;
  }
  EXPECT_EQ(d.Rows(), 0);
}

TEST(Dashboard, CustomReportsAddListToggleDelete) {
  Dash d;
  Reply add = d.Post("/custom",
                     R"({"nama_laporan":"Laporan X","periode":"Nov 2025","deadline":"2025-11-30"})");
  EXPECT_EQ(add.status, 200);
  // The raw text is compared, so key order, spacing and the closing newline are part of the
  // contract here, not only the values.
  EXPECT_EQ(add.raw,
            "{\"responseCode\":\"00\",\"responseMessage\":\"Laporan custom berhasil "
            "ditambahkan\"}\n");

  Reply list = d.bank.Call("GET", "/api/dashboard/pelaporan", "", d.token);
  ASSERT_EQ(list.status, 200) << list.raw;
  ASSERT_EQ(list.body["customReports"].size(), 1u) << list.raw;
  const auto& item = list.body["customReports"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : item.items()) keys.push_back(k);
  // This order is not alphabetical, unlike that of the envelope, so the comparison also depends on
  // the JSON type keeping members in the order they arrived.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "kode", "periode", "due", "status",
                                            "tanggal_update", "color"}));
  EXPECT_EQ(item["name"], "Laporan X");
  EXPECT_EQ(item["kode"], "CUSTOM");
  EXPECT_EQ(item["periode"], "Nov 2025");
  // A deadline is stored as a plain date and listed as local midnight with the zone's offset on
  // that day: "2025-11-30" reads "2025-11-30T00:00:00+07:00" on a machine at UTC+7.
  EXPECT_EQ(item["due"], "2025-11-30T00:00:00" + LocalOffsetAt(2025, 11, 30));
  EXPECT_EQ(item["status"], "Belum Lapor");
  EXPECT_EQ(item["color"], "gray");
  ASSERT_TRUE(item["tanggal_update"].is_string());
  // Twenty characters is the shortest full timestamp, "YYYY-MM-DDTHH:MM:SSZ"; a numeric offset or
  // fractions of a second make it longer.
  EXPECT_EQ(item["tanggal_update"].get<std::string>().size() >= 20, true);
  EXPECT_EQ(list.raw.rfind("{\"customReports\":[", 0), 0u) << "envelope keys sorted";
  EXPECT_NE(list.raw.find("],\"responseCode\":\"00\"}"), std::string::npos) << list.raw;
  const int64_t id = item["id"].get<int64_t>();

  // The page lower-cases every key.
  Reply toggle =
      d.Status(R"({"kode":"CUSTOM","status":"Sudah Lapor","id":)" + std::to_string(id) + "}");
  EXPECT_EQ(toggle.message(), "Status berhasil diupdate") << toggle.raw;
  EXPECT_EQ(d.bank.One("SELECT status FROM " + d.bank.M("pelaporan_custom")), "Sudah Lapor");
  EXPECT_EQ(d.Status(R"({"kode":"CUSTOM","status":"Sudah Lapor"})").message(),
            "ID dibutuhkan untuk laporan custom");
  // An id of 0 counts as given for a custom report, so the answer is success although no row
  // changes. Fixed reports treat 0 as no id at all.
  EXPECT_EQ(d.Status(R"({"kode":"CUSTOM","status":"Belum Lapor","id":0})").code(), "00")
      << "id 0 matches no row";
  EXPECT_EQ(d.bank.One("SELECT status FROM " + d.bank.M("pelaporan_custom")), "Sudah Lapor");

  // The last value is one more than the largest signed 64-bit integer, so it must be refused as
  // out of range, not wrapped or cut to a valid id.
  for (const char* bad : {"abc", "1.5", "9223372036854775808"}) {
    Reply del = d.bank.Call("DELETE", std::string("/api/dashboard/pelaporan/custom/") + bad, "",
                            d.token);
    EXPECT_EQ(del.status, 200);
    EXPECT_EQ(del.code(), "99") << bad;
    EXPECT_EQ(del.message(), "ID tidak valid") << bad;
  }
  // Deleting an id that has no row still reports success, so repeating a delete is harmless to the
  // caller.
  EXPECT_EQ(d.bank.Call("DELETE", "/api/dashboard/pelaporan/custom/999999", "", d.token).message(),
            "Laporan custom berhasil dihapus");
  EXPECT_EQ(d.bank
                .Call("DELETE", "/api/dashboard/pelaporan/custom/" + std::to_string(id), "",
                      d.token)
                .message(),
            "Laporan custom berhasil dihapus");
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM " + d.bank.M("pelaporan_custom")), 0);
  // With no rows left the list is an empty array, not null or a missing key.
  EXPECT_EQ(d.bank.Call("GET", "/api/dashboard/pelaporan", "", d.token).raw,
            "{\"customReports\":[],\"responseCode\":\"00\"}\n");
}

TEST(Dashboard, CustomReportNeedsACalendarDeadlineAndTexts) {
  Dash d;
  struct Case {
    const char* body;
    const char* message;
  };
  // Two kinds of refusal are told apart. A deadline that is missing, empty, in another order or
  // not on the calendar gets the deadline message; a body that is not a JSON object, or a deadline
  // sent as a number, fails earlier with the general one. Both come as HTTP 200 with code 99.
  const Case cases[] = {
      {R"({"nama_laporan":"A","periode":"P","deadline":"2025-02-30"})",
       "Format deadline tidak valid (YYYY-MM-DD)"},
      {R"({"nama_laporan":"A","periode":"P","deadline":""})",
       "Format deadline tidak valid (YYYY-MM-DD)"},
      {R"({"nama_laporan":"A","periode":"P"})", "Format deadline tidak valid (YYYY-MM-DD)"},
      {R"({"nama_laporan":"A","periode":"P","deadline":"30-11-2025"})",
       "Format deadline tidak valid (YYYY-MM-DD)"},
      {R"({"nama_laporan":"A","periode":"P","deadline":"0000-00-00"})",
       "Format deadline tidak valid (YYYY-MM-DD)"},
      {R"({"nama_laporan":"A","periode":"P","deadline":20251130})", "Format request tidak valid"},
      {"not json", "Format request tidak valid"},
      {"[1]", "Format request tidak valid"},
  };
  for (const Case& c : cases) {
    Reply r = d.Post("/custom", c.body);
    EXPECT_EQ(r.status, 200) << c.body;
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
  }
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM " + d.bank.M("pelaporan_custom")), 0);
  // Leap day, and member names in any case.
  EXPECT_EQ(d.Post("/custom", R"({"NAMA_LAPORAN":"B","Periode":"Feb","deadline":"2024-02-29"})")
                .code(),
            "00");
  // The three columns are joined without a separator: "B", "Feb" and "2024-02-29".
  EXPECT_EQ(d.bank.One("SELECT CONCAT(nama_laporan, periode, deadline) FROM " +
                       d.bank.M("pelaporan_custom")),
            "BFeb2024-02-29");
}

TEST(Dashboard, FixedReportStatusWritesOnlyWhatTheDashboardMayWrite) {
  Dash d;
  // Rows 20 and 21 share code and period and differ only in prefix, so a change by period has two
  // rows to reach. Row 12 is the target of the changes by id.
  d.bank.Exec("INSERT INTO " + d.bank.M("status_pelaporan") +
              " (id, kode_laporan, nama_laporan, periode, status_lapor, prefix_table) VALUES "
              "(12, 'SLIK', 'PELAPORAN SLIK 202510', '202510', 'Draft', '202510_0'), "
              "(20, 'LAPBUL', 'LAPBUL', '202510', 'Draft', 'a'), "
              "(21, 'LAPBUL', 'LAPBUL', '202510', 'Draft', 'b')");

  // A module's report without its register row: refused, nothing written.
  Reply slik = d.Status(R"({"kode":"SLIK","status":"Sudah Lapor","periodecode":"202511"})");
  // The request spells the key "periodecode", and the period still appears in the message, so the
  // key was matched without regard to case.
  EXPECT_EQ(slik.code(), "99");
  EXPECT_EQ(slik.message(), "Laporan SLIK periode 202511 belum dibuat di modulnya");
  EXPECT_EQ(d.Rows(), 3);

  // The dashboard's own code inserts, name the code, other columns their defaults.
  EXPECT_EQ(d.Status(R"({"kode":"RBB","status":"Sudah Lapor","periodeCode":"202512"})").message(),
            "Status berhasil diupdate");
  EXPECT_EQ(d.bank.One("SELECT CONCAT(kode_laporan, '|', nama_laporan, '|', periode, '|', "
                       "status_lapor, '|', duplikasi_data, '|', tanggal_update IS NOT NULL, '|', "
                       "prefix_table IS NULL) FROM " +
                       d.bank.M("status_pelaporan") + " WHERE kode_laporan = 'RBB'"),
            "RBB|RBB|202512|Sudah Lapor|tidak|1|1");
  EXPECT_EQ(d.Status(R"({"kode":"RBB","status":"Belum Lapor","periodeCode":"202512"})").code(),
            "00");
  // The unique key cannot prevent a duplicate here: prefix_table is NULL in the inserted row, and
  // a unique index accepts several NULLs. Only the lookup by code and period before the insert
  // keeps it at one row.
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM " + d.bank.M("status_pelaporan") +
                         " WHERE kode_laporan = 'RBB'"),
            1)
      << "the second change updates the row";

  // By id: that row alone, whatever its period; an id of another code does not count.
  EXPECT_EQ(d.Status(R"({"kode":"SLIK","status":"Sudah Lapor","id":"12","periodeCode":"209901"})")
                .code(),
            "00");
  EXPECT_EQ(d.Register(12), "SLIK|202510|Sudah Lapor");
  // Row 12 exists but belongs to SLIK, so the id is passed over for LAPBUL and the change falls
  // back to the period. None was sent, hence this message.
  EXPECT_EQ(d.Status(R"({"kode":"LAPBUL","status":"Sudah Lapor","id":12})").message(),
            "Periode dibutuhkan untuk laporan fixed");
  EXPECT_EQ(d.Register(12), "SLIK|202510|Sudah Lapor");

  // Ids as the page and other screens send them.
  struct IdCase {
    // The text is spliced into the body as it stands, so the quotes inside it decide whether the
    // id arrives as a JSON string or as a number.
    const char* id;
    bool used;
  };
  // A fraction is cut, so 12.9 means row 12. Zero, negative numbers, words, null and booleans
  // count as no id, and without a period the request is then refused.
  const IdCase ids[] = {{"12", true},    {"\"12\"", true}, {"12.9", true}, {"\"0\"", false},
                        {"\"-3\"", false}, {"\"x\"", false}, {"null", false}, {"true", false}};
  for (const IdCase& c : ids) {
    // Every row goes back to Draft before each case; otherwise an ignored id could seem to have
    // worked because of the case before it.
    d.bank.Exec("UPDATE " + d.bank.M("status_pelaporan") + " SET status_lapor = 'Draft'");
    Reply r = d.Status(std::string(R"({"kode":"SLIK","status":"Sudah Lapor","id":)") + c.id + "}");
    if (c.used) {
      EXPECT_EQ(r.code(), "00") << c.id << " " << r.raw;
      EXPECT_EQ(d.Register(12), "SLIK|202510|Sudah Lapor") << c.id;
    } else {
      EXPECT_EQ(r.message(), "Periode dibutuhkan untuk laporan fixed") << c.id;
      EXPECT_EQ(d.Register(12), "SLIK|202510|Draft") << c.id;
    }
  }

  // By code and period: every row of both.
  EXPECT_EQ(d.Status(R"({"kode":"LAPBUL","status":"Sudah Lapor","id":999,"periodeCode":"202510"})")
                .code(),
            "00");
  // Id 999 matches no row, so the change falls through to code and period and reaches both LAPBUL
  // rows.
  EXPECT_EQ(d.Register(20), "LAPBUL|202510|Sudah Lapor");
  EXPECT_EQ(d.Register(21), "LAPBUL|202510|Sudah Lapor");

  // Codes outside the dashboard's list, in any other case too.
  for (const char* kode : {"lapbul", "custom", "SLIK_LUNAS", ""}) {
    // Id 12 and the period would both find rows under a known code, so the code alone is the
    // reason for the refusal. Codes are compared with case, unlike the member names.
    Reply r = d.Status(std::string(R"({"kode":")") + kode +
                       R"(","status":"Sudah Lapor","id":12,"periodeCode":"202510"})");
    EXPECT_EQ(r.message(), std::string("Kode laporan tidak dikenal: ") + kode);
  }
  EXPECT_EQ(d.Status("nope").message(), "Format request tidak valid");
  // The three seeded rows and the one inserted for RBB; no refused request added another.
  EXPECT_EQ(d.Rows(), 4);
  EXPECT_EQ(d.bank.Count("SELECT COUNT(*) FROM " + d.bank.R("status_pelaporan")), 0)
      << "the mirror is never written";
}

TEST(Dashboard, WithoutAMainPoolEveryRouteAnswersNinetyNine) {
  Dash d;
  // The session was opened while the pools were up, and only the system pool is kept. The 200
  // answers below show that the token still passes and that the handlers themselves report the
  // missing pool.
  d.bank.pools().SetPools(nullptr, d.bank.pools().GetSys(), nullptr);
  // Each body is one the route accepts when the pool is there, so the expected message cannot be
  // hidden behind a complaint about the input.
  for (const auto& [method, path, body] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"GET", "/api/dashboard/pelaporan", ""},
           {"POST", "/api/dashboard/pelaporan/custom",
            R"({"nama_laporan":"A","periode":"P","deadline":"2025-11-30"})"},
           {"DELETE", "/api/dashboard/pelaporan/custom/1", ""},
           {"POST", "/api/dashboard/pelaporan/status",
            R"({"kode":"RBB","status":"x","periodeCode":"202512"})"}}) {
    Reply r = d.bank.Call(method, path, body, d.token);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.code(), "99") << path;
    EXPECT_EQ(r.message(), "koneksi database utama (core banking) belum aktif") << path;
  }
}

}  // namespace
}  // namespace rovalt::testing
