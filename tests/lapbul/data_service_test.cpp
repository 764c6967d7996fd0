// The LAPBUL data service other modules read a report through, on the filled demo months, and
// its endpoints under both prefixes; the report lookup and the period texts as tables of cases.
#include <algorithm>
#include <map>
#include <set>

#include "../admin/auth_fixture.h"
#include "filled_months_fixture.h"

namespace rovalt::testing {
namespace {

// Runs the routes against the filled demo months and takes the expected figures from the same
// tables by SQL, not from constants, so the demo data may change without breaking most checks.
// Tests alter or delete rows between calls and read the route again, which shows where a figure
// comes from and what the route falls back on.
class LapbulDataService : public LapbulFilledMonths {
 protected:
  // Checks the whole success envelope on each call and returns just the payload. The reply carries
  // its text twice, as responseDesc and message, and its payload twice, as responseData and data;
  // the copies have to agree whichever one a client reads.
  json::Json Data(const std::string& route, const std::string& query, const std::string& desc) {
    auto r = Call("GET", "/api/v1/lapbul-sync/" + route + (query.empty() ? "" : "?" + query));
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body.value("responseCode", ""), "00") << r.raw;
    EXPECT_EQ(r.body.value("responseDesc", ""), desc);
    EXPECT_EQ(r.body.value("message", ""), desc);
    EXPECT_EQ(r.body["responseData"], r.body["data"]);
    return r.body["data"];
  }
};

TEST_F(LapbulDataService, KeuanganIsTheCombinedOfficeOfTheReportAndACorrectionWins) {
  const std::string desc = "Sukses mengambil posisi keuangan dari Lapbul Form 0100";
  // The raw text is compared here because a client may see the key order and the closing newline,
  // which a parsed body does not show. Searching backwards with rfind from position 0 can match
  // only at the very start.
  auto r = Call("GET", "/api/v1/lapbul-sync/keuangan?periode=31122025");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/json");
  // The envelope's keys in their order, the record's too.
  EXPECT_EQ(r.raw.rfind(R"({"success":true,"responseCode":"00","responseDesc":")" + desc +
                            R"(","responseData":{"total_aset":)", 0), 0u) << r.raw;
  EXPECT_NE(r.raw.find(R"(,"message":")" + desc + "\"}\n"), std::string::npos) << r.raw;
  const json::Json d = Data("keuangan", "periode=31122025", desc);
  const std::string f01 = F("01");
  // Works out the expected figure on its own: the first row by id for one position and office,
  // with the decimals cut off and not rounded, as the route gives whole amounts.
  auto at = [&](const std::string& pos, const std::string& office, const std::string& table) {
    return static_cast<int64_t>(Num("SELECT TRUNCATE(jumlah, 0) FROM " + table + " WHERE sandi_pos = '" + pos +
                                    "' AND sandi_kantor = '" + office + "' ORDER BY id LIMIT 1"));
  };
  EXPECT_EQ(d["total_aset"], at("1000000000", "000", f01));
  EXPECT_GT(d["total_aset"].get<int64_t>(), 0);
  // Not the office read last: the bank is the combined office.
  const std::string last_office = Scalar("SELECT sandi_kantor FROM " + f01 + " WHERE sandi_pos = '1000000000' ORDER BY id DESC LIMIT 1");
  // If the last stored office were '000', the comparison after this would prove nothing, so the
  // test stops here when the demo data changes that way.
  ASSERT_NE(last_office, "000");
  EXPECT_NE(d["total_aset"], at("1000000000", last_office, f01));
  EXPECT_EQ(d["modal_inti"], at("3000000000", "000", f01));
  // Total credit has two sources: position 1104000000, and 1105000000 when the first is 0. The
  // expected value follows the same choice.
  const int64_t kredit = at("1104000000", "000", f01);
  EXPECT_EQ(d["total_kredit"], kredit != 0 ? kredit : at("1105000000", "000", f01));
  EXPECT_EQ(d["periode_lapbul"], "202512");
  EXPECT_EQ(d["sumber_tabel"], "202512_0_lbi_2018_01");

  // The same reply under the /api group's own prefix.
  EXPECT_EQ(Call("GET", "/api/lapbul-sync/keuangan?periode=31122025").raw, r.raw);
  for (const char* periode : {"202512", "2025-12", "31/12/2025", "12/2025", "20251231"})
    EXPECT_EQ(Data("keuangan", std::string("periode=") + periode, desc)["sumber_tabel"], "202512_0_lbi_2018_01") << periode;
  EXPECT_EQ(Data("keuangan", "periode=202511", desc)["sumber_tabel"], "202511_0_lbi_2018_01");

  // A correction of the month is preferred to its routine report.
  const std::string id = Scalar("SELECT id FROM " + main_ + ".status_pelaporan WHERE prefix_table = '202512_0'");
  auto dup = Call("POST", "/api/lapbul/duplicate-laporan", R"({"source_id":)" + id + R"(,"target_jenis":"1"})");
  ASSERT_EQ(dup.code(), "00") << dup.raw;
  Exec("UPDATE " + F("01", "202512_1") + " SET jumlah = jumlah + 7 WHERE sandi_kantor = '000' AND sandi_pos = '1000000000'");
  const json::Json c = Data("keuangan", "periode=202512", desc);
  EXPECT_EQ(c["sumber_tabel"], "202512_1_lbi_2018_01");
  EXPECT_EQ(c["total_aset"].get<int64_t>(), d["total_aset"].get<int64_t>() + 7);
  // No period: the latest report.
  EXPECT_EQ(Data("keuangan", "", desc)["periode_lapbul"], "202512");
}

TEST_F(LapbulDataService, GreenLoansOneClassPerFixtureSectorAndTotalsAsSql) {
  const std::string desc = "Sukses mengekstrak kredit hijau / KKUB dari Lapbul Form 0600";
  const json::Json d = Data("kredit-hijau", "periode=202512", desc);
  // Expected class and classification for each sector. The three sectors that begin with 01 fall
  // into different classes, so two digits are not enough to choose one.
  const std::map<std::string, std::pair<std::string, std::string>> want = {
      {"011130", {"TKBI-01", "1"}}, {"014110", {"TKBI-02", "2"}}, {"021100", {"TKBI-03", "1"}},
      {"031111", {"TKBI-04", "1"}}, {"351001", {"TKBI-05", "1"}}, {"410114", {"TKBI-06", "1"}},
      {"016000", {"TKBI-07", "2"}}};
  // A map would hide a sector listed twice, so the number of items is checked separately further
  // down.
  std::map<std::string, std::pair<std::string, std::string>> got;
  for (const auto& it : d["items"]) {
    got[it["sektor_ekonomi"]] = {it["sandi_kategori_tkbi"], it["klasifikasi_tkbi"]};
    EXPECT_EQ(it["sektor_potensial"], it["sandi_kategori_tkbi"]);
    EXPECT_GT(it["baki_debet"].get<double>(), 0);
  }
  EXPECT_EQ(got, want);
  // Makes sure the demo data has a loan with a balance in a sector that is not green. Without one,
  // its absence from the list would show nothing.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("06") + " WHERE sektor_ekonomi = '471100' AND baki_debet > 0") > 0, true);

  // The taxonomy written once more, as a pattern, for the totals.
  const std::string green = " WHERE IFNULL(baki_debet, 0) > 0 AND TRIM(sektor_ekonomi) REGEXP '^(0[1235]|3[567]|4[01])'";
  EXPECT_EQ(d["total_rekening"], Count("SELECT COUNT(*) FROM " + F("06") + green));
  EXPECT_EQ(d["items"].size(), 7u);
  EXPECT_NEAR(d["total_baki_debet_kkub"].get<double>(), Num("SELECT SUM(baki_debet) FROM " + F("06") + green), 1e-6);
  // The limit counted is the effective one, the initial one when that is NULL, and 0 when both
  // are.
  EXPECT_NEAR(d["total_plafon_kkub"].get<double>(),
              Num("SELECT SUM(COALESCE(plafond_efektif, plafond_awal, 0)) FROM " + F("06") + green), 1e-6);
  EXPECT_GT(d["total_plafon_kkub"].get<double>(), 0);
  EXPECT_EQ(d["sumber_tabel"], "202512_0_lbi_2018_06");
  // The debtor's name from the customer table, the rate as stored.
  for (const auto& it : d["items"]) {
    const std::string no = it["no_rekening"];
    EXPECT_EQ(it["nama_debitur"], Scalar("SELECT IFNULL((SELECT n.nama_nasabah FROM " + main_ + ".nasabah n WHERE "
                                         "n.nasabah_id = t.nomor_cif LIMIT 1), '') FROM " + F("06") +
                                         " t WHERE t.no_rekening = '" + no + "'")) << no;
    EXPECT_NEAR(it["suku_bunga"].get<double>(), Num("SELECT suku_bunga FROM " + F("06") + " WHERE no_rekening = '" + no + "'"), 1e-9);
  }

  // A Form 06 without the rate column: the plain read, names and limits given up, balances kept.
  Exec("ALTER TABLE " + F("06") + " DROP COLUMN suku_bunga");
  const json::Json plain = Data("kredit-hijau", "periode=202512", desc);
  ASSERT_EQ(plain["items"].size(), 7u);
  EXPECT_EQ(plain["total_plafon_kkub"], 0.0);
  EXPECT_NEAR(plain["total_baki_debet_kkub"].get<double>(), d["total_baki_debet_kkub"].get<double>(), 1e-6);
  for (const auto& it : plain["items"]) EXPECT_EQ(it["nama_debitur"], "");
  // No green loan: an empty list, never null.
  Exec("UPDATE " + F("06") + " SET sektor_ekonomi = '471100'");
  const json::Json none = Data("kredit-hijau", "periode=202512", desc);
  EXPECT_TRUE(none["items"].is_array());
  EXPECT_TRUE(none["items"].empty());
  EXPECT_EQ(none["total_rekening"], 0);
  // Both reads failing fail the route.
  Exec("ALTER TABLE " + F("06") + " DROP COLUMN jenis_penggunaan");
  auto r = Call("GET", "/api/v1/lapbul-sync/kredit-hijau?periode=202512");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.value("responseCode", ""), "50");
  EXPECT_EQ(r.body.value("responseDesc", "").rfind("gagal query Form 0600: ", 0), 0u) << r.raw;
  EXPECT_FALSE(r.body.contains("data"));
}

TEST_F(LapbulDataService, OfficersInThreeCategoriesAndTheNewestReportThatListsThem) {
  const std::string desc = "Sukses mengambil daftar pejabat dari Lapbul Form 0002 & 0003";
  json::Json d = Data("pejabat", "periode=202512", desc);
  // Both forms together must give one entry per stored row, so nobody is dropped or merged on the
  // way.
  ASSERT_EQ(d.size(), Count("SELECT COUNT(*) FROM " + F("00_2")) + Count("SELECT COUNT(*) FROM " + F("00_3")));
  std::map<std::string, std::string> kategori, sandi;
  for (const auto& p : d) {
    kategori[p["nama"]] = p["kategori"];
    sandi[p["nama"]] = p["sandi_jabatan"];
  }
  std::set<std::string> kinds;
  for (const auto& [n, k] : kategori) kinds.insert(k);
  EXPECT_EQ(kinds, (std::set<std::string>{"Dewan Komisaris", "Direksi", "Organ Pelaksana"}));
  EXPECT_EQ(kategori["AGUS SETIAWAN"], "Direksi");
  EXPECT_EQ(kategori["HADI PURNOMO"], "Dewan Komisaris");
  EXPECT_EQ(sandi["HADI PURNOMO"], "210");  // stored " 210 "
  EXPECT_EQ(kategori["EKO PRASETYO"], "Organ Pelaksana");  // the executive form's own name column
  // Board first, in row order; the executive form has no position or duty column.
  EXPECT_EQ(d[0]["nama"], Scalar("SELECT nama FROM " + F("00_2") + " ORDER BY id LIMIT 1"));
  EXPECT_EQ(d[0]["jabatan"], "Direktur");
  EXPECT_EQ(d[0]["nik"], Scalar("SELECT nik FROM " + F("00_2") + " ORDER BY id LIMIT 1"));
  EXPECT_EQ(d[d.size() - 1]["jabatan"], "");
  EXPECT_EQ(d[d.size() - 1]["sandi_jabatan"], "");

  // A director's duty text naming the commissioners makes a commissioner.
  Exec("UPDATE " + F("00_2") + " SET keterangan = 'Anggota KOMISARIS' WHERE nama = 'DEWI LESTARI'");
  for (const auto& p : Data("pejabat", "periode=202512", desc))
    if (p["nama"] == "DEWI LESTARI") { EXPECT_EQ(p["jabatan"], "Komisaris"); }

  // A report without officers borrows the newest report's that has them.
  Exec("DELETE FROM " + F("00_2"));
  Exec("DELETE FROM " + F("00_3"));
  Exec("UPDATE " + F("00_2", "202511_0") + " SET nama = CONCAT(nama, ' NOV')");
  d = Data("pejabat", "periode=202512", desc);
  ASSERT_EQ(d.size(), 6u) << d.dump();
  EXPECT_EQ(d[0]["nama"], "AGUS SETIAWAN NOV");
  EXPECT_EQ(d[5]["kategori"], "Organ Pelaksana");
  // Only the November board is emptied; its executive form is not touched, and yet nothing is
  // borrowed any more. The answer is then null under both payload keys with status 200, unlike the
  // green loans, which give an empty list.
  Exec("DELETE FROM " + F("00_2", "202511_0"));
  auto r = Call("GET", "/api/v1/lapbul-sync/pejabat?periode=202512");
  EXPECT_EQ(r.status, 200);
  ASSERT_TRUE(r.body.contains("data"));
  EXPECT_TRUE(r.body["data"].is_null());
  EXPECT_TRUE(r.body["responseData"].is_null());
}

TEST_F(LapbulDataService, OfficesProfileAndTheReportLookup) {
  json::Json k = Data("kantor", "periode=202512", "Sukses mengambil daftar kantor dari Lapbul Form 0004");
  // The offices of the form come first, in the order of their trimmed codes. The reply may hold
  // more offices after them, hence the comparison by "at least", but no code may appear twice.
  const auto form = Column("SELECT DISTINCT TRIM(sandi_kantor) FROM " + F("00_4") + " WHERE TRIM(sandi_kantor) <> '' ORDER BY sandi_kantor");
  ASSERT_FALSE(form.empty());
  ASSERT_GE(k.size(), form.size());
  for (size_t i = 0; i < form.size(); ++i) EXPECT_EQ(k[i]["sandi_kantor"], form[i]);
  std::set<std::string> codes;
  for (const auto& o : k) EXPECT_TRUE(codes.insert(o["sandi_kantor"]).second) << o.dump();

  json::Json p = Data("profile", "periode=202512", "Sukses mengambil profil bank dari Lapbul");
  EXPECT_EQ(p["sumber_tabel"], "202512_0_lbi_2018_00");
  EXPECT_EQ(p["periode_lapbul"], "202512");
  EXPECT_FALSE(p["nama_bpr"].get<std::string>().empty());
  EXPECT_FALSE(p["sandi_bpr"].get<std::string>().empty());

  // The highest kind of the month, the newest row among equals; bad prefixes passed over.
  const Context ctx;
  const std::string reg = main_ + ".status_pelaporan";
  // A null jenis is written as SQL NULL and not as a text, so that a row without a kind can be
  // registered.
  auto add = [&](const char* code, const char* periode, const char* jenis, const char* prefix) {
    Exec(std::string("INSERT INTO ") + reg + " (kode_laporan, nama_laporan, periode, jenis_pelaporan, prefix_table) "
         "VALUES ('" + code + "', 'x', '" + periode + "', " + (jenis ? "'" + std::string(jenis) + "'" : "NULL") +
         ", '" + prefix + "')");
  };
  // The two rows of kind 2 tie and the later one, 202512_2b, wins. Kind 3 has a backtick in its
  // prefix and SLIK is another report code, so neither counts in spite of the higher number. The
  // period 2026-01 is stored with its dash and must still be found and returned as 202601.
  add("LAPBULBPR", "202512", "2", "202512_2");
  add("LAPBUL", "202512", "1", "202512_1");
  add("LAPBUL", "202512", "2", "202512_2b");
  add("LAPBUL", "202512", "3", "202512_3`x");
  add("SLIK", "202512", "9", "202512_9");
  add("LAPBUL", "2026-01", nullptr, "202601_0");
  struct Case {
    const char* periode;
    const char* prefix;
    const char* period;
  };
  // For 209901 and for an empty text the answer is 202512_2b, although 202601_0 is registered for
  // a later month. The fallback therefore does not simply take the greatest period.
  const Case cases[] = {
      {"202512", "202512_2b", "202512"}, {"31-12-2025", "202512_2b", "202512"},
      {"2025-11-30", "202511_0", "202511"}, {"2026-01", "202601_0", "202601"},
      {"209901", "202512_2b", "202512"},  {"", "202512_2b", "202512"},
  };
  for (const Case& c : cases) {
    const auto [prefix, period] = sync_->FindLapbulPrefix(ctx, c.periode);
    EXPECT_EQ(prefix, c.prefix) << c.periode;
    EXPECT_EQ(period, c.period) << c.periode;
  }
  // Without a register, the greatest report table of the reporting database.
  Exec("DELETE FROM " + reg);
  // With the register empty the tables decide, and the month asked for no longer matters: 202511
  // gets 202512_0, the greatest name, even though November has tables of its own.
  EXPECT_EQ(sync_->FindLapbulPrefix(ctx, "202511"), std::make_pair(std::string("202512_0"), std::string("202512")));
}

TEST(LapbulSyncPure, PeriodTextsAndTheGreenTaxonomy) {
  // Eight digits are read in either order: 20251231 starts with the year, while 31122025 and
  // 01012100 end with it. With slashes, 1/5/2026 is day, month, year, and the month is padded to
  // 05. A month written as a word is not understood, so only the digits 2025 remain.
  const std::pair<const char*, const char*> periods[] = {
      {"31/12/2025", "202512"}, {"2025-12", "202512"},  {"2025-12-31", "202512"}, {"31-12-2025", "202512"},
      {"202512", "202512"},     {"20251231", "202512"}, {"31122025", "202512"},   {"1/5/2026", "202605"},
      {"31122031", "203112"},   {"12/2025", "202512"},  {"Desember 2025", "2025"}, {" 202512 ", "202512"},
      {"", ""},                 {"19991231", "199912"}, {"01012100", "210001"},   {"2024", "2024"},
  };
  for (const auto& [in, out] : periods) EXPECT_EQ(lapbulsync::parsePeriodeYm(in), out) << in;

  // The longer prefix decides first: 0141 is TKBI-02, while 016 and a bare 01 fall to the rest
  // class TKBI-07. Codes are trimmed, a single digit matches nothing, and 009000 is not green. The
  // flag must be true exactly when a category is given.
  const std::pair<const char*, const char*> sectors[] = {
      {"011130", "TKBI-01"}, {"0141", "TKBI-02"}, {" 02 ", "TKBI-03"}, {"3510", "TKBI-05"}, {"016", "TKBI-07"},
      {"01", "TKBI-07"},     {"05", "TKBI-04"},   {"37", "TKBI-06"},   {"1", ""},           {"06", ""},
      {"4711", ""},          {"", ""},            {"009000", ""},
  };
  for (const auto& [code, kategori] : sectors) {
    const auto h = lapbulsync::isSektorHijau(code);
    EXPECT_EQ(h.kategori, kategori) << code;
    EXPECT_EQ(h.green, std::string(kategori) != "") << code;
  }
  EXPECT_EQ(lapbulsync::isSektorHijau("0141").klasifikasi, "2");
  EXPECT_EQ(lapbulsync::isSektorHijau("0141").nama, "Peternakan Ramah Lingkungan");
}

TEST(LapbulSyncPure, NoMainPoolFailsEveryRouteWithCode50) {
  // The pool holder exists but has no main pool. Routes are mounted directly on a bare router, so
  // no session is needed and the reply tested is the handler's own. Each route has to give the
  // same body to the last byte, newline included.
  db::DBPool empty;
  lapbulsync::Service svc(&empty, nullptr, nullptr, "bank");
  lapbulsync::Handler h(&svc);
  http::Router router;
  router.Group("/api", [&](http::Router& api) { api.Group("/v1/lapbul-sync", [&](http::Router& r) { h.RegisterRoutes(r); }); });
  for (const char* route : {"profile", "kantor", "pejabat", "keuangan", "kredit-hijau"}) {
    http::Request q;
    q.method = "GET";
    q.path = q.raw_path = std::string("/api/v1/lapbul-sync/") + route;
    http::Response r;
    router.Serve(q, r);
    EXPECT_EQ(r.status(), 500) << route;
    EXPECT_EQ(r.body(), R"({"success":false,"responseCode":"50","responseDesc":"koneksi database belum aktif",)"
                        R"("responseData":null,"message":"koneksi database belum aktif"})"
                        "\n")
        << route;
  }
  // The lookup itself does not throw in this state but returns two empty texts, so its callers
  // have to check for an empty prefix.
  EXPECT_EQ(svc.FindLapbulPrefix(Context(), "202512"), std::make_pair(std::string(), std::string()));
}

// As the composition root mounts them: a live session, three prefixes, one reply.
class LapbulSyncRoot : public AuthBank {
 protected:
  // The operator works on the monthly report.
  std::vector<std::string> OperatorMenus() const override { return kLapbulMenus; }
  // Creates the smallest data the route needs: one registered report and its balance sheet with
  // two offices. The amount 1234.9 of office '000' should come out as 1234, decimals cut, and the
  // 99 of office '001' shows at once if the wrong office is read.
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ + ".status_pelaporan " + kRegister);
    AdminExec("INSERT INTO " + main_db_ + ".status_pelaporan (kode_laporan, nama_laporan, periode, "
              "jenis_pelaporan, prefix_table) VALUES ('LAPBUL', 'x', '202512', '0', '202512_0')");
    AdminExec("CREATE TABLE " + main_db_ + "_pelaporan.`202512_0_lbi_2018_01` (id INT AUTO_INCREMENT PRIMARY KEY, "
              "sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), jumlah DECIMAL(20,2))");
    AdminExec("INSERT INTO " + main_db_ + "_pelaporan.`202512_0_lbi_2018_01` (sandi_kantor, sandi_pos, jumlah) VALUES "
              "('000', '1000000000', 1234.9), ('001', '1000000000', 99)");
  }
};

TEST_F(LapbulSyncRoot, SessionNeededAndTheSameReplyUnderEveryPrefix) {
  // The paths cover both the report data routes and the monthly report's own, so a group mounted
  // without the session check would show here. The requests carry no period or token, and 401 has
  // to come before anything about the data.
  for (const char* path : {"/api/v1/lapbul-sync/keuangan", "/api/lapbul/validasi-silang", "/api/lapbul/resume"}) {
    Reply r = Call("GET", path);
    EXPECT_EQ(r.status, 401) << path;
  }
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply first = Call("GET", "/api/v1/lapbul-sync/keuangan?periode=202512", "", token);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body["data"]["total_aset"], 1234);
  EXPECT_EQ(first.body["data"]["sumber_tabel"], "202512_0_lbi_2018_01");
  // The last path repeats /api, and it too must reach the same handler. Whole bodies are compared,
  // so a mount that changed the envelope would be noticed.
  for (const char* path : {"/api/lapbul-sync/keuangan?periode=202512", "/api/api/v1/lapbul-sync/keuangan?periode=202512"}) {
    Reply r = Call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body, first.body) << path;
  }
  Reply v = Call("GET", "/api/lapbul/validasi-silang", "", token);
  EXPECT_EQ(v.status, 200);
  EXPECT_TRUE(v.body.value("success", false)) << v.body.dump();
}

}  // namespace
}  // namespace rovalt::testing
