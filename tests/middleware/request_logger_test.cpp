#include <gtest/gtest.h>

#include <stdexcept>

#include "http/middleware/chain.h"
#include "middleware_test_support.h"

namespace rovalt::http {
namespace {

using middleware::MaskPasswords;
using middleware::ParseBodySafely;
using middleware::Recovery;
using middleware::RequestResponseLogger;
using testing::LogCapture;
using testing::MakeRequest;

struct Outcome {
  std::vector<std::string> lines;
  std::string out;  // standard output: the console block
};

Outcome RunLogger(Handler handler, Request req, Response& res) {
  LogCapture log;
  ::testing::internal::CaptureStdout();
  RequestResponseLogger(std::move(handler))(req, res);
  Outcome o;
  o.out = ::testing::internal::GetCapturedStdout();
  o.lines = log.Lines();
  return o;
}

std::string Between(const std::string& s, const std::string& from, const std::string& to) {
  const size_t b = s.find(from);
  if (b == std::string::npos) return "<" + from + " missing>";
  const size_t e = s.find(to, b + from.size());
  return s.substr(b + from.size(), e == std::string::npos ? std::string::npos : e - b - from.size());
}

Handler Reply(int status, std::string content_type, std::string body) {
  return [=](Request&, Response& res) { res.Send(status, content_type, body); };
}

TEST(RequestResponseLogger, SuccessfulReplyLeavesNoTrace) {
  Response res;
  Outcome o = RunLogger(Reply(399, "application/json", "{}"),
                  MakeRequest("POST", "/api/x", {{"Content-Type", "application/json"}}, "{}"), res);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.out, "");
}

TEST(RequestResponseLogger, MasksPasswordsAtAnyDepthInLineAndBlock) {
  const std::string body =
      R"({"password":"x1","database_main":{"password":"y2"},"list":[{"Password":"z3"}]})";
  std::string seen;
  Response res;
  Outcome o = RunLogger(
      [&seen](Request& req, Response& res) {
        seen = req.body;
        res.Send(401, "application/json", R"({"responseCode":"01"})");
      },
      MakeRequest("POST", "/api/auth/login", {{"Content-Type", "application/json"}}, body), res);

  EXPECT_EQ(seen, body);  // the handler reads the body as sent
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_EQ(Between(o.lines[0], "| Payload: ", " | Response: "),
            R"({"database_main":{"password":"********"},"list":[{"Password":"********"}],)"
            R"("password":"********"})");
  EXPECT_EQ(Between(o.lines[0], " | Response: ", "\n"), R"({"responseCode":"01"})");
  for (const char* secret : {"x1", "y2", "z3"}) {
    EXPECT_EQ(o.lines[0].find(secret), std::string::npos) << secret;
    EXPECT_EQ(o.out.find(secret), std::string::npos) << secret;
  }
  // Nested JSON in the block, members in key order.
  EXPECT_NE(o.out.find("\"Body\": {\n    \"database_main\": {\n      \"password\": \"********\""),
            std::string::npos)
      << o.out;
  EXPECT_LT(o.out.find("\"Body\""), o.out.find("\"Method\""));
  EXPECT_LT(o.out.find("\"Duration(ms)\""), o.out.find("\"Status\""));
}

TEST(RequestResponseLogger, ConsoleBlockIsTheFiveWritesWithTheirColours) {
  Response res;
  Outcome o = RunLogger(Reply(404, "application/json", "{\"a\":1}"),
                  MakeRequest("GET", "/api/x?q=1", {}), res);
  const std::string grey_start = "\033[90m{\n  \"Method\": \"GET\",\n  \"Path\": \"/api/x\",\n"
                                 "  \"Query\": \"q=1\",\n  \"RemoteAddr\": \"192.0.2.7\"\n}\033[0m\n";
  EXPECT_NE(o.out.find(grey_start), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\033[31m{\n  \"Duration(ms)\": "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(",\n  \"Response\": {\n    \"a\": 1\n  },\n  \"Status\": 404\n}\033[0m\n"),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(o.out.ends_with("\033[33m" + std::string(50, '=') + "\033[0m\n"));
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_TRUE(o.lines[0].starts_with("❌ [HTTP ERROR 404] GET /api/x?q=1 (")) << o.lines[0];
}

TEST(RequestResponseLogger, ALongBodyIsANoteAndNeverParsed) {
  // Beyond 1 MiB the body is not parsed for its passwords, so nothing of it is shown.
  for (size_t pad : {size_t{1000}, size_t{1} << 20}) {
    const std::string body = R"({"password":"rahasia","pad":")" + std::string(pad, 'p') + "\"}";
    Response res;
    Outcome o = RunLogger(Reply(400, "application/json", "{}"),
                          MakeRequest("POST", "/api/x", {{"Content-Type", "application/json"}}, body),
                          res);
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_EQ(o.lines[0].find("rahasia"), std::string::npos) << pad;
    EXPECT_EQ(o.out.find("rahasia"), std::string::npos) << pad;
    const std::string note = "(body " + std::to_string(body.size()) + " bytes)";
    EXPECT_EQ(Between(o.lines[0], "| Payload: ", " | Response: ") == note, pad > 1000) << pad;
    EXPECT_EQ(o.out.find("\"Body\": \"" + note + "\"") != std::string::npos, pad > 1000) << pad;
  }
}

struct CutCase {
  std::string text;
  std::string logged;
};

class LoggerLineCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LoggerLineCut, PayloadAndResponseAreTrimmedAndCutAtOneThousandBytes) {
  const CutCase& c = GetParam();
  Response res;
  Outcome o = RunLogger(Reply(400, "text/plain", c.text),
                  MakeRequest("POST", "/api/x", {{"Content-Type", "text/plain"}}, c.text), res);
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_EQ(Between(o.lines[0], "| Payload: ", " | Response: "), c.logged);
  EXPECT_EQ(o.lines[0].substr(o.lines[0].find(" | Response: ") + 13), c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerLineCut,
    ::testing::Values(CutCase{std::string(1000, 'a'), std::string(1000, 'a')},
                      CutCase{std::string(1001, 'a'), std::string(1000, 'a') + "... (truncated)"},
                      CutCase{"  \t" + std::string(1000, 'b') + "\r\n", std::string(1000, 'b')},
                      CutCase{" \n ", ""}));

TEST(RequestResponseLogger, LongReplyIsANoteInTheBlock) {
  for (size_t n : {10000u, 10001u}) {
    Response res;
    Outcome o = RunLogger(Reply(500, "application/json", " " + std::string(n, 'r') + "\n"),
                    MakeRequest("GET", "/api/x"), res);
    const std::string note = "\"Response\": \"(Body truncated – total 10001 chars)\"";
    EXPECT_EQ(o.out.find(note) != std::string::npos, n == 10001) << n;
    EXPECT_EQ(o.out.find("\"Response\": \"rrrr") != std::string::npos, n == 10000) << n;
  }
}

struct NoteCase {
  std::string name;
  Handler handler;
  std::string request_type;
  std::string payload;
  std::string response;
};

class LoggerNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(LoggerNotes, ContentThatIsNotTextIsNeverLoggedAsText) {
  const NoteCase& c = GetParam();
  Response res;
  Outcome o = RunLogger(c.handler,
                  MakeRequest("POST", "/api/x", {{"Content-Type", c.request_type}}, "PK34"),
                  res);
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_EQ(Between(o.lines[0], "| Payload: ", " | Response: "), c.payload);
  EXPECT_EQ(o.lines[0].substr(o.lines[0].find(" | Response: ") + 13), c.response);
  EXPECT_NE(o.out.find("\"Response\": \"" + c.response + "\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"Body\": \"" + c.payload + "\""), std::string::npos) << o.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerNotes,
    ::testing::Values(
        NoteCase{"Stream",
                 [](Request&, Response& res) {
                   res.Stream(500, "text/event-stream", [](StreamSink& s) { s.Write("data: x"); });
                 },
                 "application/octet-stream", "(binary 4 bytes)", "(stream)"},
        NoteCase{"File",
                 [](Request&, Response& res) {
                   res.SendFile(404, "application/zip", "/tmp/backup.zip", 123);
                 },
                 "application/zip", "(binary 4 bytes)", "(file 123 bytes)"},
        NoteCase{"BinaryBody", Reply(500, "application/pdf", "%PDF-1.4"), "", "(binary 4 bytes)",
                 "(binary 8 bytes)"},
        NoteCase{"TextTypes", Reply(500, "application/problem+json; charset=utf-8", "PK"),
                 "text/plain; charset=utf-8", "PK34", "PK"}),
    [](const auto& info) { return info.param.name; });

TEST(RequestResponseLogger, MultipartRequestsPassUntouched) {
  Response res;
  int calls = 0;
  Outcome o = RunLogger(
      [&calls](Request&, Response& res) {
        ++calls;
        res.Send(400, "application/json", "{}");
      },
      MakeRequest("POST", "/api/upload", {{"Content-Type", "Multipart/Form-Data; boundary=x"}}),
      res);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(res.status(), 400);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.out, "");
}

TEST(RequestResponseLogger, AbortHandlerPassesRecoveryAndIsAnswered500WithA99Text) {
  Response res;
  res.SetHeader("X-Kept", "1");
  Outcome o = RunLogger(Recovery([](Request&, Response& res) {
                    res.Write("half");
                    throw AbortHandler{};
                  }),
                  MakeRequest("GET", "/api/x?y=2"), res);
  EXPECT_EQ(res.status(), 500);
  EXPECT_EQ(res.headers().Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res.headers().Get("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(res.headers().Get("X-Kept"), "1");
  EXPECT_EQ(res.body(),
            "{\"responseCode\":\"99\",\"responseMessage\":\"Internal Server Error: handler "
            "dibatalkan\"}\n");
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_TRUE(o.lines[0].starts_with("🔥 [HTTP PANIC RECOVERED] GET /api/x?y=2 (")) << o.lines[0];
  EXPECT_NE(o.lines[0].find("| Error: handler dibatalkan\nStack:\n"), std::string::npos);
  EXPECT_EQ(o.out, "");
}

TEST(RequestResponseLogger, PanicTextIsEncodedAsValidJson) {
  Response res;
  RunLogger([](Request&, Response&) { throw std::runtime_error("kolom \"nama\" <kosong>"); },
      MakeRequest("GET", "/api/x"), res);
  EXPECT_EQ(res.status(), 500);
  const auto parsed = json::Json::parse(res.body());
  EXPECT_EQ(parsed["responseMessage"], "Internal Server Error: kolom \"nama\" <kosong>");
  EXPECT_NE(res.body().find("\\u003ckosong\\u003e"), std::string::npos);
}

struct MaskCase {
  std::string body;
  std::string masked;
};

class MaskPasswordsCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskPasswordsCases, MasksOnlyPasswordMembers) {
  EXPECT_EQ(MaskPasswords(GetParam().body), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPasswordsCases,
    ::testing::Values(
        // Untouched bodies keep their bytes, spacing included.
        MaskCase{R"({"b": 1, "a": "password"})", R"({"b": 1, "a": "password"})"},
        MaskCase{"password=abc", "password=abc"}, MaskCase{"", ""},
        MaskCase{R"([{"OLD_PASSWORD":{"x":1}},{"user_password_hash":7}])",
                 R"([{"OLD_PASSWORD":"********"},{"user_password_hash":"********"}])"},
        MaskCase{R"({"z":[[{"password":""}]],"a":"<b>"})",
                 R"({"a":"\u003cb\u003e","z":[[{"password":"********"}]]})"}));

struct SafeCase {
  std::string text;
  json::Json value;
};

class ParseBodySafelyCases : public ::testing::TestWithParam<SafeCase> {};

TEST_P(ParseBodySafelyCases, GivesJsonOrTextOrNote) {
  EXPECT_EQ(ParseBodySafely(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBodySafelyCases,
    ::testing::Values(
        SafeCase{" {\"a\":[1,2]}\n", json::Json{{"a", {1, 2}}}},
        SafeCase{"  not json ", json::Json("not json")},
        SafeCase{"{\"a\":1} trailing", json::Json("{\"a\":1} trailing")},
        SafeCase{std::string(10000, 'x'), json::Json(std::string(10000, 'x'))},
        SafeCase{"\n" + std::string(10001, 'x'), json::Json("(Body truncated – total 10001 chars)")},
        // Too deep to print safely: kept as text.
        SafeCase{std::string(300, '[') + std::string(300, ']'),
                 json::Json(std::string(300, '[') + std::string(300, ']'))}));

struct CustomerCase {
  std::string path;
  bool query_hidden;
};

class CustomerDataCases : public ::testing::TestWithParam<CustomerCase> {};

TEST_P(CustomerDataCases, CustomerBodiesRepliesAndListQueriesNeverReachTheLog) {
  const std::string body = R"({"nik":"3201234567890001","nama":"SITI"})";
  Response res;
  Outcome o = RunLogger(Reply(500, "application/json",
                              R"({"responseCode":"50","responseMessage":"rekening 00103000017"})"),
                        MakeRequest("POST", GetParam().path + "?nik=3201234567890002",
                                    {{"Content-Type", "application/json"}}, body),
                        res);
  ASSERT_EQ(o.lines.size(), 1u);
  for (const std::string& text : {o.lines[0], o.out}) {
    EXPECT_EQ(text.find("3201234567890001"), std::string::npos) << text;
    EXPECT_EQ(text.find("00103000017"), std::string::npos) << text;
    EXPECT_NE(text.find("(data nasabah, tidak dicatat)"), std::string::npos) << text;
    EXPECT_EQ(text.find("3201234567890002") == std::string::npos, GetParam().query_hidden) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, CustomerDataCases,
    ::testing::Values(CustomerCase{"/api/crs/domestik", true}, CustomerCase{"/api/sipesat/data", true},
                      CustomerCase{"/api/v1/insidental/save", false},
                      CustomerCase{"/api/v1/lsf/save", false},
                      CustomerCase{"/api/smart-narrative/generate", false}));

// A refused export without a body of its own: the line still says what failed, never whose
// accounts.
TEST(RequestResponseLogger, ACustomerRefusalIsLoggedWithoutTheAccountsItNames) {
  Response res;
  Outcome o = RunLogger(
      Reply(400, "application/json",
            R"j({"responseCode":"99","responseMessage":"negara domisili pajak belum diisi: 4 rekening (00103000017, 00103000018)"})j"),
      MakeRequest("GET", "/api/crs/internasional/export-xml?tahun=2025", {}, ""), res);
  ASSERT_EQ(o.lines.size(), 1u);
  for (const std::string& text : {o.lines[0], o.out}) {
    EXPECT_EQ(text.find("00103000017"), std::string::npos) << text;
    EXPECT_EQ(text.find("negara domisili"), std::string::npos) << text;
    EXPECT_NE(text.find("(data nasabah, tidak dicatat)"), std::string::npos) << text;
    EXPECT_NE(text.find("400"), std::string::npos) << text;
  }
  EXPECT_NE(o.lines[0].find("/api/crs/internasional/export-xml"), std::string::npos) << o.lines[0];
  EXPECT_EQ(res.status(), 400);
}

TEST(RequestResponseLogger, APathThatOnlyBeginsLikeACustomerMountIsLoggedAsUsual) {
  Response res;
  Outcome o = RunLogger(Reply(500, "application/json", "{}"),
                        MakeRequest("POST", "/api/crsx", {{"Content-Type", "application/json"}},
                                    R"({"a":"visible"})"),
                        res);
  ASSERT_EQ(o.lines.size(), 1u);
  EXPECT_NE(o.lines[0].find("visible"), std::string::npos);
}

}  // namespace
}  // namespace rovalt::http
