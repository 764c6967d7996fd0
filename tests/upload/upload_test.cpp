/*
 * Checks how one uploaded file is drawn out of a request, whether it comes as a JSON body, as raw
 * bytes or as a part of a multipart form. JSON and raw requests are built in memory and read
 * directly. For JSON a second reading, made with the JSON library itself, gives the expected
 * result, and both fixed and randomly mutated bodies are held against it. Multipart bodies travel
 * through a loopback server shared by the suite, whose handler reads the file and answers with a
 * JSON summary for the tests to compare.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "http/upload_reader.h"
#include "loopback_server.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/upload_util.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;
using utils::UploadedFile;

// The mixed case and the charset suffix mean that the JSON tests also depend on the type being
// matched without regard to either. The body [1,2] is refused as JSON because of this type;
// RawBodies gets an array body back as plain bytes under another type.
Request JsonRequest(std::string body, std::string query_name = "", std::string query_value = "") {
  Request req;
  req.method = "POST";
  req.headers.Set("Content-Type", "Application/JSON; charset=utf-8");
  req.body = std::move(body);
  if (!query_name.empty()) req.query_params.emplace(query_name, query_value);
  return req;
}

// An accepted request gives a text that equals no expected message, so the comparison fails and
// shows why. An exception of another type is not caught here and fails the test by itself.
std::string ErrorOf(const Request& req) {
  try {
    ReadUploadedFile(req);
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(Base64, StandardUrlSafeAndInvalid) {
  // Each case is the text, the url_safe flag and the result, where nullopt means refused and "" is
  // a valid empty result. Example: "-_8=" holds the values 62, 63 and 60, whose bits give the
  // bytes FB FF, but only with url_safe set; the two alphabets are not mixed. Line breaks are
  // skipped, while missing, surplus or early padding is refused.
  const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> cases = {
      {"aGVsbG8=", false, "hello"},       {"aGVsbG8h", false, "hello!"},
      {"aGk=\r\naGk=", false, std::nullopt},  // padding inside the text
      {"aGVs\nbG8h", false, "hello!"},    {"", false, ""},
      {"+/8=", false, "\xfb\xff"},        {"-_8=", false, std::nullopt},
      {"-_8=", true, "\xfb\xff"},         {"+/8=", true, std::nullopt},
      {"aGVsbG8", false, std::nullopt},   {"aGVsbG8==", false, std::nullopt},
      {"a,b", false, std::nullopt},       {"=AAA", false, std::nullopt},
  };
  for (const auto& [text, url_safe, want] : cases) {
    EXPECT_EQ(utils::DecodeBase64(text, url_safe), want) << text << " url_safe=" << url_safe;
  }
}

TEST(DataUrl, OnlyABase64HeaderIsDropped) {
  // The comma alone does not mark a header: cutting there would turn "satu,dua,tiga" into
  // "dua,tiga". The text must start with data: and carry ;base64 before the comma, in either
  // letter case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data:application/pdf;base64,QUJD", "QUJD"},
      {"DATA:text/plain;BASE64,QUJD", "QUJD"},
      {"data:text/plain,halo", "data:text/plain,halo"},   // not Base64: kept as sent
      {"satu,dua,tiga", "satu,dua,tiga"},                 // plain text with commas stays whole
      {"QUJD", "QUJD"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(utils::StripDataUrlPrefix(text), want) << text;
}

TEST(ReadUploadedFile, JsonDataUrlWithParameters) {
  // The length is given because the bytes hold a NUL, at which a plain C string would end after
  // four bytes.
  const std::string workbook("PK\x03\x04\x00\xff binary", 13);
  const std::string b64 = "UEsDBAD/IGJpbmFyeQ==";
  // Checks the fixture first, so that a later mismatch points at the request reading and not at a
  // mistyped Base64 text.
  ASSERT_EQ(utils::DecodeBase64(b64, false), workbook);
  // prefixTable occurs three times: in the query, at the top level of the body and inside nested.
  // Only the top-level one may come out, so this also shows that nested members do not leak into
  // the parameters.
  Request req = JsonRequest(
      R"({"filename":"a.xlsx","file_base64":"data:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;base64,)" +
          b64 + R"(","prefixTable":"202401_0","count":3,"nested":{"prefixTable":"x"}})",
      "prefixTable", "dari_query");
  req.query_params.emplace("periode", "202401");
  UploadedFile f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "a.xlsx");
  EXPECT_EQ(f.Bytes, workbook);
  EXPECT_EQ(f.GetParam("prefixTable"), "202401_0");  // the body wins over the query
  EXPECT_EQ(f.GetParam("periode"), "202401");
  EXPECT_EQ(f.GetParam("count"), "");                 // only text members are parameters
  EXPECT_EQ(f.GetParam("absent"), "");
}

TEST(ReadUploadedFile, JsonContentVariants) {
  struct Case {
    std::string body;
    std::string filename;
    std::string bytes;
  };
  // In order: an empty file_base64 gives way to content, which is no Base64 and stays text; data
  // decodes only in the URL-safe alphabet, and an empty filename gives way to name; a file member
  // that is an object is passed over; of a repeated content the last one counts, so "QQ==" gives
  // "A".
  const std::vector<Case> cases = {
      {R"({"file_base64":"","content":"teks biasa, bukan base64","name":"n.txt"})", "n.txt",
       "teks biasa, bukan base64"},
      {R"({"data":"-_8=","filename":"","name":"u.bin"})", "u.bin", "\xfb\xff"},
      {R"({"file":{"x":1},"data":"QUJD"})", "upload.bin", "ABC"},
      {R"({"content":"data:text/plain;base64,QUJD","content":"QQ=="})", "upload.bin", "A"},
  };
  for (const Case& c : cases) {
    UploadedFile f = ReadUploadedFile(JsonRequest(c.body));
    EXPECT_EQ(f.Filename, c.filename) << c.body;
    EXPECT_EQ(f.Bytes, c.bytes) << c.body;
  }
}

TEST(ReadUploadedFile, JsonFailures) {
  const std::string missing = "payload JSON tidak memiliki field file_base64 / content / file";
  EXPECT_EQ(ErrorOf(JsonRequest(R"({"filename":"a"})")), missing);
  // A query parameter named like a content key is not content.
  EXPECT_EQ(ErrorOf(JsonRequest(R"({"filename":"a"})", "file", "QUJD")), missing);
  EXPECT_EQ(ErrorOf(JsonRequest("[1,2]")), "format JSON tidak valid: isi JSON bukan sebuah objek");
  // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
  // message is left open, as it is for the empty body below.
  EXPECT_EQ(ErrorOf(JsonRequest("{\"file\":")).rfind("format JSON tidak valid: ", 0), 0u);
  EXPECT_EQ(ErrorOf(JsonRequest("")).rfind("format JSON tidak valid: ", 0), 0u);
}

// What the upload form means by the JSON parser's own reading of the body: the top-level texts
// (the last of a repeated name), the content of the first non-empty content member, and every
// other text as a parameter. nullopt when the parser refuses the body or it is no object.
struct JsonReading {
  std::map<std::string, std::string> params;
  std::string bytes;
  std::string filename;
  // Stays false for a body that is a valid object without usable content, which must fail with
  // another message than a body the parser refuses.
  bool has_content = false;
};
// Texts are gathered in the callback and not from the finished document, because a repeated name
// may change its type. In {"file":"QUJD","file":{"x":1}} the document ends up with the object,
// while params still holds "QUJD", the last text under that name.
std::optional<JsonReading> ReadAsTheParserDoes(const std::string& body) {
  JsonReading r;
  std::string key;
  // The final false turns parse exceptions off, so a refused body comes back as a discarded value.
  const json::Json doc = json::Json::parse(
      body,
      [&](int depth, json::Json::parse_event_t event, json::Json& parsed) {
        // Depth 1 is a member of the outermost object; the members of a nested object come at
        // depth 2 and are ignored. Strings in a top-level array also arrive at depth 1, but the
        // is_object check below drops that whole reading.
        if (depth == 1 && event == json::Json::parse_event_t::key) key = parsed.get<std::string>();
        if (depth == 1 && event == json::Json::parse_event_t::value && parsed.is_string())
          r.params[key] = parsed.get<std::string>();
        // Returning false would remove the element from the document being built.
        return true;
      },
      false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  // The array gives the order of preference, whatever the order in the body. Only the member taken
  // as content is erased; the others stay as parameters, even an empty one:
  // {"data":"QUJD","file":""} leaves file with the value "".
  for (const char* key : {"file_base64", "content", "file", "data"}) {
    auto it = r.params.find(key);
    if (it == r.params.end() || it->second.empty()) continue;
    const std::string payload(utils::StripDataUrlPrefix(it->second));
    // The standard alphabet goes first, then the URL-safe one, and text that fits neither is the
    // content itself.
    r.bytes = utils::DecodeBase64(payload, false)
                  .value_or(utils::DecodeBase64(payload, true).value_or(payload));
    r.has_content = true;
    r.params.erase(it);
    break;
  }
  // Unlike the content, the name that is used also stays among the parameters.
  for (const char* key : {"filename", "name"}) {
    auto it = r.params.find(key);
    if (it != r.params.end() && !it->second.empty()) {
      r.filename = it->second;
      break;
    }
  }
  if (r.filename.empty()) r.filename = "upload.bin";
  return r;
}

// There are three agreed outcomes: the same file from both readings, a body without content, and a
// body both refuse. Any other pairing fails. Bodies are printed with PrintToString, which keeps
// control bytes and broken UTF-8 legible in the output.
void ExpectReadAsTheParserDoes(const std::string& body) {
  const std::optional<JsonReading> want = ReadAsTheParserDoes(body);
  Request req = JsonRequest(body);
  try {
    UploadedFile f = ReadUploadedFile(req);
    // ASSERT leaves the function here, which guards the uses of want below; it also requires the
    // function to return void.
    ASSERT_TRUE(want && want->has_content) << "accepted: " << ::testing::PrintToString(body);
    EXPECT_EQ(f.Bytes, want->bytes) << ::testing::PrintToString(body);
    EXPECT_EQ(f.Filename, want->filename) << ::testing::PrintToString(body);
    EXPECT_EQ(f.Params, want->params) << ::testing::PrintToString(body);
  } catch (const Error& e) {
    const std::string what = e.what();
    if (want && !want->has_content) {
      EXPECT_EQ(what, "payload JSON tidak memiliki field file_base64 / content / file");
    } else {
      // Also catches a reader that is too strict: if the parser found content but the reader
      // threw, want is set and this check fails.
      EXPECT_FALSE(want) << what << ": " << ::testing::PrintToString(body);
      EXPECT_EQ(what.rfind("format JSON tidak valid: ", 0), 0u) << what;
    }
  }
}

TEST(ReadUploadedFile, JsonBodiesMeanWhatTheJsonParserReads) {
  // Only the bodies are listed, since the expected result is worked out for each one. Among the
  // refused bytes, C3 lacks its second byte, C0 AF is an overlong form, ED A0 80 encodes a
  // surrogate and F4 90 80 80 lies beyond U+10FFFF.
  const std::vector<std::string> cases = {
      // Escapes inside the content and the names; "\/" is how some encoders write Base64's "/".
      R"({"file_base64":"+\/8=","filename":"a\u00e9\ud83d\ude00.bin"})",
      R"({"content":"baris\nkedua\t\"kutip\"\\","name":"n\u0000.txt"})",
      R"({"data":"QUJD","file":"","filename":"\/etc\/x"})",
      "\xEF\xBB\xBF{\"file\":\"QUJD\"}",
      " \t\r\n{ \"file\" : \"QUJD\" , \"n\" : [1, -0.5e+3, {\"a\": [true, false, null]}] } \n",
      R"({"file":"QUJD","deep":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[{"x":{}}]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
      R"({"a":"x","a":"y","content":"QQ=="})",
      R"({"file":"QUJD","file":{"x":1}})",
      R"({"file":"caf\u00e9 biasa"})",
      R"({"file":"data:application/pdf;base64,QUJD","prefixTable":"202401_0"})",
      "{\"file\":\"caf\xC3\xA9\"}",
      R"({})",
      // Refused by the parser, so by the reader.
      R"({"file":"QUJD",})", R"({"file":"QUJD"} x)", R"({"file":"QUJD")", R"({"file" "QUJD"})",
      R"({file:"QUJD"})", R"({"file":'QUJD'})", R"({"file":"QUJD","n":01})", R"({"file":"QUJD","n":1.})",
      R"({"file":"QUJD","n":-})", R"({"file":"QUJD","n":tru})", R"({"file":"\x"})",
      R"({"file":"\u12"})", R"({"file":"\ud83d"})", R"({"file":"\ude00"})", R"({"file":"\ud83d\u0041"})",
      "{\"file\":\"a\tb\"}", "{\"file\":\"\xC3\"}", "{\"file\":\"\xC0\xAF\"}", "{\"file\":\"\xED\xA0\x80\"}",
      "{\"file\":\"\xF4\x90\x80\x80\"}", R"({"file":"QUJD","n":[1,]})", R"({"file":"QUJD","n":{"a"}})",
      R"({"file":"QUJD","n":[1 2]})", R"({"file":"QUJD"}})", R"("QUJD")", "", "  ",
  };
  for (const std::string& body : cases) ExpectReadAsTheParserDoes(body);
}

TEST(ReadUploadedFile, MutatedJsonBodiesMeanWhatTheJsonParserReads) {
  // Mutations of a few well-formed bodies, from a fixed seed: the reader accepts exactly what the
  // parser accepts, and reads it the same.
  const std::vector<std::string> seeds = {
      R"({"filename":"a.xlsx","file_base64":"data:x;base64,UEsDBAD/IGJpbmFyeQ==","prefixTable":"202401_0","count":3,"nested":{"prefixTable":["x",1.5e3,null]}})",
      R"({"content":"te\"ks\\ \u00e9\ud83d\ude00 \/","name":"n.txt","flag":true})",
      R"({"data":"-_8=","arr":[[],{},[{"a":"b"}]],"file":""})",
  };
  // Mixes JSON punctuation, escape letters, digits, control bytes and lone UTF-8 bytes, so that
  // edits often hit the grammar and the encoding checks.
  const std::string alphabet = "{}[]\":,\\/ue0123456789.-+Ee tfnrQ=\x01\x7f\xC3\xA9\xED\xF0";
  // The standard fixes the sequence of mt19937 for a given seed, and the plain remainders below
  // keep the choices equal on every library, so a failing body comes back on the next run.
  std::mt19937 gen(46);
  for (int i = 0; i < 3000; ++i) {
    std::string body = seeds[i % seeds.size()];
    const int edits = 1 + static_cast<int>(gen() % 3);
    // Edits build on each other, so a later one may change what an earlier one inserted. The
    // emptiness check keeps the remainder by body.size() from dividing by zero.
    for (int e = 0; e < edits && !body.empty(); ++e) {
      const size_t at = gen() % body.size();
      const char c = alphabet[gen() % alphabet.size()];
      switch (gen() % 3) {
        case 0: body[at] = c; break;
        case 1: body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: body.erase(at, 1);
      }
    }
    ExpectReadAsTheParserDoes(body);
    // Stops at the first body that differs, before thousands more add their messages.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ReadUploadedFile, RawBodies) {
  Request req;
  req.headers.Set("Content-Type", "application/octet-stream");
  req.query_params.emplace("filename", "x.txt");
  req.body = std::string("isi\0mentah", 10);
  UploadedFile f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "x.txt");
  EXPECT_EQ(f.Bytes, req.body);

  req.body = "  [\"bukan objek\"]";  // not the JSON form: the bytes as they are
  EXPECT_EQ(ReadUploadedFile(req).Bytes, req.body);

  // Without the earlier filename parameter, the name can come only from the body here and from the
  // default in the next case.
  req.query_params.clear();
  req.body = " {\"content\":\"QUJD\",\"name\":\"j.bin\"}";  // the JSON form without its type
  f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "j.bin");
  EXPECT_EQ(f.Bytes, "ABC");

  req.body = "plain";
  EXPECT_EQ(ReadUploadedFile(req).Filename, "upload.bin");

  // An empty body of a raw type counts as no file, while under the JSON type it is a format error
  // (see JsonFailures).
  Request empty;
  empty.headers.Set("Content-Type", "text/plain");
  EXPECT_EQ(ErrorOf(empty), "berkas upload tidak ditemukan pada request");
}

// Multipart bodies are read through the real server, which is where their readers come from.
class MultipartUpload : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The handler answers 200 even when the reading
  // fails and puts the message under "error", so tests tell the outcome from the body and not from
  // the status.
  static void SetUpTestSuite() {
    server_ = new testing::LoopbackServer([](Request& req, Response& res) {
      json::OrderedJson out;
      try {
        std::vector<std::string> fields;
        // Without the query parameter the list stays empty, and the reader uses its default field
        // names.
        if (!req.Query("fields").empty()) fields = {req.Query("fields")};
        UploadedFile f = ReadUploadedFile(req, fields);
        out["filename"] = f.Filename;
        out["size"] = f.Bytes.size();
        // A short head and the size are enough to identify the content without sending many
        // megabytes back.
        out["head"] = f.Bytes.substr(0, 16);
        out["params"] = f.Params;
        // Spilled parts must be gone by the time the reader returned.
        size_t spill = 0;
        // Counted while f is still alive, so the removal of spilled parts may not wait until the
        // result is destroyed.
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
          spill += e.path().filename().string().rfind("rovalt-upload-", 0) == 0;
        }
        out["spill_dirs"] = spill;
      } catch (const Error& e) {
        out["error"] = e.what();
      }
      res.Send(200, "application/json", json::Encode(out));
    });
  }
  static void TearDownTestSuite() {
    delete server_;
  }

  // EXPECT is used because ASSERT cannot leave a function that returns a value. Without a reply
  // the result is a null JSON value, so the callers' comparisons fail instead of reading a missing
  // response.
  static json::Json Post(const httplib::MultipartFormDataItems& items, const std::string& path) {
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post(path, items);
    EXPECT_TRUE(res);
    return res ? json::Json::parse(res->body) : json::Json();
  }

  static testing::LoopbackServer* server_;
};
testing::LoopbackServer* MultipartUpload::server_ = nullptr;

TEST_F(MultipartUpload, EmptyFilePartFallsBackToAnotherPart) {
  // The items are field name, content, filename and type; one with an empty filename is a value
  // field and not a file.
  auto got = Post({{"file", "", "kosong.xlsx", "application/octet-stream"},
                   {"prefixTable", "202401_0", "", ""},
                   {"prefixTable", "kedua", "", ""},
                   {"lampiran", "isi lampiran", "lampiran.pdf", "application/pdf"}},
                  "/up?prefixTable=query&periode=202401");
  EXPECT_EQ(got["filename"], "lampiran.pdf") << got.dump();
  EXPECT_EQ(got["head"], "isi lampiran");
  EXPECT_EQ(got["params"]["prefixTable"], "202401_0");  // first form value beats the query
  EXPECT_EQ(got["params"]["periode"], "202401");
}

TEST_F(MultipartUpload, TheFirstNonEmptyFilePartIsTheFile) {
  const std::string big(11u << 20, 'x');  // beyond the 10 MiB that value fields may hold
  struct Case {
    std::string name;
    httplib::MultipartFormDataItems items;
    std::string filename;  // "" when the reading fails with `error`
    std::string error = "";
  };
  // The named field outranks the order of the parts: with an empty file, then req_file, then a
  // filled file, b.txt wins although req_file came earlier. The 11 MiB content is accepted in a
  // file part, but as the value catatan it fails the whole form, even with a good file before it.
  const std::vector<Case> cases = {
      {"empty file then a real one", {{"file", "", "a.txt", ""}, {"file", "isi", "b.txt", ""}}, "b.txt"},
      {"two empty then a real one",
       {{"file", "", "a.txt", ""}, {"file", "", "b.txt", ""}, {"file", "isi", "c.txt", ""}}, "c.txt"},
      {"real then a large second", {{"file", "isi", "a.txt", ""}, {"file", big, "b.txt", ""}}, "a.txt"},
      {"large second then a value",
       {{"file", "isi", "a.txt", ""}, {"file", big, "b.txt", ""}, {"periode", "202401", "", ""}},
       "a.txt"},
      {"real then empty", {{"file", "isi", "a.txt", ""}, {"file", "", "b.txt", ""}}, "a.txt"},
      {"named field before others",
       {{"file", "", "a.txt", ""}, {"req_file", "r", "r.txt", ""}, {"file", "isi", "b.txt", ""}},
       "b.txt"},
      {"only empty files",
       {{"file", "", "a.txt", ""}, {"file", "", "b.txt", ""}},
       "",
       "berkas upload tidak ditemukan pada request"},
      {"a value beyond its bound",
       {{"file", "isi", "a.txt", ""}, {"catatan", big, "", ""}},
       "",
       "gagal membaca upload berkas (multipart error: isian form melebihi 10 MiB)"},
  };
  for (const Case& c : cases) {
    auto got = Post(c.items, "/up");
    if (c.filename.empty()) {
      EXPECT_EQ(got["error"], c.error) << c.name << ": " << got.dump().substr(0, 300);
      continue;
    }
    EXPECT_EQ(got["filename"], c.filename) << c.name << ": " << got.dump().substr(0, 300);
    EXPECT_EQ(got["head"], "isi") << c.name;
    // The value follows the large second file, so the reader must go on through the form after it
    // has found its file.
    if (c.name == "large second then a value") { EXPECT_EQ(got["params"]["periode"], "202401"); }
  }
}

TEST_F(MultipartUpload, NamedFieldsComeFirstInTheirOrder) {
  // The least preferred part is sent first, so the first two results cannot come from the order of
  // the parts. With a name that matches nothing, that order decides and gives o.bin.
  const httplib::MultipartFormDataItems items = {
      {"other", "o", "o.bin", ""}, {"document", "d", "d.bin", ""}, {"req_file", "r", "r.bin", ""}};
  EXPECT_EQ(Post(items, "/up")["filename"], "r.bin");  // defaults: file, req_file, ...
  EXPECT_EQ(Post(items, "/up?fields=document")["filename"], "d.bin");
  EXPECT_EQ(Post(items, "/up?fields=none")["filename"], "o.bin");
}

TEST_F(MultipartUpload, FormWithoutANonEmptyFile) {
  auto got = Post({{"file", "", "a.xlsx", ""}, {"prefixTable", "x", "", ""}}, "/up");
  EXPECT_EQ(got["error"], "berkas upload tidak ditemukan pada request") << got.dump();
}

TEST_F(MultipartUpload, BrokenBodyIsAMultipartError) {
  httplib::Client client("127.0.0.1", server_->Port());
  // Sent as a ready-made body, because the form items would be encoded correctly. It ends before
  // the blank line that closes the part headers.
  auto res = client.Post("/up", "--b\r\nno headers end", "multipart/form-data; boundary=b");
  ASSERT_TRUE(res);
  auto got = json::Json::parse(res->body);
  EXPECT_EQ(got["error"].get<std::string>().rfind("gagal membaca upload berkas (multipart error: ", 0),
            0u)
      << res->body;
}

TEST_F(MultipartUpload, PartsBeyondTheMemoryLimitGoThroughATemporaryFile) {
  // Two parts of 60 MiB: the second no longer fits in the 100 MiB held in memory.
  const std::string a(60u << 20, 'a');
  std::string b(60u << 20, 'b');
  // Replaces five bytes with five, so the size stays 60 MiB. The marker makes a lost or shifted
  // beginning of the part visible in the head.
  b.replace(0, 5, "awal!");
  auto got = Post({{"first", a, "a.bin", ""}, {"file", b, "b.bin", ""}}, "/up");
  EXPECT_EQ(got["filename"], "b.bin") << got.dump().substr(0, 300);
  EXPECT_EQ(got["size"], b.size());
  EXPECT_EQ(got["head"], b.substr(0, 16));
  EXPECT_EQ(got["spill_dirs"], 0);
}

}  // namespace
}  // namespace rovalt::http
