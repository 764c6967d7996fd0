// The TKS routes through the composition root: a live session on both mounts, the replies and
// failure texts, and nothing lost on bad input.
#include "../admin/auth_fixture.h"

namespace rovalt::testing {
namespace {

// Adds to the login fixture an operator who holds the TKS menus, direct reads of the report table,
// and a report body in the form the page posts. The direct reads let a test check what was stored
// apart from what a reply claims.
class TksRoutes : public AuthBank {
 protected:
  // The operator works on the health rating.
  std::vector<std::string> OperatorMenus() const override { return kTksMenus; }
  // Returns the first column of the first row as text. No row and an SQL NULL both come back as
  // "<null>", so use it where that difference does not matter.
  std::string MainScalar(const std::string& sql) {
    auto rs = pools_.GetMain()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // CHECKSUM TABLE answers with the table name and the checksum, hence the second column. It
  // covers the row contents, time columns included, so an equal value before and after shows that
  // a request left the table as it was.
  std::string Checksum() {
    auto rs = pools_.GetMain()->Query("CHECKSUM TABLE " + main_db_ + ".tks_laporan");
    return rs.rows.at(0).at(1).value_or("<null>");
  }
  // A report as the page's request function sends it: every key in lower case, null as "".
  static std::string Report(const std::string& periode, int factor4) {
    // Factor 4 has exactly one S, one P and one H indicator, so these three entries score it
    // completely. The codes are left blank on purpose: the member names must be enough.
    json::Json scores = json::Json::object();
    for (const char* c : {"s0401", "p0401", "h0401"}) scores[c] = {{"code", ""}, {"skor", factor4}, {"keterangan", ""}};
    // The posted class "D" contradicts the amounts, 10 billion of capital and 5 billion of assets,
    // which make class A. Tests use this to show that the server works the class out itself.
    return json::Json{{"header", {{"id", ""}, {"periode", periode}, {"tahun", 2025}, {"semester", 2},
                                  {"bobotbpr", "D"}, {"modalinti", 10000000000LL}, {"totalaset", 5000000000LL},
                                  {"statusauditekstern", 1}, {"statuslapor", "Draft"}, {"namabank", "PT BPR UJI"}}},
                      {"gcgfactors", json::Json::array({{{"factornum", 4}, {"scores", scores}}})},
                      {"riskpillars", ""},
                      {"transparansi", {{"a0110", json::Json::array({{{"nama", "Budi"}, {"id", "dir-1"}}})}}},
                      {"rasioworkpaper", ""}}
        .dump();
  }
};

TEST_F(TksRoutes, EveryRouteNeedsASessionAndBothMountsAnswerAlike) {
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/meta"},    {"GET", "/laporan"},    {"GET", "/laporan/20251231"},
      {"DELETE", "/laporan/20251231"}, {"POST", "/laporan"}, {"POST", "/calculate"}};
  // Six routes on two mounts, called without a token. The refusal must come before the body or the
  // period is looked at, so the answer is 401 throughout.
  for (const char* mount : {"/api/tks", "/api/v1/tks"})
    for (const auto& [method, path] : routes)
      EXPECT_EQ(Call(method, mount + path, "{}").status, 401) << method << " " << mount << path;

  // The operator's role holds the TKS menus.
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply a = Call("GET", "/api/tks/laporan/2025-12-31", "", token);
  Reply b = Call("GET", "/api/v1/tks/laporan/20251231", "", token);
  ASSERT_EQ(a.status, 200) << a.body.dump();
  ASSERT_EQ(b.status, 200) << b.body.dump();
  // The two replies are made at different moments, so their time stamps may differ; they are
  // removed before the bodies are compared. One request uses the dashed period and the other the
  // plain one, and the rest must match.
  for (Reply* r : {&a, &b}) {
    r->body["data"]["header"].erase("createdAt");
    r->body["data"]["header"].erase("updatedAt");
  }
  EXPECT_EQ(a.body, b.body);
  const auto& h = a.body["data"]["header"];
  // Id 0 marks a report that is not stored. Year and semester come from the period: December 2025
  // gives 2025 and semester 2. The ratings are those of an empty report that counts as audited,
  // 1.0 for governance and 2 for risk.
  EXPECT_EQ(h["id"], 0);
  EXPECT_EQ(h["periode"], "20251231");
  EXPECT_EQ(h["tahun"], 2025);
  EXPECT_EQ(h["semester"], 2);
  EXPECT_EQ(h["statusAuditEkstern"], 1);
  EXPECT_EQ(h["nilaiKompositGcg"], 1.0);
  EXPECT_EQ(h["predikatGcg"], "Sangat Baik");
  EXPECT_EQ(h["peringkatKompositRisiko"], 2);
  EXPECT_EQ(h["predikatRisiko"], "Low to Moderate");
  EXPECT_EQ(a.body["data"]["gcgFactors"].size(), 11u);
  EXPECT_EQ(a.body["data"]["riskPillars"].size(), 6u);
  EXPECT_FALSE(a.body["data"].contains("rasioWorkpaper"));
  EXPECT_TRUE(a.body["success"].get<bool>());

  Reply list = Call("GET", "/api/tks/laporan", "", token);
  ASSERT_EQ(list.status, 200) << list.body.dump();
  // An empty list is sent as null, not as [], so a client has to expect both.
  EXPECT_TRUE(list.body["data"].is_null());
  // Asking for a period without a report must not create one.
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan"), "0");

  Reply meta = Call("GET", "/api/v1/tks/meta", "", token);
  ASSERT_EQ(meta.status, 200);
  EXPECT_EQ(meta.body["data"]["gcgFactors"].size(), 11u);
  EXPECT_EQ(meta.body["data"]["riskPillars"].size(), 6u);
  // Index 8 is factor 9, so the list is in factor order.
  EXPECT_EQ(meta.body["data"]["gcgFactors"][8]["indicators"][0]["code"], "S0901");
}

TEST_F(TksRoutes, SaveRecomputesAndASecondSaveKeepsTheRow) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/tks/laporan", Report("2025-12-31", 5), token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Data penilaian TKS berhasil disimpan & diperhitungkan");
  const auto& h = r.body["data"]["header"];
  EXPECT_EQ(h["periode"], "20251231");
  // The posted "D" is replaced by the class worked out from the amounts.
  EXPECT_EQ(h["bobotBpr"], "A");
  // Factor 4 at 5 with the rest unscored: 0.9 x 1 + 0.1 x 5 = 1.4, and the rating is lifted to 3.
  EXPECT_EQ(h["nilaiKompositGcg"], 1.4);
  EXPECT_EQ(h["peringkatKompositGcg"], 3);
  EXPECT_EQ(h["predikatGcg"], "Cukup Baik");
  EXPECT_EQ(r.body["data"]["gcgFactors"][3]["penjumlahanSph"], 5.0);
  EXPECT_EQ(r.body["data"]["transparansi"]["A0110"][0]["nama"], "Budi");
  const std::string t = main_db_ + ".tks_laporan";
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + t + " WHERE periode = '20251231'"), "1");
  // Id and creation time are joined into one text, so a single comparison later shows whether the
  // row was updated in place or deleted and inserted anew.
  const std::string kept = MainScalar("SELECT CONCAT(id, '|', created_at) FROM " + t);
  // Written past the API, because the posted report carries "" for the work paper. The second save
  // must take that as nothing sent and leave the stored value alone.
  pools_.GetMain()->Exec("UPDATE " + t + " SET rasio_workpaper = '{\"bopo\": 80}'");

  // The plain spelling of the period has to find the row saved under the dashed one; otherwise a
  // second row would appear.
  r = Call("POST", "/api/tks/laporan", Report("20251231", 1), token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["data"]["header"]["nilaiKompositGcg"], 1.0);
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + t), "1");
  EXPECT_EQ(MainScalar("SELECT CONCAT(id, '|', created_at) FROM " + t), kept);
  EXPECT_EQ(MainScalar("SELECT rasio_workpaper FROM " + t), "{\"bopo\": 80}");

  Reply loaded = Call("GET", "/api/tks/laporan/20251231", "", token);
  EXPECT_EQ(loaded.body["data"]["rasioWorkpaper"]["bopo"], 80);
  EXPECT_EQ(loaded.body["data"]["header"]["namaBank"], "PT BPR UJI");
  Reply list = Call("GET", "/api/tks/laporan", "", token);
  ASSERT_EQ(list.body["data"].size(), 1u);
  EXPECT_EQ(list.body["data"][0]["periode"], "20251231");

  // The delete echoes the period as sent, and succeeds again without a row.
  for (int i = 0; i < 2; ++i) {
    Reply d = Call("DELETE", "/api/tks/laporan/2025-12-31", "", token);
    ASSERT_EQ(d.status, 200) << d.body.dump();
    EXPECT_EQ(d.body["message"], "Laporan TKS periode 2025-12-31 berhasil dihapus");
  }
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + t), "0");
}

TEST_F(TksRoutes, BadInputIsRefusedAndNothingIsLost) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  ASSERT_EQ(Call("POST", "/api/tks/laporan", Report("20251231", 2), token).status, 200);
  // Taken after a valid save, so there is a row that a wrongly accepted request could change or
  // delete.
  const std::string before = Checksum();

  struct Case {
    std::string method, target, body;
    int status;
    std::string message;  // exact, or a prefix ending in ": "
  } cases[] = {
      {"POST", "/api/tks/laporan", "xx", 400, "Format payload tidak valid: "},
      {"POST", "/api/tks/laporan", R"({"header": {"tahun": {}}})", 400, "Format payload tidak valid: "},
      {"POST", "/api/tks/laporan", Report("2025%_1231", 5), 400,
       "Format payload tidak valid: periode tidak valid: 2025%_1231 (harus YYYYMMDD)"},
      {"POST", "/api/v1/tks/calculate", Report("20250230", 5), 400,
       "Format payload tidak valid: periode tidak valid: 20250230 (harus YYYYMMDD)"},
      {"GET", "/api/tks/laporan/..%2F20251231", "", 400, "periode tidak valid: ..%2F20251231 (harus YYYYMMDD)"},
      {"DELETE", "/api/tks/laporan/..%2F20251231", "", 400, "periode tidak valid: ..%2F20251231 (harus YYYYMMDD)"},
      {"DELETE", "/api/tks/laporan/..", "", 400, "periode tidak valid: .. (harus YYYYMMDD)"},
      {"GET", "/api/tks/laporan/2025/1231", "", 400, "periode tidak valid: 2025/1231 (harus YYYYMMDD)"},
  };
  // The text of a JSON error depends on the parser, so those cases give a prefix. The period cases
  // show that the rest of the path is taken as sent: %2F is not decoded, ".." is not resolved, and
  // 2025/1231 is read as one value across the slash.
  for (const auto& c : cases) {
    Reply r = Call(c.method, c.target, c.body, token);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    // The default is true, so a reply without the member fails as well.
    EXPECT_FALSE(r.body.value("success", true));
    const std::string m = r.body.value("message", "");
    // A trailing blank in the expected text selects the prefix comparison; any other text must
    // match in full.
    if (c.message.back() == ' ') EXPECT_EQ(m.rfind(c.message, 0), 0u) << m;
    else EXPECT_EQ(m, c.message);
  }
  EXPECT_EQ(Checksum(), before);
  // The row count confirms that the refused deletes for 20251231 in disguise did not reach the
  // stored report.
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan"), "1");
}

// A header value that does not fit its column is refused with the field before anything is
// written; a save that changes nothing says so.
TEST_F(TksRoutes, BadHeaderEditsNameTheFieldAndASameSaveChangesNothing) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  ASSERT_EQ(Call("POST", "/api/tks/laporan", Report("20251231", 2), token).status, 200);
  const std::string before = Checksum();
  // The posted member is in lower case, the field in the reply has underscores, and the message
  // uses a label for people. The values cover words for a number, one beyond 64 bits, a fraction
  // that must not be cut to 3, and texts over their limit, such as 25 characters where 20 fit.
  struct Case {
    const char* member;
    json::Json value;
    const char* field;
    const char* message;
  } cases[] = {
      {"modalinti", "sepuluh", "modal_inti", "Modal Inti: bukan angka (sepuluh)"},
      {"totalaset", "1e30", "total_aset",
       "Total Aset: di luar rentang -9223372036854775808 s.d. 9223372036854775807 (1e30)"},
      {"semester", 3.5, "semester", "Semester: harus bilangan bulat (3.5)"},
      {"sandibank", std::string(25, '6'), "sandi_bank", "Sandi BPR: paling banyak 20 karakter (diisi 25)"},
      {"jenislaporan", "KOREKSI", "jenis_laporan", "Jenis Pelaporan: paling banyak 5 karakter (diisi 7)"},
  };
  for (const auto& c : cases) {
    // Each pass starts from a fresh valid report, so the reply can be blamed on the one changed
    // member.
    json::Json body = json::Json::parse(Report("20251231", 2));
    body["header"][c.member] = c.value;
    Reply r = Call("POST", "/api/tks/laporan", body.dump(), token);
    EXPECT_EQ(r.status, 400) << c.member << " " << r.body.dump();
    EXPECT_FALSE(r.body.value("success", true));
    EXPECT_EQ(r.body.value("field", ""), c.field) << r.body.dump();
    EXPECT_EQ(r.body.value("message", ""), c.message);
    // Compared on each pass, so a partial write is tied to the case that caused it.
    EXPECT_EQ(Checksum(), before) << c.member;
  }
  // Blank members still read as nothing (0 and ""), as the header always had them.
  json::Json blank = json::Json::parse(Report("20251231", 2));
  blank["header"]["modalinti"] = "";
  blank["header"]["sandibank"] = "";
  Reply r = Call("POST", "/api/tks/laporan", blank.dump(), token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // The amount reads "0" and the bank code is empty, which joined gives "0|".
  EXPECT_EQ(MainScalar("SELECT CONCAT(modal_inti, '|', sandi_bank) FROM " + main_db_ + ".tks_laporan"), "0|");
  // The same report again: nothing changes, not even its time of change.
  const std::string saved = Checksum();
  r = Call("POST", "/api/tks/laporan", blank.dump(), token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["message"], "Tidak ada perubahan");
  EXPECT_EQ(Checksum(), saved);
  // Control for the case above: the capital goes from 0 back to 10 billion, so this is a real
  // change and the usual message must return.
  r = Call("POST", "/api/tks/laporan", Report("20251231", 2), token);
  EXPECT_EQ(r.body["message"], "Data penilaian TKS berhasil disimpan & diperhitungkan") << r.body.dump();
}

TEST_F(TksRoutes, CalculateAnswersWithoutStoring) {
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/tks/calculate", Report("2025-12-31", 5), token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // The period is checked, as a bad one gets 400 on this route, but a valid one is returned in the
  // spelling it was sent in. Saving returns the normalized form instead.
  EXPECT_EQ(r.body["data"]["header"]["periode"], "2025-12-31");  // not normalized
  EXPECT_EQ(r.body["data"]["header"]["bobotBpr"], "A");
  EXPECT_EQ(r.body["data"]["header"]["peringkatKompositGcg"], 3);
  EXPECT_EQ(r.body["data"]["riskPillars"].size(), 6u);
  // The reply looks like that of a save, so the table itself has to show that nothing was written.
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan"), "0");
}

}  // namespace
}  // namespace rovalt::testing
