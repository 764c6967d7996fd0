// Every file of a multipart form at once (routes that take many files), with the bound on the
// content in all.
#include <gtest/gtest.h>

#include <functional>

#include "http/upload_reader.h"
#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

struct Part {
  std::string field, filename, bytes;
};

Request Multipart(std::vector<Part> parts) {
  Request req;
  req.method = "POST";
  req.headers.Set("Content-Type", "multipart/form-data; boundary=b");
  req.query_params.emplace("prefixTable", "q");
  req.multipart = true;
  req.read_multipart = [parts](std::function<bool(const MultipartPart&)> on_part,
                               std::function<bool(const char*, size_t)> on_data) {
    for (const auto& p : parts) {
      if (!on_part(MultipartPart{p.field, p.filename, "text/plain"})) return false;
      if (!on_data(p.bytes.data(), p.bytes.size())) return false;
    }
    return true;
  };
  return req;
}

TEST(UploadedFiles, EveryFilePartOfEveryField) {
  const Request req = Multipart({{"files", "a.txt", "A"},
                                 {"files", "b.txt", "BB"},
                                 {"periode", "", "202512"},
                                 {"files", "empty.txt", ""},
                                 {"other", "c.zip", "CCC"}});
  const auto files = ReadUploadedFiles(req, 1 << 20);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Filename, "a.txt");
  EXPECT_EQ(files[1].Bytes, "BB");
  EXPECT_EQ(files[2].Filename, "c.zip");
  EXPECT_EQ(files[2].GetParam("periode"), "202512");
  EXPECT_EQ(files[2].GetParam("prefixTable"), "q");
}

TEST(UploadedFiles, BoundsAndOtherShapes) {
  // The bound counts the content of all parts together.
  try {
    ReadUploadedFiles(Multipart({{"f", "a.txt", std::string(600 << 10, 'a')},
                                 {"f", "b.txt", std::string(600 << 10, 'b')}}),
                      uint64_t{1} << 20);
    ADD_FAILURE() << "no refusal";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "berkas unggahan melebihi batas 1 MiB");
  }
  // A form of value fields only has no file; so has an empty body.
  EXPECT_TRUE(ReadUploadedFiles(Multipart({{"periode", "", "202512"}}), 1 << 20).empty());
  Request empty;
  EXPECT_TRUE(ReadUploadedFiles(empty, 1 << 20).empty());
  // The JSON upload form carries one file.
  Request json;
  json.headers.Set("Content-Type", "application/json");
  json.body = R"({"filename":"x.zip","content":"aGVsbG8="})";
  const auto files = ReadUploadedFiles(json, 1 << 20);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Filename, "x.zip");
  EXPECT_EQ(files[0].Bytes, "hello");
}

}  // namespace
}  // namespace rovalt::http
