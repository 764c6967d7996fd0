// The SAFT report through the real server: kinds, the family rule, the text file byte for byte
// and the archive's entries.

#include <algorithm>

#include "events_host.h"

namespace rovalt::testing {
namespace {

class Saft : public EventsServer {};

// The `n`-th field (1-based, after "D01") of a detail line.
std::string Field(const std::string& line, size_t n) {
  // Starts just past the first bar and steps over n - 1 more: for "D01|a|b" and n = 2, `at` is 4,
  // then 6, and "b" is returned. The line needs at least n bars, because npos + 1 is 0 and a
  // missing one would send the search back to the start of the line.
  size_t at = line.find('|') + 1;
  for (size_t i = 1; i < n; ++i) at = line.find('|', at) + 1;
  return line.substr(at, line.find('|', at) - at);
}

TEST_F(Saft, PeriodicReportByteForByte) {
  // The values feed checks further down: the bar and the newline would break up a line of the text
  // file, the date is written day first, and the two amounts end in .5 above an odd and an even
  // number, which tells rounding to even from rounding up.
  json::Json item = {{"id_kejadian_fraud", "A12025000001"}, {"jenis_fraud", "01"},
                     {"deskripsi_fraud", "a|b\nc"}, {"waktu_awal", "01/06/2025"},
                     {"kerugian_ljk_riil", 1234567.5}, {"kerugian_ljk_potensial", 1234566.5}};
  // The kind is sent in lower case and comes back as SAFTS. Lists of both families are sent so
  // that the reply shows which one the kind takes up.
  json::Json req = {{"kode_laporan", "safts"}, {"periode_data", "2025-06-30"}, {"items_01a", {item}},
                    {"items_01b", {{{"id_kejadian_fraud", "B1"}}}}};
  const json::Json saved = Call("POST", "/api/v1/saft/save", req.dump());
  ASSERT_EQ(saved["responseCode"], "00") << saved.dump();
  const auto& d = saved["responseData"];
  EXPECT_EQ(d["kode_laporan"], "SAFTS");
  EXPECT_EQ(d["period_code"], "S");
  ASSERT_EQ(d["items_01a"].size(), 1u);
  EXPECT_TRUE(d["items_01b"].is_null());  // another family's list is not the kind's
  EXPECT_EQ(d["items_01a"][0]["kode_komponen"], "0101000000");
  EXPECT_EQ(d["items_01a"][0]["kerugian_ljk_riil"], 1234567.5);
  const std::string id = d["id"];
  EXPECT_EQ(d["items_01a"][0]["id"], id + "_01a_1");

  // The bytes are kept to compare with the archive's entry below. The form code and the incident
  // id sent here return in that entry's name, while "bukti.pdf" does not.
  const std::string pdf = SmallPdf("saft");
  const json::Json up = Call("POST", "/api/v1/saft/upload-doc",
                             json::Json{{"laporan_id", id}, {"kode_form", "02A"}, {"id_kejadian_fraud", "A12025000001"},
                                        {"file_name", "bukti.pdf"}, {"base64_content", Base64(pdf)}}
                                 .dump());
  ASSERT_EQ(up["responseCode"], "00") << up.dump();

  const json::Json gen = Call("GET", "/api/v1/saft/generate-txt?id=" + id);
  ASSERT_EQ(gen["responseCode"], "00") << gen.dump();
  const auto& g = gen["responseData"];
  EXPECT_EQ(g["txt_file_name"], "SAFTS-01A-R-S-20250630-600123-01.txt");
  const std::string txt = g["txt_content"];
  // The header line ends in CRLF and the detail line in a bare LF, so the first CRLF parts the
  // two. The ASSERT stops the test before substr would work from npos.
  const size_t crlf = txt.find("\r\n");
  ASSERT_NE(crlf, std::string::npos);
  EXPECT_EQ(txt.substr(0, crlf + 2), "H01|010201|600123|2025-06-30|SAFTS|01A|0\r\n");
  const std::string detail = txt.substr(crlf + 2);
  // A bar left in the description would make this 50, and a newline left there would make the
  // count of line ends 2.
  EXPECT_EQ(std::count(detail.begin(), detail.end(), '|'), 49);
  EXPECT_TRUE(detail.ends_with("|\n"));
  EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 1);
  EXPECT_EQ(Field(detail, 7), "a b c");
  // "01/06/2025" is read as 1 June, not 6 January.
  EXPECT_EQ(Field(detail, 12), "20250601");
  // Halves go to the even neighbour: 1234567.5 becomes 1234568 and 1234566.5 becomes 1234566,
  // where rounding half up would give 1234567 for the second.
  EXPECT_EQ(Field(detail, 15), "1234568");
  EXPECT_EQ(Field(detail, 16), "1234566");
  EXPECT_EQ(g["total_items"], 1);

  auto zip = host_->Send("GET", "/api/v1/saft/download-zip?id=" + id, "");
  ASSERT_TRUE(zip && zip->status == 200) << (zip ? zip->body : "no reply");
  EXPECT_EQ(zip->get_header_value("Content-Disposition"), "attachment; filename=\"SAFTS_600123_20250630.zip\"");
  const auto entries = ZipEntriesOf(zip->body);
  ASSERT_EQ(entries.size(), 2u);
  // The order of entries is checked too: first the text file, with the same bytes generate-txt
  // returned, then the document.
  EXPECT_EQ(entries[0].second, txt);
  EXPECT_EQ(entries[1].first, "SAFTS-02A-R-S-20250630-600123-01-A12025000001.pdf");
  EXPECT_EQ(entries[1].second, pdf);

  // As an incidental kind the report writes only the 01B family and keeps the 01A lines stored.
  req["id"] = id;
  // The same request goes out again under the stored id, with both lists still in it. The blanks
  // must be trimmed and the letters raised, as SAFTI3 in the file name below shows.
  req["kode_laporan"] = " saftI3 ";
  const json::Json moved = Call("POST", "/api/v1/saft/save", req.dump());
  ASSERT_EQ(moved["responseCode"], "00") << moved.dump();
  EXPECT_EQ(moved["responseData"]["period_code"], "I");
  EXPECT_EQ(moved["responseData"]["items_01a"].size(), 1u);
  EXPECT_EQ(moved["responseData"]["items_01b"].size(), 1u);
  const json::Json gen_b = Call("GET", "/api/v1/saft/generate-txt?id=" + id);
  const std::string txt_b = gen_b["responseData"]["txt_content"];
  EXPECT_EQ(gen_b["responseData"]["txt_file_name"], "SAFTI3-01B-R-I-20250630-600123-01.txt");
  const std::string detail_b = txt_b.substr(txt_b.find("\r\n") + 2);
  // A 01B line has its own layout, with 34 bars against the 49 of a 01A line.
  EXPECT_EQ(std::count(detail_b.begin(), detail_b.end(), '|'), 34);
  EXPECT_EQ(gen_b["responseData"]["total_items"], 1);

  EXPECT_EQ(Call("DELETE", "/api/v1/saft/delete?id=" + id)["responseCode"], "00");
  // This wants the folder wholly empty, so it relies on no other test leaving files there. The
  // next test compares with a count taken beforehand instead.
  EXPECT_EQ(FilesIn("vozav/saft"), 0u);
}

// A re-save the database refuses keeps the stored report and names it; a delete takes the lines
// of both families, the documents and their files.
TEST_F(Saft, RefusedResaveChangesNothingAndDeleteTakesAll) {
  const json::Json saved = Call("POST", "/api/v1/saft/save",
                                json::Json{{"kode_laporan", "SAFTS"}, {"periode_data", "2025-06-30"},
                                           {"items_01a", {{{"id_kejadian_fraud", "A1"}, {"jenis_fraud", "01"}}}}}
                                    .dump());
  ASSERT_EQ(saved["responseCode"], "00") << saved.dump();
  const std::string id = saved["responseData"]["id"];
  const std::string lines = Checksum("rovalt_saft_items_01a"), heads = Checksum("rovalt_saft_laporan");
  // The 17 letters are too long for the jenis_fraud column, so the save fails at the lines. The
  // new nomor_surat is there so that a head updated before that failure and not rolled back would
  // change the checksum of the heads.
  const json::Json refused = Call("POST", "/api/v1/saft/save",
                                  json::Json{{"id", id}, {"kode_laporan", "SAFTS"}, {"periode_data", "2025-06-30"},
                                             {"nomor_surat", "ganti"},
                                             {"items_01a", {{{"id_kejadian_fraud", "A2"}, {"jenis_fraud", std::string(17, 'J')}}}}}
                                      .dump());
  EXPECT_EQ(refused["_status"], 500);
  EXPECT_EQ(refused["responseDesc"], "gagal menyimpan item laporan saft: isian jenis_fraud melebihi panjang kolom");
  EXPECT_EQ(Checksum("rovalt_saft_items_01a"), lines);
  EXPECT_EQ(Checksum("rovalt_saft_laporan"), heads);

  const size_t files = FilesIn("vozav/saft");
  const json::Json up = Call("POST", "/api/v1/saft/upload-doc",
                             json::Json{{"laporan_id", id}, {"kode_form", "00A"}, {"file_name", "saf.pdf"},
                                        {"base64_content", Base64(SmallPdf("hapus"))}}
                                 .dump());
  ASSERT_EQ(up["responseCode"], "00") << up.dump();
  EXPECT_EQ(FilesIn("vozav/saft"), files + 1);
  // The line goes straight into the table because a SAFTS save answers with no 01B list. With it
  // the report has lines in both families when the delete runs.
  host_->pool->Exec("INSERT INTO rovalt_saft_items_01b (id, laporan_id, kode_komponen, kejadian_menurut_pelaku, "
                    "id_kejadian_fraud, jenis_fraud) VALUES (?, ?, '0201000000', '1', 'B9', '01')",
                    {id + "_01b_9", id});
  const json::Json del = Call("DELETE", "/api/v1/saft/delete?id=" + id);
  EXPECT_EQ(del["responseCode"], "00") << del.dump();
  for (const char* table : {"rovalt_saft_items_01a", "rovalt_saft_items_01b", "rovalt_saft_docs"})
    EXPECT_EQ(Scalar(std::string("SELECT COUNT(*) FROM ") + table + " WHERE laporan_id = ?", {id}), "0") << table;
  EXPECT_EQ(FilesIn("vozav/saft"), files);
  EXPECT_EQ(Call("GET", "/api/v1/saft/detail?id=" + id)["responseCode"], "04");
}

TEST_F(Saft, RefusesUnknownKindsAndBadBodies) {
  struct Case {
    std::string body;
    int status;
    std::string code, desc;
  };
  // Two bodies carry a wrong value and two a wrong JSON type, and the latter get the "Format
  // request tidak valid" prefix. The text "12" is not taken as the number 12.
  const Case cases[] = {
      {R"({"kode_laporan":"SAFTX","periode_data":"2025-06-30"})", 400, "40", "kode_laporan tidak valid: SAFTX"},
      {R"({"kode_laporan":"SAFTA","periode_data":"30-06-2025x"})", 400, "40", "periode_data tidak valid: 30-06-2025x"},
      {R"({"kode_laporan":"SAFTA","periode_data":"2025-06-30","items_01a":[{"kerugian_ljk_riil":"12"}]})", 400, "40",
       "Format request tidak valid: kerugian_ljk_riil harus berupa angka"},
      {R"({"kode_laporan":5})", 400, "40", "Format request tidak valid: kode_laporan harus berupa teks"},
  };
  // Equal checksums before and after the loop show that no refused body left a report behind.
  const std::string before = Checksum("rovalt_saft_laporan");
  for (const Case& c : cases) {
    const json::Json r = Call("POST", "/api/v1/saft/save", c.body);
    EXPECT_EQ(r["_status"], c.status) << c.body;
    EXPECT_EQ(r["responseCode"], c.code) << c.body;
    EXPECT_EQ(r["responseDesc"], c.desc) << c.body;
  }
  EXPECT_EQ(Checksum("rovalt_saft_laporan"), before);

  // No report X is saved in this test, yet the reply is about the form code, so that check comes
  // before any complaint about the report.
  const json::Json bad_form = Call("POST", "/api/v1/saft/upload-doc",
                                   R"({"laporan_id":"X","kode_form":"../02A","base64_content":"JVBERi0="})");
  EXPECT_EQ(bad_form["responseCode"], "50");
  EXPECT_EQ(bad_form["responseDesc"], "kode_form tidak valid: ../02A");
  // The one message names both required fields, even though only the content is absent here.
  const json::Json empty = Call("POST", "/api/v1/saft/upload-doc", R"({"laporan_id":"X"})");
  EXPECT_EQ(empty["responseDesc"], "laporan_id dan file content wajib diisi");
  // Only the start of the message is fixed. An unknown id gives 500 here but 404 from detail.
  const json::Json missing = Call("GET", "/api/v1/saft/generate-txt?id=tidak_ada");
  EXPECT_EQ(missing["_status"], 500);
  EXPECT_TRUE(missing["responseDesc"].get<std::string>().starts_with("laporan tidak ditemukan: ")) << missing.dump();
  EXPECT_EQ(Call("GET", "/api/v1/saft/detail?id=tidak_ada")["_status"], 404);
  // This refusal is plain text ending in a newline, not the JSON envelope, so the raw reply is
  // read.
  auto plain = host_->Send("GET", "/api/v1/saft/download-zip", "");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 400);
  EXPECT_EQ(plain->body, "Parameter id wajib diisi\n");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

class EventRoutes : public EventsServer {};

// Every route of the two document reports answers only its own method, and only a signed-in
// user reaches it.
TEST_F(EventRoutes, MethodsAndSessionGuard) {
  // Both reports offer the same nine routes, so the loops below cover 18 paths with three requests
  // each.
  const std::pair<const char*, const char*> routes[] = {
      {"GET", "config"},     {"GET", "list"},         {"GET", "detail"},       {"POST", "save"},
      {"DELETE", "delete"},  {"POST", "upload-doc"},  {"DELETE", "delete-doc"}, {"GET", "generate-txt"},
      {"GET", "download-zip"}};
  for (const char* report : {"insidental", "saft"}) {
    for (const auto& [method, name] : routes) {
      const std::string path = std::string("/api/v1/") + report + "/" + name;
      // The body is empty on purpose: the handler may refuse it, and any status but 404 and 405
      // proves that the route exists. So detail without an id must not answer 404, as saft's does
      // for an unknown id.
      auto own = host_->Send(method, path, "{}");
      ASSERT_TRUE(own) << path;
      EXPECT_NE(own->status, 404) << method << " " << path;
      EXPECT_NE(own->status, 405) << method << " " << path;
      // GET serves as the wrong method for POST and DELETE routes alike, and DELETE for the GET
      // ones.
      const char* other = std::string(method) == "GET" ? "DELETE" : "GET";
      auto wrong = host_->Send(other, path, "");
      ASSERT_TRUE(wrong) << path;
      EXPECT_EQ(wrong->status, 405) << other << " " << path;
      auto anon = host_->Send(method, path, "{}", false);
      ASSERT_TRUE(anon) << path;
      EXPECT_EQ(anon->status, 401) << method << " " << path;
    }
  }
}

}  // namespace
}  // namespace rovalt::testing
