// The reference lists and the master tables as the started server gives them: GET /references
// for the page, and the core's master tables made and seeded before the first request.

#include <gtest/gtest.h>

#include <string>

#include "rbb_server.h"

namespace rovalt::testing {
namespace {

// Adds nothing to the shared fixture; the tests here read the lists and the master tables without
// changing them.
class RbbRefsServer : public RbbSuite {};

TEST_F(RbbRefsServer, ReferencesServeEveryListInOrder) {
  auto r = Send("GET", "/api/rbb/references");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  const json::Json b = Body(r);
  EXPECT_EQ(b.value("success", false), true);
  const json::Json& d = b["data"];
  ASSERT_TRUE(d.is_object());
  // Pins the number of lists; the table below checks the sizes of only some of them.
  EXPECT_EQ(d.size(), 17u);
  struct Case {
    const char* key;
    size_t size;
  } cases[] = {{"narrative0100", 10}, {"narrative0200", 7},   {"narrative0500", 2},
               {"narrativeReb0200", 15}, {"sektorEkonomi", 453}, {"datiII", 515},
               {"jaringanKantor1000", 11}, {"kantorInduk1000", 2}};
  for (const auto& c : cases) EXPECT_EQ(d.value(c.key, json::Json::array()).size(), c.size) << c.key;
  const auto& sektor = d["sektorEkonomi"];
  ASSERT_EQ(sektor.size(), 453u);
  // The lists keep their own order, so 011909 stands right after 011940 although it is the smaller
  // number.
  for (size_t i = 0; i + 1 < sektor.size(); ++i)
    if (sektor[i]["code"] == "011940") {
      EXPECT_EQ(sektor[i + 1]["code"], "011909");
    }
  // Index 428 begins the last 25 entries, where the codes start again from a low number.
  EXPECT_EQ(sektor[428]["code"], "001110");
  EXPECT_EQ(sektor[452]["code"], "009000");
  const auto& dati = d["datiII"];
  ASSERT_EQ(dati.size(), 515u);
  EXPECT_EQ(dati[0]["code"], "0102");
  EXPECT_EQ(dati[0]["label"], "Kab. Bekasi");
  EXPECT_EQ(dati[514]["label"], "Di Luar Indonesia");
  EXPECT_EQ(d["narrative0200"][6].value("optional", false), true);

  // The same route without a sign-in must refuse instead of serving the lists.
  auto guest = Send("GET", "/api/rbb/references", "", false);
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->status, 401) << guest->body;
}

TEST_F(RbbRefsServer, MasterTablesAreSeededBeforeTheFirstRequest) {
  // The master tables live in the main database, not in the reporting one that the table helpers
  // address.
  const std::string main = host_->Main();
  struct Case {
    const char* table;
    const char* rows;
  } cases[] = {{"rbb_0310", "55"}, {"rbb_0320", "97"}, {"rbb_0330", "17"}, {"rbb_0400", "75"},
               {"rbb_0620", "7"},  {"rbb_0630", "5"},  {"rbb_0100", "10"}, {"reb_0200", "15"}};
  // Row counts are compared as text, the form in which Scalar returns them.
  for (const auto& c : cases)
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + db::QuoteIdent(main, c.table)), c.rows) << c.table;
  // The statistics view has one row for each column of an index, so 2 means the index exists and
  // spans two columns.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = ? "
                   "AND table_name = 'rbb_footer' AND index_name = 'uk_kode_flag'",
                   {main}),
            "2");
}

}  // namespace
}  // namespace rovalt::testing
