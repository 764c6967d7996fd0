/*
 * Checks how the account codes of the OBOX mapping are parsed, shown, saved and read. The first
 * two tests call the list functions directly, with no database. The rest go through the web
 * interface or ReadMappingGroup against a patched bank whose obx_mapping table is seeded with rows
 * 1 to 28. They cover two views of these rows: the tabs lq005, lq006, op001 and op002, where lq006
 * takes in the groups LQ00601 and LQ00602, and the single groups as the calculators read them.
 * Tests that rename the table away rename it back before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/obox/obox_mapping.h"
#include "obox_patched_bank.h"

namespace rovalt::testing {
namespace {

using obox::ListHasCode;
using obox::ParseKodePerkList;
using obox::SignedCode;

// "10501, - 10502 ;210" splits into three elements at the comma and the semicolon; the blanks go,
// also between the minus and its code, so the result is 10501 with 1, 10502 with -1 and 210 with
// 1. Elements with no code left, such as a lone minus, are dropped.
TEST(OboxKodePerkList, SplitsAtBothSeparatorsWithSigns) {
  struct Case {
    std::string list;
    std::vector<SignedCode> want;
  } cases[] = {
      {"101;10102", {{"101", 1}, {"10102", 1}}},
      {"20701,20703", {{"20701", 1}, {"20703", 1}}},
      {" -20703 ", {{"20703", -1}}},
      {"20701; -20703", {{"20701", 1}, {"20703", -1}}},
      {"10501, - 10502 ;210", {{"10501", 1}, {"10502", -1}, {"210", 1}}},
      {";;", {}},
      {"", {}},
      {" , - ; ", {}},
      {"3040102;30303", {{"3040102", 1}, {"30303", 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKodePerkList(c.list), c.want) << "'" << c.list << "'";
}

// A plain substring search would find "10" in "101;10102"; the match must be on the whole element.
// The sign in the list plays no part, blanks around the sought code are cut, and an empty code is
// not found in ";;".
TEST(OboxKodePerkList, CodesMatchAsWholeElements) {
  struct Case {
    std::string list, code;
    bool in;
  } cases[] = {
      {"101;10102", "10", false},  {"101;10102", "101", true},  {"101;10102", "10102", true},
      {"101", "10", false},        {"20701,20703", "20703", true}, {"-20703", "20703", true},
      {"101;10102", " 101 ", true}, {";;", "", false},           {"1010", "101", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListHasCode(c.list, c.code), c.in) << "'" << c.code << "' in '" << c.list << "'";
  const auto codes = ParseKodePerkList("101; -10102");
  // The value of 101 is added and that of 10102 subtracted: 7.5 - 2.0 = 5.5.
  EXPECT_EQ(obox::SumSigned(codes, [](const std::string& k) { return k == "101" ? 7.5 : 2.0; }),
            5.5);
}

class OboxMapping : public OboxPatchedBank {
 protected:
  std::string Table() const { return "`" + main_ + "`.`obx_mapping`"; }
};

TEST_F(OboxMapping, FreshInstallAnswersTheFourTabsInOrder) {
  // A row without a position code cannot be shown; it stays out of its tab.
  Exec("INSERT INTO obx_mapping (id, kode_group, kode_sandi, deskripsi, kode_perk) VALUES "
       "(40, 'LQ005', NULL, 'Tanpa sandi', '999')");
  const auto r = Call("GET", "/api/obox/mapping");
  ASSERT_EQ(r.status, 200) << r.raw;
  ASSERT_TRUE(r.body.is_object()) << r.raw;
  // Order is checked in the raw text, because a lookup by name in the parsed body works in
  // whatever order the keys came.
  EXPECT_EQ(r.raw.substr(0, 10), "{\"lq005\":[") << "a bare object, tabs in alphabetical order";
  EXPECT_LT(r.raw.find("\"lq006\""), r.raw.find("\"op001\""));
  EXPECT_LT(r.raw.find("\"op001\""), r.raw.find("\"op002\""));
  EXPECT_NE(r.raw.find(R"({"deskripsi":"Kas","form":"OP001","id":1,"kode_perk":"101","sandi_pos":"001"})"),
            std::string::npos)
      << "row keys alphabetical, id an integer";

  struct Tab {
    const char* name;
    size_t rows;
    std::vector<int> ids;  // the first ids, in order
  } tabs[] = {
      {"lq005", 4, {2, 3, 4, 5}},
      {"lq006", 21, {6, 7, 8, 9}},
      {"op001", 1, {1}},
      {"op002", 2, {27, 28}},
  };
  for (const auto& t : tabs) {
    const auto& list = r.body[t.name];
    ASSERT_EQ(list.size(), t.rows) << t.name;
    for (size_t i = 0; i < t.ids.size(); ++i) EXPECT_EQ(list[i]["id"], t.ids[i]) << t.name;
  }
  // The tab joins row 6 of LQ00601 with rows 7 to 26 of LQ00602, 1 + 20 = 21 rows, in id order.
  EXPECT_EQ(r.body["lq006"].back()["id"], 26);
  EXPECT_EQ(r.body["lq006"][0]["form"], "LQ00601");
  EXPECT_EQ(r.body["lq006"][1]["form"], "LQ00602");
  // Fresh seeds join their codes with ";".
  EXPECT_EQ(r.body["lq006"][0]["kode_perk"], "20701;20703;210");
  EXPECT_EQ(r.body["lq006"][7]["kode_perk"], "3040102;30303");
  EXPECT_EQ(r.body["op002"][0]["kode_perk"], "10501;10502;10503");
  EXPECT_EQ(r.body["op002"][1]["kode_perk"], "") << "an empty list is the empty text";
}

// The first body also sends form and sandi_pos; both are ignored, as the check on row 6 after the
// loop shows. In the second, "1,4" becomes id 14, 7.9 becomes 7, and the two rows without an id
// are neither written nor counted. The bodies run against one database in turn, so a later case
// sees what the earlier ones saved.
TEST_F(OboxMapping, SavesCodeAndDescriptionOnlyInsideTheTab) {
  struct Case {
    const char* body;
    const char* message;
    int id;  // the row to look at afterwards
    const char* kode_perk;
    const char* deskripsi;
  } cases[] = {
      {R"({"tab":"lq006","rows":[{"id":6,"form":"X","sandi_pos":"999","kode_perk":"20701; -20703","deskripsi":"Pinjaman Sub Ordinasi"}]})",
       "Berhasil update 1 baris pada lq006.", 6, "20701; -20703", "Pinjaman Sub Ordinasi"},
      // A text id loses its commas, a fractional one is cut; a row without deskripsi stores an
      // empty one; rows without an id are passed over.
      {R"({"tab":"lq006","rows":[{"id":"1,4","kode_perk":30402},{"kode_perk":"1"},{"id":null},{"id":7.9,"kode_perk":"301","deskripsi":"Modal"}]})",
       "Berhasil update 2 baris pada lq006.", 14, "30402", ""},
      // Of two rows with one id the later is written; both count.
      {R"({"tab":"op001","rows":[{"id":1,"kode_perk":"101"},{"id":1,"kode_perk":"101;10102","deskripsi":"Kas"}]})",
       "Berhasil update 2 baris pada op001.", 1, "101;10102", "Kas"},
      // An id of another tab's group is not written and not counted.
      {R"({"tab":"op001","rows":[{"id":2,"kode_perk":"999"}]})", "Berhasil update 0 baris pada op001.",
       2, "101", "Kas"},
      {R"({"tab":"op002","rows":[]})", "Berhasil update 0 baris pada op002.", 27,
       "10501;10502;10503", "Penempatan Pada Bank Lain Non Modul"},
  };
  for (const auto& c : cases) {
    const auto r = Call("POST", "/api/obox/mapping", c.body);
    EXPECT_EQ(r.status, 200) << c.body << " " << r.raw;
    EXPECT_EQ(r.body.value("success", false), true) << c.body;
    EXPECT_EQ(r.body.value("message", ""), c.message) << c.body;
    const std::string where = " FROM obx_mapping WHERE id = " + std::to_string(c.id);
    EXPECT_EQ(One("SELECT kode_perk" + where), c.kode_perk) << c.body;
    EXPECT_EQ(One("SELECT deskripsi" + where), c.deskripsi) << c.body;
  }
  // Group, position and weight are never written.
  EXPECT_EQ(One("SELECT CONCAT(kode_group, '|', kode_sandi, '|', bobot) FROM obx_mapping WHERE id = 6"),
            "LQ00601|001|0.00");
  EXPECT_EQ(One("SELECT kode_perk FROM obx_mapping WHERE id = 7"), "301");
}

// Tab names are matched with their case, and a group such as lq00601 is not a tab. An id that is
// no number or belongs to another tab is not an error: the reply is a success with 0 rows.
TEST_F(OboxMapping, BadInputIsRefusedAndChangesNothing) {
  const std::string before = Checksum(Table());
  struct Case {
    const char* body;
    int status;
    const char* code;  // "" for the success reply
    const char* message;
  } cases[] = {
      {"not json", 400, "99", "Payload JSON tidak valid"},
      {"[1, 2]", 400, "99", "Payload JSON tidak valid"},
      {R"({"tab":"op001","rows":{"id":1}})", 400, "99", "Payload JSON tidak valid"},
      {R"({"tab":"OP001","rows":[]})", 400, "99", "Tab 'OP001' tidak dikenali"},
      {R"({"tab":"lq00601","rows":[{"id":6,"kode_perk":"1"}]})", 400, "99",
       "Tab 'lq00601' tidak dikenali"},
      {R"({"rows":[{"id":6,"kode_perk":"1"}]})", 400, "99", "Tab '' tidak dikenali"},
      {R"({"tab":"op001","rows":[{"id":2,"kode_perk":"999"}]})", 200, "",
       "Berhasil update 0 baris pada op001."},
      {R"({"tab":"lq005","rows":[{"id":"abc","kode_perk":"999"}]})", 200, "",
       "Berhasil update 0 baris pada lq005."},
  };
  for (const auto& c : cases) {
    const auto r = Call("POST", "/api/obox/mapping", c.body);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.raw;
    // Refusals carry responseCode and responseMessage, successes carry message, so an empty code
    // picks which of the two shapes is checked.
    if (*c.code) {
      EXPECT_EQ(r.body.value("responseCode", ""), c.code) << c.body;
      EXPECT_EQ(r.body.value("responseMessage", ""), c.message) << c.body;
    } else {
      EXPECT_EQ(r.body.value("message", ""), c.message) << c.body;
    }
    EXPECT_EQ(Checksum(Table()), before) << c.body;
  }
}

TEST_F(OboxMapping, AFailedSaveIsAnErrorAndAFailedReadAnEmptyTab) {
  // Found once, then gone: the statements meet a missing table.
  ASSERT_EQ(Call("GET", "/api/obox/mapping").body["lq005"].size(), 4u);
  Exec("RENAME TABLE obx_mapping TO obx_mapping_away");
  const auto save = Call("POST", "/api/obox/mapping", R"({"tab":"op001","rows":[{"id":1,"kode_perk":"9"}]})");
  EXPECT_EQ(save.status, 500) << save.raw;
  EXPECT_EQ(save.body.value("responseCode", ""), "99");
  EXPECT_EQ(save.body.value("responseMessage", "").rfind("Gagal menyimpan mapping op001: ", 0), 0u)
      << save.raw;
  const auto get = Call("GET", "/api/obox/mapping");
  EXPECT_EQ(get.status, 200);
  // The read answers 200 with four empty lists where the save answers 500; the whole reply is
  // compared, down to the final line break.
  EXPECT_EQ(get.raw, "{\"lq005\":[],\"lq006\":[],\"op001\":[],\"op002\":[]}\n");
  Exec("RENAME TABLE obx_mapping_away TO obx_mapping");
  EXPECT_EQ(One("SELECT kode_perk FROM obx_mapping WHERE id = 1"), "101");
}

TEST_F(OboxMapping, CalculatorsReadAGroupInIdOrderAndAFailedReadIsAnError) {
  auto conn = pool_->Acquire();
  const auto target = target_->Get();
  struct Case {
    const char* group;
    size_t rows;
    int64_t first_id, last_id;
    double first_weight;
  } cases[] = {
      {"OP001", 1, 1, 1, 0}, {"LQ005", 4, 2, 5, 0}, {"LQ00601", 1, 6, 6, 0},
      {"LQ00602", 20, 7, 26, 100}, {"OP002", 2, 27, 28, 0}, {"XX", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Asks by the exact group, not by tab, so LQ00601 and LQ00602 come apart here. An unknown
    // group gives an empty list, for which front() and back() must not be called.
    const auto rows = obox::ReadMappingGroup(conn, *target, c.group);
    ASSERT_EQ(rows.size(), c.rows) << c.group;
    if (rows.empty()) continue;
    EXPECT_EQ(rows.front().id, c.first_id) << c.group;
    EXPECT_EQ(rows.back().id, c.last_id) << c.group;
    EXPECT_EQ(rows.front().bobot, c.first_weight) << c.group;
  }
  const auto lq00601 = obox::ReadMappingGroup(conn, *target, "LQ00601");
  EXPECT_EQ(ParseKodePerkList(lq00601[0].kode_perk),
            (std::vector<SignedCode>{{"20701", 1}, {"20703", 1}, {"210", 1}}));
  // Index 8 is the row with id 15, as the group runs from 7 to 26 without gaps.
  EXPECT_EQ(obox::ReadMappingGroup(conn, *target, "LQ00602")[8].kode_perk, "")
      << "an empty list is the empty text";

  Exec("RENAME TABLE obx_mapping TO obx_mapping_away");
  // Unlike the web read, this one throws, so a calculator cannot take a lost table for an empty
  // mapping. ADD_FAILURE records and goes on, where FAIL would return before the table is renamed
  // back.
  try {
    obox::ReadMappingGroup(conn, *target, "LQ005");
    ADD_FAILURE() << "a failed read gave rows";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("gagal membaca obx_mapping: ", 0), 0u) << e.what();
  }
  Exec("RENAME TABLE obx_mapping_away TO obx_mapping");
}

}  // namespace
}  // namespace rovalt::testing
