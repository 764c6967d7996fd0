#include "pkg/utils/upload_util.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "platform/platform.h"

namespace rovalt::utils {
namespace fs = std::filesystem;
namespace {

// A storage folder beside the program is used only when it can really be written to (a
// read-only install folder falls back to the home folder).
bool Writable(const fs::path& pdf_dir) {
  std::error_code ec;
  fs::create_directories(pdf_dir, ec);
  if (ec) return false;
  fs::path probe = pdf_dir / ".write_probe";
  {
    std::ofstream out(probe, std::ios::trunc);
    if (!out) return false;
    out.close();
    if (!out) return false;
  }
  return fs::remove(probe, ec) && !ec;
}

std::string UploadSubdir(const char* name) {
  fs::path dir = fs::path(GetUploadBaseDir()) / name;
  std::error_code ec;
  fs::create_directories(dir, ec);  // ignored by contract: the caller's write reports it
  return dir.string();
}

// Collects the top-level text members of a JSON object while it is parsed. Each text is moved
// out of the parser, so a Base64 payload exists once beside the body it came from.
class TopLevelTexts : public nlohmann::json_sax<json::Json> {
 public:
  std::map<std::string, std::string> texts;
  std::string error;

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool string(string_t& val) override {
    if (!Scalar()) return false;
    if (depth_ == 1) texts[key_] = std::move(val);
    return true;
  }
  bool start_object(std::size_t) override { return Open(); }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return NotObject();
    return Open();
  }
  bool end_object() override { return --depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& val) override {
    if (depth_ == 1) key_ = std::move(val);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  bool Scalar() { return depth_ > 0 || NotObject(); }
  bool Open() { return ++depth_, true; }
  bool NotObject() {
    error = "isi JSON bukan sebuah objek";
    return false;
  }

  int depth_ = 0;
  std::string key_;
};

// Decodes into `out`, reusing its buffer between the two alphabets.
bool DecodeBase64Into(std::string_view text, bool url_safe, std::string& out) {
  static constexpr auto kTables = [] {
    std::array<std::array<int8_t, 256>, 2> t{};
    constexpr std::string_view kStd =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (auto& table : t) table.fill(-1);
    for (size_t i = 0; i < 64; ++i) {
      t[0][static_cast<unsigned char>(kStd[i])] = static_cast<int8_t>(i);
      t[1][static_cast<unsigned char>(kStd[i])] = static_cast<int8_t>(i);
    }
    t[1]['+'] = t[1]['/'] = -1;
    t[1]['-'] = 62;
    t[1]['_'] = 63;
    return t;
  }();
  const auto& table = kTables[url_safe ? 1 : 0];
  out.clear();
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int quad = 0;   // symbols in the current group of four
  int pad = 0;    // "=" seen so far
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      if (quad < 2 || ++pad + quad > 4) return false;
      continue;
    }
    const int8_t v = table[static_cast<unsigned char>(c)];
    if (v < 0 || pad > 0) return false;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++quad == 4) {
      out.push_back(static_cast<char>(acc >> 16));
      out.push_back(static_cast<char>(acc >> 8));
      out.push_back(static_cast<char>(acc));
      acc = 0;
      quad = 0;
    }
  }
  if (quad == 0) return pad == 0;
  if (quad + pad != 4) return false;
  if (quad == 2) {
    out.push_back(static_cast<char>(acc >> 4));
  } else {
    out.push_back(static_cast<char>(acc >> 10));
    out.push_back(static_cast<char>(acc >> 2));
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

std::string FirstNonEmpty(const std::map<std::string, std::string>& params,
                          std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = params.find(name);
    if (it != params.end() && !it->second.empty()) return it->second;
  }
  return std::string(kDefaultUploadFilename);
}

}  // namespace

std::string UploadedFile::GetParam(const std::string& name) const {
  auto it = Params.find(name);
  return it == Params.end() ? "" : it->second;
}

std::optional<std::string> DecodeBase64(std::string_view text, bool url_safe) {
  std::string out;
  if (!DecodeBase64Into(text, url_safe, out)) return std::nullopt;
  return out;
}

std::string_view StripDataUrlPrefix(std::string_view text) {
  if (!StartsWithNoCase(text, "data:")) return text;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return text;
  constexpr std::string_view kMarker = ";base64";
  const std::string_view header = text.substr(0, comma);
  if (header.size() < kMarker.size() ||
      !StartsWithNoCase(header.substr(header.size() - kMarker.size()), kMarker)) {
    return text;
  }
  return text.substr(comma + 1);
}

UploadedFile ReadJsonUpload(std::string_view body, std::map<std::string, std::string> params) {
  TopLevelTexts sax;
  if (!json::Json::sax_parse(body.begin(), body.end(), &sax)) {
    throw Wrap("format JSON tidak valid", sax.error);
  }
  std::set<std::string> from_body;
  for (auto& [key, value] : sax.texts) {
    from_body.insert(key);
    params[key] = std::move(value);
  }
  const std::string* content = nullptr;
  for (const char* key : {"file_base64", "content", "file", "data"}) {
    auto it = params.find(key);
    if (from_body.count(key) && !it->second.empty()) {
      content = &it->second;
      break;
    }
  }
  if (!content) throw Error("payload JSON tidak memiliki field file_base64 / content / file");

  UploadedFile file;
  const std::string_view payload = StripDataUrlPrefix(*content);
  if (!DecodeBase64Into(payload, false, file.Bytes) && !DecodeBase64Into(payload, true, file.Bytes)) {
    file.Bytes.assign(payload);
  }
  file.Filename = FirstNonEmpty(params, {"filename", "name"});
  file.Params = std::move(params);
  return file;
}

std::string GetUserDataPath() {
  const char* env = std::getenv("USER_DATA_PATH");
  if (env && *env) return env;
  return platform::WorkingDir();
}

std::string GetUploadBaseDir() {
  std::error_code ec;
  if (fs::is_directory("storage", ec)) {
    fs::path candidate = fs::absolute(fs::path("storage") / "uploads", ec);
    if (!ec && Writable(candidate / "pdf")) return candidate.string();
  }
  if (auto home = platform::HomeDir()) {
    return (fs::path(*home) / ".rovalt-backend" / "storage" / "uploads").string();
  }
  return (fs::path(GetUserDataPath()) / "storage" / "uploads").string();
}

std::string GetPdfUploadDir() { return UploadSubdir("pdf"); }

std::string GetUnstructuredUploadDir() { return UploadSubdir("unstructured"); }

}  // namespace rovalt::utils
