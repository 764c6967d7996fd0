// The form rows API over the real server: values shaped for their columns and read back, and
// the refusals that change nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ltbpr_host.h"

namespace rovalt::testing {
namespace {

// A host of its own: these cases write into the report's forms.
class LtbprRows : public LtbprServer {
 protected:
  // Hides the base's static function of the same name, so it has to call it. A failed ASSERT or an
  // early return in the base leaves only the base function, which is why the host is tested again
  // before it is used.
  static void SetUpTestSuite() {
    LtbprServer::SetUpTestSuite();
    if (!host_ || !host_->ready) return;
    auto r = host_->Send("POST", "/api/ltbpr/create-laporan", R"({"tahun":2025,"bulan":12})");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  }
  httplib::Result Get(const std::string& path) { return host_->Send("GET", path, ""); }
  // The quoted name with its schema. It serves in the SQL and also as the expected text in
  // replies, so the API must report the table in exactly this form.
  std::string E0701() { return Table("202512_0", "ltbpr_E0701"); }
};

// Follows one row by its id through most of the steps, so the order matters: the first post
// creates it, and several checks rely on the value the step before stored.
TEST_F(LtbprRows, PostedValuesAreShapedForTheirColumnsAndReadBackAsTheFormsShowThem) {
  auto r = Post("/api/ltbpr/forme0701",
                R"({"prefixTable":"202512_0","tgl_rapat":"31/12/2025","jml_peserta":"","nope":1})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["mode"], "insert");
  const std::string id = std::to_string(j["insertedId"].get<int64_t>());
  // Read straight from the table to see what was stored: the date is turned round, the empty
  // number becomes 0, the unknown key is dropped, and topik, which was not sent, stays NULL.
  EXPECT_EQ(Rows("SELECT tgl_rapat, jml_peserta, topik FROM " + E0701() + " WHERE id = ?", {id}),
            "2025-12-31|0|<null>\n");

  // The period wins over prefixTable: 202512 leads to the tables of 202512_0, although the prefix
  // sent names none. Giving a period also makes the reply an object with count and table around
  // the rows.
  r = Get("/api/ltbpr/forme0701?periode=202512&prefixTable=nothere");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  j = Body(r);
  EXPECT_EQ(j["count"], 1);
  EXPECT_EQ(j["periode"], "202512");
  EXPECT_EQ(j["table"], E0701());
  // Dates come back as eight digits, so 31/12/2025 is stored as 2025-12-31 and read as 20251231.
  EXPECT_EQ(j["rows"][0]["tgl_rapat"], "20251231");
  EXPECT_EQ(j["rows"][0]["jml_peserta"], 0);
  EXPECT_EQ(j["message"], "Berhasil mengambil 1 data dari " + E0701());
  // The form name in any letter case, without a period: the bare array.
  r = Get("/api/ltbpr/FORME0701?prefixTable=202512_0");
  ASSERT_TRUE(r);
  j = Body(r);
  ASSERT_TRUE(j.is_array()) << r->body;
  EXPECT_EQ(j.size(), 1u);

  // Every accepted date form stores the date; nothing and zero store NULL.
  struct DateCase {
    const char* sent;
    const char* stored;
  };
  // Each sent value carries its own JSON quotes, because it is pasted into the body as it stands.
  // The last case leaves NULL in the column, which the repeat after the loop needs.
  for (const DateCase& c : std::vector<DateCase>{{"\"20241231\"", "2024-12-31"},
                                                 {"\"31-12-2024\"", "2024-12-31"},
                                                 {"\"2024-12-31\"", "2024-12-31"},
                                                 {"\"\"", "<null>"},
                                                 {"\"0000-00-00\"", "<null>"}}) {
    r = Post("/api/ltbpr/forme0701",
             R"({"prefixTable":"202512_0","id":)" + id + R"(,"tgl_rapat":)" + c.sent + "}");
    ASSERT_TRUE(r);
    EXPECT_EQ(Body(r)["mode"], "update") << c.sent << r->body;
    EXPECT_EQ(Scalar("SELECT tgl_rapat FROM " + E0701() + " WHERE id = ?", {id}), c.stored) << c.sent;
  }
  // The same values again change nothing.
  r = Post("/api/ltbpr/forme0701", R"({"prefixTable":"202512_0","id":)" + id + R"(,"tgl_rapat":""})");
  // The empty date becomes NULL and the column already holds NULL, so no row counts as changed.
  EXPECT_EQ(Body(r)["affectedRows"], 0) << r->body;

  // A text longer than its column is cut, never inside a character, and the cut is named.
  struct CutCase {
    const char* sent;
    const char* stored;
    bool cut;
  };
  // The column takes three bytes here. "AB" with the two-byte é makes four, and a cut at three
  // would split the é, so "AB" is left; "A" with é is exactly three and stays whole.
  for (const CutCase& c : std::vector<CutCase>{{"ABCDEFG", "ABC", true},
                                               {"AB\xc3\xa9", "AB", true},
                                               {"A\xc3\xa9", "A\xc3\xa9", false}}) {
    // Built as a JSON value, not by joining texts, so dump() does the quoting; the id is turned
    // back into a number.
    json::Json body = {{"prefixTable", "202512_0"}, {"id", std::stoll(id)}, {"flag_detail", c.sent}};
    r = Post("/api/ltbpr/forme0701", body.dump());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    // The list is there even when nothing was cut, and is then empty.
    EXPECT_EQ(Body(r)["truncated"], c.cut ? json::Json::array({"flag_detail"}) : json::Json::array())
        << c.sent;
    EXPECT_EQ(Scalar("SELECT flag_detail FROM " + E0701() + " WHERE id = ?", {id}), c.stored);
  }

  // Empty text: a number column stores 0, a text column the empty text.
  r = Post("/api/ltbpr/forme0701",
           R"({"prefixTable":"202512_0","id":)" + id + R"(,"topik":"","jml_peserta":null})");
  EXPECT_EQ(Body(r)["mode"], "update") << r->body;
  // The brackets tell an empty text from NULL: CONCAT gives "[]" for the first and NULL for the
  // second. The null sent for jml_peserta is stored as 0, just as empty text was.
  EXPECT_EQ(Rows("SELECT CONCAT('[', topik, ']'), jml_peserta FROM " + E0701() + " WHERE id = ?", {id}),
            "[]|0\n");

  // An id that no row has is inserted as given; "0" and "" ask for a new one.
  r = Post("/api/ltbpr/forme0701", R"({"prefixTable":"202512_0","id":777,"topik":"x"})");
  EXPECT_EQ(Body(r)["mode"], "insert");
  EXPECT_EQ(Body(r)["insertedId"], 777);
  // JSON fragments again: the number 0, the empty text and null.
  for (const char* none : {"0", "\"\"", "null"}) {
    r = Post("/api/ltbpr/forme0701", std::string(R"({"prefixTable":"202512_0","topik":"n","id":)") + none + "}");
    j = Body(r);
    EXPECT_EQ(j["mode"], "insert") << none << r->body;
    // The new ids pass 777 because the table's automatic counter moves on beyond an id that was
    // given explicitly.
    EXPECT_GT(j["insertedId"].get<int64_t>(), 777) << none;
  }

  // Texts once saved as ISO date-times read back as their date; shorter ones stay.
  host_->pool->Exec("UPDATE " + E0701() + " SET topik = '2024-05-01T10:20:30+07:00', "
                    "keterangan = '2024-05-01T10:20' WHERE id = 777");
  // The texts were written by SQL, past the shaping that a post applies, so this tests the read
  // alone. The topik has seconds and an offset and is shortened to 20240501; the keterangan stops
  // at the minutes and is left alone.
  r = Get("/api/ltbpr/forme0701?prefixTable=202512_0");
  // The form holds other rows by now, so the row is found by its id; without this flag the test
  // would pass if the row were not listed at all.
  bool seen = false;
  for (const auto& row : Body(r))
    if (row["id"] == 777) {
      seen = true;
      EXPECT_EQ(row["topik"], "20240501");
      EXPECT_EQ(row["keterangan"], "2024-05-01T10:20");
    }
  EXPECT_TRUE(seen) << r->body;

  // Delete: the row goes once; a second time it is not found.
  const std::string del = R"({"prefixTable":"202512_0","body":{"id":777}})";
  // The id sits in an inner "body" object, with the prefix beside it.
  r = host_->Send("DELETE", "/api/ltbpr/forme0701", del);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Body(r)["deleted"]["id"], 777);
  EXPECT_EQ(Body(r)["message"], "Berhasil menghapus data dari " + E0701());
  r = host_->Send("DELETE", "/api/ltbpr/forme0701", del);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(Body(r)["message"], "Data tidak ditemukan atau sudah dihapus");
}

TEST_F(LtbprRows, RefusedRowRequestsAnswerInTheUsersWordsAndChangeNothing) {
  // Empties the form that the 404 case below reads. This must come before the checksums are taken,
  // or the test's own delete would count as a change.
  host_->pool->Exec("DELETE FROM " + Table("202512_0", "ltbpr_A0301"));
  const auto before = Checksums();
  struct Refusal {
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* message;
  };
  // Cases that look alike but answer differently: a form without rows gives 404, while a period
  // whose table does not exist gives 500. A body holding just the prefix has no data, one whose
  // other keys are all unknown has no valid column, and null counts as no data while an array is
  // an invalid payload.
  for (const Refusal& c : std::vector<Refusal>{
           {"GET", "/api/ltbpr/formz9999", "", 400, "Form tidak dikenal: formz9999"},
           {"POST", "/api/ltbpr/formz9999", "{}", 400, "Form tidak dikenal: formz9999"},
           {"GET", "/api/ltbpr/forma0301?periode=202512", "", 404, "Data forma0301 tidak ditemukan"},
           {"GET", "/api/ltbpr/forme0701?prefixTable=x%60y", "", 400, "prefixTable tidak valid: x`y"},
           {"GET", "/api/ltbpr/forme0701?periode=2025", "", 400, "periode tidak valid: 2025"},
           {"GET", "/api/ltbpr/forme0701?periode=209912", "", 500,
            "Gagal mengambil data forme0701: tabel tidak ditemukan"},
           {"POST", "/api/ltbpr/forme0701", R"({"prefixTable":"x`y","topik":"a"})", 400,
            "prefixTable tidak valid: x`y"},
           {"POST", "/api/ltbpr/forme0701", R"({"topik":"a"})", 400, "prefixTable wajib diisi"},
           {"POST", "/api/ltbpr/forme0701", R"({"prefixTable":"202512_0","nope":"a"})", 400,
            "Tidak ada kolom valid untuk disimpan"},
           {"POST", "/api/ltbpr/forme0701", R"({"prefixTable":"202512_0"})", 400,
            "Tidak ada data untuk disimpan"},
           {"POST", "/api/ltbpr/forme0701", "null", 400, "Tidak ada data untuk disimpan"},
           {"POST", "/api/ltbpr/forme0701", "[1]", 400, "Payload JSON tidak valid"},
           {"DELETE", "/api/ltbpr/forme0701", R"({"prefixTable":"202512_0","body":{}})", 400,
            "Field PK 'id' harus disertakan untuk menghapus data"},
           {"DELETE", "/api/ltbpr/forme0701", R"({"prefixTable":"x`y","body":{"id":1}})", 400,
            "prefixTable tidak valid: x`y"},
       }) {
    auto r = host_->Send(c.method, c.path, c.body);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << " " << c.body << " " << r->body;
    auto j = Body(r);
    // The code in the body is "99" whether the HTTP status is 400, 404 or 500.
    EXPECT_EQ(j["responseCode"], "99") << r->body;
    EXPECT_EQ(j["message"], c.message) << c.method << " " << c.path << " " << c.body;
  }
  // One comparison covers the whole table of requests; if it fails, run the cases singly to find
  // the one that wrote.
  EXPECT_EQ(Checksums(), before);
}

}  // namespace
}  // namespace rovalt::testing
